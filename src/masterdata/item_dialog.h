#pragma once

#include "masterdata/item_rules.h"
#include "masterdata/master_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace qm {

class DecimalEdit;
class TTollisSystem;
struct Item_Rec;

// The dialog that adds and changes an item. It is in change mode when its
// code holds text as it is shown.
class TEditItemForm : public TMasterDataDialog
{
    Q_OBJECT
public:
    explicit TEditItemForm(TTollisSystem& system, QWidget* parent = nullptr);

    void LoadFrom(const Item_Rec& item);
    // Add mode: empty code and description, the last unit of sale and tax
    // category, price 0, taxable.
    void LoadDefaults();
    // The dialog's values into the record (the code only when adding).
    void SaveTo(Item_Rec& item) const;

    ItemInput Input() const;
    bool addMode() const { return addMode_; }
    qint32 SelectedTaxCategory() const;
    void SelectTaxCategory(qint32 lrn);
    void SetTaxable(bool on);
    // Runs the account picker for the chart code (with the chart only).
    void LookupChart();
    // The chart code's colour: white when empty or an account, red otherwise.
    bool ChartCodeMarked() const;

    QLineEdit* eCode() const { return eCode_; }
    QLineEdit* eChartCode() const { return eChartCode_; }
    QToolButton* btnLookupChart() const { return btnLookupChart_; }
    QPlainTextEdit* meDescription() const { return meDescription_; }
    QCheckBox* cbTaxable() const { return cbTaxable_; }
    QComboBox* eUnitOfSale() const { return eUnitOfSale_; }
    DecimalEdit* ceUnitPrice() const { return ceUnitPrice_; }
    QComboBox* cbTaxCategories() const { return cbTaxCategories_; }
    QLabel* lcTaxCategory() const { return lcTaxCategory_; }

protected:
    void PrepareToShow() override;
    void OkClicked() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillTaxCategories();
    void colourChartCode();
    void updateSaveButton();
    void updateTaxableRow();
    QWidget* fieldOf(ItemField field) const;

    TTollisSystem& system_;
    bool addMode_ = true;
    QLineEdit* eCode_ = nullptr;
    QLineEdit* eChartCode_ = nullptr;
    QToolButton* btnLookupChart_ = nullptr;
    QWidget* chartRow_ = nullptr;
    QPlainTextEdit* meDescription_ = nullptr;
    QCheckBox* cbTaxable_ = nullptr;
    QCheckBox* cbService_ = nullptr;
    QComboBox* eUnitOfSale_ = nullptr;
    DecimalEdit* ceUnitPrice_ = nullptr;
    QComboBox* cbTaxCategories_ = nullptr;
    QLabel* lcTaxCategory_ = nullptr;
};

// Adds an item through the dialog: the new record (owned by the item list)
// or null when the user cancelled. Broadcasts the item list's change; the
// caller saves.
const Item_Rec* AddItem(TTollisSystem& system, QWidget* parent);

} // namespace qm
