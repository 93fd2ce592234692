/*
 * Writes rich-text documents out as lines of plain text and reads PDFs back through the pdftotext
 * and pdfinfo programs. A description begins with the page measures and goes on with the body and
 * whichever headers and footers exist. Each of these stories is walked from its root frame:
 * paragraphs are written where they stand, while a table writes its cells and hands the contents
 * of each back to the frame walk, so nested tables come out with deeper indentation. The walk adds
 * to one list of lines, joined only at the end.
 */
#pragma once

// Helpers the word-processor tests share: a plain-text description of a
// document's structure (so two documents compare as texts and a failure
// shows where they differ), the test data folder and PDF tools.

#include "output/richtext/merge_field_object.h"
#include "output/richtext/rich_document.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace qmtest {

inline QString outputTestData(const QString& name)
{
    return QStringLiteral(QM_OUTPUT_TEST_DATA "/") + name;
}

// Rounds to two decimals so that tiny conversion differences do not show: 12.3456 becomes 1234.56,
// then 1235, then 12.35. QString::number keeps six significant digits, so 12345.67 comes out as
// 12345.7.
inline QString num(double v)
{
    return QString::number(double(qRound64(v * 100)) / 100.0);
}

// Left is what no alignment means.
inline int horizontal(Qt::Alignment a)
{
    // A value with vertical flags alone also masks to zero, so unset and explicit left both print
    // as 1.
    const int h = int(a & Qt::AlignHorizontal_Mask);
    return h == 0 ? int(Qt::AlignLeft) : h;
}

inline QString describeChars(const QTextCharFormat& f)
{
    QStringList s;
    const QStringList fam = f.fontFamilies().toStringList();
    s << (fam.isEmpty() ? QStringLiteral("-") : fam.first());
    s << num(f.fontPointSize());
    if (f.fontWeight() >= QFont::DemiBold)
        s << QStringLiteral("b");
    if (f.fontItalic())
        s << QStringLiteral("i");
    if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        s << QStringLiteral("u%1").arg(int(f.underlineStyle()));
    if (f.fontStrikeOut())
        s << QStringLiteral("s");
    // The presence of the property is tested, because text set to black and text without a colour
    // both return a black brush; only the first is written.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        s << QStringLiteral("fg") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        s << QStringLiteral("bg") + f.background().color().name();
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal)
        s << QStringLiteral("va%1").arg(int(f.verticalAlignment()));
    return s.join(u',');
}

inline QString describeBlockFormat(const QTextBlockFormat& f)
{
    QStringList s;
    s << QStringLiteral("al%1").arg(horizontal(f.alignment()));
    // A zero measure is left out, so a margin set to 0 and one never set compare equal.
    if (f.leftMargin())
        s << QStringLiteral("li") + num(f.leftMargin());
    if (f.rightMargin())
        s << QStringLiteral("ri") + num(f.rightMargin());
    if (f.textIndent())
        s << QStringLiteral("fi") + num(f.textIndent());
    if (f.topMargin())
        s << QStringLiteral("sb") + num(f.topMargin());
    if (f.bottomMargin())
        s << QStringLiteral("sa") + num(f.bottomMargin());
    // Here the property's presence counts, and the number before the colon is the height type:
    // proportional spacing of 150 percent gives lh1:150.
    if (f.hasProperty(QTextFormat::LineHeight))
        s << QStringLiteral("lh%1:").arg(f.lineHeightType()) + num(f.lineHeight());
    for (const QTextOption::Tab& t : f.tabPositions())
        s << QStringLiteral("tab%1@").arg(int(t.type)) + num(t.position);
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        s << QStringLiteral("pagebb");
    const QString style = f.stringProperty(qm::RichProperty::StyleName);
    if (!style.isEmpty())
        s << QStringLiteral("style=") + style;
    return s.join(u',');
}

// Declared early because tables and frames call each other: describeTable walks its cells with
// this function, which is defined below it.
inline void describeFrame(const QTextDocument* doc, QTextFrame::iterator it, QTextFrame::iterator end,
                          const QString& indent, QStringList& out);

// Writes one P line for the paragraph, then one line for each run of equally formatted characters,
// two spaces deeper. An empty paragraph gives its P line alone, so blank lines count in a
// comparison.
inline void describeBlock(const QTextDocument* doc, const QTextBlock& b, const QString& indent, QStringList& out)
{
    out << indent + QStringLiteral("P[") + describeBlockFormat(b.blockFormat()) + QStringLiteral("]");
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat f = frag.charFormat();
        // Fields are tested first, so a format that is both field and image is written as a field.
        // The strings go in with a single arg call, so a %2 inside a field name is not taken for a
        // placeholder.
        if (qm::IsMergeField(f)) {
            out << indent + QStringLiteral("  field «%1» own «%2» {%3}")
                                .arg(qm::MergeFieldName(f), qm::MergeFieldOwnText(f), describeChars(f));
        } else if (f.isImageFormat()) {
            const QTextImageFormat img = f.toImageFormat();
            // The picture is known by the bytes behind it and not by its resource name, which may
            // differ between two otherwise equal documents. A resource that is not found gives
            // empty bytes, and with them the hash of nothing.
            const QByteArray bytes =
                doc->resource(QTextDocument::ImageResource, QUrl(img.name())).toByteArray();
            out << indent + QStringLiteral("  picture %1x%2 %3")
                                .arg(num(img.width()), num(img.height()),
                                     QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5)
                                                             .toHex()
                                                             .left(8)));
        } else {
            QString text = frag.text();
            // Breaks and tabs are spelled out so that a paragraph's text stays on one line of the
            // description and a tab can be told from spaces.
            text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
            text.replace(u'\t', QStringLiteral("<tab>"));
            out << indent + QStringLiteral("  \"") + text + QStringLiteral("\" {") + describeChars(f) +
                       QStringLiteral("}");
        }
    }
}

inline void describeTable(const QTextDocument* doc, QTextTable* t, const QString& indent, QStringList& out)
{
    const QTextTableFormat tf = t->format();
    QStringList widths;
    for (const QTextLength& l : tf.columnWidthConstraints())
        widths << QStringLiteral("%1:").arg(int(l.type())) + num(l.rawValue());
    out << indent + QStringLiteral("TABLE %1x%2 header=%3 widths=[%4] width=%5 align=%6 keep=%7 style=%8")
                        .arg(t->rows())
                        .arg(t->columns())
                        .arg(tf.headerRowCount())
                        .arg(widths.join(u' '))
                        .arg(QStringLiteral("%1:").arg(int(tf.width().type())) + num(tf.width().rawValue()))
                        .arg(horizontal(tf.alignment()))
                        .arg(tf.boolProperty(qm::RichProperty::KeepTogether))
                        .arg(tf.stringProperty(qm::RichProperty::StyleName));
    for (int r = 0; r < t->rows(); ++r) {
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // cellAt gives the same merged cell for every grid position it covers, so a cell is
            // written only at its top left: when one spans columns 0 and 1, the lookup at column 1
            // reports column 0 and is passed over.
            if (cell.row() != r || cell.column() != c)
                continue;
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            QStringList props;
            props << QStringLiteral("span%1x%2").arg(cell.rowSpan()).arg(cell.columnSpan());
            if (cf.hasProperty(QTextFormat::BackgroundBrush))
                props << QStringLiteral("bg") + cf.background().color().name();
            // Writes a border only if its width is set, as side, width and colour: a black top
            // border of 1 gives t1#000000.
            const auto side = [&](const char* name, int w, int brush) {
                if (cf.hasProperty(w))
                    props << QString::fromLatin1(name) + num(cf.doubleProperty(w)) +
                                 cf.brushProperty(brush).color().name();
            };
            side("t", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderBrush);
            side("l", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderBrush);
            side("b", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderBrush);
            side("r", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderBrush);
            if (cf.verticalAlignment() != QTextCharFormat::AlignNormal)
                props << QStringLiteral("va%1").arg(int(cf.verticalAlignment()));
            out << indent + QStringLiteral(" CELL %1,%2 ").arg(r).arg(c) + props.join(u',');
            describeFrame(doc, cell.begin(), cell.end(), indent + QStringLiteral("  "), out);
        }
    }
}

inline void describeFrame(const QTextDocument* doc, QTextFrame::iterator it, QTextFrame::iterator end,
                          const QString& indent, QStringList& out)
{
    for (; !(it == end); ++it) {
        // The iterator stands either on a child frame or on a paragraph; currentFrame is null for
        // a paragraph, which decides the branch.
        if (QTextFrame* f = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(f))
                describeTable(doc, t, indent, out);
        } else {
            describeBlock(doc, it.currentBlock(), indent, out);
        }
    }
}

inline QString describeStory(const QTextDocument* doc)
{
    QStringList out;
    describeFrame(doc, doc->rootFrame()->begin(), doc->rootFrame()->end(), QString(), out);
    return out.join(u'\n');
}

// The structure of a whole document as text.
inline QString describe(const qm::RichDocument& d)
{
    const qm::PageSetup& p = d.page;
    QString s = QStringLiteral("PAGE %1x%2 m%3,%4,%5,%6 h%7 f%8 title=%9\n")
                    .arg(p.paperWidth)
                    .arg(p.paperHeight)
                    .arg(p.marginLeft)
                    .arg(p.marginRight)
                    .arg(p.marginTop)
                    .arg(p.marginBottom)
                    .arg(p.headerY)
                    .arg(p.footerY)
                    .arg(d.titlePage);
    s += describeStory(d.body());
    // A null pointer means the document lacks that story and writes nothing, while an empty header
    // still gives HEADER and one P line, so the two differ.
    const std::pair<const char*, const QTextDocument*> stories[] = {
        {"HEADER", d.header()}, {"FOOTER", d.footer()}, {"FIRSTHEADER", d.firstHeader()}, {"FIRSTFOOTER", d.firstFooter()}};
    for (const auto& [name, story] : stories)
        if (story)
            s += QStringLiteral("\n") + QString::fromLatin1(name) + QStringLiteral("\n") + describeStory(story);
    return s;
}

// The text of a table cell, paragraphs joined by U+2029.
inline QString cellText(QTextTable* t, int r, int c)
{
    const QTextTableCell cell = t->cellAt(r, c);
    QTextCursor cur = cell.firstCursorPosition();
    cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cur.selectedText();
}

// The text of a PDF (all pages, or one page counted from 1), as pdftotext
// gives it in its layout mode.
inline QString pdfText(const QString& file, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The dash sends the text to standard output; without it pdftotext writes a text file beside
    // the PDF.
    args << file << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The characters of a page in the order the PDF draws them, without any
// white space: rotated text (the "VOID" mark) comes out whole.
inline QString pdfDrawnText(const QString& file, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Takes the number after the Pages: label. Without such a line, as when pdfinfo cannot run, the
// result is -1, which matches no real page count.
inline int pdfPages(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(60000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace qmtest
