#pragma once

#include "store/document_list.h"
#include "store/receipt_records.h"

#include <memory>

namespace qm {

// The company's receipts, by record number, each with its allocation lines.
class TReceipts : public TDocumentHeaderList<Receipt_Header_Rec, Receipt_Detail_Rec>
{
  public:
    static constexpr const char* Unit = "rhList";
    Receipt_Header_Rec* Receipt_Header_At(int index) const { return RecordAt(index); }

  protected:
    const char* className() const override { return "TReceipts"; }
    const char* unitName() const override { return Unit; }
};

// Receipts chosen by a screen, in the order they were added.
class TReceiptView : public TAppendView<Receipt_Header_Rec>
{
  public:
    Receipt_Header_Rec* Receipt_Header_At(int index) const { return At(index); }
};

// One customer's receipts that are not voided and still have unallocated
// money to use, oldest first (by date, then receipt number).
class TReceiptCredit_View : public TReceiptView
{
  public:
    TReceiptCredit_View(const TReceipts& receipts, qint32 customer);
    // What the receipts of the view still have to allocate.
    Money UnallocatedTotal() const;
};

// Allocation lines, from one receipt (in chain order) or gathered for one
// invoice.
class TReceipt_Lines : public TLineSnapshot<Receipt_Detail_Rec>
{
  public:
    TReceipt_Lines() : TLineSnapshot(nullptr) {}
    explicit TReceipt_Lines(const Receipt_Header_Rec& header) : TLineSnapshot(header.First_Line.get()) {}
    Receipt_Detail_Rec* Receipt_Detail_At(int index) const { return At(index); }
    void Add(Receipt_Detail_Rec* line) { Insert(line); }
    Money TotalDiscount() const;
};

// Every line of every receipt that is not voided, by the invoice it pays and
// then by its place among all live lines (receipts in record-number order,
// lines in chain order). Building it changes no record.
class TSortedReceiptLines : public TExtCollectionView<Receipt_Detail_Rec>
{
  public:
    explicit TSortedReceiptLines(const TReceipts& receipts);

    Receipt_Detail_Rec* Receipt_Detail_At(int index) const { return At(index); }
    // Every line paying the invoice, in the order above; empty for 0.
    std::unique_ptr<TReceipt_Lines> LinesOfInvoice(qint32 invoice) const;
};

// Numbers the lines of every receipt that is not voided 1..n across all
// receipts (record-number order, then chain order); lines of voided receipts
// keep their numbers. Every save does this before writing.
void RenumberReceiptLines(TReceipts& receipts);

Receipt_Detail_Rec* AddReceiptLine(Receipt_Header_Rec& header, std::unique_ptr<Receipt_Detail_Rec> line);
void FreeReceiptLines(Receipt_Header_Rec& header);
void RemoveReceiptLine(Receipt_Header_Rec& header, Receipt_Detail_Rec* line);

} // namespace qm
