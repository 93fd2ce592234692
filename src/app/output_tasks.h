#pragma once

namespace qm {

class CompanyAccess;
class TMainForm;

// The main window's envelope set-up ("Envelope Printing") and statement run
// ("Print Statements"), through the installed label and envelope launchers
// and statement launcher. An action whose launcher is not installed, or a
// statement launcher that says statements are not available, is left
// unregistered, so the menu offers nothing that does nothing.
void RegisterOutputTasks(TMainForm& window, CompanyAccess& company);

} // namespace qm
