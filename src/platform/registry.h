#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// The two registry hives the programs use.
enum class RegistryHive {
    LocalMachine, // settings of the machine: "HKEY_LOCAL_MACHINE"
    CurrentUser,  // settings of the user: "HKEY_CURRENT_USER"
};

// Where the hives are kept: each hive is one INI file, "registry.ini", in its
// folder; a key is a section named by its path ("SOFTWARE\Harrowby\Quillmark"),
// a value is a key of that section. Names compare without regard to case.
// The machine hive lives in the first XDG system configuration folder, the
// user hive in the user's XDG configuration folder, each under "Quillmark".
// Tests install their own folders (ServiceInstall<RegistryFolders>) so that
// nothing touches the real ones.
struct RegistryFolders
{
    QString machine;
    QString user;

    // The XDG folders of this machine and user.
    static RegistryFolders standard();
    // The installed folders, or the standard ones when none are installed.
    static RegistryFolders current();

    QString hiveFileName(RegistryHive hive) const;
};

// One open registry key, after TRegistry: open a key, read or write values,
// close it (the destructor closes too). Values are text; integers are written
// as decimal text. A missing value reads as nothing, an empty one as "".
//
// The main program only reads the machine hive; writing there is for the
// help-file utility and for installation, and fails (open returns false) when
// the hive file or its folder may not be written, as it would for a user
// without administrator rights.
class RegistryKey
{
public:
    explicit RegistryKey(RegistryHive hive);
    RegistryKey(RegistryHive hive, RegistryFolders folders);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    RegistryHive hive() const { return hive_; }

    // Key paths use "\"; leading and trailing "\" do not count. A key exists
    // when it or a key below it holds a section in the hive.
    bool keyExists(const QString& key) const;

    // Opens an existing key for reading; false when it is missing.
    [[nodiscard]] bool openReadOnly(const QString& key);
    // Opens a key for reading and writing, creating it when create is set;
    // false when it is missing (and create is not set) or when the hive
    // cannot be written.
    [[nodiscard]] bool open(const QString& key, bool create);
    void close();

    bool isOpen() const { return open_; }
    bool isWritable() const { return open_ && writable_; }
    const QString& currentPath() const { return path_; }

    // Reads need an open key; without one they give nothing.
    bool valueExists(const QString& name) const;
    std::optional<QString> readString(const QString& name) const;
    // Nothing when the value is missing or is not an integer.
    std::optional<int> readInteger(const QString& name) const;
    QStringList valueNames() const;

    // Writes need a key opened with open(); they give false when the key is
    // read-only or the hive file cannot be written.
    [[nodiscard]] bool writeString(const QString& name, const QString& value);
    [[nodiscard]] bool writeInteger(const QString& name, int value);
    [[nodiscard]] bool deleteValue(const QString& name);

    static QString normalizedPath(const QString& key);

private:
    QString fileName() const;

    RegistryHive hive_;
    RegistryFolders folders_;
    QString path_;
    bool open_ = false;
    bool writable_ = false;
};

} // namespace qm
