#pragma once

// The small company of masterdata_company.h with the master-data entry points
// installed, scripted answers for every question and dialog, and the screens
// on pages of their own under a window that counts the saves they ask for.

#include "common/qt_print.h"
#include "frame/child_pages.h"
#include "frame/messages.h"
#include "frame/scripted_responder.h"
#include "frame/screen_registry.h"
#include "masterdata/master_data_setup.h"
#include "masterdata_company.h"
#include "platform/service.h"

#include <QCoreApplication>
#include <QDialog>
#include <QWidget>

#include <functional>

namespace qm::test {

// Stands in for the main window: counts the saves the screens post.
class SaveCounter : public QWidget
{
public:
    int saves = 0;

protected:
    bool event(QEvent* e) override
    {
        if (int(e->type()) == int(WM_SAVE_DATA)) {
            ++saves;
            return true;
        }
        return QWidget::event(e);
    }
};

inline void settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

struct MasterData : MasterDataCompany
{
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    MasterDataDialogs dialogs;
    ServiceInstall<MasterDataEntry> entryInstall{dialogs};
    ScreenRegistry registry;
    SaveCounter window;
    TChildPages* pages = nullptr;

    explicit MasterData(quint8 country = CountryAustralia, const char* name = "Harbour Tools Pty Ltd")
        : MasterDataCompany(country, name)
    {
        RegisterProgramMessages();
        RegisterMasterDataScreens(registry);
        window.resize(1000, 640);
    }
    ~MasterData()
    {
        delete pages;
        settle();
    }

    // The screen registered under the name, on its own page, shown as the
    // main window shows it.
    template <class Screen>
    Screen* show(const char* name)
    {
        if (!pages) {
            pages = new TChildPages(registry, &system, &window);
            pages->resize(window.size());
        }
        const QString screen = QLatin1String(name);
        if (!pages->FindChildSheet(screen))
            pages->CreateChildForm(screen, screen);
        window.show();
        auto* shown = qobject_cast<Screen*>(pages->ShowChildForm(screen));
        settle();
        return shown;
    }

    // The next dialog is answered by f, which gets the dialog as its class.
    template <class Dialog>
    void onDialog(std::function<int(Dialog&)> f)
    {
        answers.pushDialog([f](QDialog& d) { return f(dynamic_cast<Dialog&>(d)); });
    }
};

} // namespace qm::test
