/*
 * Finds the help file to propose and adds a chosen one to the allow list in the machine's
 * settings. The folder from InstalledHelpFolder feeds ProposedHelpFile, while UpdateHelpRegistry
 * checks the path and stores the list that AddToAllowList returns.
 */
#include "chmregtool/help_registry_fix.h"

#include "platform/help_file_name.h"

#include <QFileInfo>
#include <QStringList>

namespace qm {

QString InstalledHelpFolder(const RegistryFolders& folders, const QString& programFolder)
{
    QString folder;
    RegistryKey key(RegistryHive::CurrentUser, folders);
    if (key.openReadOnly(QString::fromLatin1(QuillmarkUserKey)))
        folder = key.readString(QString::fromLatin1(InstallPathValue)).value_or(QString());
    // A missing key, a missing value and an empty value all end in the program folder. The slash
    // added below lets callers append a file name directly.
    if (folder.isEmpty())
        folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The compiled help file wins when both exist. If neither is found, the shipped name is proposed
// anyway, so the result need not exist.
QString ProposedHelpFile(const QString& folder)
{
    for (const char* name : {CompiledHelpFileName, ShippedHelpFileName}) {
        const QString found = FindHelpFile(folder, QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return folder + QString::fromLatin1(ShippedHelpFileName);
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
    const QString& path = typedPath;
    const QFileInfo file(typedPath);
    if (!file.exists() || file.isDir())
        return {HelpRegistryUpdate::Outcome::FileMissing,
                QStringLiteral("The help file ") + typedPath + QStringLiteral(" cannot be found.")};

    // A user who may not change the machine's settings file is told, so that
    // the tool can be run again by someone who may.
    const HelpRegistryUpdate notWritten{
        HelpRegistryUpdate::Outcome::KeyNotOpened,
        QStringLiteral("The help settings could not be updated: the settings file %1 cannot be written.\n\nPlease run "
                       "this utility as a user who may change that file.")
            .arg(folders.hiveFileName(RegistryHive::LocalMachine))};
    RegistryKey key(RegistryHive::LocalMachine, folders);
    if (!key.open(QString::fromLatin1(ItssRestrictionsKey), true))
        return notWritten;

    const QString list = key.readString(QString::fromLatin1(UrlAllowListValue)).value_or(QString());
    const QString updated = AddToAllowList(list, path);
    // An unchanged list is not written again, and a file that was already allowed is still
    // reported as Updated.
    if (updated != list && !key.writeString(QString::fromLatin1(UrlAllowListValue), updated))
        return notWritten;
    key.close();
    return {HelpRegistryUpdate::Outcome::Updated, QStringLiteral("Help Settings Updated")};
}

} // namespace qm
