#pragma once

#include <QString>

namespace qm {

// Single keys of section "Application Settings" of the INI of the company
// last opened (the application INI's Last_Company), each read or written on
// its own at the moment of use so the value survives to the next run. With
// no such company the reads give their defaults and the writes do nothing.

QString ReadCompanySetting(const QString& key, const QString& defaultValue);
void WriteCompanySetting(const QString& key, const QString& text);

// asText: the key's text upper-cased equals "TRUE", a missing key counting as
// True whatever the default; otherwise the key as an INI Boolean (a non-zero
// number), the default when missing or not a number.
bool ReadCompanyFlag(const QString& key, bool defaultValue, bool asText = true);
// Writes "True" or "False".
void WriteCompanyFlag(const QString& key, bool value);

// The company INI those keys live in; empty with no company.
QString LastCompanyIniFileName();

} // namespace qm
