#pragma once

#include "masterdata/customer_rules.h"
#include "masterdata/master_dialog.h"

#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace qm {

class DecimalEdit;
class TCustomer;
class TTollisSystem;

// The dialog that adds and changes a customer: identity, addresses, contact
// details and the opening balance. It is in change mode when its code holds
// text as it is shown.
class TEditCustomerForm : public TMasterDataDialog
{
    Q_OBJECT
public:
    explicit TEditCustomerForm(TTollisSystem& system, QWidget* parent = nullptr);

    // Change mode for this customer: every editor from its record.
    void LoadFrom(const TCustomer& customer);
    CustomerInput Input() const;
    bool changeMode() const { return changeMode_; }

    // The opening-balance flag: ticks the box and enables the date and the
    // periods; switched on without a date, the date becomes the session date.
    void SetOpeningBalanceFlag(bool on);
    // The opening date as a day number: 0 with the flag off, an empty editor
    // or a text that is not a date.
    Date OpeningDate() const;
    bool OpeningBalanceShown() const;
    QStringList PeriodCaptions() const;

    QLineEdit* editor(const char* name) const;
    QLineEdit* eCode() const { return eCode_; }
    QLineEdit* eEmail_Address() const { return eEmail_; }
    QLineEdit* EBalDate() const { return eBalDate_; }
    QCheckBox* cbOpenBal() const { return cbOpenBal_; }
    DecimalEdit* period(int index) const { return periods_[index]; }
    DecimalEdit* EOpenBal() const { return eTotal_; }
    QGroupBox* lcOpenBal() const { return lcOpenBal_; }
    QWidget* liABN() const { return abnRow_; }

protected:
    void PrepareToShow() override;
    void OkClicked() override;

private:
    QLineEdit* addEditor(const char* name, int capacity, bool trimmed);
    void codeEdited(const QString& text);
    void emailEdited(const QString& text);
    void emailLeft();
    void updatePeriodCaptions();
    void updateTotal();
    QWidget* fieldOf(CustomerField field) const;

    TTollisSystem& system_;
    bool changeMode_ = false;
    QString oldCode_;
    const TCustomer* customer_ = nullptr;
    OpeningBalanceEntry loaded_;
    bool hasStoredBalance_ = false;

    QLineEdit* eCode_ = nullptr;
    QLineEdit* eEmail_ = nullptr;
    QLineEdit* eBalDate_ = nullptr;
    QWidget* abnRow_ = nullptr;
    QCheckBox* cbOpenBal_ = nullptr;
    QGroupBox* lcOpenBal_ = nullptr;
    DecimalEdit* periods_[4] = {};
    QLabel* periodLabels_[4] = {};
    DecimalEdit* eTotal_ = nullptr;
};

// Adds a customer through the dialog: its record number, or -1 when the user
// cancelled. Broadcasts the customer list's change; the caller saves.
qint32 AddCustomer(TTollisSystem& system, QWidget* parent);
// Changes the customer through the dialog; true when the user saved. The
// caller broadcasts and saves. Never the cash-sale customer.
bool EditCustomer(TTollisSystem& system, TCustomer& customer, QWidget* parent);

} // namespace qm
