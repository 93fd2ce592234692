#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qm {

// Data-file text is Windows-1252. These are the only functions that turn such
// bytes into QString and back; everything else keeps either the raw bytes (in
// records) or QString (on screen).

// The Unicode character of one Windows-1252 byte. The five bytes that the code
// page leaves undefined (81, 8D, 8F, 90, 9D) map to the C1 control of the same
// value so that every byte survives a round trip.
char16_t Win1252ToUnicode(uchar byte);

// The Windows-1252 byte of a character, or '?' when the code page has none.
char UnicodeToWin1252(char16_t ch);

QString FromWin1252(QByteArrayView bytes);
QByteArray ToWin1252(QStringView text);

// The characters of the text that Windows-1252 cannot hold (each once, in
// the order they first appear; a character beyond the basic plane whole):
// what ToWin1252 would turn into "?". Empty when the text is kept as it is.
QStringList CharactersNotInWin1252(QStringView text);

} // namespace qm
