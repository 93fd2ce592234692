/*
 * Starts each printed report from a menu-like function: check for a printer, ask for the
 * parameters, build the report and show its preview. The shared sequences are in the templates
 * above the public functions, which supply the report type, the caption and the help number. A
 * cancelled question ends the launch before any report is built.
 */
#include "output/reports/reports.h"

#include "output/reports/customer_reports.h"
#include "output/reports/date_range_form.h"
#include "output/reports/document_reports.h"
#include "output/reports/item_reports.h"
#include "output/reports/master_data_reports.h"
#include "output/reports/report_preview.h"
#include "store/document_names.h"
#include "store/tollis_system.h"

namespace qm {

namespace {

Date sessionDate()
{
    return TollisSystem().Company().Current_Processing_Date;
}

// Builds the report with the context of the running program and shows it;
// the report is freed however the preview ends.
template <class Report, class... Args> void build(Args&&... args)
{
    // The context comes first and the other arguments follow in the order of the report's
    // constructor. The report lives on the stack, which is enough because the preview is modal and
    // returns only when it is closed.
    Report report(CurrentReportContext(), std::forward<Args>(args)...);
    report.ShowPreview();
}

// The as-at reports: the session date preset.
template <class Report> void asAtReport(const QString& caption, int helpContext)
{
    if (NoPrintersInstalled())
        return;
    // Only From is used for an as-at report; it starts as the session date and comes back as the
    // user's choice.
    TDateRange dates{sessionDate(), 0};
    if (!EnterAsAtDate(caption, dates, helpContext))
        return;
    build<Report>(dates.From);
}

// The receipt and credit-note lists: "All" or "Voided".
template <class Report> void voidableList(const QString& caption, int helpContext)
{
    if (NoPrintersInstalled())
        return;
    TDateRange dates;
    TFilterset filter;
    filter.SetCaption(QStringLiteral("&List:"));
    filter.Items = {DocumentFilterName(dfAll), DocumentFilterName(dfVoided)};
    filter.SetItemIndex(0);
    if (!EnterDateRangeWithFilter(caption, dates, helpContext, filter))
        return;
    // The list has just two entries, so its position is not the filter value and has to be
    // translated: position 1 gives dfVoided, anything else dfAll.
    build<Report>(dates.From, filter.ItemIndex == 1 ? int(dfVoided) : int(dfAll), dates.To);
}

} // namespace

void PrintCustomerList()
{
    if (NoPrintersInstalled())
        return;
    // The dialog writes the user's answer back into this list, and the first tick is then passed
    // to the report.
    QList<TTickBox> ticks{TTickBox{false, QStringLiteral("Include Notes")}};
    if (!EnterTickOptions(QStringLiteral("Print Customer List"), 0, ticks))
        return;
    build<TRptDetails>(ticks[0].Checked);
}

void PrintAgedBalances()
{
    asAtReport<TRptAgedBalances>(QStringLiteral("Print Aged Balances"), 57);
}

void PrintDetailedAgedBalances()
{
    asAtReport<TRptDetailedAgedBalances>(QStringLiteral("Print Detailed Aged Balances"), 73);
}

void PrintOverdueInvoices()
{
    asAtReport<TRptOverdue>(QStringLiteral("Print Overdue Invoices Report"), 64);
}

void PrintInvoiceList()
{
    if (NoPrintersInstalled())
        return;
    TDateRange dates;
    TFilterset filter;
    filter.SetCaption(QStringLiteral("&Include:"));
    // The entries are added in the order of the filter values, starting at 0, so the chosen index
    // can go to the report as it is, unlike in voidableList.
    for (int i = 0; i < DocumentFilterCount; ++i)
        filter.Items.append(DocumentFilterName(i));
    filter.SetItemIndex(dfAll);
    if (!EnterDateRangeWithFilter(QStringLiteral("Print Invoice List"), dates, 58, filter))
        return;
    build<TRptInvoiceList>(dates.From, filter.ItemIndex, dates.To);
}

void PrintQuoteList()
{
    if (NoPrintersInstalled())
        return;
    TDateRange dates;
    if (!EnterDateRangeOnly(QStringLiteral("Print Quote List"), dates, 53))
        return;
    build<TRptQuoteList>(dates.From, dates.To);
}

void PrintDepositSupplement()
{
    if (NoPrintersInstalled())
        return;
    TDateRange dates;
    if (!EnterDateRangeOnly(QStringLiteral("Print Deposit Supplement"), dates, 50))
        return;
    build<TDepositSupplement>(dates.From, dates.To);
}

void PrintReceiptList()
{
    voidableList<TRptReceiptList>(QStringLiteral("Print Receipt List"), 55);
}

void PrintCreditNoteList()
{
    voidableList<TRptCreditNoteList>(QStringLiteral("Print Credit Note List"), 45);
}

void PrintItemSales()
{
    asAtReport<TRptItemSales>(QStringLiteral("Print Item Sales"), 91);
}

void PrintPriceList()
{
    if (NoPrintersInstalled())
        return;
    // There is nothing to ask for this list, so the preview follows the printer check directly.
    build<TRptPriceList>();
}

void PrintTaxCategories()
{
    if (NoPrintersInstalled())
        return;
    build<TRptTaxCategories>();
}

void PrintPaymentTerms()
{
    if (NoPrintersInstalled())
        return;
    build<TRptTerms>();
}

void PrintChartBalances()
{
    asAtReport<TRptChartBalances>(QStringLiteral("Print Chart Balances"), 109);
}

// The caller names the customer, so only the period is asked for. The customer is passed on by
// reference and must stay alive until the preview closes.
void PrintLedgerReport(const TCustomer& customer)
{
    if (NoPrintersInstalled())
        return;
    TDateRange dates;
    if (!EnterDateRangeOnly(QStringLiteral("Print a Ledger Report"), dates, 67))
        return;
    build<TRptLedger>(customer, dates.From, dates.To);
}

void PrintItemDetails()
{
    if (NoPrintersInstalled())
        return;
    build<TRptItemDetails>();
}

} // namespace qm
