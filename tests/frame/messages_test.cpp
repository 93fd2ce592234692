/*
 * Exercises the program's numbered messages as they travel through Qt events, either sent at once
 * by BroadcastMessage or queued by PostProgramMessage. Most tests build a Frame, create screens by
 * name on its pages, send or post, and compare the log's trail, whose entries are a receiver's
 * name and a message number in order of arrival. A broadcast has reached its receivers by the time
 * the call returns, while a posted message logs nothing until processEvents runs. Posts that
 * concern a record carry a reference with the same pair of numbers that keys f.records, so the
 * tests can remove the record in between.
 */
#include "common/frame_fixtures.h"

#include "frame/scripted_responder.h"
#include "platform/service.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm {
namespace {

using test::Frame;
using test::LoggingScreen;

TEST(ProgramMessages, EveryNumberIsItsOwnEventType)
{
    // Has to come before the loop: registerEventType gives back the wanted number while it is
    // still free, so without this reservation the check below would itself take the number and
    // fail.
    RegisterProgramMessages();
    int count = 0;
    const int* numbers = ProgramMessageNumbers(&count);
    // Pins the size of the list, so adding or dropping a message number means changing this figure
    // too.
    EXPECT_EQ(count, 39);
    for (int i = 0; i < count; ++i) {
        // A second reservation of a taken number gets another one.
        EXPECT_NE(QEvent::registerEventType(numbers[i]), numbers[i]) << test::hex(numbers[i]);
        ProgramMessage m(numbers[i], 0, nullptr);
        EXPECT_EQ(int(m.type()), numbers[i]);
    }
    EXPECT_TRUE(IsProgramMessageNumber(0x84A9));
    // Membership is by listed number, not by an upper bound: 0x84A6 is refused although the higher
    // 0x84A9 is accepted.
    EXPECT_FALSE(IsProgramMessageNumber(0x8403));
    EXPECT_FALSE(IsProgramMessageNumber(0x84A6));
}

TEST(ProgramMessages, WParamHalves)
{
    // The low 16 bits hold the action, which kind() reads as well, and the high 16 bits hold the
    // origin. So 0x10002 splits into action 2 and origin 1, and origin 4 with eaNew, which is 0,
    // makes 0x40000.
    struct Case { quint32 wParam; quint8 kind; quint16 action; quint16 origin; };
    const Case cases[] = {
        {MakeEnterParam(eaNew, 1), 0, 0, 1},      // hexadecimal 10000: from the customer screen, new
        {MakeEnterParam(eaEdit, 0), 1, 1, 0},
        {MakeEnterParam(eaNew, 4), 0, 0, 4},
        {0x10002, 2, 2, 1},
    };
    for (const Case& c : cases) {
        ProgramMessage m(WM_ENTER_INVOICE, c.wParam, nullptr);
        EXPECT_EQ(m.kind(), c.kind) << c.wParam;
        EXPECT_EQ(m.action(), c.action) << c.wParam;
        EXPECT_EQ(m.origin(), c.origin) << c.wParam;
    }
    EXPECT_EQ(MakeEnterParam(eaNew, 1), 0x10000u);
}

TEST(Broadcast, ReachesMainWindowThenScreensInCreationOrderWithNesting)
{
    Frame f;
    for (const char* name : {"CustomerForm", "InvoiceListForm", "InvoiceEntryForm"})
        ASSERT_NE(f.pages->CreateChildForm(QString::fromLatin1(name), QString()), nullptr);

    // The customer screen answers an invoice change with a ledger change,
    // which it answers with a customer change: the cascade, all inside the
    // first broadcast.
    f.screen(QStringLiteral("CustomerForm"))->onMessage = [&](ProgramMessage& m) {
        // Runs after the screen has logged the message, which is why CustomerForm:8412 stands
        // before main:8405 in the trail. A customer change matches neither branch, and that ends
        // the cascade.
        if (m.number() == int(WM_INVOICES_CHANGED))
            f.system.BroadcastMessage(WM_LEDGER_CHANGED, ckChanged, nullptr);
        else if (m.number() == int(WM_LEDGER_CHANGED))
            f.system.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckChanged, nullptr);
    };
    int record = 42;
    f.system.BroadcastMessage(WM_INVOICES_CHANGED, ckAdded, &record);

    // Read it as brackets: 8412 gets as far as the customer screen, 8405 starts inside it and 8406
    // inside that. The innermost one finishes its round first, so the two invoice screens see the
    // original 8412 last, after its consequences.
    EXPECT_EQ(f.log.trail(), "main:8412 CustomerForm:8412 "
                             "main:8405 CustomerForm:8405 "
                             "main:8406 CustomerForm:8406 InvoiceListForm:8406 InvoiceEntryForm:8406 "
                             "InvoiceListForm:8405 InvoiceEntryForm:8405 "
                             "InvoiceListForm:8412 InvoiceEntryForm:8412");
    // The first entry is the main window's; the caller's pointer must come through as the same
    // address.
    EXPECT_EQ(f.log.items.first().data, &record);
    EXPECT_EQ(f.log.items.first().wParam, quint32(ckAdded));
}

TEST(Broadcast, WithoutScreensReachesTheMainWindowOnly)
{
    Frame f;
    f.system.BroadcastMessage(WM_PROCESSING_DATE_CHANGED, 0, nullptr);
    EXPECT_EQ(f.log.trail(), "main:8462");
}

TEST(PostedMessages, EnterMessageArrivesAtTheEntryScreenUnchanged)
{
    Frame f;
    for (const char* name : {"CustomerForm", "InvoiceEntryForm"})
        f.pages->CreateChildForm(QString::fromLatin1(name), QString());
    // isVisible() is true only when the ancestors are shown as well, so the check near the end
    // needs the window on the screen.
    f.window.show();
    f.records[{20, 5}] = 500;

    PostProgramMessage(&f.window, WM_ENTER_INVOICE, MakeEnterParam(eaNew, 1), MakeRecordRef(20, 5));
    EXPECT_TRUE(f.log.items.isEmpty()); // nothing before the loop runs
    // The second round picks up whatever handling the first message may have queued in turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // CustomerForm is open too but is absent here: unlike a broadcast, an enter message goes on to
    // the entry screen alone.
    ASSERT_EQ(f.log.trail(), "main:8410 InvoiceEntryForm:8410");
    // Handlers get the address of the entry in f.records itself, though the post carried only a
    // reference made from 20 and 5.
    const int* customer = &f.records[{20, 5}];
    for (const auto& r : f.log.items) {
        EXPECT_EQ(r.wParam, 0x10000u);
        EXPECT_EQ(r.data, customer);
    }
    EXPECT_TRUE(f.screen(QStringLiteral("InvoiceEntryForm"))->isVisible());
    EXPECT_EQ(f.system.LockCount(), 0);
}

// A posted record that is gone by the time the message arrives must not
// reach any handler: deleted, or the company replaced since the post.
TEST(PostedMessages, MessageForARecordGoneSinceThePostIsDropped)
{
    // The between step runs after the post and before the event loop, the time in which a record
    // can vanish. A change broadcast alone does not drop the message, while a company message
    // does, even with the record still in f.records.
    struct Case { const char* what; std::function<void(Frame&)> between; bool arrives; };
    const Case cases[] = {
        {"untouched", [](Frame&) {}, true},
        {"other record changed", [](Frame& f) { f.system.BroadcastMessage(WM_INVOICES_CHANGED, ckChanged, nullptr); }, true},
        {"deleted", [](Frame& f) { f.records.erase({70, 7}); }, false},
        {"company changed", [](Frame& f) { f.system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr); }, false},
        {"company closing", [](Frame& f) { f.system.BroadcastMessage(WM_COMPANY_CLOSING, 0, nullptr); }, false},
    };
    for (const Case& c : cases) {
        Frame f;
        f.pages->CreateChildForm(QStringLiteral("InvoiceEntryForm"), QString());
        f.records[{70, 7}] = 700;
        PostProgramMessage(&f.window, WM_ENTER_INVOICE, MakeEnterParam(eaEdit, 0), MakeRecordRef(70, 7));
        c.between(f);
        // Some between steps broadcast and so fill the log; clearing it leaves only what the
        // posted message causes.
        f.log.items.clear();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.log.trail(), c.arrives ? "main:8410 InvoiceEntryForm:8410" : "") << c.what;
        // Creating the screen does not make its sheet active; the arriving message does, so a
        // dropped one leaves no active sheet.
        EXPECT_EQ(f.pages->activeSheet() != nullptr, c.arrives) << c.what;
    }
}

TEST(PostedMessages, MessageToAReleasedScreenNeverArrives)
{
    Frame f;
    f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QString());
    LoggingScreen* screen = f.screen(QStringLiteral("CustomerForm"));
    PostProgramMessage(screen, WM_SELECT_ITEM, 3);
    f.pages->ReleaseTabSheet(f.pages->FindChildSheet(QStringLiteral("CustomerForm")));
    // Deferred deletes are asked for by type because processEvents does not carry them out here.
    // Qt discards the events still queued for a destroyed object, and the screen pointer must not
    // be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.log.items.isEmpty());
}

TEST(PostedMessages, ExceptionInAHandlerIsShownAndStopsThere)
{
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    Frame f;
    f.pages->CreateChildForm(QStringLiteral("CustomerForm"), QString());
    // The exception must not get out of BroadcastMessage: it ends as an error box with the
    // exception's text, and the test goes on.
    f.screen(QStringLiteral("CustomerForm"))->onMessage = [](ProgramMessage&) {
        throw std::runtime_error("Error saving C:/x.dat");
    };
    // The error box opens inside the broadcast, so its answer has to be waiting beforehand.
    answers.pushAnswer(mrOk);
    f.system.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckRefresh, nullptr);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].text, QStringLiteral("Error saving C:/x.dat"));
    EXPECT_EQ(answers.messages[0].icon, DialogIcon::Error);
}

// Two equal posts with nothing handled in between still give two deliveries, so each request to
// save is carried out on its own.
TEST(PostedMessages, SavePostsAreNotMerged)
{
    Frame f;
    PostProgramMessage(&f.window, WM_SAVE_DATA);
    PostProgramMessage(&f.window, WM_SAVE_DATA);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.log.trail(), "main:8470 main:8470");
}

} // namespace
} // namespace qm
