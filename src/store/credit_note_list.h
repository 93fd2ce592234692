#pragma once

#include "store/credit_note_records.h"
#include "store/document_list.h"

namespace qm {

// The company's credit notes, by record number, each with its lines.
class TCreditNotes : public TDocumentHeaderList<Credit_Note_Header_Rec, Credit_Note_Detail_Rec>
{
  public:
    static constexpr const char* Unit = "chList";
    Credit_Note_Header_Rec* Credit_Note_Header_At(int index) const { return RecordAt(index); }

  protected:
    const char* className() const override { return "TCreditNotes"; }
    const char* unitName() const override { return Unit; }
};

// Credit notes chosen by a screen, in the order they were added.
class TCreditNoteView : public TAppendView<Credit_Note_Header_Rec>
{
  public:
    Credit_Note_Header_Rec* Credit_Note_Header_At(int index) const { return At(index); }
    Money TotalBalance() const;
};

// One customer's credit notes that are not voided and still hold credit, in
// record-number order.
class TUnpaidCustomerCredit_Notes : public TCreditNoteView
{
  public:
    TUnpaidCustomerCredit_Notes(const TCreditNotes& creditNotes, qint32 customer);
};

// One credit note's lines in chain order.
class TCredit_Note_Lines : public TLineSnapshot<Credit_Note_Detail_Rec>
{
  public:
    explicit TCredit_Note_Lines(const Credit_Note_Header_Rec& header) : TLineSnapshot(header.First_Line.get())
    {
    }
    Credit_Note_Detail_Rec* Credit_Note_Detail_At(int index) const { return At(index); }
};

Credit_Note_Detail_Rec* AddCreditNoteLine(Credit_Note_Header_Rec& header,
                                          std::unique_ptr<Credit_Note_Detail_Rec> line);
void FreeCreditNoteLines(Credit_Note_Header_Rec& header);

} // namespace qm
