#include "common/fake_program.h"
#include "platform/debug_output.h"
#include "platform/help_viewer.h"
#include "platform/library_loader.h"
#include "platform/mail_client.h"
#include "platform/printers.h"
#include "platform/screen_info.h"
#include "platform/system_info.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CaptureSink : qm::DebugSink
{
    QStringList lines;
    void write(const QString& line) override { lines << line; }
};

} // namespace

TEST(DebugOutput, InstalledSinkCapturesAndIsReplaced)
{
    CaptureSink sink;
    // The sink lives on this test's stack, so the previous one is kept to be put back before the
    // test ends.
    qm::DebugSink* before = qm::SetDebugSink(&sink);
    qm::OutputDebugLine(QStringLiteral("Entering TMainForm.FormCreate"));
    qm::OutputDebugLine(QStringLiteral(".Reading (12) Code"));
    // SetDebugSink returns the sink it replaces, so this line both checks that and uninstalls the
    // local one. The next line of output must therefore not show up in sink.lines.
    EXPECT_EQ(qm::SetDebugSink(before), &sink);
    qm::OutputDebugLine(QStringLiteral("to standard error"));
    EXPECT_EQ(sink.lines, (QStringList{QStringLiteral("Entering TMainForm.FormCreate"), QStringLiteral(".Reading (12) Code")}));
}

TEST(MailClient, ArgumentsCannotTurnIntoOptions)
{
    qm::MailMessage message;
    // The second recipient is shaped like an option. Recipients are joined by a comma into one
    // argument that starts with mailto:, and "=" and "/" are percent-encoded, so it ends up as
    // "--attach%3D%2Fetc%2Fpasswd" in the middle of that argument.
    message.to = {QStringLiteral("jo@example.com"), QStringLiteral("--attach=/etc/passwd")};
    message.subject = QStringLiteral("Invoice 12");
    // A body equal to an option's name must stay a value: the expected list holds "--body" twice,
    // first the option and then its text.
    message.body = QStringLiteral("--body");
    message.attachments = {QStringLiteral("/data/0001/Invoices/I00000012.pdf")};
    EXPECT_EQ(qm::XdgMailClient::arguments(message),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Invoice 12"),
                           QStringLiteral("--body"), QStringLiteral("--body"), QStringLiteral("--attach"),
                           QStringLiteral("/data/0001/Invoices/I00000012.pdf"),
                           QStringLiteral("mailto:jo@example.com,--attach%3D%2Fetc%2Fpasswd")}));
}

TEST(LibraryLoader, LoadsOnlyAnExistingFileByFullName)
{
    qm::LibraryLoader loader;
    EXPECT_FALSE(loader.load(QStringLiteral("libz.so.1"))) << "never searched along the library path";
    EXPECT_FALSE(loader.load(QStringLiteral("/nonexistent/hyupgcor.so")));
    EXPECT_FALSE(loader.errorString().isEmpty());
}

TEST(SystemInfo, NamesTheUserAndTheMachine)
{
    EXPECT_FALSE(qm::SystemUserName().isEmpty());
    EXPECT_FALSE(qm::SystemTempPath().isEmpty());
    EXPECT_FALSE(qm::SystemTempPath().endsWith(u'/'));
    EXPECT_FALSE(qm::SystemOsText().isEmpty());
}

TEST(ScreenInfo, WithoutAScreenTheDepthIs24)
{
    EXPECT_EQ(qm::ScreenColorDepth(), 24);
}

namespace {

// Overrides the three queue hooks, so the public methods of Printers run their own logic over
// lists the test sets. The counter shows whether a job got as far as a queue.
class Queues : public qm::Printers
{
public:
    QStringList queues;
    QString defaultQueue;
    int printed = 0;

protected:
    QStringList queueNames() const override { return queues; }
    QString defaultQueueName() const override { return defaultQueue; }
    bool printOnQueue(const qm::PrintJob&) override
    {
        ++printed;
        return true;
    }
};

} // namespace

TEST(Printers, ThePdfPrinterIsAlwaysThere)
{
    Queues none;
    EXPECT_EQ(none.printerNames(), QStringList{QStringLiteral("PDF file")});
    EXPECT_EQ(none.defaultPrinterName(), QStringLiteral("PDF file"));
    EXPECT_FALSE(none.noPrintersInstalled());
    // A job for it without a file goes nowhere, and never to a queue.
    qm::PrintJob job;
    job.printerName = qm::Printers::pdfPrinterName();
    job.pageCount = 1;
    // The job has a page count and a painter, so the missing file name is what is left to make
    // print() fail.
    job.paintPage = [](QPainter&, int, const QRectF&) {};
    EXPECT_FALSE(none.print(job));
    EXPECT_EQ(none.printed, 0);

    Queues two;
    two.queues = {QStringLiteral("Office"), QStringLiteral("Labels")};
    EXPECT_EQ(two.printerNames(),
              (QStringList{QStringLiteral("Office"), QStringLiteral("Labels"), QStringLiteral("PDF file")}));
    // Queues exist but none is marked as default: the answer is an empty name, not the PDF
    // printer, which is the default only when there are no queues.
    EXPECT_EQ(two.defaultPrinterName(), QString());
    two.defaultQueue = QStringLiteral("Labels");
    EXPECT_EQ(two.defaultPrinterName(), QStringLiteral("Labels"));
    // The same job, still without a file, now succeeds because a queue needs none.
    job.printerName = QStringLiteral("Office");
    EXPECT_TRUE(two.print(job));
    EXPECT_EQ(two.printed, 1);
}

TEST(MailClient, AFailedHandOffSaysWhy)
{
    using O = qm::MailHandOff::Outcome;
    struct Case
    {
        O outcome;
        int exitCode;
        const char* errorText;
        const char* reason;
    };
    // The exit code counts only for Done: 3, 2 and 5 have their own sentences, while another code
    // such as 1 is quoted as a number, with the program's error text after a "\r". NotStarted and
    // Crashed give their own reason although the exit code is 0.
    const Case cases[] = {
        {O::Done, 3, "", "No mail program is set up on this desktop."},
        {O::Done, 2, "", "A file to attach was not found."},
        {O::Done, 5, "", "A file to attach could not be read."},
        {O::Done, 1, "bad option", "The mail program ended with status 1.\rbad option"},
        {O::NotStarted, 0, "", "xdg-email (from the xdg-utils package) could not be run."},
        {O::Crashed, 0, "", "The mail program stopped unexpectedly."},
    };
    for (const Case& c : cases) {
        qm::MailHandOff handOff;
        handOff.outcome = c.outcome;
        handOff.exitCode = c.exitCode;
        handOff.errorText = QString::fromUtf8(c.errorText);
        EXPECT_EQ(qm::MailFailureText(handOff),
                  QStringLiteral("The desktop's mail program could not be started.\r\r") + QString::fromUtf8(c.reason))
            << c.reason;
    }
}

TEST(DesktopHelpViewer, TheGuideIsShownOnlyWhenTheDesktopOpenedIt)
{
    QTemporaryDir dir;
    const QString guide = dir.filePath(QStringLiteral("Qmark_Guide.html"));
    QFile page(guide);
    // Opening for writing creates an empty guide; its content does not matter, since the scripted
    // xdg-open never reads it.
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    struct Case
    {
        const char* script; // what xdg-open does
        bool shown;
    };
    const Case cases[] = {
        {"exit 0", true},
        {"echo 'xdg-open: no method available for opening it' >&2; exit 3", false},
        {"exit 4", false},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the call list starts empty and exactly one call is expected,
        // with the guide's path as its sole argument.
        qm::test::FakeProgram xdgOpen(QStringLiteral("xdg-open"), c.script);
        qm::DesktopHelpViewer viewer;
        EXPECT_EQ(viewer.showHelp(guide), c.shown) << c.script;
        ASSERT_EQ(xdgOpen.calls().size(), 1) << c.script;
        EXPECT_EQ(xdgOpen.calls()[0], QStringList{guide});
    }
    {
        qm::test::PathWithout noXdgOpen(QStringLiteral("xdg-open"));
        qm::DesktopHelpViewer viewer;
        EXPECT_FALSE(viewer.showHelp(guide));
    }
    qm::DesktopHelpViewer viewer;
    EXPECT_FALSE(viewer.showHelp(dir.filePath(QStringLiteral("missing.html"))));
}
