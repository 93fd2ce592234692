/*
 * Drives the tax categories screen and its dialog, and checks the wording, which follows the
 * company's country, the stored records, and the rules on what may be deleted or changed. Most
 * tests start from two categories already on screen, queue the dialog or answer, trigger an
 * action, and let events settle before checking. Where a test writes to the store directly, it
 * broadcasts a message so that the open screen catches up.
 */
#include "frame/msg_as_hint.h"
#include "masterdata/decimal_edit.h"
#include "masterdata/tax_dialog.h"
#include "masterdata/tax_form.h"
#include "masterdata_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::MasterData;
using test::settle;

// Returns the first row whose column 0 holds exactly this code, or -1. Cells without an item are
// skipped.
int taxRow(TTaxForm* screen, const char* code)
{
    for (int row = 0; row < screen->grid()->rowCount(); ++row)
        if (screen->grid()->item(row, 0) && screen->grid()->item(row, 0)->text() == QLatin1String(code))
            return row;
    return -1;
}

// A company with two categories: G, which the company record names as its default, and F, which is
// free to delete. Tests change the store through the base and act through screen.
struct Taxes : MasterData
{
    // Owned by the system's list; usable while the category has not been deleted.
    Tax_Rec* g;
    Tax_Rec* f;
    TTaxForm* screen = nullptr;

    // Just the United Kingdom gets its own name; any other country keeps the Australian one.
    explicit Taxes(quint8 country = CountryAustralia)
        : MasterData(country, country == CountryUnitedKingdom ? "Thames Joinery Ltd" : "Harbour Tools Pty Ltd")
    {
        g = addTax("G", "Goods and services", 10000);
        f = addTax("F", "GST free", 0);
        // Shown after both categories are in the list, so the first fill of the grid has them
        // without a broadcast.
        screen = show<TTaxForm>("TaxForm");
    }

    // Selects and lets the actions update. Tests of a shortcut that comes too early call the grid
    // directly instead, to skip the update.
    void select(const char* code)
    {
        screen->grid()->selectRow(taxRow(screen, code));
        settle();
    }
};

TEST(TaxScreen, CaptionsAndGrid)
{
    Taxes au;
    EXPECT_EQ(au.screen->title(), QStringLiteral("Harbour Tools Pty Ltd - GST Categories"));
    EXPECT_EQ(au.screen->groupCaption(), QStringLiteral("GST Categories"));
    // The grid adds the mark to the description; it moves with the company's default code.
    EXPECT_EQ(au.screen->grid()->item(taxRow(au.screen, "G"), 2)->text(), QStringLiteral("Goods and services  [Default]"));
    EXPECT_EQ(au.screen->grid()->item(taxRow(au.screen, "G"), 1)->text(), QStringLiteral("10.000"));
    // The chart code column, shown once the company uses a chart of accounts.
    EXPECT_TRUE(au.screen->grid()->isColumnHidden(3));
    EXPECT_FALSE(au.screen->acPrint()->isVisible()); // no report launcher yet

    Taxes uk(CountryUnitedKingdom);
    EXPECT_EQ(uk.screen->title(), QStringLiteral("Thames Joinery Ltd - VAT Categories"));
    EXPECT_EQ(uk.screen->groupCaption(), QStringLiteral("VAT Categories"));
    EXPECT_EQ(uk.screen->acAddItem()->text(), QStringLiteral("&Add a new VAT category"));
    EXPECT_EQ(uk.screen->acSetDefault()->text(), QStringLiteral("Make this VAT category the Default"));
    uk.select("F");
    EXPECT_EQ(uk.screen->acDeleteItem()->text(), QStringLiteral("Delete VAT category"));
}

TEST(TaxScreen, AnotherCompanyChangesTheTaxWord)
{
    Taxes k;
    // The company is altered in place under an open screen. The broadcast is what makes it build
    // its title, captions and action texts again.
    k.system.Company().Country = CountryUnitedKingdom;
    k.system.Company().Company_Name.setText(QStringLiteral("Severn Boats Ltd"));
    k.system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
    settle();
    EXPECT_EQ(k.screen->title(), QStringLiteral("Severn Boats Ltd - VAT Categories"));
    EXPECT_EQ(k.screen->acLearn()->text(), QStringLiteral("&Learn about VAT categories"));
    EXPECT_EQ(k.screen->groupCaption(), QStringLiteral("VAT Categories"));
}

TEST(TaxScreen, AddsChangesAndDeletes)
{
    Taxes k;
    k.onDialog<TEditTaxCategoryForm>([](TEditTaxCategoryForm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Add a new GST category"));
        EXPECT_FALSE(d.okButton()->isEnabled());
        // The lower case g clashes with G, so OK stays off although a description is there.
        // Changing the code to H is enough to turn it on.
        QTest::keyClicks(d.eCode(), QStringLiteral("g"));
        d.eDesc()->setText(QStringLiteral("Taken code"));
        EXPECT_FALSE(d.okButton()->isEnabled()); // G exists already
        d.eCode()->setText(QStringLiteral("H"));
        EXPECT_TRUE(d.okButton()->isEnabled());
        d.eDesc()->setText(QStringLiteral("Half rate"));
        // One thousandth over the limit. The rate is checked on the click, not while typing, so OK
        // is enabled but the dialog stays open.
        d.ceRate()->setText(QStringLiteral("100.001"));
        d.okButton()->click();
        EXPECT_EQ(d.result(), mrNone);
        EXPECT_EQ(d.msgHint()->text(), QStringLiteral("Please enter a GST rate between 0 and 100"));
        d.ceRate()->setText(QStringLiteral("12.5"));
        d.okButton()->click();
        return d.result();
    });
    k.screen->acAddItem()->trigger();
    settle();
    const Tax_Rec* h = k.system.TaxCategories().FindByCode(QStringLiteral("H"));
    ASSERT_TRUE(h);
    // 12.5 per cent is stored as 12500 thousandths and shown with three decimals.
    EXPECT_EQ(h->Rate, 12500);
    const int hRow = taxRow(k.screen, "H");
    ASSERT_GE(hRow, 0);
    EXPECT_EQ(k.screen->grid()->item(hRow, 1)->text(), QStringLiteral("12.500"));
    // The new record is left selected, so the change below works on H without selecting it.
    EXPECT_EQ(k.screen->selectedRecord(), h);
    EXPECT_EQ(k.window.saves, 1);

    k.onDialog<TEditTaxCategoryForm>([](TEditTaxCategoryForm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Change GST category details"));
        EXPECT_FALSE(d.eCode()->isEnabled());
        // Exactly 100 is still allowed and is stored as 100000.
        d.ceRate()->setText(QStringLiteral("100"));
        d.eDesc()->setText(QStringLiteral("Everything"));
        d.okButton()->click();
        return d.result();
    });
    k.screen->acEditItem()->trigger();
    settle();
    EXPECT_EQ(h->Rate, 100000);
    EXPECT_EQ(k.screen->grid()->item(taxRow(k.screen, "H"), 2)->text(), QStringLiteral("Everything"));
    EXPECT_EQ(k.window.saves, 2);

    k.select("H");
    k.answers.pushAnswer(mrYes);
    k.screen->acDeleteItem()->trigger();
    settle();
    ASSERT_EQ(k.answers.messages.size(), 1);
    EXPECT_EQ(k.answers.messages[0].caption, QStringLiteral("Delete GST category?"));
    EXPECT_EQ(k.answers.messages[0].text, QStringLiteral("Are you sure you want to delete \"Everything\""));
    EXPECT_FALSE(k.system.TaxCategories().FindByCode(QStringLiteral("H")));
    // G and F are left.
    EXPECT_EQ(k.screen->grid()->rowCount(), 2);
    EXPECT_EQ(k.window.saves, 3);
}

TEST(TaxScreen, DefaultMovesAndIsNeverDeleted)
{
    Taxes k;
    k.select("G");
    EXPECT_FALSE(k.screen->acSetDefault()->isEnabled());
    EXPECT_FALSE(k.screen->acDeleteItem()->isEnabled());
    EXPECT_EQ(k.screen->acDeleteItem()->text(), QStringLiteral("Can't delete GST category (Default)"));
    // Called directly, past the disabled action, to show that the handler itself refuses the
    // default and does not even ask.
    k.screen->DeleteItemExecute();
    EXPECT_TRUE(k.answers.messages.isEmpty());
    EXPECT_TRUE(k.system.TaxCategories().FindByCode(QStringLiteral("G")));

    k.select("F");
    EXPECT_TRUE(k.screen->acSetDefault()->isEnabled());
    k.screen->acSetDefault()->trigger();
    settle();
    // The default is held as a code on the company, so moving it is one change there and one save;
    // the mark leaves G and appears on F.
    EXPECT_EQ(k.system.Company().Default_GST_Code.text(), QStringLiteral("F"));
    EXPECT_EQ(k.screen->grid()->item(taxRow(k.screen, "F"), 2)->text(), QStringLiteral("GST free  [Default]"));
    EXPECT_EQ(k.screen->grid()->item(taxRow(k.screen, "G"), 2)->text(), QStringLiteral("Goods and services"));
    EXPECT_EQ(k.window.saves, 1);
}

TEST(TaxScreen, CategoriesInUseStay)
{
    Taxes k;
    // No category has code X, so none is the default. Otherwise G would be refused as the default
    // and the test would not reach the rule about use.
    k.system.Company().Default_GST_Code.setText(QStringLiteral("X"));
    Tax_Rec* z = k.addTax("Z", "Zero rated", 0);
    k.system.BroadcastMessage(WM_TAX_CATEGORIES_CHANGED, ckRefresh, nullptr);
    // G is used by an item and F by an invoice line, so both kinds of use are covered; Z stays
    // free.
    k.addItem("BOLT", "Hex bolt", 100, k.g->LRN);
    TCustomer* smith = k.addCustomer("SMITH", "Smith");
    k.addInvoice(smith->Rec.LRN, "", k.f->LRN);

    for (const char* used : {"G", "F"}) {
        k.select(used);
        EXPECT_FALSE(k.screen->acDeleteItem()->isEnabled()) << used;
        EXPECT_EQ(k.screen->acDeleteItem()->text(), QStringLiteral("Can't delete GST category (Active)")) << used;
    }
    // Z alone could go, but one category in use is enough to block the whole selection, and the
    // text turns plural.
    k.screen->grid()->selectAll();
    settle();
    EXPECT_EQ(k.screen->acDeleteItem()->text(), QStringLiteral("Can't delete GST categories (Active)"));
    EXPECT_FALSE(k.screen->acEditItem()->isEnabled());

    // A shortcut before the idle update: the rule is checked on what is
    // selected when it runs.
    k.select("Z");
    ASSERT_TRUE(k.screen->acDeleteItem()->isEnabled());
    // Selected on the grid without settling, so the action keeps the enabled state it got for Z
    // and the trigger does reach the handler.
    k.screen->grid()->selectRow(taxRow(k.screen, "G"));
    k.screen->acDeleteItem()->trigger();
    EXPECT_TRUE(k.answers.messages.isEmpty());
    EXPECT_TRUE(k.system.TaxCategories().FindByCode(QStringLiteral("G")));
    (void)z;
}

TEST(TaxScreen, ChartCodeKeepsItsStoredForm)
{
    Taxes k;
    k.system.Company().Use_Chart_of_Accounts = true;
    // Neither account is 200, the code G is given below. An edit that leaves that code alone must
    // still be accepted.
    for (const char* code : {"210", "220"}) {
        auto a = New_Account_Rec();
        a->Account_Code.setText(QLatin1String(code));
        k.system.Chart().Insert(std::move(a));
    }
    // Stored as 200.000 but shown as 200. Saving the dialog with the code untouched must keep the
    // stored text and not write back the short one.
    k.g->Account_Code.setText(QStringLiteral("200.000"));
    // The first message covers the company's chart setting, which shows the column; the second
    // makes the grid read the changed category.
    k.system.BroadcastMessage(WM_COMPANY_DETAILS_CHANGED, 0, nullptr);
    k.system.BroadcastMessage(WM_TAX_CATEGORIES_CHANGED, ckRefresh, nullptr);
    settle();
    EXPECT_FALSE(k.screen->grid()->isColumnHidden(3));
    EXPECT_EQ(k.screen->grid()->item(taxRow(k.screen, "G"), 3)->text(), QStringLiteral("200"));

    k.select("G");
    k.onDialog<TEditTaxCategoryForm>([](TEditTaxCategoryForm& d) {
        EXPECT_EQ(d.ceChartCode()->text(), QStringLiteral("200"));
        EXPECT_TRUE(d.ceChartCode()->isVisibleTo(&d));
        d.eDesc()->setText(QStringLiteral("Goods"));
        d.okButton()->click();
        return d.result();
    });
    k.screen->acEditItem()->trigger();
    settle();
    EXPECT_EQ(k.g->Account_Code.text(), QStringLiteral("200.000"));
    EXPECT_EQ(k.g->Description.text(), QStringLiteral("Goods"));

    k.onDialog<TEditTaxCategoryForm>([](TEditTaxCategoryForm& d) {
        // Once the code is changed it has to name an account: 999 is refused, 210 is accepted and
        // stored as typed.
        d.ceChartCode()->setText(QStringLiteral("999"));
        d.okButton()->click();
        EXPECT_EQ(d.msgHint()->text(), QStringLiteral("You must enter a valid chart of accounts code"));
        d.ceChartCode()->setText(QStringLiteral("210"));
        d.okButton()->click();
        return d.result();
    });
    k.screen->acEditItem()->trigger();
    settle();
    EXPECT_EQ(k.g->Account_Code.text(), QStringLiteral("210"));
}

// The chart code takes capitals as it is typed and loses its blanks when
// left, as in the item dialog, so a code typed loosely still names the account.
TEST(TaxScreen, ChartCodeTakesCapitalsAndIsTrimmed)
{
    Taxes k;
    k.system.Company().Use_Chart_of_Accounts = true;
    auto a = New_Account_Rec();
    a->Account_Code.setText(QStringLiteral("AB-210"));
    k.system.Chart().Insert(std::move(a));
    k.system.BroadcastMessage(WM_COMPANY_DETAILS_CHANGED, 0, nullptr);
    settle();

    k.select("G");
    k.onDialog<TEditTaxCategoryForm>([](TEditTaxCategoryForm& d) {
        d.ceChartCode()->clear();
        d.ceChartCode()->setFocus();
        // Sent as keys so that each letter passes through the field's input handling. The blanks
        // at both ends stay for now.
        QTest::keyClicks(d.ceChartCode(), QStringLiteral(" ab-210 "));
        EXPECT_EQ(d.ceChartCode()->text(), QStringLiteral(" AB-210 "));
        // Clicking the button from code does not move the focus, so leaving the field is signalled
        // by hand.
        emit d.ceChartCode()->editingFinished();
        EXPECT_EQ(d.ceChartCode()->text(), QStringLiteral("AB-210"));
        d.okButton()->click();
        // An empty hint shows that the first click found the account.
        EXPECT_TRUE(d.msgHint()->text().isEmpty()) << d.msgHint()->text().toStdString();
        return d.result();
    });
    k.screen->acEditItem()->trigger();
    settle();
    EXPECT_EQ(k.g->Account_Code.text(), QStringLiteral("AB-210"));
}

} // namespace
} // namespace qm
