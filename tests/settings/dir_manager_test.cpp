/*
 * Checks where the directory manager puts files: the data root, the folders and file names of a
 * company, and the temporary folder. The root comes from the Datapath value or else lies beside
 * the program, and a company's names are built on it from the current folder and, for documents, a
 * number. Asking for a name also creates the folder it lies in, so the tests look at the disk as
 * well as the text. Names that need a current company come back empty without one, and a folder
 * that cannot be made raises an exception.
 */
#include "location_fixture.h"

#include "platform/ini_file.h"
#include "core/day_dates.h"
#include "core/exception.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qmtest::Locations;

TEST(DirManager, DataRootFromDatapathOrBesideTheProgram)
{
    Locations loc;
    EXPECT_EQ(loc.root(), loc.programFolder + QStringLiteral("/Data/"));
    EXPECT_TRUE(QFileInfo(loc.root()).isDir());

    struct Case { QString value; QString root; };
    const QString elsewhere = loc.dir.filePath(QStringLiteral("shared/qm data"));
    const Case cases[] = {
        {elsewhere, elsewhere + u'/'},
        {elsewhere + u'/', elsewhere + u'/'},
        {QStringLiteral("../Company Data"), loc.dir.filePath(QStringLiteral("Company Data/"))}, // from the program folder
        {QString(), loc.programFolder + QStringLiteral("/Data/")},
        {QStringLiteral("   "), loc.programFolder + QStringLiteral("/Data/")},
    };
    for (const Case& c : cases) {
        // The value is set first, because makeDirs builds the manager that reads it. An empty or
        // blank value counts as not set.
        loc.setDatapath(c.value);
        loc.makeDirs(QStringLiteral("Qmark"));
        EXPECT_EQ(loc.root(), c.root) << c.value.toStdString();
        EXPECT_TRUE(QFileInfo(c.root).isDir()) << c.value.toStdString();
    }
}

// The start command gives Qmark a data root in the user's data folder, so
// the books outlive the build tree; books an earlier start kept in the tree
// move there, and a data root the user has set stays.
TEST(DirManager, TheStartCommandKeepsTheDataOutsideTheBuildTree)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    // The program lies in a made-up build tree with one company file in it, which the first start
    // should move.
    const QString program = dir.filePath(QStringLiteral("tree/build/bin"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Data/0001")));
    qmtest::writeFile(program + QStringLiteral("/Data/0001/QMARK.DB"), "books");

    // Runs the start script's function in bash with a home folder of the test's own and returns
    // the registry folders that follow from its result.
    const auto start = [&]() {
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Values inherited from the real session would take precedence over HOME, so they are
        // removed.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("HOME"), home);
        bash.setProcessEnvironment(env);
        // After -c the arguments become $0, $1 and $2: a dummy name, the script and the program's
        // data folder. The function's own output is discarded, so stdout holds just
        // XDG_CONFIG_DIRS.
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"),
                    QStringLiteral("source \"$1\"; qm_user_data_root \"$2\" >/dev/null; printf %s \"$XDG_CONFIG_DIRS\""),
                    QStringLiteral("_"), QStringLiteral(QM_SCRIPTS_DIR "/data_root.sh"), program + QStringLiteral("/Data")});
        EXPECT_TRUE(bash.waitForFinished(30000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        const QString configDirs = QString::fromUtf8(bash.readAllStandardOutput());
        // The script puts its folder in front of /etc/xdg, the standard default, instead of
        // replacing it.
        EXPECT_TRUE(configDirs.endsWith(QStringLiteral(":/etc/xdg"))) << configDirs.toStdString();
        // The folders Qmark takes from that environment.
        const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
        // The folders are worked out from this process's environment, so the script's value is set
        // for that one call. It is put back at once, and a variable that was not set is unset
        // again instead of left empty.
        qputenv("XDG_CONFIG_DIRS", configDirs.toUtf8());
        const qm::RegistryFolders folders = qm::RegistryFolders::standard();
        if (saved.isNull())
            qunsetenv("XDG_CONFIG_DIRS");
        else
            qputenv("XDG_CONFIG_DIRS", saved);
        return folders;
    };

    {
        qm::RegistryFolders folders = start();
        qm::ServiceInstall<qm::RegistryFolders> registry{folders};
        qm::TDirManager dirs(program + QStringLiteral("/Qmark"));
        const QString data = home + QStringLiteral("/.local/share/Quillmark/");
        EXPECT_EQ(dirs.DataRoot(), data);
        EXPECT_FALSE(dirs.DataRoot().startsWith(dir.filePath(QStringLiteral("tree"))));
        EXPECT_EQ(qm::test::readAll(data + QStringLiteral("0001/QMARK.DB")), QByteArray("books"));
        // The books are moved, not copied: the old folder is gone.
        EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/Data")));
    }

    // A data root set in the hive is kept by the next start.
    const QString elsewhere = dir.filePath(QStringLiteral("shared books"));
    {
        qm::RegistryFolders folders = start();
        qm::ServiceInstall<qm::RegistryFolders> registry{folders};
        qm::RegistryKey key(qm::RegistryHive::LocalMachine);
        ASSERT_TRUE(key.open(QStringLiteral("SOFTWARE\\Harrowby\\Quillmark"), true));
        // Key and service go out of scope at the end of this block, before the next start looks
        // for the value.
        ASSERT_TRUE(key.writeString(QStringLiteral("Datapath"), elsewhere));
    }
    qm::RegistryFolders folders = start();
    qm::ServiceInstall<qm::RegistryFolders> registry{folders};
    qm::TDirManager dirs(program + QStringLiteral("/Qmark"));
    EXPECT_EQ(dirs.DataRoot(), elsewhere + u'/');
}

TEST(DirManager, ProductKindFromTheProgramName)
{
    Locations loc;
    struct Case { const char* exe; int kind; const char* product; const char* full; const char* dataFile; };
    // Case and a final .exe do not matter, but the rest of the name must match in full: Qmark2 is
    // kind 0 and has no product name, yet still gets the QMARK.DB file name. ExeName keeps the
    // name as it was given.
    const Case cases[] = {
        {"Qmark", 1, "Quillmark", "Harrowby Quillmark", "QMARK.DB"},
        {"QMARK.EXE", 1, "Quillmark", "Harrowby Quillmark", "QMARK.DB"},
        {"qmark.exe", 1, "Quillmark", "Harrowby Quillmark", "QMARK.DB"},
        {"CPay", 2, "Crestpay", "Harrowby Crestpay", "CPAY.DB"},
        {"Qmark2", 0, "", "", "QMARK.DB"},
    };
    for (const Case& c : cases) {
        loc.makeDirs(QLatin1String(c.exe));
        EXPECT_EQ(loc.dirs->ProductKind(), c.kind) << c.exe;
        EXPECT_EQ(loc.dirs->GetProductName(), QLatin1String(c.product)) << c.exe;
        EXPECT_EQ(loc.dirs->GetFullProductName(), QLatin1String(c.full)) << c.exe;
        EXPECT_EQ(loc.dirs->GetDataFileBaseName(), QLatin1String(c.dataFile)) << c.exe;
        EXPECT_EQ(loc.dirs->ExeName(), QLatin1String(c.exe));
    }
}

TEST(DirManager, EveryNameOfTheCurrentCompany)
{
    Locations loc;
    qm::TDirManager& d = *loc.dirs;
    const QString r = loc.root();
    d.SetCurrentFolder(QStringLiteral("0001"));
    const QString cf = r + QStringLiteral("0001/");
    EXPECT_TRUE(QFileInfo(cf).isDir());

    struct Case { QString got; QString want; bool folder; };
    // The calls run while the table is filled, so the folders exist before the loop starts.
    // Numbers are padded to eight digits: customer 42 gives C00000042 and draft 7 gives
    // DI00000007.
    const Case cases[] = {
        {d.GetCompanyFolder(QStringLiteral("0002")), r + QStringLiteral("0002/"), true},
        {d.GetBackupsFolder(), r + QStringLiteral("Backups/"), true},
        {d.GetReportsFolder(), r + QStringLiteral("Reports/"), true},
        {d.GetLettersFolder(), r + QStringLiteral("Letters/"), true},
        {d.GetTemplatesFolder(), r + QStringLiteral("Templates/"), true},
        {d.GetAppIniFileName(), r + QStringLiteral("QMARK.INI"), false},
        {d.GetLockFileName(), r + QStringLiteral("Qmark.lck"), false},
        {d.GetCurrentCompanyIniFileName(), cf + QStringLiteral("QMARK.INI"), false},
        {d.GetCompanyBackupsFolder(), cf + QStringLiteral("Backups/"), true},
        {d.GetOutboxFolder(), cf + QStringLiteral("Outbox/"), true},
        {d.GetExportFolder(), cf + QStringLiteral("Export/"), true},
        {d.GetSupportFolder(), cf + QStringLiteral("Support/"), true},
        {d.GetDocumentsFolder(), cf + QStringLiteral("Documents/"), true},
        {d.GetCustomerDocumentsFolder(42), cf + QStringLiteral("Documents/C00000042/"), true},
        {d.GetCustomerDocumentFileName(42, 7), cf + QStringLiteral("Documents/C00000042/00000007.pdf"), false},
        {d.GetInvoicePdfFileName(12), cf + QStringLiteral("Invoices/I00000012.pdf"), false},
        {d.GetQuotePdfFileName(12), cf + QStringLiteral("Quotes/Q00000012.pdf"), false},
        {d.GetReceiptPdfFileName(12), cf + QStringLiteral("Receipts/R00000012.pdf"), false},
        {d.GetCreditNotePdfFileName(12), cf + QStringLiteral("CreditNotes/C00000012.pdf"), false},
        {d.GetInvoiceCopyFileName(12), cf + QStringLiteral("Invoice Copies/I00000012.pdf"), false},
        {d.GetInvoiceDraftFileName(7), cf + QStringLiteral("Invoice Drafts/DI00000007.pdf"), false},
        {d.GetCreditNoteCopyFileName(12), cf + QStringLiteral("Credit Note Copies/C00000012.pdf"), false},
        {d.GetDataFileName(), cf + QStringLiteral("QMARK.DB"), false},
        {d.GetBackupDataFileName(), cf + QStringLiteral("QMARK.BAK"), false},
        {d.GetSaveTempFileName(), cf + QStringLiteral("QMARK.$$$"), false},
        {d.GetTildeDataFileName(), cf + QStringLiteral("QMARK.DB~"), false},
        {d.GetLogoFileName(), cf + QStringLiteral("logo.bmp"), false},
        {d.GetPdfViewerDllPath(), d.ExeFolder() + QStringLiteral("wPDFViewPlus02.dll"), false},
        {d.GetPdfWriterDllPath(), d.ExeFolder() + QStringLiteral("wPDF200A.DLL"), false},
        {d.GetSpellDictionaryPath(), d.ExeFolder() + QStringLiteral("BRITISH.ADM"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
        // A folder must exist itself; for a file, the folder around it must exist, so that a
        // caller can write the file straight away.
        if (c.folder)
            EXPECT_TRUE(QFileInfo(c.want).isDir()) << c.want.toStdString();
        else
            EXPECT_TRUE(QFileInfo(QFileInfo(c.want).path()).isDir()) << c.want.toStdString();
    }
}

TEST(DirManager, NoCurrentCompanyGivesNoNames)
{
    Locations loc;
    qm::TDirManager& d = *loc.dirs;
    // Folder names that are empty, are .. or contain a path are refused, as is a GUID the list
    // does not know, so these give no name either.
    const QString names[] = {d.GetCurrentCompanyIniFileName(), d.GetDataFileName(), d.GetSupportFolder(),
                             d.GetInvoicePdfFileName(1), d.GetCustomerDocumentsFolder(1), d.GetLogoFileName(),
                             d.GetCompanyFolder(QString()), d.GetCompanyFolder(QStringLiteral("..")),
                             d.GetCompanyFolder(QStringLiteral("../elsewhere")), d.GetCompanyIniFileName(QStringLiteral("{X}"))};
    for (const QString& n : names)
        EXPECT_TRUE(n.isEmpty()) << n.toStdString();
    EXPECT_EQ(d.GetLogoFileType(), QStringLiteral(".bmp"));
    // Refused, so the current folder stays empty. Joined to the root, bin/Data/, it would have
    // been bin/outside, and the last check shows that this was not created.
    d.SetCurrentFolder(QStringLiteral("../outside"));
    EXPECT_TRUE(d.CurrentFolder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(loc.dir.filePath(QStringLiteral("bin/outside"))));
}

TEST(DirManager, LogoFileTypeIsUsedOnlyWhenPlain)
{
    Locations loc;
    loc.dirs->SetCurrentFolder(QStringLiteral("0001"));
    struct Case { const char* stored; const char* used; };
    // A type is used when it is a dot followed by one to eight letters or digits, so .abcdefgh
    // passes and .abcdefghi, with nine, does not. The rest fall back to .bmp, since the type
    // becomes the end of the logo's file name.
    const Case cases[] = {
        {".png", ".png"}, {".JPEG", ".JPEG"}, {".tiff2", ".tiff2"}, {".abcdefgh", ".abcdefgh"},
        {".abcdefghi", ".bmp"}, {"png", ".bmp"}, {".", ".bmp"}, {"./../../x", ".bmp"},
        {".p/g", ".bmp"}, {".p g", ".bmp"}, {"", ".bmp"},
    };
    for (const Case& c : cases) {
        loc.dirs->SetLogoFileType(QString::fromUtf8(c.stored));
        EXPECT_EQ(loc.dirs->GetLogoFileType(), QLatin1String(c.used)) << c.stored;
    }
    EXPECT_EQ(qm::IniFile(loc.dirs->GetCurrentCompanyIniFileName()).readString(QStringLiteral("Logo"), QStringLiteral("FileType")), QString());
}

TEST(DirManager, StatementNamesAreMadeUnique)
{
    Locations loc;
    loc.dirs->SetCurrentFolder(QStringLiteral("0001"));
    const qm::Date day = qm::DMYToDate(15, 3, 2024);
    const QString folder = loc.dirs->GetCustomerDocumentsFolder(9);
    // The number goes in and out. 0 asks for the plain name and 3 for the suffix _3; -1 asks for
    // the first free name and returns its number, here 2 once the plain name and _1 exist.
    int number = 0;
    EXPECT_EQ(loc.dirs->GetStatementFileName(9, day, number), folder + QStringLiteral("Stmt_15-03-24.pdf"));
    number = 3;
    EXPECT_EQ(loc.dirs->GetStatementFileName(9, day, number), folder + QStringLiteral("Stmt_15-03-24_3.pdf"));
    number = -1;
    EXPECT_EQ(loc.dirs->GetStatementFileName(9, day, number), folder + QStringLiteral("Stmt_15-03-24.pdf"));
    EXPECT_EQ(number, 0);
    qmtest::writeFile(folder + QStringLiteral("Stmt_15-03-24.pdf"), "x");
    qmtest::writeFile(folder + QStringLiteral("Stmt_15-03-24_1.pdf"), "x");
    number = -1;
    EXPECT_EQ(loc.dirs->GetStatementFileName(9, day, number), folder + QStringLiteral("Stmt_15-03-24_2.pdf"));
    EXPECT_EQ(number, 2);
}

namespace {

// Points the system's temporary folder elsewhere for one scope.
struct TempDirVariable
{
    // Both members are filled before the constructor body changes TMPDIR. wasSet tells an unset
    // variable from an empty one, which the destructor needs to restore it.
    QByteArray before = qgetenv("TMPDIR");
    bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    explicit TempDirVariable(const QString& path) { qputenv("TMPDIR", QFile::encodeName(path)); }
    ~TempDirVariable()
    {
        if (wasSet)
            qputenv("TMPDIR", before);
        else
            qunsetenv("TMPDIR");
    }
};

} // namespace

TEST(DirManager, TempFolderIsPrivateToTheRunAndRemovedAfterwards)
{
    QTemporaryDir systemTemp;
    Locations loc;
    QString temp;
    {
        // Built before TMPDIR changes and destroyed after it is restored, since locals die in
        // reverse order. The folder still lands in the new place, so TMPDIR is read when
        // GetTempFolder is called, and removal works from the path kept then.
        std::optional<qm::TDirManager> dirs;
        dirs.emplace(loc.programFolder + QStringLiteral("/Qmark"));
        TempDirVariable variable(systemTemp.path());
        temp = dirs->GetTempFolder();
        EXPECT_TRUE(temp.startsWith(systemTemp.path() + QStringLiteral("/Quillmark-")));
        EXPECT_TRUE(temp.endsWith(u'/'));
        EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
        EXPECT_EQ(dirs->GetTempFolder(), temp);
        // A file inside shows that the folder is removed with its contents.
        qmtest::writeFile(temp + QStringLiteral("merge.rtf"), "x");
    }
    EXPECT_FALSE(QFileInfo::exists(temp));

    const QString gone = systemTemp.filePath(QStringLiteral("gone"));
    // This path was never created. loc.dirs has not been asked for a temporary folder yet, so it
    // has to look at TMPDIR now.
    TempDirVariable variable(gone);
    try {
        (void)loc.dirs->GetTempFolder();
        ADD_FAILURE() << "no error";
    } catch (const qm::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The temporary folder %1 (TMPDIR) does not exist").arg(gone));
    }
}

TEST(DirManager, FolderThatCannotBeMadeRaises)
{
    Locations loc;
    // A plain file already has the folder's name, so creating it fails with the system's own error
    // text, which the message repeats.
    qmtest::writeFile(loc.root() + QStringLiteral("Reports"), "a file in the way");
    try {
        (void)loc.dirs->GetReportsFolder();
        ADD_FAILURE() << "no error";
    } catch (const qm::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create the directory %1: Not a directory").arg(loc.root() + QStringLiteral("Reports/")));
    }
}
