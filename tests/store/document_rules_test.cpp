/*
 * Checks the free functions that answer questions about stored documents: which document a record
 * stands for, what tax and discount it carries, whether a code or number is still in use, and how
 * the company's country changes names, limits and money formats. Apart from the country test, the
 * tests start from a fresh Documents fixture, whose constructor fills a TTollisSystem in
 * dependency order: customers and tax categories, then invoices, then the receipts and ledger
 * entries that refer to them by LRN. Its raw pointers lead to records inside that system, so a
 * test can change a stored record in place and ask the same question again.
 */
#include "store/document_rules.h"
#include "common/test_support.h"
#include "store/tollis_system.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

using qm::test::d;

// A cash-sales customer (1) and a customer (2); tax categories G (10 %) and
// Z (0 %); one invoice of each kind of line; a cash sale paid by receipt 5.
struct Documents
{
    // Holds the records added below; the raw pointers that follow are usable only as long as this
    // system keeps them.
    TTollisSystem s;
    Invoice_Header_Rec* invoice = nullptr;
    Invoice_Header_Rec* cashSale = nullptr;
    Receipt_Header_Rec* cashReceipt = nullptr;
    Receipt_Header_Rec* receipt = nullptr;

    Documents()
    {
        // The order matters: CASHSALE gets LRN 1 and SMITH LRN 2, and the numbers are written out
        // below.
        for (const char* code : {"CASHSALE", "SMITH"}) {
            auto c = std::make_unique<TCustomer>();
            c->Rec.Code.setText(QLatin1String(code));
            s.Customers().Add(std::move(c));
        }
        s.Company().Cash_Sales_Customer_LRN = 1;
        // Rates are in thousandths of a percent, so 10000 is 10 %. G becomes category 1 and Z
        // category 2, the numbers the invoice lines use as Tax_Group.
        for (auto [code, rate] : {std::pair<const char*, Money>{"G", 10000}, {"Z", 0}}) {
            auto t = New_Tax_Rec();
            t->Code.setText(QLatin1String(code));
            t->Rate = rate;
            s.TaxCategories().Add(std::move(t));
        }
        invoice = addInvoice(2, 7);
        // Group 9 matches no category, so the line of 50 shows how an unknown group is treated.
        for (auto [group, amount, code] :
             {std::tuple<qint32, Money, const char*>{1, 1000, "BOLT"}, {2, 300, "NUT"}, {9, 50, ""}}) {
            auto line = New_Invoice_Detail_Rec();
            line->Tax_Group = group;
            line->Amount = amount;
            line->Item_Code.setText(QLatin1String(code));
            AddInvoiceLine(*invoice, std::move(line));
        }
        // The invoice has to be stored before its receipt, whose line needs the invoice's LRN.
        cashSale = addInvoice(1, 8);
        cashReceipt = addReceipt(1, 5, cashSale->LRN);
        receipt = addReceipt(2, 6, invoice->LRN);
        // An entry finds its document by type and LRN; the last argument is merely the document's
        // own number.
        ledger(2, ldInvoice, invoice->LRN, 7);
        ledger(1, ldInvoice, cashSale->LRN, 8);
        ledger(1, ldReceipt, cashReceipt->LRN, 5);
        ledger(2, ldReceipt, receipt->LRN, 6);
    }

    // The raw pointer is taken before the move, which leaves the unique_ptr empty.
    Invoice_Header_Rec* addInvoice(qint32 customer, qint32 number)
    {
        auto i = New_Invoice_Header_Rec();
        i->Customer = customer;
        i->Reference_No = number;
        i->Date = d(1, 3, 2024);
        Invoice_Header_Rec* raw = i.get();
        s.Invoices().Add(std::move(i));
        return raw;
    }
    // A receipt is tied to an invoice through its line, so one line with a token payment is enough
    // to make the link.
    Receipt_Header_Rec* addReceipt(qint32 customer, qint32 number, qint32 invoiceLRN)
    {
        auto r = New_Receipt_Header_Rec();
        r->Customer = customer;
        r->Reference_No = number;
        auto line = New_Receipt_Detail_Rec();
        line->Invoice = invoiceLRN;
        line->Payment_Amount = 1;
        AddReceiptLine(*r, std::move(line));
        Receipt_Header_Rec* raw = r.get();
        s.Receipts().Add(std::move(r));
        return raw;
    }
    // Nothing checks that the document exists, which lets a test add an entry pointing nowhere.
    Ledger_Rec* ledger(qint32 customer, quint8 type, qint32 id, qint32 reference)
    {
        auto e = New_Ledger_Rec();
        e->Customer = customer;
        e->Document_Type = type;
        e->Document_ID = id;
        e->Reference = reference;
        Ledger_Rec* raw = e.get();
        s.Ledger().Add(std::move(e));
        return raw;
    }
};

} // namespace

TEST(DocumentRules, ACashSaleIsAlwaysShownAsItsInvoice)
{
    Documents k;
    EXPECT_EQ(std::get<Receipt_Header_Rec*>(DocumentOfRecord(k.s, k.receipt)), k.receipt);
    // The cash receipt leads through its line to the invoice; the ordinary receipt above also has
    // an invoice line but stands for itself, as its customer is not the cash-sales one.
    EXPECT_EQ(std::get<Invoice_Header_Rec*>(DocumentOfRecord(k.s, k.cashReceipt)), k.cashSale);
    EXPECT_EQ(std::get<Invoice_Header_Rec*>(
                  DocumentOfRecord(k.s, k.s.Ledger().FindLRN(ldReceipt, k.cashReceipt->LRN))),
              k.cashSale);
    EXPECT_EQ(
        std::get<Receipt_Header_Rec*>(DocumentOfRecord(k.s, k.s.Ledger().FindLRN(ldReceipt, k.receipt->LRN))),
        k.receipt);
    EXPECT_EQ(
        std::get<Invoice_Header_Rec*>(DocumentOfRecord(k.s, k.s.Ledger().FindLRN(ldInvoice, k.invoice->LRN))),
        k.invoice);
    // A letter has no document to show, and no credit note has LRN 40; both must give the empty
    // alternative, not a null pointer of some type.
    Ledger_Rec* letter = k.ledger(2, ldLetter, 1, 1);
    Ledger_Rec* missing = k.ledger(2, ldCreditNote, 40, 1);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(DocumentOfRecord(k.s, letter)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(DocumentOfRecord(k.s, missing)));
    EXPECT_TRUE(
        std::holds_alternative<std::monostate>(DocumentOfRecord(k.s, static_cast<Ledger_Rec*>(nullptr))));

    EXPECT_EQ(CashSaleReceiptOfInvoice(k.s.Company(), k.s.Receipts(), k.cashSale), k.cashReceipt);
    // Receipt 6 does pay this invoice, but customer 2 is not the cash-sales customer, so no
    // receipt is returned.
    EXPECT_EQ(CashSaleReceiptOfInvoice(k.s.Company(), k.s.Receipts(), k.invoice), nullptr);
    EXPECT_EQ(CustomerOfRecord(k.s.Customers(), letter)->Rec.LRN, 2);
    EXPECT_EQ(CustomerOfRecord(k.s.Customers(), k.cashSale)->Rec.LRN, 1);
    EXPECT_EQ(CustomerOfRecord(k.s.Customers(), static_cast<Quote_Header_Rec*>(nullptr)), nullptr);
}

TEST(DocumentRules, TaxTotalsZeroRatedAndInUse)
{
    Documents k;
    EXPECT_EQ(ZeroRatedAmount(k.s.TaxCategories(), *k.invoice), 300); // the unknown category does not count

    // The running totals are kept with the categories themselves, so they must be cleared before a
    // new document is added up.
    ClearTaxTotals(k.s.TaxCategories());
    AddToTaxTotal(k.s.TaxCategories(), QStringLiteral("G"), 1000);
    AddToTaxTotal(k.s.TaxCategories(), QStringLiteral("G"), 100);
    AddToTaxTotal(k.s.TaxCategories(), QStringLiteral("Z"), 500);
    AddToTaxTotal(k.s.TaxCategories(), QStringLiteral("g"), 999); // codes compare exactly
    // G holds 1000 + 100 = 1100. With tax on top that is 1100 x 10 % = 110; with tax included it
    // is 1100 x 10 / 110 = 100. Z adds nothing at 0 %.
    EXPECT_EQ(TaxOnTaxTotals(k.s.TaxCategories(), false), 110);
    EXPECT_EQ(TaxOnTaxTotals(k.s.TaxCategories(), true), 100);
    ClearTaxTotals(k.s.TaxCategories());
    EXPECT_EQ(TaxOnTaxTotals(k.s.TaxCategories(), false), 0);

    EXPECT_TRUE(ItemCodeInUse(k.s, QStringLiteral("NUT")));
    EXPECT_FALSE(ItemCodeInUse(k.s, QStringLiteral("nut")));
    EXPECT_TRUE(TaxCategoryInUse(k.s, 2));
    k.s.Customers().Customer_At(1)->Rec.Tax_Category = 3;
    EXPECT_FALSE(TaxCategoryInUse(k.s, 3)); // a customer's own category does not count
    EXPECT_FALSE(AccountInUse(QStringLiteral("100")));

    EXPECT_FALSE(PaymentTermsInUse(k.s.Invoices(), k.s.Quotes(), 4));
    k.invoice->Payment_Terms = 4;
    k.invoice->Balance = 0;
    // A paid invoice still names its terms: deleting them would free the
    // number for the next terms record.
    EXPECT_TRUE(PaymentTermsInUse(k.s.Invoices(), k.s.Quotes(), 4));
    // Same answer with money owing: the balance plays no part.
    k.invoice->Balance = 1;
    EXPECT_TRUE(PaymentTermsInUse(k.s.Invoices(), k.s.Quotes(), 4));
}

TEST(DocumentRules, InUseSetsAgreeWithTheSingleTests)
{
    Documents k;
    // The quote brings in values found on no invoice (terms 6, tax group 5, WASHER), so a set that
    // skips quotes would disagree with the single test.
    auto quote = New_Quote_Header_Rec();
    quote->Payment_Terms = 6;
    auto quoteLine = New_Quote_Detail_Rec();
    quoteLine->Tax_Group = 5;
    quoteLine->Item_Code.setText(QStringLiteral("WASHER"));
    AddQuoteLine(*quote, std::move(quoteLine));
    k.s.Quotes().Add(std::move(quote));
    auto item = New_Item_Rec();
    item->Code.setText(QStringLiteral("SPANNER"));
    item->Tax_Category = 7;
    k.s.Items().Add(std::move(item));
    k.invoice->Payment_Terms = 4;

    const QSet<QByteArray> codes = ItemCodesInUse(k.s);
    // The loop demands agreement, not a particular answer; nut tests the case of letters and SCREW
    // occurs nowhere.
    for (const char* code : {"BOLT", "NUT", "WASHER", "SPANNER", "nut", "SCREW"})
        EXPECT_EQ(codes.contains(QByteArray(code)), ItemCodeInUse(k.s, QLatin1String(code))) << code;
    const QSet<qint32> taxes = TaxCategoriesInUse(k.s);
    const QSet<qint32> terms = PaymentTermsUsed(k.s.Invoices(), k.s.Quotes());
    // The range takes in used numbers (tax 1, 2, 5, 7 and 9, terms 4 and 6) as well as unused ones
    // such as 3 and 10.
    for (qint32 lrn = 1; lrn <= 10; ++lrn) {
        EXPECT_EQ(taxes.contains(lrn), TaxCategoryInUse(k.s, lrn)) << lrn;
        EXPECT_EQ(terms.contains(lrn), PaymentTermsInUse(k.s.Invoices(), k.s.Quotes(), lrn)) << lrn;
    }
    // Agreement alone would also hold if both functions missed the same source, so one answer from
    // the item and one from the quote are pinned down.
    EXPECT_TRUE(taxes.contains(7)); // through the item
    EXPECT_TRUE(terms.contains(6)); // through the quote
}

TEST(DocumentRules, SettlementDiscount)
{
    Documents k;
    auto terms = New_Payment_Terms_Rec();
    terms->Code.setText(QStringLiteral("D7"));
    // Seven days from the invoice date of 1 March make 8 March the last day for the discount; 2500
    // is 2.5 %.
    terms->Due_Day = 30;
    terms->Discount_Day = 7;
    terms->Discount_Percent = 2500;
    k.invoice->Payment_Terms = k.s.PaymentTerms().Add(std::move(terms));
    k.invoice->Invoice_Total = 10000;

    struct Case
    {
        Date paid;
        Money total;
        Money discount;
        Date lastDate;
    };
    // On 8 March 10000 x 2.5 % gives 250. A day later the discount is 0 but the last date is still
    // reported; a total of 0 gives neither.
    const Case cases[] = {
        {d(8, 3, 2024), 10000, 250, d(8, 3, 2024)},
        {d(9, 3, 2024), 10000, 0, d(8, 3, 2024)},
        {d(2, 3, 2024), 333, 8, d(8, 3, 2024)}, // 8.325 cents
        {d(2, 3, 2024), 0, 0, 0},
    };
    for (const auto& c : cases) {
        k.invoice->Invoice_Total = c.total;
        // Starts at a value no case expects, so a call that leaves it unset is noticed.
        Date last = -7;
        EXPECT_EQ(SettlementDiscount(k.s.PaymentTerms(), *k.invoice, c.paid, last), c.discount) << c.total;
        EXPECT_EQ(last, c.lastDate) << c.total;
    }
    // 1000.15 at 3.333 % is 33.3349995: to a ten-thousandth of a cent first
    // (3333.5, half to even) and then to the cent gives 33.34, as documents
    // already on file hold it; rounding once would give 33.33.
    const_cast<Payment_Terms_Rec*>(k.s.PaymentTerms().FindByLRN(k.invoice->Payment_Terms))->Discount_Percent = 3333;
    k.invoice->Invoice_Total = 100015;
    Date last = 0;
    EXPECT_EQ(SettlementDiscount(k.s.PaymentTerms(), *k.invoice, d(2, 3, 2024), last), 3334);
    EXPECT_TRUE(TermsHaveDiscount(k.s.PaymentTerms(), *k.invoice));
    // LRN 0 means the invoice has no terms, hence no discount.
    k.invoice->Payment_Terms = 0;
    EXPECT_FALSE(TermsHaveDiscount(k.s.PaymentTerms(), *k.invoice));
}

TEST(DocumentRules, CountryValues)
{
    struct Case
    {
        quint8 country;
        int limit;
        QChar symbol;
        const char* taxName;
        // True where the GST_Registered flag decides, false where having a GST_Number does.
        bool registeredByFlag;
    };
    // Country 3 shares symbol, tax name and registration rule with 0, but has a limit of 0.
    const Case cases[] = {{0, 1000, u'$', "GST", true},
                          {1, 1000, u'$', "GST", false},
                          {2, 250, QChar(0xA3), "VAT", true},
                          {3, 0, u'$', "GST", true}};
    for (const auto& c : cases) {
        TTollisSystem s;
        s.Company().Country = c.country;
        EXPECT_EQ(DetailsRequiredLimit(s.Company()), c.limit);
        EXPECT_EQ(CurrencySymbol(s.Company()), c.symbol);
        EXPECT_EQ(CurrencyFormat(s.Company()), QString(c.symbol) + ",0.00;-" + QString(c.symbol) + ",0.00");
        EXPECT_EQ(TaxName(s.Company()), QLatin1String(c.taxName)) << int(c.country);
        EXPECT_EQ(s.TaxName(), TaxName(s.Company())) << int(c.country);
        // First the flag is set without a number, then the number without the flag, so each
        // country's answer must flip between the two checks.
        s.Company().GST_Registered = true;
        EXPECT_EQ(IsGSTRegistered(s.Company()), c.registeredByFlag) << int(c.country);
        s.Company().GST_Number.setText(QStringLiteral("123"));
        s.Company().GST_Registered = false;
        EXPECT_EQ(IsGSTRegistered(s.Company()), !c.registeredByFlag) << int(c.country);
    }
    TTollisSystem s;
    // A zero comes out empty here and as 0.00 in the next call; the last argument decides whether
    // the currency symbol is added. Amounts are in cents.
    EXPECT_EQ(FormatMoney(s.Company(), MoneyMask, false, 0, true), QString());
    EXPECT_EQ(FormatMoney(s.Company(), MoneyMask, true, 0, false), QStringLiteral("0.00"));
    EXPECT_EQ(FormatMoney(s.Company(), MoneyMask, false, 1234567, true), QStringLiteral("$12,345.67"));
    EXPECT_EQ(FormatMoney(s.Company(), MoneyMask, false, -1234567, false), QStringLiteral("-12,345.67"));
}
