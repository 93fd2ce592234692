/*
 * Lets the user add or change a tax category. An optional LoadFrom fills the fields, PrepareToShow
 * settles add or change mode from whether the code is empty, and SaveTo writes the fields back
 * after the dialog is accepted. Input gathers the fields for two tests: TaxSaveEnabled, which
 * governs the button, and CheckTaxCategory, which runs when OK is pressed.
 */
#include "masterdata/tax_dialog.h"

#include "frame/help.h"
#include "frame/master_data_entry.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "masterdata/decimal_edit.h"
#include "store/tollis_system.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace qm {

namespace {

constexpr int kTaxAddHelp = 2;
constexpr int kTaxChangeHelp = 25;

} // namespace

TEditTaxCategoryForm::TEditTaxCategoryForm(TTollisSystem& system, QWidget* parent)
    : TMasterDataDialog(parent), system_(system)
{
    setObjectName(QStringLiteral("EditTaxCategoryForm"));

    eCode_ = new QLineEdit(lcForm());
    eCode_->setObjectName(QStringLiteral("eCode"));
    eCode_->setMaxLength(2);
    eCode_->setFixedWidth(60);
    UpperCaseAsTyped(eCode_);
    TrimOnExit(eCode_);
    AddRow(QStringLiteral("&Code:"), eCode_);

    eDesc_ = new QLineEdit(lcForm());
    eDesc_->setObjectName(QStringLiteral("eDesc"));
    eDesc_->setMaxLength(50);
    eDesc_->setMinimumWidth(300);
    TrimOnExit(eDesc_);
    AddRow(QStringLiteral("&Description:"), eDesc_);

    ceRate_ = new DecimalEdit(3, 3, lcForm());
    ceRate_->setObjectName(QStringLiteral("ceRate"));
    ceRate_->setMaxTyped(6);
    ceRate_->setFixedWidth(90);
    AddRow(QStringLiteral("&Rate:"), ceRate_);

    const ChartCodeRow chart = AddChartCodeRow(QStringLiteral("ceChartCode"), [this] { LookupChart(); });
    chartRow_ = chart.row;
    ceChartCode_ = chart.code;
    btnLookupChart_ = chart.lookUp;

    // Typing in the code or the description updates the button; the rate and the chart code are
    // judged in OkClicked.
    connect(eCode_, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    connect(eDesc_, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });

    ceRate_->setValue(0);
}

// Has to run before the dialog is shown, since the code set here is what selects change mode. The
// stored chart code is kept beside the shown text because ShownChartCode may present it
// differently, and SaveTo needs both.
void TEditTaxCategoryForm::LoadFrom(const Tax_Rec& category)
{
    eCode_->setText(category.Code.text());
    eDesc_->setText(category.Description.text());
    ceRate_->setValue(category.Rate);
    storedChartCode_ = category.Account_Code.text();
    ceChartCode_->setText(ShownChartCode(storedChartCode_));
}

// The code is written only when adding, so a changed category keeps the code it had. A rate that
// cannot be read is stored as 0.
void TEditTaxCategoryForm::SaveTo(Tax_Rec& category) const
{
    if (addMode_)
        category.Code.setText(eCode_->text().trimmed());
    category.Description.setText(eDesc_->text().trimmed());
    category.Rate = TaxRateOf(ceRate_->typedText()).value_or(0);
    category.Account_Code.setText(ChartCodeToStore(storedChartCode_, ceChartCode_->text()));
}

// Trims again although the fields trim on exit, because the field being typed in has not been left
// yet: "A " already counts as "A" for the button.
TaxInput TEditTaxCategoryForm::Input() const
{
    TaxInput in;
    in.addMode = addMode_;
    in.code = eCode_->text().trimmed();
    in.description = eDesc_->text().trimmed();
    in.rateText = ceRate_->typedText();
    in.chartCode = ceChartCode_->text();
    in.storedChartCode = storedChartCode_;
    return in;
}

bool TEditTaxCategoryForm::SaveEnabled() const
{
    return TaxSaveEnabled(Input(), system_.TaxCategories());
}

void TEditTaxCategoryForm::updateSaveButton()
{
    okButton()->setEnabled(SaveEnabled());
}

void TEditTaxCategoryForm::LookupChart()
{
    if (!system_.Company().Use_Chart_of_Accounts)
        return;
    QString chosen;
    // The field changes only when the lookup reports a choice; otherwise the typed code stays.
    if (GetMasterDataEntry().SelectAccountCode(this, ceChartCode_->text(), chosen))
        ceChartCode_->setText(chosen);
}

// The mode is set first because updateSaveButton reads it through Input. The code field is enabled
// before it takes the focus, as Qt gives none to a disabled widget. Sizing comes last, after the
// chart row has been shown or hidden.
void TEditTaxCategoryForm::PrepareToShow()
{
    addMode_ = eCode_->text().isEmpty();
    eCode_->setEnabled(addMode_);
    const QString tax = system_.TaxName();
    if (addMode_) {
        SetHelpContext(this, kTaxAddHelp);
        setWindowTitle(QStringLiteral("Add a new ") + tax + QStringLiteral(" category"));
        eCode_->setFocus();
    } else {
        SetHelpContext(this, kTaxChangeHelp);
        setWindowTitle(QStringLiteral("Change ") + tax + QStringLiteral(" category details"));
        eDesc_->setFocus();
    }
    form()->setRowVisible(chartRow_, system_.Company().Use_Chart_of_Accounts);
    updateSaveButton();
    SizeToFit();
}

void TEditTaxCategoryForm::OkClicked()
{
    // The check of the code against the list also runs here: the button may
    // still be enabled from before the last key.
    if (!SaveEnabled())
        return;
    TakeFocusForSave();
    // A failure returns without calling the base class, so the dialog is not accepted and the hint
    // points at the field to correct. The cast gives the two field types a common pointer type,
    // which the conditional operator needs.
    if (const auto fail = CheckTaxCategory(Input(), system_.Company(), system_.Chart())) {
        ShowHint(fail->field == TaxField::ChartCode ? static_cast<QWidget*>(ceChartCode_) : ceRate_, fail->message);
        return;
    }
    TMasterDataDialog::OkClicked();
}

// The record is created only after OK, so cancelling leaves the list untouched and returns -1. The
// list takes ownership through the move, and the broadcast follows so that receivers already find
// the new category there.
qint32 AddTaxCategory(TTollisSystem& system, QWidget* parent)
{
    TEditTaxCategoryForm dialog(system, parent);
    if (dialog.Run() != mrOk)
        return -1;
    auto category = New_Tax_Rec();
    dialog.SaveTo(*category);
    const qint32 lrn = system.TaxCategories().Add(std::move(category));
    system.BroadcastMessage(WM_TAX_CATEGORIES_CHANGED, ckRefresh, nullptr);
    return lrn;
}

} // namespace qm
