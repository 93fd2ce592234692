#include "output/reports/report_data.h"

#include "core/text_helpers.h"
#include "store/balances.h"
#include "store/customer_list.h"
#include "store/tollis_system.h"

namespace qm {

CustomerLookup::CustomerLookup(const TCustomers& customers)
{
    byLRN_.reserve(customers.Count());
    for (const TCustomer* customer : customers)
        byLRN_.insert(customer->Rec.LRN, customer);
}

const QString& CustomerLookup::ListText(qint32 lrn) const
{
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
    try {
        RefreshBalancesAtSessionDate(system_);
    } catch (const Exception&) {
        // The balances are refreshed again by the next screen that shows them.
    }
}

} // namespace qm
