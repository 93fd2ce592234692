/*
 * Checks how rich text documents travel between RTF bytes and a document in memory: read, written,
 * read again, and in places rendered to pages or PDF. A test starts from a corpus file (readFile),
 * from RTF in the test itself (readBytes), or from a document built with a cursor. Most round
 * trips compare a reduced picture of the document, such as its paragraphs and page count
 * (readingOf) or its table's cell spans (shapeOf), rather than the document itself; a few compare
 * the written bytes as well. The last tests cover joining documents and replacing merge fields.
 * Each test builds its own documents, so no state passes from one to the next.
 */
#include "output/richtext/merge_field_object.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/page_renderer.h"
#include "output/richtext/rtf_writer.h"
#include "output/rich_text_support.h"

#include "common/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qm;
using qmtest::cellText;
using qmtest::describe;

// Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value and so cannot
// stand in a function that returns one. When reading fails the test is marked failed, but the
// caller still gets the document and goes on, so callers guard pointers and sizes themselves.
RichDocument readFile(const QString& name)
{
    RichDocument doc;
    QString error;
    EXPECT_TRUE(ReadRtfFile(qmtest::outputTestData(name), doc, &error)) << name.toStdString() << error.toStdString();
    return doc;
}

// Works as readFile does, for RTF held in memory. Many round trips call it on the output of
// WriteRtf, so a file that the writer makes and the reader refuses fails here, with the reader's
// own message.
RichDocument readBytes(const QByteArray& rtf)
{
    RichDocument doc;
    QString error;
    EXPECT_TRUE(ReadRtf(rtf, doc, &error)) << error.toStdString();
    return doc;
}

// The index counts the direct child frames of the root frame, in Qt's order. A table nested in a
// cell is a child of the outer table and is not counted. An index past the end, or a frame that is
// no table, gives null, so callers assert the result before they use it.
QTextTable* tableAt(QTextDocument* doc, int index)
{
    const QList<QTextFrame*> frames = doc->rootFrame()->childFrames();
    return index < frames.size() ? qobject_cast<QTextTable*>(frames[index]) : nullptr;
}


// Every file of the corpus reads, writes and reads back to the same
// structure, and the second writing gives the same bytes as the first.
TEST(RtfCorpus, ReadsAndWritesBackToAnEqualStructure)
{
    const char* files[] = {"tables.rtf", "fields.rtf", "pictures.rtf", "encodings.rtf", "unknown_destinations.rtf",
                           "word_document.rtf"};
    for (const char* name : files) {
        const RichDocument first = readFile(QString::fromLatin1(name));
        const QByteArray written = WriteRtf(first);
        const RichDocument second = readBytes(written);
        // Compared as std::string so that gtest prints both descriptions readably when they
        // differ.
        EXPECT_EQ(describe(second).toStdString(), describe(first).toStdString()) << name;
        // Equal structure alone would miss output that drifts with every save. Equal bytes show
        // that writing has settled after the first time.
        EXPECT_EQ(WriteRtf(second), written) << name;
    }
}

TEST(RtfCorpus, TablesKeepHeaderRowWidthsBordersShadingAndMergedCells)
{
    const RichDocument doc = readFile(QStringLiteral("tables.rtf"));
    QTextTable* items = tableAt(doc.body(), 0);
    // Must stop the test here, since the lines below go through the pointer.
    ASSERT_TRUE(items);
    EXPECT_EQ(items->rows(), 4);
    EXPECT_EQ(items->columns(), 3);
    EXPECT_EQ(items->format().headerRowCount(), 1);
    // These widths are shares of the table's width: 15 + 55 + 30 = 100 per cent. The second table
    // of the file has a fixed first width instead, so both ways of giving a width are covered.
    const QList<QTextLength> widths = items->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_EQ(widths[0], QTextLength(QTextLength::PercentageLength, 15));
    EXPECT_EQ(widths[1], QTextLength(QTextLength::PercentageLength, 55));
    EXPECT_EQ(widths[2], QTextLength(QTextLength::PercentageLength, 30));
    const QTextTableCellFormat header = items->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_EQ(header.background().color(), QColor(217, 217, 217));
    EXPECT_DOUBLE_EQ(header.topBorder(), 1.0); // 15 twips
    // A line break inside a cell must stay a line separator within one paragraph; a second
    // paragraph would be a different text.
    EXPECT_EQ(cellText(items, 1, 1), QStringLiteral("Widget, large") + QChar::LineSeparator + QStringLiteral("second line"));
    EXPECT_EQ(items->cellAt(3, 0).columnSpan(), 2);
    EXPECT_EQ(items->cellAt(3, 0).format().toTableCellFormat().topBorderBrush().color(), QColor(31, 73, 125));

    QTextTable* merged = tableAt(doc.body(), 1);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(merged->cellAt(0, 1).columnSpan(), 2);
    EXPECT_EQ(merged->format().columnWidthConstraints().first().type(), QTextLength::FixedLength);
    // The alignment value can carry vertical flags too, so they are masked off before the
    // comparison.
    EXPECT_EQ(merged->format().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Columns are counted on the full grid. Position (1, 0) is covered by the cell that spans two
    // rows from (0, 0), yet it still counts, so C is in column 2.
    EXPECT_EQ(cellText(merged, 1, 2), QStringLiteral("C"));
}

TEST(RtfCorpus, MergeFieldsAreReadQuotedOrBareWithSwitchesIgnored)
{
    const RichDocument doc = readFile(QStringLiteral("fields.rtf"));
    QList<QPair<QString, QString>> fields;
    // Name and shown text are collected as pairs, in the order found, because the two can differ:
    // Document_Number shows 000123. One comparison then covers the count, the order and both
    // strings.
    for (const MergeFieldInfo& f : MergeFieldsOf(doc.body()))
        fields.append({f.name, f.text});
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("Customer Name"), QString::fromUtf8("«Customer Name»")},
        {QStringLiteral("Customer Mailing Address,"), QStringLiteral("Customer Mailing Address")},
        {QStringLiteral("Document_Number"), QStringLiteral("000123")},
        {QStringLiteral("The \"odd\" name"), QStringLiteral("odd")},
        {QStringLiteral("Company Logo"), QStringLiteral("Company Logo")},
        {QStringLiteral("Document Copy"), QStringLiteral("*** Copy")},
        {QStringLiteral("Customer Fax"), QStringLiteral("Fax: <")},
    };
    EXPECT_EQ(fields, expected);
    // PAGE and NUMPAGES count the pages; other fields keep their result as
    // ordinary text.
    const QString obj(QChar::ObjectReplacementCharacter);
    // Each page field is a single object replacement character in the plain text, so the numbers
    // stored in the file as field results do not appear here.
    EXPECT_TRUE(doc.body()->toPlainText().contains(QStringLiteral("Other field keeps its result: ") + obj +
                                                   QStringLiteral(" of ") + obj));
    EXPECT_TRUE(HasPageFields(doc.body()));
    EXPECT_TRUE(doc.body()->toPlainText().contains(QStringLiteral("Hyperlink: example")));
    // A field takes the character attributes of its result.
    bool boldField = false;
    // Looks through the runs of the second paragraph. Each merge field found overwrites the flag,
    // so the last one in the paragraph decides.
    for (auto it = doc.body()->findBlockByNumber(1).begin(); !it.atEnd(); ++it)
        if (IsMergeField(it.fragment().charFormat()))
            boldField = it.fragment().charFormat().fontWeight() == QFont::Bold;
    EXPECT_TRUE(boldField);
}

// A field name holds no control characters (other than tab and line feed),
// which a written file cannot hold: a name of nothing else is no field, in
// the first reading as in a reading of the file written from it.
TEST(RtfCorpus, AFieldNameKeepsNoControlCharacters)
{
    // One piece of RTF with the field names that must be left after reading it; an empty list
    // means that no field may be made.
    struct Case
    {
        const char* name;
        QByteArray rtf;
        QStringList fields;
    };
    // In the second case the escape \'01 puts the byte 1 into the middle of the name. It drops out
    // and the letters on both sides join to Customer.
    const Case cases[] = {
        {"a name of control characters only",
         QByteArray::fromBase64("e1xydGYxXGFuc2lcZFxwYXIgRGVhciB7XGZpZWxke1wqXGZsZGluc3QgeyBNRVJHRUZJRUxEIAAAAAAAGRkZGRkZGRkZ"
                                "GRkZGRkZGRkZGRkZGXtcKlxmbGRpbmYgTmFtZjB7"),
         {}},
        {"control characters among the letters",
         QByteArray("{\\rtf1\\ansi Dear {\\field{\\*\\fldinst MERGEFIELD \"Cus\\'01tomer\"}{\\fldrslt x}}}"),
         {QStringLiteral("Customer")}},
    };
    for (const Case& c : cases) {
        RichDocument first;
        ASSERT_TRUE(ReadRtf(c.rtf, first)) << c.name;
        QStringList names;
        for (const MergeFieldInfo& f : MergeFieldsOf(first.body()))
            names << f.name;
        // The whole list is compared, so a field with an empty name would fail the first case just
        // as a wrong name would.
        EXPECT_EQ(names, c.fields) << c.name;
        RichDocument second;
        ASSERT_TRUE(ReadRtf(WriteRtf(first), second)) << c.name;
        // A field that the first reading keeps but the second drops, or the other way round, would
        // change the text between the two documents.
        EXPECT_EQ(second.body()->toPlainText(), first.body()->toPlainText()) << c.name;
    }
}

TEST(RtfCorpus, PngAndJpegPicturesAreKeptMetafilesKeepTheirPlace)
{
    RichDocument doc;
    RtfReadNotes notes;
    // The error text is not wanted here, so null is passed for it; the notes are the fourth
    // argument and collect what the reader could not show as it was.
    ASSERT_TRUE(ReadRtfFile(qmtest::outputTestData(QStringLiteral("pictures.rtf")), doc, nullptr, &notes));
    // Gathers the pictures in document order. The checks below rely on that order: index 2 is the
    // metafile, and 0 and 1 are the PNG and the JPEG.
    QList<QTextImageFormat> pictures;
    for (QTextBlock b = doc.body()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures.append(it.fragment().charFormat().toImageFormat());
    ASSERT_EQ(pictures.size(), 4);
    // The metafile is a grey box in its place; the user is told.
    EXPECT_EQ(notes.placeholders, 1);
    EXPECT_EQ(notes.floating, 0);
    EXPECT_TRUE(notes.message().contains(QStringLiteral("grey box"))) << notes.message().toStdString();
    EXPECT_TRUE(doc.body()->findBlockByNumber(2).text().startsWith(QStringLiteral("Metafile only")));
    EXPECT_EQ(pictures[2].name().left(12), QStringLiteral("qmk-picture:"));
    pictures.removeAt(2);
    // A format pixel is 1/96 inch, which is 15 twips: 1440 / 15 = 96. For the second picture 900 /
    // 15 = 60, and half of that is 30.
    EXPECT_DOUBLE_EQ(pictures[0].width(), 96);  // 1440 twips
    EXPECT_DOUBLE_EQ(pictures[0].height(), 48);
    EXPECT_DOUBLE_EQ(pictures[1].width(), 30);  // 900 twips at 50 %
    // The format holds just a name; the bytes are a resource of the document, stored under that
    // name as a URL. They are compared in their encoded form, by the signature each format starts
    // with.
    const QByteArray png = doc.body()->resource(QTextDocument::ImageResource, QUrl(pictures[0].name())).toByteArray();
    const QByteArray jpeg = doc.body()->resource(QTextDocument::ImageResource, QUrl(pictures[1].name())).toByteArray();
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    // Written back unchanged, as PNG and JPEG, and the metafile as a
    // metafile, not as its grey box.
    const QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.contains("\\pngblip"));
    EXPECT_TRUE(rtf.contains("\\jpegblip"));
    // 64 hex digits are the first 32 bytes of the picture. The check needs the writer to use lower
    // case, as toHex does, and to put at least these digits on one line.
    EXPECT_TRUE(rtf.contains(png.toHex().left(64)));
    EXPECT_TRUE(rtf.contains("{\\pict\\wmetafile8"));
}

// A letterhead logo as other word processors write it: a floating picture,
// or a metafile. Neither vanishes.
TEST(RtfReader, FloatingPicturesAndMetafilesStayVisible)
{
    const QByteArray png = "89504e470d0a1a0a0000000d4948445200000003000000030802000000d94a22"
                           "e80000001049444154789c631059a001410c585800736e07bdbd71e2080000000049454e44ae426082";
    // The same logo is here twice: as a PNG in the shape's pib property, and as a metafile in
    // \shprslt for readers that know no shapes. One picture and no placeholder are expected, so
    // the reader must take the first and pass over the second.
    const QByteArray floating = "{\\rtf1 Logo{\\shp{\\*\\shpinst\\shpleft0\\shptop0{\\sp{\\sn shapeType}{\\sv 75}}"
                                "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw3\\pich3\\picwgoal1440\\pichgoal720 " +
                                png + "}}}}{\\shprslt{\\*\\do\\dobxcolumn{\\pict\\wmetafile8\\picw10\\pich10 0100}}}}"
                                " Harbour Traders\\par}";
    // The numbers after \picwgoal and \pichgoal are twips, so the expected width is 2835 / 15 =
    // 189 pixels.
    const QByteArray metafile = "{\\rtf1 {\\pict\\emfblip\\picw5000\\pich2500\\picwgoal2835\\pichgoal1417 0100}"
                                " Harbour Traders\\par}";
    struct Case
    {
        QByteArray rtf;
        int placeholders;
        int floating;
        double width; // format pixels
        const char* blip; // what the picture is written as
    };
    const Case cases[] = {{floating, 0, 1, 96, "\\pngblip"}, {metafile, 1, 0, 189, "\\emfblip"}};
    for (const Case& c : cases) {
        RichDocument doc;
        RtfReadNotes notes;
        ASSERT_TRUE(ReadRtf(c.rtf, doc, nullptr, &notes));
        EXPECT_EQ(notes.placeholders, c.placeholders);
        EXPECT_EQ(notes.floating, c.floating);
        EXPECT_FALSE(notes.message().isEmpty());
        QList<QTextImageFormat> pictures;
        // Looks at the runs of the first paragraph, which is where both files hold their picture
        // and text.
        for (auto it = doc.body()->begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures.append(it.fragment().charFormat().toImageFormat());
        ASSERT_EQ(pictures.size(), 1) << c.rtf.left(40).constData();
        EXPECT_NEAR(pictures[0].width(), c.width, 0.5);
        EXPECT_TRUE(doc.body()->toPlainText().contains(QStringLiteral(" Harbour Traders")));
        // The picture is saved with the document and painted.
        const RichDocument back = readBytes(WriteRtf(doc));
        // This is the second save, made from a document that was itself read from a save. The blip
        // word shows that the metafile was still written as a metafile then, and the floating
        // picture still as PNG.
        EXPECT_TRUE(WriteRtf(back).contains(c.blip));
    }
    // The counterpart: a file with nothing to report must give an empty message, or the user would
    // be warned for nothing.
    RtfReadNotes none;
    RichDocument plain;
    ASSERT_TRUE(ReadRtf("{\\rtf1 text\\par}", plain, nullptr, &none));
    EXPECT_TRUE(none.message().isEmpty());
}

// What a document says, page by page: its paragraphs (tables as rows of
// cells) and its page count, the same after every save and read.
struct Reading
{
    // One entry for a paragraph and one for a table row, with a row written as "[A,B]".
    QStringList text;
    int pages = 0;
    // The defaulted comparison covers both members, so a change in the page count fails a test
    // even when the text is the same.
    friend bool operator==(const Reading&, const Reading&) = default;
};

// gtest finds this function through the namespace of its argument and uses it in failure messages;
// without it a Reading would be printed as raw bytes. It must stay in the same namespace as
// Reading.
void PrintTo(const Reading& r, std::ostream* os)
{
    *os << r.pages << " pages: " << r.text.join(QStringLiteral(" | ")).toStdString();
}

// Walks the root frame, where a step stands either on a child frame or on a paragraph. A table
// gives one line for each row. A child frame of another kind is neither a table nor a valid block,
// so it adds nothing.
Reading readingOf(const RichDocument& doc)
{
    Reading r;
    for (auto it = doc.body()->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
            for (int row = 0; row < t->rows(); ++row) {
                QStringList cells;
                for (int c = 0; c < t->columns(); ++c)
                    cells << cellText(t, row, c);
                r.text << QStringLiteral("[") + cells.join(u',') + QStringLiteral("]");
            }
        } else if (it.currentBlock().isValid()) {
            r.text << it.currentBlock().text();
        }
    }
    // Qt keeps an empty paragraph before a table at the start, and RTF ends
    // with an empty one.
    while (!r.text.isEmpty() && r.text.last().isEmpty())
        r.text.removeLast();
    // Only the two ends are trimmed. An empty paragraph between others stays in the list and would
    // show as a difference.
    while (!r.text.isEmpty() && r.text.first().isEmpty())
        r.text.removeFirst();
    // Pages are counted on the document as it is, not on the trimmed text. That is how a closing
    // page break can give one paragraph and 2 pages.
    r.pages = PageRenderer(doc).pageCount();
    return r;
}

// A table of 3 columns whose per-cent widths put two edges within a few
// twips of each other.
RichDocument narrowPercentTable()
{
    // The column edges fall at 99.6, 99.8 and 100 per cent. On a line of 9000 twips the last two
    // columns would be 18 twips wide each, so a reader that joins edges lying close together could
    // lose B or C.
    RichDocument doc;
    QTextCursor c(doc.body());
    QTextTableFormat tf;
    tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 99.6),
                                  QTextLength(QTextLength::PercentageLength, 0.2),
                                  QTextLength(QTextLength::PercentageLength, 0.2)});
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable* t = c.insertTable(1, 3, tf);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("A"));
    t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("B"));
    t->cellAt(0, 2).firstCursorPosition().insertText(QStringLiteral("C"));
    return doc;
}

// Reading, writing and reading again keep the text, the cells and the
// page count of what was read first; and the first reading is right.
TEST(RtfRoundTrip, TextCellsAndPageCountSurviveSaveAndReload)
{
    // The expected reading is written out by hand and not taken from the first reading, so an
    // error that every round repeats is still found.
    struct Case
    {
        const char* name;
        QByteArray rtf; // empty: the document below
        Reading expected;
    };
    // Worth tracing: \sect without \sectd keeps the section's settings, so Two stays continuous in
    // "One\sect Two" after \sbknone. In the last case Four falls on page 4 and Five on page 5,
    // which are even and odd already, so no blank page is needed and the count is 6. In the case
    // with edges 3000 and 3010, two separate columns would show as extra cells in a row.
    const Case cases[] = {
        {"letter with a page break before its last paragraph",
         "{\\rtf1 Dear Ms Tran,\\par Thank you for your order.\\par \\page P.S. Our new catalogue is enclosed.\\par }",
         {{"Dear Ms Tran,", "Thank you for your order.", "P.S. Our new catalogue is enclosed."}, 2}},
        {"last paragraph that starts a page by its own property",
         "{\\rtf1 Dear Ms Tran,\\par\\pard\\pagebb P.S.\\par }", {{"Dear Ms Tran,", "P.S."}, 2}},
        {"last paragraph on a page of its own, without a closing mark",
         "{\\rtf1 Dear Ms Tran,\\par\\pard\\pagebb P.S.}", {{"Dear Ms Tran,", "P.S."}, 2}},
        {"a page break at the very end keeps its blank page",
         "{\\rtf1 Dear Ms Tran,\\par\\page}", {{"Dear Ms Tran,"}, 2}},
        {"narrow cell", "{\\rtf1 \\trowd\\cellx1000\\cellx1010\\pard\\intbl A\\cell B\\cell\\row\\pard\\par}",
         {{"[A,B]"}, 1}},
        {"cells of one edge",
         "{\\rtf1 \\trowd\\cellx2000\\cellx2000\\cellx1990\\pard\\intbl A\\cell B\\cell C\\cell\\row\\pard\\par}",
         {{"[A,B,C]"}, 1}},
        {"rows whose edges differ a little share their columns",
         "{\\rtf1 \\trowd\\cellx3000\\cellx6000\\pard\\intbl A\\cell B\\cell\\row"
         "\\trowd\\cellx3010\\cellx5990\\pard\\intbl C\\cell D\\cell\\row\\pard\\par}",
         {{"[A,B]", "[C,D]"}, 1}},
        {"3 cells with per-cent widths", QByteArray(), {{"[A,B,C]"}, 1}},
        {"continuous sections run on one page",
         "{\\rtf1\\sectd\\sbknone One\\sect Two\\sect\\sectd\\sbknone Three\\par}", {{"One", "Two", "Three"}, 1}},
        {"sections that start a page, a column, an even or an odd page",
         "{\\rtf1 One\\sect Two\\sect\\sectd\\sbkcol Three\\sect\\sectd\\sbkeven Four\\sect\\sectd\\sbkodd "
         "Five\\sect\\sectd\\sbkpage Six\\par}",
         {{"One", "Two", "Three", "Four", "Five", "Six"}, 6}},
    };
    for (const Case& c : cases) {
        // The per-cent table has no RTF of its own, so its empty byte array selects the document
        // built in code.
        const RichDocument first = c.rtf.isEmpty() ? narrowPercentTable() : readBytes(c.rtf);
        EXPECT_EQ(readingOf(first), c.expected) << c.name;
        RichDocument again = readBytes(WriteRtf(first));
        // Round 1 judges the result of the first save, round 2 the result of a save made from
        // that.
        for (int round = 1; round <= 2; ++round) {
            EXPECT_EQ(readingOf(again), c.expected) << c.name << ", round " << round;
            again = readBytes(WriteRtf(again));
        }
    }
}

// Page numbers that other word processors put into a page footer count
// the pages, on paper and after a save.
TEST(RtfRoundTrip, PageAndNumPagesFieldsCountThePages)
{
    // The doubled backslash before the star becomes an escaped backslash in the RTF, which the
    // field code then sees as the start of a switch. Both stored results are 1, so a renderer that
    // printed them unchanged would not give "Page 2 of 3".
    const QByteArray rtf = "{\\rtf1{\\footer \\pard\\qr Page {\\field{\\*\\fldinst { PAGE }}{\\fldrslt {1}}} of "
                           "{\\field{\\*\\fldinst {NUMPAGES \\\\* MERGEFORMAT}}{\\fldrslt 1}}\\par}"
                           "One\\page Two\\page Three\\par}";
    const RichDocument first = readBytes(rtf);
    // A document may have no footer, so the pointer is tested before its fields are looked at.
    ASSERT_TRUE(first.footer());
    EXPECT_TRUE(HasPageFields(first.footer()));
    const QByteArray written = WriteRtf(first);
    EXPECT_TRUE(written.contains("{\\field{\\*\\fldinst {"));
    // This cannot be satisfied by the NUMPAGES field, where an S stands between PAGE and the
    // space. The next check also shows that the MERGEFORMAT switch is not written back.
    EXPECT_TRUE(written.contains("PAGE }}{\\fldrslt {"));
    EXPECT_TRUE(written.contains("NUMPAGES }}"));
    QTemporaryDir dir;
    // The null pointer stands for the document read back from the written bytes. It needs the cast
    // because both entries of the list must have the same type.
    for (const RichDocument* doc : {&first, static_cast<const RichDocument*>(nullptr)}) {
        const RichDocument back = doc ? first.clone() : readBytes(written);
        const PageRenderer renderer(back);
        ASSERT_EQ(renderer.pageCount(), 3);
        // Both passes write to the same name, so the second replaces the file of the first.
        const QString pdf = dir.filePath(QStringLiteral("pages.pdf"));
        ASSERT_TRUE(renderer.writePdf(pdf));
        for (int page = 1; page <= 3; ++page)
            EXPECT_TRUE(qmtest::pdfText(pdf, page).contains(QStringLiteral("Page %1 of 3").arg(page)))
                << page << qmtest::pdfText(pdf, page).toStdString();
    }
}

// Goes through all blocks of the document, those inside table cells included, and lists their runs
// in order. A run is a stretch of text in one character format.
QList<QTextFragment> fragmentsOf(const QTextDocument* doc)
{
    QList<QTextFragment> all;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            all.append(it.fragment());
    return all;
}

// Compares the whole run, not a part of it. Text that goes on in the same format belongs to a
// longer run and is not found, so finding it also shows that the format changes at both ends. With
// no match the result is an invalid fragment with an empty format.
QTextFragment fragmentWith(const QTextDocument* doc, const QString& text)
{
    for (const QTextFragment& f : fragmentsOf(doc))
        if (f.text() == text)
            return f;
    return {};
}

// What other word processors write besides the text (metafile pictures,
// section breaks, tab leaders, links and hidden text) is read, kept through
// three saves and reads, and written as it was read.
TEST(RtfRoundTrip, WhatTheFileHoldsBesidesTheTextSurvivesSaveAndReload)
{
    using Check = std::function<void(const RichDocument&, const QByteArray& written, const RtfReadNotes&)>;
    struct Case
    {
        const char* name;
        QByteArray rtf;
        // Runs after each reading, on the document, on the bytes written from it and on that
        // reading's notes. An ASSERT in it leaves the check alone, and the loop over the rounds
        // goes on.
        Check check;
    };
    // The picture words and the data are kept in variables because the checks look for exactly the
    // same words and digits in the written file.
    const QByteArray wmfWords = "\\wmetafile8\\picw2000\\pich1000\\picwgoal1134\\pichgoal567\\picscalex50\\picscaley50";
    const QByteArray wmf = "0100090000031200000000000500000000000300000000";
    const QByteArray emfWords = "\\emfblip\\picw5000\\pich2500\\picwgoal2835\\pichgoal1417";
    const QByteArray emf = "0100000084000000d8010000";
    const Case cases[] = {
        {"a metafile logo keeps its bytes and its words",
         "{\\rtf1 {\\pict" + wmfWords + " " + wmf + "} and {\\*\\shppict{\\pict" + emfWords + "\n" + emf +
             "}}{\\nonshppict{\\pict\\pngblip 00}} Harbour Traders\\par}",
         [&](const RichDocument& doc, const QByteArray& written, const RtfReadNotes& notes) {
             // The two metafiles count. The PNG in \nonshppict is a second copy of the picture
             // before it and is passed over, which is why no \pngblip may be written.
             EXPECT_EQ(notes.placeholders, 2);
             EXPECT_TRUE(notes.message().contains(QStringLiteral("grey box")));
             EXPECT_TRUE(written.contains("{\\pict" + wmfWords + "\n" + wmf + "\n}")) << written.constData();
             EXPECT_TRUE(written.contains("{\\pict" + emfWords + "\n" + emf + "\n}")) << written.constData();
             EXPECT_FALSE(written.contains("\\pngblip"));
             QList<QTextImageFormat> pictures;
             for (const QTextFragment& f : fragmentsOf(doc.body()))
                 if (f.charFormat().isImageFormat())
                     pictures.append(f.charFormat().toImageFormat());
             ASSERT_EQ(pictures.size(), 2);
             // 1134 / 15 = 75.6 pixels, and half of that is 37.8.
             EXPECT_NEAR(pictures[0].width(), 1134 / 15.0 / 2, 0.5); // the goal at 50 %
         }},
        {"section breaks keep their kinds",
         "{\\rtf1\\sectd\\sbknone One\\sect Two\\sect\\sectd\\sbkodd Three\\sect\\sectd Four\\par}",
         [](const RichDocument& doc, const QByteArray& written, const RtfReadNotes&) {
             // The kind of a break is kept on the paragraph that starts the new section, so the
             // first paragraph has none and reads as 0. Two takes over \sbknone, Three has its own
             // kind, and Four is back at the default after \sectd.
             const int kinds[] = {0, int(SectionBreak::Continuous), int(SectionBreak::OddPage), int(SectionBreak::Page)};
             for (int i = 0; i < 4; ++i) {
                 const QTextBlockFormat f = doc.body()->findBlockByNumber(i).blockFormat();
                 EXPECT_EQ(f.intProperty(RichProperty::SectionBreak), kinds[i]) << i;
                 // A continuous section must not force a page, while the odd-page and the plain
                 // page break must; hence the page break starts at index 2.
                 EXPECT_EQ(bool(f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore), i >= 2) << i;
             }
             EXPECT_TRUE(written.contains("One}\\sect\\sectd\\sbknone\n")) << written.constData();
             EXPECT_TRUE(written.contains("Two}\\sect\\sectd\\sbkodd\n"));
             EXPECT_TRUE(written.contains("Three}\\sect\\sectd\\sbkpage\n"));
         }},
        {"tab leaders of every kind",
         "{\\rtf1\\pard\\tldot\\tqr\\tx2000\\tlhyph\\tx3000\\tlul\\tx4000\\tlth\\tx5000\\tleq\\tx6000"
         "\\tlmdot\\tx7000\\tx8000 a\\tab b\\tab c\\tab d\\tab e\\tab f\\tab g\\tab h\\par}",
         [](const RichDocument& doc, const QByteArray& written, const RtfReadNotes&) {
             // A leader word counts for the next \tx alone, so the stop at 8000, with no word
             // before it, has no leader.
             const QTextBlockFormat f = doc.body()->begin().blockFormat();
             const TabLeader leaders[] = {TabLeader::Dots,      TabLeader::Hyphens, TabLeader::Underline,
                                          TabLeader::ThickLine, TabLeader::Equals,  TabLeader::MiddleDots,
                                          TabLeader::None};
             // The stops lie 1000 twips apart from 2000 on. They are looked up by position in
             // pixels, so the test converts with the same function before asking.
             for (int i = 0; i < 7; ++i)
                 EXPECT_EQ(TabLeaderAt(f, TwipsToPixels(2000 + 1000 * i)), leaders[i]) << i;
             EXPECT_TRUE(written.contains("\\tldot\\tqr\\tx2000\\tlhyph\\tx3000\\tlul\\tx4000\\tlth\\tx5000"
                                          "\\tleq\\tx6000\\tlmdot\\tx7000\\tx8000"))
                 << written.constData();
         }},
        {"links keep their targets",
         "{\\rtf1 Pay at {\\field{\\*\\fldinst {HYPERLINK \"https://pay.example.com/?n=1\" \\\\o \"Pay\"}}"
         "{\\fldrslt {\\ul pay.example.com}}} or see {\\field{\\*\\fldinst HYPERLINK \\\\l \"terms\"}"
         "{\\fldrslt our terms}}.\\par}",
         [](const RichDocument& doc, const QByteArray& written, const RtfReadNotes& notes) {
             EXPECT_EQ(notes.linksLost, 0);
             // The text holds what the fields show; the targets are not part of it and are checked
             // through the character formats.
             EXPECT_EQ(doc.body()->begin().text(), QStringLiteral("Pay at pay.example.com or see our terms."));
             const QTextCharFormat pay = fragmentWith(doc.body(), QStringLiteral("pay.example.com")).charFormat();
             EXPECT_TRUE(pay.isAnchor());
             EXPECT_EQ(pay.anchorHref(), QStringLiteral("https://pay.example.com/?n=1"));
             EXPECT_TRUE(pay.fontUnderline());
             // A target given with the \l switch is a place inside the document. It is held as an
             // address starting with # and must be written as \l again, not as an ordinary
             // address.
             EXPECT_EQ(fragmentWith(doc.body(), QStringLiteral("our terms")).charFormat().anchorHref(),
                       QStringLiteral("#terms"));
             EXPECT_FALSE(fragmentWith(doc.body(), QStringLiteral(" or see ")).charFormat().isAnchor());
             // The target is followed at once by the end of the field code, so the tip given with
             // \o is not carried over.
             EXPECT_TRUE(written.contains("{\\field{\\*\\fldinst {HYPERLINK \"https://pay.example.com/?n=1\" }}"
                                          "{\\fldrslt {"))
                 << written.constData();
             EXPECT_TRUE(written.contains("HYPERLINK \\\\l \"terms\" }}"));
         }},
        {"hidden text is kept, marked hidden", "{\\rtf1 Total{\\v  net of GST} due\\par}",
         [](const RichDocument& doc, const QByteArray& written, const RtfReadNotes&) {
             // Of the two spaces after \v, the first ends the control word and the second is text.
             // That is why the hidden run starts with a space and Total is not joined to net.
             EXPECT_EQ(doc.body()->begin().text(), QStringLiteral("Total net of GST due"));
             EXPECT_TRUE(
                 fragmentWith(doc.body(), QStringLiteral(" net of GST")).charFormat().boolProperty(RichProperty::Hidden));
             EXPECT_FALSE(fragmentWith(doc.body(), QStringLiteral(" due")).charFormat().boolProperty(RichProperty::Hidden));
             EXPECT_TRUE(written.contains("\\v  net of GST}")) << written.constData();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray rtf = c.rtf;
        QByteArray previous;
        // Round 0 reads the case as another program wrote it; the later rounds read what was
        // written the round before. Document and notes are new in each round, so counts do not add
        // up across rounds.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            RichDocument doc;
            RtfReadNotes notes;
            ASSERT_TRUE(ReadRtf(rtf, doc, nullptr, &notes));
            const QByteArray written = WriteRtf(doc);
            c.check(doc, written, notes);
            // The first round has nothing to compare with: its input is foreign RTF, which the
            // writer may lay out differently. From then on the bytes must stay the same.
            if (round > 0) {
                EXPECT_EQ(written, previous);
            }
            previous = written;
            rtf = written;
        }
    }
}

// A link over several paragraphs cannot be an anchor of one run: its text
// stays and the user is told.
TEST(RtfReader, ALinkOverSeveralParagraphsIsReported)
{
    RichDocument doc;
    RtfReadNotes notes;
    ASSERT_TRUE(ReadRtf("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://a.example\"}{\\fldrslt one\\par two}}\\par}",
                        doc, nullptr, &notes));
    // The file still reads successfully. The loss is reported through the notes and not as an
    // error, so a caller that ignores them would not learn of it.
    EXPECT_EQ(notes.linksLost, 1);
    EXPECT_TRUE(notes.message().contains(QStringLiteral("not where it leads"))) << notes.message().toStdString();
    EXPECT_TRUE(doc.body()->toPlainText().contains(QStringLiteral("two")));
}

// On paper a link stays a link, hidden text is left out, and continuous
// sections share their page.
TEST(RtfRoundTrip, APdfOfALetterKeepsItsLinkAndLeavesOutHiddenText)
{
    // The second section comes after \sect without \sectd, so it keeps \sbknone and stays on the
    // first page. The hidden run includes the space before it, which leaves "Total due" with a
    // single space on paper.
    const QByteArray rtf = "{\\rtf1\\sectd\\sbknone Dear Ms Tran,\\par Pay at {\\field{\\*\\fldinst HYPERLINK "
                           "\"https://pay.example.com/inv\"}{\\fldrslt pay.example.com}} today.\\par"
                           "\\sect Total{\\v  secret note} due\\par}";
    QTemporaryDir dir;
    const RichDocument first = readBytes(rtf);
    const RichDocument second = readBytes(WriteRtf(first));
    // The same checks run on the document as first read and after a save, so a link or a hidden
    // mark lost by the writer is caught here as well.
    for (const RichDocument* doc : {&first, &second}) {
        const PageRenderer renderer(*doc);
        EXPECT_EQ(renderer.pageCount(), 1);
        const QString pdf = dir.filePath(QStringLiteral("letter.pdf"));
        ASSERT_TRUE(renderer.writePdf(pdf));
        const QString text = qmtest::pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Total due"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("secret")));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The extracted text does not tell where a link leads, so the target is looked for in the
        // raw bytes. This works as long as the PDF holds it uncompressed.
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains("/URI")) << "no link in the PDF";
        EXPECT_TRUE(bytes.contains("pay.example.com/inv"));
    }
}

// The leader of each kind is painted into the space of its tab: there is
// ink between the words only when the stop has a leader.
TEST(PageRenderer, TabLeadersArePaintedInTheSpaceOfTheirTabs)
{
    // The empty word is the control case: with no leader the space must be blank, which also
    // proves that neither the word nor the amount reaches into the measured area.
    const char* words[] = {"", "\\tldot", "\\tlhyph", "\\tlul", "\\tlth", "\\tleq", "\\tlmdot"};
    // The space of the tab on the first line, at 96 dots per inch: from
    // after "Subtotal" (an inch of margin and the word) to before the amount.
    const QRect space(96 + 70, 96, 200, 20);
    for (const char* w : words) {
        // The right-aligned stop at 6000 twips lies 400 pixels from the margin, so the amount ends
        // near x = 496. The measured area ends at x = 365, well to the left of it.
        const RichDocument doc =
            readBytes("{\\rtf1\\pard" + QByteArray(w) + "\\tqr\\tx6000 Subtotal\\tab 1,234.50\\par}");
        const QImage page = PageRenderer(doc).pageImage(0, 96);
        // Counts the pixels darker than grey 160, which leaves out the paper and faint smoothing
        // at the edges. QRect's bottom and right are the last row and column inside, hence <= in
        // both loops.
        int ink = 0;
        for (int y = space.top(); y <= space.bottom(); ++y)
            for (int x = space.left(); x <= space.right(); ++x)
                ink += qGray(page.pixel(x, y)) < 160;
        if (*w) {
            EXPECT_GT(ink, 10) << w;
        } else {
            EXPECT_EQ(ink, 0);
        }
    }
}

// Each row of a table as the cells that start in it, rows by columns
// covered: "1x2 1x1 | 1x1 1x1 1x1".
QString shapeOf(QTextTable* t)
{
    QStringList rows;
    for (int r = 0; r < t->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columns(); ++c) {
            // For a merged cell, cellAt returns the same cell at every position it covers.
            // Counting it just where its own row and column match lists it once, at its top left
            // corner. A row covered wholly from above gives an empty entry.
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                cells << QStringLiteral("%1x%2").arg(cell.rowSpan()).arg(cell.columnSpan());
        }
        rows << cells.join(u' ');
    }
    return rows.join(QStringLiteral(" | "));
}

// The table read from the case's RTF keeps the case's shape, and the
// document its text, through three saves and reopenings.
struct ShapeCase
{
    QByteArray rtf;
    // The shape in the notation of shapeOf; "1x2 | 1x1 1x1" is one cell over two columns above two
    // single cells.
    const char* shape;
};

// Takes text and shape from different sources: the shape must match the case, while the text must
// match the first reading. It returns nothing, so ASSERT may be used, and a missing table ends
// this case while the caller goes on to the next.
void expectShapeKeptThroughSaves(const ShapeCase& k)
{
    RichDocument doc = readBytes(k.rtf);
    const QString text = doc.body()->toPlainText();
    // Round 0 checks the reading of the case itself, before any save; each later round checks the
    // document that the last line of the loop wrote and read back.
    for (int round = 0; round <= 2; ++round) {
        QTextTable* table = tableAt(doc.body(), 0);
        ASSERT_TRUE(table) << k.rtf.constData() << ", round " << round;
        EXPECT_EQ(shapeOf(table).toStdString(), k.shape) << k.rtf.constData() << ", round " << round;
        EXPECT_EQ(doc.body()->toPlainText(), text) << k.rtf.constData() << ", round " << round;
        doc = readBytes(WriteRtf(doc));
    }
}

// A row whose last cell edge lies a twip past an edge of another row, here
// declared after the row's cells or going back from the edge before it,
// keeps that cell to its edge, and saves and reopens to the same table: no
// cell is gained.
TEST(RtfRoundTrip, ARowEndingATwipPastAnotherRowsEdgeKeepsItsShape)
{
    // In the first case the edges 3000 and 3001 make two columns, the second a twip wide. The
    // upper row has one cell ending at 3001, so it covers both: 1x2. Rounding 3001 down to 3000
    // would leave it at 1x1 and add an empty cell beside it.
    const ShapeCase cases[] = {
        {"{\\rtf1 \\trowd A\\cell \\cellx3001\\row \\trowd\\cellx3000\\cellx3001 B\\cell C\\cell\\row}",
         "1x2 | 1x1 1x1"},
        {"{\\rtf1 \\clmgf\\cellx3000 \\cell \\clmrg\\cellx2000\\row \\trowd\\cell }", "1x3 | 1x1 1x1 1x1"},
        {"{\\rtf1 \\itap3 \\clmgf\\cellx3000 \\par \\clmrg\\cellx2000\\row \\cell \\trowd}", "1x3 | 1x1 1x1 1x1"},
        // The merged cell's edge going back makes a column one twip wide.
        {"{\\rtf\\clmgf\\cellx3000\\cell\\clmrg\\cellx\\row\\trowd\\cellx3000\\cell\\cell", "1x2 1x1 | 1x1 1x2"},
    };
    for (const ShapeCase& k : cases)
        expectShapeKeptThroughSaves(k);
}

// A damaged table whose columns run up to the largest number RTF holds
// saves and reopens to the same table: the edges of its last columns stay
// apart in the file, so a cell over several of them ends where it did and
// no row gains an empty cell.
TEST(RtfRoundTrip, ColumnsAtTheLargestEdgeKeepTheirShape)
{
    // In the last case the edges ending in 990, 991 and 992 make three columns. D has the single
    // edge ending in 992 and so covers all three, 1x3. Were two of these edges written as one
    // number, the span would shrink on the next reading.
    const ShapeCase cases[] = {
        // The merged cell's edge goes back from the largest one.
        {"{\\rtf\\itap1 \\clmgf\\cellx11111111111\\par\\row\\cell\\clmrg\\cellx", "1x1 1x1 | 1x2"},
        {"{\\rtf\\itap3 \\clmgf\\cellx11111111111\\par\\row\\cell\\clmrg\\cellx", "1x1 1x1 | 1x2"},
        {"{\\rtf1 \\trowd\\clmgf\\cellx2000000000\\clmrg\\cellx0 A\\cell B\\cell\\row "
         "\\trowd\\cellx2000000000\\cellx2000000001 C\\cell D\\cell\\row}",
         "1x2 | 1x1 1x1"},
        // Columns a twip wide just short of the largest edge.
        {"{\\rtf1 \\trowd\\cellx1999999990\\cellx1999999991\\cellx1999999992 A\\cell B\\cell C\\cell\\row "
         "\\trowd\\cellx1999999992 D\\cell\\row}",
         "1x1 1x1 1x1 | 1x3"},
    };
    for (const ShapeCase& k : cases)
        expectShapeKeptThroughSaves(k);
}

// RTF's \uN takes a signed 16-bit number: characters above U+7FFF are
// written negative.
TEST(RtfWriter, CharactersAboveU7FFFAreWrittenAsSignedNumbers)
{
    RichDocument doc;
    // Mixes characters on both sides of U+7FFF with plain letters, so the signed and the unsigned
    // form appear in the same file.
    const QString text = QString::fromUtf8("한국 ＡＢ 中 end");
    QTextCursor(doc.body()).insertText(text);
    const QByteArray rtf = WriteRtf(doc);
    // 0xD55C is 54620, and 54620 - 65536 = -10916. In the same way 0xFF21 gives 65313 - 65536 =
    // -223, while 0x4E2D is 20013, below 32768, and stays positive. The question mark is what a
    // reader without Unicode shows instead.
    EXPECT_TRUE(rtf.contains("\\u-10916?")) << rtf.constData(); // U+D55C
    EXPECT_TRUE(rtf.contains("\\u-223?"));                      // U+FF21
    EXPECT_TRUE(rtf.contains("\\u20013?"));                     // U+4E2D
    EXPECT_FALSE(rtf.contains("\\u54620"));
    EXPECT_EQ(readBytes(rtf).body()->toPlainText(), text);
}

TEST(RtfCorpus, Windows1252AndUnicodeTextReadsAsTheCharacters)
{
    const RichDocument doc = readFile(QStringLiteral("encodings.rtf"));
    // toPlainText would turn the non-breaking space into an ordinary one, and the check of the
    // Symbols line would fail. The raw text keeps it, but separates paragraphs with U+2029 and not
    // with a line feed.
    const QStringList lines = doc.body()->toRawText().split(QChar::ParagraphSeparator);
    // The lines are reached by index below, so the test has to stop if there are too few.
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], QString::fromUtf8("Windows-1252: café naïve € 5 “quoted” – dash £ 10"));
    EXPECT_EQ(lines[1], QString::fromUtf8("Unicode: €9 αβγ 你好 done"));
    EXPECT_EQ(lines[2], QString::fromUtf8("Surrogates: 😀"));
    EXPECT_EQ(lines[3], QString::fromUtf8("Greek code page: αβγ"));
    EXPECT_EQ(lines[4], QString::fromUtf8("Symbols: —–•‘x’ “y” non\u00A0breaking"));
    EXPECT_EQ(lines[5], QStringLiteral("Escapes: { braces } and \\ backslash"));
    EXPECT_EQ(lines[6], QStringLiteral("Hex escapes of specials: { } \\"));
}

TEST(RtfCorpus, UnknownDestinationsInfoAndFootnotesAreSkipped)
{
    const RichDocument doc = readFile(QStringLiteral("unknown_destinations.rtf"));
    const QString text = doc.body()->toPlainText();
    // Comparing the whole text catches skipped content that leaks in as well as visible content
    // that goes missing. List numbers are expected as ordinary text followed by a tab.
    EXPECT_EQ(text, QStringLiteral("Before marked text\nVisible again\n1.\tFirst point\n2.\tSecond point\n"
                                   "visible words\nAfter the footnote\nEnd\nobject result\nHidden: secretshown\n"));
    // Hidden text is kept to be saved, marked so that it does not print.
    EXPECT_TRUE(fragmentWith(doc.body(), QStringLiteral("secret")).charFormat().boolProperty(RichProperty::Hidden));
    EXPECT_EQ(doc.body()->defaultFont().family(), QStringLiteral("Arial"));
}

TEST(RtfCorpus, WordDocumentKeepsStoriesStylesSpacingAndNestedTables)
{
    const RichDocument doc = readFile(QStringLiteral("word_document.rtf"));
    // Page measures are held in twips: 1800 is 1.25 inches.
    EXPECT_EQ(doc.page.marginTop, 1800);
    EXPECT_EQ(doc.page.headerY, 709);
    EXPECT_TRUE(doc.titlePage);
    // The headers and footers are pointers that may be null, and the checks below go through all
    // three.
    ASSERT_TRUE(doc.header() && doc.footer() && doc.firstFooter());
    EXPECT_TRUE(doc.header()->toPlainText().startsWith(QStringLiteral("Continued \tpage ") +
                                                       QChar(QChar::ObjectReplacementCharacter)));
    EXPECT_TRUE(HasPageFields(doc.header()));
    EXPECT_TRUE(doc.firstFooter()->toPlainText().startsWith(QStringLiteral("First page footer")));
    const QTextBlock heading = doc.body()->begin();
    EXPECT_EQ(StyleNameOf(heading), QStringLiteral("heading 1"));
    const QTextBlock spaced = heading.next();
    EXPECT_EQ(spaced.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    // With proportional height the value is a percentage, so 150 means one and a half lines. The
    // margin is in pixels: 48 is half an inch, or 720 twips.
    EXPECT_DOUBLE_EQ(spaced.blockFormat().lineHeight(), 150);
    EXPECT_DOUBLE_EQ(spaced.blockFormat().leftMargin(), 48);
    QTextTable* outer = tableAt(doc.body(), 0);
    ASSERT_TRUE(outer);
    // The first position in the cell must belong to the outer table itself, not to the table
    // nested in it.
    ASSERT_EQ(outer->cellAt(0, 0).firstCursorPosition().currentTable(), outer);
    // The frames inside a table are its children, so the nested table is found here and not
    // through tableAt.
    const QList<QTextFrame*> inner = outer->childFrames();
    ASSERT_EQ(inner.size(), 1);
    auto* nested = qobject_cast<QTextTable*>(inner.first());
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->columns(), 2);
    EXPECT_EQ(cellText(nested, 0, 1), QStringLiteral("inner B"));
    EXPECT_EQ(cellText(outer, 0, 1), QStringLiteral("Right cell"));
    // Looks for one paragraph that is both marked and has the expected text; a mark on some other
    // paragraph is not enough.
    bool emptyStyled = false;
    for (QTextBlock b = doc.body()->begin(); b.isValid(); b = b.next())
        emptyStyled = emptyStyled || (IsEmptyMarked(b) && b.text().startsWith(QStringLiteral("This paragraph")));
    EXPECT_TRUE(emptyStyled);
}

TEST(RtfWriter, BracesAndBackslashesSurviveARoundTrip)
{
    RichDocument doc;
    QTextCursor c(doc.body());
    // The text looks like RTF at every turn. If the writer left one brace or backslash unescaped,
    // the reader would take it for a group or a control word and the text would come back changed.
    const QString text = QStringLiteral("{\\rtf1 not a header} \\par {\\b not bold} \\\\ }{ \\u8364? end");
    c.insertText(text);
    c.insertBlock();
    // A field name goes through two layers: quotes and backslashes have a meaning in the field
    // code, and braces and backslashes have one in RTF. Name and text are both given such
    // characters, because they are written in different places.
    InsertMergeField(c, QStringLiteral("Odd {name} \\ \"quoted\""), QStringLiteral("own {text} \\"));
    const QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.contains("\\{\\\\rtf1 not a header\\} \\\\par"));
    const RichDocument back = readBytes(rtf);
    EXPECT_EQ(back.body()->begin().text(), text);
    const QList<MergeFieldInfo> fields = MergeFieldsOf(back.body());
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].name, QStringLiteral("Odd {name} \\ \"quoted\""));
    EXPECT_EQ(fields[0].text, QStringLiteral("own {text} \\"));
}

TEST(RtfWriter, WritesStandardFieldsCodePageTextAndOwnDestinations)
{
    RichDocument doc;
    doc.page.marginLeft = 1000;
    QTextCursor c(doc.body());
    c.insertText(QString::fromUtf8("Café € 你 "));
    InsertMergeField(c, QStringLiteral("Customer Name"), QStringLiteral("Customer Name"));
    QTextBlockFormat empty;
    empty.setProperty(RichProperty::StyleName, QStringLiteral("Empty"));
    // The paragraph gets the style through its block format. The text in it is there to show that
    // the mark rests on the style name and not on the paragraph having no text.
    c.insertBlock(empty);
    c.insertText(QStringLiteral("gone"));
    QTextTableFormat tf;
    tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 33.33),
                                  QTextLength(QTextLength::PercentageLength, 66.67)});
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setProperty(RichProperty::KeepTogether, true);
    c.insertTable(1, 2, tf);
    const QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst {"));
    EXPECT_TRUE(rtf.contains("MERGEFIELD \"Customer Name\" }}{\\fldrslt {"));
    EXPECT_TRUE(rtf.contains("Caf\\'e9 \\'80 \\u20320?"));
    EXPECT_TRUE(rtf.contains("{\\s1\\f0\\fs20 Empty;}"));
    EXPECT_TRUE(rtf.contains("\\margl1000"));
    EXPECT_TRUE(rtf.contains("{\\*\\qmkdoc\\qmkver1}"));
    EXPECT_TRUE(rtf.contains("{\\*\\qmktbl\\qmkpct3333\\qmkpct6667\\qmkkeep}"));
    // RTF counts these widths in fiftieths of a per cent: 33.33 * 50 = 1666.5, written as 1667.
    // Read back, that would be 33.34, so the exact share has to come from \qmkpct3333.
    EXPECT_TRUE(rtf.contains("\\clftsWidth2\\clwWidth1667"));
    // Hundredths of a per cent come back exactly through our own words.
    const RichDocument back = readBytes(rtf);
    QTextTable* t = tableAt(back.body(), 0);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->format().columnWidthConstraints()[0].rawValue(), 33.33);
    EXPECT_TRUE(t->format().boolProperty(RichProperty::KeepTogether));
    EXPECT_TRUE(IsEmptyMarked(back.body()->findBlockByNumber(1)));
}

TEST(RtfReader, RefusesTextThatIsNoRtfAndReadsADamagedTail)
{
    RichDocument doc;
    QString error;
    // Refusal is for input that does not start as RTF, empty input included, and it comes with a
    // message. A file that starts properly and then breaks off is read instead.
    EXPECT_FALSE(ReadRtf("Just some text", doc, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadRtf(QByteArray(), doc, &error));
    // Two groups are still open when the bytes end. The text read up to there is kept, the
    // unfinished italic words included.
    ASSERT_TRUE(ReadRtf("{\\rtf1\\ansi {\\b bold} and then the file ends {\\i in the mid", doc, &error));
    EXPECT_EQ(doc.body()->toPlainText(), QStringLiteral("bold and then the file ends in the mid"));
    RichDocument missing;
    EXPECT_FALSE(ReadRtfFile(QStringLiteral("/nonexistent/file.rtf"), missing, &error));
}

TEST(RtfWriter, FileIsReplacedOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("style.hyt"));
    RichDocument doc;
    QTextCursor(doc.body()).insertText(QStringLiteral("first"));
    ASSERT_TRUE(WriteRtfFile(name, doc));
    QString error;
    // The folder does not exist, so the write has to fail with a message. The file written before
    // is then read again and must hold its text.
    EXPECT_FALSE(WriteRtfFile(dir.filePath(QStringLiteral("missing/folder/x.hyt")), doc, &error));
    EXPECT_FALSE(error.isEmpty());
    RichDocument back;
    ASSERT_TRUE(ReadRtfFile(name, back));
    EXPECT_EQ(back.body()->toPlainText(), QStringLiteral("first"));
}

// Damaged and hostile input reads as far as it makes sense and never
// brings the reader down.
TEST(RtfReader, SurvivesDamagedAndHostileInput)
{
    // Among the inputs are a \bin count far past the end of the data, hex escapes that are no hex
    // digits, more cells than edges, edges left of the margin, and groups nested 100000 deep. The
    // last case is 20000 backslashes with no closing brace.
    const QByteArray cases[] = {
        "{\\rtf1 \\bin999999 abc}",
        "{\\rtf1 \\u-99999? \\uc99 \\'zz \\'4 end}",
        "{\\rtf1 }}}}} text after the end}",
        "{\\rtf1 \\cell\\row\\nestcell\\nestrow\\intbl\\itap99 x\\cell}",
        "{\\rtf1 \\trowd\\cellx-5\\cellx-5\\cellx999999999\\intbl a\\cell b\\cell c\\cell d\\cell\\row}",
        "{\\rtf1 {\\field{\\*\\fldinst MERGEFIELD}{\\fldrslt}}{\\field}{\\*\\fldinst x}}",
        "{\\rtf1 {\\pict\\pngblip 89504e47zz}{\\pict\\jpegblip\\bin5 \\xff}}",
        "{\\rtf1 \\fs-20\\f99999\\cf77\\li-99999999\\sl-0 x\\par}",
        QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + " shallow}",
        QByteArray("{\\rtf1 ") + QByteArray(20000, '\\'),
    };
    for (const QByteArray& rtf : cases) {
        RichDocument doc;
        QString error;
        // Damage inside the file is no reason to refuse it, so reading must report success for
        // every case.
        EXPECT_TRUE(ReadRtf(rtf, doc, &error)) << rtf.left(60).constData();
        // What was made of the damaged input must itself be a sound document: it is written, read
        // again with the same text, and laid out on at least one page.
        const RichDocument again = readBytes(WriteRtf(doc));
        EXPECT_EQ(again.body()->toPlainText(), doc.body()->toPlainText()) << rtf.left(60).constData();
        EXPECT_GE(PageRenderer(doc).pageCount(), 1);
    }
    RichDocument deep;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') +
                            " shallow}",
                        deep));
    // Text nested too deep is left out, but the closing braces must still be counted. If the
    // reader lost track of them, the text after the groups would be lost as well.
    EXPECT_EQ(deep.body()->toPlainText(), QStringLiteral(" shallow"));
}

// Letters are put one after another into one document, each on a new page.
TEST(RichDocument, AppendedDocumentsStartOnNewPagesWithTheirPictures)
{
    const RichDocument pictures = readFile(QStringLiteral("pictures.rtf"));
    const RichDocument tables = readFile(QStringLiteral("tables.rtf"));
    RichDocument all;
    // The last argument asks for a new page. The first document goes into an empty one and gets no
    // break, so three documents make two breaks.
    AppendDocument(all, tables, true);
    AppendDocument(all, pictures, true);
    AppendDocument(all, tables, true);
    // The joined document takes its page measures from the document that was appended first.
    EXPECT_EQ(all.page, tables.page);
    // Two tables from each copy of the tables file; the pictures file adds none.
    EXPECT_EQ(all.body()->rootFrame()->childFrames().size(), 4);
    int breaks = 0;
    for (QTextBlock b = all.body()->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            ++breaks;
    EXPECT_EQ(breaks, 2);
    const RichDocument back = readBytes(WriteRtf(all));
    // Pictures are resources of their own document. Finding one after a save, a reading and
    // another save shows that AppendDocument took the bytes along and not just the name.
    EXPECT_TRUE(WriteRtf(back).contains("\\pngblip"));
    EXPECT_TRUE(back.body()->toPlainText().startsWith(QStringLiteral("Items table with a header row:")));
}

// Other texts (letters) fill their fields through a callback; fields it does
// not know stay as they are.
TEST(MergeFieldObject, ReplacingFieldsKeepsTheUnknownOnes)
{
    RichDocument doc;
    QTextCursor c(doc.body());
    c.insertText(QStringLiteral("Dear "));
    InsertMergeField(c, QStringLiteral("Customer_Salutation"), QStringLiteral("Customer_Salutation"));
    c.insertText(QStringLiteral(", "));
    InsertMergeField(c, QStringLiteral("Unknown_Field"), QStringLiteral("Unknown_Field"));
    c.insertBlock();
    InsertMergeField(c, QStringLiteral("Customer_Mailing_Address"), QStringLiteral("Customer_Mailing_Address"));
    // The callback is asked about a field and returns its new text, or nullopt to leave the field
    // as it is. An empty string would be a value, not a refusal. The result counts the fields
    // replaced, here 2 of 3.
    const int replaced = ReplaceMergeFields(doc.body(), [](const MergeFieldInfo& f) -> std::optional<QString> {
        if (f.name == QLatin1String("Customer_Salutation"))
            return QStringLiteral("Ms Tran");
        if (f.name == QLatin1String("Customer_Mailing_Address"))
            return QStringLiteral("22 Mews Road\nFremantle WA 6160");
        return std::nullopt;
    });
    EXPECT_EQ(replaced, 2);
    const QList<MergeFieldInfo> left = MergeFieldsOf(doc.body());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].name, QStringLiteral("Unknown_Field"));
    // The line feed in the value becomes a line separator, so the address stays in one paragraph
    // and keeps its format and spacing.
    EXPECT_EQ(doc.body()->findBlockByNumber(1).text(),
              QStringLiteral("22 Mews Road") + QChar::LineSeparator + QStringLiteral("Fremantle WA 6160"));
}

} // namespace
