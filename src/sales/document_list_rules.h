#pragma once

// The rules of the four document lists (invoices, quotes, credit notes,
// receipts) that tests drive without a window: which documents a filter
// shows, the texts and order of the grid columns, and the deletions the
// lists make themselves (draft invoices, quotes with their ledger entry).

#include "core/day_dates.h"
#include "core/money.h"

#include <QByteArrayView>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qm {

class TCustomer;
class TCustomers;
class TLedger;
class TTollisSystem;
struct Company_Rec;

enum class DocumentListKind : quint8 { Invoices, Quotes, CreditNotes, Receipts };

// Customers by record number, built once per refresh: the grid asks for a
// row's customer for every cell and every comparison of a sort.
class CustomerIndex
{
  public:
    void Build(const TCustomers& customers);
    void Invalidate() { built_ = false; }
    bool built() const { return built_; }
    // Null when the customer is not found.
    const TCustomer* Find(qint32 lrn) const { return byLrn_.value(lrn, nullptr); }

  private:
    QHash<qint32, const TCustomer*> byLrn_;
    bool built_ = false;
};

// What a row's texts and order depend on besides the record.
struct DocumentListContext
{
    const TTollisSystem* system = nullptr;
    const CustomerIndex* customers = nullptr;
    Date historyStart = 1;
    Date today = 0;
    // What receipts paid of opening balances, by the receipts' record
    // numbers (OpeningBalancePayments); the receipt list needs it, and
    // without it no receipt paid any.
    const QHash<qint32, Money>* openingPaid = nullptr;
};

// One kind of document list: its columns and its records, seen untyped as
// the grid keeps them.
class DocumentListTraits
{
  public:
    virtual ~DocumentListTraits() = default;

    virtual DocumentListKind kind() const = 0;
    virtual int columnCount() const = 0;
    virtual QString header(int column) const = 0;
    virtual int columnWidth(int column) const = 0;
    virtual bool rightAligned(int column) const { return false; }
    // The columns of money, and the amount a record shows in one: such a
    // column is made as wide as its largest amount needs.
    virtual bool moneyColumn(int column) const { return rightAligned(column); }
    virtual Money amount(const DocumentListContext& context, const void* record, int column) const = 0;

    // The documents in collection order.
    virtual int count(const TTollisSystem& system) const = 0;
    virtual void* at(const TTollisSystem& system, int index) const = 0;

    virtual qint32 lrn(const void* record) const = 0;
    virtual qint32 customer(const void* record) const = 0;
    virtual Date date(const void* record) const = 0;
    // The record's own bytes, valid while the record is unchanged.
    virtual QByteArrayView information(const void* record) const = 0;
    virtual bool voided(const void* record) const { return false; }

    // The names of the filter combo's items; none for a list without one.
    virtual QStringList filterNames() const { return {}; }
    // The documents the filter of that index shows.
    virtual bool passes(const void* record, int filter, Date historyStart) const = 0;

    virtual QString text(const DocumentListContext& context, const void* record, int column) const = 0;
    // Three-way compare of the column's values, without the tie order.
    virtual int compareColumn(const DocumentListContext& context, const void* a, const void* b, int column) const = 0;
    // The text colour of a cell; invalid for the grid's own.
    virtual QColor textColour(const DocumentListContext&, const void*, int) const { return {}; }

    // How a column can be ordered without looking at two records for every
    // comparison: by a number that compares as the column does (skNumber);
    // by a group key, rows of one group comparing equal in the column, the
    // groups placed by comparing one row of each (skGroup); or only pair by
    // pair (skNone).
    enum SortKeyKind { skNone, skNumber, skGroup };
    virtual SortKeyKind sortKeyKind(int /*column*/) const { return skNone; }
    virtual qint64 sortKey(const DocumentListContext& /*context*/, const void* /*record*/, int /*column*/) const
    {
        return 0;
    }

    // The full order of a column: the column's values, then the date (unless
    // the date is the column), then the record number.
    int compare(const DocumentListContext& context, const void* a, const void* b, int column) const;
};

std::unique_ptr<DocumentListTraits> MakeDocumentListTraits(DocumentListKind kind);

// Puts the rows in the order of compare() for the column, descending when
// asked. Each record is read once for its key where the column has one, so a
// large list sorts in memory it walks in order.
void SortDocumentRows(const DocumentListTraits& traits, const DocumentListContext& context,
                      std::vector<void*>& rows, int column, bool descending);

// The red of voided documents and expired quotes, the green of quotes that
// expire today.
QColor ListAlertColour();
QColor ListTodayColour();

// An amount as the money columns show it.
QString ListMoneyText(const Company_Rec& company, Money amount);

// "dd/mm/yy" + " ", as the Date column shows it.
QString ListDateText(Date date);

// The plural noun of a list screen's captions and filter items.
QString ListNounText(DocumentListKind kind, bool capitalise, bool plural);

// The key in "FilterSettings" under which a list stores its filter index.
QString FilterKeyOf(DocumentListKind kind);

// The draft invoices among the records, last first, each announced as
// deleted (WM_INVOICES_CHANGED) while still valid and then removed and
// freed with its lines. Numbered invoices are left alone. Returns how many
// were deleted.
int DeleteDraftInvoices(TTollisSystem& system, const QList<void*>& invoices);

// The quotes, last first, each with its ledger entry (announced and freed
// first), then the quote itself. Returns how many were deleted.
int DeleteQuotes(TTollisSystem& system, const QList<void*>& quotes);

// The ledger entry of a quote: by the quote's record number, else (older
// files) by its number; null when it has none.
struct Quote_Header_Rec;
struct Ledger_Rec;
Ledger_Rec* QuoteLedgerEntry(const TLedger& ledger, const Quote_Header_Rec& quote);

} // namespace qm
