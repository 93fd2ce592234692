/*
 * Defines how each kind of document list shows, filters, colours and sorts its records, and
 * deletes draft invoices and quotes. Records travel as untyped pointers, and the traits object for
 * a kind casts them back, so it may only be given records of that kind's collection. A shared
 * template answers most questions from a table of columns, whose number functions serve both
 * display and sorting; a list overrides what the table cannot express. Single comparisons and the
 * bulk sort take separate routes that must agree on the order, because a list sorted by one is
 * searched with the other.
 */
#include "sales/document_list_rules.h"

#include "core/compare.h"
#include "core/money.h"
#include "core/text_codec.h"
#include "store/credit_note_list.h"
#include "store/customer_list.h"
#include "store/document_names.h"
#include "store/document_rules.h"
#include "store/invoice_list.h"
#include "store/ledger_list.h"
#include "store/payment_methods.h"
#include "store/quote_list.h"
#include "store/receipt_list.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

#include <QByteArray>

#include <algorithm>
#include <span>
#include <unordered_map>
#include <utility>

namespace qm {

// Keeps pointers into the collection, not copies, so a customer edited in place stays current,
// while an added or deleted one calls for a new build. If two customers had the same number, the
// later one would be found.
void CustomerIndex::Build(const TCustomers& customers)
{
    byLrn_.clear();
    byLrn_.reserve(customers.Count());
    for (const TCustomer* c : customers)
        byLrn_.insert(c->Rec.LRN, c);
    built_ = true;
}

QColor ListAlertColour()
{
    return QColor(Qt::red);
}

QColor ListTodayColour()
{
    return QColor(0, 128, 0);
}

QString ListDateText(Date date)
{
    // The space at the end belongs to the first column only; text() writes due and validity dates
    // without it.
    return JulToStr(date, u"dd/mm/yy") + QLatin1Char(' ');
}

// The plural is a plain "s", which suits all four nouns: credit notes with both flags set give
// "Credit Notes".
QString ListNounText(DocumentListKind kind, bool capitalise, bool plural)
{
    QString noun;
    switch (kind) {
    case DocumentListKind::Invoices:
        noun = capitalise ? QStringLiteral("Invoice") : QStringLiteral("invoice");
        break;
    case DocumentListKind::Quotes:
        noun = capitalise ? QStringLiteral("Quote") : QStringLiteral("quote");
        break;
    case DocumentListKind::CreditNotes:
        noun = capitalise ? QStringLiteral("Credit Note") : QStringLiteral("credit note");
        break;
    case DocumentListKind::Receipts:
        noun = capitalise ? QStringLiteral("Receipt") : QStringLiteral("receipt");
        break;
    }
    if (plural) noun += QLatin1Char('s');
    return noun;
}

QString FilterKeyOf(DocumentListKind kind)
{
    switch (kind) {
    case DocumentListKind::Invoices:
        return QStringLiteral("InvoiceFilter");
    case DocumentListKind::CreditNotes:
        return QStringLiteral("CreditNoteFilter");
    case DocumentListKind::Receipts:
        return QStringLiteral("ReceiptFilter");
    case DocumentListKind::Quotes:
        break;
    }
    // Quotes have no key because they have no filter to remember: their passes() ignores the
    // index.
    return QString();
}

QString ListMoneyText(const Company_Rec& company, Money amount)
{
    return FormatMoney(company, MoneyMask, true, amount, true);
}

// Gives a total order: the column first, then the date, then the record number. Two invoices of
// the same amount and day with record numbers 7 and 9 compare as 7 with 9. The result is 0 only
// for the same record or equal record numbers, and the proxy's binary search depends on that.
int DocumentListTraits::compare(const DocumentListContext& context, const void* a, const void* b, int column) const
{
    if (a == b) return 0;
    int result = compareColumn(context, a, b, column);
    // Column 0 is the date itself, so comparing it a second time could not break the tie.
    if (result == 0 && column != 0) result = CompareInt(date(a), date(b));
    if (result == 0) result = CompareInt(lrn(a), lrn(b));
    return result;
}

namespace {

QString moneyText(const DocumentListContext& context, Money amount)
{
    return ListMoneyText(context.system->Company(), amount);
}

QString numberText(qint32 number)
{
    return NumberToPicture(u"#########", number).trimmed();
}

// Null stands for a customer no longer found as well as for a context without an index; callers
// show and sort both as empty text.
const TCustomer* customerOf(const DocumentListContext& context, qint32 lrn)
{
    return context.customers ? context.customers->Find(lrn) : nullptr;
}

// What every list shares: the record's common fields and the first three
// columns (date, customer code, customer name).
template <class Rec>
class ListTraitsOf : public DocumentListTraits
{
  public:
    qint32 lrn(const void* r) const override { return rec(r).LRN; }
    qint32 customer(const void* r) const override { return rec(r).Customer; }
    Date date(const void* r) const override { return rec(r).Date; }
    QByteArrayView information(const void* r) const override { return rec(r).Information.view(); }

  protected:
    // The cast is unchecked: a record of another type would be read with the wrong layout.
    static const Rec& rec(const void* r) { return *static_cast<const Rec*>(r); }

    using NumberOf = qint64 (*)(const Rec&);
    // How a column shows what it holds.
    enum class Shown { ListDate, CustomerCode, CustomerName, Number, RefNo, Money, DayDate, Own };
    // A column of the list: its caption and width, how it is shown, and the
    // number it holds (null for a column of texts), by which it sorts.
    struct Column
    {
        const char* header;
        int width;
        Shown shown;
        NumberOf number;
    };
    // The list's columns after the three every list starts with (date,
    // customer code and name).
    virtual std::span<const Column> ownColumns() const = 0;
    // Column 3 is the list's own first entry, so its table is read from index 0. The number is not
    // checked here: text() and numberOf() check it first, and callers of header() and
    // columnWidth() have to keep within columnCount().
    const Column& column(int c) const
    {
        static const Column first[] = {
            {"Date", 90, Shown::ListDate, dateOf},
            {"Code", 80, Shown::CustomerCode, nullptr},
            {"Name", 200, Shown::CustomerName, nullptr},
        };
        return c < 3 ? first[c] : ownColumns()[c - 3];
    }
    // The text of a column the list shows in a way of its own.
    virtual QString ownText(const Rec& /*r*/, int /*column*/) const { return QString(); }

    static qint64 dateOf(const Rec& r) { return r.Date; }

  public:
    int columnCount() const override { return 3 + int(ownColumns().size()); }
    QString header(int c) const override { return QLatin1String(column(c).header); }
    int columnWidth(int c) const override { return column(c).width; }
    bool rightAligned(int c) const override { return column(c).shown == Shown::Money; }
    QString text(const DocumentListContext& context, const void* r, int column) const override
    {
        if (column < 0 || column >= columnCount()) return QString();
        const Column& c = this->column(column);
        const Rec& h = rec(r);
        switch (c.shown) {
        case Shown::ListDate:
            return ListDateText(h.Date);
        case Shown::CustomerCode:
            if (const TCustomer* customer = customerOf(context, h.Customer)) return customer->Rec.Code.text();
            return QStringLiteral("");
        case Shown::CustomerName:
            if (const TCustomer* customer = customerOf(context, h.Customer)) return customer->Rec.Name.text();
            return QStringLiteral("");
        case Shown::Number:
            return numberText(qint32(c.number(h)));
        case Shown::RefNo:
            // A document without a number yet shows the text for reference 0 instead of a bare
            // zero.
            return c.number(h) != 0 ? numberText(qint32(c.number(h))) : RefNoText(0);
        case Shown::Money:
            // Calls the virtual amount() and not the column's number function, so that a list
            // which adjusts a balance shows the adjusted figure.
            return moneyText(context, this->amount(context, r, column));
        case Shown::DayDate:
            return JulToStr(Date(c.number(h)), u"dd/mm/yy");
        case Shown::Own:
            // Leaves the switch for ownText(), where the list words the column itself.
            break;
        }
        return ownText(h, column);
    }

  public:
    // A column holding a number (the date, numbers, amounts, due dates)
    // compares, and sorts, by that number; code and name by the customer, a
    // missing customer as empty code and name; any other column by what the
    // list says of it (compareText).
    int compareColumn(const DocumentListContext& context, const void* a, const void* b, int column) const override
    {
        // A number function takes precedence over any text the column shows, so a column worded by
        // ownText() can still sort by a number.
        if (const NumberOf number = numberOf(column)) return CompareInt64(number(rec(a)), number(rec(b)));
        if (column != 1 && column != 2) return compareText(a, b, column);
        const TCustomer* ca = customerOf(context, rec(a).Customer);
        const TCustomer* cb = customerOf(context, rec(b).Customer);
        // Covers the same customer on both sides as well as two missing ones.
        if (ca == cb) return 0;
        // These are views into the customer records, which spares a string copy in every
        // comparison of a sort.
        const QByteArrayView ka = ca ? (column == 1 ? ca->Rec.Code.view() : ca->Rec.Name.view()) : QByteArrayView();
        const QByteArrayView kb = cb ? (column == 1 ? cb->Rec.Code.view() : cb->Rec.Name.view()) : QByteArrayView();
        return CompareShortStr(ka, kb);
    }
    // One customer compares equal to itself in code and name.
    SortKeyKind sortKeyKind(int column) const override
    {
        // Tells SortDocumentRows how far it may trust sortKey(): a number key orders the rows by
        // itself, a group key only says which rows compare equal, and without a key the rows are
        // compared pair by pair.
        if (numberOf(column)) return skNumber;
        return column == 1 || column == 2 ? skGroup : skNone;
    }
    qint64 sortKey(const DocumentListContext&, const void* r, int column) const override
    {
        const NumberOf number = numberOf(column);
        // For code and name the key is the customer's number, which says nothing about
        // alphabetical order; the bulk sort turns it into a rank.
        return number ? number(rec(r)) : qint64(rec(r).Customer);
    }
    // A column of money shows the number it holds.
    Money amount(const DocumentListContext&, const void* r, int column) const override
    {
        // Dates and document numbers have number functions too, so the money check comes first;
        // without it a reference number would be returned as an amount.
        const NumberOf number = moneyColumn(column) ? numberOf(column) : NumberOf(nullptr);
        return number ? Money(number(rec(r))) : 0;
    }

  protected:
    // The number a column holds; null for the columns of texts.
    NumberOf numberOf(int column) const
    {
        // A column out of range gives null here and so compares as equal, which leaves the order
        // to date and record number.
        return column >= 0 && column < columnCount() ? this->column(column).number : NumberOf(nullptr);
    }
    // Three-way compare of a column of texts other than code and name.
    virtual int compareText(const void* /*a*/, const void* /*b*/, int /*column*/) const { return 0; }

    // A document dated on the history start itself still counts as recent.
    static bool recent(const Rec& r, Date historyStart) { return r.Date >= historyStart; }
};

// Its own columns run from 3 to 7, with the status last. The 7 in compareText() and textColour()
// is the status's place in the table below and has to follow if a column is added or moved.
class InvoiceListTraits : public ListTraitsOf<Invoice_Header_Rec>
{
  public:
    DocumentListKind kind() const override { return DocumentListKind::Invoices; }
    int count(const TTollisSystem& s) const override { return s.Invoices().Count(); }
    void* at(const TTollisSystem& s, int i) const override { return s.Invoices().At(i); }
    bool voided(const void* r) const override { return rec(r).DateVoided != 0; }

    QStringList filterNames() const override
    {
        QStringList names;
        // The names are in the order of the filter numbers, so a name's position is the index
        // passes() expects.
        for (int i = 0; i < DocumentFilterCount; ++i)
            names << DocumentFilterName(i) + QStringLiteral(" Invoices");
        return names;
    }
    bool passes(const void* r, int filter, Date historyStart) const override
    {
        const Invoice_Header_Rec& h = rec(r);
        // An index out of range, for instance a stored one that no longer fits, is treated as the
        // filter for all invoices.
        if (filter < 0 || filter >= DocumentFilterCount) filter = dfAll;
        if (!InvoicePassesFilter(h, filter)) return false;
        // Drafts are listed whatever their date: they are still work to do.
        return filter == dfDraft || recent(h, historyStart);
    }

  protected:
    std::span<const Column> ownColumns() const override
    {
        using R = Invoice_Header_Rec;
        // The table is static, so the span returned stays valid after the call. The functions
        // capture nothing, which lets them be stored as plain function pointers.
        static const Column table[] = {
            {"Invoice No", 115, Shown::RefNo, [](const R& r) { return qint64(r.Reference_No); }},
            {"Amount", 120, Shown::Money, [](const R& r) { return qint64(r.Invoice_Total); }},
            {"Balance", 120, Shown::Money, [](const R& r) { return qint64(r.Balance); }},
            {"Due Date", 90, Shown::DayDate, [](const R& r) { return qint64(r.Due_Date); }},
            {"Status", 70, Shown::Own, nullptr},
        };
        return table;
    }
    // The column is not asked for, since the status is the only one marked Own.
    QString ownText(const Invoice_Header_Rec& h, int) const override { return InvoiceStatusText(&h); }
    int compareText(const void* a, const void* b, int column) const override
    {
        // Sorts by the words shown, so the order of the statuses is alphabetical and not by
        // progress.
        return column == 7 ? CompareStr(InvoiceStatusText(&rec(a)), InvoiceStatusText(&rec(b))) : 0;
    }

  public:
    QColor textColour(const DocumentListContext&, const void* r, int column) const override
    {
        return column == 7 && rec(r).DateVoided != 0 ? ListAlertColour() : QColor();
    }
};

class QuoteListTraits : public ListTraitsOf<Quote_Header_Rec>
{
  public:
    DocumentListKind kind() const override { return DocumentListKind::Quotes; }
    int count(const TTollisSystem& s) const override { return s.Quotes().Count(); }
    void* at(const TTollisSystem& s, int i) const override { return s.Quotes().At(i); }
    // The filter index plays no part: every quote from the history start on is shown.
    bool passes(const void* r, int, Date historyStart) const override { return recent(rec(r), historyStart); }

  protected:
    std::span<const Column> ownColumns() const override
    {
        using R = Quote_Header_Rec;
        static const Column table[] = {
            {"Quote No", 115, Shown::RefNo, [](const R& r) { return qint64(r.Reference_No); }},
            {"Amount", 120, Shown::Money, [](const R& r) { return qint64(r.Quote_Total); }},
            {"Valid To", 90, Shown::DayDate, [](const R& r) { return qint64(r.Valid_Until); }},
        };
        return table;
    }

  public:
    QColor textColour(const DocumentListContext& context, const void* r, int column) const override
    {
        // Column 5 is the validity date. If today is the 10th, a quote valid to the 9th is red,
        // one valid to the 10th green and one valid to the 11th keeps the normal colour.
        if (column != 5) return {};
        const Date validUntil = rec(r).Valid_Until;
        if (validUntil < context.today) return ListAlertColour();
        if (validUntil == context.today) return ListTodayColour();
        return {};
    }
};

// Credit notes and receipts: "All" and "Voided" only.
template <class Rec>
class TwoFilterTraits : public ListTraitsOf<Rec>
{
  public:
    bool voided(const void* r) const override { return this->rec(r).DateVoided != 0; }
    QStringList filterNames() const override
    {
        const QString noun = QLatin1Char(' ') + ListNounText(this->kind(), true, true);
        // The order matters: passes() takes index 1 to mean voided.
        return {DocumentFilterName(dfAll) + noun, DocumentFilterName(dfVoided) + noun};
    }
    bool passes(const void* r, int filter, Date historyStart) const override
    {
        const bool isVoided = this->rec(r).DateVoided != 0;
        // Index 1 keeps just the voided records, and any other index just those not voided. The
        // list of all therefore leaves voided documents out, and no record appears under both
        // filters.
        if ((filter == 1) != isVoided) return false;
        return this->recent(this->rec(r), historyStart);
    }
};

// Its own columns run from 3 to 6; the 6 in textColour() is the status's place in the table.
class CreditNoteListTraits : public TwoFilterTraits<Credit_Note_Header_Rec>
{
  public:
    DocumentListKind kind() const override { return DocumentListKind::CreditNotes; }
    int count(const TTollisSystem& s) const override { return s.CreditNotes().Count(); }
    void* at(const TTollisSystem& s, int i) const override { return s.CreditNotes().At(i); }

  protected:
    // The status sorts by the printed mark.
    std::span<const Column> ownColumns() const override
    {
        using R = Credit_Note_Header_Rec;
        // Since the status has a number function, a voided note is placed by its printed mark and
        // not by the word it shows.
        static const Column table[] = {
            {"Credit Note No", 115, Shown::Number, [](const R& r) { return qint64(r.Reference_No); }},
            {"Amount", 120, Shown::Money, [](const R& r) { return qint64(r.Credit_Note_Total); }},
            {"Balance", 120, Shown::Money, [](const R& r) { return qint64(r.Balance); }},
            {"Status", 70, Shown::Own, [](const R& r) { return qint64(r.Printed & 0x7F); }},
        };
        return table;
    }
    QString ownText(const Credit_Note_Header_Rec& c, int) const override
    {
        // Voided outranks printed, so a note that is both reads VOID; one that is neither shows
        // nothing.
        return c.DateVoided != 0 ? QStringLiteral("VOID") : c.Printed ? QStringLiteral("Printed") : QString();
    }

  public:
    QColor textColour(const DocumentListContext&, const void* r, int column) const override
    {
        return column == 6 && rec(r).DateVoided != 0 ? ListAlertColour() : QColor();
    }
};

// Its own columns run from 3 to 7. Column 5, the unallocated balance, is overridden in amount(),
// compareColumn() and sortKey() together, so that the figure shown is also the figure sorted by.
class ReceiptListTraits : public TwoFilterTraits<Receipt_Header_Rec>
{
  public:
    DocumentListKind kind() const override { return DocumentListKind::Receipts; }
    int count(const TTollisSystem& s) const override { return s.Receipts().Count(); }
    void* at(const TTollisSystem& s, int i) const override { return s.Receipts().At(i); }

  protected:
    // The method of payment sorts by its number.
    std::span<const Column> ownColumns() const override
    {
        using R = Receipt_Header_Rec;
        // The payment method is worded by ownText() but has a number function, so it sorts by
        // number; the status has none and goes through compareText().
        static const Column table[] = {
            {"Receipt No", 115, Shown::Number, [](const R& r) { return qint64(r.Reference_No); }},
            {"Amount Received", 120, Shown::Money, [](const R& r) { return qint64(r.Total_Amount_Received); }},
            {"Unallocated Balance", 120, Shown::Money, [](const R& r) { return qint64(r.Unallocated_Balance); }},
            {"Paid By", 115, Shown::Own, [](const R& r) { return qint64(r.Payment_Method); }},
            {"Status", 70, Shown::Own, nullptr},
        };
        return table;
    }
    QString ownText(const Receipt_Header_Rec& h, int column) const override
    {
        // Two columns are marked Own here, so the number decides: 6 is the payment method,
        // otherwise it is the status.
        return column == 6 ? PaymentMethodName(h.Payment_Method) : statusText(h);
    }
    int compareText(const void* a, const void* b, int column) const override
    {
        return column == 7 ? CompareStr(statusText(rec(a)), statusText(rec(b))) : 0;
    }

  public:
    // What a receipt paid of the opening balance stays in its unallocated
    // balance, but it is not unallocated: the column leaves it out.
    Money amount(const DocumentListContext& context, const void* r, int column) const override
    {
        if (column != 5) return ListTraitsOf::amount(context, r, column);
        const Receipt_Header_Rec& h = rec(r);
        // A receipt with no entry paid nothing of an opening balance. With 500 in the record and
        // 200 paid of the opening balance, the column shows 300.
        const Money paid = context.openingPaid ? context.openingPaid->value(h.LRN, 0) : 0;
        // The subtraction is done in the wider type and then limited to the range of Money, so
        // extreme values cannot wrap round.
        return ClampMoney(WideMoney(h.Unallocated_Balance) - paid);
    }
    int compareColumn(const DocumentListContext& context, const void* a, const void* b, int column) const override
    {
        // The table's function would give the unadjusted balance: the receipt showing 300 would
        // then sort as 500, after one showing 400.
        if (column == 5) return CompareInt64(amount(context, a, column), amount(context, b, column));
        return ListTraitsOf::compareColumn(context, a, b, column);
    }
    qint64 sortKey(const DocumentListContext& context, const void* r, int column) const override
    {
        // The bulk sort reads this key instead of calling compareColumn(), so it needs the same
        // adjusted amount.
        return column == 5 ? amount(context, r, column) : ListTraitsOf::sortKey(context, r, column);
    }

  public:
    QColor textColour(const DocumentListContext&, const void* r, int column) const override
    {
        return column == 7 && rec(r).DateVoided != 0 ? ListAlertColour() : QColor();
    }

  private:
    static QString statusText(const Receipt_Header_Rec& h)
    {
        // Voided is tested first, so a receipt that was printed and later voided reads Void.
        return h.DateVoided != 0 ? QStringLiteral("Void") : h.Printed ? QStringLiteral("Printed") : QString();
    }
};

} // namespace

// The caller owns the object. A value outside the four kinds gives null.
std::unique_ptr<DocumentListTraits> MakeDocumentListTraits(DocumentListKind kind)
{
    switch (kind) {
    case DocumentListKind::Invoices:
        return std::make_unique<InvoiceListTraits>();
    case DocumentListKind::Quotes:
        return std::make_unique<QuoteListTraits>();
    case DocumentListKind::CreditNotes:
        return std::make_unique<CreditNoteListTraits>();
    case DocumentListKind::Receipts:
        return std::make_unique<ReceiptListTraits>();
    }
    return nullptr;
}

// Sorts a whole list in the order compare() defines, but reads each row's key, date and record
// number once beforehand instead of at every comparison. A change to the tie-breaks in compare()
// must be made here too, or rows inserted later would be placed by another order than the one the
// list was sorted in.
void SortDocumentRows(const DocumentListTraits& traits, const DocumentListContext& context,
                      std::vector<void*>& rows, int column, bool descending)
{
    const DocumentListTraits::SortKeyKind kind = traits.sortKeyKind(column);
    if (kind == DocumentListTraits::skNone) {
        // Columns of text without a key, such as the invoice status, are compared in full each
        // time. Descending tests for greater than, so equal rows are still not before one another.
        std::sort(rows.begin(), rows.end(), [&](const void* a, const void* b) {
            const int c = traits.compare(context, a, b, column);
            return descending ? c > 0 : c < 0;
        });
        return;
    }
    // The whole order of a row in one place: the column's key, then the date
    // and the record number, as compare() breaks its ties.
    struct Keyed
    {
        qint64 key;
        Date date;
        qint32 lrn;
        void* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (void* r : rows)
        keyed.push_back({traits.sortKey(context, r, column), traits.date(r), traits.lrn(r), r});

    if (kind == DocumentListTraits::skGroup) {
        // One row stands for its group; the groups are ordered by comparing
        // those rows, and groups that compare equal share a rank.
        std::unordered_map<qint64, void*> firstOfGroup;
        // Only the first row of each customer is kept; the others would compare the same in code
        // and name.
        for (const Keyed& k : keyed)
            firstOfGroup.try_emplace(k.key, k.record);
        // Copied into a vector because a hash map cannot be sorted.
        std::vector<std::pair<qint64, void*>> groups(firstOfGroup.begin(), firstOfGroup.end());
        std::sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
            const int c = traits.compareColumn(context, a.second, b.second, column);
            // Customers with the same name are ordered by number, just to give the sort a definite
            // result; the ranks below treat them as equal again.
            return c != 0 ? c < 0 : a.first < b.first;
        });
        std::unordered_map<qint64, qint64> rank;
        rank.reserve(groups.size());
        // The rank rises only where the text differs from the group before. Customers 12 "Adams",
        // 5 "Baker" and 9 "Baker" get ranks 0, 1 and 1, so the rows of both Bakers mix by date, as
        // they do under compare(). Missing customers likewise share the rank of the empty text.
        qint64 r = 0;
        for (size_t i = 0; i < groups.size(); ++i) {
            if (i > 0 && traits.compareColumn(context, groups[i - 1].second, groups[i].second, column) != 0) ++r;
            rank.emplace(groups[i].first, r);
        }
        // From here on the key is a rank, and rows of a group column sort by number like the
        // others.
        for (Keyed& k : keyed)
            k.key = rank[k.key];
    }

    const auto ascending = [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.date != b.date) return a.date < b.date;
        return a.lrn < b.lrn;
    };
    // Descending swaps the arguments. Negating the result instead would put equal rows before each
    // other, which std::sort does not allow.
    if (descending)
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) { return ascending(b, a); });
    else
        std::sort(keyed.begin(), keyed.end(), ascending);
    // The vector holds the same records as before in a new order, so its size does not change.
    for (size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].record;
}

// Deletes those of the given invoices that have no reference number and are still in the
// collection, from the last to the first, and returns how many went. Others are passed over
// silently, so the result can be lower than the number given.
int DeleteDraftInvoices(TTollisSystem& system, const QList<void*>& invoices)
{
    int deleted = 0;
    system.LockUI();
    try {
        for (qsizetype i = invoices.size() - 1; i >= 0; --i) {
            auto* invoice = static_cast<Invoice_Header_Rec*>(invoices[i]);
            // Checked again here: the selection may have changed since the
            // action was last enabled.
            if (!invoice || invoice->Reference_No != 0 || system.Invoices().IndexOf(invoice) < 0) continue;
            // Announced before the invoice is freed: on this message the list model takes the
            // pointer out of its rows, and in the opposite order it would still hold a freed
            // record.
            system.BroadcastMessage(WM_INVOICES_CHANGED, ckDeleted, invoice);
            system.Invoices().DeleteAndFree(invoice);
            ++deleted;
        }
    } catch (...) {
        // The lock must be given back on this way out too. Invoices deleted before the exception
        // stay deleted, and the caller gets the exception instead of a count.
        system.UnlockUI();
        throw;
    }
    system.UnlockUI();
    return deleted;
}

// Looks by the quote's record number first and falls back on its reference number. A reference of
// 0 means the quote has none, so it is not searched for, as it could match an entry of another
// quote without a number.
Ledger_Rec* QuoteLedgerEntry(const TLedger& ledger, const Quote_Header_Rec& quote)
{
    if (Ledger_Rec* entry = ledger.FindLRN(ldQuote, quote.LRN)) return entry;
    return quote.Reference_No != 0 ? ledger.FindByReference(ldQuote, quote.Reference_No) : nullptr;
}

// Removes each quote along with its ledger entry, if it has one, and returns the number of quotes
// deleted; ledger entries are not counted.
int DeleteQuotes(TTollisSystem& system, const QList<void*>& quotes)
{
    int deleted = 0;
    system.LockUI();
    try {
        for (qsizetype i = quotes.size() - 1; i >= 0; --i) {
            auto* quote = static_cast<Quote_Header_Rec*>(quotes[i]);
            // The pointer is looked up in the collection before the quote's fields are read, so
            // one already deleted is skipped.
            if (!quote || system.Quotes().IndexOf(quote) < 0) continue;
            // The entry has to be found and removed while the quote still exists, because its
            // record and reference numbers are what the search uses.
            if (Ledger_Rec* entry = QuoteLedgerEntry(system.Ledger(), *quote)) {
                system.BroadcastMessage(WM_LEDGER_CHANGED, ckDeleted, entry);
                // Delete() hands the entry back and reset() lets it go at once, after the
                // listeners have been told.
                system.Ledger().Delete(entry).reset();
            }
            // As with the invoices, the message goes out while the quote can still be read, and
            // the next line frees it.
            system.BroadcastMessage(WM_QUOTES_CHANGED, ckDeleted, quote);
            system.Quotes().DeleteAndFree(quote);
            ++deleted;
        }
    } catch (...) {
        // Unlocks and passes the exception on; quotes and ledger entries removed up to then are
        // not put back.
        system.UnlockUI();
        throw;
    }
    system.UnlockUI();
    return deleted;
}

} // namespace qm
