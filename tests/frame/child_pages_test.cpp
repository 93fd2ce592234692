/*
 * Drives the pages that hold child screens, and the task panes within those screens, through
 * creating, showing, leaving and releasing. A Frame supplies the window, pages, registry and
 * system object, with a log that its screens write to. Tests usually create the pages, show the
 * window, switch with ShowChildForm and then read counters or the log. Updates of selection and
 * tasks are put off until the event loop runs or the screen is shown, so where processEvents
 * stands decides what a test can see. Later tests use a task pane alone, without pages.
 */
#include "common/frame_fixtures.h"

#include "frame/task_pane.h"
#include "core/checks.h"

#include <QAction>
#include <QCoreApplication>
#include <QSplitter>
#include <QTest>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::Frame;
using test::LoggingScreen;

// Carries out pending deleteLater requests. processEvents does not deliver these by itself, so
// they are sent by type first, for all receivers of this thread; the second call handles whatever
// else is waiting.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST(ChildPages, UnregisteredNameCreatesNoPage)
{
    // One name is registered, so the second creation below fails and must leave neither a sheet
    // nor a listed form behind.
    Frame f({QStringLiteral("CustomerForm")});
    EXPECT_NE(f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QStringLiteral("Customers")), nullptr);
    EXPECT_EQ(f.pages->CreateChildForm(QStringLiteral("ItemForm"), QStringLiteral("Items")), nullptr);
    EXPECT_EQ(f.pages->sheets().size(), 1);
    EXPECT_EQ(f.system.ChildForms().size(), 1);
    EXPECT_EQ(f.system.ChildForms()[0]->screenClassName(), QStringLiteral("TCustomerForm"));
    // Showing a screen nobody registered changes nothing.
    f.window.show();
    EXPECT_EQ(f.pages->ShowChildForm(QStringLiteral("ItemForm")), nullptr);
    EXPECT_EQ(f.pages->activeSheet(), nullptr);
    // The failed show must also leave the lock count balanced at zero.
    EXPECT_EQ(f.system.LockCount(), 0);
}

TEST(ChildPages, NewScreensStartHiddenWithTheirActionsSuspended)
{
    Frame f;
    // This factory gives the screen an action with a shortcut. The action is a child of the
    // screen, which is how findChild reaches it later.
    f.registry.Register(QStringLiteral("ItemForm"), [&f](QWidget* parent) -> TRzChildForm* {
        auto* s = new LoggingScreen(f.log, parent);
        auto* add = new QAction(QStringLiteral("Add"), s);
        add->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
        s->addAction(add);
        return s;
    });
    f.pages->CreateChildForm(QStringLiteral("ItemForm"), QString());
    f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QString());
    f.window.show();
    LoggingScreen* items = f.screen(QStringLiteral("ItemForm"));
    QAction* add = items->findChild<QAction*>();
    EXPECT_FALSE(items->isVisible());
    // Suspending takes the key sequence off the action itself; showing the screen puts the same
    // sequence back, and leaving it takes it off again.
    EXPECT_TRUE(add->shortcut().isEmpty());

    f.pages->ShowChildForm(QStringLiteral("ItemForm"));
    EXPECT_TRUE(items->isVisible());
    EXPECT_EQ(add->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));

    f.pages->ShowChildForm(QStringLiteral("CustomerForm"));
    EXPECT_FALSE(items->isVisible());
    EXPECT_TRUE(add->shortcut().isEmpty());
}

TEST(ChildPages, SwitchingToTheActivePageDoesNotShowItAgain)
{
    Frame f;
    f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QString());
    f.pages->CreateChildForm(QStringLiteral("InvoiceListForm"), QString());
    f.window.show();
    LoggingScreen* customers = f.screen(QStringLiteral("CustomerForm"));
    int shows = 0;
    int hides = 0;
    // Counts the show and hide events that reach the screen. Each comparison adds 0 or 1, and
    // returning false lets the event go on to the screen.
    struct Counter : QObject
    {
        int& shows;
        int& hides;
        Counter(int& s, int& h) : shows(s), hides(h) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            shows += e->type() == QEvent::Show;
            hides += e->type() == QEvent::Hide;
            return false;
        }
    } counter(shows, hides);
    customers->installEventFilter(&counter);

    QWidget* sheet = f.pages->FindChildSheet(QStringLiteral("CustomerForm"));
    EXPECT_EQ(f.pages->SwitchChildFormPage(sheet), customers);
    EXPECT_EQ(f.pages->SwitchChildFormPage(sheet), customers);
    // Two switches to the same sheet give one show event: the second finds the page active and
    // just returns its screen.
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 0);

    // A screen that refuses to be left keeps its page.
    customers->canLeave = false;
    // The return value is the screen that is active after the call, so a refused switch gives back
    // the old screen rather than null.
    EXPECT_EQ(f.pages->SwitchChildFormPage(f.pages->FindChildSheet(QStringLiteral("InvoiceListForm"))), customers);
    EXPECT_EQ(f.pages->activeSheet(), sheet);
    EXPECT_EQ(hides, 0);
    customers->removeEventFilter(&counter);
}

TEST(ChildPages, ReleasedScreenIsCreatedAgainAndReachedByBroadcasts)
{
    Frame f;
    f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QString());
    f.pages->CreateChildForm(QStringLiteral("InvoiceListForm"), QString());
    f.window.show();
    f.pages->ShowChildForm(QStringLiteral("CustomerForm"));
    // A QPointer turns null when its object is deleted, which lets the test tell a screen taken
    // off the list from one that is really gone.
    QPointer<LoggingScreen> first = f.screen(QStringLiteral("CustomerForm"));
    first->releaseOnHide = true;

    f.pages->ShowChildForm(QStringLiteral("InvoiceListForm"));
    // Out of the list at once: a broadcast no longer reaches it.
    EXPECT_EQ(f.system.FindChildForm(QStringLiteral("CustomerForm")), nullptr);
    f.log.items.clear();
    f.system.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckRefresh, nullptr);
    // The main window is reached first, then the screens in list order. The released screen is
    // missing although its deletion is still pending.
    EXPECT_EQ(f.log.trail(), "main:8406 InvoiceListForm:8406");
    flushDeletes();
    EXPECT_TRUE(first.isNull());

    // Its page brings a new screen, listed again (after the others).
    f.log.items.clear();
    // The sheet outlived its screen, so showing it by name is enough to have a new one built
    // through the registry.
    f.pages->ShowChildForm(QStringLiteral("CustomerForm"));
    LoggingScreen* second = f.screen(QStringLiteral("CustomerForm"));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(f.system.FindChildForm(QStringLiteral("CustomerForm")), second);
    // Lets the new screen receive its own 8402 message before the broadcast; without this the
    // trail below would come out in another order.
    QCoreApplication::processEvents();
    f.system.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckRefresh, nullptr);
    EXPECT_EQ(f.log.trail(), "CustomerForm:8402 main:8406 InvoiceListForm:8406 CustomerForm:8406");
}

TEST(ChildPages, TaskPaneWidthTravelsBetweenListScreens)
{
    Frame f({QStringLiteral("CustomerForm"), QStringLiteral("InvoiceListForm"), QStringLiteral("TaxForm")});
    for (const char* name : {"CustomerForm", "InvoiceListForm"})
        f.pages->CreateChildForm(QString::fromLatin1(name), QString());
    // A plain TRzChildForm stands between the two list screens to show that a screen without a
    // splitter does not lose the carried width.
    f.registry.Register(QStringLiteral("LetterWritingForm"),
                        [](QWidget* parent) -> TRzChildForm* { return new TRzChildForm(parent); });
    f.pages->CreateChildForm(QStringLiteral("LetterWritingForm"), QString());
    f.window.resize(1000, 600);
    f.window.show();
    f.pages->resize(1000, 600);

    f.pages->ShowChildForm(QStringLiteral("CustomerForm"));
    f.screen(QStringLiteral("CustomerForm"))->SetSplitterPosition(300);
    f.pages->ShowChildForm(QStringLiteral("LetterWritingForm")); // no splitter: keeps the width for later
    f.pages->ShowChildForm(QStringLiteral("InvoiceListForm"));
    // The pages keep the width in Tag as screens are left, and hand it to the next screen that has
    // a splitter.
    EXPECT_EQ(f.pages->Tag(), 300);
    EXPECT_EQ(f.screen(QStringLiteral("InvoiceListForm"))->GetSplitterPosition(), 300);
}

TEST(ChildPages, TaskPaneGrowsBackAfterTheScreenWasSmall)
{
    // Screens are created small and sized by their page later: the pane
    // must not keep the width the small size allowed.
    Frame f({QStringLiteral("CustomerForm")});
    f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QString());
    f.window.show();
    f.pages->resize(200, 100);
    f.pages->ShowChildForm(QStringLiteral("CustomerForm"));
    QCoreApplication::processEvents();
    LoggingScreen* screen = f.screen(QStringLiteral("CustomerForm"));
    // At a page width of 200 the pane cannot have 155, so the position read back is smaller. The
    // wish is remembered, and is met once the page is 1000 wide.
    screen->SetSplitterPosition(155);
    EXPECT_LT(screen->GetSplitterPosition(), 155);
    f.pages->resize(1000, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->GetSplitterPosition(), 155);
}

TEST(ChildPages, TaskPaneShowsItsCaptionsWhole)
{
    Frame f({QStringLiteral("CustomerForm")});
    f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QString());
    f.window.show();
    f.pages->resize(1000, 600);
    f.pages->ShowChildForm(QStringLiteral("CustomerForm"));
    QCoreApplication::processEvents();
    LoggingScreen* screen = f.screen(QStringLiteral("CustomerForm"));
    EXPECT_EQ(screen->GetSplitterPosition(), 260); // the usual share
    auto* task = new QAction(QStringLiteral("Make this category the one every new document line starts with"), screen);
    screen->gbTasks()->addItem(screen->gbTasks()->addGroup(QStringLiteral("Tasks")), task);
    // A new item alone is not what the test relies on: this asks for the update in which the pane
    // is measured again, and the loop then runs it.
    screen->InvalidateSelection();
    QCoreApplication::processEvents();
    // The pane grows to what its captions need, up to the limit. A need of 300 would allow 300 to
    // 330; a need of 500 would force exactly 330.
    EXPECT_GE(screen->GetSplitterPosition(), std::min(screen->TaskPaneWidthNeeded(), 330));
    EXPECT_LE(screen->GetSplitterPosition(), 330); // never more than a third
}

TEST(ChildPages, NullPageFailsTheArgumentCheck)
{
    try {
        TChildPages::GetChildForm(nullptr);
        // Reached if nothing was thrown. FAIL records the failure and returns from the test, so a
        // missing check cannot pass unnoticed.
        FAIL() << "no check";
    } catch (const EmtCheckFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("cfUtils.GetChildForm : ATabSheet failed test : Must be Assigned"));
    }
    Frame f;
    EXPECT_THROW(f.pages->HideTabSheet(nullptr), EmtCheckFailed);
}

// The events of one type a widget is sent.
struct EventCount : QObject
{
    // Installs itself as the filter, so counting starts at construction. In the initialiser the
    // outer name is the member and the inner one the parameter.
    EventCount(QWidget* widget, QEvent::Type type) : type(type) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == type)
            ++count;
        // The event is counted but not consumed, so the widget behaves as it would without the
        // counter.
        return false;
    }
    QEvent::Type type;
    int count = 0;
};

TEST(GroupBarForm, ManyGridEventsGiveOneRecomputation)
{
    Frame f;
    f.pages->CreateChildForm(QStringLiteral("InvoiceListForm"), QString());
    f.window.show();
    f.pages->ShowChildForm(QStringLiteral("InvoiceListForm"));
    QCoreApplication::processEvents();
    LoggingScreen* list = f.screen(QStringLiteral("InvoiceListForm"));
    auto* grid = new QTableWidget(20, 3, list->pnlRight());
    list->HookGrid(grid);
    // Showing the screen has already caused updates; the counters start again from zero so that
    // just the events below are counted.
    list->selectionRuns = list->taskRuns = 0;

    // Key presses, a selection made in code, a mouse click and direct calls each ask for an
    // update. They differ in origin, yet all have to merge into a single pending one.
    grid->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    grid->selectRow(7);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(3, 0)).center());
    list->SetRowSelection(ssOne);
    list->SetSelectedRecord(grid);
    EXPECT_EQ(list->selectionRuns, 0); // nothing until the loop is idle
    QCoreApplication::processEvents();
    EXPECT_EQ(list->selectionRuns, 1);
    EXPECT_EQ(list->taskRuns, 1);
    // A further pass of the loop finds nothing pending, so the update did not ask for itself
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->selectionRuns, 1);
}

TEST(GroupBarForm, HiddenScreenCatchesUpWhenShown)
{
    Frame f;
    f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QString());
    f.pages->CreateChildForm(QStringLiteral("InvoiceListForm"), QString());
    f.window.show();
    f.pages->ShowChildForm(QStringLiteral("CustomerForm"));
    LoggingScreen* list = f.screen(QStringLiteral("InvoiceListForm"));
    // Both requests are made while the screen is hidden. Running the loop must not serve them:
    // they stay pending until the page is shown.
    list->LoadDataWhenShown();
    list->InvalidateSelection();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->loads, 0);
    EXPECT_EQ(list->taskRuns, 0);

    f.pages->ShowChildForm(QStringLiteral("InvoiceListForm"));
    QCoreApplication::processEvents();
    // The load and the update each run once, and the pending mark is cleared, so a later show
    // would not load again for this request.
    EXPECT_EQ(list->loads, 1);
    EXPECT_FALSE(list->loadPending());
    EXPECT_EQ(list->selectionRuns, 1);
    EXPECT_EQ(list->taskRuns, 1);
}

// A screen brings its task pane up to date as it is shown, before anything
// draws it: the pane is drawn as often as when there was nothing to bring up
// to date, and an update with nothing to change leaves it as drawn.
TEST(GroupBarForm, AScreenShownDrawsItsTaskPaneOnce)
{
    Frame f;
    f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QString());
    f.pages->CreateChildForm(QStringLiteral("InvoiceListForm"), QString());
    f.pages->setGeometry(0, 0, 800, 600);
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    LoggingScreen* list = f.screen(QStringLiteral("InvoiceListForm"));
    THyGroupBar* pane = list->gbTasks();
    QToolButton* button =
        pane->addItem(pane->addGroup(QStringLiteral("Invoice Tasks")), new QAction(QStringLiteral("Print"), list));
    EventCount paints(button, QEvent::Paint);
    // Handling one event can post others, such as a layout followed by a paint, so several rounds
    // are run before anything is counted.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    // Shown, hidden and shown again with nothing to update: the pane's
    // drawing on a show.
    f.pages->ShowChildForm(QStringLiteral("InvoiceListForm"));
    // The first show includes one-time work, so it is left out of the measurement; the second one
    // gives the figure to compare with.
    settle();
    f.pages->ShowChildForm(QStringLiteral("CustomerForm"));
    settle();
    list->selectionRuns = list->taskRuns = 0;
    paints.count = 0;
    f.pages->ShowChildForm(QStringLiteral("InvoiceListForm"));
    settle();
    const int drawnOnAShow = paints.count;
    ASSERT_GE(drawnOnAShow, 1);
    // Confirms that the measured show had no update in it; otherwise the comparison below would
    // prove nothing.
    EXPECT_EQ(list->taskRuns, 0);

    f.pages->ShowChildForm(QStringLiteral("CustomerForm"));
    settle();
    // Now an update is due while the screen is hidden, which is the one difference from the
    // measured show.
    list->InvalidateSelection();
    paints.count = 0;
    f.pages->ShowChildForm(QStringLiteral("InvoiceListForm"));
    // Checked before the loop runs: the update has to happen inside ShowChildForm, ahead of the
    // first paint. Left to the loop, it could cost a second drawing.
    EXPECT_EQ(list->selectionRuns, 1);
    EXPECT_EQ(list->taskRuns, 1);
    settle();
    EXPECT_EQ(list->taskRuns, 1);
    EXPECT_EQ(paints.count, drawnOnAShow);

    list->UpdateActions();
    settle();
    EXPECT_EQ(paints.count, drawnOnAShow);
}

// Between BeginUpdate and EndUpdate the buttons follow their actions at the
// end, and a group is laid out once for all of its buttons shown meanwhile.
TEST(TaskPane, AGroupIsLaidOutOnceForAnUpdate)
{
    QWidget window;
    auto* pane = new THyGroupBar(&window);
    pane->setGeometry(0, 0, 300, 400);
    const int group = pane->addGroup(QStringLiteral("Customer Tasks"));
    QList<QAction*> actions;
    for (int i = 0; i < 6; ++i) {
        auto* action = new QAction(QStringLiteral("Task %1").arg(i), &window);
        // Just the sixth action starts visible. Its button sits at the top of the group and must
        // move down once the five before it appear, so its moves tell how often the group was laid
        // out.
        action->setVisible(i == 5);
        pane->addItem(group, action);
        actions << action;
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QToolButton* last = pane->buttonFor(actions[5]);
    EventCount moves(last, QEvent::Move);

    pane->BeginUpdate();
    for (int i = 0; i < 5; ++i)
        actions[i]->setVisible(true);
    // The action is already visible but its button is not: inside the update the change is held
    // back. isHidden asks for the button's own state, whatever its parents are.
    EXPECT_TRUE(pane->buttonFor(actions[0])->isHidden());
    pane->EndUpdate();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(pane->buttonFor(actions[i])->isHidden()) << i;
    // Five buttons appeared and the last one moved once. A layout for each button would have moved
    // it five times.
    EXPECT_EQ(moves.count, 1);
    EXPECT_GT(last->y(), pane->buttonFor(actions[4])->y());
}

TEST(TaskPane, CaptionPatterns)
{
    // A star stands for any run of characters, also an empty one, and the pattern has to cover the
    // whole text: "*LIST" takes "PRICE LIST" but not "LISTS". Both sides are upper case here;
    // mixed case is tried through setClickByCaption in the next test.
    struct Case { const char* pattern; const char* text; bool match; };
    const Case cases[] = {
        {"", "", true},          {"", "X", false},          {"*", "ANY", true},
        {"**", "", true},        {"*INV*", "ADD INVOICE", true}, {"*INV*", "RECEIPT", false},
        {"*LIST", "PRICE LIST", true}, {"*LIST", "LISTS", false}, {"PRINT*", "PRINT LABELS", true},
        {"PRINT*", "REPRINT", false}, {"EDIT", "EDIT", true}, {"EDIT", "EDITS", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchCaptionPattern(QString::fromLatin1(c.pattern), QString::fromLatin1(c.text)), c.match)
            << c.pattern << " / " << c.text;
}

TEST(TaskPane, ClickByCaptionFindsTheFirstMatchingItem)
{
    THyGroupBar bar;
    QStringList clicked;
    // Adds an action that records its caption when triggered, so the test sees what was really
    // clicked and not merely what was found.
    auto item = [&](int group, const char* caption) {
        auto* a = new QAction(QString::fromLatin1(caption), &bar);
        QObject::connect(a, &QAction::triggered, [&clicked, a] { clicked << a->text(); });
        bar.addItem(group, a);
    };
    const int tasks = bar.addGroup(QStringLiteral("Tasks"));
    const int reports = bar.addGroup(QStringLiteral("Reports"));
    item(tasks, "&Edit Invoice");
    item(tasks, "Print Labels");
    item(reports, "&Print Invoice List");
    item(reports, "Invoice Totals");

    // A group name and a slash limit the search to that group; without them the groups are
    // searched in order. "*Invoice*" fits three captions and clicks the first. "print*" finds
    // "Print Labels", so case is ignored, and "Reports/Print*" finds "&Print Invoice List", so the
    // ampersand is too. An empty pattern or an unknown group clicks nothing.
    struct Case { const char* pattern; const char* clicked; };
    const Case cases[] = {
        {"*Invoice*", "&Edit Invoice"},
        {"Reports/Print*", "&Print Invoice List"},
        {"print*", "Print Labels"},
        {"Reports/", ""},
        {"Setup/*", ""},
        {"*totals", "Invoice Totals"},
    };
    for (const Case& c : cases) {
        clicked.clear();
        bar.setClickByCaption(QString::fromLatin1(c.pattern));
        // Joining without a separator also catches extra clicks: two captions would run together
        // and fail to match, and no click gives an empty string.
        EXPECT_EQ(clicked.join(QString()), QString::fromLatin1(c.clicked)) << c.pattern;
    }
}

TEST(TaskPane, ButtonsFollowTheirActions)
{
    THyGroupBar bar;
    // A child of a hidden window is never visible, so without this the last check would pass
    // whatever the button did.
    bar.show();
    auto* a = new QAction(QStringLiteral("Delete"), &bar);
    QToolButton* button = bar.addItem(bar.addGroup(QStringLiteral("Tasks")), a);
    // The action changes after its button was made, so the button has to follow it and not merely
    // copy its state at the start.
    a->setText(QStringLiteral("Delete (Active)"));
    a->setEnabled(false);
    EXPECT_EQ(button->text(), QStringLiteral("Delete (Active)"));
    EXPECT_FALSE(button->isEnabled());
    a->setVisible(false);
    EXPECT_FALSE(button->isVisible());
}

TEST(TaskPane, GroupWithEveryActionHiddenIsHidden)
{
    THyGroupBar bar;
    bar.show();
    const int tasks = bar.addGroup(QStringLiteral("Tasks"));
    const int reports = bar.addGroup(QStringLiteral("Reports"));
    auto* add = new QAction(QStringLiteral("Add"), &bar);
    auto* list = new QAction(QStringLiteral("Print list"), &bar);
    auto* labels = new QAction(QStringLiteral("Print labels"), &bar);
    bar.addItem(tasks, add);
    bar.addItem(reports, list);
    bar.addSeparator(reports);
    bar.addItem(reports, labels);
    // One of the two report actions is still visible, which is enough to keep the group.
    list->setVisible(false);
    EXPECT_TRUE(bar.isGroupVisible(reports));
    // The separator is still in the group but does not count as content, so hiding the last action
    // hides the group. The other group is unaffected.
    labels->setVisible(false);
    EXPECT_FALSE(bar.isGroupVisible(reports));
    EXPECT_TRUE(bar.isGroupVisible(tasks));
    // Hiding is not final: one action coming back restores both the group and its own button.
    labels->setVisible(true);
    EXPECT_TRUE(bar.isGroupVisible(reports));
    EXPECT_TRUE(bar.buttonFor(labels)->isVisible());
}

} // namespace
} // namespace qm
