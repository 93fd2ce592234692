/*
 * Turns a RichDocument into RTF bytes in two passes. The first walks the body, headers and footers
 * and gathers their fonts, colours and style names; the second writes the head from those tables,
 * then the text, which refers to the entries by index. The tables therefore have to be complete
 * before any text is written. Text is written by recursion: a story is a frame, a frame holds
 * paragraphs and tables, and a table's cells are frames one level deeper. The level decides which
 * words end a cell and a row. Output gathers in one buffer and reaches a file only when it is
 * complete.
 */
#include "output/richtext/rtf_writer.h"

#include "core/text_codec.h"
#include "output/richtext/merge_field_object.h"
#include "platform/whole_file.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// A reader takes cell edges within 20 twips of each other as one column
// edge (ours does, as Word's rows rarely agree to the twip), so a column
// narrower than that would be lost on reopening and its cells fold into
// their neighbours. No column is written narrower than kMinColumnTw.
constexpr double kMinColumnTw = 30;

// Numbers a damaged document can hold are written within what RTF readers,
// ours included, take as a parameter.
qint64 rounded(double v)
{
    // The clamp comes before the conversion to an integer, so a width of 1e300 becomes the limit
    // and not an overflowing integer.
    return qRound64(std::clamp(v, -kRtfNumberLimit, kRtfNumberLimit));
}

// Writes the value as it stands, without the limit. Computed doubles go through rounded() first;
// integers from the page setup or PixelsToTwips() come here directly.
QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

// Looks at the leading signature, not at a name or a declared type. writePicture() relies on it
// both to decide whether bytes can be embedded unchanged and to choose the picture word.
bool isPng(const QByteArray& b)
{
    return b.startsWith("\x89PNG");
}

bool isJpeg(const QByteArray& b)
{
    return b.startsWith("\xFF\xD8");
}

// Font families of the Windows originals and what kind RTF calls them.
QByteArray fontKind(const QString& family)
{
    // The order of the tests matters. "Sans" rules out the serif match, so "Microsoft Sans Serif"
    // falls through to \fswiss while "Liberation Serif" gives \froman; "DejaVu Sans Mono" gets as
    // far as the mono test and gives \fmodern.
    const QString f = family.toLower();
    if (f.contains(QLatin1String("times")) || (f.contains(QLatin1String("serif")) && !f.contains(QLatin1String("sans"))) ||
        f.contains(QLatin1String("georgia")) || f.contains(QLatin1String("garamond")))
        return "\\froman";
    if (f.contains(QLatin1String("courier")) || f.contains(QLatin1String("mono")) || f.contains(QLatin1String("consol")))
        return "\\fmodern";
    if (f.contains(QLatin1String("symbol")) || f.contains(QLatin1String("wingding")))
        return "\\ftech";
    return "\\fswiss";
}

// One object writes one document. The buffer and the index tables are filled by run() and not
// reset, so a second run() on the same object would append to the first result.
class RtfOut
{
public:
    explicit RtfOut(const RichDocument& doc) : doc_(doc) {}
    QByteArray run();

private:
    // tables of the document head
    void collect(const QTextDocument* doc);
    // Adds the first font family and both brush colours of a format, if they are not in the tables
    // yet.
    void collectFormat(const QTextCharFormat& f);
    void collectColour(const QBrush& brush);
    int fontIndex(const QTextCharFormat& f) const;
    // Index into the colour table; 0 stands for automatic and also for a colour that was not
    // collected, so callers leave the colour word out on 0.
    int colourIndex(const QColor& c) const;
    int colourIndex(const QBrush& b) const { return b.style() == Qt::NoBrush ? 0 : colourIndex(b.color()); }
    // Index into the style sheet, compared without regard to case, or -1 when the name is not
    // there.
    int styleIndex(const QString& name) const;

    // text
    void writeStory(const QTextDocument* doc);
    // level is the table depth: 0 for text outside tables, 1 inside a table, 2 inside a table in a
    // cell. availableTw is the width in twips that a table in this frame takes its percentages
    // from.
    void writeFrame(const QTextDocument* doc, QTextFrame::iterator begin, QTextFrame::iterator end, int level,
                    double availableTw);
    // terminator is the word that closes the paragraph (\par, \cell, \nestcell or a section
    // break); it is empty for the last paragraph of a story.
    void writeBlock(const QTextDocument* doc, const QTextBlock& block, int level, const QByteArray& terminator);
    void writeTable(const QTextDocument* doc, QTextTable* table, int level, double availableTw);
    // edges holds one entry more than the table has columns, in twips from 0; pct holds one
    // percentage per column. tableWidth50 is the table's width in fiftieths of a per cent, the
    // unit RTF uses: 80 % is 4000.
    void writeRowDef(QTextTable* table, int row, const QList<double>& edges, const QList<double>& pct,
                     bool percent, double tableWidth50, int level);
    QByteArray charProps(const QTextCharFormat& f) const;
    QByteArray paraProps(const QTextBlockFormat& f) const;
    QByteArray border(const char* word, qreal width, const QBrush& brush, QTextFrameFormat::BorderStyle style) const;
    void writeText(const QString& text);
    void writePicture(const QTextDocument* doc, const QTextImageFormat& f);
    void writeField(const QTextCharFormat& f);

    // Held by reference, so the document has to outlive the writer.
    const RichDocument& doc_;
    // Default font and size of the story being written. writeStory() sets them before the story's
    // first paragraph, and charProps() falls back on them for text that has none of its own.
    int storyFontIndex_ = 0;
    qreal storyPointSize_ = 10.0;
    QByteArray out_;
    // The position in these three lists is the number written into the file. Entries may be
    // appended while collecting, but reordering or removing one later would make text point to the
    // wrong font, colour or style.
    QStringList fonts_;
    QList<QColor> colours_;
    QStringList styles_;
};

// Collects first and writes second, since the head with its tables stands before the text. The
// entries put in by hand fix the low numbers: font 0 is what \deff0 and fontIndex()'s fallback
// mean, style 0 is what an unknown style name becomes.
QByteArray RtfOut::run()
{
    fonts_ << QStringLiteral("Arial");
    colours_ << QColor(); // index 0: automatic
    styles_ << QStringLiteral("Normal") << QLatin1String(kEmptyStyleName);
    const QTextDocument* stories[] = {doc_.body(), doc_.header(), doc_.footer(), doc_.firstHeader(), doc_.firstFooter()};
    for (const QTextDocument* d : stories)
        if (d)
            collect(d);

    const double tabTw = doc_.body()->defaultTextOption().tabStopDistance() * kTwipsPerPixel;
    out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deftab" + num(rounded(tabTw > 0 ? tabTw : 720)) + "\n";
    out_ += "{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i) {
        out_ += "{\\f" + num(i) + fontKind(fonts_[i]) + "\\fcharset0 ";
        writeText(fonts_[i]);
        out_ += ";}";
    }
    // The lone semicolon is entry 0, the automatic colour, which is why the loop starts at 1 and
    // the numbers agree with colours_.
    out_ += "}\n{\\colortbl;";
    for (int i = 1; i < colours_.size(); ++i)
        out_ += "\\red" + num(colours_[i].red()) + "\\green" + num(colours_[i].green()) + "\\blue" +
                num(colours_[i].blue()) + ";";
    out_ += "}\n{\\stylesheet";
    // The style sheet carries names and a plain base format. The real look does not depend on it,
    // because writeBlock() states paragraph and character properties in full for every paragraph.
    for (int i = 0; i < styles_.size(); ++i) {
        out_ += "{\\s" + num(i) + "\\f0\\fs20 ";
        writeText(styles_[i]);
        out_ += ";}";
    }
    // Marks the file as ours. The \* lets readers that do not know the destination skip it.
    out_ += "}\n{\\*\\qmkdoc\\qmkver1}\n";
    const PageSetup& p = doc_.page;
    out_ += "\\paperw" + num(p.paperWidth) + "\\paperh" + num(p.paperHeight) + "\\margl" + num(p.marginLeft) +
            "\\margr" + num(p.marginRight) + "\\margt" + num(p.marginTop) + "\\margb" + num(p.marginBottom) +
            "\\headery" + num(p.headerY) + "\\footery" + num(p.footerY) + "\\sectd";
    if (doc_.titlePage)
        out_ += "\\titlepg";
    out_ += "\n";
    // A missing header or footer is left out altogether instead of being written as an empty
    // group.
    const auto story = [this](const char* word, const QTextDocument* d) {
        if (!d)
            return;
        out_ += QByteArray("{\\") + word + "\n";
        writeStory(d);
        out_ += "}\n";
    };
    // Headers and footers come before the body because they belong to the section whose text
    // follows them.
    story("header", doc_.header());
    story("footer", doc_.footer());
    story("headerf", doc_.firstHeader());
    story("footerf", doc_.firstFooter());
    // The body has no group of its own; its paragraphs stand directly in the document's outer
    // group, which the next line closes.
    writeStory(doc_.body());
    out_ += "}\n";
    return out_;
}

// Stores the colour without its alpha, as RTF has red, green and blue alone. Black is added like
// any other colour: entry 0 is not compared, so black does not turn into automatic.
void RtfOut::collectColour(const QBrush& brush)
{
    if (brush.style() == Qt::NoBrush)
        return;
    const QColor c = brush.color().toRgb();
    if (colourIndex(c) == 0)
        colours_.append(QColor(c.red(), c.green(), c.blue()));
}

void RtfOut::collectFormat(const QTextCharFormat& f)
{
    const QStringList fam = f.fontFamilies().toStringList();
    // Just the first family is taken, the same one fontIndex() looks for; both compare without
    // regard to case, so "arial" finds the entry "Arial".
    if (!fam.isEmpty() && !fam.first().isEmpty() && !fonts_.contains(fam.first(), Qt::CaseInsensitive))
        fonts_.append(fam.first());
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        collectColour(f.foreground());
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        collectColour(f.background());
}

void RtfOut::collect(const QTextDocument* doc)
{
    {
        // writeStory() looks the default font up in the table, so it must be there even when no
        // text names it.
        const QString family = doc->defaultFont().family();
        if (!family.isEmpty() && !fonts_.contains(family, Qt::CaseInsensitive))
            fonts_.append(family);
    }
    // The block list of a document runs through table cells too, so this loop covers cell text;
    // the frame walk below is needed for the formats of tables and cells.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        const QString style = bf.stringProperty(RichProperty::StyleName);
        if (!style.isEmpty() && styleIndex(style) < 0)
            styles_.append(style);
        if (bf.hasProperty(QTextFormat::BackgroundBrush))
            collectColour(bf.background());
        // The paragraph mark has a format of its own, which writeBlock() writes and which no
        // fragment need share.
        collectFormat(b.charFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it)
            collectFormat(it.fragment().charFormat());
    }
    const QList<QTextFrame*> frames = doc->rootFrame()->childFrames();
    QList<QTextFrame*> pending = frames;
    // Nested tables are child frames of the table around them. Each frame taken from the queue
    // adds its children, so tables at any depth are reached without recursion.
    while (!pending.isEmpty()) {
        QTextFrame* frame = pending.takeFirst();
        pending += frame->childFrames();
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        const QTextTableFormat tf = table->format();
        const QString style = tf.stringProperty(RichProperty::StyleName);
        if (!style.isEmpty() && styleIndex(style) < 0)
            styles_.append(style);
        collectColour(tf.borderBrush());
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                // A merged cell is returned for every position it covers and so is seen several
                // times; that does no harm, as colours already in the table are not added again.
                const QTextTableCellFormat cf = table->cellAt(r, c).format().toTableCellFormat();
                if (cf.hasProperty(QTextFormat::BackgroundBrush))
                    collectColour(cf.background());
                collectColour(cf.topBorderBrush());
                collectColour(cf.leftBorderBrush());
                collectColour(cf.bottomBorderBrush());
                collectColour(cf.rightBorderBrush());
            }
        }
    }
}

int RtfOut::fontIndex(const QTextCharFormat& f) const
{
    const QStringList fam = f.fontFamilies().toStringList();
    // No family, an empty one or one that was not collected gives font 0.
    if (fam.isEmpty() || fam.first().isEmpty())
        return 0;
    for (int i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].compare(fam.first(), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

int RtfOut::colourIndex(const QColor& c) const
{
    if (!c.isValid())
        return 0;
    // Alpha is masked off on both sides, matching collectColour(): a half-transparent red and a
    // solid red share one entry.
    const QRgb rgb = c.toRgb().rgb() & 0xFFFFFF;
    for (int i = 1; i < colours_.size(); ++i)
        if ((colours_[i].rgb() & 0xFFFFFF) == rgb)
            return i;
    return 0;
}

int RtfOut::styleIndex(const QString& name) const
{
    for (int i = 0; i < styles_.size(); ++i)
        if (styles_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RtfOut::writeText(const QString& text)
{
    // Counts characters since the last line break in the file, within this call. A break goes in
    // after a space, so it cannot split a control word.
    int column = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t u = ch.unicode();
        // These three characters are RTF syntax and would open or close groups if written bare.
        // Words such as \tab and \line carry a trailing space that readers take as the end of the
        // word, not as text.
        if (u == '\\' || u == '{' || u == '}') {
            out_ += '\\';
            out_ += char(u);
        } else if (u == '\t') {
            out_ += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            out_ += "\\line ";
        } else if (u == 0x00A0) {
            out_ += "\\~";
        } else if (u == QChar::ObjectReplacementCharacter || u < 32) {
            // objects are written by their fragments; control characters have no place
        } else if (u < 128) {
            out_ += char(u);
        } else {
            // '?' is the codec's sign for "not in the code page"; a real question mark is below
            // 128 and was written above. So U+00E9 becomes \'e9.
            const char b = UnicodeToWin1252(u);
            if (b != '?') {
                out_ += "\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
            } else {
                // \uN takes a signed 16-bit number; '?' is the fallback for
                // readers without Unicode.
                out_ += "\\u" + num(qint16(u)) + "?";
            }
        }
        // Long paragraphs get line breaks in the file (RTF ignores them) so
        // that the file stays readable.
        if (++column > 200 && u == ' ') {
            out_ += "\n";
            column = 0;
        }
    }
}

// Gives the complete character format and relies on a preceding \plain: properties that are off
// are left out, not switched off. The closing space ends the last control word; without it, text
// starting with a digit would be read as part of the number before it.
QByteArray RtfOut::charProps(const QTextCharFormat& f) const
{
    // Text without a font of its own shows in the story's default font, and
    // must be written so, or it comes back in the file's default.
    QByteArray s = "\\f" + num(f.hasProperty(QTextFormat::FontFamilies) ? fontIndex(f) : storyFontIndex_);
    const qreal pt = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : storyPointSize_;
    // \fs counts half points, so 10.5 pt is written as \fs21.
    s += "\\fs" + num(rounded(pt * 2));
    // RTF's \b is on or off. Weights from DemiBold upwards count as bold, lighter ones such as
    // Medium as normal.
    if (f.fontWeight() >= QFont::DemiBold)
        s += "\\b";
    if (f.fontItalic())
        s += "\\i";
    // Qt has more line patterns than are used here: both dash-dot patterns share one word, and the
    // spelling wave is written like an ordinary wave.
    switch (f.underlineStyle()) {
    case QTextCharFormat::NoUnderline: break;
    case QTextCharFormat::DotLine: s += "\\uld"; break;
    case QTextCharFormat::DashUnderline: s += "\\uldash"; break;
    case QTextCharFormat::DashDotLine:
    case QTextCharFormat::DashDotDotLine: s += "\\uldashd"; break;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline: s += "\\ulwave"; break;
    default: s += "\\ul"; break;
    }
    if (f.fontUnderline() && f.underlineStyle() == QTextCharFormat::NoUnderline)
        s += "\\ul";
    if (f.fontStrikeOut())
        s += "\\strike";
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        if (const int c = colourIndex(f.foreground()))
            s += "\\cf" + num(c);
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        if (const int c = colourIndex(f.background()))
            s += "\\highlight" + num(c);
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s += "\\sub";
    if (f.boolProperty(RichProperty::Hidden))
        s += "\\v";
    if (f.fontCapitalization() == QFont::AllUppercase)
        s += "\\caps";
    else if (f.fontCapitalization() == QFont::SmallCaps)
        s += "\\scaps";
    return s + " ";
}

// Written after \pard, which resets the paragraph, so zero indents and spacings can be left out.
QByteArray RtfOut::paraProps(const QTextBlockFormat& f) const
{
    QByteArray s;
    const QString style = f.stringProperty(RichProperty::StyleName);
    // A name missing from the table would give -1; it is written as style 0 instead.
    if (!style.isEmpty())
        s += "\\s" + num(std::max(0, styleIndex(style)));
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        s += "\\qc";
    else if (a & Qt::AlignJustify)
        s += "\\qj";
    else if (a & Qt::AlignRight)
        s += "\\qr";
    else
        s += "\\ql";
    const int li = PixelsToTwips(f.leftMargin());
    const int fi = PixelsToTwips(f.textIndent());
    if (li)
        s += "\\li" + num(li);
    if (const int ri = PixelsToTwips(f.rightMargin()))
        s += "\\ri" + num(ri);
    if (fi)
        s += "\\fi" + num(fi);
    if (const int sb = PixelsToTwips(f.topMargin()))
        s += "\\sb" + num(sb);
    if (const int sa = PixelsToTwips(f.bottomMargin()))
        s += "\\sa" + num(sa);
    // Proportional height is in 240ths of a single line with \slmult1: 150 % gives \sl360. With
    // \slmult0 the value is in twips, where a positive number is a minimum and a negative one an
    // exact height, hence the minus sign in the fixed case.
    if (f.hasProperty(QTextFormat::LineHeight)) {
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            s += "\\sl" + num(rounded(f.lineHeight() * 240 / 100.0)) + "\\slmult1";
            break;
        case QTextBlockFormat::MinimumHeight:
            s += "\\sl" + num(PixelsToTwips(f.lineHeight())) + "\\slmult0";
            break;
        case QTextBlockFormat::FixedHeight:
            s += "\\sl-" + num(PixelsToTwips(f.lineHeight())) + "\\slmult0";
            break;
        default:
            break;
        }
    }
    for (const QTextOption::Tab& t : f.tabPositions()) {
        // The leader and alignment words describe the next \tx, so they have to come before it.
        switch (TabLeaderAt(f, t.position)) {
        case TabLeader::None: break;
        case TabLeader::Dots: s += "\\tldot"; break;
        case TabLeader::Hyphens: s += "\\tlhyph"; break;
        case TabLeader::Underline: s += "\\tlul"; break;
        case TabLeader::ThickLine: s += "\\tlth"; break;
        case TabLeader::Equals: s += "\\tleq"; break;
        case TabLeader::MiddleDots: s += "\\tlmdot"; break;
        }
        if (t.type == QTextOption::RightTab)
            s += "\\tqr";
        else if (t.type == QTextOption::CenterTab)
            s += "\\tqc";
        else if (t.type == QTextOption::DelimiterTab)
            s += "\\tqdec";
        // The document counts tab positions from where the first line starts, RTF from the margin,
        // so both indents are added. With a left indent of 720, a first line indent of -360 and a
        // tab at 360 twips, the result is \tx720.
        s += "\\tx" + num(PixelsToTwips(t.position) + li + fi);
    }
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        s += "\\pagebb";
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        if (const int c = colourIndex(f.background()))
            s += "\\cbpat" + num(c);
    return s;
}

void RtfOut::writePicture(const QTextDocument* doc, const QTextImageFormat& f)
{
    // A picture shown as a stand-in goes back as the file had it.
    if (const QByteArray original = f.property(RichProperty::PictureOriginal).toByteArray(); !original.isEmpty()) {
        out_ += "{\\pict" + f.property(RichProperty::PictureWords).toByteArray() + "\n";
        // Picture data is written as hex digits, 128 to a line, that is 64 bytes. A picture of 100
        // bytes takes two lines, of 128 and 72 digits.
        const QByteArray hex = original.toHex();
        for (int i = 0; i < hex.size(); i += 128)
            out_ += hex.mid(i, 128) + "\n";
        out_ += "}";
        return;
    }
    // The resource may be encoded bytes, an image or a pixmap, depending on who added it. For
    // bytes the decoded image serves to learn the size and whether the picture can be read.
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
    QByteArray bytes;
    QImage image;
    if (data.userType() == QMetaType::QByteArray) {
        bytes = data.toByteArray();
        image.loadFromData(bytes);
    } else if (data.userType() == QMetaType::QImage) {
        image = data.value<QImage>();
    } else if (data.userType() == QMetaType::QPixmap) {
        image = data.value<QPixmap>().toImage();
    } else if (!f.name().isEmpty()) {
        image.load(f.name()); // a picture an editor inserted from a file
    }
    // A picture that cannot be loaded writes nothing, and the text around it goes on.
    if (image.isNull())
        return;
    // PNG and JPEG bytes go into the file untouched, so saving again costs a JPEG no quality.
    // Other formats, and pictures that came without bytes, are encoded as PNG.
    if (!isPng(bytes) && !isJpeg(bytes)) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // The size shown comes from the format when it is set there, else from the picture. \picw and
    // \pich give the picture's own pixels, the goal words the size on the page in twips.
    const double wPx = f.hasProperty(QTextFormat::ImageWidth) ? f.width() : image.width();
    const double hPx = f.hasProperty(QTextFormat::ImageHeight) ? f.height() : image.height();
    out_ += "{\\pict" + QByteArray(isPng(bytes) ? "\\pngblip" : "\\jpegblip") + "\\picw" + num(image.width()) +
            "\\pich" + num(image.height()) + "\\picwgoal" + num(PixelsToTwips(wPx)) + "\\pichgoal" +
            num(PixelsToTwips(hPx)) + "\n";
    const QByteArray hex = bytes.toHex();
    for (int i = 0; i < hex.size(); i += 128)
        out_ += hex.mid(i, 128) + "\n";
    out_ += "}";
}

// Writes the field as instruction and result, both with the full character format. A reader that
// does not merge shows the result text.
void RtfOut::writeField(const QTextCharFormat& f)
{
    QString name = MergeFieldName(f);
    // The quote is escaped for the field instruction here, and writeText() then escapes that
    // backslash for RTF: the name a"b stands in the file as a\\"b.
    name.replace(QLatin1Char('"'), QLatin1String("\\\""));
    out_ += "{\\field{\\*\\fldinst {" + charProps(f) + "MERGEFIELD \"";
    writeText(name);
    out_ += "\" }}{\\fldrslt {" + charProps(f);
    writeText(MergeFieldOwnText(f));
    out_ += "}}}";
}

// The arguments of a HYPERLINK instruction for a target: the address in
// quotes, a bookmark after \l; quotes and backslashes escaped.
QString hyperlinkArguments(const QString& href)
{
    const auto quoted = [](QString text) {
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        text.replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    // The part after the first '#' is the bookmark. "page.htm#top" gives "page.htm" \l "top",
    // "#top" gives \l "top", and a target without '#' is one quoted address.
    const int hash = href.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return quoted(href);
    const QString address = href.left(hash);
    const QString bookmark = quoted(href.mid(hash + 1));
    return address.isEmpty() ? QLatin1String("\\l ") + bookmark
                             : quoted(address) + QLatin1String(" \\l ") + bookmark;
}

// Writes one paragraph: a full reset, its properties, the mark's format, the fragments in groups
// of their own, then the terminator. As the fragments' formats end with their groups, the
// terminator is read in the format of the mark.
void RtfOut::writeBlock(const QTextDocument* doc, const QTextBlock& block, int level, const QByteArray& terminator)
{
    out_ += "\\pard\\plain ";
    // Depth 1 needs \intbl alone; deeper cells also say their depth, so a paragraph in a table
    // within a cell gets \intbl\itap2.
    if (level == 1)
        out_ += "\\intbl";
    else if (level > 1)
        out_ += "\\intbl\\itap" + num(level);
    out_ += paraProps(block.blockFormat());
    // The mark of a cell's first paragraph carries the cell's background,
    // which is no highlight of the mark.
    QTextCharFormat mark = block.charFormat();
    mark.clearProperty(QTextFormat::BackgroundBrush);
    out_ += charProps(mark);
    // Text that links somewhere is the result of a HYPERLINK field, one
    // field for each run of fragments with the same target.
    QString link;
    // The two braces close \fldrslt and \field, which stay open while the linked fragments are
    // written. Nothing happens when no link is open, so it can be called at every change and at
    // the end of the paragraph.
    const auto closeLink = [&] {
        if (!link.isEmpty())
            out_ += "}}";
        link.clear();
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat f = frag.charFormat();
        const QString href = f.isAnchor() ? f.anchorHref() : QString();
        // Fragments that differ in format but share a target stay inside one field. Text without a
        // link has an empty target, so it closes an open link and starts none.
        if (href != link) {
            closeLink();
            if (!href.isEmpty()) {
                out_ += "{\\field{\\*\\fldinst {HYPERLINK ";
                writeText(hyperlinkArguments(href));
                out_ += " }}{\\fldrslt ";
                link = href;
            }
        }
        // Neighbouring objects with the same format can share one fragment, one character for
        // each, so a fragment of length 3 stands for three fields. The loops for page fields and
        // pictures work the same way.
        if (IsMergeField(f)) {
            for (int i = 0; i < frag.length(); ++i)
                writeField(f);
        } else if (IsPageField(f)) {
            // The result is what readers that do not count pages show.
            const QByteArray instruction = PageFieldKindOf(f) == PageFieldKind::PageCount ? "NUMPAGES" : "PAGE";
            for (int i = 0; i < frag.length(); ++i)
                out_ += "{\\field{\\*\\fldinst {" + charProps(f) + instruction + " }}{\\fldrslt {" + charProps(f) +
                        "1}}}";
        } else if (f.isImageFormat()) {
            for (int i = 0; i < frag.length(); ++i)
                writePicture(doc, f.toImageFormat());
        } else {
            out_ += "{" + charProps(f);
            writeText(frag.text());
            out_ += "}";
        }
    }
    closeLink();
    out_ += terminator + "\n";
}

// Gives the words that end a paragraph when the paragraph after it may start a section. \sect
// takes the place of \par, and \sectd resets the section before the kind of break is named.
// Without the property, or with a value outside the enum, the ordinary terminator is kept.
QByteArray sectionBreak(const QTextBlockFormat& next, const QByteArray& terminator)
{
    if (!next.hasProperty(RichProperty::SectionBreak))
        return terminator;
    switch (SectionBreak(next.intProperty(RichProperty::SectionBreak))) {
    case SectionBreak::Continuous: return "\\sect\\sectd\\sbknone";
    case SectionBreak::Page: return "\\sect\\sectd\\sbkpage";
    case SectionBreak::Column: return "\\sect\\sectd\\sbkcol";
    case SectionBreak::EvenPage: return "\\sect\\sectd\\sbkeven";
    case SectionBreak::OddPage: return "\\sect\\sectd\\sbkodd";
    }
    return terminator;
}

void RtfOut::writeFrame(const QTextDocument* doc, QTextFrame::iterator it, QTextFrame::iterator end, int level,
                        double availableTw)
{
    // The last paragraph of a frame closes the frame: \cell in a table, \nestcell in a nested one.
    // Outside tables it gets no word, as the closing brace of the story's group ends it.
    const QByteArray last = level == 0 ? QByteArray() : level == 1 ? QByteArray("\\cell") : QByteArray("\\nestcell");
    while (!(it == end)) {
        QTextFrame::iterator next = it;
        ++next;
        const bool isLast = next == end;
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame))
                writeTable(doc, table, level + 1, availableTw);
        } else {
            // A paragraph that starts a section ends the one before it.
            QByteArray terminator = isLast ? last : QByteArray("\\par");
            // Sections are started between two paragraphs outside tables. Before a table, and
            // inside cells, the ordinary terminator stays.
            if (level == 0 && !isLast && !next.currentFrame())
                terminator = sectionBreak(next.currentBlock().blockFormat(), terminator);
            writeBlock(doc, it.currentBlock(), level, terminator);
        }
        it = next;
    }
}

// The font and size must be set before writeFrame(), because each story can have a default font of
// its own. pointSizeF() is negative for a font sized in pixels; 10 points are used then.
void RtfOut::writeStory(const QTextDocument* doc)
{
    const QFont font = doc->defaultFont();
    QTextCharFormat story;
    story.setFontFamilies({font.family()});
    storyFontIndex_ = fontIndex(story);
    storyPointSize_ = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    writeFrame(doc, doc->rootFrame()->begin(), doc->rootFrame()->end(), 0, doc_.page.textWidth());
}

QByteArray RtfOut::border(const char* word, qreal width, const QBrush& brush, QTextFrameFormat::BorderStyle style) const
{
    // No border words at all means no line on that side.
    if (width <= 0 || style == QTextFrameFormat::BorderStyle_None)
        return {};
    QByteArray s = QByteArray("\\") + word;
    switch (style) {
    case QTextFrameFormat::BorderStyle_Dotted: s += "\\brdrdot"; break;
    case QTextFrameFormat::BorderStyle_Dashed:
    case QTextFrameFormat::BorderStyle_DotDash:
    case QTextFrameFormat::BorderStyle_DotDotDash: s += "\\brdrdash"; break;
    case QTextFrameFormat::BorderStyle_Double: s += "\\brdrdb"; break;
    default: s += "\\brdrs"; break;
    }
    // At least 1 twip, so that a hairline that rounds to 0 does not vanish.
    s += "\\brdrw" + num(std::max(1, PixelsToTwips(width)));
    if (const int c = colourIndex(brush))
        s += "\\brdrcf" + num(c);
    return s;
}

// Writes the definition of one row: the row's own properties, then for each cell its properties
// followed by \cellx, which closes the cell's description. The cells must be stepped through
// exactly as writeTable() steps through their text, or definitions and contents no longer pair up.
void RtfOut::writeRowDef(QTextTable* table, int row, const QList<double>& edges, const QList<double>& pct,
                         bool percent, double tableWidth50, int level)
{
    const QTextTableFormat tf = table->format();
    const int gap = PixelsToTwips(tf.cellPadding());
    const int left = PixelsToTwips(tf.leftMargin());
    out_ += "\\trowd\\trgaph" + num(gap) + "\\trleft" + num(left - gap);
    if (tf.alignment() & Qt::AlignHCenter)
        out_ += "\\trqc";
    else if (tf.alignment() & Qt::AlignRight)
        out_ += "\\trqr";
    if (row < tf.headerRowCount())
        out_ += "\\trhdr";
    out_ += "\\trpaddl" + num(gap) + "\\trpaddr" + num(gap) + "\\trpaddt" + num(gap) + "\\trpaddb" + num(gap) +
            "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
    if (percent)
        out_ += "\\trftsWidth2\\trwWidth" + num(rounded(tableWidth50));
    const int columns = table->columns();
    // The column edges as written. Edges past the largest number RTF holds
    // would all be written as that number, and a reader would part them by
    // their order in each row: a cell over several columns would end a
    // column early, and its row gain an empty cell. Such edges are written
    // kMinColumnTw apart up to that number instead.
    QList<double> cellx;
    // For three columns the caps are the limit less 60, less 30 and the limit itself, so the edges
    // keep rising. In a table of ordinary width the caps have no effect.
    for (int k = 0; k <= columns; ++k)
        cellx.append(std::min(left + edges[k], kRtfNumberLimit - kMinColumnTw * (columns - k)));
    QByteArray qmk;
    for (int c = 0; c < columns;) {
        const QTextTableCell cell = table->cellAt(row, c);
        // Columns are passed over by whole spans, so a cell over three columns gives one
        // definition. The minimum of 1 keeps the loop moving.
        const int span = std::max(1, cell.columnSpan());
        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
        // cellAt() returns the covering cell for every row of a merge. A cell that began in an
        // earlier row is a continuation; one that begins here and spans further rows starts the
        // merge.
        if (cell.row() < row)
            out_ += "\\clvmrg";
        else if (cell.rowSpan() > 1)
            out_ += "\\clvmgf";
        if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle)
            out_ += "\\clvertalc";
        else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom)
            out_ += "\\clvertalb";
        // Cell borders, else the table's own border around every cell.
        const qreal tb = tf.border();
        const QBrush tbb = tf.borderBrush();
        // What counts is whether the cell sets the width, not its value: a cell with a width of 0
        // has no line there even if the table has a border.
        const auto side = [&](const char* word, QTextFormat::Property widthProp, qreal own, const QBrush& ownBrush,
                              QTextFrameFormat::BorderStyle ownStyle) {
            if (cf.hasProperty(widthProp))
                out_ += border(word, own, ownBrush, ownStyle);
            else if (tb > 0)
                out_ += border(word, tb, tbb, tf.borderStyle());
        };
        side("clbrdrt", QTextFormat::TableCellTopBorder, cf.topBorder(), cf.topBorderBrush(), cf.topBorderStyle());
        side("clbrdrl", QTextFormat::TableCellLeftBorder, cf.leftBorder(), cf.leftBorderBrush(), cf.leftBorderStyle());
        side("clbrdrb", QTextFormat::TableCellBottomBorder, cf.bottomBorder(), cf.bottomBorderBrush(),
             cf.bottomBorderStyle());
        side("clbrdrr", QTextFormat::TableCellRightBorder, cf.rightBorder(), cf.rightBorderBrush(),
             cf.rightBorderStyle());
        if (cf.hasProperty(QTextFormat::BackgroundBrush))
            if (const int bg = colourIndex(cf.background()))
                out_ += "\\clcbpat" + num(bg);
        // Word swaps the left and top padding words.
        if (cf.hasProperty(QTextFormat::TableCellTopPadding))
            out_ += "\\clpadl" + num(PixelsToTwips(cf.topPadding())) + "\\clpadfl3";
        // Padding is written just for the sides the cell sets; the others take the row's padding
        // from above. The 3 names twips as the unit.
        if (cf.hasProperty(QTextFormat::TableCellLeftPadding))
            out_ += "\\clpadt" + num(PixelsToTwips(cf.leftPadding())) + "\\clpadft3";
        if (cf.hasProperty(QTextFormat::TableCellBottomPadding))
            out_ += "\\clpadb" + num(PixelsToTwips(cf.bottomPadding())) + "\\clpadfb3";
        if (cf.hasProperty(QTextFormat::TableCellRightPadding))
            out_ += "\\clpadr" + num(PixelsToTwips(cf.rightPadding())) + "\\clpadfr3";
        double cellPct = 0;
        for (int k = c; k < c + span && k < columns; ++k)
            cellPct += pct[k];
        // A cell's width is given in fiftieths of a per cent or in twips, the same way for the
        // whole table. \cellx is written in twips in either case.
        if (percent)
            out_ += "\\clftsWidth2\\clwWidth" + num(rounded(cellPct * 50));
        else
            out_ += "\\clftsWidth3\\clwWidth" + num(rounded(edges[std::min(c + span, columns)] - edges[c]));
        out_ += "\\cellx" + num(rounded(cellx[std::min(c + span, columns)]));
        // Our own words keep hundredths of a per cent, finer than RTF's fiftieths: a third is 3333
        // here and 1667 above, which would come back as 33.34 %.
        qmk += "\\qmkpct" + num(rounded(cellPct * 100));
        c += span;
    }
    // Percentages and the keep-together flag go into a destination of our own, which other readers
    // skip. Tables with neither do not get the group.
    if (percent || tf.boolProperty(RichProperty::KeepTogether)) {
        out_ += "{\\*\\qmktbl";
        if (percent)
            out_ += qmk;
        if (tf.boolProperty(RichProperty::KeepTogether))
            out_ += "\\qmkkeep";
        out_ += "}";
    }
    Q_UNUSED(level)
    out_ += "\n";
}

// Works out the column edges once, then writes the rows. Cell contents go through writeFrame(),
// which calls back here for a table inside a cell, with the cell's width as the new available
// width.
void RtfOut::writeTable(const QTextDocument* doc, QTextTable* table, int level, double availableTw)
{
    const QTextTableFormat tf = table->format();
    const int columns = table->columns();
    double tableTw = availableTw;
    if (tf.width().type() == QTextLength::PercentageLength)
        tableTw = availableTw * tf.width().rawValue() / 100.0;
    else if (tf.width().type() == QTextLength::FixedLength)
        tableTw = tf.width().rawValue() * kTwipsPerPixel;
    // The width is a divisor for the percentages below, so it must not be 0.
    tableTw = std::max(tableTw, 1.0);

    // Column widths in twips and in per cent of the table.
    QList<QTextLength> constraints = tf.columnWidthConstraints();
    // Columns without a constraint become variable ones, and surplus constraints are dropped, so
    // the lists below have one entry per column.
    constraints.resize(columns);
    // One column in per cent is enough for the whole table to be written in per cent.
    bool percent = false;
    double fixed = 0;
    int variable = 0;
    for (const QTextLength& l : constraints) {
        if (l.type() == QTextLength::PercentageLength) {
            percent = true;
            fixed += tableTw * l.rawValue() / 100.0;
        } else if (l.type() == QTextLength::FixedLength) {
            fixed += l.rawValue() * kTwipsPerPixel;
        } else {
            ++variable;
        }
    }
    // Variable columns share what the others leave. With 9000 twips and columns of 50 %, variable
    // and variable, the share is 2250 and the edges are 0, 4500, 6750 and 9000.
    const double share = variable ? std::max(0.0, tableTw - fixed) / variable : 0;
    QList<double> widths;
    for (const QTextLength& l : constraints) {
        // When the other columns already fill the table, the share is 0 and a variable column gets
        // 1440 twips, one inch, so the table grows wider than it was meant to be.
        double w = share > 0 ? share : 1440;
        if (l.type() == QTextLength::PercentageLength)
            w = tableTw * l.rawValue() / 100.0;
        else if (l.type() == QTextLength::FixedLength)
            w = l.rawValue() * kTwipsPerPixel;
        widths.append(std::max(w, kMinColumnTw));
    }
    double total = 0;
    QList<double> edges{0};
    for (double w : widths)
        edges.append(total += w);
    QList<double> pct;
    for (int i = 0; i < columns; ++i) {
        const QTextLength& l = constraints[i];
        // A column in per cent keeps the document's figure, even if its width in twips was raised
        // to the minimum; for the others the figure is worked out from the width.
        pct.append(l.type() == QTextLength::PercentageLength ? l.rawValue() : widths[i] / tableTw * 100.0);
    }
    const double tableWidthFiftieths =
        (tf.width().type() == QTextLength::PercentageLength ? tf.width().rawValue() : 100.0) * 50;

    // In an outer table the definition comes before the row's cells. In a nested table RTF wants
    // it after them, inside \nesttableprops, which \nestrow ends.
    for (int r = 0; r < table->rows(); ++r) {
        if (level == 1)
            writeRowDef(table, r, edges, pct, percent, tableWidthFiftieths, level);
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            const double cellTw = edges[std::min(c + span, columns)] - edges[c];
            // The position still needs its own cell mark, or the cells that follow in the row
            // would move one definition to the left. The text was written in the row where the
            // merge began.
            if (cell.row() < r) {
                // Covered by the cell above: an empty cell of the merge.
                out_ += "\\pard\\plain \\intbl" + (level > 1 ? "\\itap" + num(level) : QByteArray()) +
                        (level > 1 ? "\\nestcell\n" : "\\cell\n");
            } else {
                writeFrame(doc, cell.begin(), cell.end(), level, cellTw);
            }
            c += span;
        }
        if (level == 1) {
            out_ += "\\row\n";
        } else {
            out_ += "{\\*\\nesttableprops";
            writeRowDef(table, r, edges, pct, percent, tableWidthFiftieths, level);
            // Readers that do not know nested tables read the \nonesttables group and get a
            // paragraph end in place of the row's end.
            out_ += "\\nestrow}{\\nonesttables\\par}\n";
        }
    }
}

} // namespace

// Takes a new writer for each call, as the tables and the buffer belong to one document.
QByteArray WriteRtf(const RichDocument& doc)
{
    RtfOut writer(doc);
    return writer.run();
}

// The text is built in memory before it is written, and the result is true only after commit() has
// succeeded. error may be null; it is set on failure and left alone on success.
bool WriteRtfFile(const QString& fileName, const RichDocument& doc, QString* error)
{
    WholeFileWriter file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(WriteRtf(doc));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace qm
