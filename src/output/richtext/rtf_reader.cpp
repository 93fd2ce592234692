/*
 * Reads RTF bytes into a RichDocument in two stages. The parser first walks the bytes with a stack
 * of groups, each starting as a copy of the one around it; control words change the group on top,
 * text becomes runs of the story's pending paragraph, and finished paragraphs are filed into
 * cells, rows and tables by nesting level. Once the input is used up, each story's items are
 * written into a QTextDocument. Formats are built during the first stage, so the font, colour and
 * style tables must come before the text that uses them. Damaged input is read as far as it goes;
 * only a missing RTF signature fails the parse.
 */
#include "output/richtext/rtf_reader.h"

#include "core/text_codec.h"
#include "output/richtext/merge_field_object.h"

#include <QFile>
#include <QHash>
#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qm {

namespace {

// ---------------------------------------------------------------------------
// The state a group carries.

struct CharState
{
    int font = -1;       // index into the font table; -1: the default font
    int halfPoints = 24; // RTF's default size, 12 pt
    bool bold = false;
    bool italic = false;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    bool strike = false;
    int colour = 0;      // 0: automatic
    int background = 0;  // 0: none
    int vertical = 0;    // 1 superscript, 2 subscript
    bool hidden = false;
    int caps = 0;        // 1 all capitals, 2 small capitals
    // Makes the whole state the key of the format cache in charFormat(); a new member joins the
    // comparison by itself.
    friend bool operator==(const CharState&, const CharState&) = default;
};

// Built up across several words: alignment and leader words fill ParaState::pendingTab, and \tx
// gives the position and completes the stop.
struct TabStop
{
    int position = 0; // twips from the left margin
    QTextOption::TabType type = QTextOption::LeftTab;
    TabLeader leader = TabLeader::None;
    friend bool operator==(const TabStop&, const TabStop&) = default;
};

// The defaults are what \pard restores, and what header and footer groups start with.
struct ParaState
{
    Qt::Alignment align = Qt::AlignLeft;
    int leftIndent = 0;  // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    // Above 0 it is a least height, below 0 an exact height, and 0 leaves the line to its font.
    // With lineMultiple a positive value counts in 240ths of a single line.
    int lineSpacing = 0; // \sl
    bool lineMultiple = false;
    QList<TabStop> tabs;
    TabStop pendingTab;
    bool pageBreakBefore = false;
    bool inTable = false;
    // 0 means that no \itap was given; paragraphLevel() then goes by inTable.
    int nestLevel = 0;   // \itap
    int style = -1;
    int background = 0;
    friend bool operator==(const ParaState&, const ParaState&) = default;
};

// Where text and words of a group go. A nested group inherits the value, so everything inside a
// skipped group is skipped too unless a word of its own changes that.
enum class Dest {
    Body,        // text into the story
    Skip,        // everything ignored
    Container,   // text ignored; a nested \result or \shprslt is read
    ShapeInstance, // a floating shape's properties: text ignored, its picture read
    FontTable,
    ColourTable,
    StyleSheet,
    FieldInstruction,
    Picture,
    QmkDoc,
    QmkTable,
    NestTableProps,
};

struct RtfBorder
{
    // Must stay the first member: the border words write RtfBorder{true}, which starts a fresh
    // border with only set raised. A border that is set but none still overrides the row's border.
    bool set = false;
    bool none = false;
    int width = 0;     // twips
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_Solid;
    int colour = 0;
};

// Collected in RowDef::pending by the cell words and completed by \cellx, which comes last and
// gives the right edge. The left edge is the right edge of the cell before.
struct CellDef
{
    int right = 0; // \cellx
    RtfBorder top, left, bottom, rightBorder;
    int background = 0;
    // -1 means that no shading was given, which differs from a shading of 0.
    int shading = -1;      // \clshdng, hundredths of a per cent
    int patternColour = 0; // \clcfpat
    int widthUnit = 0;     // \clftsWidth: 2 fiftieths of a per cent, 3 twips
    int width = 0;
    int valign = 0;        // 1 centre, 2 bottom
    // mergeFirst opens a horizontal merge and merged continues it; vMergeFirst and vMerged do the
    // same downwards over rows.
    bool mergeFirst = false;
    bool merged = false;
    bool vMergeFirst = false;
    bool vMerged = false;
    // -1 means not given: the row's padding is asked next, then the row's gap for left and right.
    int padding[4] = {-1, -1, -1, -1}; // top left bottom right, twips
};

// Stays in its Story slot after a row ends, so a following row without \trowd has the same
// definition. \trowd resets it.
struct RowDef
{
    QList<CellDef> cells;
    CellDef pending;
    int gap = -1;  // \trgaph
    int left = 0;  // \trleft
    bool header = false;
    Qt::Alignment align = Qt::AlignLeft;
    RtfBorder top, left_, bottom, right, inner_h, inner_v;
    int widthUnit = 0;
    int width = 0;
    int padding[4] = {-1, -1, -1, -1};
    QList<int> qmkPercent; // hundredths of a per cent per cell, our own
    bool keepTogether = false;
};

// The kind decides which members count. addText() fills a text run by position in a braced list,
// so a changed member order has to be followed there.
struct Run
{
    enum Kind { Text, Picture, Field } kind = Text;
    QString text;            // Text: the text; Field: the own text
    QString fieldName;
    int pageField = 0;       // Field: a PageFieldKind instead of a merge field
    QTextCharFormat format;
    QByteArray picture;
    qreal width = 0;         // pictures, format pixels
    qreal height = 0;
    // Pictures shown as a stand-in: what the file held, to write back.
    QByteArray original;
    QByteArray originalWords;
};

// Declared ahead because a cell's items may hold tables; the shared_ptr in Item breaks the circle.
struct Table;

struct Para
{
    QTextBlockFormat format;
    QTextCharFormat markFormat;
    QList<Run> runs;
};

using Item = std::variant<Para, std::shared_ptr<Table>>;

struct Cell
{
    QList<Item> items;
};

// The number of cells and of cell definitions may differ in damaged files; emitTable() evens this
// out.
struct Row
{
    QList<Cell> cells;
    RowDef def;
};

struct Table
{
    QList<Row> rows;
};

// One open table per nesting level.
struct Level
{
    // Made at once, so it is never null. A table that is closed without rows is dropped by
    // closeLevelsTo().
    std::shared_ptr<Table> table = std::make_shared<Table>();
    QList<Cell> cells;   // finished cells of the row being read
    QList<Item> items;   // items of the cell being read
};

struct StyleDef
{
    QString name;
    CharState chars;
    ParaState para;
};

// The charset picks the code page in which decode() reads bytes set in this font.
struct FontDef
{
    QString name;
    int charset = 0;
};

// A text stream of the document: the body, a header or a footer.
struct Story
{
    // Finished paragraphs and tables outside any table. Those inside one wait in levels, where
    // levels[0] is the outermost table, that is nesting level 1.
    QList<Item> items;
    QList<Level> levels;
    Para pending;
    // True once text, a picture or a field has gone into pending. \page uses it to tell a
    // paragraph to end from one that has not begun.
    bool pendingHasContent = false;
    // The state of the last text, for a final paragraph that no \par ends.
    ParaState lastPara;
    CharState lastChars;
    // Text after this run index never joins an earlier run (a field's
    // result starts a run of its own).
    int mergeFloor = 0;
    // \pagebb was given since the last paragraph ended.
    bool breakWordSinceParagraph = false;
    // A \sect ended the last paragraph and no text followed yet: the
    // section words that come now say how the new section starts.
    bool sectionStartPending = false;
    // One slot for each nesting level. The size must match kMaxNesting, because rowDef() clamps
    // the level to that constant before it indexes.
    RowDef rowDefs[8];
};

struct FieldState
{
    QString instruction;
    Story* story = nullptr;
    // runStart is an index into the pending paragraph and means nothing once that paragraph has
    // ended. finishField() therefore compares this number with the current one first.
    int paraSerial = -1;   // the paragraph the result started in
    int runStart = 0;
    bool hadResult = false;
    // The character format where the field began; used when its result brings no text of its own.
    QTextCharFormat startFormat;
};

struct PictureState
{
    // A picture comes as hexadecimal digits or, after \bin, as raw bytes. finishPicture() takes
    // the raw bytes when there are any.
    QByteArray hex;
    QByteArray binary;
    bool supported = false;
    bool metafile = false;  // picw and pich in hundredths of a millimetre
    int picw = 0, pich = 0, goalw = 0, goalh = 0;
    // Per cent of the picture's size.
    int scalex = 100, scaley = 100;
    QByteArray words; // every control word of the picture, as read
};

struct Group
{
    Dest dest = Dest::Body;
    CharState chars;
    ParaState para;
    int uc = 1;
    Story* story = nullptr;
    bool starPending = false; // \* seen at the start of this group
    bool firstToken = true;
    // Nested groups inherit this index. The field's own group is the one whose parent has another
    // index, and that is how endGroup() knows when the field is over.
    int fieldIndex = -1;      // the field this group belongs to (\field group)
    bool fieldResult = false;
    // Not inherited, so that a group nested inside a picture does not finish the picture early.
    bool pictureGroup = false;
    // 1 to 4 are the sides of a cell, 11 to 16 those of the row and its inner lines;
    // Reader::borderTarget() turns the number into the border. 0 stands for a border that is not
    // kept.
    int borderTarget = 0;     // what \brdr... words describe
    int styleNumber = -1;     // style sheet entry being read
    bool styleIsParagraph = true;
    int fontNumber = -1;      // font table entry being read
    int charsetOfEntry = 0;
};

constexpr int kMaxNesting = 8;
constexpr qsizetype kMaxGroupDepth = 500;
// No page is wider or longer than 22 inches; lengths beyond are damage.
constexpr int kMaxTwips = 31680;

// A control word, seen in place in the data. Comparing it with a literal
// checks the length first, so the long chains of words below cost little.
struct RtfWord
{
    // Points into the data being read, without a closing zero, so it must not be passed on as a C
    // string.
    const char* data = nullptr;
    int size = 0;

    template <std::size_t N> bool operator==(const char (&s)[N]) const
    {
        // N counts the zero at the end of the literal: for "par" N is 4 and three characters are
        // compared.
        return size == int(N - 1) && std::memcmp(data, s, N - 1) == 0;
    }
    template <std::size_t N> bool operator!=(const char (&s)[N]) const { return !(*this == s); }
    template <std::size_t N> bool startsWith(const char (&s)[N]) const
    {
        return size >= int(N - 1) && std::memcmp(data, s, N - 1) == 0;
    }
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A grey box with a cross, the size of a picture that cannot be shown.
QImage PicturePlaceholder(QSize size)
{
    // 2112 pixels are 22 inches at 96 per inch, the same limit as kMaxTwips (31680 / 15). The
    // lower limit of 8 keeps the box and its cross visible.
    size = size.boundedTo(QSize(2112, 2112)).expandedTo(QSize(8, 8));
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    // A pen of one pixel draws the right and bottom lines one pixel beyond the rectangle, so the
    // size is reduced by one to keep them in the image.
    painter.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    painter.drawLine(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1));
    painter.drawLine(QPoint(0, size.height() - 1), QPoint(size.width() - 1, 0));
    return image;
}

// What a control word's handler is given.
struct WordArgs
{
    // \b gives p 0 and on true, \b0 gives p 0 and on false, \b1 gives p 1 and on true. Only
    // hasParam tells \b from \b0 when p is looked at.
    int p = 0;       // the parameter, 0 when there is none
    bool on = true;  // as a toggle: no parameter, or one other than 0
    bool hasParam = false;
};

// Where a control word does what its handler does, in order of precedence
// among the entries of one word.
enum class WordScope : quint8 {
    // The numeric order of these values is the sort key in wordEntries(). Moving an enumerator
    // changes which entry of a word is tried first.
    Any,         // every destination that is read
    Text,        // the text of a story or of a field instruction
    FontTable,
    ColourTable,
    StyleSheet,
    Picture,
    QmkTable,
    Char,        // character state, wherever text or styles are read
    Para,        // paragraph state, likewise
    State,       // breaks, rows, cells and borders, likewise
};

class Reader;
using WordHandler = void (*)(Reader&, Group&, const WordArgs&);

// The handler is a plain function pointer, so the lambdas in the table cannot capture anything and
// get the reader and the group as arguments.
struct WordEntry
{
    std::string_view name;
    WordScope scope;
    WordHandler handler;
};

void setUnderline(CharState& cs, bool on, QTextCharFormat::UnderlineStyle style)
{
    cs.underline = on ? style : QTextCharFormat::NoUnderline;
}

// A character, section or table style of the style sheet: its words are
// read but it names no paragraph style.
void otherStyleEntry(Group& g, int number)
{
    g.styleNumber = number;
    g.styleIsParagraph = false;
}

// Serves one run(): positions, tables and counters start fresh only in a new object. It keeps a
// reference to the data, so the bytes must outlive it.
class Reader
{
public:
    explicit Reader(const QByteArray& data) : data_(data) {}

    bool run(RichDocument& out, QString* error, RtfReadNotes* notes);

private:
    // tokens
    void parse();
    void controlWord(const RtfWord& word, bool hasParam, int param);
    void controlSymbol(char c);
    void textByte(char c);
    void beginGroup();
    void endGroup();

    // text
    void flushBytes();
    void addText(const QString& text);
    void addChar(QChar c) { addText(QString(c)); }
    void addUnicode(int value);
    bool skipFallback();

    // destinations
    bool handleDestination(const RtfWord& word, bool hasParam, int param);
    static std::pair<const WordEntry*, const WordEntry*> wordEntries(std::string_view word);
    static bool applies(WordScope scope, Dest dest);
    RowDef& currentRowDef(Group& g);
    void paragraphStyle(Group& g, int number);
    void pictureKind(bool metafile)
    {
        // For every kind that cannot be decoded here. supported stays false, which makes
        // finishPicture() put a grey box in the picture's place.
        picture_.supported = false;
        picture_.metafile = metafile;
    }
    void pageWidth(int twips)
    {
        // Less than an inch (1440 twips) is ignored and the earlier width kept; more than 22
        // inches is cut to that.
        if (twips >= 1440)
            page_.paperWidth = std::min(twips, kMaxTwips);
    }
    void setSectionKind(Group& g, SectionBreak kind);
    void pageHeight(int twips)
    {
        if (twips >= 1440)
            page_.paperHeight = std::min(twips, kMaxTwips);
    }
    void endFontEntry();
    void endStyleEntry();
    void finishPicture(const Group& g);
    void finishField(const FieldState& f);

    // paragraphs and tables
    Story* story() { return groups_.back().story; }
    void endParagraph();
    void addItem(Story* s, int level, Item item);
    void closeLevelsTo(Story* s, int level);
    void endCell(int level);
    void endRow(int level);
    void finishStory(Story* s);
    // Levels run from 1, slots from 0. Clamping makes level 0 share the slot of level 1 and keeps
    // deep levels inside the array.
    RowDef& rowDef(Story* s, int level) { return s->rowDefs[std::clamp(level, 1, kMaxNesting) - 1]; }
    int paragraphLevel(const ParaState& p) const;
    RtfBorder* borderTarget();

    // formats
    QTextCharFormat charFormat(const CharState& c) const;
    QTextCharFormat buildCharFormat(const CharState& c) const;
    QTextBlockFormat blockFormat(const ParaState& p) const;
    QTextBlockFormat buildBlockFormat(const ParaState& p) const;
    QColor colour(int index) const;

    // output
    void emitItems(QTextDocument* doc, QTextCursor& cursor, const QList<Item>& items);
    void emitTable(QTextDocument* doc, QTextCursor& cursor, const Table& table);
    void emitRuns(QTextDocument* doc, QTextCursor& cursor, const QList<Run>& runs);
    void emitStory(Story& s, QTextDocument* doc);

    QString decode(const QByteArray& bytes) const;

    const QByteArray& data_;
    int pos_ = 0;
    QList<Group> groups_;
    // Bytes of text that wait to be decoded together. They must be flushed before the group, the
    // font or the place in the text changes, since decode() goes by the group on top.
    QByteArray pendingBytes_;
    int skipChars_ = 0;
    // Braces open beyond kMaxGroupDepth. While it is above 0 only braces are counted and nothing
    // is read.
    int overDepth_ = 0;

    QMap<int, FontDef> fonts_;
    int defaultFont_ = 0;
    QList<QColor> colours_;
    QColor pendingColour_;
    // Whether a colour word came since the last semicolon. An entry without one is stored as an
    // invalid colour, which means automatic.
    bool colourTouched_ = false;
    QMap<int, StyleDef> styles_;
    // Shared by the font table and the style sheet, which each clear it when they begin.
    QString entryText_;
    int codePage_ = 1252;
    int defaultTab_ = 720;

    Story body_, header_, footer_, firstHeader_, firstFooter_;
    bool haveHeader_ = false, haveFooter_ = false, haveFirstHeader_ = false, haveFirstFooter_ = false;
    QList<FieldState> fields_;
    PictureState picture_;
    bool shapePicture_ = false; // the current shape's picture was read
    int placeholders_ = 0;
    int floating_ = 0;
    int linksLost_ = 0;
    SectionBreak sectionKind_ = SectionBreak::Page; // of the section being read
    // Counts finished paragraphs over all stories. A field remembers the number at the start of
    // its result and so notices when the result ran past the end of a paragraph.
    int paraSerial_ = 0;

    PageSetup page_;
    bool titlePage_ = false;
    // The last format built, with the state it was built from. charCacheValid_ has to be cleared
    // whenever a font or colour changes, because the format holds the resolved name and colour and
    // not the index.
    mutable CharState cachedChars_;
    mutable QTextCharFormat cachedFormat_;
    mutable bool charCacheValid_ = false;
    // Noted by emitTable() and carried out by emitStory() when its edit block is closed.
    struct CellMerge
    {
        QTextTable* table;
        int row, column, rows, columns;
    };
    QList<CellMerge> merges_;
    mutable ParaState cachedPara_;
    mutable QTextBlockFormat cachedBlock_;
    mutable bool paraCacheValid_ = false;
    // Takes the words that describe a border which is not kept, such as that of a paragraph, so
    // that borderTarget() never has to return null.
    RtfBorder scratchBorder_;
};

// ---------------------------------------------------------------------------

bool Reader::run(RichDocument& out, QString* error, RtfReadNotes* notes)
{
    // White space before the signature is allowed, as long as the signature lies within the first
    // 64 bytes.
    const QByteArray head = data_.left(64).trimmed();
    if (!head.startsWith("{\\rtf")) {
        if (error)
            *error = QStringLiteral("The file is not in rich text format (RTF).");
        return false;
    }
    // This group lies below the document's own braces and is not closed during the parse, so
    // groups_.back() is valid throughout.
    Group root;
    root.story = &body_;
    groups_.append(root);
    parse();
    // Text cut off by the end of the data is decoded while its group, and so its font, is still on
    // top.
    flushBytes();
    // A damaged file may leave groups open: what was read still counts.
    while (groups_.size() > 1)
        endGroup();

    // Filled aside and moved into out at the end, so out keeps its old content when the signature
    // test fails.
    RichDocument doc;
    doc.page = page_;
    doc.titlePage = titlePage_;
    QTextOption option = doc.body()->defaultTextOption();
    option.setTabStopDistance(TwipsToPixels(defaultTab_));
    doc.body()->setDefaultTextOption(option);
    emitStory(body_, doc.body());
    // A story is made only for a header or footer the file has; the others stay null in the
    // result.
    if (haveHeader_)
        emitStory(header_, doc.ensureHeader());
    if (haveFooter_)
        emitStory(footer_, doc.ensureFooter());
    if (haveFirstHeader_)
        emitStory(firstHeader_, doc.ensureFirstHeader());
    if (haveFirstFooter_)
        emitStory(firstFooter_, doc.ensureFirstFooter());
    out = std::move(doc);
    if (notes) {
        notes->placeholders = placeholders_;
        notes->floating = floating_;
        notes->linksLost = linksLost_;
    }
    return true;
}

// Splits the data into braces, control words, control symbols and text and passes each on. Each
// branch moves pos_ forward by at least one byte, which is what ends the loop on damaged data.
void Reader::parse()
{
    const int n = int(data_.size());
    while (pos_ < n) {
        const char c = data_[pos_];
        if (c == '{') {
            ++pos_;
            // The waiting bytes belong to the outer group, so they are decoded before the new one
            // is pushed.
            flushBytes();
            // Groups nested deeper than any writer nests them are skipped
            // whole, so a hostile file cannot make the reader swell.
            if (overDepth_ > 0 || groups_.size() >= kMaxGroupDepth)
                ++overDepth_;
            else
                beginGroup();
        } else if (overDepth_ > 0) {
            // Inside groups that are too deep only braces matter: each opening one adds to
            // overDepth_ and each closing one takes away, until reading goes on in the last group
            // that was kept.
            ++pos_;
            if (c == '}')
                --overDepth_;
            else if (c == '\\' && pos_ < n)
                ++pos_; // an escaped brace does not count
        } else if (c == '}') {
            ++pos_;
            flushBytes();
            if (groups_.size() > 1)
                endGroup();
            // Only the bottom group is left, so the document's own brace has closed. Anything that
            // follows in the data is ignored.
            if (groups_.size() == 1)
                return; // the end of the document group
        } else if (c == '\\') {
            ++pos_;
            if (pos_ >= n)
                break;
            const char d = data_[pos_];
            if (isLetter(d)) {
                const int start = pos_;
                while (pos_ < n && isLetter(data_[pos_]) && pos_ - start < 32)
                    ++pos_;
                const RtfWord word{data_.constData() + start, pos_ - start};
                bool hasParam = false;
                bool negative = false;
                qint64 param = 0;
                // A minus belongs to the number only when a digit follows. In "\b-x" the word is
                // \b without a parameter, and "-x" is text.
                if (pos_ < n && data_[pos_] == '-' && pos_ + 1 < n && data_[pos_ + 1] >= '0' && data_[pos_ + 1] <= '9') {
                    negative = true;
                    ++pos_;
                }
                // Numbers saturate at the limit the writer keeps to.
                while (pos_ < n && data_[pos_] >= '0' && data_[pos_] <= '9') {
                    hasParam = true;
                    // Saturating at every digit keeps the product far inside 64 bits however many
                    // digits follow, and the limit of 2e9 still fits the int passed on.
                    param = std::min<qint64>(param * 10 + (data_[pos_] - '0'), qint64(kRtfNumberLimit));
                    ++pos_;
                }
                // One space ends the control word and is part of it; a second space is text.
                if (pos_ < n && data_[pos_] == ' ')
                    ++pos_;
                if (negative)
                    param = -param;
                // The raw bytes may contain braces and backslashes, so they are stepped over here
                // in every destination and kept only in a picture. The length is clamped to the
                // bytes left, so a false count stops at the end of the data.
                if (word == "bin" && hasParam) {
                    flushBytes();
                    const int len = int(std::clamp<qint64>(param, 0, n - pos_));
                    if (groups_.back().dest == Dest::Picture)
                        picture_.binary += data_.mid(pos_, len);
                    pos_ += len;
                    continue;
                }
                // The word may change the font and with it the code page, so the text before it is
                // decoded first.
                flushBytes();
                controlWord(word, hasParam, int(param));
                groups_.back().firstToken = false;
            } else if (d == '\'') {
                ++pos_;
                if (pos_ + 1 < n) {
                    bool ok = false;
                    // Two hexadecimal digits give one byte: \'e9 is 0xE9. When they are no number,
                    // both characters are dropped.
                    const int v = data_.mid(pos_, 2).toInt(&ok, 16);
                    pos_ += 2;
                    if (ok) {
                        // A whole \'hh counts as one fallback character, just like a plain letter.
                        if (skipFallback())
                            continue;
                        // Not flushed here: in a double-byte code page the second half of a
                        // character may be the next escape, and both must be decoded together.
                        textByte(char(v));
                    }
                }
                groups_.back().firstToken = false;
            } else {
                ++pos_;
                flushBytes();
                controlSymbol(d);
                // \* leaves the group as if nothing had been read, so the word after it is still
                // its first and can name the destination.
                if (d != '*')
                    groups_.back().firstToken = false;
            }
        } else if (c == '\r' || c == '\n') {
            // Line breaks in the file only wrap its lines and are no text. They do not count as
            // fallback characters either.
            ++pos_;
        } else {
            ++pos_;
            if (skipFallback())
                continue;
            textByte(c);
            groups_.back().firstToken = false;
        }
    }
}

bool Reader::skipFallback()
{
    if (skipChars_ > 0) {
        --skipChars_;
        return true;
    }
    return false;
}

// The new group starts as a copy, so what it changes ends with it. Marks that belong to one group
// alone are reset.
void Reader::beginGroup()
{
    Group g = groups_.back();
    g.starPending = false;
    g.firstToken = true;
    g.fieldResult = false;
    g.pictureGroup = false;
    // Each font entry usually has a group of its own and must not start under the number of an
    // earlier one.
    if (g.dest == Dest::FontTable)
        g.fontNumber = -1;
    groups_.append(g);
    skipChars_ = 0;
}

void Reader::endGroup()
{
    // Taken off first: from here on groups_.back() is the parent, and finishPicture() relies on
    // that.
    const Group g = groups_.takeLast();
    skipChars_ = 0;
    const Group& parent = groups_.back();
    switch (g.dest) {
    case Dest::FontTable:
        if (g.fontNumber >= 0 && parent.dest == Dest::FontTable && !entryText_.trimmed().isEmpty())
            endFontEntry();
        break;
    case Dest::StyleSheet:
        if (g.styleNumber >= 0 && parent.dest == Dest::StyleSheet && !entryText_.trimmed().isEmpty())
            endStyleEntry();
        break;
    case Dest::Picture:
        if (g.pictureGroup)
            finishPicture(g);
        break;
    default:
        break;
    }
    // True only for the group that opened the field. Fields nest like groups, so the innermost
    // open one is last in fields_.
    if (g.fieldIndex >= 0 && parent.fieldIndex != g.fieldIndex) {
        const FieldState f = fields_.takeLast();
        finishField(f);
    }
    // A paragraph that has no text yet takes the state the group returns to.
    if (groups_.size() > 1 && g.dest == Dest::Body && parent.dest == Dest::Body && g.story == parent.story &&
        !g.story->pendingHasContent) {
        g.story->lastPara = parent.para;
        g.story->lastChars = parent.chars;
    }
}

// Decodes the bytes of \'hh escapes and plain text in the document's code
// page; consecutive bytes are decoded together for double-byte code pages.
QString Reader::decode(const QByteArray& bytes) const
{
    // The charset of the current font comes before the document's code page: in a font of charset
    // 204 bytes are read as Windows-1251 whatever \ansicpg said.
    int cp = codePage_;
    const Group& g = groups_.back();
    const int font = g.chars.font >= 0 ? g.chars.font : defaultFont_;
    if (fonts_.contains(font)) {
        switch (fonts_[font].charset) {
        case 2: // symbol fonts: the byte is the character
            return QString::fromLatin1(bytes);
        case 238: cp = 1250; break;
        case 204: cp = 1251; break;
        case 161: cp = 1253; break;
        case 162: cp = 1254; break;
        case 177: cp = 1255; break;
        case 178: cp = 1256; break;
        case 186: cp = 1257; break;
        case 163: cp = 1258; break;
        case 222: cp = 874; break;
        case 128: cp = 932; break;
        case 134: cp = 936; break;
        case 129: cp = 949; break;
        case 136: cp = 950; break;
        default: break;
        }
    }
    // FromWin1252() also stands in for an unset code page and, below, for encodings the Qt build
    // does not offer, so text is always returned.
    if (cp == 1252 || cp == 0)
        return FromWin1252(bytes);
    const QByteArray name = cp == 932 ? QByteArray("Shift_JIS") : "windows-" + QByteArray::number(cp);
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return FromWin1252(bytes);
    return decoder.decode(bytes);
}

void Reader::textByte(char c)
{
    const Dest d = groups_.back().dest;
    if (d == Dest::Picture) {
        // Spaces and other characters between the digits are ignored.
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            picture_.hex.append(c);
        return;
    }
    if (d == Dest::Skip || d == Dest::Container || d == Dest::ShapeInstance || d == Dest::QmkDoc || d == Dest::QmkTable ||
        d == Dest::NestTableProps || d == Dest::ColourTable) {
        // A semicolon closes a colour entry. In "{\colortbl;\red255;}" the first one stores an
        // invalid colour at index 0, the automatic one, and the second stores red at index 1.
        // Finished formats hold colours, so both caches are dropped.
        if (d == Dest::ColourTable && c == ';') {
            colours_.append(colourTouched_ ? pendingColour_ : QColor());
            charCacheValid_ = paraCacheValid_ = false;
            pendingColour_ = QColor(0, 0, 0);
            colourTouched_ = false;
        }
        return;
    }
    // Only collected here; flushBytes() decodes the bytes before the next word, symbol or brace.
    pendingBytes_.append(c);
}

void Reader::flushBytes()
{
    if (pendingBytes_.isEmpty())
        return;
    const QByteArray bytes = pendingBytes_;
    pendingBytes_.clear();
    addText(decode(bytes));
}

void Reader::addUnicode(int value)
{
    // RTF writes 16-bit units as signed numbers: -10179 becomes 55357, that is 0xD83D. The two
    // halves of a surrogate pair come as two words and meet again in the same run, as long as the
    // format does not change between them.
    if (value < 0)
        value += 65536;
    addText(QString(QChar(char16_t(value))));
}

void Reader::addText(const QString& text)
{
    Group& g = groups_.back();
    switch (g.dest) {
    case Dest::FontTable:
    case Dest::StyleSheet:
        for (QChar c : text) {
            // A semicolon ends a name in both tables and is not part of it.
            if (c == QLatin1Char(';')) {
                if (g.dest == Dest::FontTable)
                    endFontEntry();
                else
                    endStyleEntry();
            } else {
                entryText_.append(c);
            }
        }
        return;
    case Dest::FieldInstruction:
        // The instruction may come in pieces from several groups; the last open field is the
        // innermost, to which this text belongs.
        if (!fields_.isEmpty())
            fields_.last().instruction += text;
        return;
    case Dest::Body:
        break;
    default:
        return;
    }
    // Hidden text is kept, to be written back; the page renderer leaves it out.
    if (text.isEmpty())
        return;
    Story* s = g.story;
    // Remembered for finishStory(), which has no group left to ask when the final paragraph ends
    // without \par.
    s->lastPara = g.para;
    s->lastChars = g.chars;
    const QTextCharFormat format = charFormat(g.chars);
    QList<Run>& runs = s->pending.runs;
    // Text of one format is joined into one run. The floor keeps a field's result apart from the
    // text before it: when the result starts at run 1, the list must hold more than one run before
    // joining is allowed.
    if (runs.size() > s->mergeFloor && runs.last().kind == Run::Text && runs.last().format == format)
        runs.last().text += text;
    else
        runs.append(Run{Run::Text, text, {}, 0, format, {}, 0, 0});
    s->pendingHasContent = true;
}

void Reader::endFontEntry()
{
    Group& g = groups_.back();
    QString name = entryText_.trimmed();
    entryText_.clear();
    // An entry without a number or a name is dropped. A number given twice takes the later font.
    if (g.fontNumber >= 0 && !name.isEmpty())
        fonts_[g.fontNumber] = FontDef{name, g.charsetOfEntry};
    charCacheValid_ = false;
    // The entry is closed, so further text before the next \f has no number to be stored under.
    g.fontNumber = -1;
    g.charsetOfEntry = 0;
}

void Reader::endStyleEntry()
{
    Group& g = groups_.back();
    const QString name = entryText_.trimmed();
    entryText_.clear();
    // The words of the entry have already gone into the group's own states, which are stored as
    // the style. Character, section and table styles are read but not kept, and an entry without
    // \s is not stored either.
    if (g.styleNumber >= 0 && g.styleIsParagraph)
        styles_[g.styleNumber] = StyleDef{name, g.chars, g.para};
    paraCacheValid_ = false;
    g.styleNumber = -1;
}

// ---------------------------------------------------------------------------
// Control words

bool Reader::handleDestination(const RtfWord& word, bool hasParam, int param)
{
    // Called for the first word of a group, for a word after \*, and for a few words that may come
    // later. It returns true when the word is used up; it changes only the group on top, so the
    // closing brace brings the old destination back.
    Group& g = groups_.back();
    if (word == "fonttbl") {
        g.dest = Dest::FontTable;
        entryText_.clear();
        return true;
    }
    if (word == "colortbl") {
        g.dest = Dest::ColourTable;
        colours_.clear();
        charCacheValid_ = paraCacheValid_ = false;
        pendingColour_ = QColor(0, 0, 0);
        colourTouched_ = false;
        return true;
    }
    if (word == "stylesheet") {
        g.dest = Dest::StyleSheet;
        entryText_.clear();
        return true;
    }
    // Information, notes, index entries and raw object data that are not part of the running text.
    // \nonshppict and \nonesttables are older forms of content the file also gives in a newer
    // form, and reading both would show it twice.
    if (word == "info" || word == "footnote" || word == "annotation" || word == "atnid" || word == "atnauthor" ||
        word == "xe" || word == "tc" || word == "txe" || word == "rxe" || word == "pn" || word == "revtbl" ||
        word == "filetbl" || word == "pgdsctbl" || word == "nonshppict" || word == "nonesttables" ||
        word == "template" || word == "comment" || word == "author" || word == "operator" || word == "title" ||
        word == "subject" || word == "keywords" || word == "doccomm" || word == "objdata" || word == "objclass" ||
        word == "objname" || word == "fldtype" || word == "datafield") {
        g.dest = Dest::Skip;
        return true;
    }
    if (word == "shp" || word == "object") {
        // The container itself shows nothing; it waits for a nested \result, \shprslt or \shpinst.
        // shapePicture_ starts anew with every shape.
        if (g.dest == Dest::Body) {
            g.dest = Dest::Container;
            shapePicture_ = false;
        } else {
            g.dest = Dest::Skip;
        }
        return true;
    }
    if (word == "shpinst") {
        // A floating picture's own data is here; it is read and set in line.
        const Group& parent = groups_[groups_.size() - 2];
        g.dest = parent.dest == Dest::Container && word == "shpinst" ? Dest::ShapeInstance : Dest::Skip;
        return true;
    }
    if (word == "result" || word == "shprslt") {
        // Read as body text only directly inside a container. The paragraph and character state is
        // the one inherited from the text around the shape.
        const Group& parent = groups_[groups_.size() - 2];
        // What a shape shows to readers without shapes is left out when its
        // picture was read already.
        g.dest = parent.dest == Dest::Container && !(word == "shprslt" && shapePicture_) ? Dest::Body : Dest::Skip;
        return true;
    }
    // Returning true without a new destination lets the group go on as its parent does, and keeps
    // the \* before the word from skipping it.
    if (word == "shppict") {
        // Wraps the picture that newer readers should use.
        return true;
    }
    if (word == "pict") {
        // Pictures count in text and in a floating shape's data. Anywhere else they are skipped
        // whole, digits and all.
        if (g.dest == Dest::Body || g.dest == Dest::ShapeInstance) {
            g.dest = Dest::Picture;
            g.pictureGroup = true;
            picture_ = PictureState();
        } else {
            g.dest = Dest::Skip;
        }
        return true;
    }
    if (word == "listtext" || word == "pntext") {
        // The number or bullet as the writer shows it: kept as text.
        return true;
    }
    if (word == "field") {
        if (g.dest != Dest::Body) {
            g.dest = Dest::Skip;
            return true;
        }
        FieldState f;
        f.story = g.story;
        // Taken now, because the groups of the instruction and the result may have formats of
        // their own.
        f.startFormat = charFormat(g.chars);
        fields_.append(f);
        g.fieldIndex = int(fields_.size()) - 1;
        return true;
    }
    if (word == "fldinst") {
        // Outside a field there is nothing to collect the instruction for.
        g.dest = g.fieldIndex >= 0 ? Dest::FieldInstruction : Dest::Skip;
        return true;
    }
    if (word == "fldrslt") {
        if (g.fieldIndex < 0 || g.dest == Dest::Skip) {
            g.dest = Dest::Skip;
            return true;
        }
        FieldState& f = fields_[g.fieldIndex];
        f.hadResult = true;
        f.paraSerial = paraSerial_;
        // The result's runs begin here in the pending paragraph. finishField() later replaces or
        // links the runs from this index on, which is why no text may join a run before it.
        f.runStart = int(g.story->pending.runs.size());
        g.story->mergeFloor = f.runStart;
        g.dest = Dest::Body;
        g.fieldResult = true;
        return true;
    }
    if (word == "header" || word == "headerr" || word == "headerl") {
        // The general or right-hand header wins over the left-hand one in either order: a \headerl
        // that comes later is skipped, and one that came earlier is overwritten below.
        if (word == "headerl" && haveHeader_) {
            g.dest = Dest::Skip;
            return true;
        }
        // A header given again, for instance by a later section, replaces the earlier one.
        header_ = Story();
        haveHeader_ = true;
        g.story = &header_;
        g.dest = Dest::Body;
        // The header does not take over indents, tabs or table state from the body text that
        // happened to come before it.
        g.para = ParaState();
        return true;
    }
    if (word == "footer" || word == "footerr" || word == "footerl") {
        // The same rule as for headers: the left-hand footer counts only while there is no other.
        if (word == "footerl" && haveFooter_) {
            g.dest = Dest::Skip;
            return true;
        }
        footer_ = Story();
        haveFooter_ = true;
        g.story = &footer_;
        g.dest = Dest::Body;
        g.para = ParaState();
        return true;
    }
    if (word == "headerf") {
        firstHeader_ = Story();
        haveFirstHeader_ = true;
        g.story = &firstHeader_;
        g.dest = Dest::Body;
        g.para = ParaState();
        return true;
    }
    if (word == "footerf") {
        firstFooter_ = Story();
        haveFirstFooter_ = true;
        g.story = &firstFooter_;
        g.dest = Dest::Body;
        g.para = ParaState();
        return true;
    }
    if (word == "nesttableprops") {
        // The definition of a nested row comes in this group, after the row's cells, and the group
        // ends with \nestrow.
        g.dest = Dest::NestTableProps;
        return true;
    }
    if (word == "qmkdoc") {
        g.dest = Dest::QmkDoc;
        return true;
    }
    if (word == "qmktbl") {
        g.dest = Dest::QmkTable;
        // The percentages are given once more for each row that has them, so those of an earlier
        // row must not stay in front.
        rowDef(g.story, paragraphLevel(g.para)).qmkPercent.clear();
        return true;
    }
    // Not a destination. The caller skips the group when \* came before the word and otherwise
    // handles it as an ordinary word.
    Q_UNUSED(hasParam)
    Q_UNUSED(param)
    return false;
}

RtfBorder* Reader::borderTarget()
{
    Group& g = groups_.back();
    // The same choice of level as in currentRowDef(), so that a border word reaches the cell the
    // \clbrdr word before it has just opened.
    const int level = g.dest == Dest::NestTableProps ? std::max(2, paragraphLevel(g.para)) : 1;
    RowDef& row = rowDef(g.story, level);
    // The numbers are those the \clbrdr and \trbrdr words put into borderTarget.
    switch (g.borderTarget) {
    case 1: return &row.pending.top;
    case 2: return &row.pending.left;
    case 3: return &row.pending.bottom;
    case 4: return &row.pending.rightBorder;
    case 11: return &row.top;
    case 12: return &row.left_;
    case 13: return &row.bottom;
    case 14: return &row.right;
    case 15: return &row.inner_h;
    case 16: return &row.inner_v;
    default: return &scratchBorder_;
    }
}

// What each control word does, in one table looked up by name. A word may
// mean different things in different places ("\f" names a font table entry
// there and selects a font in text; "\s" likewise for the style sheet), so
// an entry says where it applies; of the entries of one word the first that
// applies is taken, in the order of WordScope.
void Reader::controlWord(const RtfWord& word, bool hasParam, int param)
{
    // This reference is used again after the handler has run. Handlers therefore must not push or
    // pop groups.
    Group& g = groups_.back();
    const bool first = g.firstToken;
    // Only here can a word open a destination: as the first of its group or after \*. Later on the
    // same names are looked up as ordinary words.
    if (g.starPending || first) {
        const bool star = g.starPending;
        g.starPending = false;
        if (handleDestination(word, hasParam, param))
            return;
        if (star) {
            // An ignorable destination this reader does not know.
            g.dest = Dest::Skip;
            return;
        }
    } else if (word == "pict" || word == "field" || word == "fldinst" || word == "fldrslt") {
        // Destinations a writer put after other words of its group.
        if (handleDestination(word, hasParam, param))
            return;
    }
    if (g.dest == Dest::Skip)
        return;

    const WordArgs args{hasParam ? param : 0, !hasParam || param != 0, hasParam};
    if (g.dest == Dest::Picture) {
        // A picture that is shown as a stand-in is written back with the
        // words that described it, whatever they were.
        picture_.words += '\\' + QByteArray(word.data, word.size);
        // Words without a parameter are kept without one, so that \picscalex and \picscalex0 stay
        // apart when they are written back.
        if (hasParam)
            picture_.words += QByteArray::number(param);
    }
    // An unknown word has an empty range; the loop does nothing and the word is ignored.
    const auto [begin, end] = wordEntries(std::string_view(word.data, size_t(word.size)));
    for (const WordEntry* e = begin; e != end; ++e) {
        // For \f in text the font table entry comes first in scope order, does not apply and is
        // passed over; the character entry follows and is used.
        if (!applies(e->scope, g.dest))
            continue;
        e->handler(*this, g, args);
        if (g.dest == Dest::Body) {
            // An empty last paragraph takes its mark's state. The last
            // paragraph of a story may hold no text and end without \par;
            // it takes the state its own words set, never the state of the
            // paragraph before it.
            if (e->scope == WordScope::Char) {
                g.story->lastChars = g.chars;
            } else if (e->scope == WordScope::Para) {
                // Paragraph words update the character state as well, because \s brings both from
                // the style.
                g.story->lastPara = g.para;
                g.story->lastChars = g.chars;
            }
        }
        return;
    }
}

void Reader::paragraphStyle(Group& g, int number)
{
    ParaState& ps = g.para;
    ps.style = number;
    // Styles are known only when the style sheet came first. With an unknown number just the
    // number is kept, and the paragraph's other properties stay.
    if (auto it = styles_.find(number); it != styles_.end()) {
        // The style's own properties first; the words that follow refine them.
        const ParaState keep = ps;
        ps = it->para;
        // Being in a table depends on where the paragraph stands and not on its style, so these
        // two survive the change.
        ps.inTable = keep.inTable;
        ps.nestLevel = keep.nestLevel;
        ps.style = number;
        // The style's character state replaces the current one whole; \b or \fs after \s then
        // refine it.
        g.chars = it->chars;
    }
}

void Reader::setSectionKind(Group& g, SectionBreak kind)
{
    // Kept even when nothing is waiting for it: the next \sect starts its section in the way last
    // named.
    sectionKind_ = kind;
    Story* s = g.story;
    // The kind can still be given to the paragraph only while it is the first after \sect and has
    // no content.
    if (!s || !s->sectionStartPending || s->pendingHasContent)
        return;
    QTextBlockFormat& f = s->pending.format;
    // Kept on the pending paragraph's format, from where endParagraph() or finishStory() carries
    // it over to the final one.
    f.setProperty(RichProperty::SectionBreak, int(kind));
    // \sect may have asked for a new page already. \sbknone, coming after it, takes that back with
    // the automatic policy.
    f.setPageBreakPolicy(kind == SectionBreak::Continuous ? QTextFormat::PageBreak_Auto
                                                          : QTextFormat::PageBreak_AlwaysBefore);
}

// State words also get through in destinations whose text is ignored. That is why handlers such as
// those of \par and \cell test for the body themselves.
bool Reader::applies(WordScope scope, Dest dest)
{
    switch (scope) {
    case WordScope::Any: return true;
    case WordScope::Text: return dest == Dest::Body || dest == Dest::FieldInstruction;
    case WordScope::FontTable: return dest == Dest::FontTable;
    case WordScope::ColourTable: return dest == Dest::ColourTable;
    case WordScope::StyleSheet: return dest == Dest::StyleSheet;
    case WordScope::Picture: return dest == Dest::Picture;
    case WordScope::QmkTable: return dest == Dest::QmkTable;
    case WordScope::Char:
    case WordScope::Para:
    case WordScope::State:
        // The tables of the document head, pictures and our own
        // destinations take no words of the text.
        return dest != Dest::FontTable && dest != Dest::ColourTable && dest != Dest::Picture &&
               dest != Dest::QmkDoc && dest != Dest::QmkTable;
    }
    return false;
}

RowDef& Reader::currentRowDef(Group& g)
{
    // A nested row is defined inside \nesttableprops, where the level is at least 2. Everywhere
    // else the words describe the outermost table, even while a nested paragraph is current.
    const int level = g.dest == Dest::NestTableProps ? std::max(2, paragraphLevel(g.para)) : 1;
    return rowDef(g.story, level);
}

std::pair<const WordEntry*, const WordEntry*> Reader::wordEntries(std::string_view word)
{
    using A = const WordArgs&;
    // Built and sorted at the first call and not changed after it, so the pointers returned stay
    // valid while the program runs.
    static const std::vector<WordEntry> table = [] {
        std::vector<WordEntry> t = {
            // Text and special characters.
            {"u", WordScope::Any, [](Reader& r, Group& g, A a) {
                 // Inside picture data a character has no place, and no fallback is to be
                 // swallowed.
                 if (g.dest == Dest::Picture)
                     return;
                 r.flushBytes();
                 r.addUnicode(a.p);
                 // Set after the character itself has been added; the parser takes that many
                 // characters away from what follows.
                 r.skipChars_ = g.uc;
             }},
            {"uc", WordScope::Any, [](Reader&, Group& g, A a) { g.uc = std::clamp(a.p, 0, 8); }},
            {"emdash", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x2014)); }},
            {"endash", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x2013)); }},
            {"bullet", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x2022)); }},
            {"lquote", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x2018)); }},
            {"rquote", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x2019)); }},
            {"ldblquote", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x201C)); }},
            {"rdblquote", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x201D)); }},
            {"emspace", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x2003)); }},
            {"enspace", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x2002)); }},
            {"qmspace", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x2005)); }},
            {"zwj", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x200D)); }},
            {"zwnj", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x200C)); }},
            {"ltrmark", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x200E)); }},
            {"rtlmark", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar(0x200F)); }},
            {"tab", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QLatin1Char('\t')); }},
            {"line", WordScope::Text, [](Reader& r, Group&, A) { r.addChar(QChar::LineSeparator); }},

            // The document.
            {"ansicpg", WordScope::Any, [](Reader& r, Group&, A a) { r.codePage_ = a.p; }},
            {"deff", WordScope::Any, [](Reader& r, Group&, A a) { r.defaultFont_ = a.p; }},
            {"deftab", WordScope::Any, [](Reader& r, Group&, A a) {
                 // A distance of 0 or less is ignored and the earlier one kept.
                 if (a.p > 0)
                     r.defaultTab_ = a.p;
             }},
            {"paperw", WordScope::Any, [](Reader& r, Group&, A a) { r.pageWidth(a.p); }},
            {"pgwsxn", WordScope::Any, [](Reader& r, Group&, A a) { r.pageWidth(a.p); }},
            {"paperh", WordScope::Any, [](Reader& r, Group&, A a) { r.pageHeight(a.p); }},
            {"pghsxn", WordScope::Any, [](Reader& r, Group&, A a) { r.pageHeight(a.p); }},
            {"margl", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.marginLeft = std::clamp(a.p, 0, kMaxTwips); }},
            {"marglsxn", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.marginLeft = std::clamp(a.p, 0, kMaxTwips); }},
            {"margr", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.marginRight = std::clamp(a.p, 0, kMaxTwips); }},
            {"margrsxn", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.marginRight = std::clamp(a.p, 0, kMaxTwips); }},
            {"margt", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.marginTop = std::clamp(a.p, 0, kMaxTwips); }},
            {"margtsxn", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.marginTop = std::clamp(a.p, 0, kMaxTwips); }},
            {"margb", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.marginBottom = std::clamp(a.p, 0, kMaxTwips); }},
            {"margbsxn", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.marginBottom = std::clamp(a.p, 0, kMaxTwips); }},
            {"headery", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.headerY = std::clamp(a.p, 0, kMaxTwips); }},
            {"footery", WordScope::Any, [](Reader& r, Group&, A a) { r.page_.footerY = std::clamp(a.p, 0, kMaxTwips); }},
            {"titlepg", WordScope::Any, [](Reader& r, Group&, A) { r.titlePage_ = true; }},

            // Tables of the document header.
            {"f", WordScope::FontTable, [](Reader& r, Group& g, A a) {
                 // An entry whose closing semicolon is missing is stored before the next number
                 // replaces its own.
                 if (!r.entryText_.trimmed().isEmpty() && g.fontNumber >= 0)
                     r.endFontEntry();
                 r.entryText_.clear();
                 g.fontNumber = a.p;
             }},
            {"fcharset", WordScope::FontTable, [](Reader&, Group& g, A a) { g.charsetOfEntry = a.p; }},
            {"red", WordScope::ColourTable, [](Reader& r, Group&, A a) {
                 // Naming one component is enough: \red255 alone gives (255, 0, 0), as the pending
                 // colour starts black.
                 r.pendingColour_.setRed(std::clamp(a.p, 0, 255));
                 r.colourTouched_ = true;
             }},
            {"green", WordScope::ColourTable, [](Reader& r, Group&, A a) {
                 r.pendingColour_.setGreen(std::clamp(a.p, 0, 255));
                 r.colourTouched_ = true;
             }},
            {"blue", WordScope::ColourTable, [](Reader& r, Group&, A a) {
                 r.pendingColour_.setBlue(std::clamp(a.p, 0, 255));
                 r.colourTouched_ = true;
             }},
            // Other words of a style describe it: they go into the state.
            {"s", WordScope::StyleSheet, [](Reader&, Group& g, A a) {
                 // Inside the style sheet the number names the entry being defined. In text the
                 // same word, with another scope, applies the style.
                 g.styleNumber = a.p;
                 g.styleIsParagraph = true;
             }},
            {"cs", WordScope::StyleSheet, [](Reader&, Group& g, A a) { otherStyleEntry(g, a.p); }},
            {"ds", WordScope::StyleSheet, [](Reader&, Group& g, A a) { otherStyleEntry(g, a.p); }},
            {"ts", WordScope::StyleSheet, [](Reader&, Group& g, A a) { otherStyleEntry(g, a.p); }},

            // Pictures.
            {"pngblip", WordScope::Picture, [](Reader& r, Group&, A) { r.picture_.supported = true; }},
            {"jpegblip", WordScope::Picture, [](Reader& r, Group&, A) { r.picture_.supported = true; }},
            {"wmetafile", WordScope::Picture, [](Reader& r, Group&, A) { r.pictureKind(true); }},
            {"emfblip", WordScope::Picture, [](Reader& r, Group&, A) { r.pictureKind(true); }},
            {"macpict", WordScope::Picture, [](Reader& r, Group&, A) { r.pictureKind(true); }},
            {"pmmetafile", WordScope::Picture, [](Reader& r, Group&, A) { r.pictureKind(true); }},
            {"dibitmap", WordScope::Picture, [](Reader& r, Group&, A) { r.pictureKind(false); }},
            {"wbitmap", WordScope::Picture, [](Reader& r, Group&, A) { r.pictureKind(false); }},
            {"picw", WordScope::Picture, [](Reader& r, Group&, A a) { r.picture_.picw = a.p; }},
            {"pich", WordScope::Picture, [](Reader& r, Group&, A a) { r.picture_.pich = a.p; }},
            {"picwgoal", WordScope::Picture, [](Reader& r, Group&, A a) { r.picture_.goalw = a.p; }},
            {"pichgoal", WordScope::Picture, [](Reader& r, Group&, A a) { r.picture_.goalh = a.p; }},
            {"picscalex", WordScope::Picture, [](Reader& r, Group&, A a) { r.picture_.scalex = a.p > 0 ? a.p : 100; }},
            {"picscaley", WordScope::Picture, [](Reader& r, Group&, A a) { r.picture_.scaley = a.p > 0 ? a.p : 100; }},

            // Our own table destination.
            {"qmkpct", WordScope::QmkTable, [](Reader& r, Group& g, A a) {
                 // One word per cell from left to right. emitTable() uses the list only when it
                 // has as many entries as the table has columns.
                 r.rowDef(g.story, std::max(1, r.paragraphLevel(g.para))).qmkPercent.append(a.p);
             }},
            {"qmkkeep", WordScope::QmkTable, [](Reader& r, Group& g, A) {
                 r.rowDef(g.story, std::max(1, r.paragraphLevel(g.para))).keepTogether = true;
             }},

            // Character properties.
            {"plain", WordScope::Char, [](Reader&, Group& g, A) { g.chars = CharState(); }},
            {"f", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.font = a.p; }},
            {"fs", WordScope::Char, [](Reader&, Group& g, A a) {
                 // Half points, so 3276 is 1638 pt. A size of 0 or less leaves the current one.
                 if (a.p > 0)
                     g.chars.halfPoints = std::min(a.p, 3276);
             }},
            {"b", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.bold = a.on; }},
            {"i", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.italic = a.on; }},
            {"ul", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::SingleUnderline); }},
            {"ulw", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::SingleUnderline); }},
            {"uldb", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::SingleUnderline); }},
            {"ulth", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::SingleUnderline); }},
            {"uld", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::DotLine); }},
            {"ulthd", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::DotLine); }},
            {"uldash", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::DashUnderline); }},
            {"ulthdash", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::DashUnderline); }},
            {"uldashd", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::DashDotLine); }},
            {"ulwave", WordScope::Char, [](Reader&, Group& g, A a) { setUnderline(g.chars, a.on, QTextCharFormat::WaveUnderline); }},
            {"ulnone", WordScope::Char, [](Reader&, Group& g, A) { g.chars.underline = QTextCharFormat::NoUnderline; }},
            {"strike", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.strike = a.on; }},
            {"striked", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.strike = a.on; }},
            {"cf", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.colour = a.p; }},
            {"highlight", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.background = a.p; }},
            {"cb", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.background = a.p; }},
            {"chcbpat", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.background = a.p; }},
            {"super", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.vertical = a.on ? 1 : 0; }},
            {"sub", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.vertical = a.on ? 2 : 0; }},
            {"nosupersub", WordScope::Char, [](Reader&, Group& g, A) { g.chars.vertical = 0; }},
            {"v", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.hidden = a.on; }},
            {"caps", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.caps = a.on ? 1 : 0; }},
            {"scaps", WordScope::Char, [](Reader&, Group& g, A a) { g.chars.caps = a.on ? 2 : 0; }},

            // Paragraph properties.
            {"pard", WordScope::Para, [](Reader&, Group& g, A) { g.para = ParaState(); }},
            {"s", WordScope::Para, [](Reader& r, Group& g, A a) { r.paragraphStyle(g, a.p); }},
            {"ql", WordScope::Para, [](Reader&, Group& g, A) { g.para.align = Qt::AlignLeft; }},
            {"qr", WordScope::Para, [](Reader&, Group& g, A) { g.para.align = Qt::AlignRight; }},
            {"qc", WordScope::Para, [](Reader&, Group& g, A) { g.para.align = Qt::AlignHCenter; }},
            {"qj", WordScope::Para, [](Reader&, Group& g, A) { g.para.align = Qt::AlignJustify; }},
            {"qd", WordScope::Para, [](Reader&, Group& g, A) { g.para.align = Qt::AlignJustify; }},
            {"li", WordScope::Para, [](Reader&, Group& g, A a) { g.para.leftIndent = std::clamp(a.p, -kMaxTwips, kMaxTwips); }},
            {"lin", WordScope::Para, [](Reader&, Group& g, A a) { g.para.leftIndent = std::clamp(a.p, -kMaxTwips, kMaxTwips); }},
            {"ri", WordScope::Para, [](Reader&, Group& g, A a) { g.para.rightIndent = std::clamp(a.p, -kMaxTwips, kMaxTwips); }},
            {"rin", WordScope::Para, [](Reader&, Group& g, A a) { g.para.rightIndent = std::clamp(a.p, -kMaxTwips, kMaxTwips); }},
            {"fi", WordScope::Para, [](Reader&, Group& g, A a) { g.para.firstIndent = std::clamp(a.p, -kMaxTwips, kMaxTwips); }},
            {"sb", WordScope::Para, [](Reader&, Group& g, A a) { g.para.spaceBefore = std::clamp(a.p, 0, kMaxTwips); }},
            {"sa", WordScope::Para, [](Reader&, Group& g, A a) { g.para.spaceAfter = std::clamp(a.p, 0, kMaxTwips); }},
            {"sl", WordScope::Para, [](Reader&, Group& g, A a) { g.para.lineSpacing = std::clamp(a.p, -kMaxTwips, kMaxTwips); }},
            {"slmult", WordScope::Para, [](Reader&, Group& g, A a) { g.para.lineMultiple = a.p != 0; }},
            {"tqr", WordScope::Para, [](Reader&, Group& g, A) { g.para.pendingTab.type = QTextOption::RightTab; }},
            {"tqc", WordScope::Para, [](Reader&, Group& g, A) { g.para.pendingTab.type = QTextOption::CenterTab; }},
            {"tqdec", WordScope::Para, [](Reader&, Group& g, A) { g.para.pendingTab.type = QTextOption::DelimiterTab; }},
            {"tx", WordScope::Para, [](Reader&, Group& g, A a) {
                 // \tx comes after the words that describe the stop, so it completes it. Starting
                 // a fresh one keeps a right alignment or a leader from passing on to the next
                 // stop.
                 g.para.pendingTab.position = a.p;
                 g.para.tabs.append(g.para.pendingTab);
                 g.para.pendingTab = TabStop();
             }},
            {"tb", WordScope::Para, [](Reader&, Group& g, A a) { g.para.pendingTab = TabStop(); }},
            {"tldot", WordScope::Para, [](Reader&, Group& g, A) { g.para.pendingTab.leader = TabLeader::Dots; }},
            {"tlhyph", WordScope::Para, [](Reader&, Group& g, A) { g.para.pendingTab.leader = TabLeader::Hyphens; }},
            {"tlul", WordScope::Para, [](Reader&, Group& g, A) { g.para.pendingTab.leader = TabLeader::Underline; }},
            {"tlth", WordScope::Para, [](Reader&, Group& g, A) { g.para.pendingTab.leader = TabLeader::ThickLine; }},
            {"tleq", WordScope::Para, [](Reader&, Group& g, A) { g.para.pendingTab.leader = TabLeader::Equals; }},
            {"tlmdot", WordScope::Para, [](Reader&, Group& g, A) { g.para.pendingTab.leader = TabLeader::MiddleDots; }},
            {"pagebb", WordScope::Para, [](Reader&, Group& g, A a) {
                 // Noted twice: the paragraph state carries on past \par, while the story's mark
                 // lasts for the current paragraph only. finishStory() needs the mark to tell a
                 // break asked for here from one merely carried on.
                 g.para.pageBreakBefore = a.on;
                 if (g.dest == Dest::Body)
                     g.story->breakWordSinceParagraph = a.on;
             }},
            {"intbl", WordScope::Para, [](Reader&, Group& g, A) { g.para.inTable = true; }},
            {"itap", WordScope::Para, [](Reader&, Group& g, A a) { g.para.nestLevel = std::clamp(a.p, 0, kMaxNesting); }},
            {"cbpat", WordScope::Para, [](Reader&, Group& g, A a) { g.para.background = a.p; }},
            // Paragraph borders: Qt has none; the words after them describe nothing.
            {"brdrt", WordScope::Para, [](Reader&, Group& g, A) { g.borderTarget = 0; }},
            {"brdrb", WordScope::Para, [](Reader&, Group& g, A) { g.borderTarget = 0; }},
            {"brdrl", WordScope::Para, [](Reader&, Group& g, A) { g.borderTarget = 0; }},
            {"brdrr", WordScope::Para, [](Reader&, Group& g, A) { g.borderTarget = 0; }},
            {"box", WordScope::Para, [](Reader&, Group& g, A) { g.borderTarget = 0; }},

            // Breaks.
            {"par", WordScope::State, [](Reader& r, Group& g, A) {
                 if (g.dest == Dest::Body)
                     r.endParagraph();
             }},
            {"page", WordScope::State, [](Reader& r, Group& g, A) {
                 if (g.dest != Dest::Body)
                     return;
                 Story* s = g.story;
                 // Text before \page ends its paragraph, and the next one starts the page. Without
                 // such text no empty paragraph is made; the waiting paragraph just gets the
                 // break.
                 if (s->pendingHasContent)
                     r.endParagraph();
                 s->pending.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
             }},
            {"sect", WordScope::State, [](Reader& r, Group& g, A) {
                 if (g.dest != Dest::Body)
                     return;
                 // Must come first, since endParagraph() clears sectionStartPending.
                 r.endParagraph();
                 // The new section starts as the last one did, unless its
                 // own words that follow say otherwise.
                 g.story->sectionStartPending = true;
                 r.setSectionKind(g, r.sectionKind_);
             }},
            {"sectd", WordScope::Any, [](Reader& r, Group& g, A) { r.setSectionKind(g, SectionBreak::Page); }},
            {"sbknone", WordScope::Any, [](Reader& r, Group& g, A) { r.setSectionKind(g, SectionBreak::Continuous); }},
            {"sbkpage", WordScope::Any, [](Reader& r, Group& g, A) { r.setSectionKind(g, SectionBreak::Page); }},
            {"sbkcol", WordScope::Any, [](Reader& r, Group& g, A) { r.setSectionKind(g, SectionBreak::Column); }},
            {"sbkeven", WordScope::Any, [](Reader& r, Group& g, A) { r.setSectionKind(g, SectionBreak::EvenPage); }},
            {"sbkodd", WordScope::Any, [](Reader& r, Group& g, A) { r.setSectionKind(g, SectionBreak::OddPage); }},
            {"cell", WordScope::State, [](Reader& r, Group& g, A) {
                 if (g.dest == Dest::Body)
                     r.endCell(1);
             }},
            {"nestcell", WordScope::State, [](Reader& r, Group& g, A) {
                 // A nested cell lies at level 2 or deeper, even when \itap is missing.
                 if (g.dest == Dest::Body)
                     r.endCell(std::max(2, r.paragraphLevel(g.para)));
             }},
            {"row", WordScope::State, [](Reader& r, Group& g, A) {
                 // Also accepted inside \nesttableprops, where nested row definitions and their
                 // ends are found.
                 if (g.dest == Dest::Body || g.dest == Dest::NestTableProps)
                     r.endRow(1);
             }},
            {"nestrow", WordScope::State, [](Reader& r, Group& g, A) {
                 if (g.dest == Dest::Body || g.dest == Dest::NestTableProps)
                     r.endRow(std::max(2, r.paragraphLevel(g.para)));
             }},

            // Table rows and cells.
            {"trowd", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g) = RowDef(); }},
            {"trgaph", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).gap = std::max(0, a.p); }},
            {"trleft", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).left = a.p; }},
            {"trhdr", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).header = true; }},
            {"trqc", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).align = Qt::AlignHCenter; }},
            {"trqr", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).align = Qt::AlignRight; }},
            {"trql", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).align = Qt::AlignLeft; }},
            {"trftsWidth", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).widthUnit = a.p; }},
            {"trwWidth", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).width = a.p; }},
            {"trpaddt", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).padding[0] = a.p; }},
            {"trpaddl", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).padding[1] = a.p; }},
            {"trpaddb", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).padding[2] = a.p; }},
            {"trpaddr", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).padding[3] = a.p; }},
            {"trbrdrt", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 11; r.currentRowDef(g).top = RtfBorder{true}; }},
            {"trbrdrl", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 12; r.currentRowDef(g).left_ = RtfBorder{true}; }},
            {"trbrdrb", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 13; r.currentRowDef(g).bottom = RtfBorder{true}; }},
            {"trbrdrr", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 14; r.currentRowDef(g).right = RtfBorder{true}; }},
            {"trbrdrh", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 15; r.currentRowDef(g).inner_h = RtfBorder{true}; }},
            {"trbrdrv", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 16; r.currentRowDef(g).inner_v = RtfBorder{true}; }},
            {"clbrdrt", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 1; r.currentRowDef(g).pending.top = RtfBorder{true}; }},
            {"clbrdrl", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 2; r.currentRowDef(g).pending.left = RtfBorder{true}; }},
            {"clbrdrb", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 3; r.currentRowDef(g).pending.bottom = RtfBorder{true}; }},
            {"clbrdrr", WordScope::State, [](Reader& r, Group& g, A) { g.borderTarget = 4; r.currentRowDef(g).pending.rightBorder = RtfBorder{true}; }},
            {"clcbpat", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).pending.background = a.p; }},
            {"clcfpat", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).pending.patternColour = a.p; }},
            {"clshdng", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).pending.shading = a.p; }},
            {"clftsWidth", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).pending.widthUnit = a.p; }},
            {"clwWidth", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).pending.width = a.p; }},
            {"clvertalc", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).pending.valign = 1; }},
            {"clvertalb", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).pending.valign = 2; }},
            {"clvertalt", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).pending.valign = 0; }},
            {"clmgf", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).pending.mergeFirst = true; }},
            {"clmrg", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).pending.merged = true; }},
            {"clvmgf", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).pending.vMergeFirst = true; }},
            {"clvmrg", WordScope::State, [](Reader& r, Group& g, A) { r.currentRowDef(g).pending.vMerged = true; }},
            // Word writes \clpadl as the top and \clpadt as the left padding.
            {"clpadt", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).pending.padding[1] = a.p; }},
            {"clpadl", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).pending.padding[0] = a.p; }},
            {"clpadb", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).pending.padding[2] = a.p; }},
            {"clpadr", WordScope::State, [](Reader& r, Group& g, A a) { r.currentRowDef(g).pending.padding[3] = a.p; }},
            {"cellx", WordScope::State, [](Reader& r, Group& g, A a) {
                 // Files the cell with everything gathered since the last \cellx and starts an
                 // empty one, so borders and shading do not spread to the next cell.
                 RowDef& row = r.currentRowDef(g);
                 row.pending.right = a.p;
                 row.cells.append(row.pending);
                 row.pending = CellDef();
             }},

            // Borders: the words after \clbrdrt and its kin describe that border.
            {"brdrw", WordScope::State, [](Reader& r, Group&, A a) { r.borderTarget()->width = a.p; }},
            {"brdrcf", WordScope::State, [](Reader& r, Group&, A a) { r.borderTarget()->colour = a.p; }},
            {"brdrnone", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->none = true; }},
            {"brdrnil", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->none = true; }},
            {"brdrtbl", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->none = true; }},
            {"brdrdot", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->style = QTextFrameFormat::BorderStyle_Dotted; }},
            {"brdrdash", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->style = QTextFrameFormat::BorderStyle_Dashed; }},
            {"brdrdashsm", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->style = QTextFrameFormat::BorderStyle_Dashed; }},
            {"brdrdashd", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->style = QTextFrameFormat::BorderStyle_Dashed; }},
            {"brdrdashdd", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->style = QTextFrameFormat::BorderStyle_Dashed; }},
            {"brdrdb", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->style = QTextFrameFormat::BorderStyle_Double; }},
            {"brdrs", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->style = QTextFrameFormat::BorderStyle_Solid; }},
            {"brdrsh", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->style = QTextFrameFormat::BorderStyle_Solid; }},
            {"brdrhair", WordScope::State, [](Reader& r, Group&, A) { r.borderTarget()->style = QTextFrameFormat::BorderStyle_Solid; }},
            {"brdrth", WordScope::State, [](Reader& r, Group&, A) {
                 // A thick border needs a width to show as thick: 30 twips, that is 2 pixels, when
                 // none was given yet. A \brdrw after it replaces the value.
                 RtfBorder* b = r.borderTarget();
                 b->style = QTextFrameFormat::BorderStyle_Solid;
                 if (b->width == 0)
                     b->width = 30;
             }},
        };
        // The scope orders the entries of one word by precedence.
        std::stable_sort(t.begin(), t.end(), [](const WordEntry& a, const WordEntry& b) {
            // Sorting by name brings the entries of one word together for the binary search;
            // within them the scope decides.
            return a.name != b.name ? a.name < b.name : a.scope < b.scope;
        });
        return t;
    }();
    // Compares names only, so the scope and the null handler of the search key do not matter.
    const auto range = std::equal_range(table.begin(), table.end(), WordEntry{word, WordScope::Any, nullptr},
                                        [](const WordEntry& a, const WordEntry& b) { return a.name < b.name; });
    return {table.data() + (range.first - table.begin()), table.data() + (range.second - table.begin())};
}

void Reader::controlSymbol(char c)
{
    Group& g = groups_.back();
    switch (c) {
    case '*':
        // Only marks the group. The next word decides: a known destination is read, an unknown one
        // is skipped with its group.
        g.starPending = true;
        return;
    case '\\':
    case '{':
    case '}':
        // An escaped brace or backslash is a plain character to the reader and counts as one
        // fallback character.
        if (skipFallback())
            return;
        addText(QString(QLatin1Char(c)));
        return;
    case '~':
        addChar(QChar(0x00A0));
        return;
    case '_':
        addChar(QChar(0x2011));
        return;
    case '-': // optional hyphen
        return;
    case '\n':
    case '\r':
        // A backslash at the end of a line means the same as \par.
        if (g.dest == Dest::Body)
            endParagraph();
        return;
    case '\t':
        addChar(QLatin1Char('\t'));
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Paragraphs and tables

int Reader::paragraphLevel(const ParaState& p) const
{
    // \itap comes before \intbl: with \itap2 the level is 2, with \intbl alone 1, and with neither
    // 0, outside any table.
    if (p.nestLevel > 0)
        return p.nestLevel;
    return p.inTable ? 1 : 0;
}

// Closes open tables from the inside out until only level of them are left. Each closed table
// becomes an item of the cell around it, or of the story when it was the outermost.
void Reader::closeLevelsTo(Story* s, int level)
{
    while (s->levels.size() > level) {
        Level top = s->levels.takeLast();
        // A row that never met its \row still counts; so does a last cell.
        if (!top.items.isEmpty()) {
            top.cells.append(Cell{top.items});
            top.items.clear();
        }
        if (!top.cells.isEmpty()) {
            Row row;
            row.cells = top.cells;
            // The level has been taken off the list already, so the size plus one is its number:
            // of two open levels one is left, and the row takes definition 2.
            row.def = rowDef(s, int(s->levels.size()) + 1);
            top.table->rows.append(row);
        }
        // Nothing was ever filed in this table; dropping it avoids an empty table in the text.
        if (top.table->rows.isEmpty())
            continue;
        if (s->levels.isEmpty())
            s->items.append(top.table);
        else
            s->levels.last().items.append(top.table);
    }
}

void Reader::addItem(Story* s, int level, Item item)
{
    level = std::clamp(level, 0, kMaxNesting);
    // Deeper tables end when a paragraph of a lower level comes; only then may missing levels be
    // opened. A step from level 0 to level 2 opens both the outer and the inner table.
    closeLevelsTo(s, level);
    while (s->levels.size() < level)
        s->levels.append(Level());
    if (level == 0)
        s->items.append(std::move(item));
    else
        s->levels.last().items.append(std::move(item));
}

// Turns the pending runs into a paragraph with the state in force now, at its end, as RTF means
// it, and files it at the level that state names.
void Reader::endParagraph()
{
    Group& g = groups_.back();
    Story* s = g.story;
    Para para = s->pending;
    const QTextBlockFormat keep = para.format; // carries a pending page break
    para.format = blockFormat(g.para);
    // The format is built anew from the state, so a break from \page or \sect, which only the
    // pending paragraph knew, has to be put back. A break from \pagebb is in the state itself.
    if (keep.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        para.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (keep.hasProperty(RichProperty::SectionBreak))
        para.format.setProperty(RichProperty::SectionBreak, keep.property(RichProperty::SectionBreak));
    para.markFormat = charFormat(g.chars);
    addItem(s, paragraphLevel(g.para), para);
    s->lastPara = g.para;
    s->lastChars = g.chars;
    s->pending = Para();
    s->pendingHasContent = false;
    // The run list starts again from 0, and an old floor would keep the first runs of the new
    // paragraph apart.
    s->mergeFloor = 0;
    s->breakWordSinceParagraph = false;
    s->sectionStartPending = false;
    // Fields still open can now see that their run indexes belong to an earlier paragraph.
    ++paraSerial_;
}

void Reader::endCell(int level)
{
    Group& g = groups_.back();
    Story* s = g.story;
    // The cell's last paragraph ends here, whatever its own \itap said.
    ParaState ps = g.para;
    // Text in a cell without \intbl or with too low an \itap is lifted to the cell's level;
    // otherwise it would end the table.
    if (paragraphLevel(ps) < level) {
        ps.nestLevel = level;
        ps.inTable = true;
    }
    const ParaState saved = g.para;
    // endParagraph() reads the group's state, so the corrected one is put there for the call and
    // the saved one brought back after it. A level that is too deep is lowered too, which closes a
    // nested table into this cell.
    g.para = ps;
    g.para.nestLevel = level;
    endParagraph();
    g.para = saved;
    if (s->levels.size() < level)
        return;
    Level& l = s->levels[level - 1];
    // The paragraph just ended is always among the items, so two \cell words in a row give two
    // cells with an empty paragraph each.
    l.cells.append(Cell{l.items});
    l.items.clear();
}

void Reader::endRow(int level)
{
    Story* s = groups_.back().story;
    // A row end without an open table at this level is ignored.
    if (s->levels.size() < level)
        return;
    // Tables nested deeper that are still open go into the current cell before the row is taken.
    closeLevelsTo(s, level);
    Level& l = s->levels[level - 1];
    // What follows the last \cell forms a cell of its own instead of sliding into the next row.
    if (!l.items.isEmpty()) {
        l.cells.append(Cell{l.items});
        l.items.clear();
    }
    Row row;
    row.cells = l.cells;
    // Copied, because the slot goes on being changed by the definition of the next row. A nested
    // row's definition must have been read by now, which holds as it comes before \nestrow.
    row.def = rowDef(s, level);
    l.cells.clear();
    // A row end without cells adds no row.
    if (!row.cells.isEmpty())
        l.table->rows.append(row);
}

void Reader::finishStory(Story* s)
{
    // What follows the last \par is the final paragraph, empty or not; it
    // stands outside any table.
    closeLevelsTo(s, 0);
    // No group is left at this point, so the paragraph takes the state remembered in lastPara and
    // lastChars.
    Para para = s->pending;
    ParaState ps = s->lastPara;
    ps.inTable = false;
    ps.nestLevel = 0;
    // Paragraph properties carry on past \par, but an empty last paragraph
    // starts no page of its own unless its own words ask for it: else every
    // document whose last paragraph starts a page would gain a blank one.
    if (para.runs.isEmpty() && !s->breakWordSinceParagraph)
        ps.pageBreakBefore = false;
    // Read before the format is replaced, like the section kind in the next line; both would be
    // lost otherwise.
    const bool breakBefore = para.format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    const QVariant section = para.format.property(RichProperty::SectionBreak);
    para.format = blockFormat(ps);
    if (breakBefore)
        para.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (section.isValid())
        para.format.setProperty(RichProperty::SectionBreak, section);
    para.markFormat = charFormat(s->lastChars);
    // Added even when empty, so a story has at least one paragraph and a table at its end is
    // followed by one. Qt keeps a block after a table too, and emitItems() fills that one.
    s->items.append(para);
    s->pending = Para();
    s->pendingHasContent = false;
}

// ---------------------------------------------------------------------------
// Pictures and fields

void Reader::finishPicture(const Group& g)
{
    // Raw bytes come first; hexadecimal digits are decoded only when there were none.
    QByteArray bytes = picture_.binary;
    if (bytes.isEmpty() && !picture_.hex.isEmpty()) {
        QByteArray hex = picture_.hex;
        // A lone last digit is half a byte, left by a file cut short.
        if (hex.size() % 2)
            hex.chop(1);
        bytes = QByteArray::fromHex(hex);
    }
    // A picture without data leaves nothing behind, not even a grey box.
    if (bytes.isEmpty())
        return;
    const Group& parent = groups_.back();
    if (parent.dest != Dest::Body && parent.dest != Dest::ShapeInstance)
        return;
    QImage image;
    // Data of a kind that is not supported is not tried at all; the null image leads to the grey
    // box, just as failed decoding does.
    if (picture_.supported)
        image = QImage::fromData(bytes);
    QByteArray original;
    if (image.isNull()) {
        // A picture this reader cannot show (a metafile, or damaged data)
        // keeps its place as a grey box, so that nothing vanishes unseen;
        // the picture itself is kept to be written back as it came.
        original = bytes;
        // Metafile sizes are hundredths of a millimetre, 2540 to the inch: a picw of 2540 becomes
        // 96 pixels. Other kinds give pixels already.
        const double k = picture_.metafile ? 96.0 / 2540.0 : 1.0;
        const int w = picture_.goalw > 0 ? qRound(TwipsToPixels(std::min(picture_.goalw, kMaxTwips)))
                                         : qRound(std::clamp(picture_.picw * k, 0.0, 2112.0));
        const int h = picture_.goalh > 0 ? qRound(TwipsToPixels(std::min(picture_.goalh, kMaxTwips)))
                                         : qRound(std::clamp(picture_.pich * k, 0.0, 2112.0));
        // Without any usable size the box is 96 by 48 pixels, an inch by half an inch.
        image = PicturePlaceholder(QSize(w > 0 ? w : 96, h > 0 ? h : 48));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        bytes = png;
        // The box has the final size already. Clearing the goal sizes makes the code below take
        // its pixels, while the scaling of the picture still applies.
        picture_.goalw = picture_.goalh = 0;
        picture_.picw = image.width();
        picture_.pich = image.height();
        ++placeholders_;
    }
    if (parent.dest == Dest::ShapeInstance) {
        // Tells the \shprslt that follows to be skipped, so the shape's picture is not shown a
        // second time.
        shapePicture_ = true;
        ++floating_;
    }
    Run run;
    run.kind = Run::Picture;
    run.picture = bytes;
    run.original = original;
    if (!original.isEmpty())
        run.originalWords = picture_.words;
    run.format = charFormat(g.chars);
    // The goal sizes are twips; without them the picture's pixels count at
    // 96 per inch.
    const double w = picture_.goalw > 0 ? TwipsToPixels(std::min(picture_.goalw, kMaxTwips))
                                        : (picture_.picw > 0 ? std::min(picture_.picw, 2112) : image.width());
    const double h = picture_.goalh > 0 ? TwipsToPixels(std::min(picture_.goalh, kMaxTwips))
                                        : (picture_.pich > 0 ? std::min(picture_.pich, 2112) : image.height());
    // The scale is in per cent: a goal width of 1440 twips is 96 pixels, and \picscalex50 makes it
    // 48.
    run.width = w * picture_.scalex / 100.0;
    run.height = h * picture_.scaley / 100.0;
    // The picture stands in the line of text like a character, at the place where its group was.
    g.story->pending.runs.append(run);
    g.story->pendingHasContent = true;
    g.story->lastPara = parent.para;
}

// A field name without the characters a written file cannot hold (control
// characters other than tab and line feed, the object mark): what is read is
// what writing the field keeps, and a name of nothing else is no name.
QString writableFieldName(const QString& name)
{
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Tab and line feed stay. The object character must go, because it is the one that stands
        // for a whole field in the finished text.
        if ((u < 32 && u != '\t' && u != '\n') || u == QChar::ObjectReplacementCharacter)
            continue;
        kept += c;
    }
    return kept;
}

// The field name of a MERGEFIELD instruction: quoted or bare, switches ignored.
QString mergeFieldNameOf(const QString& instruction)
{
    QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("MERGEFIELD"), Qt::CaseInsensitive))
        return {};
    // 10 is the length of the keyword. A space has to follow it, so that a longer word that merely
    // begins this way is not taken for it.
    text = text.mid(10);
    if (!text.isEmpty() && !text[0].isSpace())
        return {};
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        QString name;
        for (int i = 1; i < text.size(); ++i) {
            // Inside quotes \" is a quotation mark of the name itself. A missing closing quote
            // lets the name run to the end of the instruction.
            if (text[i] == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                name += QLatin1Char('"');
                ++i;
            } else if (text[i] == QLatin1Char('"')) {
                break;
            } else {
                name += text[i];
            }
        }
        return writableFieldName(name);
    }
    // A bare name may contain spaces and ends at the first switch: "MERGEFIELD First Name \*
    // MERGEFORMAT" gives "First Name".
    const int sw = text.indexOf(QLatin1Char('\\'));
    return writableFieldName((sw >= 0 ? text.left(sw) : text).trimmed());
}

// PAGE and NUMPAGES (with any switches): the page fields.
int pageFieldOf(const QString& instruction)
{
    // The first word, cut at a space or a backslash, so both "PAGE \* MERGEFORMAT" and "PAGE\*
    // MERGEFORMAT" give PAGE.
    const QString word = instruction.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('\\'), 0, 0);
    if (word.compare(QLatin1String("PAGE"), Qt::CaseInsensitive) == 0)
        return int(PageFieldKind::Page);
    if (word.compare(QLatin1String("NUMPAGES"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("SECTIONPAGES"), Qt::CaseInsensitive) == 0)
        return int(PageFieldKind::PageCount);
    return 0;
}

// The target of a HYPERLINK instruction: its address, or "#" and the
// bookmark of a \l switch; empty for other fields.
QString hyperlinkTargetOf(const QString& instruction)
{
    // The nine characters of the keyword must be followed by a space or by the end, just as with
    // merge fields.
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) ||
        (text.size() > 9 && !text[9].isSpace()))
        return {};
    // The arguments, quoted or bare; a quoted one keeps \\ and \" as the
    // characters they stand for.
    QStringList args;
    // Runs beside args and says of each argument whether it was quoted, because only an unquoted
    // backslash starts a switch.
    QList<bool> quoted;
    for (int i = 9; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        QString arg;
        if (text[i] == QLatin1Char('"')) {
            for (++i; i < text.size() && text[i] != QLatin1Char('"'); ++i) {
                // The backslash is stepped over and the character after it is taken as it is, so
                // \" does not end the argument.
                if (text[i] == QLatin1Char('\\') && i + 1 < text.size() &&
                    (text[i + 1] == QLatin1Char('"') || text[i + 1] == QLatin1Char('\\')))
                    ++i;
                arg += text[i];
            }
            ++i;
            quoted.append(true);
        } else {
            while (i < text.size() && !text[i].isSpace())
                arg += text[i++];
            quoted.append(false);
        }
        args.append(arg);
    }
    QString address, bookmark;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A quoted argument that begins with a backslash, such as a network path, is an address
        // and no switch.
        if (!quoted[i] && a.startsWith(QLatin1Char('\\'))) {
            const QString sw = a.mid(1).toLower();
            if (sw == QLatin1String("l") && i + 1 < args.size())
                bookmark = args[++i];
            else if ((sw == QLatin1String("o") || sw == QLatin1String("t")) && i + 1 < args.size())
                ++i; // a tip or a target frame: nothing to show on paper
        } else if (address.isEmpty()) {
            // The first argument that is neither a switch nor the value of one is the address;
            // later ones are ignored.
            address = a;
        }
    }
    // "HYPERLINK \l "part2"" has no address and gives "#part2".
    if (!bookmark.isEmpty())
        return address + QLatin1Char('#') + bookmark;
    return address;
}

void Reader::finishField(const FieldState& f)
{
    // Links are tried first, then merge fields, then page fields. An instruction that is none of
    // these leaves the runs of its result as they are.
    if (const QString target = hyperlinkTargetOf(f.instruction); !target.isEmpty()) {
        // Without a result there is no text that could carry the link.
        if (!f.hadResult)
            return;
        if (f.paraSerial != paraSerial_) {
            ++linksLost_; // a link over several paragraphs keeps its text only
            return;
        }
        QList<Run>& runs = f.story->pending.runs;
        // The result is whatever was added to the paragraph since \fldrslt. The start is held
        // within the list in case a nested field has shortened it.
        for (int i = std::min<int>(f.runStart, int(runs.size())); i < runs.size(); ++i) {
            // The link is set on the finished runs, on top of the character format each has.
            runs[i].format.setAnchor(true);
            runs[i].format.setAnchorHref(target);
        }
        return;
    }
    const QString name = mergeFieldNameOf(f.instruction);
    const int pageField = name.isEmpty() ? pageFieldOf(f.instruction) : 0;
    if (name.isEmpty() && !pageField)
        return; // other fields keep their result as ordinary text
    Story* s = f.story;
    QList<Run>& runs = s->pending.runs;
    // The runs of the result are no longer together in the pending paragraph, so they cannot be
    // replaced by one field.
    if (f.hadResult && f.paraSerial != paraSerial_)
        return; // a result of several paragraphs stays as it is
    // Without a result the field goes to the end of the paragraph and nothing is removed.
    const int start = f.hadResult ? std::min<int>(f.runStart, int(runs.size())) : int(runs.size());
    QString own;
    QTextCharFormat format = f.startFormat;
    bool firstText = true;
    // Gathers the text of the result as the field's own text. The format of its first text run
    // becomes that of the field.
    for (int i = start; i < runs.size(); ++i) {
        if (runs[i].kind == Run::Text) {
            own += runs[i].text;
            if (firstText)
                format = runs[i].format;
            firstText = false;
        }
    }
    // The runs of the result give way to a single field run, which emitRuns() writes as one object
    // character.
    runs.erase(runs.begin() + start, runs.end());
    Run run;
    run.kind = Run::Field;
    run.fieldName = name;
    run.pageField = pageField;
    // A merge field without a result shows its name as its own text.
    run.text = f.hadResult ? own : name;
    run.format = format;
    runs.append(run);
    s->pendingHasContent = true;
}

// ---------------------------------------------------------------------------
// Formats

QColor Reader::colour(int index) const
{
    // Index 0 is the automatic colour, and an index the table does not have is treated alike: the
    // invalid colour makes callers leave the property unset or use their own default.
    if (index <= 0 || index >= colours_.size())
        return {};
    return colours_[index];
}

QTextCharFormat Reader::charFormat(const CharState& c) const
{
    // Text comes in many short runs of the same attributes: they share one
    // format, which saves building it and the memory of each copy.
    if (charCacheValid_ && c == cachedChars_)
        return cachedFormat_;
    // The three members change together. If a new source of formats is added, whatever changes it
    // has to clear charCacheValid_ as well.
    cachedFormat_ = buildCharFormat(c);
    cachedChars_ = c;
    charCacheValid_ = true;
    return cachedFormat_;
}

QTextCharFormat Reader::buildCharFormat(const CharState& c) const
{
    QTextCharFormat f;
    const int font = c.font >= 0 ? c.font : defaultFont_;
    // Text in a font the table does not name is written in the story's font.
    auto it = fonts_.find(font);
    // The family name is resolved here and not later, so a font defined after the text does not
    // reach it.
    f.setFontFamilies({it != fonts_.end() ? it->name : QStringLiteral("Arial")});
    // 24 half points are 12 pt.
    f.setFontPointSize(c.halfPoints / 2.0);
    if (c.bold)
        f.setFontWeight(QFont::Bold);
    if (c.italic)
        f.setFontItalic(true);
    if (c.underline != QTextCharFormat::NoUnderline)
        f.setUnderlineStyle(c.underline);
    if (c.strike)
        f.setFontStrikeOut(true);
    if (const QColor fg = colour(c.colour); fg.isValid())
        f.setForeground(fg);
    if (const QColor bg = colour(c.background); bg.isValid())
        f.setBackground(bg);
    if (c.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Only marked as hidden. The text stays in the document, so saving it does not lose it.
    if (c.hidden)
        f.setProperty(RichProperty::Hidden, true);
    if (c.caps == 1)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (c.caps == 2)
        f.setFontCapitalization(QFont::SmallCaps);
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState& p) const
{
    // Colours and style names are resolved in the result, so changes to the colour table or the
    // style sheet clear paraCacheValid_.
    if (paraCacheValid_ && p == cachedPara_)
        return cachedBlock_;
    cachedBlock_ = buildBlockFormat(p);
    cachedPara_ = p;
    paraCacheValid_ = true;
    return cachedBlock_;
}

QTextBlockFormat Reader::buildBlockFormat(const ParaState& p) const
{
    // Lengths of 0 are not set, which leaves the format with only the properties the paragraph
    // really has.
    QTextBlockFormat f;
    f.setAlignment(p.align);
    if (p.leftIndent)
        f.setLeftMargin(TwipsToPixels(p.leftIndent));
    if (p.rightIndent)
        f.setRightMargin(TwipsToPixels(p.rightIndent));
    if (p.firstIndent)
        f.setTextIndent(TwipsToPixels(p.firstIndent));
    if (p.spaceBefore)
        f.setTopMargin(TwipsToPixels(p.spaceBefore));
    if (p.spaceAfter)
        f.setBottomMargin(TwipsToPixels(p.spaceAfter));
    // With \slmult1 the value counts in 240ths of a line: 360 gives 150 per cent. Without it 360
    // is a least height of 24 pixels, and -360 an exact height of 24 pixels.
    if (p.lineSpacing != 0) {
        if (p.lineMultiple && p.lineSpacing > 0)
            f.setLineHeight(p.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.lineSpacing > 0)
            f.setLineHeight(TwipsToPixels(p.lineSpacing), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(TwipsToPixels(-p.lineSpacing), QTextBlockFormat::FixedHeight);
    }
    // RTF places tab stops from the margin; Qt from the start of the line,
    // which for the first line includes the indent.
    QList<QTextOption::Tab> tabs;
    // With a left indent of 720 and a first line of -360 the line starts at 360. A stop at 1440 is
    // then 1080 twips from there, 72 pixels.
    const int origin = p.leftIndent + p.firstIndent;
    bool hangingStop = p.firstIndent < 0;
    for (const TabStop& t : p.tabs) {
        // A stop of the paragraph's own within the hanging part, up to the indent itself, takes
        // the place of the implied one, which would otherwise catch the tab a second time.
        if (hangingStop && t.position > origin && t.position <= p.leftIndent)
            hangingStop = false;
        QTextOption::Tab tab(TwipsToPixels(t.position - origin), t.type);
        // A decimal tab lines up on the full stop.
        if (t.type == QTextOption::DelimiterTab)
            tab.delimiter = QLatin1Char('.');
        tabs.append(tab);
        // The leader is stored under the converted position, the one TabLeaderAt() is later asked
        // for.
        if (t.leader != TabLeader::None)
            SetTabLeader(f, tab.position, t.leader);
    }
    // For a first line of -360 this stop lies 24 pixels from the start of the line, exactly at the
    // left indent where the following lines begin.
    if (hangingStop) // a hanging indent acts as the first tab stop
        tabs.prepend(QTextOption::Tab(TwipsToPixels(-p.firstIndent), QTextOption::LeftTab));
    // The file may name its stops in any order, while the list for Qt is kept from left to right.
    std::sort(tabs.begin(), tabs.end(), [](const QTextOption::Tab& a, const QTextOption::Tab& b) {
        return a.position < b.position;
    });
    if (!tabs.isEmpty())
        f.setTabPositions(tabs);
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.style >= 0) {
        // The format gets the style's name, not its number. A style that is unknown or has no name
        // leaves the property unset.
        if (auto it = styles_.find(p.style); it != styles_.end() && !it->name.isEmpty())
            f.setProperty(RichProperty::StyleName, it->name);
    }
    if (const QColor bg = colour(p.background); bg.isValid())
        f.setBackground(bg);
    return f;
}

// ---------------------------------------------------------------------------
// Output

void Reader::emitStory(Story& s, QTextDocument* doc)
{
    // Closes open tables and adds the last paragraph, so s.items is complete before anything is
    // written.
    finishStory(&s);
    QTextCursor cursor(doc);
    // One edit for the whole story: Qt rescans the document's frames after
    // every edit, which would make each table cost the whole text before it.
    // Cells are merged after it, as Qt merges them only in a finished edit.
    cursor.beginEditBlock();
    emitItems(doc, cursor, s.items);
    cursor.endEditBlock();
    // The table pointers belong to this document. The list is emptied afterwards, so that the next
    // story starts without them.
    for (const CellMerge& m : std::as_const(merges_))
        m.table->mergeCells(m.row, m.column, m.rows, m.columns);
    merges_.clear();
    // Done once the text is there: it gives the document the handler for the field objects that
    // emitRuns() wrote as object characters.
    InstallMergeFieldHandler(doc, MergeFieldObject::Look::Text);
}

void Reader::emitRuns(QTextDocument* doc, QTextCursor& cursor, const QList<Run>& runs)
{
    for (const Run& r : runs) {
        switch (r.kind) {
        case Run::Text: {
            // Works on a copy, as the runs are const. Tabs stay, and the line break inside a
            // paragraph is U+2028, well above the characters replaced here.
            QString text = r.text;
            // Stray control characters would show as boxes.
            for (QChar& c : text)
                if (c.unicode() < 32 && c != QLatin1Char('\t'))
                    c = QLatin1Char(' ');
            cursor.insertText(text, r.format);
            break;
        }
        case Run::Field:
            // A field is a single object character; what it stands for lies in the character
            // format, either the kind of page field or the name and own text of a merge field.
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              r.pageField ? PageFieldFormat(PageFieldKind(r.pageField), r.format)
                                          : MergeFieldFormat(r.fieldName, r.text, r.format));
            break;
        case Run::Picture: {
            QTextImageFormat f;
            // The character format goes in first, so a picture inside a link keeps the link; the
            // name and size of the picture are set on top of it.
            f.merge(r.format);
            f.setName(AddPictureResource(doc, r.picture));
            if (!r.original.isEmpty()) {
                f.setProperty(RichProperty::PictureOriginal, r.original);
                f.setProperty(RichProperty::PictureWords, r.originalWords);
            }
            // A size of 0 is not set, which leaves the picture its natural size.
            if (r.width > 0)
                f.setWidth(r.width);
            if (r.height > 0)
                f.setHeight(r.height);
            cursor.insertImage(f);
            break;
        }
        }
    }
}

void Reader::emitItems(QTextDocument* doc, QTextCursor& cursor, const QList<Item>& items)
{
    // The cursor starts in the empty first block of its frame or cell. A
    // paragraph fills that block (or the block Qt keeps after a table) and
    // otherwise starts a new one; a table goes after the current block.
    bool fresh = true;
    for (const Item& item : items) {
        if (const Para* p = std::get_if<Para>(&item)) {
            if (fresh) {
                // The block exists already, so its formats are changed in place. For the mark
                // SetMarkFormat() is needed, because in the first paragraph of a cell that format
                // is the cell's too.
                cursor.setBlockFormat(p->format);
                SetMarkFormat(cursor, p->markFormat);
            } else {
                cursor.insertBlock(p->format, p->markFormat);
            }
            emitRuns(doc, cursor, p->runs);
            fresh = false;
        } else {
            const Table& t = *std::get<std::shared_ptr<Table>>(item);
            emitTable(doc, cursor, t);
            // emitTable() leaves the cursor in the block behind the table, which is empty and to
            // be filled by the next paragraph.
            fresh = true;
        }
    }
}

QTextFrameFormat::BorderStyle borderStyle(const RtfBorder& b)
{
    return b.style;
}

void Reader::emitTable(QTextDocument* doc, QTextCursor& cursor, const Table& table)
{
    // Rows whose cells outnumber their definitions get cells of an inch.
    QList<Row> rowsIn = table.rows;
    // Works on a copy of the rows: definitions are added here and edges corrected below, while the
    // parsed table stays as it was.
    for (Row& row : rowsIn) {
        while (row.def.cells.size() < row.cells.size()) {
            CellDef c;
            // The new cell starts at the last right edge, or at the row's left edge when it has no
            // definition. The sum is made in 64 bits, since edges may be as large as 2e9.
            const qint64 left = row.def.cells.isEmpty() ? row.def.left : row.def.cells.last().right;
            c.right = int(std::min<qint64>(left + 1440, qint64(kRtfNumberLimit)));
            row.def.cells.append(c);
        }
    }
    // The grid: every cell's right edge over all rows makes a column edge.
    // Edges of different rows that lie within 20 twips of each other are one
    // edge; two edges of the same row never are, so that every cell keeps a
    // column of its own however narrow it is.
    struct Edge
    {
        int right;
        int row;
        int cell;
    };
    QList<Edge> edges;
    for (int r = 0; r < rowsIn.size(); ++r) {
        // A row's edges run from left to right; one that goes back is damage
        // and is moved just right of the edge before it.
        QList<CellDef>& cells = rowsIn[r].def.cells;
        // Edges of 1000 and 900 become 1000 and 1001. Edges strictly to the right of one another
        // are what lets every cell have a column of its own.
        for (int c = 1; c < cells.size(); ++c)
            cells[c].right = std::max(cells[c].right, cells[c - 1].right + 1);
        for (int c = 0; c < cells.size(); ++c)
            edges.append({cells[c].right, r, c});
    }
    // By position first, so that edges at the same place lie next to each other whatever row they
    // come from. Row and cell only make the order definite.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        return a.right != b.right ? a.right < b.right : a.row != b.row ? a.row < b.row : a.cell < b.cell;
    });
    QList<int> grid;
    // For each cell the index of the grid column in which its right edge lies.
    QList<QList<int>> columnOfCell(rowsIn.size());
    for (int r = 0; r < rowsIn.size(); ++r)
        columnOfCell[r].resize(rowsIn[r].def.cells.size());
    // Edges at the same place are taken together, and make a column edge of
    // their own when one of their rows has an edge in the column being
    // filled. Else an edge a twip past another row's edge would join that
    // column while its twin of the other row started the next one: the row
    // would end a column short and gain an empty cell, and a save, which
    // writes every edge at its column's place, would change the table again.
    // Every pass moves on by at least one edge.
    QSet<int> rowsInColumn;
    // Rows with edges at 1000 and 2000 and at 1010 and 2000 give two columns: 1010 is within 20 of
    // 1000 and its row has no edge there yet, so it joins. Had it come from the same row, it would
    // have been a clash and a column of its own.
    for (qsizetype i = 0; i < edges.size();) {
        qsizetype end = i;
        bool clash = false;
        for (; end < edges.size() && edges[end].right == edges[i].right; ++end)
            clash = clash || rowsInColumn.contains(edges[end].row);
        // The distance is measured from the first edge of the column and not from the last that
        // joined, so a chain of small steps cannot stretch it: of 1000, 1015 and 1030 the third
        // starts a new column.
        if (grid.isEmpty() || qint64(edges[i].right) - grid.last() > 20 || clash) {
            grid.append(edges[i].right);
            rowsInColumn.clear();
        }
        for (; i < end; ++i) {
            rowsInColumn.insert(edges[i].row);
            columnOfCell[edges[i].row][edges[i].cell] = int(grid.size()) - 1;
        }
    }
    const int columns = std::max<int>(1, int(grid.size()));
    const int rows = int(rowsIn.size());
    // Nothing is inserted then, and the cursor stays where it was.
    if (rows == 0 || grid.isEmpty())
        return;

    // Qt keeps alignment, margin and padding once per table while RTF gives them per row, so the
    // first row speaks for the table.
    const RowDef& firstDef = rowsIn.first().def;
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    tf.setMargin(0);
    // \trgaph is the space left and right of a cell's text; above and
    // below there is none unless a padding word says so.
    const int gap = firstDef.gap >= 0 ? firstDef.gap : 0;
    tf.setCellPadding(0);
    tf.setAlignment(firstDef.align);
    // \trleft places the row's edge so that the text lies gap further in. With -108 and a gap of
    // 108 the sum is 0 and no margin is set.
    const double left = double(firstDef.left) + gap;
    if (left > 0 && firstDef.align == Qt::AlignLeft)
        tf.setLeftMargin(TwipsToPixels(left));
    int headerRows = 0;
    // Only rows from the top down count; a row marked as header further below does not repeat.
    while (headerRows < rows && rowsIn[headerRows].def.header)
        ++headerRows;
    // When every row is marked, none is set as header, since no row would be left to repeat it
    // over.
    if (headerRows > 0 && headerRows < rows)
        tf.setHeaderRowCount(headerRows);
    if (firstDef.keepTogether)
        tf.setProperty(RichProperty::KeepTogether, true);

    // Column widths: our own hundredths, else Word's fiftieths of a per
    // cent, else the twips of the edges.
    const int first = firstDef.left;
    QList<double> widthTw;
    // Edges at 1000 and 3000 with the row starting at 0 give widths of 1000 and 2000.
    for (int i = 0; i < grid.size(); ++i)
        widthTw.append(double(grid[i]) - (i == 0 ? first : grid[i - 1]));
    bool percent = false;
    QList<double> pct(grid.size(), 0.0);
    for (const Row& row : rowsIn) {
        // Widths can be read cell by cell only from a row with one cell per column. The first such
        // row that names them decides for the table.
        if (row.def.cells.size() != grid.size())
            continue;
        if (row.def.qmkPercent.size() == grid.size()) {
            // 3333 becomes 33.33 per cent.
            for (int i = 0; i < grid.size(); ++i)
                pct[i] = row.def.qmkPercent[i] / 100.0;
            percent = true;
            break;
        }
        bool allPct = true;
        for (const CellDef& c : row.def.cells)
            allPct = allPct && c.widthUnit == 2;
        if (allPct) {
            // Fiftieths of a per cent: 2500 is 50 per cent.
            for (int i = 0; i < grid.size(); ++i)
                pct[i] = row.def.cells[i].width / 50.0;
            percent = true;
            break;
        }
    }
    // Only the table's total width is a percentage here, so it is shared out by the edges: widths
    // of 1000 and 3000 with a total of 5000 (100 per cent) give 25 and 75.
    if (!percent && firstDef.widthUnit == 2) {
        double total = 0;
        for (double w : widthTw)
            total += w;
        if (total > 0) {
            for (int i = 0; i < grid.size(); ++i)
                pct[i] = widthTw[i] / total * firstDef.width / 50.0;
            percent = true;
        }
    }
    QList<QTextLength> constraints;
    // The first edge may lie left of where the row starts, which would give a negative width; it
    // is held at 0.
    for (int i = 0; i < grid.size(); ++i)
        constraints.append(percent ? QTextLength(QTextLength::PercentageLength, pct[i])
                                   : QTextLength(QTextLength::FixedLength, TwipsToPixels(std::max(0.0, widthTw[i]))));
    if (!constraints.isEmpty())
        tf.setColumnWidthConstraints(constraints);
    if (percent) {
        double total = 0;
        for (double v : pct)
            total += v;
        // The table is as wide as its columns together, but at least 1 and at most 100 per cent of
        // the text.
        tf.setWidth(QTextLength(QTextLength::PercentageLength, std::min(100.0, std::max(total, 1.0))));
    }

    QTextTable* qt = cursor.insertTable(rows, columns, tf);
    // Qt gives new cells the char format at the cursor; the cells get their
    // own below.
    QList<QList<bool>> covered(rows, QList<bool>(columns, false));
    for (int r = 0; r < rows; ++r) {
        const Row& row = rowsIn[r];
        const RowDef& def = row.def;
        int col = 0;
        int prevEdgeCol = -1;
        for (int c = 0; c < def.cells.size() && col < columns; ++c) {
            const CellDef& cd = def.cells[c];
            // A cell reaches from the column after the last one up to the column of its own edge.
            // In a grid of three columns a row with edges in columns 0 and 2 has a second cell
            // that starts at 1 and spans two.
            const int endCol = std::max(columnOfCell[r][c], prevEdgeCol + 1);
            const int startCol = prevEdgeCol + 1;
            prevEdgeCol = endCol;
            col = endCol + 1;
            if (startCol >= columns)
                break;
            // Horizontally merged cells fold into the first of them.
            int span = std::min(endCol, columns - 1) - startCol + 1;
            // Its columns belong to the merge opened before it. prevEdgeCol has moved on already,
            // so the cells after it keep their places.
            if (cd.merged)
                continue;
            int cc = c + 1;
            int extraEnd = endCol;
            // Takes in the cells that continue the merge one after the other and ends at the first
            // that does not.
            while (cd.mergeFirst && cc < def.cells.size() && def.cells[cc].merged) {
                extraEnd = std::max(columnOfCell[r][cc], extraEnd + 1);
                ++cc;
            }
            span = std::min(extraEnd, columns - 1) - startCol + 1;
            // A merge that started in a row above lies over this place, and its first cell holds
            // the content.
            if (covered[r][startCol])
                continue;
            int rowSpan = 1;
            if (cd.vMergeFirst) {
                // A vertical merge goes on for as long as the next row has a continuing cell whose
                // right edge lies in the same column; the first row without one ends it.
                for (int rr = r + 1; rr < rows; ++rr) {
                    bool continues = false;
                    const QList<CellDef>& belowCells = rowsIn[rr].def.cells;
                    for (int k = 0; k < belowCells.size(); ++k)
                        if (belowCells[k].vMerged && columnOfCell[rr][k] == columnOfCell[r][c])
                            continues = true;
                    if (!continues)
                        break;
                    ++rowSpan;
                }
            }
            if (span > 1 || rowSpan > 1) {
                // Only noted now. The places it covers are marked at once, so that later cells and
                // rows leave them out.
                merges_.append({qt, r, startCol, rowSpan, span});
                for (int rr = r; rr < r + rowSpan; ++rr)
                    for (int k = startCol; k < startCol + span; ++k)
                        covered[rr][k] = true;
            }
            QTextTableCell cell = qt->cellAt(r, startCol);
            QTextTableCellFormat cf;
            const auto border = [&](const RtfBorder& own, const RtfBorder& fallback, int side) {
                // A border word of the cell replaces the row's border even when it says that there
                // is none; the row's is used only when the cell is silent.
                const RtfBorder& b = own.set ? own : fallback;
                if (!b.set || b.none || b.width <= 0)
                    return;
                // Very thin lines are drawn at half a pixel at least: 5 twips would be a third of
                // one.
                const qreal w = std::max(TwipsToPixels(b.width), 0.5);
                QColor colourOf = colour(b.colour);
                if (!colourOf.isValid())
                    colourOf = Qt::black;
                switch (side) {
                case 0: cf.setTopBorder(w); cf.setTopBorderStyle(borderStyle(b)); cf.setTopBorderBrush(colourOf); break;
                case 1: cf.setLeftBorder(w); cf.setLeftBorderStyle(borderStyle(b)); cf.setLeftBorderBrush(colourOf); break;
                case 2: cf.setBottomBorder(w); cf.setBottomBorderStyle(borderStyle(b)); cf.setBottomBorderBrush(colourOf); break;
                default: cf.setRightBorder(w); cf.setRightBorderStyle(borderStyle(b)); cf.setRightBorderBrush(colourOf); break;
                }
            };
            // At the outside of the table the row's outer borders stand in for a cell's missing
            // ones, between cells the inner lines do. The last column is found with the span, so a
            // merged cell at the right edge gets the outer border.
            border(cd.top, r == 0 ? def.top : def.inner_h, 0);
            border(cd.left, startCol == 0 ? def.left_ : def.inner_v, 1);
            border(cd.bottom, r == rows - 1 ? def.bottom : def.inner_h, 2);
            border(cd.rightBorder, startCol + span >= columns ? def.right : def.inner_v, 3);
            QColor bg = colour(cd.background);
            if (cd.shading >= 0 && cd.shading < 10000) {
                // A shading percentage mixes the pattern colour into the background.
                const QColor base = bg.isValid() ? bg : QColor(Qt::white);
                const QColor pat = colour(cd.patternColour).isValid() ? colour(cd.patternColour) : QColor(Qt::black);
                // Hundredths of a per cent: 2500 gives 0.25, so black at that shading on white
                // comes to 191 for each colour, a light grey.
                const double k = cd.shading / 10000.0;
                bg = QColor(qRound(base.red() * (1 - k) + pat.red() * k), qRound(base.green() * (1 - k) + pat.green() * k),
                            qRound(base.blue() * (1 - k) + pat.blue() * k));
            }
            if (bg.isValid())
                cf.setBackground(bg);
            if (cd.valign == 1)
                cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            else if (cd.valign == 2)
                cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
            // The cell's own padding comes first, then the row's. Both arrays use the order top,
            // left, bottom, right.
            const int* pads[2] = {cd.padding, def.padding};
            const int rowGap = def.gap >= 0 ? def.gap : 0;
            for (int side = 0; side < 4; ++side) {
                int v = -1;
                for (const int* pad : pads)
                    if (v < 0 && pad[side] >= 0)
                        v = pad[side];
                // The odd sides are left and right. Only they fall back on \trgaph; top and bottom
                // fall back on 0.
                if (v < 0)
                    v = side % 2 ? rowGap : 0;
                const qreal px = TwipsToPixels(v);
                switch (side) {
                case 0: cf.setTopPadding(px); break;
                case 1: cf.setLeftPadding(px); break;
                case 2: cf.setBottomPadding(px); break;
                default: cf.setRightPadding(px); break;
                }
            }
            // A definition without content leaves an empty cell, which still gets its borders,
            // padding and background.
            if (c < row.cells.size()) {
                QTextCursor cc2 = cell.firstCursorPosition();
                emitItems(doc, cc2, row.cells[c].items);
            }
            // The cell's first paragraph mark shares the cell's format.
            QTextCharFormat merged = cell.format();
            // This must follow emitItems(), whose first paragraph writes its mark's format into
            // the cell. Merging keeps those character properties and puts the cell's own on top.
            merged.merge(cf);
            cell.setFormat(merged);
        }
    }
    // The block after the last cell's last block is the one Qt keeps behind the table, outside of
    // it. The caller writes on from there.
    cursor = qt->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
}

} // namespace

QString RtfReadNotes::message() const
{
    // Each kind of loss adds one paragraph, with separate wording for one and for several. The
    // text is empty when nothing was lost.
    QStringList parts;
    if (placeholders == 1)
        parts << QStringLiteral("One picture of this document is in a format that cannot be shown here (a metafile "
                                "picture); a grey box keeps its place. Insert it again as a PNG or JPEG picture "
                                "to print it.");
    else if (placeholders > 1)
        parts << QStringLiteral("%1 pictures of this document are in a format that cannot be shown here (metafile "
                                "pictures); grey boxes keep their places. Insert them again as PNG or JPEG "
                                "pictures to print them.")
                     .arg(placeholders);
    if (linksLost == 1)
        parts << QStringLiteral("One link of this document runs over several paragraphs; its text is kept, but "
                                "not where it leads.");
    else if (linksLost > 1)
        parts << QStringLiteral("%1 links of this document run over several paragraphs; their text is kept, but "
                                "not where they lead.")
                     .arg(linksLost);
    if (floating == 1)
        parts << QStringLiteral("One picture floated beside the text; it is shown in line with the text.");
    else if (floating > 1)
        parts << QStringLiteral("%1 pictures floated beside the text; they are shown in line with the text.")
                     .arg(floating);
    return parts.join(QStringLiteral("\r\r"));
}

bool ReadRtf(const QByteArray& data, RichDocument& out, QString* error, RtfReadNotes* notes)
{
    // The reader only refers to data, which is enough as it does not outlive this call.
    Reader reader(data);
    return reader.run(out, error, notes);
}

bool ReadRtfFile(const QString& fileName, RichDocument& out, QString* error, RtfReadNotes* notes)
{
    QFile file(fileName);
    // When the file cannot be opened, out is not touched and the error is the one Qt reports.
    // Otherwise the whole file is read into memory, since the parser works on one block of bytes.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return ReadRtf(file.readAll(), out, error, notes);
}

} // namespace qm
