#pragma once

// The customer reports: the detailed customer list, aged balances, detailed
// aged balances, overdue invoices and one customer's ledger.

#include "output/reports/report.h"

namespace qm {

class TCustomer;

// "Customers - Detailed List": every customer but the tagged ones and the
// cash-sale customer, with address, contact details and (when asked) notes.
class TRptDetails : public TReport
{
public:
    TRptDetails(const ReportContext& context, bool includeNotes);
};

// "Customers - Aged Balances": one row per customer that owes anything.
class TRptAgedBalances : public TReport
{
public:
    TRptAgedBalances(const ReportContext& context, Date asAt);
};

// "Customers - Detailed Aged Balances": each customer's open documents in
// their aging periods, with sub-totals per customer.
class TRptDetailedAgedBalances : public TReport
{
public:
    TRptDetailedAgedBalances(const ReportContext& context, Date asAt);
};

// "Customers - Overdue Invoices": unpaid invoices due before the as-at date.
class TRptOverdue : public TReport
{
public:
    TRptOverdue(const ReportContext& context, Date asAt);
};

// "Ledger Report": one customer's ledger between two dates with a running
// balance; both dates 0 for the whole ledger.
class TRptLedger : public TReport
{
public:
    TRptLedger(const ReportContext& context, const TCustomer& customer, Date from, Date to);
};

} // namespace qm
