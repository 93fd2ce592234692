#pragma once

// Statements: a run makes, for every customer of the run with anything to
// show in the statement period, one statement ledger entry (kind 9) with its
// number and period, once the statement has been drawn, hands the statements
// to the document viewer, and, for a run over all customers that drew every
// statement, moves the company's statement period on.
//
// The rules (which customers, which balance, the numbers, the period) are
// plain functions over the system object; PrintStatements adds the
// questions, the dialog and the document viewer (frame/document_output.h).
// Without a viewer the statements are still made, and the user is told that
// they could not be shown.

#include "core/day_dates.h"
#include "core/money.h"
#include "frame/statement_launcher.h"
#include "store/document_archive.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qm {

struct Company_Rec;
struct Ledger_Rec;
class TCustomer;
class TDocumentList;
class TTollisSystem;


// The statement period of a company that has none yet: the month of the
// earlier of the session date and the earliest invoice date (today without
// invoices).
struct StatementPeriod
{
    Date start = 0;
    Date end = 0;
};
StatementPeriod DefaultStatementPeriod(const TTollisSystem& system, Date today);

// After a run over all customers for the period: the latest period run
// moves up to its end, and the next period starts the day after it, a whole
// calendar month when the period was one, else a period of the same length.
// Nothing while the period has not ended before today.
void RollStatementPeriod(Company_Rec& company, const StatementPeriod& period, Date today);

// The customer's balance at the end of the period as a statement counts it:
// the opening balance and every entry up to the end that is neither voided
// nor a quote, letter or statement.
Money StatementBalance(TTollisSystem& system, const TCustomer& customer, Date periodEnd);

// Draws a statement as the viewer will show it; false, with the reason, when
// it cannot be.
using StatementDrawing = std::function<bool(const OutputRecord& statement, QString* reason)>;

// Draws each statement in the statement style the viewer shows first (the
// last one used when its file is there, else the first in the folder); a
// style file that cannot be read is replaced by the built-in style of its
// name, as the viewer does. The style is read once for all the statements
// it draws. False with the reason when there is no style at all, or the
// statement has no data to merge.
StatementDrawing StatementStyleDrawing();

// Makes the customer's statement for the period: unless its opening balance
// is dated after the period, or its balance is 0 and zero balances are not
// included. The entry (numbered after the customer's last statement, with
// its period as its detail) joins the ledger; when given, draw then draws
// it, and a statement that cannot be drawn leaves the ledger again, its
// number unused, with the reason in notDrawn. A statement drawn joins the
// list, an archived PDF left under its name is deleted (the viewer archives
// the new one as it outputs it), and the ledger change is announced. Null
// when none is made.
Ledger_Rec* PrepareCustomerStatement(TTollisSystem& system, TCustomer& customer, const StatementPeriod& period,
                                     bool includeZeroBalances, TDocumentList& statements,
                                     const StatementDrawing& draw = {}, QString* notDrawn = nullptr);

// What the user is told of the customers whose statements could not be
// drawn: one "<customer name>: <reason>" each.
QString StatementsNotDrawnText(const QStringList& notDrawn);

// The customers of a run in code order: every customer for a run over all,
// or the chosen ones (each once); never one tagged for deletion, nor the
// cash-sale customer.
QList<TCustomer*> StatementRunCustomers(TTollisSystem& system, bool selected, const QList<TCustomer*>& chosen);

// What the user is told when statements were made but no document viewer is
// installed to show them.
QString StatementsNotShownText(int count);

// The whole run (see StatementLauncher).
void PrintStatements(const StatementRunRequest& request);

// The run as the interface main installs.
class OutputStatements final : public StatementLauncher
{
public:
    bool StatementsAvailable() const override { return true; }
    void PrintStatements(const StatementRunRequest& request) override { qm::PrintStatements(request); }
};

} // namespace qm
