/*
 * Picks invoices out of the company's list, in date order for a screen or for one customer, and
 * hands line chains to the shared chain helpers. The views hold the list's own header pointers,
 * not copies. Both customer views fill themselves through build in their constructors, so a later
 * change to an invoice does not move it in or out.
 */
#include "store/invoice_list.h"

namespace qm {

int TInvoiceView::CompareDateLRN(const Invoice_Header_Rec& key, const Invoice_Header_Rec& item)
{
    const int c = CompareInt(key.Date, item.Date);
    return c != 0 ? c : CompareInt(key.LRN, item.LRN);
}

int TInvoiceView::Insert(Invoice_Header_Rec* item)
{
    if (!item) CollectionError(coNilPointer, 0);
    // The first place whose invoice sorts after the new one.
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // An equal key moves lo past it: inserting a third invoice equal to two already held gives
        // lo 2 and returns index 2.
        if (CompareDateLRN(*item, *At(mid)) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    AtInsert(lo, item);
    return lo;
}

Invoice_Header_Rec* TInvoiceView::FindByLRN(qint32 lrn) const
{
    for (Invoice_Header_Rec* h : *this)
        if (h->LRN == lrn) return h;
    return nullptr;
}

TCustomerInvoices::TCustomerInvoices(const TInvoices& invoices, qint32 customer)
{
    build(invoices, customer, false);
}

void TCustomerInvoices::build(const TInvoices& invoices, qint32 customer, bool unpaidOnly)
{
    for (Invoice_Header_Rec* h : invoices) {
        // Drafts and voided invoices drop out before the balance is looked at, whichever view is
        // being built.
        if (h->Customer != customer || h->Reference_No == 0 || h->DateVoided != 0) continue;
        if (unpaidOnly && h->Balance == 0) continue;
        Add(h);
    }
}

TUnpaidCustomerInvoices::TUnpaidCustomerInvoices(const TInvoices& invoices, qint32 customer)
{
    build(invoices, customer, true);
}

Invoice_Detail_Rec* AddInvoiceLine(Invoice_Header_Rec& header, std::unique_ptr<Invoice_Detail_Rec> line)
{
    return AppendToChain(header.First_Line, header.Last_Line, std::move(line));
}

void FreeInvoiceLines(Invoice_Header_Rec& header)
{
    FreeChainLines(header.First_Line, header.Last_Line);
}

} // namespace qm
