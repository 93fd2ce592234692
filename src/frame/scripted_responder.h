#pragma once

#include "frame/shared_dialogs.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

// A DialogResponder for tests: records every question and answers from a
// script. Install it with ServiceInstall<DialogResponder> (see
// shared_dialogs.h).
//
// The script is strict, so that a question that comes or goes unnoticed
// fails the test:
//  - a message, input box or dialog with no scripted answer left is reported
//    as a failure; it then gets its default button (what Enter would press),
//    Cancel, or mrCancel, so the code under test goes on;
//  - answers still unused when the responder is destroyed (at the end of the
//    test) are reported as a failure too: the question the test expected did
//    not come.
// The test programs route these reports to the running test
// (SetFailureReporter in their main); without a reporter they abort.
class ScriptedResponder : public DialogResponder
{
public:
    ScriptedResponder() = default;
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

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

    // Where unscripted questions and unused answers are reported; gives back
    // the reporter it replaces.
    using FailureReporter = std::function<void(const QString& failure)>;
    static FailureReporter SetFailureReporter(FailureReporter reporter);

private:
    QList<int> answers_;
    QList<std::optional<QString>> inputAnswers_;
    QList<std::function<int(QDialog&)>> dialogHandlers_;
};

} // namespace qm
