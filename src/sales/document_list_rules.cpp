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
#include <unordered_map>
#include <utility>

namespace qm {

void CustomerIndex::Build(const TTollisSystem& system)
{
    byLrn_.clear();
    byLrn_.reserve(system.Customers().Count());
    for (const TCustomer* c : system.Customers())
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
    return JulToStr(date, u"dd/mm/yy") + QLatin1Char(' ');
}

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
    return QString();
}

QString ListMoneyText(const TTollisSystem& system, Money amount)
{
    return FormatMoney(system, MoneyMask, true, amount, true);
}

int DocumentListTraits::compare(const DocumentListContext& context, const void* a, const void* b, int column) const
{
    if (a == b) return 0;
    int result = compareColumn(context, a, b, column);
    if (result == 0 && column != 0) result = CompareInt(date(a), date(b));
    if (result == 0) result = CompareInt(lrn(a), lrn(b));
    return result;
}

namespace {

QString moneyText(const DocumentListContext& context, Money amount)
{
    return ListMoneyText(*context.system, amount);
}

QString numberText(qint32 number)
{
    return NumberToPicture(u"#########", number).trimmed();
}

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
    static const Rec& rec(const void* r) { return *static_cast<const Rec*>(r); }

    // Text of the columns 0..2, or a null string for the others.
    QString commonText(const DocumentListContext& context, const void* r, int column) const
    {
        switch (column) {
        case 0:
            return ListDateText(rec(r).Date);
        case 1:
            if (const TCustomer* c = customerOf(context, rec(r).Customer)) return c->Rec.Code.text();
            return QStringLiteral("");
        case 2:
            if (const TCustomer* c = customerOf(context, rec(r).Customer)) return c->Rec.Name.text();
            return QStringLiteral("");
        default:
            return QString();
        }
    }

  public:
    // A column holding a number (the date, numbers, amounts, due dates)
    // compares, and sorts, by that number; code and name by the customer, a
    // missing customer as empty code and name; any other column by what the
    // list says of it (compareText).
    int compareColumn(const DocumentListContext& context, const void* a, const void* b, int column) const override
    {
        if (const NumberOf number = numberOf(column)) return CompareInt64(number(rec(a)), number(rec(b)));
        if (column != 1 && column != 2) return compareText(a, b, column);
        const TCustomer* ca = customerOf(context, rec(a).Customer);
        const TCustomer* cb = customerOf(context, rec(b).Customer);
        if (ca == cb) return 0;
        const QByteArrayView ka = ca ? (column == 1 ? ca->Rec.Code.view() : ca->Rec.Name.view()) : QByteArrayView();
        const QByteArrayView kb = cb ? (column == 1 ? cb->Rec.Code.view() : cb->Rec.Name.view()) : QByteArrayView();
        return CompareShortStr(ka, kb);
    }
    // One customer compares equal to itself in code and name.
    SortKeyKind sortKeyKind(int column) const override
    {
        if (numberOf(column)) return skNumber;
        return column == 1 || column == 2 ? skGroup : skNone;
    }
    qint64 sortKey(const DocumentListContext&, const void* r, int column) const override
    {
        const NumberOf number = numberOf(column);
        return number ? number(rec(r)) : qint64(rec(r).Customer);
    }
    // A column of money shows the number it holds.
    Money amount(const DocumentListContext&, const void* r, int column) const override
    {
        const NumberOf number = moneyColumn(column) ? numberOf(column) : NumberOf(nullptr);
        return number ? Money(number(rec(r))) : 0;
    }

  protected:
    using NumberOf = qint64 (*)(const Rec&);
    // The number a column holds; null for the columns of texts.
    virtual NumberOf numberOf(int column) const
    {
        return column == 0 ? [](const Rec& r) { return qint64(r.Date); } : NumberOf(nullptr);
    }
    // Three-way compare of a column of texts other than code and name.
    virtual int compareText(const void* /*a*/, const void* /*b*/, int /*column*/) const { return 0; }

    static bool recent(const Rec& r, Date historyStart) { return r.Date >= historyStart; }
};

class InvoiceListTraits : public ListTraitsOf<Invoice_Header_Rec>
{
  public:
    DocumentListKind kind() const override { return DocumentListKind::Invoices; }
    int columnCount() const override { return 8; }
    QString header(int column) const override
    {
        static const char* const names[] = {"Date", "Code", "Name", "Invoice No", "Amount", "Balance", "Due Date", "Status"};
        return QLatin1String(names[column]);
    }
    int columnWidth(int column) const override
    {
        static const int widths[] = {90, 80, 200, 115, 120, 120, 90, 70};
        return widths[column];
    }
    bool rightAligned(int column) const override { return column == 4 || column == 5; }
    int count(const TTollisSystem& s) const override { return s.Invoices().Count(); }
    void* at(const TTollisSystem& s, int i) const override { return s.Invoices().At(i); }
    bool voided(const void* r) const override { return rec(r).DateVoided != 0; }

    QStringList filterNames() const override
    {
        QStringList names;
        for (int i = 0; i < DocumentFilterCount; ++i)
            names << DocumentFilterName(i) + QStringLiteral(" Invoices");
        return names;
    }
    bool passes(const void* r, int filter, Date historyStart) const override
    {
        const Invoice_Header_Rec& h = rec(r);
        if (filter < 0 || filter >= DocumentFilterCount) filter = dfAll;
        if (!InvoicePassesFilter(h, filter)) return false;
        // Drafts are listed whatever their date: they are still work to do.
        return filter == dfDraft || recent(h, historyStart);
    }
    QString text(const DocumentListContext& context, const void* r, int column) const override
    {
        const Invoice_Header_Rec& h = rec(r);
        switch (column) {
        case 3:
            return h.Reference_No != 0 ? numberText(h.Reference_No) : RefNoText(0);
        case 4:
        case 5:
            return moneyText(context, amount(context, r, column));
        case 6:
            return JulToStr(h.Due_Date, u"dd/mm/yy");
        case 7:
            return InvoiceStatusText(&h);
        default:
            return commonText(context, r, column);
        }
    }

  protected:
    NumberOf numberOf(int column) const override
    {
        switch (column) {
        case 3:
            return [](const Invoice_Header_Rec& r) { return qint64(r.Reference_No); };
        case 4:
            return [](const Invoice_Header_Rec& r) { return qint64(r.Invoice_Total); };
        case 5:
            return [](const Invoice_Header_Rec& r) { return qint64(r.Balance); };
        case 6:
            return [](const Invoice_Header_Rec& r) { return qint64(r.Due_Date); };
        default:
            return ListTraitsOf::numberOf(column);
        }
    }
    int compareText(const void* a, const void* b, int column) const override
    {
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
    int columnCount() const override { return 6; }
    QString header(int column) const override
    {
        static const char* const names[] = {"Date", "Code", "Name", "Quote No", "Amount", "Valid To"};
        return QLatin1String(names[column]);
    }
    int columnWidth(int column) const override
    {
        static const int widths[] = {90, 80, 200, 115, 120, 90};
        return widths[column];
    }
    bool rightAligned(int column) const override { return column == 4; }
    int count(const TTollisSystem& s) const override { return s.Quotes().Count(); }
    void* at(const TTollisSystem& s, int i) const override { return s.Quotes().At(i); }
    bool passes(const void* r, int, Date historyStart) const override { return recent(rec(r), historyStart); }
    QString text(const DocumentListContext& context, const void* r, int column) const override
    {
        const Quote_Header_Rec& q = rec(r);
        switch (column) {
        case 3:
            return q.Reference_No != 0 ? numberText(q.Reference_No) : RefNoText(0);
        case 4:
            return moneyText(context, amount(context, r, column));
        case 5:
            return JulToStr(q.Valid_Until, u"dd/mm/yy");
        default:
            return commonText(context, r, column);
        }
    }

  protected:
    NumberOf numberOf(int column) const override
    {
        switch (column) {
        case 3:
            return [](const Quote_Header_Rec& r) { return qint64(r.Reference_No); };
        case 4:
            return [](const Quote_Header_Rec& r) { return qint64(r.Quote_Total); };
        case 5:
            return [](const Quote_Header_Rec& r) { return qint64(r.Valid_Until); };
        default:
            return ListTraitsOf::numberOf(column);
        }
    }

  public:
    QColor textColour(const DocumentListContext& context, const void* r, int column) const override
    {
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
        return {DocumentFilterName(dfAll) + noun, DocumentFilterName(dfVoided) + noun};
    }
    bool passes(const void* r, int filter, Date historyStart) const override
    {
        const bool isVoided = this->rec(r).DateVoided != 0;
        if ((filter == 1) != isVoided) return false;
        return this->recent(this->rec(r), historyStart);
    }
};

class CreditNoteListTraits : public TwoFilterTraits<Credit_Note_Header_Rec>
{
  public:
    DocumentListKind kind() const override { return DocumentListKind::CreditNotes; }
    int columnCount() const override { return 7; }
    QString header(int column) const override
    {
        static const char* const names[] = {"Date", "Code", "Name", "Credit Note No", "Amount", "Balance", "Status"};
        return QLatin1String(names[column]);
    }
    int columnWidth(int column) const override
    {
        static const int widths[] = {90, 80, 200, 115, 120, 120, 70};
        return widths[column];
    }
    bool rightAligned(int column) const override { return column == 4 || column == 5; }
    int count(const TTollisSystem& s) const override { return s.CreditNotes().Count(); }
    void* at(const TTollisSystem& s, int i) const override { return s.CreditNotes().At(i); }
    QString text(const DocumentListContext& context, const void* r, int column) const override
    {
        const Credit_Note_Header_Rec& c = rec(r);
        switch (column) {
        case 3:
            return numberText(c.Reference_No);
        case 4:
        case 5:
            return moneyText(context, amount(context, r, column));
        case 6:
            return c.DateVoided != 0 ? QStringLiteral("VOID") : c.Printed ? QStringLiteral("Printed") : QString();
        default:
            return commonText(context, r, column);
        }
    }

  protected:
    NumberOf numberOf(int column) const override
    {
        switch (column) {
        case 3:
            return [](const Credit_Note_Header_Rec& r) { return qint64(r.Reference_No); };
        case 4:
            return [](const Credit_Note_Header_Rec& r) { return qint64(r.Credit_Note_Total); };
        case 5:
            return [](const Credit_Note_Header_Rec& r) { return qint64(r.Balance); };
        case 6:
            return [](const Credit_Note_Header_Rec& r) { return qint64(r.Printed & 0x7F); };
        default:
            return ListTraitsOf::numberOf(column);
        }
    }

  public:
    QColor textColour(const DocumentListContext&, const void* r, int column) const override
    {
        return column == 6 && rec(r).DateVoided != 0 ? ListAlertColour() : QColor();
    }
};

class ReceiptListTraits : public TwoFilterTraits<Receipt_Header_Rec>
{
  public:
    DocumentListKind kind() const override { return DocumentListKind::Receipts; }
    int columnCount() const override { return 8; }
    QString header(int column) const override
    {
        static const char* const names[] = {"Date", "Code", "Name", "Receipt No", "Amount Received",
                                            "Unallocated Balance", "Paid By", "Status"};
        return QLatin1String(names[column]);
    }
    int columnWidth(int column) const override
    {
        static const int widths[] = {90, 80, 200, 115, 120, 120, 115, 70};
        return widths[column];
    }
    bool rightAligned(int column) const override { return column == 4 || column == 5; }
    int count(const TTollisSystem& s) const override { return s.Receipts().Count(); }
    void* at(const TTollisSystem& s, int i) const override { return s.Receipts().At(i); }
    QString text(const DocumentListContext& context, const void* r, int column) const override
    {
        const Receipt_Header_Rec& h = rec(r);
        switch (column) {
        case 3:
            return numberText(h.Reference_No);
        case 4:
        case 5:
            return moneyText(context, amount(context, r, column));
        case 6:
            return PaymentMethodName(h.Payment_Method);
        case 7:
            return statusText(h);
        default:
            return commonText(context, r, column);
        }
    }

  protected:
    NumberOf numberOf(int column) const override
    {
        switch (column) {
        case 3:
            return [](const Receipt_Header_Rec& r) { return qint64(r.Reference_No); };
        case 4:
            return [](const Receipt_Header_Rec& r) { return qint64(r.Total_Amount_Received); };
        case 5:
            return [](const Receipt_Header_Rec& r) { return qint64(r.Unallocated_Balance); };
        case 6:
            return [](const Receipt_Header_Rec& r) { return qint64(r.Payment_Method); };
        default:
            return ListTraitsOf::numberOf(column);
        }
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
        const Money paid = context.openingPaid ? context.openingPaid->value(h.LRN, 0) : 0;
        return ClampMoney(WideMoney(h.Unallocated_Balance) - paid);
    }
    int compareColumn(const DocumentListContext& context, const void* a, const void* b, int column) const override
    {
        if (column == 5) return CompareInt64(amount(context, a, column), amount(context, b, column));
        return ListTraitsOf::compareColumn(context, a, b, column);
    }
    qint64 sortKey(const DocumentListContext& context, const void* r, int column) const override
    {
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
        return h.DateVoided != 0 ? QStringLiteral("Void") : h.Printed ? QStringLiteral("Printed") : QString();
    }
};

} // namespace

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

void SortDocumentRows(const DocumentListTraits& traits, const DocumentListContext& context,
                      std::vector<void*>& rows, int column, bool descending)
{
    const DocumentListTraits::SortKeyKind kind = traits.sortKeyKind(column);
    if (kind == DocumentListTraits::skNone) {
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
        for (const Keyed& k : keyed)
            firstOfGroup.try_emplace(k.key, k.record);
        std::vector<std::pair<qint64, void*>> groups(firstOfGroup.begin(), firstOfGroup.end());
        std::sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
            const int c = traits.compareColumn(context, a.second, b.second, column);
            return c != 0 ? c < 0 : a.first < b.first;
        });
        std::unordered_map<qint64, qint64> rank;
        rank.reserve(groups.size());
        qint64 r = 0;
        for (size_t i = 0; i < groups.size(); ++i) {
            if (i > 0 && traits.compareColumn(context, groups[i - 1].second, groups[i].second, column) != 0) ++r;
            rank.emplace(groups[i].first, r);
        }
        for (Keyed& k : keyed)
            k.key = rank[k.key];
    }

    const auto ascending = [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.date != b.date) return a.date < b.date;
        return a.lrn < b.lrn;
    };
    if (descending)
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) { return ascending(b, a); });
    else
        std::sort(keyed.begin(), keyed.end(), ascending);
    for (size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].record;
}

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
            system.BroadcastMessage(WM_INVOICES_CHANGED, ckDeleted, invoice);
            system.Invoices().DeleteAndFree(invoice);
            ++deleted;
        }
    } catch (...) {
        system.UnlockUI();
        throw;
    }
    system.UnlockUI();
    return deleted;
}

Ledger_Rec* QuoteLedgerEntry(const TTollisSystem& system, const Quote_Header_Rec& quote)
{
    if (Ledger_Rec* entry = system.Ledger().FindLRN(ldQuote, quote.LRN)) return entry;
    return quote.Reference_No != 0 ? system.Ledger().FindByReference(ldQuote, quote.Reference_No) : nullptr;
}

int DeleteQuotes(TTollisSystem& system, const QList<void*>& quotes)
{
    int deleted = 0;
    system.LockUI();
    try {
        for (qsizetype i = quotes.size() - 1; i >= 0; --i) {
            auto* quote = static_cast<Quote_Header_Rec*>(quotes[i]);
            if (!quote || system.Quotes().IndexOf(quote) < 0) continue;
            if (Ledger_Rec* entry = QuoteLedgerEntry(system, *quote)) {
                system.BroadcastMessage(WM_LEDGER_CHANGED, ckDeleted, entry);
                system.Ledger().Delete(entry).reset();
            }
            system.BroadcastMessage(WM_QUOTES_CHANGED, ckDeleted, quote);
            system.Quotes().DeleteAndFree(quote);
            ++deleted;
        }
    } catch (...) {
        system.UnlockUI();
        throw;
    }
    system.UnlockUI();
    return deleted;
}

} // namespace qm
