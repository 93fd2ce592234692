/*
 * Runs RegistryKey against hive files in temporary folders: reading, writing, refusal of hives
 * that cannot be written, and the choice of folders. Each hive is a registry.ini in its own
 * folder; a key object is bound to one hive, opens a path in it and then works on named values.
 * TempRegistry installs its folders as a service, which keys built without explicit folders pick
 * up, so it is declared ahead of them. Paths and value names match whatever their case, and the
 * tests change case on purpose.
 */
#include "platform/registry.h"
#include "platform/service.h"
#include "common/ordinary_user.h"
#include "common/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using qm::RegistryFolders;
using qm::RegistryHive;
using qm::RegistryKey;

namespace {

// The order of the members matters: the folders are named from dir and the install takes the
// folders. Destruction runs the other way, so the install ends before the directory is deleted.
struct TempRegistry
{
    QTemporaryDir dir;
    RegistryFolders folders{dir.filePath(QStringLiteral("machine")), dir.filePath(QStringLiteral("user"))};
    qm::ServiceInstall<RegistryFolders> install{folders};
};

void writeHive(const QString& folder, const QByteArray& bytes)
{
    qm::test::writeAll(folder + QStringLiteral("/registry.ini"), bytes);
}

} // namespace

TEST(Registry, ReadsValuesAndTellsMissingFromEmpty)
{
    TempRegistry reg;
    writeHive(reg.folders.machine,
              "[SOFTWARE\\Harrowby\\Quillmark]\nDatapath=\"/srv/qm data\"\nEmpty=\"\"\nCount=12\n");

    RegistryKey key(RegistryHive::LocalMachine);
    EXPECT_FALSE(key.readString(QStringLiteral("Datapath"))) << "no key is open";
    // The path differs from the section in case and has a backslash at both ends; neither may
    // prevent the match.
    ASSERT_TRUE(key.openReadOnly(QStringLiteral("\\software\\harrowby\\QUILLMARK\\")));
    EXPECT_EQ(key.readString(QStringLiteral("DATAPATH")), QStringLiteral("/srv/qm data"));
    // An empty value is present and equals an empty string, whereas a missing one gives no result
    // at all.
    EXPECT_EQ(key.readString(QStringLiteral("Empty")), QString());
    EXPECT_FALSE(key.readString(QStringLiteral("Missing")));
    EXPECT_TRUE(key.valueExists(QStringLiteral("empty")));
    EXPECT_EQ(key.readInteger(QStringLiteral("Count")), 12);
    // The value exists, but its text is not a number, so there is no integer, rather than a 0.
    EXPECT_FALSE(key.readInteger(QStringLiteral("Datapath")));
    EXPECT_FALSE(key.writeString(QStringLiteral("Datapath"), QStringLiteral("x"))) << "read-only";

    // A parent counts as a key even though the file has only the deeper section. Matching is by
    // whole path parts: "Harrow" is a prefix of "Harrowby" but not a key.
    EXPECT_TRUE(key.keyExists(QStringLiteral("SOFTWARE\\Harrowby")));
    EXPECT_FALSE(key.keyExists(QStringLiteral("SOFTWARE\\Harrow")));
    EXPECT_FALSE(key.openReadOnly(QStringLiteral("SOFTWARE\\Other")));
    // The failed open also closed the key that had been open before it.
    EXPECT_FALSE(key.isOpen());

    // The user hive is a different file.
    RegistryKey user(RegistryHive::CurrentUser);
    EXPECT_FALSE(user.openReadOnly(QStringLiteral("SOFTWARE\\Harrowby\\Quillmark")));
}

TEST(Registry, WritesRoundTripExactly)
{
    TempRegistry reg;
    RegistryKey key(RegistryHive::CurrentUser);
    // The second argument asks for a missing key to be created; without it the open fails.
    EXPECT_FALSE(key.open(QStringLiteral("Software\\Harrowby\\Quillmark\\MainForm\\Position"), false));
    ASSERT_TRUE(key.open(QStringLiteral("Software\\Harrowby\\Quillmark\\MainForm\\Position"), true));
    // Each text holds something an INI reader could lose or misread: nothing at all, outer blanks,
    // quotes, the ";" and "=" signs, or a character outside ASCII.
    const QString texts[] = {QString(), QStringLiteral("  blanks  "), QStringLiteral("\"quoted\""),
                             QStringLiteral("a;b=c"), QStringLiteral("\u20AC")};
    for (const QString& t : texts) {
        ASSERT_TRUE(key.writeString(QStringLiteral("Text"), t));
        EXPECT_EQ(key.readString(QStringLiteral("text")), t);
    }
    ASSERT_TRUE(key.writeInteger(QStringLiteral("Left"), -120));
    EXPECT_EQ(key.readInteger(QStringLiteral("LEFT")), -120);
    // Five writes to Text left a single entry, listed in the spelling it was written with and
    // ahead of the later Left.
    EXPECT_EQ(key.valueNames(), (QStringList{QStringLiteral("Text"), QStringLiteral("Left")}));
    EXPECT_TRUE(key.deleteValue(QStringLiteral("text")));
    EXPECT_FALSE(key.deleteValue(QStringLiteral("text")));
    key.close();

    RegistryKey again(RegistryHive::CurrentUser);
    ASSERT_TRUE(again.openReadOnly(QStringLiteral("SOFTWARE\\HARROWBY\\QUILLMARK\\MAINFORM\\POSITION")));
    EXPECT_EQ(again.readInteger(QStringLiteral("Left")), -120);
    EXPECT_TRUE(QFile::exists(reg.folders.user + QStringLiteral("/registry.ini")));
    // Writing to the user hive must not create a machine hive as a side effect.
    EXPECT_FALSE(QFile::exists(reg.folders.machine + QStringLiteral("/registry.ini")));
}

TEST(Registry, OpeningAnUnwritableHiveForWritingFails)
{
    {
        // A hive whose folder cannot be made.
        QTemporaryDir dir;
        // A plain file where a parent folder is needed makes creating the folder fail for every
        // user, root included.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        RegistryKey key(RegistryHive::LocalMachine, {blocker.fileName() + QStringLiteral("/machine"), dir.path()});
        EXPECT_FALSE(key.open(QStringLiteral("SOFTWARE\\Harrowby"), true));
        EXPECT_FALSE(key.writeString(QStringLiteral("A"), QStringLiteral("b")));
    }
    {
        // A folder standing where the hive file should be: the key opens,
        // but no value can be written into it.
        TempRegistry reg;
        // The inner folder keeps the obstacle from being empty, and the last check of this block
        // shows that the failed write did not clear it away.
        ASSERT_TRUE(QDir().mkpath(reg.folders.machine + QStringLiteral("/registry.ini/inside")));
        RegistryKey key(RegistryHive::LocalMachine);
        (void)key.open(QStringLiteral("SOFTWARE\\Harrowby"), true);
        EXPECT_FALSE(key.writeString(QStringLiteral("A"), QStringLiteral("b")));
        EXPECT_TRUE(QFileInfo(reg.folders.machine + QStringLiteral("/registry.ini/inside")).isDir());
    }

    // A hive in a folder this user may not write to.
    TempRegistry reg;
    // Root is not held back by folder modes, so the refusal below can be seen only as an ordinary
    // user.
    qm::test::OrdinaryUser user(reg.dir.path());
    ASSERT_TRUE(user.ok());
    const QByteArray hive = "[SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions]\nUrlAllowList=\"a\"\n";
    writeHive(reg.folders.machine, hive);
    // Without write permission the folder's files can still be read, but none can be created or
    // renamed in it.
    QFile::setPermissions(reg.folders.machine, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    RegistryKey key(RegistryHive::LocalMachine);
    // The refusal comes at open, not at the first write, and the same object can still open the
    // key for reading.
    EXPECT_FALSE(key.open(QStringLiteral("SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions\\"), true));
    EXPECT_FALSE(key.isOpen());
    ASSERT_TRUE(key.openReadOnly(QStringLiteral("SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions")));
    EXPECT_EQ(key.readString(QStringLiteral("URLAllowList")), QStringLiteral("a"));

    // Giving write permission back lets the same key object open for writing, and lets the
    // temporary directory be emptied at the end.
    QFile::setPermissions(reg.folders.machine, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(key.open(QStringLiteral("SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions"), true));
    ASSERT_TRUE(key.writeString(QStringLiteral("URLAllowList"), QStringLiteral("a;b")));
    EXPECT_EQ(key.readString(QStringLiteral("UrlAllowList")), QStringLiteral("a;b"));
}

TEST(Registry, FoldersFollowXdgUnlessInstalled)
{
    // Has to run before TempRegistry is built: with no service installed, current() falls back to
    // the standard folders, and afterwards it returns the installed ones.
    EXPECT_FALSE(qm::hasService<RegistryFolders>());
    const RegistryFolders standard = RegistryFolders::standard();
    EXPECT_TRUE(standard.machine.endsWith(QStringLiteral("/Quillmark")));
    EXPECT_TRUE(standard.user.endsWith(QStringLiteral("/Quillmark")));
    EXPECT_EQ(RegistryFolders::current().user, standard.user);
    TempRegistry reg;
    EXPECT_EQ(RegistryFolders::current().machine, reg.folders.machine);
    EXPECT_EQ(reg.folders.hiveFileName(RegistryHive::CurrentUser), reg.folders.user + QStringLiteral("/registry.ini"));
}
