#pragma once

#include "sales/document_entry_form.h"
#include "sales/invoice_rules.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qm {

// The screen on which invoices are written: on the shared entry frame, the
// time of supply, a save as a draft or finalised (numbered, on the ledger),
// the buyer, payment details and receipt of a cash sale, printing through
// the document viewer and the hand-over to the receipt screen. It is
// reached through WM_ENTER_INVOICE.
class TInvoiceEntryForm : public TDocumentEntryForm
{
    Q_OBJECT
  public:
    explicit TInvoiceEntryForm(QWidget* parent = nullptr);
    ~TInvoiceEntryForm() override;

    void SetUpData();
    void ClearEntry();
    void CustomerChanged() override;
    void ShowNextNumber();
    // The entry as plain values, and into a header.
    InvoiceEntry Entry() const;
    void FillHeader(Invoice_Header_Rec& header) const;
    bool ValidateInvoice(bool checkDates);
    // The invoice's record number, or -1 when nothing was saved.
    qint32 SaveInvoice();
    bool DoSave(bool exit);

    bool HasUnsavedData() const override;
    int ReturnMessage() const override;
    void FormShow() override;

    // The buttons.
    void btnSaveClick() { SaveAndNewClicked(); }
    void btnSaveExitClick() { SaveClicked(); }
    void btnFinishedClick() { CancelClicked(); }
    void BtnViewClick() { ViewClicked(); }
    void btnBuyerClick();
    void btnChequeClick();

    bool IsCashSale() const;
    qint32 EditingLRN() const { return editingLRN_; }
    const CashSalePayment& Payment() const { return payment_; }
    const Invoice_Header_Rec& Buyer() const { return *buyer_; }
    Money Received() const { return received_; }

    QPushButton* btnBuyer() const { return btnBuyer_; }
    QLineEdit* eTimeOfSupplyDate() const { return eTimeOfSupply_; }
    QLabel* lblTimeOfSupply() const { return lblTimeOfSupply_; }
    QLineEdit* eReceived() const { return eReceived_; }
    QLabel* lblReceived() const { return lblReceived_; }
    QToolButton* btnCheque() const { return btnCheque_; }
    QCheckBox* cbFinalise() const { return cbFinalise_; }
    QCheckBox* cxReceiptNow() const { return cxReceiptNow_; }

  protected:
    void SaveAndNewClicked() override;
    void SaveClicked() override;
    void CancelClicked() override;
    void ViewClicked() override;
    void TotalsShown() override;
    bool HandleMessage(ProgramMessage& message) override;

  private:
    void enterInvoice(ProgramMessage& message);
    void cashSaleLayout(bool cashSale);
    void loadTicks();
    void storeTicks();
    void setDates(Date date);
    void showProblem(const InvoiceProblem& problem);

    qint32 editingLRN_ = 0;
    std::unique_ptr<Invoice_Header_Rec> buyer_; // the cash-sale buyer's scratch record
    CashSalePayment payment_;
    Money received_ = 0;
    bool firstShow_ = true;
    bool loadingTicks_ = false;

    QPushButton* btnBuyer_ = nullptr;
    QLabel* lblTimeOfSupply_ = nullptr;
    QLineEdit* eTimeOfSupply_ = nullptr;
    QLabel* lblReceived_ = nullptr;
    QLineEdit* eReceived_ = nullptr;
    QToolButton* btnCheque_ = nullptr;
    QCheckBox* cbFinalise_ = nullptr;
    QCheckBox* cxReceiptNow_ = nullptr;
};

} // namespace qm
