#pragma once

#include "frame/customer_screen_links.h"
#include "frame/master_data_entry.h"

#include <QPointer>

#include <memory>

class QWidget;

namespace qm {

class ScreenRegistry;
class TChildFormDialog;
class TTollisSystem;

// The master-data screens the main window creates by name ("CustomerForm",
// "ItemForm",
// "TaxForm", "PaymentTermsForm") and the chart screen the account picker
// hosts ("ChartForm").
void RegisterMasterDataScreens(ScreenRegistry& screens);

// The entry points other screens call (frame/master_data_entry.h), over the
// open company. The account picker is the one made by MasterDataSetup;
// without it no account can be picked.
class MasterDataDialogs : public MasterDataEntry
{
public:
    explicit MasterDataDialogs(TChildFormDialog* picker = nullptr);
    ~MasterDataDialogs() override;

    void SetAccountPicker(TChildFormDialog* picker);
    TChildFormDialog* accountPicker() const;

    qint32 AddCustomer(QWidget* parent) override;
    bool EditCustomer(QWidget* parent, TCustomer& customer) override;
    const Item_Rec* AddItem(QWidget* parent) override;
    qint32 AddTaxCategory(QWidget* parent) override;
    qint32 AddPaymentTerms(QWidget* parent) override;
    bool SelectAccountCode(QWidget* parent, const QString& code, QString& result) override;
    bool AccountCodeExists(const QString& code) const override;

private:
    QPointer<TChildFormDialog> picker_;
};

// What main puts in place once the main window exists: the account picker,
// made on the main window (it lives as long as the window), the entry
// points, installed until this object goes, the customer change cascade (it
// goes with the main window) and the customer screen's links, which offer
// letters when the letter screen is registered.
class MasterDataSetup
{
public:
    MasterDataSetup();
    ~MasterDataSetup();
    MasterDataSetup(const MasterDataSetup&) = delete;
    MasterDataSetup& operator=(const MasterDataSetup&) = delete;

    void Install(QWidget* mainWindow, const ScreenRegistry& screens, TTollisSystem& system);

    MasterDataDialogs& dialogs() { return dialogs_; }

private:
    MasterDataDialogs dialogs_;
    std::unique_ptr<ServiceInstall<MasterDataEntry>> install_;
    CustomerScreenLinks links_;
    std::unique_ptr<ServiceInstall<CustomerScreenLinks>> linksInstall_;
};

} // namespace qm
