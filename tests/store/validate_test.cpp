/*
 * Pins down what Validate accepts, which values it rewrites and how SaveCompany behaves when a
 * check fails. Each test starts from a small valid company and changes it in memory. Validate
 * reports a failed check by throwing EmtCheckFailed, whereas SaveCompany passes the same message
 * to the host as a fatal error and ends with a terminate event. The table test saves and reopens,
 * so it gives its systems a place, a host and a company key first; the tests that only validate
 * need none of these.
 */
#include "store/tollis_system.h"

#include "platform/clock.h"
#include "platform/service.h"
#include "core/checks.h"
#include "store/company_fixture.h"
#include "store/fake_system_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace qm {
namespace {

using test::FakePlace;
using test::FakeSystemHost;

// Precedes the message of the failed check in the fatal event. The event is compared as a whole
// string, so the wording and the carriage returns must match exactly.
const char* const FatalText =
    "The database file could not be saved because it has become corrupt.\r\rThe latest "
    "change has been lost. Please close down the program and re-start.\r\r";

// Returns a pointer into the ledger the system holds, so a write through it changes the company
// that is validated next. Number 1 is the one the small company's documents carry.
Ledger_Rec* entryOf(TTollisSystem& s, quint8 type)
{
    return s.Ledger().FindLRN(type, 1);
}

TEST(Validate, TheSmallCompanyPassesAndIsStampedForSaving)
{
    TTollisSystem sys;
    test::BuildSmallCompany(sys);
    // Both values are wrong on purpose, and Validate corrects them instead of refusing: the last
    // invoice number goes from 0 back to 1, and the LRN of the receipt line from 41 to 1.
    sys.Company().Last_Refce[lrInvoicesLastLRN] = 0;
    sys.Receipts().Receipt_Header_At(0)->First_Line->LRN = 41;
    sys.Validate();
    EXPECT_EQ(sys.Company().Last_Refce[lrInvoicesLastLRN], 1);
    EXPECT_EQ(sys.Company().Last_Refce[lrQuotesLastLRN], 1);
    EXPECT_EQ(sys.Receipts().Receipt_Header_At(0)->First_Line->LRN, 1);
    for (const Ledger_Rec* e : sys.Ledger())
        EXPECT_EQ(e->Check_Count, 1) << e->LRN;

    // Validating twice gives the same answer: the counts start again each time.
    EXPECT_NO_THROW(sys.Validate());

    // A draft needs no ledger entry; the ledger names a quote number never seen.
    auto draft = NewRecord<Invoice_Header_Rec>();
    draft->Customer = 1;
    draft->Date = test::FixtureDay;
    sys.Invoices().Add(std::move(draft));
    entryOf(sys, ldQuote)->Document_ID = 7;
    // Changing the entry's document number to 7 leaves the quote without an entry. With its
    // reference number at 0 that is allowed; a numbered quote would fail with a check count of 0,
    // as a case in the table below shows. The last quote number then comes from the ledger and
    // becomes 7.
    sys.Quotes().Quote_Header_At(0)->Reference_No = 0;
    EXPECT_NO_THROW(sys.Validate());
    EXPECT_EQ(sys.Quotes().LastLRN(), 7);
    EXPECT_EQ(sys.Company().Last_Refce[lrQuotesLastLRN], 7);
}

// Each corruption is made once after a save and once right after the saved
// file is opened again: the first save after an open checks what changed
// since, as a later save checks what changed since the save before.
TEST(Validate, EachCorruptionStopsTheSaveWithItsMessageAndWritesNothing)
{
    struct Case
    {
        const char* what;
        // Receives whichever system is under test, so one corruption serves both the saved and the
        // reopened company.
        std::function<void(TTollisSystem&)> corrupt;
        QString message;
        // Only the whole check can say what a record that went leaves behind.
        bool wholeCheck = false;
    };
    // Shared ending of the date messages. Both limits are themselves valid dates, so the cases try
    // 146096, one day below the minimum, and 511310, one day above the maximum.
    const QString range =
        QStringLiteral(" failed test : Must be between or equal to Min Date (146097) and Max Date (511309)");
    // A corruption may break several rules at once, and the message is that of the check which
    // fails first. Reordering the checks in Validate can therefore change the texts expected here.
    const Case cases[] = {
        {"invoice total", [](TTollisSystem& s) { s.Invoices().Invoice_Header_At(0)->Invoice_Total = 999; },
         "Validate : Invoice Total Amount (999) failed test : Must be Equal to Invoice Sales plus Tax "
         "(1000)"},
        {"balance payable",
         [](TTollisSystem& s) { s.Invoices().Invoice_Header_At(0)->Payment_Received = 10; },
         "Validate : Invoice Balance Payable (1000) failed test : Must be Equal to Invoice Total less "
         "Payment "
         "Received (990)"},
        {"invoice balance", [](TTollisSystem& s) { s.Invoices().Invoice_Header_At(0)->Balance = 1; },
         "Validate : Invoice Balance (1) failed test : Must be Equal to Invoice Total less Receipts (600)"},
        {"line item", [](TTollisSystem& s) { s.Invoices().Invoice_Header_At(0)->First_Line->Item_ID = 5; },
         "Validate : Item ID not found failed test : Must be True"},
        {"line tax category",
         [](TTollisSystem& s) { s.Invoices().Invoice_Header_At(0)->First_Line->Tax_Group = 7; },
         "Validate : Tax Category not found failed test : Must be True"},
        {"line amount", [](TTollisSystem& s) { s.Invoices().Invoice_Header_At(0)->First_Line->Amount = 999; },
         "Validate : Invoice Lines Total (999) failed test : Must be Equal to Invoice Total Sales Amount "
         "(1000)"},
        {"line amounts beyond the range of money",
         [](TTollisSystem& s) {
             // Plain 64-bit addition of two such maximum amounts would wrap round to -2. The
             // expected message shows the total held at the maximum instead, so the sum can't wrap
             // into a value that happens to match.
             Invoice_Header_Rec& h = *s.Invoices().Invoice_Header_At(0);
             h.First_Line->Amount = std::numeric_limits<Money>::max();
             auto line = NewRecord<Invoice_Detail_Rec>();
             line->Amount = std::numeric_limits<Money>::max();
             AddInvoiceLine(h, std::move(line));
         },
         "Validate : Invoice Lines Total (9223372036854775807) failed test : Must be Equal to Invoice Total "
         "Sales "
         "Amount (1000)"},
        {"receipt discount",
         [](TTollisSystem& s) { s.Receipts().Receipt_Header_At(0)->First_Line->Discount_Amount = 5; },
         "Validate : Receipt Discounts (5) failed test : Must be Equal to Invoice Discount Applied (0)"},
        {"quote date", [](TTollisSystem& s) { s.Quotes().Quote_Header_At(0)->Date = 146000; },
         "Quote Date (146000)" + range},
        {"quote line item", [](TTollisSystem& s) { s.Quotes().Quote_Header_At(0)->First_Line->Item_ID = 3; },
         "Validate : Item ID not found failed test : Must be True"},
        {"detail amount", [](TTollisSystem& s) { entryOf(s, ldInvoice)->First_Detail->Amount = 900; },
         "Validate : Ledger Details Total (900) failed test : Must be Equal to Ledger Amount (1000)"},
        {"detail owner", [](TTollisSystem& s) { entryOf(s, ldInvoice)->First_Detail->Ledger = 9; },
         "Validate : Ledger Detail Ledger (9) failed test : Must be Equal to Ledger LRN (1)"},
        {"credit note date",
         [](TTollisSystem& s) { s.CreditNotes().Credit_Note_Header_At(0)->Date = 511310; },
         "Credit Note Date (511310)" + range},
        {"credit note lines",
         [](TTollisSystem& s) { s.CreditNotes().Credit_Note_Header_At(0)->Total_Credit_Amount = 150; },
         "Validate : Credit Note Total Amount (200) failed test : Must be Equal to Credit Note Credit plus "
         "Tax "
         "(150)"},
        {"entry customer", [](TTollisSystem& s) { entryOf(s, ldQuote)->Customer = 9; },
         "Validate : Customer ID not found failed test : Must be True"},
        {"entry date", [](TTollisSystem& s) { entryOf(s, ldQuote)->Date = 146096; },
         "Ledger Date (146096)" + range},
        {"entry against its invoice",
         [](TTollisSystem& s) { s.Invoices().Invoice_Header_At(0)->Date = 146101; },
         "Validate : Ledger Date (146100) failed test : Must be Equal to Invoice Date (146101)"},
        {"credit note customer",
         [](TTollisSystem& s) { s.CreditNotes().Credit_Note_Header_At(0)->Customer = 2; },
         "Validate : Ledger Customer (1) failed test : Must be Equal to Credit Note Customer (2)"},
        {"credit note entry without its note",
         [](TTollisSystem& s) { entryOf(s, ldCreditNote)->Document_ID = 4; },
         "Validate : Credit Note ID not found failed test : Must be Assigned"},
        {"receipt entry amount", [](TTollisSystem& s) { entryOf(s, ldReceipt)->Amount = -300; },
         "Validate : Ledger Receipt Totals failed test : Must be True"},
        {"receipt without its entry",
         [](TTollisSystem& s) { entryOf(s, ldReceipt)->Document_Type = ldDiscount; },
         "Validate : Receipt Check Count (0) failed test : Must be Equal to One (1)"},
        {"numbered quote without its entry", [](TTollisSystem& s) { entryOf(s, ldQuote)->Document_ID = 2; },
         "Validate : Quote Check Count (0) failed test : Must be Equal to One (1)"},
        {"invoice entry amount",
         [](TTollisSystem& s) {
             // The details have to go first: they add up to 1000, so an amount of 900 would
             // already fail against them and never be compared with the invoice. Last_Detail is
             // cleared too, since resetting First_Detail frees the chain it points into.
             Ledger_Rec* e = entryOf(s, ldInvoice);
             e->First_Detail.reset();
             e->Last_Detail = nullptr;
             e->Amount = 900;
         },
         "Validate : Ledger Total Amount (900) failed test : Must be Equal to Invoice Total Amount (1000)"},
        {"entry for a missing invoice",
         [](TTollisSystem& s) {
             // With document number -1 the entry no longer counts for the invoice, whose check
             // count stays at 0 instead of reaching 1.
             Ledger_Rec* e = entryOf(s, ldInvoice);
             e->First_Detail.reset();
             e->Last_Detail = nullptr;
             e->Document_ID = -1;
         },
         "Validate : Invoice Check Count (0) failed test : Must be Equal to One (1)"},
        {"a second entry for the invoice",
         [](TTollisSystem& s) {
             // The fixture's own entry has already raised the invoice's count to 1, so this one
             // finds it taken. Customer, date and amount match the invoice, which leaves the
             // duplicate as the only thing to refuse.
             auto e = NewRecord<Ledger_Rec>();
             e->Customer = 1;
             e->Date = test::FixtureDay;
             e->Document_Type = ldInvoice;
             e->Document_ID = 1;
             e->Amount = 1000;
             s.Ledger().Add(std::move(e));
         },
         "Validate : Invoice Check Count (1) failed test : Must be equal to zero"},
        {"the item the lines name deleted",
         [](TTollisSystem& s) { s.Items().DeleteAndFree(s.Items().FindByLRN(1)); },
         "Validate : Item ID not found failed test : Must be True", true},
        {"the tax category the line names numbered again",
         [](TTollisSystem& s) { s.TaxCategories().FindByLRN(1)->LRN = 8; },
         "Validate : Tax Category not found failed test : Must be True", true},
    };

    // The clock is declared before its installation, so it is destroyed after it.
    FixedClock clock{QDate(2026, 12, 16)};
    ServiceInstall<Clock> clockInstall{clock};
    for (const bool reopened : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(reopened ? "right after an open" : "after a save");
            FakePlace place;
            FakeSystemHost host;
            TTollisSystem saved;
            saved.SetPlace(&place);
            saved.SetHost(&host);
            saved.SetCompanyKey(FakePlace::key());
            test::BuildSmallCompany(saved);
            saved.SaveCompany();
            const QByteArray before = test::ReadAll(place.FileNames().data);
            // Without this guard, an empty read here and another after the refused save would
            // compare as equal and prove nothing.
            ASSERT_FALSE(before.isEmpty()) << c.what;
            TTollisSystem opened;
            if (reopened) {
                opened.SetPlace(&place);
                opened.SetHost(&host);
                opened.SetCompanyKey(FakePlace::key());
                (void)opened.Open(place.FileNames().data);
            }
            // The system that saved keeps its own state from that save, while the reopened one
            // knows only what it read from the file. Everything below works on whichever was
            // chosen.
            TTollisSystem& sys = reopened ? opened : saved;

            c.corrupt(sys);
            try {
                sys.Validate();
                ADD_FAILURE() << c.what << ": passed";
            } catch (const EmtCheckFailed& e) {
                EXPECT_EQ(e.message(), c.message) << c.what;
            }

            // Drops the events of the successful save and the open, so the expectations below see
            // only what the refused save reports.
            host.events.clear();
            {
                // The check of what changed refuses on its own, as the whole check does.
                const test::CheckEverySaveOff quickWayAlone;
                sys.SaveCompany();
            }
            // Deleting an item or renumbering a tax category leaves the invoice line that names it
            // untouched, so looking at changed records alone would miss the broken link. Those two
            // cases must fall back to the whole check, and the others must not.
            EXPECT_EQ(sys.LastSaveReport().wholeCheck, c.wholeCheck) << c.what;
            EXPECT_TRUE(host.events.contains(QStringLiteral("fatal ") + FatalText + c.message)) << c.what;
            EXPECT_EQ(host.events.last(), "terminate") << c.what;
            // A refused save leaves the data file as it was, byte for byte, with no temporary or
            // backup file beside it.
            EXPECT_EQ(test::ReadAll(place.FileNames().data), before) << c.what;
            EXPECT_FALSE(QFile::exists(place.FileNames().temp)) << c.what;
            EXPECT_FALSE(QFile::exists(place.FileNames().backup)) << c.what;
        }
    }
}

TEST(Validate, TheInvalidDatabaseEntryOfTheSupportMenuIsRefused)
{
    // The main window's "Save Invalid DB" adds an entry for customer -1.
    TTollisSystem sys;
    test::BuildSmallCompany(sys);
    auto e = NewRecord<Ledger_Rec>();
    e->Customer = -1;
    e->Date = test::FixtureDay;
    e->Document_Type = ldInvoice;
    e->Document_ID = -1;
    e->Notes = "Invalidated DB";
    sys.Ledger().Add(std::move(e));
    // The same company passes without the extra entry, as the first test shows, so the exception
    // comes from this entry. Only the exception type is checked, not which rule refuses first.
    EXPECT_THROW(sys.Validate(), EmtCheckFailed);
}

} // namespace
} // namespace qm
