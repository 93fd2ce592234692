#pragma once

// The pieces of a save that reuse the bytes of the records that did not
// change since the last save. Nothing here trusts callers to say what they
// changed: every record is fingerprinted (see record_fingerprint.h) and
// compared with the fingerprint kept from the last save; the record's bytes
// of that save are copied from its file when the two agree, and written
// afresh otherwise.

#include "core/exception.h"
#include "platform/large_pages.h"
#include "store/company_file.h"
#include "store/parallel_jobs.h"
#include "store/record_fingerprint.h"
#include "store/token_stream.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qm {

// One record of the last save: which record it was (an address, only ever
// compared, never followed), its fingerprint then, and where its bytes stand
// in the bytes of that save. A company keeps one of these per record, twice
// over while it saves, so the place goes into one word: the first terabyte
// of the file and records of under 16 MB. A record outside that has no place
// (Placed() is false) and is never copied: each save writes it afresh.
struct KeptRecord
{
    const void* record = nullptr;
    quint64 fingerprint = 0;

    KeptRecord() = default;
    KeptRecord(const void* record, quint64 fingerprint, qint64 offset, qint64 length)
        : record(record), fingerprint(fingerprint)
    {
        if (offset >= 0 && offset < MostOffset && length >= 0 && length <= MostLength)
            place_ = quint64(offset) << LengthBits | quint64(length);
    }

    bool Placed() const { return place_ != NoPlace; }
    qint64 Offset() const { return Placed() ? qint64(place_ >> LengthBits) : -1; }
    qint64 Length() const { return Placed() ? qint64(place_ & quint64(MostLength)) : -1; }

  private:
    static constexpr int LengthBits = 24;
    static constexpr qint64 MostLength = (qint64(1) << LengthBits) - 1;
    // The highest offset would make NoPlace with the longest length.
    static constexpr qint64 MostOffset = (qint64(1) << (64 - LengthBits)) - 1;
    static constexpr quint64 NoPlace = ~quint64(0);
    quint64 place_ = NoPlace;
};

// The kept records of one list. A large company's run to megabytes and are
// made afresh at every open, so they come in large pages.
using KeptRecords = std::vector<KeptRecord, large_pages::Allocator<KeptRecord>>;
static_assert(sizeof(KeptRecord) == 24, "a kept record is three words");

// Leaves the values a vector grows by unset: a vector sized on one thread and
// filled on several has its pages made by the threads that fill it, at once,
// rather than one after another by the thread that sizes it.
template <class T> struct FilledLater : std::allocator<T>
{
    FilledLater() = default;
    template <class U> FilledLater(const FilledLater<U>&) noexcept {}
    template <class U> void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// One list now against the same list at the last save.
struct ListChanges
{
    // Per record now, in list order: its fingerprint, and the record of the
    // last save it is (by address), or -1.
    std::vector<quint64, FilledLater<quint64>> fingerprints;
    std::vector<int> kept;
    // The records now (list indexes) whose bytes are written afresh: new, or
    // holding something else than at the last save.
    std::vector<int> changed;
    // The records of the last save that are gone (indexes into the kept list).
    std::vector<int> removed;

    bool reusable(int index, const KeptRecords& keptRecords) const
    {
        const int k = kept[size_t(index)];
        return k >= 0 && keptRecords[size_t(k)].Placed() &&
               keptRecords[size_t(k)].fingerprint == fingerprints[size_t(index)];
    }
};


// Adds the jobs that work out the fingerprint of every record of the list
// into fingerprints (sized here), a share of the list each.
template <class List, class Fingerprint>
void AddFingerprintJobs(std::vector<std::function<void()>>& jobs, const List& list,
                        std::vector<quint64, FilledLater<quint64>>& fingerprints, Fingerprint fingerprint)
{
    constexpr int Share = 8192;
    const int count = list.Count();
    fingerprints.resize(size_t(count));
    for (int from = 0; from < count; from += Share) {
        const int to = std::min(count, from + Share);
        jobs.push_back([&list, &fingerprints, fingerprint, from, to] {
            for (int i = from; i < to; ++i)
                fingerprints[size_t(i)] = fingerprint(list.At(i));
        });
    }
}

// Matches the list's records with those of the last save by address: the
// same place in the list first, then the place the last match suggests (a
// record put in or taken out shifts the rest by one); what is left over on
// both sides is matched by a look-up. The fingerprints of the records now are
// in c already.
template <class List>
void MatchWithKept(const List& list, const KeptRecords& kept, ListChanges& c)
{
    const int count = list.Count();
    const int keptCount = int(kept.size());
    c.kept.assign(size_t(count), -1);
    std::vector<char> used(size_t(keptCount), 0);
    auto keptAt = [&](int i) { return i >= 0 && i < keptCount ? kept[size_t(i)].record : nullptr; };
    int shift = 0;
    int unmatched = 0;
    for (int index = 0; index < count; ++index) {
        const void* address = list.At(index);
        int k = index + shift;
        if (keptAt(k) == address) {
            // In its place.
        } else if (keptAt(k + 1) == address) {
            // One record of the last save gone, or moved on.
            ++k;
            ++shift;
        } else {
            // One record put in, or moved here; the rest may follow one place on.
            if (index + 1 < count && keptAt(k) == list.At(index + 1)) --shift;
            k = -1;
        }
        if (k >= 0 && used[size_t(k)]) k = -1;
        if (k >= 0)
            used[size_t(k)] = 1;
        else
            ++unmatched;
        c.kept[size_t(index)] = k;
    }
    if (unmatched > 0 && std::find(used.begin(), used.end(), 0) != used.end()) {
        QHash<const void*, int> left;
        for (int i = 0; i < keptCount; ++i)
            if (!used[size_t(i)]) left.insert(kept[size_t(i)].record, i);
        for (int index = 0; index < count; ++index) {
            if (c.kept[size_t(index)] >= 0) continue;
            const void* address = list.At(index);
            const int k = left.value(address, -1);
            if (k < 0) continue;
            left.remove(address);
            used[size_t(k)] = 1;
            c.kept[size_t(index)] = k;
        }
    }
    for (int index = 0; index < count; ++index)
        if (!c.reusable(index, kept)) c.changed.push_back(index);
    for (int i = 0; i < keptCount; ++i)
        if (!used[size_t(i)]) c.removed.push_back(i);
}

// The new company written to its file as it is made, never held whole: the
// records written afresh go through buffers of a few megabytes, the bytes of
// those that did not change are read from the file of the last save (from),
// and the CRC of the file is worked out on the way and put in bytes 0 to 3
// (zeros until then) at the end. A thread of its own writes what is handed
// on, the CRC of each piece worked out beside its write, while this one makes
// the next. The first error of the writing is raised here, by the next hand-on
// or by Finish.
class StreamedSave
{
  public:
    StreamedSave(FileSink& sink, int from);
    ~StreamedSave();
    StreamedSave(const StreamedSave&) = delete;
    StreamedSave& operator=(const StreamedSave&) = delete;

    // Where the fresh bytes are written; Position() is where the next byte
    // stands in the file.
    TIOStream& Out() { return out_; }
    qint64 Position() const { return handedOn_ + out_.Position(); }
    // Called after each record: hands the buffer on once it is full.
    void Written()
    {
        if (out_.Size() >= Piece) flush();
    }
    // The bytes from..from+length of the last save's file, next in the file.
    void Copy(qint64 from, qint64 length);
    // Hands on the rest, waits until all is written and puts the CRC in
    // place; the CRC.
    quint32 Finish();

  private:
    static constexpr qint64 Piece = qint64(1) << 20;
    // A piece for the writing thread: bytes, or a stretch of the last save's
    // file to copy; or (last) the end.
    struct Handed
    {
        QByteArray bytes;
        qint64 copyFrom = 0;
        qint64 copyLength = 0;
        bool last = false;
    };
    void flush();
    void handOn(Handed piece);
    QByteArray freeBuffer();
    void readFrom(qint64 from, char* into, qint64 length) const;
    void writeAll();
    void write(QByteArrayView bytes);
    void stopWriter();

    FileSink& sink_;
    int from_;
    TIOStream out_;
    qint64 handedOn_ = 0;
    QByteArray shortCopy_;

    std::thread writer_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Handed> queue_;
    std::vector<QByteArray> free_;
    int buffers_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
    // The writing thread's alone.
    quint32 crc_ = 0;
    QByteArray copied_;
};

// Empties places and makes room in it for count records. Room it did not have
// yet (on the first save after an open) is new memory: jobs are added that
// make its pages on several threads at once, so that the save, which notes
// the places one by one as it writes, does not stop at each new page.
void AddRoomJobs(std::vector<std::function<void()>>& jobs, KeptRecords& places, size_t count);

// Writes one list as its SaveToStream would (nothing for an empty list; else
// the section token, each record, the section end), the bytes of each record
// that did not change copied from the last save's file, and notes where each
// record now stands.
template <class List, class Write>
void WriteListReusing(StreamedSave& out, const List& list, Token sectionToken, const ListChanges& c,
                      const KeptRecords& kept, KeptRecords& placed, Write write)
{
    placed.clear();
    if (list.isEmpty()) return;
    placed.reserve(size_t(list.Count()));
    out.Out().WriteToken(sectionToken);
    // Neighbours in the old file go over in one copy.
    qint64 copyFrom = 0;
    qint64 copyLength = 0;
    auto flush = [&] {
        if (copyLength > 0) out.Copy(copyFrom, copyLength);
        copyLength = 0;
    };
    int index = 0;
    for (const auto* rec : list) {
        const quint64 fingerprint = c.fingerprints[size_t(index)];
        if (c.reusable(index, kept)) {
            const KeptRecord& k = kept[size_t(c.kept[size_t(index)])];
            if (copyLength > 0 && copyFrom + copyLength != k.Offset()) flush();
            if (copyLength == 0) copyFrom = k.Offset();
            placed.push_back({rec, fingerprint, out.Position() + copyLength, k.Length()});
            copyLength += k.Length();
        } else {
            flush();
            const qint64 start = out.Position();
            write(rec, out.Out());
            placed.push_back({rec, fingerprint, start, out.Position() - start});
            out.Written();
        }
        ++index;
    }
    flush();
    out.Out().WriteToken(EndSectionToken);
}

// The bytes of a record of the last save, within the bytes of that save. Only
// a record with a place is read back (see TTollisSystem::wholeCheckNeeded).
inline QByteArray KeptBytesOf(const QByteArray& keptBytes, const KeptRecord& kept)
{
    if (!kept.Placed() || kept.Offset() + kept.Length() > keptBytes.size())
        throw Exception(QStringLiteral("A record of the last save was read back from outside its file"));
    return QByteArray::fromRawData(keptBytes.constData() + kept.Offset(), kept.Length());
}

// The record of the last save at its place in the bytes of that save, read
// back as it was then (a header with its lines).
template <class Rec> std::unique_ptr<Rec> ReadKeptRecord(const QByteArray& keptBytes, const KeptRecord& kept)
{
    TIOStream stream(KeptBytesOf(keptBytes, kept));
    stream.ReadToken(); // the record's begin token
    auto rec = NewRecord<Rec>();
    ReadRecord(*rec, stream);
    return rec;
}

// The lines after the header in the same place, read back one at a time.
template <class Header, class Line, class Each>
void ForEachKeptLine(const QByteArray& keptBytes, const KeptRecord& kept, Each each)
{
    TIOStream stream(KeptBytesOf(keptBytes, kept));
    stream.ReadToken();
    auto header = NewRecord<Header>();
    ReadRecord(*header, stream);
    while (!stream.AtEnd()) {
        stream.ReadToken(); // the line's begin token
        auto line = NewRecord<Line>();
        ReadRecord(*line, stream);
        each(*line);
    }
}

} // namespace qm
