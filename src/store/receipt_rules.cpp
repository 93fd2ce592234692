#include "store/receipt_rules.h"

#include "store/tollis_system.h"

#include <QSet>

#include <algorithm>

namespace qm {

bool IsInvoiceLine(const Receipt_Detail_Rec& line)
{
    return line.Payment_Amount > 0 || (line.Payment_Amount == 0 && line.Discount_Amount != 0);
}

bool IsCreditNoteLine(const Receipt_Detail_Rec& line)
{
    return line.Payment_Amount < 0;
}

Money ReceiptsUnallocated(const TTollisSystem& system, const TCustomer& customer)
{
    return TReceiptCredit_View(system.Receipts(), customer.Rec.LRN).UnallocatedTotal();
}

namespace {

// The receipts' unallocated money less the opening balance: above 0 what is
// free, below 0 what the opening balance still owes.
WideMoney unallocatedOverOpening(const TTollisSystem& system, const TCustomer& customer)
{
    WideMoney net = ReceiptsUnallocated(system, customer);
    if (customer.Rec.Opening_Balance_Date != 0) net -= customer.Rec.Opening_Balance;
    return net;
}

} // namespace

Money AvailableUnallocated(const TTollisSystem& system, const TCustomer& customer)
{
    return ClampMoney(std::max<WideMoney>(0, unallocatedOverOpening(system, customer)));
}

Money OpeningBalanceOwing(const TTollisSystem& system, const TCustomer& customer)
{
    return ClampMoney(std::max<WideMoney>(0, -unallocatedOverOpening(system, customer)));
}

} // namespace qm
