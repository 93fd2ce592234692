#pragma once

// Helpers for the record tests: an encoder written straight from the file
// format (independent of TIOStream), and visitors over a record's field list
// that fill it, snapshot it and list its fields.

#include "store/account_records.h"
#include "store/company_records.h"
#include "store/credit_note_records.h"
#include "store/customer_records.h"
#include "store/invoice_records.h"
#include "store/item_records.h"
#include "store/ledger_records.h"
#include "store/payment_terms_records.h"
#include "store/quote_records.h"
#include "store/receipt_records.h"
#include "store/tax_records.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qm::testing {

// The bytes of the data file, built by hand: token, tag, value.
class Bytes
{
  public:
    Bytes& tok(int token)
    {
        b_.append(char(token));
        return *this;
    }
    Bytes& boolean(int token) { return tok(token).tok(2); }
    Bytes& byte(int token, int value) { return tok(token).tok(1).tok(value); }
    Bytes& longInt(int token, qint32 value) { return tok(token).tok(3).le(quint32(value), 4); }
    Bytes& date(int token, qint32 value) { return tok(token).tok(4).le(quint32(value), 4); }
    Bytes& money(int token, qint64 value) { return tok(token).tok(5).le(quint64(value), 8); }
    Bytes& shortStr(int token, const QByteArray& text)
    {
        tok(token).tok(7).tok(int(text.size()));
        b_.append(text);
        return *this;
    }
    Bytes& ansiStr(int token, const QByteArray& text)
    {
        tok(token).tok(16).le(quint32(text.size()), 4);
        b_.append(text);
        return *this;
    }
    Bytes& bLongInt(int token, int index, qint32 value)
    {
        return tok(token).tok(14).tok(index).le(quint32(value), 4);
    }

    operator QByteArray() const { return b_; }

  private:
    Bytes& le(quint64 value, int size)
    {
        for (int i = 0; i < size; ++i)
            b_.append(char((value >> (8 * i)) & 0xFF));
        return *this;
    }
    QByteArray b_;
};

// One stored field as the field list gives it.
struct FieldInfo
{
    int token;
    std::string name;
    char kind;    // b(oolean) y(byte) l(ongint) d(ate) m(oney) s(hortstring) a(nsistring) x (array)
    int capacity; // ShortString capacity, array length
};

struct FieldLister
{
    std::vector<FieldInfo>& out;
    template <class T> void operator()(Token token, const char* name, T&& member)
    {
        using U = std::remove_cvref_t<T>;
        FieldInfo f{token, name, '?', 0};
        if constexpr (std::is_same_v<U, bool>)
            f.kind = 'b';
        else if constexpr (std::is_same_v<U, quint8>)
            f.kind = 'y';
        else if constexpr (std::is_same_v<U, qint32>)
            f.kind = 'l';
        else if constexpr (std::is_same_v<U, DateRef>)
            f.kind = 'd';
        else if constexpr (std::is_same_v<U, qint64>)
            f.kind = 'm';
        else if constexpr (record_io::isShortString<U>) {
            f.kind = 's';
            f.capacity = U::Capacity;
        } else if constexpr (std::is_same_v<U, RecordText>)
            f.kind = 'a';
        else if constexpr (record_io::isLongIntArray<U>) {
            f.kind = 'x';
            f.capacity = int(member.values.size());
        }
        out.push_back(f);
    }
};

template <class Rec> std::vector<FieldInfo> fieldsOf()
{
    std::vector<FieldInfo> out;
    Rec rec;
    fields(rec, FieldLister{out});
    return out;
}

// Every stored field as "name=value", for comparisons with readable failures.
struct Snapshotter
{
    std::vector<std::string>& out;
    template <class T> void operator()(Token, const char* name, T&& member)
    {
        using U = std::remove_cvref_t<T>;
        std::string value;
        if constexpr (std::is_same_v<U, DateRef>)
            value = std::to_string(member.value);
        else if constexpr (record_io::isShortString<U>)
            value = member.bytes().toHex().toStdString();
        else if constexpr (std::is_same_v<U, RecordText>)
            value = member.toByteArray().toHex().toStdString();
        else if constexpr (record_io::isLongIntArray<U>) {
            for (qint32 v : member.values)
                value += std::to_string(v) + ",";
        } else
            value = std::to_string(qint64(member));
        out.push_back(std::string(name) + "=" + value);
    }
};

template <class Rec> std::vector<std::string> snapshot(const Rec& rec)
{
    std::vector<std::string> out;
    fields(const_cast<Rec&>(rec), Snapshotter{out});
    return out;
}

// Fills every stored field. Each profile stresses other edges: strings at
// capacity with bytes above 0x7F, negative money, money with only its upper or
// only its lower 32-bit half set, the extremes of every integer.
struct Filler
{
    int profile;
    template <class T> void operator()(Token token, const char*, T&& member) const
    {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool>)
            member = true;
        else if constexpr (std::is_same_v<U, quint8>)
            member = quint8(profile == 0 ? 255 : token);
        else if constexpr (std::is_same_v<U, qint32>) {
            const qint32 values[] = {std::numeric_limits<qint32>::min(), -1, token * 1000 + 7,
                                     std::numeric_limits<qint32>::max()};
            member = values[profile];
        } else if constexpr (std::is_same_v<U, DateRef>)
            member.value = profile == 0 ? 511309 : 146097 + token;
        else if constexpr (std::is_same_v<U, qint64>) {
            const qint64 values[] = {-1, qint64(1) << 32, token, std::numeric_limits<qint64>::min()};
            member = values[profile];
        } else if constexpr (record_io::isShortString<U>) {
            QByteArray text;
            const int length = profile == 1 ? 1 : U::Capacity;
            for (int i = 0; i < length; ++i)
                text.append(char(profile == 0 ? 0x80 + (i + token) % 0x80 : 'A' + (i + token) % 26));
            member.assign(text);
        } else if constexpr (std::is_same_v<U, RecordText>) {
            QByteArray text;
            const int length = profile == 1 ? 1 : 1000 + token;
            for (int i = 0; i < length; ++i)
                text.append(char((i * 7 + token) % 256)); // NUL bytes included
            member = text;
        } else if constexpr (record_io::isLongIntArray<U>) {
            member.values.fill(0);
            if (profile == 1) {
                member.values.front() = 1;
                member.values.back() = -1;
            } else {
                for (std::size_t i = 0; i < member.values.size(); ++i)
                    member.values[i] = profile == 3 ? std::numeric_limits<qint32>::min() : -qint32(i) - 1;
            }
        }
    }
};
constexpr int FillerProfiles = 4;

template <class Rec> QByteArray written(const Rec& rec)
{
    TIOStream stream;
    WriteRecord(&rec, stream);
    return stream.Bytes();
}

// Reads a record from its bytes as a list loader does: the begin token first,
// then the reader. Fails the test unless every byte is used.
template <class Rec> void readBack(const QByteArray& bytes, Rec& rec)
{
    TIOStream stream(bytes);
    ASSERT_EQ(stream.ReadToken(), Rec::BeginToken);
    ReadRecord(rec, stream);
    EXPECT_TRUE(stream.AtEnd());
}

} // namespace qm::testing
