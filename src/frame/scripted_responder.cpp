#include "frame/scripted_responder.h"

#include <QDialog>

namespace qm {

int ScriptedResponder::answer(const MessageRequest& request)
{
    messages.append(request);
    return answers_.isEmpty() ? request.defaultResult : answers_.takeFirst();
}

std::optional<QString> ScriptedResponder::answerInput(const InputRequest& request)
{
    inputs.append(request);
    return inputAnswers_.isEmpty() ? std::nullopt : inputAnswers_.takeFirst();
}

int ScriptedResponder::answerDialog(QDialog& dialog)
{
    dialogs.append(QString::fromLatin1(dialog.metaObject()->className()));
    if (dialogHandlers_.isEmpty())
        return mrCancel;
    const int result = dialogHandlers_.takeFirst()(dialog);
    dialog.setResult(result);
    return result;
}

} // namespace qm
