#pragma once

#include "platform/service.h"

namespace qm {

class TCustomer;

// The report launchers that screens outside the output layer start: the
// customer, item, tax, terms and document-list screens print their reports
// through this interface without depending on the output layer. The output
// layer implements it (output/reports.h) and main installs it.
//
// Each launcher first checks that a printer is installed (and says so when
// none is), asks for its parameters where the report has any, builds the
// report and shows it in the preview; nothing is built when the user
// cancels. None of them saves the company.
class ReportLaunchers
{
public:
    virtual ~ReportLaunchers() = default;

    virtual void PrintCustomerList() = 0;
    virtual void PrintAgedBalances() = 0;
    virtual void PrintDetailedAgedBalances() = 0;
    virtual void PrintOverdueInvoices() = 0;
    virtual void PrintInvoiceList() = 0;
    virtual void PrintQuoteList() = 0;
    virtual void PrintDepositSupplement() = 0;
    virtual void PrintReceiptList() = 0;
    virtual void PrintCreditNoteList() = 0;
    virtual void PrintItemSales() = 0;
    virtual void PrintPriceList() = 0;
    virtual void PrintTaxCategories() = 0;
    virtual void PrintPaymentTerms() = 0;
    virtual void PrintChartBalances() = 0;
    // The customer screen's ledger report: asks for the dates first.
    virtual void PrintLedgerReport(const TCustomer& customer) = 0;
    // The items screen's item details: no dialog.
    virtual void PrintItemDetails() = 0;
};

// The installed launchers; calling one before main installs them stops the
// program (see platform/service.h).
inline ReportLaunchers& GetReportLaunchers()
{
    return service<ReportLaunchers>();
}

} // namespace qm
