/*
 * Checks where the PDF of a document is stored, how stored PDFs are deleted, how the next invoice
 * and receipt numbers are found, and the table of payment method names. ArchiveCompany sets up a
 * company folder and one document of each kind, and its name method reduces full paths to the part
 * below that folder. The numbering tests use a company of their own, as they depend on exactly
 * which numbers are taken.
 */
#include "store/document_archive.h"
#include "store/numbering.h"
#include "store/payment_methods.h"
#include "store/tollis_system.h"

#include "common/test_support.h"
#include "settings/location_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace qm;
using qm::test::d;

namespace {

// The lists in sys own the documents; the raw pointers here are for the tests to use and stay
// valid while the records remain in those lists.
struct ArchiveCompany
{
    qmtest::Locations places;
    TTollisSystem sys;
    Invoice_Header_Rec* draft = nullptr;
    Invoice_Header_Rec* numbered = nullptr;
    Credit_Note_Header_Rec* note = nullptr;
    Quote_Header_Rec* quote = nullptr;
    Receipt_Header_Rec* receipt = nullptr;

    ArchiveCompany()
    {
        // Needed before any name is asked for, since name cuts off the path of folder 0001.
        places.dirs->SetCurrentFolder(QStringLiteral("0001"));
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.setText(QStringLiteral("ACME"));
        sys.Customers().Add(std::move(c));
        // A draft has number 0, so its file is named by its place in the list. As the first
        // invoice it becomes DI00000001, while the second one uses its own number, 42.
        draft = add(sys.Invoices(), New_Invoice_Header_Rec(), 0);
        numbered = add(sys.Invoices(), New_Invoice_Header_Rec(), 42);
        note = add(sys.CreditNotes(), New_Credit_Note_Header_Rec(), 7);
        quote = add(sys.Quotes(), New_Quote_Header_Rec(), 9);
        receipt = add(sys.Receipts(), New_Receipt_Header_Rec(), 11);
    }

    template <class List, class Rec> Rec* add(List& list, std::unique_ptr<Rec> rec, qint32 number)
    {
        rec->Customer = 1;
        rec->Reference_No = number;
        // Taken before the move, after which rec no longer holds the record.
        Rec* raw = rec.get();
        list.Add(std::move(rec));
        return raw;
    }

    QString name(const OutputRecord& r, int variant) const
    {
        // Cuts the company folder off by its length, without comparing the text, so it relies on
        // the archive lying in that folder.
        const QString full = ArchiveFileName(sys, r, variant);
        return full.mid(places.dirs->GetCompanyFolder(QStringLiteral("0001")).size());
    }
};

} // namespace

TEST(DocumentArchive, NamesByTypeAndVariant)
{
    ArchiveCompany c;
    // Variant 1 asks for the main file and variant 2 for the copy, but a draft has the same file
    // for either. Variant 0 leaves the choice to the document.
    EXPECT_EQ(c.name(c.draft, 0), "Invoice Drafts/DI00000001.pdf");
    EXPECT_EQ(c.name(c.draft, 2), "Invoice Drafts/DI00000001.pdf");
    EXPECT_EQ(c.name(c.numbered, 1), "Invoices/I00000042.pdf");
    EXPECT_EQ(c.name(c.numbered, 2), "Invoice Copies/I00000042.pdf");
    EXPECT_EQ(c.name(c.numbered, 0), "Invoices/I00000042.pdf");
    // With variant 0 a printed invoice is treated as a copy, so the same call now gives the other
    // folder.
    c.numbered->Printed = true;
    EXPECT_EQ(c.name(c.numbered, 0), "Invoice Copies/I00000042.pdf");
    EXPECT_EQ(c.name(c.note, 1), "CreditNotes/C00000007.pdf");
    EXPECT_EQ(c.name(c.note, 2), "Credit Note Copies/C00000007.pdf");
    // Quotes have no folder for copies, so variant 2 gives the main file.
    EXPECT_EQ(c.name(c.quote, 2), "Quotes/Q00000009.pdf");
    EXPECT_EQ(c.name(c.receipt, 0), "Receipts/R00000011.pdf");
    EXPECT_TRUE(ArchiveFileName(c.sys, c.receipt, 3).isEmpty());
    EXPECT_TRUE(ArchiveFileName(c.sys, OutputRecord{}, 0).isEmpty());

    auto letter = New_Ledger_Rec();
    letter->Customer = 1;
    letter->Document_Type = ldLetter;
    letter->Document_ID = 5;
    // A letter is stored in its customer's folder, C and the record number, and is named by its
    // Document_ID, not by a reference number.
    EXPECT_EQ(c.name(letter.get(), 1), "Documents/C00000001/00000005.pdf");
    letter->Customer = 99; // no such customer
    EXPECT_TRUE(ArchiveFileName(c.sys, letter.get(), 1).isEmpty());
    auto quoteEntry = New_Ledger_Rec();
    quoteEntry->Document_Type = ldQuote;
    // A ledger entry for a quote leads to the quote's own file through its reference number, yet
    // its DocumentType below is 0.
    quoteEntry->Reference = 9;
    EXPECT_EQ(c.name(quoteEntry.get(), 0), "Quotes/Q00000009.pdf");

    EXPECT_EQ(DocumentType(c.numbered), dtInvoice);
    EXPECT_EQ(DocumentType(quoteEntry.get()), 0);
    EXPECT_EQ(DocumentType(letter.get()), dtLetter);
    EXPECT_EQ(DocumentType(static_cast<Invoice_Header_Rec*>(nullptr)), dtNone);
}

TEST(DocumentArchive, DeletingRemovesTheMainAndTheCopyFile)
{
    ArchiveCompany c;
    const QString main = ArchiveFileName(c.sys, c.numbered, 1);
    const QString copy = ArchiveFileName(c.sys, c.numbered, 2);
    const QString other = ArchiveFileName(c.sys, c.note, 1);
    // The credit note's file is there to show that deleting touches the files of one document
    // only.
    for (const QString& f : {main, copy, other})
        qmtest::writeFile(f, "%PDF");
    EXPECT_TRUE(HasArchivedPDF(c.sys, c.numbered));
    DeleteArchivedPDFs(c.sys, c.numbered);
    EXPECT_FALSE(QFile::exists(main));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_FALSE(HasArchivedPDF(c.sys, c.numbered));
    DeleteArchivedPDFs(c.sys, c.numbered); // nothing there is no error
}

TEST(Numbering, NextNumbersSkipThoseInUse)
{
    TTollisSystem sys;
    auto c = std::make_unique<TCustomer>();
    c->Rec.Code.setText(QStringLiteral("ACME"));
    sys.Customers().Add(std::move(c));
    // The search starts after the last number used: 101 and 102 are taken, so 103 is next although
    // 104 is taken as well. For receipts 5 is taken, which gives 6.
    sys.Company().Last_Refce[lrInvoiceNo] = 100;
    sys.Company().Last_Refce[lrReceiptNo] = 4;
    for (qint32 number : {101, 102, 104}) {
        auto i = New_Invoice_Header_Rec();
        i->Reference_No = number;
        sys.Invoices().Add(std::move(i));
    }
    auto r = New_Receipt_Header_Rec();
    r->Reference_No = 5;
    sys.Receipts().Add(std::move(r));
    EXPECT_EQ(NextInvoiceNumber(sys.Company(), sys.Invoices()), 103);
    EXPECT_EQ(NextReceiptNumber(sys.Company(), sys.Receipts()), 6);

    auto draft = New_Invoice_Header_Rec();
    draft->Customer = 1;
    draft->Date = d(1, 3, 2024);
    Invoice_Header_Rec* raw = draft.get();
    sys.Invoices().Add(std::move(draft));
    EXPECT_EQ(FinalizeInvoice(sys, raw, true), 103);
    EXPECT_EQ(sys.Company().Last_Refce[lrInvoiceNo], 103);
    // Finalizing stored 103 as the last number. The search goes on from there, passes 104 and
    // stops at 105.
    EXPECT_EQ(NextInvoiceNumber(sys.Company(), sys.Invoices()), 105);
}

TEST(PaymentMethods, TenNamesByValue)
{
    const QStringList& names = PaymentMethodNames();
    ASSERT_EQ(names.size(), PaymentMethodCount);
    EXPECT_EQ(names.first(), "Not Specified");
    EXPECT_EQ(PaymentMethodName(pmCheque), "Cheque");
    // 9 is the last valid value of ten; the next one gives an empty name, not an error.
    EXPECT_EQ(PaymentMethodName(9), "Visa");
    EXPECT_TRUE(PaymentMethodName(10).isEmpty());
    for (const QString& name : names)
        EXPECT_LE(name.size(), 20);
}
