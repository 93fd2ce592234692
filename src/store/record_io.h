#pragma once

// The machinery under every record I/O unit. A record lists its stored fields
// once, in token order, in a function template
//
//     template <class V> void fields(Tax_Rec& r, V&& v) { v(42, "LRN", r.LRN); ... }
//
// and the type check, the writer, the reader (with its trace line per field)
// and the allocator below all walk that list. Run-time fields stay out of it, so
// they are never written and read back as zero.
//
// Every record type also carries its tokens and the names its errors use:
//     static constexpr Token BeginToken, EndToken, LastToken;
//     static constexpr const char* UnitName;   // "TLTXIO"
//     static constexpr const char* RecordName; // "Tax_Rec"
// and keeps Record_Type (the begin token) first and EOR (the end token) where
// it leaves no padding.

#include "core/day_dates.h"
#include "core/exception.h"
#include "core/money.h"
#include "store/record_text.h"
#include "store/short_string.h"
#include "store/token_stream.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace qm {

// A damaged record, in memory or in the file. The message is the user text,
// prefixed with the record unit's name ("TLTXIO Error: ...").
class ERecordError : public Exception
{
  public:
    using Exception::Exception;
};

// A Date is a LongInt in memory; in the file it carries its own tag, so the
// field lists mark date fields with asDate().
struct DateRef
{
    qm::Date& value;
};
inline DateRef asDate(qm::Date& value)
{
    return DateRef{value};
}

// An array of LongInts stored as one BLongInt entry per non-zero element under
// one token. boundsName names the array in the out-of-bounds error.
template <std::size_t N> struct LongIntArrayRef
{
    std::array<qint32, N>& values;
    const char* boundsName;
};
template <std::size_t N> LongIntArrayRef<N> asIndexed(std::array<qint32, N>& values, const char* boundsName)
{
    return LongIntArrayRef<N>{values, boundsName};
}

// Deletes a chain of lines one line at a time: each line owns the rest of its
// chain through Next, and a recursive delete could run out of stack on a long
// chain from a damaged file.
struct ChainDeleter
{
    template <class Line> void operator()(Line* line) const
    {
        while (line) {
            Line* next = line->Next.release();
            delete line;
            line = next;
        }
    }
};

// The owning link of a chain: a header's first line, a line's next line.
template <class Line> using LinePtr = std::unique_ptr<Line, ChainDeleter>;

namespace record_io {

template <class T> inline constexpr bool isShortString = false;
template <int N> inline constexpr bool isShortString<ShortString<N>> = true;

template <class T> inline constexpr bool isLongIntArray = false;
template <std::size_t N> inline constexpr bool isLongIntArray<LongIntArrayRef<N>> = true;

template <class T> inline constexpr bool alwaysFalse = false;

[[noreturn]] void raise(const char* unit, const QString& text);
void traceField(Token token, const char* name);

// Writes one field through the writer of its type.
struct FieldWriter
{
    TIOStream& stream;

    template <class T> void operator()(Token token, const char* /*name*/, T&& member) const
    {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool>)
            stream.WriteBooleanValue(token, member);
        else if constexpr (std::is_same_v<U, quint8>)
            stream.WriteByteValue(token, member);
        else if constexpr (std::is_same_v<U, qint32>)
            stream.WriteLongIntValue(token, member);
        else if constexpr (std::is_same_v<U, DateRef>)
            stream.WriteDateValue(token, member.value);
        else if constexpr (std::is_same_v<U, qint64>)
            stream.WriteMoneyValue(token, member);
        else if constexpr (isShortString<U>)
            stream.WriteShortStringValue(token, member);
        else if constexpr (std::is_same_v<U, RecordText>)
            stream.WriteAnsiStringValue(token, member.view());
        else if constexpr (isLongIntArray<U>) {
            for (std::size_t i = 0; i < member.values.size(); ++i)
                stream.WriteBLongIntValue(token, quint8(i), member.values[i]);
        } else
            static_assert(alwaysFalse<U>, "a record field of a type the data file cannot hold");
    }
};

// One stored field of a record type as the reader finds it by its token: where
// the member lies in the record and the reader of its type.
struct FieldEntry
{
    // The plain kinds are read in place; the others through read.
    enum class Kind : quint8 { Other, Boolean, Byte, LongInt, Date, Money };
    Kind kind = Kind::Other;
    void (*read)(void* member, TIOStream& stream, const char* unit, const char* boundsName) = nullptr;
    std::ptrdiff_t offset = 0;
    const char* name = nullptr;
    const char* boundsName = nullptr;
};

template <class U> void readField(void* member, TIOStream& stream, const char* unit, const char* boundsName)
{
    if constexpr (std::is_same_v<U, bool>)
        *static_cast<bool*>(member) = stream.ReadBooleanValue();
    else if constexpr (std::is_same_v<U, quint8>)
        *static_cast<quint8*>(member) = stream.ReadByteValue();
    else if constexpr (std::is_same_v<U, qint32>)
        *static_cast<qint32*>(member) = stream.ReadLongIntValue();
    else if constexpr (std::is_same_v<U, DateRef>)
        *static_cast<qm::Date*>(member) = stream.ReadDateValue();
    else if constexpr (std::is_same_v<U, qint64>)
        *static_cast<qint64*>(member) = stream.ReadMoneyValue();
    else if constexpr (isShortString<U>)
        stream.ReadShortStringValue(*static_cast<U*>(member)); // cut to the field's capacity
    else if constexpr (std::is_same_v<U, RecordText>)
        stream.ReadAnsiStringValue(*static_cast<RecordText*>(member));
    else if constexpr (isLongIntArray<U>) {
        auto& values = *static_cast<std::remove_reference_t<decltype(std::declval<U>().values)>*>(member);
        quint8 index = 0;
        const qint32 value = stream.ReadBLongIntValue(index);
        const int high = int(values.size()) - 1;
        if (index > high)
            raise(unit, QStringLiteral("%1 is out of bounds [ %2 %3 ], value is %4")
                            .arg(QLatin1String(boundsName))
                            .arg(0)
                            .arg(high)
                            .arg(index));
        values[index] = value;
    } else
        static_assert(alwaysFalse<U>, "a record field of a type the data file cannot hold");
}

// Fills the table of a record type from its field list, walked once over a
// sample record to learn where each member lies.
struct FieldTableBuilder
{
    const char* base;
    FieldEntry* entries;
    int first;
    int last;

    template <class T> void operator()(Token token, const char* name, T&& member) const
    {
        using U = std::remove_cvref_t<T>;
        // A token outside the record's range could never reach its field.
        if (token < first || token > last) return;
        const void* at;
        const char* boundsName = nullptr;
        if constexpr (std::is_same_v<U, DateRef>)
            at = &member.value;
        else if constexpr (isLongIntArray<U>) {
            at = &member.values;
            boundsName = member.boundsName;
        } else
            at = &member;
        FieldEntry& e = entries[token - first];
        if (e.read) return; // the first field of a token is the one read
        e.read = &readField<U>;
        if constexpr (std::is_same_v<U, bool>)
            e.kind = FieldEntry::Kind::Boolean;
        else if constexpr (std::is_same_v<U, quint8>)
            e.kind = FieldEntry::Kind::Byte;
        else if constexpr (std::is_same_v<U, qint32>)
            e.kind = FieldEntry::Kind::LongInt;
        else if constexpr (std::is_same_v<U, DateRef>)
            e.kind = FieldEntry::Kind::Date;
        else if constexpr (std::is_same_v<U, qint64>)
            e.kind = FieldEntry::Kind::Money;
        e.offset = static_cast<const char*>(at) - base;
        e.name = name;
        e.boundsName = boundsName;
    }
};

// The reader's table of a record type, by token from the begin token on; a
// token that names no field has no reader.
template <class Rec> const FieldEntry* fieldTable()
{
    static const auto table = [] {
        std::array<FieldEntry, Rec::LastToken - Rec::BeginToken + 1> entries{};
        auto sample = std::make_unique<Rec>();
        fields(*sample, FieldTableBuilder{reinterpret_cast<const char*>(sample.get()), entries.data(),
                                          Rec::BeginToken, Rec::LastToken});
        return entries;
    }();
    return table.data();
}

bool tracing();

} // namespace record_io

// True for a record whose first and last bytes hold its tokens; otherwise
// raises the unit's error.
template <class Rec> bool IsARecord(const Rec* rec)
{
    if (!rec)
        record_io::raise(Rec::UnitName,
                         QStringLiteral("Pointer is NIL in IsA%1").arg(QLatin1String(Rec::RecordName)));
    if (rec->Record_Type != Rec::BeginToken)
        record_io::raise(Rec::UnitName,
                         QStringLiteral("Type is invalid in IsA%1").arg(QLatin1String(Rec::RecordName)));
    if (rec->EOR != Rec::EndToken)
        record_io::raise(Rec::UnitName,
                         QStringLiteral("EOR is missing in IsA%1").arg(QLatin1String(Rec::RecordName)));
    return true;
}

// The begin token, every non-empty field in token order, the end token.
template <class Rec> void WriteRecord(const Rec* rec, TIOStream& stream)
{
    IsARecord(rec);
    stream.WriteToken(Rec::BeginToken);
    // The writer only reads the members; the field list takes them mutable so
    // that one list serves the reader too.
    fields(const_cast<Rec&>(*rec), record_io::FieldWriter{stream});
    stream.WriteToken(Rec::EndToken);
}

// Reads the fields of a record whose begin token the caller has already
// taken, up to and including its end token, into a record that is empty
// (made just now): fields absent from the file and every run-time field stay
// zero. Reading a large company makes every record this way, so the record
// is not emptied a second time.
template <class Rec> void ReadNewRecord(Rec& rec, TIOStream& stream)
{
    const record_io::FieldEntry* table = record_io::fieldTable<Rec>();
    const bool tracing = record_io::tracing();
    for (Token token = stream.ReadToken(); token != Rec::EndToken; token = stream.ReadToken()) {
        if (token < Rec::BeginToken || token > Rec::LastToken)
            record_io::raise(
                Rec::UnitName,
                QStringLiteral("Unknown token %1 in Read_%2").arg(token).arg(QLatin1String(Rec::RecordName)));
        // A token in range that names no field (the begin token) carries no
        // value and is passed over.
        const record_io::FieldEntry& field = table[token - Rec::BeginToken];
        if (!field.read) continue;
        if (tracing) record_io::traceField(token, field.name);
        char* const member = reinterpret_cast<char*>(&rec) + field.offset;
        using Kind = record_io::FieldEntry::Kind;
        switch (field.kind) {
        case Kind::Boolean: *reinterpret_cast<bool*>(member) = stream.ReadBooleanValue(); break;
        case Kind::Byte: *reinterpret_cast<quint8*>(member) = stream.ReadByteValue(); break;
        case Kind::LongInt: *reinterpret_cast<qint32*>(member) = stream.ReadLongIntValue(); break;
        case Kind::Date: *reinterpret_cast<Date*>(member) = stream.ReadDateValue(); break;
        case Kind::Money: *reinterpret_cast<qint64*>(member) = stream.ReadMoneyValue(); break;
        case Kind::Other: field.read(member, stream, Rec::UnitName, field.boundsName); break;
        }
    }
}

// The same into any record: it is emptied first.
template <class Rec> void ReadRecord(Rec& rec, TIOStream& stream)
{
    rec = Rec{};
    ReadNewRecord(rec, stream);
}

// An empty record with its tokens set.
template <class Rec> std::unique_ptr<Rec> NewRecord()
{
    try {
        return std::make_unique<Rec>();
    } catch (const std::bad_alloc&) {
        record_io::raise(Rec::UnitName,
                         QStringLiteral("Out of memory in New_%1").arg(QLatin1String(Rec::RecordName)));
    }
}

} // namespace qm
