#pragma once

#include "store/document_list.h"
#include "store/ledger_records.h"

#include <QString>

#include <memory>

namespace qm {

class TSortedDocumentView;

// Orders ledger entries by customer, then date, then record number.
int CompareLedgerEntries(const Ledger_Rec& a, const Ledger_Rec& b);

// The customer ledger: every entry of every customer, with its details.
class TLedger : public TRecordList<Ledger_Rec>
{
  public:
    static int CompareRecords(const Ledger_Rec& key, const Ledger_Rec& item) { return CompareLedgerEntries(key, item); }
    int Compare(const Ledger_Rec& key, const Ledger_Rec& item) const override;

    Ledger_Rec* Ledger_At(int index) const { return RecordAt(index); }

    // Every addition or removal of an entry makes the customers' ledger
    // indexes stale.
    qint32 Add(std::unique_ptr<Ledger_Rec> entry);
    bool PrepareTakeRead(const std::vector<RecordBatch<Ledger_Rec>*>& batches,
                         const std::vector<RecordReadOrder>& orders, std::vector<std::function<void()>>& moves)
    {
        customerIndexValid_ = false;
        return TRecordList::PrepareTakeRead(batches, orders, moves);
    }
    std::unique_ptr<Ledger_Rec> AtDelete(int index);
    std::unique_ptr<Ledger_Rec> Delete(const Ledger_Rec* entry);

    // True while every customer's First_Ledger_Index is valid; whoever builds
    // those indexes sets it.
    bool CustomerIndexValid() const { return customerIndexValid_; }
    void SetCustomerIndexValid(bool valid) { customerIndexValid_ = valid; }

    // The index of the customer's first entry (the entries are ordered by
    // customer first), found by halving; -1 when the customer has none.
    int FirstIndexOfCustomer(qint32 customer) const;

    // The first entry of the kind (0..9) for the document, or null.
    Ledger_Rec* FindLRN(int documentType, qint32 documentID) const;
    Ledger_Rec* FindByReference(int documentType, qint32 reference) const;

    // A new view of the entries of one kind, by document.
    std::unique_ptr<TSortedDocumentView> DocumentView(int documentType) const;

    void LoadFromStream(TIOStream& stream);
    // Entries with their details, up to the section's end (true) or up to
    // the first entry at or after stopAt (false).
    // spans, when given, hears where each record stands in the stream.
    static bool ReadRecords(TIOStream& stream, qint64 stopAt, RecordBatch<Ledger_Rec>& into,
                            RecordSpans* spans = nullptr);

  protected:
    const char* className() const override { return "TLedger"; }
    void writeRecord(const Ledger_Rec* entry, TIOStream& stream) const override;
    void FreeItem(std::unique_ptr<Ledger_Rec> item) override;

  private:
    bool customerIndexValid_ = false;
};

// One customer's entries (or any chosen entries) in ledger order; it never
// numbers, frees or changes an entry.
class TCustomerLedgerView : public TExtdSortedView<Ledger_Rec>
{
  public:
    int Compare(const Ledger_Rec& key, const Ledger_Rec& item) const override;
    void Add(Ledger_Rec* entry) { Insert(entry); }
    Ledger_Rec* Ledger_At(int index) const { return At(index); }
};

// The ledger entries of one kind, by Document_ID, which is unique in it.
class TSortedDocumentView : public TExtdSortedView<Ledger_Rec>
{
  public:
    int Compare(const Ledger_Rec& key, const Ledger_Rec& item) const override;

    // The ledger is mostly in document order, so an entry beyond the last one
    // is appended without a search. A second entry for a document raises
    // "Trying to add duplicate key".
    void Add(Ledger_Rec* entry);
    Ledger_Rec* Ledger_At(int index) const { return At(index); }
    // Null for 0 or when absent.
    Ledger_Rec* FindByDocumentID(qint32 documentID) const;
};

// One entry's details in chain order.
class TLedger_Detail : public TLineSnapshot<Ledger_Detail_Rec>
{
  public:
    explicit TLedger_Detail(const Ledger_Rec& entry) : TLineSnapshot(entry.First_Detail.get()) {}
    Ledger_Detail_Rec* Ledger_Detail_At(int index) const { return At(index); }
};

Ledger_Detail_Rec* AppendLedgerDetail(Ledger_Rec& entry, std::unique_ptr<Ledger_Detail_Rec> detail);

// Adds a detail of the amount to the entry (and the amount to the entry's
// own); nothing when both the amount and the date are 0.
void Add_Ledger_Detail_Rec(Ledger_Rec* entry, Date date, const QString& notes, Money amount);

} // namespace qm
