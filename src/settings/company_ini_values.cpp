/*
 * Gives access to single values in the INI of the company last opened. LastCompanyIniFileName
 * finds that file anew on each call, so nothing is cached and a change of company takes effect at
 * the next read or write. An empty file name from it makes the reads answer without opening a file
 * and the writes do nothing.
 */
#include "settings/company_ini_values.h"

#include "platform/ini_file.h"
#include "platform/service.h"
#include "settings/dir_manager.h"
#include "settings/ini_file_settings.h"

namespace qm {

namespace {

QString section()
{
    return QStringLiteral("Application Settings");
}

} // namespace

QString LastCompanyIniFileName()
{
    // Checked first so that a call before both services are installed counts as having no company.
    if (!hasService<TDirManager>() || !hasService<TIniFileSettings>())
        return QString();
    const QString guid = GetIniFileSettings().Last_Company;
    if (guid.isEmpty())
        return QString();
    return GetDirManager().GetCompanyIniFileName(guid);
}

QString ReadCompanySetting(const QString& key, const QString& defaultValue)
{
    const QString fileName = LastCompanyIniFileName();
    if (fileName.isEmpty())
        return defaultValue;
    return IniFile(fileName).readString(section(), key, defaultValue);
}

void WriteCompanySetting(const QString& key, const QString& text)
{
    const QString fileName = LastCompanyIniFileName();
    if (!fileName.isEmpty())
        IniFile(fileName).writeString(section(), key, text);
}

bool ReadCompanyFlag(const QString& key, bool defaultValue, bool asText)
{
    const QString fileName = LastCompanyIniFileName();
    if (asText) {
        if (fileName.isEmpty())
            return true;
        // Upper-casing lets "true" and "True" both count as set; other text, such as "1" or "Yes",
        // reads as false.
        return IniFile(fileName).readString(QStringLiteral("Application settings"), key, QStringLiteral("TRUE"))
                   .toUpper() == QLatin1String("TRUE");
    }
    if (fileName.isEmpty())
        return defaultValue;
    return IniFile(fileName).readInteger(QStringLiteral("Application settings"), key, defaultValue ? 1 : 0) != 0;
}

void WriteCompanyFlag(const QString& key, bool value)
{
    WriteCompanySetting(key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

} // namespace qm
