/*
 * Reads and prints decimal numbers as scaled integers, working in 128 bits so that scaling and
 * rounding are exact before the result is narrowed. Parsing and printing round by the same rule,
 * halves away from zero. The digit counting for editors is separate and does not check that the
 * text is a number.
 */
#include "core/decimal_text.h"

#include <limits>

namespace qm {

namespace {

using Wide = __int128;

Wide powerOfTen(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

std::optional<qint64> ParseScaledDecimal(QStringView text, int scale)
{
    // 10^18 is the largest power of ten that fits in 64 bits. With value held to the limit below,
    // the scaling also stays within 128 bits.
    if (scale < 0 || scale > 18) return std::nullopt;
    const QStringView t = text.trimmed();
    if (t.isEmpty()) return 0;

    qsizetype i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    // Whole digits, then the kept decimals, then the first dropped decimal,
    // which alone decides the rounding.
    Wide value = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    int roundDigit = -1;
    constexpr Wide limit = Wide(std::numeric_limits<qint64>::max()) * 10;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.')) {
            if (point) return std::nullopt;
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        const int digit = c.unicode() - u'0';
        ++digits;
        if (!point || decimals < scale) {
            value = value * 10 + digit;
            if (value > limit) return std::nullopt;
            if (point) ++decimals;
        } else if (roundDigit < 0) {
            // At scale 2, "1.005" keeps 100 with 5 here and becomes 101; "1.0049" keeps 100 with 4
            // and stays.
            roundDigit = digit;
        }
    }
    // A lone sign or point is no number, unlike an empty text, which gave 0 above.
    if (digits == 0) return std::nullopt;
    value *= powerOfTen(scale - decimals);
    // Halves away from zero: a dropped first digit of 5 or more rounds the
    // magnitude up.
    if (roundDigit >= 5) ++value;
    if (negative) value = -value;
    if (value > Wide(std::numeric_limits<qint64>::max()) || value < Wide(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return qint64(value);
}

bool FitsDigitLimit(QStringView text, int wholeDigits, int decimals)
{
    int whole = 0;
    int fraction = 0;
    bool point = false;
    // Other characters are passed over, and leading zeros count as digits.
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (point)
                ++fraction;
            else
                ++whole;
        }
    }
    return whole <= wholeDigits && fraction <= decimals;
}

QString DigitLimitHint(int wholeDigits, int decimals)
{
    if (decimals <= 0) return QStringLiteral("This value has room for at most %1 digits").arg(wholeDigits);
    return QStringLiteral("This value has room for at most %1 digits before the decimal point and %2 after it")
        .arg(wholeDigits)
        .arg(decimals);
}

qint64 ScaledDecimalOrZero(QStringView text, int scale)
{
    return ParseScaledDecimal(text, scale).value_or(0);
}

QString ScaledDecimalText(qint64 value, int scale, int places)
{
    // Widened before the sign is dropped, as the lowest 64-bit value has no positive counterpart
    // in 64 bits.
    Wide v = value < 0 ? -Wide(value) : Wide(value);
    int shown = scale;
    if (places < scale) {
        const Wide p = powerOfTen(scale - places);
        const Wide q = v / p;
        // For 12350 at scale 4 with 2 places, the remainder 50 doubled reaches 100, so 123 becomes
        // 124.
        v = (v % p) * 2 >= p ? q + 1 : q;
        shown = places;
    }
    const Wide unit = powerOfTen(shown);
    const Wide whole = v / unit;
    const Wide frac = v % unit;
    QString text = QString::number(qulonglong(whole));
    if (places > 0) {
        QString decimals =
            shown > 0 ? QString::number(qulonglong(frac)).rightJustified(shown, QLatin1Char('0')) : QString();
        text += QLatin1Char('.') + decimals.leftJustified(places, QLatin1Char('0'));
    }
    // Tests the rounded magnitude, so -4 at scale 3 with 2 places is "0.00" without a minus sign.
    if (value < 0 && v != 0) text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace qm
