/*
 * Works out how a customer's receipt money stands, from the receipts and the ledger, without
 * changing either. One signed difference, unallocated money less opening balance, gives both the
 * free amount and the amount owing, so at most one of them is above 0. What a single receipt paid
 * of the opening balance comes from its ledger details instead, recognised by their notes.
 */
#include "store/receipt_rules.h"

#include "store/customer.h"
#include "store/ledger_list.h"
#include "store/receipt_list.h"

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

Money ReceiptsUnallocated(const TReceipts& receipts, const TCustomer& customer)
{
    return TReceiptCredit_View(receipts, customer.Rec.LRN).UnallocatedTotal();
}

namespace {

// The receipts' unallocated money less the opening balance: above 0 what is
// free, below 0 what the opening balance still owes.
WideMoney unallocatedOverOpening(const TReceipts& receipts, const TCustomer& customer)
{
    WideMoney net = ReceiptsUnallocated(receipts, customer);
    // Without a date the opening balance is ignored. With 300 unallocated and 500 opening, net is
    // -200: nothing free, 200 owing. An opening credit of -100 would leave 400 free.
    if (customer.Rec.Opening_Balance_Date != 0) net -= customer.Rec.Opening_Balance;
    return net;
}

} // namespace

Money AvailableUnallocated(const TReceipts& receipts, const TCustomer& customer)
{
    return ClampMoney(std::max<WideMoney>(0, unallocatedOverOpening(receipts, customer)));
}

Money OpeningBalanceOwing(const TReceipts& receipts, const TCustomer& customer)
{
    return ClampMoney(std::max<WideMoney>(0, -unallocatedOverOpening(receipts, customer)));
}

QString OpeningBalancePaymentNotes()
{
    return QStringLiteral("Applied to Opening Balance");
}

Money OpeningBalancePaidBy(const Ledger_Rec& receiptEntry)
{
    if (receiptEntry.Document_Type != ldReceipt || receiptEntry.Voided) return 0;
    // Compared as stored: the notes are plain ASCII.
    static const QByteArray notes = OpeningBalancePaymentNotes().toLatin1();
    WideMoney paid = 0;
    // Such details hold the payment as a negative amount, so -50 and -25 add up to 75 paid.
    for (const Ledger_Detail_Rec* d = receiptEntry.First_Detail.get(); d; d = d->Next.get())
        if (d->Notes.view() == QByteArrayView(notes)) paid -= d->Amount;
    return ClampMoney(paid);
}

QHash<qint32, Money> OpeningBalancePayments(const TLedger& ledger)
{
    QHash<qint32, Money> paid;
    // Entries of other types give 0 and so add no key; entries sharing a Document_ID are summed.
    for (const Ledger_Rec* entry : ledger)
        if (const Money amount = OpeningBalancePaidBy(*entry); amount != 0) paid[entry->Document_ID] += amount;
    return paid;
}

Money ReceiptOpeningBalancePaid(const TLedger& ledger, const Receipt_Header_Rec& receipt)
{
    if (receipt.DateVoided != 0) return 0;
    const Ledger_Rec* entry = ledger.FindLRN(ldReceipt, receipt.LRN);
    return entry ? OpeningBalancePaidBy(*entry) : 0;
}

} // namespace qm
