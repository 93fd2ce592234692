#include "app/output_tasks.h"

#include "app/backup_actions.h"
#include "app/main_window.h"
#include "frame/common_data.h"
#include "frame/label_envelope_launchers.h"
#include "frame/statement_launcher.h"

namespace qm {

void RegisterOutputTasks(TMainForm& window, CompanyAccess& company)
{
    if (hasService<LabelEnvelopeLaunchers>())
        window.RegisterAction(QStringLiteral("tbiSetupEnvelopes"),
                              [] { GetLabelEnvelopeLaunchers().SetupEnvelopePrinting(); });
    if (hasService<StatementLauncher>() && GetStatementLauncher().StatementsAvailable())
        window.RegisterAction(QStringLiteral("PrintStatements1"), [&window, &company] {
            StatementRunRequest request;
            request.parent = &window;
            request.backupCompany = [&window, &company] { BackupCurrentCompany(window, company); };
            // Written at once: the window's own save waits for the end of
            // the run, and the run shows nothing that is not on disk.
            request.saveCompany = [&company] { company.SaveCurrentCompany(); };
            GetStatementLauncher().PrintStatements(request);
        });
}

} // namespace qm
