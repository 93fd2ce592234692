/*
 * Sends sample fax jobs and mail messages and checks both what was handed over and the result that
 * comes back. Small shell scripts take the place of sendfax and xdg-email: they record their calls
 * and answer with a chosen text and exit status, and must exist before the code under test looks
 * the program up. The outbox route writes to a temporary folder instead, with a fixed clock
 * installed where the file names depend on the time. The last test runs the program runner by
 * itself.
 */
#include "platform/clock.h"
#include "platform/fax_transport.h"
#include "platform/ini_file.h"
#include "platform/mail_client.h"
#include "platform/program_run.h"
#include "platform/service.h"
#include "common/fake_program.h"
#include "common/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Gives no bytes when the file cannot be opened, so a missing file and an empty one look alike to
// the caller.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and ends just this helper; the calling test goes on after a
// failure.
void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The number and the name hold spaces, which shows in the tests whether a value is split on its
// way.
FaxJob sampleJob(const QString& pdf)
{
    FaxJob job;
    job.pdfFile = pdf;
    job.pageCount = 2;
    job.documentName = QStringLiteral("Invoice 12");
    job.faxNumber = QStringLiteral("02 5550 0100");
    job.recipientName = QStringLiteral("Jo Bloggs");
    return job;
}

// Name and number join as name@number in one argument. An @ in the name would be a second
// separator, so then the number goes alone. The note with its ; and ~ stays one argument as well,
// with nothing quoted or escaped.
TEST(SendfaxTransport, EveryValueIsAnArgumentOfItsOwn)
{
    struct Case
    {
        const char* what;
        FaxJob::Cover cover;
        const char* name;
        QStringList expected;
    };
    const QString pdf = QStringLiteral("/data/0001/Invoices/I00000012.pdf");
    const Case cases[] = {
        {"no cover page", FaxJob::Cover::None, "Jo Bloggs",
         {"-n", "-d", "Jo Bloggs@02 5550 0100", pdf}},
        {"local cover page", FaxJob::Cover::Local, "Jo Bloggs",
         {"-C", "/covers/plain.ps", "-r", "Your order", "-c", "Call me; rm -rf ~", "-x", "Bloggs & Co", "-d",
          "Jo Bloggs@02 5550 0100", pdf}},
        {"server cover page", FaxJob::Cover::Server, "",
         {"-r", "Your order", "-c", "Call me; rm -rf ~", "-x", "Bloggs & Co", "-d", "02 5550 0100", pdf}},
        {"a name with an at sign stays off", FaxJob::Cover::None, "jo@bloggs", {"-n", "-d", "02 5550 0100", pdf}},
    };
    for (const Case& c : cases) {
        FaxJob job = sampleJob(pdf);
        job.cover = c.cover;
        job.recipientName = QString::fromLatin1(c.name);
        // The cover values are set in every case, so the first one also proves that None leaves
        // them out, and the last but one that Server drops just the page file.
        job.coverPageFile = QStringLiteral("/covers/plain.ps");
        job.subject = QStringLiteral("Your order");
        job.note = QStringLiteral("Call me; rm -rf ~");
        job.coverFields = {{QStringLiteral("RecCompany"), QStringLiteral("Bloggs & Co")}};
        EXPECT_EQ(SendfaxTransport::Arguments(job), c.expected) << c.what;
    }
}

TEST(SendfaxTransport, SendsThroughTheProgramAndReportsItsAnswer)
{
    // The script matches the arguments joined as one string: 5550 in the number gives success, 666
    // a message on stderr, and anything else a silent exit 3.
    test::FakeProgram sendfax(QStringLiteral("sendfax"),
                              "case \"$*\" in\n"
                              "  *5550*) echo 'request id is 17 (group id 17) for host localhost (1 file)';;\n"
                              "  *666*) echo 'sendfax: Unable to connect to server' >&2; exit 1;;\n"
                              "  *) exit 3;;\n"
                              "esac\n");
    const QString program = SendfaxTransport::Find();
    // Makes sure the script is called and not a sendfax installed on the machine.
    ASSERT_TRUE(program.startsWith(sendfax.folder())) << program;
    SendfaxTransport transport(program);

    FaxJob job = sampleJob(QStringLiteral("/tmp/a.pdf"));
    FaxSendResult r = transport.Send(job);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.reference, QStringLiteral("request id is 17 (group id 17) for host localhost (1 file)"));

    job.faxNumber = QStringLiteral("666");
    r = transport.Send(job);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorText, QStringLiteral("sendfax: Unable to connect to server"));

    job.faxNumber = QStringLiteral("1");
    r = transport.Send(job);
    EXPECT_FALSE(r.ok);
    // With nothing on stderr the text is made from the program's name and its status.
    EXPECT_EQ(r.errorText, QStringLiteral("\"sendfax\" failed with exit status 3."));
    EXPECT_EQ(sendfax.calls().size(), 3);
}

TEST(FaxTransport, SendfaxWhenInstalledElseTheOutbox)
{
    {
        test::FakeProgram sendfax(QStringLiteral("sendfax"));
        // The folder callback gives no path, yet a transport is chosen; a missing folder shows up
        // at Send.
        EXPECT_EQ(MakeFaxTransport([] { return QString(); })->Name(), QStringLiteral("sendfax"));
    }
    test::PathWithout noSendfax(QStringLiteral("sendfax"));
    EXPECT_EQ(MakeFaxTransport([] { return QString(); })->Name(), QStringLiteral("Outbox"));

    // This follows the installed service, not whether sendfax can be found.
    EXPECT_FALSE(IsFaxAvailable());
    OutboxFaxTransport outbox([] { return QString(); });
    ServiceInstall<FaxTransport> use(outbox);
    EXPECT_TRUE(IsFaxAvailable());
}

TEST(OutboxFaxTransport, EachFaxIsAPdfAndAJobFileUnderANameOfItsOwn)
{
    QTemporaryDir dir;
    const QString outbox = dir.filePath(QStringLiteral("Outbox/"));
    QDir().mkpath(outbox);
    const QString source = dir.filePath(QStringLiteral("I00000012.pdf"));
    putFile(source, "%PDF-1.4 pretend pages");
    FixedClock clock(QDateTime(QDate(2024, 1, 31), QTime(14, 25, 0)));
    ServiceInstall<Clock> useClock(clock);

    OutboxFaxTransport transport([outbox] { return outbox; });
    FaxJob job = sampleJob(source);
    job.cover = FaxJob::Cover::Server;
    job.subject = QStringLiteral("Your order");
    job.note = QStringLiteral("Two pages follow");
    job.coverFields = {{QStringLiteral("RecCompany"), QStringLiteral("Bloggs & Co")}};
    const FaxSendResult first = transport.Send(job);
    ASSERT_TRUE(first.ok) << first.errorText;
    // The clock stands still at 14:25:00, so the second fax meets the first one's name and both
    // its files get _1.
    const FaxSendResult second = transport.Send(job);
    ASSERT_TRUE(second.ok) << second.errorText;

    EXPECT_EQ(QDir(outbox).entryList(QDir::Files),
              (QStringList{"Fax_20240131_142500.job", "Fax_20240131_142500.pdf", "Fax_20240131_142500_1.job",
                           "Fax_20240131_142500_1.pdf"}));
    EXPECT_EQ(first.reference, outbox + QStringLiteral("Fax_20240131_142500.job"));
    EXPECT_EQ(fileBytes(outbox + QStringLiteral("Fax_20240131_142500_1.pdf")), QByteArray("%PDF-1.4 pretend pages"));

    IniFile ini(first.reference);
    EXPECT_EQ(ini.readString("Fax", "File"), QStringLiteral("Fax_20240131_142500.pdf"));
    EXPECT_EQ(ini.readString("Fax", "Number"), QStringLiteral("02 5550 0100"));
    EXPECT_EQ(ini.readString("Fax", "Recipient"), QStringLiteral("Jo Bloggs"));
    EXPECT_EQ(ini.readInteger("Fax", "Pages", 0), 2);
    EXPECT_EQ(ini.readString("Cover Page", "Type"), QStringLiteral("Server"));
    EXPECT_EQ(ini.readString("Cover Page", "Subject"), QStringLiteral("Your order"));
    // Cover fields become keys of this section, beside Type and Subject.
    EXPECT_EQ(ini.readString("Cover Page", "RecCompany"), QStringLiteral("Bloggs & Co"));
}

TEST(OutboxFaxTransport, FailuresLeaveNothingBehind)
{
    QTemporaryDir dir;
    const QString outbox = dir.filePath(QStringLiteral("Outbox/"));
    QDir().mkpath(outbox);
    OutboxFaxTransport transport([outbox] { return outbox; });
    // First a folder without a PDF, then a PDF without a folder. The listing at the end proves
    // that no job file stays for the missing PDF.
    const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
    FaxSendResult r = transport.Send(sampleJob(missing));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorText, QStringLiteral("Error loading ") + missing);

    const QString source = dir.filePath(QStringLiteral("a.pdf"));
    putFile(source, "%PDF");
    OutboxFaxTransport noCompany([] { return QString(); });
    r = noCompany.Send(sampleJob(source));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorText, QStringLiteral("No company is open."));
    EXPECT_TRUE(QDir(outbox).entryList(QDir::Files).isEmpty());
}

TEST(XdgMailClient, TheResultIsTheHandOffsOwnExitStatus)
{
    test::FakeProgram xdgEmail(QStringLiteral("xdg-email"),
                               "case \"$*\" in *broken*) echo 'xdg-email: file does not exist' >&2; exit 2;; esac\n");
    MailMessage message;
    message.to = {QStringLiteral("jo@example.com")};
    message.subject = QStringLiteral("Invoices");
    XdgMailClient client;
    MailHandOff r = client.compose(message);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.outcome, MailHandOff::Outcome::Done);
    ASSERT_EQ(xdgEmail.calls().size(), 1);
    EXPECT_EQ(xdgEmail.calls()[0], XdgMailClient::arguments(message));

    // The subject is part of the arguments, so this word picks the script's failing branch.
    message.subject = QStringLiteral("broken");
    r = client.compose(message);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errorText, QStringLiteral("xdg-email: file does not exist"));
}

TEST(XdgMailClient, AMailProgramStillOpenAfterTheWaitHasTheMessage)
{
    test::FakeProgram xdgEmail(QStringLiteral("xdg-email"), "sleep 3\n");
    // The client stops waiting after 200 ms while the script sleeps 3 s; that counts as success,
    // since the program has started.
    XdgMailClient client(200);
    const MailHandOff r = client.compose(MailMessage{});
    EXPECT_EQ(r.outcome, MailHandOff::Outcome::Running);
    EXPECT_TRUE(r.ok());
}

TEST(RunProgram, MissingProgramAndTimeOut)
{
    const ProgramRun missing = RunProgram(QStringLiteral("/nonexistent/sendfax"), {}, 1000, OnTimeOut::Kill);
    EXPECT_EQ(missing.outcome, ProgramRun::Outcome::NotStarted);
    EXPECT_FALSE(missing.errorText.isEmpty());

    test::FakeProgram slow(QStringLiteral("slowfax"), "sleep 5\n");
    // Kill ends the program at the limit, and the outcome is Crashed with a text of its own, where
    // a mail program past its limit counts as Running.
    const ProgramRun killed = RunProgram(QStringLiteral("slowfax"), {}, 200, OnTimeOut::Kill);
    EXPECT_EQ(killed.outcome, ProgramRun::Outcome::Crashed);
    EXPECT_EQ(killed.errorText, QStringLiteral("slowfax did not finish in time"));
}

} // namespace
} // namespace qm
