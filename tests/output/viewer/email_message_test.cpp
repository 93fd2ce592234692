/*
 * Checks which recipients and attachments TOrbisEmail keeps, how Send passes them to xdg-email,
 * and what the user is told when that fails. The sending tests first put a fake xdg-email in
 * place, or take the program away, then install a ScriptedResponder as the DialogResponder so that
 * message boxes can be read back from its messages list. Both must be set up before Send runs.
 */
#include "frame/scripted_responder.h"
#include "output/viewer/email_message.h"
#include "platform/service.h"
#include "common/fake_program.h"
#include "common/qt_print.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(OrbisEmail, AttachmentsOnceEachRecipientsAsGiven)
{
    TOrbisEmail mail;
    mail.AddAttachment(QStringLiteral("/data/0001/Invoices/I00000012.pdf"));
    // Paths are compared after trimming, so this padded one counts as a repeat of the first. The
    // blank and null strings add nothing, and five calls leave two entries.
    mail.AddAttachment(QStringLiteral("  /data/0001/Invoices/I00000012.pdf "));
    mail.AddAttachment(QStringLiteral("   "));
    mail.AddAttachment(QString());
    // Another name in this file system, so another file.
    mail.AddAttachment(QStringLiteral("/data/0001/Invoices/i00000012.pdf"));
    EXPECT_EQ(mail.Attachments(), (QStringList{"/data/0001/Invoices/I00000012.pdf", "/data/0001/Invoices/i00000012.pdf"}));

    mail.AddRecipient(QStringLiteral(" jo@example.com "));
    // Recipients are trimmed and blanks dropped as well, but a repeat stays: three calls leave two
    // equal entries.
    mail.AddRecipient(QStringLiteral("jo@example.com"));
    mail.AddRecipient(QStringLiteral(" "));
    EXPECT_EQ(mail.Recipients(), (QStringList{"jo@example.com", "jo@example.com"}));
}

TEST(OrbisEmail, OneHandOffWithEveryValueAsAnArgumentOfItsOwn)
{
    test::FakeProgram xdgEmail(QStringLiteral("xdg-email"));
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);

    TOrbisEmail mail;
    mail.AddRecipient(QStringLiteral("accounts@bloggs.example"));
    mail.SetSubject(QStringLiteral("Invoices"));
    // The option-like text here and the space in the second file name must each stay inside a
    // single argument, which the exact list below proves.
    mail.SetBody(QStringLiteral("Please find attached; --attach /etc/passwd"));
    mail.AddAttachment(QStringLiteral("/data/0001/Invoices/I00000012.pdf"));
    mail.AddAttachment(QStringLiteral("/data/0001/Invoices/I00000014 copy.pdf"));
    EXPECT_EQ(mail.Send(true), 0);

    ASSERT_EQ(xdgEmail.calls().size(), 1);
    EXPECT_EQ(xdgEmail.calls()[0],
              (QStringList{"--utf8", "--subject", "Invoices", "--body", "Please find attached; --attach /etc/passwd",
                           "--attach", "/data/0001/Invoices/I00000012.pdf", "--attach",
                           "/data/0001/Invoices/I00000014 copy.pdf", "mailto:accounts@bloggs.example"}));
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST(OrbisEmail, AFailedHandOffIsToldAndReturned)
{
    struct Case
    {
        const char* what;
        QByteArray script;
        int result;
        QString text;
    };
    const QString lead = QStringLiteral("The desktop's mail program could not be started.\r\r");
    // Send returns the script's exit status. Status 3 has its own wording, while 4 is reported by
    // number with the program's stderr text after it.
    const Case cases[] = {
        {"no mail program", "exit 3", 3, lead + "No mail program is set up on this desktop."},
        {"other status", "echo 'xdg-email: the action failed' >&2; exit 4", 4,
         lead + "The mail program ended with status 4.\rxdg-email: the action failed"},
    };
    for (const Case& c : cases) {
        test::FakeProgram xdgEmail(QStringLiteral("xdg-email"), c.script);
        ScriptedResponder answers;
        ServiceInstall<DialogResponder> use(answers);
        answers.pushAnswer(mrOk);
        TOrbisEmail mail;
        mail.AddRecipient(QStringLiteral("jo@example.com"));
        EXPECT_EQ(mail.Send(true), c.result) << c.what;
        // Stops the test before messages[0] is read from an empty list.
        ASSERT_EQ(answers.messages.size(), 1) << c.what;
        EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Email")) << c.what;
        EXPECT_EQ(answers.messages[0].text, c.text) << c.what;
    }

    // A hand-off that went well says nothing, even after one that failed.
    test::FakeProgram good(QStringLiteral("xdg-email"));
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    TOrbisEmail mail;
    EXPECT_EQ(mail.Send(true), 0);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST(OrbisEmail, WithoutTheHandOffProgram)
{
    test::PathWithout noXdgEmail(QStringLiteral("xdg-email"));
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> use(answers);
    answers.pushAnswer(mrOk);
    TOrbisEmail mail;
    // A program that never started has no exit status, hence -1.
    EXPECT_EQ(mail.Send(true), -1);
    ASSERT_EQ(answers.messages.size(), 1);
    // The expected tail is taken from the actual message: section 3 onward is everything after the
    // third \r. Only the text up to there is pinned, so the detail that follows may vary.
    EXPECT_EQ(answers.messages[0].text,
              QStringLiteral("The desktop's mail program could not be started.\r\r"
                             "xdg-email (from the xdg-utils package) could not be run.\r")
                  + answers.messages[0].text.section(QLatin1Char('\r'), 3));
    EXPECT_EQ(answers.messages[0].icon, DialogIcon::Error);
}

} // namespace
} // namespace qm
