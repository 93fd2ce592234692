/*
 * Exercises the rules that judge, number and store a sales invoice, directly on a company in
 * memory and without a screen. The rule tests mostly spoil an otherwise acceptable entry and look
 * at the problem that comes back, while the scenario tests hand an entry to SaveInvoiceRecords and
 * then compare header, ledger, receipt and counters. Amounts are hundredths of the currency unit,
 * quantities are ten-thousandths (15000 is 1.5) and discounts are thousandths of a percent (100000
 * is 100%). Two scenarios also write the company out, read it back and compare the bytes of a
 * second write.
 */
#include "common/document_lines.h"
#include "sales/document_line_checks.h"
#include "sales/invoice_rules.h"
#include "sales/trading_company.h"

#include "store/company_fixture.h"
#include "store/document_rules.h"
#include "store/numbering.h"
#include "store/payment_methods.h"
#include "store/token_stream.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// The rules need the company alone, none of the screens' services.
using SalesWorld = TradingCompany;

// A valid entry for the customer: one line of the given net amount.
InvoiceEntry entryFor(const char* customer, Money net = 10000)
{
    InvoiceEntry e = OneLineEntry<InvoiceEntry>(customer, net);
    // Without a time of supply close to the invoice date, an entry for a United Kingdom company
    // would fail the 30-day check before the later checks are reached.
    e.timeOfSupply = SessionDay();
    return e;
}

Money totalOf(const TTollisSystem& sys, const InvoiceEntry& e)
{
    // Takes the total from the calculator, tax included, so a cash sale can be paid in full
    // without working out the rounding by hand.
    return DocumentCalculator(sys.TaxCategories()).Calc(e.rows, e.inclusive, true).total;
}

// The file the company would be written as; it carries the company's block
// from the company list.
QByteArray savedBytes(TTollisSystem& sys, FakePlace& place)
{
    // Save is given only the stream, so place and key have to be on the system beforehand. Using
    // the same two for each write is what makes the bytes of two writes comparable.
    sys.SetPlace(&place);
    sys.SetCompanyKey(FakePlace::key());
    TIOStream stream;
    sys.Save(stream);
    return stream.Bytes();
}

} // namespace

// Each case spoils one thing in a valid entry and names the field and message expected. Some cases
// break a later rule as well, and so show the order: an invoice date of 01/01/2100 is also far
// more than 30 days after the time of supply, yet the date limit is the problem reported.
TEST(InvoiceRules, ChecksRunInTheirOrder)
{
    SalesWorld w;
    w.system.Company().Country = 2; // the time-of-supply check runs for the United Kingdom only
    struct Case
    {
        // The change gets the total as well as the entry, because CheckInvoice takes the total as
        // an argument of its own. A case can set it to 0 while the lines still add up to more.
        std::function<void(InvoiceEntry&, Money&)> change;
        InvoiceField field;
        QString message;
    };
    const Case cases[] = {
        {[](InvoiceEntry& e, Money&) { e.customerCode.clear(); }, InvoiceField::Customer,
         "Please select a customer"},
        {[](InvoiceEntry& e, Money&) { e.customerCode = "NOBODY"; }, InvoiceField::Customer,
         "This customer code does not exist"},
        {[](InvoiceEntry& e, Money&) { e.date = d(31, 12, 1999); }, InvoiceField::Date,
         "The minimum date allowed is 01/01/2000"},
        {[](InvoiceEntry& e, Money&) { e.date = d(1, 1, 2100); }, InvoiceField::Date,
         "The maximum date allowed is 31/12/2099"},
        {[](InvoiceEntry& e, Money&) { e.terms = 0; }, InvoiceField::Terms,
         "Please choose the payment terms for this invoice"},
        {[](InvoiceEntry& e, Money&) { e.timeOfSupply = e.date - 31; }, InvoiceField::TimeOfSupply,
         "Your Invoice Date is more than 30 days after your Time of Supply Date"},
        {[](InvoiceEntry& e, Money&) { e.received = -1; }, InvoiceField::Received,
         QStringLiteral("Please enter an amount of \u00a30 or greater")},
        {[](InvoiceEntry&, Money& total) { total = 0; }, InvoiceField::TotalSales,
         "The the total invoice amount must be greater than 0"},
        {[](InvoiceEntry& e, Money&) { e.rows[1].unitPrice = 100, e.rows[1].quantity = 10000; },
         InvoiceField::Grid, "You cannot have an invoice line without item or description"},
    };
    for (const Case& c : cases) {
        // A fresh entry for each case keeps the changes from piling up. The total of 11000 belongs
        // to this entry: 100.00 net plus 10% tax.
        InvoiceEntry e = entryFor(AcmeCode);
        Money total = 11000;
        c.change(e, total);
        const InvoiceCheck check = CheckInvoice(w.system, e, total, false);
        // Has to be an ASSERT, since the next two lines dereference the problem. The streamed
        // message tells which case failed.
        ASSERT_TRUE(check.problem) << c.message.toStdString();
        EXPECT_EQ(check.problem->field, c.field);
        EXPECT_EQ(check.problem->message, c.message);
    }
    // Thirty days after the time of supply passes; a cash sale needs no terms.
    InvoiceEntry e = entryFor(AcmeCode);
    // The limit itself: 31 days is refused in the table above, 30 is still accepted.
    e.timeOfSupply = e.date - 30;
    EXPECT_FALSE(CheckInvoice(w.system, e, 11000, false).problem);
    e = entryFor(CashCode);
    e.terms = 0;
    EXPECT_FALSE(CheckInvoice(w.system, e, 11000, false).problem);
}

// The last argument of CheckInvoice tells whether the invoice is being finalised. The same entry
// is checked with false and true, so a draft may break these two rules and meets them only when it
// is finalised.
TEST(InvoiceRules, OpeningBalanceAndStatementsAreCheckedOnlyWhenFinalising)
{
    SalesWorld w;
    TCustomer* acme = w.customer(AcmeCode);
    // One day after the invoice date, the smallest gap that breaks the rule. The session date is
    // 15/03/2024, hence the 16/03/24 in the message.
    acme->Rec.Opening_Balance_Date = SessionDay() + 1;
    InvoiceEntry e = entryFor(AcmeCode);
    EXPECT_FALSE(CheckInvoice(w.system, e, 11000, false).problem);
    const InvoiceCheck check = CheckInvoice(w.system, e, 11000, true);
    ASSERT_TRUE(check.problem);
    EXPECT_EQ(check.problem->message,
              "You cannot have an invoice date ealier than the opening balance date of 16/03/24");

    // Back to zero, so the invoice date no longer falls before it and the statement is the one
    // thing left to react to.
    acme->Rec.Opening_Balance_Date = 0;
    auto statement = New_Ledger_Rec();
    statement->Customer = acme->Rec.LRN;
    statement->Date = SessionDay();
    statement->Document_Type = ldStatement;
    w.system.Ledger().Add(std::move(statement));
    EXPECT_FALSE(CheckInvoice(w.system, e, 11000, false).askStatementsQuestion);
    EXPECT_TRUE(CheckInvoice(w.system, e, 11000, true).askStatementsQuestion);
    // A statement dated the same day as the invoice raises the question. One day later the invoice
    // falls after the statement, and nothing is asked.
    e.date = SessionDay() + 1;
    EXPECT_FALSE(CheckInvoice(w.system, e, 11000, true).askStatementsQuestion);
}

// The checks return the first problem with its row and grid column, so that a screen can put the
// cursor there. Rows are counted from 1 in the result, which leaves 0 free for a problem that
// belongs to no line.
TEST(InvoiceRules, LineChecksInTheirOrder)
{
    SalesWorld w;
    const DocumentCalculator calc(w.system.TaxCategories());
    struct Case
    {
        std::function<void(DocumentEntryLine&)> change;
        // Whether the company uses account codes. When true, a line with a quantity must carry
        // one, which the otherwise valid tile line does not.
        bool chart;
        int column;
        QString message;
    };
    const Case cases[] = {
        {[](DocumentEntryLine& l) { l.quantity = -10000; }, false, gcQuantity,
         "You cannot have an invoice line with a quantity of less than 0 "},
        {[](DocumentEntryLine& l) { l.discount = 100001; }, false, gcLineDiscount,
         "Discount must be between 0% and  100%"},
        {[](DocumentEntryLine& l) { l.discount = -1; }, false, gcLineDiscount,
         "Discount must be between 0% and  100%"},
        {[](DocumentEntryLine& l) { l.taxCode = "Q"; }, false, gcTaxCode, "Please enter valid Tax code"},
        {[](DocumentEntryLine&) {}, true, gcCode, "Please enter a Chart of Accounts code"},
    };
    for (const Case& c : cases) {
        QList<DocumentEntryLine> rows(DocumentLineRows);
        // Index 2 is reported as row 3. The blank rows before it are passed over and raise no
        // problem of their own.
        rows[2] = itemLine("TILE", 1250, 10000, "G");
        c.change(rows[2]);
        const auto problem = CheckDocumentLines(InvoiceKind, calc, rows, c.chart);
        ASSERT_TRUE(problem) << c.message.toStdString();
        EXPECT_EQ(problem->row, 3);
        EXPECT_EQ(problem->column, c.column);
        EXPECT_EQ(problem->message, c.message);
    }
    // The chart code is asked for only on a line with a quantity.
    QList<DocumentEntryLine> rows(DocumentLineRows);
    rows[0] = itemLine("TILE", 1250, 0, "G");
    // This also shows that an item with quantity 0 counts as a line: the rows get past the check
    // for at least one valid line.
    EXPECT_FALSE(CheckDocumentLines(InvoiceKind, calc, rows, true));
    // No line at all: the message sits at the header row.
    const auto none = CheckDocumentLines(QuoteKind, calc, QList<DocumentEntryLine>(DocumentLineRows), false);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->row, 0);
    EXPECT_EQ(none->message, "Please enter at least one valid line");
    // The nouns of the other screens.
    rows[0].description.clear();
    rows[0].itemCode.clear();
    rows[0].quantity = 10000;
    EXPECT_EQ(CheckDocumentLines(CreditNoteKind, calc, rows, false)->message,
              "You cannot have a credit note line without item or description");
}

// Below a limit the customer needs no details; from the limit upwards they are required. The limit
// is 100000 (1000.00) for countries 0 and 1 and 25000 (250.00) for country 2, and the cases sit on
// both sides of it. An ABN alone is enough for country 0 only.
TEST(InvoiceRules, LegalDetailsThresholdPerCountry)
{
    struct Case
    {
        quint8 country;
        const char* customer;
        Money total;
        bool ok;
    };
    const Case cases[] = {
        {0, BareCode, 99999, true},  {0, BareCode, 100000, false},    {0, AbnOnlyCode, 100000, true},
        {0, AcmeCode, 500000, true}, {1, AbnOnlyCode, 100000, false}, {1, BareCode, 99999, true},
        {2, BareCode, 24999, true},  {2, BareCode, 25000, false},     {2, AbnOnlyCode, 25000, false},
    };
    for (const Case& c : cases) {
        SalesWorld w(c.country == 2 ? 2 : 0);
        // Country 1 runs on the world built for country 0 and is switched here, before the check
        // reads it.
        w.system.Company().Country = c.country;
        EXPECT_EQ(CustomerDetailsOK(w.system.Company(), w.customer(c.customer)->Rec, c.total), c.ok)
            << int(c.country) << " " << c.customer << " " << c.total;
    }

    SalesWorld w;
    // For a cash sale the details come from the invoice header, not from the customer. The steps
    // below add one detail at a time to the same header: a name alone is too little, a name with
    // an ABN will do.
    auto buyer = New_Invoice_Header_Rec();
    EXPECT_TRUE(BuyerDetailsOK(w.system.Company(), *buyer, 99999));
    EXPECT_FALSE(BuyerDetailsOK(w.system.Company(), *buyer, 100000));
    buyer->Cash_Sales_Buyer_Name.setText(QStringLiteral("Jo Citizen"));
    EXPECT_FALSE(BuyerDetailsOK(w.system.Company(), *buyer, 100000));
    buyer->Cash_Sales_ABN.setText(QLatin1String(ValidAbn));
    EXPECT_TRUE(BuyerDetailsOK(w.system.Company(), *buyer, 100000));
    // The same name and ABN stop being enough once the country changes. A single address line,
    // even the third, then completes them.
    w.system.Company().Country = 1;
    EXPECT_FALSE(BuyerDetailsOK(w.system.Company(), *buyer, 100000));
    buyer->Cash_Sales_Address_L3.setText(QStringLiteral("Wellington"));
    EXPECT_TRUE(BuyerDetailsOK(w.system.Company(), *buyer, 100000));
}

TEST(InvoiceRules, TheLegalQuestionPrintsItsLimitInDigits)
{
    SalesWorld au;
    EXPECT_EQ(
        LegalDetailsText(au.system.Company()),
        "It is a legal requirement to include the customer's name and address, or ABN details on an invoice "
        "for over $1000.\r\rPlease click \"Enter Details\" to enter these details now or Cancel to return to "
        "the invoice.");
    SalesWorld uk(2);
    EXPECT_TRUE(
        LegalDetailsText(uk.system.Company())
            .startsWith(QStringLiteral("It is a legal requirement to include the customer's name and address "
                                       "details on an invoice for over \u00a3250.\r\r")));
    uk.system.Company().Country = 1;
    EXPECT_TRUE(LegalDetailsText(uk.system.Company())
                    .contains(QStringLiteral("address details on an invoice for over $1000.")));
}

TEST(InvoiceScenario, DraftGetsNoNumberAndNoLedgerEntry)
{
    SalesWorld w;
    InvoiceEntry e = entryFor(AcmeCode, 1250);
    // Worked through: 4 x 12.50 is 50.00 and 1.5 x 85.00 is 127.50, so net is 177.50. Tax at 10%
    // is 17.75 and the total 195.25, which is also the balance as nothing has been received.
    e.rows[0].quantity = 40000; // 4 m2 of tile at 12.50
    e.rows[1] = itemLine("LAB", 8500, 15000, "G");
    // Longer than the header field holds. The save keeps the first 12 characters and does not
    // refuse the entry.
    e.customerRef = QStringLiteral("PO-2024-0017-EXTRA");
    e.notes = QStringLiteral("Deliver to site");
    const SavedInvoice saved = SaveInvoiceRecords(w.system, e);
    ASSERT_TRUE(saved.header);
    EXPECT_EQ(saved.change, ckAdded);
    EXPECT_EQ(saved.number, 0);
    const Invoice_Header_Rec& h = *saved.header;
    EXPECT_EQ(h.Reference_No, 0);
    EXPECT_EQ(h.Total_Sales_Amount, 5000 + 12750);
    EXPECT_EQ(h.Total_Tax_Amount, 1775);
    EXPECT_EQ(h.Invoice_Total, 19525);
    EXPECT_EQ(h.Balance, 19525);
    EXPECT_EQ(h.Due_Date, SessionDay() + 30);
    EXPECT_EQ(h.CustRef.text(), "PO-2024-0017");
    EXPECT_TRUE(h.GST_Registered);
    EXPECT_FALSE(h.GST_Inclusive);
    EXPECT_EQ(w.system.Ledger().Count(), 0);
    EXPECT_NO_THROW(w.system.Validate());

    // Saving the draft again replaces its lines in the same header.
    e.editingLRN = h.LRN;
    // A blank row in place of the labour line must remove the stored line too. What remains is
    // 50.00 plus 5.00 tax.
    e.rows[1] = DocumentEntryLine{};
    const SavedInvoice again = SaveInvoiceRecords(w.system, e);
    EXPECT_EQ(again.header, saved.header);
    EXPECT_EQ(again.change, ckChanged);
    EXPECT_EQ(TInvoice_Lines(h).Count(), 1);
    EXPECT_EQ(h.Invoice_Total, 5500);
    EXPECT_EQ(w.system.Invoices().Count(), 1);
}

TEST(InvoiceScenario, FinalisedInvoiceIsNumberedAndPosted)
{
    SalesWorld w;
    w.system.Company().Last_Refce[lrInvoiceNo] = 100;
    auto imported = New_Invoice_Header_Rec();
    imported->Reference_No = 101; // numbers in use are skipped
    imported->Customer = w.customer(BareCode)->Rec.LRN;
    imported->Date = SessionDay();
    // The owner is moved into the list below, but the ledger entry still needs this header's
    // customer, date and LRN, so a plain pointer is kept.
    Invoice_Header_Rec* importedRaw = imported.get();
    w.system.Invoices().Add(std::move(imported));
    auto entry = New_Ledger_Rec();
    entry->Customer = importedRaw->Customer;
    entry->Date = importedRaw->Date;
    entry->Document_Type = ldInvoice;
    entry->Document_ID = importedRaw->LRN;
    entry->Reference = 101;
    w.system.Ledger().Add(std::move(entry));

    InvoiceEntry e = entryFor(AcmeCode, 20000);
    e.finalize = true;
    const SavedInvoice saved = SaveInvoiceRecords(w.system, e);
    // The counter stands at 100, 101 belongs to the imported invoice, so 102 is the first free
    // number. The counter then moves to the number given, not just one step on.
    EXPECT_EQ(saved.number, 102);
    EXPECT_EQ(saved.header->Reference_No, 102);
    EXPECT_EQ(w.system.Company().Last_Refce[lrInvoiceNo], 102);
    const Ledger_Rec* posted = w.system.Ledger().FindLRN(ldInvoice, saved.header->LRN);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->Amount, 22000);
    EXPECT_EQ(posted->Reference, 102);
    EXPECT_EQ(w.customer(AcmeCode)->Rec.Last_Invoice_Amount, 22000);
    EXPECT_FALSE(saved.receipt);
    EXPECT_NO_THROW(w.system.Validate());
}

// The entry does not set finalize, yet a sale to the cash customer is numbered and posted at once,
// and the money received becomes a receipt against it.
TEST(InvoiceScenario, CashSaleIsNumberedReceiptedAndSurvivesAReload)
{
    SalesWorld w;
    InvoiceEntry e = entryFor(CashCode, 4990);
    e.terms = 0;
    // Paid in full: 49.90 plus 4.99 tax is 54.89, which brings the balance to 0.
    e.received = totalOf(w.system, e);
    auto buyer = New_Invoice_Header_Rec();
    buyer->Cash_Sales_Buyer_Name.setText(QStringLiteral("Jo Citizen"));
    buyer->Cash_Sales_Address_L1.setText(QStringLiteral("3 Beach Road"));
    // The entry holds only a pointer, so the buyer record has to stay alive until the save has
    // copied the name into the header.
    e.buyer = buyer.get();
    e.payment.method = pmCheque;
    e.payment.bank = QStringLiteral("Westpac");
    e.payment.chequeNumber = QStringLiteral("000123");
    // Zero asks for no particular number. The save takes the next free one after the counter, here
    // 8 after 7.
    e.payment.receiptNumber = 0;
    w.system.Company().Last_Refce[lrReceiptNo] = 7;

    const SavedInvoice saved = SaveInvoiceRecords(w.system, e);
    const Invoice_Header_Rec& h = *saved.header;
    EXPECT_EQ(h.Reference_No, 1);
    EXPECT_EQ(h.Invoice_Total, 5489);
    EXPECT_EQ(h.Payment_Received, 5489);
    EXPECT_EQ(h.Balance, 0);
    EXPECT_EQ(h.Due_Date, h.Date);
    EXPECT_EQ(h.Cash_Sales_Buyer_Name.text(), "Jo Citizen");
    ASSERT_TRUE(saved.receipt);
    const Receipt_Header_Rec& r = *saved.receipt;
    EXPECT_EQ(r.Reference_No, 8);
    EXPECT_EQ(w.system.Company().Last_Refce[lrReceiptNo], 8);
    EXPECT_EQ(r.Total_Amount_Received, 5489);
    EXPECT_EQ(r.Payment_Method, pmCheque);
    EXPECT_EQ(r.Bank.text(), "Westpac");
    ASSERT_TRUE(r.First_Line);
    EXPECT_EQ(r.First_Line->Invoice, h.LRN);
    EXPECT_EQ(r.First_Line->Payment_Amount, 5489);
    const Ledger_Rec* receiptEntry = w.system.Ledger().FindLRN(ldReceipt, r.LRN);
    ASSERT_TRUE(receiptEntry);
    // Receipts are posted with a negative amount, so this entry and the invoice's +5489 cancel out
    // in the customer's ledger.
    EXPECT_EQ(receiptEntry->Amount, -5489);
    EXPECT_EQ(w.customer(CashCode)->Rec.Last_Receipt_Amount, 5489);
    EXPECT_EQ(CashSaleReceiptOfInvoice(w.system.Company(), w.system.Receipts(), &h), saved.receipt);
    EXPECT_NO_THROW(w.system.Validate());

    FakePlace place;
    const QByteArray bytes = savedBytes(w.system, place);
    TTollisSystem reloaded;
    TIOStream stream(bytes);
    (void)reloaded.Open(stream);
    // Equal bytes show that what the file holds came through the reload unchanged. Comparing whole
    // files also covers fields that this test does not name.
    EXPECT_EQ(savedBytes(reloaded, place), bytes);
}

TEST(InvoiceScenario, CashSaleNeverReusesAReceiptNumber)
{
    SalesWorld w;
    w.system.Company().Last_Refce[lrReceiptNo] = 10;
    // The number shown in the payment details is the first free one.
    auto taken = New_Receipt_Header_Rec();
    taken->Reference_No = 11;
    taken->Customer = w.customer(AcmeCode)->Rec.LRN;
    w.system.Receipts().Add(std::move(taken));
    EXPECT_EQ(OfferedReceiptNumber(w.system.Company(), w.system.Receipts(), 0), 12);

    // It went meanwhile: the next free number is taken instead.
    auto meanwhile = New_Receipt_Header_Rec();
    meanwhile->Reference_No = 12;
    w.system.Receipts().Add(std::move(meanwhile));
    InvoiceEntry e = entryFor(CashCode);
    e.received = totalOf(w.system, e);
    e.payment.receiptNumber = 12;
    // Number 12 was free when it was offered, but has been used since. The save does not fail; it
    // moves on to 13 and raises the counter with it.
    EXPECT_EQ(SaveInvoiceRecords(w.system, e).receipt->Reference_No, 13);
    EXPECT_EQ(w.system.Company().Last_Refce[lrReceiptNo], 13);

    // A lower free number is used, and the counter stays where it was.
    e.payment.receiptNumber = 3;
    EXPECT_EQ(SaveInvoiceRecords(w.system, e).receipt->Reference_No, 3);
    EXPECT_EQ(w.system.Company().Last_Refce[lrReceiptNo], 13);
    // The 3 asked for has just been used, so the offer falls back to the first free number after
    // the counter, 13 + 1.
    EXPECT_EQ(OfferedReceiptNumber(w.system.Company(), w.system.Receipts(), 3), 14);
}

TEST(InvoiceScenario, OnlyAPostedInvoiceInvalidatesStatements)
{
    SalesWorld w;
    TCustomer* acme = w.customer(AcmeCode);
    auto statement = New_Ledger_Rec();
    statement->Customer = acme->Rec.LRN;
    statement->Date = SessionDay();
    statement->Document_Type = ldStatement;
    // Kept to watch the Invalid flag after the ledger has taken the record over.
    Ledger_Rec* stmt = statement.get();
    w.system.Ledger().Add(std::move(statement));

    InvoiceEntry e = entryFor(AcmeCode);
    auto preview = New_Invoice_Header_Rec();
    // Fills a loose header that is never added to the company, as a preview would. It must leave
    // the statement alone.
    FillInvoiceHeader(w.system, e, *preview);
    EXPECT_FALSE(stmt->Invalid);
    SaveInvoiceRecords(w.system, e); // a draft
    EXPECT_FALSE(stmt->Invalid);
    e.finalize = true;
    // The statement has the same date as the invoice, so posting changes a balance the statement
    // already covers.
    SaveInvoiceRecords(w.system, e);
    EXPECT_TRUE(stmt->Invalid);
}

TEST(InvoiceScenario, ADraftAFinalisedInvoiceAndACashSaleSurviveASaveAndReload)
{
    SalesWorld w;
    InvoiceEntry draft = entryFor(AcmeCode, 1250);
    const Invoice_Header_Rec* draftHeader = SaveInvoiceRecords(w.system, draft).header;
    InvoiceEntry finalised = entryFor(AbnOnlyCode, 8500);
    finalised.finalize = true;
    finalised.rows[1] = itemLine("PALLET", 10000, 20000, "E");
    const SavedInvoice posted = SaveInvoiceRecords(w.system, finalised);
    InvoiceEntry cash = entryFor(CashCode, 2495);
    cash.terms = 0;
    // Worked out by the calculator because 10% of 24.95 is not a whole cent.
    cash.received = totalOf(w.system, cash);
    const SavedInvoice cashSale = SaveInvoiceRecords(w.system, cash);

    EXPECT_EQ(draftHeader->Reference_No, 0);
    EXPECT_EQ(posted.number, 1);
    EXPECT_EQ(posted.header->Total_Tax_Amount, 850); // the pallets are GST free
    // The draft took no number, so the finalised invoice and the cash sale follow each other as 1
    // and 2. Receipts count separately and start at 1.
    EXPECT_EQ(cashSale.number, 2);
    ASSERT_TRUE(cashSale.receipt);
    EXPECT_EQ(cashSale.receipt->Reference_No, 1);
    // Two invoice entries and one receipt entry; the draft has none.
    EXPECT_EQ(w.system.Ledger().Count(), 3);
    EXPECT_FALSE(w.system.Ledger().FindLRN(ldInvoice, draftHeader->LRN));
    EXPECT_NO_THROW(w.system.Validate());

    FakePlace place;
    const QByteArray bytes = savedBytes(w.system, place);
    TTollisSystem reloaded;
    TIOStream stream(bytes);
    (void)reloaded.Open(stream);
    EXPECT_EQ(reloaded.Invoices().Count(), 3);
    EXPECT_NO_THROW(reloaded.Validate());
    EXPECT_EQ(savedBytes(reloaded, place), bytes);
}

// A line may be given away (100 % off); more than that is refused, in the
// cell and by the line checks before saving.
TEST(InvoiceRules, AFullDiscountIsAllowedAndMoreIsRefused)
{
    // An empty string means that the cell accepts the value. The limits 0 and 100000 are both
    // inside the range; 100001 is the first value outside it.
    EXPECT_EQ(DiscountCellCheck(100000), QString());
    EXPECT_EQ(DiscountCellCheck(0), QString());
    EXPECT_EQ(DiscountCellCheck(100001), DiscountRangeMessage());

    SalesWorld w;
    const DocumentCalculator calc(w.system.TaxCategories());
    InvoiceEntry e = entryFor(AcmeCode);
    e.rows[1] = itemLine("TILE", 1250, 20000, "G");
    e.rows[1].discount = 100000;
    EXPECT_FALSE(CheckDocumentLines(InvoiceKind, calc, e.rows, false));
    const DocumentTotals totals = calc.Calc(e.rows, e.inclusive, true);
    ASSERT_TRUE(totals.ok);
    EXPECT_EQ(totals.lineAmounts.at(1), 0);
    // The free line, 2 x 12.50 less 100%, adds neither net amount nor tax, so the total equals
    // that of the entry without it.
    EXPECT_EQ(totals.total, totalOf(w.system, entryFor(AcmeCode)));
    EXPECT_FALSE(CheckInvoice(w.system, e, totals.total, true).problem);
    e.finalize = true;
    const SavedInvoice saved = SaveInvoiceRecords(w.system, e);
    EXPECT_NE(saved.number, 0);
    EXPECT_EQ(saved.header->Invoice_Total, totals.total);
    EXPECT_NO_THROW(w.system.Validate());

    e.rows[1].discount = 100001;
    const auto refused = CheckDocumentLines(InvoiceKind, calc, e.rows, false);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->row, 2);
    EXPECT_EQ(refused->column, gcLineDiscount);
    EXPECT_EQ(refused->message, DiscountRangeMessage());
}
