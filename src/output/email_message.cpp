/*
 * Gathers recipients, attachments, subject and body, hands them to a mail client as one message
 * and tells the user when that fails. Addresses and paths are trimmed as they are added, and empty
 * ones are dropped.
 */
#include "output/email_message.h"

#include "frame/shared_dialogs.h"
#include "platform/mail_client.h"
#include "platform/service.h"

namespace qm {

TOrbisEmail::TOrbisEmail(MailClient* client) : client_(client) {}

void TOrbisEmail::AddAttachment(const QString& path)
{
    const QString file = path.trimmed();
    // File names differ by case here, so only the same name is the same file.
    if (file.isEmpty() || attachments_.contains(file))
        return;
    attachments_ << file;
}

void TOrbisEmail::AddRecipient(const QString& address)
{
    const QString to = address.trimmed();
    if (!to.isEmpty())
        recipients_ << to;
}

QString MailErrorText(const QString& reason)
{
    return QStringLiteral("Error accessing Microsoft Outlook: ") + reason;
}

QString MailSecurityHintText()
{
    return QStringLiteral("Outlook cannot be accessed.\r\rIf Outlook asked the security question \"Do you want to "
                          "allow access\" then you should select \"Yes\".");
}

// Returns 0 when the hand-off went well, the client's exit code when the outcome is Done but not
// ok, and -1 for other failures.
int TOrbisEmail::Send(bool review)
{
    Q_UNUSED(review);
    MailMessage message;
    message.to = recipients_;
    message.subject = subject_;
    message.body = body_;
    message.attachments = attachments_;

    // The client given to the constructor comes first, then an installed service, then this
    // desktop one. It is declared out here so that the reference stays valid during compose.
    XdgMailClient desktop;
    MailClient& client = client_ ? *client_ : hasService<MailClient>() ? service<MailClient>() : desktop;
    const MailHandOff handOff = client.compose(message);
    if (handOff.ok())
        return 0;

    const QString caption = QStringLiteral("Information");
    // Tested before the outcome, so this error text brings up the hint whatever the exit code.
    if (handOff.errorText.toLower().contains(QLatin1String("feature not supported"))) {
        ShowInformation(caption, MailSecurityHintText());
    } else if (handOff.outcome == MailHandOff::Outcome::Done) {
        ShowInformation(caption, MailErrorText(QString::number(handOff.exitCode)));
    } else {
        ShowInformation(caption, MailErrorText(handOff.errorText));
    }
    return handOff.outcome == MailHandOff::Outcome::Done ? handOff.exitCode : -1;
}

} // namespace qm
