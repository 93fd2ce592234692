/*
 * Converts single values of old records in place or through output parameters, using only its
 * arguments and keeping no state. Discount removal uses 128-bit arithmetic and rounds only once,
 * in the final division. Contact names are trimmed before they are split.
 */
#include "store/upgrade_helpers.h"

#include <QString>

#include <vector>

namespace qm {

namespace {

// Blanks as the old files' trimming saw them: every control character too.
QByteArrayView trimmedBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && uchar(text[begin]) <= ' ')
        ++begin;
    while (end > begin && uchar(text[end - 1]) <= ' ')
        --end;
    return text.sliced(begin, end - begin);
}

// Nearest integer to n / d, halves to the even neighbour; d > 0.
qint64 divideHalfEven(__int128 n, __int128 d)
{
    // Rounding works on the magnitude, so both signs round alike: 5/2 gives 2, 7/2 gives 4, -7/2
    // gives -4.
    const bool negative = n < 0;
    if (negative) n = -n;
    __int128 q = n / d;
    const __int128 twiceRest = 2 * (n % d);
    if (twiceRest > d || (twiceRest == d && (q & 1))) ++q;
    return qint64(negative ? -q : q);
}

} // namespace

bool SplitContactName(QByteArrayView name, QByteArray& first, QByteArray& surname)
{
    const QByteArrayView trimmed = trimmedBlanks(name);
    const qsizetype blank = trimmed.lastIndexOf(' ');
    if (blank < 0) return false;
    // The name must not view the bytes of first, which is replaced before the surname is cut.
    first = trimmed.first(blank).toByteArray().left(60);
    surname = trimmed.sliced(blank + 1).toByteArray().left(60);
    return true;
}

qint64 UndoLineDiscount(qint64 unitPrice, qint64 lineDiscount)
{
    const __int128 a = __int128(lineDiscount) * 10000;
    const __int128 p = __int128(unitPrice) * 10000;
    // A price of 9000 at discount 10000 (10%) gives 9e12 / 9e8 = 10000. At 100% the divisor is
    // zero.
    __int128 d = __int128(1000000000) - a;
    if (d == 0) return unitPrice;
    __int128 n = p * 100000;
    if (d < 0) {
        d = -d;
        n = -n;
    }
    return divideHalfEven(n, d);
}

void AppendPostcode(ShortString<60>& line, qint32 postcode)
{
    // 54 characters plus two blanks and four digits just fill the 60.
    if (postcode == 0 || line.length() > 54) return;
    QByteArray text = line.bytes();
    if (!text.isEmpty()) text += "  ";
    text += QString::asprintf("%04d", postcode).toLatin1();
    line.assign(text);
}

void MoveAddressLinesUp(std::initializer_list<ShortString<60>*> lines)
{
    const std::vector<ShortString<60>*> l(lines);
    const size_t n = l.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (!l[i]->isEmpty()) continue;
        for (size_t j = i; j + 1 < n; ++j)
            *l[j] = *l[j + 1];
        l[n - 1]->clear();
    }
}

void ConvertReceiptTotals(ReceiptTotals& t, qint64 paymentSum, qint64 negativeSum)
{
    // Run once per record, since totalUnallocated is both input and result. Received 1000,
    // payments 900, negatives 50 and old unallocated 150 give 100 + 100 = 200.
    const qint64 oldUnallocated = t.totalUnallocated;
    t.unallocatedReceipted = oldUnallocated - negativeSum;
    t.unallocatedBalance = t.totalAmountReceived - paymentSum;
    t.totalUnallocated = (t.totalAmountReceived - paymentSum) + (oldUnallocated - negativeSum);
}

} // namespace qm
