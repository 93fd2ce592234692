/*
 * Checks the logic behind the help fix without a window: merging a file into the allow list,
 * finding the help folder, choosing the guide to propose, and writing the list to the machine
 * settings. Settings and help files live in a temporary folder, and the fixture's helpers create
 * files, seed values and read the list back. The update is judged by its outcome, its message and
 * the list stored afterwards, so a refusal must also leave the old list intact.
 */
#include "chmregtool/help_registry_fix.h"
#include "chmregtool/qstring_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

class HelpRegistryFixTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    RegistryFolders folders{tmp.filePath(QStringLiteral("machine")), tmp.filePath(QStringLiteral("user"))};

    // Makes an empty file, with any folders its name contains, and returns the full path. The file
    // is closed when the function returns, so the code under test finds it complete.
    QString makeFile(const QString& name)
    {
        const QString path = tmp.filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // Opens the key with true so that a missing one is created, as the first write in a test
    // needs. Writing the same name again replaces the value.
    void writeValue(RegistryHive hive, const char* key, const QString& name, const QString& value)
    {
        RegistryKey reg(hive, folders);
        ASSERT_TRUE(reg.open(QString::fromLatin1(key), true));
        ASSERT_TRUE(reg.writeString(name, value));
    }

    // No value means that the key could not be opened, which a comparison tells apart from a list
    // that is there but empty.
    std::optional<QString> allowList() const
    {
        RegistryKey reg(RegistryHive::LocalMachine, folders);
        if (!reg.openReadOnly(QString::fromLatin1(ItssRestrictionsKey)))
            return std::nullopt;
        return reg.readString(QStringLiteral("URLAllowList"));
    }
};

TEST(AddToAllowList, AddsOnlyEntriesNotAlreadyThere)
{
    const QString p = QStringLiteral("c:\\data\\qmark_guide.chm");
    const QString f = QStringLiteral("file://") + p;
    struct Case { QString list; QString expected; };
    const Case cases[] = {
        {QString(), p + u';' + f},
        {QStringLiteral("x:\\a.chm"), QStringLiteral("x:\\a.chm;") + p + u';' + f},
        {QStringLiteral("x:\\a.chm;") + p + u';' + f, QStringLiteral("x:\\a.chm;") + p + u';' + f},
        {f + u';' + p, f + u';' + p},
        // Neighbours that merely contain the file's name are other files.
        {p + QStringLiteral(".bak"), p + QStringLiteral(".bak;") + p + u';' + f},
        {QStringLiteral("file://") + p + QStringLiteral(".bak;x"),
         QStringLiteral("file://") + p + QStringLiteral(".bak;x;") + p + u';' + f},
        // Half of the pair present: the other half is added.
        {p, p + u';' + f},
        {f, f + u';' + p},
        // File names have case: another spelling is another file's entry.
        {QStringLiteral("C:\\Data\\QMARK_Guide.chm"), QStringLiteral("C:\\Data\\QMARK_Guide.chm;") + p + u';' + f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddToAllowList(c.list, p), c.expected) << c.list.toStdString();
}

TEST_F(HelpRegistryFixTest, HelpFolderComesFromTheUsersInstallPathOrElseTheProgramsOwn)
{
    const QString program = QStringLiteral("/usr/lib/quillmark");
    // Must come before the loop, whose first write creates the key.
    EXPECT_EQ(InstalledHelpFolder(folders, program), QStringLiteral("/usr/lib/quillmark/")) << "no key at all";
    struct Case { QString installPath; QString folder; };
    // The folder comes back with exactly one closing slash whether or not the stored path had one,
    // and an empty path counts as none.
    const Case cases[] = {
        {QStringLiteral("/opt/Quillmark"), QStringLiteral("/opt/Quillmark/")},
        {QStringLiteral("/opt/Quillmark/"), QStringLiteral("/opt/Quillmark/")},
        {QString(), QStringLiteral("/usr/lib/quillmark/")},
    };
    for (const Case& c : cases) {
        writeValue(RegistryHive::CurrentUser, "Software\\Harrowby\\Quillmark", QStringLiteral("InstallPath"),
                   c.installPath);
        EXPECT_EQ(InstalledHelpFolder(folders, program), c.folder) << c.installPath.toStdString();
    }
}

// The steps build on one another in the same folder: no file, then a page, then a compiled guide
// beside it. Moving one changes what the later expectations see.
TEST_F(HelpRegistryFixTest, TheProposedFileIsTheGuideInTheFolderWhateverTheCaseOfItsName)
{
    const QString folder = tmp.path() + u'/';
    // Nothing there yet: the guide that is shipped, by its name.
    EXPECT_EQ(ProposedHelpFile(folder), folder + QStringLiteral("Qmark_Guide.html"));
    const QString page = makeFile(QStringLiteral("QMARK_guide.HTML"));
    // The name comes back as it is spelled on disk, not as the shipped name, because on a file
    // system with case the shipped spelling would not open this file.
    EXPECT_EQ(ProposedHelpFile(folder), page);
    // A compiled help file put beside it comes first, as Qmark opens it first.
    const QString guide = makeFile(QStringLiteral("Qmark_guide.chm"));
    EXPECT_EQ(ProposedHelpFile(folder), guide);
}

TEST_F(HelpRegistryFixTest, FirstRunAppendsBothEntriesAndSecondRunAddsNothing)
{
    const QString typed = makeFile(QStringLiteral("Net Share/QMARK_Guide.chm"));
    const QString stored = typed; // as typed: a lower-case name would be another file
    // The value may have been written under another spelling of its name.
    writeValue(RegistryHive::LocalMachine, ItssRestrictionsKey, QStringLiteral("UrlAllowList"),
               QStringLiteral("x:\\a.chm"));
    const QString expected = QStringLiteral("x:\\a.chm;") + stored + QStringLiteral(";file://") + stored;

    // The first run turns "x:\a.chm" into that entry plus the pair. The second finds both and
    // leaves the list alone, yet still reports Updated, so users see success either way.
    for (int run = 1; run <= 2; ++run) {
        const HelpRegistryUpdate update = UpdateHelpRegistry(folders, typed);
        EXPECT_EQ(update.outcome, HelpRegistryUpdate::Outcome::Updated) << run;
        EXPECT_EQ(update.message, QStringLiteral("Help Settings Updated")) << run;
        // Read back as "URLAllowList" although seeded as "UrlAllowList", so value names match
        // without regard to case and the old entry is kept.
        EXPECT_EQ(allowList(), expected) << run;
    }
}

TEST_F(HelpRegistryFixTest, CreatesTheListWhenThereIsNone)
{
    const QString typed = makeFile(QStringLiteral("qmark_guide.chm"));
    // Neither key nor value exists yet, so the update has to create both.
    ASSERT_EQ(UpdateHelpRegistry(folders, typed).outcome, HelpRegistryUpdate::Outcome::Updated);
    EXPECT_EQ(allowList(), typed + QStringLiteral(";file://") + typed);
}

TEST_F(HelpRegistryFixTest, MissingFileIsReportedAndNothingIsWritten)
{
    // Gives the second case below a near miss: the file exists, but under a name with other
    // capitals.
    makeFile(QStringLiteral("QMARK_Guide.chm"));
    // A folder with a fitting name is not a help file and must be refused like a missing one.
    QDir().mkpath(tmp.filePath(QStringLiteral("folder.chm")));
    // Seeding a list first lets every case prove that it was left untouched, not merely that none
    // was created.
    writeValue(RegistryHive::LocalMachine, ItssRestrictionsKey, QStringLiteral("URLAllowList"),
               QStringLiteral("x:\\a.chm"));
    const QString cases[] = {
        tmp.filePath(QStringLiteral("nowhere.chm")),
        tmp.filePath(QStringLiteral("qmark_guide.chm")), // names differ in case: another file here
        tmp.filePath(QStringLiteral("folder.chm")),
        QString(),
    };
    for (const QString& typed : cases) {
        const HelpRegistryUpdate update = UpdateHelpRegistry(folders, typed);
        EXPECT_EQ(update.outcome, HelpRegistryUpdate::Outcome::FileMissing) << typed.toStdString();
        // The path is quoted as typed. For the empty one the message has two spaces in a row, "The
        // help file  cannot be found."
        EXPECT_EQ(update.message, QStringLiteral("The help file ") + typed + QStringLiteral(" cannot be found."));
        EXPECT_EQ(allowList(), QStringLiteral("x:\\a.chm"));
    }
}

TEST_F(HelpRegistryFixTest, UnwritableMachineSettingsAreLeftAloneAndTheUserIsTold)
{
    const QString typed = makeFile(QStringLiteral("QMARK_Guide.chm"));
    // Both hold whoever runs the tool: a plain file where the machine settings'
    // folder should be (the key cannot be opened), and a folder where their file
    // should be (the key opens, the list cannot be written).
    const QString blocker = makeFile(QStringLiteral("blocker"));
    const RegistryFolders noFolder{blocker + QStringLiteral("/machine"), folders.user};
    const RegistryFolders noFile{tmp.filePath(QStringLiteral("other")), folders.user};
    const QString hiveAsFolder = noFile.hiveFileName(RegistryHive::LocalMachine);
    // Creates the missing parent as well, so in this case the settings folder exists and just the
    // file's place is taken.
    ASSERT_TRUE(QDir().mkpath(hiveAsFolder));

    // Both obstacles give the same outcome, although one stops the key from opening and the other
    // the write. The message names the settings file concerned, so the user knows which one to
    // look at.
    for (const RegistryFolders& locked : {noFolder, noFile}) {
        const HelpRegistryUpdate update = UpdateHelpRegistry(locked, typed);
        EXPECT_EQ(update.outcome, HelpRegistryUpdate::Outcome::KeyNotOpened) << locked.machine.toStdString();
        EXPECT_TRUE(update.message.startsWith(QStringLiteral("The help settings could not be updated: the settings file ") +
                                              locked.hiveFileName(RegistryHive::LocalMachine) +
                                              QStringLiteral(" cannot be written.")))
            << update.message.toStdString();
    }
    // The failed attempts must not alter what stood in the way: the plain file stays empty, and
    // the folder is neither replaced by a file nor given any content.
    EXPECT_EQ(QFileInfo(blocker).size(), 0);
    EXPECT_TRUE(QFileInfo(hiveAsFolder).isDir());
    EXPECT_TRUE(QDir(hiveAsFolder).isEmpty());
}

} // namespace
} // namespace qm
