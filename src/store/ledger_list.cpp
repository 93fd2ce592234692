/*
 * Keeps all ledger entries in one list ordered by customer, date and record number, with lookups,
 * views of chosen entries, and reading and writing of entries with their details. The order lets a
 * customer's first entry be found by halving, while a search by document walks the list. Changes
 * to the list clear customerIndexValid_, because they can shift the positions that customers
 * remember. In the stream each entry is followed by its own details, an order that writeRecord
 * produces and ReadRecords depends on. The views hold plain pointers to entries that the ledger
 * owns.
 */
#include "store/ledger_list.h"

#include "core/checks.h"
#include "core/text_codec.h"

#include <algorithm>
#include <vector>

namespace qm {

// LRN settles entries of the same customer and day, so record 3 stands before record 8 and two
// entries tie only when all three values agree.
int CompareLedgerEntries(const Ledger_Rec& a, const Ledger_Rec& b)
{
    int c = CompareInt(a.Customer, b.Customer);
    if (c == 0) c = CompareInt(a.Date, b.Date);
    if (c == 0) c = CompareInt(a.LRN, b.LRN);
    return c;
}

int TLedger::Compare(const Ledger_Rec& key, const Ledger_Rec& item) const
{
    return CompareRecords(key, item);
}

qint32 TLedger::Add(std::unique_ptr<Ledger_Rec> entry)
{
    // Cleared before the insertion, so the indexes count as stale even if the base call raises.
    customerIndexValid_ = false;
    return TRecordList::Add(std::move(entry));
}

std::unique_ptr<Ledger_Rec> TLedger::AtDelete(int index)
{
    auto entry = TRecordList::AtDelete(index);
    customerIndexValid_ = false;
    return entry;
}

std::unique_ptr<Ledger_Rec> TLedger::Delete(const Ledger_Rec* entry)
{
    return AtDelete(IndexOf(entry));
}

void TLedger::FreeItem(std::unique_ptr<Ledger_Rec> item)
{
    customerIndexValid_ = false;
    IsARecord(item.get());
    item.reset();
}

namespace {

void checkDocumentType(int documentType)
{
    // The range runs from ldQuote (0) to ldStatement (9); the unused kinds 3 and 5 pass too.
    TmtCheck::IsBetween(documentType, 0, 9, QStringLiteral("Document Type"), QStringLiteral("Min"),
                        QStringLiteral("Max"), QStringLiteral("TLedger.FindLRN"));
}

} // namespace

int TLedger::FirstIndexOfCustomer(qint32 customer) const
{
    // With customers 2, 2, 5, 7 a search for 5 gives index 2. A search for 4 stops there as well,
    // but that entry belongs to 5, so the result is -1. The bound is tested first because a search
    // for 9 ends past the last entry.
    const int first = FirstNotBefore([customer](const Ledger_Rec* e) { return e->Customer < customer; });
    return (first < Count() && At(first)->Customer == customer) ? first : -1;
}

Ledger_Rec* TLedger::FindLRN(int documentType, qint32 documentID) const
{
    checkDocumentType(documentType);
    for (Ledger_Rec* e : *this)
        if (e->Document_Type == documentType && e->Document_ID == documentID) return e;
    return nullptr;
}

Ledger_Rec* TLedger::FindByReference(int documentType, qint32 reference) const
{
    checkDocumentType(documentType);
    for (Ledger_Rec* e : *this)
        if (e->Document_Type == documentType && e->Reference == reference) return e;
    return nullptr;
}

std::unique_ptr<TSortedDocumentView> TLedger::DocumentView(int documentType) const
{
    // Gathered and sorted at once: the ledger is in customer order, so adding
    // one entry at a time would move most of the view for every entry.
    std::vector<Ledger_Rec*> entries;
    for (Ledger_Rec* e : *this)
        if (e->Document_Type == documentType) entries.push_back(e);
    // Sorting puts entries for the same document next to each other, so the loop below finds a
    // duplicate by looking at the previous entry alone.
    std::stable_sort(entries.begin(), entries.end(), [](const Ledger_Rec* a, const Ledger_Rec* b) {
        return a->Document_ID < b->Document_ID;
    });
    auto view = std::make_unique<TSortedDocumentView>();
    view->SetLimit(int(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i]->Document_ID == entries[i - 1]->Document_ID)
            CollectionError(coDuplicateKey, 0);
        view->AtInsert(int(i), entries[i]);
    }
    return view;
}

void TLedger::LoadFromStream(TIOStream& stream)
{
    // The whole section is read into a batch before the first Add, so a read that raises partway
    // leaves the ledger unchanged.
    RecordBatch<Ledger_Rec> read;
    ReadRecords(stream, NoStop, read);
    for (auto& entry : read)
        Add(std::move(entry));
}

bool TLedger::ReadRecords(TIOStream& stream, qint64 stopAt, RecordBatch<Ledger_Rec>& into, RecordSpans* spans)
{
    // The entry that following details belong to. It stays valid after the move into the batch,
    // since only the owning pointer moves and not the record. While it is null, a detail token
    // counts as unknown.
    Ledger_Rec* current = nullptr;
    for (;;) {
        const qint64 at = stream.Position();
        const Token token = stream.ReadToken();
        if (token == EndSectionToken) {
            if (spans) spans->end(at);
            return true;
        }
        if (token == Ledger_Rec::BeginToken) {
            // The limit is tested only where an entry begins, so an entry's details are never cut
            // off from it. With stopAt 1000, an entry at 990 and its detail at 1010 are both read,
            // and an entry at 1050 ends the run. The position goes back to 1050 so that the next
            // reader meets that entry's token.
            if (at >= stopAt) {
                if (spans) spans->end(at);
                stream.SetPosition(at);
                return false;
            }
            if (spans) spans->begin(at);
            auto entry = NewRecord<Ledger_Rec>();
            ReadNewRecord(*entry, stream);
            if (spans) spans->mix(*entry);
            current = entry.get();
            into.push_back(std::move(entry));
        } else if (token == Ledger_Detail_Rec::BeginToken && current) {
            auto detail = NewRecord<Ledger_Detail_Rec>();
            ReadNewRecord(*detail, stream);
            if (spans) spans->mix(*detail);
            AppendLedgerDetail(*current, std::move(detail));
        } else {
            RaiseUnknownListToken("leList", token);
        }
    }
}

void TLedger::writeRecord(const Ledger_Rec* entry, TIOStream& stream) const
{
    // The entry goes first, as ReadRecords attaches each detail to the entry read before it.
    WriteRecord(entry, stream);
    for (const Ledger_Detail_Rec* d = entry->First_Detail.get(); d; d = d->Next.get())
        WriteRecord(d, stream);
}

int TCustomerLedgerView::Compare(const Ledger_Rec& key, const Ledger_Rec& item) const
{
    return CompareLedgerEntries(key, item);
}

int TSortedDocumentView::Compare(const Ledger_Rec& key, const Ledger_Rec& item) const
{
    return CompareInt(key.Document_ID, item.Document_ID);
}

void TSortedDocumentView::Add(Ledger_Rec* entry)
{
    // With 40 as the last document, 41 is appended, while a second 40 fails the strict comparison
    // and goes through Insert, where the duplicate is noticed. A null entry also goes to Insert,
    // without being read here.
    if (!isEmpty() && entry && entry->Document_ID > At(Last())->Document_ID)
        AtInsert(Count(), entry);
    else
        Insert(entry);
}

Ledger_Rec* TSortedDocumentView::FindByDocumentID(qint32 documentID) const
{
    if (documentID == 0) return nullptr;
    // A key with only Document_ID filled in is enough, as Compare looks at nothing else.
    Ledger_Rec key;
    key.Document_ID = documentID;
    int index = 0;
    return Search(key, index) ? At(index) : nullptr;
}

Ledger_Detail_Rec* AppendLedgerDetail(Ledger_Rec& entry, std::unique_ptr<Ledger_Detail_Rec> detail)
{
    return AppendToChain(entry.First_Detail, entry.Last_Detail, std::move(detail));
}

void Add_Ledger_Detail_Rec(Ledger_Rec* entry, Date date, const QString& notes, Money amount)
{
    TmtCheck::IsAssignedPtr(entry, QStringLiteral("pLedger_Rec"),
                            QStringLiteral("leList.Add_Ledger_Detail_Rec"));
    if (amount == 0 && date == 0) return;
    auto detail = NewRecord<Ledger_Detail_Rec>();
    detail->Ledger = entry->LRN;
    detail->Date = date;
    detail->Amount = amount;
    detail->Notes = ToWin1252(notes);
    // The sum is formed in the wider type so that it cannot overflow before ClampMoney brings it
    // back into the range of Money.
    entry->Amount = ClampMoney(WideMoney(entry->Amount) + amount);
    AppendLedgerDetail(*entry, std::move(detail));
}

} // namespace qm
