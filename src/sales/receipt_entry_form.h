#pragma once

#include "frame/child_form.h"
#include "sales/receipt_allocation.h"

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableWidget;
class QTableWidgetItem;

namespace qm {

class TTollisSystem;
class TdmCommon;

// "Add a new receipt": money received from a customer and its allocation to
// the customer's unpaid invoices, credit notes and unallocated money of
// earlier receipts; the rules live in ReceiptAllocation and the posting in
// PostReceipt, the screen gathers the input and shows the answers.
class TReceiptEntryForm : public TRzChildForm
{
    Q_OBJECT
public:
    explicit TReceiptEntryForm(QWidget* parent = nullptr);
    ~TReceiptEntryForm() override;

    // Columns of the two grids.
    enum InvoiceColumn { icDate, icNumber, icTotal, icDiscounted, icBalance, icFullyPaid, icAmountPaid,
                         icApplyDiscount, icDiscountApplied, icCount };
    enum CreditColumn { ccDate, ccNumber, ccAmount, ccUseCredit, ccCount };

    bool HasUnsavedData() const override;
    bool ReleaseOnHide() const override;
    void FormShow() override;
    // Where the user goes back to, by the origin of the last enter message.
    int ReturnMessage() const;

    void ClearEntry();
    void CustomerChanged();
    // Puts the code into the customer box and takes that customer.
    void SetCustomerCode(const QString& code);
    // The whole save of both save buttons; true when the receipt was posted.
    bool DoSave(QWidget* asker);
    void UpdateTitle();
    void LoadPrintFlag();

    const ReceiptAllocation& Allocation() const { return *allocation_; }
    bool ReceiptNowPending() const { return receiptNowPending_; }
    int Origin() const { return origin_; }

    QComboBox* cbCustomers() const { return cbCustomers_; }
    QLabel* liName() const { return liName_; }
    QLineEdit* eRefce() const { return eRefce_; }
    QLineEdit* eDate() const { return eDate_; }
    QPlainTextEdit* meNotes() const { return meNotes_; }
    QComboBox* ePaymentMethod() const { return ePaymentMethod_; }
    QCheckBox* cbCredits() const { return cbCredits_; }
    QLineEdit* cxExistingCredits() const { return cxExistingCredits_; }
    QLineEdit* cxCreditNotes() const { return cxCreditNotes_; }
    QLineEdit* eAmountReceived() const { return eAmountReceived_; }
    QLineEdit* cxExistingCreditsUsed() const { return cxExistingCreditsUsed_; }
    QLineEdit* cxCreditNotesUsed() const { return cxCreditNotesUsed_; }
    QLineEdit* cxInvoiceTotal() const { return cxInvoiceTotal_; }
    QLineEdit* cxBalance() const { return cxBalance_; }
    QPushButton* btnEquals() const { return btnEquals_; }
    QGroupBox* lgChequeItems() const { return lgChequeItems_; }
    QLineEdit* eBank() const { return eBank_; }
    QLineEdit* eBranch() const { return eBranch_; }
    QLineEdit* eAccount() const { return eAccount_; }
    QLineEdit* eChequeNumber() const { return eChequeNumber_; }
    QTableWidget* gdInvoices() const { return gdInvoices_; }
    QTableWidget* gdCredits() const { return gdCredits_; }
    QLabel* lcInvoiceGrid() const { return lcInvoiceGrid_; }
    QGroupBox* lcCreditGrid() const { return lcCreditGrid_; }
    QCheckBox* cbPrintImmediately() const { return cbPrintImmediately_; }
    QPushButton* btnSaveExit() const { return btnSaveExit_; }
    QPushButton* btnSave() const { return btnSave_; }
    QPushButton* btnFinished() const { return btnFinished_; }

protected:
    bool HandleMessage(ProgramMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setupGrids();
    void reloadCustomers();
    // The customer list reloaded and the chosen customer looked up again.
    void followCustomers();
    void enterReceipt(const ProgramMessage& message);
    void receiptNow(qint32 customer, qint32 invoiceNumber);
    void refreshAllocation();
    void fillInvoiceGrid();
    void fillCreditGrid();
    void showInvoiceRow(int row);
    void showCreditRow(int row);
    void showAllocation();
    void showTotals();
    ReceiptEntryFields entryFields() const;
    void showProblem(const ReceiptProblem& problem, QWidget* asker);
    bool askQuestions(ReceiptAllocation& plan);
    bool post(const ReceiptAllocation& plan);
    void receivedEdited();
    void receivedValidate();
    void invoiceItemChanged(QTableWidgetItem* item);
    void creditItemChanged(QTableWidgetItem* item);
    bool invoiceGridKey(QKeyEvent* key);
    bool creditGridKey(QKeyEvent* key);
    void paymentMethodChanged();
    void btnSaveClick();
    void btnSaveExitClick();
    void btnFinishedClick();
    void equalsClick();
    QObject* mainWindow() const;

    TTollisSystem& system_;
    TdmCommon& common_;
    std::unique_ptr<ReceiptAllocation> allocation_;

    int origin_ = 0;
    bool receiptNowPending_ = false;
    qint32 receiptNowInvoice_ = 0;
    bool creditNotesApplied_ = false;
    // A receipt-now request that met an entry holding unsaved work: it waits
    // for the enter message that follows it, whose question decides.
    struct DeferredReceiptNow
    {
        qint32 customer = 0;
        qint32 invoiceNumber = 0;
    };
    std::optional<DeferredReceiptNow> deferredReceiptNow_;
    bool posting_ = false;
    // A change of the customers came while the screen was hidden.
    bool customersStale_ = false;
    bool filling_ = false;
    QString loadedCode_;

    QComboBox* cbCustomers_ = nullptr;
    QSortFilterProxyModel* customerModel_ = nullptr;
    QLabel* liName_ = nullptr;
    QLineEdit* eRefce_ = nullptr;
    QLineEdit* eDate_ = nullptr;
    QPlainTextEdit* meNotes_ = nullptr;
    QComboBox* ePaymentMethod_ = nullptr;
    QCheckBox* cbCredits_ = nullptr;
    QLineEdit* cxExistingCredits_ = nullptr;
    QLineEdit* cxCreditNotes_ = nullptr;
    QLineEdit* eAmountReceived_ = nullptr;
    QLineEdit* cxExistingCreditsUsed_ = nullptr;
    QLineEdit* cxCreditNotesUsed_ = nullptr;
    QLineEdit* cxInvoiceTotal_ = nullptr;
    QLineEdit* cxBalance_ = nullptr;
    QPushButton* btnEquals_ = nullptr;
    QGroupBox* lgChequeItems_ = nullptr;
    QLineEdit* eBank_ = nullptr;
    QLineEdit* eBranch_ = nullptr;
    QLineEdit* eAccount_ = nullptr;
    QLineEdit* eChequeNumber_ = nullptr;
    QLabel* lcInvoiceGrid_ = nullptr;
    QTableWidget* gdInvoices_ = nullptr;
    QGroupBox* lcCreditGrid_ = nullptr;
    QTableWidget* gdCredits_ = nullptr;
    QCheckBox* cbPrintImmediately_ = nullptr;
    QPushButton* btnSaveExit_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnFinished_ = nullptr;
};

// Text of an amount typed on the screen, in cents; nullopt when it is not a
// number with at most two decimals.
std::optional<Money> ParseAmountText(const QString& text);
// An amount as the screen types it: two decimals, no separators.
QString AmountText(Money amount);

} // namespace qm
