/*
 * Builds the printable lists of invoices, quotes, receipts and credit notes and the supplement for
 * a bank deposit. Each constructor does the whole job: it sets the header and columns, prints the
 * page heading, then puts one cell per column from left to right and ends the line for each record
 * that passes its tests; grand totals close a list. The put calls therefore have to follow the
 * order of the AddColumn calls. The deposit supplement also leaves a callback behind that marks
 * its receipts once the report is delivered.
 */
#include "output/reports/document_reports.h"

#include "core/money.h"
#include "core/text_helpers.h"
#include "output/reports/report_data.h"
#include "store/document_names.h"
#include "store/invoice_list.h"
#include "store/tollis_system.h"

#include <algorithm>
#include <vector>

namespace qm {

namespace {

// A 0 date stands for an open end of the range, which prints as the given word.
QString dateOrWord(Date date, const QString& word)
{
    return date != 0 ? HeaderDate(date) : word;
}

} // namespace

// The system is already used in the initialiser for the country, so context.system must not be
// null.
TRptInvoiceList::TRptInvoiceList(const ReportContext& context, Date from, int filter, Date to)
    : TReport(context, QStringLiteral("List Invoices"), context.system->Country())
{
    const TTollisSystem& system = System();
    // Nothing calls build by name: its work lies in its construction and destruction, so it is
    // kept in scope from the first header to the last line.
    ReportBuild build(*this);
    // A filter number without a name borrows the heading of dfAll; the rows are still tested with
    // the number passed in.
    const QString name = DocumentFilterName(filter).isEmpty() ? DocumentFilterName(dfAll) : DocumentFilterName(filter);
    // Only the first letter keeps its case: ABC DEF would give "Abc def invoices".
    QString header = name.left(1) + name.mid(1).toLower() + QStringLiteral(" invoices");
    // One given end is enough to print the range: from 0 with a finish date reads "from start to"
    // that date.
    if (from != 0 || to != 0)
        header += QStringLiteral(" from ") + dateOrWord(from, QStringLiteral("start")) + QStringLiteral(" to ")
                  + dateOrWord(to, QStringLiteral("finish"));
    AddHeader(header, rsCentre);
    AddColumn(ckText, QStringLiteral("Date"), 0.75, NoTotals, NoWrap, Ruled)->SetDates(true);
    AddColumn(ckText, QStringLiteral("Customer"), 2.0, NoTotals, NoWrap, Ruled);
    // The number is put as text from RefNoText, so the right alignment is set by hand to line the
    // digits up.
    AddColumn(ckText, QStringLiteral("Number"), 0.75, NoTotals, NoWrap, Ruled)->SetAlignment(TextAlign::Right);
    AddColumn(ckMoney, QStringLiteral("Amount"), 0.75, WithTotals, NoWrap, Ruled);
    AddColumn(ckMoney, system.TaxName(), 0.75, WithTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Due Date"), 0.75, NoTotals, NoWrap, Ruled)->SetDates(true);
    AddColumn(ckMoney, QStringLiteral("Balance"), 0.75, WithTotals, NoWrap, Ruled);
    PrintPageHeading();

    // What each row prints, gathered in one pass over the list and sorted in
    // one piece: the invoices themselves are not read again in date order,
    // which would meet each in a different part of memory.
    struct Row
    {
        Date date;
        Date due;
        qint32 customer;
        qint32 number;
        Money total;
        Money tax;
        Money balance;
    };
    std::vector<Row> chosen;
    // The dates and the filter are applied here, so the sort handles just the rows to be printed.
    for (const Invoice_Header_Rec* invoice : system.Invoices())
        if (InDateRange(invoice->Date, from, to) && InvoicePassesFilter(*invoice, filter))
            chosen.push_back({invoice->Date, invoice->Due_Date, invoice->Customer, invoice->Reference_No,
                              invoice->Invoice_Total, invoice->Total_Tax_Amount, invoice->Balance});
    // By date, then record number: the list is in record order already.
    std::stable_sort(chosen.begin(), chosen.end(), [](const Row& a, const Row& b) { return a.date < b.date; });
    const CustomerLookup customers(system.Customers());
    for (const Row& row : chosen) {
        PutDate(row.date);
        PutString(customers.ListText(row.customer));
        PutString(RefNoText(row.number));
        PutMoney(true, row.total);
        PutMoney(true, row.tax);
        PutDate(row.due);
        PutMoney(true, row.balance);
        EndLine();
    }
    PrintGrandTotals();
    BlankLine();
}

TRptQuoteList::TRptQuoteList(const ReportContext& context, Date from, Date to)
    : TReport(context, QStringLiteral("List Quotes"), context.system->Country())
{
    const TTollisSystem& system = System();
    ReportBuild build(*this);
    // Both dates 0 means the whole list and gets a heading of its own; otherwise a missing end is
    // printed as Start or Finish.
    AddHeader(from == 0 && to == 0 ? QStringLiteral("List All Quotes")
                                   : QStringLiteral("From ") + dateOrWord(from, QStringLiteral("Start"))
                                         + QStringLiteral(" to ") + dateOrWord(to, QStringLiteral("Finish")),
              rsCentre);
    AddColumn(ckText, QStringLiteral("Date"), 0.75, NoTotals, NoWrap, Ruled)->SetDates(true);
    AddColumn(ckText, QStringLiteral("Customer"), 3.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckNumber, QStringLiteral("Number"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Amount"), 1.0, WithTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Valid To"), 0.75, NoTotals, NoWrap, Ruled)->SetDates(true);
    PrintPageHeading();

    const CustomerLookup customers(system.Customers());
    // The quotes come out in the order in which the system holds them; there is no sort by date as
    // for the invoices.
    for (const Quote_Header_Rec* quote : system.Quotes()) {
        if (!InDateRange(quote->Date, from, to))
            continue;
        PutDate(quote->Date);
        PutString(customers.ListText(quote->Customer));
        PutInteger(quote->Reference_No);
        PutMoney(true, quote->Quote_Total);
        PutDate(quote->Valid_Until);
        EndLine();
    }
    PrintGrandTotals();
    BlankLine();
}

TRptReceiptList::TRptReceiptList(const ReportContext& context, Date from, int filter, Date to)
    : TReport(context, QStringLiteral("List Receipts"), context.system->Country())
{
    const TTollisSystem& system = System();
    ReportBuild build(*this);
    // Just dfVoided is told apart; any other filter value gives the receipts that are not voided.
    const bool voided = filter == dfVoided;
    QString header = voided ? QStringLiteral("Voided Receipts ") : QStringLiteral("All Receipts ");
    if (from != 0 || to != 0)
        header += QStringLiteral("From ") + dateOrWord(from, QStringLiteral("Start")) + QStringLiteral(" to ")
                  + dateOrWord(to, QStringLiteral("Finish"));
    AddHeader(header, rsCentre);
    AddColumn(ckText, QStringLiteral("Date"), 0.75, NoTotals, NoWrap, Ruled)->SetDates(true);
    AddColumn(ckText, QStringLiteral("Customer"), 2.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckNumber, QStringLiteral("Number"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Amount"), 1.0, WithTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Paid By"), 1.0, NoTotals, NoWrap, Ruled);
    PrintPageHeading();

    const CustomerLookup customers(system.Customers());
    for (const Receipt_Header_Rec* receipt : system.Receipts()) {
        // The last test keeps a receipt when its state equals the one asked for: with voided
        // false, DateVoided 0 compares false with false and stays, while a set date compares true
        // with false and is skipped.
        if (!InDateRange(receipt->Date, from, to) || (receipt->DateVoided != 0) != voided)
            continue;
        PutDate(receipt->Date);
        PutString(customers.ListText(receipt->Customer));
        PutInteger(receipt->Reference_No);
        PutMoney(true, receipt->Total_Amount_Received);
        PutString(PaymentMethodName(receipt->Payment_Method));
        EndLine();
    }
    PrintGrandTotals();
    BlankLine();
}

TRptCreditNoteList::TRptCreditNoteList(const ReportContext& context, Date from, int filter, Date to)
    : TReport(context, QStringLiteral("List Credit Notes"), context.system->Country())
{
    const TTollisSystem& system = System();
    ReportBuild build(*this);
    const bool voided = filter == dfVoided;
    QString header = voided ? QStringLiteral("Voided Credit Notes") : QStringLiteral("All Credit Notes");
    if (from != 0 || to != 0)
        header += QStringLiteral(" From ") + dateOrWord(from, QStringLiteral("Start")) + QStringLiteral(" to ")
                  + dateOrWord(to, QStringLiteral("Finish"));
    AddHeader(header, rsCentre);
    AddColumn(ckText, QStringLiteral("Date"), 0.75, NoTotals, NoWrap, Ruled)->SetDates(true);
    AddColumn(ckText, QStringLiteral("Customer"), 3.5, NoTotals, NoWrap, Ruled);
    AddColumn(ckNumber, QStringLiteral("Number"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Amount"), 1.0, WithTotals, NoWrap, Ruled);
    PrintPageHeading();

    const CustomerLookup customers(system.Customers());
    for (const Credit_Note_Header_Rec* credit : system.CreditNotes()) {
        // A credit note with a void date appears in the voided list and no other, as with
        // receipts.
        if (!InDateRange(credit->Date, from, to) || (credit->DateVoided != 0) != voided)
            continue;
        PutDate(credit->Date);
        PutString(customers.ListText(credit->Customer));
        PutInteger(credit->Reference_No);
        PutMoney(true, credit->Credit_Note_Total);
        EndLine();
    }
    PrintGrandTotals();
    BlankLine();
}

// Builds the text item by item, leaving out what is empty in the company record, so the result may
// be empty altogether; the caller then adds no header for it.
QString DepositBankDetails(const TTollisSystem& system)
{
    const Company_Rec& co = system.Company();
    const QString itemEnd = QStringLiteral("\n\r");
    QString text;
    if (!co.My_Bank_Name.isEmpty())
        text += QStringLiteral("Bank: ") + co.My_Bank_Name.text() + itemEnd;
    if (!co.My_Bank_Branch_Name.isEmpty())
        text += QStringLiteral("Branch: ") + co.My_Bank_Branch_Name.text() + itemEnd;
    const QString address = AppendWithSeparator(co.My_Bank_Address1.text(), QStringLiteral(", "),
                                                co.My_Bank_Address2.text());
    if (!address.isEmpty())
        text += QStringLiteral("Address: ") + address + itemEnd;
    if (!co.My_Bank_Code.isEmpty()) {
        // The country decides the layout. With a country other than 0, code 12, branch 3456,
        // number 7890123 and suffix 00 print as 12-3456-7890123-00; with country 0 the code gets a
        // BSB line of its own, and branch number and suffix are not used.
        if (co.Country != 0) {
            text += QStringLiteral("Account Number: ") + co.My_Bank_Code.text() + QLatin1Char('-')
                    + co.My_Bank_Branch.text() + QLatin1Char('-') + co.My_Bank_Account_Number.text() + QLatin1Char('-')
                    + co.My_Bank_Suffix.text() + itemEnd;
        } else {
            text += QStringLiteral("BSB: ") + co.My_Bank_Code.text() + itemEnd;
            text += QStringLiteral("Account Number: ") + co.My_Bank_Account_Number.text();
        }
    }
    if (!co.My_Bank_Account_Name.isEmpty())
        text += QStringLiteral("\n\rAccount Name: ") + co.My_Bank_Account_Name.text();
    return text;
}

TDepositSupplement::TDepositSupplement(const ReportContext& context, Date from, Date to)
    : TReport(context, QStringLiteral("Receipts - Deposit Supplement"), context.system->Country())
{
    // Not const as in the lists above, because the receipts are changed later, on delivery.
    TTollisSystem& system = System();
    ReportBuild build(*this);
    AddHeader(QStringLiteral("Deposit Supplement from ") + JulToStr(from, u"dd/mm/yy") + QStringLiteral(" to ")
                  + JulToStr(to, u"dd/mm/yy"),
              rsCentre);
    const QString bank = DepositBankDetails(system);
    if (!bank.isEmpty())
        AddHeader(bank, rsPlain);
    AddColumn(ckText, QStringLiteral("Customer"), 2.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Bank"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Branch"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Account No"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Cheque No"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Amount"), 0.75, WithTotals, NoWrap, Ruled);
    PrintPageHeading();

    // Decides whether there is anything to report; the loop below applies it again and adds its
    // own tests for voided receipts and amounts.
    const auto isCheque = [&](const Receipt_Header_Rec* r) {
        return InDateRange(r->Date, from, to) && r->Payment_Method == pmCheque;
    };
    const bool anyCheque = std::any_of(system.Receipts().begin(), system.Receipts().end(), isCheque);
    // Returning here skips the totals and the callback, so a supplement without cheques marks no
    // receipt.
    if (!anyCheque) {
        PrintText(QStringLiteral("There are no new deposits to print."), 0);
        return;
    }
    PrintText(QStringLiteral("Cheques"), 0);
    const CustomerLookup customers(system.Customers());
    for (Receipt_Header_Rec* receipt : system.Receipts()) {
        // A receipt dropped here is neither printed nor added to listed_, so it is not marked on
        // delivery either.
        if (!isCheque(receipt) || receipt->DateVoided != 0 || receipt->Total_Amount_Received <= 0)
            continue;
        const TCustomer* customer = customers.Find(receipt->Customer);
        // An unknown customer still gets a cell, an empty one, which keeps the bank and later
        // values in their columns. The name of a customer tagged for deletion is put in
        // parentheses.
        PutString(customer ? ParenthesizeIf(customer->Rec.Name.text(), customer->Rec.Tagged_For_Deletion) : QString());
        PutString(receipt->Bank.text());
        PutString(receipt->Branch.text());
        PutString(receipt->Account_Number.text());
        PutString(receipt->Cheque_Number.text());
        PutMoney(true, receipt->Total_Amount_Received);
        EndLine();
        listed_.append(receipt);
    }
    PrintGrandTotals();
    BlankLine();
    // The receipts count as deposited only once the supplement exists on
    // paper or in a file.
    SetOnDelivered([receipts = listed_] {
        // The callback owns a copy of the list, not of the records, so the receipts must still
        // exist when the report is delivered.
        for (Receipt_Header_Rec* receipt : receipts)
            receipt->Printed_on_Deposit_Supplement = true;
    });
}

} // namespace qm
