/*
 * Exercises company backup and restore end to end on real files in temporary folders, with the
 * dialogs answered by a script instead of a user. The fixture writes two small companies, 0001 and
 * 0002, and installs its own settings, clock and dialog responder for the code under test to use.
 * A test first queues the answers it expects to need, then calls BackupCompanies, RestoreBackup or
 * RestoreFromBackup, and finally reads the recorded message boxes and the files on disk. Answers
 * have to be queued before the call, because the dialogs are handled while it runs. The fixed
 * clock settles both the archive names and the wording of the restore question.
 */
#include "app/backup_archive.h"
#include "common/test_support.h"
#include "app/backup_form.h"
#include "frame/common_data.h"
#include "frame/file_dialogs.h"
#include "frame/scripted_responder.h"
#include "platform/clock.h"
#include "settings/app_settings.h"
#include "settings/location_fixture.h"
#include "store/tollis_system.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QPushButton>
#include <QLineEdit>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Builds a fixed 61-byte field: one length byte, up to 60 bytes of text, then zeros. A
// 38-character GUID gives byte 0 = 38, text in bytes 1 to 38 and zeros in 39 to 60. Longer text
// would make the array grow and shift whatever follows it in the company block.
QByteArray shortString(const QByteArray& text)
{
    QByteArray out(61, '\0');
    out[0] = char(text.size());
    out.replace(1, text.size(), text);
    return out;
}

// A company data file of the current version whose company block names the
// company, with a right CRC.
QByteArray companyFile(const QByteArray& guid, const QByteArray& name, const QByteArray& body)
{
    // The header takes 12 bytes: the CRC at offset 0, filled in last, and two little-endian
    // integers at offsets 4 and 8.
    QByteArray bytes(12, '\0');
    qToLittleEndian<qint32>(17, bytes.data() + 4);
    qToLittleEndian<qint32>(269, bytes.data() + 8);
    QByteArray block = shortString(guid) + shortString(name);
    block.resize(512, '\0');
    // Offset 122 is the first byte after the two 61-byte strings. The resize to 512 has to come
    // first so that these four bytes exist.
    qToLittleEndian<qint32>(17, block.data() + 122);
    bytes += block + body;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // The CRC covers everything from offset 4 on, so it leaves out its own four bytes and must be
    // computed once the body is in place. zlib inverts the value it is given and the value it
    // returns: starting from 0xFFFFFFFF makes the register begin at 0, and the last XOR undoes the
    // closing inversion.
    qToLittleEndian<quint32>(quint32(crc32(0xFFFFFFFFUL, data + 4, uInt(bytes.size() - 4))) ^ 0xFFFFFFFFU,
                             bytes.data());
    return bytes;
}

using qm::test::readAll;

// Gives the file a modification time of our choosing: the restore question
// names the archive's day, which must not depend on when the test runs.
void setModified(const QString& path, const QDateTime& when)
{
    // Qt sets a file time only through an open file. A failed ASSERT here leaves this helper but
    // not the test that called it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime)) << path.toStdString();
}

// The company side of a restore: records what the reload asked for.
class ReloadingCompany : public qm::CompanyAccess
{
public:
    qm::TTollisSystem& System() override { return system; }
    void RescanCompanies() override { calls << "rescan"; }
    void SetCurrentCompany(const QString& guid) override { calls << "current " + guid; }
    QString LoadCompany() override
    {
        calls << "load";
        return failure;
    }
    void SaveCurrentCompany() override { calls << "save"; }

    qm::TTollisSystem system;
    QStringList calls;
    // Handed back by LoadCompany(). Empty stands for a successful load; any text is the error the
    // restore code has to report.
    QString failure;
};

const QByteArray kGuidA = "{11111111-1111-1111-1111-111111111111}";
const QByteArray kGuidB = "{22222222-2222-2222-2222-222222222222}";

class BackupForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The files are written before the company list is refreshed, so the refresh finds both
        // companies. The three data files' bodies and the invoice differ, which lets a test tell
        // from the bytes whose data a folder holds.
        qmtest::writeFile(where.root() + "0001/QMARK.DB", companyFile(kGuidA, "Alpha Ltd", "alpha"));
        qmtest::writeFile(where.root() + "0001/Invoices/I00000001.pdf", "alpha invoice");
        qmtest::writeFile(where.root() + "0002/QMARK.DB", companyFile(kGuidB, "Beta Ltd", "beta"));
        where.companies.Refresh();
        where.dirs->SetCurrentFolder("0001");
    }

    // Answers the backup dialog with a folder.
    void backupInto(const QString& folder)
    {
        // The folder is captured by value because the handler runs later, when BackupCompanies
        // shows its dialog and this function has already returned. The handler's return value
        // serves as the dialog's result.
        answers.pushDialog([folder](QDialog& d) {
            d.findChild<QLineEdit*>("ceFolder")->setText(folder);
            return int(qm::mrOk);
        });
    }
    // A backup into a folder that goes through: the folder is created when it
    // is new, and the result box is closed.
    void backUp(bool all, const QString& folder)
    {
        backupInto(folder);
        // This has to be tested before the backup runs, since the backup makes the folder. When
        // the folder exists no question is asked, and a spare Yes in the queue would be taken by
        // the result box instead.
        if (!QDir(folder).exists())
            answers.pushAnswer(qm::mrYes); // "Create Folder"
        answers.pushAnswer(qm::mrCancel);  // "Close"
        qm::BackupCompanies(all, env);
        ASSERT_EQ(lastCaption(), "Backup Completed OK");
    }
    // Answers the open dialog with a file.
    void choose(const QString& file)
    {
        answers.pushDialog([file](QDialog& d) {
            // The cast is unchecked, so the next dialog shown after this call must be the file
            // dialog.
            static_cast<QFileDialog&>(d).selectFile(file);
            return int(QDialog::Accepted);
        });
    }
    // Backs up company 0002 alone, makes 0001 the open company and chooses
    // that archive in the next open dialog; gives 0001's data file as it was.
    QByteArray offerCompanyBsBackupToA()
    {
        where.dirs->SetCurrentFolder("0002");
        // The current folder decides which company a single-company backup saves, hence the switch
        // to 0002 before it and back to 0001 after it.
        const QString folder = where.dir.filePath("saved");
        backUp(false, folder);
        where.dirs->SetCurrentFolder("0001");
        where.companies.SetCurrent(QString::fromLatin1(kGuidA));
        // The name holds the clock's day, month and two-digit year: 16 December 2026 gives 161226.
        // The temporary folder is new for the test, so no suffix is added.
        choose(folder + "/Qmark161226.zip");
        return readAll(where.root() + "0001/QMARK.DB");
    }

    // Gives an empty string when no box was shown, so a missing message fails the comparison
    // instead of reading past an empty list.
    QString lastCaption() const { return answers.messages.isEmpty() ? QString() : answers.messages.last().caption; }
    QString lastText() const { return answers.messages.isEmpty() ? QString() : answers.messages.last().text; }

    // Declaration order matters here: each ServiceInstall refers to the object declared just
    // before it, and members are destroyed in reverse, so a service is uninstalled before the
    // object behind it goes away.
    qmtest::Locations where;
    qm::TApplicationSettings settings;
    qm::ServiceInstall<qm::TApplicationSettings> settingsInstall{settings};
    qm::FixedClock clock{QDate(2026, 12, 16)};
    qm::ServiceInstall<qm::Clock> clockInstall{clock};
    qm::ScriptedResponder answers;
    qm::ServiceInstall<qm::DialogResponder> use{answers};
    // Tests fill in just the callbacks they want to observe; the rest stays as constructed.
    qm::BackupEnvironment env;
};

TEST_F(BackupForm, BackupOfAllCompaniesIsNamedByDayAndRemembersItsFolder)
{
    const QString folder = where.dir.filePath("usb/backups");
    int saves = 0;
    env.saveFirst = [&] { ++saves; };

    backupInto(folder);
    answers.pushAnswer(qm::mrYes);    // create the folder
    answers.pushAnswer(qm::mrCancel); // "Close"
    qm::BackupCompanies(true, env);
    EXPECT_EQ(lastCaption(), "Backup Completed OK");
    EXPECT_EQ(answers.messages.last().imageIndex, 32);
    EXPECT_EQ(lastText(), "Your companies were saved to: \r\r" + folder + "/Qmark161226.zip");
    EXPECT_EQ(settings.Last_Backup_Folder, folder);
    EXPECT_EQ(saves, 1);

    // The same folder on the same day: it exists now, so one answer is enough, and the name
    // Qmark161226.zip is taken, so a 1 is put after the date.
    backupInto(folder);
    answers.pushAnswer(qm::mrCancel);
    qm::BackupCompanies(true, env);
    EXPECT_EQ(lastText(), "Your companies were saved to: \r\r" + folder + "/Qmark1612261.zip");
    // The data files were written as QMARK.DB and are counted under a lower-case name, so the
    // match must ignore case. Both 0001 and 0002 are expected.
    EXPECT_EQ(qm::CountCompaniesInBackup(folder + "/Qmark1612261.zip", "qmark.db"), 2);
}

// Both backups and the restore start away from the data root: among the
// user's documents, then in the folder the last backup went to.
TEST_F(BackupForm, BackupsAreProposedOutsideTheDataRoot)
{
    // Reads the proposal and cancels, so asking leaves no folder remembered and can be repeated.
    // Capturing the local by reference works because the dialog is handled before BackupCompanies
    // returns.
    const auto proposed = [this](bool all) {
        QString folder;
        answers.pushDialog([&folder](QDialog& d) {
            folder = d.findChild<QLineEdit*>("ceFolder")->text();
            return int(qm::mrCancel);
        });
        qm::BackupCompanies(all, env);
        return folder;
    };
    const auto restoreStart = [this](bool all) {
        QString folder;
        answers.pushDialog([&folder](QDialog& d) {
            // The start folder is read from the file dialog itself, then the dialog is rejected so
            // that no restore begins.
            folder = static_cast<QFileDialog&>(d).directory().absolutePath();
            return int(QDialog::Rejected);
        });
        qm::RestoreFromBackup(all, env);
        return folder;
    };
    for (bool all : {false, true}) {
        const QString folder = proposed(all);
        EXPECT_EQ(folder, qm::UserDocumentsFolder()) << all;
        // The root ends in a slash. Adding one to the proposal makes the check catch the root
        // itself too: "/data" does not start with "/data/", but "/data/" does.
        EXPECT_FALSE((folder + u'/').startsWith(where.root())) << all;
        EXPECT_EQ(restoreStart(all), QDir(qm::UserDocumentsFolder()).absolutePath()) << all;
    }
    // A single backup of one company is enough to move the proposals for both kinds, as they share
    // the one remembered folder.
    const QString folder = where.dir.filePath("usb");
    backUp(false, folder);
    EXPECT_EQ(proposed(false), folder);
    EXPECT_EQ(proposed(true), folder);
    EXPECT_EQ(restoreStart(false), folder);
}

TEST_F(BackupForm, AFailedBackupSaysWhyAndRemembersNothing)
{
    // A file standing where the backup folder should be made.
    const QString blocker = where.dir.filePath("usb");
    // No folder can be made beneath a plain file, so creation fails even after the user agrees to
    // it.
    qmtest::writeFile(blocker, "not a folder");
    const QString folder = blocker + "/backups";
    // A value set beforehand shows whether a failed backup overwrites the remembered folder; an
    // empty one could not be told from a reset.
    settings.Last_Backup_Folder = "/earlier";

    backupInto(folder);
    answers.pushAnswer(qm::mrYes);    // "Create Folder"
    answers.pushAnswer(qm::mrCancel); // "Close"
    qm::BackupCompanies(true, env);
    const qm::MessageRequest& failure = answers.messages.last();
    EXPECT_EQ(failure.caption, "Backup Failed");
    EXPECT_EQ(failure.icon, qm::DialogIcon::Error);
    EXPECT_EQ(failure.text, "The backup failed: \r\rCannot create the folder " + folder);
    // ASSERT rather than EXPECT, because the next line indexes the first button.
    ASSERT_EQ(failure.buttons.size(), 1);
    EXPECT_EQ(failure.buttons[0].caption, "Close");
    EXPECT_EQ(settings.Last_Backup_Folder, "/earlier");
}

TEST_F(BackupForm, EmptyFolderKeepsTheDialogOpen)
{
    qm::TBackupForm form;
    form.ceFolder()->setText("   ");
    // The form has to be visible before the click, or the check that it stayed open would prove
    // nothing. Blanks count as no folder: the text is trimmed to nothing and the dialog is not
    // accepted.
    form.show();
    form.okButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ceFolder()->text(), "");
}

TEST_F(BackupForm, RestoreOfOneCompanyRoundTripsAndRefusesAnAllCompaniesArchive)
{
    const QString folder = where.dir.filePath("saved");
    backUp(false, folder);
    const QString one = folder + "/Qmark161226.zip";
    // The same day as the fixed clock, which is why the question below says "today" and gives just
    // the time.
    setModified(one, QDateTime(QDate(2026, 12, 16), QTime(10, 15, 0)));

    backUp(true, folder);
    // The second archive of the day in this folder, so its name carries the suffix 1.
    const QString all = folder + "/Qmark1612261.zip";

    const QByteArray original = readAll(where.root() + "0001/QMARK.DB");
    // Both changes come after the backups. The edited data file shows whether the old bytes
    // return, and the added invoice shows whether the folder is cleared or merely written over.
    qmtest::writeFile(where.root() + "0001/QMARK.DB", companyFile(kGuidA, "Alpha Ltd", "changed since"));
    qmtest::writeFile(where.root() + "0001/Invoices/I00000002.pdf", "later invoice");

    // One answer for each wrong-kind archive: the refusal box comes up without the "Are you sure"
    // question before it. The two calls try both mismatches, and the data file is compared
    // afterwards.
    answers.pushAnswer(qm::mrYes);
    EXPECT_FALSE(qm::RestoreBackup(false, all, env));
    EXPECT_TRUE(lastText().startsWith("The selected file appears to be a backup containing ALL your companies"));
    answers.pushAnswer(qm::mrYes);
    EXPECT_FALSE(qm::RestoreBackup(true, one, env));
    EXPECT_TRUE(lastText().startsWith("The selected file appears to be a backup containing only one company"));
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), companyFile(kGuidA, "Alpha Ltd", "changed since"));

    answers.pushAnswer(qm::mrYes); // "Restore"
    answers.pushAnswer(qm::mrYes); // the result box
    EXPECT_TRUE(qm::RestoreBackup(false, one, env));
    EXPECT_EQ(lastText(), "The company restore was successful.");
    // The last message is the result box, so the question is the one before it.
    const qm::MessageRequest& question = answers.messages[answers.messages.size() - 2];
    EXPECT_EQ(question.caption, "Restore this company");
    EXPECT_EQ(question.text, "Are you sure you want to replace your current company with the selected backup\r"
                             "which was saved today at 10:15:00");
    EXPECT_EQ(question.defaultResult, qm::mrNo);
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), original);
    EXPECT_EQ(readAll(where.root() + "0001/Invoices/I00000001.pdf"), QByteArray("alpha invoice"));
    // The later invoice is not in the archive, so its absence proves that the invoices folder was
    // emptied before the archive's files went in.
    EXPECT_FALSE(QFile::exists(where.root() + "0001/Invoices/I00000002.pdf"));
}

TEST_F(BackupForm, AnArchiveWithoutACompanyIsRefused)
{
    QTemporaryDir other;
    qmtest::writeFile(other.filePath("notes.txt"), "not a company");
    // The archive is made directly with TTlBackup, because BackupCompanies would save a real
    // company. Root and name must be set before Execute.
    qm::TTlBackup backup;
    backup.RootDir = other.path();
    backup.ZipName = where.dir.filePath("notes.zip");
    backup.Execute();
    const QByteArray before = readAll(where.root() + "0001/QMARK.DB");

    // A single answer closes the refusal; the archive is turned down before the user is asked to
    // confirm anything.
    answers.pushAnswer(qm::mrYes);
    EXPECT_FALSE(qm::RestoreBackup(false, backup.ZipName, env));
    EXPECT_EQ(lastText(), "The selected file does not appear to be a valid Quillmark company backup file.\r\r" +
                              backup.ZipName);
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), before);
    EXPECT_TRUE(QFile::exists(where.root() + "0001/Invoices/I00000001.pdf"));
}

// An archive whose company data file is damaged passes the first look (it
// holds companies of the right kind) and is refused while it is unpacked into
// the staging folder: that must happen before any folder is cleared.
TEST_F(BackupForm, ARefusedArchiveLeavesEveryFolderAsItWas)
{
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "all companies" : "this company");
        QTemporaryDir source;
        QByteArray damaged = companyFile(kGuidA, "Alpha Ltd", "backed up");
        // Byte 0 belongs to the stored CRC, and XOR with a nonzero value is sure to change it. The
        // company block stays intact, so the GUID and name can still be read.
        damaged[0] = char(damaged[0] ^ 0x5A); // the CRC no longer matches
        // A one-company archive has the data file at its top level, an all-companies archive keeps
        // it under the company's folder. The same path is expected in the error text below.
        const QString entry = all ? QStringLiteral("0001/QMARK.DB") : QStringLiteral("QMARK.DB");
        qmtest::writeFile(source.filePath(entry), damaged);
        // A second, undamaged company makes the archive hold two, as one of this kind should. It
        // also shows that one bad company stops the restore of both.
        if (all)
            qmtest::writeFile(source.filePath("0002/QMARK.DB"), companyFile(kGuidB, "Beta Ltd", "beta"));
        qm::TTlBackup backup;
        backup.RootDir = source.path();
        backup.ZipName = where.dir.filePath(all ? "all.zip" : "one.zip");
        backup.Execute();

        // A file in every folder a restore clears, and what a save left.
        qm::TDirManager& dirs = *where.dirs;
        const QStringList folders = {
            dirs.GetOutboxFolder(),       dirs.GetExportFolder(),           dirs.GetDocumentsFolder(),
            dirs.GetInvoicesFolder(),     dirs.GetQuotesFolder(),           dirs.GetReceiptsFolder(),
            dirs.GetCreditNotesFolder(),  dirs.GetCreditNoteCopiesFolder(), dirs.GetInvoiceCopiesFolder(),
            dirs.GetInvoiceDraftsFolder(), dirs.GetSupportFolder(),         dirs.GetReportsFolder(),
            dirs.GetLettersFolder(),      dirs.GetTemplatesFolder(),
        };
        // Collects the files whose survival is checked after the failed restore; each is there to
        // reveal a folder that was cleared too early.
        QStringList kept;
        for (const QString& folder : folders) {
            kept << QDir(folder).filePath("kept.txt");
            qmtest::writeFile(kept.last(), folder.toUtf8());
        }
        kept << dirs.GetTildeDataFileName();
        qmtest::writeFile(kept.last(), "left by a restore");
        const QByteArray dataBefore = readAll(where.root() + "0001/QMARK.DB");
        // These listings are taken after the marker files are written and just before the restore,
        // so any difference comes from the restore. Hidden entries are included to catch a staging
        // folder with a dot name, and QDir sorts by name by default, which makes the lists
        // comparable.
        const QStringList rootBefore = QDir(where.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QStringList companyBefore =
            QDir(where.root() + "0001").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        answers.pushAnswer(qm::mrYes); // "Restore"
        answers.pushAnswer(qm::mrYes); // the failure
        EXPECT_FALSE(qm::RestoreBackup(all, backup.ZipName, env));
        EXPECT_EQ(lastCaption(), all ? "Restore all companies" : "Restore this company");
        // The text names the damaged entry, so the failure is known to come from the CRC check
        // during unpacking and not from the first look.
        EXPECT_EQ(lastText(), "The company restore failed: \rInvalid CRC in " + entry);

        for (const QString& file : kept)
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), dataBefore);
        EXPECT_TRUE(QFile::exists(where.root() + "0001/Invoices/I00000001.pdf"));
        // Nothing staged is left behind either.
        EXPECT_EQ(QDir(where.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), rootBefore);
        EXPECT_EQ(QDir(where.root() + "0001").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  companyBefore);
    }
}

TEST_F(BackupForm, RestoreAnsweredCancelChangesNothing)
{
    const QString folder = where.dir.filePath("saved");
    backUp(true, folder);
    // One second before the clock's day begins, so the question has to give the date in full
    // instead of "today".
    setModified(folder + "/Qmark161226.zip", QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59)));
    // Makes the disk differ from the archive; without this a restore that ran in spite of the No
    // would go unnoticed.
    qmtest::writeFile(where.root() + "0002/QMARK.DB", companyFile(kGuidB, "Beta Ltd", "newer"));

    answers.pushAnswer(qm::mrNo);
    EXPECT_FALSE(qm::RestoreBackup(true, folder + "/Qmark161226.zip", env));
    EXPECT_EQ(lastText(), "Are you sure you want to replace all your companies with the selected backup\r"
                          "which was saved on 15/12/2026 at 23:59:59");
    EXPECT_EQ(readAll(where.root() + "0002/QMARK.DB"), companyFile(kGuidB, "Beta Ltd", "newer"));
}

TEST_F(BackupForm, AnotherCompanysBackupAsksAndStopsOnNo)
{
    const QByteArray before = offerCompanyBsBackupToA();
    // One No is enough: the mismatch question is the last message recorded, so neither the restore
    // confirmation nor a result box follows it.
    answers.pushAnswer(qm::mrNo);
    qm::RestoreFromBackup(false, env);
    EXPECT_TRUE(lastText().startsWith("The backup company ID does not match the current company ID."));
    EXPECT_TRUE(lastText().contains("Backup company: Beta Ltd\nCurrent company: Alpha Ltd"));
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), before);
}

TEST_F(BackupForm, ABackupOfAListedCompanyIsNotRestoredOverAnother)
{
    const QByteArray before = offerCompanyBsBackupToA();
    // The first Yes accepts the mismatched ID, the second closes the refusal. Company B is still
    // listed from its own folder 0002, and restoring it over A would give two folders the same ID.
    answers.pushAnswer(qm::mrYes);
    answers.pushAnswer(qm::mrYes);
    qm::RestoreFromBackup(false, env);
    EXPECT_EQ(lastText(), "The backup company already exists and cannot be restored to a different company.");
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), before);
}

TEST_F(BackupForm, ARestoredCompanyIsReloadedAndSavedOnExitAgain)
{
    const QString folder = where.dir.filePath("saved");
    backUp(true, folder);
    const QByteArray original = readAll(where.root() + "0002/QMARK.DB");
    qmtest::writeFile(where.root() + "0002/QMARK.DB", companyFile(kGuidB, "Beta Ltd", "newer"));
    where.companies.SetCurrent(QString::fromLatin1(kGuidA));

    ReloadingCompany company;
    QList<bool> saveOnClose;
    int reloaded = 0;
    int ended = 0;
    // The callbacks hold references to locals of this test while env belongs to the fixture, so
    // nothing may call them once the test body has ended.
    env.company = &company;
    env.setSaveOnClose = [&](bool on) { saveOnClose << on; };
    env.companyReloaded = [&] { ++reloaded; };
    env.terminate = [&] { ++ended; };

    choose(folder + "/Qmark161226.zip");
    answers.pushAnswer(qm::mrYes); // "Restore"
    answers.pushAnswer(qm::mrYes); // "The company restore was successful."
    qm::RestoreFromBackup(true, env);
    EXPECT_EQ(readAll(where.root() + "0002/QMARK.DB"), original);
    // The order is part of the check: the list is rescanned, the company that was open is selected
    // again by its GUID, then it is loaded. No "save" may appear, as it would write the old data
    // over the restored file.
    EXPECT_EQ(company.calls, (QStringList{"rescan", "current " + QString::fromLatin1(kGuidA), "load"}));
    // Saving on exit is switched off for the restore and switched on again after the company has
    // loaded.
    EXPECT_EQ(saveOnClose, (QList<bool>{false, true}));
    EXPECT_EQ(reloaded, 1);
    EXPECT_EQ(ended, 0);

    // A restored company that cannot be loaded ends the run with no final save.
    company.calls.clear();
    company.failure = "Error loading QMARK.DB";
    saveOnClose.clear();
    choose(folder + "/Qmark161226.zip");
    answers.pushAnswer(qm::mrYes);
    answers.pushAnswer(qm::mrYes);
    // A third answer is needed here: the restore itself succeeds, and the load error comes in a
    // box of its own.
    answers.pushAnswer(qm::mrOk); // the load error
    qm::RestoreFromBackup(true, env);
    // Saving stays off after the failed load, so that the exit cannot overwrite the restored file.
    EXPECT_EQ(saveOnClose, QList<bool>{false});
    EXPECT_EQ(lastText(), "Error loading QMARK.DB");
    EXPECT_EQ(ended, 1);
    // Still 1 from the first restore: the failed load does not announce a reloaded company.
    EXPECT_EQ(reloaded, 1);
}

} // namespace
