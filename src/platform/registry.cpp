/*
 * Keeps registry-style keys and values in INI files, one per hive. RegistryFolders settles which
 * folder holds a hive, and a RegistryKey works on one hive's file. Reads and writes build a new
 * IniFile from the file name, so the key itself holds just its path and two flags. An open method
 * must succeed before values can be read; writing needs open(), as openReadOnly() leaves the
 * writable flag off.
 */
#include "platform/registry.h"

#include "platform/ini_file.h"
#include "platform/service.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qm {

RegistryFolders RegistryFolders::standard()
{
    // The variable lists folders separated by colons, the preferred one first, and only that one
    // is used: "/a:/b" gives "/a".
    QString system = qEnvironmentVariable("XDG_CONFIG_DIRS").section(u':', 0, 0);
    if (system.isEmpty())
        system = QStringLiteral("/etc/xdg");
    QString user = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (user.isEmpty())
        user = QDir::homePath() + QStringLiteral("/.config");
    return {system + QStringLiteral("/Quillmark"), user + QStringLiteral("/Quillmark")};
}

RegistryFolders RegistryFolders::current()
{
    return hasService<RegistryFolders>() ? service<RegistryFolders>() : standard();
}

QString RegistryFolders::hiveFileName(RegistryHive hive) const
{
    return (hive == RegistryHive::LocalMachine ? machine : user) + QStringLiteral("/registry.ini");
}

RegistryKey::RegistryKey(RegistryHive hive) : RegistryKey(hive, RegistryFolders::current()) {}

RegistryKey::RegistryKey(RegistryHive hive, RegistryFolders folders)
    : hive_(hive), folders_(std::move(folders))
{
}

RegistryKey::~RegistryKey() = default;

QString RegistryKey::fileName() const
{
    return folders_.hiveFileName(hive_);
}

QString RegistryKey::normalizedPath(const QString& key)
{
    // Dropping empty parts removes leading, trailing and doubled separators, so
    // "\SOFTWARE\\Harrowby\" becomes "SOFTWARE\Harrowby". Blanks are trimmed at the ends of the
    // whole path only.
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\').trimmed();
}

bool RegistryKey::keyExists(const QString& key) const
{
    const QString path = normalizedPath(key);
    // The root counts as existing even when the hive has no file yet.
    if (path.isEmpty())
        return true;
    // The added separator makes only whole path parts match: "SOFT" is not found through a section
    // "SOFTWARE\Harrowby", while "SOFTWARE" is.
    const QString below = path + u'\\';
    const QStringList sections = IniFile(fileName()).sections();
    for (const QString& s : sections) {
        const QString name = normalizedPath(s);
        if (name.compare(path, Qt::CaseInsensitive) == 0 || name.startsWith(below, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool RegistryKey::openReadOnly(const QString& key)
{
    // Closing first means that a failed open leaves the key closed, not still on its earlier path.
    close();
    if (!keyExists(key))
        return false;
    path_ = normalizedPath(key);
    open_ = true;
    writable_ = false;
    return true;
}

bool RegistryKey::open(const QString& key, bool create)
{
    close();
    const QFileInfo file(fileName());
    const QString folder = file.absolutePath();
    if (create && !QDir().mkpath(folder))
        return false;
    // The hive is replaced through a temporary file beside it, so the folder
    // must be writable as well as the file.
    if (!QFileInfo(folder).isWritable() || (file.exists() && !file.isWritable()))
        return false;
    if (!create && !keyExists(key))
        return false;
    // A created key comes into being in the file with its first value.
    path_ = normalizedPath(key);
    open_ = true;
    writable_ = true;
    return true;
}

void RegistryKey::close()
{
    open_ = false;
    writable_ = false;
    path_.clear();
}

bool RegistryKey::valueExists(const QString& name) const
{
    return readString(name).has_value();
}

std::optional<QString> RegistryKey::readString(const QString& name) const
{
    if (!open_)
        return std::nullopt;
    return IniFile(fileName()).value(path_, name);
}

std::optional<int> RegistryKey::readInteger(const QString& name) const
{
    const auto text = readString(name);
    if (!text)
        return std::nullopt;
    return IniFile::parseInteger(*text);
}

QStringList RegistryKey::valueNames() const
{
    if (!open_)
        return {};
    return IniFile(fileName()).keys(path_);
}

bool RegistryKey::writeString(const QString& name, const QString& value)
{
    if (!isWritable() || name.trimmed().isEmpty())
        return false;
    try {
        // Quoted, so that blanks at either end and quotes around the text
        // survive the INI file's trimming and unquoting.
        IniFile(fileName()).writeString(path_, name, u'"' + value + u'"');
    } catch (const IniFileError&) {
        return false;
    }
    return true;
}

bool RegistryKey::writeInteger(const QString& name, int value)
{
    // The number gets the same quotes as text: 42 is stored as "42".
    return writeString(name, QString::number(value));
}

bool RegistryKey::deleteValue(const QString& name)
{
    // Deleting a value that is not there gives false, just like a failed write.
    if (!isWritable() || !valueExists(name))
        return false;
    try {
        IniFile(fileName()).deleteKey(path_, name);
    } catch (const IniFileError&) {
        return false;
    }
    return true;
}

} // namespace qm
