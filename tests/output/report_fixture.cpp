/*
 * Fills a company with fixed records for the report tests and turns report rows and CSV files into
 * string lists that a test can compare. Records refer to one another by record number, which
 * follows the order in which they are added, so inserting one in the middle shifts the numbers
 * used further down. Nothing is posted automatically: invoices, receipts and ledger entries are
 * written separately, and their amounts have to be kept in agreement by hand. StoredRow gives the
 * values a report holds, while CsvLines and ReadCsv give what it exported.
 */
#include "output/report_fixture.h"

#include "output/reports/report_columns.h"

namespace qm::test {

namespace {

// The one line of an invoice or credit note. It is filled by position from brace lists, so the
// member order is part of its use.
struct LineSpec
{
    const char* item;
    qint64 quantity; // ten-thousandths
    Money amount;
    qint32 tax;      // record number of the tax category
    qint32 rate;
    const char* account;
};

// Serves both invoice and credit note lines, which works as long as the two record types use the
// same names for these fields.
template <class Line> std::unique_ptr<Line> makeLine(const LineSpec& wanted)
{
    auto line = NewRecord<Line>();
    line->Item_Code.assign(wanted.item);
    line->Quantity = wanted.quantity;
    line->Amount = wanted.amount;
    line->Tax_Group = wanted.tax;
    line->Tax_Rate = wanted.rate;
    line->Account_Code.assign(wanted.account);
    return line;
}

// Adds an invoice with a single line. received is taken as given and not worked out from receipts,
// so it has to match the receipts added later. A voided date of 0 means the invoice is not void; a
// void one keeps its total and balance.
void addInvoice(TTollisSystem& sys, qint32 customer, qint32 number, Date date, Date due, const LineSpec& wanted,
                Money tax, Money received, bool inclusive = false, Date voided = 0)
{
    auto inv = NewRecord<Invoice_Header_Rec>();
    inv->Customer = customer;
    inv->Reference_No = number;
    inv->Date = date;
    inv->Due_Date = due;
    inv->Payment_Terms = 1;
    inv->GST_Inclusive = inclusive;
    inv->GST_Registered = true;
    inv->Total_Sales_Amount = wanted.amount;
    inv->Total_Tax_Amount = tax;
    // A tax-inclusive amount already contains the tax. Invoice 1003 has amount 22000 and tax 2000
    // and totals 22000, while invoice 1001 adds 10000 to 100000 and totals 110000.
    inv->Invoice_Total = inclusive ? wanted.amount : wanted.amount + tax;
    inv->Balance_Payable = inv->Invoice_Total;
    inv->Total_Amount_Received = received;
    inv->Balance = inv->Invoice_Total - received;
    inv->DateVoided = voided;
    if (voided)
        inv->VoidReason = "Wrong customer";
    AddInvoiceLine(*inv, makeLine<Invoice_Detail_Rec>(wanted));
    // Ownership passes to the system here, so the line has to be attached before this call.
    sys.Invoices().Add(std::move(inv));
}

} // namespace

void addReceipt(TTollisSystem& sys, qint32 customer, qint32 number, Date date, quint8 method, Money total,
                QList<ReceiptLine> lines, Date voided, const char* bank, const char* cheque)
{
    auto rec = NewRecord<Receipt_Header_Rec>();
    rec->Customer = customer;
    rec->Reference_No = number;
    rec->Date = date;
    rec->Payment_Method = method;
    rec->Total_Amount_Received = total;
    rec->DateVoided = voided;
    rec->Bank.assign(bank);
    rec->Cheque_Number.assign(cheque);
    // What the lines do not use up stays unallocated: receipt 4 has a total of 3000 and no lines,
    // so all 3000 remain. The invoices named by the lines are not changed.
    Money allocated = 0;
    for (const ReceiptLine& l : lines) {
        auto line = NewRecord<Receipt_Detail_Rec>();
        line->Invoice = l.invoice;
        line->Payment_Amount = l.amount;
        allocated += l.amount;
        AddReceiptLine(*rec, std::move(line));
    }
    rec->Total_Unallocated = total - allocated;
    rec->Unallocated_Balance = total - allocated;
    sys.Receipts().Add(std::move(rec));
}

// The caller gives the sign: invoices are positive, receipts and credit notes negative. document
// is the record number, reference the number of the document itself.
void addEntry(TTollisSystem& sys, qint32 customer, Date date, quint8 type, qint32 document, qint32 reference,
              Money amount, bool voided)
{
    auto entry = NewRecord<Ledger_Rec>();
    entry->Customer = customer;
    entry->Date = date;
    entry->Document_Type = type;
    entry->Document_ID = document;
    entry->Reference = reference;
    entry->Amount = amount;
    entry->Voided = voided;
    sys.Ledger().Add(std::move(entry));
}

// Adds the records that others point to first, then the documents, then the ledger. The record
// numbers written as literals below depend on that order within each kind.
void BuildReportCompany(TTollisSystem& sys)
{
    Company_Rec& co = sys.Company();
    co.Company_Name.assign("Harbour Supplies Pty Ltd");
    co.Country = 0;
    co.GST_Registered = true;
    co.GST_Inclusive = false;
    co.Preferred_Aging_Period = 2;
    co.Current_Processing_Date = d24(31, 3);
    // Points to CASH, the third customer in the list below, which has not been added yet at this
    // point.
    co.Cash_Sales_Customer_LRN = 3;
    co.My_Bank_Name.assign("Westpac");
    co.My_Bank_Branch_Name.assign("Sydney");
    co.My_Bank_Address1.assign("1 George St");
    co.My_Bank_Code.assign("032-000");
    co.My_Bank_Account_Number.assign("123456");
    co.My_Bank_Account_Name.assign("Harbour Supplies");

    struct CustomerSpec
    {
        const char* code;
        const char* name;
        bool tagged;
    };
    // The position gives the record number, from ACME as 1 to ZED as 5. The ampersand and the
    // quotes in the names give exports characters that may need escaping.
    const CustomerSpec customers[] = {{"ACME", "Acme Pty Ltd", false},
                                      {"BETA", "Beta & Sons", false},
                                      {"CASH", "Cash Sales", false},
                                      {"OLD", "Old Customer", true},
                                      {"ZED", "Zed \"Quoted\" Ltd", false}};
    for (const CustomerSpec& wanted : customers) {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.assign(wanted.code);
        c->Rec.Name.assign(wanted.name);
        c->Rec.Tagged_For_Deletion = wanted.tagged;
        sys.Customers().Add(std::move(c));
    }
    Customer_Rec& acme = sys.Customers().FindByLRN(1)->Rec;
    acme.Address_Mailing1.assign("PO Box 1");
    acme.Address_Common4.assign("Sydney NSW 2000");
    acme.Contact_First_Name.assign("Jo");
    acme.Contact_Surname.assign("Smith");
    acme.Telephone_No.assign("02 9999 0000");
    acme.Email_Address.assign("jo@acme.example");
    acme.Notes = "Pays late";
    sys.Customers().FindByLRN(2)->Rec.Address_Street1.assign("2 Main St");

    // Becomes tax category 1 and the GST-free one below category 2, the numbers the items and the
    // line specs use. A rate of 10000 stands for 10%: invoice 1001 has tax of 10000 on 100000.
    auto g = NewRecord<Tax_Rec>();
    g->Code.assign("G");
    g->Description.assign("Goods and Services Tax");
    g->Rate = 10000;
    g->Account_Code.assign("2200");
    sys.TaxCategories().Add(std::move(g));
    auto f = NewRecord<Tax_Rec>();
    f->Code.assign("F");
    f->Description.assign("GST Free");
    f->Rate = 0;
    sys.TaxCategories().Add(std::move(f));

    // Record 1, which addInvoice writes into each invoice. The due dates passed in are typed to
    // match its thirty days, such as 15 January to 14 February.
    auto terms = NewRecord<Payment_Terms_Rec>();
    terms->Code.assign("N30");
    terms->Description.assign("Thirty days");
    terms->Type = 0;
    terms->Due_Day = 30;
    sys.PaymentTerms().Add(std::move(terms));

    struct ItemSpec
    {
        const char* code;
        const char* description;
        Money price;
        qint32 tax;
        const char* unit;
    };
    for (const ItemSpec& wanted : {ItemSpec{"GADG", "Gadget", 2500, 1, "ea"}, ItemSpec{"SVC", "Service hour", 8000, 2, "hr"},
                                 ItemSpec{"WID", "Widget & bracket", 1000, 1, "ea"}}) {
        auto item = NewRecord<Item_Rec>();
        item->Code.assign(wanted.code);
        item->Description = wanted.description;
        item->Unit_Price = wanted.price;
        item->Tax_Category = wanted.tax;
        item->Unit_of_Sale.assign(wanted.unit);
        sys.Items().Add(std::move(item));
    }

    // The codes the tax category and the invoice lines refer to.
    for (const auto& [code, name] : {std::pair{"2200", "GST Collected"}, std::pair{"4000", "Sales"},
                                     std::pair{"4100", "Services"}}) {
        auto account = NewRecord<Account_Rec>();
        account->Account_Code.assign(code);
        account->Account_Description.assign(name);
        sys.Chart().Insert(std::move(account));
    }

    // Invoices, record numbers 1 to 9.
    addInvoice(sys, 1, 1001, d24(15, 1), d24(14, 2), {"WID", 1000000, 100000, 1, 10000, "4000"}, 10000, 0);
    addInvoice(sys, 1, 1002, d24(10, 3), d24(9, 4), {"SVC", 50000, 50000, 2, 0, "4100"}, 0, 20000);
    addInvoice(sys, 2, 1003, d24(28, 2), d24(29, 3), {"WID", 200000, 22000, 1, 10000, "4000"}, 2000, 0, true);
    // Invoice 4 has 0 as its reference number, and no ledger entry is made for it.
    addInvoice(sys, 2, 0, d24(25, 3), d24(24, 4), {"GADG", 40000, 10000, 1, 10000, "4000"}, 1000, 0);
    addInvoice(sys, 1, 1004, d24(5, 3), d24(4, 4), {"WID", 300000, 30000, 1, 10000, "4000"}, 3000, 0, false,
               d24(6, 3));
    // Paid in full: 40000 + 4000 makes 44000, all of it received, so the balance is 0. Receipt 2
    // below supplies the payment.
    addInvoice(sys, 5, 1005, d24(1, 2), d24(2, 3), {"GADG", 160000, 40000, 1, 10000, "4000"}, 4000, 44000);
    addInvoice(sys, 4, 1006, d24(1, 3), d24(31, 3), {"SVC", 10000, 9900, 2, 0, "4100"}, 0, 0);
    addInvoice(sys, 1, 1007, d(10, 3, 2023), d(9, 4, 2023), {"GADG", 10000, 2500, 1, 10000, "4000"}, 250, 2750);
    addInvoice(sys, 1, 1008, d(1, 4, 2023), d(1, 5, 2023), {"GADG", 20000, 5000, 1, 10000, "4000"}, 500, 5500);

    addReceipt(sys, 1, 1, d24(20, 3), 7, 20000, {{2, 20000}});
    addReceipt(sys, 5, 2, d24(5, 2), 4, 44000, {{6, 44000}}, 0, "Westpac", "000789");
    // A voided receipt, so invoice 1 keeps a received amount of 0 although the line allocates 5000
    // to it.
    addReceipt(sys, 1, 3, d24(22, 3), 4, 5000, {{1, 5000}}, d24(23, 3), "ANZ", "000555");
    addReceipt(sys, 2, 4, d24(25, 3), 4, 3000, {}, 0, "NAB", "000100");
    // Pays two invoices at once: 2750 + 5500 = 8250, which leaves nothing unallocated.
    addReceipt(sys, 1, 5, d(1, 4, 2023), 3, 8250, {{8, 2750}, {9, 5500}});
    // The system owns the receipt, so this is a borrowed pointer used to add details that
    // addReceipt has no parameters for.
    Receipt_Header_Rec* zedCheque = sys.Receipts().FindByLRN(2);
    zedCheque->Branch.assign("Parramatta");
    zedCheque->Account_Number.assign("987654");

    auto credit = NewRecord<Credit_Note_Header_Rec>();
    credit->Customer = 2;
    credit->Reference_No = 1;
    credit->Date = d24(29, 2);
    credit->Total_Credit_Amount = 2000;
    credit->Total_Tax_Amount = 200;
    credit->Credit_Note_Total = 2200;
    credit->Balance = 2200;
    AddCreditNoteLine(*credit, makeLine<Credit_Note_Detail_Rec>({"WID", 20000, 2000, 1, 10000, "4000"}));
    sys.CreditNotes().Add(std::move(credit));

    for (const auto& [customer, number, date, total, valid] :
         {std::tuple{1, 1, d24(1, 3), Money(33000), d24(31, 3)}, std::tuple{5, 2, d24(15, 3), Money(11000), d24(14, 4)}}) {
        auto quote = NewRecord<Quote_Header_Rec>();
        quote->Customer = customer;
        quote->Reference_No = number;
        quote->Date = date;
        quote->Quote_Total = total;
        quote->Valid_Until = valid;
        sys.Quotes().Add(std::move(quote));
    }

    // Entries are grouped by customer and repeat the documents above. Leaving out the quote and
    // the voided entries, customer 1 comes to 2750 + 5500 - 8250 + 110000 + 50000 - 20000 =
    // 140000, the open balances of invoices 1001 (110000) and 1002 (30000).
    addEntry(sys, 1, d(10, 3, 2023), ldInvoice, 8, 1007, 2750);
    addEntry(sys, 1, d(1, 4, 2023), ldInvoice, 9, 1008, 5500);
    addEntry(sys, 1, d(1, 4, 2023), ldReceipt, 5, 5, -8250);
    addEntry(sys, 1, d24(15, 1), ldInvoice, 1, 1001, 110000);
    addEntry(sys, 1, d24(1, 3), ldQuote, 1, 1, 33000);
    addEntry(sys, 1, d24(5, 3), ldInvoice, 5, 1004, 33000, true);
    addEntry(sys, 1, d24(10, 3), ldInvoice, 2, 1002, 50000);
    addEntry(sys, 1, d24(20, 3), ldReceipt, 1, 1, -20000);
    addEntry(sys, 1, d24(22, 3), ldReceipt, 3, 3, -5000, true);
    addEntry(sys, 2, d24(28, 2), ldInvoice, 3, 1003, 22000);
    addEntry(sys, 2, d24(29, 2), ldCreditNote, 1, 1, -2200);
    addEntry(sys, 2, d24(25, 3), ldReceipt, 4, 4, -3000);
    addEntry(sys, 4, d24(1, 3), ldInvoice, 7, 1006, 9900);
    addEntry(sys, 5, d24(1, 2), ldInvoice, 6, 1005, 44000);
    addEntry(sys, 5, d24(5, 2), ldReceipt, 2, 2, -44000);
    addEntry(sys, 5, d24(15, 3), ldQuote, 2, 2, 11000);
    // Comes last, when all records are in place.
    sys.SetCompanyComplete();
}

// Reads the stored values of one row in column order and formats them by column kind. row has to
// be a row that exists in the report.
QStringList StoredRow(const TReport& report, int row)
{
    QStringList cells;
    for (int c = 0; c < report.ColumnCount(); ++c) {
        const TColumn& column = report.Column(c);
        if (column.Kind == ckText) {
            cells << column.Strings().at(row);
        } else {
            // Money loses its thousands commas, so that 1,100.00 is compared as 1100.00. Kinds
            // other than money and quantity come out as the plain stored integer.
            const qint64 v = column.Values().At(row);
            cells << (column.Kind == ckMoney      ? MoneyNumber(v).remove(QLatin1Char(','))
                      : column.Kind == ckQuantity ? PlainQuantity(v)
                                                  : QString::number(v));
        }
    }
    return cells;
}

// Splits the exported text at each CRLF and leaves quotes in place, so a line break inside a
// quoted field splits it too. A failed export gives an empty list.
QStringList CsvLines(const TReport& report, const QString& fileName)
{
    if (!report.ExportCsv(fileName))
        return {};
    QString text = QString::fromUtf8(readAll(fileName));
    // Without this the final line break would add an empty string at the end of the list.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// Reads character by character, with quoted telling whether commas and line breaks are data or
// separators. The field "Zed ""Quoted"" Ltd" comes back as Zed "Quoted" Ltd: the outer quotes
// switch the state, and a doubled quote inside yields one.
QList<QStringList> ReadCsv(const QString& fileName)
{
    const QString text = QString::fromUtf8(readAll(fileName));
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < n && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            // exchange hands over the finished field and leaves an empty one for the next.
            record << std::exchange(field, QString());
        } else if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
            // A record ends at CR followed by LF; either of them alone falls through and stays in
            // the field.
            record << std::exchange(field, QString());
            records << std::exchange(record, QStringList());
            ++i;
        } else {
            field += c;
        }
    }
    // Keeps a last record that has no line break after it. After a final CRLF both are empty, so
    // no extra record appears.
    if (!field.isEmpty() || !record.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

} // namespace qm::test
