#include "app/backup_actions.h"
#include "app/company_admin.h"
#include "app/report_tasks.h"
#include "app/startup.h"
#include "frame/common_data.h"
#include "frame/report_launchers.h"
#include "output/reports.h"
#include "platform/mail_client.h"
#include "platform/printers.h"
#include "platform/service.h"
#include "settings/company_list.h"
#include "settings/dir_manager.h"
#include "store/tollis_system.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));

    // The desktop's printers and mail program, and the report launchers the
    // screens start.
    qm::SystemPrinters printers;
    qm::ServiceInstall<qm::Printers> printersInstall(printers);
    qm::XdgMailClient mail;
    qm::ServiceInstall<qm::MailClient> mailInstall(mail);
    qm::OutputReports reports;
    qm::ServiceInstall<qm::ReportLaunchers> reportsInstall(reports);

    qm::StartupOptions options;
    options.exePath = QCoreApplication::applicationFilePath();
    options.arguments = QCoreApplication::arguments();
    // Each part of the program puts its screens and tasks in place here.
    options.registerTasks = [](qm::TMainForm& window) {
        qm::InstallCompanyAdministration(window, qm::GetCommonData(), qm::TollisSystem(), qm::GetCompanyListManager(),
                                         qm::GetDirManager());
        qm::RegisterBackupActions(window, qm::GetCompanyAccess());
        qm::RegisterReportTasks(window);
    };

    int result = 0;
    {
        qm::QmarkSession session(std::move(options));
        if (session.Start() != qm::QmarkSession::Outcome::Running)
            return session.ExitCode();
        result = app.exec();
        session.Shutdown();
    }
    return result;
}
