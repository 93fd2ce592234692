#include "app/report_tasks.h"
#include "frame/report_launchers.h"
#include "qmark_fixtures.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// Launchers that write down which report was asked for.
struct RecordingLaunchers : ReportLaunchers
{
    QStringList asked;
    void PrintCustomerList() override { asked << "customers"; }
    void PrintAgedBalances() override { asked << "aged"; }
    void PrintDetailedAgedBalances() override { asked << "detailed"; }
    void PrintOverdueInvoices() override { asked << "overdue"; }
    void PrintInvoiceList() override { asked << "invoices"; }
    void PrintQuoteList() override { asked << "quotes"; }
    void PrintDepositSupplement() override { asked << "deposits"; }
    void PrintReceiptList() override { asked << "receipts"; }
    void PrintCreditNoteList() override { asked << "credits"; }
    void PrintItemSales() override { asked << "sales"; }
    void PrintPriceList() override { asked << "prices"; }
    void PrintTaxCategories() override { asked << "taxes"; }
    void PrintPaymentTerms() override { asked << "terms"; }
    void PrintChartBalances() override { asked << "chart"; }
    // No row of the table expects "ledger" or "items", so a call to either shows up as a wrong
    // last word or a wrong total.
    void PrintLedgerReport(const TCustomer&) override { asked << "ledger"; }
    void PrintItemDetails() override { asked << "items"; }
};

} // namespace

TEST(ReportTasks, EveryReportOfTheMenuStartsItsLauncher)
{
    WindowFixture f({QStringLiteral("CustomerForm")});
    RecordingLaunchers launchers;
    ServiceInstall<ReportLaunchers> install(launchers);
    // Set before UpdateChartMenu runs, because the table expects ChartBalances1 to be visible.
    f.company.system.Company().Use_Chart_of_Accounts = true;
    RegisterReportTasks(*f.window);
    f.window->UpdateChartMenu();

    const struct
    {
        const char* action;
        const char* report;
    } cases[] = {{"tiCustReport", "customers"},   {"tiAgedReport", "aged"},        {"tiDetailedAgedReport", "detailed"},
                 {"tiOverdueReport", "overdue"},  {"tiInvoiceReport", "invoices"}, {"tiQuoteReport", "quotes"},
                 {"tiDepSuppReport", "deposits"}, {"tiReceiptReport", "receipts"}, {"tiCreditReport", "credits"},
                 {"tiSalesReport", "sales"},      {"tiPriceReport", "prices"},     {"GSTCategoryList1", "taxes"},
                 {"tiTermsReport", "terms"},      {"ChartBalances1", "chart"}};
    for (const auto& c : cases) {
        QAction* action = f.window->Action(QLatin1String(c.action));
        EXPECT_TRUE(action->isVisible()) << c.action;
        action->trigger();
        // With nothing recorded yet, value(-1) gives an empty string, so the check fails instead
        // of reading out of range.
        EXPECT_EQ(launchers.asked.value(launchers.asked.size() - 1), QLatin1String(c.report)) << c.action;
    }
    // Catches an action that starts two launchers when the last one is right: 14 rows must leave
    // exactly 14 words.
    EXPECT_EQ(launchers.asked.size(), int(std::size(cases)));
    // The statements are not a report of this menu's launchers.
    EXPECT_FALSE(f.window->Action(QStringLiteral("PrintStatements1"))->isVisible());
}
