#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace qm {

// Money in cents. Rates and percentages are in thousandths of a per cent
// (15000 = 15 %), document-line quantities and unit prices as stored in
// ten-thousandths where the record says so.
using Money = qint64;

double MoneyToFloat(Money amount);

// a + b; a sum that leaves 64 bits raises "Amount out of range" rather than
// wrapping into a wrong total.
Money AddMoney(Money a, Money b);
bool MoneyNotNegative(Money amount);

// X / 10000 rounded to a whole number, halves away from zero.
qint64 RoundFourDecimals(qint64 x);

// X * Y / D * 10000 rounded to a whole number, halves away from zero, exactly
// (with D = 1,000,000,000: X * Y / 100000).
qint64 MulDivRound(qint64 x, qint64 y, qint64 d);

// The idiom that turns a typed floating value into a stored integer unit:
// RoundFourDecimals of the nearest integer (halves to even) to
// value * unit * 10000; unit 100 turns dollars into cents.
qint64 FloatToScaled(double value, qint64 unit);

// Tax of an amount at a rate in thousandths: the tax contained in a gross
// amount (amount * rate / (100000 + rate), inclusive) or added to a net one
// (amount * rate / 100000), rounded to the cent, halves away from zero.
void CalcTaxAmount(bool inclusive, Money& tax, Money amount, qint64 rate);
Money CalcTaxAmount(bool inclusive, Money amount, qint64 rate);

// Line amount in cents of a unit price in cents, a quantity in ten-thousandths
// and a discount in thousandths of a per cent, with its tax. Exact in integers.
void CalcLineAmount(bool inclusive, Money& lineAmount, Money& tax, Money price, qint64 quantity,
                    qint64 discount, qint64 rate);

// The line amount of CalcLineAmount before it is narrowed to Money, so that a
// caller can hold it against its limits first: any price, quantity and
// discount that fit 64 bits give a value that fits here.
__int128 LineAmountWide(Money price, qint64 quantity, qint64 discount);

// The picture formatter: "#", "@", "*", "$", "-", "+", "," and "." are
// picture characters, everything else of the mask is copied. A value that
// does not fit is shown as stars.
QString FormatPicture(QStringView mask, QChar currencyChar, double value);

// Money, rates and numbers through the picture formatter. These format from
// the integers, so no floating rounding touches the digits.
QString MoneyToPicture(QStringView mask, QChar currencyChar, Money amount);
void MoneyToPicture(QStringView mask, QChar currencyChar, QString& result, Money amount);
QString RateToPicture(QStringView mask, qint64 value);
void RateToPicture(QStringView mask, QString& result, qint64 value);
QString NumberToPicture(QStringView mask, qint64 value);
void NumberToPicture(QStringView mask, QString& result, qint64 value);

// The money mask that every amount on screen and paper uses. It holds every
// amount Money can carry with its currency sign and minus, so no valid amount
// turns into stars; the result is trimmed, so the room it leaves costs nothing.
inline constexpr char16_t MoneyMask[] = u"#,###,###,###,###,###,###.##";

QString PercentText(qint64 value);  // thousandths: 15000 -> "15%"
QString QuantityText(qint64 value); // ten-thousandths: 12345 -> "1.2345"
QString RefNoText(qint64 number);   // 0 -> "Draft"

// "", "Draft", "VOID", "Finalized" or "Paid" for an invoice header (or none).
template <class InvoiceHeader> QString InvoiceStatusText(const InvoiceHeader* header)
{
    if (!header) return QString();
    if (header->Reference_No == 0) return QStringLiteral("Draft");
    if (header->DateVoided != 0) return QStringLiteral("VOID");
    if (header->Balance != 0) return QStringLiteral("Finalized");
    return QStringLiteral("Paid");
}

} // namespace qm
