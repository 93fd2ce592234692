/*
 * Chooses document numbers, posts draft invoices to the ledger and keeps track of which statements
 * still hold. The Next... functions only propose a number; FinalizeInvoice also records it, posts
 * the entry and invalidates the statements that the invoice overtakes. Invalidation happens in two
 * stages: DeleteStatementsFrom marks the entries, and DeleteInvalidStatementFiles removes their
 * files once the company is saved. Walks over one customer's entries rely on the ledger keeping
 * them together.
 */
#include "store/numbering.h"

#include "platform/service.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "store/balances.h"
#include "store/payment_terms_rules.h"
#include "store/tollis_system.h"

#include <QFile>

#include <algorithm>

namespace qm {

qint32 FinalizeInvoice(TTollisSystem& system, Invoice_Header_Rec* header, bool keepDate)
{
    // Both refusals come before the first change, so a result of 0 leaves the company, the invoice
    // and the ledger as they were.
    if (!header || header->Reference_No != 0) return 0;
    TCustomer* customer = system.Customers().FindByLRN(header->Customer);
    if (!customer) return 0;
    Company_Rec& company = system.Company();

    // The number goes into the company, the header and the invoice list, so that the next request
    // starts after it. The header has to carry it before NoteNumber is given the header.
    const qint32 number = NextInvoiceNumber(company, system.Invoices());
    company.Last_Refce[lrInvoiceNo] = number;
    header->Reference_No = number;
    system.Invoices().NoteNumber(header);

    // With a session date of day 103, a draft of day 100 moves to 103 and its due date is counted
    // from there; for the cash customer, or without terms, it is due on 103 itself. A draft of day
    // 105 keeps both dates.
    if (!keepDate && header->Date < company.Current_Processing_Date) {
        header->Date = company.Current_Processing_Date;
        const Payment_Terms_Rec* terms = system.PaymentTerms().FindByLRN(header->Payment_Terms);
        const bool cashSale = customer->Rec.LRN == company.Cash_Sales_Customer_LRN;
        header->Due_Date = (cashSale || !terms) ? header->Date : CalcDueDate(header->Date, terms);
    }

    // Built after the date may have moved, so the entry and the invoice agree on it.
    auto entry = New_Ledger_Rec();
    entry->Customer = customer->Rec.LRN;
    entry->Date = header->Date;
    entry->Document_Type = ldInvoice;
    entry->Document_ID = header->LRN;
    entry->Reference = number;
    entry->Amount = header->Invoice_Total;
    // Taken before the move, which empties entry; the ledger owns the record from then on, and the
    // broadcast still needs to point to it.
    Ledger_Rec* posted = entry.get();
    system.Ledger().Add(std::move(entry));
    customer->Invalidate();
    system.BroadcastMessage(WM_LEDGER_CHANGED, ckAdded, posted);

    // Of several invoices on the same day the one posted last counts, while an invoice dated
    // earlier than the last one leaves both fields alone.
    if (header->Date >= customer->Rec.Last_Invoice_Date) {
        customer->Rec.Last_Invoice_Date = header->Date;
        customer->Rec.Last_Invoice_Amount = header->Invoice_Total;
    }
    company.Latest_Date = std::max(company.Latest_Date, header->Date);
    // An invoice of day 100 invalidates statements of days 100 and 120 but not one of day 95. This
    // needs the final date, so it cannot run before the date is settled.
    DeleteStatementsFrom(system.Ledger(), system.Customers(), *customer, header->Date);
    return number;
}

qint32 NextInvoiceNumber(const Company_Rec& company, const TInvoices& invoices)
{
    // Invoice entry asks on every customer change and every post: the numbers
    // in use are kept by the list, not gathered for each question.
    return invoices.FirstFreeNumberAfter(company.Last_Refce[lrInvoiceNo]);
}

qint32 NextReceiptNumber(const Company_Rec& company, const TReceipts& receipts)
{
    return receipts.FirstFreeNumberAfter(company.Last_Refce[lrReceiptNo]);
}

qint32 NextQuoteNumber(const Company_Rec& company, const TQuotes& quotes)
{
    return quotes.FirstFreeNumberAfter(company.Last_Refce[lrQuoteNo]);
}

qint32 NextCreditNoteNumber(const Company_Rec& company, const TCreditNotes& creditNotes)
{
    return creditNotes.FirstFreeNumberAfter(company.Last_Refce[lrCreditNoteNo]);
}

namespace {

// Calls f for each ledger entry of the customer: they lie together from the
// customer's first entry on, whose index it returns.
template <class F> int forCustomerEntries(const TLedger& ledger, const Customer_Rec& customer, F&& f)
{
    // A negative index means the customer has no entries and is passed back as it is. The function
    // f may change an entry's flags, but must not add or remove entries or change Customer, since
    // the loop goes by position.
    const int first = FirstLedgerIndex(ledger, customer);
    if (first < 0) return first;
    for (int i = first; i < ledger.Count() && ledger.At(i)->Customer == customer.LRN; ++i)
        f(ledger.At(i));
    return first;
}

} // namespace

void DeleteStatementsFrom(TLedger& ledger, TCustomers& customers, const TCustomer& customer, Date date)
{
    // Entries are only marked, so none changes its place during the walk. The index is stored
    // afterwards only if the list holds this very customer object; the lookup also supplies the
    // pointer through which the const customer's record can be written.
    const int first = forCustomerEntries(ledger, customer.Rec, [date](Ledger_Rec* entry) {
        if (entry->Document_Type == ldStatement && entry->Date >= date) entry->Invalid = true;
    });
    // The customer's record keeps where its entries begin, for the next post.
    if (TCustomer* own = customers.FindByLRN(customer.Rec.LRN); own == &customer)
        own->Rec.First_Ledger_Index = first;
}

QString StatementFileName(qint32 customer, Date date, qint32 statementNumber)
{
    int number = statementNumber;
    return GetDirManager().GetStatementFileName(customer, date, number);
}

void DeleteInvalidStatementFiles(const TLedger& ledger)
{
    // Without the directory manager there is no company folder to look in.
    if (!hasService<TDirManager>()) return;
    // Marked entries stay in the ledger, so later calls meet them again, and the test for an
    // existing file makes those repeats do nothing. The try block lies inside the loop so that one
    // failure does not keep the other files from being deleted.
    for (const Ledger_Rec* entry : ledger) {
        if (entry->Document_Type != ldStatement || !entry->Invalid) continue;
        // The company is saved already; nothing here may turn that into a
        // failure, so a file that stays is only traced and tried next time.
        try {
            // For a statement, Document_ID holds its number, the same value NextStatementNumber
            // counts from.
            const QString name = StatementFileName(entry->Customer, entry->Date, entry->Document_ID);
            if (QFile::exists(name) && !QFile::remove(name))
                DebugMsg(QStringLiteral("Could not delete the statement file ") + name);
        } catch (const std::exception& e) {
            DebugMsg(QStringLiteral("Could not look for a statement file: ") +
                     QString::fromLocal8Bit(e.what()));
        }
    }
}

bool NoStatementsFrom(const TLedger& ledger, const TCustomer& customer, Date date)
{
    // Statements already marked Invalid count here too, as only the kind and the date are
    // compared.
    bool none = true;
    forCustomerEntries(ledger, customer.Rec, [&](const Ledger_Rec* e) {
        if (e->Document_Type == ldStatement && e->Date >= date) none = false;
    });
    return none;
}

qint32 NextStatementNumber(const TLedger& ledger, const TCustomer& customer)
{
    // Invalid statements are included, so their numbers are not given out again: with 1, 2 and an
    // invalid 3 the next is 4. It compares the customer on every entry and so needs no ledger
    // index.
    qint32 highest = 0;
    for (const Ledger_Rec* e : ledger)
        if (e->Customer == customer.Rec.LRN && e->Document_Type == ldStatement)
            highest = std::max(highest, e->Document_ID);
    return highest + 1;
}

Date EarliestInvoiceDate(const TInvoices& invoices)
{
    // Here 0 means that no date has been taken yet, so the first invoice always sets it: days 50,
    // 40, 60 give 50, then 40, and 40 stays.
    Date earliest = 0;
    for (const Invoice_Header_Rec* i : invoices)
        if (earliest == 0 || i->Date < earliest) earliest = i->Date;
    return earliest;
}

} // namespace qm
