/*
 * Checks a receipt that is about to be posted and then posts it to the receipts, the ledger, the
 * invoices, the credit notes and the customer. PostReceipt runs the whole check first and throws
 * on the first problem, before anything has changed. It then builds the receipt, its lines and its
 * ledger entries apart from the company and adds them to the lists. Balances and the customer's
 * details change only after those additions have succeeded, so a failed addition has no balances
 * to restore.
 */
#include "store/receipt_posting.h"

#include "store/aging.h"
#include "store/numbering.h"
#include "store/receipt_rules.h"
#include "store/tollis_system.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace qm {

namespace {

// The largest amount a receipt may carry in either direction.
constexpr Money receiptLimit = 99'999'999'999'999;

// Both bounds are allowed. The amount comes in the wider type so that a sum can be tested before
// it is narrowed to Money.
bool withinLimit(WideMoney amount)
{
    return amount >= -WideMoney(receiptLimit) && amount <= WideMoney(receiptLimit);
}

QString numbered(const char* text, qint32 number)
{
    return QString::fromLatin1(text).arg(number);
}

// Returns the first problem found, or an empty text. The caller passes the same set for each
// invoice of the receipt, which is how a repeated invoice is noticed.
QString invoiceProblem(const TTollisSystem& system, const ReceiptPosting& p, const InvoicePayment& pay,
                       QSet<qint32>& seen)
{
    const Invoice_Header_Rec* invoice = pay.invoice > 0 ? system.Invoices().FindByLRN(pay.invoice) : nullptr;
    if (!invoice) return QStringLiteral("An invoice paid by this receipt no longer exists.");
    if (invoice->Customer != p.customer)
        return numbered("Invoice %1 belongs to another customer.", invoice->Reference_No);
    if (invoice->Reference_No == 0 || invoice->DateVoided != 0)
        return numbered("Invoice %1 cannot take a payment.", invoice->Reference_No);
    // The balance test below looks at one entry at a time: against a balance of 100, two entries
    // of 60 would each pass but together take 120.
    if (seen.contains(invoice->LRN))
        return numbered("Invoice %1 is paid twice by this receipt.", invoice->Reference_No);
    seen.insert(invoice->LRN);
    if (pay.payment < 0 || pay.discount < 0) return QStringLiteral("You cannot pay a negative amount");
    // Payment and discount both reduce the balance, so they are tested together: against 10000, a
    // payment of 9500 allows a discount of 500 but not 501.
    if (WideMoney(pay.payment) + pay.discount > invoice->Balance)
        return QStringLiteral("The amount paid plus the discount allowed cannot be more than the balance to pay");
    return {};
}

QString creditNoteProblem(const TTollisSystem& system, const ReceiptPosting& p, const CreditNoteUse& use,
                          QSet<qint32>& seen)
{
    const Credit_Note_Header_Rec* note = use.creditNote > 0 ? system.CreditNotes().FindByLRN(use.creditNote) : nullptr;
    if (!note) return QStringLiteral("A credit note used by this receipt no longer exists.");
    if (note->Customer != p.customer)
        return numbered("Credit note %1 belongs to another customer.", note->Reference_No);
    if (note->DateVoided != 0) return numbered("Credit note %1 has been voided.", note->Reference_No);
    if (seen.contains(note->LRN)) return numbered("Credit note %1 is used twice by this receipt.", note->Reference_No);
    seen.insert(note->LRN);
    // A credit of 0 passes here, and PostReceipt leaves it out.
    if (use.credit < 0 || use.credit > note->Balance)
        return numbered("Credit note %1 does not hold that much credit.", note->Reference_No);
    return {};
}

// The receipt entry and the discount entry are both made here; they share date, receipt and
// reference and differ in record number and kind.
std::unique_ptr<Ledger_Rec> newEntry(const ReceiptPosting& p, qint32 lrn, quint8 kind, qint32 receipt)
{
    auto entry = New_Ledger_Rec();
    entry->LRN = lrn;
    entry->Customer = p.customer;
    entry->Date = p.date;
    entry->Document_Type = kind;
    entry->Document_ID = receipt;
    entry->Reference = p.number;
    return entry;
}

void addPostingDetail(Ledger_Rec& entry, Date date, const QString& notes, Money amount)
{
    Add_Ledger_Detail_Rec(&entry, date, notes, amount);
}

// What a receipt pays of the opening balance, applied to its parts oldest
// first after what earlier receipts paid, each dated as its part is aged, so
// that the customer's aged balances fall as the opening balance is paid.
void addOpeningDetails(const TTollisSystem& system, const TCustomer& customer, Ledger_Rec& entry, Money amount)
{
    const Customer_Rec& c = customer.Rec;
    OpeningBalancePart parts[4];
    OpeningBalanceParts(system.Company().Preferred_Aging_Period,
                        {c.Opening_Balance_Date, c.Opening_Balance, c.Opening_Minus_1_Balance, c.Opening_Minus_2_Balance,
                         c.Opening_Minus_3_Balance},
                        parts);
    // What earlier receipts have paid is the opening balance less what it still owes.
    WideMoney paidBefore = WideMoney(c.Opening_Balance) - OpeningBalanceOwing(system.Receipts(), customer);
    WideMoney left = amount;
    const QString notes = OpeningBalancePaymentNotes();
    for (const OpeningBalancePart& part : parts) {
        if (left <= 0) break;
        WideMoney open = part.amount;
        if (open <= 0) continue;
        // Earlier payments use up the oldest parts first. With parts 100, 50 and 80, 120 paid
        // before and 60 to pay now, the first part is already settled, the second has 30 open and
        // takes 30, and the third takes the other 30. The floor of 0 keeps a negative paidBefore
        // from enlarging a part.
        const WideMoney settled = std::min(open, std::max<WideMoney>(paidBefore, 0));
        paidBefore -= settled;
        open -= settled;
        const WideMoney pay = std::min(open, left);
        // Earlier receipts have settled this part in full, so it gets no detail.
        if (pay <= 0) continue;
        addPostingDetail(entry, part.date, notes, -Money(pay));
        left -= pay;
    }
    // Parts of both signs: what is left counts at the opening date.
    if (left > 0) addPostingDetail(entry, c.Opening_Balance_Date, notes, -Money(left));
}

} // namespace

// Discounts are left out, since they reduce an invoice without using any money. With 100 received,
// 20 allocated, 10 of credit and 90 of payments the result is 40; that still includes the 20
// brought in from earlier receipts.
Money ReceiptPosting::Unallocated() const
{
    WideMoney total = WideMoney(received) + allocated;
    for (const CreditNoteUse& c : creditNotes)
        total += c.credit;
    for (const InvoicePayment& i : invoices)
        total -= i.payment;
    return ClampMoney(total);
}

// Returns the text of the first problem, or an empty one when the receipt can be posted. It
// changes nothing in the system. PostReceipt relies on these tests when it looks records up
// without testing for null and when it adds amounts in plain Money.
QString ReceiptPostingProblem(const TTollisSystem& system, const ReceiptPosting& p)
{
    const TCustomer* customer = p.customer > 0 ? system.Customers().FindByLRN(p.customer) : nullptr;
    if (!customer) return QStringLiteral("This customer code does not exist");
    if (p.number < 1) return QStringLiteral("Please enter a valid receipt number");
    if (system.Receipts().FindByReference(p.number)) return QStringLiteral("This receipt number has already been used");
    if (p.date < MinValidDate || p.date > MaxValidDate) return QStringLiteral("The receipt date is not an allowed date");
    if (!withinLimit(p.received) || !withinLimit(p.allocated))
        return QStringLiteral("The amounts of this receipt are too large; please split it into multiple receipts");
    if (p.allocated < 0) return QStringLiteral("The unallocated money used cannot be negative");
    // The customer's available money is worked out only when the receipt uses some of it.
    if (p.allocated > 0 && p.allocated > AvailableUnallocated(system.Receipts(), *customer))
        return QStringLiteral("The customer does not have that much unallocated money");

    // Invoices and credit notes are numbered apart, so each has its own set.
    QSet<qint32> seenInvoices;
    QSet<qint32> seenCreditNotes;
    WideMoney payments = 0;
    WideMoney discounts = 0;
    WideMoney credits = 0;
    for (const InvoicePayment& pay : p.invoices) {
        if (const QString problem = invoiceProblem(system, p, pay, seenInvoices); !problem.isEmpty()) return problem;
        payments += pay.payment;
        discounts += pay.discount;
    }
    for (const CreditNoteUse& use : p.creditNotes) {
        if (const QString problem = creditNoteProblem(system, p, use, seenCreditNotes); !problem.isEmpty()) return problem;
        credits += use.credit;
    }
    // The same sum as ReceiptPosting::Unallocated, kept in the wider type here so that the limit
    // is tested on the unclamped value.
    const WideMoney unallocated = WideMoney(p.received) + p.allocated + credits - payments;
    if (!withinLimit(payments) || !withinLimit(discounts) || !withinLimit(credits) || !withinLimit(unallocated))
        return QStringLiteral("The amounts of this receipt are too large; please split it into multiple receipts");
    // What the opening balance owes is worked out from every receipt of the
    // company: only for a receipt that pays some of it.
    if (p.openingBalance < 0 ||
        (p.openingBalance > 0 && p.openingBalance > OpeningBalanceOwing(system.Receipts(), *customer)))
        return QStringLiteral("The opening balance does not owe that much");
    // Only this receipt's own money and credit can pay the opening balance. With 100 received, 50
    // allocated and 80 of payments, unallocated is 70 and 70 - 50 leaves 20, so an opening balance
    // payment of 30 is refused.
    if (p.openingBalance > 0 && p.openingBalance > unallocated - p.allocated)
        return QStringLiteral("This payment cannot be applied as it is less than the invoice amount(s).");
    return {};
}

PostedReceipt PostReceipt(TTollisSystem& system, const ReceiptPosting& p)
{
    if (const QString problem = ReceiptPostingProblem(system, p); !problem.isEmpty()) throw Exception(problem);

    // The check above has found this customer, so the lookup is dereferenced directly; the same
    // holds for the invoices and credit notes looked up below.
    TCustomer& customer = *system.Customers().FindByLRN(p.customer);
    TReceipts& receipts = system.Receipts();
    TLedger& ledger = system.Ledger();

    // Plain Money is wide enough: the check has refused negative discounts and a total above the
    // limit.
    Money discounts = 0;
    for (const InvoicePayment& pay : p.invoices)
        discounts += pay.discount;
    const Money unallocated = p.Unallocated();

    // Everything new is built apart from the company first, numbered with
    // the record numbers its lists would give it.
    auto header = New_Receipt_Header_Rec();
    // The number is needed before the receipt joins the list, because its lines and ledger entries
    // refer to it.
    header->LRN = receipts.LastLRN() + 1;
    header->Customer = p.customer;
    header->Reference_No = p.number;
    header->Date = p.date;
    header->Notes = ToWin1252(p.notes);
    header->Payment_Method = p.paymentMethod;
    header->Bank.setText(p.bank);
    header->Branch.setText(p.branch);
    header->Account_Number.setText(p.accountNumber);
    header->Cheque_Number.setText(p.chequeNumber);
    header->Total_Amount_Received = p.received;
    header->Total_Discount_Applied = discounts;
    header->Unallocated_Receipted = p.allocated;
    header->Total_Unallocated = unallocated;
    // What this receipt itself leaves over, without the money taken from earlier receipts: 40
    // unallocated with 20 allocated leaves 20.
    header->Unallocated_Balance = unallocated - p.allocated;

    auto receiptEntry = newEntry(p, ledger.LastLRN() + 1, ldReceipt, header->LRN);
    std::unique_ptr<Ledger_Rec> discountEntry;
    // Takes the second number after the last, as the receipt entry has the first; the entries must
    // therefore be added in that order.
    if (discounts != 0) discountEntry = newEntry(p, ledger.LastLRN() + 2, ldDiscount, header->LRN);

    // Runs on from the invoice lines into the credit note lines, and entries without an amount use
    // up no number.
    qint32 sequence = 0;
    PostedReceipt posted;
    std::vector<std::pair<Invoice_Header_Rec*, const InvoicePayment*>> paid;
    std::vector<std::pair<Credit_Note_Header_Rec*, Money>> used;
    for (const InvoicePayment& pay : p.invoices) {
        if (pay.payment == 0 && pay.discount == 0) continue;
        Invoice_Header_Rec* invoice = system.Invoices().FindByLRN(pay.invoice);
        // Keeps a pointer to the entry in p, which stays in place until the balances are updated
        // below.
        paid.emplace_back(invoice, &pay);
        auto line = New_Receipt_Detail_Rec();
        line->Receipt_Header = header->LRN;
        line->Invoice = invoice->LRN;
        line->Sequence_No = ++sequence;
        line->Payment_Amount = pay.payment;
        line->Discount_Amount = pay.discount;
        AddReceiptLine(*header, std::move(line));
        const QString notes = numbered("Applied to Invoice %1", invoice->Reference_No);
        // Amounts that pay something are entered as negative, under the date of the invoice and
        // not of the receipt.
        if (pay.payment != 0) addPostingDetail(*receiptEntry, invoice->Date, notes, -pay.payment);
        // The discount entry exists here: no discount is negative, so one that is not 0 makes the
        // total differ from 0.
        if (pay.discount != 0) addPostingDetail(*discountEntry, invoice->Date, notes, -pay.discount);
        posted.invoices.push_back(invoice);
    }
    for (const CreditNoteUse& use : p.creditNotes) {
        if (use.credit == 0) continue;
        Credit_Note_Header_Rec* note = system.CreditNotes().FindByLRN(use.creditNote);
        used.emplace_back(note, use.credit);
        auto line = New_Receipt_Detail_Rec();
        line->Receipt_Header = header->LRN;
        // A credit note line keeps the note's record number in Invoice, and its amount is
        // negative, opposite to an invoice payment.
        line->Invoice = note->LRN;
        line->Sequence_No = ++sequence;
        line->Payment_Amount = -use.credit;
        AddReceiptLine(*header, std::move(line));
        // Positive, because using up credit takes back what the note had given the customer.
        addPostingDetail(*receiptEntry, note->Date, numbered("Applied to Credit Note %1", note->Reference_No), use.credit);
        posted.creditNotes.push_back(note);
    }
    if (p.openingBalance != 0) addOpeningDetails(system, customer, *receiptEntry, p.openingBalance);
    // The rest makes the details of the receipt entry add up to minus the amount received: with
    // 100 received, 20 of credit and 90 paid, they are -90, +20 and -30, which makes -100.
    if (const Money rest = header->Unallocated_Balance - p.openingBalance; rest != 0)
        addPostingDetail(*receiptEntry, p.date, numbered("Unallocated Balance of Receipt %1", p.number), -rest);

    // The additions are the only steps that can fail; each failure takes out
    // what was added before it.
    posted.receipt = header.get();
    // The plain pointers are taken before the moves below empty the owners; the discount entry's
    // stays null when there is no discount.
    posted.receiptEntry = receiptEntry.get();
    posted.discountEntry = discountEntry.get();
    // Stands outside the try block because nothing has been added yet if this call throws.
    receipts.Add(std::move(header));
    // Tells the handler which ledger addition failed: after the first only the receipt is taken
    // out, after the second the receipt entry as well.
    bool receiptEntryAdded = false;
    try {
        ledger.Add(std::move(receiptEntry));
        receiptEntryAdded = true;
        if (discountEntry) ledger.Add(std::move(discountEntry));
    } catch (...) {
        if (receiptEntryAdded) ledger.Delete(posted.receiptEntry);
        receipts.Delete(posted.receipt);
        throw;
    }

    // The pairs are copied, but they hold pointers, so the changes reach the company's own
    // invoices.
    for (auto [invoice, pay] : paid) {
        invoice->Total_Amount_Received += pay->payment;
        invoice->Total_Discount_Applied += pay->discount;
        // A balance of 100 with a payment of 95 and a discount of 5 comes down to 0.
        invoice->Balance -= pay->payment + pay->discount;
    }
    for (auto [note, credit] : used) {
        note->Balance -= credit;
        note->Credit_Applied_Date = p.date;
    }

    Company_Rec& company = system.Company();
    // A receipt dated earlier than the latest date leaves that date as it is.
    company.Latest_Date = std::max(company.Latest_Date, p.date);
    // Set to this receipt's number even when it is lower than the one recorded before.
    company.Last_Refce[lrReceiptNo] = p.number;
    if (p.paymentMethod == pmCheque) {
        customer.Rec.Bank_Name.setText(p.bank);
        customer.Rec.Branch_Name.setText(p.branch);
        customer.Rec.Account_Number.setText(p.accountNumber);
    }
    customer.Rec.Last_Receipt_Date = p.date;
    // Only the money received counts here, not credit or unallocated money that was used.
    customer.Rec.Last_Receipt_Amount = p.received;
    customer.Invalidate();
    // Statements issued on or after the receipt's date no longer hold.
    DeleteStatementsFrom(system.Ledger(), system.Customers(), customer, p.date);
    // The records pointed to belong to the company's lists, and invoices and credit notes without
    // an amount are not among them.
    return posted;
}

} // namespace qm
