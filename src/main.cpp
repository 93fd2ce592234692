#include "app/backup_actions.h"
#include "frame/common_data.h"
#include "app/company_admin.h"
#include "app/startup.h"
#include "output/templates.h"
#include "platform/service.h"
#include "sales/sales_screens.h"
#include "settings/company_list.h"
#include "settings/dir_manager.h"
#include "store/tollis_system.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));

    // The merge context every document output shares.
    qm::TTemplates templates;
    qm::ServiceInstall<qm::TTemplates> useTemplates(templates);

    qm::StartupOptions options;
    options.exePath = QCoreApplication::applicationFilePath();
    options.arguments = QCoreApplication::arguments();
    // Each part of the program puts its screens and tasks in place here.
    options.registerScreens = [](qm::ScreenRegistry& screens) { qm::RegisterSalesScreens(screens); };
    options.registerTasks = [](qm::TMainForm& window) {
        qm::InstallCompanyAdministration(window, qm::GetCommonData(), qm::TollisSystem(), qm::GetCompanyListManager(),
                                         qm::GetDirManager());
        qm::RegisterBackupActions(window, qm::GetCompanyAccess());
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
