/*
 * Tests the customer table and actions shared by the screens, the about box, and the gate that
 * holds work back while an operation runs. The window tests build a WindowFixture, change its
 * company or settings, and read the outcome back from models, actions and labels. The gate test
 * needs no window and opens nested scopes itself. State that outlives a fixture, such as the debug
 * switch, has to be put back by the test that changed it.
 */
#include "qmark_fixtures.h"
#include "common/qt_print.h"

#include "app/about_box.h"
#include "app/branding.h"
#include "settings/debug_trace.h"
#include "core/day_dates.h"
#include "store/customer_list.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// The plain pointer is taken before the move, because c is null afterwards. The system's customer
// list owns the customer from then on, so the result must not be deleted by the caller.
TCustomer* addCustomer(TTollisSystem& s, const char* code, const char* name, bool tagged = false)
{
    auto c = std::make_unique<TCustomer>();
    c->Rec.Code.setText(QLatin1String(code));
    c->Rec.Name.setText(QLatin1String(name));
    c->Rec.Tagged_For_Deletion = tagged;
    TCustomer* added = c.get();
    s.Customers().Add(std::move(c));
    return added;
}

// Flattens a table so that one comparison covers row order, codes and names: code BOB with name
// Bob's Bikes becomes "BOB=Bob's Bikes". Columns 0 and 1 must hold an item in each row, since
// item() gives null for an unset cell.
QStringList codes(const QStandardItemModel& m)
{
    QStringList out;
    for (int row = 0; row < m.rowCount(); ++row)
        out << m.item(row, 0)->text() + u'=' + m.item(row, 1)->text();
    return out;
}

// Writes a length-prefixed string: b[0] becomes 13 and the 13 characters follow, with no
// terminating zero. The buffer therefore needs at least 14 bytes.
void textExport(unsigned char* b)
{
    const char* t = "x@example.com";
    b[0] = uchar(std::strlen(t));
    std::memcpy(b + 1, t, b[0]);
}

} // namespace

TEST(CommonData, CustomerTableLeavesOutTaggedAndOptionallyTheCashSaleCustomer)
{
    WindowFixture f({QStringLiteral("CustomerForm")});
    TTollisSystem& s = f.company.system;
    TCustomer* cash = addCustomer(s, "CASH", "Cash Sale");
    addCustomer(s, "BOB", "Bob's Bikes");
    addCustomer(s, "OLD", "Old Customer", true);
    // The company record refers to the cash sale customer by LRN, so this link has to be set
    // before the table is loaded.
    s.Company().Cash_Sales_Customer_LRN = cash->Rec.LRN;

    // The expected rows stand in code order although CASH was added before BOB. OLD is in neither
    // list because it is tagged for deletion.
    const struct
    {
        bool includeCashSale;
        QStringList rows;
    } cases[] = {{true, {QStringLiteral("BOB=Bob's Bikes"), QStringLiteral("CASH=Cash Sale")}},
                 {false, {QStringLiteral("BOB=Bob's Bikes")}}};
    for (const auto& c : cases) {
        // Both cases load the same model. The second expects one row after the first left two, so
        // a load has to replace the old rows and not append to them.
        f.common->LoadCustomerTable(c.includeCashSale);
        EXPECT_EQ(codes(*f.common->mtCustomers()), c.rows) << c.includeCashSale;
    }
    EXPECT_EQ(f.common->mtCustomers()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
}

TEST(CommonData, SessionDateCaptionAndSelectedCustomers)
{
    WindowFixture f({QStringLiteral("CustomerForm")});
    f.company.system.Company().Current_Processing_Date = QDateToDate(QDate(2024, 3, 5));
    f.common->SetSessionDate();
    EXPECT_EQ(f.common->acSessionDate()->text(), QStringLiteral("The session date is 05 Mar 2024"));
    EXPECT_FALSE(f.common->acSessionDate()->icon().isNull());
    EXPECT_FALSE(f.common->NormalImage(35).isNull());

    int dialogs = 0;
    // A counter takes the place of the date dialog, so that triggering the action opens nothing
    // and can be counted.
    f.common->SetSessionDateDialog([&] { ++dialogs; });
    f.common->acSessionDate()->trigger();
    EXPECT_EQ(dialogs, 1);

    TCustomerView chosen;
    chosen.Add(addCustomer(f.company.system, "A1", "A One"));
    chosen.Add(addCustomer(f.company.system, "B2", "B Two"));
    f.common->SetSelectedCustomers(&chosen);
    EXPECT_EQ(f.common->SelectedCustomers().Count(), 2);
    // The letters action starts from an empty selection.
    f.window->RegisterAction(QStringLiteral("acBackupAll"), [] {});
    f.window->UpdateTaxCaptions();
    EXPECT_EQ(f.common->SelectedCustomers().Count(), 0);
}

TEST(AboutBox, DefaultsWithoutBrandingAndSupportOptionsBehindCtrlAltS)
{
    WindowFixture f({QStringLiteral("CustomerForm")});
    f.company.system.Company().Country = 2;
    TAboutForm box;
    EXPECT_EQ(box.lcOrganization()->text(), QStringLiteral("For support, please contact your accountant."));
    // The box is never shown, so isVisible() would be false for each row whatever its state.
    // isHidden() tells whether the row itself was hidden.
    for (QWidget* row : {box.lcPhoneNo(), box.lcFaxNo(), box.lcEMailAddress(), box.lcWebSite()})
        EXPECT_TRUE(row->isHidden()) << row->objectName().toStdString();
    EXPECT_EQ(box.lcCompany()->text(), QStringLiteral("Current company name: Acme Pty Ltd"));
    EXPECT_EQ(box.lcCountry()->text(), QStringLiteral("Current country: United Kingdom"));
    EXPECT_FALSE(box.SupportOptionsVisible());

    QTest::keyClick(&box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(box.SupportOptionsVisible());
    QTest::keyClick(&box, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(box.SupportOptionsVisible());

    // The resolver finds one name and gives null for the others. The e-mail row must then appear
    // while the web site row, which has no text to show, stays hidden.
    Branding branding(Branding::Resolver([](const char* name) -> void* {
        return std::strcmp(name, "SupportEMailAddress") == 0 ? reinterpret_cast<void*>(&textExport) : nullptr;
    }));
    // The branding has to be installed before the second box is built. It is declared after
    // branding, so it is withdrawn before the object it points to is destroyed.
    ServiceInstall<Branding> use(branding);
    TAboutForm branded;
    EXPECT_FALSE(branded.lcEMailAddress()->isHidden());
    EXPECT_TRUE(branded.lcWebSite()->isHidden());
}

TEST(AboutBox, TheTicksBecomeTheDebugOptionsHoweverTheBoxCloses)
{
    // The second case closes with mrCancel and still expects both options to go off. The third
    // leaves one on and one off, which would show the two ticks being mixed up.
    const struct
    {
        bool debugBefore, profilingBefore, debugAfter, profilingAfter;
        int result;
    } cases[] = {{false, false, true, true, mrOk}, {true, true, false, false, mrCancel}, {true, false, true, false, mrOk}};
    for (const auto& c : cases) {
        WindowFixture f({QStringLiteral("CustomerForm")});
        f.appSettings.Debug_Options.setFlag(TApplicationSettings::dbDebugMsg, c.debugBefore);
        f.appSettings.Debug_Options.setFlag(TApplicationSettings::dbProfiling, c.profilingBefore);
        SetDebugSwitch(true); // as the command line may have set it
        f.answers.pushDialog([&](QDialog& d) {
            auto& box = dynamic_cast<TAboutForm&>(d);
            EXPECT_EQ(box.DebugMessagesTicked(), c.debugBefore);
            EXPECT_EQ(box.ProfilingTicked(), c.profilingBefore);
            box.SetDebugMessagesTicked(c.debugAfter);
            box.SetProfilingTicked(c.profilingAfter);
            return c.result;
        });
        f.window->Action(QStringLiteral("acAbout"))->trigger();
        EXPECT_EQ(f.appSettings.Debug_Options.testFlag(TApplicationSettings::dbDebugMsg), c.debugAfter);
        EXPECT_EQ(f.appSettings.Debug_Options.testFlag(TApplicationSettings::dbProfiling), c.profilingAfter);
        // The switch was set to true before the box opened, so the second case, which expects
        // false, proves that closing the box writes it.
        EXPECT_EQ(DebugSwitch(), c.debugAfter);
    }
    // The last case leaves the switch on, and it is not part of the fixture, so it is turned off
    // for the tests that follow.
    SetDebugSwitch(false);
}

TEST(BusyGate, WorkWaitsForTheOutermostScopeAndSameKeysMakeOne)
{
    BusyGate gate;
    QStringList ran;
    gate.WhenIdle(QStringLiteral("save"), [&] { ran << QStringLiteral("now"); });
    EXPECT_EQ(ran, QStringList{QStringLiteral("now")});
    ran.clear();
    {
        BusyScope outer(gate);
        {
            BusyScope inner(gate);
            // Three requests under two keys make two pieces of work. The first "save" keeps both
            // its place and its own function, so the result is save, switch, and "save again" is
            // not run.
            gate.WhenIdle(QStringLiteral("save"), [&] { ran << QStringLiteral("save"); });
            gate.WhenIdle(QStringLiteral("switch"), [&] { ran << QStringLiteral("switch"); });
            gate.WhenIdle(QStringLiteral("save"), [&] { ran << QStringLiteral("save again"); });
        }
        // The inner scope has ended but the outer one is still open, so even handling pending
        // events must not start the work.
        settle();
        EXPECT_TRUE(ran.isEmpty());
    }
    EXPECT_TRUE(ran.isEmpty()) << "ran inside the handler that ended the operation";
    settle();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("save"), QStringLiteral("switch")}));
}
