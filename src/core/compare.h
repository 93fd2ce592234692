#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace qm {

// Three-way compares under every sorted list: 1 when the first argument sorts
// after the second, -1 when before, 0 when equal.

inline int CompareInt(qint32 a, qint32 b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}
inline int CompareInt64(qint64 a, qint64 b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}
inline int CompareByte(quint8 a, quint8 b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}
inline int CompareSingle(float a, float b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}
inline int CompareLow7Bits(quint8 a, quint8 b)
{
    return CompareInt(a & 0x7F, b & 0x7F);
}

// Byte by byte as unsigned bytes, case-sensitive; of two texts with a common
// prefix the shorter sorts first, so an empty text sorts before any other.
inline int CompareShortStr(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uchar x = uchar(a[i]);
        const uchar y = uchar(b[i]);
        if (x != y) return x > y ? 1 : -1;
    }
    return a.size() > b.size() ? 1 : (a.size() < b.size() ? -1 : 0);
}

inline int CompareStr(QByteArrayView a, QByteArrayView b)
{
    return CompareShortStr(a, b);
}

// Texts on screen compare by their data-file bytes, so a grid sorts the way
// the lists do.
int CompareStr(QStringView a, QStringView b);

} // namespace qm
