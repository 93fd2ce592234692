/*
 * Registers the output tasks with a window and triggers the statement and envelope set-up actions
 * to see what reaches the launchers. The launchers used here print nothing and just record the
 * statement requests and count the set-up calls. Without them installed, the same registration
 * must leave both actions hidden.
 */
#include "app/output_tasks.h"
#include "frame/label_envelope_launchers.h"
#include "frame/statement_launcher.h"
#include "qmark_fixtures.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

struct RecordingStatements : StatementLauncher
{
    QList<StatementRunRequest> runs;
    bool StatementsAvailable() const override { return true; }
    void PrintStatements(const StatementRunRequest& request) override { runs.append(request); }
};

struct RecordingEnvelopeSetup : LabelEnvelopeLaunchers
{
    int setups = 0;
    void PrintAddressLabels(const TCustomerView&) override {}
    void PromptPrintAddressLabels(const TCustomerView&) override {}
    void PrintItemLabels(const TItemView&) override {}
    void PrintItemBarCodeLabels(const TItemView&) override {}
    void PrintEnvelopes(const TCustomerView&) override {}
    void PromptPrintEnvelopes(const TCustomerView&) override {}
    void SetupEnvelopePrinting() override { ++setups; }
};

} // namespace

TEST(OutputTasks, TheMenuRunsStatementsForAllCustomersAndTheEnvelopeSetUp)
{
    WindowFixture f({QStringLiteral("CustomerForm")});
    RecordingStatements statements;
    // Each launcher is installed before the tasks are registered, so that registration finds it.
    // Locals are destroyed in reverse order, so the install ends before its launcher does, and
    // both go before the fixture's window.
    ServiceInstall<StatementLauncher> statementsInstall(statements);
    RecordingEnvelopeSetup envelopes;
    ServiceInstall<LabelEnvelopeLaunchers> envelopesInstall(envelopes);
    RegisterOutputTasks(*f.window, f.company);

    QAction* run = f.window->Action(QStringLiteral("PrintStatements1"));
    ASSERT_TRUE(run->isVisible());
    run->trigger();
    ASSERT_EQ(statements.runs.size(), 1);
    const StatementRunRequest& request = statements.runs[0];
    // An empty customer list means all customers here, because selected is false; the list alone
    // would not tell that from a selection with nobody in it.
    EXPECT_FALSE(request.selected);
    EXPECT_TRUE(request.customers.isEmpty());
    EXPECT_EQ(request.parent, f.window.get());
    EXPECT_TRUE(request.backupCompany);
    EXPECT_TRUE(request.saveCompany);

    QAction* setup = f.window->Action(QStringLiteral("tbiSetupEnvelopes"));
    ASSERT_TRUE(setup->isVisible());
    setup->trigger();
    EXPECT_EQ(envelopes.setups, 1);
}

TEST(OutputTasks, WithoutTheLaunchersTheMenuOffersNeither)
{
    WindowFixture f({QStringLiteral("CustomerForm")});
    RegisterOutputTasks(*f.window, f.company);
    EXPECT_FALSE(f.window->Action(QStringLiteral("PrintStatements1"))->isVisible());
    EXPECT_FALSE(f.window->Action(QStringLiteral("tbiSetupEnvelopes"))->isVisible());
}
