/*
 * Hands a message to the desktop's mail program through xdg-email and words the failure when that
 * does not work. compose turns the message into arguments, runs the program and carries its
 * outcome, exit status and error output over into a MailHandOff. MailFailureText and
 * MailFailureDetails then split that one result between them, the first lines of output going to
 * the text and the rest to the details.
 */
#include "platform/mail_client.h"

#include "platform/program_run.h"

#include <QUrl>

namespace qm {

QStringList XdgMailClient::arguments(const MailMessage& message)
{
    QStringList args;
    args << QStringLiteral("--utf8");
    if (!message.subject.isEmpty())
        args << QStringLiteral("--subject") << message.subject;
    if (!message.body.isEmpty())
        args << QStringLiteral("--body") << message.body;
    for (const QString& file : message.attachments)
        args << QStringLiteral("--attach") << file;
    // Commas separate the recipients, so a comma within an address must be encoded (as "%2C")
    // before the join. With no recipients the argument is a bare "mailto:".
    QStringList encoded;
    for (const QString& address : message.to)
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@+"));
    args << QStringLiteral("mailto:") + encoded.join(u',');
    return args;
}

namespace {

// The lines of the hand-off's output shown in the message itself; the rest
// goes behind "Details", so the box stays on a small screen whatever the
// program wrote.
constexpr int kShownOutputLines = 3;

// Empty output gives a list of one empty line, not an empty list; both callers count on lines, so
// they must share this split.
QStringList outputLines(const MailHandOff& handOff)
{
    QString text = handOff.errorText.trimmed();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split(u'\n');
}

} // namespace

QString MailFailureDetails(const MailHandOff& handOff)
{
    const QStringList lines = outputLines(handOff);
    if (lines.size() <= kShownOutputLines)
        return {};
    return lines.mid(kShownOutputLines).join(u'\n');
}

QString MailFailureText(const MailHandOff& handOff)
{
    QString reason;
    switch (handOff.outcome) {
    case MailHandOff::Outcome::Done:
        // The exit statuses xdg-email documents.
        switch (handOff.exitCode) {
        case 2:
            reason = QStringLiteral("A file to attach was not found.");
            break;
        case 3:
            reason = QStringLiteral("No mail program is set up on this desktop.");
            break;
        case 5:
            reason = QStringLiteral("A file to attach could not be read.");
            break;
        default:
            reason = QStringLiteral("The mail program ended with status %1.").arg(handOff.exitCode);
            break;
        }
        break;
    case MailHandOff::Outcome::NotStarted:
        reason = QStringLiteral("xdg-email (from the xdg-utils package) could not be run.");
        break;
    case MailHandOff::Outcome::Crashed:
        reason = QStringLiteral("The mail program stopped unexpectedly.");
        break;
    // No reason is added here, so the text is the opening sentence and whatever the program wrote
    // so far.
    case MailHandOff::Outcome::Running:
        break;
    }
    const QStringList lines = outputLines(handOff);
    // With five lines of output, the first three appear here, followed by the note, and
    // MailFailureDetails returns the last two.
    QString detail = lines.mid(0, kShownOutputLines).join(QStringLiteral("\r")).trimmed();
    if (lines.size() > kShownOutputLines)
        detail += QStringLiteral("\r(The program's further output is under Details.)");
    if (!detail.isEmpty())
        reason += (reason.isEmpty() ? QString() : QStringLiteral("\r")) + detail;
    return QStringLiteral("The desktop's mail program could not be started.")
           + (reason.isEmpty() ? QString() : QStringLiteral("\r\r") + reason);
}

MailHandOff XdgMailClient::compose(const MailMessage& message)
{
    // The wait is limited by waitMs_, and a program still open after it is left alone and reported
    // as Running.
    const ProgramRun run = RunProgram(QStringLiteral("xdg-email"), arguments(message), waitMs_, OnTimeOut::LeaveRunning);
    MailHandOff result;
    result.exitCode = run.exitCode;
    result.errorText = run.errorText;
    switch (run.outcome) {
    case ProgramRun::Outcome::Finished:
        // Done says only that the program ended by itself; whether it succeeded is for exitCode to
        // tell.
        result.outcome = MailHandOff::Outcome::Done;
        break;
    case ProgramRun::Outcome::Running:
        result.outcome = MailHandOff::Outcome::Running;
        break;
    case ProgramRun::Outcome::NotStarted:
        result.outcome = MailHandOff::Outcome::NotStarted;
        break;
    case ProgramRun::Outcome::Crashed:
        result.outcome = MailHandOff::Outcome::Crashed;
        break;
    }
    return result;
}

} // namespace qm
