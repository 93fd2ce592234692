/*
 * Decides what the customer and ledger grids show and which actions their selections allow,
 * without touching a window. Filter functions choose the rows, text functions fill the cells and
 * hints, and compare functions order the rows from the stored values, not from the formatted
 * texts. A selection goes through two steps: a scan reduces it to a small summary, and
 * CustomerTasks or LedgerActions turns that summary into enabled actions and captions. Column and
 * filter numbers are shared between these functions, so a column or filter that moves must move in
 * each of them.
 */
#include "masterdata/customer_screen_rules.h"

#include "core/compare.h"
#include "core/day_dates.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "masterdata/hint_texts.h"
#include "store/balances.h"
#include "store/customer.h"
#include "store/db_system.h"
#include "store/document_names.h"
#include "store/document_rules.h"
#include "store/invoice_list.h"
#include "store/ledger_records.h"
#include "store/tollis_system.h"

namespace qm {

namespace {

const QStringView kCustomerMoneyMask = MoneyMask;

QString moneyText(const Company_Rec& company, Money amount)
{
    return FormatMoney(company, kCustomerMoneyMask, true, amount, true).trimmed();
}

// A date of 0 or less stands for no date and gives an empty text.
QString shortDate(Date date)
{
    return date > 0 ? JulToStr(date, u"dd/mm/yy") : QString();
}

// Puts date and amount on two lines of one cell. The sign is dropped because the column itself
// says what the amount is. Without a date the cell stays empty, whatever the amount.
QString lastDocumentText(const Company_Rec& company, Date date, Money amount)
{
    if (date <= 0)
        return QString();
    return shortDate(date) + QStringLiteral("\n") + moneyText(company, amount < 0 ? -amount : amount);
}

// Adds the balances from age `from` up to the oldest, 0 being the current one. With 100, -30, 50
// and 0, from 1 gives 20 and from 2 gives 50, so a credit in one period offsets debt in another.
Money agedSum(const Customer_Rec& c, int from)
{
    const Money balances[4] = {c.Current_Balance, c.Minus_1_Balance, c.Minus_2_Balance, c.Minus_3_Balance};
    Money sum = 0;
    for (int i = from; i < 4; ++i)
        sum += balances[i];
    return sum;
}

// Expects a column from 3 to 7. Anything else lands on the oldest balance, so the caller must pick
// out the money columns first.
Money customerMoneyColumn(const Customer_Rec& c, int column)
{
    switch (column) {
    case 3: return c.Total_Balance;
    case 4: return c.Current_Balance;
    case 5: return c.Minus_1_Balance;
    case 6: return c.Minus_2_Balance;
    default: return c.Minus_3_Balance;
    }
}

// Gives 0 for other kinds and for an invoice that is not found, so in ascending order these come
// before the entries with a due date.
Date invoiceDueDate(const TInvoices& invoices, const Ledger_Rec& entry)
{
    if (entry.Document_Type != ldInvoice)
        return 0;
    const Invoice_Header_Rec* invoice = invoices.FindByLRN(entry.Document_ID);
    return invoice ? invoice->Due_Date : 0;
}

} // namespace

// ---- Customer filters --------------------------------------------------

QStringList CustomerFilterNames()
{
    // The position in this list is the index CustomerFilterPasses works with, so the order must
    // not change on its own.
    return {QStringLiteral("All Customers"),      QStringLiteral("Current Due"),
            QStringLiteral("1+ Periods Overdue"), QStringLiteral("2+ Periods Overdue"),
            QStringLiteral("3+ Periods Overdue"), QStringLiteral("Inactive Customers"),
            QStringLiteral("Active Customers"),   QStringLiteral("Deleted Customers")};
}

// Replaces the three overdue names with texts made for the company's periods. Index 2 is one
// period back, 3 is two and 4 is three, matching the ages agedSum starts from.
QStringList CustomerFilterTexts(const Company_Rec& company)
{
    QStringList texts = CustomerFilterNames();
    texts[4] = ODPeriodDesc(company, -3);
    texts[3] = ODPeriodDesc(company, -2);
    texts[2] = ODPeriodDesc(company, -1);
    return texts;
}

// Built once for a whole pass, so that testing a customer is a set lookup instead of a search
// through the invoices.
QSet<qint32> CustomersWithRecentInvoices(const TInvoices& invoices, Date today)
{
    QSet<qint32> recent;
    // An invoice 89 days old counts and one of 90 days does not. One dated after today gives a
    // negative difference and counts as well. Those without a reference number or with a void date
    // are left out.
    for (const Invoice_Header_Rec* i : invoices)
        if (i->Reference_No != 0 && i->DateVoided == 0 && today - i->Date < 90)
            recent.insert(i->Customer);
    return recent;
}

// Deleted customers are settled first: they appear under their own filter and under no other, so
// the cases below need not test for them.
bool CustomerFilterPasses(const TCustomer& customer, int index, const QSet<qint32>& recent)
{
    const Customer_Rec& c = customer.Rec;
    if (index == DeletedCustomersFilter)
        return c.Tagged_For_Deletion;
    if (c.Tagged_For_Deletion)
        return false;
    const bool active = recent.contains(c.LRN) || c.Total_Balance == 0;
    switch (index) {
    // Cases 1 to 4 start one age later each. The sum must be above 0, so a customer in credit over
    // those ages is not listed.
    case 1: return agedSum(c, 0) > 0;
    case 2: return agedSum(c, 1) > 0;
    case 3: return agedSum(c, 2) > 0;
    case 4: return agedSum(c, 3) > 0;
    // Cases 5 and 6 are opposites, so a customer not tagged for deletion appears under exactly one
    // of them.
    case 5: return !active;
    case 6: return active;
    // Index 0 and any unknown index show the customers not tagged for deletion.
    default: return true;
    }
}

// ---- Customer selection and tasks --------------------------------------

CustomerSelectionScan ScanCustomerSelection(const QList<const TCustomer*>& customers, qint32 cashSaleLRN,
                                            const std::function<Money(const TCustomer&)>& balanceOf)
{
    // State goes from 0 for none to 1 for one and 2 for several. Balances of 0, 50 and 0 give
    // state 1 with remembered 0, then state 2 with remembered -1 and deletable off, and the third
    // customer ends the loop.
    CustomerSelectionScan scan;
    for (int i = 0; i < customers.size(); ++i) {
        const TCustomer* customer = customers[i];
        // Null entries are skipped but still take up an index, so `remembered` is a position in
        // the list passed in, not a count of customers.
        if (!customer)
            continue;
        if (balanceOf(*customer) != 0)
            scan.deletable = false;
        if (customer->Rec.LRN == cashSaleLRN) {
            scan.deletable = false;
            scan.cashSale = true;
        }
        if (scan.state == 0) {
            scan.state = 1;
            scan.remembered = i;
        } else if (scan.state == 1) {
            scan.state = 2;
            scan.remembered = -1;
        } else if (!scan.deletable) {
            // With several selected and deletion ruled out, state and deletable can no longer
            // change. This spares further calls of balanceOf on a long selection.
            break;
        }
    }
    return scan;
}

// Words the caption alone; whether the action is enabled is decided in CustomerTasks. For a single
// customer that is the cash sale customer, that reason is named even if its balance is not zero as
// well.
QString DeleteCustomerCaption(const CustomerSelectionScan& scan)
{
    if (scan.deletable)
        return QStringLiteral("Delete customer(s)");
    if (scan.state == 1)
        return scan.cashSale ? QStringLiteral("Cannot delete customer(s) (cash sales)")
                             : QStringLiteral("Cannot delete customer(s) (balance is not zero)");
    return scan.cashSale ? QStringLiteral("Cannot delete customer(s) (some have non-zero balances or are cash sales)")
                         : QStringLiteral("Cannot delete customer(s) (some have non-zero balances)");
}

CustomerTaskStates CustomerTasks(int filterIndex, const CustomerSelectionScan& scan, const TCustomer* selected,
                                 qint32 cashSaleLRN, bool firstRowHasCustomer)
{
    CustomerTaskStates t;
    t.deleteCaption = DeleteCustomerCaption(scan);
    // Under the deleted filter the normal tasks do not apply, so they keep their default states.
    // Undelete depends on the list having a customer in its first row, not on the selection.
    if (filterIndex == DeletedCustomersFilter) {
        t.deletedFilter = true;
        t.undeleteVisible = true;
        t.undeleteEnabled = firstRowHasCustomer;
        t.maintainVisible = false;
        return t;
    }
    // The state is tested too, as an empty selection has nothing that would rule out deletion.
    t.deleteCustomer = scan.state != 0 && scan.deletable;
    // Tests the pointer as well as the state, which is what allows `selected` to be read in the
    // lines below.
    const bool one = scan.state == 1 && selected;
    const bool cash = one && selected->Rec.LRN == cashSaleLRN;
    // The cash sale customer keeps the ledger report, the documents and adding an invoice.
    // Editing, notes, e-mail and other documents need an ordinary customer.
    const bool ordinary = one && !cash;
    t.editCustomer = ordinary;
    t.attachNotes = ordinary;
    t.email = ordinary;
    // These two also work for several customers, and a cash sale customer among them does not
    // switch them off.
    t.envelopeLabelsLetter = ordinary || scan.state == 2;
    t.statements = ordinary || scan.state == 2;
    t.ledgerReport = one;
    t.documents = one;
    t.addInvoice = one;
    t.addOtherDocuments = ordinary;
    // The caption is replaced just when a note exists; otherwise the default one stays.
    if (one && !selected->Rec.Notes.isEmpty())
        t.attachNotesCaption = QStringLiteral("Edit the note attached to this customer");
    return t;
}

CustomerQuestion DeleteCustomersQuestion(int count)
{
    if (count == 1)
        return {QStringLiteral("Delete Customer?"), QStringLiteral("Do you want to delete this customer?"),
                QStringLiteral("Delete Customer")};
    return {QStringLiteral("Delete %1 Customers?").arg(count), QStringLiteral("Do you want to delete these customers?"),
            QStringLiteral("Delete Customers")};
}

// ---- Ledger ------------------------------------------------------------

bool LedgerRowPasses(const Ledger_Rec& entry, const LedgerShowOptions& show)
{
    return (show.letters || entry.Document_Type != ldLetter) && (show.quotes || entry.Document_Type != ldQuote) &&
           (show.statements || entry.Document_Type != ldStatement) && (show.voided || !entry.Voided);
}

// These kinds are deleted outright, while LedgerEntryVoidable names those that are voided instead.
// No kind is in both lists, and an adjustment or discount is in neither.
bool LedgerKindDeletable(int kind)
{
    return kind == ldQuote || kind == ldLetter || kind == ldStatement;
}

bool LedgerEntryVoidable(const Ledger_Rec& entry)
{
    const int kind = entry.Document_Type;
    return (kind == ldInvoice || kind == ldCreditNote || kind == ldReceipt) && !entry.Voided;
}

// One entry can be voided or deleted; several can be deleted together but not voided. A quote
// followed by an invoice ends in state 2 with neither allowed.
LedgerSelectionScan ScanLedgerSelection(const QList<const Ledger_Rec*>& entries)
{
    LedgerSelectionScan scan;
    for (int i = 0; i < entries.size(); ++i) {
        const Ledger_Rec* entry = entries[i];
        // Entries of kind 5 are passed over like null ones, so selecting them alone leaves state
        // 0.
        if (!entry || entry->Document_Type == 5)
            continue;
        if (scan.state == 0) {
            scan.state = 1;
            scan.remembered = i;
            scan.current = entry;
            scan.voidable = LedgerEntryVoidable(*entry);
            scan.deletable = LedgerKindDeletable(entry->Document_Type);
        } else {
            // The second entry turns the summary into one for several: what described the single
            // entry is cleared, so LedgerActions cannot act on the first of them.
            if (scan.state == 1) {
                scan.state = 2;
                scan.remembered = -1;
                scan.current = nullptr;
                scan.voidable = false;
            }
            scan.deletable = scan.deletable && LedgerKindDeletable(entry->Document_Type);
            // One entry that cannot be deleted settles it for the whole selection, and state 2 is
            // already set by then.
            if (!scan.deletable)
                break;
        }
    }
    return scan;
}

// Voiding is handled first and returns, since the same delete action then means void. Other
// selections fall through to plain deletion.
LedgerActionStates LedgerActions(const LedgerSelectionScan& scan, bool hasNote)
{
    LedgerActionStates a;
    if (scan.state == 0)
        return a;
    a.output = true;
    if (scan.voidable && scan.current) {
        QString what;
        switch (scan.current->Document_Type) {
        case ldInvoice: what = QStringLiteral("invoice"); break;
        case ldCreditNote: what = QStringLiteral("credit note"); break;
        // Receipt can be the default because LedgerEntryVoidable admits just three kinds. A fourth
        // one added there needs its own case here, or it would be called a receipt.
        default: what = QStringLiteral("receipt"); break;
        }
        a.voids = true;
        a.deleteDocument = true;
        a.deleteCaption = QStringLiteral("Void this ") + what;
        a.attachNotes = true;
        a.attachNotesCaption = (hasNote ? QStringLiteral("Edit the note attached to this ")
                                        : QStringLiteral("Attach a note to this ")) + what;
        return a;
    }
    // A single quote can carry a note although it is deleted and not voided, so the caption is set
    // here and the delete action below.
    if (scan.state == 1 && scan.current && scan.current->Document_Type == ldQuote) {
        a.attachNotes = true;
        a.attachNotesCaption = hasNote ? QStringLiteral("Edit the note attached to this quote")
                                       : QStringLiteral("Attach a note to this quote");
    }
    a.deleteDocument = scan.deletable;
    a.deleteCaption = QStringLiteral("Delete document(s)");
    return a;
}

// ---- Rows, hints and order ---------------------------------------------

QString CustomerColumnHeader(int column)
{
    // A list shorter than CustomerColumnCount still compiles and leaves null entries at the end,
    // so the two must grow together. A column outside the range gives an empty text.
    static const char* const headers[CustomerColumnCount] = {"Code",     "Customer Details", "Contact Details",
                                                             "Total Owing", "Current ",      "30 Days ",
                                                             "60 Days ", "90+ Days ",        "Last Invoice",
                                                             "Last Receipt"};
    return column >= 0 && column < CustomerColumnCount ? QLatin1String(headers[column]) : QString();
}

QString LedgerColumnHeader(int column)
{
    static const char* const headers[LedgerColumnCount] = {" Date ",    " Type ",   " Reference No", " Debit ",
                                                           " Credit ", " Balance ", " Due Date",     " Comments"};
    return column >= 0 && column < LedgerColumnCount ? QLatin1String(headers[column]) : QString();
}

// The texts stand in column order, 0 to 9, and are found by position. CompareCustomerColumn uses
// the same numbers.
QStringList CustomerRowTexts(const Company_Rec& company, const TCustomer& customer)
{
    const Customer_Rec& c = customer.Rec;
    QString address;
    QString contact;
    CustomerAddressHint(&customer, address);
    CustomerContactHint(&customer, contact);
    return {c.Code.text() + QLatin1Char(' '),
            address,
            contact,
            moneyText(company, c.Total_Balance),
            moneyText(company, c.Current_Balance),
            moneyText(company, c.Minus_1_Balance),
            moneyText(company, c.Minus_2_Balance),
            moneyText(company, c.Minus_3_Balance),
            lastDocumentText(company, c.Last_Invoice_Date, c.Last_Invoice_Amount),
            lastDocumentText(company, c.Last_Receipt_Date, c.Last_Receipt_Amount)};
}

QString LedgerCellText(const TTollisSystem& system, const Ledger_Rec& entry, int column)
{
    // The amount of a quote is not shown as debit or credit.
    const bool quote = entry.Document_Type == ldQuote;
    switch (column) {
    case 0: return shortDate(entry.Date);
    case 1: return LedgerKindName(entry.Document_Type);
    case 2: return entry.Reference > 0 ? QString::number(entry.Reference) : QString();
    // The sign picks the column: a positive amount is a debit, a negative one a credit shown
    // without its minus. -5000 appears as 50.00 under column 4, and 0 leaves both empty.
    case 3: return !quote && entry.Amount > 0 ? moneyText(system.Company(), entry.Amount) : QString();
    case 4: return !quote && entry.Amount < 0 ? moneyText(system.Company(), -entry.Amount) : QString();
    case 5: return moneyText(system.Company(), entry.Running_Balance);
    case 6:
    case 7: {
        QString dueDate, information, description;
        // One call fills three texts, and each column takes the one it needs, so reading both
        // cells of a row works them out twice.
        TransactionDescription(system, entry, QStringLiteral(" "), dueDate, information, description);
        return column == 6 ? dueDate : description;
    }
    default: return QString();
    }
}

int LedgerRowLines(const TTollisSystem& system, const Ledger_Rec& entry)
{
    // Only the description breaks lines; unless the entry is void, it breaks
    // them where the entry's notes do.
    if (entry.Voided)
        return int(LedgerCellText(system, entry, 7).count(u'\n')) + 1;
    return int(entry.Notes.view().count('\n')) + 1;
}

// Gives the two texts a money column should have room for: the amount as the grid formats it when
// negative, and a plain form with minus sign, currency symbol and thousands separators.
QStringList CustomerAmountWidthTexts(const Company_Rec& company, Money magnitude)
{
    if (magnitude < 0)
        magnitude = -magnitude;
    QString whole = QString::number(magnitude / 100);
    // Inserts from the right, so earlier positions stay valid. 1234505 has the whole part "12345":
    // a comma at 2 gives "12,345", then -1 ends the loop. Three digits or fewer get none.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    // Padded to two digits, so 5 cents read "05".
    const QString cents = QStringLiteral("%1").arg(int(magnitude % 100), 2, 10, QLatin1Char('0'));
    return {moneyText(company, -magnitude),
            QStringLiteral("-") + CurrencySymbol(company) + whole + QLatin1Char('.') + cents};
}

bool CustomerHasNote(const TCustomer& customer)
{
    return !customer.Rec.Notes.isEmpty();
}

// The entry's own note is looked at first; the document information is fetched just when that is
// empty.
bool LedgerEntryHasNote(const TTollisSystem& system, const Ledger_Rec& entry)
{
    if (!entry.Notes.isEmpty())
        return true;
    QString information;
    DocumentInformation(system, entry, information);
    return !information.isEmpty();
}

QString CustomerCellHint(const TCustomer& customer, int column)
{
    const Customer_Rec& c = customer.Rec;
    if (column == 0) {
        QString notes = FromWin1252(c.Notes);
        // The hint is shown as HTML, so a "<" in a note must be escaped or it would be taken for a
        // tag.
        EscapeHTMLSymbols(notes);
        return notes;
    }
    if (column != 2)
        return QString();
    QString hint;
    bool added = false;
    // The loop works on trimmed copies, so escaping leaves the record as it is, and a field of
    // blanks counts as empty.
    for (QString value : {c.Email_Address.text().trimmed(), c.Web_Site_Address.text().trimmed()}) {
        if (value.isEmpty())
            continue;
        EscapeHTMLSymbols(value);
        AddHintLine(hint, value, QString());
        added = true;
    }
    // The line about following a link makes sense only beside an address or website. With neither,
    // the hint stays empty.
    if (added)
        AddHintLine(hint, BoldText(QStringLiteral("Shift + click to follow link")), QString());
    return hint;
}

QString LedgerCellHint(const TTollisSystem& system, const Ledger_Rec& entry, int column)
{
    QString hint;
    if (column == 0) {
        DocumentInformation(system, entry, hint);
        EscapeHTMLSymbols(hint);
        return hint;
    }
    // Follows the chain of detail lines from the first to the last; an entry without any gives an
    // empty hint. Each line ends in a break, the last one too.
    for (const Ledger_Detail_Rec* d = entry.First_Detail.get(); d; d = d->Next.get()) {
        // A detail line without an amount shows its notes alone.
        if (d->Amount != 0)
            hint += moneyText(system.Company(), d->Amount) + QLatin1Char(' ');
        QString notes = FromWin1252(d->Notes);
        EscapeHTMLSymbols(notes);
        hint += notes + QStringLiteral("\n\r");
    }
    return hint;
}

// Money and dates are compared as numbers, since as text "9.00" would come after "10.00". Equal
// values fall back to the code, which keeps the order definite as long as codes are unique.
int CompareCustomerColumn(const TCustomer& a, const TCustomer& b, int column)
{
    const Customer_Rec& x = a.Rec;
    const Customer_Rec& y = b.Rec;
    int result = 0;
    switch (column) {
    // Leaves the result at 0, so the code comparison at the end decides.
    case 0: break;
    case 1: result = CompareShortStr(x.Name.bytes(), y.Name.bytes()); break;
    case 2:
        result = CompareStr(SurnameFirstName(x.Contact_First_Name.text(), x.Contact_Surname.text()),
                            SurnameFirstName(y.Contact_First_Name.text(), y.Contact_Surname.text()));
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: result = CompareInt64(customerMoneyColumn(x, column), customerMoneyColumn(y, column)); break;
    case 8: result = CompareInt(x.Last_Invoice_Date, y.Last_Invoice_Date); break;
    case 9: result = CompareInt(x.Last_Receipt_Date, y.Last_Receipt_Date); break;
    default: break;
    }
    return result != 0 ? result : CompareShortStr(x.Code.bytes(), y.Code.bytes());
}

int CompareLedgerColumn(const TInvoices& invoices, const Ledger_Rec& a, const Ledger_Rec& b, int column)
{
    int result = 0;
    switch (column) {
    case 1:
        result = CompareStr(LedgerKindName(a.Document_Type), LedgerKindName(b.Document_Type));
        break;
    case 2: result = CompareInt(a.Reference, b.Reference); break;
    // Credits count as 0 here and debits count as 0 in column 4, so the rows whose amount belongs
    // to the other column tie and are ordered by reference.
    case 3: result = CompareInt64(std::max<Money>(a.Amount, 0), std::max<Money>(b.Amount, 0)); break;
    case 4: result = CompareInt64(std::min<Money>(a.Amount, 0), std::min<Money>(b.Amount, 0)); break;
    case 6: result = CompareInt(invoiceDueDate(invoices, a), invoiceDueDate(invoices, b)); break;
    case 7: result = CompareStr(QByteArrayView(a.Notes), QByteArrayView(b.Notes)); break;
    // Covers the date and the running balance columns: by date, then by LRN for entries of the
    // same day.
    default:
        result = CompareInt(a.Date, b.Date);
        if (result == 0)
            result = CompareInt(a.LRN, b.LRN);
        break;
    }
    return result != 0 ? result : CompareInt(a.Reference, b.Reference);
}

// The four kinds listed are those LedgerActions offers a note for. A kind added there needs a
// number here too, or it gets 0.
int LedgerNoteHelpContext(int kind)
{
    switch (kind) {
    case ldQuote: return 11;
    case ldInvoice: return 13;
    case ldCreditNote: return 9;
    case ldReceipt: return 12;
    default: return 0;
    }
}

} // namespace qm
