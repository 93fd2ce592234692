#pragma once

// A small company in memory with the master-data entry points installed,
// scripted answers for every question and dialog, and the screens on pages
// of their own under a window that counts the saves they ask for.

#include "common/qt_print.h"
#include "common/test_support.h"
#include "frame/child_pages.h"
#include "frame/messages.h"
#include "frame/scripted_responder.h"
#include "frame/screen_registry.h"
#include "masterdata/master_data_setup.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "store/country_defaults.h"
#include "store/tollis_system.h"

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

struct MasterData
{
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    TApplicationSettings settings;
    ServiceInstall<TApplicationSettings> settingsInstall{settings};
    TTollisSystem system;
    ServiceInstall<TTollisSystem> systemInstall{system};
    MasterDataDialogs dialogs;
    ServiceInstall<MasterDataEntry> entryInstall{dialogs};
    ScreenRegistry registry;
    SaveCounter window;
    TChildPages* pages = nullptr;

    explicit MasterData(quint8 country = CountryAustralia, const char* name = "Harbour Tools Pty Ltd")
    {
        RegisterProgramMessages();
        RegisterMasterDataScreens(registry);
        Company_Rec& c = system.Company();
        c.Company_Name.setText(QLatin1String(name));
        c.Country = country;
        c.Current_Processing_Date = d(15, 3, 2024);
        c.Preferred_Aging_Period = 2;
        c.Default_GST_Code.setText(QStringLiteral("G"));
        window.resize(1000, 640);
    }
    ~MasterData()
    {
        delete pages;
        settle();
    }

    Tax_Rec* addTax(const char* code, const char* description, Money rate)
    {
        auto t = New_Tax_Rec();
        t->Code.setText(QLatin1String(code));
        t->Description.setText(QLatin1String(description));
        t->Rate = rate;
        Tax_Rec* raw = t.get();
        system.TaxCategories().Add(std::move(t));
        return raw;
    }

    Item_Rec* addItem(const char* code, const char* description, Money price, qint32 tax = 0)
    {
        auto i = New_Item_Rec();
        i->Code.setText(QLatin1String(code));
        i->Description = QByteArray(description);
        i->Unit_Price = price;
        i->Is_Taxable = tax > 0;
        i->Tax_Category = tax;
        Item_Rec* raw = i.get();
        system.Items().Add(std::move(i));
        return raw;
    }

    Payment_Terms_Rec* addTerms(const char* code, const char* description, quint8 type, qint32 dueDay)
    {
        auto t = New_Payment_Terms_Rec();
        t->Code.setText(QLatin1String(code));
        t->Description.setText(QLatin1String(description));
        t->Type = type;
        t->Due_Day = dueDay;
        Payment_Terms_Rec* raw = t.get();
        system.PaymentTerms().Add(std::move(t));
        return raw;
    }

    TCustomer* addCustomer(const char* code, const char* name)
    {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.setText(QLatin1String(code));
        c->Rec.Name.setText(QLatin1String(name));
        TCustomer* raw = c.get();
        system.Customers().Add(std::move(c));
        return raw;
    }

    // An invoice with one line of the item code and tax category.
    Invoice_Header_Rec* addInvoice(qint32 customer, const char* itemCode, qint32 tax, qint32 terms = 0,
                                   Money balance = 0)
    {
        auto h = New_Invoice_Header_Rec();
        h->Customer = customer;
        h->Date = d(1, 3, 2024);
        h->Payment_Terms = terms;
        h->Balance = balance;
        auto line = New_Invoice_Detail_Rec();
        line->Item_Code.setText(QLatin1String(itemCode));
        line->Tax_Group = tax;
        AddInvoiceLine(*h, std::move(line));
        Invoice_Header_Rec* raw = h.get();
        system.Invoices().Add(std::move(h));
        return raw;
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
