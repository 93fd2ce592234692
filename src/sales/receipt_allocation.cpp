/*
 * Works out how a receipt's money is spread over a customer's unpaid invoices, opening balance and
 * credit notes. Load or Refresh builds the rows from the store. Each edit then changes rows or the
 * amount received, and most of them end in CalcTotals, which turns the rows into the stored
 * totals. Remaining is computed from those totals on request. A save calls Check, then
 * QuestionBeforeSave, then the matching Answer method if the user agrees, and last Posting, which
 * reads the rows and totals as they stand. Amounts are whole hundredths, so 10000 is 100.00.
 */
#include "sales/receipt_allocation.h"

#include "store/document_rules.h"
#include "store/numbering.h"
#include "store/receipt_rules.h"
#include "store/tollis_system.h"

#include <algorithm>

namespace qm {

namespace {

// Totals are added up in WideMoney and narrowed here once, at the end, so a long list of large
// amounts is clamped to the Money range instead of overflowing halfway through the sum.
Money sumOf(WideMoney total)
{
    return ClampMoney(total);
}

} // namespace

// With discount 500 and balance 300 this gives 300; with balance -200 it gives 0. The inner max
// keeps the upper bound from falling below 0, because std::clamp is undefined when its bounds are
// crossed.
Money InvoiceRow::FullPaymentDiscount() const
{
    return std::clamp<Money>(discount, 0, std::max<Money>(balance, 0));
}

// The comparison is strict, so a discount taken on its last date is still in time. A row without
// the discount ticked, or with no last date (0), is not late.
bool InvoiceRow::DiscountLate(Date processingDate) const
{
    return applyDiscount && discountDate != 0 && discountDate < processingDate;
}

// Only a reference to the system is kept, so the system must outlive this object and every copy of
// it.
ReceiptAllocation::ReceiptAllocation(const TTollisSystem& system) : system_(system) {}

// The amounts are copied, so the row shows the invoice as it was at this moment; a later change to
// the record reaches the grid only through Load or Refresh. What the user allocates starts at the
// defaults: nothing paid, nothing ticked.
InvoiceRow ReceiptAllocation::makeInvoiceRow(Invoice_Header_Rec* invoice) const
{
    InvoiceRow row;
    row.invoice = invoice;
    row.lrn = invoice->LRN;
    row.number = invoice->Reference_No;
    row.date = invoice->Date;
    row.total = invoice->Invoice_Total;
    row.balance = invoice->Balance;
    row.hasNotes = !invoice->Notes.isEmpty();
    // Without discount terms, discount and discountDate stay 0, so a full payment takes no
    // discount and the row cannot be late.
    row.discountTerms = TermsHaveDiscount(system_.PaymentTerms(), *invoice);
    // The discount is offered whenever the terms have one, even after its
    // last date (the screen shows it late then).
    if (row.discountTerms)
        row.discount = SettlementDiscount(system_.PaymentTerms(), *invoice, 0, row.discountDate);
    return row;
}

CreditRow ReceiptAllocation::makeCreditRow(Credit_Note_Header_Rec* note)
{
    CreditRow row;
    row.creditNote = note;
    row.lrn = note->LRN;
    row.number = note->Reference_No;
    row.date = note->Date;
    row.total = note->Credit_Note_Total;
    row.balance = note->Balance;
    row.hasNotes = !note->Notes.isEmpty();
    // The total is only for display here: Used() counts 0 until the row is ticked, and ticking
    // replaces this amount with the balance left.
    row.creditAmount = note->Credit_Note_Total;
    return row;
}

// Rebuilds both lists from the store for customer_. What the user had allocated is lost, so
// Refresh moves the old rows away first and copies the allocations back afterwards.
void ReceiptAllocation::fillRows()
{
    // Cleared before the customer is tested, so that having no customer leaves both lists empty
    // rather than showing the last customer's rows.
    invoices_.clear();
    credits_.clear();
    if (!customer_) return;
    const TUnpaidCustomerInvoices unpaid(system_.Invoices(), customer_->Rec.LRN);
    // One more than the invoices, to leave room for the opening balance row.
    invoices_.reserve(size_t(unpaid.Count()) + 1);
    // What the opening balance still owes is paid like an invoice, before
    // the invoices (it is older than all of them).
    if (const Money owing = OpeningBalanceOwing(system_.Receipts(), *customer_); owing > 0) {
        // This row keeps a null invoice, lrn 0 and discount 0. Posting recognises it by
        // openingBalance, and paying it in full pays exactly what is owing.
        InvoiceRow row;
        row.openingBalance = true;
        row.date = customer_->Rec.Opening_Balance_Date;
        row.total = customer_->Rec.Opening_Balance;
        row.balance = owing;
        invoices_.push_back(row);
    }
    for (Invoice_Header_Rec* invoice : unpaid)
        invoices_.push_back(makeInvoiceRow(invoice));
    const TUnpaidCustomerCredit_Notes notes(system_.CreditNotes(), customer_->Rec.LRN);
    for (Credit_Note_Header_Rec* note : notes)
        credits_.push_back(makeCreditRow(note));
}

// Starts a new allocation for the customer, or an empty one for null. The amount received is not
// touched, so a caller that wants a blank entry must also call SetReceived(0).
void ReceiptAllocation::Load(TCustomer* customer)
{
    customer_ = customer;
    customerLRN_ = customer ? customer->Rec.LRN : 0;
    allPaid_ = allDiscounted_ = allCredits_ = false;
    fillRows();
    // available_ has to be set before the next line, because UseUnallocatedEnabled reads it. The
    // "use unallocated" choice survives a change of customer only if the new customer has such
    // money.
    available_ = availableNow();
    if (!UseUnallocatedEnabled()) useUnallocated_ = false;
    unallocatedLeft_ = available_;
    allocated_ = 0;
    CalcTotals(true);
}

void ReceiptAllocation::Refresh()
{
    // The customer is found again by number: it may have gone meanwhile.
    customer_ = customerLRN_ != 0 ? system_.Customers().FindByLRN(customerLRN_) : nullptr;
    // The old rows are moved out because fillRows clears both lists; they are what the new rows
    // are matched against below.
    std::vector<InvoiceRow> oldInvoices = std::move(invoices_);
    std::vector<CreditRow> oldCredits = std::move(credits_);
    fillRows();
    for (InvoiceRow& row : invoices_) {
        // Pointer and LRN must both match, so a different record that has come to the same address
        // is not taken for the old one. Opening balance rows match each other with null and 0.
        const auto old = std::find_if(oldInvoices.begin(), oldInvoices.end(), [&](const InvoiceRow& o) {
            return o.invoice == row.invoice && o.lrn == row.lrn;
        });
        if (old == oldInvoices.end() || old->openingBalance != row.openingBalance) continue;
        // A row paid in full follows its balance. If 10000 was paid in full and 6000 is now left,
        // the row pays 6000 less any discount, not the old 10000.
        if (old->fullyPaid && old->balance != row.balance) {
            payInFull(row);
            // The row was paid in full without a discount, so payInFull must not bring one in: the
            // whole new balance is paid as money.
            if (!old->applyDiscount) {
                row.applyDiscount = false;
                row.amountPaid = row.balance;
                row.discountApplied = 0;
            }
            continue;
        }
        // A part payment is kept as typed even when the balance has changed. CalcTotals(true)
        // below sets the ticks again, and Check refuses the amount if it is now more than the
        // balance.
        row.fullyPaid = old->fullyPaid;
        row.amountPaid = old->amountPaid;
        row.applyDiscount = old->applyDiscount;
        row.discountApplied = old->discountApplied;
    }
    for (CreditRow& row : credits_) {
        const auto old = std::find_if(oldCredits.begin(), oldCredits.end(), [&](const CreditRow& o) {
            return o.creditNote == row.creditNote && o.lrn == row.lrn;
        });
        if (old == oldCredits.end()) continue;
        row.useCredit = old->useCredit;
        // An unticked row keeps the amount it showed, which is the total or the 0 that ClearCredit
        // left.
        row.creditAmount = old->useCredit ? std::max<Money>(row.balance, 0) : old->creditAmount;
    }
    available_ = availableNow();
    if (!UseUnallocatedEnabled()) useUnallocated_ = false;
    // When unallocated money is in use, CalcTotals works out these two itself; otherwise nothing
    // else would bring them up to date with the new available_.
    if (!useUnallocated_) {
        unallocatedLeft_ = available_;
        allocated_ = 0;
    }
    CalcTotals(true);
}

Money ReceiptAllocation::availableNow() const
{
    return customer_ ? AvailableUnallocated(system_.Receipts(), *customer_) : 0;
}

// Keeps amountPaid + discountApplied equal to the balance: balance 10000 with discount 500 pays
// 9500 and allows 500. When the discount comes to 0 its tick stays off and the whole balance is
// paid.
void ReceiptAllocation::payInFull(InvoiceRow& row)
{
    const Money discount = row.FullPaymentDiscount();
    row.fullyPaid = true;
    row.applyDiscount = discount > 0;
    row.discountApplied = discount;
    row.amountPaid = row.balance - discount;
}

// Ticking pays the row in full again so that the discount is taken off the payment. Unticking puts
// the discount back into the payment of a fully paid row, so 9500 + 500 becomes 10000 and the row
// stays fully paid. A row that is not fully paid just loses the discount.
void ReceiptAllocation::applyDiscountTick(InvoiceRow& row, bool on)
{
    if (on) {
        // A discount goes only with a full payment.
        if (!row.fullyPaid) {
            row.applyDiscount = false;
            return;
        }
        payInFull(row);
        return;
    }
    // Read before the tick is cleared, since it is the amount to put back into the payment.
    const Money shown = row.discountApplied;
    row.applyDiscount = false;
    if (row.amountPaid == 0 && shown == 0) return;
    if (row.fullyPaid) row.amountPaid += shown;
    row.discountApplied = 0;
}

// Sets both ticks from a typed amount. With balance 10000 and discount 500, typing 9500 ticks
// Fully Paid and takes the discount, typing 10000 ticks Fully Paid alone, and typing 4000 ticks
// neither.
void ReceiptAllocation::deriveTicks(InvoiceRow& row)
{
    const Money a = row.amountPaid;
    const Money b = row.balance;
    // Without a discount, an amount equal to the balance also counts as taken; the a != b test
    // below then keeps the discount tick off, as there is nothing to take.
    const bool taken = a + row.discount == b && b != 0;
    row.fullyPaid = b == a + row.AppliedDiscount() || taken;
    applyDiscountTick(row, taken && a != b);
    // An amount typed over a discounted payment can leave the whole balance
    // paid; the tick says so.
    if (!row.fullyPaid && b != 0 && row.amountPaid + row.AppliedDiscount() == b) row.fullyPaid = true;
}

// Unticking empties the row, part payment and discount included. An index outside the rows throws,
// because at() checks it. The ticks are not derived afterwards, as they have just been set.
void ReceiptAllocation::SetFullyPaid(int row, bool on)
{
    InvoiceRow& r = invoices_.at(size_t(row));
    if (on) {
        payInFull(r);
    } else {
        r.fullyPaid = false;
        if (r.amountPaid != 0 || r.AppliedDiscount() != 0) {
            r.discountApplied = 0;
            r.amountPaid = 0;
            r.applyDiscount = false;
        }
    }
    CalcTotals(false);
}

void ReceiptAllocation::SetApplyDiscount(int row, bool on)
{
    applyDiscountTick(invoices_.at(size_t(row)), on);
    CalcTotals(false);
}

// Any amount is accepted here, negative or above the balance; Check refuses those at save time.
// The ticks are derived for all rows, not just this one.
void ReceiptAllocation::SetAmountPaid(int row, Money amount)
{
    invoices_.at(size_t(row)).amountPaid = amount;
    CalcTotals(true);
}

void ReceiptAllocation::ToggleAllPaid()
{
    allPaid_ = !allPaid_;
    for (InvoiceRow& r : invoices_) {
        // Rows already in the wanted state are left alone. Switching on keeps a row that was fully
        // paid without its discount, and switching off keeps part payments.
        if (r.fullyPaid == allPaid_) continue;
        if (allPaid_) {
            payInFull(r);
        } else {
            r.fullyPaid = false;
            r.amountPaid = 0;
            r.discountApplied = 0;
            r.applyDiscount = false;
        }
    }
    CalcTotals(false);
}

void ReceiptAllocation::ToggleAllDiscounted()
{
    allDiscounted_ = !allDiscounted_;
    for (InvoiceRow& r : invoices_) {
        // A discount needs a full payment, so rows that are not fully paid are passed over in both
        // directions.
        if (r.applyDiscount == allDiscounted_ || !r.fullyPaid) continue;
        if (allDiscounted_) {
            payInFull(r);
        } else {
            r.applyDiscount = false;
            r.discountApplied = 0;
            // Without the discount, the whole balance must be paid as money for the row to stay
            // fully paid.
            r.amountPaid = r.balance;
        }
    }
    CalcTotals(false);
}

void ReceiptAllocation::ToggleAllCredits()
{
    allCredits_ = !allCredits_;
    // Each row is used as a single tick would use it: with the credit left on
    // it, not its total, which part of may have been used already.
    for (int i = 0; i < int(credits_.size()); ++i)
        if (credits_[size_t(i)].useCredit != allCredits_) {
            CreditRow& r = credits_[size_t(i)];
            r.useCredit = allCredits_;
            if (allCredits_) r.creditAmount = std::max<Money>(r.balance, 0);
        }
    CalcTotals(false);
}

// Unticking leaves creditAmount on show but takes it out of the totals, since Used() then gives 0;
// ClearCredit also empties the amount.
void ReceiptAllocation::SetUseCredit(int row, bool on)
{
    CreditRow& r = credits_.at(size_t(row));
    r.useCredit = on;
    if (on) r.creditAmount = std::max<Money>(r.balance, 0);
    CalcTotals(false);
}

void ReceiptAllocation::ClearCredit(int row)
{
    CreditRow& r = credits_.at(size_t(row));
    r.useCredit = false;
    r.creditAmount = 0;
    CalcTotals(false);
}

void ReceiptAllocation::SetUseUnallocated(bool on)
{
    // A tick is refused when the customer has no unallocated money. When it is accepted,
    // CalcTotals decides how much is used.
    useUnallocated_ = on && UseUnallocatedEnabled();
    if (!useUnallocated_) {
        available_ = availableNow();
        unallocatedLeft_ = available_;
        allocated_ = 0;
    }
    CalcTotals(false);
}

void ReceiptAllocation::SetReceived(Money received)
{
    received_ = received;
    CalcTotals(false);
}

// With invoices of 10000, credits of 3000 and 2000 received, Remaining is -5000 and Received
// becomes 7000. A surplus is left as it is, so Received is never lowered. No other stored total
// depends on Received, so CalcTotals is not needed.
void ReceiptAllocation::Equals()
{
    const Money remaining = Remaining();
    if (remaining < 0) received_ -= remaining;
}

// Adds up the rows and decides how much unallocated money is used. Pass true after a typed amount
// or a reload, when the ticks must follow the amounts, and false when the ticks were set directly.
void ReceiptAllocation::CalcTotals(bool deriveTicks)
{
    // Deriving the ticks can take a discount and so change what is paid: the
    // totals count the amounts as they are shown afterwards.
    if (deriveTicks)
        for (InvoiceRow& r : invoices_)
            this->deriveTicks(r);
    WideMoney paid = 0;
    for (const InvoiceRow& r : invoices_)
        paid += r.amountPaid;
    WideMoney credited = 0;
    WideMoney balances = 0;
    for (const CreditRow& r : credits_) {
        credited += r.Used();
        balances += r.balance;
    }
    invoiceTotal_ = sumOf(paid);
    credited_ = sumOf(credited);
    // Credit notes with balances 3000 and 2000, the first in use, leave 2000.
    creditNotesLeft_ = credits_.empty() ? 0 : sumOf(balances - credited);
    if (useUnallocated_) {
        available_ = availableNow();
        unallocatedLeft_ = available_;
        allocated_ = 0;
        // Credit notes are used first and unallocated money covers what they leave. With 5000
        // available, a need of 3000 allocates 3000 and leaves 2000, while a need of 8000 allocates
        // all 5000 and the rest must come from Received.
        const WideMoney wanted = paid - credited;
        if (wanted > 0 && available_ > 0) {
            allocated_ = Money(std::min<WideMoney>(available_, wanted));
            unallocatedLeft_ = available_ - allocated_;
        }
    }
}

Money ReceiptAllocation::Remaining() const
{
    // Widening the first operand makes the whole sum wide, so no step of it can overflow Money.
    // Below 0 means the invoices are not covered; above 0 means money is left over.
    return sumOf(WideMoney(received_) + allocated_ + credited_ - invoiceTotal_);
}

QString ReceiptAllocation::TooMuchText() const
{
    return QStringLiteral("You cannot receipt more than ") +
           FormatMoney(system_.Company(), MoneyMask, true, MaxReceived, true).trimmed() +
           QStringLiteral(" please split into multiple receipts");
}

// Changes nothing in the allocation. The order matters to the user, who sees one message at a
// time, and to the code, as the later checks use the customer found by the first.
std::optional<ReceiptProblem> ReceiptAllocation::Check(const ReceiptEntryFields& f, bool& askStatementDate) const
{
    // Cleared first, so the caller is not asked about statements when one of the checks fails.
    askStatementDate = false;
    const QString longDate = QStringLiteral("dd/mm/yyyy");
    if (f.customerCode.isEmpty()) return ReceiptProblem{ReceiptField::Customer, QStringLiteral("Please select a customer")};
    const TCustomer* customer = system_.Customers().FindByCode(f.customerCode);
    if (!customer)
        return ReceiptProblem{ReceiptField::Customer, QStringLiteral("This customer code does not exist")};
    if (f.date < MinValidDate)
        return ReceiptProblem{ReceiptField::Date,
                              QStringLiteral("The minimum date allowed is ") + FormatJulDate(MinValidDate, longDate)};
    if (f.date > MaxValidDate)
        return ReceiptProblem{ReceiptField::Date,
                              QStringLiteral("The maximum date allowed is ") + FormatJulDate(MaxValidDate, longDate)};
    if (f.date < customer->Rec.Opening_Balance_Date)
        return ReceiptProblem{
            ReceiptField::Date,
            QStringLiteral("You cannot have a receipt date ealier than the opening balance date of ") +
                FormatJulDate(customer->Rec.Opening_Balance_Date, u"dd/mm/yy")};
    if (received_ > MaxReceived) return ReceiptProblem{ReceiptField::Received, TooMuchText()};
    const Money remaining = Remaining();
    // An invoice settled by its settlement discount alone is something to
    // receipt, though no money moves.
    const bool discountTaken = std::any_of(invoices_.begin(), invoices_.end(),
                                           [](const InvoiceRow& r) { return r.AppliedDiscount() != 0; });
    // Ticked unallocated money counts as something to receipt even when it pays no invoice: that
    // is the case in which all of it is refunded.
    if (received_ == 0 && remaining == 0 && invoiceTotal_ == 0 && allocated_ <= 0 &&
        (!useUnallocated_ || availableNow() <= 0) && !discountTaken)
        return ReceiptProblem{ReceiptField::Asker, QStringLiteral("Nothing to receipt")};
    if (f.number < 1) return ReceiptProblem{ReceiptField::Number, QStringLiteral("Please enter a valid receipt number")};
    if (system_.Receipts().FindByReference(f.number))
        return ReceiptProblem{ReceiptField::Number, QStringLiteral("This receipt number has already been used")};
    if (remaining < 0)
        return ReceiptProblem{ReceiptField::Received,
                              QStringLiteral("This payment cannot be applied as it is less than the invoice amount(s).")};
    for (int i = 0; i < int(invoices_.size()); ++i) {
        const InvoiceRow& r = invoices_[size_t(i)];
        // A row the user left alone pays nothing and is not checked (an
        // overpaid invoice's balance is below 0).
        if (r.amountPaid == 0 && r.AppliedDiscount() == 0) continue;
        // Widened before adding, so two large typed amounts cannot overflow and slip past the
        // comparison. The row index goes with the problem so that the screen can point at the
        // cell.
        if (WideMoney(r.amountPaid) + r.AppliedDiscount() > r.balance)
            return ReceiptProblem{
                ReceiptField::AmountPaid,
                QStringLiteral("The amount paid plus the discount allowed cannot be more than the balance to pay"), i};
        if (r.amountPaid < 0)
            return ReceiptProblem{ReceiptField::AmountPaid, QStringLiteral("You cannot pay a negative amount"), i};
    }
    if (credits_.empty() && invoices_.empty() && received_ == 0 && remaining == 0 && invoiceTotal_ == 0 &&
        !useUnallocated_)
        return ReceiptProblem{ReceiptField::SaveButton, QStringLiteral("Cannot generate a blank receipt")};
    // A refund does need a negative Received, but the Answer methods set that after this check, on
    // the copy that is posted.
    if (received_ < 0)
        return ReceiptProblem{ReceiptField::Received,
                              QStringLiteral("You cannot generate a receipt for a negative amount")};
    askStatementDate = !NoStatementsFrom(system_.Ledger(), *customer, f.date);
    return std::nullopt;
}

ReceiptQuestion ReceiptAllocation::QuestionBeforeSave() const
{
    const Money remaining = Remaining();
    // What the money received has to cover: invoices of 8000 less 2000 allocated and 1000 credited
    // leaves 5000, so 6000 received is 1000 too much and asks about an unallocated payment.
    const WideMoney covered = WideMoney(invoiceTotal_) - (WideMoney(allocated_) + credited_);
    if (received_ > covered && remaining != 0 && received_ != 0) return ReceiptQuestion::UnallocatedPayment;
    // Credits of 3000 against invoices of 2000 with nothing received leave 1000 over. The test
    // above does not catch this because received_ is 0.
    if (((received_ == 0 && remaining == credited_) || invoiceTotal_ < credited_) && remaining != 0)
        return ReceiptQuestion::RefundOrCredit;
    // Unallocated money is ticked, but there is nothing for it to pay and no money was received,
    // so the one thing left to do with it is to give it back.
    if (received_ == 0 && remaining == 0 && invoiceTotal_ == 0 && useUnallocated_)
        return ReceiptQuestion::RefundAllUnallocated;
    return ReceiptQuestion::None;
}

// With 1000 left over and nothing received, Received becomes -1000 and Remaining 0.
void ReceiptAllocation::AnswerRefund()
{
    received_ -= Remaining();
}

// With 5000 unallocated, Received becomes -5000 and Allocated 5000, so Remaining stays 0. Don't
// run CalcTotals after this: with no invoices to pay it would set Allocated back to 0.
void ReceiptAllocation::AnswerRefundAll()
{
    received_ = -unallocatedLeft_;
    allocated_ = unallocatedLeft_;
}

// Carries over rows and totals without checking them, so Check must have passed first. The
// customer is 0 if the code is not found.
ReceiptPosting ReceiptAllocation::Posting(const ReceiptEntryFields& f) const
{
    ReceiptPosting p;
    const TCustomer* customer = system_.Customers().FindByCode(f.customerCode);
    p.customer = customer ? customer->Rec.LRN : 0;
    p.number = f.number;
    p.date = f.date;
    p.notes = f.notes;
    p.paymentMethod = f.paymentMethod;
    p.bank = f.bank;
    p.branch = f.branch;
    p.accountNumber = f.accountNumber;
    p.chequeNumber = f.chequeNumber;
    p.received = received_;
    p.allocated = allocated_;
    // Money paid to the opening balance goes into a sum of its own, as that row has no invoice to
    // name. An invoice settled by discount alone is still listed, with 0 paid.
    for (const InvoiceRow& r : invoices_) {
        if (r.openingBalance)
            p.openingBalance += std::max<Money>(r.amountPaid, 0);
        else if (r.amountPaid != 0 || r.AppliedDiscount() != 0)
            p.invoices.push_back({r.lrn, r.amountPaid, r.AppliedDiscount()});
    }
    for (const CreditRow& r : credits_)
        if (r.Used() != 0) p.creditNotes.push_back({r.lrn, r.Used()});
    return p;
}

} // namespace qm
