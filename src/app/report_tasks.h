#pragma once

namespace qm {

class TMainForm;

// The Reports menu of the main window: each report action starts its
// launcher through the installed ReportLaunchers (frame/report_launchers.h).
void RegisterReportTasks(TMainForm& window);

} // namespace qm
