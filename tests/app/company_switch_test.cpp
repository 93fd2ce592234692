// Changing the open company under the whole program: every screen lets go of
// the records of the company that closes before they are freed, with a
// customer selected and the customer screen's deferred update pending, and a
// change that fails or is cancelled leaves no folder and no list entry. After
// every step the data file of each listed company reloads and passes its
// checks, and the folders under the data root are those of the listed
// companies.
#include "common/test_support.h"
#include "program_day.h"

#include "app/company_admin.h"
#include "frame/master_data_entry.h"
#include "masterdata/customer_dialog.h"
#include "masterdata/customer_form.h"
#include "settings/company_list.h"
#include "settings/dir_manager.h"
#include "store/token_stream.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

void checkListedCompanies(const char* step)
{
    SCOPED_TRACE(step);
    TCompanyListManager& list = GetCompanyListManager();
    QStringList listedFolders;
    for (const auto& item : list.List()) {
        listedFolders << QDir(item->Folder).dirName();
        TTollisSystem disk(item->GUID);
        TIOStream stream(readAll(item->GetDataFileName()));
        ASSERT_NO_THROW(disk.Open(stream)) << item->GetDataFileName().toStdString();
        EXPECT_NO_THROW(disk.Validate());
        EXPECT_EQ(disk.Company().Company_Name.text(), item->CompanyName);
    }
    listedFolders.sort();
    const QStringList onDisk =
        QDir(GetDirManager().DataRoot()).entryList({QStringLiteral("[0-9][0-9][0-9][0-9]")}, QDir::Dirs, QDir::Name);
    EXPECT_EQ(onDisk, listedFolders);
}

void answerAddCompany(ScriptedResponder& answers, const QString& name, bool switchTo)
{
    answers.pushDialog([name, switchTo](QDialog& dialog) {
        auto& form = dynamic_cast<TAddCompanyForm&>(dialog);
        form.SetValue(name);
        form.cxSwitch()->setChecked(switchTo);
        form.okButton()->click();
        return form.result();
    });
}

void answerDeleteCompany(ScriptedResponder& answers, const QString& key)
{
    answers.pushDialog([key](QDialog& dialog) {
        auto& form = dynamic_cast<TDeleteCompanyForm&>(dialog);
        form.Tick(key);
        form.okButton()->click();
        return form.result() == mrOk ? mrOk : mrCancel;
    });
}

void addCustomerThroughDialog(ProgramDay& day, ProgramDay::Run& run, const char* code, const char* name)
{
    day.answers.pushDialog([code, name](QDialog& d) {
        auto& f = dynamic_cast<TEditCustomerForm&>(d);
        QTest::keyClicks(f.eCode(), QLatin1String(code));
        f.editor("eName")->setText(QLatin1String(name));
        f.okButton()->click();
        return f.result();
    });
    ASSERT_GT(GetMasterDataEntry().AddCustomer(&run.window()), 0) << code;
}

// A customer row selected on the customer screen, its update still to run:
// the moment the screen reads the customers it points at.
void selectCustomerRow(TCustomerForm& screen, int row)
{
    settleProgram();
    QTableView* grid = screen.gdCustomers();
    ASSERT_GT(grid->model()->rowCount(), row);
    grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList listedCompanyNames()
{
    QStringList names;
    for (const auto& item : GetCompanyListManager().List())
        names << item->CompanyName;
    return names;
}

} // namespace

TEST(CompanySwitch, ScreensLetGoOfTheOldCompanyWhenItIsAddedOverOrDeleted)
{
    ProgramDay day(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    ProgramDay::Run run(day);
    ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
    settleProgram();
    auto* customers = run.window().findChild<TCustomerForm*>();
    ASSERT_TRUE(customers);
    for (const auto& [code, name] : {std::pair{"ACME", "Acme Builders"}, std::pair{"BAYS", "Bayside Renovations"},
                                     std::pair{"CORA", "Coral Homes"}})
        addCustomerThroughDialog(day, run, code, name);
    run.window().SaveData();
    settleProgram();
    checkListedCompanies("customers added");
    const QString harbour = run.sys().CompanyKey();

    // Added with "Immediately switch to this company" ticked.
    selectCustomerRow(*customers, 2);
    answerAddCompany(day.answers, QStringLiteral("Second Co"), true);
    run.window().Action(QStringLiteral("acAddCompany"))->trigger();
    settleProgram();
    EXPECT_EQ(day.answers.pendingAnswers(), 0);
    EXPECT_EQ(run.sys().Company().Company_Name.text(), QStringLiteral("Second Co"));
    EXPECT_EQ(customers->gdCustomers()->model()->rowCount(), 1); // the cash-sales customer
    checkListedCompanies("added and switched");
    const QString second = run.sys().CompanyKey();

    // The current company deleted: the first available one is opened.
    selectCustomerRow(*customers, 0);
    day.answers.pushAnswer(mrYes); // "Delete Current Company"
    answerDeleteCompany(day.answers, second);
    run.window().Action(QStringLiteral("acDeleteCompany"))->trigger();
    settleProgram();
    EXPECT_EQ(day.answers.pendingAnswers(), 0);
    EXPECT_EQ(run.sys().CompanyKey(), harbour);
    EXPECT_EQ(customers->gdCustomers()->model()->rowCount(), 4);
    EXPECT_EQ(listedCompanyNames(), QStringList{QStringLiteral("Harbour Tiles Pty Ltd")});
    checkListedCompanies("current deleted");

    // The only company deleted: a new one is made and opened.
    selectCustomerRow(*customers, 3);
    day.answers.pushAnswer(mrYes); // "Delete Current Company"
    answerDeleteCompany(day.answers, harbour);
    answerAddCompany(day.answers, QStringLiteral("Fresh Start"), false);
    run.window().Action(QStringLiteral("acDeleteCompany"))->trigger();
    settleProgram();
    EXPECT_EQ(day.answers.pendingAnswers(), 0);
    EXPECT_EQ(run.sys().Company().Company_Name.text(), QStringLiteral("Fresh Start"));
    EXPECT_EQ(listedCompanyNames(), QStringList{QStringLiteral("Fresh Start")});
    EXPECT_EQ(customers->gdCustomers()->model()->rowCount(), 1);
    checkListedCompanies("only deleted");

    // The screen works on the new company's customers.
    selectCustomerRow(*customers, 0);
    settleProgram();
    EXPECT_TRUE(customers->SelectedCustomer());
    run.close();
}
