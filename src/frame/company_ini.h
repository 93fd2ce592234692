#pragma once

#include <QString>

namespace qm {

// Single integers of the current company's INI file (the company's data file
// name with ".INI"), used by the list screens to remember their filter in
// section "FilterSettings". With no current company nothing is read or
// written and reads give their default.
QString GetCompanyIniFileName();
void WriteCompanyIniInteger(const QString& section, const QString& key, int value);
int ReadCompanyIniInteger(const QString& section, const QString& key, int defaultValue);

inline constexpr const char* kFilterSettings = "FilterSettings";

} // namespace qm
