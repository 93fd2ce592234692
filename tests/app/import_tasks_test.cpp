/*
 * Triggers the customer, item and chart import actions of a window fixture, then checks which
 * import type reaches the runner and how many company saves follow. The runner's answer steers the
 * outcome: false leaves the company unsaved, while true leads to one save each for types 0 and 1
 * and none for type 2.
 */
#include "qmark_fixtures.h"

#include "app/import_tasks.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

TEST(ImportTasks, EachImportActionRunsItsType)
{
    WindowFixture f;
    f.company.system.Company().Use_Chart_of_Accounts = true;
    QList<int> runs;
    RegisterImportTasks(*f.window, [&](int type) {
        runs << type;
        return false;
    });
    // The flag was set straight on the company record, so the menu is refreshed before
    // acImportChart is expected to be available.
    f.window->UpdateChartMenu();
    for (const char* name : {"TBXCustomers", "TBXItems", "acImportChart"}) {
        EXPECT_TRUE(f.window->IsAvailable(QLatin1String(name))) << name;
        f.window->Action(QLatin1String(name))->trigger();
    }
    settle();
    EXPECT_EQ(runs, (QList<int>{0, 1, 2}));
    EXPECT_EQ(f.company.saves, 0);
}

// A customer or item import that went in is saved by the window as well;
// the chart import saves and announces itself.
TEST(ImportTasks, AnImportThatWentInIsSaved)
{
    WindowFixture f;
    f.company.system.Company().Use_Chart_of_Accounts = true;
    RegisterImportTasks(*f.window, [](int) { return true; });
    f.window->UpdateChartMenu();
    f.window->Action(QStringLiteral("TBXCustomers"))->trigger();
    settle();
    EXPECT_EQ(f.company.saves, 1);
    f.window->Action(QStringLiteral("TBXItems"))->trigger();
    settle();
    EXPECT_EQ(f.company.saves, 2);
    f.window->Action(QStringLiteral("acImportChart"))->trigger();
    settle();
    EXPECT_EQ(f.company.saves, 2);
}

} // namespace
