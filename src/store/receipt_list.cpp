/*
 * Builds views over the receipts and their lines, and maintains each receipt's chain of lines. The
 * views hold pointers to records that the receipts own, so they must not outlive those records.
 * Voided receipts are passed over in the credit view, in the lines sorted by invoice and in the
 * renumbering.
 */
#include "store/receipt_list.h"

#include <algorithm>

namespace qm {

namespace {

// Earlier means an earlier date, or the same date and a lower number.
bool earlier(const Receipt_Header_Rec& a, const Receipt_Header_Rec& b)
{
    return a.Date < b.Date || (a.Date == b.Date && a.Reference_No < b.Reference_No);
}

} // namespace

TReceiptCredit_View::TReceiptCredit_View(const TReceipts& receipts, qint32 customer)
{
    for (Receipt_Header_Rec* r : receipts) {
        // Equal amounts mean that all the unallocated money of the receipt has been used.
        if (r->Customer != customer || r->DateVoided != 0 || r->Unallocated_Receipted == r->Total_Unallocated)
            continue;
        // Walks to the first entry that is not earlier than this receipt and inserts there, so the
        // view is in order after each step whatever order the receipts come in.
        int index = 0;
        while (index < Count() && earlier(*At(index), *r))
            ++index;
        AtInsert(index, r);
    }
}

Money TReceiptCredit_View::UnallocatedTotal() const
{
    // Summed in the wider type and brought back to Money once, at the end.
    WideMoney total = 0;
    for (const Receipt_Header_Rec* r : *this)
        total += WideMoney(r->Total_Unallocated) - r->Unallocated_Receipted;
    return ClampMoney(total);
}

Money TReceipt_Lines::TotalDiscount() const
{
    WideMoney total = 0;
    for (const Receipt_Detail_Rec* l : *this)
        total += l->Discount_Amount;
    return ClampMoney(total);
}

TSortedReceiptLines::TSortedReceiptLines(const TReceipts& receipts)
{
    std::vector<Receipt_Detail_Rec*> lines;
    for (const Receipt_Header_Rec* r : receipts) {
        if (r->DateVoided != 0) continue;
        for (Receipt_Detail_Rec* l = r->First_Line.get(); l; l = l->Next.get())
            lines.push_back(l);
    }
    // Gathered in their live order, so a stable sort by invoice keeps that
    // order within one invoice.
    std::stable_sort(
        lines.begin(), lines.end(),
        [](const Receipt_Detail_Rec* a, const Receipt_Detail_Rec* b) { return a->Invoice < b->Invoice; });
    SetLimit(int(lines.size()));
    for (Receipt_Detail_Rec* l : lines)
        Insert(l);
}

std::unique_ptr<TReceipt_Lines> TSortedReceiptLines::LinesOfInvoice(qint32 invoice) const
{
    auto result = std::make_unique<TReceipt_Lines>();
    if (invoice == 0) return result;
    // The lines are sorted by invoice, so those of one invoice lie together: for invoices 3, 5, 5,
    // 8 a search for 5 starts at index 1 and stops at index 3.
    const int first = FirstNotBefore([invoice](const Receipt_Detail_Rec* l) { return l->Invoice < invoice; });
    for (int i = first; i < Count() && At(i)->Invoice == invoice; ++i)
        result->Add(At(i));
    return result;
}

// One counter runs through all receipts: with 2 lines, a voided receipt, then 3 lines, the numbers
// are 1, 2 and 3, 4, 5.
void RenumberReceiptLines(TReceipts& receipts)
{
    qint32 counter = 0;
    for (Receipt_Header_Rec* r : receipts) {
        if (r->DateVoided != 0) continue;
        for (Receipt_Detail_Rec* l = r->First_Line.get(); l; l = l->Next.get())
            l->LRN = ++counter;
    }
}

// Both ends of the chain are passed on, as the header keeps the last line as well as the first.
Receipt_Detail_Rec* AddReceiptLine(Receipt_Header_Rec& header, std::unique_ptr<Receipt_Detail_Rec> line)
{
    return AppendToChain(header.First_Line, header.Last_Line, std::move(line));
}

void FreeReceiptLines(Receipt_Header_Rec& header)
{
    FreeChainLines(header.First_Line, header.Last_Line);
}

void RemoveReceiptLine(Receipt_Header_Rec& header, Receipt_Detail_Rec* line)
{
    RemoveFromChain(header.First_Line, header.Last_Line, line);
}

} // namespace qm
