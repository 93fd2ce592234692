/*
 * Edits one payment term, new or existing, and adds a new one to the company's list. LoadFrom
 * fills the editors from a record, PrepareToShow then derives the mode from the code, and SaveTo
 * writes the editors back. The chosen type decides the captions around the day and discount
 * editors and whether the next-month row shows. On Save, the focused editor hands over its text
 * first, then Entry collects the input for CheckTerms; SaveTo uses Entry too, so checking and
 * storing read the input in the same way.
 */
#include "masterdata/payment_terms_dialog.h"

#include "frame/help.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "masterdata/decimal_edit.h"
#include "store/tollis_system.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr int kTermsAddHelp = 16;
constexpr int kTermsChangeHelp = 32;

DecimalEdit* dayEditor(const char* name, int maxTyped, QWidget* parent)
{
    auto* e = new DecimalEdit(0, 0, parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxTyped(maxTyped);
    e->setAllowNegative(false);
    e->setFixedWidth(56);
    return e;
}

QWidget* optionRow(QWidget* parent, std::initializer_list<QWidget*> parts)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* part : parts) {
        // The parts are made as children of the group and move into the row here, so hiding the
        // row hides them as well. ApplyLayout relies on this for the next-month row.
        part->setParent(row);
        layout->addWidget(part);
    }
    layout->addStretch(1);
    return row;
}

} // namespace

TEditPaymentTermsForm::TEditPaymentTermsForm(TTollisSystem& system, QWidget* parent)
    : TMasterDataDialog(parent), system_(system)
{
    setObjectName(QStringLiteral("EditPaymentTermsForm"));

    eCode_ = new QLineEdit(lcForm());
    eCode_->setObjectName(QStringLiteral("eCode"));
    eCode_->setMaxLength(8);
    eCode_->setFixedWidth(120);
    // textEdited is not raised by setText, so a code loaded from a record appears as it was
    // stored.
    connect(eCode_, &QLineEdit::textEdited, eCode_, [this](const QString& text) {
        if (text != text.toUpper()) {
            const int at = eCode_->cursorPosition();
            eCode_->setText(text.toUpper());
            eCode_->setCursorPosition(at);
        }
    });
    TrimOnExit(eCode_);
    AddRow(QStringLiteral("&Code:"), eCode_);

    eDescription_ = new QLineEdit(lcForm());
    eDescription_->setObjectName(QStringLiteral("eDescription"));
    eDescription_->setMaxLength(150);
    eDescription_->setMinimumWidth(360);
    TrimOnExit(eDescription_);
    AddRow(QStringLiteral("&Description:"), eDescription_);

    cbTerms_ = new QComboBox(lcForm());
    cbTerms_->setObjectName(QStringLiteral("cbTerms"));
    // A type's position in this list is also the number stored in the record, so the order of the
    // names must not change.
    const QStringList types = TermsTypeNames();
    for (int i = 0; i < types.size(); ++i)
        cbTerms_->addItem(types[i], i);
    AddRow(QStringLiteral("&Type:"), cbTerms_);

    auto* group = new QGroupBox(QStringLiteral("Term Options"), lcForm());
    group->setObjectName(QStringLiteral("lcFormGroup1"));
    auto* groupLayout = new QVBoxLayout(group);

    ceDueDay_ = dayEditor("ceDueDay", 3, group);
    lcDue_ = new QLabel(group);
    lcDue_->setObjectName(QStringLiteral("lcDue"));
    lcDue_->setBuddy(ceDueDay_);
    lcDue1_ = new QLabel(group);
    lcDue1_->setObjectName(QStringLiteral("lcDue1"));
    groupLayout->addWidget(optionRow(group, {lcDue_, ceDueDay_, lcDue1_}));

    ceDueNextMonthDays_ = dayEditor("ceDueNextMonthDays", 2, group);
    auto* nextBefore = new QLabel(QStringLiteral("Due next month if issued within"), group);
    nextBefore->setBuddy(ceDueNextMonthDays_);
    lgDueNextMonth_ = optionRow(group, {nextBefore, ceDueNextMonthDays_,
                                        new QLabel(QStringLiteral("days of due date"), group)});
    lgDueNextMonth_->setObjectName(QStringLiteral("lgDueNextMonth"));
    groupLayout->addWidget(lgDueNextMonth_);

    ceDiscount_ = new DecimalEdit(3, 3, group);
    ceDiscount_->setObjectName(QStringLiteral("ceDiscount"));
    ceDiscount_->setMaxTyped(6);
    ceDiscount_->setAllowNegative(false);
    ceDiscount_->setFixedWidth(72);
    ceDiscountDays_ = dayEditor("ceDiscountDays", 3, group);
    auto* discountBefore = new QLabel(QStringLiteral("Discount &of"), group);
    discountBefore->setBuddy(ceDiscount_);
    lcDiscount1_ = new QLabel(group);
    lcDiscount1_->setObjectName(QStringLiteral("lcDiscount1"));
    lcDiscount2_ = new QLabel(group);
    lcDiscount2_->setObjectName(QStringLiteral("lcDiscount2"));
    groupLayout->addWidget(optionRow(group, {discountBefore, ceDiscount_, lcDiscount1_, ceDiscountDays_, lcDiscount2_}));
    form()->addRow(group);

    // textChanged also follows setText, so the button is kept right when LoadFrom fills the
    // editors or trimming changes them.
    connect(eCode_, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    connect(eDescription_, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    connect(cbTerms_, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { ApplyLayout(); }); });

    for (DecimalEdit* e : {ceDueDay_, ceDueNextMonthDays_, ceDiscount_, ceDiscountDays_})
        e->setValue(0);
    cbTerms_->setCurrentIndex(0);
    // Called directly because the combo box already stands at its first entry once items are
    // added; setting index 0 again sends no signal.
    ApplyLayout();
}

void TEditPaymentTermsForm::LoadFrom(const Payment_Terms_Rec& terms)
{
    eCode_->setText(terms.Code.text());
    eDescription_->setText(terms.Description.text());
    ceDiscount_->setValue(terms.Discount_Percent);
    ceDiscountDays_->setValue(terms.Discount_Day);
    ceDueDay_->setValue(terms.Due_Day);
    ceDueNextMonthDays_->setValue(terms.Due_Next_Month_Days);
    // A stored type beyond the list selects nothing (-1). With n entries the valid types are 0 to
    // n - 1, so type n already falls outside.
    cbTerms_->setCurrentIndex(terms.Type < cbTerms_->count() ? terms.Type : -1);
    // Needed when the loaded type equals the one already selected, since the combo box then
    // reports no change.
    ApplyLayout();
}

void TEditPaymentTermsForm::SaveTo(Payment_Terms_Rec& terms) const
{
    // The code is written for a new term alone; an existing term keeps its stored code. addMode_
    // is set in PrepareToShow, so SaveTo belongs after Run.
    if (addMode_)
        terms.Code.setText(eCode_->text().trimmed());
    terms.Description.setText(eDescription_->text().trimmed());
    const TermsEntry e = Entry();
    terms.Discount_Percent = e.discount;
    terms.Discount_Day = qint32(e.discountDays);
    terms.Due_Day = qint32(e.dueDay);
    terms.Due_Next_Month_Days = qint32(e.dueNextMonthDays);
    // With no type selected the index is -1, and the record keeps the type it had instead of the
    // 255 that the cast to quint8 would give.
    if (e.type >= 0)
        terms.Type = quint8(e.type);
}

TermsEntry TEditPaymentTermsForm::Entry() const
{
    TermsEntry e;
    e.type = cbTerms_->currentIndex();
    e.dueDay = TermsDaysOf(ceDueDay_->typedText());
    e.dueNextMonthDays = TermsDaysOf(ceDueNextMonthDays_->typedText());
    e.discount = TermsDiscountOf(ceDiscount_->typedText());
    e.discountDays = TermsDaysOf(ceDiscountDays_->typedText());
    return e;
}

bool TEditPaymentTermsForm::SaveEnabled() const
{
    // The code and description are trimmed here too, so blanks still standing in an editor do not
    // count as content, and the later trimming does not alter the answer.
    return TermsSaveEnabled(addMode_, eCode_->text().trimmed(), eDescription_->text().trimmed(), system_.PaymentTerms());
}

void TEditPaymentTermsForm::updateSaveButton()
{
    okButton()->setEnabled(SaveEnabled());
}

void TEditPaymentTermsForm::ApplyLayout()
{
    // For an index without a layout, such as -1, the captions and the next-month row stay as they
    // were.
    if (const auto layout = TermsLayoutFor(cbTerms_->currentIndex())) {
        lcDue_->setText(layout->due);
        lcDue1_->setText(layout->due1);
        lcDiscount1_->setText(layout->discount1);
        lcDiscount2_->setText(layout->discount2);
        lgDueNextMonth_->setVisible(layout->nextMonthShown);
    }
    // While the dialog is hidden, as in the constructor and LoadFrom, resizing is left to
    // PrepareToShow.
    if (isVisible())
        SizeToFit();
}

void TEditPaymentTermsForm::PrepareToShow()
{
    // An empty code means a new term, so LoadFrom must come before Run when changing one. The mode
    // has to be set before updateSaveButton, which passes it to the check. A dialog run a second
    // time with a code typed in would take the term for an existing one.
    addMode_ = eCode_->text().isEmpty();
    eCode_->setEnabled(addMode_);
    if (addMode_) {
        SetHelpContext(this, kTermsAddHelp);
        setWindowTitle(QStringLiteral("Add a new payment term"));
        eCode_->setFocus();
    } else {
        SetHelpContext(this, kTermsChangeHelp);
        setWindowTitle(QStringLiteral("Change payment term details"));
        eDescription_->setFocus();
    }
    updateSaveButton();
    ApplyLayout();
    SizeToFit();
}

QWidget* TEditPaymentTermsForm::fieldOf(TermsField field) const
{
    switch (field) {
    case TermsField::DueDay: return ceDueDay_;
    case TermsField::DueNextMonthDays: return ceDueNextMonthDays_;
    case TermsField::Discount: return ceDiscount_;
    case TermsField::DiscountDays: return ceDiscountDays_;
    }
    return ceDueDay_;
}

void TEditPaymentTermsForm::OkClicked()
{
    // Asked again here, so the save does not depend on the state of the button alone.
    if (!SaveEnabled())
        return;
    TakeFocusForSave();
    // A failed check returns before the base class is called, so the dialog stays open with its
    // input, and the hint appears at the field the check names.
    if (const auto fail = CheckTerms(Entry())) {
        ShowHint(fieldOf(fail->field), fail->message);
        return;
    }
    TMasterDataDialog::OkClicked();
}

qint32 AddPaymentTerms(TTollisSystem& system, QWidget* parent)
{
    TEditPaymentTermsForm dialog(system, parent);
    // Cancel returns -1 before a record is made, so neither the list nor the other screens notice.
    if (dialog.Run() != mrOk)
        return -1;
    auto terms = New_Payment_Terms_Rec();
    dialog.SaveTo(*terms);
    // Add takes over the record, so `terms` is empty afterwards and the number returned is what
    // identifies the new term. The broadcast follows the Add, so that a screen refreshing on it
    // can find the term in the list.
    const qint32 lrn = system.PaymentTerms().Add(std::move(terms));
    system.BroadcastMessage(WM_TERMS_CHANGED, ckRefresh, nullptr);
    return lrn;
}

} // namespace qm
