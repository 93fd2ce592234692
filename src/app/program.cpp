#include "app/program.h"

#include "app/backup_actions.h"
#include "app/company_admin.h"
#include "app/import_tasks.h"
#include "app/main_window.h"
#include "app/output_tasks.h"
#include "app/report_tasks.h"
#include "frame/common_data.h"
#include "frame/document_output.h"
#include "frame/label_envelope_launchers.h"
#include "frame/report_launchers.h"
#include "frame/screen_registry.h"
#include "frame/shared_dialogs.h"
#include "frame/statement_launcher.h"
#include "masterdata/csv_import.h"
#include "masterdata/master_data_setup.h"
#include "output/viewer/document_viewer.h"
#include "output/labels/envelope_settings.h"
#include "output/labels/label_envelope_output.h"
#include "output/letters/letter_writing_form.h"
#include "output/reports/reports.h"
#include "output/viewer/statements.h"
#include "output/templates/style_templates.h"
#include "output/templates/templates.h"
#include "platform/fax_transport.h"
#include "platform/mail_client.h"
#include "platform/printers.h"
#include "platform/service.h"
#include "sales/receipt_screens.h"
#include "sales/sales_output_hooks.h"
#include "sales/sales_screens.h"
#include "settings/company_list.h"
#include "settings/dir_manager.h"
#include "store/tollis_system.h"

namespace qm {

struct ProgramParts::Parts
{
    // Whether faxes can be sent, and how, is settled once for the whole run.
    std::unique_ptr<FaxTransport> fax = MakeFaxTransport([] { return GetDirManager().GetOutboxFolder(); });
    ServiceInstall<FaxTransport> faxInstall{*fax};
    // The desktop's printers and mail program.
    SystemPrinters printers;
    ServiceInstall<Printers> printersInstall{printers};
    XdgMailClient mail;
    ServiceInstall<MailClient> mailInstall{mail};
    // The reports the screens and the menus start.
    OutputReports reports;
    ServiceInstall<ReportLaunchers> reportsInstall{reports};
    // The items screen's labels go with its reports (see the constructor).
    OutputItemLabels itemLabels;
    MasterDataReports masterDataReports;
    ServiceInstall<MasterDataOutput> masterDataReportsInstall{masterDataReports};
    // Labels, envelopes and statements; the envelope settings are read from
    // the application INI when first used.
    OutputLabelsEnvelopes labels;
    ServiceInstall<LabelEnvelopeLaunchers> labelsInstall{labels};
    TEnvelopeSettings envelopeSettings;
    ServiceInstall<TEnvelopeSettings> envelopeSettingsInstall{envelopeSettings};
    OutputStatements statements;
    ServiceInstall<StatementLauncher> statementsInstall{statements};
    // The merge context every document output shares.
    TTemplates templates;
    ServiceInstall<TTemplates> templatesInstall{templates};
    // The document viewer every screen prints, e-mails and faxes through.
    ViewerDocumentOutput documentOutput;
    ServiceInstall<DocumentOutput> documentOutputInstall{documentOutput};
    // Letters for the customers another screen has chosen.
    LetterScreenLauncher letters;
    ServiceInstall<LetterLauncher> lettersInstall{letters};
    // The master-data entry points stay installed until the session has ended.
    MasterDataSetup masterData;
    const ScreenRegistry* screens = nullptr;
};

ProgramParts::ProgramParts() : parts_(std::make_unique<Parts>())
{
    parts_->masterDataReports.SetLabels(&parts_->itemLabels);
    // The receipt screen offers "Print Receipt" only with a viewer to print
    // through, and it asks for it when it is created, so the hook is in place
    // before any screen exists.
    GetSalesOutputHooks().viewReceipt = [](QWidget* parent, Receipt_Header_Rec& receipt) {
        ShowDocumentOrTell(parent, OutputRecord(&receipt), QStringLiteral("receipt"), true);
    };
    SetStyleProblemNotice(&ShowErrorMessage);
}

ProgramParts::~ProgramParts()
{
    GetSalesOutputHooks().viewReceipt = nullptr;
    SetStyleProblemNotice(nullptr);
}

void ProgramParts::Fill(StartupOptions& options)
{
    Parts& p = *parts_;
    options.registerScreens = [&p](ScreenRegistry& registry) {
        RegisterMasterDataScreens(registry);
        RegisterReceiptScreens(registry);
        RegisterSalesScreens(registry);
        RegisterLetterScreens(registry);
        p.screens = &registry;
    };
    options.registerTasks = [&p](TMainForm& window) {
        InstallCompanyAdministration(window, GetCommonData(), TollisSystem(), GetCompanyListManager(),
                                     GetDirManager());
        RegisterBackupActions(window, GetCompanyAccess());
        p.masterData.Install(&window, *p.screens, TollisSystem());
        InstallVoidEntry(&window);
        RegisterReportTasks(window);
        RegisterImportTasks(window, [&window](int type) { return RunCSVImport(type, TollisSystem(), &window); });
        RegisterOutputTasks(window, GetCompanyAccess());
    };
}

} // namespace qm
