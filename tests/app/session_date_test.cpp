/*
 * Checks how a typed session date is judged and taken over, on three levels: the text check alone,
 * the dialog form alone, and EnterSessionDate with a scripted user. Tests of the last kind queue
 * their answers first, because the dialog is run and answered inside the call. Afterwards they
 * look at the company's Current_Processing_Date, the broadcasts and the messages posted to the
 * main window. Two ways of refusing a date are kept apart: leaving the edit puts a replacement in
 * it, while Save leaves the typed text alone.
 */
#include "frame/common_data.h"
#include "frame/msg_as_hint.h"
#include "app/session_date.h"
#include "company_admin_fixture.h"
#include "common/qt_print.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// Lets a TdmCommon reach the fixture's system. The other overrides do nothing, so no company can
// be switched, loaded or saved through it. Only a reference is held, so the system has to outlive
// this object.
class FakeCompanyAccess : public CompanyAccess
{
public:
    explicit FakeCompanyAccess(TTollisSystem& system) : system_(system) {}
    TTollisSystem& System() override { return system_; }
    void RescanCompanies() override {}
    void SetCurrentCompany(const QString&) override {}
    QString LoadCompany() override { return QString(); }
    void SaveCurrentCompany() override {}

private:
    TTollisSystem& system_;
};

Date day(int d, int m, int y)
{
    return DMYToDate(d, m, y);
}

// The session-date dialog answered: the text typed, then Save; the hints
// shown on the way are kept.
void answerDate(ScriptedResponder& answers, const QString& text, QStringList* hints = nullptr)
{
    // The text is captured by value but hints is a bare pointer, so the caller's list must still
    // exist when the dialog is run later on.
    answers.pushDialog([text, hints](QDialog& dialog) {
        // A cast to a reference throws when some other dialog turns up, so a wrong dialog cannot
        // pass unnoticed.
        auto& form = dynamic_cast<TEnterProcessingDateForm&>(dialog);
        form.eDate()->setText(text);
        form.okButton()->click();
        if (hints)
            *hints << form.msgHint()->text() << form.eDate()->text();
        // A refused Save leaves a result other than mrOk. It is turned into mrCancel, which ends
        // the dialog, so EnterSessionDate returns false instead of waiting for another try.
        return form.result() == mrOk ? mrOk : mrCancel;
    });
}

} // namespace

TEST(SessionDate, TypedDatesAndTheirHints)
{
    const Date today = day(15, 3, 2024);
    struct Case { QString text; Date date; QString hint; };
    // Both limits are tried from each side: 01/01/2000 passes and 31/12/1999 does not, 1/12/2999
    // passes and 02/12/2999 does not. A date out of range is still returned next to its hint,
    // whereas unreadable text gives BadDate and empty text gives 0.
    const Case cases[] = {
        {"01/01/2000", day(1, 1, 2000), ""},
        {"1/12/2999", day(1, 12, 2999), ""},
        {"15/03/24", day(15, 3, 2024), ""},
        {"31/12/1999", day(31, 12, 1999), "The minimum date allowed is 01/01/2000"},
        {"02/12/2999", day(2, 12, 2999), "The maximum date allowed is 01/12/2999"},
        {"30/02/2024", BadDate, "Please enter a valid finish date."},
        {"next week", BadDate, "Please enter a valid finish date."},
        {"", 0, "Please enter a valid finish date."},
    };
    for (const Case& c : cases) {
        const SessionDateCheck check = CheckSessionDateText(c.text, today);
        EXPECT_EQ(check.date, c.date) << c.text.toStdString();
        EXPECT_EQ(check.hint, c.hint) << c.text.toStdString();
        // Only a refused text gets a replacement, the last day of today's month: for 15/03/2024
        // that is 31/03/24.
        EXPECT_EQ(check.replacement, c.hint.isEmpty() ? "" : "31/03/24") << c.text.toStdString();
    }
}

TEST(SessionDate, LeavingTheEditPutsTheEndOfTheMonthInPlaceOfABadDate)
{
    AdminFixture f;
    Company_Rec company;
    TEnterProcessingDateForm form(company);
    form.eDate()->setText(QStringLiteral("31/12/1999"));
    EXPECT_FALSE(form.ValidateEdit());
    EXPECT_EQ(form.msgHint()->text(), "The minimum date allowed is 01/01/2000");
    EXPECT_EQ(form.eDate()->text(), "31/03/24");
    // The replacement is itself a valid date, so checking again passes and the user is not held in
    // the edit.
    EXPECT_TRUE(form.ValidateEdit());
}

TEST(SessionDate, ConfirmedDateBecomesTheSessionDate)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);
    FakeCompanyAccess access(f.system);
    TdmCommon common(access);
    // Drops what opening the company delivered, so that the check for no broadcasts sees only what
    // EnterSessionDate causes.
    f.host.deliveries.clear();

    // Unchanged: nothing broadcast, nothing saved.
    answerDate(f.answers, QStringLiteral("15/03/2024"));
    EXPECT_TRUE(EnterSessionDate(f.system, &common, &f.mainWindow));
    EXPECT_TRUE(f.host.deliveries.empty());
    EXPECT_TRUE(f.mainWindow.take().isEmpty());

    // Both limits are allowed.
    for (const char* text : {"01/01/2000", "01/12/2999"}) {
        // Both records are emptied on each pass; otherwise the second date would be counted
        // together with the first.
        f.host.deliveries.clear();
        f.mainWindow.posted.clear();
        answerDate(f.answers, QLatin1String(text));
        EXPECT_TRUE(EnterSessionDate(f.system, &common, &f.mainWindow));
        EXPECT_EQ(f.system.Company().Current_Processing_Date, ParseSessionDate(QLatin1String(text)));
        EXPECT_EQ(f.broadcasts(WM_PROCESSING_DATE_CHANGED), 1);
        EXPECT_EQ(f.mainWindow.take(), QList<int>{WM_SAVE_DATA});
    }
    // The action shows the date of the second pass, 01/12/2999, so its text follows each change.
    EXPECT_EQ(common.acSessionDate()->text(), "The session date is 01 Dec 2999");
}

TEST(SessionDate, SaveRefusesDatesOutsideTheRange)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);
    // Taken before the loop, since none of the three refused texts may move the date.
    const Date before = f.system.Company().Current_Processing_Date;
    for (const char* text : {"31/12/1999", "02/12/2999", "rubbish"}) {
        QStringList seen;
        answerDate(f.answers, QLatin1String(text), &seen);
        EXPECT_FALSE(EnterSessionDate(f.system, nullptr, &f.mainWindow)) << text;
        // Save judges what was typed; the text stays for the user to correct.
        EXPECT_EQ(seen, (QStringList{"Please enter a valid date", QLatin1String(text)})) << text;
    }
    EXPECT_EQ(f.system.Company().Current_Processing_Date, before);
}

TEST(SessionDate, DateInAPeriodWithStatementsIsAskedAbout)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);
    // This is a reference to the open company's own record, so the checks below see what
    // EnterSessionDate writes.
    Company_Rec& company = f.system.Company();
    company.Period_Start_Date = day(1, 1, 2024);
    company.Period_Latest_Date = day(29, 2, 2024);
    const Date before = company.Current_Processing_Date;

    // No keeps the dialog open with nothing changed.
    f.answers.pushAnswer(mrNo);
    // The queued No is used up while the click on Save is still running. The form's result can
    // therefore be checked inside the dialog, before the script gives up with mrCancel.
    f.answers.pushDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TEnterProcessingDateForm&>(dialog);
        form.eDate()->setText(QStringLiteral("29/02/2024"));
        form.okButton()->click();
        EXPECT_NE(form.result(), mrOk);
        return mrCancel;
    });
    EXPECT_FALSE(EnterSessionDate(f.system, nullptr, &f.mainWindow));
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, "Session Date");
    EXPECT_EQ(f.answers.messages[0].text, "This session date is in a period for which statements have already been "
                                          "run.\r\rAre you sure you wish to use this session date?");
    EXPECT_EQ(company.Current_Processing_Date, before);
    // Only a Yes may set this mark; a question answered with No leaves it clear.
    EXPECT_FALSE(f.appSettings.Session_Prompted);

    // Yes takes the date and remembers that the user was asked.
    f.answers.pushAnswer(mrYes);
    answerDate(f.answers, QStringLiteral("01/02/2024"));
    EXPECT_TRUE(EnterSessionDate(f.system, nullptr, &f.mainWindow));
    EXPECT_EQ(company.Current_Processing_Date, day(1, 2, 2024));
    EXPECT_TRUE(f.appSettings.Session_Prompted);

    // After the period nothing is asked.
    answerDate(f.answers, QStringLiteral("01/03/2024"));
    EXPECT_TRUE(EnterSessionDate(f.system, nullptr, &f.mainWindow));
    // The period ends on 29/02/2024 and that day still counts as inside it. 01/03/2024 is one day
    // later, so the count stays at the two questions asked before.
    EXPECT_EQ(f.answers.messages.size(), 2);
}

TEST(SessionDate, SaveSeesWhatWasTypedNotTheReplacementOfLeavingTheEdit)
{
    AdminFixture f;
    Company_Rec company;
    TEnterProcessingDateForm form(company);
    form.show();
    QApplication::setActiveWindow(&form);
    // Keyboard focus moves only within an active window, so without this wait the Tab below might
    // never make the edit lose focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // Tabbing away checks the edit and puts the end of the month in place.
    form.eDate()->setFocus();
    form.eDate()->setText(QStringLiteral("02/12/2999"));
    QTest::keyClick(form.eDate(), Qt::Key_Tab);
    EXPECT_EQ(form.msgHint()->text(), "The maximum date allowed is 01/12/2999");
    EXPECT_EQ(form.eDate()->text(), "31/03/24");

    // Clicking Save straight from the edit refuses the typed date itself.
    form.eDate()->setFocus();
    form.eDate()->setText(QStringLiteral("31/12/1999"));
    // Had the replacement come first, Save would have found 31/03/24, a valid date the user never
    // typed, and accepted it.
    QTest::mouseClick(form.okButton(), Qt::LeftButton);
    EXPECT_EQ(form.msgHint()->text(), "Please enter a valid date");
    EXPECT_EQ(form.eDate()->text(), "31/12/1999");
    EXPECT_TRUE(form.isVisible());
}
