#pragma once

#include "sales/document_entry_form.h"
#include "sales/invoice_rules.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qm {

class CustomerPickModel;
class TCustomer;

// The screen on which invoices are written: the customer and terms, the
// dates, the lines and totals, and a save as a draft or finalised (numbered,
// on the ledger), with the buyer, payment details and receipt of a cash
// sale, printing through the document viewer and the hand-over to the
// receipt screen. It is reached through WM_ENTER_INVOICE.
class TInvoiceEntryForm : public TDocumentEntryForm
{
    Q_OBJECT
  public:
    explicit TInvoiceEntryForm(QWidget* parent = nullptr);
    ~TInvoiceEntryForm() override;

    void SetUpData();
    void ClearEntry();
    void CustomerChanged();
    void ShowNextNumber();
    // The entry as plain values, and into a header.
    InvoiceEntry Entry() const;
    void FillHeader(Invoice_Header_Rec& header) const;
    bool ValidateInvoice(bool checkDates);
    // The invoice's record number, or -1 when nothing was saved.
    qint32 SaveInvoice();
    bool DoSave(bool exit);

    bool HasUnsavedData() const override;
    bool HasEntryData() const;
    int ReturnMessage() const;
    void FormShow() override;

    // The buttons.
    void btnSaveClick();
    void btnSaveExitClick();
    void btnFinishedClick();
    void BtnViewClick();
    void btnBuyerClick();
    void btnChequeClick();

    bool IsCashSale() const;
    quint16 Origin() const { return origin_; }
    qint32 EditingLRN() const { return editingLRN_; }
    const CashSalePayment& Payment() const { return payment_; }
    const Invoice_Header_Rec& Buyer() const { return *buyer_; }
    Money Received() const { return received_; }

    QComboBox* cbCustomers() const { return cbCustomers_; }
    QLineEdit* ECustRef() const { return eCustRef_; }
    QLabel* liName() const { return liName_; }
    QPushButton* btnBuyer() const { return btnBuyer_; }
    QLineEdit* eDate() const { return eDate_; }
    QComboBox* eTerms() const { return eTerms_; }
    QLabel* lblTerms() const { return lblTerms_; }
    QLineEdit* eRefce() const { return eRefce_; }
    QLineEdit* eTimeOfSupplyDate() const { return eTimeOfSupply_; }
    QLabel* lblTimeOfSupply() const { return lblTimeOfSupply_; }
    QPlainTextEdit* meNotes() const { return meNotes_; }
    QLineEdit* eReceived() const { return eReceived_; }
    QLabel* lblReceived() const { return lblReceived_; }
    QToolButton* btnCheque() const { return btnCheque_; }
    QPushButton* BtnView() const { return btnView_; }
    QCheckBox* cbFinalise() const { return cbFinalise_; }
    QCheckBox* cbPrint() const { return cbPrint_; }
    QCheckBox* cxReceiptNow() const { return cxReceiptNow_; }
    QPushButton* btnSaveExit() const { return btnSaveExit_; }
    QPushButton* btnSave() const { return btnSave_; }
    QPushButton* btnFinished() const { return btnFinished_; }

  protected:
    bool HandleMessage(ProgramMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void TotalsShown() override;

  private:
    void buildHeader();
    void buildNotesAndTotals();
    void buildButtons();
    void enterInvoice(ProgramMessage& message);
    void cashSaleLayout(bool cashSale);
    void loadTicks();
    void storeTicks();
    void reloadCustomerTable();
    void rebuildTermsList(bool byDescription);
    void setTerms(qint32 lrn);
    qint32 selectedTerms() const;
    void setDates(Date date);
    Date dateOf(const QLineEdit* edit) const;
    void setCustomerCode(const QString& code);
    TCustomer* currentCustomer() const;
    void setButtonsEnabled(bool enabled);
    void showProblem(const InvoiceProblem& problem);
    void postToMainWindow(int number, quint32 wParam = 0, RecordRef record = {});
    void updateTitle();

    quint16 origin_ = 0;
    qint32 editingLRN_ = 0;
    std::unique_ptr<Invoice_Header_Rec> buyer_; // the cash-sale buyer's scratch record
    CashSalePayment payment_;
    Money received_ = 0;
    bool firstShow_ = true;
    bool loadingTicks_ = false;

    CustomerPickModel* customers_ = nullptr;
    QComboBox* cbCustomers_ = nullptr;
    QLineEdit* eCustRef_ = nullptr;
    QLabel* liName_ = nullptr;
    QPushButton* btnBuyer_ = nullptr;
    QLineEdit* eDate_ = nullptr;
    QLabel* lblTerms_ = nullptr;
    QComboBox* eTerms_ = nullptr;
    QLineEdit* eRefce_ = nullptr;
    QLabel* lblTimeOfSupply_ = nullptr;
    QLineEdit* eTimeOfSupply_ = nullptr;
    QPlainTextEdit* meNotes_ = nullptr;
    QLabel* lblReceived_ = nullptr;
    QLineEdit* eReceived_ = nullptr;
    QToolButton* btnCheque_ = nullptr;
    QPushButton* btnView_ = nullptr;
    QCheckBox* cbFinalise_ = nullptr;
    QCheckBox* cbPrint_ = nullptr;
    QCheckBox* cxReceiptNow_ = nullptr;
    QPushButton* btnSaveExit_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnFinished_ = nullptr;
};

} // namespace qm
