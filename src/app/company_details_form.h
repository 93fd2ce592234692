#pragma once

#include "app/company_details_rules.h"
#include "frame/modal_base_form.h"

#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace qm {

class TCompanyListManager;
class TDirManager;
class TMsgAsHint;
class TTollisSystem;

// The company details dialog: the company's name and addresses, contact
// details, tax registration, document counters and bank account, on five
// pages. The controls carry the names the rest of the program and the tests
// know them by (eCompany_Name, cbCountry, eBankCode...).
class TCompanyDetailsForm : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TCompanyDetailsForm(QWidget* parent = nullptr);

    // Puts the values into the controls. The country can be chosen only when
    // countryChoosable is set; it then starts at presetCountry.
    void Fill(const CompanyDetails& details, bool countryChoosable, int presetCountry);
    // The controls' values, trimmed as leaving each field trims it.
    CompanyDetails Values() const;

    void SetUsedNumbers(const UsedNumbers& used) { used_ = used; }
    void SetNameTaken(std::function<bool(const QString&)> nameTaken) { nameTaken_ = std::move(nameTaken); }

    // The checks of OK; a failure brings its page forward and shows the hint
    // under the field.
    [[nodiscard]] bool ValidateDetails();

    int Country() const;
    void SetChosenLogo(const QString& fileName);
    QString ChosenLogo() const { return chosenLogo_; }
    bool CtrlHeld() const { return ctrlHeld_; }

    QTabWidget* pcForm() const { return pcForm_; }
    QWidget* Page(DetailsPage page) const;
    QLineEdit* Field(DetailsField field) const;
    TMsgAsHint* mHint() const { return mHint_; }

protected:
    void OkClicked() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildGeneral();
    void buildContact();
    void buildTax();
    void buildProcessing();
    void buildBank();
    QLineEdit* addEdit(const char* name, int maxLength, bool trimmed);

    void countryChanged();
    void changeInvoiceTypeEnabled();
    void showRemitChanged();
    void emailChanged(const QString& text);
    void browseLogo();
    void clearLogo();
    void showLogo();
    bool bankKeyFilter(QLineEdit* edit, QEvent* e);
    bool abnKeyFilter(QEvent* e);

    QTabWidget* pcForm_ = nullptr;
    TMsgAsHint* mHint_ = nullptr;
    QWidget* pages_[5] = {};

    QLineEdit *eCompany_Name_ = nullptr, *eAddress_L1_ = nullptr, *eAddress_L2_ = nullptr, *eAddress_L3_ = nullptr;
    QLineEdit *eStreet1_ = nullptr, *eStreet2_ = nullptr, *eStreet3_ = nullptr, *eAddress_L4_ = nullptr;
    QComboBox* cbCountry_ = nullptr;
    QCheckBox* cbUseChartOfAccounts_ = nullptr;
    QLabel* eLogo_ = nullptr;
    QSpinBox* SpinLetterhead_ = nullptr;

    QLineEdit *eContact_Name_ = nullptr, *eTelephone_No_ = nullptr, *eFax_No_ = nullptr;
    QLineEdit *eWebsite_Address_ = nullptr, *eEmail_Address_ = nullptr;

    QLineEdit *eGST_Number_ = nullptr, *eABN_Number_ = nullptr, *eACN_Number_ = nullptr;
    QLabel *lblGST_Number_ = nullptr, *lblABN_Number_ = nullptr, *lblACN_Number_ = nullptr;
    QCheckBox* cbGSTRegistered_ = nullptr;
    QGroupBox* GroupBox1_ = nullptr;
    QRadioButton *rbExclusive_ = nullptr, *rbInclusive_ = nullptr;
    QLabel* invoiceTypeLabels_[6] = {};

    QComboBox* cbAging_ = nullptr;
    QLineEdit *eInvoice_Ref_ = nullptr, *eQuote_Ref_ = nullptr, *eReceipt_Ref_ = nullptr, *eCN_Ref_ = nullptr;
    QCheckBox* cxAdobe_ = nullptr;

    QLineEdit *eBankName_ = nullptr, *eBranchName_ = nullptr, *eAddress1_ = nullptr, *eAddress2_ = nullptr;
    QLineEdit* eAccountName_ = nullptr;
    QWidget* lcAccountNumber_ = nullptr;
    QWidget* lcUKAccountNumber_ = nullptr;
    QLabel *lblBankCode_ = nullptr, *lblBankBranch_ = nullptr, *lblAccount_ = nullptr, *lblSuffix_ = nullptr;
    QLineEdit *eBankCode_ = nullptr, *eBankBranch_ = nullptr, *eAccount_ = nullptr, *eSuffix_ = nullptr;
    QLineEdit *eUKBankBranch_ = nullptr, *eUKAccount_ = nullptr;
    QCheckBox *cxShowRemit_ = nullptr, *cxShowBank_ = nullptr;

    QList<QLineEdit*> trimmedEdits_;
    QList<QLineEdit*> bankEdits_;
    QString chosenLogo_;
    bool ctrlHeld_ = false;
    bool filling_ = false;
    UsedNumbers used_;
    std::function<bool(const QString&)> nameTaken_;
};

// Shows the company details of the open company and, when confirmed, stores
// them: the record, the logo, the company list's name, the change broadcasts
// and a save posted to mainWindow (may be null). Cancel leaves the company as
// it was. A non-empty preset name replaces the name shown. True when
// confirmed.
bool EditCompanyDetails(TTollisSystem& system, TCompanyListManager& companies, TDirManager& dirs,
                        const QString& presetName, QObject* mainWindow);

} // namespace qm
