#pragma once

#include "frame/modal_base_form.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace qm {

class TReceipts;

// "Enter Payment Details": how an invoice paid on the spot was paid. The
// caller writes the seven values, runs the dialog and reads them back only
// when it ends with OK. The receipt number is shown, never typed.
class TPaymentDetailsForm : public TModalBaseForm
{
    Q_OBJECT
  public:
    explicit TPaymentDetailsForm(const TReceipts& receipts, QWidget* parent = nullptr);

    int PaymentMethod() const;
    void SetPaymentMethod(int method);
    qint32 ReceiptNumber() const { return receiptNumber_; }
    void SetReceiptNumber(qint32 number);
    QString Bank() const;
    void SetBank(const QString& text);
    QString Branch() const;
    void SetBranch(const QString& text);
    QString AccountNumber() const;
    void SetAccountNumber(const QString& text);
    QString ChequeNumber() const;
    void SetChequeNumber(const QString& text);
    QString Notes() const;
    void SetNotes(const QString& text);

    QLineEdit* eRefce() const { return eRefce_; }
    QComboBox* cbPaymentMethod() const { return cbPaymentMethod_; }
    QGroupBox* lgChequeItems() const { return lgChequeItems_; }
    QLineEdit* eBank() const { return eBank_; }
    QLineEdit* eBranch() const { return eBranch_; }
    QLineEdit* eAccount() const { return eAccount_; }
    QLineEdit* eChequeNo() const { return eChequeNo_; }

    // Runs the checks of OK; false leaves the dialog open with its hint.
    bool CheckEntries();

  protected:
    void OkClicked() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void methodChanged();

    const TReceipts& receipts_;
    qint32 receiptNumber_ = 0;
    QLineEdit* eRefce_ = nullptr;
    QComboBox* cbPaymentMethod_ = nullptr;
    QGroupBox* lgChequeItems_ = nullptr;
    QLineEdit* eBank_ = nullptr;
    QLineEdit* eBranch_ = nullptr;
    QLineEdit* eAccount_ = nullptr;
    QLineEdit* eChequeNo_ = nullptr;
    QPlainTextEdit* cmNotes_ = nullptr;
};

} // namespace qm
