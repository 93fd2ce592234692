/*
 * Registers the master-data screens under the names they are created by and connects the entry
 * points through which other screens open the master-data dialogs. The add, edit and exists calls
 * of MasterDataDialogs go to free functions of the same name, handing them the current
 * TollisSystem() or its chart. MasterDataSetup::Install makes the account picker, installs the
 * entry points over it, then adds the customer cascade and the screen links. The letter screen has
 * to be registered before Install runs, because its presence is looked up there once and kept.
 */
#include "masterdata/master_data_setup.h"

#include "frame/screen_registry.h"
#include "masterdata/account_picker.h"
#include "masterdata/chart_form.h"
#include "masterdata/chart_rules.h"
#include "masterdata/customer_cascade.h"
#include "masterdata/customer_dialog.h"
#include "masterdata/customer_form.h"
#include "masterdata/item_dialog.h"
#include "masterdata/item_form.h"
#include "masterdata/payment_terms_dialog.h"
#include "masterdata/payment_terms_form.h"
#include "masterdata/tax_dialog.h"
#include "masterdata/tax_form.h"
#include "store/tollis_system.h"

namespace qm {

void RegisterMasterDataScreens(ScreenRegistry& screens)
{
    screens.Register<TCustomerForm>(QStringLiteral("CustomerForm"));
    screens.Register<TItemForm>(QStringLiteral("ItemForm"));
    screens.Register<TTaxForm>(QStringLiteral("TaxForm"));
    screens.Register<TPaymentTermsForm>(QStringLiteral("PaymentTermsForm"));
    screens.Register<TChartForm>(QStringLiteral("ChartForm"));
}

MasterDataDialogs::MasterDataDialogs(TChildFormDialog* picker) : picker_(picker) {}

MasterDataDialogs::~MasterDataDialogs() = default;

void MasterDataDialogs::SetAccountPicker(TChildFormDialog* picker)
{
    picker_ = picker;
}

TChildFormDialog* MasterDataDialogs::accountPicker() const
{
    return picker_;
}

qint32 MasterDataDialogs::AddCustomer(QWidget* parent)
{
    // The qm:: is needed: inside the class the plain name finds this member, which takes no system
    // argument.
    return qm::AddCustomer(TollisSystem(), parent);
}

bool MasterDataDialogs::EditCustomer(QWidget* parent, TCustomer& customer)
{
    return qm::EditCustomer(TollisSystem(), customer, parent);
}

const Item_Rec* MasterDataDialogs::AddItem(QWidget* parent)
{
    return qm::AddItem(TollisSystem(), parent);
}

qint32 MasterDataDialogs::AddTaxCategory(QWidget* parent)
{
    return qm::AddTaxCategory(TollisSystem(), parent);
}

qint32 MasterDataDialogs::AddPaymentTerms(QWidget* parent)
{
    return qm::AddPaymentTerms(TollisSystem(), parent);
}

bool MasterDataDialogs::SelectAccountCode(QWidget*, const QString& code, QString& result)
{
    // Preset, so that a call without a picker returns false and leaves the caller its own code.
    // picker_ is a QPointer: it turns null when the main window deletes the dialog.
    result = code;
    return picker_ && picker_->SelectAccountCode(code, result);
}

bool MasterDataDialogs::AccountCodeExists(const QString& code) const
{
    return qm::AccountCodeExists(TollisSystem().Chart(), code);
}

MasterDataSetup::MasterDataSetup() = default;

MasterDataSetup::~MasterDataSetup() = default;

void MasterDataSetup::Install(QWidget* mainWindow, const ScreenRegistry& screens, TTollisSystem& system)
{
    dialogs_.SetAccountPicker(new TChildFormDialog(screens, &system, mainWindow));
    // dialogs_ is declared before install_, so the installation ends while dialogs_ still exists.
    install_ = std::make_unique<ServiceInstall<MasterDataEntry>>(dialogs_);
    // The cascade goes with the main window, before the system object.
    new CustomerChangeCascade(system, mainWindow);
    const bool letters = screens.IsRegistered(QStringLiteral("LetterWritingForm"));
    links_.lettersAvailable = [letters] { return letters; };
    linksInstall_ = std::make_unique<ServiceInstall<CustomerScreenLinks>>(links_);
}

} // namespace qm
