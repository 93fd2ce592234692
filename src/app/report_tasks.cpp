/*
 * Connects report commands to the installed ReportLaunchers, by two routes. Main-window actions
 * are bound by name to launcher methods through a table, while the master-data screens go through
 * MasterDataReports, which maps a report kind to the same launchers. Labels take a separate path,
 * to the object given with SetLabels.
 */
#include "app/report_tasks.h"

#include "app/main_window.h"
#include "frame/report_launchers.h"

namespace qm {

void RegisterReportTasks(TMainForm& window)
{
    // Adding a report takes one row: the action's name and the launcher method it runs.
    const struct
    {
        const char* action;
        void (ReportLaunchers::*launch)();
    } tasks[] = {
        {"tiCustReport", &ReportLaunchers::PrintCustomerList},
        {"tiAgedReport", &ReportLaunchers::PrintAgedBalances},
        {"tiDetailedAgedReport", &ReportLaunchers::PrintDetailedAgedBalances},
        {"tiOverdueReport", &ReportLaunchers::PrintOverdueInvoices},
        {"tiInvoiceReport", &ReportLaunchers::PrintInvoiceList},
        {"tiQuoteReport", &ReportLaunchers::PrintQuoteList},
        {"tiDepSuppReport", &ReportLaunchers::PrintDepositSupplement},
        {"tiReceiptReport", &ReportLaunchers::PrintReceiptList},
        {"tiCreditReport", &ReportLaunchers::PrintCreditNoteList},
        {"tiSalesReport", &ReportLaunchers::PrintItemSales},
        {"tiPriceReport", &ReportLaunchers::PrintPriceList},
        {"GSTCategoryList1", &ReportLaunchers::PrintTaxCategories},
        {"tiTermsReport", &ReportLaunchers::PrintPaymentTerms},
        {"ChartBalances1", &ReportLaunchers::PrintChartBalances},
    };
    // The method pointer is copied into each handler because the table ends with this function.
    // The launchers are looked up when the action runs, not at registration.
    for (const auto& task : tasks)
        window.RegisterAction(QLatin1String(task.action), [launch = task.launch] { (GetReportLaunchers().*launch)(); });
}

// The answer is the same for each report kind; it depends only on launchers being installed.
bool MasterDataReports::Offers(MasterDataReport) const
{
    return hasService<ReportLaunchers>();
}

bool MasterDataReports::OffersLabels(ItemLabelKind kind) const
{
    return labels_ && labels_->OffersLabels(kind);
}

// Needs installed launchers, which is what Offers tells the caller beforehand.
void MasterDataReports::Print(MasterDataReport report)
{
    ReportLaunchers& reports = service<ReportLaunchers>();
    switch (report) {
    case MasterDataReport::ItemSales:
        reports.PrintItemSales();
        break;
    case MasterDataReport::PriceList:
        reports.PrintPriceList();
        break;
    case MasterDataReport::TaxCategoryList:
        reports.PrintTaxCategories();
        break;
    case MasterDataReport::PaymentTermsList:
        reports.PrintPaymentTerms();
        break;
    }
}

// Does nothing until a label printer is set.
void MasterDataReports::PrintLabels(ItemLabelKind kind, const TItemView& items)
{
    if (labels_)
        labels_->PrintLabels(kind, items);
}

} // namespace qm
