/*
 * Checks how a TDBSystem passes messages between the main window and the open screens, and the
 * small services around that. A FakeSystemHost stands for the main window and records what it is
 * told, while FakeScreen objects write to a log of deliveries, so one list shows the order across
 * both. The tests cover broadcasts that are nested or that lose a screen on the way, the busy
 * lock, status reports, the text about unsaved screens, and helpers for tax names and hints.
 */
#include "store/db_system.h"

#include "core/checks.h"
#include "store/fake_system_host.h"

#include <gtest/gtest.h>

#include <memory>

namespace qm {
namespace {

using test::Delivery;
using test::FakeScreen;
using test::FakeSystemHost;

// Lets a test choose the country through a plain field, which TaxName depends on. It starts at 0.
class CountrySystem : public TDBSystem
{
  public:
    quint8 Country() const override { return country; }
    quint8 country = 0;
};

// Turns each delivery into receiver, message in hexadecimal and kind, such as main:8405:2, so a
// whole sequence can be compared at once.
QStringList order(const std::vector<Delivery>& log)
{
    QStringList out;
    for (const Delivery& d : log)
        out << QStringLiteral("%1:%2:%3").arg(d.who).arg(d.message, 0, 16).arg(d.kind);
    return out;
}

TEST(DBSystem, BroadcastReachesMainWindowThenScreensInCreationOrder)
{
    CountrySystem sys;
    FakeSystemHost host;
    sys.SetHost(&host);
    FakeScreen a(QStringLiteral("TCustomerForm"), host.deliveries);
    FakeScreen b(QStringLiteral("TInvoiceListForm"), host.deliveries);
    sys.AddChildForm(&a);
    sys.AddChildForm(&b);
    // Its address alone matters: every receiver must get this same pointer as data.
    int record = 0;

    // The kind is a byte: an origin word above it never reaches a receiver.
    sys.BroadcastMessage(WM_LEDGER_CHANGED, quint8(0x10002), &record);

    // The cast cuts 0x10002 down to 2, the kind each receiver sees.
    EXPECT_EQ(order(host.deliveries),
              (QStringList{"main:8405:2", "TCustomerForm:8405:2", "TInvoiceListForm:8405:2"}));
    for (const Delivery& d : host.deliveries)
        EXPECT_EQ(d.data, &record);
}

TEST(DBSystem, BroadcastWithoutScreensReachesMainWindowOnly)
{
    CountrySystem sys;
    FakeSystemHost host;
    sys.SetHost(&host);
    sys.BroadcastMessage(WM_COMPANY_CHANGED, ckRefresh, nullptr);
    EXPECT_EQ(order(host.deliveries), QStringList{"main:84a9:0"});
}

TEST(DBSystem, NestedBroadcastRunsInsideTheOuterOne)
{
    CountrySystem sys;
    FakeSystemHost host;
    sys.SetHost(&host);
    FakeScreen customers(QStringLiteral("TCustomerForm"), host.deliveries);
    FakeScreen invoices(QStringLiteral("TInvoiceListForm"), host.deliveries);
    sys.AddChildForm(&customers);
    sys.AddChildForm(&invoices);
    // The handler must test the message, because its own broadcast comes back to this screen too.
    // Without the test it would call itself without end.
    customers.onBroadcast = [&](quint32 message, quint8, void*) {
        if (message == 0x8412) sys.BroadcastMessage(WM_LEDGER_CHANGED, ckChanged, nullptr);
    };

    sys.BroadcastMessage(0x8412, ckAdded, nullptr);

    // The inner broadcast runs to its end before the outer one goes on, so the invoice screen
    // hears of the ledger change before it gets message 8412, which was sent first.
    EXPECT_EQ(order(host.deliveries),
              (QStringList{"main:8412:1", "TCustomerForm:8412:1", "main:8405:2", "TCustomerForm:8405:2",
                           "TInvoiceListForm:8405:2", "TInvoiceListForm:8412:1"}));
}

TEST(DBSystem, ReleasedScreenIsSkippedAndItsReplacementComesLast)
{
    CountrySystem sys;
    std::vector<Delivery> log;
    auto first = std::make_unique<FakeScreen>(QStringLiteral("TItemForm"), log);
    FakeScreen tax(QStringLiteral("TTaxForm"), log);
    FakeScreen customers(QStringLiteral("TCustomerForm"), log);
    // Delivery follows the order of these calls, not the order in which the screens were
    // constructed. The customer screen has to come first so that its handler runs before the item
    // screen's turn.
    sys.AddChildForm(&customers);
    sys.AddChildForm(first.get());
    sys.AddChildForm(&tax);

    // A handler releases the item screen while the broadcast is under way.
    customers.onBroadcast = [&](quint32, quint8, void*) {
        // The screen is taken off the list before it is destroyed. The broadcast then has to pass
        // over it and still reach the tax screen after it.
        sys.RemoveChildForm(first.get());
        first.reset();
    };
    sys.BroadcastMessage(0x8407, ckRefresh, nullptr);
    EXPECT_EQ(order(log), (QStringList{"TCustomerForm:8407:0", "TTaxForm:8407:0"}));
    // Screens are found by class name without the leading T, and the case must match, as the last
    // check of this test shows.
    EXPECT_EQ(sys.FindChildForm(QStringLiteral("ItemForm")), nullptr);

    // The handler would otherwise run again in the next broadcast, with first already empty.
    customers.onBroadcast = nullptr;
    FakeScreen again(QStringLiteral("TItemForm"), log);
    sys.AddChildForm(&again);
    log.clear();
    sys.BroadcastMessage(0x8407, ckRefresh, nullptr);
    EXPECT_EQ(order(log), (QStringList{"TCustomerForm:8407:0", "TTaxForm:8407:0", "TItemForm:8407:0"}));
    EXPECT_EQ(sys.FindChildForm(QStringLiteral("ItemForm")), &again);
    EXPECT_EQ(sys.FindChildForm(QStringLiteral("itemform")), nullptr);
}

TEST(DBSystem, BusyLockNestsAndUnlockWithoutLockFails)
{
    CountrySystem sys;
    FakeSystemHost host;
    sys.SetHost(&host);

    // The inner catch checks the text and throws again, so that EXPECT_THROW can still check the
    // type.
    EXPECT_THROW(
        {
            try {
                sys.UnlockUI();
            } catch (const EmtCheckFailed& e) {
                EXPECT_EQ(e.message(),
                          "TMainForm.Changed : LockCount (0) failed test : Must be greater than  (0)");
                throw;
            }
        },
        EmtCheckFailed);
    // The failed unlock must not take the count below zero, or the next lock would not start from
    // a free state.
    EXPECT_EQ(sys.LockCount(), 0);

    // Two locks give one busy event. The first unlock brings the count to 1 and is silent; idle
    // comes when it reaches 0.
    sys.LockUI();
    sys.LockUI();
    sys.UnlockUI();
    EXPECT_EQ(host.events, QStringList{"busy"});
    sys.UnlockUI();
    EXPECT_EQ(host.events, (QStringList{"busy", "idle"}));
    EXPECT_EQ(sys.LockCount(), 0);
}

TEST(DBSystem, StatusReportsGoToTheHostAndAreDroppedWithoutOne)
{
    CountrySystem sys;
    // Without a host the report is lost, not kept: the events below hold nothing of it after a
    // host is set.
    sys.ShowStatus(QStringLiteral("nobody listens"));
    FakeSystemHost host;
    sys.SetHost(&host);
    sys.ShowStatus(QStringLiteral("Saving"));
    sys.ShowProgress(50);
    sys.ClearStatus();
    EXPECT_EQ(host.events, (QStringList{"status Saving", "progress 50", "clear"}));
}

TEST(DBSystem, UnsavedFormsText)
{
    struct Case
    {
        std::vector<std::pair<const char*, bool>> screens;
        const char* text;
    };
    // Words come in the order the screens were added and are repeated for two screens of the same
    // class. An unsaved customer form adds no word. The last two words are joined with "and", the
    // earlier ones with commas.
    const Case cases[] = {
        {{{"TInvoiceEntryForm", false}}, ""},
        {{{"TQuoteEntryForm", true}}, "quotes"},
        {{{"TInvoiceEntryForm", true}, {"TInvoiceEntryForm", true}}, "invoices and invoices"},
        {{{"TInvoiceEntryForm", true},
          {"TCustomerForm", true},
          {"TReceiptEntryForm", true},
          {"TCreditNoteEntryForm", true}},
         "invoices, receipts and credit notes"},
        {{{"TLetterWritingForm", true},
          {"TQuoteEntryForm", true},
          {"TReceiptEntryForm", true},
          {"TCreditNoteEntryForm", true}},
         "letters, quotes, receipts and credit notes"},
    };
    for (const Case& c : cases) {
        CountrySystem sys;
        std::vector<Delivery> log;
        // Holds the screens by pointer, so the addresses given to AddChildForm stay valid while
        // the vector grows.
        std::vector<std::unique_ptr<FakeScreen>> screens;
        for (const auto& [name, unsaved] : c.screens) {
            screens.push_back(std::make_unique<FakeScreen>(QString::fromLatin1(name), log, unsaved));
            sys.AddChildForm(screens.back().get());
        }
        EXPECT_EQ(sys.UnsavedFormsText(), QString::fromLatin1(c.text));
    }
}

TEST(DBSystem, TaxNameByCountry)
{
    CountrySystem sys;
    // Of these four countries, 2 alone has VAT.
    const std::pair<quint8, const char*> cases[] = {{0, "GST"}, {1, "GST"}, {2, "VAT"}, {3, "GST"}};
    for (const auto& [country, word] : cases) {
        sys.country = country;
        EXPECT_EQ(sys.TaxName(), QString::fromLatin1(word)) << int(country);
    }
}

TEST(DBSystem, HintHelpers)
{
    QString hint;
    // An empty value adds nothing, not even its label. Later lines are separated by a carriage
    // return, with none before the first.
    AddHintLine(hint, QString(), QStringLiteral("Phone: "));
    EXPECT_EQ(hint, QString());
    AddHintLine(hint, QStringLiteral("Acme"), BoldText(QStringLiteral("Name: ")));
    AddHintLine(hint, QStringLiteral("555"), QStringLiteral("Phone: "));
    EXPECT_EQ(hint, QStringLiteral("<B>Name: </B>Acme\rPhone: 555"));

    // An opening bracket that is never closed drops the rest of the text, so "a < b" becomes "a ".
    // A closing bracket on its own is kept.
    const std::pair<const char*, const char*> strip[] = {
        {"<B>Name:</B> Acme", "Name: Acme"}, {"a < b", "a "}, {"plain", "plain"}, {"x>y", "x>y"}};
    for (const auto& [in, out] : strip)
        EXPECT_EQ(StripTags(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

} // namespace
} // namespace qm
