/*
 * Drives a TMainForm from a fixture by triggering actions, posting program messages, pressing keys
 * and closing it, then reads the outcome from the active screen, the messages the screens
 * recorded, the company's save count and the questions asked. Checks on posted work follow a
 * settle() call, which lets it arrive, while sent and broadcast messages are checked straight
 * away. Tests that need a window build a fixture of their own, so screens, answers and counts
 * start afresh. The crash switch is set outside the fixture and has to be put back by the test
 * that changes it.
 */
#include "qmark_fixtures.h"
#include "common/qt_print.h"

#include "core/exception.h"
#include "frame/frame_host.h"
#include "frame/status_progress.h"
#include "settings/debug_trace.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QKeySequence>
#include <QMap>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// A menu button is a widget placed in the tool bar, and the bar shows or hides such a widget
// through the action that stands for it, so that action's visibility is read rather than the
// button's own. This also works before the window is shown, when a child widget's isVisible() is
// still false. A button the bar does not hold counts as not shown.
bool buttonShown(TMainForm& w, const QString& name)
{
    QToolButton* b = w.MenuButton(name);
    for (QAction* a : w.tbMenu()->actions())
        if (w.tbMenu()->widgetForAction(a) == b)
            return a->isVisible();
    return false;
}

} // namespace

// With just a customer and an invoice list screen, an action needs its screen or a registered task
// to appear: acQuotes has neither and stays hidden, and acBackupAll appears once the test
// registers a task for it.
TEST(MainWindow, ActionsAppearOnlyWithTheirScreenOrTask)
{
    WindowFixture f({QStringLiteral("CustomerForm"), QStringLiteral("InvoiceListForm")});
    TMainForm& w = *f.window;
    const struct
    {
        const char* action;
        bool shown;
    } cases[] = {{"acCustomers", true}, {"acInvoices", true}, {"acQuotes", false}, {"acItems", false},
                 {"acBackupAll", false}, {"acCompanyDetails", false}, {"tiAgedReport", false}, {"acAbout", true}};
    for (const auto& c : cases)
        EXPECT_EQ(w.Action(QLatin1String(c.action))->isVisible(), c.shown) << c.action;
    EXPECT_FALSE(buttonShown(w, QStringLiteral("tbbReports")));
    EXPECT_FALSE(buttonShown(w, QStringLiteral("tbbMoreOptions")));
    EXPECT_TRUE(buttonShown(w, QStringLiteral("tbbHelp")));
    // Invoices, Customers | Set-up, Help: one separator between the two groups.
    const auto separators = [&] {
        const QList<QAction*> all = w.tbMenu()->actions();
        return std::count_if(all.cbegin(), all.cend(), [](QAction* a) { return a->isSeparator() && a->isVisible(); });
    };
    EXPECT_EQ(separators(), 1);

    int backups = 0;
    w.RegisterAction(QStringLiteral("acBackupAll"), [&] { ++backups; });
    EXPECT_TRUE(w.Action(QStringLiteral("acBackupAll"))->isVisible());
    EXPECT_TRUE(buttonShown(w, QStringLiteral("tbbMoreOptions")));
    // The new task brings tbbMoreOptions into view as a group of its own between the other two, so
    // the visible separators go from 1 to 2.
    EXPECT_EQ(separators(), 2);
    w.Action(QStringLiteral("acBackupAll"))->trigger();
    EXPECT_EQ(backups, 1);
}

TEST(MainWindow, DocumentActionsShowTheEntryScreenOnlyWithUnsavedWork)
{
    const struct
    {
        const char* action;
        const char* entry;
        const char* list;
    } cases[] = {{"acInvoices", "InvoiceEntryForm", "InvoiceListForm"},
                 {"acReceipts", "ReceiptEntryForm", "ListReceiptsForm"},
                 {"acQuotes", "QuoteEntryForm", "QuoteListForm"},
                 {"acCreditNotes", "CreditNoteEntryForm", "ListCreditNotesForm"}};
    WindowFixture f;
    for (const auto& c : cases) {
        for (const bool unsaved : {false, true}) {
            f.screen(QLatin1String(c.entry))->unsaved = unsaved;
            // Starting from the customer screen makes each trigger a real change of page, so a
            // screen left active by the pass before cannot satisfy the check.
            f.window->ShowChildForm(QStringLiteral("CustomerForm"));
            f.window->Action(QLatin1String(c.action))->trigger();
            EXPECT_EQ(f.activeScreen(), QLatin1String(unsaved ? c.entry : c.list)) << c.action;
            // Cleared so that the next case meets no unsaved work but its own.
            f.screen(QLatin1String(c.entry))->unsaved = false;
        }
    }
}

TEST(MainWindow, DocumentActionWithoutItsListShowsTheEntryScreen)
{
    // ListReceiptsForm is left out, so acReceipts, which without unsaved work would go to the
    // list, has to fall back on the entry screen. One of its two screens is enough to keep the
    // action visible.
    WindowFixture f({QStringLiteral("CustomerForm"), QStringLiteral("ReceiptEntryForm")});
    EXPECT_TRUE(f.window->Action(QStringLiteral("acReceipts"))->isVisible());
    f.window->ShowChildForm(QStringLiteral("CustomerForm"));
    f.window->Action(QStringLiteral("acReceipts"))->trigger();
    EXPECT_EQ(f.activeScreen(), QStringLiteral("ReceiptEntryForm"));
}

// Every screen has its page at once, but only the customer screen is built
// before its page is shown; a message that asks for a screen builds it then,
// and a receipt asked for with an invoice finds its screen to take it.
TEST(MainWindow, ScreensAreBuiltWhenTheirPageIsFirstShown)
{
    WindowFixture f;
    TChildPages* pages = f.window->pcMain();
    // FindChildSheet gives the page and GetChildForm the screen inside it, so a page that exists
    // with a null form is one whose screen is not built yet.
    const auto built = [&](const QString& name) {
        QWidget* sheet = pages->FindChildSheet(name);
        return sheet && TChildPages::GetChildForm(sheet);
    };
    for (const QString& name : allScreenNames()) {
        EXPECT_TRUE(pages->FindChildSheet(name)) << name.toStdString();
        EXPECT_EQ(built(name), name == QLatin1String("CustomerForm")) << name.toStdString();
    }
    EXPECT_TRUE(f.window->Action(QStringLiteral("acQuotes"))->isVisible());

    PostProgramMessage(f.window.get(), WM_LIST_INVOICES);
    settle();
    EXPECT_EQ(f.activeScreen(), QStringLiteral("InvoiceListForm"));
    ASSERT_TRUE(built(QStringLiteral("InvoiceListForm")));
    EXPECT_EQ(f.screen(QStringLiteral("InvoiceListForm"))->got.last().number, int(WM_SHOW_CHILD));
    EXPECT_FALSE(built(QStringLiteral("InvoiceEntryForm")));

    // A broadcast is delivered before the call returns, so no settle() is needed. The receipt
    // screen is built to take the message but is not brought forward: the invoice list stays
    // active.
    f.company.system.BroadcastMessage(WM_RECEIPT_NOW, 2, nullptr);
    ASSERT_TRUE(built(QStringLiteral("ReceiptEntryForm")));
    EXPECT_EQ(f.screen(QStringLiteral("ReceiptEntryForm"))->got.last().number, int(WM_RECEIPT_NOW));
    EXPECT_EQ(f.activeScreen(), QStringLiteral("InvoiceListForm"));
}

TEST(MainWindow, PostedMessagesShowTheirScreenAndPassTheMessageOn)
{
    const struct
    {
        int number;
        const char* screen;
        bool forwarded; // the screen receives the message itself, else WM_SHOW_CHILD
    } cases[] = {{WM_ENTER_INVOICE, "InvoiceEntryForm", true},   {WM_ENTER_QUOTE, "QuoteEntryForm", true},
                 {WM_ENTER_RECEIPT, "ReceiptEntryForm", true},   {WM_ENTER_CREDIT_NOTE, "CreditNoteEntryForm", true},
                 {WM_SHOW_CHILD, "LetterWritingForm", true},     {WM_LIST_INVOICES, "InvoiceListForm", false},
                 {WM_LIST_QUOTES, "QuoteListForm", false},       {WM_LIST_RECEIPTS, "ListReceiptsForm", false},
                 {WM_LIST_CREDIT_NOTES, "ListCreditNotesForm", false}, {WM_SHOW_CUSTOMERS, "CustomerForm", false},
                 {WM_SHOW_LETTERS, "LetterWritingForm", false},  {WM_COMPANY_RELOADED, "CustomerForm", false}};
    WindowFixture f;
    for (const auto& c : cases) {
        f.window->ShowChildForm(QStringLiteral("ItemForm"));
        RecordingScreen* s = f.screen(QLatin1String(c.screen));
        // Earlier cases may have left messages here, as CustomerForm and LetterWritingForm are
        // each the target of two cases.
        s->got.clear();
        // 0x10000 + 7 does not fit in 16 bits, so a parameter cut to a 16-bit word would arrive as
        // 7 and fail the check for 0x10007. Where the message is not forwarded, the screen gets
        // WM_SHOW_CHILD with 0 instead.
        PostProgramMessage(f.window.get(), c.number, 0x10000 + 7);
        settle();
        EXPECT_EQ(f.activeScreen(), QLatin1String(c.screen)) << Qt::hex << c.number;
        ASSERT_FALSE(s->got.isEmpty()) << Qt::hex << c.number;
        EXPECT_EQ(s->got.last().number, c.forwarded ? c.number : int(WM_SHOW_CHILD)) << Qt::hex << c.number;
        EXPECT_EQ(s->got.last().wParam, c.forwarded ? 0x10007u : 0u) << Qt::hex << c.number;
    }
    // A busy section or lock still open here would mean that the handling of some message took
    // more than it gave back.
    EXPECT_EQ(f.gate.Depth(), 0);
    EXPECT_EQ(f.company.system.LockCount(), 0);
}

TEST(MainWindow, TaxCaptionsFollowTheCompanysCountry)
{
    const struct
    {
        quint8 country;
        const char* categories;
        const char* report;
    } cases[] = {{0, "&GST Categories", "&GST Category List"}, {2, "&VAT Categories", "&VAT Category List"}};
    WindowFixture f;
    for (const auto& c : cases) {
        f.company.system.Company().Country = c.country;
        // The broadcast carries no data of its own, so the country has to be in the company record
        // before it is sent. Country 0 then gives the GST captions and 2 the VAT ones.
        f.company.system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
        EXPECT_EQ(f.window->Action(QStringLiteral("acTax"))->text(), QLatin1String(c.categories));
        EXPECT_EQ(f.window->Action(QStringLiteral("GSTCategoryList1"))->text(), QLatin1String(c.report));
    }
}

TEST(MainWindow, ChartItemsOnlyForACompanyWithAChart)
{
    WindowFixture f;
    // Both items get a task first, so that the chart flag alone decides whether they show.
    f.window->RegisterAction(QStringLiteral("ChartBalances1"), [] {});
    f.window->RegisterImport(2, [] { return true; });
    // The last false checks that the items go away again when a chart is switched off, not just
    // that they start hidden.
    for (const bool chart : {false, true, false}) {
        f.company.system.Company().Use_Chart_of_Accounts = chart;
        f.window->UpdateChartMenu();
        EXPECT_EQ(f.window->Action(QStringLiteral("ChartBalances1"))->isVisible(), chart);
        EXPECT_EQ(f.window->Action(QStringLiteral("acImportChart"))->isVisible(), chart);
    }
    // The company details dialog may switch the chart on.
    f.window->RegisterAction(QStringLiteral("acCompanyDetails"),
                             [&] { f.company.system.Company().Use_Chart_of_Accounts = true; });
    // No UpdateChartMenu() call follows: running the details task must by itself bring the chart
    // items up to date.
    f.window->Action(QStringLiteral("acCompanyDetails"))->trigger();
    EXPECT_TRUE(f.window->Action(QStringLiteral("ChartBalances1"))->isVisible());
}

TEST(MainWindow, AnImportBroadcastsAndSavesOnlyWhenSomethingCameIn)
{
    const struct
    {
        int type;
        const char* item;
        int message;
        bool imported;
    } cases[] = {{0, "TBXCustomers", WM_CUSTOMERS_CHANGED, true}, {0, "TBXCustomers", WM_CUSTOMERS_CHANGED, false},
                 {1, "TBXItems", WM_ITEMS_CHANGED, true},         {1, "TBXItems", WM_ITEMS_CHANGED, false}};
    for (const auto& c : cases) {
        WindowFixture f;
        // The answer given here decides both effects. For type 0, true makes the customer screen
        // record WM_CUSTOMERS_CHANGED and brings saves to 1; false causes neither.
        f.window->RegisterImport(c.type, [&] { return c.imported; });
        RecordingScreen* customers = f.screen(QStringLiteral("CustomerForm"));
        f.window->Action(QLatin1String(c.item))->trigger();
        settle();
        // The whole record is searched rather than its last entry, since the save that follows the
        // broadcast may add messages after it.
        const bool broadcast = std::any_of(customers->got.cbegin(), customers->got.cend(),
                                           [&](const Got& g) { return g.number == c.message; });
        EXPECT_EQ(broadcast, c.imported) << c.item;
        EXPECT_EQ(f.company.saves, c.imported ? 1 : 0) << c.item;
    }
}

TEST(MainWindow, TwoPostedSavesWriteTwiceWithoutNesting)
{
    WindowFixture f;
    // Both requests are queued before the event loop runs, so the second must neither be merged
    // into the first nor start inside it. Two saves with a greatest depth of 1 mean that they ran
    // one after the other.
    f.window->PostSaveData();
    f.window->PostSaveData();
    settle();
    EXPECT_EQ(f.company.saves, 2);
    EXPECT_EQ(f.company.maxDepth, 1);
    EXPECT_EQ(f.gate.Depth(), 0);
    EXPECT_TRUE(f.window->isEnabled());
}

// Inside an operation a save only waits for the operation's end: the
// window says nothing of a save and stays as it is.
TEST(MainWindow, ASaveAskedForInsideAnOperationWaitsWithoutAStatus)
{
    WindowFixture f;
    int busyChanges = 0;
    QObject::connect(&f.gate, &BusyGate::busyChanged, [&] { ++busyChanges; });
    {
        TTollisSystem::Operation operation(f.company.system);
        // SendProgramMessage handles the request before it returns, so the counts can be read at
        // once and while the operation is still open.
        SendProgramMessage(f.window.get(), WM_SAVE_DATA);
        EXPECT_EQ(f.company.saves, 1);
        EXPECT_EQ(busyChanges, 0);
        EXPECT_TRUE(f.window->Status()->StatusPane()->isHidden());
    }
    SendProgramMessage(f.window.get(), WM_SAVE_DATA);
    EXPECT_EQ(f.company.saves, 2);
    // Outside an operation the save is a busy section of its own: one change as the gate becomes
    // busy and one as it is free again make 2.
    EXPECT_EQ(busyChanges, 2);
}

TEST(MainWindow, ASaveAskedForDuringASaveFollowsIt)
{
    WindowFixture f;
    // The save reports progress, which lets the event loop run, and the
    // loop meets a second save request.
    f.company.duringSave = [&] {
        // The request is queued while the first save is still on the stack, and ShowProgress then
        // gives it the chance to arrive there. The hook is expected to act for the first save
        // alone: in a second run its check for one save would fail.
        f.window->PostSaveData();
        f.window->Status()->ShowProgress(50);
        EXPECT_EQ(f.company.saves, 1) << "the second save ran inside the first";
    };
    f.window->PostSaveData();
    settle();
    EXPECT_EQ(f.company.saves, 2);
    EXPECT_EQ(f.company.maxDepth, 1);
}

TEST(MainWindow, AStatusReportLocksNavigationUntilCleared)
{
    WindowFixture f;
    StatusProgress& s = *f.window->Status();
    s.ShowStatusText(QStringLiteral("Loading"));
    EXPECT_FALSE(f.window->isEnabled());
    EXPECT_TRUE(f.gate.IsBusy());
    EXPECT_EQ(s.StatusPane()->text(), QStringLiteral("Loading"));
    EXPECT_FALSE(s.StatusPane()->isHidden());
    // A QAction keeps its own enabled state when the window that shows it is disabled, so the
    // navigation actions are checked apart from the window.
    for (const char* name : {"acCustomers", "acInvoices", "acReceipts", "acCreditNotes", "acQuotes", "acWP"})
        EXPECT_FALSE(f.window->Action(QLatin1String(name))->isEnabled()) << name;

    const struct
    {
        int percent;
        bool shown;
        int value;
    } cases[] = {{0, true, 0}, {55, true, 55}, {100, true, 100}, {101, false, 0}, {-1, false, 0}};
    // 0 and 100 are the ends of the range that shows the bar; 101 and -1 lie outside it, which
    // hides the bar and sets its value to 0. As 100 comes just before 101, the 0 expected there is
    // a real reset and not a value left over.
    for (const auto& c : cases) {
        s.ShowProgress(c.percent);
        EXPECT_EQ(!s.ProgressBar()->isHidden(), c.shown) << c.percent;
        EXPECT_EQ(s.ProgressBar()->value(), c.value) << c.percent;
    }

    s.ClearStatus();
    EXPECT_TRUE(f.window->isEnabled());
    EXPECT_FALSE(f.gate.IsBusy());
    EXPECT_TRUE(s.StatusPane()->isHidden());
    EXPECT_TRUE(s.ProgressBar()->isHidden());
    EXPECT_TRUE(f.window->Action(QStringLiteral("acCustomers"))->isEnabled());
}

// The paint events a widget is sent.
struct PaintCount : QObject
{
    // Qt removes the filter by itself when this object is destroyed, so a local PaintCount may go
    // before the widget it watches.
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the widget still paints as usual while it is counted.
        return false;
    }
    int count = 0;
};

// A report draws the status bar only: the client panel is drawn once, as the
// report leaves it, rather than greyed and drawn again. Inside an outer busy
// section the panel waits for that section's end.
TEST(MainWindow, AStatusReportDrawsTheClientPanelOnlyOnceItEnds)
{
    WindowFixture f;
    f.window->show();
    settle();
    QWidget* panel = f.window->centralWidget();
    // Counting starts once the first show has settled, so the paint events of the window's
    // appearance are not taken for the report's.
    PaintCount painted(panel);
    StatusProgress& s = *f.window->Status();

    s.ShowStatusText(QStringLiteral("Saving Invoice"));
    s.ShowProgress(50);
    EXPECT_FALSE(f.window->isEnabled());
    // ShowProgress has let the event loop run by now, so a paint event due for the greyed panel
    // would already have been counted.
    EXPECT_EQ(painted.count, 0);
    s.ClearStatus();
    settle();
    EXPECT_TRUE(f.window->isEnabled());
    EXPECT_TRUE(panel->updatesEnabled());
    EXPECT_EQ(painted.count, 1);

    TTollisSystem& system = f.company.System();
    // LockUI opens the outer busy section. ClearStatus then ends just the inner one, so the
    // panel's updates stay off and the window stays disabled until UnlockUI ends the outer one
    // too.
    system.LockUI();
    s.ShowStatusText(QStringLiteral("Saving Invoice"));
    s.ClearStatus();
    EXPECT_FALSE(panel->updatesEnabled());
    EXPECT_FALSE(f.window->isEnabled());
    system.UnlockUI();
    EXPECT_TRUE(panel->updatesEnabled());
    EXPECT_TRUE(f.window->isEnabled());
}

// The first show's work (start-up's company opening) runs once, when the
// window is on the desktop: what it shows is laid out at the size the
// desktop gives the window.
TEST(MainWindow, TheFirstShowsWorkRunsOnceTheWindowIsOnTheDesktop)
{
    WindowFixture f;
    int runs = 0;
    bool onDesktop = false;
    f.window->SetFirstShowHandler([&] {
        ++runs;
        // windowHandle() is null until the native window has been created, so it is tested before
        // it is asked for its visibility.
        onDesktop = f.window->windowHandle() && f.window->windowHandle()->isVisible();
    });
    f.window->show();
    // No settle() stands before this check: the handler must have run by the time show() returns.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onDesktop);
    f.window->hide();
    f.window->show();
    EXPECT_EQ(runs, 1);
}

TEST(MainWindow, ClosingWithUnsavedWorkAsksAndCancelKeepsTheProgramRunning)
{
    WindowFixture f;
    f.window->show();
    f.screen(QStringLiteral("InvoiceEntryForm"))->unsaved = true;

    // The answer is queued before close(), because the question is asked and answered inside that
    // call.
    f.answers.pushAnswer(mrNo); // "Cancel"
    EXPECT_FALSE(f.window->close());
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.company.saves, 0);
    ASSERT_EQ(f.answers.messages.size(), 1);
    const MessageRequest& q = f.answers.messages.first();
    EXPECT_EQ(q.caption, QStringLiteral("Unfinished Documents"));
    EXPECT_EQ(q.text, QStringLiteral("There are invoices that you have not saved.\r\rAre you sure you want to exit "
                                     "from Acme Pty Ltd?"));
    EXPECT_EQ(q.buttons, (QList<DialogButton>{{QStringLiteral("&Exit"), mrYes}, {QStringLiteral("Cancel"), mrNo}}));
    // The default is the answer that keeps the program open.
    EXPECT_EQ(q.defaultResult, int(mrNo));

    f.answers.pushAnswer(mrYes); // "&Exit"
    EXPECT_TRUE(f.window->close());
    // The question is about the unfinished documents; the company itself is still saved once on
    // the way out.
    EXPECT_EQ(f.company.saves, 1);
}

TEST(MainWindow, ClosingSavesUnlessSaveOnCloseWasCleared)
{
    for (const bool saveOnClose : {true, false}) {
        WindowFixture f;
        f.window->show();
        f.window->SetSaveOnClose(saveOnClose);
        EXPECT_TRUE(f.window->close());
        // No answer was queued: without an unfinished document the close must not ask, whichever
        // way the flag stands.
        EXPECT_TRUE(f.answers.messages.isEmpty());
        EXPECT_EQ(f.company.saves, saveOnClose ? 1 : 0);
    }
}

TEST(MainWindow, WhatAFailedFinalSaveWouldLoseIsNamedByItsTime)
{
    // The present time is passed in, so the wording does not depend on the day the test runs. A
    // time on the same day is given alone, as 09:41, one from the day before carries its date, as
    // 16/12/2026 17:30, and an invalid QDateTime leaves the time out altogether.
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 20));
    const struct
    {
        QDateTime at;
        bool bySave;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 17), QTime(9, 41)), true, "the changes made since the last save at 09:41"},
        {QDateTime(QDate(2026, 12, 17), QTime(8, 5)), false, "the changes made since the company was opened at 08:05"},
        {QDateTime(QDate(2026, 12, 16), QTime(17, 30)), true, "the changes made since the last save at 16/12/2026 17:30"},
        {QDateTime(), false, "the changes made since the company was opened"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnsavedSinceText(c.at, c.bySave, now), QLatin1String(c.text));
}

// Escape, or closing the question, keeps the program open; the failure
// leads the text.
TEST(MainWindow, AFailedFinalSaveAsksWithEscapeKeepingTheProgramOpen)
{
    WindowFixture f;
    f.window->show();
    // The exception must not leave close(): its text has to come back as the opening of the
    // question.
    f.company.duringSave = [] { throw Exception(QStringLiteral("Error saving QMARK.DB: No space left on device")); };
    f.answers.pushAnswer(mrCancel);
    EXPECT_FALSE(f.window->close());
    EXPECT_TRUE(f.window->isVisible());
    ASSERT_EQ(f.answers.messages.size(), 1);
    const MessageRequest& q = f.answers.messages.first();
    EXPECT_EQ(q.escapeResult, int(mrCancel));
    // No save has gone in yet and no opening time is named, so the wording is the one
    // UnsavedSinceText gives for an invalid QDateTime. Just the start is compared, which leaves
    // open what follows.
    EXPECT_TRUE(q.text.startsWith(QStringLiteral("Error saving QMARK.DB: No space left on device\r\rThe company "
                                                 "could not be saved. If you quit now, the changes made since the "
                                                 "company was opened will be lost.")));
    // The next close saves.
    EXPECT_TRUE(f.window->close());
    // The count takes in attempts: the one that failed and the one that went in make 2.
    EXPECT_EQ(f.company.saves, 2);
}

TEST(MainWindow, CrashButtonOnlyWithTheSwitchAndItEndsWithoutSaving)
{
    for (const bool crash : {false, true}) {
        // Set before the fixture is built, so that the window finds the switch in place from the
        // start.
        SetCrashSwitch(crash);
        WindowFixture f;
        QAction* button = f.window->Action(QStringLiteral("tbbCrash"));
        EXPECT_EQ(button->isVisible(), crash);
        EXPECT_EQ(f.window->Action(QStringLiteral("tbbInvalidDB"))->isVisible(), crash);
        if (crash) {
            // "Save Invalid DB" adds a ledger entry no customer owns and asks
            // for a save, which the company's check then refuses.
            f.window->Action(QStringLiteral("tbbInvalidDB"))->trigger();
            settle();
            ASSERT_EQ(f.company.system.Ledger().Count(), 1);
            EXPECT_EQ(f.company.system.Ledger().RecordAt(0)->Customer, -1);
            EXPECT_EQ(f.company.saves, 1);

            button->trigger();
            // With the flag cleared, a close that follows from the request to end does not save
            // the company.
            EXPECT_FALSE(f.window->SaveOnClose());
            EXPECT_TRUE(f.window->Host().terminateRequested());
        }
    }
    // The switch outlives the fixtures, so left on it would show the crash buttons in tests that
    // run later.
    SetCrashSwitch(false);
}

TEST(MainWindow, AltLettersOpenTheirMenus)
{
    WindowFixture f;
    const struct
    {
        int key;
        const char* button;
    } cases[] = {{Qt::Key_E, "tbbReports"}, {Qt::Key_O, "tbbMoreOptions"}, {Qt::Key_U, "tbbSetup"},
                 {Qt::Key_H, "tbbHelp"}, {Qt::Key_X, nullptr}};
    for (const auto& c : cases) {
        // Key_X belongs to no menu, so a null button is expected for it. The check turns that into
        // an empty name, as there is no object to ask for one.
        QToolButton* b = f.window->AltMenuButton(c.key);
        EXPECT_EQ(b ? b->objectName() : QString(), c.button ? QLatin1String(c.button) : QString()) << c.key;
    }
    EXPECT_EQ(f.window->MenuButton(QStringLiteral("tbbReports"))->text(), QStringLiteral("R&eports"));

    // Pressed as a user does: each Alt letter drops its menu, and the button
    // is up again while the menu is open. A menu with a command to offer is
    // shown at all.
    for (const char* task : {"tiCustReport", "acCompanyDetails", "acAbout"})
        f.window->RegisterAction(QLatin1String(task), [] {});
    f.window->show();
    f.window->activateWindow();
    // The key presses need an active window to reach its shortcuts, so the test stops here if it
    // does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    const struct
    {
        int key;
        const char* menu;
    } menus[] = {{Qt::Key_E, "pmReports"}, {Qt::Key_O, "pmMoreOptions"}, {Qt::Key_U, "pmSetup"},
                 {Qt::Key_H, "pmHelp"}};
    for (const auto& m : menus) {
        QMenu* menu = f.window->Menu(QLatin1String(m.menu));
        QTest::keyClick(f.window.get(), Qt::Key(m.key), Qt::AltModifier);
        // The menu may open a moment after the key press, so the check waits for up to two
        // seconds.
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << m.menu;
        EXPECT_FALSE(f.window->AltMenuButton(m.key)->isDown()) << m.menu;
        menu->close();
        // An open popup takes the key presses for itself, so the next Alt letter would not reach
        // the window until this one is gone.
        QTest::qWaitFor([menu] { return !menu->isVisible() && !QApplication::activePopupWidget(); }, 2000);
        QApplication::setActiveWindow(f.window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    }
}

// The document buttons of the tool bar underline their letter, and Alt with
// it presses them, as it drops the menus of the menu buttons.
TEST(MainWindow, AltLettersPressTheDocumentButtons)
{
    WindowFixture f;
    const struct
    {
        int key;
        const char* action;
        const char* caption;
    } cases[] = {{Qt::Key_I, "acInvoices", "&Invoices"},
                 {Qt::Key_R, "acReceipts", "&Receipts"},
                 {Qt::Key_C, "acCustomers", "&Customers"},
                 {Qt::Key_T, "acCreditNotes", "Credi&t Notes"},
                 {Qt::Key_Q, "acQuotes", "&Quotes"}};
    f.window->show();
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    for (const auto& c : cases) {
        QAction* action = f.window->Action(QLatin1String(c.action));
        auto* button = qobject_cast<QToolButton*>(f.window->tbMenu()->widgetForAction(action));
        ASSERT_TRUE(button) << c.action;
        EXPECT_EQ(button->text(), QLatin1String(c.caption)) << c.action;
        int runs = 0;
        // The lambda refers to runs, which ends with this pass of the loop, so the connection is
        // kept in order to be cut before then.
        const QMetaObject::Connection counted = QObject::connect(action, &QAction::triggered, [&runs] { ++runs; });
        QTest::keyClick(f.window.get(), Qt::Key(c.key), Qt::AltModifier);
        // A button pressed by its letter clicks a moment later, as it is
        // drawn pressed first.
        EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs > 0; }, 2000)) << c.action;
        QObject::disconnect(counted);
        // The wait above ends with the first run; the exact count also catches an action that was
        // triggered twice by then.
        EXPECT_EQ(runs, 1) << c.action;
        QApplication::setActiveWindow(f.window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    }
}

// Within a menu each command has its own letter.
TEST(MainWindow, EveryMenuCommandHasALetterOfItsOwn)
{
    WindowFixture f;
    for (const char* name : {"pmSetup", "pmHelp", "pmMoreOptions", "pmReports"}) {
        // The map starts empty for each menu, as the same letter may serve in two menus but not
        // twice in one.
        QMap<QKeySequence, QString> taken;
        for (QAction* a : f.window->Menu(QLatin1String(name))->actions()) {
            if (a->isSeparator() || a->objectName() == QLatin1String("acCheckupdates"))
                continue;
            const QKeySequence letter = QKeySequence::mnemonic(a->text());
            EXPECT_FALSE(letter.isEmpty()) << name << ": " << a->text();
            if (letter.isEmpty())
                continue;
            EXPECT_FALSE(taken.contains(letter))
                << name << ": " << a->text() << " and " << taken.value(letter) << " share a letter";
            taken.insert(letter, a->text());
        }
    }
    EXPECT_EQ(f.window->Action(QStringLiteral("acImportChart"))->text(), QStringLiteral("Import C&hart..."));
    EXPECT_EQ(f.window->Action(QStringLiteral("TBXItems"))->text(), QStringLiteral("&Import Items"));
    EXPECT_EQ(f.window->Action(QStringLiteral("ChartBalances1"))->text(), QStringLiteral("C&hart Balances"));
}

TEST(MainWindow, CtrlQClosesThroughTheUnfinishedDocumentsQuestion)
{
    WindowFixture f;
    f.window->show();
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    f.screen(QStringLiteral("InvoiceEntryForm"))->unsaved = true;
    f.answers.pushAnswer(mrNo); // "Cancel"
    QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(f.window->isVisible());
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, QStringLiteral("Unfinished Documents"));
    f.answers.pushAnswer(mrYes); // "&Exit"
    // A refused close must leave the shortcut working: the second press asks again, and this time
    // the window goes and the company is saved.
    QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_EQ(f.company.saves, 1);
}

TEST(MainWindow, AnEnterMessageForARecordOfReplacedDataIsDropped)
{
    for (const bool companyChanged : {false, true}) {
        WindowFixture f;
        auto customer = std::make_unique<TCustomer>();
        customer->Rec.Code.setText(QStringLiteral("BOB"));
        // Add takes the record over and returns the number by which the reference below names it.
        const qint32 lrn = f.company.system.Customers().Add(std::move(customer));
        // The reference is made while the record's data are current. In the second pass
        // WM_COMPANY_CHANGED is broadcast before the post, so the reference is already out of date
        // when the enter message is handled.
        const RecordRef ref = MakeRecordRef(20, lrn);
        if (companyChanged)
            f.company.system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
        RecordingScreen* entry = f.screen(QStringLiteral("InvoiceEntryForm"));
        PostProgramMessage(f.window.get(), WM_ENTER_INVOICE, MakeEnterParam(eaNew, 1), ref);
        settle();
        // The search also serves when nothing was recorded, where asking for the last entry would
        // not be allowed.
        const bool arrived = std::any_of(entry->got.cbegin(), entry->got.cend(),
                                         [](const Got& g) { return g.number == WM_ENTER_INVOICE; });
        EXPECT_EQ(arrived, !companyChanged);
    }
}
