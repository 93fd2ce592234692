#pragma once

#include "platform/service.h"

#include <QList>

#include <functional>

class QWidget;

namespace qm {

class TCustomer;

// What a statement run needs from the screen that starts it.
struct StatementRunRequest
{
    // The window the run's dialogs belong to; the main window it lies in is
    // asked to save the company when the run has made its statements.
    QWidget* parent = nullptr;
    // A run for chosen customers (the customer screen's selection) rather
    // than for all of them. Such a run offers no backup, saves nothing first
    // and never moves the company's statement period on.
    bool selected = false;
    // The chosen customers, in any order; each gets at most one statement,
    // in code order. Ignored for a run over all customers.
    QList<TCustomer*> customers;
    // A run over all customers: the backup of the current company, run when
    // the user takes up the offer, and the save made before any statement
    // and again once the statements are made, before they are shown. It
    // writes the company at once and raises when it cannot. Without it the
    // run saves through the installed company access.
    std::function<void()> backupCompany;
    std::function<void()> saveCompany;
};

// The statement run, which the main window (all customers) and the customer
// screen (its selected customers) start. The output layer implements it and
// main installs it.
class StatementLauncher
{
public:
    virtual ~StatementLauncher() = default;
    // Whether statements can be made and shown in this program; while not,
    // nothing should offer the run.
    virtual bool StatementsAvailable() const = 0;
    // Asks for the period, makes one statement per customer with something
    // to show, shows them and, for a run over all customers, moves the
    // statement period on.
    virtual void PrintStatements(const StatementRunRequest& request) = 0;
};

inline StatementLauncher& GetStatementLauncher()
{
    return service<StatementLauncher>();
}

} // namespace qm
