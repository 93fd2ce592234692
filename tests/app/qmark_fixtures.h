#pragma once

// A main window over a system object without files: test screens registered
// under real names, a company side that counts its saves, scripted answers
// and a registry of its own.

#include "frame/busy_scope.h"
#include "frame/child_form.h"
#include "frame/child_pages.h"
#include "frame/common_data.h"
#include "app/main_window.h"
#include "frame/messages.h"
#include "frame/screen_registry.h"
#include "frame/scripted_responder.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/ini_file_settings.h"
#include "store/tollis_system.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace qm::test {

struct Got
{
    int number;
    quint32 wParam;
};

// A tabbed screen that writes down what reaches it.
class RecordingScreen : public TRzChildForm
{
public:
    using TRzChildForm::TRzChildForm;
    bool unsaved = false;
    QList<Got> got;
    bool HasUnsavedData() const override { return unsaved; }

protected:
    bool HandleMessage(ProgramMessage& m) override
    {
        got.append({m.number(), m.wParam()});
        return TRzChildForm::HandleMessage(m);
    }
};

// The company side without files: saves are counted, with how deeply they nest.
class FakeCompany : public CompanyAccess
{
public:
    TTollisSystem system;
    QStringList events;
    QString loadFailure;
    int saves = 0;
    int depth = 0;
    int maxDepth = 0;
    // Runs once, inside the next save.
    std::function<void()> duringSave;

    TTollisSystem& System() override { return system; }
    void RescanCompanies() override { events << QStringLiteral("rescan"); }
    void SetCurrentCompany(const QString& guid) override { events << QStringLiteral("current ") + guid; }
    QString LoadCompany() override
    {
        events << QStringLiteral("load");
        return loadFailure;
    }
    void SaveCurrentCompany() override
    {
        ++saves;
        maxDepth = std::max(maxDepth, ++depth);
        if (auto f = std::exchange(duringSave, {}))
            f();
        --depth;
    }
};

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

inline const QStringList& allScreenNames()
{
    static const QStringList names{
        QStringLiteral("CustomerForm"),     QStringLiteral("InvoiceListForm"),    QStringLiteral("InvoiceEntryForm"),
        QStringLiteral("ListReceiptsForm"), QStringLiteral("ReceiptEntryForm"),   QStringLiteral("QuoteListForm"),
        QStringLiteral("QuoteEntryForm"),   QStringLiteral("ListCreditNotesForm"), QStringLiteral("CreditNoteEntryForm"),
        QStringLiteral("LetterWritingForm"), QStringLiteral("ItemForm"),          QStringLiteral("TaxForm"),
        QStringLiteral("PaymentTermsForm")};
    return names;
}

struct WindowFixture
{
    QTemporaryDir dir;
    RegistryFolders folders{dir.filePath(QStringLiteral("etc")), dir.filePath(QStringLiteral("home"))};
    ServiceInstall<RegistryFolders> registryInstall{folders};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    TApplicationSettings appSettings;
    ServiceInstall<TApplicationSettings> appSettingsInstall{appSettings};
    TIniFileSettings iniSettings;
    ServiceInstall<TIniFileSettings> iniSettingsInstall{iniSettings};
    BusyGate gate;
    ServiceInstall<BusyGate> gateInstall{gate};
    FakeCompany company;
    ServiceInstall<CompanyAccess> companyInstall{company};
    std::unique_ptr<TdmCommon> common;
    std::unique_ptr<ServiceInstall<TdmCommon>> commonInstall;
    ScreenRegistry screens;
    std::unique_ptr<TMainForm> window;

    // Registers the named screens (all thirteen when none are named) and
    // makes the window.
    explicit WindowFixture(QStringList names = {})
    {
        RegisterProgramMessages();
        company.system.Company().Company_Name.setText(QStringLiteral("Acme Pty Ltd"));
        common = std::make_unique<TdmCommon>(company);
        commonInstall = std::make_unique<ServiceInstall<TdmCommon>>(*common);
        for (const QString& name : names.isEmpty() ? allScreenNames() : names)
            screens.Register(name, [](QWidget* parent) -> TRzChildForm* { return new RecordingScreen(parent); });
        window = std::make_unique<TMainForm>(company, *common, gate, screens);
    }
    ~WindowFixture()
    {
        window.reset();
        settle();
    }

    // The named screen, built now when its page was never shown.
    RecordingScreen* screen(const QString& name) const
    {
        return static_cast<RecordingScreen*>(window->pcMain()->BuildChildForm(name));
    }
    QString activeScreen() const { return window->pcMain()->sheetName(window->pcMain()->activeSheet()); }
};

} // namespace qm::test
