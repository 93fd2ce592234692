/*
 * Builds five customer reports, each laid out entirely in its own constructor: a contact list,
 * aged balances by customer, aged balances by document, overdue invoices, and one customer's
 * ledger. A constructor adds its columns, prints the page heading, then fills each row with one
 * Put call per column, in column order, before ending the line. A missing or extra Put call would
 * shift the cells after it. The three as-at reports hold a BalancesAsAt object while they read
 * balances, and the by-document report takes its figures from AgedDocuments, filled once before
 * the customer loop.
 */
#include "output/reports/customer_reports.h"

#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "output/reports/report_data.h"
#include "output/reports/report_export.h"
#include "store/aging.h"
#include "store/balances.h"
#include "store/document_names.h"
#include "store/document_rules.h"
#include "store/ledger_description.h"
#include "store/payment_terms_rules.h"
#include "store/receipt_rules.h"
#include "store/tollis_system.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <algorithm>
#include <vector>

namespace qm {

namespace {

QString asAtHeader(Date asAt)
{
    return QStringLiteral("As at ") + HeaderDate(asAt);
}

// "Total for Name = $1,234.56", a negative amount in parentheses.
QString moneyStatement(const TTollisSystem& system, const QString& lead, Money amount)
{
    // The sign comes off before formatting, so the parentheses are the only mark of a negative
    // amount. The text is trimmed first, which keeps the parentheses tight against the figure.
    const Money magnitude = amount < 0 ? -amount : amount;
    const QString text = FormatMoney(system.Company(), MoneyMask, true, magnitude, true).trimmed();
    return lead + (amount < 0 ? QLatin1Char('(') + text + QLatin1Char(')') : text);
}

} // namespace

TRptDetails::TRptDetails(const ReportContext& context, bool includeNotes)
    : TReport(context, QStringLiteral("Customers - Detailed List"), context.system->Country())
{
    ReportBuild build(*this);
    // The width is shared out so that the page stays equally full either way: three columns of
    // 1.833 make 5.499, two of 2.75 make 5.5, each beside the 1.0 of the code column.
    const double wide = includeNotes ? 1.833 : 2.75;
    AddColumn(ckText, QStringLiteral("Code"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Company Name & Address"), wide, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Contact Details"), wide, NoTotals, NoWrap, Ruled);
    if (includeNotes)
        AddColumn(ckText, QStringLiteral("Notes"), wide, NoTotals, NoWrap, Ruled);
    PrintPageHeading();

    const TTollisSystem& system = System();
    // Zero means that no cash sales customer is set, so the test below compares record numbers
    // only when this is not zero.
    const qint32 cashSale = system.Company().Cash_Sales_Customer_LRN;
    for (const TCustomer* customer : system.Customers()) {
        const Customer_Rec& c = customer->Rec;
        if (c.Tagged_For_Deletion || (cashSale != 0 && c.LRN == cashSale))
            continue;
        // Each list is printed wrapped to its column, one printed line per
        // row; the customer's record holds the lines whole.
        QStringList address;
        // Two lists are kept side by side: address holds the lines as wrapped for printing,
        // addressRecord the same lines unwrapped. One long line can add several entries to the
        // first but adds one to the second.
        QStringList addressRecord;
        for (const QString& line : {c.Name.text(), c.Address_Mailing1.text(), c.Address_Mailing2.text(),
                                    c.Address_Mailing3.text(), c.Address_Street1.text(), c.Address_Street2.text(),
                                    c.Address_Street3.text(), c.Address_Common4.text(), c.Address_Common5.text()})
            if (!line.isEmpty()) {
                AddWrappedLines(address, line, wide);
                addressRecord.append(line);
            }
        QStringList contact;
        QStringList contactRecord;
        // The name is added even when the customer has none, unlike the details below, so the
        // joined record text can begin with an empty line. That text goes through TrimBlankLines
        // before it is set.
        const QString contactName = JoinWithSpace(c.Contact_First_Name.text(), c.Contact_Surname.text());
        AddWrappedLines(contact, contactName, wide);
        contactRecord.append(contactName);
        const struct
        {
            const char* label;
            QString value;
        } details[] = {{"Phone: ", c.Telephone_No.text()},   {"Mobile: ", c.Mobile_No.text()},
                       {"Fax: ", c.Fax_No.text()},           {"Email: ", c.Email_Address.text()},
                       {"Web: ", c.Web_Site_Address.text()}};
        for (const auto& d : details)
            if (!d.value.isEmpty()) {
                AddWrappedLines(contact, QLatin1String(d.label) + d.value, wide);
                contactRecord.append(QLatin1String(d.label) + d.value);
            }
        QStringList notes;
        const QString notesText = includeNotes ? FromWin1252(c.Notes) : QString();
        if (!notesText.isEmpty())
            AddWrappedLines(notes, notesText, wide);

        // The longest of the three lists sets the number of printed rows, and the 1 keeps a row
        // for the code when all are empty. With 4 address, 2 contact and 6 notes lines there are 6
        // rows; the last two show notes only, as value() gives an empty string past a list's end.
        const qsizetype rows = std::max({address.size(), contact.size(), notes.size(), qsizetype(1)});
        for (qsizetype r = 0; r < rows; ++r) {
            PutString(r == 0 ? c.Code.text() : QString());
            PutString(address.value(r));
            PutString(contact.value(r));
            if (includeNotes)
                PutString(notes.value(r));
            // The first row stands for the whole customer: it alone sets the record texts and ends
            // with EndLine. A customer of 6 rows makes one EndLine call and five EndPrintedLine
            // calls, so calling EndLine here too would break the rule of one record per customer.
            if (r > 0) {
                EndPrintedLine();
                continue;
            }
            // The first argument is the column, counted from 0 at the code, so the notes are
            // column 3 and exist only when includeNotes is set. The texts must be set before
            // EndLine ends the row.
            SetRecordText(1, addressRecord.join(QLatin1Char('\n')));
            SetRecordText(2, TrimBlankLines(contactRecord.join(QLatin1Char('\n'))));
            if (includeNotes)
                SetRecordText(3, notesText);
            EndLine();
        }
        HalfLine();
    }
    BlankLine();
}

TRptAgedBalances::TRptAgedBalances(const ReportContext& context, Date asAt)
    : TReport(context, QStringLiteral("Customers - Aged Balances"), context.system->Country())
{
    TTollisSystem& system = System();
    // A named local, so that it lives to the end of the constructor and the balance fields are
    // read while it exists. As locals go in reverse order, build is destroyed before it.
    BalancesAsAt balances(system, asAt);
    ReportBuild build(*this);
    AddHeader(asAtHeader(asAt), rsCentre);
    AddColumn(ckText, QStringLiteral("Code"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Customer Name"), 1.75, NoTotals, NoWrap, Ruled);
    // Adds four columns, for periods 0, -1, -2 and -3, newest first. The PutMoney calls in the
    // loop below follow the same order, from Current_Balance to Minus_3_Balance.
    for (int period = 0; period >= -3; --period)
        AddColumn(ckMoney, PeriodName(system.Company(), period, asAt), 0.75, WithTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Total Owing"), 1.0, WithTotals, NoWrap, Ruled);
    PrintPageHeading();

    for (const TCustomer* customer : system.Customers()) {
        const Customer_Rec& c = customer->Rec;
        // The test is on the total alone: a customer with 50 in the current period and -50 in an
        // older one has a total of 0 and gets no row, and those amounts do not reach the column
        // totals either.
        if (c.Tagged_For_Deletion || c.Total_Balance == 0)
            continue;
        PutString(c.Code.text());
        PutString(c.Name.text());
        PutMoney(true, c.Current_Balance);
        PutMoney(true, c.Minus_1_Balance);
        PutMoney(true, c.Minus_2_Balance);
        PutMoney(true, c.Minus_3_Balance);
        PutMoney(true, c.Total_Balance);
        EndLine();
        HalfLine();
    }
    PrintGrandTotals();
}

namespace {

// The figures of the documents a detailed aged balances row reads, gathered
// in one pass over each list. A row then finds its document in a compact
// table instead of the lists, where a look-up by number reads a hash and the
// document itself, each far from the last in a large company, so that the
// cost of a row would grow with the company.
class AgedDocuments
{
public:
    // The figures of one invoice. What is open on it at the date is total less paid, and the
    // discount is kept to recognise an invoice that is settled but for its discount.
    struct Invoice
    {
        Money total = 0;
        Money discount = 0;
        // What live receipts dated up to the as-at date paid of it (their
        // positive payments).
        Money paid = 0;
    };
    struct CreditNote
    {
        // From this date on, the row shows the credit note's balance; before it, the whole total
        // is still open. A zero date lies before a real as-at date, so such a credit note goes by
        // its balance.
        Date applied = 0;
        Money total = 0;
        Money balance = 0;
    };

    // The invoices must be read before the receipts, because the receipt lines add their payments
    // to entries already in invoices_. The entries are copies, so the object shows the figures as
    // they stood when it was built.
    AgedDocuments(const TTollisSystem& system, Date asAt)
    {
        const TInvoices& invoices = system.Invoices();
        invoices_.reserve(size_t(invoices.Count()));
        invoiceLRNs_.reserve(size_t(invoices.Count()));
        std::vector<qint32> references;
        references.reserve(size_t(invoices.Count()));
        for (const Invoice_Header_Rec* invoice : invoices) {
            invoices_.push_back({invoice->Invoice_Total, invoice->Total_Discount_Applied, 0});
            invoiceLRNs_.push_back(invoice->LRN);
            references.push_back(invoice->Reference_No);
        }
        // By number, the first of a number first: the list's own order (by
        // record number) among equal numbers, as the list finds a number.
        byNumber_.resize(references.size());
        // byNumber_ starts as the positions 0, 1, 2 and so on, and is sorted only if the numbers
        // are out of order. With numbers 7, 5, 7 it becomes 1, 0, 2 and numbers_ becomes 5, 7, 7.
        // A search for 7 stops at the first 7 and gives position 0, the earlier record; an
        // unstable sort could give position 2.
        for (size_t i = 0; i < byNumber_.size(); ++i)
            byNumber_[i] = qint32(i);
        if (!std::is_sorted(references.begin(), references.end()))
            std::stable_sort(byNumber_.begin(), byNumber_.end(),
                             [&](qint32 a, qint32 b) { return references[size_t(a)] < references[size_t(b)]; });
        numbers_.reserve(references.size());
        for (const qint32 at : byNumber_)
            numbers_.push_back(references[size_t(at)]);

        const TReceipts& receipts = system.Receipts();
        receiptLRNs_.reserve(size_t(receipts.Count()));
        unallocated_.reserve(size_t(receipts.Count()));
        for (const Receipt_Header_Rec* receipt : receipts) {
            // Both vectors get an entry for every receipt before the voided and later ones are
            // passed over. This keeps their positions in step and lets ReceiptUnallocated find
            // those receipts too; only their payments are left out.
            receiptLRNs_.push_back(receipt->LRN);
            unallocated_.push_back(receipt->Unallocated_Balance);
            if (receipt->DateVoided != 0 || receipt->Date > asAt)
                continue;
            // The lines form a linked list owned from First_Line. A line counts only when its
            // payment is positive and its invoice is found, and several lines or receipts paying
            // one invoice add up.
            for (const Receipt_Detail_Rec* line = receipt->First_Line.get(); line; line = line->Next.get())
                if (line->Payment_Amount > 0)
                    if (const qsizetype at = find(invoiceLRNs_, line->Invoice); at >= 0)
                        invoices_[size_t(at)].paid += line->Payment_Amount;
        }

        const TCreditNotes& credits = system.CreditNotes();
        creditLRNs_.reserve(size_t(credits.Count()));
        credits_.reserve(size_t(credits.Count()));
        for (const Credit_Note_Header_Rec* credit : credits) {
            creditLRNs_.push_back(credit->LRN);
            credits_.push_back({credit->Credit_Applied_Date, credit->Credit_Note_Total, credit->Balance});
        }
    }

    // The first invoice (by record number) that carries the number, null
    // when none does.
    const Invoice* InvoiceByNumber(qint32 number) const
    {
        // The pointer returned leads into invoices_, which does not change after construction, so
        // it stays valid as long as this object does.
        const auto found = std::lower_bound(numbers_.begin(), numbers_.end(), number);
        if (found == numbers_.end() || *found != number)
            return nullptr;
        return &invoices_[size_t(byNumber_[size_t(found - numbers_.begin())])];
    }
    const CreditNote* CreditNoteByLRN(qint32 lrn) const
    {
        const qsizetype at = indexOf(creditLRNs_, lrn);
        return at >= 0 ? &credits_[size_t(at)] : nullptr;
    }
    // The receipt's unallocated balance; false when there is no receipt of
    // that record number.
    bool ReceiptUnallocated(qint32 lrn, Money& unallocated) const
    {
        // When the receipt is not found, the caller's variable is left as it was, so the result
        // must be tested before the amount is used.
        const qsizetype at = indexOf(receiptLRNs_, lrn);
        if (at < 0)
            return false;
        unallocated = unallocated_[size_t(at)];
        return true;
    }

private:
    // The lists are in record-number order with no number twice.
    static qsizetype find(const std::vector<qint32>& lrns, qint32 lrn)
    {
        const auto found = std::lower_bound(lrns.begin(), lrns.end(), lrn);
        return found != lrns.end() && *found == lrn ? found - lrns.begin() : -1;
    }
    // As the lists' own look-up: -1 is no record.
    static qsizetype indexOf(const std::vector<qint32>& lrns, qint32 lrn) { return lrn == -1 ? -1 : find(lrns, lrn); }

    // Entries at the same position in invoices_ and invoiceLRNs_ belong to one invoice; the
    // receipt and credit note vectors pair up in the same way. Anything added to one must be added
    // to its partner.
    std::vector<Invoice> invoices_;
    std::vector<qint32> invoiceLRNs_;
    // Sorted, and paired with byNumber_: numbers_[i] is the number of the invoice at position
    // byNumber_[i] in invoices_.
    std::vector<qint32> numbers_;
    std::vector<qint32> byNumber_;
    std::vector<qint32> receiptLRNs_;
    std::vector<Money> unallocated_;
    std::vector<qint32> creditLRNs_;
    std::vector<CreditNote> credits_;
};

// The receipt number of a ledger detail that used an earlier receipt's
// unallocated money ("Applied to Receipt 12"), or -1.
qint32 appliedReceiptNumber(const QByteArray& notes)
{
    static const QByteArray lead = "Applied to Receipt ";
    if (!notes.startsWith(lead))
        return -1;
    // Everything after the lead must be a number: "Applied to Receipt 12" gives 12, while further
    // words after the 12 make toInt fail and give -1. The caller drops negative results.
    bool ok = false;
    const qint32 number = notes.mid(lead.size()).trimmed().toInt(&ok);
    return ok ? number : -1;
}

} // namespace

TRptDetailedAgedBalances::TRptDetailedAgedBalances(const ReportContext& context, Date asAt)
    : TReport(context, QStringLiteral("Customers - Detailed Aged Balances"), context.system->Country())
{
    TTollisSystem& system = System();
    BalancesAsAt balances(system, asAt);
    ReportBuild build(*this);
    AddHeader(asAtHeader(asAt), rsCentre);
    AddColumn(ckText, QStringLiteral("Customer"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckNumber, QStringLiteral("Number"), 0.6, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Type"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Date"), 0.75, NoTotals, NoWrap, Ruled)->SetDates(true);
    for (int period = 0; period >= -3; --period)
        AddColumn(ckMoney, PeriodName(system.Company(), period, asAt), 0.75, WithTotals, NoWrap, Ruled);
    PrintPageHeading();

    const quint8 setting = system.Company().Preferred_Aging_Period;
    const AgedDocuments documents(system, asAt);
    // One row: the amount in the column of its period, the others blank.
    const auto putPeriods = [&](const TAgedBalances& aged) {
        // Balances runs the other way from the columns: index 3 is the current period and index 0
        // the oldest, so counting down fills the columns from left to right. A zero is put as
        // NoAmount to leave its cell blank.
        for (int i = 3; i >= 0; --i)
            PutMoney(true, aged.Balances[i] != 0 ? aged.Balances[i] : NoAmount);
    };
    bool partPaidShown = false;
    Money grandSum = 0;
    // The periods are the same for every row.
    TAgedBalances startedAging;
    // Prepared once and copied for each document row, which then places its own amount in the
    // copy. Placing amounts in this one would carry them over into later rows.
    StartAging(startedAging, setting, asAt);

    for (TCustomer* customer : system.Customers()) {
        const Customer_Rec& c = customer->Rec;
        if (c.Tagged_For_Deletion)
            continue;
        // Called before it is known whether the customer will have any rows. The CustomerRows()
        // test after the rows decides whether the customer is finished and totalled.
        StartCustomer(c.Code.text(), c.Name.text());

        TCustomerLedgerView view;
        // The view is filled once and walked three times: for receipts after the date, for
        // payments of the opening balance, and for the document rows. The first walk must come
        // before the last, which reads appliedLater.
        FillCustomerLedgerView(system, &view, *customer, lvNoLetters | lvUnused | lvNoStatements | lvNoVoided);
        // What later receipts took from each receipt's unallocated money.
        QHash<qint32, Money> appliedLater;
        for (const Ledger_Rec* entry : view) {
            if (entry->Document_Type != ldReceipt || entry->Date <= asAt)
                continue;
            for (const Ledger_Detail_Rec* d = entry->First_Detail.get(); d; d = d->Next.get()) {
                const qint32 number = appliedReceiptNumber(d->Notes.toByteArray());
                if (number >= 0)
                    appliedLater[number] += d->Amount;
            }
        }

        if (c.Opening_Balance_Date != 0) {
            TAgedBalances aged;
            StartAging(aged, setting, asAt);
            PlaceOpeningBalance(aged, setting, asAt,
                                OpeningBalance{c.Opening_Balance_Date, c.Opening_Balance, c.Opening_Minus_1_Balance,
                                               c.Opening_Minus_2_Balance, c.Opening_Minus_3_Balance});
            // What receipts up to the date paid of it falls where the
            // customer's aged balances take it off: in the periods of the
            // parts it paid, as the ledger dates those payments.
            const QByteArray paidNotes = OpeningBalancePaymentNotes().toLatin1();
            for (const Ledger_Rec* entry : view) {
                if (entry->Document_Type != ldReceipt || entry->Voided || entry->Date > asAt)
                    continue;
                // A payment of the opening balance is known by its notes, which must match the
                // text exactly. A detail dated after the as-at date is placed as if on that date,
                // so it cannot fall in a period beyond the report.
                for (const Ledger_Detail_Rec* d = entry->First_Detail.get(); d; d = d->Next.get())
                    if (d->Notes.view() == QByteArrayView(paidNotes))
                        PlaceAgedAmount(aged, std::min(d->Date, asAt), d->Amount);
            }
            // The periods are tested one by one, not by their sum, so parts of 50 and -50 still
            // print a row. An opening balance paid off in every period prints none.
            if (std::any_of(std::begin(aged.Balances), std::end(aged.Balances), [](Money m) { return m != 0; })) {
                PutCustomerCell();
                // An opening balance has no document number.
                PutEmpty();
                PutString(QStringLiteral("Open. Bal."));
                PutDate(c.Opening_Balance_Date);
                putPeriods(aged);
                EndLine();
            }
        }

        for (const Ledger_Rec* entry : view) {
            if (entry->Voided || entry->Date > asAt)
                continue;
            Money open = 0;
            bool partPaid = false;
            // In these cases, continue leaves the entry without a row and goes on to the next one,
            // while break goes on to print it with the amount in open.
            switch (entry->Document_Type) {
            case ldInvoice: {
                // By number: the first invoice of the number.
                const AgedDocuments::Invoice* invoice = documents.InvoiceByNumber(entry->Reference);
                if (!invoice)
                    continue;
                open = invoice->total - invoice->paid;
                // An invoice of 100 with a discount of 5 and 95 paid has 5 open, equal to its
                // discount, and is left out as settled. With 60 paid, 40 is open, so it prints and
                // is marked as part paid.
                if (open == 0 || open == invoice->discount)
                    continue;
                partPaid = open != invoice->total;
                break;
            }
            case ldCreditNote: {
                const AgedDocuments::CreditNote* credit = documents.CreditNoteByLRN(entry->Document_ID);
                if (!credit)
                    continue;
                if (asAt < credit->applied) {
                    open = -credit->total;
                } else {
                    if (credit->balance == 0)
                        continue;
                    open = -credit->balance;
                }
                break;
            }
            case ldReceipt: {
                Money unallocated = 0;
                if (!documents.ReceiptUnallocated(entry->Document_ID, unallocated))
                    continue;
                // What it paid of the opening balance is in the row above.
                open = -(unallocated - OpeningBalancePaidBy(*entry)) - appliedLater.value(entry->Reference);
                if (open == 0)
                    continue;
                break;
            }
            default:
                continue;
            }
            QString type = LedgerKindName(entry->Document_Type);
            if (partPaid) {
                type += QLatin1Char('*');
                partPaidShown = true;
            }
            TAgedBalances aged = startedAging;
            PlaceAgedAmount(aged, entry->Date, open);
            PutCustomerCell();
            PutInteger(entry->Reference);
            PutString(type);
            PutDate(entry->Date);
            putPeriods(aged);
            EndLine();
        }

        // A customer without rows prints no totals and adds nothing to grandSum, whatever the
        // balance. The statement line uses Total_Balance from the customer's record, not a sum of
        // the rows above it.
        if (CustomerRows() > 0) {
            FinishCustomer();
            PrintSubTotals();
            PrintText(moneyStatement(system, QStringLiteral("Total for ") + c.Name.text() + QStringLiteral(" = "),
                                     c.Total_Balance),
                      rsStandardFont);
            grandSum += c.Total_Balance;
            BlankLine();
        }
    }
    PrintGrandTotals();
    PrintText(moneyStatement(system, QStringLiteral("Grand Total = "), grandSum), rsStandardFont);
    BlankLine();
    // The footnote explains the asterisk, so it prints only if at least one row carried it.
    if (partPaidShown) {
        BlankLine();
        PrintText(QStringLiteral("\"Invoice*\" indicates that this invoice has been part paid"), rsStandardFont);
    }
}

TRptOverdue::TRptOverdue(const ReportContext& context, Date asAt)
    : TReport(context, QStringLiteral("Customers - Overdue Invoices"), context.system->Country())
{
    TTollisSystem& system = System();
    BalancesAsAt balances(system, asAt);
    ReportBuild build(*this);
    AddHeader(asAtHeader(asAt), rsCentre);
    AddColumn(ckText, QStringLiteral("Customer"), 3.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckNumber, QStringLiteral("Number"), 0.6, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Invoice Date"), 1.0, NoTotals, NoWrap, Ruled)->SetDates(true);
    AddColumn(ckText, QStringLiteral("Due Date"), 0.75, NoTotals, NoWrap, Ruled)->SetDates(true);
    AddColumn(ckMoney, QStringLiteral("Balance"), 1.0, WithTotals, NoWrap, Ruled);
    PrintPageHeading();

    // Each customer's overdue invoices in record order, gathered in one pass
    // over the list with what their rows print: the rows, in customer order,
    // then read these rather than the invoices, which lie all over memory.
    struct Overdue
    {
        qint32 number;
        Date date;
        Date due;
        Money balance;
    };
    // Indexed by record number so that each invoice finds its terms without a search through the
    // list. Terms that are not found reach CalcDueDate as null.
    QHash<qint32, const Payment_Terms_Rec*> terms;
    for (const Payment_Terms_Rec* t : system.PaymentTerms())
        terms.insert(t->LRN, t);
    // Keyed by the customer's record number, each list in the order of the invoices. Only
    // customers with an overdue invoice get an entry, so the loop below passes over the others
    // without starting them.
    QHash<qint32, std::vector<Overdue>> overdue;
    // An invoice counts when it has a number, is not voided and has a balance left. The date test
    // is strict: one that falls due on the as-at date itself is not yet overdue.
    for (const Invoice_Header_Rec* invoice : system.Invoices())
        if (invoice->Reference_No != 0 && invoice->DateVoided == 0 && invoice->Balance != 0
            && CalcDueDate(invoice->Date, terms.value(invoice->Payment_Terms, nullptr)) < asAt)
            overdue[invoice->Customer].push_back(
                {invoice->Reference_No, invoice->Date, invoice->Due_Date, invoice->Balance});

    for (const TCustomer* customer : system.Customers()) {
        const Customer_Rec& c = customer->Rec;
        if (c.Tagged_For_Deletion)
            continue;
        const auto found = overdue.constFind(c.LRN);
        if (found == overdue.constEnd())
            continue;
        StartCustomer(c.Code.text(), c.Name.text());
        for (const Overdue& invoice : found.value()) {
            PutCustomerCell();
            PutInteger(invoice.number);
            PutDate(invoice.date);
            PutDate(invoice.due);
            PutMoney(true, invoice.balance);
            EndLine();
        }
        if (CustomerRows() > 0) {
            FinishCustomer();
            PrintSubTotals();
            BlankLine();
        }
    }
    PrintGrandTotals();
}

TRptLedger::TRptLedger(const ReportContext& context, const TCustomer& customer, Date from, Date to)
    : TReport(context, QStringLiteral("Ledger Report"), context.system->Country())
{
    TTollisSystem& system = System();
    ReportBuild build(*this);
    const Customer_Rec& c = customer.Rec;
    AddHeader(QStringLiteral("For ") + c.Name.text() + QStringLiteral(" from ") + HeaderDate(from)
                  + QStringLiteral(" to ") + HeaderDate(to),
              rsCentre);
    AddColumn(ckText, QStringLiteral("Date"), 0.5, NoTotals, NoWrap, Ruled)->SetDates(true);
    AddColumn(ckText, QStringLiteral("Type"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Reference No"), 0.7, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Debit"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Credit"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Balance"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Comments"), 2.0, NoTotals, NoWrap, Ruled);
    PrintPageHeading();

    // The balance carried through the whole report: it starts from the opening balance, takes in
    // the entries before the period, and then changes with each printed row.
    Money running = 0;
    QString opening = QStringLiteral("Brought forward");
    if (c.Opening_Balance_Date != 0) {
        running = c.Opening_Balance;
        // The period cannot start before the opening balance. When from is moved up to that date,
        // the first row is called "Opening Balance"; when from is later, it is "Brought forward".
        if (from < c.Opening_Balance_Date)
            from = c.Opening_Balance_Date;
        opening = c.Opening_Balance_Date < from ? QStringLiteral("Brought forward") : QStringLiteral("Opening Balance");
    }
    bool openingPrinted = false;
    // Captures by reference, so it prints running, from and opening as they are when it is called.
    // It must therefore run after the earlier entries are added up and before the first printed
    // entry is.
    const auto printOpening = [&] {
        PutDate(from);
        PutString(opening);
        PutString(QString());
        PutEmpty();
        PutEmpty();
        PutMoney(false, running);
        EndLine();
        BlankLine();
        HalfLine();
        openingPrinted = true;
    };
    // Worked out after from may have been moved up, so a customer with an opening balance can have
    // this false even when both dates came in as zero. The separate test of to against 0 below
    // then keeps a zero end date from shutting out every entry.
    const bool everything = from == 0 && to == 0;

    TCustomerLedgerView view;
    FillCustomerLedgerView(system, &view, customer, 0);
    for (const Ledger_Rec* entry : view) {
        if (entry->Voided)
            continue;
        // This choice comes before any adding up, so an entry of another type is neither printed
        // nor counted in the balance.
        switch (entry->Document_Type) {
        case ldInvoice:
        case ldCreditNote:
        case 3:
        case ldReceipt:
        case 7:
        case ldDiscount:
            break;
        default:
            continue;
        }
        // Entries before the period only change the balance brought forward. With an opening
        // balance of 100, an earlier invoice of 50 and a receipt of -30 in the period, the first
        // row shows 150, the receipt's row 120 and the closing row 120. This needs the earlier
        // entries to come first in the view: one that came after the opening row would change the
        // balance with no row to show for it.
        if (!everything && entry->Date < from) {
            running += entry->Amount;
            opening = QStringLiteral("Brought forward");
            continue;
        }
        if (!everything && to != 0 && entry->Date > to)
            continue;
        if (!openingPrinted)
            printOpening();
        running += entry->Amount;
        PutDate(entry->Date);
        PutString(LedgerKindName(entry->Document_Type));
        PutString(entry->Reference > 0 ? NumberToPicture(u"#########", entry->Reference).trimmed() : QString());
        // A positive amount is a debit and a negative one a credit, shown without its sign. A zero
        // amount leaves both cells blank, and the balance repeats.
        PutMoney(false, entry->Amount > 0 ? entry->Amount : NoAmount);
        PutMoney(false, entry->Amount < 0 ? -entry->Amount : NoAmount);
        PutMoney(false, running);
        PutString(TransactionDescriptionText(system, *entry, QStringLiteral("\r\n")));
        EndLine();
        HalfLine();
    }
    // With no entry in the period, the opening row has not been printed yet. It is printed here,
    // and the closing balance then shows the same amount.
    if (!openingPrinted)
        printOpening();
    BlankLine();
    HalfLine();
    PutDate(to);
    PutString(QStringLiteral("Closing Balance"));
    PutString(QString());
    PutEmpty();
    PutEmpty();
    PutMoney(false, running);
    EndLine();
}

} // namespace qm
