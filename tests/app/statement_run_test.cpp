// A statement run over all customers started from the program's menu: once
// the statements are shown, the company's statement period has moved on, and
// the company file on disk holds the moved period without another save, so a
// program that stops afterwards does not offer the same period again.
#include "common/test_support.h"
#include "program_day.h"

#include "app/main_window.h"
#include "output/reports/date_range_form.h"
#include "output/viewer/document_viewer.h"
#include "settings/company_list.h"
#include "store/customer.h"
#include "store/ledger_records.h"
#include "store/token_stream.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

// The company as its file on disk holds it now.
struct CompanyOnDisk
{
    explicit CompanyOnDisk(const QString& key) : system(key)
    {
        const TCompanyListItem* item = GetCompanyListManager().FindByGUID(key);
        if (!item) {
            ADD_FAILURE() << "the company is not listed";
            return;
        }
        TIOStream stream(readAll(item->GetDataFileName()));
        system.Open(stream);
    }
    TTollisSystem system;
};

} // namespace

TEST(StatementRun, TheMovedPeriodIsOnDiskOnceTheRunIsOver)
{
    ProgramDay day(QDateTime(QDate(2024, 4, 10), QTime(9, 0)));
    ProgramDay::Run run(day);
    ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
    settleProgram();
    TTollisSystem& sys = run.sys();
    auto customer = std::make_unique<TCustomer>();
    customer->Rec.Code.setText(QStringLiteral("ACME"));
    customer->Rec.Name.setText(QStringLiteral("Acme Builders"));
    customer->Rec.Opening_Balance_Date = d(15, 2, 2024);
    customer->Rec.Opening_Balance = 50000;
    sys.Customers().Add(std::move(customer));
    sys.Company().Period_Start_Date = d(1, 3, 2024);
    sys.Company().Period_End_Date = d(31, 3, 2024);
    run.window().SaveData();
    settleProgram();
    const QString key = sys.CompanyKey();
    {
        const CompanyOnDisk before(key);
        ASSERT_EQ(before.system.Company().Period_Start_Date, d(1, 3, 2024));
    }

    day.answers.pushAnswer(mrNo); // "Backup"
    pushStatementPeriod(day.answers, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), false);
    bool viewed = false;
    day.answers.pushDialog([&viewed](QDialog& dialog) {
        viewed = dynamic_cast<TRTFViewerForm*>(&dialog) != nullptr;
        return int(mrCancel);
    });
    run.window().Action(QStringLiteral("PrintStatements1"))->trigger();
    settleProgram();
    EXPECT_EQ(day.answers.pendingAnswers(), 0);
    EXPECT_TRUE(viewed);
    int statements = 0;
    for (const Ledger_Rec* entry : sys.Ledger())
        statements += entry->Document_Type == ldStatement;
    EXPECT_EQ(statements, 1);
    EXPECT_EQ(sys.Company().Period_Start_Date, d(1, 4, 2024));
    EXPECT_EQ(sys.Company().Period_End_Date, d(30, 4, 2024));

    // Read back before anything else saves the company.
    {
        const CompanyOnDisk after(key);
        EXPECT_EQ(after.system.Company().Period_Start_Date, d(1, 4, 2024));
        EXPECT_EQ(after.system.Company().Period_End_Date, d(30, 4, 2024));
        EXPECT_EQ(after.system.Company().Period_Latest_Date, d(31, 3, 2024));
        int onDisk = 0;
        for (const Ledger_Rec* entry : after.system.Ledger())
            onDisk += entry->Document_Type == ldStatement;
        EXPECT_EQ(onDisk, 1);
    }
    run.close();
}
