#pragma once

#include "store/document_list.h"
#include "store/invoice_records.h"

namespace qm {

// The company's invoices, by record number, each with its lines.
class TInvoices : public TDocumentHeaderList<Invoice_Header_Rec, Invoice_Detail_Rec>
{
  public:
    static constexpr const char* Unit = "ihList";
    Invoice_Header_Rec* Invoice_Header_At(int index) const { return RecordAt(index); }

  protected:
    const char* className() const override { return "TInvoices"; }
    const char* unitName() const override { return Unit; }
};

// Invoices chosen by a screen, by date and then record number. Equal keys are
// kept (placed after their equals).
class TInvoiceView : public TExtCollectionView<Invoice_Header_Rec>
{
  public:
    static int CompareDateLRN(const Invoice_Header_Rec& key, const Invoice_Header_Rec& item);

    int Insert(Invoice_Header_Rec* item) override;
    void Add(Invoice_Header_Rec* item) { Insert(item); }
    Invoice_Header_Rec* Invoice_Header_At(int index) const { return At(index); }
    Invoice_Header_Rec* FindByLRN(qint32 lrn) const; // linear
};

// One customer's numbered invoices that are not voided, in record-number
// order (the order of the invoice list).
class TCustomerInvoices : public TAppendView<Invoice_Header_Rec>
{
  public:
    TCustomerInvoices(const TInvoices& invoices, qint32 customer);
    Invoice_Header_Rec* Invoice_Header_At(int index) const { return At(index); }

  protected:
    TCustomerInvoices() = default;
    void build(const TInvoices& invoices, qint32 customer, bool unpaidOnly);
};

// The same with a balance still owing (or overpaid).
class TUnpaidCustomerInvoices : public TCustomerInvoices
{
  public:
    TUnpaidCustomerInvoices(const TInvoices& invoices, qint32 customer);
};

// One invoice's lines in chain order.
class TInvoice_Lines : public TLineSnapshot<Invoice_Detail_Rec>
{
  public:
    explicit TInvoice_Lines(const Invoice_Header_Rec& header) : TLineSnapshot(header.First_Line.get()) {}
    Invoice_Detail_Rec* Invoice_Detail_At(int index) const { return At(index); }
};

Invoice_Detail_Rec* AddInvoiceLine(Invoice_Header_Rec& header, std::unique_ptr<Invoice_Detail_Rec> line);
void FreeInvoiceLines(Invoice_Header_Rec& header);

} // namespace qm
