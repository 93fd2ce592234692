#include "core/money.h"

#include "core/exception.h"

#include <cfenv>
#include <cmath>

namespace qm {

namespace {

using Wide = __int128;

// n / d to the nearest integer, halves away from zero; d > 0.
Wide divHalfAway(Wide n, Wide d)
{
    const Wide q = n / d;
    const Wide r = n % d;
    const Wide twice = r < 0 ? -r * 2 : r * 2;
    if (twice >= d) return n < 0 ? q - 1 : q + 1;
    return q;
}

// n / d to the nearest integer, halves to even; d > 0.
Wide divHalfEven(Wide n, Wide d)
{
    const Wide q = n / d;
    const Wide r = n % d;
    const Wide twice = r < 0 ? -r * 2 : r * 2;
    if (twice > d || (twice == d && q % 2 != 0)) return n < 0 ? q - 1 : q + 1;
    return q;
}

// The rounding every stored amount of a calculation goes through: the exact
// value n / d (in ten-thousandths of a cent) is carried to a whole
// ten-thousandth, halves to even, and that to the cent, halves away from
// zero. Documents already on file were calculated so, and a recalculation
// has to give their amounts again, also in the narrow band where rounding
// once would give a cent less.
Wide toCentInTwoSteps(Wide n, Wide d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return divHalfAway(divHalfEven(n, d), 10000);
}

// a * b, or nothing when the product leaves the wide range.
bool mulWide(Wide a, Wide b, Wide& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

qint64 narrow(Wide v)
{
    if (v > Wide(std::numeric_limits<qint64>::max()) || v < Wide(std::numeric_limits<qint64>::min()))
        throw Exception(QStringLiteral("Amount out of range"));
    return qint64(v);
}

// |value| / 10^scale in fixed notation with the given number of decimals; when
// fewer decimals than scale are asked for, the last kept digit is rounded
// half away from zero.
QString fixedText(qint64 value, int scale, int places)
{
    Wide v = value < 0 ? -Wide(value) : Wide(value);
    if (places < scale) {
        Wide p = 1;
        for (int i = places; i < scale; ++i)
            p *= 10;
        v = divHalfAway(v, p);
        scale = places;
    }
    Wide unit = 1;
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    const Wide whole = v / unit;
    Wide frac = v % unit;
    QString text = QString::number(qulonglong(whole));
    if (places > 0) {
        QString digits =
            scale > 0 ? QString::number(qulonglong(frac)).rightJustified(scale, QLatin1Char('0')) : QString();
        digits = digits.leftJustified(places, QLatin1Char('0'));
        text += QLatin1Char('.') + digits;
    }
    return text;
}

bool isDigitPlace(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('$') || c == QLatin1Char('*') || c == QLatin1Char('@');
}

bool isFieldChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('*') || c == QLatin1Char('@') || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

bool isPictureChar(QChar c)
{
    return isFieldChar(c) || c == QLatin1Char('$');
}

// The picture merge. fixed(places) gives the magnitude in fixed notation;
// addPoint is the formatter's switch that lets a mask without a point end in
// one while it is merged (the wrappers ask for it, FormatPicture itself never
// does, so the switch is never left set).
template <class Fixed>
QString mergePicture(QStringView maskIn, QChar currencyChar, bool negative, Fixed fixed, bool addPoint)
{
    QString mask = maskIn.toString();
    if (addPoint && !mask.isEmpty() && mask.size() < 255)
        mask += QLatin1Char('.');
    else
        addPoint = false;
    if (mask.isEmpty()) return QString();

    QChar filler = QLatin1Char(' ');
    qsizetype dotPos = -1;
    int places = 0;
    int digits = 0;
    bool dollar = false;
    bool addMinus = true;

    qsizetype startF = -1;
    for (qsizetype i = 0; i < mask.size(); ++i)
        if (isPictureChar(mask[i])) {
            startF = i;
            break;
        }

    if (startF >= 0) {
        qsizetype endF = startF - 1;
        qsizetype i = startF;
        for (; i < mask.size() && isFieldChar(mask[i]); ++i) {
            const QChar c = mask[i];
            if (c == QLatin1Char('*'))
                filler = QLatin1Char('*');
            else if (c == QLatin1Char('@'))
                filler = QLatin1Char('0');
            else if (c == QLatin1Char('+') || c == QLatin1Char('-'))
                addMinus = false;
            else if (c == QLatin1Char(',') || c == QLatin1Char('.'))
                dotPos = i;
            endF = i;
        }
        if (i == mask.size()) {
            endF = mask.size() - 1;
            dollar = currencyChar != QLatin1Char(' ');
        }
        if (filler == QLatin1Char('0')) dollar = false;
        int extras = dollar ? 1 : 0;

        for (qsizetype p = startF; p <= endF; ++p)
            if (isDigitPlace(mask[p])) {
                ++digits;
                if (dotPos >= 0 && p > dotPos) ++places;
            }
        if (places > 0) ++digits;

        if (negative && addMinus && filler == QLatin1Char(' '))
            ++extras;
        else
            addMinus = false;

        QString s = fixed(places).rightJustified(digits, QLatin1Char(' '));
        qsizetype blanks = 0;
        while (blanks < s.size() && s[blanks] == QLatin1Char(' '))
            ++blanks;
        const qsizetype firstDigit = blanks; // index of the first significant character

        if (s.size() > digits || blanks < extras) {
            for (qsizetype p = startF; p <= endF; ++p) {
                const QChar c = mask[p];
                if (isDigitPlace(c))
                    mask[p] = QLatin1Char('*');
                else if (c == QLatin1Char('+'))
                    mask[p] = negative ? QLatin1Char('-') : QLatin1Char('+');
                else if (c == QLatin1Char('-'))
                    mask[p] = negative ? QLatin1Char('-') : QLatin1Char(' ');
            }
        } else {
            for (qsizetype k = 0; k < blanks; ++k)
                s[k] = filler;
            if (dollar) {
                s[blanks - 1] = currencyChar;
                --blanks;
            }
            if (addMinus) s[blanks - 1] = QLatin1Char('-');

            qsizetype next = s.size(); // count of characters of s not yet placed
            for (qsizetype p = endF; p >= startF; --p) {
                QChar c = mask[p];
                if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && p < dotPos && next <= firstDigit) {
                    // No significant digit left of the separator: it becomes
                    // room for the filler like any digit place.
                    c = QLatin1Char('#');
                }
                if (isDigitPlace(c)) {
                    if (next > 0) {
                        mask[p] = s[next - 1];
                        --next;
                        if (next > 0 && s[next - 1] == QLatin1Char('.')) --next;
                    } else {
                        mask[p] = filler;
                    }
                } else if (c == QLatin1Char('+')) {
                    mask[p] = negative ? QLatin1Char('-') : QLatin1Char('+');
                } else if (c == QLatin1Char('-')) {
                    mask[p] = negative ? QLatin1Char('-') : QLatin1Char(' ');
                }
            }
        }
    }

    if (addPoint) mask.chop(1);
    return mask.trimmed();
}

bool hasPoint(QStringView mask)
{
    return mask.contains(QLatin1Char('.'));
}

} // namespace

double MoneyToFloat(Money amount)
{
    return double(amount) / 100.0;
}

bool MoneyNotNegative(Money amount)
{
    return amount >= 0;
}

qint64 RoundFourDecimals(qint64 x)
{
    return qint64(divHalfAway(x, 10000));
}

qint64 MulDivRound(qint64 x, qint64 y, qint64 d)
{
    // X * Y / D * 10000 carried to a ten-thousandth (X * Y * 10^8 / D, halves
    // to even) and then to a whole number (halves away from zero).
    if (d == 0) throw Exception(QStringLiteral("Division by zero"));
    Wide n = 0;
    if (!mulWide(Wide(x) * Wide(y), Wide(100000000), n)) throw Exception(QStringLiteral("Amount out of range"));
    return narrow(toCentInTwoSteps(n, d));
}

Money AddMoney(Money a, Money b)
{
    Money sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) throw Exception(QStringLiteral("Amount out of range"));
    return sum;
}

qint64 FloatToScaled(double value, qint64 unit)
{
    // The typed value is a float already; it is carried to a ten-thousandth
    // of the unit (nearest, halves to even, in extended precision) first.
    const long double scaled = static_cast<long double>(value) * unit * 10000.0L;
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double nearest = std::nearbyintl(scaled);
    std::fesetround(saved);
    if (!(std::fabs(nearest) < 9.2e18L)) throw Exception(QStringLiteral("Amount out of range"));
    return RoundFourDecimals(qint64(nearest));
}

void CalcTaxAmount(bool inclusive, Money& tax, Money amount, qint64 rate)
{
    tax = 0;
    if (amount == 0 || rate == 0) return;
    if (inclusive) {
        // amount * 10000 / (100000 / rate + 1) == amount * 10000 * rate / (100000 + rate)
        const Wide den = Wide(100000) + rate;
        if (den == 0) throw Exception(QStringLiteral("Invalid tax rate"));
        Wide scaled = 0;
        if (!mulWide(Wide(amount) * 10000, rate, scaled)) throw Exception(QStringLiteral("Amount out of range"));
        tax = narrow(toCentInTwoSteps(scaled, den));
    } else {
        tax = MulDivRound(rate, amount, 1000000000);
    }
}

Money CalcTaxAmount(bool inclusive, Money amount, qint64 rate)
{
    Money tax = 0;
    CalcTaxAmount(inclusive, tax, amount, rate);
    return tax;
}

void CalcLineAmount(bool inclusive, Money& lineAmount, Money& tax, Money price, qint64 quantity,
                    qint64 discount, qint64 rate)
{
    lineAmount = narrow(LineAmountWide(price, quantity, discount));
    CalcTaxAmount(inclusive, tax, lineAmount, rate);
}

__int128 LineAmountWide(Money price, qint64 quantity, qint64 discount)
{
    // price (cents) * quantity (ten-thousandths) is the amount in
    // ten-thousandths of a cent; a discount of d thousandths of a per cent
    // keeps (100000 - d) / 100000 of it. That is carried to a whole
    // ten-thousandth of a cent and then to the cent (toCentInTwoSteps).
    // With gross * keep = a * den + b (|b| < den, b of the sign of the whole)
    // the first step is a * den plus b rounded; both parts carry the sign of
    // the whole, so rounding the second rounds the whole.
    const Wide gross = Wide(price) * quantity;
    if (discount == 0) return divHalfAway(gross, 10000);
    const Wide keep = Wide(100000) - discount;
    constexpr Wide den = 100000;
    // Only values no record can hold come near the end of the range; they
    // are held there, far beyond every amount limit.
    constexpr Wide big = Wide(1) << 120;
    Wide product = 0;
    if (!mulWide(gross, keep, product)) return (gross < 0) == (keep < 0) ? big : -big;
    const Wide tenThousandths = divHalfEven(product, den);
    const Wide cents = divHalfAway(tenThousandths, 10000);
    if (cents > big) return big;
    if (cents < -big) return -big;
    return cents;
}

QString FormatPicture(QStringView mask, QChar currencyChar, double value)
{
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    return mergePicture(
        mask, currencyChar, negative,
        [&](int places) {
            // Not a number or infinite: too long for any mask, so it shows as stars.
            return std::isfinite(magnitude) ? QString::number(magnitude, 'f', places) : QString(300, u'9');
        },
        false);
}

QString MoneyToPicture(QStringView mask, QChar currencyChar, Money amount)
{
    return mergePicture(
        mask, currencyChar, amount < 0, [&](int places) { return fixedText(amount, 2, places); },
        !hasPoint(mask));
}

void MoneyToPicture(QStringView mask, QChar currencyChar, QString& result, Money amount)
{
    result = MoneyToPicture(mask, currencyChar, amount);
}

QString RateToPicture(QStringView mask, qint64 value)
{
    return mergePicture(
        mask, QLatin1Char(' '), value < 0, [&](int places) { return fixedText(value, 3, places); },
        !hasPoint(mask));
}

void RateToPicture(QStringView mask, QString& result, qint64 value)
{
    result = RateToPicture(mask, value);
}

QString NumberToPicture(QStringView mask, qint64 value)
{
    return mergePicture(
        mask, QLatin1Char(' '), value < 0, [&](int places) { return fixedText(value, 0, places); }, true);
}

void NumberToPicture(QStringView mask, QString& result, qint64 value)
{
    result = NumberToPicture(mask, value);
}

namespace {

QString trimmedDecimals(qint64 value, int scale)
{
    QString text = fixedText(value, scale, scale);
    if (value < 0) text.prepend(QLatin1Char('-'));
    while (text.endsWith(QLatin1Char('0')) && text.contains(QLatin1Char('.')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

} // namespace

QString PercentText(qint64 value)
{
    return trimmedDecimals(value, 3) + QLatin1Char('%');
}

QString QuantityText(qint64 value)
{
    return trimmedDecimals(value, 4);
}

QString RefNoText(qint64 number)
{
    if (number == 0) return QStringLiteral("Draft");
    // A number that fits the nine places is its digits: lists print one per
    // row, so the picture is not walked for it.
    if (number > 0 && number <= 999'999'999) return QString::number(number);
    return NumberToPicture(u"#########", number);
}

} // namespace qm
