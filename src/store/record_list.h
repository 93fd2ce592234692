#pragma once

// What every owning record list shares: record numbering through Add, the
// guard on Insert, typed access with the record's type check, linear look-up
// by record number, and the section of the data file. Each list supplies its
// sort order (Compare), its names for the error texts, and its loader.

#include "core/exception.h"
#include "store/collections.h"
#include "store/record_io.h"
#include "store/token_stream.h"

#include <QString>

#include <algorithm>
#include <deque>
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
