/*
 * Turns the whole numbers held by a report column into the text its cells and totals print, and
 * keeps the value of each finished row. The number functions format the magnitude and the sign
 * separately, in integer arithmetic throughout, so nothing is rounded. A column's current value
 * must be set before CellText shows it or StoreRow appends it; neither call clears it afterwards.
 */
#include "output/reports/report_columns.h"

namespace qm {

namespace {

// The digits of a magnitude with a comma between thousands. Every cell of
// a report passes here, so the text is made in one piece.
QString groupDigits(quint64 magnitude)
{
    // Filled from the end backwards. The largest quint64 has 20 digits and takes 6 commas, so 26
    // characters at most.
    char buffer[32];
    char* at = buffer + sizeof buffer;
    int digits = 0;
    do {
        // Digits come out lowest first: 1234567 gives 7, 6, 5, then a comma before the 4. Testing
        // before the digit is written avoids a leading comma.
        if (digits > 0 && digits % 3 == 0)
            *--at = ',';
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    return QString::fromLatin1(at, buffer + sizeof buffer - at);
}

quint64 magnitudeOf(qint64 value)
{
    // Subtracting as unsigned also works for the lowest qint64, whose negation would overflow.
    return value < 0 ? quint64(0) - quint64(value) : quint64(value);
}

QString fraction(quint64 value, int digits)
{
    // The leading zeros carry the place value: 10500 ten-thousandths leave 500, which must become
    // "0500" to read 1.05 and not 1.5.
    return QString::number(value).rightJustified(digits, QLatin1Char('0'));
}

QString trimZeros(QString text)
{
    // The text must contain a point, or a whole number such as "100" would lose its own zeros.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

QString GroupedNumber(qint64 value)
{
    return (value < 0 ? QStringLiteral("-") : QString()) + groupDigits(magnitudeOf(value));
}

QString MoneyNumber(qint64 cents)
{
    const quint64 m = magnitudeOf(cents);
    QString text;
    text.reserve(32);
    // The sign comes from the full amount, since -5 cents has 0 whole units and must still read
    // "-0.05".
    if (cents < 0)
        text += QLatin1Char('-');
    text += groupDigits(m / 100);
    text += QLatin1Char('.');
    text += QLatin1Char(char('0' + m % 100 / 10));
    text += QLatin1Char(char('0' + m % 10));
    return text;
}

QString QuantityNumber(qint64 tenThousandths)
{
    const quint64 m = magnitudeOf(tenThousandths);
    return (tenThousandths < 0 ? QStringLiteral("-") : QString())
           + trimZeros(groupDigits(m / 10000) + QLatin1Char('.') + fraction(m % 10000, 4));
}

QString PlainQuantity(qint64 tenThousandths)
{
    const quint64 m = magnitudeOf(tenThousandths);
    return (tenThousandths < 0 ? QStringLiteral("-") : QString())
           + trimZeros(QString::number(m / 10000) + QLatin1Char('.') + fraction(m % 10000, 4));
}

TColumn::TColumn(int number, double x, double width, quint8 kind, const QString& caption, bool totals, bool wrap,
                 bool headingRule, int currencyStyle)
    : Number(number), X(x), Width(width), Kind(kind), Caption(caption), BlankText(DefaultBlankText(kind)),
      Totals(totals), HeadingRule(headingRule), Wrap(wrap),
      Alignment(kind == ckText ? TextAlign::Left : TextAlign::Right), CurrencyStyle(currencyStyle)
{
}

QString TColumn::DefaultBlankText(quint8 kind)
{
    switch (kind) {
    case ckMoney:
        return QStringLiteral("-  ");
    case ckInteger:
    case ckNumber:
        return QStringLiteral("-");
    case ckQuantity:
        return QStringLiteral("-   ");
    default:
        return QString();
    }
}

QString TColumn::ValueText(qint64 value) const
{
    if (Kind == ckText)
        return QString();
    if (value == 0)
        return BlankText;
    switch (Kind) {
    case ckMoney: {
        QString text = MoneyNumber(value);
        if (value < 0) {
            // Overwrites the minus that MoneyNumber puts first: -123456 becomes "(1,234.56)".
            // Positive amounts get a space in place of the closing bracket.
            text[0] = QLatin1Char('(');
            text += QLatin1Char(')');
        } else {
            text += QLatin1Char(' ');
        }
        return text;
    }
    case ckInteger:
        return GroupedNumber(value);
    case ckNumber:
        return QString::number(value);
    case ckQuantity:
        return QuantityNumber(value);
    default:
        return QString::number(value);
    }
}

QString TColumn::CellText() const
{
    return Kind == ckText ? Text : ValueText(Value);
}

QString TColumn::totalText(qint64 total) const
{
    if (!Totals || Kind == ckText)
        return QString();
    if (total == 0)
        return BlankText;
    if (Kind != ckMoney)
        return ValueText(total);
    const QString sign = CurrencyStyle == 2 ? QString(QChar(0x00A3)) : QStringLiteral("$");
    // mid(1) drops the minus, so -123456 reads "$(1,234.56)", with the sign outside the bracket.
    return total < 0 ? sign + QLatin1Char('(') + MoneyNumber(total).mid(1) + QLatin1Char(')')
                     : sign + MoneyNumber(total) + QLatin1Char(' ');
}

QString TColumn::SubTotalText() const
{
    return totalText(SubTotal);
}

QString TColumn::GrandTotalText() const
{
    return totalText(GrandTotal);
}

void TColumn::StoreRow()
{
    if (Kind == ckText) {
        strings_.append(Text);
        // DateAt looks dates up by row number, so SetDates must be on before the first row is
        // stored.
        if (dates_)
            rowDates_.push_back(DateValue);
    } else {
        values_.Add(Value);
    }
}

int TColumn::RowCount() const
{
    return Kind == ckText ? int(strings_.size()) : values_.Count();
}

} // namespace qm
