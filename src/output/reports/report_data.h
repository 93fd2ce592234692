#pragma once

// What the report classes share besides the engine: look-ups they make for
// every row, the texts of customers and dates, and the date-range test.

#include "core/day_dates.h"

#include <QHash>
#include <QString>

#include <vector>

namespace qm {

class TCustomer;
class TCustomers;
class TTollisSystem;

// The flags of TReport::AddColumn by name: totals, wrap, heading rule.
inline constexpr bool WithTotals = true;
inline constexpr bool NoTotals = false;
inline constexpr bool NoWrap = false;
inline constexpr bool Ruled = true;

// Customers by record number, built once per report (the customer list is
// sorted by code, so a search by number would walk it for every row).
// Customers are numbered from 1 as they are added, so their numbers nearly
// always fill a short range: then a customer stands at its number's place in
// a table, which a report over a large company reads far faster than a hash;
// numbers spread wider are looked up by hash. Of two customers with one
// number the later in the list is found.
class CustomerLookup
{
public:
    explicit CustomerLookup(const TCustomers& customers);
    const TCustomer* Find(qint32 lrn) const
    {
        if (!byPlace_.empty()) {
            const qint64 place = qint64(lrn) - first_;
            return place >= 0 && place < qint64(byPlace_.size()) ? byPlace_[size_t(place)] : nullptr;
        }
        return byLRN_.value(lrn, nullptr);
    }
    // CustomerListText of the customer, made once per customer: the rows of
    // a list share it rather than each make its own.
    const QString& ListText(qint32 lrn) const;

private:
    // The table by number, from first_ on; empty when the numbers are spread.
    qint64 first_ = 0;
    std::vector<const TCustomer*> byPlace_;
    mutable std::vector<QString> placeTexts_;
    QHash<qint32, const TCustomer*> byLRN_;
    mutable QHash<qint32, QString> texts_;
    const QString none_;
};

// A customer as the document lists show it: its code, in parentheses when the
// customer is tagged for deletion, " - " and its name; empty for none.
QString CustomerListText(const TCustomer* customer);

// Dates in header lines: "dd nnn yyyy"; in cells the reports use PutDate.
QString HeaderDate(Date date);

// A record is in range when the from-date is 0 or it is dated on or after
// it, and the to-date is 0 or it is dated on or before it.
inline bool InDateRange(Date date, Date from, Date to)
{
    return (from == 0 || date >= from) && (to == 0 || date <= to);
}

// The customers' run-time balances at an as-at date for the length of a
// report, and at the session date again afterwards, also after an error.
class [[nodiscard]] BalancesAsAt
{
public:
    BalancesAsAt(TTollisSystem& system, Date asAt);
    ~BalancesAsAt();
    BalancesAsAt(const BalancesAsAt&) = delete;
    BalancesAsAt& operator=(const BalancesAsAt&) = delete;

private:
    TTollisSystem& system_;
};

} // namespace qm
