/*
 * Checks the company list against real files in a data root of the test's own: the bytes of the
 * company header, scanning and sorting, choosing folders, and adding, opening and deleting
 * companies. Tests put data files in place or call AddCompany, let the manager act, and compare
 * the list with what is on disk. Another workstation is played by a second ByteRangeLockFile on
 * the same lock file; kind 3 is the lock on the list, and kind 4, with the folder number, the lock
 * on one company. The list lock must be free again after an operation, on the error path too.
 */
#include "location_fixture.h"

#include "common/ordinary_user.h"
#include "core/exception.h"

#include <QBuffer>
#include <QFileInfo>
#include <QtEndian>

#include <unistd.h>

#include <gtest/gtest.h>


using qm::TCompanyListItem;
using qmtest::Locations;

namespace {

constexpr const char* GuidA = "{0A1B2C3D-0000-4000-8000-00000000000A}";
constexpr const char* GuidB = "{0A1B2C3D-0000-4000-8000-00000000000B}";
constexpr const char* GuidC = "{0A1B2C3D-0000-4000-8000-00000000000C}";

// A data file of the current format: CRC, version 17, 269, the company block.
QByteArray dataFile(const QString& guid, const QString& name)
{
    TCompanyListItem item;
    item.GUID = guid;
    item.CompanyName = name;
    item.DataVersion = 17;
    // Twelve bytes stand before the company block: the CRC, left at zero, at offset 0, the version
    // at 4 and the 269 at 8, both little-endian.
    QByteArray bytes(12, '\0');
    qToLittleEndian<qint32>(17, bytes.data() + 4);
    qToLittleEndian<qint32>(269, bytes.data() + 8);
    item.EncodeHeader();
    return bytes + item.Header + QByteArray("records follow");
}

void addCompanyFile(Locations& loc, const char* folder, const QString& guid, const QString& name)
{
    qmtest::writeFile(loc.root() + QLatin1String(folder) + QStringLiteral("/QMARK.DB"), dataFile(guid, name));
}

// Gives name|folder for each entry in list order, so one comparison covers content and sorting,
// and companies whose names differ only in case stay distinguishable.
QStringList names(const qm::TCompanyListManager& m)
{
    QStringList out;
    for (const auto& item : m.List())
        out << item->CompanyName + u'|' + item->GetFolderName();
    return out;
}

} // namespace

TEST(CompanyList, HeaderBytesFollowTheLayout)
{
    TCompanyListItem item;
    item.GUID = QLatin1String(GuidA);
    item.CompanyName = QStringLiteral("Caf\u00e9 ") + QString(70, u'x');
    item.DataVersion = 17;
    item.Reserved1 = -2;
    item.Reserved2 = 0x01020304;
    item.LastAccessDate = 0x2A2B2C;
    item.LastAccessTime = 3600;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    ASSERT_TRUE(item.WriteHeaderToStream(&stream));
    const QByteArray h = stream.data();
    ASSERT_EQ(h.size(), 512);

    QByteArray want(512, '\0');
    // Both texts carry a length byte in front: the GUID's 38 at offset 0, the name's 60 at offset
    // 61. The name has 75 characters and is cut to 60, the first five and 55 of the 70 x, at one
    // byte a character.
    want[0] = 38;
    want.replace(1, 38, GuidA);
    want[61] = 60;
    want.replace(62, 60, QByteArray("Caf\xE9 ") + QByteArray(55, 'x'));
    // Five little-endian 32-bit numbers from offset 122: version 17 is 11000000, -2 is feffffff,
    // then the second reserved number, the date, and the time 3600, which is 0x0E10 and so
    // 100e0000. The rest of the 512 bytes stays zero.
    want.replace(122, 20, QByteArray::fromHex("11000000" "feffffff" "04030201" "2c2b2a00" "100e0000"));
    EXPECT_EQ(h.toHex(), want.toHex());

    // The write left the stream at its end, so it is rewound. Loading then consumes the 512 bytes
    // exactly, which is why the second load further down fails.
    stream.seek(0);
    TCompanyListItem back;
    ASSERT_TRUE(back.LoadHeaderFromStream(&stream));
    EXPECT_EQ(back.GUID, QLatin1String(GuidA));
    EXPECT_EQ(back.CompanyName, QStringLiteral("Caf\u00e9 ") + QString(55, u'x'));
    EXPECT_EQ(back.DataVersion, 17);
    EXPECT_EQ(back.Reserved1, -2);
    EXPECT_EQ(back.Reserved2, 0x01020304);
    EXPECT_EQ(back.LastAccessDate, 0x2A2B2C);
    EXPECT_EQ(back.LastAccessTime, 3600);
    EXPECT_FALSE(back.LoadHeaderFromStream(&stream)) << "nothing left to read";
    EXPECT_FALSE(back.LoadHeaderFromStream(nullptr));

    // "None" (-1) reads as zero; empty arguments take the header's own texts.
    item.LastAccessDate = -1;
    item.LastAccessTime = -1;
    item.EncodeHeader();
    TCompanyListItem decoded;
    decoded.Header = item.Header;
    decoded.DecodeHeader(QStringLiteral("Given"), QString());
    EXPECT_EQ(decoded.CompanyName, QStringLiteral("Given"));
    EXPECT_EQ(decoded.GUID, QLatin1String(GuidA));
    EXPECT_EQ(decoded.LastAccessDate, 0);
    // A date of 0 and a time of 0 mean midnight on 1 January 1600, the day from which the dates
    // count.
    EXPECT_EQ(decoded.LastAccess(), QDateTime(QDate(1600, 1, 1), QTime(0, 0)));
}

TEST(CompanyList, RefreshSortsAndSurvivesBadFiles)
{
    Locations loc;
    // Written out of order, so the order of the list comes from sorting and not from the order of
    // creation.
    addCompanyFile(loc, "0002", QLatin1String(GuidB), QStringLiteral("beta"));
    addCompanyFile(loc, "0003", QLatin1String(GuidC), QStringLiteral("alpha"));
    addCompanyFile(loc, "0001", QLatin1String(GuidA), QStringLiteral("Alpha"));
    // At 100 bytes this file is too short for the 12 bytes and the 512-byte header. It is still
    // listed, with an empty name, which sorts first, version 0 and a made-up GUID.
    qmtest::writeFile(loc.root() + QStringLiteral("0004/QMARK.DB"), QByteArray(100, 'z'));
    qmtest::writeFile(loc.root() + QStringLiteral("0005/other.txt"), "no data file");
    QDir().mkpath(loc.root() + QStringLiteral("0006/QMARK.DB")); // a folder, not a file
    int changes = 0;
    loc.companies.SetOnChange([&](qm::TCompanyListManager&) { ++changes; });

    loc.companies.Refresh();
    EXPECT_EQ(names(loc.companies), (QStringList{QStringLiteral("|0004"), QStringLiteral("Alpha|0001"),
                                                 QStringLiteral("alpha|0003"), QStringLiteral("beta|0002")}));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(loc.companies.Locked());
    const QString shortGuid = loc.companies.List()[0]->GUID;
    EXPECT_EQ(loc.companies.List()[0]->DataVersion, 0);
    EXPECT_TRUE(shortGuid.startsWith(u'{') && shortGuid.size() == 38);
    EXPECT_EQ(loc.companies.List()[1]->DataVersion, 17);
    EXPECT_EQ(loc.companies.List()[1]->Folder, loc.root() + QStringLiteral("0001/"));
    EXPECT_TRUE(loc.companies.List()[1]->Exists);

    loc.companies.Refresh();
    EXPECT_NE(loc.companies.List()[0]->GUID, shortGuid) << "a new GUID at every scan";

    {
        // A file that cannot be read is left out; the rest are listed.
        qm::test::OrdinaryUser user(loc.dir.path());
        // Root reads files whatever their permissions say, so the unreadable cases need an
        // ordinary user.
        ASSERT_TRUE(user.ok());
        QFile::setPermissions(loc.root() + QStringLiteral("0002/QMARK.DB"), QFileDevice::WriteOwner);
        loc.companies.Refresh();
        EXPECT_EQ(loc.companies.List().size(), 3u);
        EXPECT_FALSE(loc.companies.FindByGUID(QLatin1String(GuidB)));
        // A data root that cannot be read keeps the list as it was.
        QFile::setPermissions(loc.root(), QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Without read permission the root can be entered but not listed. The scan then keeps the
        // three entries it had instead of emptying the list.
        loc.companies.Refresh();
        EXPECT_EQ(loc.companies.List().size(), 3u);
        QFile::setPermissions(loc.root(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(CompanyList, ACompanysDataFileIsGuessedWithoutTouchingTheList)
{
    Locations loc;
    addCompanyFile(loc, "0001", QLatin1String(GuidA), QStringLiteral("Alpha"));
    addCompanyFile(loc, "0002", QLatin1String(GuidB), QStringLiteral("Beta"));
    // A file the rescan converts first is not guessed.
    TCompanyListItem old;
    old.GUID = QLatin1String(GuidC);
    old.CompanyName = QStringLiteral("Old");
    old.DataVersion = 0;
    old.EncodeHeader();
    // The version is 0 both in the block and in the twelve bytes before it, which marks the file
    // as one to convert.
    qmtest::writeFile(loc.root() + QStringLiteral("0003/QMARK.DB"), QByteArray(12, '\0') + old.Header);

    const struct
    {
        QString guid;
        QString file;
    } cases[] = {
        {QLatin1String(GuidB), loc.root() + QStringLiteral("0002/QMARK.DB")},
        {QLatin1String(GuidA), loc.root() + QStringLiteral("0001/QMARK.DB")},
        {QLatin1String(GuidC), QString()},
        {QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000000D}"), QString()},
        {QString(), QString()},
    };
    // The guess reads the files on disk, since Refresh was not called and the list is empty. GuidB
    // is asked for first, so returning the first folder found would not pass.
    for (const auto& c : cases)
        EXPECT_EQ(loc.companies.GuessDataFile(c.guid), c.file) << qPrintable(c.guid);
    EXPECT_TRUE(loc.companies.List().empty());
    EXPECT_FALSE(loc.companies.Locked());

    // A company open on another workstation is not guessed.
    qm::ByteRangeLockFile elsewhere;
    ASSERT_TRUE(elsewhere.open(loc.dirs->GetLockFileName()));
    // Reference 2 is folder 0002, where GuidB lives; folder 0001 stays free, so GuidA is still
    // guessed.
    ASSERT_EQ(elsewhere.lock(qm::LockOffset(4, 2)), qm::ByteRangeLockFile::Attempt::Taken);
    EXPECT_EQ(loc.companies.GuessDataFile(QLatin1String(GuidB)), QString());
    EXPECT_EQ(loc.companies.GuessDataFile(QLatin1String(GuidA)), loc.root() + QStringLiteral("0001/QMARK.DB"));
}

TEST(CompanyList, NextFreeFolderClaimsAFolder)
{
    struct Case { const char* exe; QStringList setup; const char* result; };
    // A path ending in a slash becomes an empty folder, any other a file. An empty 0001 is handed
    // out, but an empty 0002 or Company0001 is passed over, and a 0001 that holds just notes.txt
    // counts as taken.
    const Case cases[] = {
        {"Qmark", {}, "0001/"},
        {"Qmark", {QStringLiteral("0001/")}, "0001/"},
        {"Qmark", {QStringLiteral("0001/QMARK.DB"), QStringLiteral("0002/")}, "0003/"},
        {"Qmark", {QStringLiteral("0001/notes.txt")}, "0002/"},
        {"CPAY", {QStringLiteral("Company0001/")}, "Company0002/"},
    };
    for (const Case& c : cases) {
        Locations loc(QLatin1String(c.exe));
        for (const QString& path : c.setup) {
            if (path.endsWith(u'/'))
                QDir().mkpath(loc.root() + path);
            else
                qmtest::writeFile(loc.root() + path, "x");
        }
        const QString folder = loc.companies.NextFreeFolder();
        EXPECT_EQ(folder, loc.root() + QLatin1String(c.result)) << c.exe << c.setup.join(u' ').toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_FALSE(loc.companies.Locked());
    }
}

TEST(CompanyList, AddFindCurrentAndNames)
{
    Locations loc;
    const QString a = loc.companies.AddCompany(QStringLiteral("Smith & Co"), QLatin1String(GuidA), {});
    EXPECT_EQ(a, QLatin1String(GuidA));
    // A GUID already in the list is refused with an empty result and adds no entry; an empty GUID,
    // as for Jones, gets a new one.
    EXPECT_EQ(loc.companies.AddCompany(QStringLiteral("Other"), QLatin1String(GuidA), {}), QString());
    const QString b = loc.companies.AddCompany(QStringLiteral("Jones"), {}, {});
    EXPECT_EQ(b.size(), 38);
    EXPECT_EQ(loc.companies.List().size(), 2u);
    EXPECT_EQ(loc.companies.FindByGUID(a)->Folder, loc.root() + QStringLiteral("0001/"));
    EXPECT_EQ(loc.companies.FindByGUID(b)->Folder, loc.root() + QStringLiteral("0002/"));
    EXPECT_EQ(loc.companies.GetDataFileName(b), loc.root() + QStringLiteral("0002/QMARK.DB"));
    EXPECT_EQ(loc.dirs->GetCompanyIniFileName(b), loc.root() + QStringLiteral("0002/QMARK.INI"));
    EXPECT_EQ(loc.companies.FindByName(QStringLiteral("Jones"))->GUID, b);
    // FindByName compares exactly; NameExists below ignores case and surrounding blanks.
    EXPECT_EQ(loc.companies.FindByName(QStringLiteral("jones")), nullptr);

    EXPECT_EQ(loc.companies.CurrentGUID(), QString());
    // SetCurrent also moves the directory manager to the company's folder and enters the user's
    // name in OpenedBy.
    loc.companies.SetCurrent(b);
    EXPECT_EQ(loc.companies.CurrentGUID(), b);
    EXPECT_EQ(loc.dirs->CurrentFolder(), QStringLiteral("0002"));
    EXPECT_EQ(loc.dirs->GetCurrentCompanyIniFileName(), loc.dirs->GetCompanyIniFileName(b));
    EXPECT_EQ(loc.companies.FindByGUID(b)->OpenedBy, loc.dirs->UserName());
    EXPECT_TRUE(loc.companies.FindByGUID(a)->OpenedBy.isEmpty());

    struct Case { const char* name; bool excludeOwn; bool exists; };
    // Jones is the current company here, so with excludeOwn set JONES is not found, while Smith &
    // Co, another company, still is. Smith alone does not match, since the whole name is compared.
    const Case cases[] = {
        {"  smith & CO ", false, true}, {"Jones", false, true}, {"JONES", true, false},
        {"Smith & Co", true, true}, {"Smith", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loc.companies.NameExists(QLatin1String(c.name), c.excludeOwn), c.exists) << c.name;

    // A GUID that is not listed leaves no current company and clears OpenedBy.
    loc.companies.SetCurrent(QStringLiteral("{not listed}"));
    EXPECT_EQ(loc.companies.CurrentGUID(), QString());
    for (const auto& item : loc.companies.List())
        EXPECT_TRUE(item->OpenedBy.isEmpty());
    EXPECT_EQ(loc.companies.ListNames().size(), 2);
}

TEST(CompanyList, AvailabilityProbesTheCompanyLock)
{
    Locations loc;
    const QString a = loc.companies.AddCompany(QStringLiteral("A"), QLatin1String(GuidA), {});
    const QString b = loc.companies.AddCompany(QStringLiteral("B"), QLatin1String(GuidB), {});
    qm::ByteRangeLockFile elsewhere;
    ASSERT_TRUE(elsewhere.open(loc.dirs->GetLockFileName()));
    // The lock's reference is the folder number, the same on every workstation.
    const qm::TCompanyListItem& itemA = *loc.companies.FindByGUID(a);
    EXPECT_EQ(itemA.LockReference(), itemA.GetFolderName().toInt());
    ASSERT_EQ(elsewhere.lock(qm::LockOffset(4, itemA.LockReference())), qm::ByteRangeLockFile::Attempt::Taken);

    EXPECT_FALSE(loc.companies.IsAvailable(a));
    EXPECT_TRUE(itemA.IsOpenElsewhere());
    EXPECT_TRUE(loc.companies.IsAvailable(b));
    EXPECT_TRUE(loc.companies.IsAvailable(b)) << "the probe does not keep the lock";
    EXPECT_FALSE(loc.companies.IsAvailable(QLatin1String(GuidC)));
    // A is locked, so it is passed over and B becomes the current company.
    EXPECT_EQ(loc.companies.OpenFirstAvailable(), b);
    EXPECT_EQ(loc.companies.CurrentGUID(), b);

    // The company this run holds open is available to it, not open elsewhere.
    const qm::TCompanyListItem& itemB = *loc.companies.FindByGUID(b);
    ASSERT_TRUE(qm::TryToLock(4, itemB.LockReference()));
    EXPECT_FALSE(itemB.IsOpenElsewhere());
    EXPECT_TRUE(loc.companies.IsAvailable(b));
    // The lock was taken by a free function and no object here gives it back, so it is released by
    // hand.
    qm::ReleaseLock(4, itemB.LockReference());
}

TEST(CompanyList, DeleteTouchesNothingOutsideTheCompanyFolder)
{
    Locations loc;
    const QString outside = loc.dir.filePath(QStringLiteral("precious"));
    qmtest::writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    qmtest::writeFile(loc.root() + QStringLiteral("Reports/report.INI"), "keep");
    addCompanyFile(loc, "0001", QLatin1String(GuidA), QStringLiteral("A"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(loc.root() + QStringLiteral("0001/link")).constData()), 0);
    QDir().mkpath(loc.root() + QStringLiteral("0001/Invoices"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(loc.root() + QStringLiteral("0002")).constData()), 0);

    loc.companies.Refresh();
    ASSERT_EQ(loc.companies.List().size(), 1u);
    loc.companies.DeleteCompany(QLatin1String(GuidA));
    EXPECT_TRUE(loc.companies.List().empty());
    EXPECT_FALSE(QFileInfo::exists(loc.root() + QStringLiteral("0001")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt"))) << "a link inside is not followed";

    // Whatever the list says, only a real folder right under the data root goes.
    const QString bad[] = {loc.root(), loc.root() + QStringLiteral("0002/"), loc.root() + QStringLiteral("Reports/"),
                           loc.root() + QStringLiteral("../"), outside + u'/', loc.root() + QStringLiteral("0009/../"),
                           QStringLiteral("/")};
    for (const QString& folder : bad) {
        // AddCompany takes the given folder as it is, so the check has to happen in DeleteCompany.
        // 0009/../ resolves to the data root itself, and Reports is a real folder under the root
        // but not a company's.
        const QString guid = loc.companies.AddCompany(QStringLiteral("X"), {}, folder);
        try {
            loc.companies.DeleteCompany(guid);
            ADD_FAILURE() << "deleted " << folder.toStdString();
        } catch (const qm::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot delete the directory "))) << folder.toStdString();
        }
        // The entry leaves the list even though its folder is refused, and the list lock is given
        // back despite the exception.
        EXPECT_FALSE(loc.companies.FindByGUID(guid));
        EXPECT_FALSE(loc.companies.Locked());
    }
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(loc.root() + QStringLiteral("Reports/report.INI")));
    EXPECT_TRUE(QFileInfo(loc.root() + QStringLiteral("0002")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(loc.dirs->GetLockFileName()));
}

TEST(CompanyList, ListLockTimesOutWhenHeldElsewhere)
{
    Locations loc;
    // The waiting times are read from the current company's INI file, so a current folder is
    // needed before that file has a name. With 1 second and 20 ms there is room for about 50
    // tries.
    loc.dirs->SetCurrentFolder(QStringLiteral("0001"));
    qmtest::writeFile(loc.dirs->GetCurrentCompanyIniFileName(), "[Lock Settings]\nMax_Wait_Time_Seconds=1\nRetry_Timeout_MS=20\n");
    qm::ByteRangeLockFile elsewhere;
    ASSERT_TRUE(elsewhere.open(loc.dirs->GetLockFileName()));
    ASSERT_EQ(elsewhere.lock(qm::LockOffset(3, 0)), qm::ByteRangeLockFile::Attempt::Taken);
    try {
        (void)loc.companies.AddCompany(QStringLiteral("A"), {}, {});
        ADD_FAILURE() << "no time-out";
    } catch (const qm::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Company List File Lock (0) timed out after 1 seconds"));
    }
    EXPECT_TRUE(loc.companies.List().empty());
    EXPECT_FALSE(loc.companies.Locked());
}
