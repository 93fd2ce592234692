#pragma once

#include "core/compare.h"
#include "core/text_codec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace qm {

namespace short_string_detail {

// Up to N bytes kept in place, zero behind the text.
template <int N> class InPlaceBytes
{
  public:
    int size() const { return len_; }
    const char* data() const { return chars_; }
    void set(const char* bytes, int count)
    {
        // The source may lie inside this very text.
        char copy[N];
        if (count) std::memcpy(copy, bytes, size_t(count));
        std::memset(chars_, 0, sizeof chars_);
        if (count) std::memcpy(chars_, copy, size_t(count));
        len_ = quint8(count);
    }

  private:
    quint8 len_ = 0;
    char chars_[N] = {};
};

// Sixteen bytes whatever the capacity: up to 15 bytes in place (zero behind the
// text), a longer text in a heap block of its own. Most stored texts are short
// codes and names, and a record carries many of these fields mostly empty.
class CompactBytes
{
  public:
    CompactBytes() = default;
    CompactBytes(const CompactBytes& other) { set(other.data(), other.size()); }
    CompactBytes(CompactBytes&& other) noexcept { take(other); }
    CompactBytes& operator=(const CompactBytes& other)
    {
        if (this != &other) set(other.data(), other.size());
        return *this;
    }
    CompactBytes& operator=(CompactBytes&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~CompactBytes() { release(); }

    int size() const { return len_; }
    const char* data() const { return len_ > InPlace ? block() : chars_; }
    void set(const char* bytes, int count)
    {
        if (count > InPlace) {
            // A block at least as long is reused; memmove, as the source may
            // lie inside it.
            if (len_ >= count) {
                std::memmove(block(), bytes, size_t(count));
            } else {
                char* fresh = new char[size_t(count)];
                std::memcpy(fresh, bytes, size_t(count));
                release();
                std::memcpy(chars_, &fresh, sizeof fresh);
            }
        } else {
            char copy[InPlace];
            if (count) std::memcpy(copy, bytes, size_t(count));
            release();
            std::memset(chars_, 0, sizeof chars_);
            if (count) std::memcpy(chars_, copy, size_t(count));
        }
        len_ = quint8(count);
    }

  private:
    static constexpr int InPlace = 15;

    char* block() const
    {
        char* b;
        std::memcpy(&b, chars_, sizeof b);
        return b;
    }
    void release()
    {
        if (len_ > InPlace) delete[] block();
        len_ = 0;
    }
    void take(CompactBytes& other)
    {
        std::memcpy(chars_, other.chars_, sizeof chars_);
        len_ = other.len_;
        std::memset(other.chars_, 0, sizeof other.chars_);
        other.len_ = 0;
    }

    char chars_[InPlace] = {};
    quint8 len_ = 0;
};
static_assert(sizeof(CompactBytes) == 16 && alignof(CompactBytes) == 1);

} // namespace short_string_detail

// A text field of a record: at most N Windows-1252 bytes, kept exactly as they
// are stored in the data file. Anything longer is cut to N on the way in.
template <int N> class ShortString
{
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

  public:
    static constexpr int Capacity = N;

    ShortString() = default;
    explicit ShortString(QByteArrayView bytes) { assign(bytes); }

    int length() const { return bytes_.size(); }
    bool isEmpty() const { return bytes_.size() == 0; }
    const char* data() const { return bytes_.data(); }
    QByteArrayView view() const { return QByteArrayView(bytes_.data(), bytes_.size()); }
    QByteArray bytes() const { return QByteArray(bytes_.data(), bytes_.size()); }

    void clear() { bytes_.set(nullptr, 0); }
    void assign(QByteArrayView bytes)
    {
        bytes_.set(bytes.data(), int(std::min<qsizetype>(bytes.size(), N)));
    }

    // Through the one text conversion of the program.
    QString text() const { return FromWin1252(view()); }
    void setText(const QString& text) { assign(ToWin1252(text)); }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
    friend int CompareShortStr(const ShortString& a, const ShortString& b)
    {
        return CompareShortStr(a.view(), b.view());
    }

  private:
    std::conditional_t<(N > 15), short_string_detail::CompactBytes, short_string_detail::InPlaceBytes<N>> bytes_;
};

} // namespace qm
