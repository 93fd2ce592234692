/*
 * Builds the customer dialog and runs it to add a customer or change one. For a change, LoadFrom
 * fills the editors before the dialog runs; PrepareToShow then picks the mode and remembers the
 * opening balance as loaded. OkClicked reads the editors through Input, has the values checked and
 * closes only when they pass. The dialog itself never writes the customer's record: AddCustomer
 * and EditCustomer read Input again after it closes, store the values and refresh the balance. The
 * editors therefore hold the only copy of what was typed, and are found by object name.
 */
#include "masterdata/customer_dialog.h"

#include "core/exception.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "masterdata/decimal_edit.h"
#include "settings/app_settings.h"
#include "store/balances.h"
#include "store/numbering.h"
#include "store/tollis_system.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr int kCustomerAddHelp = 1;
constexpr int kCustomerChangeHelp = 15;
// Serves as placeholder, output format and input format of the balance date alike; its ten
// characters match the maximum length set on that editor.
const QString kDatePicture = QStringLiteral("dd/mm/yyyy");

// The test for record number 0 matters: a customer without a number would otherwise match a
// company whose cash-sale number is 0 as well.
bool isCashSaleCustomer(const TTollisSystem& system, const TCustomer& customer)
{
    return customer.Rec.Code.text() == QLatin1String("CASHSALE") ||
           (customer.Rec.LRN != 0 && customer.Rec.LRN == system.Company().Cash_Sales_Customer_LRN);
}

// The buddy makes the "&" letter in the caption move the focus to the editor.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TEditCustomerForm::TEditCustomerForm(TTollisSystem& system, QWidget* parent) : TMasterDataDialog(parent), system_(system)
{
    setObjectName(QStringLiteral("EditCustomerForm"));
    setWindowTitle(QStringLiteral("Add a new customer"));

    eCode_ = addEditor("eCode", 8, true);
    eCode_->setFixedWidth(120);
    AddRow(QStringLiteral("&Code:"), eCode_);
    QLineEdit* name = addEditor("eName", 60, true);
    name->setMinimumWidth(380);
    AddRow(QStringLiteral("&Name:"), name);
    QLineEdit* abn = addEditor("eABN", 14, true);
    abn->setFixedWidth(160);
    AddRow(QStringLiteral("&ABN:"), abn);
    abnRow_ = abn;

    // Addresses: the mailing and the street column side by side, then the
    // two lines they share.
    auto* address = new QGroupBox(QStringLiteral("Address Details:"), lcForm());
    auto* grid = new QGridLayout(address);
    const char* mailing[] = {"eAddress_L1", "eAddress_L2", "eAddress_L3"};
    const char* street[] = {"eAddress_I1", "eAddress_I2", "eAddress_I3"};
    QList<QWidget*> tabOrder;
    QList<QWidget*> streetColumn;
    for (int i = 0; i < 3; ++i) {
        // The trim flags given to addEditor agree with those in Input: the first two mailing lines
        // are trimmed, while the third and the street lines keep their blanks. Change both places
        // together.
        QLineEdit* m = addEditor(mailing[i], 60, i < 2);
        QLineEdit* s = addEditor(street[i], 60, false);
        tabOrder << m;
        streetColumn << s;
        m->setParent(address);
        s->setParent(address);
        m->setMinimumWidth(220);
        s->setMinimumWidth(220);
        if (i == 0) {
            grid->addWidget(caption(QStringLiteral("&Mailing:"), m, address), i, 0);
            grid->addWidget(caption(QStringLiteral("St&reet:"), s, address), i, 2);
        }
        grid->addWidget(m, i, 1);
        grid->addWidget(s, i, 3);
    }
    for (int i = 0; i < 2; ++i) {
        // The shared lines go into grid rows 3 and 4, below the three address rows, and span
        // columns 1 to 3, so they run under both columns.
        QLineEdit* common = addEditor(i == 0 ? "eAddress_L4" : "eAddress_L5", 60, false);
        common->setParent(address);
        grid->addWidget(common, 3 + i, 1, 1, 3);
        streetColumn << common;
    }
    // Tab runs down the mailing column, then down the street column and the
    // shared lines: an address typed line by line stays in its column.
    tabOrder << streetColumn;
    // setTabOrder links only two widgets at a time, so the chain is built pair by pair from the
    // first mailing line to the last shared line.
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    form()->addRow(address);

    auto* contact = new QGroupBox(QStringLiteral("Contact Details:"), lcForm());
    auto* contactGrid = new QGridLayout(contact);
    struct ContactField
    {
        const char* name;
        const char* caption;
        bool trimmed;
    };
    const ContactField contactFields[] = {
        {"eContact_FirstName", "&First Name:", true}, {"eContact_Surname", "S&urname:", true},
        {"eSalutation", "Sa&lutation:", true},        {"eTelephone_No", "&Telephone No:", true},
        {"eFax_No", "Fa&x No:", true},                {"eMobile_No", "M&obile No:", false},
        {"eEmail_Address", "&Email Address:", true},  {"eWebsite_Address", "&Website:", true},
    };
    for (int i = 0; i < int(std::size(contactFields)); ++i) {
        const ContactField& f = contactFields[i];
        QLineEdit* e = addEditor(f.name, 60, f.trimmed);
        e->setParent(contact);
        e->setMinimumWidth(200);
        // Two fields share a row, each taking a caption column and an editor column. The mobile
        // number, at index 5, lands in row 2 with its caption in column 2 and its editor in column
        // 3.
        const int row = i / 2;
        const int column = (i % 2) * 2;
        contactGrid->addWidget(caption(QString::fromLatin1(f.caption), e, contact), row, column);
        contactGrid->addWidget(e, row, column + 1);
    }
    // Works only after the loop above has created the editor; the signal connections below need
    // the pointer.
    eEmail_ = findChild<QLineEdit*>(QStringLiteral("eEmail_Address"));
    form()->addRow(contact);

    lcOpenBal_ = new QGroupBox(QStringLiteral("Opening Balance:"), lcForm());
    lcOpenBal_->setObjectName(QStringLiteral("lcOpenBal"));
    auto* balance = new QGridLayout(lcOpenBal_);
    cbOpenBal_ = new QCheckBox(QStringLiteral("       Date:"), lcOpenBal_);
    cbOpenBal_->setObjectName(QStringLiteral("cbOpenBal"));
    eBalDate_ = new QLineEdit(lcOpenBal_);
    eBalDate_->setObjectName(QStringLiteral("EBalDate"));
    eBalDate_->setPlaceholderText(kDatePicture);
    eBalDate_->setMaxLength(10);
    eBalDate_->setFixedWidth(110);
    eTotal_ = new DecimalEdit(2, 2, lcOpenBal_);
    eTotal_->setObjectName(QStringLiteral("EOpenBal"));
    // The total is worked out from the four periods by updateTotal and cannot be typed.
    eTotal_->setEnabled(false);
    eTotal_->setFixedWidth(110);
    balance->addWidget(cbOpenBal_, 0, 0);
    balance->addWidget(eBalDate_, 0, 1);
    balance->addWidget(new QLabel(QStringLiteral("Total:"), lcOpenBal_), 0, 2);
    balance->addWidget(eTotal_, 0, 3);
    const char* periodNames[] = {"eOpenbal1", "eOpenbal2", "EOpenBal3", "EOpenbal4"};
    const char* designed[] = {"Period-1", "Period -2", "Period -3", "Period 3+"};
    for (int i = 0; i < 4; ++i) {
        periods_[i] = new DecimalEdit(2, 2, lcOpenBal_);
        periods_[i]->setObjectName(QLatin1String(periodNames[i]));
        periods_[i]->setMaxTyped(10);
        periods_[i]->setFixedWidth(110);
        periodLabels_[i] = caption(QString::fromLatin1(designed[i]), periods_[i], lcOpenBal_);
        balance->addWidget(periodLabels_[i], 1, i);
        balance->addWidget(periods_[i], 2, i);
        connect(periods_[i], &QLineEdit::textChanged, this, [this] { updateTotal(); });
    }
    form()->addRow(lcOpenBal_);

    // textEdited fires for typing only, not for setText. The handlers can therefore write the
    // filtered text back without calling themselves, and LoadFrom shows stored texts unfiltered.
    connect(eCode_, &QLineEdit::textEdited, this, [this](const QString& t) { Guarded([&] { codeEdited(t); }); });
    connect(eEmail_, &QLineEdit::textEdited, this, [this](const QString& t) { Guarded([&] { emailEdited(t); }); });
    connect(eEmail_, &QLineEdit::editingFinished, this, [this] { Guarded([this] { emailLeft(); }); });
    // clicked, unlike toggled, stays silent when SetOpeningBalanceFlag sets the box itself, so the
    // handler is not entered twice.
    connect(cbOpenBal_, &QCheckBox::clicked, this, [this](bool on) { Guarded([&] { SetOpeningBalanceFlag(on); }); });
    // textChanged also fires for setText, so the captions follow a date filled in by the code too.
    connect(eBalDate_, &QLineEdit::textChanged, this, [this] { updatePeriodCaptions(); });

    SetOpeningBalanceFlag(false);
    updateTotal();
}

// Creates an editor under the form; callers may move it into a group box afterwards. The name must
// be unique in the dialog, because editor() finds the widget by it.
QLineEdit* TEditCustomerForm::addEditor(const char* name, int capacity, bool trimmed)
{
    auto* e = new QLineEdit(lcForm());
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(capacity);
    if (trimmed)
        TrimOnExit(e);
    return e;
}

// The search goes through nested group boxes too. It gives null for an unknown name, and callers
// use the result unchecked, so names must match those passed to addEditor exactly.
QLineEdit* TEditCustomerForm::editor(const char* name) const
{
    return findChild<QLineEdit*>(QLatin1String(name));
}

void TEditCustomerForm::codeEdited(const QString& text)
{
    const TypingFilter f = FilterCustomerCode(text);
    if (f.text == text)
        return;
    // setText moves the cursor to the end, so its place is kept first. It is restored when the
    // filter altered the text without reporting a change; otherwise the cursor stays at the end
    // and a hint explains.
    const int at = eCode_->cursorPosition();
    eCode_->setText(f.text);
    if (f.changed()) {
        eCode_->setCursorPosition(int(f.text.size()));
        ShowHint(eCode_, CustomerCodeHint());
    } else {
        eCode_->setCursorPosition(at);
    }
}

void TEditCustomerForm::emailEdited(const QString& text)
{
    const TypingFilter f = FilterEmailAddress(text);
    if (!f.changed())
        return;
    eEmail_->setText(f.text);
    eEmail_->setCursorPosition(int(f.text.size()));
    ShowHint(eEmail_, EmailFilterHint(f.removed));
}

void TEditCustomerForm::emailLeft()
{
    // Leaving for Cancel (or a closing dialog) is no reason for a hint.
    if (!isVisible() || QApplication::focusWidget() == cancelButton())
        return;
    // This is only a hint: the focus may still leave the field, and the check that can stop saving
    // runs in OkClicked.
    if (const auto problem = EmailAddressProblem(eEmail_->text()))
        ShowHint(eEmail_, *problem);
}

// Sets the box and everything that depends on it. The box must be set first, because OpeningDate
// gives 0 while it is clear. Clearing it disables the date and amounts but keeps their texts, so
// ticking it again brings them back.
void TEditCustomerForm::SetOpeningBalanceFlag(bool on)
{
    cbOpenBal_->setChecked(on);
    eBalDate_->setEnabled(on);
    for (DecimalEdit* p : periods_)
        p->setEnabled(on);
    // Only a missing or unreadable date is replaced by the processing date; a usable one stays.
    if (on && OpeningDate() == 0)
        eBalDate_->setText(JulToStr(system_.Company().Current_Processing_Date, kDatePicture));
    updatePeriodCaptions();
}

// Gives 0 for every case without a usable date: box clear, field empty, text unreadable or a
// negative day number. Callers need to test for 0 only.
Date TEditCustomerForm::OpeningDate() const
{
    if (!cbOpenBal_->isChecked())
        return 0;
    const QString text = eBalDate_->text().trimmed();
    if (text.isEmpty())
        return 0;
    const Date date = StrToJulDate(text, kDatePicture);
    return date == BadDate || date < 0 ? 0 : date;
}

bool TEditCustomerForm::OpeningBalanceShown() const
{
    // isHidden tells whether the group itself was hidden. isVisible would also be false while the
    // dialog is not on screen yet.
    return !lcOpenBal_->isHidden();
}

QStringList TEditCustomerForm::PeriodCaptions() const
{
    QStringList captions;
    for (const QLabel* label : periodLabels_)
        captions << label->text();
    return captions;
}

// With no usable date the captions are asked for with date 0. The list must hold at least four
// texts, one per label.
void TEditCustomerForm::updatePeriodCaptions()
{
    const QStringList captions = OpeningPeriodCaptions(system_.Company(), OpeningDate());
    for (int i = 0; i < 4; ++i)
        periodLabels_[i]->setText(captions[i]);
}

// An empty or unreadable period counts as 0, the same rule Input applies, so the total shown
// agrees with what is saved.
void TEditCustomerForm::updateTotal()
{
    Money total = 0;
    for (const DecimalEdit* p : periods_)
        total += p->value().value_or(0);
    eTotal_->setValue(total);
}

// Must run before PrepareToShow, which tells a change from an addition by the code being filled
// in. Only a pointer to the customer is kept, so the customer has to outlive the dialog.
void TEditCustomerForm::LoadFrom(const TCustomer& customer)
{
    customer_ = &customer;
    const Customer_Rec& r = customer.Rec;
    oldCode_ = r.Code.text();
    const CustomerInput in = CustomerInputOf(r);
    const std::pair<const char*, QString> texts[] = {
        {"eCode", in.code},          {"eName", in.name},          {"eABN", in.abn},
        {"eAddress_L1", in.mailing1}, {"eAddress_L2", in.mailing2}, {"eAddress_L3", in.mailing3},
        {"eAddress_I1", in.street1}, {"eAddress_I2", in.street2}, {"eAddress_I3", in.street3},
        {"eAddress_L4", in.common4}, {"eAddress_L5", in.common5}, {"eContact_FirstName", in.firstName},
        {"eContact_Surname", in.surname}, {"eSalutation", in.salutation}, {"eTelephone_No", in.telephone},
        {"eFax_No", in.fax},         {"eMobile_No", in.mobile},   {"eEmail_Address", in.email},
        {"eWebsite_Address", in.website},
    };
    for (const auto& [name, text] : texts)
        editor(name)->setText(text);
    // Kept apart from the check box, which the user can clear; PrepareToShow needs to know what
    // the record held.
    hasStoredBalance_ = HasOpeningBalance(r);
    if (in.opening.on) {
        eBalDate_->setText(JulToStr(in.opening.date, kDatePicture));
        periods_[0]->setValue(in.opening.period1);
        periods_[1]->setValue(in.opening.period2);
        periods_[2]->setValue(in.opening.period3);
        periods_[3]->setValue(in.opening.period4);
    }
    // Comes after the date is filled in: switching the flag on with an empty date would put the
    // processing date there.
    SetOpeningBalanceFlag(in.opening.on);
    updateTotal();
}

// Reads the editors afresh on each call. With the box clear, the opening date and amounts keep the
// defaults of CustomerInput, whatever the disabled editors still show.
CustomerInput TEditCustomerForm::Input() const
{
    CustomerInput in;
    const auto text = [this](const char* name, bool trimmed) {
        const QString t = editor(name)->text();
        return trimmed ? t.trimmed() : t;
    };
    in.code = text("eCode", true);
    in.name = text("eName", true);
    in.abn = text("eABN", true);
    in.mailing1 = text("eAddress_L1", true);
    in.mailing2 = text("eAddress_L2", true);
    in.mailing3 = text("eAddress_L3", false);
    in.street1 = text("eAddress_I1", false);
    in.street2 = text("eAddress_I2", false);
    in.street3 = text("eAddress_I3", false);
    in.common4 = text("eAddress_L4", false);
    in.common5 = text("eAddress_L5", false);
    in.firstName = text("eContact_FirstName", true);
    in.surname = text("eContact_Surname", true);
    in.salutation = text("eSalutation", true);
    in.telephone = text("eTelephone_No", true);
    in.fax = text("eFax_No", true);
    in.mobile = text("eMobile_No", false);
    in.email = text("eEmail_Address", true);
    in.website = text("eWebsite_Address", true);
    in.opening.on = cbOpenBal_->isChecked();
    if (in.opening.on) {
        // Amounts that are not numbers count as 0, as an empty editor does.
        in.opening.date = OpeningDate();
        in.opening.period1 = periods_[0]->value().value_or(0);
        in.opening.period2 = periods_[1]->value().value_or(0);
        in.opening.period3 = periods_[2]->value().value_or(0);
        in.opening.period4 = periods_[3]->value().value_or(0);
    }
    return in;
}

void TEditCustomerForm::PrepareToShow()
{
    // The code tells the modes apart: only LoadFrom can have filled it by now.
    changeMode_ = !eCode_->text().isEmpty();
    if (changeMode_) {
        SetHelpContext(this, kCustomerChangeHelp);
        setWindowTitle(QStringLiteral("Change customer details"));
        editor("eName")->setFocus();
    } else {
        SetHelpContext(this, kCustomerAddHelp);
        setWindowTitle(QStringLiteral("Add a new customer"));
        eCode_->setFocus();
    }
    // Hiding the row does not empty it: Input still reads the number, so a stored one survives a
    // change.
    form()->setRowVisible(abnRow_, system_.Country() == 0);
    // A customer whose record holds an opening balance always shows it, so
    // it can be seen and put right whatever the setting says.
    lcOpenBal_->setVisible(GetApplicationSettings().ShowOpeningBalances || hasStoredBalance_);
    // Taken from the editors rather than the record, so that OkClicked compares two values read
    // the same way.
    loaded_ = Input().opening;
    updatePeriodCaptions();
    updateTotal();
    SizeToFit();
}

// Maps a failed check to the widget that shows its hint. A value outside the enumeration falls
// back to the code editor.
QWidget* TEditCustomerForm::fieldOf(CustomerField field) const
{
    switch (field) {
    case CustomerField::Code: return eCode_;
    case CustomerField::Name: return editor("eName");
    case CustomerField::ABN: return editor("eABN");
    case CustomerField::EmailAddress: return eEmail_;
    case CustomerField::Website: return editor("eWebsite_Address");
    case CustomerField::BalanceDate: return eBalDate_;
    }
    return eCode_;
}

void TEditCustomerForm::OkClicked()
{
    TakeFocusForSave();
    CustomerInput in = Input();
    CustomerCheckContext context;
    context.changeMode = changeMode_;
    context.oldCode = oldCode_;
    context.customer = changeMode_ ? customer_ : nullptr;
    // An opening balance that is hidden or untouched is not checked again. Changing only the phone
    // number of a customer with 100.00 in the first period leaves in.opening equal to loaded_, so
    // an old balance cannot block the save.
    context.checkOpeningBalance = OpeningBalanceShown() && in.opening != loaded_;
    const CustomerCheckResult result = CheckCustomer(in, context, system_);
    // The website is put back from the checked input because AddCustomer and EditCustomer read the
    // editors again after the dialog closes.
    editor("eWebsite_Address")->setText(in.website);
    if (result.failure) {
        ShowHint(fieldOf(result.failure->field), result.failure->message);
        return;
    }
    if (result.askStatements) {
        // Anything but Yes keeps the dialog open with no statement deleted and the focus on the
        // date.
        if (!AskYesNo(QString::fromUtf16(StatementQuestionCaption), StatementQuestionText(), mrYes)) {
            eBalDate_->setFocus();
            return;
        }
        // Uses customer_, which only LoadFrom sets, so the check may ask about statements only for
        // an existing customer. The deletion happens before the dialog closes, ahead of the record
        // being written.
        DeleteStatementsFrom(system_.Ledger(), system_.Customers(), *customer_, in.opening.on ? in.opening.date : 0);
    }
    TMasterDataDialog::OkClicked();
}

// Gives the new record number, or -1 when the dialog was not confirmed; nothing is created in that
// case.
qint32 AddCustomer(TTollisSystem& system, QWidget* parent)
{
    TEditCustomerForm dialog(system, parent);
    if (dialog.Run() != mrOk)
        return -1;
    auto customer = std::make_unique<TCustomer>();
    WriteCustomerInput(customer->Rec, dialog.Input(), true);
    // The list takes ownership below and leaves the unique_ptr empty, so the plain pointer is
    // taken first for the broadcast and the balance.
    TCustomer* added = customer.get();
    const qint32 lrn = system.Customers().Add(std::move(customer));
    system.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckAdded, added);
    RefreshCustomerBalance(system, *added, system.Company().Current_Processing_Date);
    return lrn;
}

// Gives false, with the record untouched, when the dialog is not confirmed. The cash-sale customer
// must not be passed in; it throws before any dialog appears.
bool EditCustomer(TTollisSystem& system, TCustomer& customer, QWidget* parent)
{
    if (isCashSaleCustomer(system, customer))
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
    TEditCustomerForm dialog(system, parent);
    dialog.LoadFrom(customer);
    if (dialog.Run() != mrOk)
        return false;
    const CustomerInput in = dialog.Input();
    if (in.code != customer.Rec.Code.text()) {
        // The list is sorted by code: the customer leaves it and comes back
        // in its new place, keeping its record number.
        TCustomers& list = system.Customers();
        int index = -1;
        for (int i = 0; i < list.Count(); ++i)
            if (list.At(i) == &customer) {
                index = i;
                break;
            }
        if (index >= 0) {
            // Ownership moves out of the list and back while the object stays where it is, so the
            // customer reference remains valid for the calls below. The code changes only while
            // the customer is outside the list, which keeps the sort order intact.
            std::unique_ptr<TCustomer> taken = list.AtDelete(index);
            taken->Rec.Code.setText(in.code);
            list.Add(std::move(taken));
        } else {
            // A customer that is not in the list has no place to keep, so its code is set
            // directly.
            customer.Rec.Code.setText(in.code);
        }
    }
    WriteCustomerInput(customer.Rec, in, false);
    RefreshCustomerBalance(system, customer, system.Company().Current_Processing_Date);
    return true;
}

} // namespace qm
