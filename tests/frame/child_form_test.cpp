/*
 * Runs the date check, gradient drawing, focus, cell errors and branding of a child form against
 * fixed expected results. Where a form would ask the user something, a scripted responder is
 * installed first and given its answer in advance; afterwards the test reads which messages it
 * received. Hints take another path, through the form's own alert, and are read from there.
 */
#include "frame/child_form.h"
#include "frame/msg_as_hint.h"
#include "frame/scripted_responder.h"
#include "platform/service.h"
#include "common/qt_print.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm {
namespace {

TEST(ChildForm, DateCheck)
{
    // An empty message stands for an accepted date. The flag is set where the text is no date at
    // all; a real date outside the limits is left for the user to correct. Both limits are
    // themselves accepted.
    struct Case { const char* text; const char* message; bool clear; };
    const Case cases[] = {
        {"01/01/2000", "", false},
        {"01/12/2999", "", false},
        {"31/12/1999", "The minimum date allowed is 01/01/2000", false},
        {"02/12/2999", "The maximum date allowed is 01/12/2999", false},
        {"31/02/2020", "31/02/2020 is not valid.\rPlease enter a valid date.", true},
        {"soon", "soon is not valid.\rPlease enter a valid date.", true},
    };
    for (const Case& c : cases) {
        const auto problem = CheckDateEditText(QString::fromLatin1(c.text));
        // An accepted date gives no problem object, so a null QString stands in for its message;
        // Qt compares null and empty strings as equal.
        EXPECT_EQ(problem ? problem->message : QString(), QString::fromLatin1(c.message)) << c.text;
        EXPECT_EQ(problem && problem->clearEditor, c.clear) << c.text;
    }
}

TEST(ChildForm, DateEditValidateTellsAndEmptiesAnInvalidDate)
{
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    TRzChildForm form;
    auto* edit = new QLineEdit(form.clientArea());
    form.show();

    // A date out of range takes the quiet path: the text stays, the reason appears in the hint and
    // no dialog is asked.
    edit->setText(QStringLiteral("31/12/1999"));
    EXPECT_FALSE(form.DateEditValidate(edit));
    EXPECT_EQ(edit->text(), QStringLiteral("31/12/1999"));
    EXPECT_EQ(form.FAlert()->text(), QStringLiteral("The minimum date allowed is 01/01/2000"));
    EXPECT_TRUE(answers.messages.isEmpty());

    edit->setText(QStringLiteral("xx"));
    // The answer has to be queued before the call, since the dialog is asked inside
    // DateEditValidate.
    answers.pushAnswer(mrOk);
    EXPECT_FALSE(form.DateEditValidate(edit));
    EXPECT_TRUE(edit->text().isEmpty());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].text, QStringLiteral("xx is not valid.\rPlease enter a valid date."));

    edit->setText(QStringLiteral("15/06/2024"));
    EXPECT_TRUE(form.DateEditValidate(edit));
}

TEST(ChildForm, GradientRows)
{
    const QColor white(255, 255, 255);
    const QColor pale(182, 202, 234);
    struct Case { int row; int height; QColor colour; };
    const Case cases[] = {
        {0, 57, white},
        {56, 57, QColor(184, 203, 235)}, // ceil: the last row stays short of the end colour
        {28, 57, QColor(220, 229, 245)},
        {10, 0, white},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GradientColourAt(white, pale, c.row, c.height), c.colour) << c.row;

    QImage image(4, 57, QImage::Format_RGB32);
    QPainter p(&image);
    PaintGradient(p, image.rect(), white, pale);
    p.end();
    EXPECT_EQ(QColor(image.pixel(2, 0)), white);
    EXPECT_EQ(QColor(image.pixel(2, 56)), QColor(184, 203, 235));
}

TEST(ChildForm, ShowChildFocusesTheFirstControl)
{
    QWidget window;
    auto* form = new TRzChildForm(&window);
    auto* first = new QLineEdit(form->clientArea());
    auto* other = new QLineEdit(form->clientArea());
    other->move(0, 40);
    form->SetFirstControl(first);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus starts on the other editor, so that finding it on the first one proves the posted
    // message moved it.
    other->setFocus();
    PostProgramMessage(form, WM_SHOW_CHILD);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first->hasFocus());
}

TEST(ChildForm, CellErrorSelectsTheCellAndShowsTheHintUnderIt)
{
    TRzChildForm form;
    auto* grid = new QTableWidget(10, 4, form.clientArea());
    grid->resize(400, 300);
    form.show();
    // The column comes before the row here, whereas the model index below takes the row first.
    form.ShowCellError(grid, 2, 3, QStringLiteral("Quantity required"), true);
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(grid->currentColumn(), 2);
    const QRect cell = grid->visualRect(grid->model()->index(3, 2));
    // visualRect answers in viewport coordinates, so the viewport, not the grid, maps the corner
    // to the screen.
    EXPECT_EQ(form.FAlert()->hintRect().topLeft(), grid->viewport()->mapToGlobal(cell.bottomLeft()));
    EXPECT_LE(form.FAlert()->hintRect().width(), cell.width());
    EXPECT_EQ(form.FAlert()->text(), QStringLiteral("Quantity required"));
}

QPixmap brokenLogo()
{
    throw std::runtime_error("logo.dll not found");
}

TEST(ChildForm, BrandingErrorStillCreatesTheScreen)
{
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    answers.pushAnswer(mrOk);
    SetBrandingLogoSource(&brokenLogo);
    TRzChildForm form;
    // The source outlives the form, so it is reset before the first ASSERT, which could leave the
    // test early and let later forms fail too.
    SetBrandingLogoSource(nullptr);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].text, QStringLiteral("Error loading branding information: logo.dll not found"));
    // The form is not shown, so isVisible would be false in any case; isVisibleTo tells whether
    // the image itself is hidden.
    EXPECT_FALSE(form.ImgBranding()->isVisibleTo(&form));
}

} // namespace
} // namespace qm
