/*
 * Takes a credit note from the typed entry to posted records without touching a window.
 * CheckCreditNote looks for a reason to refuse the entry, FillCreditNoteHeader turns it into a
 * header with lines and totals, and SaveCreditNoteRecords fills a record it has just added to the
 * list and then posts the matching ledger entry. The save itself tests only the customer and the
 * number again, so CheckCreditNote has to have passed first.
 */
#include "sales/credit_note_rules.h"

#include "core/checks.h"
#include "sales/invoice_rules.h"
#include "store/document_entry_lines.h"
#include "store/numbering.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

#include <algorithm>

namespace qm {

// Stops at the first problem found, so the user gets one message at a time and later steps can
// build on what earlier ones have established.
EntryCheck CheckCreditNote(const TTollisSystem& system, const NumberedEntry& entry, Money total)
{
    EntryCheck check;
    // The assignment inside the condition is intended: it stores the problem, if there is one, and
    // tests for it in one step.
    if ((check.problem = CheckCustomerAndDate(system.Customers(), system.Company(), CreditNoteKind, entry)))
        return check;
    if (entry.number <= 0) {
        check.problem = EntryProblem{EntryField::Number, QStringLiteral("Please enter a valid credit note number")};
        return check;
    }
    if (system.CreditNotes().FindByReference(entry.number)) {
        check.problem =
            EntryProblem{EntryField::Number, QStringLiteral("This credit note number has already been used")};
        return check;
    }
    // A negative total is refused before the lines are looked at, but a total of 0 only after
    // them, so a faulty line that leaves the total at 0 is reported as a line problem.
    if (total < 0) {
        check.problem =
            EntryProblem{EntryField::Total, QStringLiteral("You cannot issue a credit note for a negative amount")};
        return check;
    }
    if ((check.problem = CheckEntryLines(system.TaxCategories(), system.Company(), CreditNoteKind, entry)))
        return check;
    if (total == 0) {
        check.problem = EntryProblem{EntryField::Total, ZeroTotalMessage(system.Company(), CreditNoteKind)};
        return check;
    }
    // Used below without a null test, which relies on CheckCustomerAndDate having refused an entry
    // without a customer.
    const TCustomer* customer = NumberedEntryCustomer(system.Customers(), system.Company(), entry);
    // A note dated on the opening balance date itself is accepted; only an earlier one is refused.
    if (entry.date < customer->Rec.Opening_Balance_Date) {
        check.problem = EntryProblem{
            EntryField::Date,
            QStringLiteral("You cannot have a credit note date ealier than the opening balance date of ") +
                FormatJulDate(customer->Rec.Opening_Balance_Date, u"dd/mm/yy")};
        return check;
    }
    // Not a problem but a question: check.problem stays empty and the caller has to ask the user.
    check.askStatementsQuestion = !NoStatementsFrom(system.Ledger(), *customer, entry.date);
    return check;
}

QString CreditNoteStatementsCaption()
{
    return QStringLiteral("Credit Note Date");
}

QString CreditNoteStatementsText()
{
    return QStringLiteral("This credit note date is in a period for which statements have already been run.\r\r"
                          "Are you sure you wish to use this date?");
}

bool CreditNoteDetailsOK(const Company_Rec& company, const Customer_Rec& customer)
{
    return CustomerHasLegalDetails(company, customer);
}

QString CreditNoteDetailsText(const Company_Rec& company)
{
    const bool australia = company.Country == 0;
    QString text = QStringLiteral("It is a legal requirement to include the customers' name and address");
    if (australia) text += QStringLiteral(" or ABN");
    text += QStringLiteral(" details on a");
    text += australia ? QStringLiteral(" credit adjustment note.") : QStringLiteral(" credit note.");
    text += QStringLiteral("\r\rPlease click OK to enter these details now or Cancel to return to the credit note.");
    return text;
}

QString CreditNoteNotesFor(const Invoice_Header_Rec& invoice)
{
    QString notes = QStringLiteral("Credit note for invoice %1").arg(invoice.Reference_No);
    const QString invoiceNotes = FromWin1252(invoice.Notes);
    // Invoice 1042 with the notes "Left at gate" gives "Credit note for invoice 1042 Left at
    // gate"; without notes the text ends at the number, with no trailing space.
    if (!invoiceNotes.isEmpty()) notes += QLatin1Char(' ') + invoiceNotes;
    return notes;
}

void FillCreditNoteHeader(const TTollisSystem& system, const NumberedEntry& entry,
                          Credit_Note_Header_Rec& header)
{
    const TCustomer* customer = NumberedEntryCustomer(system.Customers(), system.Company(), entry);
    header.GST_Registered = system.Company().GST_Registered;
    header.GST_Inclusive = entry.inclusive;
    // An entry without a customer is written with 0 here, while SaveCreditNoteRecords tests for
    // one before it comes this far.
    header.Customer = customer ? customer->Rec.LRN : 0;
    header.Reference_No = entry.number;
    header.Date = entry.date;
    header.Notes = ToWin1252(entry.notes);
    header.Custref.setText(entry.customerRef);
    // Appends the lines to the header and returns their sums in the same call, so filling one
    // header twice would double its lines.
    const DocumentTotals totals = FillDocumentLines(system, entry.rows, entry.inclusive, header);
    header.Total_Credit_Amount = totals.sales;
    header.Total_Tax_Amount = totals.tax;
    header.Credit_Note_Total = totals.total;
    header.Amount_Credited = 0;
    header.Total_Amount_Credited = 0;
    // Nothing has been used yet, so a note of 110.00 starts with 110.00 in both balances.
    header.Balance_Payable = header.Credit_Note_Total - header.Amount_Credited;
    header.Balance = header.Balance_Payable;
}

SavedCreditNote SaveCreditNoteRecords(TTollisSystem& system, const NumberedEntry& entry)
{
    TCustomer* customer = NumberedEntryCustomer(system.Customers(), system.Company(), entry);
    TmtCheck::IsAssigned(customer, QStringLiteral("Customer Header Record"), QStringLiteral("PostCreditNote"));

    // A copy, because the number may have to change while the caller's entry stays as it was
    // typed.
    NumberedEntry numbered = entry;
    // The number was shown when the entry was cleared; another save may have
    // used it since.
    if (numbered.number <= 0 || system.CreditNotes().FindByReference(numbered.number))
        numbered.number = NextCreditNoteNumber(system.Company(), system.CreditNotes());

    // Numbered before it joins the list, which keeps its credit notes by
    // number.
    SavedCreditNote saved;
    auto fresh = New_Credit_Note_Header_Rec();
    fresh->Reference_No = numbered.number;
    // The pointer is taken before the move, since fresh is empty afterwards. The list owns the
    // record from then on, and saved only refers to it.
    saved.header = fresh.get();
    system.CreditNotes().Add(std::move(fresh));
    FillCreditNoteHeader(system, numbered, *saved.header);

    Company_Rec& company = system.Company();
    // The larger date wins, so a back-dated note does not pull the company's latest date back.
    company.Latest_Date = std::max(company.Latest_Date, saved.header->Date);
    // Records the number really used, which may differ from the one on the screen.
    company.Last_Refce[lrCreditNoteNo] = saved.header->Reference_No;

    auto ledger = New_Ledger_Rec();
    ledger->Customer = customer->Rec.LRN;
    ledger->Date = saved.header->Date;
    ledger->Document_Type = ldCreditNote;
    ledger->Document_ID = saved.header->LRN;
    ledger->Reference = saved.header->Reference_No;
    ledger->Amount = -saved.header->Balance_Payable;
    saved.entry = ledger.get();
    system.Ledger().Add(std::move(ledger));
    system.BroadcastMessage(WM_LEDGER_CHANGED, ckAdded, saved.entry);

    // The statements that the credit note changes are invalidated only now
    // that it is posted; answering the question alone changes nothing.
    DeleteStatementsFrom(system.Ledger(), system.Customers(), *customer, saved.header->Date);
    customer->Invalidate();
    return saved;
}

} // namespace qm
