// The report exports: CSV by RFC 4180, the workbook read back from its sheet
// XML, and the PDF through pdftotext.
#include "common/pdf_tools.h"
#include "output/reports/customer_reports.h"
#include "output/reports/report.h"
#include "output/reports/report_export.h"
#include "platform/system_info.h"
#include "common/qt_print.h"
#include "common/whole_file_fault.h"
#include "output/report_fixture.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cerrno>

#include <clocale>
#include <cstdio>
#include <string>

namespace qm::test {

namespace {

// A report of every column kind, with texts that need quoting.
struct EveryKind : TReport
{
    // The whole report is built in the constructor, so a test can export the object as soon as it
    // exists. The Put calls have to follow the order of the AddColumn calls, one value per column,
    // with EndLine closing each row.
    explicit EveryKind(const ReportContext& c) : TReport(c, QStringLiteral("Every Kind & Sort"), 0)
    {
        // The blanks around this text and the quotes and ampersand inside it are there on purpose:
        // the exports are expected to drop the outer blanks, double the quotes in CSV and escape
        // the markup characters in XML.
        AddHeader(QStringLiteral("  Goods & \"services\"  "), rsCentre);
        AddColumn(ckText, QStringLiteral("Name"), 1.5, false, false, true);
        AddColumn(ckText, QStringLiteral("Date"), 0.75, false, false, true)->SetDates(true);
        AddColumn(ckMoney, QStringLiteral("Amount"), 1.0, true, false, true);
        AddColumn(ckInteger, QStringLiteral("Count"), 0.75, true, false, true);
        AddColumn(ckNumber, QStringLiteral("Number"), 0.75, false, false, true);
        AddColumn(ckQuantity, QStringLiteral("Qty"), 0.75, true, false, true);
        PrintPageHeading();
        // Amounts go in as whole cents and quantities as ten-thousandths, so -123456 is exported
        // as -1234.56 and 25000 as 2.5. The comma and the quotes in the name would split the CSV
        // field if it were not quoted.
        PutString(QStringLiteral("Smith, \"Jo\" & Co"));
        PutDate(d24(5, 3));
        PutMoney(true, -123456);
        PutInteger(1234567);
        PutInteger(1001);
        PutQuantity(true, 25000);
        EndLine();
        // The two exports treat this text differently. CSV trims just the ends and keeps the blank
        // line and the indent of the second line, while the workbook reduces it to "two" and
        // "lines" on consecutive lines.
        PutString(QStringLiteral("  two\r\n\r\n  lines  \r\n"));
        // Zero stands for no date and leaves the field empty, whereas the zero count two calls
        // further on is a real value and is exported as 0.
        PutDate(0);
        PutMoney(true, 5);
        PutInteger(0);
        PutInteger(7);
        PutQuantity(true, 30000);
        EndLine();
        // The totals belong to the printed report. The expected CSV ends with the second record,
        // so a total row that slipped into the export would make the comparison fail.
        PrintGrandTotals();
    }
};

// One cell as the sheet XML has it, kept as raw text so that a test can tell a missing type from a
// wrong one and can choose itself how to parse the value.
struct Cell
{
    QString type;  // the "t" attribute: empty for a number
    QString style; // the "s" attribute
    QString value; // <v> or the inline string
};

// The cells of the first sheet by reference ("A1"), read with unzip.
QMap<QString, Cell> sheetCells(const QString& file)
{
    // With -p, unzip writes the member to standard output and no temporary file is needed. If
    // unzip cannot run or the member is not there, the output is empty, the reader stops with an
    // error, and the map comes back empty, so lookups in the tests yield empty cells.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    unzip.waitForFinished();
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    QMap<QString, Cell> cells;
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            // The entry is made at the start tag, before any value is read. A cell that has a
            // style but no content is therefore in the map too, and a test for a missing key
            // proves that the sheet has no such cell element at all.
            cells[ref] = {xml.attributes().value(QLatin1String("t")).toString(),
                          xml.attributes().value(QLatin1String("s")).toString(), QString()};
        } else if (xml.isStartElement() && (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t"))) {
            // The text is appended to the cell whose start tag came last, because one cell can
            // hold its string in several pieces.
            cells[ref].value += xml.readElementText();
        }
    }
    return cells;
}

// Gives one member of the archive as raw text, for checks on the exact spelling in the XML that a
// parsed cell would hide. The result is empty when unzip fails.
QString unzipText(const QString& file, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

} // namespace

struct ExportTest : ::testing::Test
{
    // Each test gets a fixture object of its own, so files and changed records of one test are not
    // seen by the next.
    OutputFixture f;
    QString file(const QString& name) const { return f.dir.filePath(name); }
};

TEST_F(ExportTest, CsvQuotesTextsAndWritesNumbersInTheCLocale)
{
    // The German default is in force while the report is built and while it is exported. Any step
    // that formatted through the default locale would write 1.234.567 or -1234,56, and the decimal
    // comma would even split the field in two.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EveryKind r(f.context());
    const QString name = file(QStringLiteral("every.csv"));
    ASSERT_TRUE(r.ExportCsv(name));
    // The default locale belongs to the whole process, so it is put back ahead of the comparison
    // and of the tests that run later.
    QLocale::setDefault(QLocale::c());
    // Texts and dates are quoted and numbers stand bare. The empty date leaves nothing between its
    // commas, not even a pair of quotes. 5 cents become 0.05, and the quantity 30000 becomes 3
    // without trailing zeros.
    EXPECT_EQ(QString::fromUtf8(readAll(name)),
              QStringLiteral("\"Harbour Supplies Pty Ltd\"\r\n"
                             "\"Every Kind & Sort\"\r\n"
                             "\"Goods & \"\"services\"\"\"\r\n"
                             "\"Name\",\"Date\",\"Amount\",\"Count\",\"Number\",\"Qty\"\r\n"
                             "\"Smith, \"\"Jo\"\" & Co\",\"05/03/24\",-1234.56,1234567,1001,2.5\r\n"
                             "\"two\r\n\r\n  lines\",,0.05,0,7,3\r\n"));
}

TEST_F(ExportTest, AReportWithoutColumnsGivesAnEmptyFile)
{
    TReport r(f.context(), QStringLiteral("Empty"), 0);
    const QString name = file(QStringLiteral("empty.csv"));
    // The export counts as successful although there is nothing to list. Even the company name and
    // the title, which open the other CSV files, are left out.
    ASSERT_TRUE(r.ExportCsv(name));
    EXPECT_TRUE(readAll(name).isEmpty());
}

TEST_F(ExportTest, TheWorkbookHoldsNumbersAsNumbersAndDatesAsDates)
{
    EveryKind r(f.context());
    const QString name = file(QStringLiteral("every.xlsx"));
    QString error;
    ASSERT_TRUE(r.ExportXls(name, &error)) << error.toStdString();
    const QMap<QString, Cell> cells = sheetCells(name);
    // Header lines, captions, then the rows from row 5.
    EXPECT_EQ(cells.value("A1").value, "Harbour Supplies Pty Ltd");
    EXPECT_EQ(cells.value("A3").value, "Goods & \"services\"");
    EXPECT_EQ(cells.value("C4").value, "Amount");
    EXPECT_EQ(cells.value("A5").value, "Smith, \"Jo\" & Co");
    // A text cell must name its type, and a number is recognised by having none. This check and
    // the ones in the loop below are the two halves of that rule.
    EXPECT_FALSE(cells.value("A5").type.isEmpty());
    // Values are compared as doubles, so the workbook may spell a number in another way as long as
    // it means the same. The reference goes into the message because the loop would otherwise not
    // tell which cell failed.
    for (const auto& [ref, number] : {std::pair{"C5", "-1234.56"}, std::pair{"D5", "1234567"},
                                      std::pair{"E5", "1001"}, std::pair{"F5", "2.5"}, std::pair{"F6", "3"},
                                      std::pair{"C6", "0.05"}}) {
        EXPECT_TRUE(cells.value(QLatin1String(ref)).type.isEmpty()) << ref;
        EXPECT_EQ(cells.value(QLatin1String(ref)).value.toDouble(), QString::fromLatin1(number).toDouble()) << ref;
    }
    // 5 March 2024 is day 45356 of Excel's calendar, shown as dd/mm/yy.
    EXPECT_TRUE(cells.value("B5").type.isEmpty());
    // 1 January 2024 is day 45292; 31 days of January, 29 of February and 4 of March bring it to
    // 45356.
    EXPECT_EQ(cells.value("B5").value.toDouble(), 45356);
    EXPECT_TRUE(unzipText(name, QStringLiteral("xl/styles.xml")).contains(QStringLiteral("formatCode=\"dd/mm/yy\"")));
    // An empty date stays empty; a text of several lines loses its blank ones.
    EXPECT_FALSE(cells.contains("B6"));
    EXPECT_EQ(cells.value("A6").value, "two\nlines");
}

// Qt hands the C library the user's locale, and the workbook writer formats
// its numbers through the C library: a German user's "1234,56" is no number
// in a workbook. The writer keeps its numbers right by itself, also where
// nothing put the C library's numbers back to the point before.
TEST_F(ExportTest, TheWorkbookWritesNumbersWithAPointForAGermanUser)
{
    // The name is copied into a string because the pointer setlocale returns may refer to storage
    // that the next setlocale call overwrites, and it is needed again to restore the locale.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A null result means that the locale is not installed and that nothing was changed, so the
    // test can stop here without restoring anything.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        // Under CTest every shard of this program has the German locale at hand.
        ASSERT_FALSE(qEnvironmentVariableIsSet("LOCPATH")) << "the German locale was not compiled";
        GTEST_SKIP() << "no German locale installed (CTest compiles one)";
    }
    // This proves that the C library really formats with a comma now. Without it the test could
    // pass under a locale that has the right name but uses the decimal point.
    char german[32];
    std::snprintf(german, sizeof german, "%.1f", 2.5);
    ASSERT_STREQ(german, "2,5") << "the C library's numbers are German here";
    EveryKind r(f.context());
    const QString name = file(QStringLiteral("german.xlsx"));
    // The result is kept and asserted after the locale is restored, because a failing ASSERT
    // returns at once and would leave later tests with German numbers.
    const bool written = r.ExportXls(name);
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_TRUE(written);
    const QString sheet = unzipText(name, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>-1234.56</v>"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>2.5</v>"))) << sheet.toStdString();
    // The column widths are searched as well as the cell values, since they are fractional numbers
    // in the same XML and a comma there spoils the sheet just as much.
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("<v>-?[0-9]+,[0-9]+</v>|width=\"[0-9]+,"))))
        << sheet.toStdString();
}

TEST_F(ExportTest, ThePdfKeepsItsTextAndItsPages)
{
    TRptAgedBalances r(f.context(), d24(31, 3));
    const QString name = file(QStringLiteral("aged.pdf"));
    ASSERT_TRUE(r.ExportPdf(name));
    const QString text = test::pdfText(name, true);
    // The "Printed on" line can be compared with a fixed text because the fixture sets the time of
    // printing; the clock of the machine must not reach the report.
    for (const char* expected : {"Harbour Supplies Pty Ltd", "Customers - Aged Balances", "As at 31 Mar 2024",
                                 "Acme Pty Ltd", "1,400.00", "(30.00)", "$1,568.00", "$1,100.00",
                                 "Printed on 02 Apr 2024 at 02:05 PM", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(test::pdfInfoPages(name), 1);

    TReport many(f.context(), QStringLiteral("Many"), 0);
    many.AddColumn(ckText, QStringLiteral("Row"), 1.0, false, false, true);
    many.PrintPageHeading();
    for (int i = 0; i < 200; ++i) {
        many.PutString(QString::number(i));
        many.EndLine();
    }
    const QString manyName = file(QStringLiteral("many.pdf"));
    ASSERT_TRUE(many.ExportPdf(manyName));
    // The page count is compared with the report's own count and not with a fixed number, so a
    // change of font or margins does not break the test.
    EXPECT_EQ(test::pdfInfoPages(manyName), many.Pages().pageCount());
    // A single arg call fills both places marked %1. With four pages this looks for "Page 4 of 4",
    // the footer of the last page.
    EXPECT_TRUE(test::pdfText(manyName, true).contains(QStringLiteral("Page %1 of %1").arg(many.Pages().pageCount())));
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft)
{
    EveryKind r(f.context());
    // The folder is not created, so each of the three exports fails when it tries to write. The
    // message must contain the full path, extension included.
    const QString missing = file(QStringLiteral("no such folder/report"));
    for (const QString& ext : {QStringLiteral(".csv"), QStringLiteral(".xlsx"), QStringLiteral(".pdf")}) {
        QString error;
        const bool written = ext == ".csv"    ? r.ExportCsv(missing + ext, &error)
                             : ext == ".xlsx" ? r.ExportXls(missing + ext, &error)
                                              : r.ExportPdf(missing + ext, &error);
        EXPECT_FALSE(written) << ext.toStdString();
        EXPECT_TRUE(error.contains(missing + ext)) << error.toStdString();
    }
    // A successful export replaces an older file of the name, and leaves
    // no file of its own beside it.
    const QString name = file(QStringLiteral("replace.xlsx"));
    writeFile(name, "old");
    ASSERT_TRUE(r.ExportXls(name));
    EXPECT_NE(readAll(name), QByteArray("old"));
    // Hidden files have to be listed too, or a leftover whose name begins with a dot would go
    // unnoticed.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("part")), QStringList());
}

// A disk that fills up or fails to flush while an export is written leaves
// the earlier export whole, and the message gives the system's reason.
TEST_F(ExportTest, AFailingDiskKeepsTheOldExportAndGivesTheReason)
{
    EveryKind r(f.context());
    // Each format is run against each of these faults, six failing exports in all. The reason is
    // the system's own text for the error number.
    struct Case { WholeFileStep step; int error; const char* reason; };
    const Case cases[] = {
        {WholeFileStep::Write, ENOSPC, "No space left on device"},
        {WholeFileStep::Flush, EIO, "Input/output error"},
    };
    for (const QString& ext : {QStringLiteral(".csv"), QStringLiteral(".xlsx"), QStringLiteral(".pdf")}) {
        const QString name = file(QStringLiteral("kept") + ext);
        writeFile(name, "old export");
        // The listing is taken anew for each format, after the old file is written, because the
        // files kept by the formats before it are still in the folder.
        const QStringList before = QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const Case& c : cases) {
            // The fault is tied to this object and so to one round of the loop; the next round
            // sets its own step and error.
            const test::WholeFileFaultScope fault(c.step, c.error);
            QString error;
            const bool written = ext == ".csv"    ? r.ExportCsv(name, &error)
                                 : ext == ".xlsx" ? r.ExportXls(name, &error)
                                                  : r.ExportPdf(name, &error);
            EXPECT_FALSE(written) << ext.toStdString();
            EXPECT_TRUE(error.contains(name)) << error.toStdString();
            EXPECT_TRUE(error.endsWith(QLatin1String(c.reason))) << error.toStdString();
            EXPECT_EQ(readAll(name), QByteArray("old export")) << ext.toStdString();
            EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden), before) << ext.toStdString();
        }
    }
}

TEST_F(ExportTest, TheCustomerListExportsOneRecordPerCustomerWithItsNameWhole)
{
    const QString longName = QStringLiteral("Harbourside Commercial Refrigeration and Air Services Ltd");
    // The name has to be changed before the report is built, since the constructor already fills
    // the column lines that are checked below.
    f.system.Customers().FindByLRN(1)->Rec.Name.assign(longName.toLatin1());
    TRptDetails r(f.context(), true);
    // Printed, the name wraps over two lines of its column.
    const QStringList printed = r.WrapText(longName, r.Column(1).Width);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(r.Column(1).Strings().mid(0, 2), printed);

    const QString csvName = file(QStringLiteral("customers.csv"));
    ASSERT_TRUE(r.ExportCsv(csvName));
    // Two title records and the captions come first, so mid(3) leaves just the customers.
    const QList<QStringList> records = ReadCsv(csvName).mid(3);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(0).value(0), "ACME");
    // The wrapped name must come out as one line again. The first line break in the field is the
    // one between name and address: CRLF in CSV, a bare line feed in the workbook.
    EXPECT_TRUE(records.at(0).value(1).startsWith(longName + QStringLiteral("\r\nPO Box 1")));
    EXPECT_EQ(records.at(0).value(3), "Pays late");
    EXPECT_EQ(records.at(1).value(0), "BETA");

    const QString xlsxName = file(QStringLiteral("customers.xlsx"));
    ASSERT_TRUE(r.ExportXls(xlsxName));
    const QMap<QString, Cell> cells = sheetCells(xlsxName);
    // Two title rows, the captions, then one row per customer.
    EXPECT_EQ(cells.value("A4").value, "ACME");
    EXPECT_TRUE(cells.value("B4").value.startsWith(longName + QStringLiteral("\nPO Box 1"))) << cells.value("B4").value.toStdString();
    EXPECT_EQ(cells.value("A5").value, "BETA");
    EXPECT_EQ(cells.value("A6").value, "ZED");
    EXPECT_FALSE(cells.contains("A7"));
}

TEST_F(ExportTest, TheDetailedAgedBalancesExportOnlyDocumentsWithTypedCells)
{
    // ZED has an opening balance (a row without a document number) and no
    // other row, so it also gets a printed name row.
    Customer_Rec& zed = f.system.Customers().FindByLRN(5)->Rec;
    zed.Opening_Balance_Date = d(1, 12, 2023);
    zed.Opening_Balance = 5000;
    zed.Opening_Minus_1_Balance = 5000;
    TRptDetailedAgedBalances r(f.context(), d24(31, 3));
    // Six records are exported but seven rows are printed: the extra one is the name row of ZED,
    // which must stay out of both files.
    ASSERT_EQ(r.RecordCount(), 6);
    EXPECT_EQ(r.RowCount(), 7);

    const QString csvName = file(QStringLiteral("aged.csv"));
    ASSERT_TRUE(r.ExportCsv(csvName));
    const QList<QStringList> records = ReadCsv(csvName).mid(4);
    EXPECT_EQ(records.last(), (QStringList{"ZED - Zed \"Quoted\" Ltd", "", "Open. Bal.", "01/12/23", "", "", "", "50.00"}));
    // A missing document number and a zero amount are written as empty fields, not as 0 or 0.00.
    // Each record also carries the customer's code and name, so it can be sorted or filtered by
    // itself.
    for (const QStringList& record : records) {
        EXPECT_NE(record.value(1), "0");
        EXPECT_FALSE(record.contains(QStringLiteral("0.00")));
        EXPECT_TRUE(record.value(0).contains(QStringLiteral(" - "))) << record.join(',').toStdString();
    }

    const QString xlsxName = file(QStringLiteral("aged.xlsx"));
    ASSERT_TRUE(r.ExportXls(xlsxName));
    const QMap<QString, Cell> cells = sheetCells(xlsxName);
    // Three title rows and the captions; the records in rows 5 to 10.
    EXPECT_EQ(cells.value("A5").value, "ACME - Acme Pty Ltd");
    EXPECT_EQ(cells.value("B5").value.toDouble(), 1001);
    EXPECT_TRUE(cells.value("B5").type.isEmpty());
    EXPECT_EQ(cells.value("G5").value.toDouble(), 1100);
    // An amount of zero gets no cell at all, just like the missing document number in B10.
    EXPECT_FALSE(cells.contains("E5"));
    EXPECT_EQ(cells.value("A10").value, "ZED - Zed \"Quoted\" Ltd");
    EXPECT_FALSE(cells.contains("B10"));
    EXPECT_EQ(cells.value("D10").value.toDouble(), 45261); // 1 December 2023
    EXPECT_EQ(cells.value("H10").value.toDouble(), 50);
    EXPECT_FALSE(cells.contains("A11"));
}

TEST(ExportTexts, CsvFieldsAndBlankLines)
{
    EXPECT_EQ(CsvField(QStringLiteral("a \"b\", c")), "\"a \"\"b\"\", c\"");
    // A line feed, a CRLF pair and a lone carriage return each count as one line break and come
    // out as CRLF. The pair must not turn into two breaks.
    EXPECT_EQ(CsvField(QStringLiteral("one\ntwo\r\nthree\rfour")), "\"one\r\ntwo\r\nthree\r\nfour\"");
    // Each line is trimmed, lines left empty are dropped, and the rest is joined with line feeds.
    // The blanks before "b" go as well, unlike in CSV, which keeps an inner indent.
    EXPECT_EQ(TrimBlankLines(QStringLiteral("  a \r\n\r\n b\n\n")), "a\nb");
}

} // namespace qm::test
