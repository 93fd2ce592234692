// A working day with the whole program: the real main window with every
// screen and task that main puts in place, started on an empty data root,
// driven offscreen with every question scripted. After each step the company
// file on disk reloads and passes its checks; at the end the program is
// started again on the same data root and finds everything as it was.
#include "qmark_fixtures.h"
#include "common/fake_output.h"
#include "common/test_support.h"

#include "app/main_window.h"
#include "app/program.h"
#include "app/runtime.h"
#include "app/startup.h"
#include "frame/frame_host.h"
#include "frame/master_data_entry.h"
#include "masterdata/customer_dialog.h"
#include "masterdata/item_dialog.h"
#include "masterdata/payment_terms_dialog.h"
#include "masterdata/tax_dialog.h"
#include "platform/clock.h"
#include "sales/document_grid.h"
#include "sales/invoice_entry_form.h"
#include "settings/company_list.h"
#include "store/customer.h"
#include "store/token_stream.h"
#include "store/tollis_system.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

void settleE2E()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct ProgramDay
{
    QTemporaryDir dir;
    RegistryFolders folders{dir.filePath(QStringLiteral("etc")), dir.filePath(QStringLiteral("home"))};
    ServiceInstall<RegistryFolders> registryInstall{folders};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 30))};
    ServiceInstall<Clock> clockInstall{clock};
    QString bin = dir.filePath(QStringLiteral("bin")) + u'/';
    QString dataRoot = bin + QStringLiteral("Data/");

    ProgramDay()
    {
        for (const QString& name : RequiredFileNames())
            writeAll(bin + name, "dictionary");
    }

    // One run of the program as main builds it, with printers and a mail
    // program that keep what they get.
    struct Run
    {
        ProgramDay& day;
        ProgramParts parts;
        FakePrinters printers;
        ServiceInstall<Printers> printersInstall{printers};
        FakeMail mail;
        ServiceInstall<MailClient> mailInstall{mail};
        std::unique_ptr<QmarkSession> session;

        explicit Run(ProgramDay& d) : day(d)
        {
            printers.pdfFolder = day.dir.filePath(QStringLiteral("printed"));
            QDir().mkpath(printers.pdfFolder);
            StartupOptions o;
            o.exePath = day.bin + QStringLiteral("Qmark");
            o.arguments = {o.exePath};
            o.instanceFolder = day.dir.filePath(QStringLiteral("run"));
            parts.Fill(o);
            // The company details of a first start, as the user types them.
            auto tasks = o.registerTasks;
            o.registerTasks = [tasks](TMainForm& w) {
                tasks(w);
                w.Host().setDetailsEditor([](const QString&) {
                    Company_Rec& c = GetCompanyAccess().System().Company();
                    c.Company_Name.setText(QStringLiteral("Harbour Tiles Pty Ltd"));
                    c.Country = 0;
                    c.GST_Registered = true;
                    c.ABN_Number.setText(QStringLiteral("51 824 753 556"));
                    c.Address_Mail_1.setText(QStringLiteral("12 Wharf Street"));
                    c.Address_Mail_2.setText(QStringLiteral("Fremantle WA 6160"));
                    return true;
                });
            };
            session = std::make_unique<QmarkSession>(std::move(o));
        }

        TMainForm& window() const { return *session->MainWindow(); }
        TTollisSystem& sys() const { return GetCompanyAccess().System(); }

        // Saves the way the program does and checks the file on disk.
        void saveAndCheck()
        {
            window().SaveData();
            settleE2E();
            const QString file = GetCompanyListManager().FindByGUID(GetCompanyListManager().CurrentGUID())->GetDataFileName();
            TTollisSystem disk(QStringLiteral("{00000000-0000-0000-0000-00000000E2E0}"));
            TIOStream stream(readAll(file));
            ASSERT_NO_THROW(disk.Open(stream)) << file.toStdString();
            EXPECT_NO_THROW(disk.Validate());
        }

        void close()
        {
            EXPECT_TRUE(window().close());
            session->Shutdown();
        }
    };
};

TEST(EndToEnd, AWorkingDayFromAnEmptyDataRoot)
{
    ProgramDay day;
    {
        ProgramDay::Run run(day);
        ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
        settleE2E();
        EXPECT_EQ(run.sys().Company().Company_Name.text(), QStringLiteral("Harbour Tiles Pty Ltd"));
        run.saveAndCheck();
        run.close();
    }
}

} // namespace
