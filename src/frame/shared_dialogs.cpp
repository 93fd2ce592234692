#include "frame/shared_dialogs.h"

#include "frame/yes_no_dialog.h"
#include "platform/mail_client.h"
#include "platform/service.h"

#include <QGuiApplication>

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
    const bool known = defaultResult == mrYes || defaultResult == mrNo || (withCancel && defaultResult == mrCancel);
    r.defaultResult = known ? defaultResult : int(mrYes);
    // The No button is the one the Escape key presses.
    r.escapeResult = mrNo;
    return r;
}

QString DisplayText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

int RunMessageDialog(const MessageRequest& request)
{
    if (hasService<DialogResponder>())
        return service<DialogResponder>().answer(request);
    TdlgYesNo dialog(request);
    return dialog.exec();
}

int ExecDialog(QDialog& dialog)
{
    if (hasService<DialogResponder>())
        return service<DialogResponder>().answerDialog(dialog);
    return dialog.exec();
}

bool AskYesNo(const QString& caption, const QString& text, int defaultResult)
{
    return RunMessageDialog(YesNoRequest(caption, text, yesText(), noText(), false, defaultResult)) == mrYes;
}

bool AskYesNoCustom(const QString& caption, const QString& text, const QString& firstCaption,
                    const QString& secondCaption, int defaultResult)
{
    return RunMessageDialog(YesNoRequest(caption, text, firstCaption, secondCaption, false, defaultResult)) == mrYes;
}

int AskYesNoCancel(const QString& caption, const QString& text, int defaultResult)
{
    return RunMessageDialog(YesNoRequest(caption, text, yesText(), noText(), true, defaultResult));
}

int AskYesNoCancelCustom(const QString& caption, const QString& text, const QString& firstCaption,
                         const QString& secondCaption, int defaultResult)
{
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
    r.icon = imageIndex >= 0 ? DialogIcon::Image : DialogIcon::None;
    r.imageIndex = imageIndex;
    return RunMessageDialog(r) == mrYes;
}

void ShowFatalError(const QString& text)
{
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
    ShowError(QStringLiteral("Email"), MailFailureText(handOff));
}

bool AskYesNoWarning(const QString& caption, const QString& text, int defaultResult)
{
    MessageRequest r = YesNoRequest(caption, text, yesText(), noText(), false, defaultResult);
    r.icon = DialogIcon::Warning;
    return RunMessageDialog(r) == mrYes;
}

void ShowMessageWithIcon(DialogIcon icon, const QString& caption, const QString& text, const QString& buttonCaption)
{
    RunMessageDialog(singleButton(caption, text, icon, -1, buttonCaption, mrCancel));
}

} // namespace qm
