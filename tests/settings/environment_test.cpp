/*
 * Checks the helpers around the running program: version details, file operations that raise on
 * failure, the stored window position and the fitting of windows onto screens. The file tests work
 * on real files in a temporary directory and run as a chain, where one step leaves the state the
 * next one needs. Error texts are caught through messageOf and compared in full, system reason
 * included. The placement test writes a key, reads it back, then removes single values through a
 * plain RegistryKey to see what a partial key still yields.
 */
#include "location_fixture.h"
#include "common/ordinary_user.h"
#include "common/test_support.h"

#include "settings/environment.h"
#include "core/exception.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using qmtest::Locations;

namespace {

using qm::test::messageOf;

} // namespace

TEST(Environment, ApplicationInfoFromTheBuild)
{
    const qm::TApplicationInfo info(QStringLiteral("/opt/quillmark/bin/Qmark"), QStringLiteral("3.1.4.159"));
    EXPECT_EQ(info.VersionText, QStringLiteral("3.1.4 (Build 159)"));
    EXPECT_EQ(info.VersionNumberText, QStringLiteral("3.1.4.159"));
    // Each half packs two parts of 16 bits, the first one high: 3.1 gives 196609 and 4.159 gives
    // 262303.
    EXPECT_EQ(info.FileVersionMS, (3u << 16) | 1u);
    EXPECT_EQ(info.FileVersionLS, (4u << 16) | 159u);
    EXPECT_EQ(info.ExeName, QStringLiteral("Qmark"));
    // The folder keeps its trailing slash, so a file name can be appended directly.
    EXPECT_EQ(info.ExeFolder, QStringLiteral("/opt/quillmark/bin/"));
    EXPECT_EQ(info.UserName, qm::GetWindowsUserName());
    // An empty version text counts as four zeros and does not raise.
    EXPECT_EQ(qm::TApplicationInfo(QStringLiteral("/x/Qmark"), QString()).VersionText, QStringLiteral("0.0.0 (Build 0)"));
    EXPECT_FALSE(qm::GetWindowsUserName().isEmpty());
    EXPECT_EQ(qm::GetWindowsKind(), 0);
    EXPECT_STREQ(qm::CountryNames[2], "United Kingdom");
}

TEST(Environment, FileOperationsRaiseTheirTexts)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.DB"));
    const QString b = dir.filePath(QStringLiteral("b.BAK"));
    qmtest::writeFile(a, "new");
    qmtest::writeFile(b, "old");

    // Both files exist here, so the rename must be refused and leave them in place for the next
    // two steps.
    EXPECT_EQ(messageOf([&] { qm::RenameFileOrRaise(a, b); }),
              QStringLiteral("Cannot rename %1 to %2, File exists").arg(a, b)) << "never replaces";
    qm::DeleteFileOrRaise(b);
    qm::RenameFileOrRaise(a, b);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(messageOf([&] { qm::DeleteFileOrRaise(a); }),
              QStringLiteral("Cannot delete %1: No such file or directory").arg(a));

    // Three missing levels are made by one call.
    const QString deep = dir.filePath(QStringLiteral("x/y/z/"));
    qm::ForceDirectoryOrRaise(deep);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    qmtest::writeFile(deep + QStringLiteral("keep"), "k");
    // Asking again for an existing folder succeeds and must leave its content alone.
    qm::ForceDirectoryOrRaise(deep);
    EXPECT_TRUE(QFileInfo::exists(deep + QStringLiteral("keep")));
    // b is a plain file by now, so nothing can be created beneath it.
    EXPECT_EQ(messageOf([&] { qm::ForceDirectoryOrRaise(b + QStringLiteral("/sub/")); }),
              QStringLiteral("Cannot create the directory %1: Not a directory").arg(b + QStringLiteral("/sub/")));
}

TEST(Environment, DeleteFolderTreeNeverFollowsLinks)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    qmtest::writeFile(outside + QStringLiteral("/keep.txt"), "k");
    const QString tree = dir.filePath(QStringLiteral("0001"));
    qmtest::writeFile(tree + QStringLiteral("/Invoices/I00000001.pdf"), "pdf");
    qmtest::writeFile(tree + QStringLiteral("/.hidden"), "h");
    // A link inside the tree: the link itself has to go, while keep.txt behind it stays.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(tree + QStringLiteral("/Invoices/link")).constData()), 0);
    const QString linkToOutside = dir.filePath(QStringLiteral("0002"));
    // Here the path handed over for deletion is itself a link.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(linkToOutside).constData()), 0);

    qm::DeleteFolderTree(tree + u'/');
    EXPECT_FALSE(QFileInfo::exists(tree));
    qm::DeleteFolderTree(linkToOutside);
    // isSymLink looks at the link itself; exists would follow it and also answer false for a link
    // whose target is gone.
    EXPECT_FALSE(QFileInfo(linkToOutside).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    // A folder that is already absent counts as deleted.
    EXPECT_NO_THROW(qm::DeleteFolderTree(dir.filePath(QStringLiteral("never there"))));

    {
        // A folder this user may not empty.
        qm::test::OrdinaryUser user(dir.path());
        // Root passes over permission bits, so the refusal below needs an ordinary user.
        ASSERT_TRUE(user.ok());
        const QString locked = dir.filePath(QStringLiteral("locked"));
        qmtest::writeFile(locked + QStringLiteral("/inner/file"), "x");
        // Without write permission on inner its file cannot be unlinked, though it can still be
        // listed.
        QFile::setPermissions(locked + QStringLiteral("/inner"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The text names the folder the caller passed, not the inner one that refused.
        EXPECT_EQ(messageOf([&] { qm::DeleteFolderTree(locked); }),
                  QStringLiteral("Cannot delete the directory %1: Permission denied").arg(locked));
        // Write permission is given back so the temporary directory can be removed at the end.
        QFile::setPermissions(locked + QStringLiteral("/inner"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(Environment, WindowPlacementThroughTheRegistry)
{
    Locations loc;
    EXPECT_EQ(qm::PositionKeyPath(QStringLiteral("Harrowby"), QStringLiteral("Quillmark"), {}, QStringLiteral("MainForm")),
              QStringLiteral("Software\\Harrowby\\Quillmark\\MainForm\\Position"));
    // Empty parts drop out together with their backslash.
    EXPECT_EQ(qm::PositionKeyPath({}, QStringLiteral("P"), QStringLiteral("2"), {}), QStringLiteral("Software\\P\\2\\Position"));
    const QString key = qm::PositionKeyPath(QStringLiteral("Harrowby"), QStringLiteral("Quillmark"), {}, QStringLiteral("MainForm"));

    EXPECT_FALSE(qm::ReadWindowPlacement(key)) << "first start: no key, the window opens maximized";
    ASSERT_TRUE(qm::WriteWindowPlacement(key, {QRect(100, 50, 800, 600), 2}));
    auto stored = qm::ReadWindowPlacement(key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bounds, QRect(100, 50, 800, 600));
    EXPECT_EQ(stored->state, 2);

    struct Case { const char* missing; bool bounds; bool state; };
    // Losing Top or Width costs both the bounds and the state; losing State leaves the bounds
    // usable.
    const Case cases[] = {{"Top", false, false}, {"Width", false, false}, {"State", true, false}};
    for (const Case& c : cases) {
        // Written anew in each round, because the round before deleted one value.
        ASSERT_TRUE(qm::WriteWindowPlacement(key, {QRect(1, 2, 3, 4), 0}));
        qm::RegistryKey reg(qm::RegistryHive::CurrentUser);
        ASSERT_TRUE(reg.open(key, false));
        ASSERT_TRUE(reg.deleteValue(QLatin1String(c.missing)));
        stored = qm::ReadWindowPlacement(key);
        // The key still exists, so a placement comes back with empty members; a missing key gives
        // none at all.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->bounds.has_value(), c.bounds) << c.missing;
        EXPECT_EQ(stored->state.has_value(), c.state) << c.missing;
    }
}

TEST(Environment, WindowsAreKeptOnScreen)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case { QRect in; QRect out; };
    // Off every screen, the window goes to the far corner of the first: 1920 - 800 = 1120 and 1080
    // - 600 = 480. At (1800, 900) it covers 680 columns of the second screen and 120 of the first,
    // so it moves to x 1920 and up to 1024 - 600 = 424.
    const Case cases[] = {
        {QRect(100, 50, 800, 600), QRect(100, 50, 800, 600)},
        {QRect(2000, 100, 800, 600), QRect(2000, 100, 800, 600)},    // on the second screen
        {QRect(5000, 3000, 800, 600), QRect(1120, 480, 800, 600)},   // off every screen: onto the first
        {QRect(-300, -20, 800, 600), QRect(0, 0, 800, 600)},
        {QRect(1800, 900, 800, 600), QRect(1920, 424, 800, 600)},    // mostly on the second
        {QRect(10, 10, 4000, 3000), QRect(0, 0, 1920, 1080)},        // too big: shrunk
    };
    for (const Case& c : cases)
        EXPECT_EQ(qm::ClampToScreens(c.in, screens), c.out) << c.in.x() << "," << c.in.y();
    // With no screens known the rectangle comes back unchanged.
    EXPECT_EQ(qm::ClampToScreens(QRect(5000, 0, 10, 10), {}), QRect(5000, 0, 10, 10));
}
