#pragma once

// The allocation behind the receipt entry screen, as plain data: one row per
// unpaid invoice and per credit note with credit left, the ticks and amounts
// the user gave them, the totals, the checks before posting and the question
// a save has to ask. The screen shows this and passes the user's clicks in;
// tests drive it without a window.

#include "core/day_dates.h"
#include "core/money.h"
#include "store/receipt_posting.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

class TCustomer;
class TTollisSystem;
struct Credit_Note_Header_Rec;
struct Invoice_Header_Rec;

// A row of the unpaid-invoice grid: the invoice as it stood when the row was
// made, and what the user allocated to it. The customer's opening balance,
// while it owes anything, has a row of its own (no invoice): what is paid to
// it stays on the receipt as unallocated money, which is what pays it.
struct InvoiceRow
{
    bool openingBalance = false;
    Invoice_Header_Rec* invoice = nullptr; // compared, never followed, once the company changed
    qint32 lrn = 0;
    qint32 number = 0;
    Date date = 0;
    Money total = 0;
    Money balance = 0; // the balance to pay
    bool hasNotes = false;
    bool discountTerms = false; // the invoice's terms offer a settlement discount
    Money discount = 0;         // that discount, offered even after its last date
    Date discountDate = 0;      // its last date

    bool fullyPaid = false;
    Money amountPaid = 0;
    bool applyDiscount = false;
    Money discountApplied = 0;

    // The total less the settlement discount; 0 (shown empty) without one.
    Money DiscountedTotal() const { return discountTerms ? total - discount : 0; }
    Money AppliedDiscount() const { return applyDiscount ? discountApplied : 0; }
    // The discount a full payment takes: the settlement discount, never more
    // than the balance, so that no payment comes out negative.
    Money FullPaymentDiscount() const;
    // The discount is shown as late once its last date is before the date.
    bool DiscountLate(Date processingDate) const;
};

// A row of the credit-note grid.
struct CreditRow
{
    Credit_Note_Header_Rec* creditNote = nullptr; // compared, never followed, once the company changed
    qint32 lrn = 0;
    qint32 number = 0;
    Date date = 0;
    Money total = 0;
    Money balance = 0;
    bool hasNotes = false;

    bool useCredit = false;
    Money creditAmount = 0; // the total until the row is ticked, then the credit left

    Money Used() const { return useCredit ? creditAmount : 0; }
};

// The fields of the entry around the grids.
struct ReceiptEntryFields
{
    QString customerCode;
    Date date = 0;
    qint32 number = 0;
    QString notes;
    quint8 paymentMethod = 0;
    QString bank;
    QString branch;
    QString accountNumber;
    QString chequeNumber;
};

// Where a failed check shows its hint.
enum class ReceiptField { Customer, Date, Received, Asker, Number, AmountPaid, SaveButton };

struct ReceiptProblem
{
    ReceiptField field = ReceiptField::Asker;
    QString message;
    int row = -1; // the invoice row, for AmountPaid
};

// The question a save asks before it posts.
enum class ReceiptQuestion {
    None,
    UnallocatedPayment,   // more received than the invoices take
    RefundOrCredit,       // credit notes worth more than what they pay
    RefundAllUnallocated, // only unallocated money is involved
};

class ReceiptAllocation
{
  public:
    explicit ReceiptAllocation(const TTollisSystem& system);

    // Rows afresh for the customer (none for null): nothing ticked, the
    // header toggles off.
    void Load(TCustomer* customer);
    // Rows again from the company as it is now, for the same customer; a row
    // whose document is still there keeps what the user gave it (a fully paid
    // row is paid in full at its new balance, a used credit takes the credit
    // left).
    void Refresh();
    TCustomer* Customer() const { return customer_; }
    // True when the customer is the one the rows were made for; the old
    // customer is only compared, never followed.
    bool IsCustomer(const TCustomer* customer) const { return customer == customer_; }

    const std::vector<InvoiceRow>& Invoices() const { return invoices_; }
    const std::vector<CreditRow>& Credits() const { return credits_; }

    // The user's edits; each ends with the totals.
    void SetFullyPaid(int row, bool on);
    void SetApplyDiscount(int row, bool on);
    // A typed amount: the ticks follow from the amounts.
    void SetAmountPaid(int row, Money amount);
    void ToggleAllPaid();
    void ToggleAllDiscounted();
    void ToggleAllCredits();
    void SetUseCredit(int row, bool on);
    // Takes the credit out of use and its amount to 0.
    void ClearCredit(int row);
    void SetUseUnallocated(bool on);
    void SetReceived(Money received);
    // "=": tops Received up to cover what the invoices take.
    void Equals();
    void CalcTotals(bool deriveTicks);

    bool UseUnallocated() const { return useUnallocated_; }
    // "Use Unallocated" is offered when the customer has unallocated money.
    bool UseUnallocatedEnabled() const { return available_ > 0; }
    Money Available() const { return available_; }
    bool AllPaid() const { return allPaid_; }
    bool AllDiscounted() const { return allDiscounted_; }
    bool AllCredits() const { return allCredits_; }

    Money Received() const { return received_; }
    Money InvoiceTotal() const { return invoiceTotal_; }
    Money Credited() const { return credited_; }
    Money Allocated() const { return allocated_; }
    // Received + Allocated + Credited - Invoice Total.
    Money Remaining() const;
    // What is left of the credit notes and of the unallocated money.
    Money CreditNotesLeft() const { return creditNotesLeft_; }
    Money UnallocatedLeft() const { return unallocatedLeft_; }

    // The checks before posting, in order; the first failure, or none.
    // askStatementDate is set when the customer has statements on or after
    // the date (a question for the caller, which changes nothing itself).
    std::optional<ReceiptProblem> Check(const ReceiptEntryFields& fields, bool& askStatementDate) const;
    ReceiptQuestion QuestionBeforeSave() const;
    // "&Refund": the remainder is paid back, Received becomes its minus.
    void AnswerRefund();
    // Yes to refunding all unallocated money.
    void AnswerRefundAll();
    // The receipt as it will be posted.
    ReceiptPosting Posting(const ReceiptEntryFields& fields) const;

    // "You cannot receipt more than ... please split into multiple receipts".
    QString TooMuchText() const;
    // The largest amount Received may hold.
    static constexpr Money MaxReceived = 99'999'999'999'999;

  private:
    InvoiceRow makeInvoiceRow(Invoice_Header_Rec* invoice) const;
    static CreditRow makeCreditRow(Credit_Note_Header_Rec* note);
    void fillRows();
    void payInFull(InvoiceRow& row);
    void applyDiscountTick(InvoiceRow& row, bool on);
    void deriveTicks(InvoiceRow& row);
    Money availableNow() const;

    const TTollisSystem& system_;
    TCustomer* customer_ = nullptr;
    qint32 customerLRN_ = 0;
    std::vector<InvoiceRow> invoices_;
    std::vector<CreditRow> credits_;
    bool allPaid_ = false;
    bool allDiscounted_ = false;
    bool allCredits_ = false;
    bool useUnallocated_ = false;
    Money available_ = 0;
    Money received_ = 0;
    Money invoiceTotal_ = 0;
    Money credited_ = 0;
    Money allocated_ = 0;
    Money creditNotesLeft_ = 0;
    Money unallocatedLeft_ = 0;
};

} // namespace qm
