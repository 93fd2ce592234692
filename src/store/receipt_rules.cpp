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

qint32 FirstFreeReceiptNumber(const TTollisSystem& system)
{
    // One pass over the receipts: a company whose counter lags far behind its
    // receipts would otherwise search the whole list once per number skipped.
    QSet<qint32> used;
    used.reserve(system.Receipts().Count());
    for (const Receipt_Header_Rec* r : system.Receipts())
        used.insert(r->Reference_No);
    qint32 number = system.Company().Last_Refce[lrReceiptNo] + 1;
    while (used.contains(number))
        ++number;
    return number;
}

} // namespace qm
