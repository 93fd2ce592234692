#pragma once

// What the quote and credit-note screens share apart from their windows: the
// entry as plain values, the problems a check finds, and the checks of the
// customer and the date that open both lists of checks.

#include "core/day_dates.h"
#include "sales/document_kind.h"
#include "store/document_totals.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

class TCustomer;
class TCustomers;
class TTax_Categories;
class TTollisSystem;
struct Company_Rec;

// Everything a quote or credit-note screen holds. A screen fills the fields
// it has; the others keep their defaults.
struct NumberedEntry
{
    QString customerCode;
    QString customerRef; // credit notes; at most 12 characters are kept
    Date date = 0;
    qint32 terms = 0;    // quotes: the chosen terms' record number, 0 for none
    int validFor = 30;   // quotes: days
    qint32 number = 0;   // the number shown
    QString notes;
    bool inclusive = false;
    QList<DocumentEntryLine> rows;
};

// The fields of the screens a check points at.
enum class EntryField { Customer, Date, Number, Terms, ValidFor, Total, Grid };

struct EntryProblem
{
    EntryField field = EntryField::Customer;
    QString message;
    int row = 0; // Grid: the row (0 the header row) and column of the cell
    int column = 0;
};

// A problem, or the question whether a date in a period that already has
// statements is meant (asked by the screen before a save), or nothing.
struct EntryCheck
{
    std::optional<EntryProblem> problem;
    bool askStatementsQuestion = false;
};

// The customer of the entry's code, or null; the cash-sales customer is
// nobody's customer on these screens.
TCustomer* NumberedEntryCustomer(const TCustomers& customers, const Company_Rec& company,
                                 const NumberedEntry& entry);

// The customer is chosen and known, the date within 01/01/2000 and the kind's
// last date.
std::optional<EntryProblem> CheckCustomerAndDate(const TCustomers& customers, const Company_Rec& company,
                                                 const DocumentKind& kind, const NumberedEntry& entry);

// The kind's line checks as a problem of the grid.
std::optional<EntryProblem> CheckEntryLines(const TTax_Categories& categories, const Company_Rec& company,
                                            const DocumentKind& kind, const NumberedEntry& entry);

// "You cannot issue a <noun> for <symbol>0".
QString ZeroTotalMessage(const Company_Rec& company, const DocumentKind& kind);

} // namespace qm
