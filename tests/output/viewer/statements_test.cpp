#include "frame/document_output.h"
#include "output/reports/date_range_form.h"
#include "settings/dir_manager.h"
#include "output/templates/document.h"
#include "output/templates/document_data.h"
#include "output/templates/style_templates.h"
#include "output/templates/template_merge.h"
#include "output/viewer/statements.h"
#include "output/report_fixture.h"
#include "store/balances.h"
#include "store/ledger_list.h"
#include "store/numbering.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// The viewer as the statement run sees it: what it was handed.
struct StatementViewerSpy : DocumentOutput
{
    QList<QList<OutputRecord>> runs;
    QList<Mode> modes;
    // The saves made before each run was shown.
    const int* saves = nullptr;
    QList<int> savesBefore;
    void ViewDocument(QWidget*, const OutputRecord&) override { ADD_FAILURE() << "a single document was viewed"; }
    void OutputDocuments(QWidget*, const QList<OutputRecord>& records, Mode mode) override
    {
        runs.append(records);
        modes.append(mode);
        savesBefore.append(saves ? *saves : 0);
    }
};

Ledger_Rec* ledgerOf(const OutputRecord& record)
{
    return std::get<Ledger_Rec*>(record);
}

struct StatementsTest : ::testing::Test
{
    OutputFixture f;
    StatementViewerSpy viewer;
    std::optional<ServiceInstall<DocumentOutput>> viewerInstall{std::in_place, viewer};
    int backups = 0;
    int saves = 0;
    TCustomer* aged = nullptr;

    StatementsTest()
    {
        viewer.saves = &saves;
        f.dirs->SetCurrentFolder(QStringLiteral("Harbour"));
        // A customer owing something in every aging period at the end of
        // March 2024: this month, one, two and three or more months back;
        // with a receipt after the month, a letter and an earlier statement
        // that do not count.
        auto customer = std::make_unique<TCustomer>();
        customer->Rec.Code.assign("AGED");
        customer->Rec.Name.assign("Aged Accounts Ltd");
        aged = customer.get();
        f.system.Customers().Add(std::move(customer));
        const qint32 lrn = aged->Rec.LRN;
        entry(lrn, d(20, 3, 2024), ldInvoice, 1000);
        entry(lrn, d(15, 2, 2024), ldInvoice, 2000);
        entry(lrn, d(10, 1, 2024), ldInvoice, 4000);
        entry(lrn, d(5, 12, 2023), ldInvoice, 8000);
        entry(lrn, d(1, 4, 2024), ldReceipt, -500);
        entry(lrn, d(2, 3, 2024), ldLetter, 0);
        entry(lrn, d(29, 2, 2024), ldStatement, 0, 4);
        aged->Invalidate();
    }

    void entry(qint32 customer, Date date, quint8 type, Money amount, qint32 id = 0)
    {
        auto rec = NewRecord<Ledger_Rec>();
        rec->Customer = customer;
        rec->Date = date;
        rec->Document_Type = type;
        rec->Document_ID = id;
        rec->Amount = amount;
        f.system.Ledger().Add(std::move(rec));
    }

    TCustomer* customer(const char* code) const { return f.system.Customers().FindByCode(QLatin1String(code)); }

    // Answers the period dialog with the dates typed and the zero-balance
    // tick as given, after recording what it showed.
    struct Shown
    {
        QString caption, from, to, tick;
        bool ticked = false;
    };
    void answerPeriod(const QString& from, const QString& to, bool includeZero, Shown* shown = nullptr)
    {
        f.answers.pushDialog([=](QDialog& dialog) {
            auto& form = dynamic_cast<TDateRangeForm&>(dialog);
            if (shown)
                *shown = {form.windowTitle(), form.eFromDate()->text(), form.eToDate()->text(),
                          form.cxOption()->text(), form.cxOption()->isChecked()};
            form.eFromDate()->setText(from);
            form.eToDate()->setText(to);
            form.cxOption()->setChecked(includeZero);
            form.setResult(mrNone);
            form.okButton()->click();
            return form.result();
        });
    }

    StatementRunRequest allCustomers()
    {
        StatementRunRequest request;
        request.backupCompany = [this] { ++backups; };
        request.saveCompany = [this] { ++saves; };
        return request;
    }

    // Codes of the customers whose statements the viewer got, in order.
    QStringList viewedCodes(int run = 0) const
    {
        QStringList codes;
        for (const OutputRecord& record : viewer.runs.value(run))
            codes << f.system.Customers().FindByLRN(ledgerOf(record)->Customer)->Rec.Code.text();
        return codes;
    }
};

TEST(StatementPeriodRules, TheNextPeriodFollowsTheOneJustRun)
{
    struct Case
    {
        Date start, end, today;
        Date nextStart, nextEnd, latest;
    };
    const Case cases[] = {
        // A whole month done in the next month: the next whole month.
        {d(1, 3, 2024), d(31, 3, 2024), d(2, 4, 2024), d(1, 4, 2024), d(30, 4, 2024), d(31, 3, 2024)},
        // A part of a month: a period of the same length.
        {d(10, 3, 2024), d(24, 3, 2024), d(2, 4, 2024), d(25, 3, 2024), d(8, 4, 2024), d(24, 3, 2024)},
        // February of a leap year into March.
        {d(1, 2, 2024), d(29, 2, 2024), d(2, 4, 2024), d(1, 3, 2024), d(31, 3, 2024), d(29, 2, 2024)},
        // Not yet over (it ends today, or later): nothing moves.
        {d(1, 4, 2024), d(30, 4, 2024), d(30, 4, 2024), d(1, 4, 2024), d(30, 4, 2024), d(31, 1, 2024)},
    };
    for (const Case& c : cases) {
        Company_Rec company;
        company.Period_Start_Date = c.start;
        company.Period_End_Date = c.end;
        company.Period_Latest_Date = d(31, 1, 2024);
        RollStatementPeriod(company, {c.start, c.end}, c.today);
        EXPECT_EQ(company.Period_Start_Date, c.nextStart) << FormatJulDate(c.start, u"dd/mm/yyyy").toStdString();
        EXPECT_EQ(company.Period_End_Date, c.nextEnd) << FormatJulDate(c.start, u"dd/mm/yyyy").toStdString();
        EXPECT_EQ(company.Period_Latest_Date, c.latest) << FormatJulDate(c.start, u"dd/mm/yyyy").toStdString();
    }
    // A period run again after a later one keeps the latest period run.
    Company_Rec company;
    company.Period_Latest_Date = d(30, 4, 2024);
    RollStatementPeriod(company, {d(1, 3, 2024), d(31, 3, 2024)}, d(2, 5, 2024));
    EXPECT_EQ(company.Period_Latest_Date, d(30, 4, 2024));
    EXPECT_EQ(company.Period_Start_Date, d(1, 4, 2024));
}

TEST_F(StatementsTest, TheFirstPeriodIsTheMonthOfTheEarlierOfSessionAndFirstInvoice)
{
    // The earliest invoice (10 March 2023) is before the session date.
    StatementPeriod period = DefaultStatementPeriod(f.system, d(2, 4, 2024));
    EXPECT_EQ(period.start, d(1, 3, 2023));
    EXPECT_EQ(period.end, d(31, 3, 2023));
    // Without invoices: the earlier of the session date and today.
    f.system.Invoices().FreeAll();
    period = DefaultStatementPeriod(f.system, d(2, 4, 2024));
    EXPECT_EQ(period.start, d(1, 3, 2024));
    EXPECT_EQ(period.end, d(31, 3, 2024));
    f.system.Company().Current_Processing_Date = 0;
    period = DefaultStatementPeriod(f.system, d(2, 4, 2024));
    EXPECT_EQ(period.start, d(1, 4, 2024));
    EXPECT_EQ(period.end, d(30, 4, 2024));
}

TEST_F(StatementsTest, TheBalanceCountsWhatTheStatementShows)
{
    // Every aging period counts; the receipt after the period end, the
    // letter and the earlier statement do not.
    EXPECT_EQ(StatementBalance(f.system, *aged, d(31, 3, 2024)), 15000);
    EXPECT_EQ(StatementBalance(f.system, *aged, d(30, 4, 2024)), 14500);
    // ACME: quotes and voided entries left out; the 2023 invoices were paid.
    EXPECT_EQ(StatementBalance(f.system, *customer("ACME"), d(31, 3, 2024)), 140000);
    EXPECT_EQ(StatementBalance(f.system, *customer("ACME"), d(29, 2, 2024)), 110000);
    EXPECT_EQ(StatementBalance(f.system, *customer("ZED"), d(31, 3, 2024)), 0);
    // The opening balance counts once it has a date.
    TCustomer* beta = customer("BETA");
    beta->Rec.Opening_Balance = 700;
    EXPECT_EQ(StatementBalance(f.system, *beta, d(31, 3, 2024)), 16800);
    beta->Rec.Opening_Balance_Date = d(1, 1, 2024);
    EXPECT_EQ(StatementBalance(f.system, *beta, d(31, 3, 2024)), 17500);
}

TEST_F(StatementsTest, ARunOverAllCustomersMakesTheEntriesShowsThemAndMovesThePeriodOn)
{
    f.system.Company().Period_Start_Date = d(1, 3, 2024);
    f.system.Company().Period_End_Date = d(31, 3, 2024);
    f.answers.pushAnswer(mrYes);
    Shown shown;
    answerPeriod(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), true, &shown);
    const int ledgerBefore = f.system.Ledger().Count();

    PrintStatements(allCustomers());

    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, "Backup");
    EXPECT_EQ(f.answers.messages[0].text, "It is suggested that you backup your company before completing "
                                          "processing for this period.\r\rBackup now?");
    EXPECT_EQ(backups, 1);
    // Saved before the run, and with the new statements before the viewer.
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(viewer.savesBefore, QList<int>{2});
    EXPECT_EQ(shown.caption, "Print Statements For Period");
    EXPECT_EQ(shown.from, "01/03/2024");
    EXPECT_EQ(shown.to, "31/03/2024");
    EXPECT_EQ(shown.tick, "&Include customers with $0 balance in this period");
    EXPECT_TRUE(shown.ticked);

    // Everyone but the cash-sale customer and the one tagged for deletion,
    // in code order, also ZED at a zero balance.
    ASSERT_EQ(viewer.runs.size(), 1);
    EXPECT_EQ(viewer.modes[0], DocumentOutput::Mode::View);
    EXPECT_EQ(viewedCodes(), (QStringList{"ACME", "AGED", "BETA", "ZED"}));
    EXPECT_EQ(f.system.Ledger().Count(), ledgerBefore + 4);
    for (const OutputRecord& record : viewer.runs[0]) {
        const Ledger_Rec* statement = ledgerOf(record);
        EXPECT_EQ(statement->Document_Type, ldStatement);
        EXPECT_EQ(statement->Date, d(31, 3, 2024));
        EXPECT_EQ(statement->Notes, "Mar 24");
        EXPECT_EQ(statement->Amount, 0);
        ASSERT_TRUE(statement->First_Detail);
        EXPECT_FALSE(statement->First_Detail->Next);
        EXPECT_EQ(statement->First_Detail->Date, d(1, 3, 2024));
        EXPECT_EQ(statement->First_Detail->Notes, "01/03/24 until 31/03/24");
        EXPECT_EQ(statement->First_Detail->Amount, 0);
        EXPECT_TRUE(f.system.Ledger().IndexOf(const_cast<Ledger_Rec*>(statement)) >= 0);
    }
    // Numbers follow each customer's last statement.
    EXPECT_EQ(ledgerOf(viewer.runs[0][0])->Document_ID, 1);
    EXPECT_EQ(ledgerOf(viewer.runs[0][1])->Document_ID, 5);

    const Company_Rec& company = f.system.Company();
    EXPECT_EQ(company.Period_Start_Date, d(1, 4, 2024));
    EXPECT_EQ(company.Period_End_Date, d(30, 4, 2024));
    EXPECT_EQ(company.Period_Latest_Date, d(31, 3, 2024));
}

// The period ends with its last day: an invoice dated then is on the
// statement and in its balance.
TEST_F(StatementsTest, AnInvoiceDatedOnThePeriodsLastDayIsOnItsStatement)
{
    auto last = std::make_unique<TCustomer>();
    last->Rec.Code.assign("LAST");
    last->Rec.Name.assign("Last Day Traders");
    TCustomer* customer = last.get();
    f.system.Customers().Add(std::move(last));
    auto invoice = NewRecord<Ledger_Rec>();
    invoice->Customer = customer->Rec.LRN;
    invoice->Date = d(31, 3, 2024);
    invoice->Document_Type = ldInvoice;
    invoice->Reference = 77;
    invoice->Amount = 2500;
    f.system.Ledger().Add(std::move(invoice));
    customer->Invalidate();
    EXPECT_EQ(StatementBalance(f.system, *customer, d(31, 3, 2024)), 2500);

    f.system.Company().Period_Start_Date = d(1, 3, 2024);
    f.system.Company().Period_End_Date = d(31, 3, 2024);
    f.answers.pushAnswer(mrNo);
    answerPeriod(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), false);
    PrintStatements(allCustomers());

    ASSERT_EQ(viewer.runs.size(), 1);
    ASSERT_TRUE(viewedCodes().contains(QStringLiteral("LAST"))) << viewedCodes().join(u' ').toStdString();
    const Ledger_Rec* statement = nullptr;
    for (const OutputRecord& record : viewer.runs[0])
        if (ledgerOf(record)->Customer == customer->Rec.LRN)
            statement = ledgerOf(record);
    ASSERT_TRUE(statement);
    MergeData data;
    ASSERT_TRUE(BuildMergeData(TDocument(const_cast<Ledger_Rec*>(statement)), data));
    const MergeTable& lines = data.tables.at(MergeTableId::Items);
    ASSERT_GE(lines.columns.size(), 2);
    EXPECT_TRUE(lines.columns[1].rows.contains(QStringLiteral("Invoice 77")))
        << lines.columns[1].rows.join(u'|').toStdString();
}

TEST_F(StatementsTest, ASecondRunForTheSamePeriodNumbersAfreshAndDropsTheStaleArchive)
{
    f.answers.pushAnswer(mrNo);
    answerPeriod(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), false);
    PrintStatements(allCustomers());
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(viewedCodes(), (QStringList{"ACME", "AGED", "BETA"}));

    // An archive already under the name the next ACME statement gets, as a
    // statement since deleted would have left it.
    const QString stale = StatementFileName(customer("ACME")->Rec.LRN, d(31, 3, 2024), 2);
    ASSERT_FALSE(stale.isEmpty());
    {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }

    f.answers.pushAnswer(mrNo);
    answerPeriod(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), false);
    PrintStatements(allCustomers());
    ASSERT_EQ(viewer.runs.size(), 2);
    EXPECT_EQ(viewedCodes(1), (QStringList{"ACME", "AGED", "BETA"}));
    EXPECT_EQ(ledgerOf(viewer.runs[1][0])->Document_ID, 2);
    EXPECT_EQ(ledgerOf(viewer.runs[1][1])->Document_ID, 6);
    EXPECT_EQ(ledgerOf(viewer.runs[1][2])->Document_ID, 2);
    EXPECT_FALSE(QFile::exists(stale));
    // The archive the viewer writes for each is named by its customer, date
    // and number.
    EXPECT_EQ(ArchiveFileName(f.system, viewer.runs[1][0], 1), stale);
    // The period moved on after each run, from the period run.
    EXPECT_EQ(f.system.Company().Period_Start_Date, d(1, 4, 2024));
    EXPECT_EQ(f.system.Company().Period_End_Date, d(30, 4, 2024));
    EXPECT_EQ(f.system.Company().Period_Latest_Date, d(31, 3, 2024));
}

TEST_F(StatementsTest, ASelectedRunTakesTheScreensChoiceInCodeOrderAndMovesNothing)
{
    f.system.Company().Period_Start_Date = d(1, 3, 2024);
    f.system.Company().Period_End_Date = d(31, 3, 2024);
    Shown shown;
    answerPeriod(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), true, &shown);
    StatementRunRequest request;
    request.selected = true;
    // As a grid sorted by name hands them over, with the cash-sale customer
    // and one tagged for deletion among them, and one twice.
    request.customers = {customer("ZED"), customer("CASH"), customer("BETA"), customer("OLD"), customer("ZED")};
    request.backupCompany = [this] { ++backups; };
    request.saveCompany = [this] { ++saves; };

    PrintStatements(request);

    EXPECT_TRUE(f.answers.messages.isEmpty());
    EXPECT_EQ(backups, 0);
    // No save before a run over chosen customers; the statements made are
    // saved before the viewer shows them.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(viewer.savesBefore, QList<int>{1});
    EXPECT_EQ(shown.caption, "Print Statements For Selected Customer(s), For Period");
    EXPECT_EQ(viewedCodes(), (QStringList{"BETA", "ZED"}));
    EXPECT_EQ(f.system.Company().Period_Start_Date, d(1, 3, 2024));
    EXPECT_EQ(f.system.Company().Period_End_Date, d(31, 3, 2024));
    EXPECT_EQ(f.system.Company().Period_Latest_Date, 0);
}

TEST_F(StatementsTest, CancelMakesNothingButKeepsTheFirstPeriod)
{
    f.answers.pushAnswer(mrNo);
    Shown shown;
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TDateRangeForm&>(dialog);
        shown.from = form.eFromDate()->text();
        shown.to = form.eToDate()->text();
        return int(mrCancel);
    });
    const int ledgerBefore = f.system.Ledger().Count();

    PrintStatements(allCustomers());

    EXPECT_EQ(shown.from, "01/03/2023");
    EXPECT_EQ(shown.to, "31/03/2023");
    EXPECT_EQ(f.system.Ledger().Count(), ledgerBefore);
    EXPECT_TRUE(viewer.runs.isEmpty());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(f.system.Company().Period_Start_Date, d(1, 3, 2023));
    EXPECT_EQ(f.system.Company().Period_End_Date, d(31, 3, 2023));
    EXPECT_EQ(f.system.Company().Period_Latest_Date, 0);
}

TEST_F(StatementsTest, NoQualifyingCustomerIsToldAndThePeriodStillMovesOn)
{
    // Before any business, with zero balances left out; AGED's opening
    // balance is dated after the period, which rules it out even ticked.
    aged->Rec.Opening_Balance = 100;
    aged->Rec.Opening_Balance_Date = d(1, 2, 2022);
    f.answers.pushAnswer(mrNo);
    answerPeriod(QStringLiteral("01/01/2022"), QStringLiteral("31/01/2022"), false);
    f.answers.pushAnswer(mrOk);

    PrintStatements(allCustomers());

    ASSERT_EQ(f.answers.messages.size(), 2);
    EXPECT_EQ(f.answers.messages[1].caption, "No Statements");
    EXPECT_EQ(f.answers.messages[1].text, "No statements generated");
    EXPECT_TRUE(viewer.runs.isEmpty());
    EXPECT_EQ(f.system.Company().Period_Start_Date, d(1, 2, 2022));
    EXPECT_EQ(f.system.Company().Period_End_Date, d(28, 2, 2022));

    // Ticked, everyone else gets one at a zero balance, AGED still none.
    f.answers.pushAnswer(mrNo);
    answerPeriod(QStringLiteral("01/01/2022"), QStringLiteral("31/01/2022"), true);
    PrintStatements(allCustomers());
    EXPECT_EQ(viewedCodes(), (QStringList{"ACME", "BETA", "ZED"}));
}

TEST_F(StatementsTest, ARunThatEndsTodayOrLaterKeepsThePeriod)
{
    f.answers.pushAnswer(mrNo);
    answerPeriod(QStringLiteral("01/04/2024"), QStringLiteral("30/04/2024"), false);
    PrintStatements(allCustomers());
    EXPECT_EQ(viewedCodes(), (QStringList{"ACME", "AGED", "BETA"}));
    EXPECT_EQ(f.system.Company().Period_Start_Date, d(1, 3, 2023));
    EXPECT_EQ(f.system.Company().Period_End_Date, d(31, 3, 2023));
    EXPECT_EQ(f.system.Company().Period_Latest_Date, 0);
}

// A statement drawn as the placeholder would still take its number and
// stand in the ledger with no document to show: one that cannot be drawn
// leaves again, its number unused, and the user hears which customers were
// left without one and why.
TEST_F(StatementsTest, AStatementThatCannotBeDrawnIsNeitherNumberedNorRecorded)
{
    // A statement style folder whose style could not be written.
    const QString folder = GetDirManager().GetTemplatesFolder() + QStringLiteral("Statements");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    f.system.Company().Period_Start_Date = d(1, 3, 2024);
    f.system.Company().Period_End_Date = d(31, 3, 2024);
    f.answers.pushAnswer(mrNo);
    answerPeriod(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), false);
    f.answers.pushAnswer(mrOk);
    const int ledgerBefore = f.system.Ledger().Count();

    PrintStatements(allCustomers());

    EXPECT_EQ(f.system.Ledger().Count(), ledgerBefore);
    EXPECT_EQ(NextStatementNumber(f.system.Ledger(), *aged), 5);
    EXPECT_EQ(NextStatementNumber(f.system.Ledger(), *customer("ACME")), 1);
    EXPECT_TRUE(viewer.runs.isEmpty());
    // Only the save before the run: nothing new to save.
    EXPECT_EQ(saves, 1);
    ASSERT_EQ(f.answers.messages.size(), 2);
    const QString reason = QStringLiteral("There is no statement style in ") + StyleFolder(dtStatement);
    EXPECT_EQ(f.answers.messages[1].text,
              StatementsNotDrawnText({customer("ACME")->Rec.Name.text().trimmed() + QStringLiteral(": ") + reason,
                                      QStringLiteral("Aged Accounts Ltd: ") + reason,
                                      customer("BETA")->Rec.Name.text().trimmed() + QStringLiteral(": ") + reason}));
    EXPECT_TRUE(f.answers.messages[1].text.startsWith(
        "These statements could not be drawn, so they have not been numbered or recorded:\r\r"));
    // The customers left out get theirs when the period is run again.
    EXPECT_EQ(f.system.Company().Period_Start_Date, d(1, 3, 2024));
    EXPECT_EQ(f.system.Company().Period_End_Date, d(31, 3, 2024));
    EXPECT_EQ(f.system.Company().Period_Latest_Date, 0);
}

TEST_F(StatementsTest, OneStatementThatCannotBeDrawnLeavesTheOthersAndItsNumberFree)
{
    const StatementPeriod march{d(1, 3, 2024), d(31, 3, 2024)};
    TDocumentList statements;
    const int ledgerBefore = f.system.Ledger().Count();
    const StatementDrawing notAged = [this](const OutputRecord& record, QString* reason) {
        if (ledgerOf(record)->Customer != aged->Rec.LRN)
            return true;
        *reason = QStringLiteral("the style is out of paper");
        return false;
    };
    QString why;
    EXPECT_EQ(PrepareCustomerStatement(f.system, *aged, march, true, statements, notAged, &why), nullptr);
    EXPECT_EQ(why, "the style is out of paper");
    EXPECT_EQ(f.system.Ledger().Count(), ledgerBefore);
    EXPECT_EQ(statements.Count(), 0);
    EXPECT_EQ(NextStatementNumber(f.system.Ledger(), *aged), 5);

    why.clear();
    Ledger_Rec* made = PrepareCustomerStatement(f.system, *customer("ACME"), march, true, statements, notAged, &why);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(made->Document_ID, 1);
    EXPECT_EQ(statements.Count(), 1);
    EXPECT_EQ(f.system.Ledger().Count(), ledgerBefore + 1);
}

// A style file cut short or not RTF at all is drawn in the built-in style:
// the run makes its statements as ever.
TEST_F(StatementsTest, ADamagedStyleFileStillDrawsTheStatements)
{
    for (const QByteArray& damaged : {QByteArray(), QByteArray("{\\rtf1 cut sh"), QByteArray("\x01\x02 not a style")}) {
        SCOPED_TRACE(damaged.toStdString());
        const QString file = StyleFileName(dtStatement, QStringLiteral("Bold Left logo"));
        ASSERT_TRUE(QFile::exists(file));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(damaged);
        }
        viewer.runs.clear();
        f.answers.pushAnswer(mrNo);
        answerPeriod(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), false);
        PrintStatements(allCustomers());
        EXPECT_EQ(viewedCodes(), (QStringList{"ACME", "AGED", "BETA"}));
    }
}

TEST_F(StatementsTest, WithoutTheViewerTheStatementsAreMadeAndTheUserIsTold)
{
    viewerInstall.reset();
    StatementRunRequest request;
    request.selected = true;
    request.customers = {customer("ACME")};
    answerPeriod(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), true);
    f.answers.pushAnswer(mrOk);
    const int ledgerBefore = f.system.Ledger().Count();

    PrintStatements(request);

    EXPECT_EQ(f.system.Ledger().Count(), ledgerBefore + 1);
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, DocumentNotShownCaption());
    EXPECT_EQ(f.answers.messages[0].text, StatementsNotShownText(1));
}

} // namespace
} // namespace qm::test
