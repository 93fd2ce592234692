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

class MailClient
{
public:
    virtual ~MailClient() = default;
    // False when the mail program could not be started.
    [[nodiscard]] virtual bool compose(const MailMessage& message) = 0;
};

// The desktop's mail program through xdg-email.
class XdgMailClient final : public MailClient
{
public:
    [[nodiscard]] bool compose(const MailMessage& message) override;

    // The program's arguments. The addresses travel inside one percent-encoded
    // "mailto:" address so that no text of the message can pass for an option.
    static QStringList arguments(const MailMessage& message);
};

} // namespace qm
