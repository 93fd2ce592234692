#pragma once

// What every owning record list shares: record numbering through Add, the
// guard on Insert, typed access with the record's type check, linear look-up
// by record number, and the section of the data file. Each list supplies its
// sort order (Compare), its names for the error texts, and its loader.

#include "core/exception.h"
#include "store/collections.h"
#include "store/record_fingerprint.h"
#include "store/record_io.h"
#include "store/token_stream.h"

#include <QString>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace qm {

// Sums of stored amounts are taken wide: a damaged file may hold any values,
// and a total beyond the range is held at its end instead of overflowing.
using WideMoney = __int128;
inline Money ClampMoney(WideMoney value)
{
    constexpr Money hi = std::numeric_limits<Money>::max();
    constexpr Money lo = std::numeric_limits<Money>::min();
    return value > hi ? hi : (value < lo ? lo : Money(value));
}

// The error of a list unit meeting a token it does not know while loading.
[[noreturn]] void RaiseUnknownListToken(const char* unit, Token token);

// Records read from a data file and not yet in their list, in file order.
// Grown in blocks, never copied: it stands beside the lists while they fill.
template <class Rec> using RecordBatch = std::deque<std::unique_ptr<Rec>>;

// Where the readers of the large lists stop: at the first record (with
// whatever belongs to it) that begins at or after this position, leaving the
// stream on its token. A whole section is read with NoStop.
constexpr qint64 NoStop = std::numeric_limits<qint64>::max();

// Where each record a reader of a large list read stands in its stream: from
// its token up to the byte after the last of its lines; and its fingerprint
// (see record_fingerprint.h), worked out from each record and line just
// after it was read, while its bytes are at hand. Kept only when asked for;
// the records of a file read whole are copied from it by the next save.
struct RecordSpans
{
    std::vector<qint64> starts;
    std::vector<qint64> ends;
    std::vector<quint64> fingerprints;

    // A record begins at at, which ends the one before.
    void begin(qint64 at)
    {
        end(at);
        starts.push_back(at);
        hasher_ = record_io::FieldHasher();
    }
    // The record just read, or one of its lines, in the order of the file.
    template <class Rec> void mix(const Rec& rec) { MixRecord(hasher_, rec); }
    // The last record ends before at (a section's end, or where reading stopped).
    void end(qint64 at)
    {
        if (ends.size() < starts.size()) {
            ends.push_back(at);
            fingerprints.push_back(hasher_.value());
        }
    }

  private:
    record_io::FieldHasher hasher_;
};

// Whether a batch of records read from a file may be taken by its list at
// once (see PrepareTakeRead), and the highest record number among them.
struct RecordReadOrder
{
    bool inOrder = true;
    qint32 highestLRN = 0;
};

// The batch's order as its list orders records (List::CompareRecords, which
// the list's Compare is): each a record with its own number, each after the
// one before it. It only reads, so that the threads that read a company's
// pieces check their own records while they are at hand.
template <class List, class Rec> RecordReadOrder ReadOrderOf(const RecordBatch<Rec>& batch)
{
    RecordReadOrder order;
    const Rec* previous = nullptr;
    for (const std::unique_ptr<Rec>& rec : batch) {
        if (!rec || rec->Record_Type != Rec::BeginToken || rec->EOR != Rec::EndToken || rec->LRN == 0 ||
            (previous && List::CompareRecords(*rec, *previous) <= 0))
            return {false, 0};
        order.highestLRN = std::max(order.highestLRN, rec->LRN);
        previous = rec.get();
    }
    return order;
}

template <class Rec> class TRecordList : public TExtdSortedCollection<Rec>
{
  public:
    using Base = TExtdSortedCollection<Rec>;

    // Every insertion goes through Add, which numbers the record first.
    int Insert(std::unique_ptr<Rec> item) override
    {
        throw Exception(QStringLiteral("Error: %1.Insert called directly!").arg(QLatin1String(className())));
    }

    // Numbers a record without one (LastLRN + 1), or raises LastLRN to the
    // record's own number, then inserts it in order. The list takes the record;
    // an equal key raises "Trying to add duplicate key" (and frees it).
    qint32 Add(std::unique_ptr<Rec> rec)
    {
        IsARecord(rec.get());
        if (rec->LRN == 0) rec->LRN = lastLRN_ + 1;
        lastLRN_ = std::max(lastLRN_, rec->LRN);
        const qint32 lrn = rec->LRN;
        Base::Insert(std::move(rec));
        return lrn;
    }

    // Gets the records of the batches read from a file (in file order) taken
    // at once, by adding to moves the jobs that move each batch into its
    // place, when each batch is in order (see ReadOrderOf) and comes after
    // the one before it, the first after the list's last: what adding them
    // one by one would give, without a search for each. The list has room
    // for them, numbered, when this returns true; the moves may run on
    // several threads, and the list is not used until they are done.
    // Otherwise it takes nothing and returns false, and the records are to be
    // added one by one, which puts a record out of order in its place,
    // numbers one without a number and refuses a duplicate.
    bool PrepareTakeRead(const std::vector<RecordBatch<Rec>*>& batches, const std::vector<RecordReadOrder>& orders,
                         std::vector<std::function<void()>>& moves)
    {
        qint64 wanted = this->Count();
        qint32 highest = lastLRN_;
        const Rec* previous = this->isEmpty() ? nullptr : this->At(this->Count() - 1);
        for (size_t i = 0; i < batches.size(); ++i) {
            if (i >= orders.size() || !orders[i].inOrder) return false;
            const RecordBatch<Rec>& batch = *batches[i];
            if (batch.empty()) continue;
            if (previous && this->Compare(*batch.front(), *previous) <= 0) return false;
            previous = batch.back().get();
            wanted += qint64(batch.size());
            highest = std::max(highest, orders[i].highestLRN);
        }
        if (wanted > MaxCollectionSize) return false;
        if (wanted > this->Limit()) this->SetLimit(int(wanted));
        std::vector<std::unique_ptr<Rec>>& items = this->itemSlots();
        size_t at = items.size();
        items.resize(size_t(wanted));
        for (RecordBatch<Rec>* batch : batches) {
            std::unique_ptr<Rec>* into = items.data() + at;
            at += batch->size();
            moves.push_back([batch, into] {
                std::move(batch->begin(), batch->end(), into);
                batch->clear();
            });
        }
        lastLRN_ = highest;
        return true;
    }

    Rec* RecordAt(int index) const
    {
        Rec* rec = this->At(index);
        IsARecord(rec);
        return rec;
    }

    // Linear: these lists are sorted by something else.
    Rec* FindByLRN(qint32 lrn) const
    {
        for (Rec* rec : *this)
            if (rec->LRN == lrn) return rec;
        return nullptr;
    }

    qint32 LastLRN() const { return lastLRN_; }
    // Raises the counter to a number; it is never lowered.
    void SetLastLRN(qint32 lrn) { lastLRN_ = std::max(lastLRN_, lrn); }

    // Nothing for an empty list; else the section token, every record in list
    // order and the section end.
    void SaveToStream(TIOStream& stream) const
    {
        if (this->isEmpty()) return;
        stream.WriteToken(Rec::BeginToken);
        for (const Rec* rec : *this)
            writeRecord(rec, stream);
        stream.WriteToken(EndSectionToken);
    }
    // One record as SaveToStream writes it, with whatever belongs to it.
    void WriteOne(const Rec* rec, TIOStream& stream) const { writeRecord(rec, stream); }

  protected:
    virtual const char* className() const = 0;
    // Writes one record and whatever belongs to it (a header's lines).
    virtual void writeRecord(const Rec* rec, TIOStream& stream) const { WriteRecord(rec, stream); }

    // The loader of a list of plain records: each must begin with the record's
    // own token.
    void loadPlainRecords(TIOStream& stream, const char* unit)
    {
        for (Token token = stream.ReadToken(); token != EndSectionToken; token = stream.ReadToken()) {
            if (token != Rec::BeginToken) RaiseUnknownListToken(unit, token);
            auto rec = NewRecord<Rec>();
            ReadRecord(*rec, stream);
            Add(std::move(rec));
        }
    }

  private:
    qint32 lastLRN_ = 0;
};

template <class Rec, class View> Rec* findInViewByLRN(const View& view, qint32 lrn)
{
    for (Rec* rec : view)
        if (rec->LRN == lrn) return rec;
    return nullptr;
}

// A non-owning list in the order of an owning list's key, for screens and
// pickers. Adding never numbers or renames a record, and nothing is freed.
template <class Rec> class TRecordView : public TExtdSortedView<Rec>
{
  public:
    // Inserts in key order; a record already listed is refused as a duplicate.
    void Add(Rec* rec) { this->Insert(rec); }

    // A view is not sorted by record number, so the search walks it.
    Rec* FindByLRN(qint32 lrn) const { return findInViewByLRN<Rec>(*this, lrn); }
};

// A non-owning list kept in the order records are appended.
template <class Rec> class TAppendView : public TExtCollectionView<Rec>
{
  public:
    void Add(Rec* rec) { this->Insert(rec); }

    Rec* FindByLRN(qint32 lrn) const { return findInViewByLRN<Rec>(*this, lrn); }
};

// Code look-ups go through a record holding the code as the list would store
// it, so a longer code is cut to the field's capacity first.
template <class Rec, class Field> Rec KeyRecordWithText(Field Rec::*field, const QString& code)
{
    Rec key;
    (key.*field).setText(code);
    return key;
}

} // namespace qm
