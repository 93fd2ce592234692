/*
 * Checks the rules behind the item, tax category, payment terms and chart of accounts screens as
 * plain functions, without opening a window. Typed text is turned into scaled whole numbers, the
 * checks return either nothing or the first failing field with its message, and other functions
 * give the captions, questions and button states. Most tests run a table of cases through one
 * function, and a fresh company supplies the records and settings where these are needed. Prices
 * are in cents; rates and discounts are in thousandths of a percent.
 */
#include "masterdata/chart_rules.h"
#include "masterdata/item_rules.h"
#include "masterdata/master_data_rules.h"
#include "masterdata/payment_terms_rules.h"
#include "masterdata/tax_rules.h"
#include "masterdata_company.h"
#include "store/document_rules.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using MasterData = test::MasterDataCompany;

// ParseScaledText gives the typed number times ten to the power of decimals, as a whole number, or
// nothing if the text is no number. ScaledToText goes the other way.
TEST(TypedNumbers, ExactInTheStoredUnit)
{
    struct Case
    {
        const char* text;
        int decimals;
        std::optional<qint64> value;
    };
    // "12.5" with 3 decimals gives 12500; empty text counts as 0. "1.005" with 2 must give 101,
    // though in binary floating point 1.005 * 100 falls just below 100.5 and would round to 100.
    // The last text would fit 64 bits once scaled, so the parser keeps a tighter limit. The pound
    // sign is a literal of its own because a hex escape would otherwise swallow the digit that
    // follows.
    const Case cases[] = {
        {"", 2, 0},
        {"12.5", 3, 12500},
        {"100", 3, 100000},
        {"100.001", 3, 100001},
        {"9999999.99", 2, 999999999},
        {"10,000,000.00", 2, 1000000000},
        {"$1,234.50", 2, 123450},
        {"\xC2\xA3" "7.10", 2, 710},
        {"-0.01", 2, -1},
        {"1.005", 2, 101},   // half a cent away from zero
        {"-1.005", 2, -101},
        {"0.0049", 2, 0},
        {"30", 0, 30},
        {".5", 3, 500},
        {"abc", 2, std::nullopt},
        {".", 2, std::nullopt},
        {"-", 2, std::nullopt},
        {"1.2.3", 2, std::nullopt},
        {"123456789012", 2, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseScaledText(QString::fromUtf8(c.text), c.decimals), c.value) << c.text;

    EXPECT_EQ(ScaledToText(12345, 2), QStringLiteral("123.45"));
    // The whole part of -5 / 100 is 0 and has no sign, so the minus must be written separately
    // from it.
    EXPECT_EQ(ScaledToText(-5, 2), QStringLiteral("-0.05"));
    EXPECT_EQ(ScaledToText(12500, 3), QStringLiteral("12.500"));
    EXPECT_EQ(ScaledToText(30, 0), QStringLiteral("30"));
}

// ScanSelection takes the number of selected rows and a callback that tells whether a row is in
// use. Its state is 0 for none, 1 for one and 2 for several; free says that no row asked about was
// in use.
TEST(SelectionScanRule, StatesAndEarlyStop)
{
    int asked = 0;
    const auto nothingUsed = [&](int) {
        ++asked;
        return false;
    };
    SelectionScan none = ScanSelection(0, nothingUsed);
    EXPECT_EQ(none.state, 0);
    EXPECT_TRUE(none.free);

    SelectionScan one = ScanSelection(1, [](int) { return true; });
    EXPECT_EQ(one.state, 1);
    // With a single row its index is remembered; with several, as below, it is -1.
    EXPECT_EQ(one.remembered, 0);
    EXPECT_FALSE(one.free);

    SelectionScan several = ScanSelection(5, nothingUsed);
    EXPECT_EQ(several.state, 2);
    EXPECT_EQ(several.remembered, -1);
    EXPECT_TRUE(several.free);
    // The counter was not reset after the empty scan, so exactly five also shows that a scan of no
    // rows asks nothing.
    EXPECT_EQ(asked, 5);

    asked = 0;
    // Row 0 is free and row 1 is in use, so the answer is settled after two calls. The state still
    // has to say several, which comes from the count and not from the rows visited.
    const SelectionScan stopped = ScanSelection(1000, [&](int i) {
        ++asked;
        return i == 1;
    });
    EXPECT_EQ(stopped.state, 2);
    EXPECT_FALSE(stopped.free);
    EXPECT_EQ(asked, 2); // the rest is never looked at
}

TEST(ChartRules, ExactLookUp)
{
    MasterData k;
    // "200.000" is there to show that codes are compared as text: "200" has the same numeric value
    // but is another code.
    for (const char* code : {"200.000", "4-1000", "ABC"}) {
        auto a = New_Account_Rec();
        a->Account_Code.setText(QLatin1String(code));
        k.system.Chart().Insert(std::move(a));
    }
    struct Case
    {
        const char* code;
        bool exists;
    };
    // Case and a trailing blank count as differences, and the caption of the code column must not
    // be taken for an account.
    const Case cases[] = {{"4-1000", true}, {"ABC", true}, {"abc", false}, {"200", false}, {"200.000", true},
                          {"", false},      {"Account Code", false}, {"4-1000 ", false}};
    for (const Case& c : cases)
        EXPECT_EQ(AccountCodeExists(k.system.Chart(), QLatin1String(c.code)), c.exists) << c.code;
    // A code longer than the field never matches an account cut to it.
    auto longer = New_Account_Rec();
    // The stored code has 20 letters and the one looked up has the same 20 followed by UV. Cutting
    // the search text before comparing would wrongly find it.
    longer->Account_Code.setText(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    k.system.Chart().Insert(std::move(longer));
    EXPECT_FALSE(AccountCodeExists(k.system.Chart(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUV")));
    // This look-up accepts another case and returns a position in the chart, or -1 if nothing
    // matches, where the exact look-up above refuses "abc".
    EXPECT_EQ(AccountIndexIgnoringCase(k.system.Chart(), QStringLiteral("abc")),
              k.system.Chart().IndexOf(k.system.Chart().FindByCode(QStringLiteral("ABC"))));
    EXPECT_EQ(AccountIndexIgnoringCase(k.system.Chart(), QStringLiteral("XYZ")), -1);
}

// One input with the company settings it is checked under; an empty expected means the input is
// accepted.
struct ItemCase
{
    quint8 country;
    bool chart;
    ItemInput input;
    std::optional<ItemCheck> expected;
};

// CheckItem reports only the first fault, in the order code, price, tax category, chart code.
TEST(ItemRules, ChecksInOrder)
{
    const auto ok = std::optional<ItemCheck>();
    const auto fail = [](ItemField f, const char* m) { return std::optional<ItemCheck>(ItemCheck{f, QString::fromUtf8(m)}); };
    const auto input = [](bool add, const char* code, const char* price, bool taxable, qint32 tax, const char* chart) {
        return ItemInput{add, QLatin1String(code), QLatin1String(price), taxable, tax, QLatin1String(chart)};
    };
    // The second row has a taken code, a negative price and no category, and only the code is
    // reported. The price limit is tested on both sides: 9999999.99 passes and one cent more
    // fails. Country 0 gives $ and GST, country 2 gives the pound sign and VAT. "4-100" is the
    // start of a real account code and must still fail.
    const ItemCase cases[] = {
        {0, false, input(true, "NUT", "1.00", true, 1, ""), ok},
        {0, false, input(true, "BOLT", "-1", true, 0, ""), fail(ItemField::Code, "There is already an item with this code")},
        {0, false, input(false, "BOLT", "1.00", true, 1, ""), ok}, // changing keeps its own code
        {0, false, input(true, "NUT", "-0.01", true, 1, ""), fail(ItemField::UnitPrice, "Please enter a price of $0 or greater")},
        {0, false, input(true, "NUT", "9999999.99", true, 1, ""), ok},
        {0, false, input(true, "NUT", "10000000.00", true, 1, ""),
         fail(ItemField::UnitPrice, "Please enter a price of $9999999.99 or less")},
        {2, false, input(true, "NUT", "10000000.00", true, 1, ""),
         fail(ItemField::UnitPrice, "Please enter a price of \xC2\xA3" "9999999.99 or less")},
        {0, false, input(true, "NUT", "0", true, 0, ""),
         fail(ItemField::TaxCategory, "You must enter a GST category for taxable items")},
        {2, false, input(true, "NUT", "0", true, 0, ""),
         fail(ItemField::TaxCategory, "You must enter a VAT category for taxable items")},
        {0, false, input(true, "NUT", "0", false, 0, ""), ok},
        {0, false, input(true, "NUT", "0", false, 0, "NOWHERE"), ok}, // without the chart it is not tested
        {0, true, input(true, "NUT", "0", false, 0, ""), fail(ItemField::ChartCode, "You must enter a chart of accounts code")},
        {0, true, input(true, "NUT", "0", false, 0, "4-100"),
         fail(ItemField::ChartCode, "You must enter a valid chart of accounts code")},
        {0, true, input(true, "NUT", "0", false, 0, "4-1000"), ok},
    };
    for (const ItemCase& c : cases) {
        // Each case gets a new company, because the country is fixed when it is made and the chart
        // setting differs between cases.
        MasterData k(c.country);
        k.addTax("G", "Goods and services", 10000);
        k.addItem("BOLT", "Hex bolt", 120, 1);
        k.system.Company().Use_Chart_of_Accounts = c.chart;
        auto account = New_Account_Rec();
        account->Account_Code.setText(QStringLiteral("4-1000"));
        // The account is there even when the chart is switched off, so NOWHERE passes because of
        // the setting and not because the chart is empty.
        k.system.Chart().Insert(std::move(account));
        EXPECT_EQ(CheckItem(c.input, k.system.Company(), k.system.Items(), k.system.Chart()), c.expected)
            << c.input.code.toStdString() << " " << c.input.priceText.toStdString();
    }
}

TEST(ItemRules, GridTextsQuestionsAndOrder)
{
    MasterData k;
    const Tax_Rec* g = k.addTax("G", "Goods and services", 10000);
    Item_Rec* bolt = k.addItem("BOLT", "Hex bolt", 123456, g->LRN);
    bolt->Unit_of_Sale.setText(QStringLiteral("EACH"));
    Item_Rec* nut = k.addItem("NUT", "Nut", 5, g->LRN);
    nut->Is_Taxable = false; // a category without the tick shows no code
    // At 150 characters this description is longer than the delete question shows; it is cut to
    // 100 with three dots added.
    k.addItem("WASHER", QByteArray(150, 'w').constData(), 5);

    // The texts are in grid column order: code, price, unit, tax code, chart code, description.
    // The screen relies on these positions, for example column 3 for the tax and 4 for the chart.
    const QStringList row = ItemRowTexts(k.system.Company(), k.system.TaxCategories(), *bolt);
    EXPECT_EQ(row, (QStringList{"BOLT", "$1,234.56", "EACH", "G", "", "Hex bolt"}));
    EXPECT_EQ(ItemRowTexts(k.system.Company(), k.system.TaxCategories(), *nut)[3], QString());
    EXPECT_EQ(ItemColumnHeaders(MasterData(2).system.Company())[3], QStringLiteral("VAT"));
    EXPECT_EQ(TaxCategoryEntryText(*g), QStringLiteral("G   Goods and services"));
    // BOX comes from the item added later but is listed first: the units are sorted, not kept in
    // item order.
    nut->Unit_of_Sale.setText(QStringLiteral("BOX"));
    EXPECT_EQ(UnitsOfSale(k.system.Items()), (QStringList{"BOX", "EACH"}));

    // A single item is named by its description, several by their codes, and the caption then
    // carries the number.
    const DeleteQuestion one = ItemDeleteQuestion({k.system.Items().FindByCode(QStringLiteral("WASHER"))});
    EXPECT_EQ(one.caption, QStringLiteral("Delete item?"));
    EXPECT_EQ(one.text, QStringLiteral("Are you sure you want to delete \"") + QString(100, u'w') + QStringLiteral("...\""));
    EXPECT_EQ(one.confirm, QStringLiteral("Delete Item"));
    const DeleteQuestion two = ItemDeleteQuestion({bolt, nut});
    EXPECT_EQ(two.caption, QStringLiteral("Delete 2 items?"));
    EXPECT_EQ(two.text, QStringLiteral("Are you sure you want to delete items BOLT, NUT?"));
    EXPECT_EQ(two.confirm, QStringLiteral("Delete items"));

    // The three values are those of a SelectionScan: state, remembered row, free. Nothing selected
    // disables the button but keeps the plain caption; only an item in use changes the caption.
    EXPECT_EQ(ItemDeleteAction({0, -1, true}), (ActionState{false, "Delete item(s)"}));
    EXPECT_EQ(ItemDeleteAction({2, -1, true}), (ActionState{true, "Delete item(s)"}));
    EXPECT_EQ(ItemDeleteAction({1, 0, false}), (ActionState{false, "Can't delete item(s) (Active)"}));

    // Prices order by the exact amounts: as single floats these two are equal.
    bolt->Unit_Price = 999999999;
    nut->Unit_Price = 1000000000 - 2;
    // Makes sure the pair really is one that floats cannot tell apart, so that the next two checks
    // mean something.
    EXPECT_EQ(float(bolt->Unit_Price), float(nut->Unit_Price));
    EXPECT_GT(CompareItemsByColumn(k.system.TaxCategories(), *bolt, *nut, 1), 0);
    EXPECT_LT(CompareItemsByColumn(k.system.TaxCategories(), *nut, *bolt, 1), 0);
    nut->Unit_Price = bolt->Unit_Price;
    EXPECT_LT(CompareItemsByColumn(k.system.TaxCategories(), *bolt, *nut, 1), 0); // ties by code
    // Neither item was given a chart code here, so column 4 ties as well and BOLT comes before NUT
    // by code.
    EXPECT_LT(CompareItemsByColumn(k.system.TaxCategories(), *bolt, *nut, 4), 0);
}

// The tax word and the company name are passed in as text, so one set of captions serves both GST
// and VAT companies. The ampersand marks the short-cut letter.
TEST(TaxRules, CaptionsFollowTheTaxWord)
{
    const TaxScreenCaptions gst = TaxScreenCaptionsFor(QStringLiteral("GST"), QStringLiteral("Harbour Tools"));
    EXPECT_EQ(gst.title, QStringLiteral("Harbour Tools - GST Categories"));
    EXPECT_EQ(gst.group, QStringLiteral("GST Categories"));
    const TaxScreenCaptions vat = TaxScreenCaptionsFor(QStringLiteral("VAT"), QStringLiteral("Thames Joinery Ltd"));
    EXPECT_EQ(vat.add, QStringLiteral("&Add a new VAT category"));
    EXPECT_EQ(vat.edit, QStringLiteral("&Change this VAT category"));
    EXPECT_EQ(vat.remove, QStringLiteral("&Delete VAT category"));
    EXPECT_EQ(vat.learn, QStringLiteral("&Learn about VAT categories"));
    EXPECT_EQ(vat.print, QStringLiteral("Print VAT category list"));
    EXPECT_EQ(vat.selectAll, QStringLiteral("Select all VAT categories"));
    EXPECT_EQ(vat.setDefault, QStringLiteral("Make this VAT category the Default"));

    struct Case
    {
        TaxSelection selection;
        ActionState state;
    };
    // The selection holds how many are selected, whether one is in use and whether one is the
    // default. When both flags are set the caption says Active, so use is tested before the
    // default. Two selected makes the wording plural even when deleting is blocked.
    const Case cases[] = {
        {{0, false, false}, {false, "Delete VAT category"}},
        {{1, false, false}, {true, "Delete VAT category"}},
        {{2, false, false}, {true, "Delete VAT categories"}},
        {{1, true, false}, {false, "Can't delete VAT category (Active)"}},
        {{2, true, true}, {false, "Can't delete VAT categories (Active)"}},
        {{1, false, true}, {false, "Can't delete VAT category (Default)"}},
        {{2, false, true}, {false, "Can't delete VAT categories (Default)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TaxDeleteAction(QStringLiteral("VAT"), c.selection), c.state) << c.state.caption.toStdString();

    MasterData uk(CountryUnitedKingdom);
    const Tax_Rec* s = uk.addTax("S", "Standard", 20000);
    const Tax_Rec* z = uk.addTax("Z", "Zero", 0);
    // As with items, one category is named by its description and several by their codes.
    const DeleteQuestion one = TaxDeleteQuestion(QStringLiteral("VAT"), {s});
    EXPECT_EQ(one.caption, QStringLiteral("Delete VAT category?"));
    EXPECT_EQ(one.text, QStringLiteral("Are you sure you want to delete \"Standard\""));
    EXPECT_EQ(one.confirm, QStringLiteral("Delete VAT Category"));
    const DeleteQuestion two = TaxDeleteQuestion(QStringLiteral("VAT"), {s, z});
    EXPECT_EQ(two.caption, QStringLiteral("Delete 2 VAT categories?"));
    EXPECT_EQ(two.text, QStringLiteral("Are you sure you want to delete VAT categories S, Z?"));
    EXPECT_EQ(two.confirm, QStringLiteral("Delete VAT Categories"));
}

TEST(TaxRules, GridTextsAndDefault)
{
    MasterData k;
    Tax_Rec* g = k.addTax("G", "Goods and services", 10000);
    Tax_Rec* h = k.addTax("H", "Half rate", 12500);
    h->Account_Code.setText(QStringLiteral("200.000"));
    // The rate 10000 is shown as 10.000. The mark for the default is added to the description in
    // the grid text only; the record keeps the plain description.
    EXPECT_EQ(TaxRowTexts(k.system.Company(), *g), (QStringList{"G", "10.000", "Goods and services  [Default]", ""}));
    // The chart code loses its ".000" ending for display, so 200.000 reads as 200.
    EXPECT_EQ(TaxRowTexts(k.system.Company(), *h), (QStringList{"H", "12.500", "Half rate", "200"}));
    // The button is off for the category that already is the default and when there is no category
    // to act on.
    EXPECT_FALSE(TaxSetDefaultEnabled(k.system.Company(), g));
    EXPECT_TRUE(TaxSetDefaultEnabled(k.system.Company(), h));
    EXPECT_FALSE(TaxSetDefaultEnabled(k.system.Company(), nullptr));

    // The default category is never among those that may go, nor one in use.
    const QList<const Tax_Rec*> both{g, h};
    EXPECT_EQ(DeletableCategories(k.system.Company(), both, {}), QList<const Tax_Rec*>{h});
    // With G ruled out as the default and H listed as used by its LRN, nothing is left to delete.
    EXPECT_TRUE(DeletableCategories(k.system.Company(), both, {h->LRN}).isEmpty());
}

TEST(TaxRules, RateAndChartCodeChecks)
{
    MasterData k;
    auto account = New_Account_Rec();
    account->Account_Code.setText(QStringLiteral("210"));
    k.system.Chart().Insert(std::move(account));
    const QString rateMessage = QStringLiteral("Please enter a GST rate between 0 and 100");
    struct Case
    {
        const char* rate;
        bool ok;
    };
    // Both ends are allowed. "100.001" becomes 100001, one step above the limit of 100000. The
    // lone minus is not a number at all and gets the same message as a rate out of range.
    const Case rates[] = {{"100", true}, {"100.000", true}, {"0", true}, {"12.5", true},
                          {"100.001", false}, {"-0.001", false}, {"-", false}};
    for (const Case& c : rates) {
        // In order: whether it is an add, code, description, rate, the chart code as shown in the
        // edit and the one stored before.
        TaxInput in{true, "Q", "Quarter", QLatin1String(c.rate), QString(), QString()};
        const auto fail = CheckTaxCategory(in, k.system.Company(), k.system.Chart());
        EXPECT_EQ(!fail, c.ok) << c.rate;
        if (fail) {
            EXPECT_EQ(fail->field, TaxField::Rate);
            EXPECT_EQ(fail->message, rateMessage);
        }
    }
    EXPECT_EQ(TaxRateOf(QStringLiteral("12.5")), 12500);

    // A stored code with a ".000" ending is shown without it and written
    // back as it was unless the user changed it.
    EXPECT_EQ(ShownChartCode(QStringLiteral("200.000")), QStringLiteral("200"));
    // The typed text is compared with the shown form of the stored code. "200" equals the shown
    // form of "200.000", so the stored text is kept in full; "210" differs and replaces it;
    // clearing the edit clears the code.
    EXPECT_EQ(ChartCodeToStore(QStringLiteral("200.000"), QStringLiteral("200")), QStringLiteral("200.000"));
    EXPECT_EQ(ChartCodeToStore(QStringLiteral("200.000"), QStringLiteral("210")), QStringLiteral("210"));
    EXPECT_EQ(ChartCodeToStore(QStringLiteral("200.000"), QString()), QString());

    // The chart code is looked up only while the company uses the chart, so the setting goes on
    // just before these cases.
    k.system.Company().Use_Chart_of_Accounts = true;
    struct ChartCase
    {
        const char* stored;
        const char* shown;
        bool ok;
    };
    // The chart holds only 210. The first row passes because it is unchanged, the third because of
    // no such excuse fails. An empty code is accepted here, whereas an item must have one when the
    // chart is in use.
    const ChartCase charts[] = {
        {"200.000", "200", true}, // unchanged: kept, even though "200" is no account
        {"200.000", "210", true},
        {"200.000", "999", false},
        {"200.000", "", true},
        {"", "", true},
    };
    for (const ChartCase& c : charts) {
        TaxInput in{false, "H", "Half", "10", QLatin1String(c.shown), QLatin1String(c.stored)};
        const auto fail = CheckTaxCategory(in, k.system.Company(), k.system.Chart());
        EXPECT_EQ(!fail, c.ok) << c.shown;
        if (fail) {
            EXPECT_EQ(*fail, (TaxCheck{TaxField::ChartCode, "You must enter a valid chart of accounts code"}));
        }
    }

    k.addTax("G", "Goods", 10000);
    // Adding needs a code not yet taken and a description. Changing leaves out the test on the
    // code, since G would collide with itself, but still needs the description.
    EXPECT_FALSE(TaxSaveEnabled({true, "G", "Another", "1", "", ""}, k.system.TaxCategories()));
    EXPECT_FALSE(TaxSaveEnabled({true, "N", "", "1", "", ""}, k.system.TaxCategories()));
    EXPECT_TRUE(TaxSaveEnabled({true, "N", "New", "1", "", ""}, k.system.TaxCategories()));
    EXPECT_TRUE(TaxSaveEnabled({false, "G", "Goods", "1", "", ""}, k.system.TaxCategories()));
    EXPECT_FALSE(TaxSaveEnabled({false, "G", "", "1", "", ""}, k.system.TaxCategories()));
}

TEST(PaymentTermsRules, ChecksPerKind)
{
    struct Case
    {
        TermsEntry entry;
        std::optional<TermsField> field;
        const char* message;
    };
    // The kind is 0 for standard, 1 for date driven and 2 for next month; the discount is in
    // thousandths of a percent, so 2500 is 2.5 %.
    const auto e = [](int type, qint64 due, qint64 next, qint64 discount, qint64 days) {
        return TermsEntry{type, due, next, discount, days};
    };
    // The meaning of the days depends on the kind. Standard terms refuse 10 discount days when
    // payment is due in 7. Next month allows 31 days more than the due day: for day 20, 51 passes
    // and 52 fails. Date driven terms do not compare the two, so a discount day of 31 with a due
    // day of 20 passes. In each kind, discount days without a discount are refused.
    const Case cases[] = {
        // Standard: 30 days, 2.5 % within 7 days.
        {e(0, 30, 0, 2500, 7), std::nullopt, ""},
        {e(0, 0, 0, 0, 0), std::nullopt, ""},
        {e(0, 366, 0, 0, 0), TermsField::DueDay, "Please enter a number of days the invoice is due in between 0 and 365"},
        {e(0, 30, 0, 100001, 7), TermsField::Discount, "Please enter a discount between 1 and 100 %"},
        {e(0, 30, 0, 100000, 7), std::nullopt, ""},
        {e(0, 30, 0, 2500, 0), TermsField::DiscountDays, "Please enter a number of days between 1 and 365"},
        {e(0, 30, 0, 0, 7), TermsField::DiscountDays, "The discount days should be 0 if there is no discount"},
        {e(0, 7, 0, 2500, 10), TermsField::DiscountDays, "The discount days cannot be greater than the invoice due day"},
        {e(0, 30, 0, -1, 7), TermsField::Discount, "Please enter a discount between 1 and 100 %"},
        // Date driven.
        {e(1, 20, 0, 0, 0), std::nullopt, ""},
        {e(1, 20, 31, 2500, 31), std::nullopt, ""},
        {e(1, 0, 0, 0, 0), TermsField::DueDay, "Please enter the day of the month on which invoice is due"},
        {e(1, 32, 0, 0, 0), TermsField::DueDay, "Please enter the day of the month on which invoice is due"},
        {e(1, 20, 32, 0, 0), TermsField::DueNextMonthDays, "Please enter a day between 0 and 31"},
        {e(1, 20, 5, 2500, 0), TermsField::DiscountDays, "Please enter the day of the month before which the discount applies"},
        {e(1, 20, 5, 2500, 32), TermsField::DiscountDays, "Please enter the day of the month before which the discount applies"},
        {e(1, 20, 5, 0, 3), TermsField::DiscountDays, "The discount days should be 0 if there is no discount"},
        // Next month.
        {e(2, 20, 0, 2500, 51), std::nullopt, ""},
        {e(2, 20, 0, 2500, 52), TermsField::DiscountDays, "The discount days cannot be greater than the invoice due day"},
        {e(2, 0, 0, 0, 0), TermsField::DueDay, "Please enter the day of the following month on which invoice is due"},
        {e(2, 20, 0, 0, 4), TermsField::DiscountDays, "The discount days should be 0 if there is no discount"},
        {e(2, 20, 0, 2500, 0), TermsField::DiscountDays, "Please enter a number of days between 1 and 365"},
        // No kind chosen: accepted as they stand.
        {e(-1, 999, 999, 999999, 999), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto fail = CheckTerms(c.entry);
        const std::string what = std::to_string(c.entry.type) + "/" + std::to_string(c.entry.dueDay) + "/" +
                                 std::to_string(c.entry.discount) + "/" + std::to_string(c.entry.discountDays);
        // This one must stop the test: if only one side had a value, the code below would read an
        // empty field or skip the comparison.
        ASSERT_EQ(fail.has_value(), c.field.has_value()) << what;
        if (fail) {
            EXPECT_EQ(fail->field, *c.field) << what;
            EXPECT_EQ(fail->message, QString::fromUtf8(c.message)) << what;
        }
    }
    EXPECT_EQ(TermsDaysOf(QStringLiteral("30")), 30);
    // Text that is no number becomes -1, which lies below the ranges named in the messages, so the
    // check can refuse it without a separate error path.
    EXPECT_EQ(TermsDaysOf(QStringLiteral("-")), -1);
    EXPECT_EQ(TermsDiscountOf(QStringLiteral("2.5")), 2500);
}

TEST(PaymentTermsRules, LayoutQuestionsAndActions)
{
    // The number is the kind of terms and matches the position in TermsTypeNames.
    const auto standard = TermsLayoutFor(0);
    // Tested before the layout is read, because a number without a kind, such as -1 further down,
    // gives no layout.
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->due, QStringLiteral("Payment due in"));
    EXPECT_FALSE(standard->nextMonthShown);
    const auto driven = TermsLayoutFor(1);
    EXPECT_EQ(driven->due1, QStringLiteral("of the month"));
    EXPECT_EQ(driven->discount1, QStringLiteral("% if paid before the"));
    EXPECT_EQ(driven->discount2, QStringLiteral("day of the month "));
    EXPECT_TRUE(driven->nextMonthShown);
    EXPECT_EQ(TermsLayoutFor(2)->due1, QStringLiteral("of the following month"));
    EXPECT_FALSE(TermsLayoutFor(-1));
    EXPECT_EQ(TermsTypeNames(), (QStringList{"Standard", "Date Driven", "Next Month"}));

    EXPECT_EQ(TermsDeleteAction({0, -1, true}), (ActionState{false, "Delete payment term(s)"}));
    EXPECT_EQ(TermsDeleteAction({2, -1, true}), (ActionState{true, "Delete payment term(s)"}));
    EXPECT_EQ(TermsDeleteAction({2, -1, false}), (ActionState{false, "Can't delete payment term(s) (Active)"}));
    // Terms in use can be neither deleted nor changed, each with its own caption.
    EXPECT_EQ(TermsEditAction({1, 0, false}), (ActionState{false, "Can't change this payment term (Active)"}));
    EXPECT_EQ(TermsEditAction({2, -1, true}), (ActionState{true, "Change this payment term"}));

    MasterData k;
    // The last two arguments are the kind and the due days: NET30 is standard with 30 days, EOM is
    // next month with day 1.
    const Payment_Terms_Rec* net = k.addTerms("NET30", "Thirty days", 0, 30);
    const Payment_Terms_Rec* eom = k.addTerms("EOM", "End of month", 2, 1);
    EXPECT_EQ(TermsDeleteQuestion({net}).text, QStringLiteral("Are you sure you want to delete \"Thirty days\""));
    EXPECT_EQ(TermsDeleteQuestion({net}).caption, QStringLiteral("Delete payment term?"));
    EXPECT_EQ(TermsDeleteQuestion({net}).confirm, QStringLiteral("Delete Payment Term"));
    const DeleteQuestion two = TermsDeleteQuestion({eom, net});
    EXPECT_EQ(two.caption, QStringLiteral("Delete 2 payment terms?"));
    EXPECT_EQ(two.text, QStringLiteral("Are you sure you want to delete payment terms EOM, NET30?"));
    EXPECT_EQ(two.confirm, QStringLiteral("Delete payment terms"));
    EXPECT_TRUE(TermsSaveEnabled(true, QStringLiteral("COD"), QStringLiteral("Cash"), k.system.PaymentTerms()));
    // The code EOM is taken, which stops an add but not a change, where the record keeps its code.
    EXPECT_FALSE(TermsSaveEnabled(true, QStringLiteral("EOM"), QStringLiteral("Again"), k.system.PaymentTerms()));
    EXPECT_TRUE(TermsSaveEnabled(false, QStringLiteral("EOM"), QStringLiteral("Again"), k.system.PaymentTerms()));
}

TEST(PaymentTermsRules, DeletingClearsCustomersAndSparesTermsInUse)
{
    MasterData k;
    const Payment_Terms_Rec* net = k.addTerms("NET30", "Thirty days", 0, 30);
    // Copied now because net points to a record that is deleted below, after which it must not be
    // read.
    const qint32 netLrn = net->LRN;
    const Payment_Terms_Rec* cod = k.addTerms("COD", "Cash on delivery", 0, 0);
    TCustomer* smith = k.addCustomer("SMITH", "Smith");
    smith->Rec.Payment_Terms = netLrn;
    // A paid invoice still names COD.
    k.addInvoice(smith->Rec.LRN, "BOLT", 0, cod->LRN, 0);

    // Use is gathered from invoices and quotes, not from customers. That is why NET30 can go
    // although Smith has it, while COD is held by the invoice even with nothing left to pay.
    const QSet<qint32> used = PaymentTermsUsed(k.system.Invoices(), k.system.Quotes());
    EXPECT_FALSE(DeletePaymentTerms(k.system, cod, used));
    EXPECT_TRUE(k.system.PaymentTerms().FindByCode(QStringLiteral("COD")));
    EXPECT_TRUE(DeletePaymentTerms(k.system, net, used));
    EXPECT_FALSE(k.system.PaymentTerms().FindByLRN(netLrn));
    // Zero means no terms; without this reset the customer would keep the LRN of a deleted record.
    EXPECT_EQ(smith->Rec.Payment_Terms, 0);
}

} // namespace
} // namespace qm
