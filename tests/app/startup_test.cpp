/*
 * Runs whole program sessions in a temporary folder and checks what they show, what they leave on
 * disk and how they end. SessionFixture supplies the program folder, a fixed clock and scripted
 * answers, and startAndQuit leaves behind a saved company that later steps lock, damage, move or
 * reopen. Answers have to be queued before Start() or close(), because the questions are put and
 * answered inside those calls. Several sessions may share one fixture, so its counters and
 * recorded messages carry over unless a test clears them. Only the test of the first show's order
 * works on a window without a session.
 */
#include "qmark_fixtures.h"
#include "common/test_support.h"
#include "lock_holder_process.h"
#include "common/qt_print.h"

#include "frame/delay_form.h"
#include "frame/frame_host.h"
#include "app/company_in_use.h"
#include "app/runtime.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "store/failing_file_system.h"
#include "store/file_crc.h"
#include "store/token_stream.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

using qm::test::readAll;

using qm::test::writeAll;

// Puts the data version together from bytes 4 to 7, lowest byte first, so 05 00 00 00 gives 5. The
// file must have at least 8 bytes, which is why callers check for an empty file or know that one
// was written.
qint32 versionOf(const QByteArray& file)
{
    qint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= qint32(uchar(file.at(4 + i))) << (8 * i);
    return v;
}

// Every file under a folder, by its path inside it.
QStringList dataRootFiles(const QString& root)
{
    QStringList files;
    // Hidden files are listed too, so a leftover under a dot name would also show up when two
    // listings are compared.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(root.size());
    // The iterator promises no order, so the paths are sorted to make two listings comparable.
    // With a root that ends in a slash, "Data/0001/QMARK.DB" is listed as "0001/QMARK.DB".
    files.sort();
    return files;
}

// A program folder with its required files and a data root of its own beside
// it; the user confirms a new company's details by naming it.
struct SessionFixture
{
    // Members are destroyed in reverse order, so the folder goes last, after everything that was
    // set up on top of it.
    QTemporaryDir dir;
    RegistryFolders folders{dir.filePath(QStringLiteral("etc")), dir.filePath(QStringLiteral("home"))};
    // Each installed service is declared right after the object it refers to, and so is taken out
    // again before that object is destroyed.
    ServiceInstall<RegistryFolders> registryInstall{folders};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 30))};
    ServiceInstall<Clock> clockInstall{clock};
    // The closing slash matters, since file names are simply appended to this path and to
    // dataRoot, which is built from it.
    QString bin = dir.filePath(QStringLiteral("bin")) + u'/';
    QString dataRoot = bin + QStringLiteral("Data/");
    // An empty name stands for a user who cancels the set-up of the first company.
    QString newCompanyName = QStringLiteral("First Co");
    // Counts over all sessions of the fixture. A value that stays at 1 after a later start shows
    // that no second company was asked for.
    int detailsAsked = 0;
    QStringList filesWhenAsked; // the data root's files when the details were asked for

    SessionFixture()
    {
        // Without these files Start() ends with MissingFile. The data root is not created here, so
        // a test can tell whether a start has made it.
        for (const QString& name : RequiredFileNames())
            writeAll(bin + name, "dictionary");
    }

    StartupOptions options()
    {
        StartupOptions o;
        o.exePath = bin + QStringLiteral("Qmark");
        o.arguments = {o.exePath};
        // Sessions of one fixture share this folder while each fixture has its own, so a second
        // session can meet the first but not one from another test.
        o.instanceFolder = dir.filePath(QStringLiteral("run"));
        // The lambdas keep a pointer to this fixture, so the fixture has to outlive the session.
        // The tests declare it first for that reason.
        o.registerTasks = [this](TMainForm& w) {
            w.Host().setDetailsEditor([this](const QString&) {
                ++detailsAsked;
                // The listing is taken before the user answers, so it shows what was already on
                // disk while the set-up could still be cancelled.
                filesWhenAsked = dataRootFiles(dataRoot);
                if (newCompanyName.isEmpty())
                    return false;
                // The name goes straight into the open company, as the real editor would leave it,
                // and returning true confirms the details.
                GetCompanyAccess().System().Company().Company_Name.setText(newCompanyName);
                return true;
            });
        };
        return o;
    }
};

// One whole run of the program on the fixture's data root: started, closed
// with its save, and shut down, as a user's earlier day left it.
void startAndQuit(SessionFixture& f)
{
    QmarkSession session(f.options());
    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
    settle();
    EXPECT_TRUE(session.MainWindow()->close());
    session.Shutdown();
}

// The company block a save puts into the data file of a listed company.
class BlockPlace : public CompanyPlace
{
public:
    bool IsListed(const QString&) override { return true; }
    QByteArray CompanyBlock(const QString& key) override
    {
        // versionFiveFile cuts this block out of the saved bytes again, so its contents matter
        // less than its length, which has to be CompanyHeaderSize for the cut to fit.
        TCompanyListItem item;
        item.GUID = key;
        item.CompanyName = QStringLiteral("Old Co");
        item.DataVersion = CurrentDataVersion;
        item.EncodeHeader();
        return item.Header;
    }
    QString OpenFirstAvailable() override { return {}; }
    CompanyFileNames FileNames() override { return {}; }
};

// A data file as the program wrote it at data version 5: no company block.
QByteArray versionFiveFile()
{
    // Saves a small company in today's form and then turns the bytes back into the older layout.
    // The order counts: version and block are changed first and the checksum is worked out last.
    TTollisSystem c(QStringLiteral("{5A5A5A5A-0000-0000-0000-000000000005}"));
    c.Company().Company_Name.setText(QStringLiteral("Old Co"));
    auto customer = std::make_unique<TCustomer>();
    customer->Rec.Code.setText(QStringLiteral("ABC"));
    customer->Rec.Name.setText(QStringLiteral("Abc Ltd"));
    c.Customers().Add(std::move(customer));
    BlockPlace place;
    c.SetPlace(&place);
    TIOStream stream;
    c.Save(stream);
    // The place is declared after the system and so is destroyed first; clearing the pointer keeps
    // the system from holding on to a dead object.
    c.SetPlace(nullptr);
    QByteArray bytes = stream.Bytes();
    // Writes 5 over the version in bytes 4 to 7, lowest byte first, as versionOf reads it.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((5u >> (8 * i)) & 0xFF);
    // The block starts at offset 12, behind the checksum, the version and four more bytes. Taking
    // it out moves the rest of the data up to that offset.
    bytes.remove(12, CompanyHeaderSize);
    // The checksum covers everything from byte 4 on, so the changed version and the missing block
    // are both part of it. Its own four bytes are left out and filled in afterwards, lowest byte
    // first.
    const quint32 crc = CRC32Of(QByteArrayView(bytes).sliced(4));
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((crc >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

TEST(Startup, FirstStartCreatesCompany0001AndItReopens)
{
    SessionFixture f;
    {
        // The inner scope destroys this session before the next one starts, so the second start
        // has only the files on disk to go by.
        QmarkSession session(f.options());
        ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
        settle();
        EXPECT_TRUE(f.answers.messages.isEmpty());
        EXPECT_EQ(f.detailsAsked, 1);
        EXPECT_EQ(GetCompanyAccess().System().Company().Company_Name.text(), QStringLiteral("First Co"));
        EXPECT_TRUE(session.MainWindow()->isVisible());
        EXPECT_EQ(session.MainWindow()->windowTitle(), QStringLiteral("Harrowby Quillmark"));
        EXPECT_TRUE(session.MainWindow()->close());
        session.Shutdown();
    }
    const QByteArray file = readAll(f.dataRoot + QStringLiteral("0001/QMARK.DB"));
    // versionOf reads fixed positions, so the test must stop here if the file could not be read.
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(versionOf(file), CurrentDataVersion);

    QmarkSession again(f.options());
    ASSERT_EQ(again.Start(), QmarkSession::Outcome::Running);
    settle();
    EXPECT_EQ(f.detailsAsked, 1) << "the company was asked for again";
    EXPECT_EQ(GetCompanyAccess().System().Company().Company_Name.text(), QStringLiteral("First Co"));
    EXPECT_TRUE(f.answers.messages.isEmpty());
}

TEST(Startup, ASecondInstanceIsRefusedAndTheFirstRunsOn)
{
    SessionFixture f;
    QmarkSession first(f.options());
    ASSERT_EQ(first.Start(), QmarkSession::Outcome::Running);
    settle();

    QmarkSession second(f.options());
    // The message is shown inside Start(), so its answer has to be waiting beforehand.
    f.answers.pushAnswer(mrYes); // "OK"
    EXPECT_EQ(second.Start(), QmarkSession::Outcome::AlreadyRunning);
    EXPECT_NE(second.ExitCode(), 0);
    EXPECT_EQ(second.MainWindow(), nullptr);
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages.first().text, QStringLiteral("Quillmark is already running on this computer."));
    EXPECT_EQ(f.answers.messages.first().icon, DialogIcon::Information);
    EXPECT_EQ(f.answers.messages.first().buttons.size(), 1);

    EXPECT_TRUE(first.MainWindow()->isVisible());
    // Both sessions live in one process and share GetCompanyAccess(). The refused one must
    // therefore leave the first one's open company in place.
    EXPECT_EQ(GetCompanyAccess().System().Company().Company_Name.text(), QStringLiteral("First Co"));
}

TEST(Startup, AMissingRequiredFileShowsOneFatalMessageAndWritesNothing)
{
    for (const QString& missing : RequiredFileNames()) {
        // A new fixture for each name means that exactly one required file is gone at a time.
        SessionFixture f;
        QFile::remove(f.bin + missing);
        QmarkSession session(f.options());
        f.answers.pushAnswer(mrCancel); // "Close Down"
        EXPECT_EQ(session.Start(), QmarkSession::Outcome::MissingFile);
        EXPECT_NE(session.ExitCode(), 0);
        ASSERT_EQ(f.answers.messages.size(), 1) << missing;
        EXPECT_EQ(f.answers.messages.first().caption, QStringLiteral("Fatal Error"));
        EXPECT_EQ(f.answers.messages.first().text, QStringLiteral("A required file (") + missing +
                                                        QStringLiteral(") is missing from the Quillmark "
                                                                       "folder.\r\rPlease re-install."));
        session.Shutdown();
        EXPECT_FALSE(QFileInfo::exists(f.dataRoot)) << missing;
        // The one entry is the other required file, so nothing was added to the program folder.
        // The number fits a list of two required names and has to change if that list grows.
        EXPECT_EQ(QDir(f.bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1) << missing;
    }
}

TEST(Startup, ACompanyThatCannotBeOpenedEndsTheProgramWithoutASave)
{
    SessionFixture f;
    f.newCompanyName.clear(); // the first-time set-up is cancelled
    QmarkSession session(f.options());
    f.answers.pushAnswer(mrOk);
    // Start() still reports Running here. That the program is to end shows only in the terminate
    // request and in SaveOnClose() being off.
    ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages.first().text, QStringLiteral("Quillmark will not run as a company has not been setup."));
    EXPECT_FALSE(session.MainWindow()->SaveOnClose());
    EXPECT_TRUE(session.MainWindow()->Host().terminateRequested());
    // Nothing of the company was written before the user confirmed it, and
    // nothing of it is left: no folder, no list entry.
    EXPECT_EQ(f.detailsAsked, 1);
    // Only the company's folder is looked for, because other files may already stand in the data
    // root at this point.
    EXPECT_EQ(f.filesWhenAsked.filter(QStringLiteral("0001/")), QStringList());
    EXPECT_FALSE(QFileInfo::exists(f.dataRoot + QStringLiteral("0001")));
    EXPECT_TRUE(GetCompanyListManager().List().empty());
}


// A second workstation finds every company open elsewhere: it is told which
// one, and may wait for it, choose another or quit; nothing is written, and
// no company is made, until the user has chosen.
TEST(Startup, WhenEveryCompanyIsOpenElsewhereTheUserIsToldAndNothingIsWritten)
{
    SessionFixture f;
    ASSERT_NO_FATAL_FAILURE(startAndQuit(f));
    const QString lockFile = f.dataRoot + QStringLiteral("Qmark.lck");
    const QString dataFile = f.dataRoot + QStringLiteral("0001/QMARK.DB");
    // The company's bytes and the list of files are kept from before the lock, to compare with
    // what the refused session leaves.
    const QByteArray company = readAll(dataFile);
    const QStringList files = dataRootFiles(f.dataRoot);
    const QString inUse = QStringLiteral("The company \"First Co\" is open on another workstation.\r\rYou can wait "
                                         "until it is closed there, choose another company, or quit.");

    // Choose another: the chooser marks the company; cancelled, the question
    // comes again; quit ends the program with nothing more to tell.
    {
        LockHolderProcess other;
        // The lock is held by another process, as another workstation would hold it, on the place
        // in the lock file that belongs to company 1. Waiting for "locked" makes sure it is held
        // before the session starts.
        ASSERT_EQ(other.start(lockFile, {LockOffset(LockTypeCompanyFile, 1)}), QStringLiteral("locked"));
        QmarkSession session(f.options());
        QStringList offered;
        // The answers are used in the order they are queued: choose another, cancel the chooser,
        // then quit when the question returns.
        f.answers.pushAnswer(mrNo); // "&Choose Another"
        f.answers.pushDialog([&offered](QDialog& d) {
            auto& chooser = dynamic_cast<TChooseCompanyForm&>(d);
            for (int row = 0; row < chooser.cxCompanies()->count(); ++row)
                offered << chooser.cxCompanies()->item(row)->text();
            return int(mrCancel);
        });
        f.answers.pushAnswer(mrCancel); // "&Quit"
        ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
        settle();
        // Nothing may be left in the queue; a remaining answer would mean that one of the expected
        // questions was never put.
        EXPECT_EQ(f.answers.pendingAnswers(), 0);
        ASSERT_EQ(f.answers.messages.size(), 2);
        for (const MessageRequest& m : f.answers.messages) {
            EXPECT_EQ(m.caption, QStringLiteral("Company in Use"));
            EXPECT_EQ(m.text, inUse);
            QStringList buttons;
            for (const DialogButton& b : m.buttons)
                buttons << b.caption;
            EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Wait"), QStringLiteral("&Choose Another"),
                                            QStringLiteral("&Quit")}));
        }
        EXPECT_EQ(offered, QStringList{QStringLiteral("First Co (open on another workstation)")});
        // The one request for details comes from startAndQuit, so this session asked for none.
        EXPECT_EQ(f.detailsAsked, 1) << "a new company was set up";
        EXPECT_FALSE(session.MainWindow()->SaveOnClose());
        EXPECT_TRUE(session.MainWindow()->Host().terminateRequested());
        session.MainWindow()->close();
        session.Shutdown();
        // Compared after the window is closed and the session shut down, so a write during either
        // of those would show up as well.
        EXPECT_EQ(dataRootFiles(f.dataRoot), files);
        EXPECT_EQ(readAll(dataFile), company);
    }

    // Wait: the company opens once the other workstation lets go of it.
    {
        // Both parts use the same fixture, so the two messages of the first part must go before
        // this part counts its own.
        f.answers.messages.clear();
        LockHolderProcess other;
        // Unlike in the first part, the holder is given a time after which it lets go by itself,
        // so the wait can end with the company opened.
        ASSERT_EQ(other.start(lockFile, {LockOffset(LockTypeCompanyFile, 1)}, 2), QStringLiteral("locked"));
        QmarkSession session(f.options());
        f.answers.pushAnswer(mrYes); // "&Wait"
        ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
        settle();
        EXPECT_EQ(f.answers.pendingAnswers(), 0);
        ASSERT_EQ(f.answers.messages.size(), 1);
        EXPECT_EQ(f.answers.messages.first().text, inUse);
        EXPECT_EQ(GetCompanyAccess().System().Company().Company_Name.text(), QStringLiteral("First Co"));
        // What was read ahead was let go while the user waited.
        EXPECT_FALSE(GetCompanyAccess().System().LastOpenWasReadAhead());
        EXPECT_TRUE(session.MainWindow()->SaveOnClose());
        // Still one company: waiting must not have led to a new one being set up beside it.
        EXPECT_EQ(GetCompanyListManager().List().size(), 1u);
        EXPECT_TRUE(session.MainWindow()->close());
        session.Shutdown();
        // A separate system reads the file after the shutdown, so these checks speak for what is
        // on disk and not for what was in memory.
        TTollisSystem disk;
        (void)disk.Open(dataFile);
        EXPECT_NO_THROW(disk.Validate());
        EXPECT_EQ(disk.Company().Company_Name.text(), QStringLiteral("First Co"));
        EXPECT_FALSE(QFileInfo::exists(f.dataRoot + QStringLiteral("0002")));
    }
}

TEST(Startup, AVersionFiveCompanyIsConvertedByTheRescan)
{
    SessionFixture f;
    const QByteArray original = versionFiveFile();
    // The folder is put there before the program has ever run, so the company can only become
    // known through the search at the start. That also explains why no details are asked for
    // below.
    writeAll(f.dataRoot + QStringLiteral("0001/QMARK.DB"), original);
    // An older copy is already in the way, and the conversion has to replace it with the file it
    // is about to convert.
    writeAll(f.dataRoot + QStringLiteral("0001/QMARK.OLD"), "an older original");

    QmarkSession session(f.options());
    ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
    settle();
    EXPECT_TRUE(f.answers.messages.isEmpty());
    EXPECT_EQ(f.detailsAsked, 0);

    // The original is kept byte for byte, so the data from before the conversion can still be had.
    EXPECT_EQ(readAll(f.dataRoot + QStringLiteral("0001/QMARK.OLD")), original);
    const QByteArray converted = readAll(f.dataRoot + QStringLiteral("0001/QMARK.DB"));
    EXPECT_EQ(versionOf(converted), CurrentDataVersion);
    const auto& list = session.runtime()->Companies().List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->CompanyName, QStringLiteral("Old Co"));
    EXPECT_EQ(list.front()->DataVersion, CurrentDataVersion);

    TTollisSystem& system = GetCompanyAccess().System();
    EXPECT_EQ(system.Company().Company_Name.text(), QStringLiteral("Old Co"));
    // Beyond the company's name, the customer saved in the older layout has to come through the
    // conversion too.
    ASSERT_NE(system.Customers().FindByCode(QStringLiteral("ABC")), nullptr);
}

TEST(Startup, FirstShowOrderAndBroadcasts)
{
    // Works on a window with one recording screen and a recording company, so the order of calls
    // can be read off without any files or a session.
    WindowFixture f({QStringLiteral("CustomerForm")});
    FirstShow(*f.window, f.company, *f.common);
    settle();
    // The companies are scanned before one is made current, and that comes before loading. Nothing
    // follows the blank in "current ", so no particular company was named.
    EXPECT_EQ(f.company.events, (QStringList{QStringLiteral("rescan"), QStringLiteral("current "), QStringLiteral("load")}));
    // Only the message numbers are collected, in the order they arrived, because the order is what
    // is being checked.
    QList<int> numbers;
    for (const Got& g : f.screen(QStringLiteral("CustomerForm"))->got)
        numbers << g.number;
    // The answer to WM_STARTUP_DONE shows the customer screen, and so does the
    // first show itself.
    EXPECT_EQ(numbers, (QList<int>{WM_PROCESSING_DATE_CHANGED, WM_COMPANY_CHANGED, WM_STARTUP_DONE, WM_SHOW_CHILD,
                                   WM_SHOW_CHILD}));
    EXPECT_EQ(f.activeScreen(), QStringLiteral("CustomerForm"));
}

TEST(Startup, ADamagedCompanyIsNamedAndItsCopyOpenedWhenTheUserAgrees)
{
    SessionFixture f;
    {
        QmarkSession session(f.options());
        ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
        settle();
        ASSERT_TRUE(session.MainWindow()->close()); // the final save leaves the first as ".BAK"
        session.Shutdown();
    }
    const QString db = f.dataRoot + QStringLiteral("0001/QMARK.DB");
    QByteArray damaged = readAll(db);
    // XOR with a value other than zero always changes the byte, so the damage is certain, whatever
    // was there: 00 becomes 33, for example. The length stays the same, and the version and
    // company block at the front are untouched.
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x33);
    writeAll(db, damaged);

    f.answers.pushAnswer(mrYes); // "&Open Copy"
    QmarkSession session(f.options());
    ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
    settle();
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    // Checked before the list is indexed, so that a start without the message fails here and does
    // not read past the end.
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, QStringLiteral("Damaged Company File"));
    EXPECT_TRUE(f.answers.messages[0].text.contains(QStringLiteral("the company \"First Co\" cannot be read")))
        << f.answers.messages[0].text;
    EXPECT_EQ(f.answers.messages[0].buttons.first().caption, QStringLiteral("&Open Copy"));
    EXPECT_EQ(f.answers.messages[0].icon, DialogIcon::Warning);
    // A company was opened in the end, if only from its copy, so closing has to save it again,
    // unlike after a start that opened none.
    EXPECT_TRUE(session.MainWindow()->SaveOnClose());
    EXPECT_EQ(GetCompanyAccess().System().Company().Company_Name.text(), QStringLiteral("First Co"));
    // The unreadable file is put aside unchanged under another name, so opening the copy does not
    // destroy what might still be got from it.
    EXPECT_EQ(readAll(f.dataRoot + QStringLiteral("0001/QMARK.DAMAGED")), damaged);
}

TEST(Startup, TheCompanyOpenLastIsReadWhileTheWindowIsBuilt)
{
    SessionFixture f;
    {
        QmarkSession session(f.options());
        ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
        settle();
        // The first session has no earlier company to read ahead, which gives the contrast for the
        // second start below.
        EXPECT_FALSE(GetCompanyAccess().System().LastOpenWasReadAhead()); // made new
        ASSERT_TRUE(session.MainWindow()->close());
        session.Shutdown();
    }
    QmarkSession session(f.options());
    ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
    settle();
    EXPECT_TRUE(f.answers.messages.isEmpty());
    TTollisSystem& system = GetCompanyAccess().System();
    // Without this check the test would also pass if the company had simply been read after the
    // window was built, since the data would be the same.
    EXPECT_TRUE(system.LastOpenWasReadAhead());
    EXPECT_TRUE(system.CompanyComplete());
    EXPECT_EQ(system.Company().Company_Name.text(), QStringLiteral("First Co"));
}

TEST(Startup, TheVersionComesFromTheBuild)
{
    SessionFixture f;
    EXPECT_EQ(ProgramVersion(), QStringLiteral(QM_EXPECTED_VERSION));
    QmarkSession session(f.options());
    ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
    settle();
    const QStringList parts = QStringLiteral(QM_EXPECTED_VERSION).split(u'.');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(GetExeVersionText(),
              QStringLiteral("%1.%2.%3 (Build %4)").arg(parts[0], parts[1], parts[2], parts[3]));
}

// A restore the program was stopped in, as an older run left it: the company
// file gone, the copy the last save kept and the restored copy beside it. The
// next start finds the company, says what it found and opens it, rather than
// taking the folder for a first start.
TEST(Startup, ACompanyFolderThatLostItsDataFileIsRecoveredAndTheUserTold)
{
    SessionFixture f;
    ASSERT_NO_FATAL_FAILURE(startAndQuit(f));
    const QString folder = f.dataRoot + QStringLiteral("0001/");
    // QFile::copy does not overwrite an existing file, so the backup from the last save has to go
    // first or the copy would fail.
    QFile::remove(folder + QStringLiteral("QMARK.BAK"));
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("QMARK.DB"), folder + QStringLiteral("QMARK.BAK")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral(".restore-Ab12Cd")));
    // After this move the folder has QMARK.BAK and a QMARK.DB inside the restore folder, but no
    // QMARK.DB of its own.
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("QMARK.DB"), folder + QStringLiteral(".restore-Ab12Cd/QMARK.DB")));

    f.answers.pushAnswer(mrOk);
    QmarkSession again(f.options());
    ASSERT_EQ(again.Start(), QmarkSession::Outcome::Running);
    settle();
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    EXPECT_EQ(f.detailsAsked, 1) << "a new company was made";
    ASSERT_EQ(f.answers.messages.size(), 1);
    const MessageRequest& told = f.answers.messages.first();
    EXPECT_EQ(told.caption, QStringLiteral("Quillmark"));
    EXPECT_EQ(told.icon, DialogIcon::Warning);
    // cleanPath drops the closing slash of the folder, as the message shows the path without one.
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("The company folder ") + QDir::cleanPath(folder) +
                                     QStringLiteral(" has no company file QMARK.DB. Found there:\r")))
        << told.text;
    EXPECT_TRUE(told.text.contains(QStringLiteral("a restored copy in .restore-Ab12Cd that was not yet in place")))
        << told.text;
    EXPECT_TRUE(told.text.contains(QStringLiteral("The company was recovered from the newest complete one")))
        << told.text;
    EXPECT_EQ(GetCompanyAccess().System().Company().Company_Name.text(), QStringLiteral("First Co"));
    // A second folder would mean that the start had taken the damaged one for an empty place and
    // made a new company beside it.
    EXPECT_FALSE(QFileInfo::exists(f.dataRoot + QStringLiteral("0002")));
    // The restore folder must be gone after the recovery, or the next start could find the same
    // leftover again.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".restore-Ab12Cd")));
}

// A start whose clock is a day behind the company's last save is told so
// once, and the company keeps the later date when it is saved again.
TEST(Startup, AClockBehindTheLastSaveIsToldAndTheSavedDateStays)
{
    SessionFixture f;
    ASSERT_NO_FATAL_FAILURE(startAndQuit(f));
    const QString dataFile = f.dataRoot + QStringLiteral("0001/QMARK.DB");
    const Date saved = QDateToDate(QDate(2024, 3, 15));
    // The clock is changed between two sessions: the company was saved on the 15th and is now
    // opened on the 14th.
    f.clock.set(QDateTime(QDate(2024, 3, 14), QTime(9, 30)));
    {
        QmarkSession behind(f.options());
        f.answers.pushAnswer(mrOk);
        ASSERT_EQ(behind.Start(), QmarkSession::Outcome::Running);
        settle();
        ASSERT_EQ(f.answers.messages.size(), 1);
        const MessageRequest& m = f.answers.messages.first();
        EXPECT_EQ(m.caption, QStringLiteral("Check the Date"));
        EXPECT_EQ(m.icon, DialogIcon::Warning);
        EXPECT_EQ(m.text, QStringLiteral("The date on this computer, 14/03/2024, is earlier than 15/03/2024, the date "
                                         "First Co was last saved.\r\rPlease check the computer's date. The session "
                                         "date is 14/03/2024, and First Co keeps 15/03/2024 as the date of its last "
                                         "save."));
        // The session runs on the computer's date while the saved one stays separate, so the two
        // differ until the clock is put right.
        EXPECT_EQ(GetCompanyAccess().System().Company().Current_Processing_Date, QDateToDate(QDate(2024, 3, 14)));
        EXPECT_TRUE(behind.MainWindow()->close());
        behind.Shutdown();
    }
    // Counted again after closing, since the save at the end runs under the same early clock and
    // must not bring the message up a second time.
    EXPECT_EQ(f.answers.messages.size(), 1) << "told more than once";
    TTollisSystem disk;
    (void)disk.Open(dataFile);
    // The save on the 14th must not put its own earlier date here; otherwise the next start could
    // no longer notice a clock that is behind.
    EXPECT_EQ(disk.Company().System_Date, saved);

    // With the clock put right, nothing is said.
    f.answers.messages.clear();
    // The same day as the last save is not earlier than it, so equal dates are the limit at which
    // the message stays away.
    f.clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    QmarkSession right(f.options());
    ASSERT_EQ(right.Start(), QmarkSession::Outcome::Running);
    settle();
    EXPECT_TRUE(f.answers.messages.isEmpty());
}

// The save at the end that fails asks what to do and names what would be
// lost: Cancel keeps the program open, Retry saves once the disk has room,
// and only "Quit Without Saving" ends it without the change.
TEST(Startup, AFailedSaveAtTheEndAsksBeforeAnythingIsLost)
{
    SessionFixture f;
    const QString dataFile = f.dataRoot + QStringLiteral("0001/QMARK.DB");
    const auto addCustomer = [](const char* code) {
        auto customer = std::make_unique<TCustomer>();
        customer->Rec.Code.setText(QLatin1String(code));
        customer->Rec.Name.setText(QLatin1String(code) + QStringLiteral(" Ltd"));
        GetCompanyAccess().System().Customers().Add(std::move(customer));
    };
    // Opens the data file in a system of its own each time, so it reports what was really saved.
    // CASHSALE is passed over because it is in the company without the test having added it.
    const auto customersOnDisk = [&] {
        TTollisSystem disk;
        (void)disk.Open(dataFile);
        QStringList codes;
        for (int i = 0; i < disk.Customers().Count(); ++i)
            if (disk.Customers().At(i)->Code() != QLatin1String("CASHSALE"))
                codes << disk.Customers().At(i)->Code();
        return codes;
    };
    // Declared outside the block because both sessions use it, and it must outlive the systems
    // that point to it.
    FailingFileSystem fs;
    {
        QmarkSession session(f.options());
        ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
        settle();
        TMainForm& window = *session.MainWindow();
        addCustomer("ABC");
        // Set only after the start, so opening and creating the company use the real disk and only
        // later saves are counted and made to fail.
        GetCompanyAccess().System().SetFileSystem(&fs);
        // Start and save happened at 09:30. Moving the clock lets the message show that it names
        // the time of the last save and not the present one.
        f.clock.set(QDateTime(QDate(2024, 3, 15), QTime(10, 15)));

        // The name counts calls of one kind, so this makes the first write through fs fail and
        // lets later ones pass.
        fs.failAt = QStringLiteral("write#1");
        f.answers.pushAnswer(mrCancel);
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        ASSERT_EQ(f.answers.messages.size(), 1);
        const MessageRequest& q = f.answers.messages.first();
        EXPECT_EQ(q.caption, QStringLiteral("Company Not Saved"));
        EXPECT_EQ(q.icon, DialogIcon::Error);
        // The save's own failure text leads.
        EXPECT_GT(q.text.indexOf(QStringLiteral("\r\rThe company could not be saved.")), 0) << q.text.toStdString();
        EXPECT_TRUE(q.text.endsWith(QStringLiteral("\r\rThe company could not be saved. If you quit now, the changes "
                                                   "made since the last save at 09:30 will be lost.\r\rRetry the "
                                                   "save, quit without saving, or cancel to keep working.")))
            << q.text.toStdString();
        EXPECT_EQ(q.buttons, (QList<DialogButton>{{QStringLiteral("&Retry"), mrYes},
                                                  {QStringLiteral("&Quit Without Saving"), mrNo},
                                                  {QStringLiteral("Cancel"), mrCancel}}));
        // Enter retries and Escape goes back to work, so neither key pressed in haste gives up the
        // changes.
        EXPECT_EQ(q.defaultResult, int(mrYes));
        EXPECT_EQ(q.escapeResult, int(mrCancel));
        // The failed save must leave the earlier file readable and as it was, without the new
        // customer.
        EXPECT_TRUE(customersOnDisk().isEmpty());

        // The disk is still full at the next close, and has room again at
        // the retry.
        fs.failAt = QStringLiteral("write#2");
        f.answers.pushAnswer(mrYes);
        // One call covers it all: the save fails, the question is answered with Retry, and the
        // second try succeeds, so the window closes.
        EXPECT_TRUE(window.close());
        EXPECT_EQ(f.answers.messages.size(), 2);
        // One write failed at the first close, one at the second, and the retry made the third, so
        // each try at saving takes a single write.
        EXPECT_EQ(fs.count(QStringLiteral("write")), 3);
        // The file system is taken out before the shutdown, so nothing done from here on goes
        // through it or is counted.
        GetCompanyAccess().System().SetFileSystem(nullptr);
        session.Shutdown();
    }
    EXPECT_EQ(customersOnDisk(), QStringList{QStringLiteral("ABC")});

    f.answers.messages.clear();
    // The count stands at three writes by now. Unless it starts again, "write#1" could never come
    // up in the second session.
    fs.calls.clear();
    QmarkSession session(f.options());
    ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
    settle();
    addCustomer("XYZ");
    GetCompanyAccess().System().SetFileSystem(&fs);
    fs.failAt = QStringLiteral("write#1");
    f.answers.pushAnswer(mrNo);
    EXPECT_TRUE(session.MainWindow()->close());
    ASSERT_EQ(f.answers.messages.size(), 1);
    // Nothing has been saved in this session, so the message goes by the time the company was
    // opened. That is 10:15, because the clock was never set back.
    EXPECT_TRUE(f.answers.messages.first().text.contains(
        QStringLiteral("the changes made since the company was opened at 10:15 will be lost")));
    GetCompanyAccess().System().SetFileSystem(nullptr);
    session.Shutdown();
    // XYZ is lost as the user agreed, while ABC from the session before is still in the file.
    EXPECT_EQ(customersOnDisk(), QStringList{QStringLiteral("ABC")});
}

// "Wait" while the other workstation keeps the company open: the wait dialog
// says what it waits for from the start, the program goes on painting and
// answering, and "Cancel" ends the wait at once with the question again.
TEST(Startup, AWaitForACompanyInUsePaintsAndCanBeCancelled)
{
    SessionFixture f;
    ASSERT_NO_FATAL_FAILURE(startAndQuit(f));
    // The other workstation lets go after a while, which a wait that cannot
    // be cancelled would sit out.
    LockHolderProcess other;
    ASSERT_EQ(other.start(f.dataRoot + QStringLiteral("Qmark.lck"), {LockOffset(LockTypeCompanyFile, 1)}, 15),
              QStringLiteral("locked"));

    QmarkSession session(f.options());
    // Looks for the wait dialog on every tick, as the user would, and
    // presses its "Cancel" on the fifth tick after it is seen.
    int ticks = 0;
    // Stays at -1 if the dialog is never seen, which the check for at least 1 further down turns
    // into a failure.
    int seenAt = -1;
    QString shownText;
    bool otherWindowsDisabled = false;
    // Declared after the variables its handler refers to, so it is destroyed before them and
    // cannot fire into values that are gone.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TDelayForm*>(w);
            // The cast gives null for any window that is not the wait dialog, and those are passed
            // over.
            if (!form || !form->isVisible())
                continue;
            if (seenAt < 0) {
                seenAt = ticks;
                shownText = form->text();
                // Read at the first sighting, while the dialog is up. The main window is tested
                // for null first, as it might not exist yet at that moment.
                otherWindowsDisabled = session.MainWindow() && !session.MainWindow()->isEnabled();
            }
            // The equal sign makes sure of a single click: seen on tick 3, the button is pressed
            // on tick 8 and not again. At 20 ms a tick, the dialog stays up for about 100 ms
            // first.
            if (ticks == seenAt + 5) {
                EXPECT_TRUE(form->btnCancel()->isEnabled());
                QTest::mouseClick(form->btnCancel(), Qt::LeftButton);
            }
        }
    });
    // Start() does not return until the wait is over, so the timer has to run before it. Its ticks
    // arrive only if the wait keeps handling events, which is what the test is after.
    user.start();

    f.answers.pushAnswer(mrYes);    // "&Wait"
    // Cancelling the wait brings the question back, so this second answer is needed to end the
    // program.
    f.answers.pushAnswer(mrCancel); // "&Quit", when asked again
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(session.Start(), QmarkSession::Outcome::Running);
    settle();
    user.stop();
    // The limit is 10 seconds, less than the time the other process keeps its lock, so staying
    // under it shows that the click ended the wait and not the release of the lock.
    EXPECT_LT(clock.elapsed(), 10000) << "the wait was not cancelled";
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    ASSERT_EQ(f.answers.messages.size(), 2);
    EXPECT_EQ(f.answers.messages[1].caption, QStringLiteral("Company in Use"));
    EXPECT_EQ(shownText, QStringLiteral("Waiting for \"First Co\" to be closed on the other workstation..."));
    EXPECT_GE(seenAt, 1);
    EXPECT_TRUE(otherWindowsDisabled);
    // No company was opened, so closing the window must not save one.
    EXPECT_FALSE(session.MainWindow()->SaveOnClose());
    EXPECT_TRUE(session.MainWindow()->Host().terminateRequested());
    session.MainWindow()->close();
    session.Shutdown();
}
