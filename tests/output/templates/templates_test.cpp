/*
 * Checks how merge field names turn into field numbers, how those numbers turn into text for a
 * given invoice, and how records are resolved, marked printed and listed. The two MergeFields
 * tests need no company; the Templates tests build an OutputCompany, which installs a system
 * object as a service and fills it with two customers and a cash sale with its receipt. Neither
 * the templates object nor the document list is handed that system, so the company is built before
 * them in each test. Marking is observed through the Printed flags and the messages a registered
 * listener records.
 */
#include "output/templates/document.h"
#include "output/templates/merge_fields.h"
#include "output/templates/templates.h"

#include "common/test_support.h"
#include "platform/service.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

#include <gtest/gtest.h>

using namespace qm;
using qm::test::d;

namespace {

// Records the broadcasts of the system object.
struct Broadcasts : ChildScreen
{
    QList<QPair<quint32, const void*>> seen;
    QString screenClassName() const override { return QStringLiteral("TListener"); }
    bool hasUnsavedData() const override { return false; }
    void receiveBroadcast(quint32 message, quint8, void* data) override { seen.append({message, data}); }
};

// Member order matters. sys is declared before install, so install is destroyed while the system
// object it refers to still exists. broadcasts is registered with sys by address and has to be
// taken out in the destructor, before the member itself goes. The customer, invoice and receipt
// pointers own nothing: the records belong to the stores inside sys.
struct OutputCompany
{
    TTollisSystem sys;
    ServiceInstall<TTollisSystem> install{sys};
    TCustomer* acme = nullptr;
    TCustomer* cash = nullptr;
    Invoice_Header_Rec* cashInvoice = nullptr;
    Receipt_Header_Rec* cashReceipt = nullptr;
    Broadcasts broadcasts;

    explicit OutputCompany(quint8 country = 0)
    {
        Company_Rec& co = sys.Company();
        co.Country = country;
        co.Company_Name.setText(QStringLiteral("Harbour Tiles"));
        co.Address_Mail_1.setText(QStringLiteral("12 Quay Street"));
        co.Address_Mail_3.setText(QStringLiteral("Sydney"));
        co.Address_L4.setText(QStringLiteral("Australia"));
        co.ABN_Number.setText(QStringLiteral("51 824 753 556"));
        co.GST_Number.setText(QStringLiteral("123-456-789"));
        co.GST_Registered = true;
        co.My_Bank_Name.setText(QStringLiteral("Westpac"));
        co.My_Bank_Branch_Name.setText(QStringLiteral("Circular Quay"));
        co.My_Bank_Address1.setText(QStringLiteral("1 George St"));
        // The bank parts are stored apart because the countries join them differently: country 0
        // shows 0123456 alone, 1 gives 03-0104-0123456-00 and 2 gives 0104 0123456.
        co.My_Bank_Code.setText(QStringLiteral("03"));
        co.My_Bank_Branch.setText(QStringLiteral("0104"));
        co.My_Bank_Account_Number.setText(QStringLiteral("0123456"));
        co.My_Bank_Suffix.setText(QStringLiteral("00"));
        co.Web_Site_Address.setText(QStringLiteral("harbourtiles.example"));

        acme = add("ACME", "Acme Builders");
        acme->Rec.Address_Mailing1.setText(QStringLiteral("PO Box 77"));
        acme->Rec.Address_Mailing2.setText(QStringLiteral("Parramatta"));
        acme->Rec.Email_Address.setText(QStringLiteral("accounts@acme.example"));
        acme->Rec.Salutation.setText(QStringLiteral("Ms"));
        acme->Rec.Contact_Surname.setText(QStringLiteral("Lee"));
        cash = add("CASHSALE", "Cash Sales");
        cash->Rec.Address_Street1.setText(QStringLiteral("Shop counter"));
        co.Cash_Sales_Customer_LRN = cash->Rec.LRN;

        auto invoice = New_Invoice_Header_Rec();
        invoice->Customer = cash->Rec.LRN;
        invoice->Reference_No = 3;
        invoice->Date = d(1, 3, 2024);
        // The plain pointer is taken before the move, since the local owner is empty afterwards.
        cashInvoice = invoice.get();
        sys.Invoices().Add(std::move(invoice));
        auto entry = New_Ledger_Rec();
        entry->Customer = cash->Rec.LRN;
        entry->Document_Type = ldInvoice;
        entry->Document_ID = cashInvoice->LRN;
        entry->Reference = 3;
        sys.Ledger().Add(std::move(entry));
        auto receipt = New_Receipt_Header_Rec();
        receipt->Customer = cash->Rec.LRN;
        receipt->Reference_No = 8;
        // One line paying 500 against the cash invoice gives the receipt its link to that invoice;
        // a TDocument made from the receipt is expected to hold the invoice.
        auto line = New_Receipt_Detail_Rec();
        line->Invoice = cashInvoice->LRN;
        line->Payment_Amount = 500;
        AddReceiptLine(*receipt, std::move(line));
        cashReceipt = receipt.get();
        sys.Receipts().Add(std::move(receipt));
        auto receiptEntry = New_Ledger_Rec();
        receiptEntry->Customer = cash->Rec.LRN;
        receiptEntry->Document_Type = ldReceipt;
        receiptEntry->Document_ID = cashReceipt->LRN;
        receiptEntry->Reference = 8;
        sys.Ledger().Add(std::move(receiptEntry));
        // Registered after the records are in place, so seen starts empty for the tests whatever
        // the setup has announced.
        sys.AddChildForm(&broadcasts);
    }
    ~OutputCompany() { sys.RemoveChildForm(&broadcasts); }

    // Hands the customer over to the store and returns a pointer that does not own it. The
    // constructor reads Rec.LRN through it after this call, when the customer is already in the
    // store.
    TCustomer* add(const char* code, const char* name)
    {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.setText(QLatin1String(code));
        c->Rec.Name.setText(QLatin1String(name));
        TCustomer* raw = c.get();
        sys.Customers().Add(std::move(c));
        return raw;
    }

    // The invoice gets no ledger entry and no receipt, unlike the cash sale. A number of 0 gives
    // the draft that MarkPrinted is expected to leave alone.
    Invoice_Header_Rec* invoiceFor(TCustomer* customer, qint32 number)
    {
        auto invoice = New_Invoice_Header_Rec();
        invoice->Customer = customer->Rec.LRN;
        invoice->Reference_No = number;
        Invoice_Header_Rec* raw = invoice.get();
        sys.Invoices().Add(std::move(invoice));
        return raw;
    }
};

// Starts from an empty string on each call, so a field that writes nothing comes back empty and
// can be tested with isEmpty.
QString field(const TTemplates& t, const QString& name)
{
    QString text;
    t.FieldTextByName(name, text);
    return text;
}

} // namespace

// Several names contain the words of another field, so the table holds near neighbours: "Email"
// contains "mail", yet Customer Email is 24 and Customer Mail is 18; Document Date is 34 and
// Document Date Label 69. A rule that took the shorter match first would send the longer name to
// the wrong number.
TEST(MergeFields, KeywordRulesGiveFieldNumbers)
{
    struct Case
    {
        const char* name;
        int number;
    };
    // The tax word handed to the parser below is VAT, but names with Tax or ABN must reach the tax
    // fields too: "company vat" and "Company Tax Number" both give 9, "Company ABN Type" gives 10.
    const Case cases[] = {
        {"Company Name", 1},
        {"Company Email", 7},
        {"Company Mailing Address", 2},
        {"Company WebSite", 8},
        {"company vat", 9},
        {"Company VAT type", 10},
        {"Company Tax Number", 9},
        {"Company ABN Type", 10},
        {"Company ACN Number", 11},
        {"Company Logo", 15},
        {"Company Bank Details", 12},
        {"Company Bank Account Number", 13},
        {"Company Street Address", 3},
        {"Company Bank Account Name", 14},
        {"Customer Email", 24},
        {"Customer Mailing Address", 18},
        {"Customer Mail", 18},
        {"Customer Code", 17},
        {"Customer Street Address", 19},
        {"Customer WebSite", 25},
        {"Document Address", 20},
        {"Document", 27},
        {"[Document]", 27},
        {"Document Type", 28},
        {"Document Date Label", 69},
        {"Document TOS Value", 71},
        {"Document QMRK number", 68},
        {"Document Date", 34},
        {"Document Tax Type", 40},
        {"Document Tax Total", 39},
        {"Document Tax Amount", 39},
        {"Document Terms Amount", 31},
        {"Document Terms Description", 32},
        {"Document Terms Text", 30},
        {"Document Total Due", 42},
        {"Document Due", 35},
        {"Document Reference", 45},
        {"Document Gross Total", 36},
        {"Items2", 61},
        {"Items", 60},
        {"Item Code", 48},
        {"Item Quantity", 50},
        {"Item Tax Amount", 53},
        {"Item Tax Code", 56},
        // Names of the field table are matched in any case, before the
        // keyword rules would send them to a neighbour.
        {"item tax code", 56},
        {"ITEM TAX CODE", 56},
        {"company bank account name", 14},
        {"Document Tax Legend", 74},
        {"Item Tax Percent", 57},
        {"Item Document", 59},
        {"Credit Price", 52},
        {"Invoice Paid", 52},
        {"Totals Text", 72},
        {"Totals Amount", 73},
        {"Due Before", 31},
        {"Due Amount", 42},
        {"Valid Until", 35},
        {"Gross Total", 36},
        {"Nett Total", 36},
        {"Qty", 50},
        {"g", 56},
        {"Details", 62},
        {"Footer Pay To", 64},
        {"Footer Bank Full", 66},
        {"Footer Pay Bank", 65},
        {"Footer", 63},
        {"Nonsense", 0},
    };
    for (const Case& c : cases) {
        TMergeField f;
        ParseMergeField(QLatin1String(c.name), QStringLiteral("VAT"), f);
        EXPECT_EQ(f.number, c.number) << c.name;
    }
    // From here one object takes several parses in a row. A trailing comma asks for the parts of
    // an address to be joined with ", "; without it they are joined with a carriage return.
    // Customer Name must end with no separator although an earlier parse left one in the same
    // object.
    TMergeField f;
    ParseMergeField(QStringLiteral("Customer Mailing Address,"), QStringLiteral("GST"), f);
    EXPECT_EQ(f.separator, ", ");
    ParseMergeField(QStringLiteral("Customer Mailing Address"), QStringLiteral("GST"), f);
    EXPECT_EQ(f.separator, "\r");
    ParseMergeField(QStringLiteral("Credit Item Total"), QStringLiteral("GST"), f);
    EXPECT_TRUE(f.credit);
    ParseMergeField(QStringLiteral("Customer Name"), QStringLiteral("GST"), f);
    EXPECT_TRUE(f.separator.isEmpty());
    EXPECT_EQ(MergeFieldName(73), "Totals Amount");
    EXPECT_EQ(MergeFieldName(74), "Document Tax Legend");
    EXPECT_TRUE(MergeFieldName(75).isEmpty());
}

// A letter gets no menu; a credit note gets six groups, the third named after the document type.
// Captions drop the first word of the field name: field 1, Company Name, appears as Name.
TEST(MergeFields, TheFieldMenuAsData)
{
    EXPECT_TRUE(MergeFieldMenu(dtLetter).isEmpty());
    const QList<MergeFieldMenuGroup> menu = MergeFieldMenu(dtCreditNote);
    ASSERT_EQ(menu.size(), 6);
    QStringList captions;
    for (const MergeFieldMenuGroup& g : menu)
        captions << g.caption;
    EXPECT_EQ(captions, (QStringList{"Company", "Customer", "Credit Note", "Item", "Totals", "Footer"}));
    EXPECT_EQ(menu[0].items.size(), 15);
    EXPECT_EQ(menu[0].items[0].caption, "Name");
    EXPECT_EQ(menu[0].items[0].tag, 1);
    const QList<MergeFieldMenuItem>& type = menu[2].items;
    // The group holds 21 entries followed by 9 more: index 21 opens the second part with tag 67
    // and the last, index 29, has tag 62. A field added to either part moves these positions.
    ASSERT_EQ(type.size(), 21 + 9);
    EXPECT_EQ(type[21].tag, 67);
    EXPECT_EQ(type[26].tag, 74);
    EXPECT_EQ(type[26].caption, "Tax Legend");
    EXPECT_EQ(type.last().tag, 62);
    EXPECT_EQ(type.last().caption, "Details"); // a name without a blank stays whole
    EXPECT_EQ(menu[5].items.last().caption, "Bank Full");
}

TEST(Templates, FieldValuesOfCompanyAndCustomer)
{
    OutputCompany c;
    TTemplates t;
    t.SetRecord(c.invoiceFor(c.acme, 12));
    EXPECT_EQ(field(t, "Company Name"), "Harbour Tiles");
    EXPECT_EQ(field(t, "Company Mailing Address"), "12 Quay Street\rSydney\rAustralia");
    EXPECT_EQ(field(t, "Company Mailing Address,"), "12 Quay Street, Sydney, Australia");
    EXPECT_EQ(field(t, "Company Tax Number"), "51 824 753 556");
    EXPECT_EQ(field(t, "Company Tax Type"), "ABN");
    EXPECT_EQ(field(t, "Company Bank Details"), "Westpac, Circular Quay\n1 George St");
    EXPECT_EQ(field(t, "Company Bank Account Number"), "0123456");
    EXPECT_EQ(field(t, "Customer Name"), "Acme Builders");
    EXPECT_EQ(field(t, "Customer Email"), "accounts@acme.example");
    EXPECT_EQ(field(t, "Customer Mail"), "PO Box 77\rParramatta");
    EXPECT_EQ(field(t, "Customer Contact"), "Ms Lee");
    EXPECT_EQ(field(t, "Document Date Label"), "Date");
    t.MergeText(29) = QStringLiteral("12");
    EXPECT_EQ(field(t, "Document Number"), "12");
    t.SetCopy(true);
    EXPECT_EQ(field(t, "Document Copy"), "*** COPY ONLY ***");
    // Copy is still set at this point, so the expected text shows that void wins over copy.
    t.SetVoid(true);
    EXPECT_EQ(field(t, "Document Copy"), "*** VOID ***");

    // The row cursor counts from 0, so 1 selects the second row, GROUT. The code column is the one
    // column added, which is why the price comes back empty.
    t.ItemsTable().rowCursor = 1;
    AddMergeColumn(t.ItemsTable(), "Code", 48, 10).rows = {"TILE", "GROUT"};
    EXPECT_EQ(field(t, "Item Code"), "GROUT");
    EXPECT_TRUE(field(t, "Item Price").isEmpty());
    EXPECT_TRUE(field(t, "Credit Code").isEmpty()); // the second table is not there
    t.Clear();
    EXPECT_TRUE(field(t, "Item Code").isEmpty());
    EXPECT_FALSE(t.Copy());

    // New Zealand and the United Kingdom name their tax number and bank otherwise.
    c.sys.Company().Country = 1;
    // The country is changed without another SetRecord, so company fields must be worked out from
    // the company record at the time of the call.
    EXPECT_EQ(field(t, "Company GST Type"), "GST No");
    EXPECT_EQ(field(t, "Company Bank Account Number"), "03-0104-0123456-00");
    c.sys.Company().Country = 2;
    EXPECT_EQ(field(t, "Company Tax Type"), "VAT Reg No");
    EXPECT_EQ(field(t, "Company Bank Account Number"), "0104 0123456");
    EXPECT_EQ(field(t, "Document TOS Label"), "Time of Supply");
}

// The cash customer is stored as "Cash Sales" with code CASHSALE, but the name field shows CASH
// SALE until a buyer name is typed on the invoice. The mailing address falls back in steps: the
// buyer's address lines, then the buyer's ABN, then the customer's street lines.
TEST(Templates, ACashSaleShowsItsBuyer)
{
    OutputCompany c;
    TTemplates t;
    t.SetRecord(c.cashInvoice);
    EXPECT_EQ(field(t, "Customer Name"), "CASH SALE");
    EXPECT_EQ(field(t, "Customer Code"), "CASH SALE");
    EXPECT_EQ(field(t, "Customer Mailing Address"), "Shop counter"); // no buyer address: the street lines
    c.cashInvoice->Cash_Sales_Buyer_Name.setText(QStringLiteral("Jo Citizen"));
    c.cashInvoice->Cash_Sales_ABN.setText(QStringLiteral("51 824 753 556"));
    EXPECT_EQ(field(t, "Customer Name"), "Jo Citizen");
    EXPECT_EQ(field(t, "Customer Mailing Address"), "ABN 51 824 753 556");
    QString taxRef; // no name reaches this field; the number does
    t.FieldTextByNumber(26, taxRef);
    EXPECT_EQ(taxRef, "ABN 51 824 753 556");
    c.cashInvoice->Cash_Sales_Address_L1.setText(QStringLiteral("3 Beach Road"));
    EXPECT_EQ(field(t, "Customer Mailing Address"), "3 Beach Road");

    // The cash-sale receipt stands for its invoice.
    TDocument byReceipt(c.cashReceipt);
    EXPECT_EQ(RecordPointer(byReceipt.Record()), c.cashInvoice);
    EXPECT_EQ(byReceipt.Type(), dtInvoice);
    EXPECT_EQ(byReceipt.Customer(), c.cash);
}

// Printing either side of a cash sale marks both the invoice and its receipt. Two messages are
// expected per cascade, the receipts message before the invoices message, and a call on a pair
// already marked sends none.
TEST(Templates, MarkPrintedCascadesOverACashSaleOnce)
{
    OutputCompany c;
    TTemplates t;
    Invoice_Header_Rec* draft = c.invoiceFor(c.acme, 0);
    t.MarkPrinted(draft);
    EXPECT_FALSE(draft->Printed);
    EXPECT_TRUE(c.broadcasts.seen.isEmpty());

    t.MarkPrinted(c.cashInvoice);
    EXPECT_TRUE(c.cashInvoice->Printed);
    EXPECT_TRUE(c.cashReceipt->Printed);
    ASSERT_EQ(c.broadcasts.seen.size(), 2);
    EXPECT_EQ(c.broadcasts.seen[0].first, quint32(WM_RECEIPTS_CHANGED));
    EXPECT_EQ(c.broadcasts.seen[1].first, quint32(WM_INVOICES_CHANGED));
    EXPECT_TRUE(t.IsPrinted(c.cashInvoice));

    // Printed already: nothing changes and nothing is announced.
    t.MarkPrinted(c.cashReceipt);
    t.MarkPrinted(c.cashInvoice);
    EXPECT_EQ(c.broadcasts.seen.size(), 2);

    // From the receipt's side.
    c.cashInvoice->Printed = false;
    c.cashReceipt->Printed = false;
    t.MarkPrinted(c.cashReceipt);
    EXPECT_TRUE(c.cashInvoice->Printed);
    EXPECT_EQ(c.broadcasts.seen.size(), 4);
    EXPECT_EQ(t.DocumentNumber(c.cashReceipt), 8);
    EXPECT_FALSE(t.IsPrinted(draft));
}

// AddDocument resolves what it is given before looking for duplicates, and returns false for an
// empty record, a null pointer and a record that is already in the list.
TEST(Templates, DocumentListsHoldEachResolvedRecordOnce)
{
    OutputCompany c;
    TDocumentList list;
    EXPECT_FALSE(list.AddDocument(OutputRecord{}));
    EXPECT_FALSE(list.AddDocument(static_cast<Invoice_Header_Rec*>(nullptr)));
    ASSERT_TRUE(list.AddDocument(c.cashInvoice));
    // The invoice's ledger entry and its receipt both lead to it.
    Ledger_Rec* entry = c.sys.Ledger().FindLRN(ldInvoice, c.cashInvoice->LRN);
    EXPECT_FALSE(list.AddDocument(entry));
    EXPECT_FALSE(list.AddDocument(c.cashReceipt));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.IndexOfRecord(c.cashInvoice), 0);
    Invoice_Header_Rec* other = c.invoiceFor(c.acme, 4);
    ASSERT_TRUE(list.AddDocument(other));
    // The refused records took no place, so the second invoice sits at index 1.
    EXPECT_EQ(list.Records(1), OutputRecord(other));
}
