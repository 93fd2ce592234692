#pragma once

#include <QList>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

namespace qm {

struct MailHandOff;

// Modal results of the program's dialogs.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

enum class DialogIcon { None, Question, Information, Warning, Error, Image };

// One button of the message dialog: its caption and the result it gives.
struct DialogButton
{
    QString caption;
    int result = mrNone;
    friend bool operator==(const DialogButton&, const DialogButton&) = default;
};

// Everything the message dialog shows: tests read it back to check a question.
struct MessageRequest
{
    QString caption;
    QString text;
    DialogIcon icon = DialogIcon::None;
    int imageIndex = -1;             // picture of the common image list, with DialogIcon::Image
    QList<DialogButton> buttons;     // left to right
    int defaultResult = mrYes;       // the button Enter presses
    int escapeResult = mrNo;         // what Escape (or closing the window) answers
    QString details;                 // long text kept behind a "Details" button; empty for none
};

// The question of the one-line input box.
struct InputRequest
{
    quint8 kind = 0;  // 0 e-mail address, 1 fax number
    QString partyName;
    QString value;    // preset text
};

// Answers every modal question of the program. Without an installed responder
// the real dialogs come up; tests install one so that nothing ever waits for a
// user:
//
//     qm::ScriptedResponder answers;                       // frame/scripted_responder.h
//     qm::ServiceInstall<qm::DialogResponder> use(answers);
//     answers.pushAnswer(qm::mrNo);                       // the next question says No
//     ... code that asks ...
//     EXPECT_EQ(answers.messages.last().caption, "Delete Customer");
//
// Every question goes through the functions below (and every modal dialog
// through ExecDialog), so installing a responder covers them all. The scripted
// responder is strict: a test scripts every question it causes, and uses
// every answer it scripts.
class DialogResponder
{
public:
    virtual ~DialogResponder() = default;
    // The modal result of the message dialog (one of the request's button results).
    virtual int answer(const MessageRequest& request) = 0;
    // The text confirmed with OK, or nullopt for Cancel.
    virtual std::optional<QString> answerInput(const InputRequest& request) = 0;
    // Stands in for dialog.exec(): the responder may fill the dialog's fields
    // and returns the modal result.
    virtual int answerDialog(QDialog& dialog) = 0;
};

// The shown dialog, or the installed responder's answer.
int RunMessageDialog(const MessageRequest& request);
int ExecDialog(QDialog& dialog);

// The title bar shows the window's title followed by the program's name
// ("Print Customer List — Quillmark"); a dialog narrower than that has its
// title cut. This makes the window at least as wide as its whole title, its
// window buttons and the bar's margins. ExecDialog and the message dialog
// call it before they show.
void FitWindowTitle(QWidget& window);
// The title as the title bar shows it, and the width it needs.
QString ShownWindowTitle(const QWidget& window);
int WindowTitleWidth(const QWidget& window);

// Message texts break their lines with "\r" (or "\r\n"), as they are
// written throughout the program; the label shows them as line breaks.
QString DisplayText(const QString& text);

// The program's message functions. A default argument picks the default
// button by its result: 6 Yes, 7 No, 2 Cancel where Cancel is shown; any
// other value leaves the first button the default.
bool AskYesNo(const QString& caption, const QString& text, int defaultResult = mrYes);
bool AskYesNoCustom(const QString& caption, const QString& text, const QString& firstCaption,
                    const QString& secondCaption, int defaultResult = mrYes);
int AskYesNoCancel(const QString& caption, const QString& text, int defaultResult = mrYes);
int AskYesNoCancelCustom(const QString& caption, const QString& text, const QString& firstCaption,
                         const QString& secondCaption, int defaultResult = mrYes);
void ShowInformation(const QString& caption, const QString& text);
bool AskWithImage(const QString& caption, int imageIndex, const QString& text, const QString& firstCaption,
                  const QString& secondCaption, int defaultResult = mrYes);
// Only tells; the caller ends the program afterwards.
void ShowFatalError(const QString& text);
void ShowMessageWithImage(int imageIndex, const QString& caption, const QString& text,
                          const QString& buttonCaption);

// A plain message box with the application's name as caption: errors that
// reached an event handler, and the few plain messages of the screens.
void ShowErrorMessage(const QString& text);
void ShowMessageText(const QString& text);

// Failures and refusals carry the warning or the error sign, never the
// information sign: the user must see at once that something did not happen.
// A refusal (nothing was done, the user can put it right) warns; a failure
// (something went wrong while it was done) is an error. One "OK" button.
void ShowWarning(const QString& caption, const QString& text);
void ShowError(const QString& caption, const QString& text);
// A question about going on with something that may be unwise: the warning
// sign, "&Yes" and "&No".
bool AskYesNoWarning(const QString& caption, const QString& text, int defaultResult = mrYes);
// One button with its own caption, the given sign.
void ShowMessageWithIcon(DialogIcon icon, const QString& caption, const QString& text, const QString& buttonCaption);

// Tells the user that the desktop's mail program could not be started, and
// why: the one message of every path that hands mail over.
void ShowMailFailure(const MailHandOff& handOff);

// The picture of the common image list used by ShowFatalError.
inline constexpr int kFatalErrorImage = 35;

// The requests the functions above build, for tests and for the dialog.
MessageRequest YesNoRequest(const QString& caption, const QString& text, const QString& first,
                            const QString& second, bool withCancel, int defaultResult);

} // namespace qm
