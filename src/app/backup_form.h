#pragma once

#include "frame/modal_base_form.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace qm {

class CompanyAccess;
class StatusProgress;

// The backup dialog: where the archive goes.
class TBackupForm : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TBackupForm(QWidget* parent = nullptr);

    QLabel* Label1() const { return label1_; }
    QLineEdit* ceFolder() const { return ceFolder_; }
    QToolButton* btnBrowse() const { return btnBrowse_; }
    QString Folder() const;

protected:
    void OkClicked() override;

private:
    void btnBrowseClick();

    QLabel* label1_;
    QLineEdit* ceFolder_;
    QToolButton* btnBrowse_;
};

// What backup and restore need from the main window.
struct BackupEnvironment
{
    StatusProgress* status = nullptr; // may be null (no progress shown)
    // Posts WM_SAVE_DATA and lets it run, so the open company is on the disk
    // before it is zipped.
    std::function<void()> saveFirst;
    // The front end of a restore: the open company is reloaded from the
    // restored files.
    CompanyAccess* company = nullptr;
    // Switches the final save on closing on or off.
    std::function<void(bool)> setSaveOnClose;
    // Posts WM_COMPANY_RELOADED to the main window.
    std::function<void()> companyReloaded;
    // Tells the program to end (a restored company that cannot be loaded).
    std::function<void()> terminate;
};

void BackupCompanies(bool all, const BackupEnvironment& env);
// True when files were restored. An empty archive name asks for one.
// filesTouched (when given) is set once the company files begin to change:
// a restore that fails after that point has left files the company in memory
// no longer matches.
//
// The companies restored over are held (their company locks) from the check
// to the end: a company another workstation has open is never restored over,
// and none can be opened elsewhere while its files are replaced.
bool RestoreBackup(bool all, const QString& archive, const BackupEnvironment& env, bool* filesTouched = nullptr);
// The "Restore" menu items: checks a one-company archive against the open
// company before anything is replaced, restores, and reloads the company.
// Nothing changes (list, open company, files) until the user has answered
// every question; once files have changed the company in memory is never
// saved again, it is read anew from the disk.
void RestoreFromBackup(bool all, const BackupEnvironment& env);

// The open dialog for a backup archive; empty when nothing was chosen.
QString ChooseBackupArchive(const QString& title, const QString& folder);

} // namespace qm
