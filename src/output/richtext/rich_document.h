#pragma once

#include <QString>
#include <QTextFormat>

#include <algorithm>
#include <memory>

class QTextDocument;
class QTextBlock;
class QTextFrame;
class QTextTable;
class QTextCursor;
class QTextCharFormat;
class QTextBlockFormat;
class QImage;

namespace qm {

// A word-processor document: the body text, the page header and footer
// stories and the page set-up. Every text is a QTextDocument; the RTF reader
// makes one, the writer saves one, the page renderer prints one.
//
// Units: lengths inside the QTextDocuments (indents, spacing, tab stops,
// table padding and widths, picture sizes) are Qt's format pixels, 1/96 inch,
// that is 15 twips, so an editor shows them at their size on a normal screen.
// Font sizes are points. The page set-up is in twips, as RTF writes it.

inline constexpr double kTwipsPerPixel = 15.0;
inline double TwipsToPixels(double twips) { return twips / kTwipsPerPixel; }
// The largest number the RTF reader takes and the writer writes: RTF's
// numbers are 32-bit, and longer ones saturate.
inline constexpr double kRtfNumberLimit = 2e9;
inline int PixelsToTwips(double pixels)
{
    return int(qRound64(std::clamp(pixels * kTwipsPerPixel, -kRtfNumberLimit, kRtfNumberLimit)));
}

struct PageSetup
{
    int paperWidth = 11906;  // A4
    int paperHeight = 16838;
    int marginLeft = 1440;
    int marginRight = 1440;
    int marginTop = 1440;
    int marginBottom = 1440;
    int headerY = 720;       // top of the header from the top edge of the paper
    int footerY = 720;       // bottom of the footer from the bottom edge

    int textWidth() const { return paperWidth - marginLeft - marginRight; }
    int textHeight() const { return paperHeight - marginTop - marginBottom; }
    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

// Properties of our own on Qt's formats.
namespace RichProperty {
// QString on a block or table format: the paragraph style name of the RTF
// style sheet. The style "Empty" marks what the merge wants removed.
inline constexpr int StyleName = QTextFormat::UserProperty + 1;
// bool on a table format: the table is not split across pages when it fits
// on one.
inline constexpr int KeepTogether = QTextFormat::UserProperty + 2;
inline constexpr int MergeFieldName = QTextFormat::UserProperty + 10;  // merge field objects
inline constexpr int MergeFieldText = QTextFormat::UserProperty + 11;  // the field's own text
inline constexpr int PageField = QTextFormat::UserProperty + 12;       // page fields: PageFieldKind
// int on a block format: the paragraph starts a section, a SectionBreak kind.
inline constexpr int SectionBreak = QTextFormat::UserProperty + 3;
// QVariantList on a block format: the tab stops that have a leader, each a
// QVariantList of the stop's position (as in tabPositions()) and its TabLeader.
inline constexpr int TabLeaders = QTextFormat::UserProperty + 4;
// bool on a char format: hidden text, kept in the document but never printed.
inline constexpr int Hidden = QTextFormat::UserProperty + 5;
// QByteArray on an image format: the bytes of a picture that is shown as a
// stand-in (a metafile), and the RTF words that described it, written back
// as they were read.
inline constexpr int PictureOriginal = QTextFormat::UserProperty + 13;
inline constexpr int PictureWords = QTextFormat::UserProperty + 14;
} // namespace RichProperty

// How a section starts. A page, column, even or odd page start all start a
// new page here, as the page set-up has no columns and prints one side.
enum class SectionBreak { Continuous = 1, Page, Column, EvenPage, OddPage };

// What fills the space a tab leaves before its stop.
enum class TabLeader { None = 0, Dots, Hyphens, Underline, ThickLine, Equals, MiddleDots };
// The leader of the tab stop at `position` (a tabPositions() position).
TabLeader TabLeaderAt(const QTextBlockFormat& format, double position);
void SetTabLeader(QTextBlockFormat& format, double position, TabLeader leader);

inline constexpr const char* kEmptyStyleName = "Empty";

class RichDocument
{
public:
    RichDocument();
    ~RichDocument();
    RichDocument(RichDocument&&) noexcept;
    RichDocument& operator=(RichDocument&&) noexcept;

    // A deep copy: the text, its pictures, the stories and the page set-up.
    RichDocument clone() const;

    QTextDocument* body() const { return body_.get(); }
    // The stories are missing until made; ensure...() makes an empty one.
    QTextDocument* header() const { return header_.get(); }
    QTextDocument* footer() const { return footer_.get(); }
    QTextDocument* firstHeader() const { return firstHeader_.get(); }
    QTextDocument* firstFooter() const { return firstFooter_.get(); }
    QTextDocument* ensureHeader();
    QTextDocument* ensureFooter();
    QTextDocument* ensureFirstHeader();
    QTextDocument* ensureFirstFooter();
    void setHeader(std::unique_ptr<QTextDocument> doc);
    void setFooter(std::unique_ptr<QTextDocument> doc);

    PageSetup page;
    // The first page has stories of its own (firstHeader, firstFooter).
    bool titlePage = false;

private:
    std::unique_ptr<QTextDocument> body_;
    std::unique_ptr<QTextDocument> header_;
    std::unique_ptr<QTextDocument> footer_;
    std::unique_ptr<QTextDocument> firstHeader_;
    std::unique_ptr<QTextDocument> firstFooter_;
};

// A QTextDocument set up as every story of a RichDocument is: no document
// margin (the page set-up places the text), Arial 10 pt by default.
std::unique_ptr<QTextDocument> NewStory();
// A copy with its pictures (nullptr for nullptr).
std::unique_ptr<QTextDocument> CloneStory(const QTextDocument* doc);

// A story holds nothing but one empty paragraph.
bool IsEmptyStory(const QTextDocument* doc);

// Paragraph style names.
QString StyleNameOf(const QTextBlock& block);
bool IsEmptyMarked(const QTextBlock& block);
bool IsEmptyMarked(const QTextTable* table);

// Sets the char format of the cursor's paragraph mark. The first paragraph
// of a table cell shares that format with the cell (background, borders,
// padding), so there the cell's own properties are kept.
void SetMarkFormat(QTextCursor& cursor, const QTextCharFormat& format);

// Adds a picture to the document's resources under a new name and returns
// that name, for QTextImageFormat::setName. The bytes are kept as they are
// (PNG or JPEG) so that the writer saves them unchanged.
QString AddPictureResource(QTextDocument* doc, const QByteArray& bytes);

// A picture read from a file, added to the document's resources for the
// editors to insert: PNG and JPEG bytes are kept as they are, anything else
// is stored as PNG; its size follows the picture's own resolution (96 dpi
// when it names none).
QTextImageFormat AddPictureFromFile(QTextDocument* doc, QByteArray bytes, const QImage& image);

// Appends a copy of src to the end of target's body, starting on a new page
// when asked; pictures come along.
void AppendDocument(RichDocument& target, const RichDocument& src, bool newPage);

} // namespace qm
