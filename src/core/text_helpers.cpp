/*
 * Small text helpers for names, captions, character sets, progress figures and number checks. The
 * character set functions go through the Windows-1252 encoder, so a set is indexed by byte value,
 * and the name functions share one trimming routine.
 */
#include "core/text_helpers.h"

#include "core/text_codec.h"

namespace qm {

namespace {

// Blanks and control characters off both ends, as the data texts expect.
QString trimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

CharSet MakeCharSet(QStringView characters)
{
    CharSet set;
    for (const QChar c : characters) {
        const char byte = UnicodeToWin1252(c.unicode());
        // The encoder answers '?' for a character outside the code page; without this test such a
        // character would put the question mark into the set.
        if (byte != '?' || c == QLatin1Char('?')) set.set(uchar(byte));
    }
    return set;
}

QString DoubleAmpersands(const QString& text)
{
    QString out = text;
    // Qt takes a single "&" in a caption as the accelerator mark and draws "&&" as one ampersand,
    // so "R&D" has to become "R&&D".
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

void EscapeHTMLSymbols(QString& text)
{
    if (text.isEmpty()) return;
    text.replace(QStringLiteral("(c)"), QStringLiteral("&copy;"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("(r)"), QStringLiteral("&reg;"), Qt::CaseInsensitive);
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

bool IsAllDigits(QStringView text)
{
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString ParenthesizeIf(const QString& text, bool parenthesize)
{
    return parenthesize ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

int ProgressPercent(int index, int count)
{
    if (count <= 0) return 100;
    // Nearest integer to (index + 1) * 100 / count, halves to even.
    const qint64 n = (qint64(index) + 1) * 100;
    qint64 q = n / count;
    qint64 r = n % count;
    // Division in C++ truncates towards zero. An index below -1 leaves a negative remainder, which
    // is moved into 0..count-1 so that the rounding test holds.
    if (r < 0) {
        r += count;
        --q;
    }
    // Index 0 of 8 is 12.5 and stays at the even 12; index 2 of 8 is 37.5 and goes up to 38.
    if (2 * r > count || (2 * r == count && q % 2 != 0)) ++q;
    return int(q);
}

QString JoinWithSpace(const QString& a, const QString& b)
{
    const QString ta = trimText(a);
    // The outer trim takes off the joining space when b is blank.
    return trimText(ta.isEmpty() ? trimText(b) : ta + QLatin1Char(' ') + trimText(b));
}

QString SurnameFirstName(const QString& firstName, const QString& surname)
{
    const QString ts = trimText(surname);
    return ts.isEmpty() ? trimText(firstName) : ts + QStringLiteral(", ") + trimText(firstName);
}

QString AppendWithSeparator(const QString& a, const QString& separator, const QString& b)
{
    QString out = a;
    // The separator goes only between two non-empty parts, so a list can be built up from an empty
    // string.
    if (!b.isEmpty()) {
        if (!out.isEmpty()) out += separator;
        out += b;
    }
    return out;
}

QString RemoveCharSet(const QString& text, const CharSet& set)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char byte = UnicodeToWin1252(c.unicode());
        // Characters outside the code page are kept, even when the set contains '?'.
        const bool inCodePage = byte != '?' || c == QLatin1Char('?');
        if (!(inCodePage && set.test(uchar(byte)))) out += c;
    }
    return out;
}

QString StripZeroDecimals(const QString& text)
{
    const qsizetype at = text.indexOf(QStringLiteral(".000"));
    // Only the first ".000" is looked at, and it must end the text: "5.000" gives "5", "5.0000"
    // stays.
    if (at >= 0 && at + 4 == text.size()) return text.left(at);
    return text;
}

bool IsValidABN(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (digits.size() != 11 || !IsAllDigits(digits)) return false;
    static constexpr int weights[11] = {10, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
    int sum = 0;
    for (int i = 0; i < 11; ++i) {
        int d = digits[i].unicode() - u'0';
        // The ABN rule lowers the first digit by one before weighting, so a leading 0 adds -10 to
        // the sum.
        if (i == 0) d -= 1;
        sum += d * weights[i];
    }
    return sum % 89 == 0;
}

} // namespace qm
