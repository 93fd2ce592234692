/*
 * Gives report rows their customers by record number and the customers' list texts, and keeps the
 * run-time balances at a report's date while it runs. The CustomerLookup constructor picks a table
 * or a hash from the spread of the numbers, and later look-ups follow that choice by testing
 * whether the table is empty. The lookup holds pointers to the customers, so these must outlive
 * it.
 */
#include "output/reports/report_data.h"

#include "core/text_helpers.h"
#include "store/balances.h"
#include "store/customer_list.h"
#include "store/tollis_system.h"

#include <algorithm>
#include <limits>

namespace qm {

CustomerLookup::CustomerLookup(const TCustomers& customers)
{
    if (customers.Count() == 0) return;
    // Kept in 64 bits because the distance between two qint32 numbers can overflow 32.
    qint64 low = std::numeric_limits<qint32>::max();
    qint64 high = std::numeric_limits<qint32>::min();
    for (const TCustomer* customer : customers) {
        low = std::min<qint64>(low, customer->Rec.LRN);
        high = std::max<qint64>(high, customer->Rec.LRN);
    }
    // A table at most twice as long as the list, or a few places more.
    if (high - low < 2 * qint64(customers.Count()) + 16) {
        first_ = low;
        // Ten customers numbered 1 to 30 give 29 < 36, so a table of 30 places whose gaps stay
        // null.
        byPlace_.assign(size_t(high - low + 1), nullptr);
        placeTexts_.resize(byPlace_.size());
        for (const TCustomer* customer : customers)
            byPlace_[size_t(customer->Rec.LRN - low)] = customer;
        return;
    }
    byLRN_.reserve(customers.Count());
    for (const TCustomer* customer : customers)
        byLRN_.insert(customer->Rec.LRN, customer);
}

const QString& CustomerLookup::ListText(qint32 lrn) const
{
    if (!byPlace_.empty()) {
        const TCustomer* customer = Find(lrn);
        if (!customer) return none_;
        QString& text = placeTexts_[size_t(qint64(lrn) - first_)];
        // Null means not made yet; a made text holds at least " - ", so it is made once.
        if (text.isNull()) text = CustomerListText(customer);
        return text;
    }
    auto found = texts_.find(lrn);
    if (found == texts_.end())
        found = texts_.insert(lrn, CustomerListText(Find(lrn)));
    return found.value();
}

QString CustomerListText(const TCustomer* customer)
{
    if (!customer)
        return QString();
    return ParenthesizeIf(customer->Rec.Code.text(), customer->Rec.Tagged_For_Deletion) + QStringLiteral(" - ")
           + customer->Rec.Name.text();
}

QString HeaderDate(Date date)
{
    return JulToStr(date, u"dd nnn yyyy");
}

BalancesAsAt::BalancesAsAt(TTollisSystem& system, Date asAt) : system_(system)
{
    RefreshAllBalances(system, asAt);
}

BalancesAsAt::~BalancesAsAt()
{
    // A company without a session date has no balances to put back.
    if (system_.Company().Current_Processing_Date < 1)
        return;
    // An exception leaving a destructor would end the program.
    try {
        RefreshBalancesAtSessionDate(system_);
    } catch (const Exception&) {
        // The balances are refreshed again by the next screen that shows them.
    }
}

} // namespace qm
