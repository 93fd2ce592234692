#pragma once

#include "masterdata/master_dialog.h"
#include "masterdata/payment_terms_rules.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace qm {

class DecimalEdit;
class TTollisSystem;
struct Payment_Terms_Rec;

// The dialog that adds and changes payment terms. It is in change mode when
// its code holds text as it is shown.
class TEditPaymentTermsForm : public TMasterDataDialog
{
    Q_OBJECT
public:
    explicit TEditPaymentTermsForm(TTollisSystem& system, QWidget* parent = nullptr);

    void LoadFrom(const Payment_Terms_Rec& terms);
    void SaveTo(Payment_Terms_Rec& terms) const;

    TermsEntry Entry() const;
    bool addMode() const { return addMode_; }
    bool SaveEnabled() const;
    // The option rows' captions for the chosen kind.
    void ApplyLayout();

    QLineEdit* eCode() const { return eCode_; }
    QLineEdit* eDescription() const { return eDescription_; }
    QComboBox* cbTerms() const { return cbTerms_; }
    DecimalEdit* ceDueDay() const { return ceDueDay_; }
    DecimalEdit* ceDueNextMonthDays() const { return ceDueNextMonthDays_; }
    DecimalEdit* ceDiscount() const { return ceDiscount_; }
    DecimalEdit* ceDiscountDays() const { return ceDiscountDays_; }
    QLabel* lcDue() const { return lcDue_; }
    QLabel* lcDue1() const { return lcDue1_; }
    QLabel* lcDiscount1() const { return lcDiscount1_; }
    QLabel* lcDiscount2() const { return lcDiscount2_; }
    QWidget* lgDueNextMonth() const { return lgDueNextMonth_; }

protected:
    void PrepareToShow() override;
    void OkClicked() override;

private:
    void updateSaveButton();
    QWidget* fieldOf(TermsField field) const;

    TTollisSystem& system_;
    bool addMode_ = true;
    QLineEdit* eCode_ = nullptr;
    QLineEdit* eDescription_ = nullptr;
    QComboBox* cbTerms_ = nullptr;
    DecimalEdit* ceDueDay_ = nullptr;
    DecimalEdit* ceDueNextMonthDays_ = nullptr;
    DecimalEdit* ceDiscount_ = nullptr;
    DecimalEdit* ceDiscountDays_ = nullptr;
    QLabel* lcDue_ = nullptr;
    QLabel* lcDue1_ = nullptr;
    QLabel* lcDiscount1_ = nullptr;
    QLabel* lcDiscount2_ = nullptr;
    QWidget* lgDueNextMonth_ = nullptr;
};

// Adds payment terms through the dialog: their record number, or -1 when the
// user cancelled. Broadcasts the list's change; the caller saves.
qint32 AddPaymentTerms(TTollisSystem& system, QWidget* parent);

} // namespace qm
