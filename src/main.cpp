#include "app/backup_actions.h"
#include "frame/common_data.h"
#include "app/company_admin.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "frame/screen_registry.h"
#include "masterdata/master_data_setup.h"
#include "settings/company_list.h"
#include "settings/dir_manager.h"
#include "store/tollis_system.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));

    qm::StartupOptions options;
    options.exePath = QCoreApplication::applicationFilePath();
    options.arguments = QCoreApplication::arguments();
    // Each part of the program puts its screens and tasks in place here. The
    // master-data entry points stay installed until the session has ended.
    qm::MasterDataSetup masterData;
    const qm::ScreenRegistry* screens = nullptr;
    options.registerScreens = [&screens](qm::ScreenRegistry& registry) {
        qm::RegisterMasterDataScreens(registry);
        screens = &registry;
    };
    options.registerTasks = [&masterData, &screens](qm::TMainForm& window) {
        qm::InstallCompanyAdministration(window, qm::GetCommonData(), qm::TollisSystem(), qm::GetCompanyListManager(),
                                         qm::GetDirManager());
        qm::RegisterBackupActions(window, qm::GetCompanyAccess());
        masterData.Install(&window, *screens, qm::TollisSystem());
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
