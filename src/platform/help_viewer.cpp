#include "platform/help_viewer.h"

#include "platform/program_run.h"

#include <QFileInfo>

namespace qm {

bool DesktopHelpViewer::showHelp(const QString& helpFile)
{
    if (!QFileInfo(helpFile).isFile())
        return false;
    // xdg-open starts whether or not anything can show the file, and says so
    // only through its exit status; a viewer it hands over to and that is
    // still open after the wait has shown the guide.
    const ProgramRun run = RunProgram(QStringLiteral("xdg-open"), {QFileInfo(helpFile).absoluteFilePath()}, 10000,
                                      OnTimeOut::LeaveRunning);
    return run.outcome == ProgramRun::Outcome::Running
           || (run.outcome == ProgramRun::Outcome::Finished && run.exitCode == 0);
}

} // namespace qm
