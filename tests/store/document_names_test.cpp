/*
 * Checks the words shown for ledger entries, payment methods and document filters, which invoices
 * pass which filter, and the description built for a ledger entry. The description tests start
 * from the company made by BuildSmallCompany and change its entries and documents in place. The
 * last test holds TransactionDescriptionText to the result of TransactionDescription, so a change
 * to the wording in one has to be made in both.
 */
#include "company_fixture.h"
#include "store/document_names.h"
#include "store/ledger_description.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qm::test {

TEST(DocumentNames, TablesByIndex)
{
    EXPECT_EQ(LedgerKindName(0), "Quote");
    EXPECT_EQ(LedgerKindName(2), "Cr Note");
    EXPECT_EQ(LedgerKindName(9), "Statement");
    // An index past either end of the table gives an empty string, so callers need not check the
    // range first.
    EXPECT_EQ(LedgerKindName(10), QString());
    EXPECT_EQ(LedgerKindName(-1), QString());
    EXPECT_EQ(PaymentMethodName(pmCheque), "Cheque");
    EXPECT_EQ(PaymentMethodName(9), "Visa");
    EXPECT_EQ(PaymentMethodName(10), QString());
    EXPECT_EQ(DocumentFilterName(dfFinalizedOrPaid), "Finalized or Paid");
    EXPECT_EQ(DocumentFilterName(dfVoided), "Voided");
}

TEST(DocumentNames, InvoiceFilters)
{
    struct Case
    {
        qint32 number;
        Money balance;
        Date voided;
        bool passes[DocumentFilterCount]; // All, Draft, Finalized or Paid, Finalized, Paid, Voided
    };
    // Number 0 makes a draft, and for a numbered invoice the balance decides between finalized and
    // paid. Number 5 with 100 owing passes All, Finalized or Paid, and Finalized. Any voiding date
    // takes an invoice out of every filter but Voided, even out of All.
    const Case cases[] = {
        {0, 100, 0, {true, true, false, false, false, false}},
        {5, 100, 0, {true, false, true, true, false, false}},
        {5, 0, 0, {true, false, true, false, true, false}},
        {5, 100, 146200, {false, false, false, false, false, true}},
        {0, 0, 146200, {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        Invoice_Header_Rec invoice;
        invoice.Reference_No = c.number;
        invoice.Balance = c.balance;
        invoice.DateVoided = c.voided;
        for (int filter = 0; filter < DocumentFilterCount; ++filter)
            EXPECT_EQ(InvoicePassesFilter(invoice, filter), c.passes[filter]) << c.number << " " << filter;
    }
}

TEST(LedgerDescription, NotesVoidReasonsAndQuoteAmounts)
{
    TTollisSystem sys;
    BuildSmallCompany(sys);
    Ledger_Rec* invoiceEntry = nullptr;
    Ledger_Rec* quoteEntry = nullptr;
    for (Ledger_Rec* e : sys.Ledger()) {
        if (e->Document_Type == ldInvoice)
            invoiceEntry = e;
        if (e->Document_Type == ldQuote)
            quoteEntry = e;
    }
    // The entries come from the company built above. Stopping here keeps the lines below from
    // using a null pointer.
    ASSERT_TRUE(invoiceEntry && quoteEntry);
    Invoice_Header_Rec* invoice = sys.Invoices().FindByLRN(1);
    // Dates count in days, so this is one week after the fixture's day and is shown as 11/01/00.
    invoice->Due_Date = FixtureDay + 7;
    invoice->Information = "For the shop";
    invoiceEntry->Notes = "First order";
    LedgerDescription d = TransactionDescription(sys, *invoiceEntry, QStringLiteral(", "));
    EXPECT_EQ(d.description, "First order");
    EXPECT_EQ(d.dueDate, "11/01/00");
    EXPECT_EQ(d.information, "For the shop");

    // Once voided, the entry shows the invoice's reason in place of its own notes.
    invoiceEntry->Voided = true;
    invoice->VoidReason = "Duplicate";
    EXPECT_EQ(TransactionDescription(sys, *invoiceEntry, QStringLiteral(", ")).description, "Void: Duplicate");

    quoteEntry->Notes = "Valid a week";
    // For a quote the amount comes first, then the separator passed in, then the notes.
    EXPECT_EQ(TransactionDescription(sys, *quoteEntry, QStringLiteral("\r\n")).description, "$5.00\r\nValid a week");

    // Never added to the ledger and without a document behind it. With no reason to be found, a
    // voided letter reads just "Void", without the colon.
    Ledger_Rec letter;
    letter.Document_Type = ldLetter;
    letter.Voided = true;
    EXPECT_EQ(TransactionDescription(sys, letter, QStringLiteral(", ")).description, "Void");
    letter.Voided = false;
    letter.Notes = "Reminder";
    EXPECT_EQ(TransactionDescription(sys, letter, QStringLiteral(", ")).description, "Reminder");
}

// The description alone is the one TransactionDescription gives, for every
// kind of entry, voided or not, with its document there or gone, with notes
// or without.
TEST(LedgerDescription, TheTextAloneIsTheWholeDescriptions)
{
    TTollisSystem sys;
    BuildSmallCompany(sys);
    for (Invoice_Header_Rec* invoice : sys.Invoices())
        invoice->VoidReason = "Duplicate";
    // A copy of the pointers, so the entries added below are checked with the others but never
    // join the company's ledger.
    std::vector<Ledger_Rec*> entries(sys.Ledger().begin(), sys.Ledger().end());
    // Owns the extra entries. Their addresses stay the same when the vector grows, so the plain
    // pointers in entries remain valid.
    std::vector<std::unique_ptr<Ledger_Rec>> gone;
    for (int kind = 0; kind < LedgerKindCount; ++kind) {
        gone.push_back(std::make_unique<Ledger_Rec>());
        gone.back()->Document_Type = quint8(kind);
        // No document has this number, so these entries cover the case where the document is gone,
        // once for each kind.
        gone.back()->Document_ID = 9999;
        entries.push_back(gone.back().get());
    }
    int checked = 0;
    for (Ledger_Rec* each : entries) {
        Ledger_Rec& entry = *each;
        for (const bool voided : {false, true}) {
            for (const char* notes : {"", "First order"}) {
                // Both fields are set anew in every round, so nothing carries over from the round
                // before. The calls differ only in the function used.
                entry.Voided = voided;
                entry.Notes = notes;
                EXPECT_EQ(TransactionDescriptionText(sys, entry, QStringLiteral("\r\n")),
                          TransactionDescription(sys, entry, QStringLiteral("\r\n")).description)
                    << "kind " << int(entry.Document_Type) << ", document " << entry.Document_ID
                    << (voided ? ", voided" : "") << ", notes \"" << notes << '"';
                ++checked;
            }
        }
    }
    // Each entry is checked four times, voided or not and with notes or without. The kinds alone
    // give LedgerKindCount entries, so the bound also demands at least two from the company's
    // ledger and fails if that was nearly empty.
    EXPECT_GE(checked, 4 * (LedgerKindCount + 2));
}

} // namespace qm::test
