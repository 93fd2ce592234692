/*
 * Checks the shared dialogs, hints and dialog font at two levels: what a dialog function asks for
 * and returns, and how the real widgets behave. For the first, a ScriptedResponder installed as
 * the DialogResponder answers in place of a user from queues filled beforehand, and keeps each
 * request for inspection. For the second, the widgets are built directly and driven with QTest
 * keys, clicks and waits. Answers must be pushed before the call that needs them. The failure
 * reporter, the application display name and the dialog font outlive a test, so the tests that
 * change them set them back.
 */
#include "frame/auto_size_button.h"
#include "frame/dialog_font.h"
#include "frame/dialog_images.h"
#include "frame/input_box.h"
#include "frame/msg_as_hint.h"
#include "frame/scripted_responder.h"
#include "frame/shared_dialogs.h"
#include "frame/yes_no_dialog.h"
#include "platform/mail_client.h"
#include "platform/service.h"
#include "common/qt_print.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Puts a request's buttons into one comparable string, in their order and with the mnemonic
// ampersands kept: Yes with 6 and No with 7 become "&Yes=6 &No=7". A request without buttons gives
// an empty string.
QString captions(const MessageRequest& r)
{
    QStringList out;
    for (const DialogButton& b : r.buttons)
        out << b.caption + QLatin1Char('=') + QString::number(b.result);
    return out.join(QLatin1Char(' '));
}

// Every message function: its buttons, its default, and what each answer
// gives back to the caller.
TEST(SharedDialogs, MessageFunctionsAskAndAnswer)
{
    struct Case
    {
        const char* what;
        std::function<int()> ask;
        int answer;        // the button pressed; for most, the default (what Enter presses)
        const char* buttons;
        // What the request names as its default, which is independent of the button pressed: with
        // No as default and Yes pressed this stays mrNo while the call returns 1.
        int defaultResult;
        // The yes/no functions return a bool, cast here to 1 or 0; the three-button ones return
        // the pressed button's result itself. Functions without a return value are entered as 0.
        int returned;
    };
    const QString c = QStringLiteral("Caption");
    const QString t = QStringLiteral("Text");
    // A default that is not among the buttons falls back to Yes, as the row with mrCancel on a
    // two-button question shows. The single button of a plain message also has a result of its
    // own, 6 for the information box and 2 for the fatal error, and the scripted answer matches
    // it.
    const Case cases[] = {
        {"AskYesNo default", [&] { return int(AskYesNo(c, t)); }, mrYes, "&Yes=6 &No=7", mrYes, 1},
        {"AskYesNo default No", [&] { return int(AskYesNo(c, t, mrNo)); }, mrNo, "&Yes=6 &No=7", mrNo, 0},
        {"AskYesNo Yes pressed", [&] { return int(AskYesNo(c, t, mrNo)); }, mrYes, "&Yes=6 &No=7", mrNo, 1},
        {"AskYesNo odd default", [&] { return int(AskYesNo(c, t, mrCancel)); }, mrYes, "&Yes=6 &No=7", mrYes, 1},
        {"AskYesNoCustom second default", [&] { return int(AskYesNoCustom(c, t, "&Keep", "&Drop", mrNo)); }, mrNo,
         "&Keep=6 &Drop=7", mrNo, 0},
        {"AskYesNoCancel cancel default", [&] { return AskYesNoCancel(c, t, mrCancel); }, mrCancel,
         "&Yes=6 &No=7 Cancel=2", mrCancel, mrCancel},
        {"AskYesNoCancel No", [&] { return AskYesNoCancel(c, t); }, mrNo, "&Yes=6 &No=7 Cancel=2", mrYes, mrNo},
        {"AskYesNoCancelCustom", [&] { return AskYesNoCancelCustom(c, t, "&Save", "&Discard", mrNo); }, mrNo,
         "&Save=6 &Discard=7 Cancel=2", mrNo, mrNo},
        {"AskWithImage", [&] { return int(AskWithImage(c, 3, t, "&Open", "&Close")); }, mrNo, "&Open=6 &Close=7",
         mrYes, 0},
        {"ShowInformation", [&] { ShowInformation(c, t); return 0; }, mrYes, "OK=6", mrYes, 0},
        {"ShowFatalError", [&] { ShowFatalError(t); return 0; }, mrCancel, "Close Down=2", mrCancel, 0},
        {"ShowMessageWithImage", [&] { ShowMessageWithImage(4, c, t, "&Continue"); return 0; }, mrCancel,
         "&Continue=2", mrCancel, 0},
    };
    for (const Case& k : cases) {
        // A new responder for each row keeps messages[0] the request of that row, and an answer
        // left over from one row cannot serve the next.
        ScriptedResponder answers;
        ServiceInstall<DialogResponder> use(answers);
        answers.pushAnswer(k.answer);
        EXPECT_EQ(k.ask(), k.returned) << k.what;
        // Stops the test here if nothing was asked, since the next line reads the first entry.
        ASSERT_EQ(answers.messages.size(), 1) << k.what;
        const MessageRequest& r = answers.messages[0];
        EXPECT_EQ(captions(r), QString::fromLatin1(k.buttons)) << k.what;
        EXPECT_EQ(r.defaultResult, k.defaultResult) << k.what;
        EXPECT_EQ(r.text, t) << k.what;
    }
}

// The answerer is strict: what a test did not script, and what it scripted
// for nothing, fails the test (here caught instead).
TEST(ScriptedResponder, UnscriptedQuestionsAndUnusedAnswersAreReported)
{
    QStringList failures;
    // The reporter is shared by all responders, so the previous one is kept and put back later.
    // The replacement holds a reference to failures and must not stay installed after this test.
    auto previous = ScriptedResponder::SetFailureReporter([&](const QString& f) { failures << f; });
    {
        // The inner block matters: unused answers are reported when the responder is destroyed at
        // its closing brace, and the last check needs that to have happened.
        ScriptedResponder answers;
        ServiceInstall<DialogResponder> use(answers);
        // With nothing scripted the call still returns, giving the question's default; the input
        // box below gives an empty string and the dialog mrCancel. Each also leaves one line in
        // failures.
        EXPECT_FALSE(AskYesNo(QStringLiteral("Delete"), QStringLiteral("Sure?"), mrNo)); // the default, No
        EXPECT_EQ(AskEmailOrFax(ikEmailAddress, QStringLiteral("Ann")), QString());
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Details"));
        EXPECT_EQ(ExecDialog(dialog), mrCancel);
        EXPECT_EQ(failures, (QStringList{QStringLiteral("unscripted question \"Delete\": \"Sure?\""),
                                         QStringLiteral("unscripted input box for \"Ann\""),
                                         QStringLiteral("unscripted dialog QDialog \"Details\"")}));
        // Empties the list so that the last check sees only the report of the unused answers.
        failures.clear();

        // Two message answers are pushed and one is used, so one is left over, along with one
        // input and one dialog: the counts 1, 1, 1 in the final report.
        answers.pushAnswer(mrYes);
        answers.pushAnswer(mrNo);
        EXPECT_TRUE(AskYesNo(QStringLiteral("Delete"), QStringLiteral("Sure?")));
        answers.pushInput(QStringLiteral("x@example.com"));
        answers.pushDialog([](QDialog&) { return int(mrOk); });
        // Leftovers are not reported while the responder lives, since a later question could still
        // use them.
        EXPECT_TRUE(failures.isEmpty());
    }
    ScriptedResponder::SetFailureReporter(std::move(previous));
    EXPECT_EQ(failures, QStringList{QStringLiteral(
                            "scripted answers were never asked for: 1 message answer(s), 1 input(s), 1 dialog(s)")});
}

TEST(SharedDialogs, FatalErrorAndImages)
{
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    // Answers are taken in the order they were pushed: mrCancel for the fatal error, whose one
    // button has that result, then mrYes for the question.
    answers.pushAnswer(mrCancel);
    answers.pushAnswer(mrYes);
    ShowFatalError(QStringLiteral("Invalid CRC in X"));
    AskYesNo(QStringLiteral("Q"), QStringLiteral("T"));
    ASSERT_EQ(answers.messages.size(), 2);
    // The caller passes only a text; the caption and the numbered picture come from
    // ShowFatalError.
    EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Fatal Error"));
    EXPECT_EQ(answers.messages[0].icon, DialogIcon::Image);
    EXPECT_EQ(answers.messages[0].imageIndex, kFatalErrorImage);
    EXPECT_EQ(answers.messages[1].icon, DialogIcon::Question);
}

// The real dialog, driven by keys: the chosen default has the focus and
// Enter answers it; Escape answers No.
TEST(YesNoDialog, DefaultButtonHasTheFocusAndEnterPressesIt)
{
    // The last row separates Escape from the default: Yes is the default, yet Escape gives mrNo,
    // and not mrCancel either.
    struct Case { int defaultResult; int key; int result; };
    const Case cases[] = {
        {mrNo, Qt::Key_Return, mrNo},
        {mrYes, Qt::Key_Return, mrYes},
        {mrYes, Qt::Key_Escape, mrNo},
    };
    for (const Case& c : cases) {
        TdlgYesNo dialog(YesNoRequest(QStringLiteral("Q"), QStringLiteral("Delete?"), QStringLiteral("&First"),
                                      QStringLiteral("&Second"), false, c.defaultResult));
        dialog.show();
        // A widget has keyboard focus only in the active window, so without this the hasFocus
        // check and the key press would have nothing to work on.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.buttonFor(c.defaultResult)->hasFocus()) << c.defaultResult;
        // The key goes to whichever widget has the focus, as a user's key would, so Enter reaches
        // the default button without the test naming it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key));
        EXPECT_EQ(dialog.result(), c.result) << c.defaultResult << " " << c.key;
    }
}

TEST(YesNoDialog, CarriageReturnsBreakTheLines)
{
    // A lone carriage return becomes one line feed, and so does a carriage return with its line
    // feed. The two in front of file.zip therefore leave an empty line, while the pair before Done
    // makes a single break.
    TdlgYesNo dialog(YesNoRequest(QStringLiteral("Q"), QStringLiteral("Saved to: \r\rfile.zip\r\nDone"),
                                  QStringLiteral("&Yes"), QStringLiteral("&No"), false, mrYes));
    EXPECT_EQ(dialog.textLabel()->text(), QStringLiteral("Saved to: \n\nfile.zip\nDone"));
}

TEST(YesNoDialog, LongTextWrapsInItsColumnAndTheDialogGrows)
{
    TdlgYesNo small(YesNoRequest(QStringLiteral("Q"), QStringLiteral("Short"), QStringLiteral("&Yes"),
                                 QStringLiteral("&No"), false, mrYes));
    // The sentence is 17 characters with its space, so 30 of them make 510, far more than one line
    // of the column holds.
    TdlgYesNo large(YesNoRequest(QStringLiteral("Q"), QString(QStringLiteral("A long sentence. ")).repeated(30),
                                 QStringLiteral("&Yes"), QStringLiteral("&No"), false, mrYes));
    small.show();
    large.show();
    EXPECT_EQ(large.textLabel()->width(), TdlgYesNo::kTextWidth);
    EXPECT_TRUE(large.textLabel()->wordWrap());
    // Compared with the short dialog and not with a fixed height, because the height of a line
    // depends on the font in use.
    EXPECT_GT(large.height(), small.height() + 40);
}

// xdg-email can write dozens of lines when it fails: the box shows the reason
// and the first of them, keeps the rest behind "Details", and stays inside a
// screen 800 pixels high either way.
TEST(SharedDialogs, AMailFailureKeepsLongOutputBehindDetails)
{
    QStringList output;
    for (int i = 1; i <= 40; ++i)
        output << QStringLiteral("xdg-email: line %1 of what the mail helper said").arg(i);
    // Done with exit code 3 describes a helper that ran and came back with a failure. That code
    // leads to the sentence about no mail program being set up in the expected text.
    MailHandOff handOff;
    handOff.outcome = MailHandOff::Outcome::Done;
    handOff.exitCode = 3;
    handOff.errorText = output.join(u'\n');

    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    answers.pushAnswer(mrOk);
    ShowMailFailure(handOff);
    ASSERT_EQ(answers.messages.size(), 1);
    const MessageRequest shown = answers.messages[0];
    EXPECT_EQ(shown.caption, QStringLiteral("Email"));
    EXPECT_EQ(shown.icon, DialogIcon::Error);
    // Of the 40 lines the first 3 go into the text, joined with carriage returns, which the dialog
    // turns into line breaks. The other 37, from index 3 on, become the details and keep their
    // line feeds.
    EXPECT_EQ(shown.text, QStringLiteral("The desktop's mail program could not be started.\r\r"
                                         "No mail program is set up on this desktop.\r")
                              + output.mid(0, 3).join(u'\r')
                              + QStringLiteral("\r(The program's further output is under Details.)"));
    EXPECT_EQ(shown.details, output.mid(3).join(u'\n'));

    // Built from the recorded request, so text and details reach the real dialog just as
    // ShowMailFailure composed them.
    TdlgYesNo dialog(shown);
    // The button exists only when there are details; the last check of this test shows the null
    // pointer otherwise.
    ASSERT_NE(dialog.detailsButton(), nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.detailsText()->isVisible());
    EXPECT_LT(dialog.height(), 300);
    QTest::mouseClick(dialog.detailsButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.detailsText()->isVisible());
    EXPECT_EQ(dialog.detailsText()->toPlainText(), output.mid(3).join(u'\n'));
    // Opening the details changes the layout, and pending events have to run before the new height
    // can be measured.
    QApplication::processEvents();
    // Both are measured: the hint is what the layout asks for, the height is what the window
    // really has.
    EXPECT_LT(dialog.sizeHint().height(), 600);
    EXPECT_LT(dialog.height(), 600);

    // A short output stays in the message, with no button for nothing.
    handOff.errorText = QStringLiteral("one line");
    EXPECT_TRUE(MailFailureDetails(handOff).isEmpty());
    TdlgYesNo plain(YesNoRequest(QStringLiteral("Q"), MailFailureText(handOff), QStringLiteral("&Yes"),
                                 QStringLiteral("&No"), false, mrYes));
    EXPECT_EQ(plain.detailsButton(), nullptr);
}

// A small dialog with a long title is made wide enough for the whole title
// bar, the program's name after the title included.
TEST(SharedDialogs, ADialogIsAsWideAsItsTitle)
{
    // The display name belongs to the whole application and shows in the title of every window, so
    // it is saved here and put back on the last line.
    const QString before = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));
    struct Case
    {
        const char* what;
        bool fixedLayout;
        int fixedWidth; // 0: none
    };
    // These are the ways a dialog's width can be settled: by its layout's size constraint, which
    // overrides a plain resize, by nothing in particular, or by a fixed width. The 180 pixels
    // stand for a width narrower than the title needs, so the fixed width itself has to give way.
    const Case cases[] = {{"a layout of fixed size", true, 0}, {"a free layout", false, 0}, {"a fixed width", false, 180}};
    for (const Case& c : cases) {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Print Customer List"));
        auto* layout = new QVBoxLayout(&dialog);
        // The content is one short label, so the title and not the layout decides how wide the
        // dialog must be.
        layout->addWidget(new QLabel(QStringLiteral("Sort:"), &dialog));
        if (c.fixedLayout)
            layout->setSizeConstraint(QLayout::SetFixedSize);
        if (c.fixedWidth)
            dialog.setFixedWidth(c.fixedWidth);
        EXPECT_EQ(ShownWindowTitle(dialog), QStringLiteral("Print Customer List \u2014 Quillmark"));
        const int wanted = WindowTitleWidth(dialog);
        // The wanted width exceeds that of the bare text, because a title bar holds more than its
        // text.
        EXPECT_GT(wanted, QFontMetrics(dialog.font()).horizontalAdvance(ShownWindowTitle(dialog))) << c.what;
        // Fitting comes before show, and doing it twice must give the same width as once. The
        // upper limit of 40 pixels over the wanted width keeps the dialog from growing with each
        // call.
        FitWindowTitle(dialog);
        FitWindowTitle(dialog); // a second show adds nothing
        dialog.show();
        EXPECT_GE(dialog.width(), wanted) << c.what;
        EXPECT_LT(dialog.width(), wanted + 40) << c.what;
    }
    // The message box has a layout of its own, so it is checked apart, with a one-character text
    // under a long title.
    TdlgYesNo box(YesNoRequest(QStringLiteral("Select Report Printer"), QStringLiteral("?"), QStringLiteral("&Yes"),
                               QStringLiteral("&No"), false, mrYes));
    FitWindowTitle(box);
    box.show();
    EXPECT_GE(box.width(), WindowTitleWidth(box));
    QGuiApplication::setApplicationDisplayName(before);
}

TEST(AutoSizeButton, WidthFollowsTheCaption)
{
    // The parent owns the button and deletes it, which is why the plain new needs no matching
    // delete.
    QWidget parent;
    auto* b = new TAutoSizeButton(QStringLiteral("&No"), &parent);
    const int narrow = b->width();
    // The button resizes inside setCaption, without being shown or laid out. Its width is the one
    // widthForCaption works out from the same font metrics.
    b->setCaption(QStringLiteral("Close Down and Restart"));
    EXPECT_EQ(b->width(), TAutoSizeButton::widthForCaption(b->fontMetrics(), QStringLiteral("Close Down and Restart")));
    EXPECT_GT(b->width(), narrow);
}

TEST(InputBox, PromptCaptionAndValidation)
{
    // The party name goes into the sentence as given, its own ampersand included; the ampersand in
    // front of enter marks the access key.
    EXPECT_EQ(InputPrompt(ikEmailAddress, QStringLiteral("Smith & Co")),
              QStringLiteral("Please &enter an e-mail address for Smith & Co:"));
    EXPECT_EQ(InputPrompt(ikFaxNumber, QStringLiteral("this document")),
              QStringLiteral("Please &enter a fax number for this document:"));
    EXPECT_EQ(InputCaption(ikEmailAddress), QStringLiteral("E-mail Address"));
    EXPECT_EQ(InputCaption(ikFaxNumber), QStringLiteral("Fax Number"));

    // An e-mail address needs an at sign and may hold no space, so "a@b" passes. A fax number is
    // not checked for its form, so even "anything" passes.
    struct Case { quint8 kind; const char* text; bool ok; };
    const Case cases[] = {
        {ikEmailAddress, "a@b", true},           // no dot needed
        {ikEmailAddress, "ann@example.com", true},
        {ikEmailAddress, "ann.example.com", false},
        {ikEmailAddress, "ann @example.com", false},
        {ikFaxNumber, "09 555 1234", true},
        {ikFaxNumber, "anything", true},
    };
    // CheckInputValue returns an optional that is empty when the value is accepted, hence the
    // negation.
    for (const Case& c : cases)
        EXPECT_EQ(!CheckInputValue(c.kind, QString::fromLatin1(c.text)).has_value(), c.ok) << c.text;
    // Blanks alone do not count as input, but blanks around a character do no harm.
    EXPECT_FALSE(InputOkEnabled(QStringLiteral("   ")));
    EXPECT_TRUE(InputOkEnabled(QStringLiteral(" x ")));
}

TEST(InputBox, RefusesAnInvalidAddressWithAHintAndStaysOpen)
{
    TInputBox box;
    box.SetInputKind(ikEmailAddress);
    box.SetPartyName(QStringLiteral("Ann"));
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("E-mail Address"));
    // The OK button follows only whether there is text. The form of the address is checked when it
    // is pressed, so an invalid one enables the button and is refused afterwards.
    EXPECT_FALSE(box.okButton()->isEnabled());
    QTest::keyClicks(box.edit(), QStringLiteral("ann.example.com"));
    EXPECT_TRUE(box.okButton()->isEnabled());
    QTest::mouseClick(box.okButton(), Qt::LeftButton);
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.hint()->isShowing());
    EXPECT_EQ(box.hint()->text(), QStringLiteral("Please enter a valid e-mail address"));

    // setText replaces the refused address, and the second press goes through the same check and
    // closes the box with mrOk.
    box.edit()->setText(QStringLiteral("ann@example.com"));
    QTest::mouseClick(box.okButton(), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), mrOk);
}

TEST(InputBox, AskEmailOrFaxGivesTheConfirmedTextOrNothing)
{
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    answers.pushInput(QStringLiteral("ann@example.com"));
    // An input without a value stands for a cancelled box, which the caller sees as an empty
    // string.
    answers.pushInput(std::nullopt);
    EXPECT_EQ(AskEmailOrFax(ikEmailAddress, QStringLiteral("Ann")), QStringLiteral("ann@example.com"));
    EXPECT_EQ(AskEmailOrFax(ikFaxNumber, QStringLiteral("for this document")), QString());
    ASSERT_EQ(answers.inputs.size(), 2);
    // The second request shows that the kind and the party name arrive at the responder as passed.
    EXPECT_EQ(answers.inputs[1].kind, ikFaxNumber);
    EXPECT_EQ(answers.inputs[1].partyName, QStringLiteral("for this document"));
}

TEST(MsgAsHint, ShowsUnderTheControlAndASecondMessageRestartsTheTimer)
{
    QWidget form;
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(20, 30, 200, 24);
    form.show();
    TMsgAsHint hint;
    // A limit of 300 ms is long enough for a second message to come in halfway and short enough
    // for a test to wait out.
    hint.SetTimeout(300);
    hint.ShowMsg(edit, QStringLiteral("Please enter a code"));
    EXPECT_TRUE(hint.isShowing());
    // The hint starts at the lower left corner of the edit: the point 0, 24 inside it, which is
    // 20, 54 in the form, turned into screen coordinates.
    EXPECT_EQ(hint.hintRect().topLeft(), edit->mapToGlobal(QPoint(0, edit->height())));
    EXPECT_LE(hint.hintRect().width(), edit->width());

    // Part of the first message's time goes by; the second message gets the
    // whole time again. A slow machine only makes the first reading smaller.
    QTest::qWait(100);
    // About 200 ms are left by now. The reading is taken before the second message, since that one
    // sets the timer anew.
    const int leftOfFirst = hint.remainingTime();
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    hint.ShowMsg(edit, QStringLiteral("The code is in use"));
    EXPECT_EQ(hint.text(), QStringLiteral("The code is in use"));
    EXPECT_GT(hint.remainingTime(), leftOfFirst);

    // Without the 10 second limit a hint that never closes would hang the test; with it the loop
    // ends and the next check fails.
    QDeadlineTimer patience(10000);
    while (hint.isShowing() && !patience.hasExpired())
        QTest::qWait(10);
    EXPECT_FALSE(hint.isShowing()) << "the hint never went away";
    // Qt's coarse timers may fire up to 5 % early; the first message ended
    // 200 ms after the second came.
    EXPECT_GE(sinceSecond.elapsed(), 250) << "the hint went with the first message's time";
}

TEST(MsgAsHint, StaysUntilTheUserActsAndIsAlwaysOnTheScreen)
{
    QWidget form;
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(20, 30, 200, 24);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TMsgAsHint hint;
    // No timeout is set on this hint, so the 3 second wait shows that it does not leave by itself.
    hint.ShowMsg(edit, QStringLiteral("Please enter a code"));
    QTest::qWait(3000);
    EXPECT_TRUE(hint.isShowing()) << "the hint went before the user did anything";
    // Pressing a modifier alone does not count as acting, while a key that types a character
    // closes the hint.
    QTest::keyClick(edit, Qt::Key_Shift);
    EXPECT_TRUE(hint.isShowing());
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_FALSE(hint.isShowing());

    // Asked for above or beside the screen, it comes onto it.
    const QRect screen = form.screen()->availableGeometry();
    // The first point lies 82 pixels above the usable area, the second 5 pixels from its right
    // edge and the third 2 pixels from its bottom. A hint placed there unmoved would be cut off.
    for (const QPoint at : {QPoint(screen.left() + 10, screen.top() - 82), QPoint(screen.right() - 5, screen.top() + 10),
                            QPoint(screen.left() + 10, screen.bottom() - 2)}) {
        hint.ShowMsgAt(at, QStringLiteral("A time of supply is needed for a VAT invoice"), 200);
        EXPECT_TRUE(hint.isShowing());
        EXPECT_TRUE(screen.contains(hint.hintRect())) << hint.hintRect().x() << "," << hint.hintRect().y();
    }
    // The window it is about going away takes it along.
    hint.ShowMsg(edit, QStringLiteral("Please enter a code"));
    // The hint is a window of its own on the screen, so hiding the form has to close it as well.
    form.hide();
    EXPECT_FALSE(hint.isShowing());
}

TEST(DialogFont, ChoiceAndSetter)
{
    // The families are those taken as installed. Segoe UI is chosen with size 9 when it is among
    // them, otherwise Tahoma with size 8, even though the list lacks it. The switch overrides both
    // and gives Consolas with size 8.
    struct Case { QStringList families; bool fontsSwitch; const char* name; int size; };
    const Case cases[] = {
        {{"DejaVu Sans"}, false, "Tahoma", 8},
        {{"DejaVu Sans", "Segoe UI"}, false, "Segoe UI", 9},
        {{"Segoe UI"}, true, "Consolas", 8},
    };
    for (const Case& c : cases) {
        // The choice is kept for the whole program, so it is cleared before each row and again at
        // the end for the tests that follow.
        ResetDialogFont();
        InitDialogFont(c.families, c.fontsSwitch);
        EXPECT_EQ(DialogFontName(), QString::fromLatin1(c.name));
        EXPECT_EQ(DialogFontSize(), c.size);
    }
    // Works with what the last row left behind, Consolas with size 8. With both flags set the font
    // becomes bold and its size 10 instead of 8.
    QFont f;
    SetDialogFont(f, true, true);
    EXPECT_EQ(f.family(), QStringLiteral("Consolas"));
    EXPECT_EQ(f.pointSize(), 10);
    EXPECT_TRUE(f.bold());
    ResetDialogFont();
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(SharedDialogs, FailuresAndRefusalsCarryTheWarningOrTheErrorSign)
{
    // Each row pairs a function with the icon its request must carry. The answer matches a button
    // of that request, so no row relies on a fallback.
    struct Case
    {
        const char* what;
        std::function<void()> show;
        int answer;
        DialogIcon icon;
        const char* buttons;
    };
    const QString c = QStringLiteral("Restore this company");
    const QString t = QStringLiteral("Text");
    // The OK button of a warning or error has result 1, unlike the information box, where OK gives
    // 6. The one question in the table checks its return value inside its own lambda.
    const Case cases[] = {
        {"ShowWarning", [&] { ShowWarning(c, t); }, mrOk, DialogIcon::Warning, "OK=1"},
        {"ShowError", [&] { ShowError(c, t); }, mrOk, DialogIcon::Error, "OK=1"},
        {"AskYesNoWarning", [&] { EXPECT_FALSE(AskYesNoWarning(c, t)); }, mrNo, DialogIcon::Warning, "&Yes=6 &No=7"},
        {"ShowMessageWithIcon", [&] { ShowMessageWithIcon(DialogIcon::Error, c, t, QStringLiteral("Close")); },
         mrCancel, DialogIcon::Error, "Close=2"},
    };
    for (const Case& k : cases) {
        ScriptedResponder answers;
        ServiceInstall<DialogResponder> use(answers);
        answers.pushAnswer(k.answer);
        k.show();
        ASSERT_EQ(answers.messages.size(), 1) << k.what;
        EXPECT_EQ(answers.messages[0].icon, k.icon) << k.what;
        EXPECT_EQ(answers.messages[0].caption, c) << k.what;
        EXPECT_EQ(captions(answers.messages[0]), QString::fromLatin1(k.buttons)) << k.what;
    }
    // A warning or error picture must exist without an image number, for which -1 is passed here.
    EXPECT_FALSE(DialogPicture(DialogIcon::Warning, -1).isNull());
    EXPECT_FALSE(DialogPicture(DialogIcon::Error, -1).isNull());
}

// Finds the hint's window by its object name among the application's top-level widgets, the one
// place where the test can get at it. Returns null when there is none, so callers must check
// before using it; the window is not the caller's to delete.
QWidget* hintWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("msgHintWindow"))
            return w;
    return nullptr;
}

// Gives a widget's rectangle in screen coordinates, the ones hintRect() uses. A widget's own
// geometry is relative to its parent and could not be compared with it.
QRect onScreen(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

TEST(MsgAsHint, CoversNoOtherControlAndLetsClicksThrough)
{
    // The button sits right under the edit: the hint goes above it.
    QWidget form;
    // The edit covers the heights 60 to 84 and the button begins at 86, so a hint in its usual
    // place below the edit would lie over the button.
    form.resize(320, 200);
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(20, 60, 200, 24);
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setGeometry(20, 86, 80, 24);
    form.show();
    TMsgAsHint hint;
    hint.ShowMsg(edit, QStringLiteral("Please enter your company name"));
    EXPECT_FALSE(hint.hintRect().intersects(onScreen(ok)));
    EXPECT_FALSE(hint.hintRect().intersects(onScreen(edit)));
    EXPECT_LT(hint.hintRect().bottom(), onScreen(edit).top());

    QWidget* window = hintWindow();
    ASSERT_NE(window, nullptr);
    // Both are needed: the attribute makes Qt pass mouse events by this widget, the window flag
    // makes the window system do so for the whole window.
    EXPECT_TRUE(window->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(form.focusWidget(), edit); // the hint took no focus from it

    // Controls on every side: the hint goes under the window.
    auto* above = new QPushButton(QStringLiteral("Above"), &form);
    // Leaves a gap of 2 pixels on each side of the edit: this button ends at 58 above the edit's
    // 60, the left one at 18 before 20, the right one starts at 222 after 220, and OK now spans
    // the full 320 pixels below.
    above->setGeometry(20, 0, 200, 58);
    auto* left = new QPushButton(QStringLiteral("L"), &form);
    left->setGeometry(0, 60, 18, 24);
    auto* right = new QPushButton(QStringLiteral("Right"), &form);
    right->setGeometry(222, 60, 98, 24);
    ok->setGeometry(0, 86, 320, 24);
    // Children added to a form that is already on the screen stay hidden until they are shown
    // themselves.
    for (QWidget* w : {above, left, right})
        w->show();
    // The same hint is asked again and must look for a place anew, since its earlier one above the
    // edit is now taken.
    hint.ShowMsg(edit, QStringLiteral("Please enter your company name"));
    for (const QWidget* w : {static_cast<QWidget*>(above), static_cast<QWidget*>(left), static_cast<QWidget*>(right),
                             static_cast<QWidget*>(ok), static_cast<QWidget*>(edit)})
        EXPECT_FALSE(hint.hintRect().intersects(onScreen(w))) << w->objectName().toStdString();
    // frameGeometry includes the window's frame, so the hint has to clear the border as well as
    // the contents.
    EXPECT_GT(hint.hintRect().top(), form.frameGeometry().bottom());
}

} // namespace
} // namespace qm
