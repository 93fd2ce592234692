#include "platform/mail_client.h"

#include <QProcess>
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

bool XdgMailClient::compose(const MailMessage& message)
{
    return QProcess::startDetached(QStringLiteral("xdg-email"), arguments(message));
}

} // namespace qm
