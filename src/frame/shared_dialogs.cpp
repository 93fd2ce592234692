/*
 * Turns the program's questions and notices into MessageRequests and runs them. The Ask functions
 * build theirs with YesNoRequest, the Show functions with singleButton, and both pass them to
 * RunMessageDialog, which hands them to an installed DialogResponder or else opens a TdlgYesNo.
 * ExecDialog makes the same choice for a dialog the caller has built. Before a real dialog opens,
 * FitWindowTitle widens it so that its title can be read in full.
 */
#include "frame/shared_dialogs.h"

#include "frame/yes_no_dialog.h"
#include "platform/mail_client.h"
#include "platform/service.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QSpacerItem>
#include <QVariant>


namespace qm {

namespace {

QString yesText() { return QStringLiteral("&Yes"); }
QString noText() { return QStringLiteral("&No"); }
QString cancelText() { return QStringLiteral("Cancel"); }

// A dialog of one button: Enter and Escape both press it.
MessageRequest singleButton(const QString& caption, const QString& text, DialogIcon icon, int imageIndex,
                            const QString& button, int result)
{
    MessageRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.imageIndex = imageIndex;
    r.buttons = {{button, result}};
    r.defaultResult = result;
    r.escapeResult = result;
    return r;
}

QString applicationCaption()
{
    return QGuiApplication::applicationDisplayName();
}

} // namespace

MessageRequest YesNoRequest(const QString& caption, const QString& text, const QString& first,
                            const QString& second, bool withCancel, int defaultResult)
{
    MessageRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = DialogIcon::Question;
    r.buttons = {{first, mrYes}, {second, mrNo}};
    if (withCancel)
        r.buttons.append({cancelText(), mrCancel});
    // A default must name a button that is there: mrCancel without a Cancel button falls back to
    // mrYes, as does any unknown value.
    const bool known = defaultResult == mrYes || defaultResult == mrNo || (withCancel && defaultResult == mrCancel);
    r.defaultResult = known ? defaultResult : int(mrYes);
    // The No button is the one the Escape key presses.
    r.escapeResult = mrNo;
    return r;
}

QString DisplayText(const QString& text)
{
    QString shown = text;
    // The pairs go first; otherwise each "\r\n" would become two line breaks. "a\r\nb\rc" gives
    // "a\nb\nc".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString ShownWindowTitle(const QWidget& window)
{
    const QString title = window.windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (program.isEmpty() || title.isEmpty() || title == program)
        return title.isEmpty() ? program : title;
    return title + QStringLiteral(" \u2014 ") + program;
}

int WindowTitleWidth(const QWidget& window)
{
    // Title bars draw in a bold face, often a little larger than the
    // program's own; the close button (and on some desktops two more) and
    // the bar's margins come beside the text.
    QFont font = QApplication::font();
    font.setBold(true);
    // A font is sized in points or in pixels, and the unused measure is -1, so both cases are
    // handled: 10 points become 11, 15 pixels become 16 in whole numbers.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.1);
    else if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 11 / 10);
    const int text = QFontMetrics(font).horizontalAdvance(ShownWindowTitle(window));
    // Comes to 136 pixels, so a text of 300 asks for a window 436 wide.
    constexpr int kButtonsAndMargins = 3 * 32 + 40;
    return text + kButtonsAndMargins;
}

void FitWindowTitle(QWidget& window)
{
    const int wanted = WindowTitleWidth(window);
    const char* fitted = "qmTitleFitted";
    // The width last fitted is kept on the window itself, so running a dialog again with the same
    // title adds no second strut. A missing property reads as 0, which no wanted width equals.
    if (window.property(fitted).toInt() == wanted)
        return;
    window.setProperty(fitted, wanted);
    QLayout* layout = window.layout();
    if (layout && layout->sizeConstraint() == QLayout::SetFixedSize) {
        // A layout of fixed size sets the window's size from its own size
        // hint, whatever the window's minimum: a strut in the layout widens it.
        if (layout->totalSizeHint().width() < wanted) {
            // The margins come on top of the strut: with 9 on either side and 436 wanted, the
            // strut is 418 wide. The layout takes ownership of it.
            const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
            layout->addItem(new QSpacerItem(wanted - margins, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
            layout->activate();
        }
        return;
    }
    // The maximum is raised before the minimum, so a window of fixed width can grow as well. The
    // width is not reduced for a short title, and the height stays.
    if (window.maximumWidth() < wanted)
        window.setMaximumWidth(wanted);
    if (window.minimumWidth() < wanted)
        window.setMinimumWidth(wanted);
    if (window.width() < window.minimumWidth())
        window.resize(window.minimumWidth(), window.height());
}

int RunMessageDialog(const MessageRequest& request)
{
    // Checked first, so with a responder installed no message window is built. Notices pass
    // through here too: under ScriptedResponder each Show call uses up one scripted message
    // answer, though its result is dropped.
    if (hasService<DialogResponder>())
        return service<DialogResponder>().answer(request);
    TdlgYesNo dialog(request);
    FitWindowTitle(dialog);
    return dialog.exec();
}

int ExecDialog(QDialog& dialog)
{
    // The responder gets the caller's live dialog and can fill its fields; what it returns takes
    // the place of exec()'s result.
    if (hasService<DialogResponder>())
        return service<DialogResponder>().answerDialog(dialog);
    FitWindowTitle(dialog);
    return dialog.exec();
}

bool AskYesNo(const QString& caption, const QString& text, int defaultResult)
{
    // Anything other than mrYes counts as no, Escape included.
    return RunMessageDialog(YesNoRequest(caption, text, yesText(), noText(), false, defaultResult)) == mrYes;
}

bool AskYesNoCustom(const QString& caption, const QString& text, const QString& firstCaption,
                    const QString& secondCaption, int defaultResult)
{
    return RunMessageDialog(YesNoRequest(caption, text, firstCaption, secondCaption, false, defaultResult)) == mrYes;
}

int AskYesNoCancel(const QString& caption, const QString& text, int defaultResult)
{
    // Callers must tell three results apart. Escape gives mrNo here as well, not mrCancel.
    return RunMessageDialog(YesNoRequest(caption, text, yesText(), noText(), true, defaultResult));
}

int AskYesNoCancelCustom(const QString& caption, const QString& text, const QString& firstCaption,
                         const QString& secondCaption, int defaultResult)
{
    // The captions change the buttons' wording alone; the first still gives mrYes and the second
    // mrNo.
    return RunMessageDialog(YesNoRequest(caption, text, firstCaption, secondCaption, true, defaultResult));
}

void ShowInformation(const QString& caption, const QString& text)
{
    RunMessageDialog(singleButton(caption, text, DialogIcon::Information, -1, QStringLiteral("OK"), mrYes));
}

bool AskWithImage(const QString& caption, int imageIndex, const QString& text, const QString& firstCaption,
                  const QString& secondCaption, int defaultResult)
{
    MessageRequest r = YesNoRequest(caption, text, firstCaption, secondCaption, false, defaultResult);
    // 0 is a valid image; a negative index means no picture.
    r.icon = imageIndex >= 0 ? DialogIcon::Image : DialogIcon::None;
    r.imageIndex = imageIndex;
    return RunMessageDialog(r) == mrYes;
}

void ShowFatalError(const QString& text)
{
    // This shows the message and returns like the other notices; closing the program is left to
    // the caller.
    RunMessageDialog(singleButton(QStringLiteral("Fatal Error"), text, DialogIcon::Image, kFatalErrorImage,
                                  QStringLiteral("Close Down"), mrCancel));
}

void ShowMessageWithImage(int imageIndex, const QString& caption, const QString& text, const QString& buttonCaption)
{
    RunMessageDialog(singleButton(caption, text, imageIndex >= 0 ? DialogIcon::Image : DialogIcon::None, imageIndex,
                                  buttonCaption, mrCancel));
}

void ShowErrorMessage(const QString& text)
{
    RunMessageDialog(singleButton(applicationCaption(), text, DialogIcon::Error, -1, QStringLiteral("OK"), mrOk));
}

void ShowMessageText(const QString& text)
{
    RunMessageDialog(singleButton(applicationCaption(), text, DialogIcon::None, -1, QStringLiteral("OK"), mrOk));
}

void ShowWarning(const QString& caption, const QString& text)
{
    // An empty caption is replaced by the program's display name, so the box has a title whenever
    // the program has a name.
    RunMessageDialog(singleButton(caption.isEmpty() ? applicationCaption() : caption, text, DialogIcon::Warning, -1,
                                  QStringLiteral("OK"), mrOk));
}

void ShowError(const QString& caption, const QString& text)
{
    RunMessageDialog(singleButton(caption.isEmpty() ? applicationCaption() : caption, text, DialogIcon::Error, -1,
                                  QStringLiteral("OK"), mrOk));
}

void ShowMailFailure(const MailHandOff& handOff)
{
    MessageRequest r = singleButton(QStringLiteral("Email"), MailFailureText(handOff), DialogIcon::Error, -1,
                                    QStringLiteral("OK"), mrOk);
    // The details are kept apart from the message text, in a field the other requests built here
    // leave at its default.
    r.details = MailFailureDetails(handOff);
    RunMessageDialog(r);
}

bool AskYesNoWarning(const QString& caption, const QString& text, int defaultResult)
{
    MessageRequest r = YesNoRequest(caption, text, yesText(), noText(), false, defaultResult);
    r.icon = DialogIcon::Warning;
    return RunMessageDialog(r) == mrYes;
}

void ShowMessageWithIcon(DialogIcon icon, const QString& caption, const QString& text, const QString& buttonCaption)
{
    // The image index is fixed at -1, so a notice with a picture of its own goes through
    // ShowMessageWithImage instead.
    RunMessageDialog(singleButton(caption, text, icon, -1, buttonCaption, mrCancel));
}

} // namespace qm
