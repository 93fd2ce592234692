#pragma once

#include "core/compare.h"
#include "core/text_codec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstring>

namespace qm {

// A text field of a record: at most N Windows-1252 bytes, kept exactly as they
// are stored in the data file. Anything longer is cut to N on the way in.
template <int N> class ShortString
{
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

  public:
    static constexpr int Capacity = N;

    ShortString() = default;
    explicit ShortString(QByteArrayView bytes) { assign(bytes); }

    int length() const { return len_; }
    bool isEmpty() const { return len_ == 0; }
    const char* data() const { return chars_; }
    QByteArrayView view() const { return QByteArrayView(chars_, len_); }
    QByteArray bytes() const { return QByteArray(chars_, len_); }

    void clear() { *this = ShortString(); }
    void assign(QByteArrayView bytes)
    {
        len_ = quint8(std::min<qsizetype>(bytes.size(), N));
        std::memset(chars_, 0, sizeof chars_);
        if (len_) std::memcpy(chars_, bytes.data(), len_);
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
    quint8 len_ = 0;
    char chars_[N] = {};
};

} // namespace qm
