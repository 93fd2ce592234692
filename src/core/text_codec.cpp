/*
 * Converts text between Windows-1252 bytes and UTF-16. One 32-entry table serves both directions:
 * decoding indexes it, encoding searches it, and bytes outside 80..9F equal their code points. The
 * check for characters that cannot be held asks the same encoder, so the two agree on what is
 * lost.
 */
#include "core/text_codec.h"

namespace qm {

namespace {

// 0x80..0x9F; the code page leaves 81, 8D, 8F, 90 and 9D undefined, and those
// keep the C1 control of their own value.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t Win1252ToUnicode(uchar byte)
{
    if (byte >= 0x80 && byte <= 0x9F) return HighControls[byte - 0x80];
    return char16_t(byte);
}

char UnicodeToWin1252(char16_t ch)
{
    // The shortcut leaves out 80..9F, which the table decides: U+0081 is found at index 1 and
    // returns as byte 81, while U+0080 has no entry and becomes '?'.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return char(ch);
    for (int i = 0; i < 32; ++i)
        if (HighControls[i] == ch) return char(0x80 + i);
    return '?';
}

QString FromWin1252(QByteArrayView bytes)
{
    // One byte gives exactly one UTF-16 unit, so the loop fills every uninitialised place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(Win1252ToUnicode(uchar(bytes[i])));
    return text;
}

QByteArray ToWin1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // A character beyond the basic plane is one "?", not two.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes.append('?');
            ++i;
            continue;
        }
        bytes.append(UnicodeToWin1252(ch));
    }
    return bytes;
}

QStringList CharactersNotInWin1252(QStringView text)
{
    QStringList found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        QString one{QChar(ch)};
        // A real question mark also encodes to '?', so it is ruled out before that answer counts
        // as a loss.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            one += text[i + 1];
            ++i;
        } else if (ch == u'?' || UnicodeToWin1252(ch) != '?') {
            continue;
        }
        if (!found.contains(one))
            found << one;
    }
    return found;
}

} // namespace qm
