#pragma once

namespace qm {

class CompanyAccess;
class TMainForm;

// The main window's envelope set-up ("Envelope Printing") and statement run
// ("Print Statements"), through the installed label and envelope launchers
// and statement launcher. An action whose launcher is not installed, or a
// statement run that cannot show its statements yet, is left unregistered,
// so the menu offers nothing that does nothing.
void RegisterOutputTasks(TMainForm& window, CompanyAccess& company);

} // namespace qm
