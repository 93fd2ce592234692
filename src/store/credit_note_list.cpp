/*
 * Totals and selects credit notes, and hands the keeping of their line chains to the shared chain
 * helpers.
 */
#include "store/credit_note_list.h"

namespace qm {

Money TCreditNoteView::TotalBalance() const
{
    // Summed wide and clamped once at the end, so negative balances still offset an overlarge
    // running sum.
    WideMoney total = 0;
    for (const Credit_Note_Header_Rec* c : *this)
        total += c->Balance;
    return ClampMoney(total);
}

TUnpaidCustomerCredit_Notes::TUnpaidCustomerCredit_Notes(const TCreditNotes& creditNotes, qint32 customer)
{
    for (Credit_Note_Header_Rec* c : creditNotes)
        if (c->Customer == customer && c->DateVoided == 0 && c->Balance != 0) Add(c);
}

Credit_Note_Detail_Rec* AddCreditNoteLine(Credit_Note_Header_Rec& header,
                                          std::unique_ptr<Credit_Note_Detail_Rec> line)
{
    // The chain takes ownership; the header's first and last pointers change together.
    return AppendToChain(header.First_Line, header.Last_Line, std::move(line));
}

void FreeCreditNoteLines(Credit_Note_Header_Rec& header)
{
    FreeChainLines(header.First_Line, header.Last_Line);
}

} // namespace qm
