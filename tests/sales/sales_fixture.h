/*
 * A SalesWorld owns one system object, fills it with the test company and keeps the services
 * installed for as long as it lives. A test presets the answers of the fake dialogs, drives a
 * screen, then reads the call log to see which dialogs opened and in what order. Messages are
 * caught separately, by a window the test creates itself.
 */
#pragma once

// The trading company of trading_company.h with the services the screens
// reach installed over it: the system object, the scripted answerer, a fake
// of the master-data dialogs and the common data.

#include "frame/common_data.h"
#include "frame/master_data_entry.h"
#include "frame/messages.h"
#include "frame/scripted_responder.h"
#include "platform/service.h"
#include "sales/trading_company.h"
#include "store/tollis_system.h"

#include <QEvent>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace qm::test {

// The master-data dialogs, answered from the test.
class FakeMasterData : public MasterDataEntry
{
  public:
    explicit FakeMasterData(TTollisSystem& sys) : sys_(sys) {}

    // In call order; editing and account selection append the code, as in "EditCustomer ACME".
    // AccountCodeExists leaves no entry.
    QStringList calls;
    // The preset results are not used up: a second call returns the same value until the test
    // changes it.
    qint32 nextCustomer = -1;
    const Item_Rec* nextItem = nullptr;
    qint32 nextTaxCategory = -1;
    qint32 nextTerms = -1;
    QString nextAccount;
    bool accountChosen = false;
    QStringList chart; // the codes AccountCodeExists accepts
    // Receives the caller's own customer, so it can alter the record; left unset, the edit returns
    // false.
    std::function<bool(TCustomer&)> editCustomer;

    qint32 AddCustomer(QWidget*) override
    {
        calls << QStringLiteral("AddCustomer");
        return nextCustomer;
    }
    bool EditCustomer(QWidget*, TCustomer& customer) override
    {
        calls << QStringLiteral("EditCustomer ") + customer.Rec.Code.text();
        return editCustomer ? editCustomer(customer) : false;
    }
    const Item_Rec* AddItem(QWidget*) override
    {
        calls << QStringLiteral("AddItem");
        return nextItem;
    }
    qint32 AddTaxCategory(QWidget*) override
    {
        calls << QStringLiteral("AddTaxCategory");
        return nextTaxCategory;
    }
    qint32 AddPaymentTerms(QWidget*) override
    {
        calls << QStringLiteral("AddPaymentTerms");
        return nextTerms;
    }
    bool SelectAccountCode(QWidget*, const QString& code, QString& result) override
    {
        calls << QStringLiteral("SelectAccountCode ") + code;
        // The result is written even when nothing is chosen: "4000" then comes back as "4000" with
        // false.
        result = accountChosen ? nextAccount : code;
        return accountChosen;
    }
    bool AccountCodeExists(const QString& code) const override { return chart.contains(code); }

  private:
    TTollisSystem& sys_;
};

class FakeCompanyAccess : public CompanyAccess
{
  public:
    explicit FakeCompanyAccess(TTollisSystem& sys) : sys_(sys) {}
    TTollisSystem& System() override { return sys_; }
    void RescanCompanies() override {}
    void SetCurrentCompany(const QString&) override {}
    QString LoadCompany() override { return QString(); }
    void SaveCurrentCompany() override {}

  private:
    TTollisSystem& sys_;
};

// Stands in for the main window: it keeps every program message posted to it.
class RecordingWindow : public QWidget
{
  public:
    struct Posted
    {
        int number;
        quint32 wParam;
        RecordRef record;
    };
    QList<Posted> posted;

    QList<int> numbers() const
    {
        QList<int> out;
        for (const Posted& p : posted)
            out << p.number;
        return out;
    }

  protected:
    bool event(QEvent* e) override
    {
        if (const ProgramMessage* m = AsProgramMessage(e)) {
            // Copies the fields out, because Qt deletes a posted event after delivery.
            posted.append({m->number(), m->wParam(), m->record()});
            return true;
        }
        return QWidget::event(e);
    }
};

// The company with every service a sales screen reaches.
struct SalesWorld
{
    // Only 2 selects the British data; 1 would build the Australian company but store 1 as its
    // country.
    explicit SalesWorld(quint8 country = 0)
    {
        // The members below are already constructed here, so the common data is created while the
        // company is still empty.
        RegisterProgramMessages();
        BuildTradingCompany(system, country);
    }

    // Declaration order matters: each object precedes its install and whatever refers to it, and
    // destruction runs in reverse.
    TTollisSystem system;
    ServiceInstall<TTollisSystem> systemInstall{system};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    FakeMasterData masterData{system};
    ServiceInstall<MasterDataEntry> masterDataInstall{masterData};
    FakeCompanyAccess access{system};
    ServiceInstall<CompanyAccess> accessInstall{access};
    TdmCommon common{access};
    ServiceInstall<TdmCommon> commonInstall{common};

    TCustomer* customer(const char* code) const { return system.Customers().FindByCode(QLatin1String(code)); }
};

} // namespace qm::test
