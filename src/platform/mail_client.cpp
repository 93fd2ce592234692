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
    QStringList encoded;
    for (const QString& address : message.to)
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@+"));
    args << QStringLiteral("mailto:") + encoded.join(u',');
    return args;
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
    case MailHandOff::Outcome::Running:
        break;
    }
    const QString detail = handOff.errorText.trimmed();
    if (!detail.isEmpty())
        reason += (reason.isEmpty() ? QString() : QStringLiteral("\r")) + detail;
    return QStringLiteral("The desktop's mail program could not be started.")
           + (reason.isEmpty() ? QString() : QStringLiteral("\r\r") + reason);
}

MailHandOff XdgMailClient::compose(const MailMessage& message)
{
    const ProgramRun run = RunProgram(QStringLiteral("xdg-email"), arguments(message), waitMs_, OnTimeOut::LeaveRunning);
    MailHandOff result;
    result.exitCode = run.exitCode;
    result.errorText = run.errorText;
    switch (run.outcome) {
    case ProgramRun::Outcome::Finished:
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
