#include "store/receipt_rules.h"

#include "store/tollis_system.h"

#include <QSet>

namespace qm {

bool IsInvoiceLine(const Receipt_Detail_Rec& line)
{
    return line.Payment_Amount > 0 || (line.Payment_Amount == 0 && line.Discount_Amount != 0);
}

bool IsCreditNoteLine(const Receipt_Detail_Rec& line)
{
    return line.Payment_Amount < 0;
}

Money AvailableUnallocated(const TTollisSystem& system, const TCustomer& customer)
{
    const TReceiptCredit_View receipts(system.Receipts(), customer.Rec.LRN);
    WideMoney available = receipts.UnallocatedTotal();
    if (customer.Rec.Opening_Balance_Date != 0) available -= customer.Rec.Opening_Balance;
    return ClampMoney(available);
}

} // namespace qm
