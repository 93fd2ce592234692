#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// A message handed to the user's mail program, which shows it for review
// before anything is sent.
struct MailMessage
{
    QStringList to;
    QString subject;
    QString body;
    QStringList attachments; // full file names
};

// What became of one hand-off to the mail program.
struct MailHandOff
{
    enum class Outcome {
        Done,       // the hand-off ended with exitCode (0: the message is with the mail program)
        Running,    // still running after the wait: the mail program holds the message
        NotStarted, // the hand-off program could not be run
        Crashed,    // it died without an exit status
    };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = 0;
    QString errorText; // why it could not start or died, or what it wrote on failing

    bool ok() const { return outcome == Outcome::Running || (outcome == Outcome::Done && exitCode == 0); }
};

// What the user is told when a hand-off failed: that the desktop's mail
// program could not be started, and why, in the same words on every path
// that sends mail.
QString MailFailureText(const MailHandOff& handOff);
// The hand-off's output past the first lines shown in the text above, empty
// when the text holds all of it.
QString MailFailureDetails(const MailHandOff& handOff);

class MailClient
{
public:
    virtual ~MailClient() = default;
    [[nodiscard]] virtual MailHandOff compose(const MailMessage& message) = 0;
};

// The desktop's mail program through xdg-email (found on PATH).
//
// The hand-off usually returns at once with its exit status. Some desktops
// start the mail program in its place and return only when it closes; a
// hand-off still running after `waitMs` is therefore taken as made and left
// to run, never killed, as that would close the message the user is writing.
class XdgMailClient final : public MailClient
{
public:
    explicit XdgMailClient(int waitMs = 10000) : waitMs_(waitMs) {}

    [[nodiscard]] MailHandOff compose(const MailMessage& message) override;

    // The program's arguments, one value each. The addresses travel inside
    // one percent-encoded "mailto:" address so that no text of the message
    // can pass for an option.
    static QStringList arguments(const MailMessage& message);

private:
    int waitMs_;
};

} // namespace qm
