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
