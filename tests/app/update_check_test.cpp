#include "frame/scripted_responder.h"
#include "app/update_check.h"
#include "platform/service.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The environment belongs to the whole process and outlives a test, so the fixture resets it each
// time, while the folder, log, answers and close counter start fresh with every test.
class UpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // usable folder.
        ASSERT_TRUE(folder.isValid());
        qputenv("QM_FAKE_LOG", folder.filePath("calls.log").toLocal8Bit());
        // Replies scripted by an earlier test in the same process would otherwise still be in
        // force.
        qunsetenv("QM_FAKE_CHECK");
        qunsetenv("QM_FAKE_INSTALL");
    }

    // QFile::copy refuses to overwrite, so call this at most once per test. The assertion leaves
    // just this helper, not the test that called it.
    void installLibrary() { ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_UPDATER), libraryPath())); }
    QString libraryPath() const { return folder.filePath("hyupgcor.so"); }
    QString shadowPath() const { return libraryPath() + ".shadow"; }

    QStringList calls() const
    {
        QFile f(folder.filePath("calls.log"));
        // A log that cannot be opened, as when the library was never called, counts as no calls,
        // so tests can ask for an empty list.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The kind is matched as a regular expression at the start of the line, so "check" finds
    // "check Quillmark 8 ..." but not a line that has the word further on.
    QStringList callsOf(const QString& kind) const { return calls().filter(QRegularExpression("^" + kind)); }

    qm::UpdateCheckRequest request()
    {
        qm::UpdateCheckRequest r;
        r.productName = "Quillmark";
        r.programFolder = folder.path();
        r.country = qm::UpdateCountry::UnitedKingdom;
        r.version = {2, 1, 0, 7};
        r.closeMainWindow = [this] { ++closes; };
        return r;
    }

    QTemporaryDir folder;
    qm::ScriptedResponder answers;
    // Declared after answers because it is built from it; members are destroyed in reverse order,
    // so the installation ends while the responder still exists.
    qm::ServiceInstall<qm::DialogResponder> use{answers};
    int closes = 0;
};

TEST_F(UpdateCheck, DownloadedThenInstalledClosesTheMainWindow)
{
    installLibrary();
    // The reply variables have to be set before the check runs, since the library answers during
    // that call.
    qputenv("QM_FAKE_CHECK", "101");
    qputenv("QM_FAKE_INSTALL", "100");
    answers.pushAnswer(qm::mrYes);
    qm::RunUpdateCheck(request());

    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].caption, "Update Quillmark");
    EXPECT_EQ(answers.messages[0].text, "Updates have been downloaded,\rdo you want to install them now?");
    EXPECT_EQ(callsOf("check"), QStringList{"check Quillmark 8 2.1.0.7 updates-uk.quillmark.app 2 "
                                            "<xml><config><UseWininet>1</UseWininet><Timeout>3600</Timeout>"
                                            "</config></xml>"});
    EXPECT_EQ(callsOf("install"), QStringList{"install Quillmark 8 3 0"});
    EXPECT_EQ(closes, 1);
}

TEST_F(UpdateCheck, ReloadAskedForGivesExactlyOneMoreCall)
{
    installLibrary();
    // Three replies are listed but two check calls are expected, so a loop that went on asking
    // would show up as a higher count.
    qputenv("QM_FAKE_CHECK", "102,101,101");
    answers.pushAnswer(qm::mrNo); // Cancel: nothing is installed
    qm::RunUpdateCheck(request());
    EXPECT_EQ(callsOf("check").size(), 2);
    EXPECT_EQ(callsOf("init").size(), 0); // no main window handle was given
    EXPECT_TRUE(callsOf("install").isEmpty());
    EXPECT_EQ(closes, 0);
}

TEST_F(UpdateCheck, FailuresShowTheirBoxes)
{
    installLibrary();
    qputenv("QM_FAKE_CHECK", "255");
    answers.pushAnswer(qm::mrYes); // "OK"
    qm::RunUpdateCheck(request());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].caption, "Unable to load");
    EXPECT_EQ(answers.messages[0].text, "The update server updates-uk.quillmark.app could not be reached.\r\r"
                                        "Nothing was changed: Quillmark stays as it is.");

    // The responder keeps its messages across runs. The first run left message 0, so the second
    // adds 1, the question whether to install, and 2, the download failure.
    qputenv("QM_FAKE_CHECK", "255,101");
    qputenv("QM_FAKE_INSTALL", "255");
    answers.pushAnswer(qm::mrYes); // install the update
    answers.pushAnswer(qm::mrYes); // "OK"
    qm::RunUpdateCheck(request());
    ASSERT_EQ(answers.messages.size(), 3);
    EXPECT_EQ(answers.messages[2].caption, "Unable to download");
    EXPECT_EQ(answers.messages[2].text, "Unable to download updates\rPlease check your internet settings");
    EXPECT_EQ(closes, 0);
}

TEST_F(UpdateCheck, MissingLibraryLeavesNoShadowCopy)
{
    // The library is deliberately not installed, and the one answer is for the box that names the
    // path it was looked for at.
    answers.pushAnswer(qm::mrYes);
    qm::RunUpdateCheck(request());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].caption, "Unable to load");
    EXPECT_EQ(answers.messages[0].text, "The update program " + libraryPath()
                                            + " could not be loaded, so no update server was asked.\r\r"
                                              "Nothing was changed: Quillmark stays as it is.");
    EXPECT_FALSE(QFile::exists(shadowPath()));
}

TEST_F(UpdateCheck, AStaleShadowCopyIsReplacedBeforeLoading)
{
    // The inner block closes the file, so its 13 bytes are on disk before the loader meets them.
    installLibrary();
    {
        QFile stale(shadowPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("not a library");
    }
    qm::THyCommonUpgrader upgrader(folder.path());
    EXPECT_TRUE(upgrader.LoadUpdaterLibrary());
    QFile shadow(shadowPath());
    ASSERT_TRUE(shadow.open(QIODevice::ReadOnly));
    // Reading 13 bytes covers the whole of the old content, so a copy left as it was would compare
    // equal and fail.
    EXPECT_NE(shadow.read(13), QByteArray("not a library"));
}

TEST_F(UpdateCheck, UnsavedDocumentsStopTheCheck)
{
    // With the library in place, an empty call log shows that the unsaved forms stopped the check,
    // not a missing library.
    installLibrary();
    auto r = request();
    r.unsavedForms = "invoices";
    answers.pushAnswer(qm::mrYes);
    qm::RunUpdateCheck(r);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].caption, "Unfinished Documents");
    EXPECT_EQ(answers.messages[0].text,
              "You have unfinished invoices\rPlease close them before checking for updates");
    EXPECT_TRUE(calls().isEmpty());
}

} // namespace
