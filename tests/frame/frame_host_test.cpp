/*
 * Exercises the services the main frame gives the rest of the program: the busy lock and status
 * reports, fatal errors, the wait window, modal dialogs, company settings, the colour scheme and
 * the lookup of records by kind and number. Dialogs and messages are answered by a
 * ScriptedResponder, whose answers have to be queued before the code that asks. Where focus or
 * drawing matters, the window is first shown and waited for, and the look is then checked on
 * grabbed images as well as on palettes and fonts.
 */
#include "common/frame_fixtures.h"

#include "frame/colour_scheme.h"
#include "frame/company_ini.h"
#include "frame/delay_form.h"
#include "frame/delay_wait_ui.h"
#include "frame/dialog_font.h"
#include "frame/modal_base_form.h"
#include "frame/msg_as_hint.h"
#include "frame/scripted_responder.h"
#include "frame/system_record_lookup.h"
#include "frame/task_pane.h"
#include "store/customer.h"
#include "store/invoice_list.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QApplication>
#include <QSplitter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::Frame;

// Locks nest by count: two LockUI calls need two UnlockUI calls, and the window stays disabled
// after the first of them.
TEST(FrameHost, BusyLockDisablesTheMainWindowOnlyAroundTheOutermostSection)
{
    Frame f;
    f.window.show();
    f.system.LockUI();
    f.system.LockUI();
    EXPECT_FALSE(f.window.isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    f.system.UnlockUI();
    EXPECT_FALSE(f.window.isEnabled());
    f.system.UnlockUI();
    EXPECT_TRUE(f.window.isEnabled());
    // Qt returns null when no override cursor is left, so this also catches a wait cursor pushed
    // twice and popped once.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(FrameHost, StatusReportsLetPostedMessagesThrough)
{
    Frame f;
    QStringList shown;
    // Each report is noted as kind, text and value, so a progress of 40 with no text reads
    // "1::40".
    f.host.setStatusSink([&](const QString& text, StatusKind kind, int value) {
        shown << QStringLiteral("%1:%2:%3").arg(int(kind)).arg(text).arg(value);
    });
    // Posted before the lock and still waiting in the queue; ShowStatus is what lets it be
    // delivered, as the log shows before UnlockUI is reached.
    PostProgramMessage(&f.window, WM_SAVE_DATA);
    f.system.LockUI();
    f.system.ShowStatus(QStringLiteral("Loading"));
    EXPECT_EQ(f.log.trail(), "main:8470"); // handled inside the report, window disabled or not
    f.system.ShowProgress(40);
    f.system.ClearStatus();
    f.system.UnlockUI();
    EXPECT_EQ(shown, (QStringList{"0:Loading:0", "1::40", "2::0"}));
}

TEST(FrameHost, FatalErrorAndTerminate)
{
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    Frame f;
    answers.pushAnswer(mrCancel); // "Close Down"
    f.host.showFatalError(QStringLiteral("Invalid CRC in Q.DAT"));
    f.host.requestTerminate();
    // One message for the two calls: the fatal error asks, while requestTerminate adds no question
    // of its own.
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Fatal Error"));
    EXPECT_TRUE(f.host.terminateRequested());
    EXPECT_FALSE(f.host.editCompanyDetails(QString())); // nobody to ask yet
}

// The wait has two stages: beginWait already disables the other windows but shows nothing, and the
// form appears at showWait. A short wait thus passes without a window flashing up.
TEST(DelayWaitUi, DisablesOtherWindowsWhileWaiting)
{
    QWidget main;
    main.show();
    TDelayWaitUi ui;
    ui.beginWait(QStringLiteral("Waiting for access to the Company File"));
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(ui.isWaitVisible());
    ui.showWait();
    ui.setWaitProgress(30);
    EXPECT_TRUE(ui.isWaitVisible());
    EXPECT_EQ(ui.form()->text(), QStringLiteral("Waiting for access to the Company File"));
    EXPECT_EQ(ui.form()->progress(), 30);
    ui.endWait();
    EXPECT_TRUE(main.isEnabled());
    // The form is gone after endWait, so a pointer from form() must not be kept beyond it.
    EXPECT_EQ(ui.form(), nullptr);
}

// A smallest dialog with one required field, to test the base form's OK handling. The widgets are
// children of lcForm(), so Qt deletes them with it and the two public members merely point at
// them.
class NameDialog : public TModalBaseForm
{
public:
    NameDialog()
    {
        edit = new QLineEdit(lcForm());
        auto* caption = new QLabel(QStringLiteral("&Name"), lcForm());
        caption->setBuddy(edit);
        auto* layout = new QVBoxLayout(lcForm());
        layout->addWidget(caption);
        layout->addWidget(edit);
        label = caption;
    }
    QLineEdit* edit;
    QLabel* label;

protected:
    void OkClicked() override
    {
        // Returning without calling the base is what keeps the dialog open; the base version is
        // reached only with a name present.
        if (edit->text().isEmpty()) {
            msgHint()->ShowMsg(edit, QStringLiteral("Please enter a name"));
            return;
        }
        TModalBaseForm::OkClicked();
    }
};

TEST(ModalBaseForm, ExecuteIsAnsweredByTheResponder)
{
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    // The handler plays the user while Execute runs. The static cast is unchecked and holds
    // because the dialog executed next is a NameDialog.
    answers.pushDialog([](QDialog& d) {
        auto& dialog = static_cast<NameDialog&>(d);
        dialog.show();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton); // refused: empty
        EXPECT_TRUE(dialog.isVisible());
        dialog.edit->setText(QStringLiteral("Acme"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    NameDialog dialog;
    EXPECT_EQ(dialog.Execute(), mrOk);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("Acme"));
    // This handler touches nothing and returns a code directly; Execute passes that code on.
    answers.pushDialog([](QDialog&) { return int(mrCancel); });
    NameDialog second;
    EXPECT_EQ(second.Execute(), mrCancel);
    EXPECT_EQ(answers.dialogs.size(), 2);
}

TEST(ModalBaseForm, ClickingACaptionFocusesItsField)
{
    NameDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Focus starts on the OK button, so finding it in the field proves that the click on the
    // caption moved it.
    dialog.okButton()->setFocus();
    QTest::mouseClick(dialog.label, Qt::LeftButton);
    EXPECT_TRUE(dialog.edit->hasFocus());
}

TEST(CompanyIni, WithoutACurrentCompanyNothingIsTouched)
{
    EXPECT_EQ(GetCompanyIniFileName(), QString());
    // The last argument is the default, returned here because there is no company file to read.
    EXPECT_EQ(ReadCompanyIniInteger(QString::fromLatin1(kFilterSettings), QStringLiteral("InvoiceFilter"), 3), 3);
    WriteCompanyIniInteger(QString::fromLatin1(kFilterSettings), QStringLiteral("InvoiceFilter"), 1); // no file, no error
}

TEST(ColourScheme, ScreensAndGridsGetTheProgramsLook)
{
    QWidget host;
    auto* list = new TRzChildGroupBarForm(&host);
    auto* grid = new QTableWidget(3, 2, list->pnlRight());
    auto* plain = new TRzChildForm(&host);
    // Black is set first so that the pale colour found afterwards can only come from
    // ApplyColourScheme.
    plain->SetGradientTo(Qt::black);
    // Applied to the host alone; the grid lies two levels down in the list's right panel, so the
    // scheme has to walk the whole tree of children.
    ApplyColourScheme(&host);
    EXPECT_EQ(plain->gradientTo(), PaleColour());
    EXPECT_EQ(list->font().family(), DialogFontName());
    EXPECT_EQ(grid->font().family(), DialogFontName());
    EXPECT_TRUE(grid->horizontalHeader()->font().bold());
    EXPECT_EQ(grid->horizontalHeader()->height(), 24);
}

// The look is given without style sheets, which would slow every widget under
// them and put the application's font back in place of the dialog font: the
// grid and the task pane keep the dialog font once shown, a selection is
// pale with the accent's text, and the bar between the task pane and the
// lists runs from pale to the accent.
TEST(ColourScheme, TheLookKeepsTheDialogFontOnceShown)
{
    QWidget host;
    host.resize(800, 600);
    auto* list = new TRzChildGroupBarForm(&host);
    list->resize(800, 600);
    auto* grid = new QTableWidget(3, 2, list->pnlRight());
    auto* task = list->gbTasks()->addItem(list->gbTasks()->addGroup(QStringLiteral("Tasks")),
                                          new QAction(QStringLiteral("Print"), list));
    ApplyColourScheme(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (QWidget* w : host.findChildren<QWidget*>())
        EXPECT_TRUE(w->styleSheet().isEmpty()) << w->metaObject()->className();
    EXPECT_EQ(grid->font().family(), DialogFontName());
    EXPECT_EQ(task->font().family(), DialogFontName());
    // Active and inactive are separate palette groups in Qt. Checking one in each guards against a
    // selection that changes its look when the window loses focus.
    EXPECT_EQ(grid->palette().color(QPalette::Active, QPalette::Highlight), PaleColour());
    EXPECT_EQ(grid->palette().color(QPalette::Inactive, QPalette::HighlightedText), AccentColour());
    // Handle 1 lies between the first and second pane; Qt keeps handle 0 hidden.
    QWidget* bar = list->VSplitter()->handle(1);
    ASSERT_GT(bar->width(), 2);
    const QImage drawn = bar->grab().toImage();
    // Red is what tells the two apart: 182 in the pale colour, 0 in the accent.
    EXPECT_GT(drawn.pixelColor(0, drawn.height() / 2).red(), 120);
    // With red running from 182 down to 0, the limits 120 and 60 leave room for edge columns that
    // are not quite the pure end colours.
    EXPECT_LT(drawn.pixelColor(drawn.width() - 1, drawn.height() / 2).red(), 60);
}

// The grid titles' own background is light on every desktop, so their text
// stays dark on a desktop whose buttons are dark with light text.
TEST(ColourScheme, GridTitlesStayReadableOnADarkDesktop)
{
    QTableWidget grid(2, 1);
    grid.setHorizontalHeaderLabels({QStringLiteral("MMMMMMMM")});
    // A title 160 wide keeps the scan below, which stops before x 150, within the one column.
    grid.horizontalHeader()->setDefaultSectionSize(160);
    // The dark palette goes on before the scheme is applied, so the scheme has to win over it.
    QPalette dark(QColor(45, 45, 45));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    grid.setPalette(dark);
    ApplyColourScheme(&grid);
    grid.resize(300, 120);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage drawn = grid.horizontalHeader()->grab().toImage();
    ASSERT_GT(drawn.width(), 10);
    // Inside the bevel: the background is light, so the text is what is dark.
    int darkPixels = 0;
    // Three pixels are left out on each side so that the bevel's dark lines are not counted as
    // text. Lightness runs from 0 to 255, and white text would leave the count near zero.
    for (int y = 3; y < drawn.height() - 3; ++y)
        for (int x = 3; x < 150 && x < drawn.width() - 3; ++x)
            darkPixels += drawn.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(darkPixels, 20);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(SystemRecordLookup, FindsRecordsOfTheOpenCompanyByKindAndNumber)
{
    TTollisSystem system;
    auto customer = std::make_unique<TCustomer>();
    customer->Rec.Code.setText(QStringLiteral("ACME"));
    // The raw pointer is taken before the move, which empties the unique_ptr; the list owns the
    // record from then on.
    TCustomer* acme = customer.get();
    const qint32 customerLrn = system.Customers().Add(std::move(customer));
    auto invoice = New_Invoice_Header_Rec();
    Invoice_Header_Rec* inv = invoice.get();
    const qint32 invoiceLrn = system.Invoices().Add(std::move(invoice));

    struct Case { quint8 type; qint32 lrn; const void* found; };
    // Kind and number must both fit. The invoice's number under kind 70 finds it, the same number
    // under kind 100 finds nothing, and neither does the next number, number 0 or the unlisted
    // kind 99. Found records are compared by address, so an equal copy would fail.
    const Case cases[] = {
        {20, customerLrn, acme}, {70, invoiceLrn, inv}, {70, invoiceLrn + 1, nullptr},
        {100, invoiceLrn, nullptr}, {20, 0, nullptr}, {99, 1, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSystemRecord(system, c.type, c.lrn), c.found) << int(c.type) << "/" << c.lrn;
}

} // namespace
} // namespace qm
