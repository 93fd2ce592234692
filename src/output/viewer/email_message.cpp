/*
 * Gathers one message field by field and, in Send, copies it into a MailMessage for whichever mail
 * client applies, turning the hand-off into a plain exit status.
 */
#include "output/viewer/email_message.h"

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

int TOrbisEmail::Send(bool review)
{
    Q_UNUSED(review);
    MailMessage message;
    message.to = recipients_;
    message.subject = subject_;
    message.body = body_;
    message.attachments = attachments_;

    // Declared outside the choice below because client may refer to it until Send returns. A
    // client given to the constructor comes first, then the installed service.
    XdgMailClient desktop;
    MailClient& client = client_ ? *client_ : hasService<MailClient>() ? service<MailClient>() : desktop;
    const MailHandOff handOff = client.compose(message);
    if (handOff.ok())
        return 0;

    ShowMailFailure(handOff);
    // Done with exit code 3 gives 3; another outcome gives -1.
    return handOff.outcome == MailHandOff::Outcome::Done ? handOff.exitCode : -1;
}

} // namespace qm
