/*
 * Edits one item in a dialog, and stores a new one through AddItem. LoadDefaults or LoadFrom fills
 * the fields, PrepareToShow derives add or change mode from them, OK has the input checked by
 * CheckItem, and SaveTo copies the fields into a record. Loading therefore has to come before
 * PrepareToShow, and SaveTo depends on the mode set there. The tax category row follows the
 * taxable box, and the chart code row follows the company's setting.
 */
#include "masterdata/item_dialog.h"

#include "core/text_codec.h"
#include "frame/help.h"
#include "frame/master_data_entry.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "masterdata/chart_rules.h"
#include "masterdata/decimal_edit.h"
#include "masterdata/tax_dialog.h"
#include "settings/app_settings.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace qm {

namespace {

constexpr int kItemAddHelp = 4;
constexpr int kItemChangeHelp = 24;
constexpr int kMaxDescription = 2048;

} // namespace

TEditItemForm::TEditItemForm(TTollisSystem& system, QWidget* parent) : TMasterDataDialog(parent), system_(system)
{
    setObjectName(QStringLiteral("EditItemForm"));
    setWindowTitle(QStringLiteral("Add a new item"));

    eCode_ = new QLineEdit(lcForm());
    eCode_->setObjectName(QStringLiteral("eCode"));
    eCode_->setMaxLength(8);
    eCode_->setFixedWidth(120);
    UpperCaseAsTyped(eCode_);
    TrimOnExit(eCode_);
    AddRow(QStringLiteral("&Code:"), eCode_);

    const ChartCodeRow chart = AddChartCodeRow(QStringLiteral("eChartCode"), [this] { LookupChart(); });
    chartRow_ = chart.row;
    eChartCode_ = chart.code;
    btnLookupChart_ = chart.lookUp;

    meDescription_ = new QPlainTextEdit(lcForm());
    meDescription_->setObjectName(QStringLiteral("meDescription"));
    meDescription_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field and is not typed into the text.
    meDescription_->setTabChangesFocus(true);
    meDescription_->setMinimumSize(360, 90);
    auto* descriptionCaption = new QLabel(QStringLiteral("&Description:"), lcForm());
    descriptionCaption->setBuddy(meDescription_);
    form()->addRow(descriptionCaption);
    form()->addRow(meDescription_);
    meDescription_->installEventFilter(this);

    cbTaxable_ = new QCheckBox(QStringLiteral("Is this item &taxable?"), lcForm());
    cbTaxable_->setObjectName(QStringLiteral("cbTaxable"));
    form()->addRow(QString(), cbTaxable_);
    cbService_ = new QCheckBox(QStringLiteral("Is this item a service?"), lcForm());
    cbService_->setObjectName(QStringLiteral("cbService"));
    // The box is never shown, but it carries the item's flag from LoadFrom to SaveTo, so changing
    // an item keeps it.
    cbService_->hide();

    eUnitOfSale_ = new QComboBox(lcForm());
    eUnitOfSale_->setObjectName(QStringLiteral("eUnitOfSale"));
    // Has to come before the calls below: lineEdit() and completer() return null while the box is
    // not editable.
    eUnitOfSale_->setEditable(true);
    // A unit typed by the user is taken as the text but not added to the list.
    eUnitOfSale_->setInsertPolicy(QComboBox::NoInsert);
    eUnitOfSale_->lineEdit()->setMaxLength(5);
    eUnitOfSale_->addItems(UnitsOfSale(system_.Items()));
    eUnitOfSale_->completer()->setCompletionMode(QCompleter::InlineCompletion);
    eUnitOfSale_->setFixedWidth(120);
    TrimOnExit(eUnitOfSale_->lineEdit());
    AddRow(QStringLiteral("&Unit of Sale:"), eUnitOfSale_);

    ceUnitPrice_ = new DecimalEdit(2, 2, lcForm());
    ceUnitPrice_->setObjectName(QStringLiteral("ceUnitPrice"));
    ceUnitPrice_->setMaxTyped(10);
    ceUnitPrice_->setCurrencySign(QString(CurrencySymbol(system_.Company())));
    ceUnitPrice_->setFixedWidth(120);
    AddRow(QStringLiteral("Unit &Price:"), ceUnitPrice_);

    cbTaxCategories_ = new QComboBox(lcForm());
    cbTaxCategories_->setObjectName(QStringLiteral("cbTaxCategories"));
    cbTaxCategories_->setMinimumWidth(240);
    cbTaxCategories_->installEventFilter(this);
    lcTaxCategory_ = AddRow(system_.TaxName() + QStringLiteral(" C&ategory:"), cbTaxCategories_);
    fillTaxCategories();

    connect(cbTaxable_, &QCheckBox::toggled, this, [this] { Guarded([this] { updateTaxableRow(); }); });
    connect(eCode_, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    connect(eChartCode_, &QLineEdit::textChanged, this, [this] { colourChartCode(); });

    LoadDefaults();
}

void TEditItemForm::fillTaxCategories()
{
    cbTaxCategories_->clear();
    // The blank entry with data 0 means no category and must stay at index 0, where
    // SelectedTaxCategory, SelectTaxCategory and updateTaxableRow expect it. Refilling loses the
    // selection, so a caller has to select again afterwards.
    cbTaxCategories_->addItem(QString(), 0);
    for (const Tax_Rec* category : system_.TaxCategories())
        cbTaxCategories_->addItem(TaxCategoryEntryText(*category), category->LRN);
}

// Proposes the unit and the tax category that AddItem remembered from the last item added. The
// code is left empty, which PrepareToShow takes as the sign of a new item.
void TEditItemForm::LoadDefaults()
{
    eCode_->clear();
    meDescription_->clear();
    eChartCode_->clear();
    const TApplicationSettings& settings = GetApplicationSettings();
    // Cut to the five characters that the field admits.
    eUnitOfSale_->setEditText(settings.Last_Unit_Of_Sale.left(5));
    ceUnitPrice_->setValue(0);
    cbService_->setChecked(false);
    SetTaxable(true);
    SelectTaxCategory(settings.Last_Item_Tax_Class);
}

void TEditItemForm::LoadFrom(const Item_Rec& item)
{
    eCode_->setText(item.Code.text());
    meDescription_->setPlainText(FromWin1252(item.Description));
    eUnitOfSale_->setEditText(item.Unit_of_Sale.text());
    ceUnitPrice_->setValue(item.Unit_Price);
    cbService_->setChecked(item.Is_a_Service);
    SetTaxable(item.Is_Taxable);
    SelectTaxCategory(item.Tax_Category);
    eChartCode_->setText(item.Account_Code.text());
}

void TEditItemForm::SaveTo(Item_Rec& item) const
{
    // An existing item keeps its code, whose field is disabled in change mode.
    if (addMode_)
        item.Code.setText(eCode_->text().trimmed());
    // Trimmed before it is cut, so leading blanks do not use up the 2048 characters.
    item.Description = ToWin1252(meDescription_->toPlainText().trimmed().left(kMaxDescription));
    item.Unit_of_Sale.setText(eUnitOfSale_->currentText().trimmed());
    item.Is_a_Service = cbService_->isChecked();
    item.Is_Taxable = cbTaxable_->isChecked();
    // Read from the bare text, so the currency sign and the separators do not reach the
    // conversion.
    item.Unit_Price = ItemPriceOf(ceUnitPrice_->typedText());
    item.Tax_Category = SelectedTaxCategory();
    item.Account_Code.setText(eChartCode_->text().trimmed());
}

// Reads its fields in the same way as SaveTo, so that CheckItem judges what will be stored.
ItemInput TEditItemForm::Input() const
{
    ItemInput in;
    in.addMode = addMode_;
    in.code = eCode_->text().trimmed();
    in.priceText = ceUnitPrice_->typedText();
    in.taxable = cbTaxable_->isChecked();
    in.taxCategory = SelectedTaxCategory();
    in.chartCode = eChartCode_->text().trimmed();
    return in;
}

qint32 TEditItemForm::SelectedTaxCategory() const
{
    // Index 0, the blank entry, and -1, nothing selected, both give 0.
    return cbTaxCategories_->currentIndex() > 0 ? cbTaxCategories_->currentData().toInt() : 0;
}

void TEditItemForm::SelectTaxCategory(qint32 lrn)
{
    // Zero, a category that no longer exists and one missing from the list (findData gives -1) all
    // end at the blank entry.
    const Tax_Rec* category = lrn > 0 ? system_.TaxCategories().FindByLRN(lrn) : nullptr;
    const int index = category ? cbTaxCategories_->findData(category->LRN) : 0;
    cbTaxCategories_->setCurrentIndex(index < 0 ? 0 : index);
}

void TEditItemForm::SetTaxable(bool on)
{
    cbTaxable_->setChecked(on);
    // Called directly because toggled is emitted only when the state changes; setting the box to
    // the state it already has would leave the row as it was.
    updateTaxableRow();
}

void TEditItemForm::updateTaxableRow()
{
    const bool on = cbTaxable_->isChecked();
    form()->setRowVisible(cbTaxCategories_, on);
    // The hidden row is reset to the blank entry, so an item that is not taxable is saved with
    // category 0.
    if (!on)
        cbTaxCategories_->setCurrentIndex(0);
    // Before the dialog is visible, sizing is left to PrepareToShow.
    if (isVisible())
        SizeToFit();
}

void TEditItemForm::LookupChart()
{
    if (!system_.Company().Use_Chart_of_Accounts)
        return;
    QString chosen;
    if (GetMasterDataEntry().SelectAccountCode(this, eChartCode_->text(), chosen))
        eChartCode_->setText(chosen);
    // textChanged recolours only when the text differs; this call also covers a lookup that leaves
    // the code as it was.
    colourChartCode();
}

bool TEditItemForm::ChartCodeMarked() const
{
    const QString code = eChartCode_->text();
    // An empty code is not marked. The mark only sets the colour; whether the item may be saved is
    // for CheckItem to say.
    return !code.isEmpty() && !AccountCodeExists(system_.Chart(), code);
}

void TEditItemForm::colourChartCode()
{
    eChartCode_->setStyleSheet(ChartCodeMarked() ? QStringLiteral("QLineEdit { background: #ff6060; }")
                                                 : QStringLiteral("QLineEdit { background: white; }"));
}

void TEditItemForm::updateSaveButton()
{
    okButton()->setEnabled(!eCode_->text().isEmpty());
}

void TEditItemForm::PrepareToShow()
{
    const bool chart = system_.Company().Use_Chart_of_Accounts;
    form()->setRowVisible(chartRow_, chart);
    // The mode is taken from the code field, so an item to be changed must be loaded before this
    // and must have a code. Changing the code is possible in add mode only.
    addMode_ = eCode_->text().isEmpty();
    eCode_->setEnabled(addMode_);
    if (addMode_) {
        SetHelpContext(this, kItemAddHelp);
        setWindowTitle(QStringLiteral("Add a new item"));
        eCode_->setFocus();
    } else {
        SetHelpContext(this, kItemChangeHelp);
        setWindowTitle(QStringLiteral("Change item details"));
        meDescription_->setFocus();
    }
    // The signals fire only on a change, so the states that depend on the fields are worked out
    // again here. Sizing comes last, once it is settled which rows are visible.
    updateSaveButton();
    updateTaxableRow();
    colourChartCode();
    SizeToFit();
}

bool TEditItemForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Insert in the category list adds a new category. The list holds copies, so it is
        // refilled before the new entry can be selected; when nothing was added, the earlier
        // selection stays. The key is consumed in both cases.
        if (watched == cbTaxCategories_ && key->key() == Qt::Key_Insert) {
            Guarded([this] {
                const qint32 added = AddTaxCategory(system_, this);
                if (added > 0) {
                    fillTaxCategories();
                    SelectTaxCategory(added);
                }
            });
            return true;
        }
        // Escape closes the dialog from the description too, before the text editor sees the key.
        if (watched == meDescription_ && key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return TMasterDataDialog::eventFilter(watched, e);
}

// Finds the editor at which the message of a failed check is shown. The return after the switch
// serves values outside the enumeration.
QWidget* TEditItemForm::fieldOf(ItemField field) const
{
    switch (field) {
    case ItemField::Code: return eCode_;
    case ItemField::UnitPrice: return ceUnitPrice_;
    case ItemField::TaxCategory: return cbTaxCategories_;
    case ItemField::ChartCode: return eChartCode_;
    }
    return eCode_;
}

void TEditItemForm::OkClicked()
{
    TakeFocusForSave();
    // A failed check shows its message at the field concerned and leaves the dialog open; only
    // input that passes reaches the base class.
    if (const auto fail = CheckItem(Input(), system_.Company(), system_.Items(), system_.Chart())) {
        ShowHint(fieldOf(fail->field), fail->message);
        return;
    }
    TMasterDataDialog::OkClicked();
}

// Gives null when the dialog is cancelled, and then neither the remembered proposals nor the item
// list change.
const Item_Rec* AddItem(TTollisSystem& system, QWidget* parent)
{
    TEditItemForm dialog(system, parent);
    dialog.LoadDefaults();
    if (dialog.Run() != mrOk)
        return nullptr;
    auto item = New_Item_Rec();
    dialog.SaveTo(*item);
    TApplicationSettings& settings = GetApplicationSettings();
    settings.Last_Unit_Of_Sale = item->Unit_of_Sale.text();
    settings.Last_Item_Tax_Class = item->Tax_Category;
    // Taken before the move, which leaves item empty. The caller gets a pointer to the record
    // handed to the list and does not own it.
    const Item_Rec* added = item.get();
    system.Items().Add(std::move(item));
    // Sent once the item is in the list, so a receiver that reads the items again finds it.
    system.BroadcastMessage(WM_ITEMS_CHANGED, ckRefresh, nullptr);
    return added;
}

} // namespace qm
