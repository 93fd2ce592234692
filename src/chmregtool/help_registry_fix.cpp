#include "chmregtool/help_registry_fix.h"

#include <QFileInfo>
#include <QStringList>

namespace qm {

QString InstalledHelpFolder(const RegistryFolders& folders)
{
    QString folder;
    RegistryKey key(RegistryHive::CurrentUser, folders);
    if (key.openReadOnly(QString::fromLatin1(QuillmarkUserKey)))
        folder = key.readString(QString::fromLatin1(InstallPathValue)).value_or(QString());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString AddToAllowList(const QString& list, const QString& path)
{
    const QStringList entries = list.split(u';');
    QStringList missing;
    for (const QString& entry : {path, QStringLiteral("file://") + path}) {
        if (!entries.contains(entry, Qt::CaseSensitive))
            missing << entry;
    }
    if (missing.isEmpty())
        return list;
    QString result = list;
    if (!result.isEmpty())
        result += u';';
    return result + missing.join(u';');
}

HelpRegistryUpdate UpdateHelpRegistry(const RegistryFolders& folders, const QString& typedPath)
{
    const QString path = typedPath.toLower();
    const QFileInfo file(typedPath);
    if (!file.exists() || file.isDir())
        return {HelpRegistryUpdate::Outcome::FileMissing,
                QStringLiteral("The help file ") + typedPath + QStringLiteral(" cannot be found.")};

    // Without administrator rights the machine settings cannot be opened for
    // writing; there is nothing the user can do here, so the tool says nothing.
    RegistryKey key(RegistryHive::LocalMachine, folders);
    if (!key.open(QString::fromLatin1(ItssRestrictionsKey), true))
        return {HelpRegistryUpdate::Outcome::KeyNotOpened, QString()};

    const QString list = key.readString(QString::fromLatin1(UrlAllowListValue)).value_or(QString());
    const QString updated = AddToAllowList(list, path);
    if (updated != list && !key.writeString(QString::fromLatin1(UrlAllowListValue), updated))
        return {HelpRegistryUpdate::Outcome::KeyNotOpened, QString()};
    key.close();
    return {HelpRegistryUpdate::Outcome::Updated, QStringLiteral("Registry Updated")};
}

} // namespace qm
