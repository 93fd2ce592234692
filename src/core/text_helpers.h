#pragma once

#include <QString>
#include <QStringView>

#include <bitset>

namespace qm {

// A set of Windows-1252 characters by their byte value.
using CharSet = std::bitset<256>;
CharSet MakeCharSet(QStringView characters);

QString DoubleAmpersands(const QString& text);
void EscapeHTMLSymbols(QString& text);
bool IsAllDigits(QStringView text);
QString ParenthesizeIf(const QString& text, bool parenthesize);
int ProgressPercent(int index, int count);
QString JoinWithSpace(const QString& a, const QString& b);
QString SurnameFirstName(const QString& firstName, const QString& surname);
QString AppendWithSeparator(const QString& a, const QString& separator, const QString& b);
QString RemoveCharSet(const QString& text, const CharSet& set);
QString StripZeroDecimals(const QString& text);

// The Australian Business Number check (blanks between digit groups allowed).
bool IsValidABN(const QString& text);

} // namespace qm
