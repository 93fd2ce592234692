/*
 * Runs a modal dialog for a cash buyer's name, ABN and address, working on the text of its fields
 * and never on the invoice. EditCashSalesCustomer fills the fields from the header, runs the
 * dialog and copies them back after mrOk. Each change of text passes through UpdateActions, which
 * decides whether Save is enabled; pressing Save runs CheckEntries before the base class goes on.
 * The address look-ups are loaded from the system's customers at construction, and again on
 * showing if the list object has changed.
 */
#include "sales/cash_sales_customer_form.h"

#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"
#include "store/tollis_system.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

namespace qm {

namespace {

void setLookup(QLineEdit* edit, QStringList entries)
{
    // The completer is told below that its model is sorted without regard to case and searches it
    // on that basis, so this sort must use the same rule or matches would be missed.
    entries.sort(Qt::CaseInsensitive);
    auto* completer = new QCompleter(entries, edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    // Each reload replaces the completer, so the old one is deleted first; on the first call there
    // is none, and deleting null does nothing.
    delete edit->completer();
    edit->setCompleter(completer);
}

} // namespace

TEditCashSalesCustomerForm::TEditCashSalesCustomerForm(const TTollisSystem& system, QWidget* parent)
    : TModalBaseForm(parent), system_(system)
{
    setObjectName(QStringLiteral("EditCashSalesCustomerForm"));
    MarkStoredText(this);
    setWindowTitle(QStringLiteral("Enter Customer Details"));
    okButton()->setText(QStringLiteral("&Save"));

    auto* form = new QFormLayout(lcForm());
    form->setContentsMargins(0, 0, 0, 0);
    auto makeEdit = [this](const QString& name, int length) {
        auto* edit = new QLineEdit(lcForm());
        edit->setObjectName(name);
        edit->setMaxLength(length);
        edit->setMinimumWidth(360);
        // UpdateActions reads the name, the ABN and two address fields, so no text may be set
        // before all of them exist.
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
        return edit;
    };
    eName_ = makeEdit(QStringLiteral("eName"), 60);
    form->addRow(QStringLiteral("Name:"), eName_);
    eABN_ = makeEdit(QStringLiteral("eABN"), 14);
    // Lifts the 360 minimum from makeEdit, which would otherwise win over the maximum of 160.
    eABN_->setMinimumWidth(0);
    eABN_->setMaximumWidth(160);
    liABN_ = new QLabel(QStringLiteral("ABN:"), lcForm());
    liABN_->setObjectName(QStringLiteral("liABN"));
    form->addRow(liABN_, eABN_);
    for (int i = 0; i < 5; ++i) {
        address_[size_t(i)] = makeEdit(QStringLiteral("eAddress_L%1").arg(i + 1), 60);
        form->addRow(i == 0 ? QStringLiteral("Address:") : QString(), address_[size_t(i)]);
    }
    // Leaving a field trims it; the last address line keeps what was typed.
    for (QLineEdit* edit : {eName_, eABN_, address_[0], address_[1], address_[2], address_[3]})
        connect(edit, &QLineEdit::editingFinished, edit, [edit] {
            const QString trimmed = edit->text().trimmed();
            // Setting equal text would still move the cursor to the end and clear the undo
            // history.
            if (trimmed != edit->text()) edit->setText(trimmed);
        });
    // The first address line has no list of its own, so its completer is empty and offers nothing.
    setLookup(address_[0], {});
    SetCustomers(&system_.Customers());
    UpdateActions();
}

void TEditCashSalesCustomerForm::SetCustomers(const TCustomers* customers)
{
    // Compares the address of the list, not its content: customers added to the same list object
    // do not reload the look-ups.
    if (customers == customers_) return;
    customers_ = customers;
    loadAddressLookups();
}

void TEditCashSalesCustomerForm::loadAddressLookups()
{
    // A null list empties the look-ups. Array index and line number differ by one: line2 goes to
    // address_[1].
    lookups_ = customers_ ? LoadAddressLookups(*customers_) : AddressLookups{};
    setLookup(address_[1], lookups_.line2);
    setLookup(address_[2], lookups_.line3);
    setLookup(address_[3], lookups_.line4);
    setLookup(address_[4], lookups_.line5);
}

void TEditCashSalesCustomerForm::UpdateActions()
{
    okButton()->setEnabled(
        BuyerSaveEnabled(eName_->text(), address_[0]->text(), address_[1]->text(), eABN_->text()));
}

bool TEditCashSalesCustomerForm::CheckEntries()
{
    // An empty text means the ABN passed; otherwise the text is the message shown at the field.
    const QString problem = CheckBuyerABN(eABN_->text());
    if (problem.isEmpty()) return true;
    QCoreApplication::processEvents();
    msgHint()->ShowMsg(eABN_, problem);
    return false;
}

void TEditCashSalesCustomerForm::OkClicked()
{
    // When the check fails the base class is not called, so the dialog stays open with what was
    // typed.
    if (CheckEntries()) TModalBaseForm::OkClicked();
}

void TEditCashSalesCustomerForm::showEvent(QShowEvent* e)
{
    SetCustomers(&system_.Customers());
    const bool australia = system_.Country() == 0;
    // Label and field are shown or hidden together, and before SizeToFit, so that the size matches
    // the rows in view.
    liABN_->setVisible(australia);
    eABN_->setVisible(australia);
    eName_->setFocus(Qt::OtherFocusReason);
    TModalBaseForm::showEvent(e);
    SizeToFit();
}

bool EditCashSalesCustomer(QWidget* parent, const TTollisSystem& system, Invoice_Header_Rec& header)
{
    TEditCashSalesCustomerForm dialog(system, parent);
    const bool australia = system.Country() == 0;
    dialog.eName()->setText(header.Cash_Sales_Buyer_Name.text());
    dialog.eAddress(1)->setText(header.Cash_Sales_Address_L1.text());
    dialog.eAddress(2)->setText(header.Cash_Sales_Address_L2.text());
    dialog.eAddress(3)->setText(header.Cash_Sales_Address_L3.text());
    dialog.eAddress(4)->setText(header.Cash_Sales_Address_L4.text());
    dialog.eAddress(5)->setText(header.Cash_Sales_Address_L5.text());
    // Outside Australia the hidden field starts empty, so an ABN already on the header can neither
    // enable Save nor fail the check out of sight.
    dialog.eABN()->setText(australia ? header.Cash_Sales_ABN.text() : QString());
    // Nothing above writes to the header, which is what leaves it untouched on this return.
    if (dialog.Execute() != mrOk) return false;
    header.Cash_Sales_Buyer_Name.setText(dialog.eName()->text());
    header.Cash_Sales_Address_L1.setText(dialog.eAddress(1)->text());
    header.Cash_Sales_Address_L2.setText(dialog.eAddress(2)->text());
    header.Cash_Sales_Address_L3.setText(dialog.eAddress(3)->text());
    header.Cash_Sales_Address_L4.setText(dialog.eAddress(4)->text());
    header.Cash_Sales_Address_L5.setText(dialog.eAddress(5)->text());
    header.Cash_Sales_ABN.setText(australia ? dialog.eABN()->text() : QString());
    return true;
}

} // namespace qm
