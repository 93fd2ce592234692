/*
 * Builds documents straight in the store while keeping header, lines and ledger in step. fill()
 * takes the line amounts and totals of invoices, quotes and credit notes from one calculator, and
 * entry() writes the ledger side of credit notes, receipts and statements, while invoices are
 * finalized by the store's own function. The constructor adds tax categories, terms and customers
 * first, because documents refer to them by LRN. Invoices, credit notes, receipts and statements
 * are numbered as they are made, so the order of calls matters.
 */
#pragma once

// A small trading company of one country (0 Australia, 1 New Zealand,
// 2 United Kingdom) with the documents a month of its trade leaves: draft
// and numbered invoices with item lines and their tax, a cash sale and the
// receipt that paid it, credit notes, receipts and statements, each made as
// the entry screens and the statement run make them.

#include "common/test_support.h"
#include "store/aging.h"
#include "store/document_entry_lines.h"
#include "store/document_totals.h"
#include "store/ledger_list.h"
#include "store/numbering.h"
#include "store/tollis_system.h"
#include "platform/service.h"

#include <QList>
#include <QString>

#include <memory>

namespace qmtest {

// What a test says about one line; amounts and tax are worked out from it. As an example, quantity
// 15000 is 1.5 units, price 1250 is 12.50, and discount 10000 is 10 per cent.
struct DocumentLineSpec
{
    QString code;
    QString description;
    qint64 quantity = 0; // ten-thousandths
    QString unit;
    qm::Money price = 0; // cents
    QString taxCode;     // "S" standard rate, "Z" zero rate
    qint64 discount = 0; // thousandths of a per cent
};

// The company with its system installed as the current one. Tests name customers, terms and tax
// categories by the LRNs held here and get documents back as pointers to records the system owns.
class DocumentCompany
{
  public:
    // Declared before its install, so it is built first and destroyed last.
    qm::TTollisSystem sys;
    qm::ServiceInstall<qm::TTollisSystem> install{sys};
    // LRNs filled in by the constructor; 0 means not added yet.
    qint32 acme = 0;
    qint32 cash = 0;
    qint32 net30 = 0;
    qint32 twoPercent = 0;
    qint32 standard = 0;
    qint32 zero = 0;
    quint8 country = 0;

    explicit DocumentCompany(quint8 country) : country(country)
    {
        using namespace qm;
        Company_Rec& co = sys.Company();
        co.Country = country;
        co.GST_Registered = true;
        co.Show_Remittance = true;
        co.Show_Bank_Details = true;
        // The last day of the month the documents belong to, fixed so that aging does not depend
        // on the real date.
        co.Current_Processing_Date = test::d(31, 5, 2024);
        co.My_Bank_Account_Name.setText(QStringLiteral("Trading Account"));
        co.My_Bank_Account_Number.setText(QStringLiteral("10442871"));
        co.Telephone_No.setText(QStringLiteral("555 0134"));
        // Thousandths of a per cent, so 10 per cent unless a case below sets 15000 or 20000.
        qint64 rate = 10000;
        switch (country) {
        case 0:
            co.Company_Name.setText(QStringLiteral("Harbour Tiles Pty Ltd"));
            co.Address_Mail_1.setText(QStringLiteral("PO Box 412"));
            co.Address_Mail_3.setText(QStringLiteral("Fremantle WA 6160"));
            co.ABN_Number.setText(QStringLiteral("53 004 085 616"));
            co.My_Bank_Name.setText(QStringLiteral("Westpac"));
            co.My_Bank_Branch.setText(QStringLiteral("036-102"));
            // Each country gets a different aging period, so the three companies together cover
            // thirty days, fourteen days and calendar months.
            co.Preferred_Aging_Period = AgingThirtyDays;
            break;
        case 1:
            co.Company_Name.setText(QStringLiteral("Kauri Joinery Ltd"));
            co.Address_Mail_1.setText(QStringLiteral("14 Totara Street"));
            co.Address_Mail_3.setText(QStringLiteral("Whangarei 0110"));
            co.GST_Number.setText(QStringLiteral("94-222-361"));
            co.My_Bank_Name.setText(QStringLiteral("ASB Bank"));
            // Bank, branch and suffix are separate fields here; the other two countries fill in
            // just the branch beside the shared account number.
            co.My_Bank_Code.setText(QStringLiteral("12"));
            co.My_Bank_Branch.setText(QStringLiteral("3079"));
            co.My_Bank_Suffix.setText(QStringLiteral("00"));
            co.Preferred_Aging_Period = AgingFourteenDays;
            rate = 15000;
            break;
        // Also takes any number above 2, for which taxName() would still say GST, so pass 0, 1 or
        // 2.
        default:
            co.Company_Name.setText(QStringLiteral("Pennine Print Ltd"));
            co.Address_Mail_1.setText(QStringLiteral("Unit 4, Mill Lane"));
            co.Address_Mail_3.setText(QStringLiteral("Hebden Bridge HX7 8AD"));
            co.GST_Number.setText(QStringLiteral("GB 284 1130 62"));
            co.My_Bank_Name.setText(QStringLiteral("Yorkshire Bank"));
            co.My_Bank_Branch.setText(QStringLiteral("05-07-62"));
            co.Preferred_Aging_Period = AgingCalendarMonth;
            rate = 20000;
            break;
        }
        // Added after the switch, since the standard rate depends on the country.
        standard = addTax("S", "Standard rate", rate);
        zero = addTax("Z", "Zero rated", 0);
        net30 = addTerms("N30", "Net 30 days", 0, 30, 0);
        // 2000 is 2 per cent, given for payment within 7 days; the full amount is due in 30.
        twoPercent = addTerms("D2", "2% 7 days, net 30 days", 2000, 30, 7);

        acme = addCustomer("ACME", "Acme Builders");
        Customer_Rec& a = customer(acme).Rec;
        a.Address_Mailing1.setText(QStringLiteral("PO Box 77"));
        a.Address_Mailing2.setText(QStringLiteral("Riverside"));
        a.Address_Street1.setText(QStringLiteral("8 Dock Road"));
        cash = addCustomer("CASHSALE", "Cash Sales");
        customer(cash).Rec.Address_Street1.setText(QStringLiteral("Shop counter"));
        // The company names its cash customer by LRN, so that customer has to be added first.
        co.Cash_Sales_Customer_LRN = cash;
        // Comes last, when the company record and all it refers to are in place.
        sys.SetCompanyComplete();
    }

    QString taxName() const { return country == 2 ? QStringLiteral("VAT") : QStringLiteral("GST"); }

    // Returns the LRN that the list gives the record, which is what document lines store.
    qint32 addTax(const char* code, const char* description, qint64 rate)
    {
        auto t = qm::NewRecord<qm::Tax_Rec>();
        t->Code.assign(code);
        t->Description.assign(description);
        t->Rate = rate;
        return sys.TaxCategories().Add(std::move(t));
    }

    qint32 addTerms(const char* code, const char* description, qm::Money percent, qint32 dueDay, qint32 discountDay)
    {
        auto t = qm::NewRecord<qm::Payment_Terms_Rec>();
        t->Code.assign(code);
        t->Description.assign(description);
        t->Discount_Percent = percent;
        t->Due_Day = dueDay;
        t->Discount_Day = discountDay;
        return sys.PaymentTerms().Add(std::move(t));
    }

    qint32 addCustomer(const char* code, const char* name)
    {
        auto c = std::make_unique<qm::TCustomer>();
        c->Rec.Code.assign(code);
        c->Rec.Name.assign(name);
        return sys.Customers().Add(std::move(c));
    }

    // The result of the lookup is used unchecked, so lrn must belong to a customer already added.
    qm::TCustomer& customer(qint32 lrn) { return *sys.Customers().FindByLRN(lrn); }

    // The lines with their amounts and the document's totals, tax added to
    // the line amounts.
    template <class Header, class Line>
    void fill(Header& h, const QList<DocumentLineSpec>& lines, qm::Money& sales, qm::Money& tax, qm::Money& total)
    {
        using namespace qm;
        // Same order as lines, so amount i from the calculator belongs to line i below.
        QList<DocumentEntryLine> rows;
        for (const DocumentLineSpec& l : lines)
            rows.append(DocumentEntryLine{l.code, l.description, {}, l.unit, l.taxCode, l.quantity, l.price, l.discount});
        const DocumentTotals totals = DocumentCalculator(sys.TaxCategories()).Calc(rows, false, true);
        sales = totals.sales;
        tax = totals.tax;
        total = totals.total;
        for (int i = 0; i < lines.size(); ++i) {
            const DocumentLineSpec& l = lines[i];
            auto line = NewRecord<Line>();
            // Lines count from 1: the first has LRN and sequence number 1.
            line->LRN = i + 1;
            line->Sequence_No = i + 1;
            line->Item_Code.setText(l.code);
            line->Item_Desc = ToWin1252(l.description);
            line->Quantity = l.quantity;
            line->Unit_of_Sale.setText(l.unit);
            line->Unit_Price = l.price;
            line->Line_Discount = l.discount;
            line->Amount = totals.lineAmounts.value(i);
            // Any code but Z is stored as the standard category, while the calculator is given the
            // code itself. Keep to S and Z so that the two agree.
            line->Tax_Group = l.taxCode == QLatin1String("Z") ? zero : standard;
            // Copied as a number, so a later change to the category's rate leaves this line as it
            // was made.
            line->Tax_Rate = sys.TaxCategories().FindByLRN(line->Tax_Group)->Rate;
            AppendDocumentLine(h, std::move(line));
        }
    }

    // An invoice of the lines; numbered and posted unless a draft.
    qm::Invoice_Header_Rec* invoice(qint32 customer, qm::Date date, const QList<DocumentLineSpec>& lines, bool draft = false,
                                    qint32 terms = 0)
    {
        using namespace qm;
        auto h = NewRecord<Invoice_Header_Rec>();
        h->Customer = customer;
        h->Date = date;
        // Terms of 0 stand for net 30 days.
        h->Payment_Terms = terms ? terms : net30;
        // Fits both terms added by the constructor, which are due in 30 days: an invoice of 1 May
        // is due on 31 May. It does not follow terms with another due day.
        h->Due_Date = date + 30;
        h->GST_Registered = true;
        Money sales = 0, tax = 0, total = 0;
        fill<Invoice_Header_Rec, Invoice_Detail_Rec>(*h, lines, sales, tax, total);
        h->Total_Sales_Amount = sales;
        h->Total_Tax_Amount = tax;
        // Nothing is paid yet, so both balances start at the full total.
        h->Invoice_Total = h->Balance_Payable = h->Balance = total;
        Invoice_Header_Rec* raw = h.get();
        // Set to one past the last invoice before the record is added, so that the lines can carry
        // their header's LRN from the start.
        raw->LRN = sys.Invoices().LastLRN() + 1;
        for (Invoice_Detail_Rec* l = raw->First_Line.get(); l; l = l->Next.get())
            l->Invoice_Header = raw->LRN;
        // The invoice joins the list before it is finalized; h is empty from here on, so raw is
        // used.
        sys.Invoices().Add(std::move(h));
        if (!draft)
            FinalizeInvoice(sys, raw, true);
        return raw;
    }

    // The caller gives the number and no counter of the company moves. A quote is not money owed,
    // so it gets no ledger entry.
    qm::Quote_Header_Rec* quote(qint32 customer, qm::Date date, const QList<DocumentLineSpec>& lines, qint32 number)
    {
        using namespace qm;
        auto h = NewRecord<Quote_Header_Rec>();
        h->Customer = customer;
        h->Date = date;
        h->Valid_Until = date + 30;
        h->Reference_No = number;
        h->Payment_Terms = twoPercent;
        h->GST_Registered = true;
        Money sales = 0, tax = 0, total = 0;
        fill<Quote_Header_Rec, Quote_Detail_Rec>(*h, lines, sales, tax, total);
        h->Total_Sales_Amount = sales;
        h->Total_Tax_Amount = tax;
        h->Quote_Total = total;
        Quote_Header_Rec* raw = h.get();
        sys.Quotes().Add(std::move(h));
        return raw;
    }

    qm::Credit_Note_Header_Rec* creditNote(qint32 customer, qm::Date date, const QList<DocumentLineSpec>& lines)
    {
        using namespace qm;
        auto h = NewRecord<Credit_Note_Header_Rec>();
        h->Customer = customer;
        h->Date = date;
        h->GST_Registered = true;
        Money sales = 0, tax = 0, total = 0;
        fill<Credit_Note_Header_Rec, Credit_Note_Detail_Rec>(*h, lines, sales, tax, total);
        h->Total_Credit_Amount = sales;
        h->Total_Tax_Amount = tax;
        h->Credit_Note_Total = h->Balance_Payable = h->Balance = total;
        // The company keeps the last number used: if that was 4, this note gets 5 and 5 is stored.
        h->Reference_No = ++sys.Company().Last_Refce[lrCreditNoteNo];
        Credit_Note_Header_Rec* raw = h.get();
        sys.CreditNotes().Add(std::move(h));
        // Written after the add, when the record has its LRN. The amount is negative because a
        // credit lowers what the customer owes: a note of 11000 cents is entered as -11000.
        entry(customer, date, ldCreditNote, raw->LRN, raw->Reference_No, -total);
        return raw;
    }

    // A receipt of (document LRN, amount) lines: a positive amount pays an
    // invoice, a negative one applies a credit note.
    qm::Receipt_Header_Rec* receipt(qint32 customer, qm::Date date, const QList<QPair<qint32, qm::Money>>& lines,
                                    quint8 method, qm::Money received)
    {
        using namespace qm;
        // Only the receipt and its ledger entry are made. Balances of the invoices and credit
        // notes it names stay as they are, so the caller sets them, as cashSale() does.
        auto r = NewRecord<Receipt_Header_Rec>();
        r->Customer = customer;
        r->Date = date;
        r->Reference_No = NextReceiptNumber(sys.Company(), sys.Receipts());
        // Stored back as the last number used, so that the next receipt carries on from it.
        sys.Company().Last_Refce[lrReceiptNo] = r->Reference_No;
        r->Payment_Method = method;
        r->Total_Amount_Received = received;
        Receipt_Header_Rec* raw = r.get();
        int sequence = 0;
        for (const auto& [document, amount] : lines) {
            auto line = NewRecord<Receipt_Detail_Rec>();
            line->Invoice = document;
            line->Sequence_No = ++sequence;
            line->Payment_Amount = amount;
            AddReceiptLine(*r, std::move(line));
        }
        sys.Receipts().Add(std::move(r));
        // The receipt gets its LRN when it is added, so the lines are linked to it afterwards,
        // unlike those of an invoice.
        for (Receipt_Detail_Rec* l = raw->First_Line.get(); l; l = l->Next.get())
            l->Receipt_Header = raw->LRN;
        // A receipt can bring in no money, as when a credit of 5000 is set against an invoice of
        // 5000. Its lines are kept, but there is nothing to enter in the ledger.
        if (received != 0)
            entry(customer, date, ldReceipt, raw->LRN, raw->Reference_No, -received);
        return raw;
    }

    // A cash sale: the invoice paid in full on the spot by its receipt.
    qm::Invoice_Header_Rec* cashSale(qm::Date date, const QList<DocumentLineSpec>& lines, quint8 method)
    {
        // Made and finalized like any other invoice of the cash customer; the payment is put on it
        // afterwards.
        qm::Invoice_Header_Rec* inv = invoice(cash, date, lines);
        inv->Payment_Received = inv->Total_Amount_Received = inv->Invoice_Total;
        // The receipt does not lower the balances, so they are cleared here.
        inv->Balance_Payable = inv->Balance = 0;
        // One line over the full total, and the same sum as money received, so its ledger entry
        // takes off the whole invoice.
        receipt(cash, date, {{inv->LRN, inv->Invoice_Total}}, method, inv->Invoice_Total);
        return inv;
    }

    // A statement as the run writes it: its entry at the as-at date and the
    // start of its period as its first detail.
    qm::Ledger_Rec* statement(qint32 customer, qm::Date asAt, qm::Date from)
    {
        using namespace qm;
        // The number is worked out before the new entry joins the ledger. The parameter hides the
        // method of the same name, hence this->.
        const qint32 number = NextStatementNumber(sys.Ledger(), this->customer(customer));
        // A statement has no record of its own, so its number serves as both document and
        // reference; the amount is 0 because it changes nothing owed.
        Ledger_Rec* e = entry(customer, asAt, ldStatement, number, number, 0);
        Add_Ledger_Detail_Rec(e, from, QString(), 0);
        return e;
    }

    // Writes one ledger line and returns it, still owned by the ledger. The amount is signed by
    // the caller: negative for credit notes and receipts, 0 for statements. The document is the
    // LRN of the record behind the entry, except for statements.
    qm::Ledger_Rec* entry(qint32 customer, qm::Date date, quint8 kind, qint32 document, qint32 reference,
                          qm::Money amount)
    {
        auto e = qm::NewRecord<qm::Ledger_Rec>();
        e->Customer = customer;
        e->Date = date;
        e->Document_Type = kind;
        e->Document_ID = document;
        e->Reference = reference;
        e->Amount = amount;
        qm::Ledger_Rec* raw = e.get();
        sys.Ledger().Add(std::move(e));
        return raw;
    }
};

} // namespace qmtest
