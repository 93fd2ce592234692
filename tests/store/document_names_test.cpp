#include "company_fixture.h"
#include "store/document_names.h"
#include "store/ledger_description.h"

#include <gtest/gtest.h>

namespace qm::test {

TEST(DocumentNames, TablesByIndex)
{
    EXPECT_EQ(LedgerKindName(0), "Quote");
    EXPECT_EQ(LedgerKindName(2), "Cr Note");
    EXPECT_EQ(LedgerKindName(9), "Statement");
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
    ASSERT_TRUE(invoiceEntry && quoteEntry);
    Invoice_Header_Rec* invoice = sys.Invoices().FindByLRN(1);
    invoice->Due_Date = FixtureDay + 7;
    invoice->Information = "For the shop";
    invoiceEntry->Notes = "First order";
    LedgerDescription d = TransactionDescription(sys, *invoiceEntry, QStringLiteral(", "));
    EXPECT_EQ(d.description, "First order");
    EXPECT_EQ(d.dueDate, "11/01/00");
    EXPECT_EQ(d.information, "For the shop");

    invoiceEntry->Voided = true;
    invoice->VoidReason = "Duplicate";
    EXPECT_EQ(TransactionDescription(sys, *invoiceEntry, QStringLiteral(", ")).description, "Void: Duplicate");

    quoteEntry->Notes = "Valid a week";
    EXPECT_EQ(TransactionDescription(sys, *quoteEntry, QStringLiteral("\r\n")).description, "$5.00\r\nValid a week");

    Ledger_Rec letter;
    letter.Document_Type = ldLetter;
    letter.Voided = true;
    EXPECT_EQ(TransactionDescription(sys, letter, QStringLiteral(", ")).description, "Void");
    letter.Voided = false;
    letter.Notes = "Reminder";
    EXPECT_EQ(TransactionDescription(sys, letter, QStringLiteral(", ")).description, "Reminder");
}

} // namespace qm::test
