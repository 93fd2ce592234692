#pragma once

// A 64-bit fingerprint of everything a record puts into the data file: its
// stored fields, walked through the same field list as the writer, and, for a
// header, the lines that are written after it. Texts count by their content,
// never by where they live, so a text changed in place changes the
// fingerprint and a copy of the same text does not.

#include "store/record_io.h"

#include <cstring>

namespace qm {

namespace record_io {

// Each step is a one-to-one function of the running value and of the value
// mixed in, so any one field that differs always gives another fingerprint.
// Four running values take the values in turn (each step feeds the value of
// four steps before), so that the steps do not each wait for the one before;
// the four are folded into one at the end in the same one-to-one way.
class FieldHasher
{
  public:
    static quint64 step(quint64 h, quint64 value)
    {
        h = (h ^ value) * 0x9E3779B97F4A7C15ULL;
        return h ^ (h >> 31);
    }

    void mix(quint64 value)
    {
        const quint64 next = step(a_, value);
        a_ = b_;
        b_ = c_;
        c_ = d_;
        d_ = next;
    }

    void mixBytes(const char* data, qsizetype size)
    {
        mix(quint64(size) | 0xB5ULL << 56);
        while (size >= 8) {
            quint64 word;
            std::memcpy(&word, data, 8);
            mix(word);
            data += 8;
            size -= 8;
        }
        if (size > 0) {
            quint64 word = 0;
            std::memcpy(&word, data, size_t(size));
            mix(word);
        }
    }

    template <class T> void operator()(Token /*token*/, const char* /*name*/, T&& member)
    {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, quint8>)
            mix(quint64(member));
        else if constexpr (std::is_same_v<U, qint32>)
            mix(quint64(quint32(member)));
        else if constexpr (std::is_same_v<U, DateRef>)
            mix(quint64(quint32(member.value)));
        else if constexpr (std::is_same_v<U, qint64>)
            mix(quint64(member));
        else if constexpr (isShortString<U>) {
            const QByteArrayView text = member.view();
            mixBytes(text.data(), text.size());
        } else if constexpr (std::is_same_v<U, RecordText>)
            mixBytes(member.constData(), member.size());
        else if constexpr (isLongIntArray<U>) {
            for (const qint32 value : member.values)
                mix(quint64(quint32(value)));
        } else
            static_assert(alwaysFalse<U>, "a record field of a type the data file cannot hold");
    }

    quint64 value() const { return step(step(step(a_, b_), c_), d_); }

  private:
    quint64 a_ = 0x6A09E667F3BCC908ULL;
    quint64 b_ = 0xBB67AE8584CAA73BULL;
    quint64 c_ = 0x3C6EF372FE94F82BULL;
    quint64 d_ = 0xA54FF53A5F1D36F1ULL;
};

} // namespace record_io

// Mixes one record (its begin token and its fields) into a running fingerprint.
template <class Rec> void MixRecord(record_io::FieldHasher& hasher, const Rec& rec)
{
    hasher.mix(Rec::BeginToken);
    fields(const_cast<Rec&>(rec), hasher);
}

// A header and the chain of lines that follows it in the file.
template <class Header, class Line> quint64 FingerprintWithLines(const Header& header, const Line* first)
{
    record_io::FieldHasher hasher;
    MixRecord(hasher, header);
    for (const Line* l = first; l; l = l->Next.get())
        MixRecord(hasher, *l);
    return hasher.value();
}

template <class Rec> quint64 FingerprintOf(const Rec& rec)
{
    record_io::FieldHasher hasher;
    MixRecord(hasher, rec);
    return hasher.value();
}

} // namespace qm
