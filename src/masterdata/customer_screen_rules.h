#pragma once

// The customer screen's rules without a window: which customers a filter
// shows, what a selection of customers or ledger entries allows and what the
// tasks are called then, which ledger entries are shown, the texts of the two
// grids' rows and hints, and the order of their columns.

#include "core/day_dates.h"
#include "core/money.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace qm {

class TCustomer;
class TInvoices;
class TTollisSystem;
struct Company_Rec;
struct Ledger_Rec;

// ---- Customer filters --------------------------------------------------

inline constexpr int CustomerFilterCount = 8;
inline constexpr int DeletedCustomersFilter = 7;

// The filter combo's texts as loaded, in order.
QStringList CustomerFilterNames();
// The same once the session date is known: items 2 to 4 name the overdue
// periods of the company's aging.
QStringList CustomerFilterTexts(const Company_Rec& company);

// The customers with a finalised invoice that is not voided, dated less than
// 90 days before today (the computer's date).
QSet<qint32> CustomersWithRecentInvoices(const TInvoices& invoices, Date today);

// Whether the filter at `index` shows the customer, on the balances of the
// last refresh. A customer tagged for deletion passes only the "Deleted
// Customers" filter; an index outside the list shows every customer that is
// not tagged. `recent` is CustomersWithRecentInvoices, needed by the active
// and inactive filters only.
bool CustomerFilterPasses(const TCustomer& customer, int index, const QSet<qint32>& recent);

// ---- Customer selection and tasks --------------------------------------

struct CustomerSelectionScan
{
    quint8 state = 0;    // 0 none, 1 one, 2 several
    int remembered = -1; // index of the one selected customer in the list scanned
    bool deletable = true;
    bool cashSale = false;
};

// The selected customers from the top row down; stops at a further customer
// once several are selected and one of them cannot be deleted, so a cash-sale
// customer lower down does not change the caption.
// A customer who owes anything (balanceOf, every posted document whatever its
// date: WholeLedgerBalance) cannot be deleted.
CustomerSelectionScan ScanCustomerSelection(const QList<const TCustomer*>& customers, qint32 cashSaleLRN,
                                            const std::function<Money(const TCustomer&)>& balanceOf);

// "Delete customer(s)" or why not.
QString DeleteCustomerCaption(const CustomerSelectionScan& scan);

// The state of every customer task for a selection.
struct CustomerTaskStates
{
    bool deletedFilter = false; // "Deleted Customers" shown
    bool undeleteVisible = false;
    bool undeleteEnabled = false;
    bool maintainVisible = true; // add, change and delete
    bool editCustomer = false;
    bool deleteCustomer = false;
    QString deleteCaption = QStringLiteral("Delete customer(s)");
    bool attachNotes = false;
    QString attachNotesCaption = QStringLiteral("Attach a note to this customer");
    bool email = false;
    bool envelopeLabelsLetter = false;
    bool statements = false;
    bool ledgerReport = false;
    bool documents = false; // print, e-mail and fax of ledger documents may be on
    bool addInvoice = false;
    bool addOtherDocuments = false; // quote, receipt, credit note
};

// selected: the one selected customer (null unless state 1); firstRowHasCustomer:
// whether the grid's first row holds a customer (undelete).
CustomerTaskStates CustomerTasks(int filterIndex, const CustomerSelectionScan& scan, const TCustomer* selected,
                                 qint32 cashSaleLRN, bool firstRowHasCustomer);

// The questions before customers are deleted (tagged).
struct CustomerQuestion
{
    QString caption;
    QString text;
    QString confirm;
};
CustomerQuestion DeleteCustomersQuestion(int count);

// ---- Ledger ------------------------------------------------------------

struct LedgerShowOptions
{
    bool letters = true;
    bool quotes = true;
    bool statements = true;
    bool voided = false;
};

bool LedgerRowPasses(const Ledger_Rec& entry, const LedgerShowOptions& show);

// Quotes, letters and statements are deleted from the ledger; invoices,
// credit notes and receipts are voided instead.
bool LedgerKindDeletable(int kind);
bool LedgerEntryVoidable(const Ledger_Rec& entry);

struct LedgerSelectionScan
{
    quint8 state = 0;                // 0 none, 1 one, 2 several
    int remembered = -1;             // index of the one entry in the list scanned
    const Ledger_Rec* current = nullptr; // the one entry
    bool voidable = false;
    bool deletable = false;
};

// The selected entries from the top row down; "Note" entries do not count.
LedgerSelectionScan ScanLedgerSelection(const QList<const Ledger_Rec*>& entries);

struct LedgerActionStates
{
    bool output = false; // print, e-mail, fax
    bool deleteDocument = false;
    QString deleteCaption = QStringLiteral("Delete Document");
    bool attachNotes = false;
    QString attachNotesCaption = QStringLiteral("Edit notes for this document");
    bool voids = false; // the delete action voids the one document
};

// hasNote: whether the one entry's row shows the note image.
LedgerActionStates LedgerActions(const LedgerSelectionScan& scan, bool hasNote);

// ---- Rows, hints and order ---------------------------------------------

QString CustomerColumnHeader(int column);
QString LedgerColumnHeader(int column);
inline constexpr int CustomerColumnCount = 10;
inline constexpr int LedgerColumnCount = 8;

// The customer's row: column 1 and 2 are rich text (escaped record text).
QStringList CustomerRowTexts(const Company_Rec& company, const TCustomer& customer);
// One cell of the entry's row, worked out alone: a long ledger formats only
// the rows that are looked at.
QString LedgerCellText(const TTollisSystem& system, const Ledger_Rec& entry, int column);
// The lines the entry's row takes: its tallest cell is the description.
int LedgerRowLines(const TTollisSystem& system, const Ledger_Rec& entry);
// The texts a money cell may hold for an amount of this size: as the cells
// write it, and written out whole with its sign and every digit group. A
// column as wide as the widest of them never cuts an amount.
QStringList CustomerAmountWidthTexts(const Company_Rec& company, Money magnitude);
// Whether the row shows the note image.
bool CustomerHasNote(const TCustomer& customer);
bool LedgerEntryHasNote(const TTollisSystem& system, const Ledger_Rec& entry);

// The hints (rich text, record text escaped); empty for none.
QString CustomerCellHint(const TCustomer& customer, int column);
QString LedgerCellHint(const TTollisSystem& system, const Ledger_Rec& entry, int column);

// Three-way orders of a column; money on the exact amounts, ties by code
// (customers) or by reference (ledger).
int CompareCustomerColumn(const TCustomer& a, const TCustomer& b, int column);
int CompareLedgerColumn(const TInvoices& invoices, const Ledger_Rec& a, const Ledger_Rec& b, int column);

// The help context of a document's note editor by ledger kind, 0 for none.
int LedgerNoteHelpContext(int kind);

} // namespace qm
