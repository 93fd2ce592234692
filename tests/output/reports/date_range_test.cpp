// The report dialog: its checks, and the dialog as the launchers use it.
#include "frame/msg_as_hint.h"
#include "output/reports/date_range_form.h"
#include "output/reports/date_range_rules.h"
#include "common/qt_print.h"
#include "output/report_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qm::test {

// CheckDateEdit returns a hint only for a text it refuses, and value_or turns "no hint" into an
// empty string, so one comparison serves both the valid and the refused rows. Both limits are
// tried from each side: 01/01/2000 and 01/12/2999 pass, while 31/12/1999 and 02/12/2999, one day
// further out, are refused.
TEST(DateRangeRules, EachEditIsADateInTheValidRange)
{
    struct Case
    {
        QString text;
        DateRangeField field;
        // In as-at mode there is only one date, so the hint says "date" where the range mode says
        // "start date" or "finish date".
        bool asAt;
        QString hint; // empty: valid
    };
    const Case cases[] = {
        {"31/03/2024", DateRangeField::From, false, ""},
        {"31/03/24", DateRangeField::To, false, ""},
        {"01/01/2000", DateRangeField::From, false, ""},
        {"01/12/2999", DateRangeField::To, false, ""},
        {"", DateRangeField::From, false, "Please enter a valid start date."},
        {"31/02/2024", DateRangeField::To, false, "Please enter a valid finish date."},
        {"tomorrow", DateRangeField::From, true, "Please enter a valid date."},
        {"31/12/1999", DateRangeField::From, false, "The minimum date allowed is 01/01/2000"},
        {"02/12/2999", DateRangeField::To, false, "The maximum date allowed is 01/12/2999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckDateEdit(c.text, c.field, c.asAt).value_or(QString()), c.hint) << c.text.toStdString();
    // The reset text depends only on the month of the given date: the start edit gets its first
    // day and the finish edit its last. 17/02/2024 gives 01/02/24 and, in a leap year, 29/02/24.
    // These texts have two-digit years, which the edit check accepts as well.
    EXPECT_EQ(ResetDateText(DateRangeField::From, d24(17, 2)), "01/02/24");
    EXPECT_EQ(ResetDateText(DateRangeField::To, d24(17, 2)), "29/02/24");
}

// CheckDateRange returns nothing when the range is good and then fills from and to. Otherwise it
// returns the edit at fault and the message to show, so EXPECT_FALSE means "accepted" throughout
// this test.
TEST(DateRangeRules, TheRangeMustNotEndBeforeItStarts)
{
    Date from = 0, to = 0;
    EXPECT_FALSE(CheckDateRange("01/03/2024", "31/03/2024", false, from, to));
    EXPECT_EQ(from, d24(1, 3));
    EXPECT_EQ(to, d24(31, 3));
    // The same day at both ends is a valid range of one day; only a finish before the start is
    // refused.
    EXPECT_FALSE(CheckDateRange("01/03/2024", "01/03/2024", false, from, to));
    const auto backwards = CheckDateRange("02/03/2024", "01/03/2024", false, from, to);
    ASSERT_TRUE(backwards);
    EXPECT_EQ(backwards->field, DateRangeField::To);
    EXPECT_EQ(backwards->message, "Please enter a finish date the same as or later than the start date");
    EXPECT_EQ(CheckDateRange("x", "", true, from, to)->message, "Please enter a valid date");
    // As-at mode does not look at the finish text, so even a text that is no date passes, and the
    // finish comes back as 0.
    EXPECT_FALSE(CheckDateRange("01/03/2024", "anything", true, from, to));
    EXPECT_EQ(to, 0);
}

// The form is created inside the Enter... functions, so a test reaches it only through a callback
// given to the scripted responder. The callback has to be pushed before the Enter... call that
// opens the dialog.
struct DialogTest : ::testing::Test
{
    OutputFixture f;
    // Answers the next dialog with the texts typed and OK pressed; the
    // dialog's own checks decide.
    void answerWith(const QString& fromText, const QString& toText, std::function<void(TDateRangeForm&)> more = {})
    {
        // The captures are copies because the callback runs after answerWith has returned, when
        // references to its parameters would dangle.
        f.answers.pushDialog([=](QDialog& dialog) {
            auto& form = dynamic_cast<TDateRangeForm&>(dialog);
            // A null text leaves the preset in the edit, while an empty but non-null text clears
            // it, so a test can also try a blank date.
            if (!fromText.isNull())
                form.eFromDate()->setText(fromText);
            if (!toText.isNull())
                form.eToDate()->setText(toText);
            if (more)
                more(form);
            // With the result cleared first, the value returned below can only come from the click
            // on OK; a refused click leaves it at mrNone.
            form.setResult(mrNone);
            form.okButton()->click();
            return form.result();
        });
    }
};

TEST_F(DialogTest, AsAtDateShowsThePresetAndReturnsTheDate)
{
    QString label;
    bool toShown = true;
    QString shown;
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TDateRangeForm&>(dialog);
        label = form.FromLabel()->text();
        // isHidden tells whether the widget itself was hidden. isVisible would be false for any
        // child of a dialog that is not on screen, and so would prove nothing here.
        toShown = !form.eToDate()->isHidden();
        shown = form.eFromDate()->text();
        EXPECT_EQ(form.windowTitle(), "Print Aged Balances");
        EXPECT_EQ(form.okButton()->text(), "&Print");
        EXPECT_TRUE(form.cxOption()->isHidden());
        EXPECT_TRUE(form.FilterCombo()->isHidden());
        form.eFromDate()->setText(QStringLiteral("29/02/2024"));
        form.okButton()->click();
        return form.result();
    });
    // The range carries the preset in and the answer out: 31/03/2024 is shown first, and the
    // 29/02/2024 set by the callback replaces it.
    TDateRange dates{d24(31, 3), 0};
    ASSERT_TRUE(EnterAsAtDate(QStringLiteral("Print Aged Balances"), dates, 57));
    EXPECT_EQ(label, "As at:");
    EXPECT_FALSE(toShown);
    EXPECT_EQ(shown, "31/03/2024");
    EXPECT_EQ(dates.From, d24(29, 2));
    EXPECT_EQ(dates.To, 0);
}

TEST_F(DialogTest, NoDatesShowTheCurrentMonth)
{
    QString from, to;
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TDateRangeForm&>(dialog);
        from = form.eFromDate()->text();
        to = form.eToDate()->text();
        return int(mrCancel);
    });
    TDateRange dates;
    EXPECT_FALSE(EnterDateRangeOnly(QStringLiteral("Print Quote List"), dates, 53));
    // An empty range takes its preset from the fixture's clock, which stands at 2 April 2024, so
    // the edits show the first and last day of April.
    EXPECT_EQ(from, "01/04/2024");
    EXPECT_EQ(to, "30/04/2024");
    // Cancel writes nothing back.
    EXPECT_EQ(dates.From, 0);
    EXPECT_EQ(dates.To, 0);
}

// A date that fails on its own is replaced by the start or end of the clock's month, and the other
// edit keeps its text. In the last row both dates are valid and only their order is wrong, so
// neither edit is reset.
TEST_F(DialogTest, AFailedDateKeepsTheDialogOpenWithItsHintAndTheEditReset)
{
    struct Case
    {
        QString from;
        QString to;
        QString hint;
        QString fromAfter;
        QString toAfter;
    };
    const Case cases[] = {
        {"nonsense", "31/03/2024", "Please enter a valid start date.", "01/04/24", "31/03/2024"},
        {"01/03/2024", "", "Please enter a valid finish date.", "01/03/2024", "30/04/24"},
        {"31/12/1999", "31/03/2024", "The minimum date allowed is 01/01/2000", "01/04/24", "31/03/2024"},
        {"01/03/2024", "25/12/3000", "The maximum date allowed is 01/12/2999", "01/03/2024", "30/04/24"},
        {"02/03/2024", "01/03/2024", "Please enter a finish date the same as or later than the start date",
         "02/03/2024", "01/03/2024"},
    };
    for (const Case& c : cases) {
        QString hint, fromAfter, toAfter;
        // The start value of -1 keeps the mrNone check below from passing if the callback never
        // ran.
        int result = -1;
        f.answers.pushDialog([&](QDialog& dialog) {
            auto& form = dynamic_cast<TDateRangeForm&>(dialog);
            form.eFromDate()->setText(c.from);
            form.eToDate()->setText(c.to);
            form.setResult(mrNone);
            form.okButton()->click();
            result = form.result();
            hint = form.msgHint()->text();
            fromAfter = form.eFromDate()->text();
            toAfter = form.eToDate()->text();
            // The state after the refused OK has been copied out by now; cancelling ends the call,
            // which is why EnterDateRangeOnly returns false in each row.
            return int(mrCancel);
        });
        TDateRange dates;
        EXPECT_FALSE(EnterDateRangeOnly(QStringLiteral("Print Quote List"), dates, 53));
        EXPECT_EQ(result, int(mrNone)) << c.from.toStdString();
        EXPECT_EQ(hint, c.hint) << c.from.toStdString();
        EXPECT_EQ(fromAfter, c.fromAfter) << c.from.toStdString();
        EXPECT_EQ(toAfter, c.toAfter) << c.from.toStdString();
    }
}

TEST_F(DialogTest, TickBoxesAndTheFilterGoInAndComeBack)
{
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TDateRangeForm&>(dialog);
        EXPECT_TRUE(form.DatesGroup()->isHidden());
        EXPECT_FALSE(form.cxOption()->isHidden());
        EXPECT_TRUE(form.cxOption2()->isHidden());
        EXPECT_EQ(form.cxOption()->text(), "Include Notes");
        EXPECT_FALSE(form.cxOption()->isChecked());
        form.cxOption()->setChecked(true);
        form.okButton()->click();
        return form.result();
    });
    QList<TTickBox> ticks{{false, QStringLiteral("Include Notes")}};
    ASSERT_TRUE(EnterTickOptions(QStringLiteral("Print Customer List"), 0, ticks));
    EXPECT_TRUE(ticks[0].Checked);

    // The extra step runs after both dates are set and before OK is clicked, so its choices are
    // part of what the dialog accepts.
    answerWith(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), [](TDateRangeForm& form) {
        EXPECT_EQ(form.FilterLabel()->text(), "&Include:");
        EXPECT_EQ(form.FilterCombo()->count(), 3);
        // The filter goes in with index 1 and is moved to 2, so the final check cannot pass on the
        // value that was passed in.
        EXPECT_EQ(form.FilterCombo()->currentIndex(), 1);
        form.FilterCombo()->setCurrentIndex(2);
        EXPECT_FALSE(form.cxOption()->isHidden());
        EXPECT_FALSE(form.cxOption2()->isHidden());
        // Only the second box is ticked, so boxes written back in the wrong order would show.
        form.cxOption2()->setChecked(true);
    });
    TFilterset filter;
    filter.SetCaption(QStringLiteral("&Include:"));
    filter.Items = {QStringLiteral("All"), QStringLiteral("Draft"), QStringLiteral("Paid")};
    filter.SetItemIndex(1);
    QList<TTickBox> two{{false, QStringLiteral("One")}, {false, QStringLiteral("Two")}};
    TDateRange dates;
    ASSERT_TRUE(EnterDateRange(QStringLiteral("Print"), dates, false, 58, two, &filter, false));
    EXPECT_EQ(filter.ItemIndex, 2);
    EXPECT_FALSE(two[0].Checked);
    EXPECT_TRUE(two[1].Checked);
    EXPECT_EQ(dates.From, d24(1, 3));
    EXPECT_EQ(dates.To, d24(31, 3));
}

TEST_F(DialogTest, LeavingAWrongDateForOkShowsTheResetDateBeforeClosing)
{
    QString hintAfterFirst;
    int afterFirst = -1;
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TDateRangeForm&>(dialog);
        form.show();
        // Keyboard focus is given only in an active window, and the check under test hangs on the
        // edit losing that focus.
        QApplication::setActiveWindow(&form);
        form.eFromDate()->setFocus();
        form.eFromDate()->clear();
        QTest::keyClicks(form.eFromDate(), QStringLiteral("99/99/2024"));
        form.setResult(mrNone);
        // The click that takes the focus from the wrong date does not close.
        form.okButton()->setFocus(Qt::MouseFocusReason);
        // click() does not move the focus as a mouse press would, so the focus was moved by hand
        // just before.
        form.okButton()->click();
        afterFirst = form.result();
        hintAfterFirst = form.msgHint()->text();
        // The edit now holds the reset date, so this second click passes the checks and closes the
        // dialog.
        form.okButton()->click();
        form.hide();
        return form.result();
    });
    TDateRange dates;
    ASSERT_TRUE(EnterDateRangeOnly(QStringLiteral("Print Quote List"), dates, 53));
    EXPECT_EQ(afterFirst, int(mrNone));
    EXPECT_EQ(hintAfterFirst, "Please enter a valid start date.");
    // The reset date is what comes back, 1 April 2024, not the 99/99/2024 that was typed.
    EXPECT_EQ(dates.From, d24(1, 4));
}

} // namespace qm::test
