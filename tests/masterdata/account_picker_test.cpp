#include "frame/child_pages.h"
#include "frame/msg_as_hint.h"
#include "masterdata/account_picker.h"
#include "masterdata/chart_form.h"
#include "masterdata/item_dialog.h"
#include "masterdata_fixture.h"

#include <QHeaderView>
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

struct Chart : MasterData
{
    MasterDataSetup setup;

    Chart()
    {
        system.Company().Use_Chart_of_Accounts = true;
        for (auto [code, description] : {std::pair{"1-1000", "Cash at bank"}, std::pair{"4-1000", "Sales"},
                                         std::pair{"4-2000", "Services"}, std::pair{"Ab-1", "Mixed case"}})
            account(code, description);
        setup.Install(&window, registry, system);
    }

    void account(const char* code, const char* description)
    {
        auto a = New_Account_Rec();
        a->Account_Code.setText(QLatin1String(code));
        a->Account_Description.setText(QLatin1String(description));
        system.Chart().Insert(std::move(a));
    }

    TChildFormDialog& picker() { return *setup.dialogs().accountPicker(); }

    TChartForm* chart()
    {
        return qobject_cast<TChartForm*>(picker().pcPages()->BuildChildForm(QStringLiteral("ChartForm")));
    }

    // The next picker run: the row of the code is made current, then the key.
    void pickWith(std::function<void(TChartForm&)> act)
    {
        onDialog<TChildFormDialog>([this, act](TChildFormDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Select an Account Code"));
            EXPECT_TRUE(d.okButton()->isHidden());
            EXPECT_FALSE(d.cancelButton()->isHidden());
            act(*chart());
            return d.result();
        });
    }
};

TEST(AccountPicker, ReturnsTheChosenCodeAsTheAccountHoldsIt)
{
    Chart k;
    QString preselected;
    k.pickWith([&](TChartForm& chart) {
        EXPECT_TRUE(chart.pnlTitle()->isHidden());
        EXPECT_TRUE(chart.pnlLeft()->isHidden());
        EXPECT_EQ(chart.grid()->rowCount(), 4);
        EXPECT_EQ(chart.grid()->columnCount(), 2);
        preselected = chart.grid()->item(chart.grid()->currentRow(), 0)->text();
        QTest::keyClick(chart.grid(), Qt::Key_Return);
    });
    QString result;
    EXPECT_TRUE(GetMasterDataEntry().SelectAccountCode(&k.window, QStringLiteral("ab-1"), result));
    EXPECT_EQ(preselected, QStringLiteral("Ab-1"));
    EXPECT_EQ(result, QStringLiteral("Ab-1"));
    // Afterwards the dialog shows its own buttons again.
    EXPECT_FALSE(k.picker().okButton()->isHidden());
    EXPECT_TRUE(k.picker().cancelButton()->isHidden());
}

TEST(AccountPicker, CancelGivesBackTheCodeItWasGiven)
{
    Chart k;
    for (const char* given : {"4-1000", ""}) {
        k.pickWith([](TChartForm& chart) {
            chart.grid()->selectRow(0);
            QTest::keyClick(chart.grid(), Qt::Key_Escape);
        });
        QString result = QStringLiteral("stale");
        EXPECT_FALSE(GetMasterDataEntry().SelectAccountCode(&k.window, QLatin1String(given), result));
        EXPECT_EQ(result, QLatin1String(given));
    }
    // Double-clicking a row chooses it.
    k.pickWith([](TChartForm& chart) {
        chart.grid()->selectRow(2);
        chart.UpdateActionsNow();
        emit chart.grid()->cellDoubleClicked(2, 0);
    });
    QString result;
    EXPECT_TRUE(GetMasterDataEntry().SelectAccountCode(&k.window, QString(), result));
    EXPECT_EQ(result, QStringLiteral("4-2000"));
}

TEST(AccountPicker, SeesAccountsAddedSinceTheLastPick)
{
    Chart k;
    EXPECT_FALSE(GetMasterDataEntry().AccountCodeExists(QStringLiteral("FR-0001")));
    k.account("FR-0001", "Freight");
    k.system.BroadcastMessage(WM_CHART_CHANGED, ckRefresh, nullptr);
    EXPECT_TRUE(GetMasterDataEntry().AccountCodeExists(QStringLiteral("FR-0001")));
    EXPECT_FALSE(GetMasterDataEntry().AccountCodeExists(QStringLiteral("fr-0001")));
    EXPECT_FALSE(GetMasterDataEntry().AccountCodeExists(QStringLiteral("Account Code")));
    int rows = 0;
    k.pickWith([&](TChartForm& chart) {
        rows = chart.grid()->rowCount();
        QTest::keyClick(chart.grid(), Qt::Key_Escape);
    });
    QString result;
    (void)GetMasterDataEntry().SelectAccountCode(&k.window, QString(), result);
    EXPECT_EQ(rows, 5);
}

TEST(AccountPicker, FindBarAndSorting)
{
    Chart k;
    TChartForm* chart = k.chart();
    chart->LoadData();
    EXPECT_TRUE(chart->findBar()->isHidden());
    QTest::keyClick(chart->grid(), Qt::Key_F3);
    EXPECT_FALSE(chart->findBar()->isHidden());
    QTest::keyClicks(chart->findBar(), QStringLiteral("servi"));
    EXPECT_EQ(chart->grid()->item(chart->grid()->currentRow(), 0)->text(), QStringLiteral("4-2000"));
    chart->grid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(chart->grid()->item(0, 1)->text(), QStringLiteral("Cash at bank"));
    EXPECT_EQ(chart->grid()->item(3, 1)->text(), QStringLiteral("Services"));
    chart->grid()->horizontalHeader()->sectionClicked(0);
    // Codes order byte-wise: digits before letters.
    EXPECT_EQ(chart->grid()->item(3, 0)->text(), QStringLiteral("Ab-1"));
}

TEST(AccountPicker, ItemDialogNeedsAnAccountAndPicksOne)
{
    Chart k;
    QString hint;
    k.onDialog<TEditItemForm>([&](TEditItemForm& f) {
        EXPECT_TRUE(f.eChartCode()->isVisibleTo(&f));
        f.eCode()->setText(QStringLiteral("NUT"));
        f.SetTaxable(false);
        f.okButton()->click();
        EXPECT_EQ(f.msgHint()->text(), QStringLiteral("You must enter a chart of accounts code"));
        f.eChartCode()->setText(QStringLiteral("4-100"));
        EXPECT_TRUE(f.ChartCodeMarked());
        f.okButton()->click();
        EXPECT_EQ(f.msgHint()->text(), QStringLiteral("You must enter a valid chart of accounts code"));
        f.eChartCode()->clear();
        EXPECT_FALSE(f.ChartCodeMarked());
        k.pickWith([](TChartForm& chart) {
            chart.SelectCode(QStringLiteral("4-1000"));
            QTest::keyClick(chart.grid(), Qt::Key_Enter);
        });
        f.btnLookupChart()->click();
        EXPECT_EQ(f.eChartCode()->text(), QStringLiteral("4-1000"));
        EXPECT_FALSE(f.ChartCodeMarked());
        f.okButton()->click();
        return f.result();
    });
    const Item_Rec* item = AddItem(k.system, &k.window);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Account_Code.text(), QStringLiteral("4-1000"));
}

TEST(AccountPicker, WithoutTheChartNothingIsAskedOrShown)
{
    Chart k;
    k.system.Company().Use_Chart_of_Accounts = false;
    k.onDialog<TEditItemForm>([](TEditItemForm& f) {
        EXPECT_FALSE(f.eChartCode()->isVisibleTo(&f));
        f.LookupChart(); // what F2 does: nothing without the chart
        f.eCode()->setText(QStringLiteral("NUT"));
        f.SetTaxable(false);
        f.okButton()->click();
        return f.result();
    });
    EXPECT_TRUE(AddItem(k.system, &k.window));
    EXPECT_EQ(k.answers.dialogs, QStringList{QStringLiteral("qm::TEditItemForm")});
}

} // namespace
} // namespace qm
