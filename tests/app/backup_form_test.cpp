#include "app/backup_archive.h"
#include "common/test_support.h"
#include "app/backup_form.h"
#include "frame/common_data.h"
#include "frame/scripted_responder.h"
#include "platform/clock.h"
#include "settings/app_settings.h"
#include "settings/location_fixture.h"
#include "store/tollis_system.h"

#include <QFileDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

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
    QByteArray bytes(12, '\0');
    qToLittleEndian<qint32>(17, bytes.data() + 4);
    qToLittleEndian<qint32>(269, bytes.data() + 8);
    QByteArray block = shortString(guid) + shortString(name);
    block.resize(512, '\0');
    qToLittleEndian<qint32>(17, block.data() + 122);
    bytes += block + body;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    qToLittleEndian<quint32>(quint32(crc32(0xFFFFFFFFUL, data + 4, uInt(bytes.size() - 4))) ^ 0xFFFFFFFFU,
                             bytes.data());
    return bytes;
}

using qm::test::readAll;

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
    QString failure;
};

const QByteArray kGuidA = "{11111111-1111-1111-1111-111111111111}";
const QByteArray kGuidB = "{22222222-2222-2222-2222-222222222222}";

class BackupForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmtest::writeFile(where.root() + "0001/QMARK.DB", companyFile(kGuidA, "Alpha Ltd", "alpha"));
        qmtest::writeFile(where.root() + "0001/Invoices/I00000001.pdf", "alpha invoice");
        qmtest::writeFile(where.root() + "0002/QMARK.DB", companyFile(kGuidB, "Beta Ltd", "beta"));
        where.companies.Refresh();
        where.dirs->SetCurrentFolder("0001");
    }

    // Answers the backup dialog with a folder.
    void backupInto(const QString& folder)
    {
        answers.pushDialog([folder](QDialog& d) {
            d.findChild<QLineEdit*>("ceFolder")->setText(folder);
            return int(qm::mrOk);
        });
    }
    // Answers the open dialog with a file.
    void choose(const QString& file)
    {
        answers.pushDialog([file](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(file);
            return int(QDialog::Accepted);
        });
    }
    // Backs up company 0002 alone, makes 0001 the open company and chooses
    // that archive in the next open dialog; gives 0001's data file as it was.
    QByteArray offerCompanyBsBackupToA()
    {
        where.dirs->SetCurrentFolder("0002");
        const QString folder = where.dir.filePath("saved");
        backupInto(folder);
        qm::BackupCompanies(false, env);
        where.dirs->SetCurrentFolder("0001");
        where.companies.SetCurrent(QString::fromLatin1(kGuidA));
        choose(folder + "/Qmark161226.zip");
        return readAll(where.root() + "0001/QMARK.DB");
    }

    QString lastCaption() const { return answers.messages.isEmpty() ? QString() : answers.messages.last().caption; }
    QString lastText() const { return answers.messages.isEmpty() ? QString() : answers.messages.last().text; }

    qmtest::Locations where;
    qm::TApplicationSettings settings;
    qm::ServiceInstall<qm::TApplicationSettings> settingsInstall{settings};
    qm::FixedClock clock{QDate(2026, 12, 16)};
    qm::ServiceInstall<qm::Clock> clockInstall{clock};
    qm::ScriptedResponder answers;
    qm::ServiceInstall<qm::DialogResponder> use{answers};
    qm::BackupEnvironment env;
};

TEST_F(BackupForm, BackupOfAllCompaniesIsNamedByDayAndRemembersItsFolder)
{
    const QString folder = where.dir.filePath("usb/backups");
    int saves = 0;
    env.saveFirst = [&] { ++saves; };

    backupInto(folder);
    answers.pushAnswer(qm::mrYes); // create the folder
    qm::BackupCompanies(true, env);
    EXPECT_EQ(lastCaption(), "Backup Completed OK");
    EXPECT_EQ(lastText(), "Your companies were saved to: \r\r" + folder + "/Qmark161226.zip");
    EXPECT_EQ(settings.Last_Backup_Folder, folder);
    EXPECT_EQ(saves, 1);

    backupInto(folder);
    qm::BackupCompanies(true, env);
    EXPECT_EQ(lastText(), "Your companies were saved to: \r\r" + folder + "/Qmark1612261.zip");
    EXPECT_EQ(qm::CountCompaniesInBackup(folder + "/Qmark1612261.zip", "qmark.db"), 2);
}

TEST_F(BackupForm, EmptyFolderKeepsTheDialogOpen)
{
    qm::TBackupForm form;
    form.ceFolder()->setText("   ");
    form.show();
    form.okButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ceFolder()->text(), "");
}

TEST_F(BackupForm, RestoreOfOneCompanyRoundTripsAndRefusesAnAllCompaniesArchive)
{
    const QString folder = where.dir.filePath("saved");
    backupInto(folder);
    qm::BackupCompanies(false, env);
    const QString one = folder + "/Qmark161226.zip";
    ASSERT_EQ(lastCaption(), "Backup Completed OK");

    backupInto(folder);
    qm::BackupCompanies(true, env);
    const QString all = folder + "/Qmark1612261.zip";

    const QByteArray original = readAll(where.root() + "0001/QMARK.DB");
    qmtest::writeFile(where.root() + "0001/QMARK.DB", companyFile(kGuidA, "Alpha Ltd", "changed since"));
    qmtest::writeFile(where.root() + "0001/Invoices/I00000002.pdf", "later invoice");

    EXPECT_FALSE(qm::RestoreBackup(false, all, env));
    EXPECT_TRUE(lastText().startsWith("The selected file appears to be a backup containing ALL your companies"));
    EXPECT_FALSE(qm::RestoreBackup(true, one, env));
    EXPECT_TRUE(lastText().startsWith("The selected file appears to be a backup containing only one company"));
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), companyFile(kGuidA, "Alpha Ltd", "changed since"));

    answers.pushAnswer(qm::mrYes); // "Restore"
    EXPECT_TRUE(qm::RestoreBackup(false, one, env));
    EXPECT_EQ(lastText(), "The company restore was successful.");
    EXPECT_TRUE(answers.messages[answers.messages.size() - 2].text.contains(" today at "));
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), original);
    EXPECT_EQ(readAll(where.root() + "0001/Invoices/I00000001.pdf"), QByteArray("alpha invoice"));
    EXPECT_FALSE(QFile::exists(where.root() + "0001/Invoices/I00000002.pdf"));
}

TEST_F(BackupForm, AnArchiveWithoutACompanyIsRefused)
{
    QTemporaryDir other;
    qmtest::writeFile(other.filePath("notes.txt"), "not a company");
    qm::TTlBackup backup;
    backup.RootDir = other.path();
    backup.ZipName = where.dir.filePath("notes.zip");
    backup.Execute();
    const QByteArray before = readAll(where.root() + "0001/QMARK.DB");

    EXPECT_FALSE(qm::RestoreBackup(false, backup.ZipName, env));
    EXPECT_EQ(lastText(), "The selected file does not appear to be a valid Quillmark company backup file.\r\r" +
                              backup.ZipName);
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), before);
    EXPECT_TRUE(QFile::exists(where.root() + "0001/Invoices/I00000001.pdf"));
}

TEST_F(BackupForm, RestoreAnsweredCancelChangesNothing)
{
    const QString folder = where.dir.filePath("saved");
    backupInto(folder);
    qm::BackupCompanies(true, env);
    qmtest::writeFile(where.root() + "0002/QMARK.DB", companyFile(kGuidB, "Beta Ltd", "newer"));

    answers.pushAnswer(qm::mrNo);
    EXPECT_FALSE(qm::RestoreBackup(true, folder + "/Qmark161226.zip", env));
    EXPECT_EQ(readAll(where.root() + "0002/QMARK.DB"), companyFile(kGuidB, "Beta Ltd", "newer"));
}

TEST_F(BackupForm, AnotherCompanysBackupAsksAndStopsOnNo)
{
    const QByteArray before = offerCompanyBsBackupToA();
    answers.pushAnswer(qm::mrNo);
    qm::RestoreFromBackup(false, env);
    EXPECT_TRUE(lastText().startsWith("The backup company ID does not match the current company ID."));
    EXPECT_TRUE(lastText().contains("Backup company: Beta Ltd\nCurrent company: Alpha Ltd"));
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), before);
}

TEST_F(BackupForm, ABackupOfAListedCompanyIsNotRestoredOverAnother)
{
    const QByteArray before = offerCompanyBsBackupToA();
    answers.pushAnswer(qm::mrYes);
    qm::RestoreFromBackup(false, env);
    EXPECT_EQ(lastText(), "The backup company already exists and cannot be restored to a different company.");
    EXPECT_EQ(readAll(where.root() + "0001/QMARK.DB"), before);
}

TEST_F(BackupForm, ARestoredCompanyIsReloadedAndSavedOnExitAgain)
{
    const QString folder = where.dir.filePath("saved");
    backupInto(folder);
    qm::BackupCompanies(true, env);
    const QByteArray original = readAll(where.root() + "0002/QMARK.DB");
    qmtest::writeFile(where.root() + "0002/QMARK.DB", companyFile(kGuidB, "Beta Ltd", "newer"));
    where.companies.SetCurrent(QString::fromLatin1(kGuidA));

    ReloadingCompany company;
    QList<bool> saveOnClose;
    int reloaded = 0;
    int ended = 0;
    env.company = &company;
    env.setSaveOnClose = [&](bool on) { saveOnClose << on; };
    env.companyReloaded = [&] { ++reloaded; };
    env.terminate = [&] { ++ended; };

    choose(folder + "/Qmark161226.zip");
    answers.pushAnswer(qm::mrYes); // "Restore"
    qm::RestoreFromBackup(true, env);
    EXPECT_EQ(readAll(where.root() + "0002/QMARK.DB"), original);
    EXPECT_EQ(company.calls, (QStringList{"rescan", "current " + QString::fromLatin1(kGuidA), "load"}));
    EXPECT_EQ(saveOnClose, (QList<bool>{false, true}));
    EXPECT_EQ(reloaded, 1);
    EXPECT_EQ(ended, 0);

    // A restored company that cannot be loaded ends the run with no final save.
    company.calls.clear();
    company.failure = "Error loading QMARK.DB";
    saveOnClose.clear();
    choose(folder + "/Qmark161226.zip");
    answers.pushAnswer(qm::mrYes);
    qm::RestoreFromBackup(true, env);
    EXPECT_EQ(saveOnClose, QList<bool>{false});
    EXPECT_EQ(lastText(), "Error loading QMARK.DB");
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(reloaded, 1);
}

} // namespace
