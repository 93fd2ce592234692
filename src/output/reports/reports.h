#pragma once

// The report launchers: one per report, each checking for a printer first,
// asking for its parameters in the date-range dialog, building the report
// and showing it in the preview. The screens of the other layers reach them
// through ReportLaunchers (frame/report_launchers.h), which OutputReports
// implements.

#include "frame/report_launchers.h"

namespace qm {

class TCustomer;

void PrintCustomerList();
void PrintAgedBalances();
void PrintDetailedAgedBalances();
void PrintOverdueInvoices();
void PrintInvoiceList();
void PrintQuoteList();
void PrintDepositSupplement();
void PrintReceiptList();
void PrintCreditNoteList();
void PrintItemSales();
void PrintPriceList();
void PrintTaxCategories();
void PrintPaymentTerms();
void PrintChartBalances();
void PrintLedgerReport(const TCustomer& customer);
void PrintItemDetails();

// The launchers above as the interface main installs.
class OutputReports final : public ReportLaunchers
{
public:
    void PrintCustomerList() override { qm::PrintCustomerList(); }
    void PrintAgedBalances() override { qm::PrintAgedBalances(); }
    void PrintDetailedAgedBalances() override { qm::PrintDetailedAgedBalances(); }
    void PrintOverdueInvoices() override { qm::PrintOverdueInvoices(); }
    void PrintInvoiceList() override { qm::PrintInvoiceList(); }
    void PrintQuoteList() override { qm::PrintQuoteList(); }
    void PrintDepositSupplement() override { qm::PrintDepositSupplement(); }
    void PrintReceiptList() override { qm::PrintReceiptList(); }
    void PrintCreditNoteList() override { qm::PrintCreditNoteList(); }
    void PrintItemSales() override { qm::PrintItemSales(); }
    void PrintPriceList() override { qm::PrintPriceList(); }
    void PrintTaxCategories() override { qm::PrintTaxCategories(); }
    void PrintPaymentTerms() override { qm::PrintPaymentTerms(); }
    void PrintChartBalances() override { qm::PrintChartBalances(); }
    void PrintLedgerReport(const TCustomer& customer) override { qm::PrintLedgerReport(customer); }
    void PrintItemDetails() override { qm::PrintItemDetails(); }
};

} // namespace qm
