/*
 * Each answer method records the request, then takes the oldest entry from the queue of its own
 * kind; order between the kinds is not checked. With an empty queue it calls fail and, if that
 * returns, gives a fallback result.
 */
#include "frame/scripted_responder.h"

#include <QDialog>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qm {

namespace {

ScriptedResponder::FailureReporter& reporter()
{
    // Made on first use and shared by all responders, so it can be set before one exists.
    static ScriptedResponder::FailureReporter instance;
    return instance;
}

void fail(const QString& failure)
{
    if (reporter()) {
        reporter()(failure);
        return;
    }
    std::fprintf(stderr, "ScriptedResponder: %s\n", failure.toLocal8Bit().constData());
    std::abort();
}

QString describe(const MessageRequest& request)
{
    return QStringLiteral("\"%1\": \"%2\"").arg(request.caption, request.text);
}

} // namespace

ScriptedResponder::FailureReporter ScriptedResponder::SetFailureReporter(FailureReporter failureReporter)
{
    // Pass the returned reporter back in to restore it.
    return std::exchange(reporter(), std::move(failureReporter));
}

ScriptedResponder::~ScriptedResponder()
{
    if (!answers_.isEmpty() || !inputAnswers_.isEmpty() || !dialogHandlers_.isEmpty())
        fail(QStringLiteral("scripted answers were never asked for: %1 message answer(s), %2 input(s), "
                            "%3 dialog(s)")
                 .arg(answers_.size())
                 .arg(inputAnswers_.size())
                 .arg(dialogHandlers_.size()));
}

int ScriptedResponder::answer(const MessageRequest& request)
{
    messages.append(request);
    if (answers_.isEmpty()) {
        fail(QStringLiteral("unscripted question ") + describe(request));
        return request.defaultResult;
    }
    return answers_.takeFirst();
}

std::optional<QString> ScriptedResponder::answerInput(const InputRequest& request)
{
    inputs.append(request);
    if (inputAnswers_.isEmpty()) {
        fail(QStringLiteral("unscripted input box for \"%1\"").arg(request.partyName));
        return std::nullopt;
    }
    return inputAnswers_.takeFirst();
}

int ScriptedResponder::answerDialog(QDialog& dialog)
{
    // The name includes the namespace, as in "qm::TdlgYesNo".
    const QString name = QString::fromLatin1(dialog.metaObject()->className());
    dialogs.append(name);
    if (dialogHandlers_.isEmpty()) {
        fail(QStringLiteral("unscripted dialog %1 \"%2\"").arg(name, dialog.windowTitle()));
        return mrCancel;
    }
    // The handler leaves the queue before it runs, so a dialog opened inside it gets the next one.
    const int result = dialogHandlers_.takeFirst()(dialog);
    // exec() does not run here, so the result is stored for callers that read dialog.result(); the
    // handler's return value overrides what a clicked button set.
    dialog.setResult(result);
    return result;
}

} // namespace qm
