#pragma once

#include <QString>
#include <QStringList>

namespace qm {

class MailClient;

// One message handed to the user's mail program: the program never talks to
// a mail server itself. Fill it, Send once, drop it.
//
//     TOrbisEmail mail;
//     mail.AddRecipient(customer.Email_Address);
//     mail.SetSubject(QStringLiteral("Invoices"));
//     mail.AddAttachment(pdf);
//     if (mail.Send(true) == 0) ... // the message is with the mail program
class TOrbisEmail
{
public:
    // client: what hands the message over; null: the installed MailClient
    // service, or the desktop's mail program through xdg-email.
    explicit TOrbisEmail(MailClient* client = nullptr);

    void SetSubject(const QString& text) { subject_ = text; }
    void SetBody(const QString& text) { body_ = text; }
    // Trimmed; an empty path and a path already listed are left out.
    void AddAttachment(const QString& path);
    // Trimmed; an empty address is left out, a repeated one is not.
    void AddRecipient(const QString& address);

    const QString& Subject() const { return subject_; }
    const QString& Body() const { return body_; }
    const QStringList& Attachments() const { return attachments_; }
    const QStringList& Recipients() const { return recipients_; }

    // Hands the message to the mail program, which shows it to the user to
    // send or discard; the desktop's mail programs always do, so review only
    // says what the caller wants. 0 when the mail program has the message;
    // otherwise the hand-off's own exit status (-1 when it could not be run
    // or died), after the user was told why (ShowMailFailure).
    [[nodiscard]] int Send(bool review);

private:
    MailClient* client_;
    QString subject_;
    QString body_;
    QStringList attachments_;
    QStringList recipients_;
};

} // namespace qm
