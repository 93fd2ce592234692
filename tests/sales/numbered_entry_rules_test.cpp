/*
 * Runs the checks and the saving of quotes and credit notes against a trading company. The rule
 * tests start from an entry that passes, break it and compare the field and message that come
 * back. The scenario tests save entries, then read the header, the ledger entry, the number
 * counter and the customer balance. The checks take the total as a separate argument, so a test
 * can fault it without touching the rows. Steps in a scenario depend on their order, because a
 * save moves the counter and adds to the ledger that later lines look at.
 */
#include "common/document_lines.h"
#include "sales/credit_note_rules.h"
#include "sales/document_line_checks.h"
#include "sales/invoice_rules.h"
#include "sales/quote_rules.h"
#include "sales/trading_company.h"

#include "store/balances.h"
#include "store/company_fixture.h"
#include "store/document_entry_lines.h"
#include "store/numbering.h"
#include "store/token_stream.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// The rules need the company alone, none of the screens' services.
using SalesWorld = TradingCompany;

// A valid quote or credit note for the customer: one line of the given net amount.
NumberedEntry numberedEntryFor(const char* customer, Money net = 10000)
{
    NumberedEntry e = OneLineEntry<NumberedEntry>(customer, net);
    // A credit note with number 0 is refused, so the entry needs a number to count as valid.
    e.number = 1;
    return e;
}

// Gives the system its place and company key before Save and returns the bytes written. The reload
// test calls it on two systems with the same place, so that a difference in the bytes can come
// from the records alone.
QByteArray numberedSavedBytes(TTollisSystem& sys, FakePlace& place)
{
    sys.SetPlace(&place);
    sys.SetCompanyKey(FakePlace::key());
    TIOStream stream;
    sys.Save(stream);
    return stream.Bytes();
}

// Adds a statement for the customer straight to the ledger, without the checks of a screen. The
// pointer returned lets a test watch the Invalid flag of the record the ledger now holds.
Ledger_Rec* addStatement(TTollisSystem& sys, const TCustomer* customer, Date date)
{
    auto statement = New_Ledger_Rec();
    statement->Customer = customer->Rec.LRN;
    statement->Date = date;
    statement->Document_Type = ldStatement;
    // The pointer has to be taken before the move, because afterwards the local owner no longer
    // holds the record.
    Ledger_Rec* raw = statement.get();
    sys.Ledger().Add(std::move(statement));
    return raw;
}

// The quote checks with the lists they read taken from the company.
std::optional<EntryProblem> checkQuote(const TTollisSystem& sys, const NumberedEntry& entry, Money total)
{
    return CheckQuote(sys.Company(), sys.Customers(), sys.TaxCategories(), entry, total);
}

// Works out the customer's balances afresh and returns the total. The code must belong to an
// existing customer, as the result of the lookup is dereferenced unchecked. The day passed is a
// year after the session day, well past the entries these tests post.
Money balanceOf(TTollisSystem& sys, const char* code)
{
    TAgedBalances aged;
    UpdateCustomerBalances(sys, *sys.Customers().FindByCode(QLatin1String(code)), SessionDay() + 365, aged);
    return aged.Total;
}

// Every change that makes one check fail, with the field and message it gives.
struct NumberedCase
{
    // Takes the entry and the total by reference, since some checks look at the total alone and a
    // case must be able to change either.
    std::function<void(NumberedEntry&, Money&)> change;
    EntryField field;
    QString message;
};

} // namespace

// Breaks a valid quote in one way per case, then tries the limits that must still pass. Several
// cases sit right beside a limit: 31/12/1999 and 2/12/2999 are one day outside the dates allowed,
// and 0 and 367 are the nearest refused values to the range of 1 to 366 days.
TEST(QuoteRules, ChecksRunInTheirOrder)
{
    SalesWorld w;
    // CashCode gets the same message as an unknown code. The grid case puts a price of 1.00 and a
    // quantity of 10000, which is one unit, on the second row and leaves its item and description
    // empty.
    const NumberedCase cases[] = {
        {[](NumberedEntry& e, Money&) { e.customerCode.clear(); }, EntryField::Customer,
         "Please select a customer"},
        {[](NumberedEntry& e, Money&) { e.customerCode = "NOBODY"; }, EntryField::Customer,
         "This customer code does not exist"},
        {[](NumberedEntry& e, Money&) { e.customerCode = CashCode; }, EntryField::Customer,
         "This customer code does not exist"},
        {[](NumberedEntry& e, Money&) { e.date = d(31, 12, 1999); }, EntryField::Date,
         "The minimum date allowed is 01/01/2000"},
        {[](NumberedEntry& e, Money&) { e.date = d(2, 12, 2999); }, EntryField::Date,
         "The maximum date allowed is 01/12/2999"},
        {[](NumberedEntry& e, Money&) { e.terms = 0; }, EntryField::Terms,
         "Please choose the payment terms for this quote"},
        {[](NumberedEntry& e, Money&) { e.validFor = 0; }, EntryField::ValidFor,
         "Please choose a value between 1 and 366"},
        {[](NumberedEntry& e, Money&) { e.validFor = 367; }, EntryField::ValidFor,
         "Please choose a value between 1 and 366"},
        {[](NumberedEntry&, Money& total) { total = -1; }, EntryField::Total,
         "You cannot issue a quote for a negative amount"},
        {[](NumberedEntry& e, Money&) { e.rows[1].unitPrice = 100, e.rows[1].quantity = 10000; },
         EntryField::Grid, "You cannot have a quote line without item or description"},
        {[](NumberedEntry&, Money& total) { total = 0; }, EntryField::Total, "You cannot issue a quote for $0"},
    };
    for (const NumberedCase& c : cases) {
        // A fresh entry for each case keeps the fault of one case out of the next.
        NumberedEntry e = numberedEntryFor(AcmeCode);
        // The net 100.00 of the row plus 10% tax. The negative and zero cases change this figure
        // alone, and the check goes by it although the row is still worth 100.00.
        Money total = 11000;
        c.change(e, total);
        const auto problem = checkQuote(w.system, e, total);
        // Stops here when no problem came back, because the next lines dereference it.
        ASSERT_TRUE(problem) << c.message.toStdString();
        EXPECT_EQ(problem->field, c.field) << c.message.toStdString();
        EXPECT_EQ(problem->message, c.message);
    }
    // Quotes may run far beyond the dates of invoices, for 1 to 366 days; the
    // opening balance and statements play no part.
    NumberedEntry e = numberedEntryFor(AcmeCode);
    e.date = d(15, 6, 2150);
    EXPECT_FALSE(checkQuote(w.system, e, 11000));
    // The last date allowed together with the longest validity passes, although the quote then
    // runs until 2/12/3000. The upper limit holds for the date of the quote, not for the day it
    // expires.
    e.date = d(1, 12, 2999);
    e.validFor = 366;
    EXPECT_FALSE(checkQuote(w.system, e, 11000));
    e = numberedEntryFor(AcmeCode);
    e.validFor = 1;
    // An opening balance date ten days after the quote and a statement on the same day would
    // matter to a credit note. Neither one stops a quote.
    w.customer(AcmeCode)->Rec.Opening_Balance_Date = SessionDay() + 10;
    addStatement(w.system, w.customer(AcmeCode), SessionDay());
    EXPECT_FALSE(checkQuote(w.system, e, 11000));
    // The currency symbol of the company's country.
    SalesWorld uk(2);
    e = numberedEntryFor(AcmeCode);
    e.rows[0].taxCode = "S";
    EXPECT_EQ(checkQuote(uk.system, e, 0)->message, QStringLiteral("You cannot issue a quote for \u00a30"));
}

// Does the same for credit notes, which have a narrower date range, a number check and an opening
// balance check, and which may also ask about statements. The statement is added after the table
// has run, so no case in the table can raise that question.
TEST(CreditNoteRules, ChecksRunInTheirOrder)
{
    SalesWorld w;
    // Number 7 is taken by a credit note of another customer, which shows that a number is unique
    // across the company and not just within a customer.
    auto taken = New_Credit_Note_Header_Rec();
    taken->Reference_No = 7;
    taken->Customer = w.customer(BareCode)->Rec.LRN;
    w.system.CreditNotes().Add(std::move(taken));
    // This date also tells the order of two checks: 31/12/1999 lies before it as well, yet that
    // case must give the minimum date message. The last case, 29/02/2024, is one day too early and
    // passes the range check first.
    w.customer(AcmeCode)->Rec.Opening_Balance_Date = d(1, 3, 2024);
    // The latest date here is 31/12/2099, where quotes may run to 1/12/2999. The case with a
    // quantity of -10000 leaves the total at 11000, so the sign of a line is checked apart from
    // the sign of the total.
    const NumberedCase cases[] = {
        {[](NumberedEntry& e, Money&) { e.customerCode.clear(); }, EntryField::Customer,
         "Please select a customer"},
        {[](NumberedEntry& e, Money&) { e.customerCode = "NOBODY"; }, EntryField::Customer,
         "This customer code does not exist"},
        {[](NumberedEntry& e, Money&) { e.customerCode = CashCode; }, EntryField::Customer,
         "This customer code does not exist"},
        {[](NumberedEntry& e, Money&) { e.date = d(31, 12, 1999); }, EntryField::Date,
         "The minimum date allowed is 01/01/2000"},
        {[](NumberedEntry& e, Money&) { e.date = d(1, 1, 2100); }, EntryField::Date,
         "The maximum date allowed is 31/12/2099"},
        {[](NumberedEntry& e, Money&) { e.number = 0; }, EntryField::Number,
         "Please enter a valid credit note number"},
        {[](NumberedEntry& e, Money&) { e.number = 7; }, EntryField::Number,
         "This credit note number has already been used"},
        {[](NumberedEntry&, Money& total) { total = -1; }, EntryField::Total,
         "You cannot issue a credit note for a negative amount"},
        {[](NumberedEntry& e, Money&) { e.rows[1].unitPrice = 100, e.rows[1].quantity = 10000; },
         EntryField::Grid, "You cannot have a credit note line without item or description"},
        {[](NumberedEntry& e, Money&) { e.rows[0].quantity = -10000; }, EntryField::Grid,
         "You cannot have a credit note line with a quantity of less than 0"},
        {[](NumberedEntry&, Money& total) { total = 0; }, EntryField::Total,
         "You cannot issue a credit note for $0"},
        {[](NumberedEntry& e, Money&) { e.date = d(29, 2, 2024); }, EntryField::Date,
         "You cannot have a credit note date ealier than the opening balance date of 01/03/24"},
    };
    for (const NumberedCase& c : cases) {
        NumberedEntry e = numberedEntryFor(AcmeCode);
        e.terms = 0; // a credit note has no terms
        Money total = 11000;
        c.change(e, total);
        const EntryCheck check = CheckCreditNote(w.system, e, total);
        ASSERT_TRUE(check.problem) << c.message.toStdString();
        EXPECT_EQ(check.problem->field, c.field) << c.message.toStdString();
        EXPECT_EQ(check.problem->message, c.message);
        EXPECT_FALSE(check.askStatementsQuestion);
    }
    // A date on or before a statement of the customer's asks; a later one does not.
    NumberedEntry e = numberedEntryFor(AcmeCode);
    EXPECT_FALSE(CheckCreditNote(w.system, e, 11000).askStatementsQuestion);
    // The statement has the same date as the credit note, the closest case that still has to ask.
    // Moving the credit note one day on, below, ends the question.
    const Ledger_Rec* statement = addStatement(w.system, w.customer(AcmeCode), SessionDay());
    const EntryCheck check = CheckCreditNote(w.system, e, 11000);
    EXPECT_FALSE(check.problem);
    EXPECT_TRUE(check.askStatementsQuestion);
    EXPECT_FALSE(statement->Invalid); // checking changes nothing
    e.date = SessionDay() + 1;
    EXPECT_FALSE(CheckCreditNote(w.system, e, 11000).askStatementsQuestion);
}

// Checks which customer details satisfy the rule in each country. With country 0 an ABN alone is
// enough, while with 1 and 2 the same customer is refused and one with fuller details passes.
TEST(CreditNoteRules, EveryCreditNoteNamesItsCustomer)
{
    struct Case
    {
        quint8 country;
        const char* customer;
        bool ok;
    };
    // No amount is small enough to do without the details.
    const Case cases[] = {{0, BareCode, false}, {0, AbnOnlyCode, true}, {0, AcmeCode, true},
                          {1, AbnOnlyCode, false}, {2, AbnOnlyCode, false}, {2, AcmeCode, true}};
    for (const Case& c : cases) {
        SalesWorld w(c.country == 2 ? 2 : 0);
        // Country 1 has no company of its own here: it starts from the one built for 0, and the
        // country is then set before the check reads it.
        w.system.Company().Country = c.country;
        EXPECT_EQ(CreditNoteDetailsOK(w.system.Company(), w.customer(c.customer)->Rec), c.ok)
            << int(c.country) << " " << c.customer;
    }
    SalesWorld au;
    EXPECT_EQ(CreditNoteDetailsText(au.system.Company()),
              "It is a legal requirement to include the customers' name and address or ABN details on a credit "
              "adjustment note.\r\rPlease click OK to enter these details now or Cancel to return to the "
              "credit note.");
    SalesWorld uk(2);
    EXPECT_EQ(CreditNoteDetailsText(uk.system.Company()),
              "It is a legal requirement to include the customers' name and address details on a credit "
              "note.\r\rPlease click OK to enter these details now or Cancel to return to the credit note.");
}

// Follows one quote from its number to the ledger. Its entry carries the full total, but the
// customer's balance stays at 0.
TEST(QuoteScenario, AQuoteIsNumberedPostedAtItsTotalAndCountsInNoBalance)
{
    SalesWorld w;
    NumberedEntry earlier = numberedEntryFor(AbnOnlyCode);
    earlier.number = 41;
    ASSERT_EQ(SaveQuoteRecords(w.system, earlier).header->Reference_No, 41);
    // Sets the counter back behind the quote just saved. Counting on from 40 gives 41, which that
    // quote holds, so the next free number is 42.
    w.system.Company().Last_Refce[lrQuoteNo] = 40;
    EXPECT_EQ(NextQuoteNumber(w.system.Company(), w.system.Quotes()), 42); // numbers in use are skipped

    NumberedEntry e = numberedEntryFor(AcmeCode, 1250);
    // Quantities count in ten-thousandths, so this is 4 units at 12.50, or 50.00 with 5.00 tax.
    // The pallet adds 100.00 without tax, which makes 150.00 net and 155.00 in total.
    e.rows[0].quantity = 40000;
    e.rows[1] = itemLine("PALLET", 10000, 10000, "E");
    e.terms = 2;
    e.validFor = 45;
    e.notes = QStringLiteral("Supply only");
    e.number = 42;
    const SavedQuote saved = SaveQuoteRecords(w.system, e);
    const Quote_Header_Rec& q = *saved.header;
    EXPECT_EQ(q.Reference_No, 42);
    EXPECT_EQ(w.system.Company().Last_Refce[lrQuoteNo], 42);
    EXPECT_EQ(q.Total_Sales_Amount, 15000);
    EXPECT_EQ(q.Total_Tax_Amount, 500);
    EXPECT_EQ(q.Quote_Total, 15500);
    EXPECT_EQ(q.Valid_Until, SessionDay() + 45);
    EXPECT_EQ(q.Payment_Terms, 2);
    EXPECT_EQ(q.Notes, "Supply only");
    EXPECT_TRUE(q.CustRef.isEmpty());
    EXPECT_TRUE(q.GST_Registered);
    EXPECT_EQ(TQuote_Lines(q).Count(), 2);
    // The customer keeps the quote's terms.
    EXPECT_EQ(w.customer(AcmeCode)->Rec.Payment_Terms, 2);

    ASSERT_TRUE(saved.entry);
    // One entry for the earlier quote and one for this quote.
    EXPECT_EQ(w.system.Ledger().Count(), 2);
    EXPECT_EQ(saved.entry->Document_Type, ldQuote);
    EXPECT_EQ(saved.entry->Document_ID, q.LRN);
    EXPECT_EQ(saved.entry->Reference, 42);
    EXPECT_EQ(saved.entry->Amount, 15500);
    EXPECT_EQ(saved.entry->Date, SessionDay());
    // The ledger holds 155.00 for this customer, but an entry of type ldQuote is left out of the
    // balance.
    EXPECT_EQ(balanceOf(w.system, AcmeCode), 0);
    EXPECT_NO_THROW(w.system.Validate());
}

// Saves the same entry twice. It still carries number 1 the second time, so the save itself has to
// look for a free number instead of relying on the one shown.
TEST(QuoteScenario, ANumberTakenMeanwhileGivesWayToTheNextFreeOne)
{
    SalesWorld w;
    NumberedEntry e = numberedEntryFor(AcmeCode);
    e.number = NextQuoteNumber(w.system.Company(), w.system.Quotes());
    EXPECT_EQ(SaveQuoteRecords(w.system, e).header->Reference_No, 1);
    // Another screen showed 1 as well.
    EXPECT_EQ(SaveQuoteRecords(w.system, e).header->Reference_No, 2);
    EXPECT_EQ(w.system.Company().Last_Refce[lrQuoteNo], 2);
    EXPECT_NO_THROW(w.system.Validate());
}

// Compares filling a header with saving one: both work out the totals, but just the save posts to
// the ledger and marks the statement invalid. At the end a taken number is skipped.
TEST(CreditNoteScenario, ACreditNoteIsPostedNegativeAndInvalidatesStatementsOnlyThen)
{
    SalesWorld w;
    TCustomer* acme = w.customer(AcmeCode);
    Ledger_Rec* statement = addStatement(w.system, acme, SessionDay());
    // Puts the company's latest date behind the session day, so that the save has something to
    // move forward.
    w.system.Company().Latest_Date = SessionDay() - 5;

    // 10% of 24.95 is 2.495, which is rounded to 2.50 and gives a total of 27.45.
    NumberedEntry e = numberedEntryFor(AcmeCode, 2495);
    e.terms = 0;
    // The reference has 14 characters and the header keeps the first 12, so the end is cut off
    // without an error.
    e.customerRef = QStringLiteral("RMA-0042-EXTRA");
    e.number = NextCreditNoteNumber(w.system.Company(), w.system.CreditNotes());
    auto preview = New_Credit_Note_Header_Rec();
    // The preview header is never added to the system, so its totals can be read while the ledger
    // and the statement stay as they were.
    FillCreditNoteHeader(w.system, e, *preview);
    EXPECT_FALSE(statement->Invalid);
    EXPECT_EQ(preview->Credit_Note_Total, 2745);

    const SavedCreditNote saved = SaveCreditNoteRecords(w.system, e);
    const Credit_Note_Header_Rec& c = *saved.header;
    EXPECT_EQ(c.Reference_No, 1);
    EXPECT_EQ(w.system.Company().Last_Refce[lrCreditNoteNo], 1);
    EXPECT_EQ(c.Total_Credit_Amount, 2495);
    EXPECT_EQ(c.Total_Tax_Amount, 250);
    EXPECT_EQ(c.Credit_Note_Total, 2745);
    EXPECT_EQ(c.Amount_Credited, 0);
    EXPECT_EQ(c.Total_Amount_Credited, 0);
    EXPECT_EQ(c.Balance_Payable, 2745);
    EXPECT_EQ(c.Balance, 2745);
    EXPECT_EQ(c.Custref.text(), "RMA-0042-EXT");
    EXPECT_EQ(w.system.Company().Latest_Date, SessionDay());
    ASSERT_TRUE(saved.entry);
    EXPECT_EQ(saved.entry->Document_Type, ldCreditNote);
    EXPECT_EQ(saved.entry->Document_ID, c.LRN);
    EXPECT_EQ(saved.entry->Reference, 1);
    // The header holds the amount as a positive figure and the ledger as a negative one. The sign
    // makes the credit note lower what the customer owes, here to -27.45.
    EXPECT_EQ(saved.entry->Amount, -2745);
    EXPECT_EQ(balanceOf(w.system, AcmeCode), -2745);
    EXPECT_TRUE(statement->Invalid);
    EXPECT_NO_THROW(w.system.Validate());

    // The number shown was taken in the meantime: the next free one is used.
    auto other = New_Credit_Note_Header_Rec();
    // Added directly and not through a save, so the counter still stands at 1. The save that
    // follows finds 2 in use, takes 3 and moves the counter there.
    other->Reference_No = 2;
    other->Customer = acme->Rec.LRN;
    w.system.CreditNotes().Add(std::move(other));
    e.number = 2;
    EXPECT_EQ(SaveCreditNoteRecords(w.system, e).header->Reference_No, 3);
    EXPECT_EQ(w.system.Company().Last_Refce[lrCreditNoteNo], 3);
}

// Puts a quote, an invoice and a credit note for that invoice in one company, then saves, reloads
// and saves again. The second set of bytes must equal the first, so nothing may be lost or
// reordered by loading.
TEST(CreditNoteScenario, AQuoteAnInvoiceAndItsCreditNoteSurviveASaveAndReload)
{
    SalesWorld w;
    NumberedEntry quote = numberedEntryFor(AbnOnlyCode, 8500);
    quote.number = NextQuoteNumber(w.system.Company(), w.system.Quotes());
    const SavedQuote savedQuote = SaveQuoteRecords(w.system, quote);

    InvoiceEntry invoice;
    invoice.customerCode = AcmeCode;
    invoice.customerRef = QStringLiteral("PO 57");
    invoice.notes = QStringLiteral("Urgent");
    invoice.date = SessionDay() - 3;
    invoice.timeOfSupply = invoice.date;
    invoice.terms = 1;
    invoice.finalize = true;
    invoice.inclusive = true;
    invoice.rows = {itemLine("TILE", 1250, 80000, "G"), itemLine("PALLET", 10000, 10000, "E")};
    // The invoice entry sets no number: the save counts on from 56 and gives it 57, which the
    // notes of the credit note then quote.
    w.system.Company().Last_Refce[lrInvoiceNo] = 56;
    const SavedInvoice savedInvoice = SaveInvoiceRecords(w.system, invoice);
    ASSERT_EQ(savedInvoice.number, 57);
    const Invoice_Header_Rec& inv = *savedInvoice.header;

    // What the credit-note screen starts with for the invoice.
    EXPECT_EQ(CreditNoteNotesFor(inv), "Credit note for invoice 57 Urgent");
    NumberedEntry credit;
    credit.customerCode = w.system.Customers().FindByLRN(inv.Customer)->Rec.Code.text();
    credit.customerRef = inv.CustRef.text();
    credit.date = SessionDay();
    credit.notes = CreditNoteNotesFor(inv);
    // The rows carry prices that include tax. Without this flag the tax would go on top of them
    // and the credit note would no longer match the invoice.
    credit.inclusive = inv.GST_Inclusive;
    // Turns the chain of stored invoice lines back into entry rows, the form in which the save
    // expects them.
    credit.rows = DocumentIntoLines(w.system, inv.First_Line.get());
    credit.number = NextCreditNoteNumber(w.system.Company(), w.system.CreditNotes());
    const SavedCreditNote savedCredit = SaveCreditNoteRecords(w.system, credit);
    const Credit_Note_Header_Rec& c = *savedCredit.header;
    EXPECT_EQ(c.Credit_Note_Total, inv.Invoice_Total);
    EXPECT_EQ(c.Total_Tax_Amount, inv.Total_Tax_Amount);
    EXPECT_TRUE(c.GST_Inclusive);
    EXPECT_EQ(c.Custref.text(), "PO 57");
    EXPECT_EQ(TCredit_Note_Lines(c).Count(), 2);
    // The invoice and its credit note cancel out; the quote counts for nothing.
    EXPECT_EQ(balanceOf(w.system, AcmeCode), 0);
    EXPECT_EQ(balanceOf(w.system, AbnOnlyCode), 0);
    // One entry each for the quote, the invoice and the credit note.
    EXPECT_EQ(w.system.Ledger().Count(), 3);
    EXPECT_NO_THROW(w.system.Validate());

    FakePlace place;
    const QByteArray bytes = numberedSavedBytes(w.system, place);
    TTollisSystem reloaded;
    TIOStream stream(bytes);
    (void)reloaded.Open(stream);
    EXPECT_EQ(reloaded.Quotes().Count(), 1);
    EXPECT_EQ(reloaded.CreditNotes().Count(), 1);
    // Found by the LRN it had before the save, so record numbers must survive the file. The entry
    // sets no validity, and 30 days is what it starts with.
    EXPECT_EQ(reloaded.Quotes().FindByLRN(savedQuote.header->LRN)->Valid_Until, SessionDay() + 30);
    EXPECT_EQ(reloaded.CreditNotes().FindByLRN(c.LRN)->Notes, "Credit note for invoice 57 Urgent");
    EXPECT_EQ(reloaded.Company().Last_Refce[lrCreditNoteNo], 1);
    EXPECT_NO_THROW(reloaded.Validate());
    EXPECT_EQ(numberedSavedBytes(reloaded, place), bytes);
}
