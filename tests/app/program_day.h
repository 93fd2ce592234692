#pragma once

// The whole program on a data root of its own, as main builds it: a fixed
// clock, every question answered from a script, printers and a mail program
// that keep what they get, and the company details of a first start filled
// in as the user types them. The end-to-end day and the screen tour run on it.

#include "common/fake_output.h"
#include "common/test_support.h"
#include "qmark_fixtures.h"

#include "app/main_window.h"
#include "app/program.h"
#include "app/runtime.h"
#include "app/startup.h"
#include "frame/frame_host.h"
#include "output/reports/date_range_form.h"
#include "platform/clock.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace qm::test {

// Lets posted messages and deferred updates run.
inline void settleProgram(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

struct ProgramDay
{
    // An empty root runs in a folder of its own, removed afterwards; a
    // named one (a run started by another test process) is kept.
    explicit ProgramDay(const QDateTime& now, const QString& at = QString())
        : root(at.isEmpty() ? dir.path() : at), clock(now)
    {
        for (const QString& name : RequiredFileNames())
            writeAll(bin + name, "dictionary");
    }

    QTemporaryDir dir;
    QString root;
    RegistryFolders folders{path(QStringLiteral("etc")), path(QStringLiteral("home"))};
    ServiceInstall<RegistryFolders> registryInstall{folders};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    FixedClock clock;
    ServiceInstall<Clock> clockInstall{clock};
    QString bin = path(QStringLiteral("bin")) + u'/';

    QString path(const QString& name) const { return root + u'/' + name; }

    // One run of the program.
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
            printers.pdfFolder = day.path(QStringLiteral("printed"));
            QDir().mkpath(printers.pdfFolder);
            StartupOptions o;
            o.exePath = day.bin + QStringLiteral("Qmark");
            o.arguments = {o.exePath};
            o.instanceFolder = day.path(QStringLiteral("run"));
            parts.Fill(o);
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

        void close()
        {
            EXPECT_TRUE(window().close());
            session->Shutdown();
        }
    };
};

// Answers the statements' date dialog with the period (dd/mm/yyyy), with
// or without the customers whose balance is 0.
inline void pushStatementPeriod(ScriptedResponder& answers, const QString& from, const QString& to,
                                bool zeroBalances)
{
    answers.pushDialog([from, to, zeroBalances](QDialog& dialog) {
        auto& form = dynamic_cast<TDateRangeForm&>(dialog);
        form.eFromDate()->setText(from);
        form.eToDate()->setText(to);
        form.cxOption()->setChecked(zeroBalances);
        form.setResult(mrNone);
        form.okButton()->click();
        return form.result();
    });
}

} // namespace qm::test
