/*
 * Leads the user through a backup or a restore: it asks for the folder or archive, puts the
 * questions and warnings, runs TTlBackup or TTlRestore and reports the outcome. RestoreFromBackup
 * first compares the company in the archive with the open one, then calls RestoreBackup, which
 * claims the company locks, stages, and commits. Whether files were touched comes back through a
 * flag, because the company in memory must be loaded again after that, even when the restore
 * failed. Saving on close stays off until that load has succeeded.
 */
#include "app/backup_form.h"

#include "app/backup_archive.h"
#include "frame/common_data.h"
#include "frame/file_dialogs.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/status_progress.h"
#include "platform/clock.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/company_list.h"
#include "settings/dir_manager.h"
#include "settings/file_locks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cmath>
#include <optional>

namespace qm {

namespace {

constexpr int kBackupOkImage = 32;
// Data files up to this version carry no header block with the company's key and name, so
// RestoreFromBackup cannot tell whose backup they are.
constexpr qint32 kLastVersionWithoutBlock = 8;

QString dataFileEntryName()
{
    return GetDirManager().GetDataFileBaseName().toLower();
}

// The program's file name without its extension, which begins the name of each archive.
QString programBaseName()
{
    return QFileInfo(GetDirManager().ExeName()).completeBaseName();
}

// Reports of the zip workers go to the status bar as whole percentages.
BackupProgress progressTo(StatusProgress* status)
{
    // An empty function is a valid answer: the workers test OnProgress before they call it.
    if (!status)
        return {};
    // Holds the bare pointer, so the status bar must outlive the worker. Fractions are rounded to
    // the nearest whole, so 49.6 shows as 50.
    return [status](const QString&, double percent) { status->ShowProgress(int(std::lround(percent))); };
}

// Clears the status on every way out.
class StatusGuard
{
public:
    StatusGuard(StatusProgress* status, const QString& text) : status_(status)
    {
        if (status_)
            status_->ShowStatusText(text);
    }
    ~StatusGuard()
    {
        if (status_)
            status_->ClearStatus();
    }
    // A copy would clear the status a second time, perhaps while another job is showing its text.
    StatusGuard(const StatusGuard&) = delete;
    StatusGuard& operator=(const StatusGuard&) = delete;

private:
    StatusProgress* status_;
};

QString restoreTitle(bool all)
{
    return all ? QStringLiteral("Restore all companies") : QStringLiteral("Restore this company");
}

// Backups go away from the books they are meant to survive: to the folder
// the last backup went to, else among the user's documents.
QString proposedBackupFolder()
{
    // A remembered folder that is gone, such as one on a drive no longer attached, is passed over
    // rather than proposed.
    const QString last = GetApplicationSettings().Last_Backup_Folder;
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : UserDocumentsFolder();
}

QString startFolder(bool all)
{
    Q_UNUSED(all);
    return proposedBackupFolder();
}

// The company locks of the companies a restore writes over, held until the
// restore ends. A lock this run holds already (the open company's) counts
// as claimed.
class CompanyLockClaim
{
public:
    CompanyLockClaim() = default;
    ~CompanyLockClaim()
    {
        // Gives back only the locks this object took. Exceptions stop here, because one that left
        // a destructor would end the program, and the remaining locks should still be released.
        for (const int reference : taken_) {
            try {
                ReleaseLock(LockTypeCompanyFile, reference);
            } catch (const std::exception&) {
                // The system frees the byte when the program ends.
            }
        }
    }
    CompanyLockClaim(const CompanyLockClaim&) = delete;
    CompanyLockClaim& operator=(const CompanyLockClaim&) = delete;

    // False when another workstation has the company open.
    bool claim(int reference)
    {
        // Without a lock file in use there is nothing to claim, and the restore is allowed to go
        // on.
        if (!hasService<FileLocks>() || !GetFileLocks().file().isOpen())
            return true;
        // Such a lock is not added to taken_, so the destructor leaves it alone and the open
        // company stays locked after the restore.
        if (GetFileLocks().file().holds(LockOffset(LockTypeCompanyFile, reference)))
            return true;
        if (!TryToLock(LockTypeCompanyFile, reference))
            return false;
        taken_ << reference;
        return true;
    }

private:
    // References locked by claim itself, each released once by the destructor.
    QList<int> taken_;
};

// The lock reference of a company folder under the data root, by the rule
// the company list uses.
int folderLockReference(const QString& folder)
{
    TCompanyListItem probe;
    probe.Folder = folder;
    return probe.LockReference();
}

// Claims every company the restore writes over: the open company's folder
// for one company; every listed company and every company folder in the
// archive for all of them. Empty when all are claimed, else the name of the
// first one another workstation has open.
QString claimCompanies(CompanyLockClaim& claim, bool all, const QString& root, const QStringList& entryNames,
                       const QString& dataFileName)
{
    // All targets are gathered before the first lock is tried. The same company can appear twice,
    // once from the list and once from the archive; claim accepts a lock that is already held.
    struct Target
    {
        int reference;
        QString name;
    };
    QList<Target> targets;
    TCompanyListManager* companies = hasService<TCompanyListManager>() ? &GetCompanyListManager() : nullptr;
    // The name the user knows comes from the list; a company that exists only in the archive, or
    // has no name, is called by its folder.
    auto nameOf = [companies](int reference, const QString& folderName) {
        if (companies) {
            for (const auto& item : companies->List()) {
                if (item->LockReference() == reference && !item->CompanyName.isEmpty())
                    return QStringLiteral("The company \"%1\"").arg(item->CompanyName);
            }
        }
        return QStringLiteral("The company in folder %1").arg(folderName);
    };
    // For one company the folder being restored into decides, not the paths in the archive.
    if (!all) {
        const QString folderName = QDir(root).dirName();
        const int reference = folderLockReference(root);
        targets.append({reference, nameOf(reference, folderName)});
    } else {
        // Listed companies are claimed even when the archive does not hold them, since a restore
        // of all needs every workstation out of every company.
        if (companies) {
            for (const auto& item : companies->List())
                targets.append({item->LockReference(), nameOf(item->LockReference(), item->GetFolderName())});
        }
        for (const QString& entry : entryNames) {
            // A data file at the top of the archive belongs to no company folder, so there is no
            // reference to work out for it.
            if (!IsCompanyDataEntry(entry, dataFileName) || !entry.contains(QLatin1Char('/')))
                continue;
            const QString folderName = entry.section(QLatin1Char('/'), 0, 0);
            // root has to end with a slash here, as the folder name is joined straight onto it.
            const int reference = folderLockReference(root + folderName + QLatin1Char('/'));
            targets.append({reference, nameOf(reference, folderName)});
        }
    }
    // Stops at the first refusal. Locks taken up to then stay with claim and are released when the
    // caller lets it go.
    for (const Target& target : targets) {
        if (!claim.claim(target.reference))
            return target.name;
    }
    return {};
}

// "on 16/12/2026 at 10:15:00" or "today at ...", from the archive file.
QString archiveWhen(const QString& archive)
{
    // The time is that of the archive file itself, not of its entries. The text starts with a
    // space because it is joined onto the end of a question.
    const QDateTime modified = QFileInfo(archive).lastModified();
    const QLocale c = QLocale::c();
    const QString day = modified.date() == Today() ? QStringLiteral(" today")
                                                   : QStringLiteral(" on ") + c.toString(modified.date(), "dd/MM/yyyy");
    return day + QStringLiteral(" at ") + c.toString(modified.time(), "HH:mm:ss");
}

// What a restore of all companies brings back, for the message that ends
// it: each company by name and folder, then the other folders and files of
// the data root. Read from the staged files, before they are put in place.
QString RestoredCompaniesText(const QStringList& entryNames, const QString& dataFileName, const QString& staging)
{
    QStringList folders;
    QStringList companies;
    for (const QString& entry : entryNames) {
        // Only data files exactly one folder down are companies in a backup of all.
        if (!IsCompanyDataEntry(entry, dataFileName) || entry.count(u'/') != 1)
            continue;
        const QString folder = entry.section(u'/', 0, 0);
        QFile file(QDir(staging).filePath(entry));
        TCompanyListItem item;
        QString name;
        // A staged file that cannot be opened or whose header cannot be read still gets its line,
        // without a name; this text must not make the restore fail.
        if (file.open(QIODevice::ReadOnly) && file.seek(CompanyHeaderOffset) && item.LoadHeaderFromStream(&file))
            name = item.CompanyName.trimmed();
        folders << folder;
        companies << (name.isEmpty() ? QStringLiteral("A company without a name") : QStringLiteral("\"%1\"").arg(name)) +
                         QStringLiteral(" (folder %1)").arg(folder);
    }
    // Reduces the other entries to their first path part and names each once. With "A/books.dat",
    // "A/Docs/x" and "Letters/y", where the first is the data file, A is a company and only
    // Letters is listed here.
    QStringList others;
    for (const QString& entry : entryNames) {
        const QString top = entry.section(u'/', 0, 0);
        if (!top.isEmpty() && !IsRunTimeFile(entry) && !folders.contains(top) && !others.contains(top))
            others << top;
    }
    QString text = QStringLiteral("\r\rRestored:\r") + companies.join(u'\r');
    if (!others.isEmpty())
        text += QStringLiteral("\rand ") + others.join(QStringLiteral(", "));
    return text;
}

} // namespace

TBackupForm::TBackupForm(QWidget* parent) : TModalBaseForm(parent)
{
    setWindowTitle(QStringLiteral("Backup your database"));
    auto* layout = new QVBoxLayout(lcForm());
    label1_ = new QLabel(QStringLiteral("Your database will be saved as a Zip file in the specified backup folder."));
    label1_->setWordWrap(true);
    layout->addWidget(label1_);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Folder")));
    ceFolder_ = new QLineEdit;
    ceFolder_->setObjectName(QStringLiteral("ceFolder"));
    ceFolder_->setMaxLength(1024);
    ceFolder_->setMinimumWidth(360);
    row->addWidget(ceFolder_, 1);
    btnBrowse_ = new QToolButton;
    btnBrowse_->setText(QStringLiteral("..."));
    row->addWidget(btnBrowse_);
    layout->addLayout(row);
    connect(btnBrowse_, &QToolButton::clicked, this, &TBackupForm::btnBrowseClick);

    okButton()->setText(QStringLiteral("&Backup"));
    SizeToFit();
}

// Trimmed on each reading, so spaces around the path neither count as a folder nor get into the
// archive's name.
QString TBackupForm::Folder() const
{
    return ceFolder_->text().trimmed();
}

// Puts the trimmed text back into the field first, so that the user sees the path that will be
// used. With an empty folder the base method is not called, which keeps the dialog open under the
// hint.
void TBackupForm::OkClicked()
{
    ceFolder_->setText(Folder());
    if (Folder().isEmpty()) {
        msgHint()->ShowMsg(ceFolder_, QStringLiteral("Please choose a  backup folder"));
        return;
    }
    TModalBaseForm::OkClicked();
}

void TBackupForm::btnBrowseClick()
{
    QFileDialog dialog(this, QStringLiteral("Choose the backup folder."), Folder());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling leaves the folder already typed in as it was.
    if (ExecDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ceFolder_->setText(dialog.selectedFiles().constFirst());
}

// Returns an empty string when the user cancels; callers take that as the end of the restore and
// show no message.
QString ChooseBackupArchive(const QString& title, const QString& folder)
{
    QFileDialog dialog(nullptr, title, folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(GetDirManager().GetProductName() + QStringLiteral(" company backup files (*.zip)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Shows its own messages for success and failure and returns nothing. Cancelling either question
// ends it before anything is saved or written.
void BackupCompanies(bool all, const BackupEnvironment& env)
{
    TDirManager& dirs = GetDirManager();
    TApplicationSettings& settings = GetApplicationSettings();

    TBackupForm form;
    if (!all) {
        form.setWindowTitle(QStringLiteral("Backup this company"));
        form.Label1()->setText(QStringLiteral("Your company will be saved as a Zip file in the specified backup folder."));
    }
    form.ceFolder()->setText(proposedBackupFolder());
    if (form.Execute() != mrOk)
        return;
    const QString folder = form.Folder();

    try {
        if (!QDir(folder).exists()) {
            // Asked before mkpath, so a mistyped path does not silently create folders.
            if (!AskYesNoCustom(QStringLiteral("Create folder?"),
                                QStringLiteral("Folder ") + folder +
                                    QStringLiteral(" does not exist.\rDo you want to create it now?"),
                                QStringLiteral("Create Folder"), QStringLiteral("Cancel"), mrYes))
                return;
            if (!QDir().mkpath(folder))
                throw EBackupError(QStringLiteral("Cannot create the folder ") + folder, QStringLiteral("EInOutError"));
        }

        // A second backup on the same day gets a 1 after the date, so the earlier one is kept.
        const QString zipName = UniqueFileName(BackupArchiveName(folder, programBaseName(), Today()));
        // The backup reads the files on the disk, so changes still in memory have to be saved
        // first or they would be missing from it.
        if (env.saveFirst)
            env.saveFirst();

        {
            // The status bar tells of the work while it runs, not of its answer.
            StatusGuard status(env.status, all ? QStringLiteral("Backing up all companies")
                                               : QStringLiteral("Backing up this company"));
            TTlBackup backup;
            backup.ZipName = zipName;
            backup.OnProgress = progressTo(env.status);
            // All companies means the whole data root, so the data files sit one folder down in
            // the archive; one company means its own folder, with the data file at the top.
            // BackupKindOf tells the two apart by this at restore time.
            backup.RootDir = all ? dirs.DataRoot() : dirs.GetCompanyFolder(dirs.CurrentFolder());
            backup.Execute();
        }

        // Remembered only after a backup that worked, so a folder that failed is not proposed next
        // time.
        settings.Last_Backup_Folder = folder;
        ShowMessageWithImage(kBackupOkImage, QStringLiteral("Backup Completed OK"),
                             (all ? QStringLiteral("Your companies were saved to: \r\r")
                                  : QStringLiteral("Your company was saved to: \r\r")) +
                                 zipName,
                             QStringLiteral("Close"));
    } catch (const std::exception& e) {
        ShowMessageWithIcon(DialogIcon::Error, QStringLiteral("Backup Failed"),
                            QStringLiteral("The backup failed: \r\r") + QString::fromUtf8(e.what()),
                            QStringLiteral("Close"));
    }
}

// Returns true only when the restore was completed. When it returns false, filesTouched tells
// whether the files may have changed all the same.
bool RestoreBackup(bool all, const QString& archiveName, const BackupEnvironment& env, bool* filesTouched)
{
    // Set at the start, so each early return below reports untouched files.
    if (filesTouched)
        *filesTouched = false;
    TDirManager& dirs = GetDirManager();
    const QString title = restoreTitle(all);
    const QString product = dirs.GetProductName();

    QString archive = archiveName;
    if (archive.isEmpty())
        archive = ChooseBackupArchive(title, startFolder(all));
    if (archive.isEmpty())
        return false;

    // Optional, so that it can be ended before the closing message; on the other ways out its
    // destructor clears the status.
    std::optional<StatusGuard> status;
    status.emplace(env.status,
                   all ? QStringLiteral("Restoring all companies") : QStringLiteral("Restoring this company"));
    const QString root = all ? dirs.DataRoot() : dirs.GetCompanyFolder(dirs.CurrentFolder());
    // Declared outside the try block so that the handler can discard it. It is empty except
    // between a successful Stage and the start of Commit.
    QString staging;
    try {
        TTlRestore restore;
        restore.ZipName = archive;
        restore.OnProgress = progressTo(env.status);
        restore.RootDir = root;
        restore.DestDir = root;
        restore.DataFileName = dataFileEntryName();

        QStringList names;
        // Taken once from the archive; the kind, the locks and the closing text all work from this
        // same list.
        for (const BackupEntry& entry : restore.Entries())
            names << entry.name;
        int companies = 0;
        for (const QString& name : names)
            companies += IsCompanyDataEntry(name, restore.DataFileName) ? 1 : 0;
        const BackupKind kind = BackupKindOf(names, restore.DataFileName);

        if (companies == 0 || kind == BackupKind::NotABackup) {
            ShowWarning(title, QStringLiteral("The selected file does not appear to be a valid ") + product +
                                   QStringLiteral(" company backup file.\r\r") + archive);
            return false;
        }
        // A backup of all unpacked into one company's folder would put whole company folders
        // inside it.
        if (!all && kind == BackupKind::AllCompanies) {
            ShowWarning(title, QStringLiteral("The selected file appears to be a backup containing ALL your "
                                              "companies, but you chose to restore this company only.\r\r"
                                              "Please choose the correct option from the \"More Options\" "
                                              "menu."));
            return false;
        }
        // The reverse would put one company's files loose in the data root, where each company has
        // a folder of its own.
        if (all && kind == BackupKind::OneCompany) {
            ShowWarning(title, QStringLiteral("The selected file appears to be a backup containing only one "
                                              "company, but you chose to restore all companies.\r\r"
                                              "Please choose the correct option from the \"More Options\" "
                                              "menu."));
            return false;
        }

        // Lives to the end of the try block, so the locks are held through the question, the
        // staging and the commit. Claiming before the question spares the user a yes that could
        // not be carried out.
        CompanyLockClaim claim;
        const QString held = claimCompanies(claim, all, root, names, restore.DataFileName);
        if (!held.isEmpty()) {
            ShowWarning(title, all ? held + QStringLiteral(" is open on another workstation. All companies can be "
                                                          "restored only while no other workstation has a "
                                                          "company open.\r\rNothing has been restored.")
                                   : held + QStringLiteral(" is open on another workstation and cannot be "
                                                          "restored now.\r\rNothing has been restored."));
            return false;
        }

        const QString question =
            (all ? QStringLiteral("Are you sure you want to replace all your companies with the selected "
                                  "backup\rwhich was saved")
                 : QStringLiteral("Are you sure you want to replace your current company with the selected "
                                  "backup\rwhich was saved")) +
            archiveWhen(archive);
        // The last argument makes Cancel the default answer, as a restore replaces the present
        // books.
        if (!AskYesNoCustom(title, question, QStringLiteral("Restore"), QStringLiteral("Cancel"), mrNo))
            return false;

        // Everything is checked and unpacked beside the destination before a
        // single file of the companies is touched.
        staging = restore.Stage();

        // Set before Commit, not after it: from here on files may change, and a commit that fails
        // part of the way must also make the caller reload.
        if (filesTouched)
            *filesTouched = true;
        // The old documents go in the same swap as the restored files, so
        // they are deleted only once the new ones are in place.
        QStringList cleared = {
            dirs.GetOutboxFolder(),          dirs.GetExportFolder(),          dirs.GetDocumentsFolder(),
            dirs.GetInvoicesFolder(),        dirs.GetQuotesFolder(),          dirs.GetReceiptsFolder(),
            dirs.GetCreditNotesFolder(),     dirs.GetCreditNoteCopiesFolder(), dirs.GetInvoiceCopiesFolder(),
            dirs.GetInvoiceDraftsFolder(),   dirs.GetSupportFolder(),         dirs.GetReportsFolder(),
        };
        // Letters and templates are cleared only when all companies are restored; a restore of one
        // company leaves these folders alone.
        if (all)
            cleared << dirs.GetLettersFolder() << dirs.GetTemplatesFolder();
        // Has to be built before Commit, which moves the staged files this reads the names from.
        const QString restoredText = all ? RestoredCompaniesText(names, restore.DataFileName, staging) : QString();
        const QString stagingUsed = staging;
        staging.clear(); // the commit discards it or leaves it for the next start
        // The archive itself is passed as the file to keep, because the user may have stored it in
        // one of the folders that are about to be cleared.
        restore.Commit(stagingUsed, cleared, archive);
        QFile::remove(dirs.GetTildeDataFileName());

        // Ends the status text before the message opens, so the status bar does not claim that
        // work is still going on.
        status.reset();
        ShowInformation(title, QStringLiteral("The company restore was successful.") + restoredText);
        return true;
    } catch (const std::exception& e) {
        // Does nothing when staging is empty. That covers a failure inside Stage, which removes
        // its own folder, and one inside Commit, which decides about the folder itself.
        TTlRestore::Discard(staging);
        status.reset();
        ShowError(title, QStringLiteral("The company restore failed: \r") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Runs in three steps: find out whose backup it is, restore the files, then bring the program in
// line with them. Every return before RestoreBackup leaves both the files and the company list
// unchanged.
void RestoreFromBackup(bool all, const BackupEnvironment& env)
{
    TCompanyListManager& companies = GetCompanyListManager();
    const QString archive = ChooseBackupArchive(QString(), startFolder(all));
    if (archive.isEmpty())
        return;

    if (!QFileInfo::exists(archive)) {
        ShowWarning(QString(),
                    QStringLiteral("Backup file for %1 could not be extracted into a temporary folder.").arg(archive));
        return;
    }
    QByteArray probe;
    // Only the answer counts here; the bytes read are not used again.
    if (!ReadCompanyHeader(probe, archive)) {
        ShowWarning(QString(), QStringLiteral("The file %1 is not a valid backup file.").arg(archive));
        return;
    }

    const QString openKey = companies.CurrentGUID();
    // The company to open afterwards. It changes to the backup's key when the user agrees to take
    // in another company.
    QString reopenKey = openKey;
    // A backup of another company takes over the open company's place, but
    // only once its files are there: until then the list keeps the open
    // company's key and name, which its saves write into its data file.
    QString adoptedKey;
    QString adoptedName;
    const QString entryName = dataFileEntryName();

    try {
        // Whose backup it is can only be asked when there is exactly one data file. With none or
        // several this part is passed over and RestoreBackup judges the archive.
        if (CountCompaniesInBackup(archive, entryName) == 1) {
            TTlRestore restore;
            restore.ZipName = archive;
            QString dataEntry;
            for (const BackupEntry& entry : restore.Entries()) {
                if (IsCompanyDataEntry(entry.name, entryName))
                    dataEntry = entry.name;
            }
            QByteArray bytes;
            try {
                // Unpacks into memory under the default entry limit, since neither Limits nor
                // DestDir is set on this object.
                bytes = restore.ExtractToStream(dataEntry);
            } catch (const EBackupError& e) {
                // A size refusal says why; any other failure is the plain load error.
                if (e.kind() == QStringLiteral("ETooLarge"))
                    throw;
                throw std::runtime_error(QStringLiteral("Error loading %1").arg(dataEntry).toStdString());
            } catch (const std::exception&) {
                throw std::runtime_error(QStringLiteral("Error loading %1").arg(dataEntry).toStdString());
            }
            // Has to come before the version is read below: it guarantees at least 12 bytes, a
            // known version and a matching CRC.
            CheckCompanyDataBytes(bytes, dataEntry);

            // Starts as the open company's key, so an old backup that holds no key passes the
            // comparison below and only the warning remains.
            QString backupKey = openKey;
            QString backupName;
            const qint32 version = qFromLittleEndian<qint32>(bytes.constData() + 4);
            if (version > kLastVersionWithoutBlock) {
                QBuffer block(&bytes);
                block.open(QIODevice::ReadOnly);
                block.seek(CompanyHeaderOffset);
                TCompanyListItem backupItem;
                if (!backupItem.LoadHeaderFromStream(&block))
                    throw std::runtime_error(QStringLiteral("Error loading %1").arg(dataEntry).toStdString());
                backupKey = backupItem.GUID;
                backupName = backupItem.CompanyName;
            } else {
                ShowWarning(QString(), QStringLiteral("Warning: this is an old backup, you will need to ensure that "
                                                      "you are restoring to the same company it was made from"));
            }

            // Two known keys that differ mean another company. If either is empty there is nothing
            // to compare, and the restore goes on without the question.
            if (!backupKey.isEmpty() && !openKey.isEmpty() && backupKey != openKey) {
                const TCompanyListItem* open = companies.FindByGUID(openKey);
                const QString openName = open ? open->CompanyName : QString();
                if (!AskYesNoWarning(QStringLiteral("Warning"),
                                     QStringLiteral("The backup company ID does not match the current company ID. "
                                                    "\n\nBackup company: %1\nCurrent company: %2\n\n"
                                                    "Do you want to continue the restore?")
                                         .arg(backupName, openName),
                                     mrYes))
                    return;
                // If the backup's company is already in the list under its own key, restoring it
                // here would leave two entries with one key.
                if (companies.FindByGUID(backupKey)) {
                    ShowWarning(QString(), QStringLiteral("The backup company already exists and cannot be "
                                                          "restored to a different company."));
                    return;
                }
                const TCompanyListItem* sameName = companies.FindByName(backupName);
                // The open company may share the name, as its entry is the one being replaced; a
                // third company with that name stops the restore.
                if (sameName && sameName != open) {
                    ShowWarning(QString(), QStringLiteral("The backup company name already exists and cannot "
                                                          "be restored to a different company."));
                    return;
                }
                // Only noted here. The list is changed after the files are in place, so a restore
                // that is refused or cancelled leaves the open company as it was.
                adoptedKey = backupKey;
                adoptedName = backupName;
                reopenKey = backupKey;
            }
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }

    bool touched = false;
    const bool restored = RestoreBackup(all, archive, env, &touched);
    // Nothing on the disk has changed, so the company in memory is still current and work simply
    // goes on, with saving on close untouched.
    if (!restored && !touched)
        return;
    // Looks the entry up again under the old key and gives it the new key and name, before the
    // rescan and before the company is selected by reopenKey.
    if (restored && !adoptedKey.isEmpty()) {
        if (TCompanyListItem* open = companies.FindByGUID(openKey)) {
            open->GUID = adoptedKey;
            open->CompanyName = adoptedName;
        }
    }

    // The company in memory is now older than the files: it must never be
    // written over them, also when the restore stopped half-way. The final
    // save stays off until the company is read again from the disk, and comes
    // back on once it is, so work done after the restore is saved on exit as
    // usual.
    if (env.setSaveOnClose)
        env.setSaveOnClose(false);
    if (!env.company)
        return;
    env.company->RescanCompanies();
    // A restore that stopped half-way may have left the open company's own
    // data file in its folder.
    if (!restored && !companies.FindByGUID(reopenKey) && companies.FindByGUID(openKey))
        reopenKey = openKey;
    // Selects the company that LoadCompany then reads, so the order of the two matters.
    env.company->SetCurrentCompany(reopenKey);
    QString failure;
    try {
        // A failure can arrive as returned text or as an exception; both end up in the same string
        // so that one test below covers them.
        failure = env.company->LoadCompany();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Opening a company may save it, and that save's progress report has no
    // status text of its own to end it.
    if (env.status)
        env.status->ClearStatus();
    // Without a loaded company the program cannot go on. It ends with saving on close still off,
    // so the old state in memory is not written over the restored files. A user who chose to quit
    // gets no error message.
    if (!failure.isEmpty() || env.company->QuitChosen()) {
        if (!failure.isEmpty())
            ShowErrorMessage(failure);
        if (env.terminate)
            env.terminate();
        return;
    }
    // Reached only after a successful load, when memory and disk agree again.
    if (env.setSaveOnClose)
        env.setSaveOnClose(true);
    // Called last, so whoever is told finds the company loaded and saving switched on again.
    if (env.companyReloaded)
        env.companyReloaded();
}

} // namespace qm
