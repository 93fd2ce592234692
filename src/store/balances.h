#pragma once

#include "store/aging.h"

#include <QString>

namespace qm {

class TCustomer;
class TCustomerLedgerView;
class TCustomers;
class TInvoices;
class TLedger;
class TTollisSystem;
struct Company_Rec;
struct Customer_Rec;

// Flags of FillCustomerLedgerView.
enum : int {
    lvNoLetters = 1,
    lvUnused = 2,
    lvNoStatements = 4,
    lvNoVoided = 8,
    lvHistoryOnly = 16, // only entries dated on or after HistoryStartDate
};

// Ages the customer's balance at the date: the opening balance and every
// entry that counts (not a quote, letter or statement, not voided, not dated
// after the as-at date). An entry with details counts each detail at its own
// date, or at the as-at date when the detail is later.
void UpdateCustomerBalances(TTollisSystem& system, TCustomer& customer, Date asAt, TAgedBalances& aged);

// The same into the customer's balance fields.
void RefreshCustomerBalance(TTollisSystem& system, TCustomer& customer, Date asAt);
void RefreshAllBalances(TTollisSystem& system, Date asAt);
void RefreshBalancesAtSessionDate(TTollisSystem& system);

// Sets every customer's First_Ledger_Index (-1 without entries) when the
// ledger says the indexes are stale.
void IndexLedgerByCustomer(TCustomers& customers, TLedger& ledger);

// The index of the customer's first entry in the ledger, or -1. The ledger is
// sorted by customer, so this is a binary search and never out of date.
int FirstLedgerIndex(const TLedger& ledger, qint32 customer);
// The same for a customer's record: the index the record keeps while that
// still begins the customer's run of entries (the ledger changed only beyond
// it), else the search above. A post or a report reads every customer's
// entries through this without a search per customer.
int FirstLedgerIndex(const TLedger& ledger, const Customer_Rec& customer);

// What the customer owes once every posted document counts, whatever its
// date: the opening balance and every entry a balance counts. The aged
// balances stop at the session date, so a workstation whose date is behind
// would see a customer with later documents as clear.
Money WholeLedgerBalance(const TLedger& ledger, const Customer_Rec& rec);

// Appends the customer's entries to the view in ledger order and fills their
// running balances (from the opening balance, counting what balances count).
void FillCustomerLedgerView(TTollisSystem& system, TCustomerLedgerView* view, const TCustomer& customer,
                            int flags);

// The customer-history window: 1 three months, 2 six months, 3 one year,
// anything else everything (day 1).
void SetHistoryPeriod(TTollisSystem& system, quint8 setting);
Date HistoryStartDate(TTollisSystem& system);

// Captions of the aging periods (-3..0) and of the overdue periods (-3..1).
QString PeriodName(const Company_Rec& company, int period, Date date);
QString ODPeriodDesc(const Company_Rec& company, int period);

// The customer screen's filters by position (0 all active, 1 owing, 2..4
// overdue by one to three periods, 5 dormant with a balance, 6 the other
// active ones, 7 tagged for deletion), on the balances of the last refresh.
bool CustomerPassesFilter(const TInvoices& invoices, const TCustomer& customer, int position);

} // namespace qm
