/*
 * Converts typed decimal numbers to scaled integers and back, sums up a selection, and builds the
 * names and titles the master data screens show. A scaled value counts the smallest unit, so with
 * two decimals 12.34 is held as 1234, and the digits are handled without floating point. The
 * functions share no state and can be called in any order.
 */
#include "masterdata/master_data_rules.h"

#include "core/money.h"
#include "core/text_helpers.h"

namespace qm {

namespace {

// Typed numbers are short (the editors take at most ten characters); more
// whole digits than this cannot be a value any field holds.
constexpr int kMaxWholeDigits = 11;

bool isIgnoredInNumber(QChar c)
{
    return c == u' ' || c == u',' || c == u'$' || c == QChar(0x00A3) || c == QChar(0x00A0);
}

} // namespace

std::optional<qint64> ParseScaledText(const QString& text, int decimals)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (!isIgnoredInNumber(c))
            digits.append(c);
    // An empty field counts as 0, while a lone sign or point is refused further down.
    if (digits.isEmpty())
        return qint64(0);
    bool negative = false;
    if (digits.startsWith(u'-')) {
        negative = true;
        digits.remove(0, 1);
    } else if (digits.startsWith(u'+')) {
        digits.remove(0, 1);
    }
    // Splits at the first point. A second one ends up in the fraction and fails the digit test.
    const qsizetype point = digits.indexOf(u'.');
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if ((!whole.isEmpty() && !IsAllDigits(whole)) || (!fraction.isEmpty() && !IsAllDigits(fraction)))
        return std::nullopt;
    // Keeps the sums below inside qint64: with two decimals, 11 whole digits and 6 places make at
    // most 17 digits. There is room for up to 3 decimals. Leading zeros count too.
    if (whole.size() > kMaxWholeDigits)
        return std::nullopt;

    // value x 10^(decimals + 4), then one more digit decides the rounding to
    // the nearest integer (halves to even, as the editors' conversion did).
    const int places = decimals + 4;
    qint64 scaled = 0;
    for (const QChar c : whole)
        scaled = scaled * 10 + (c.unicode() - u'0');
    // Missing places are filled with zeros: with two decimals, "12.5" becomes 12500000.
    for (int i = 0; i < places; ++i)
        scaled = scaled * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);
    // An exact half goes up only from an odd value: with two decimals, "0.0000015" becomes 2, but
    // "0.0000005" stays 0. A nonzero digit after the 5 makes it more than half.
    if (fraction.size() > places) {
        const int next = fraction[places].unicode() - u'0';
        bool beyond = false;
        for (qsizetype i = places + 1; i < fraction.size(); ++i)
            beyond = beyond || fraction[i] != u'0';
        if (next > 5 || (next == 5 && (beyond || scaled % 2 != 0)))
            ++scaled;
    }
    return RoundFourDecimals(negative ? -scaled : scaled);
}

QString ScaledToText(qint64 value, int decimals)
{
    const bool negative = value < 0;
    // Subtracting as unsigned gives the right magnitude even for the lowest qint64, which cannot
    // be negated. For -5 with two decimals the result is "-0.05".
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    quint64 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    QString text = QString::number(magnitude / unit);
    if (decimals > 0)
        text += u'.' + QString::number(magnitude % unit).rightJustified(decimals, u'0');
    return negative ? u'-' + text : text;
}

SelectionScan ScanSelection(int count, const std::function<bool(int index)>& inUse)
{
    SelectionScan scan;
    for (int i = 0; i < count; ++i) {
        if (inUse(i))
            scan.free = false;
        if (scan.state == 0) {
            scan.state = 1;
            scan.remembered = i;
        } else {
            scan.state = 2;
            scan.remembered = -1;
        }
        // Once several are selected and one is in use, no later index can change the result, so
        // inUse is not called for the rest.
        if (scan.state == 2 && !scan.free)
            break;
    }
    return scan;
}

QString EntityNameText(const QString& singular, bool capitalise, bool plural)
{
    QString text = singular;
    if (capitalise && !text.isEmpty())
        text[0] = text[0].toUpper();
    if (plural)
        text += u's';
    return text;
}

QString ScreenTitle(const QString& companyName, const QString& what)
{
    return companyName + QStringLiteral(" - ") + what;
}

QString Shortened(const QString& text, int limit)
{
    // The dots come on top of the limit, so a text cut at 100 is 103 characters long.
    return text.size() > limit ? text.left(limit) + QStringLiteral("...") : text;
}

} // namespace qm
