#pragma once

// The document lists (invoices, quotes, receipts, credit notes) and the
// deposit supplement. Dates of 0 leave that end of the range open.

#include "output/reports/report.h"

#include <QList>

namespace qm {

struct Receipt_Header_Rec;

// "List Invoices": the invoices in range passing a DocumentFilter, by date.
class TRptInvoiceList : public TReport
{
public:
    TRptInvoiceList(const ReportContext& context, Date from, int filter, Date to);
};

// "List Quotes": the quotes in range, in record order.
class TRptQuoteList : public TReport
{
public:
    TRptQuoteList(const ReportContext& context, Date from, Date to);
};

// "List Receipts": filter dfVoided lists the voided receipts in range,
// anything else those not voided.
class TRptReceiptList : public TReport
{
public:
    TRptReceiptList(const ReportContext& context, Date from, int filter, Date to);
};

// "List Credit Notes": voided or not, as the receipt list.
class TRptCreditNoteList : public TReport
{
public:
    TRptCreditNoteList(const ReportContext& context, Date from, int filter, Date to);
};

// "Receipts - Deposit Supplement": the cheques received between two dates,
// under the company's bank details. The receipts listed are marked as
// printed on a deposit supplement once the report has been printed or
// exported (Delivered), not before.
class TDepositSupplement : public TReport
{
public:
    TDepositSupplement(const ReportContext& context, Date from, Date to);
    const QList<Receipt_Header_Rec*>& Listed() const { return listed_; }

private:
    QList<Receipt_Header_Rec*> listed_;
};

// The bank details at the head of the deposit supplement (empty when the
// company has none).
QString DepositBankDetails(const TTollisSystem& system);

} // namespace qm
