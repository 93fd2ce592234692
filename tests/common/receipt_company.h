#pragma once

// A small trading company for the receipt and void tests: customers, terms
// with and without a settlement discount, and helpers that add finalised
// invoices, credit notes, statements and cash sales the way the program
// writes them. Also the two checks every test ends with: the consistency
// check of a save, and each customer's ledger against its open documents.

#include "common/test_support.h"
#include "store/balances.h"
#include "store/numbering.h"
#include "store/receipt_rules.h"
#include "store/tollis_system.h"

#include <QString>

#include <memory>

namespace qm::test {

// Every record of a company as the data file would hold it, saved in memory
// under a blank company block.
inline QByteArray CompanyBytes(TTollisSystem& sys)
{
    struct Place : CompanyPlace
    {
        bool IsListed(const QString&) override { return true; }
        QByteArray CompanyBlock(const QString&) override { return QByteArray(512, '\0'); }
        QString OpenFirstAvailable() override { return {}; }
        CompanyFileNames FileNames() override { return {}; }
    } place;
    sys.SetPlace(&place);
    TIOStream stream;
    sys.Save(stream);
    sys.SetPlace(nullptr);
    return stream.Bytes();
}

class ReceiptCompany
{
  public:
    TTollisSystem sys;
    qint32 acme = 0;
    qint32 beta = 0;
    qint32 cash = 0;
    qint32 net30 = 0;
    qint32 twoPercent = 0; // 2 % off when paid within 7 days

    ReceiptCompany()
    {
        Company_Rec& co = sys.Company();
        co.Company_Name.assign("Harbour Traders");
        co.Country = 0;
        co.Current_Processing_Date = d(1, 3, 2024);
        acme = addCustomer("ACME", "Acme Hardware");
        beta = addCustomer("BETA", "Beta Bakery");
        cash = addCustomer("CASH", "Cash Sales");
        co.Cash_Sales_Customer_LRN = cash;
        net30 = addTerms("N30", 0, 30, 0);
        twoPercent = addTerms("D2", 2000, 30, 7);
        sys.SetCompanyComplete();
    }

    qint32 addCustomer(const char* code, const char* name)
    {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.assign(code);
        c->Rec.Name.assign(name);
        return sys.Customers().Add(std::move(c));
    }

    qint32 addTerms(const char* code, Money percent, qint32 dueDay, qint32 discountDay)
    {
        auto t = NewRecord<Payment_Terms_Rec>();
        t->Code.assign(code);
        t->Discount_Percent = percent;
        t->Due_Day = dueDay;
        t->Discount_Day = discountDay;
        return sys.PaymentTerms().Add(std::move(t));
    }

    TCustomer& customer(qint32 lrn) { return *sys.Customers().FindByLRN(lrn); }

    // A finalised invoice of one line, numbered and posted as the invoice
    // screen does it.
    Invoice_Header_Rec* invoice(qint32 customer, Date date, Money total, qint32 terms = 0)
    {
        auto h = NewRecord<Invoice_Header_Rec>();
        h->Customer = customer;
        h->Date = date;
        h->GST_Inclusive = true;
        h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = h->Balance = total;
        h->Payment_Terms = terms ? terms : net30;
        auto line = NewRecord<Invoice_Detail_Rec>();
        line->LRN = 1;
        line->Amount = total;
        AddInvoiceLine(*h, std::move(line));
        Invoice_Header_Rec* raw = h.get();
        raw->LRN = sys.Invoices().LastLRN() + 1;
        raw->First_Line->Invoice_Header = raw->LRN;
        sys.Invoices().Add(std::move(h));
        FinalizeInvoice(sys, raw, true);
        return raw;
    }

    Credit_Note_Header_Rec* creditNote(qint32 customer, Date date, Money total)
    {
        auto h = NewRecord<Credit_Note_Header_Rec>();
        h->Customer = customer;
        h->Date = date;
        h->GST_Inclusive = true;
        h->Total_Credit_Amount = h->Credit_Note_Total = h->Balance_Payable = h->Balance = total;
        h->Reference_No = ++sys.Company().Last_Refce[lrCreditNoteNo];
        auto line = NewRecord<Credit_Note_Detail_Rec>();
        line->LRN = 1;
        line->Amount = total;
        AddCreditNoteLine(*h, std::move(line));
        Credit_Note_Header_Rec* raw = h.get();
        sys.CreditNotes().Add(std::move(h));
        line_entry(customer, date, ldCreditNote, raw->LRN, raw->Reference_No, -total);
        return raw;
    }

    Ledger_Rec* statement(qint32 customer, Date date)
    {
        const qint32 number = NextStatementNumber(sys.Ledger(), this->customer(customer));
        return line_entry(customer, date, ldStatement, number, number, 0);
    }

    // A cash sale as the invoice screen writes it: the invoice, paid in full
    // on the spot, and its receipt of one line with a plain receipt entry.
    std::pair<Invoice_Header_Rec*, Receipt_Header_Rec*> cashSale(Date date, Money total)
    {
        Invoice_Header_Rec* inv = invoice(cash, date, total);
        inv->Payment_Received = total;
        inv->Total_Amount_Received = total;
        inv->Balance_Payable = 0;
        inv->Balance = 0;
        auto r = NewRecord<Receipt_Header_Rec>();
        r->Customer = cash;
        r->Date = date;
        r->Reference_No = NextReceiptNumber(sys.Company(), sys.Receipts());
        r->Total_Amount_Received = total;
        sys.Company().Last_Refce[lrReceiptNo] = r->Reference_No;
        auto line = NewRecord<Receipt_Detail_Rec>();
        line->Invoice = inv->LRN;
        line->Sequence_No = 1;
        line->Payment_Amount = total;
        Receipt_Header_Rec* raw = r.get();
        AddReceiptLine(*r, std::move(line));
        sys.Receipts().Add(std::move(r));
        raw->First_Line->Receipt_Header = raw->LRN;
        line_entry(cash, date, ldReceipt, raw->LRN, raw->Reference_No, -total);
        return {inv, raw};
    }

    Ledger_Rec* line_entry(qint32 customer, Date date, quint8 kind, qint32 document, qint32 reference, Money amount)
    {
        auto e = NewRecord<Ledger_Rec>();
        e->Customer = customer;
        e->Date = date;
        e->Document_Type = kind;
        e->Document_ID = document;
        e->Reference = reference;
        e->Amount = amount;
        Ledger_Rec* raw = e.get();
        sys.Ledger().Add(std::move(e));
        return raw;
    }

    Ledger_Rec* entryOf(quint8 kind, qint32 document) { return sys.Ledger().FindLRN(kind, document); }

    // Every record of the company as the data file would hold it: a change
    // that is refused must leave these exactly as they were.
    QByteArray bytes()
    {
        return CompanyBytes(sys);
    }

    // The customer's balance as its ledger gives it (the entries that count)...
    Money ledgerBalance(qint32 customer)
    {
        WideMoney total = 0;
        for (const Ledger_Rec* e : sys.Ledger())
            if (e->Customer == customer && !e->Voided && e->Document_Type != ldQuote &&
                e->Document_Type != ldLetter && e->Document_Type != ldStatement)
                total += e->Amount;
        const Customer_Rec& c = this->customer(customer).Rec;
        if (c.Opening_Balance_Date != 0) total += c.Opening_Balance;
        return ClampMoney(total);
    }

    // ...and as its open documents give it: open invoice balances and what
    // the opening balance still owes, less open credit-note balances and the
    // unallocated money still available.
    Money documentBalance(qint32 customer)
    {
        WideMoney total = 0;
        for (const Invoice_Header_Rec* i : sys.Invoices())
            if (i->Customer == customer && i->Reference_No != 0 && i->DateVoided == 0) total += i->Balance;
        for (const Credit_Note_Header_Rec* c : sys.CreditNotes())
            if (c->Customer == customer && c->DateVoided == 0) total -= c->Balance;
        total -= AvailableUnallocated(sys.Receipts(), this->customer(customer));
        total += OpeningBalanceOwing(sys.Receipts(), this->customer(customer));
        return ClampMoney(total);
    }

    // Empty when the company would save and every customer's ledger agrees
    // with its documents; else what is wrong.
    QString problems()
    {
        try {
            sys.Validate();
        } catch (const std::exception& e) {
            return QStringLiteral("Validate: ") + QString::fromUtf8(e.what());
        }
        // The company as its file would bring it back.
        try {
            TTollisSystem reloaded;
            TIOStream stream(bytes());
            (void)reloaded.Open(stream);
            reloaded.Validate();
        } catch (const std::exception& e) {
            return QStringLiteral("Reloaded: ") + QString::fromUtf8(e.what());
        }
        for (const TCustomer* c : sys.Customers()) {
            const Money ledger = ledgerBalance(c->Rec.LRN);
            const Money documents = documentBalance(c->Rec.LRN);
            if (ledger != documents)
                return QStringLiteral("%1: ledger %2, documents %3").arg(c->Rec.Code.text()).arg(ledger).arg(documents);
        }
        return {};
    }
};

} // namespace qm::test
