/*
 * Tests how PageRenderer divides a document into pages and paints them. Documents are built in
 * code, chiefly as numbered paragraphs of which every seventh wraps, and the results are read
 * three ways: from the renderer's own figures, from the text of a PDF it writes, and from the
 * pixels of its page images. The line counting depends on that wrapping, so the paragraph text,
 * the font size and the loops that count lines must change together. The last two tests make
 * writing fail and look at what is reported.
 */
#include "output/richtext/page_renderer.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"
#include "output/rich_text_support.h"

#include "common/test_support.h"
#include "common/whole_file_fault.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace qm;

QTextCharFormat arial(double points, bool bold = false)
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(points);
    if (bold)
        f.setFontWeight(QFont::Bold);
    return f;
}

// Paragraphs "Line 1" ... "Line n", some long enough to wrap.
RichDocument numberedLines(int n)
{
    RichDocument doc;
    QTextCursor c(doc.body());
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            c.insertBlock();
        QString text = QStringLiteral("Line %1").arg(i);
        if (i % 7 == 0)
            text += QStringLiteral(" continues with words enough to run past the right margin of an A4 page and wrap "
                                   "onto a second line of its own");
        c.insertText(text, arial(10));
    }
    return doc;
}

std::unique_ptr<QTextDocument> story(const QString& text, double points = 10)
{
    auto doc = NewStory();
    QTextCursor c(doc.get());
    c.insertText(text, arial(points, true));
    return doc;
}

TEST(PageRenderer, LayoutIsTheSameOnEveryTargetAndAfterARoundTrip)
{
    const RichDocument doc = numberedLines(150);
    const PageRenderer first(doc);
    ASSERT_GE(first.pageCount(), 3);
    const QList<int> lines = first.linesPerPage();

    RichDocument back;
    ASSERT_TRUE(ReadRtf(WriteRtf(doc), back));
    const PageRenderer again(back);
    EXPECT_EQ(again.pageCount(), first.pageCount());
    EXPECT_EQ(again.linesPerPage(), lines);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
    ASSERT_TRUE(first.writePdf(pdf));
    EXPECT_EQ(qmtest::pdfPages(pdf), first.pageCount());
    // The PDF breaks its pages where the layout did: page 2 starts with
    // the paragraph that follows the lines of page 1.
    const QString page1 = qmtest::pdfText(pdf, 1);
    const QString page2 = qmtest::pdfText(pdf, 2);
    int paragraphs = 0;
    int counted = 0;
    // Counts paragraphs until their lines fill page 1. If lines[0] were 9, paragraphs 1 to 6 give
    // 6, the seventh makes 8 and the eighth 9, so paragraphs ends as 8. The checks below need the
    // page to break between paragraphs; a break inside a wrapped one would start page 2 with its
    // second line.
    for (int i = 1; counted < lines[0]; ++i) {
        counted += i % 7 == 0 ? 2 : 1;
        paragraphs = i;
    }
    EXPECT_TRUE(page1.contains(QStringLiteral("Line %1").arg(paragraphs)));
    EXPECT_FALSE(page1.contains(QStringLiteral("Line %1 ").arg(paragraphs + 1)) ||
                 page1.contains(QStringLiteral("Line %1\n").arg(paragraphs + 1)));
    EXPECT_TRUE(page2.trimmed().startsWith(QStringLiteral("Line %1").arg(paragraphs + 1)));

    // Page images of any resolution come from the same layout.
    const QImage small = first.pageImage(0, 48);
    const QImage large = first.pageImage(0, 150);
    // 11906 by 16838 twips is A4, at 1440 twips to the inch: 48 dots per inch give a width of
    // 396.87, so 397 pixels, and 150 give a height of 1753.96, so 1754.
    EXPECT_EQ(small.width(), qRound(11906 / 1440.0 * 48));
    EXPECT_EQ(large.height(), qRound(16838 / 1440.0 * 150));
}

// A three-page document shows its header on pages 2 and 3 only, its footer
// on every page and the remittance slip on the last page.
TEST(PageRenderer, HeaderFromPageTwoFooterOnEveryPageSlipOnTheLast)
{
    RichDocument doc = numberedLines(140);
    doc.setHeader(story(QStringLiteral("Invoice 1042 continued")));
    doc.setFooter(story(QStringLiteral("Harbour Supplies Pty Ltd"), 8));
    const auto slip = story(QStringLiteral("REMITTANCE ADVICE"), 12);
    PageDecorations deco;
    deco.headerOnFirstPage = false;
    const PageRenderer r(doc, deco, slip.get());
    ASSERT_EQ(r.pageCount(), 3);
    EXPECT_FALSE(r.slipOnOwnPage());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("three.pdf"));
    ASSERT_TRUE(r.writePdf(pdf));
    ASSERT_EQ(qmtest::pdfPages(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString text = qmtest::pdfText(pdf, page);
        EXPECT_EQ(text.contains(QStringLiteral("Invoice 1042 continued")), page > 1) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Harbour Supplies Pty Ltd"))) << page;
        EXPECT_EQ(text.contains(QStringLiteral("REMITTANCE ADVICE")), page == 3) << page;
    }
    // The slip ends on the bottom margin; the cut line runs at its top.
    EXPECT_GT(r.slipTop(), doc.page.paperHeight / 2);
    EXPECT_LT(r.slipTop(), doc.page.paperHeight - doc.page.marginBottom);
}

TEST(PageRenderer, SlipGetsAPageOfItsOwnWhenTheLastPageIsFull)
{
    // As many paragraphs as fill the first page of a long document.
    const int perPage = PageRenderer(numberedLines(300)).linesPerPage().first();
    int paragraphs = 0;
    // Unlike the count in the first test, this one stops before a paragraph that would not fit.
    // For a page of 7 lines it would end at 6 paragraphs, since the seventh needs two lines and
    // would make 8.
    for (int lines = 0;;) {
        const int next = (paragraphs + 1) % 7 == 0 ? 2 : 1;
        if (lines + next > perPage)
            break;
        lines += next;
        ++paragraphs;
    }
    const RichDocument full = numberedLines(paragraphs);
    const auto slip = story(QStringLiteral("REMITTANCE ADVICE"), 12);
    const PageRenderer r(full, {}, slip.get());
    EXPECT_TRUE(r.slipOnOwnPage());
    EXPECT_EQ(PageRenderer(full).pageCount(), 1);
    EXPECT_EQ(r.pageCount(), 2);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("own.pdf"));
    ASSERT_TRUE(r.writePdf(pdf));
    const QString last = qmtest::pdfText(pdf, r.pageCount());
    EXPECT_TRUE(last.contains(QStringLiteral("REMITTANCE ADVICE")));
    EXPECT_FALSE(last.contains(QStringLiteral("Line")));

    // A short document keeps the slip on its only page.
    const PageRenderer shortDoc(numberedLines(5), {}, slip.get());
    EXPECT_EQ(shortDoc.pageCount(), 1);
    EXPECT_FALSE(shortDoc.slipOnOwnPage());
}

TEST(PageRenderer, VoidMarkIsTextOnEveryPageAndFoldMarksOnlyOnTheFirst)
{
    PageDecorations deco;
    deco.voidMark = true;
    deco.foldMarks = true;
    const PageRenderer r(numberedLines(140), deco);
    ASSERT_EQ(r.pageCount(), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("void.pdf"));
    ASSERT_TRUE(r.writePdf(pdf));
    // The text comes in drawing order, so VOID at the start means the mark is drawn before the
    // body and lies beneath it.
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(qmtest::pdfDrawnText(pdf, page).startsWith(QStringLiteral("VOID"))) << page;

    // Fold marks: dark pixels a third of the way down, inside the left edge.
    PageDecorations marks;
    marks.foldMarks = true;
    const PageRenderer folded(numberedLines(140), marks);
    const int dpi = 100;
    const QImage p1 = folded.pageImage(0, dpi);
    const QImage p2 = folded.pageImage(1, dpi);
    // At 100 dots per inch A4 is 827 by 1169 pixels, so the left probe stands at x 20 and y 389,
    // and the one near the right edge at x 807 and y 780.
    const int y = p1.height() / 3;
    const int x = qRound(0.2 * dpi);
    // Looks one row above and below as well, because rounding can put a thin line a pixel away
    // from the computed height.
    const auto dark = [](const QImage& img, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            if (qGray(img.pixel(x, y + dy)) < 128)
                return true;
        return false;
    };
    EXPECT_TRUE(dark(p1, x, y));
    EXPECT_TRUE(dark(p1, p1.width() - x, p1.height() - y));
    EXPECT_FALSE(dark(p2, x, y));
}

TEST(PageRenderer, TablesKeptTogetherMoveToTheNextPage)
{
    // The 50 paragraphs take 57 lines, as seven of them wrap, which leaves page 1 too short for
    // all 12 table rows.
    RichDocument doc = numberedLines(50);
    QTextCursor c(doc.body());
    c.movePosition(QTextCursor::End);
    QTextTableFormat tf;
    tf.setProperty(RichProperty::KeepTogether, true);
    QTextTable* t = c.insertTable(12, 2, tf);
    for (int r = 0; r < 12; ++r)
        t->cellAt(r, 0).firstCursorPosition().insertText(QStringLiteral("Total row %1").arg(r), arial(10));
    const PageRenderer r(doc);
    ASSERT_EQ(r.pageCount(), 2);
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    ASSERT_TRUE(r.writePdf(kept));
    EXPECT_FALSE(qmtest::pdfText(kept, 1).contains(QStringLiteral("Total row")));
    EXPECT_TRUE(qmtest::pdfText(kept, 2).contains(QStringLiteral("Total row 0")));

    tf.setProperty(RichProperty::KeepTogether, false);
    // The same table without the property must begin on page 1, which shows that the property
    // moved it before and not a lack of any room. A new renderer is made because the first was
    // built from the old format.
    t->setFormat(tf);
    const QString split = dir.filePath(QStringLiteral("split.pdf"));
    ASSERT_TRUE(PageRenderer(doc).writePdf(split));
    EXPECT_TRUE(qmtest::pdfText(split, 1).contains(QStringLiteral("Total row 0")));
}

TEST(PageRenderer, RepeatedHeaderRowAndPaintingIntoAnyRectangle)
{
    RichDocument doc;
    QTextCursor c(doc.body());
    QTextTableFormat tf;
    tf.setHeaderRowCount(1);
    QTextTable* t = c.insertTable(120, 2, tf);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Description"), arial(10, true));
    for (int r = 1; r < 120; ++r)
        t->cellAt(r, 0).firstCursorPosition().insertText(QStringLiteral("Item %1").arg(r), arial(10));
    const PageRenderer r(doc);
    ASSERT_GE(r.pageCount(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rows.pdf"));
    ASSERT_TRUE(r.writePdf(pdf));
    // The heading was inserted once, in row 0, so finding it at the top of page 2 shows that it is
    // painted again there.
    EXPECT_TRUE(qmtest::pdfText(pdf, 2).trimmed().startsWith(QStringLiteral("Description")));

    // The viewer paints a page scaled into its widget.
    QImage screen(400, 566, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    // 400 by 566 keeps the shape of A4, since 400 times 16838 / 11906 is 565.7.
    r.paintPage(painter, 0, QRectF(0, 0, 400, 566));
    painter.end();
    bool inked = false;
    // An inch is about 48 pixels at this scale, so the top 100 rows reach past the margin into the
    // first rows of the table.
    for (int y = 0; y < 100 && !inked; ++y)
        for (int x = 0; x < 400 && !inked; ++x)
            inked = qGray(screen.pixel(x, y)) < 128;
    EXPECT_TRUE(inked);
}

// The space before the first paragraph counts, as in RTF: a letterhead
// logo field leaves its band that way.
TEST(PageRenderer, SpaceBeforeTheFirstParagraphIsKept)
{
    RichDocument doc;
    QTextCursor c(doc.body());
    QTextBlockFormat spaced;
    spaced.setTopMargin(TwipsToPixels(1440));
    c.setBlockFormat(spaced);
    c.insertText(QStringLiteral("Under the band"), arial(12));
    const QImage page = PageRenderer(doc).pageImage(0, 100);
    // Scans rows from the top and keeps the first with a dark pixel; a blank page leaves -1, which
    // fails the lower bound.
    int firstInk = -1;
    for (int y = 0; y < page.height() && firstInk < 0; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                firstInk = y;
                break;
            }
    // One inch of margin and one of space, then the text.
    EXPECT_GE(firstInk, 200);
    // The 15 pixels of slack cover the gap between the top of the line and its capitals; a 12
    // point font is about 17 pixels high here.
    EXPECT_LE(firstInk, 215);
}

TEST(PageRenderer, PdfFailureLeavesNoFileAndReportsIt)
{
    const PageRenderer r(numberedLines(3));
    QString error;
    EXPECT_FALSE(r.writePdf(QStringLiteral("/nonexistent/folder/x.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A full disk while a letter's PDF or RTF is written keeps the earlier file
// whole and gives the system's reason.
TEST(PageRenderer, AFullDiskKeepsTheOldFileAndGivesTheReason)
{
    const RichDocument doc = numberedLines(30);
    QTemporaryDir dir;
    for (const QString& name : {dir.filePath(QStringLiteral("letter.pdf")), dir.filePath(QStringLiteral("letter.rtf"))}) {
        test::writeAll(name, "old letter");
        for (const WholeFileStep step : {WholeFileStep::Write, WholeFileStep::Flush}) {
            // The fault lasts until the end of this pass of the loop, so writing and flushing are
            // made to fail one at a time.
            const test::WholeFileFaultScope fault(step, ENOSPC);
            QString error;
            const bool written = name.endsWith(QLatin1String(".pdf")) ? PageRenderer(doc).writePdf(name, &error)
                                                                       : WriteRtfFile(name, doc, &error);
            EXPECT_FALSE(written) << name.toStdString();
            EXPECT_EQ(error, QStringLiteral("No space left on device"));
            EXPECT_EQ(test::readAll(name), QByteArray("old letter"));
        }
    }
    // Hidden files are listed too, so a temporary file left under a dotted name would show;
    // entryList sorts by name, which puts the PDF first.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("letter.pdf"), QStringLiteral("letter.rtf")}));
}

} // namespace
