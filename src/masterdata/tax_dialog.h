#pragma once

#include "masterdata/master_dialog.h"
#include "masterdata/tax_rules.h"

class QLineEdit;
class QToolButton;

namespace qm {

class DecimalEdit;
class TTollisSystem;
struct Tax_Rec;

// The dialog that adds and changes a tax category. It is in change mode when
// its code holds text as it is shown.
class TEditTaxCategoryForm : public TMasterDataDialog
{
    Q_OBJECT
public:
    explicit TEditTaxCategoryForm(TTollisSystem& system, QWidget* parent = nullptr);

    void LoadFrom(const Tax_Rec& category);
    // The dialog's values into the record (the code only when adding; the
    // chart code as stored unless the user changed it).
    void SaveTo(Tax_Rec& category) const;

    TaxInput Input() const;
    bool addMode() const { return addMode_; }
    bool SaveEnabled() const;
    void LookupChart();

    QLineEdit* eCode() const { return eCode_; }
    QLineEdit* eDesc() const { return eDesc_; }
    DecimalEdit* ceRate() const { return ceRate_; }
    QLineEdit* ceChartCode() const { return ceChartCode_; }
    QToolButton* btnLookupChart() const { return btnLookupChart_; }

protected:
    void PrepareToShow() override;
    void OkClicked() override;

private:
    void updateSaveButton();

    TTollisSystem& system_;
    bool addMode_ = true;
    QString storedChartCode_;
    QLineEdit* eCode_ = nullptr;
    QLineEdit* eDesc_ = nullptr;
    DecimalEdit* ceRate_ = nullptr;
    QWidget* chartRow_ = nullptr;
    QLineEdit* ceChartCode_ = nullptr;
    QToolButton* btnLookupChart_ = nullptr;
};

// Adds a tax category through the dialog: its record number, or -1 when the
// user cancelled. Broadcasts the list's change; the caller saves.
qint32 AddTaxCategory(TTollisSystem& system, QWidget* parent);

} // namespace qm
