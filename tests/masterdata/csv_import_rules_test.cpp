/*
 * Checks the rules behind the CSV import without a dialog, in the order in which a file passes
 * through them: bytes become text, text becomes records, records become fields, and fields become
 * codes, amounts, dates and addresses. Whole files are then parsed into a CsvImportPreview, and
 * the confirmation and refusal texts are made from such previews. The single rules are tables of
 * input and expected result run through one loop. The parse tests need a test::ImportCompany,
 * since whether a row adds or updates, and which tax and chart codes are known, depends on the
 * company's records.
 */
#include "csv_import_fixture.h"

#include "masterdata/csv_import_rules.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::d;

// Asks for a fixed number of fields whatever the line holds. Reading past the end gives empty
// text, so a short line is padded: "a,b,c" read as four fields gives a, b, c and an empty one.
QStringList importFieldsOf(const QString& line, int count)
{
    CsvLineReader reader(line);
    QStringList fields;
    for (int i = 0; i < count; ++i)
        fields << reader.NextField();
    return fields;
}

TEST(CsvImportReader, FieldsQuotesAndTheirEdges)
{
    // Blanks and tabs before a field are dropped but those after it stay, so "  b  " is read as "b
    // ". Single quotes enclose a field as double quotes do. Blanks between a closing quote and the
    // comma are skipped, so that "a" followed by a blank and a comma is just a.
    const struct
    {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"a,b,c", {"a", "b", "c", ""}},
        {"  a,  b  ,c", {"a", "b  ", "c", ""}},
        {"\"Smith, John\",x", {"Smith, John", "x", "", ""}},
        {"'O,Neil',x", {"O,Neil", "x", "", ""}},
        // A spreadsheet doubles the quotes inside a quoted field.
        {"\"Gull's \"\"Best\"\" Fish\",2", {"Gull's \"Best\" Fish", "2", "", ""}},
        {"\"\",b", {"", "b", "", ""}},
        {"\"\"\"quoted\"\"\"", {"\"quoted\"", "", "", ""}},
        // Without its closing quote a field is the rest of the line.
        {"a,\"open, still,here", {"a", "\"open, still,here", "", ""}},
        {"\"a\" ,b", {"a", "b", "", ""}},
        {"a,,c,", {"a", "", "c", ""}},
        {"\ta\t,b", {"a\t", "b", "", ""}},
    };
    // The input is printed on failure, because the line number of the check is the same for all
    // the cases.
    for (const auto& c : cases)
        EXPECT_EQ(importFieldsOf(QString::fromUtf8(c.line), 4), c.fields) << c.line;

    CsvLineReader reader(QStringLiteral("abcdefgh,x"));
    bool cut = false;
    // The limit cuts the text, not the reading: the rest of the field is passed over. "abcdefgh"
    // gives "abcde", and the next call starts at x, not at f.
    EXPECT_EQ(reader.NextField(5, &cut), QStringLiteral("abcde"));
    EXPECT_TRUE(cut);
    EXPECT_EQ(reader.NextField(5, &cut), QStringLiteral("x"));
    // The flag was true from the call before, so this shows that the reader also clears it. A
    // caller can use one variable for a whole line.
    EXPECT_FALSE(cut);
    // The last field takes the reader past the end of the line.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.NextField(), QString());
}

TEST(CsvImportReader, TextIsUtf8WithAWindows1252Fallback)
{
    // The literals are split because a hex escape in C++ takes in all the hex digits that follow
    // it. Written in one piece, the C, a and f of "Caf" would become part of the escape before
    // them. The byte order mark itself does not reach the text.
    EXPECT_EQ(DecodeImportText(QByteArray("\xEF\xBB\xBF" "Caf\xC3\xA9")), QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(DecodeImportText(QByteArray("Caf\xC3\xA9")), QStringLiteral("Caf\u00E9"));
    // Not UTF-8: the code page of older spreadsheets.
    EXPECT_EQ(DecodeImportText(QByteArray("Caf\xE9 \x80" "5")), QStringLiteral("Caf\u00E9 \u20AC5"));
}

// Each record with the file line it starts on: "3:text", "+" after the line
// when line breaks inside quotes became blanks.
QStringList importRecordsOf(const QString& text)
{
    QStringList records;
    for (const CsvImportLine& l : SplitImportLines(text))
        records << QStringLiteral("%1:%2%3").arg(l.line).arg(l.text, l.joined ? QStringLiteral("+") : QString());
    return records;
}

// The line number is that of the file, not a count of records, since it is what the user is shown
// when a line is left out or has a warning.
TEST(CsvImportReader, RecordsSplitOnlyOutsideQuotes)
{
    const struct
    {
        const char* text;
        QStringList records;
    } cases[] = {
        {"a\r\nb\nc\rd\r\n", {"1:a", "2:b", "3:c", "4:d"}},
        {"a\r\n\r\nb", {"1:a", "2:", "3:b"}},
        // A cell of two lines, as a spreadsheet saves it; the next record
        // keeps its own line of the file.
        {"TOWER,\"Level 2\r\nTower A\",x\r\nNEXT", {"1:TOWER,\"Level 2 Tower A\",x+", "3:NEXT"}},
        {"A,\"1\n2\n3\",\"4\r5\"\nB", {"1:A,\"1 2 3\",\"4 5\"+", "5:B"}},
        {"A,\"say \"\"hi\"\"\nthere\"\nB", {"1:A,\"say \"\"hi\"\" there\"+", "3:B"}},
        // A quote inside a field, or a single quote, holds no line together.
        {"O\"Neil,x\ny\"z", {"1:O\"Neil,x", "2:y\"z"}},
        {"'a,\"b',c\nd\"", {"1:'a,\"b',c", "2:d\""}},
        {"'open\nB", {"1:'open", "2:B"}},
        // A double quote never closed keeps to its line.
        {"NUT,\"open\nCAFE,x\n", {"1:NUT,\"open", "2:CAFE,x"}},
        // ...nor one that meets the quote of a later field.
        {"NUT,\"open\nCAFE,\"Cafe\",4\n", {"1:NUT,\"open", "2:CAFE,\"Cafe\",4"}},
        {"A,\"two\nlines\" \nB", {"1:A,\"two lines\" +", "3:B"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(importRecordsOf(QString::fromUtf8(c.text)), c.records) << c.text;
}

TEST(CsvImportRules, CodesAreCleanedAndCut)
{
    // Unusable characters are removed first and the length is cut afterwards: "xy/z*1234567"
    // becomes XYZ1234567 and then XYZ12345. Cutting first would leave fewer characters than the
    // limit allows. Customer and item codes end at 8 characters and also lose blanks and slashes.
    const struct
    {
        const char* field;
        CsvImportType type;
        const char* code;
        // True when a character was removed or cut off. Upper case and blanks at the end do not
        // count, so "acme" is no change, while "ABCDEFGH/" is one although its eight characters
        // all survive.
        bool changed;
    } cases[] = {
        {"xy/z*1234567", itCustomers, "XYZ12345", true},
        {"acme", itCustomers, "ACME", false},
        {"ACME ", itCustomers, "ACME", false},
        {"CASH SALE", itCustomers, "CASHSALE", true},
        {"cash/sale", itItems, "CASHSALE", true},
        {"a<b>c?d|e:f\"g\\h", itItems, "ABCDEFGH", true},
        {"ABCDEFGH", itItems, "ABCDEFGH", false},
        {"ABCDEFGHI", itItems, "ABCDEFGH", true},
        {"ABCDEFGH/", itItems, "ABCDEFGH", true},
        {"***", itItems, "", true},
        // Chart codes keep blanks and slashes and run to 20 characters.
        {"4-1100 / A\\B", itChart, "4-1100 / A\\B", false},
        {"income:4000", itChart, "INCOME4000", true},
        {"12345678901234567890123", itChart, "12345678901234567890", true},
    };
    for (const auto& c : cases) {
        const CleanedCode cleaned = CleanImportCode(QString::fromUtf8(c.field), c.type);
        EXPECT_EQ(cleaned.code, QString::fromUtf8(c.code)) << c.field;
        EXPECT_EQ(cleaned.changed, c.changed) << c.field;
    }
}

// Reading a number takes two steps: CleanImportNumber strips currency signs and thousands commas
// or refuses with a reason, then DecimalTextToCents converts what is left. The cleaned text keeps
// its digits as written, so ".50" gains no zero in front.
TEST(CsvImportRules, NumbersAreReadExactlyOrRefused)
{
    // Commas are accepted just where they part groups of three: "1,250.005" passes, "1,2345" and
    // "1234,567" do not. Brackets mean a negative amount, so a minus inside them is refused.
    // Halves round away from zero: 12.345 gives 1235 and -12.345 gives -1235. The case 0.004999995
    // gives 1 cent although it lies just under half a cent, so rounding its exact value once would
    // break it.
    const struct
    {
        const char* field;
        const char* number; // empty: refused
        // Can be empty for a text that passed the cleaning: "1e" is let through by the first step
        // and fails in the second, so a caller has to look at both results.
        std::optional<Money> cents;
    } cases[] = {
        {"12.50", "12.50", 1250},
        {"  7 ", "7", 700},
        {"$12.50", "12.50", 1250},
        {"\u00a312.50", "12.50", 1250},
        {"\u20ac 12.50", "12.50", 1250},
        {"1,250.005", "1250.005", 125001},
        {"-9,999,999.99", "-9999999.99", -999999999},
        {"10,000,000", "10000000", 1000000000},
        {"(40.00)", "-40.00", -4000},
        {"($1,000.00)", "-1000.00", -100000},
        {"-$40", "-40", -4000},
        {"$-40", "-40", -4000},
        {"+5", "5", 500},
        {"1.25E3", "1.25E3", 125000},
        {"2.5e-1", "2.5e-1", 25},
        {".50", ".50", 50},
        {"$.5", ".5", 50},
        {"12.345", "12.345", 1235},
        {"-12.345", "-12.345", -1235},
        {"0.004999995", "0.004999995", 1},
        {"1e", "1e", std::nullopt},
        {"12,50", "", std::nullopt},
        {"1 234,50", "", std::nullopt},
        {"1 234.50", "", std::nullopt},
        {"1,2345", "", std::nullopt},
        {"1234,567", "", std::nullopt},
        {",500", "", std::nullopt},
        {"1.234,50", "", std::nullopt},
        {"\"1,250.00\"", "", std::nullopt},
        {"12 each", "", std::nullopt},
        {"USD 12", "", std::nullopt},
        {"40.00-", "", std::nullopt},
        {"(-40)", "", std::nullopt},
        {"(40", "", std::nullopt},
        {"40)", "", std::nullopt},
        {"1-2", "", std::nullopt},
        {"1.2.3", "", std::nullopt},
        {"abc", "", std::nullopt},
        {"-", "", std::nullopt},
        {"$", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const CleanedNumber cleaned = CleanImportNumber(QString::fromUtf8(c.field));
        EXPECT_EQ(cleaned.text, QString::fromUtf8(c.number)) << c.field;
        // The first character of the expected text is zero just when that text is empty. A reason
        // therefore has to be given exactly when no number is.
        EXPECT_EQ(cleaned.refusal.isEmpty(), *c.number != 0) << c.field;
        if (*c.number)
            EXPECT_EQ(DecimalTextToCents(cleaned.text), c.cents) << c.field;
    }
    EXPECT_EQ(CleanImportNumber(QStringLiteral("12,50")).refusal,
              QStringLiteral("\"12,50\" has a decimal comma; amounts are written with a decimal point"));
    // This field has both a blank and a decimal comma; the blank is the one reported.
    EXPECT_EQ(CleanImportNumber(QStringLiteral("1 234,50")).refusal,
              QStringLiteral("\"1 234,50\" has a blank inside the number"));
    // Far beyond any amount: held where every limit refuses it.
    EXPECT_GE(*DecimalTextToCents(u"123456789012345678901234567890"), ImportAmountLimit);
    EXPECT_LE(*DecimalTextToCents(u"-1e400"), -ImportAmountLimit);
    // Too small to show in cents is not an error: the result is a zero, not an empty value.
    EXPECT_EQ(*DecimalTextToCents(u"1e-400"), 0);
    EXPECT_EQ(ImportAmountText(125000), QStringLiteral("1250.00"));
    // The whole part of this amount is 0 and carries no sign, so the minus has to come from the
    // amount itself.
    EXPECT_EQ(ImportAmountText(-5), QStringLiteral("-0.05"));
    EXPECT_EQ(ImportAmountText(-999999999), QStringLiteral("-9999999.99"));
}

TEST(CsvImportRules, OpeningDates)
{
    // The day comes before the month, so 05/03/09 is 5 March, unless a four-digit year leads.
    // Month names may be short or full and in either case. Two-digit years up to 69 belong to the
    // 2000s and those from 70 to the 1900s: 69 gives 2069, while 70 gives 1970, which is then
    // refused as out of range.
    const struct
    {
        const char* text;
        ImportDateStatus status;
        Date date;
    } cases[] = {
        {"5 Mar 2009", ImportDateStatus::Valid, d(5, 3, 2009)},
        {"05/03/09", ImportDateStatus::Valid, d(5, 3, 2009)},
        {"5-May-2009", ImportDateStatus::Valid, d(5, 5, 2009)},
        {"2009-03-05", ImportDateStatus::Valid, d(5, 3, 2009)},
        {"2009-Mar-05", ImportDateStatus::Valid, d(5, 3, 2009)},
        {"1 january 2010", ImportDateStatus::Valid, d(1, 1, 2010)},
        {"1 JUNE 10", ImportDateStatus::Valid, d(1, 6, 2010)},
        {"1 Jul 10", ImportDateStatus::Valid, d(1, 7, 2010)},
        {"30 APRIL 10", ImportDateStatus::Valid, d(30, 4, 2010)},
        {"30 Aug 10", ImportDateStatus::Valid, d(30, 8, 2010)},
        {"1 Feb 2010", ImportDateStatus::Valid, d(1, 2, 2010)},
        {"1 Sept 2010", ImportDateStatus::Valid, d(1, 9, 2010)},
        {"1 Oct 2010", ImportDateStatus::Valid, d(1, 10, 2010)},
        {"1 Nov 2010", ImportDateStatus::Valid, d(1, 11, 2010)},
        {"24 Dec 2010", ImportDateStatus::Valid, d(24, 12, 2010)},
        {"29/02/2008", ImportDateStatus::Valid, d(29, 2, 2008)},
        {"1/1/69", ImportDateStatus::Valid, d(1, 1, 2069)},
        {"", ImportDateStatus::Empty, 0},
        {"   ", ImportDateStatus::Empty, 0},
        {"31/13/2009", ImportDateStatus::Invalid, 0},
        {"31/02/2009", ImportDateStatus::Invalid, 0},
        {"29/02/2009", ImportDateStatus::Invalid, 0},
        {"0/3/2009", ImportDateStatus::Invalid, 0},
        // Outside the dates the data file holds (two-digit 70 to 99 fall in
        // the 1900s).
        {"31/12/1999", ImportDateStatus::Invalid, 0},
        {"1/1/99", ImportDateStatus::Invalid, 0},
        // The window's first year stays in its own century: 70 is 1970, not 2070.
        {"1/1/70", ImportDateStatus::Invalid, 0},
        {"1/1/0", ImportDateStatus::Valid, d(1, 1, 2000)},
        {"2/12/2999", ImportDateStatus::Invalid, 0},
        {"5/3", ImportDateStatus::Invalid, 0},
        {"n/a", ImportDateStatus::Invalid, 0},
        {"123/4/2009", ImportDateStatus::Invalid, 0},
        {"20090305", ImportDateStatus::Invalid, 0},
    };
    for (const auto& c : cases) {
        // A start value that no case expects. It shows that the function writes the date even when
        // it refuses the text: empty and invalid input must leave 0, not what the caller had
        // there.
        Date date = -7;
        EXPECT_EQ(ParseOpeningDate(QString::fromUtf8(c.text), date), c.status) << c.text;
        EXPECT_EQ(date, c.date) << c.text;
    }
}

TEST(CsvImportRules, EmailAddresses)
{
    for (const char* good : {"a@b.c", "first.last+tag@example.com.au", "o'neil@x.ie", "{x}~y@z.org"})
        EXPECT_TRUE(IsImportEmailValid(QString::fromUtf8(good))) << good;
    // Empty text is not a valid address either, yet the parse tests below expect no warning for a
    // customer without one. Empty cells are thus kept apart from bad ones outside this function.
    for (const char* bad : {"bad@address", "no.at.sign", "two@@x.com", "a@b@c.com", "sp ace@x.com", "a@b,c.com",
                            "caf\xC3\xA9@x.com", ""})
        EXPECT_FALSE(IsImportEmailValid(QString::fromUtf8(bad))) << bad;
}

TEST(CsvImportParse, AustralianCustomerFile)
{
    test::ImportCompany co;
    const CsvImportPreview p = co.parse(itCustomers, QString::fromUtf8(test::australianCustomers()));
    ASSERT_EQ(p.rows.size(), 3);
    EXPECT_EQ(p.titles.size(), 27);
    EXPECT_EQ(p.titles.at(18), QStringLiteral("ABN"));
    EXPECT_EQ(p.titles.at(23), QStringLiteral("Opening Balance Aged 1"));
    EXPECT_EQ(p.adds, 2);
    EXPECT_EQ(p.updates, 1);
    // Four warnings on the XYZ12345 row and one for each of the two lines left out. The first two
    // rows add none.
    EXPECT_EQ(p.warnings, 6);

    const CsvImportRow& acme = p.rows.at(0);
    EXPECT_EQ(acme.code, QStringLiteral("ACME"));
    EXPECT_TRUE(acme.update);
    // "$1,250.00" is read as written, without a word.
    EXPECT_TRUE(acme.warnings.isEmpty());
    EXPECT_EQ(acme.texts[ctName], QStringLiteral("Acme Hardware Pty Ltd"));
    EXPECT_EQ(acme.texts[ctMailing2], QStringLiteral("Fremantle, WA 6160"));
    EXPECT_EQ(acme.texts[ctSurname], QStringLiteral("Nguyen"));
    EXPECT_EQ(acme.texts[ctMobile], QStringLiteral("0412 555 010"));
    EXPECT_EQ(acme.texts[ctEmail], QStringLiteral("accounts@acme.com.au"));
    EXPECT_EQ(acme.texts[ctWebsite], QStringLiteral("www.acme.com.au"));
    EXPECT_EQ(acme.texts[ctABN], QStringLiteral("51 824 753 556"));
    EXPECT_EQ(acme.texts[ctAccount], QStringLiteral("123-456 7890"));
    EXPECT_EQ(acme.openingDate, d(5, 3, 2009));
    // Amounts are in cents, so $1,250.00 is 125000. The array is ordered by age, Aged 1 first.
    EXPECT_EQ(acme.aged, (std::array<Money, 4>{125000, 30000, 0, 0}));
    // Cells and titles go in pairs, one cell to a title. Asserted first because the next checks
    // index into the list: 22 is the opening date and 23 to 26 are the aged amounts.
    ASSERT_EQ(acme.cells.size(), p.titles.size());
    // Cells show what was understood, not what was typed: the date in the program's form and the
    // amount without sign or comma.
    EXPECT_EQ(acme.cells.at(22), QStringLiteral("05/Mar/2009"));
    EXPECT_EQ(acme.cells.at(23), QStringLiteral("1250.00"));

    const CsvImportRow& gull = p.rows.at(1);
    EXPECT_FALSE(gull.update);
    EXPECT_EQ(gull.texts[ctName], QStringLiteral("Gull's \"Best\" Fish"));
    EXPECT_EQ(gull.texts[ctMailing1], QStringLiteral("12 Wharf St"));
    // The second GULL line is dropped and told with its own line.
    EXPECT_TRUE(gull.warnings.isEmpty());
    ASSERT_EQ(p.leftOut.size(), 2);
    EXPECT_EQ(p.leftOut.at(0).line, 5);
    EXPECT_EQ(p.leftOut.at(0).reason, QStringLiteral("The cash-sale customer is the program's own: the line is left out"));
    EXPECT_EQ(p.leftOut.at(1).line, 6);
    EXPECT_EQ(p.leftOut.at(1).reason, QStringLiteral("Duplicate code of line 3: the line is left out"));
    EXPECT_EQ(gull.openingDate, 0);

    const CsvImportRow& xyz = p.rows.at(2);
    EXPECT_EQ(xyz.code, QStringLiteral("XYZ12345"));
    EXPECT_EQ(xyz.warnings, (QStringList{QStringLiteral("Code changed"), QStringLiteral("EMail rejected"),
                                         QStringLiteral("ABN rejected"),
                                         QStringLiteral("Not a valid opening balance date, amounts skipped")}));
    // A rejected value is dropped rather than kept with a warning, so the import has nothing wrong
    // to store. The amounts go with the date, as a balance cannot be aged without one, and their
    // cells are blank too.
    EXPECT_TRUE(xyz.texts[ctEmail].isEmpty());
    EXPECT_TRUE(xyz.texts[ctABN].isEmpty());
    EXPECT_EQ(xyz.openingDate, 0);
    EXPECT_EQ(xyz.aged, (std::array<Money, 4>{}));
    EXPECT_TRUE(xyz.cells.at(23).isEmpty());
}

TEST(CsvImportParse, NewZealandCustomersHaveNoAbnColumn)
{
    // Country 1 has no ABN column: there are 26 titles instead of 27, and the fields after that
    // place move up by one. The texts are indexed by constants, so ctBank still finds the bank and
    // ctABN is simply empty.
    test::ImportCompany co(1);
    const CsvImportPreview p = co.parse(itCustomers, QString::fromUtf8(test::newZealandCustomers()));
    EXPECT_EQ(p.titles.size(), 26);
    EXPECT_FALSE(p.titles.contains(QStringLiteral("ABN")));
    ASSERT_EQ(p.rows.size(), 1);
    const CsvImportRow& kiwi = p.rows.at(0);
    EXPECT_TRUE(kiwi.warnings.isEmpty()) << kiwi.warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kiwi.texts[ctPhone], QStringLiteral("03 548 1234"));
    EXPECT_EQ(kiwi.texts[ctWebsite], QStringLiteral("kiwi.co.nz"));
    EXPECT_EQ(kiwi.texts[ctBank], QStringLiteral("ASB"));
    EXPECT_EQ(kiwi.texts[ctBranch], QStringLiteral("Nelson"));
    EXPECT_EQ(kiwi.texts[ctAccount], QStringLiteral("12-3456-0123456-00"));
    EXPECT_TRUE(kiwi.texts[ctABN].isEmpty());
    EXPECT_EQ(kiwi.openingDate, d(5, 3, 2009));
    EXPECT_EQ(kiwi.aged, (std::array<Money, 4>{10000, 5000, 2500, 1000}));
}

TEST(CsvImportParse, CustomerHeadersBlankNamesLimitsAndAmounts)
{
    test::ImportCompany co;
    // The numbers are columns of the customer file: 0 is the code, 1 the name, 19 the bank, 22 the
    // opening date and 23 to 26 the aged amounts.
    const auto line = [](std::initializer_list<std::pair<int, QString>> cells) { return test::customerLine(cells); };
    const QString file = QStringLiteral("\"Code\",\"Name\"\n"
                                        ",No code\n"
                                        "***,Nothing left of the code\n"
                                        "CASHSALE,Counter\n"
                                        "cash/sale,Counter\n"
                                        "NEWONE,\n")
                         + line({{0, "BETA"},
                                 {22, "1/7/2023"},
                                 {23, "9999999.99"},
                                 {24, "-9999999.99"},
                                 {25, "10000000"},
                                 {26, "-10000000"}})
                         + line({{0, "LONG"}, {1, QString(70, QLatin1Char('n'))}, {19, QString(25, QLatin1Char('b'))}})
                         + line({{0, "AMTS"}, {1, "Amounts"}, {22, "2009-03-05"}, {23, "abc"}, {24, "$5"}});
    const CsvImportPreview p = co.parse(itCustomers, file);
    // Nine lines give four rows. The header is skipped, and the lines without a code, with "***"
    // and with the cash-sale code drop out. The check for the cash-sale code has to follow the
    // cleaning, or "cash/sale" would slip through as a customer.
    ASSERT_EQ(p.rows.size(), 4);

    // A new customer without a name takes its code; an existing one keeps its name.
    EXPECT_EQ(p.rows.at(0).texts[ctName], QStringLiteral("NEWONE"));
    EXPECT_EQ(p.rows.at(0).warnings, QStringList{QStringLiteral("Name was blank")});
    const CsvImportRow& beta = p.rows.at(1);
    EXPECT_TRUE(beta.update);
    EXPECT_TRUE(beta.texts[ctName].isEmpty());
    // 9999999.99 is the largest amount taken, with either sign; 10000000 is over it. An amount out
    // of range becomes 0 and the others of the row stay, here 999999999 and -999999999 cents.
    EXPECT_EQ(beta.warnings, (QStringList{QStringLiteral("Aged 3 too high"), QStringLiteral("Aged 4 too low")}));
    EXPECT_EQ(beta.aged, (std::array<Money, 4>{999999999, -999999999, 0, 0}));

    const CsvImportRow& lng = p.rows.at(2);
    // 70 characters are cut to the 60 of a name and 25 to the 20 of a bank, each with its own
    // warning.
    EXPECT_EQ(lng.texts[ctName].size(), 60);
    EXPECT_EQ(lng.texts[ctBank].size(), 20);
    EXPECT_EQ(lng.warnings, (QStringList{QStringLiteral("Name truncated"), QStringLiteral("Bank truncated")}));

    const CsvImportRow& amts = p.rows.at(3);
    EXPECT_EQ(amts.openingDate, d(5, 3, 2009));
    EXPECT_EQ(amts.warnings,
              QStringList{QStringLiteral("Opening Balance Aged 1 rejected: \"abc\" is not an amount")});
    // One unreadable amount costs only itself: Aged 1 is 0 while the $5 of Aged 2 still arrives as
    // 500.
    EXPECT_EQ(amts.aged, (std::array<Money, 4>{0, 500, 0, 0}));
}

TEST(CsvImportParse, ItemsWithoutAChart)
{
    test::ImportCompany co;
    const QString file = QStringLiteral("Item,Description,Price,Unit,Tax\n"
                                        "bolt-10,\"Bolt, 10 mm\",$12.50,each,g\n"
                                        "WIDGET,,,,\n"
                                        "NUT,,-5,box of 100,X\n"
                                        "WASHER,Washer,\"10,000,000\",,FF\n"
                                        "PIPE,Pipe,9999999.99,m,F\n"
                                        "SVC,Service,nine,,\n");
    const CsvImportPreview p = co.parse(itItems, file);
    // The titles are not in the order of the file: the chart code is shown second but is the last
    // field of a line. That is why the price is cell 3 and the tax category cell 5, although they
    // are the third and fifth fields.
    EXPECT_EQ(p.titles, (QStringList{"Code", "Chart Code", "Description", "Price", "Unit of sale", "GST category"}));
    ASSERT_EQ(p.rows.size(), 6);
    EXPECT_EQ(p.adds, 4);
    EXPECT_EQ(p.updates, 2);

    const CsvImportRow& bolt = p.rows.at(0);
    EXPECT_EQ(bolt.code, QStringLiteral("BOLT-10"));
    EXPECT_EQ(bolt.description, QStringLiteral("Bolt, 10 mm"));
    EXPECT_EQ(bolt.price, Money(1250));
    EXPECT_EQ(bolt.cells.at(3), QStringLiteral("12.50"));
    // The file has a small g. It finds the category all the same, and the cell shows the
    // category's own G.
    EXPECT_EQ(bolt.taxCategory, co.gst);
    EXPECT_EQ(bolt.cells.at(5), QStringLiteral("G"));
    EXPECT_TRUE(bolt.warnings.isEmpty());
    // This company has no chart, so the code is not looked for at all. That differs from Unknown,
    // which would stop the import.
    EXPECT_EQ(bolt.chartCodeState, ChartCodeState::NotRead);

    // An existing item with empty cells: nothing to change, no fill-ins.
    const CsvImportRow& widget = p.rows.at(1);
    EXPECT_TRUE(widget.update);
    EXPECT_TRUE(widget.description.isEmpty());
    // Price and category are optional values: empty means that the file says nothing, which a
    // price of 0 could not express.
    EXPECT_FALSE(widget.price);
    EXPECT_FALSE(widget.taxCategory);
    EXPECT_TRUE(widget.warnings.isEmpty());

    const CsvImportRow& nut = p.rows.at(2);
    EXPECT_EQ(nut.description, QStringLiteral("NUT"));
    // A negative price leaves no price rather than 0, and the row itself is still imported.
    EXPECT_FALSE(nut.price);
    // The unit holds five characters, the blank included: "box of 100" becomes "box o".
    EXPECT_EQ(nut.unitOfSale, QStringLiteral("box o"));
    EXPECT_FALSE(nut.taxCategory);
    // Warnings come in the order in which the columns are checked: name, price, unit, tax
    // category. The list is compared as a whole, so the order counts.
    EXPECT_EQ(nut.warnings, (QStringList{QStringLiteral("Name was blank"), QStringLiteral("Negative price"),
                                         QStringLiteral("Unit of sale truncated"),
                                         QStringLiteral("Tax category rejected")}));

    // The file puts this price in quotes because its commas would otherwise split it into three
    // fields. The next row holds the highest price that passes, 9999999.99.
    EXPECT_EQ(p.rows.at(3).warnings, (QStringList{QStringLiteral("Price too high"),
                                                  QStringLiteral("Tax category rejected")}));
    EXPECT_EQ(p.rows.at(4).price, Money(999999999));
    EXPECT_EQ(p.rows.at(4).taxCategory, co.free);
    EXPECT_EQ(p.rows.at(5).warnings, QStringList{QStringLiteral("Price rejected: \"nine\" is not an amount")});
    // Warnings alone do not refuse an item import. The refusals tested below concern chart codes,
    // which do not matter without a chart.
    EXPECT_TRUE(ItemImportRefusal(co.sys.Company(), p).isEmpty());
}

TEST(CsvImportParse, EveryLineThatIsNotImportedAsWrittenIsToldWithItsFileLine)
{
    test::ImportCompany co;
    // Line 1 a header, 3 blank, 4 separators only: nothing to tell.
    const QString file = QStringLiteral("Item,Description,Price,Unit,Tax\n"
                                        "BOLT,Bolt,1.00,each,G\n"
                                        "\n"
                                        ",,,,\n"
                                        ",Washer without a code,0.10,each,G\n"
                                        "***,Stars only,2,,\n"
                                        "NUT,\"Nut, open quote,3,each,G\n"
                                        "CAFE,Caf\u00e9 \U0001F600 \u20ac1,4,,\n");
    const CsvImportPreview p = co.parse(itItems, file);
    ASSERT_EQ(p.rows.size(), 3);
    EXPECT_EQ(p.rows.at(0).line, 2);
    EXPECT_TRUE(p.rows.at(0).warnings.isEmpty());
    ASSERT_EQ(p.leftOut.size(), 2);
    EXPECT_EQ(p.leftOut.at(0).line, 5);
    EXPECT_EQ(p.leftOut.at(0).reason, QStringLiteral("No code: the line is left out"));
    EXPECT_EQ(p.leftOut.at(1).line, 6);
    EXPECT_EQ(p.leftOut.at(1).reason, QStringLiteral("No usable character in the code: the line is left out"));

    const CsvImportRow& nut = p.rows.at(1);
    EXPECT_EQ(nut.line, 7);
    // The unclosed quote stays in the text, and the price, unit and category are swallowed by the
    // description. The one warning says so, instead of a separate complaint for each missing
    // field.
    EXPECT_EQ(nut.description, QStringLiteral("\"Nut, open quote,3,each,G"));
    EXPECT_EQ(nut.warnings,
              QStringList{QStringLiteral("A quote is not closed: the rest of the line became one field")});

    // The euro sign is a character of the company file; the emoji is not,
    // and the preview shows what will be stored.
    const CsvImportRow& cafe = p.rows.at(2);
    EXPECT_EQ(cafe.line, 8);
    // The emoji takes two UTF-16 units in a QString but becomes a single question mark, so
    // characters must be replaced whole, not unit by unit.
    EXPECT_EQ(cafe.description, QStringLiteral("Caf\u00e9 ? \u20ac1"));
    EXPECT_EQ(cafe.warnings, QStringList{QStringLiteral("Characters the company file cannot hold became \"?\"")});
    // One for each of the two lines left out, one for the open quote and one for the replaced
    // character.
    EXPECT_EQ(p.warnings, 4);

    // The text follows the company: without a chart it does not ask for a chart code.
    EXPECT_EQ(
        ImportFileFieldsText(itItems, co.sys.Company()),
        QStringLiteral("Each line of the file: Code, Description, Price, Unit of sale, GST category code"));
}

TEST(CsvImportParse, ItemsWithAChartNeedKnownCodes)
{
    test::ImportCompany co(0, true);
    const CsvImportPreview good = co.parse(itItems, QStringLiteral("BOLT,Bolt,0.45,each,G,4000\n"
                                                                   "SVC,Service,95,hour,G,4100\n"));
    ASSERT_EQ(good.rows.size(), 2);
    EXPECT_EQ(good.rows.at(0).chartCode, QStringLiteral("4000"));
    // The last field of the line ends up in the second cell, next to the item's code.
    EXPECT_EQ(good.rows.at(0).cells.at(1), QStringLiteral("4000"));
    EXPECT_EQ(good.rows.at(0).chartCodeState, ChartCodeState::Known);
    EXPECT_TRUE(ItemImportRefusal(co.sys.Company(), good).isEmpty());

    // This file has both faults, an unknown code in its second row and no code in its third. The
    // first one met decides the message. The file after it has the two rows the other way round
    // and gets the other text.
    const CsvImportPreview unknown = co.parse(itItems, QStringLiteral("BOLT,Bolt,0.45,each,G,4000\n"
                                                                      "NUT,Nut,0.10,each,G,4999\n"
                                                                      "PIN,Pin,0.05,each,G\n"));
    EXPECT_EQ(unknown.rows.at(1).chartCodeState, ChartCodeState::Unknown);
    EXPECT_EQ(ItemImportRefusal(co.sys.Company(), unknown), QStringLiteral("You cannot import items with invalid chart codes"));
    const CsvImportPreview empty = co.parse(itItems, QStringLiteral("PIN,Pin,0.05,each,G\n"
                                                                    "NUT,Nut,0.10,each,G,4999\n"));
    EXPECT_EQ(ItemImportRefusal(co.sys.Company(), empty), QStringLiteral("You cannot import items with empty chart codes"));
    // Codes are compared exactly, as the chart holds them.
    const CsvImportPreview lower = co.parse(itItems, QStringLiteral("BOLT,Bolt,0.45,each,G,4000 \n"));
    EXPECT_EQ(lower.rows.at(0).chartCodeState, ChartCodeState::Unknown);
}

TEST(CsvImportParse, ChartFile)
{
    test::ImportCompany co(0, true);
    const QString file = QStringLiteral("Account Code,Description\n"
                                        "1200,Trade debtors\n"
                                        "4000,\"Sales - goods, retail\",Income\n"
                                        "4-100 / b,\n"
                                        "4000,Again\n"
                                        "%1,Long code\n")
                             .arg(QStringLiteral("5000-EXPENSES-OTHER-X"));
    const CsvImportPreview p = co.parse(itChart, file);
    EXPECT_EQ(p.titles, (QStringList{"Code", "Account", "Description"}));
    ASSERT_EQ(p.rows.size(), 4);
    // Only the sum is checked here: a chart replaces the old one as a whole, so how the rows
    // divide between the two counts does not matter.
    EXPECT_EQ(p.adds + p.updates, 4);
    EXPECT_EQ(p.rows.at(0).accountDescription, QStringLiteral("Trade debtors"));
    EXPECT_TRUE(p.rows.at(0).warnings.isEmpty());
    EXPECT_EQ(p.rows.at(1).accountDescription, QStringLiteral("Sales - goods, retail"));
    // The optional third field is the account and goes into the second cell, in front of the
    // description.
    EXPECT_EQ(p.rows.at(1).cells, (QStringList{"4000", "Income", "Sales - goods, retail"}));
    EXPECT_TRUE(p.rows.at(1).warnings.isEmpty());
    ASSERT_EQ(p.leftOut.size(), 1);
    EXPECT_EQ(p.leftOut.at(0).line, 5);
    EXPECT_EQ(p.leftOut.at(0).reason, QStringLiteral("Duplicate code of line 3: the line is left out"));
    EXPECT_EQ(p.rows.at(2).code, QStringLiteral("4-100 / B"));
    // An empty description takes the cleaned code, so the b is already a capital. The change of
    // case gives no warning of its own.
    EXPECT_EQ(p.rows.at(2).accountDescription, QStringLiteral("4-100 / B"));
    EXPECT_EQ(p.rows.at(2).warnings, QStringList{QStringLiteral("Name was blank")});
    // The code in the file has 21 characters and loses its last one to the limit of 20.
    EXPECT_EQ(p.rows.at(3).code, QStringLiteral("5000-EXPENSES-OTHER-"));
    EXPECT_EQ(p.rows.at(3).warnings, QStringList{QStringLiteral("Code changed")});
    // One for the blank name, one for the shortened code and one for the duplicate line left out.
    EXPECT_EQ(p.warnings, 3);
}

TEST(CsvImportQuestion, TextsOfTheConfirmation)
{
    // Filled by hand, without a file or a company, so that each part of the sentence can be
    // switched on and off through the counts.
    CsvImportPreview p;
    p.type = itCustomers;
    p.adds = 2;
    p.updates = 1;
    p.warnings = 6;
    EXPECT_EQ(ImportQuestion(p, {}), QStringLiteral("You are about to\r\nadd 2 and update 1 customers with 6 warnings."));
    p.type = itItems;
    // Parts with a count of zero disappear from the sentence: no "update 0" and no "with 0
    // warnings".
    p.updates = 0;
    p.warnings = 0;
    EXPECT_EQ(ImportQuestion(p, {}), QStringLiteral("You are about to\r\nadd 2 items."));
    p.adds = 0;
    p.updates = 3;
    EXPECT_EQ(ImportQuestion(p, {}), QStringLiteral("You are about to\r\nupdate 3 items."));

    p.type = itChart;
    // For a chart the number comes from the rows. The counts still say 0 added and 3 updated at
    // this point, yet the text speaks of 12 entries.
    p.rows.resize(12);
    p.warnings = 1;
    EXPECT_EQ(ImportQuestion(p, {QStringLiteral("2200"), QStringLiteral("4100")}),
              QStringLiteral("You are about to\r\nreplace the whole chart of accounts with 12 entries with 1 warnings."
                             "\r\n\r\nThese account codes are in use but are not in the file:\r\n2200, 4100"));
}

TEST(CsvImportQuestion, ChartCodesInUseThatTheFileLacks)
{
    test::ImportCompany co(0, true);
    // The items use 4000 and 4100, the GST category 2200; a quote line 6100.
    auto quote = NewRecord<Quote_Header_Rec>();
    auto line = NewRecord<Quote_Detail_Rec>();
    line->Account_Code.assign("6100");
    // The line is filled before it is moved into the quote, and the quote is complete before it is
    // moved into the system. After each move the local pointer no longer owns anything.
    AddQuoteLine(*quote, std::move(line));
    co.sys.Quotes().Add(std::move(quote));
    const CsvImportPreview p = co.parse(itChart, QStringLiteral("1200,Debtors\n4000,Sales\n"));
    // Codes from items, the tax category and the quote come as one list in ascending order. 4000
    // is in use too but is in the file, so it is not listed; 1200 is in the file and is of no
    // interest here.
    EXPECT_EQ(ChartCodesMissingFromImport(co.sys, p),
              (QStringList{QStringLiteral("2200"), QStringLiteral("4100"), QStringLiteral("6100")}));
}

} // namespace
} // namespace qm
