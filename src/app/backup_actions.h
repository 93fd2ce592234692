#pragma once

namespace qm {

class CompanyAccess;
class TMainForm;

// Puts backup, restore and the update check into the main window's menus.
void RegisterBackupActions(TMainForm& window, CompanyAccess& company);

// The backup of the current company, as its menu action runs it.
void BackupCurrentCompany(TMainForm& window, CompanyAccess& company);

} // namespace qm
