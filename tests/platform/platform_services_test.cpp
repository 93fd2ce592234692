#include "platform/debug_output.h"
#include "platform/library_loader.h"
#include "platform/mail_client.h"
#include "platform/screen_info.h"
#include "platform/system_info.h"

#include <QStringList>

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
    qm::DebugSink* before = qm::SetDebugSink(&sink);
    qm::OutputDebugLine(QStringLiteral("Entering TMainForm.FormCreate"));
    qm::OutputDebugLine(QStringLiteral(".Reading (12) Code"));
    EXPECT_EQ(qm::SetDebugSink(before), &sink);
    qm::OutputDebugLine(QStringLiteral("to standard error"));
    EXPECT_EQ(sink.lines, (QStringList{QStringLiteral("Entering TMainForm.FormCreate"), QStringLiteral(".Reading (12) Code")}));
}

TEST(MailClient, ArgumentsCannotTurnIntoOptions)
{
    qm::MailMessage message;
    message.to = {QStringLiteral("jo@example.com"), QStringLiteral("--attach=/etc/passwd")};
    message.subject = QStringLiteral("Invoice 12");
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
