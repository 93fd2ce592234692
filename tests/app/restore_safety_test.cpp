// Restoring over companies in use: every way out of a restore before its end
// leaves everything as it was, a company another workstation (another
// process) has open is never restored over, run-time files never travel in an
// archive, and the company in memory is never saved over restored files.

#include "app/backup_archive.h"
#include "app/backup_form.h"
#include "app/runtime.h"
#include "store/company_recovery.h"
#include "store/restore_commit.h"
#include "company_admin_fixture.h"
#include "common/qt_print.h"
#include "common/test_support.h"
#include "lock_holder_process.h"
#include "zip_craft.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>
#include <zip.h>

using namespace qm;
using namespace qm::test;

namespace {

// Every file under a folder, by its path inside it, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(root.size()), readAll(path));
    }
    return files;
}

struct ListedCompany
{
    QString key;
    QString name;
    QString folder;
    friend bool operator==(const ListedCompany&, const ListedCompany&) = default;
};

QList<ListedCompany> listedCompanies(const TCompanyListManager& list)
{
    QList<ListedCompany> out;
    for (const auto& item : list.List())
        out.append({item->GUID, item->CompanyName, item->Folder});
    return out;
}

// The key and name a data file's company block holds.
QPair<QString, QString> blockOf(const QString& dataFile)
{
    QFile file(dataFile);
    TCompanyListItem item;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(CompanyHeaderOffset) || !item.LoadHeaderFromStream(&file))
        return {};
    return {item.GUID, item.CompanyName};
}

QStringList archiveEntries(const QString& archive)
{
    TTlRestore restore;
    restore.ZipName = archive;
    QStringList names;
    for (const BackupEntry& entry : restore.Entries())
        names << entry.name;
    return names;
}

// Puts a file into an archive, as archives made before run-time files were
// left out may hold one.
void addArchiveEntry(const QString& archive, const char* name, const QByteArray& bytes)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), 0, &error);
    ASSERT_NE(za, nullptr);
    zip_source_t* source = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    ASSERT_GE(zip_file_add(za, name, source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(za), 0);
}


class RestoreSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.company = &access;
        env.setSaveOnClose = [this](bool on) { saveOnClose << on; };
        env.companyReloaded = [this] { ++reloaded; };
        env.terminate = [this] { ++ended; };
    }

    // "Backup This Company" or "Backup All Companies" into the test's backup
    // folder; the archive's name.
    QString backUp(bool all)
    {
        const QString folder = backups;
        f.answers.pushDialog([folder](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("ceFolder"))->setText(folder);
            return int(mrOk);
        });
        if (!QFileInfo::exists(folder))
            f.answers.pushAnswer(mrYes); // "Create Folder"
        f.answers.pushAnswer(mrCancel);  // "Backup Completed OK", "Close"
        BackupCompanies(all, env);
        const QString text = f.answers.messages.last().text;
        EXPECT_EQ(f.answers.messages.last().caption, QStringLiteral("Backup Completed OK")) << text;
        return text.mid(text.lastIndexOf(u'\r') + 1);
    }
    void choose(const QString& archive)
    {
        f.answers.pushDialog([archive](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(archive);
            return int(QDialog::Accepted);
        });
    }
    qint64 lockOf(const QString& key) const
    {
        return LockOffset(LockTypeCompanyFile, f.places.companies.FindByGUID(key)->LockReference());
    }
    QString root() const { return f.places.root(); }
    QString lockFile() const { return f.places.dirs->GetLockFileName(); }
    const MessageRequest& lastMessage() const { return f.answers.messages.last(); }

    AdminFixture f;
    StoreCompanyAccess access{f.system, f.list()};
    BackupEnvironment env;
    QString backups = f.places.dir.filePath(QStringLiteral("usb"));
    QList<bool> saveOnClose;
    int reloaded = 0;
    int ended = 0;
};

} // namespace

TEST_F(RestoreSafety, EveryCancelOfARestoreLeavesTheOpenCompanyTheListAndTheFilesAsTheyWere)
{
    const QString temp = f.makeCompany(QStringLiteral("Temp Co"));
    const QString kiwi = f.makeCompany(QStringLiteral("Kiwi Sparky Ltd"));
    f.open(temp);
    const QString archive = backUp(false);
    f.open(kiwi);
    f.admin.DeleteListed({temp});
    ASSERT_EQ(f.list().FindByGUID(temp), nullptr);
    f.system.Company().Telephone_No.setText(QStringLiteral("09 555 0100"));
    f.system.SaveCurrentCompany(false);
    const QString kiwiFile = f.list().FindByGUID(kiwi)->GetDataFileName();

    struct Case
    {
        const char* where;
        std::function<void()> script;
        QStringList captions; // the questions asked, in order
    };
    const Case cases[] = {
        {"the open dialog", [&] { f.answers.pushDialog([](QDialog&) { return int(QDialog::Rejected); }); }, {}},
        {"the company ID question",
         [&] {
             choose(archive);
             f.answers.pushAnswer(mrNo);
         },
         {QStringLiteral("Warning")}},
        {"the replace question",
         [&] {
             choose(archive);
             f.answers.pushAnswer(mrYes); // the company ID question
             f.answers.pushAnswer(mrNo);  // "Cancel"
         },
         {QStringLiteral("Warning"), QStringLiteral("Restore this company")}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const QMap<QString, QByteArray> files = filesBelow(root());
        const QList<ListedCompany> listed = listedCompanies(f.list());
        f.answers.messages.clear();

        c.script();
        RestoreFromBackup(false, env);

        EXPECT_EQ(f.answers.pendingAnswers(), 0);
        QStringList asked;
        for (const MessageRequest& m : f.answers.messages)
            asked << m.caption;
        EXPECT_EQ(asked, c.captions);
        EXPECT_EQ(filesBelow(root()), files);
        EXPECT_EQ(listedCompanies(f.list()), listed);
        EXPECT_EQ(f.list().CurrentGUID(), kiwi);
        EXPECT_EQ(f.system.CompanyKey(), kiwi);
        EXPECT_EQ(f.system.Company().Company_Name.text(), QStringLiteral("Kiwi Sparky Ltd"));
        EXPECT_TRUE(saveOnClose.isEmpty());
        EXPECT_EQ(reloaded, 0);

        // Work done afterwards reaches Kiwi's own file, under Kiwi's key.
        const QString phone = QStringLiteral("09 555 01%1").arg(++round);
        f.system.Company().Telephone_No.setText(phone);
        f.system.SaveCurrentCompany(false);
        EXPECT_EQ(blockOf(kiwiFile), qMakePair(kiwi, QStringLiteral("Kiwi Sparky Ltd")));
        TTollisSystem written;
        (void)written.Open(kiwiFile);
        EXPECT_EQ(written.Company().Telephone_No.text(), phone);
    }
    ASSERT_EQ(f.answers.messages.first().caption, QStringLiteral("Warning"));
    EXPECT_EQ(f.answers.messages.first().icon, DialogIcon::Warning);

    // Answered through to the end, the backup takes the open company's place.
    choose(archive);
    f.answers.pushAnswer(mrYes); // the company ID question
    f.answers.pushAnswer(mrYes); // "Restore"
    f.answers.pushAnswer(mrYes); // "The company restore was successful."
    RestoreFromBackup(false, env);
    EXPECT_EQ(lastMessage().text, QStringLiteral("The company restore was successful."));
    EXPECT_EQ(f.system.CompanyKey(), temp);
    EXPECT_EQ(f.system.Company().Company_Name.text(), QStringLiteral("Temp Co"));
    EXPECT_EQ(blockOf(kiwiFile), qMakePair(temp, QStringLiteral("Temp Co")));
    EXPECT_EQ(saveOnClose, (QList<bool>{false, true}));
    EXPECT_EQ(reloaded, 1);
}

TEST_F(RestoreSafety, RestoreAllIsRefusedWhileAnotherWorkstationHoldsACompany)
{
    const QString alpha = f.makeCompany(QStringLiteral("Alpha Ltd"));
    const QString beta = f.makeCompany(QStringLiteral("Beta Ltd"));
    f.open(beta); // this workstation holds Beta
    f.system.Company().Telephone_No.setText(QStringLiteral("at the backup"));
    f.system.SaveCurrentCompany(false);
    // What a save or a restore leaves lying about for a moment.
    qmtest::writeFile(f.folderOf(alpha) + QStringLiteral("QMARK.$$$"), "a save in progress");
    qmtest::writeFile(f.folderOf(alpha) + QStringLiteral("QMARK.BAK.new"), "a prepared copy");
    qmtest::writeFile(root() + QStringLiteral(".restore-x1y2z3/0001/QMARK.DB"), "a staged file");

    const QString archive = backUp(true);
    const QStringList entries = archiveEntries(archive);
    EXPECT_TRUE(entries.contains(QStringLiteral("0001/QMARK.DB"))) << entries.join(u' ');
    for (const QString& entry : entries) {
        EXPECT_FALSE(entry.endsWith(QLatin1String(".lck"), Qt::CaseInsensitive)) << entry;
        EXPECT_FALSE(entry.contains(QLatin1String("$$$"))) << entry;
        EXPECT_FALSE(entry.contains(QLatin1String(".restore-"))) << entry;
        EXPECT_FALSE(entry.endsWith(QLatin1String(".BAK.new"))) << entry;
    }
    // An archive of an older program still carries the lock file.
    addArchiveEntry(archive, "Qmark.lck", QByteArray(16, 'x'));
    f.system.Company().Telephone_No.setText(QStringLiteral("after the backup"));
    f.system.SaveCurrentCompany(false);

    // Another workstation opens Alpha.
    LockHolderProcess other;
    ASSERT_EQ(other.start(lockFile(), {lockOf(alpha)}), QStringLiteral("locked"));

    const QMap<QString, QByteArray> files = filesBelow(root());
    choose(archive);
    f.answers.pushAnswer(mrOk); // the refusal
    RestoreFromBackup(true, env);
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    EXPECT_EQ(lastMessage().caption, QStringLiteral("Restore all companies"));
    EXPECT_TRUE(lastMessage().text.startsWith(QStringLiteral("The company \"Alpha Ltd\" is open on another "
                                                             "workstation.")))
        << lastMessage().text;
    EXPECT_EQ(lastMessage().icon, DialogIcon::Warning);
    EXPECT_EQ(filesBelow(root()), files);
    EXPECT_TRUE(saveOnClose.isEmpty());
    EXPECT_EQ(f.system.Company().Telephone_No.text(), QStringLiteral("after the backup"));

    // Once Alpha is closed there, the restore runs.
    other.end();
    choose(archive);
    f.answers.pushAnswer(mrYes); // "Restore"
    f.answers.pushAnswer(mrYes); // "The company restore was successful."
    RestoreFromBackup(true, env);
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    // The message names what came back.
    EXPECT_TRUE(lastMessage().text.startsWith(QStringLiteral("The company restore was successful.\r\rRestored:\r"
                                                             "\"Alpha Ltd\" (folder 0001)\r"
                                                             "\"Beta Ltd\" (folder 0002)")))
        << lastMessage().text;
    EXPECT_EQ(saveOnClose, (QList<bool>{false, true}));
    EXPECT_EQ(reloaded, 1);
    // The company in memory was read again from the restored file.
    EXPECT_EQ(f.system.CompanyKey(), beta);
    EXPECT_EQ(f.system.Company().Telephone_No.text(), QStringLiteral("at the backup"));

    // The lock file is the one every workstation has open, untouched, so the
    // locks in it still hold: this workstation still has Beta, and Alpha is
    // free again.
    EXPECT_EQ(readAll(lockFile()), files.value(QFileInfo(lockFile()).fileName()));
    LockHolderProcess third;
    EXPECT_EQ(third.start(lockFile(), {lockOf(beta)}), QStringLiteral("busy"));
    LockHolderProcess fourth;
    EXPECT_EQ(fourth.start(lockFile(), {lockOf(alpha)}), QStringLiteral("locked"));
}

TEST_F(RestoreSafety, ARestoreThatStopsHalfWayReloadsTheCompanyAndNeverSavesTheOldCopy)
{
    const QString kiwi = f.makeCompany(QStringLiteral("Kiwi Sparky Ltd"));
    f.open(kiwi);
    qmtest::writeFile(f.folderOf(kiwi) + QStringLiteral("Notes/todo.txt"), "call the bank");
    qmtest::writeFile(f.folderOf(kiwi) + QStringLiteral("Invoices/I00000001.pdf"), "invoice 1");
    const QString archive = backUp(false);
    qmtest::writeFile(f.folderOf(kiwi) + QStringLiteral("Invoices/I00000002.pdf"), "issued since the backup");
    // A file of the archive that cannot be replaced: a folder has its name.
    QFile::remove(f.folderOf(kiwi) + QStringLiteral("Notes/todo.txt"));
    qmtest::writeFile(f.folderOf(kiwi) + QStringLiteral("Notes/todo.txt/inside.txt"), "in the way");
    f.system.Company().Telephone_No.setText(QStringLiteral("not saved yet"));
    const QMap<QString, QByteArray> documents = filesBelow(f.folderOf(kiwi) + QStringLiteral("Invoices/"));
    const QByteArray company = readAll(f.folderOf(kiwi) + QStringLiteral("QMARK.DB"));

    choose(archive);
    f.answers.pushAnswer(mrYes); // "Restore"
    f.answers.pushAnswer(mrOk);  // the failure
    RestoreFromBackup(false, env);
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    EXPECT_TRUE(lastMessage().text.startsWith(QStringLiteral("The company restore failed: \r"))) << lastMessage().text;
    EXPECT_FALSE(lastMessage().text.contains(QStringLiteral("[E"))) << "the user sees no class tags";
    EXPECT_EQ(lastMessage().icon, DialogIcon::Error);
    // It names what failed and why, and nothing was lost: the documents and
    // the company file are those of before the restore.
    EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("Cannot replace ") + f.folderOf(kiwi) +
                                            QStringLiteral("Notes/todo.txt: Is a directory")))
        << lastMessage().text;
    EXPECT_TRUE(lastMessage().text.endsWith(QStringLiteral("Nothing has been restored: the files are as they were.")))
        << lastMessage().text;
    EXPECT_EQ(filesBelow(f.folderOf(kiwi) + QStringLiteral("Invoices/")), documents);
    EXPECT_EQ(readAll(f.folderOf(kiwi) + QStringLiteral("QMARK.DB")), company);

    // The company is read again from the disk; what memory held is gone
    // rather than written over what the restore left.
    EXPECT_EQ(saveOnClose, (QList<bool>{false, true}));
    EXPECT_EQ(reloaded, 1);
    EXPECT_EQ(f.system.CompanyKey(), kiwi);
    EXPECT_NE(f.system.Company().Telephone_No.text(), QStringLiteral("not saved yet"));
}

// An archive whose entry claims a size no company file has is refused before
// the entry is read into memory or anything is written, and the user is told
// why; the open company stays as it is.
TEST_F(RestoreSafety, AnEntryClaimingAHugeSizeIsRefusedAndTheUserToldWhy)
{
    const QString kiwi = f.makeCompany(QStringLiteral("Kiwi Sparky Ltd"));
    f.open(kiwi);
    qmtest::writeFile(f.folderOf(kiwi) + QStringLiteral("Invoices/I00000001.pdf"), "pdf");
    const QString made = backUp(false);
    struct Case
    {
        const char* entry;
        QList<int> answers;  // after the file chosen
        const char* caption; // of the refusal
        const char* says;
    };
    const Case cases[] = {
        {"QMARK.DB", {mrOk}, nullptr, "QMARK.DB in the backup would unpack to more than 256.0 MB"},
        {"Invoices/I00000001.pdf", {mrYes /* "Restore" */, mrOk}, "Restore this company",
         "The company restore failed: \rInvoices/I00000001.pdf in the backup would unpack to more than 256.0 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString archive = f.places.dir.filePath(QStringLiteral("lying.zip"));
        QFile::remove(archive);
        ASSERT_TRUE(QFile::copy(made, archive));
        ASSERT_EQ(SetDeclaredSize(archive, c.entry, 1850000000u), 2);
        ASSERT_LT(QFileInfo(archive).size(), 64 * 1024);
        const QMap<QString, QByteArray> files = filesBelow(root());
        f.answers.messages.clear();

        choose(archive);
        for (int answer : c.answers)
            f.answers.pushAnswer(answer);
        RestoreFromBackup(false, env);
        EXPECT_EQ(f.answers.pendingAnswers(), 0);
        if (c.caption)
            EXPECT_EQ(lastMessage().caption, QLatin1String(c.caption));
        EXPECT_TRUE(lastMessage().text.startsWith(QLatin1String(c.says))) << lastMessage().text;
        EXPECT_TRUE(lastMessage().text.endsWith(QLatin1String("Nothing has been written."))) << lastMessage().text;
        EXPECT_EQ(filesBelow(root()), files);
        EXPECT_EQ(f.system.CompanyKey(), kiwi);
        EXPECT_EQ(reloaded, 0);
        TTollisSystem disk;
        (void)disk.Open(f.list().FindByGUID(kiwi)->GetDataFileName());
        EXPECT_NO_THROW(disk.Validate());
    }
}

// A restore stopped at any step of putting its files in place, as a kill
// would: the company's data file is there all the time, and the next start
// leaves the company folder and the data root as before the restore or as
// the backup has them, never a mix; the company opens and is valid.
TEST_F(RestoreSafety, AKillAtAnyStepOfARestoreLeavesTheOldOrTheRestoredCompany)
{
    struct Killed
    {
    };
    const QString kiwi = f.makeCompany(QStringLiteral("Kiwi Sparky Ltd"));
    f.open(kiwi);
    const QString folder = f.folderOf(kiwi);
    qmtest::writeFile(folder + QStringLiteral("Invoices/I00000001.pdf"), "invoice 1 at the backup");
    qmtest::writeFile(folder + QStringLiteral("Notes/todo.txt"), "at the backup");
    const QString archive = backUp(false);
    f.system.Company().Telephone_No.setText(QStringLiteral("09 555 0199"));
    f.system.SaveCurrentCompany(false);
    qmtest::writeFile(folder + QStringLiteral("Invoices/I00000001.pdf"), "invoice 1 now");
    qmtest::writeFile(folder + QStringLiteral("Invoices/I00000002.pdf"), "invoice 2, issued since");
    qmtest::writeFile(folder + QStringLiteral("Notes/todo.txt"), "now");
    const QString lockName = QFileInfo(lockFile()).fileName();
    const QMap<QString, QByteArray> before = filesBelow(root());
    auto reset = [&] {
        for (const QString& name : filesBelow(root()).keys()) {
            if (!before.contains(name))
                QFile::remove(root() + name);
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QString path = root() + it.key();
            if (it.key() != lockName && (!QFileInfo::exists(path) || readAll(path) != it.value()))
                qmtest::writeFile(path, it.value());
        }
    };
    auto restore = [&](bool toTheEnd) {
        f.answers.pushAnswer(mrYes); // "Restore"
        if (toTheEnd)
            f.answers.pushAnswer(mrOk); // "The company restore was successful."
        (void)RestoreBackup(false, archive, env);
    };

    int steps = 0;
    SetRestoreStepHook([&](const QString&) { ++steps; });
    restore(true);
    SetRestoreStepHook({});
    ASSERT_EQ(lastMessage().text, QStringLiteral("The company restore was successful."));
    const QMap<QString, QByteArray> after = filesBelow(root());
    ASSERT_NE(after, before);
    ASSERT_GT(steps, 8);

    for (int k = 0; k < steps; ++k) {
        SCOPED_TRACE("killed at step " + std::to_string(k));
        reset();
        ASSERT_EQ(filesBelow(root()), before);
        int calls = 0;
        QString stoppedAt;
        SetRestoreStepHook([&](const QString& step) {
            if (calls++ == k) {
                stoppedAt = step;
                throw Killed{};
            }
        });
        bool killed = false;
        try {
            restore(false);
        } catch (const Killed&) {
            killed = true;
        }
        SetRestoreStepHook({});
        ASSERT_TRUE(killed);
        EXPECT_EQ(f.answers.pendingAnswers(), 0);
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("QMARK.DB")).isFile()) << stoppedAt;

        // The next start.
        (void)RecoverCompanyFolders(root(), QStringLiteral("QMARK.DB"));
        const QMap<QString, QByteArray> files = filesBelow(root());
        EXPECT_TRUE(files == before || files == after) << stoppedAt << ": " << QStringList(files.keys()).join(u' ');
        TTollisSystem disk;
        (void)disk.Open(folder + QStringLiteral("QMARK.DB"));
        EXPECT_NO_THROW(disk.Validate());
    }
}
