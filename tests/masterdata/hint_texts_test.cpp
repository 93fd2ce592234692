/*
 * Checks the text that customer and ledger hints show, comparing whole strings so that line order,
 * escaping and CRLF breaks are all fixed. The customer cases fill a TCustomer field by field and
 * build the hint from it; the link case also covers which hrefs may be opened. The ledger case
 * must add its documents to the company first, because an entry finds its document by the number
 * that Add returned. Output strings are reused from call to call, so text left over from an
 * earlier call would make a later comparison fail.
 */
#include "masterdata/hint_texts.h"
#include "masterdata_company.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using MasterData = test::MasterDataCompany;

TEST(HintTexts, CustomerAddress)
{
    // Starts non-empty so that the null customer has to clear the text, not just leave it alone.
    QString text = QStringLiteral("stale");
    CustomerAddressHint(nullptr, text);
    EXPECT_EQ(text, QString());

    TCustomer c;
    c.Rec.Name.setText(QStringLiteral("Smith & <Sons> (c)"));
    c.Rec.Address_Street1.setText(QStringLiteral("1 High St"));
    c.Rec.Address_Street2.setText(QStringLiteral("Newtown"));
    c.Rec.Address_Street3.setText(QStringLiteral("NSW 2042"));
    CustomerAddressHint(&c, text);
    EXPECT_EQ(text, QStringLiteral("<B>Smith & &lt;Sons&gt; &copy;</B>\r\n1 High St\r\nNewtown\r\nNSW 2042"));

    // An empty name still yields its bold tags as the first line, but unset address fields add no
    // blank lines. Mailing lines come before street lines, and the common line comes last.
    c.Rec.Name.clear();
    c.Rec.Address_Mailing1.setText(QStringLiteral("PO Box 9"));
    c.Rec.Address_Common5.setText(QStringLiteral("Australia"));
    CustomerAddressHint(&c, text);
    EXPECT_EQ(text, QStringLiteral("<B></B>\r\nPO Box 9\r\n1 High St\r\nNewtown\r\nNSW 2042\r\nAustralia"));
}

TEST(HintTexts, CustomerContact)
{
    QString text;
    CustomerContactHint(nullptr, text);
    EXPECT_EQ(text, QString());

    TCustomer c;
    // With no contact name there is no bold line at all, unlike the address hint, and no line
    // break before the first entry.
    c.Rec.Email_Address.setText(QStringLiteral("jo@example.com"));
    CustomerContactHint(&c, text);
    EXPECT_EQ(text, QStringLiteral("Email: <A href=\"mailto:jo@example.com\">jo@example.com</A>"));

    c.Rec.Contact_First_Name.setText(QStringLiteral("Jo"));
    c.Rec.Contact_Surname.setText(QStringLiteral("Bloggs <jr>"));
    c.Rec.Telephone_No.setText(QStringLiteral("02 9999 0000"));
    c.Rec.Mobile_No.setText(QStringLiteral("0400 000 000"));
    c.Rec.Fax_No.setText(QStringLiteral("02 9999 0001"));
    c.Rec.Web_Site_Address.setText(QStringLiteral("www.example.com"));
    CustomerContactHint(&c, text);
    EXPECT_EQ(text, QStringLiteral("<B>Jo Bloggs &lt;jr&gt;</B>\r\nPhone: 02 9999 0000\r\nMobile: 0400 000 000\r\n"
                                   "Fax: 02 9999 0001\r\nEmail: <A href=\"mailto:jo@example.com\">jo@example.com</A>\r\n"
                                   "Web: <A href=\"http://www.example.com\">www.example.com</A>"));
}

TEST(HintTexts, LinksCannotBreakOutOfTheirTag)
{
    // Imported addresses can hold anything the typing filters keep out.
    TCustomer c;
    // In the href the quote becomes %22 and the angle brackets %3C and %3E, so the attribute
    // cannot end early; the @ stays readable.
    c.Rec.Email_Address.setText(QStringLiteral("a\"><script>@x.com"));
    c.Rec.Web_Site_Address.setText(QStringLiteral("https://example.com/a b\""));
    QString text;
    CustomerContactHint(&c, text);
    EXPECT_FALSE(text.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"mailto:a%22%3E%3Cscript%3E@x.com\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"https://example.com/a%20b%22\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("http://https://")));

    // An upper-case scheme is still recognised as one, and scheme and host come back in lower
    // case.
    EXPECT_EQ(WebHref(QStringLiteral("HTTPS://Example.com")), QStringLiteral("https://example.com"));
    EXPECT_EQ(WebHref(QStringLiteral("example.com/shop")), QStringLiteral("http://example.com/shop"));

    struct Case
    {
        const char* href;
        bool opens;
    };
    const Case cases[] = {
        {"mailto:jo@example.com", true}, {"http://example.com", true},  {"https://example.com/x", true},
        {"javascript:alert(1)", false},  {"file:///etc/passwd", false}, {"mailto:", false},
        {"http://", false},              {"ftp://example.com", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(OpenableHintLink(QLatin1String(k.href)).has_value(), k.opens) << k.href;
}

TEST(HintTexts, LedgerDescriptions)
{
    MasterData k;
    auto invoice = New_Invoice_Header_Rec();
    invoice->Due_Date = test::d(14, 4, 2024);
    invoice->Information = "Order 77";
    invoice->VoidReason = "Typed twice";
    // The record is moved into the company, so from here on the test refers to it only by the
    // returned number.
    const qint32 invoiceLrn = k.system.Invoices().Add(std::move(invoice));
    auto quote = New_Quote_Header_Rec();
    quote->Information = "Kitchen";
    const qint32 quoteLrn = k.system.Quotes().Add(std::move(quote));
    auto receipt = New_Receipt_Header_Rec();
    receipt->Information = "Cheque";
    const qint32 receiptLrn = k.system.Receipts().Add(std::move(receipt));

    Ledger_Rec entry;
    entry.Document_Type = ldInvoice;
    entry.Document_ID = invoiceLrn;
    entry.Notes = "Thanks";
    QString due, info, description;
    TransactionDescription(k.system, entry, QStringLiteral(", "), due, info, description);
    EXPECT_EQ(due, QStringLiteral("14/04/24"));
    EXPECT_EQ(info, QStringLiteral("Order 77"));
    EXPECT_EQ(description, QStringLiteral("Thanks"));

    // Once voided, the description takes its reason from the invoice's VoidReason and drops the
    // entry's own notes.
    entry.Voided = true;
    TransactionDescription(k.system, entry, QStringLiteral(", "), due, info, description);
    EXPECT_EQ(description, QStringLiteral("Void: Typed twice"));

    // A letter has no invoice behind it to give a reason, so the description is "Void" without a
    // colon. Due and info were last filled for the invoice and must come back empty.
    Ledger_Rec letter;
    letter.Document_Type = ldLetter;
    letter.Voided = true;
    letter.Notes = "Reminder";
    TransactionDescription(k.system, letter, QStringLiteral(", "), due, info, description);
    EXPECT_EQ(description, QStringLiteral("Void"));
    EXPECT_EQ(due, QString());
    EXPECT_EQ(info, QString());

    Ledger_Rec q;
    q.Document_Type = ldQuote;
    q.Document_ID = quoteLrn;
    // Amounts count hundredths, so 123450 reads $1,234.50. The separator passed in goes between
    // the amount and the notes.
    q.Amount = 123450;
    q.Notes = "Valid 30 days";
    TransactionDescription(k.system, q, QStringLiteral(", "), due, info, description);
    EXPECT_EQ(description, QStringLiteral("$1,234.50, Valid 30 days"));
    TransactionDescription(k.system, q, QStringLiteral("\r\n"), due, info, description);
    EXPECT_EQ(description, QStringLiteral("$1,234.50\r\nValid 30 days"));
    EXPECT_EQ(info, QStringLiteral("Kitchen"));

    Ledger_Rec discount;
    discount.Document_Type = ldDiscount;
    // A discount entry carries a receipt's number, and its information is read from that receipt.
    discount.Document_ID = receiptLrn;
    discount.Notes = "Early payment";
    TransactionDescription(k.system, discount, QStringLiteral(", "), due, info, description);
    EXPECT_EQ(info, QStringLiteral("Cheque"));
    EXPECT_EQ(description, QStringLiteral("Early payment"));

    // Called directly, DocumentInformation does not accept the discount type, although
    // TransactionDescription found the receipt's text for the same entry.
    QString text = QStringLiteral("kept");
    DocumentInformation(k.system, discount, text);
    EXPECT_EQ(text, QStringLiteral("kept")); // only quotes, invoices, credit notes and receipts
    text.clear();
    Ledger_Rec r;
    r.Document_Type = ldReceipt;
    r.Document_ID = receiptLrn;
    DocumentInformation(k.system, r, text);
    EXPECT_EQ(text, QStringLiteral("Cheque"));
    // A number that matches no receipt leaves the caller's text untouched, so callers must set
    // their own default beforehand.
    r.Document_ID = 999;
    text = QStringLiteral("as passed");
    DocumentInformation(k.system, r, text);
    EXPECT_EQ(text, QStringLiteral("as passed"));
}

} // namespace
} // namespace qm
