/*
 * Listens to the system object's broadcasts and passes each change one step further. A changed
 * invoice, quote, credit note or receipt is looked up in the ledger by its type and record number
 * and sent on as WM_LEDGER_CHANGED. A ledger change in turn invalidates the customer it belongs
 * to, refreshes the balance and goes on as WM_CUSTOMERS_CHANGED. A ledger change that names no
 * entry does the same for the whole customer list.
 */
#include "masterdata/customer_cascade.h"

#include "store/balances.h"
#include "store/tollis_system.h"

namespace qm {

CustomerChangeCascade::CustomerChangeCascade(TTollisSystem& system, QObject* owner) : QObject(owner), system_(system)
{
    system_.AddChildForm(this);
}

// Uses system_ once more, so the system object must outlive this listener.
CustomerChangeCascade::~CustomerChangeCascade()
{
    system_.RemoveChildForm(this);
}

void CustomerChangeCascade::receiveBroadcast(quint32 message, quint8 kind, void* data)
{
    Q_UNUSED(kind);
    switch (message) {
    case WM_INVOICES_CHANGED:
    case WM_QUOTES_CHANGED:
    case WM_CREDIT_NOTES_CHANGED:
    case WM_RECEIPTS_CHANGED: {
        // The headers share their leading fields, so the record number sits
        // at the same place in each.
        Ledger_Rec* entry = nullptr;
        if (data) {
            int type = ldInvoice;
            qint32 lrn = 0;
            switch (message) {
            case WM_INVOICES_CHANGED:
                type = ldInvoice;
                lrn = static_cast<const Invoice_Header_Rec*>(data)->LRN;
                break;
            case WM_QUOTES_CHANGED:
                type = ldQuote;
                lrn = static_cast<const Quote_Header_Rec*>(data)->LRN;
                break;
            case WM_CREDIT_NOTES_CHANGED:
                type = ldCreditNote;
                lrn = static_cast<const Credit_Note_Header_Rec*>(data)->LRN;
                break;
            default:
                type = ldReceipt;
                lrn = static_cast<const Receipt_Header_Rec*>(data)->LRN;
                break;
            }
            entry = system_.Ledger().FindLRN(type, lrn);
        }
        // An invoice, quote or credit note without a ledger entry sends nothing on; only receipts
        // fall back to the full refresh.
        if (entry)
            system_.BroadcastMessage(WM_LEDGER_CHANGED, ckChanged, entry);
        else if (message == WM_RECEIPTS_CHANGED)
            // A receipt may have changed several invoices' entries, or none
            // that can be named: every customer is worked out again.
            system_.BroadcastMessage(WM_LEDGER_CHANGED, ckRefresh, nullptr);
        break;
    }
    case WM_LEDGER_CHANGED: {
        if (!data) {
            for (TCustomer* customer : system_.Customers())
                customer->Invalidate();
            // Without a processing date there is no day to work balances out at, so the customers
            // are only invalidated and announced.
            if (system_.Company().Current_Processing_Date > 0)
                RefreshBalancesAtSessionDate(system_);
            system_.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckRefresh, nullptr);
            break;
        }
        const auto* entry = static_cast<const Ledger_Rec*>(data);
        if (TCustomer* customer = system_.Customers().FindByLRN(entry->Customer)) {
            customer->Invalidate();
            // Invalidating after this call would leave the customer stale for the balance refresh
            // and the broadcast below.
            customer->EnsureLoaded();
            if (system_.Company().Current_Processing_Date > 0)
                RefreshCustomerBalance(system_, *customer, system_.Company().Current_Processing_Date);
            system_.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckChanged, customer);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace qm
