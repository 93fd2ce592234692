#include "app/backup_actions.h"
#include "app/company_admin.h"
#include "app/main_window.h"
#include "app/report_tasks.h"
#include "app/startup.h"
#include "frame/common_data.h"
#include "frame/report_launchers.h"
#include "frame/screen_registry.h"
#include "masterdata/master_data_setup.h"
#include "output/letter_writing_form.h"
#include "output/reports.h"
#include "output/templates.h"
#include "platform/fax_transport.h"
#include "platform/mail_client.h"
#include "platform/printers.h"
#include "platform/service.h"
#include "sales/receipt_screens.h"
#include "sales/sales_screens.h"
#include "settings/company_list.h"
#include "settings/dir_manager.h"
#include "store/tollis_system.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));

    // Whether faxes can be sent, and how, is settled once for the whole run.
    const std::unique_ptr<qm::FaxTransport> fax =
        qm::MakeFaxTransport([] { return qm::GetDirManager().GetOutboxFolder(); });
    const qm::ServiceInstall<qm::FaxTransport> faxInstall(*fax);
    // The desktop's printers and mail program, and the report launchers the
    // screens start.
    qm::SystemPrinters printers;
    const qm::ServiceInstall<qm::Printers> printersInstall(printers);
    qm::XdgMailClient mail;
    const qm::ServiceInstall<qm::MailClient> mailInstall(mail);
    qm::OutputReports reports;
    const qm::ServiceInstall<qm::ReportLaunchers> reportsInstall(reports);
    qm::MasterDataReports masterDataReports;
    const qm::ServiceInstall<qm::MasterDataOutput> masterDataReportsInstall(masterDataReports);
    // The merge context every document output shares.
    qm::TTemplates templates;
    qm::ServiceInstall<qm::TTemplates> useTemplates(templates);
    qm::LetterScreenLauncher letters;
    const qm::ServiceInstall<qm::LetterLauncher> lettersInstall(letters);

    qm::StartupOptions options;
    options.exePath = QCoreApplication::applicationFilePath();
    options.arguments = QCoreApplication::arguments();
    // Each part of the program puts its screens and tasks in place here. The
    // master-data entry points stay installed until the session has ended.
    qm::MasterDataSetup masterData;
    const qm::ScreenRegistry* screens = nullptr;
    options.registerScreens = [&screens](qm::ScreenRegistry& registry) {
        qm::RegisterMasterDataScreens(registry);
        qm::RegisterReceiptScreens(registry);
        qm::RegisterSalesScreens(registry);
        qm::RegisterLetterScreens(registry);
        screens = &registry;
    };
    options.registerTasks = [&masterData, &screens](qm::TMainForm& window) {
        qm::InstallCompanyAdministration(window, qm::GetCommonData(), qm::TollisSystem(), qm::GetCompanyListManager(),
                                         qm::GetDirManager());
        qm::RegisterBackupActions(window, qm::GetCompanyAccess());
        masterData.Install(&window, *screens, qm::TollisSystem());
        qm::InstallVoidEntry(&window);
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
