#pragma once

#include "frame/shared_dialogs.h"

#include <QList>

#include <functional>
#include <optional>

namespace qm {

// A DialogResponder for tests: records every question and answers from a
// script. A message with no scripted answer left gets its default button
// (what Enter would press); an input box with none left is cancelled; a
// dialog with no handler left is cancelled (mrCancel). Install it with
// ServiceInstall<DialogResponder> (see shared_dialogs.h).
class ScriptedResponder : public DialogResponder
{
public:
    // Records of what was asked, in order.
    QList<MessageRequest> messages;
    QList<InputRequest> inputs;
    QList<QString> dialogs; // class names of the dialogs that were run

    void pushAnswer(int result) { answers_.append(result); }
    void pushInput(std::optional<QString> text) { inputAnswers_.append(std::move(text)); }
    // The handler may fill the dialog's fields (or click its buttons) and
    // returns the modal result.
    void pushDialog(std::function<int(QDialog&)> handler) { dialogHandlers_.append(std::move(handler)); }

    int answer(const MessageRequest& request) override;
    std::optional<QString> answerInput(const InputRequest& request) override;
    int answerDialog(QDialog& dialog) override;

    int pendingAnswers() const { return int(answers_.size() + inputAnswers_.size() + dialogHandlers_.size()); }

private:
    QList<int> answers_;
    QList<std::optional<QString>> inputAnswers_;
    QList<std::function<int(QDialog&)>> dialogHandlers_;
};

} // namespace qm
