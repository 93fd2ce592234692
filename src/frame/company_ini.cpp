/*
 * Keeps integers in an INI file beside the current company's data file. The path is worked out
 * anew at each call, so a change of current company takes effect with the next read or write.
 */
#include "frame/company_ini.h"

#include "platform/ini_file.h"
#include "platform/service.h"
#include "settings/company_list.h"

#include <QFileInfo>

namespace qm {

QString GetCompanyIniFileName()
{
    if (!hasService<TCompanyListManager>())
        return QString();
    const TCompanyListManager& list = GetCompanyListManager();
    const QString guid = list.CurrentGUID();
    if (guid.isEmpty())
        return QString();
    const QString dataFile = list.GetDataFileName(guid);
    if (dataFile.isEmpty())
        return QString();
    const QFileInfo info(dataFile);
    // Only the last extension is replaced, and the folder is kept: "data/acme.v2.dat" gives
    // "data/acme.v2.INI".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".INI");
}

void WriteCompanyIniInteger(const QString& section, const QString& key, int value)
{
    const QString fileName = GetCompanyIniFileName();
    if (!fileName.isEmpty())
        IniFile(fileName).writeInteger(section, key, value);
}

int ReadCompanyIniInteger(const QString& section, const QString& key, int defaultValue)
{
    const QString fileName = GetCompanyIniFileName();
    // An empty name means no company file can be determined, so the caller's default stands.
    if (fileName.isEmpty())
        return defaultValue;
    return IniFile(fileName).readInteger(section, key, defaultValue);
}

} // namespace qm
