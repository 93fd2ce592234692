/*
 * Turns a list of customers that may hold nulls and repeats into a view with neither, and hands
 * that to the installed launchers.
 */
#include "frame/label_envelope_launchers.h"

#include "store/customer.h"
#include "store/customer_list.h"

#include <QSet>

namespace qm {

void PrintForCustomers(CustomerPrint what, const QList<TCustomer*>& customers)
{
    TCustomerView view;
    QSet<const TCustomer*> seen;
    for (TCustomer* c : customers) {
        if (!c || seen.contains(c))
            continue;
        seen.insert(c);
        view.Add(c);
    }
    // Leaving here also means the launchers are not looked up needlessly.
    if (view.Count() == 0)
        return;
    if (what == CustomerPrint::AddressLabels)
        GetLabelEnvelopeLaunchers().PrintAddressLabels(view);
    else
        GetLabelEnvelopeLaunchers().PrintEnvelopes(view);
}

} // namespace qm
