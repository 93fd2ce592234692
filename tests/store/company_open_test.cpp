/*
 * Exercises opening, switching and recovering companies against real files under a data root of
 * the fixture's own, with the clock, the settings and the user's answers supplied by the test. A
 * typical test lets LoadCompany make a first company in folder 0001, alters the files or the
 * services, and calls LoadCompany or SwitchCompany again. Results are read from three places: the
 * system object, the messages and questions the fake host recorded, and the bytes on disk. Order
 * matters throughout: the company list sees a changed folder only after Refresh, and recorded
 * events are cleared just before the step under test.
 */
#include "store/company_open_fixture.h"

#include "store/country_defaults.h"
#include "store/failing_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qm;
using namespace qm::test;

namespace {

int countMessages(const FakeSystemHost& host, quint32 message)
{
    int n = 0;
    for (const Delivery& d : host.deliveries)
        n += d.message == message;
    return n;
}

// Gives 0 when the file cannot be examined, so two missing files compare equal. Callers that want
// to prove two files distinct should first show that both exist.
quint64 InodeOf(const QString& path)
{
    // The word struct is needed because the function stat has the same name. The empty braces zero
    // every field.
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Runs f and returns the message of the TDBSystemException it raises, caught by reference so that
// derived exceptions count too. If f returns normally the result is a marker text that matches no
// expected message, so the caller's comparison fails. Other exception types pass through and fail
// the test in GoogleTest.
QString expectThrows(const std::function<void()>& f)
{
    try {
        f();
    } catch (const TDBSystemException& e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

} // namespace

// Runs once for each country and date, because the defaults of a new company depend on both.
TEST(CompanyOpen, EmptyDataRootMakesFolder0001WithTheCountrysDefaults)
{
    struct Case
    {
        int country;
        QDateTime now;
        QString taxWord;
        const char* firstTax;
        // In thousandths of a percent: 12500 stands for the 12.5% in the description.
        qint64 rate;
        int taxes;
        QStringList terms;
    };
    // The paired rows sit on either side of a change of rate. Country 1 still gets 12.5% at 23:00
    // on 30 September 2010 and 15.0% from midnight; country 2 goes from 17.5% on 3 January 2011 to
    // 20.0% on the 4th.
    const Case cases[] = {
        {0, QDateTime(QDate(2009, 6, 1), QTime(8, 0)), "GST", "GST @ 10.0%", 10000, 3, {"N7D"}},
        {1, QDateTime(QDate(2010, 9, 30), QTime(23, 0)), "GST", "GST @ 12.5%", 12500, 3, {"N20", "N7D"}},
        {1, QDateTime(QDate(2010, 10, 1), QTime(0, 0)), "GST", "GST @ 15.0%", 15000, 3, {"N20", "N7D"}},
        {2,
         QDateTime(QDate(2011, 1, 3), QTime(12, 0)),
         "VAT",
         "Standard Rate VAT (17.5%)",
         17500,
         5,
         {"N7D"}},
        {2, QDateTime(QDate(2011, 1, 4), QTime(0, 0)), "VAT", "Standard Rate VAT (20.0%)", 20000, 5, {"N7D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        // Built anew for each row, so every case starts from an empty data root and its company
        // lands in folder 0001.
        OpenFixture f;
        // The country and the clock must be set before the load, since the defaults are made
        // during it.
        f.iniSettings.Country = c.country;
        f.clock.set(c.now);
        f.host.companyName = QStringLiteral("Acme");

        // False means a company was newly made; the later tests get true when an existing one is
        // opened.
        EXPECT_FALSE(LoadCompany(f.system, QString(), QStringLiteral("Preset")));

        ASSERT_TRUE(QFileInfo::exists(f.dataFile(QStringLiteral("0001"))));
        const Company_Rec& company = f.system.Company();
        EXPECT_EQ(company.Country, c.country);
        EXPECT_EQ(company.Company_Name.text(), QStringLiteral("Acme"));
        EXPECT_TRUE(company.Mark_Copy);
        EXPECT_TRUE(company.GST_Registered);
        EXPECT_TRUE(company.Show_Remittance);
        // Only the date part of the clock counts, so 23:00 and midnight cases differ by their day
        // alone.
        EXPECT_EQ(company.Latest_Date, QDateToDate(c.now.date()));
        EXPECT_EQ(company.Current_Processing_Date, QDateToDate(c.now.date()));
        EXPECT_EQ(company.Preferred_Aging_Period, 0);

        ASSERT_EQ(f.system.Customers().Count(), 1);
        const TCustomer* cash = f.system.Customers().Customer_At(0);
        EXPECT_EQ(cash->Rec.Code.text(), QStringLiteral("CASHSALE"));
        EXPECT_EQ(cash->Rec.Name.text(), QStringLiteral("Cash Sales"));
        // The company refers to its cash customer by record number, so the link has to match the
        // number given to the new record.
        EXPECT_EQ(company.Cash_Sales_Customer_LRN, cash->Rec.LRN);

        ASSERT_EQ(f.system.TaxCategories().Count(), c.taxes);
        // Looked up by code rather than by position, so the order of the tax list is free to
        // change.
        const Tax_Rec* standard = f.system.TaxCategories().FindByCode(DefaultTaxCode(c.country));
        ASSERT_TRUE(standard);
        EXPECT_EQ(standard->Description.text(), c.firstTax);
        EXPECT_EQ(standard->Rate, c.rate);
        EXPECT_EQ(company.Default_GST_Code.text(), DefaultTaxCode(c.country));
        QStringList terms;
        for (const Payment_Terms_Rec* t : f.system.PaymentTerms())
            terms << t->Code.text();
        // Both sides are sorted because only the set of terms matters, not the order they were
        // added in.
        terms.sort();
        QStringList expected = c.terms;
        expected.sort();
        EXPECT_EQ(terms, expected);

        // The preset name given to LoadCompany must reach the dialog unchanged, and the dialog
        // must be shown just once.
        EXPECT_EQ(f.host.events.filter(QStringLiteral("details")),
                  QStringList{QStringLiteral("details Preset")});
        EXPECT_EQ(f.iniSettings.Last_Company, f.system.CompanyKey());
        EXPECT_FALSE(f.appSettings.Session_Prompted);
        EXPECT_EQ(countMessages(f.host, WM_COMPANY_CHANGED), 1);
        ASSERT_EQ(f.list().List().size(), 1u);
        EXPECT_EQ(f.list().List()[0]->CompanyName, QStringLiteral("Acme"));

        // The file is written once the details are confirmed, with them.
        TTollisSystem reread;
        // A second system object opens the file directly, so these values come from disk and not
        // from the memory of the first one.
        EXPECT_EQ(reread.Open(f.dataFile(QStringLiteral("0001"))), CurrentDataVersion);
        EXPECT_EQ(reread.Company().Company_Name.text(), QStringLiteral("Acme"));
        EXPECT_EQ(reread.Customers().Count(), 1);
        EXPECT_EQ(reread.TaxCategories().Count(), c.taxes);
        reread.Validate();
    }
}

// Each list is judged by itself: the tax list already holds "X" and stays at one entry, while the
// empty terms list is filled in the same call.
TEST(CompanyOpen, DefaultsOnlyFillEmptyListsAndTheUnitedKingdomIsNeverInclusive)
{
    OpenFixture f;
    f.system.Company().Country = CountryUnitedKingdom;
    f.system.Company().GST_Inclusive = true;
    auto existing = New_Tax_Rec();
    existing->Code.setText(QStringLiteral("X"));
    f.system.TaxCategories().Add(std::move(existing));
    CreateDefaultTaxAndTerms(f.system);
    EXPECT_EQ(f.system.TaxCategories().Count(), 1);
    // The default code goes with the default taxes, so it stays empty when those are not made.
    EXPECT_TRUE(f.system.Company().Default_GST_Code.isEmpty());
    // The inclusive flag is cleared for this country even though its tax list was left alone.
    EXPECT_FALSE(f.system.Company().GST_Inclusive);
    ASSERT_EQ(f.system.PaymentTerms().Count(), 1);
    EXPECT_EQ(f.system.PaymentTerms().Payment_Terms_At(0)->Description.text(),
              QStringLiteral("Due in 7 days"));
    EXPECT_EQ(f.system.PaymentTerms().Payment_Terms_At(0)->Due_Day, 7);

    TTollisSystem other;
    // A country without defaults of its own leaves both lists empty instead of borrowing another
    // country's.
    other.Company().Country = 7;
    CreateDefaultTaxAndTerms(other);
    EXPECT_TRUE(other.TaxCategories().isEmpty());
    EXPECT_TRUE(other.PaymentTerms().isEmpty());
}

// Covers both ways to an existing company: by its key, and by an empty key that falls back to the
// current one.
TEST(CompanyOpen, ReopeningStartsTheSessionTodayAndLeavesACurrentFileAsItIs)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    const QString key = f.system.CompanyKey();
    // Saved with an old date, so that the date seen after reopening can only have been set by the
    // load.
    f.system.Company().Current_Processing_Date = DMYToDate(1, 1, 2020);
    f.system.SaveCompany();

    f.clock.set(QDateTime(QDate(2024, 4, 2), QTime(8, 0)));
    f.host.events.clear();
    EXPECT_TRUE(LoadCompany(f.system, key, QString()));
    EXPECT_EQ(f.system.CompanyKey(), key);
    // DMYToDate takes day, month, year: this is 2 April 2024, the day the clock was moved to.
    EXPECT_EQ(f.system.Company().Current_Processing_Date, DMYToDate(2, 4, 2024));
    EXPECT_EQ(f.system.Company().LetterHead_Height, 0); // no upgrade step ran
    EXPECT_TRUE(f.host.events.filter(QStringLiteral("details")).isEmpty());

    // The same company again through the user's current company.
    EXPECT_TRUE(LoadCompany(f.system, QString(), QString()));
    EXPECT_EQ(f.system.CompanyKey(), key);
}

// The second attempt uses the same system object and data root, so anything the cancelled one left
// behind would show up in it.
TEST(CompanyOpen, CancelledDetailsStopWithTheProductsMessageAndAskAgainNextTime)
{
    OpenFixture f;
    // The host now returns before it sets the company name.
    f.host.detailsAnswer = false;
    EXPECT_EQ(expectThrows([&] { (void)LoadCompany(f.system, QString(), QString()); }),
              QStringLiteral("Quillmark will not run as a company has not been setup."));
    EXPECT_FALSE(f.system.CompanyComplete());
    // Nothing was written before the details were confirmed, and nothing of
    // the company is left.
    EXPECT_TRUE(f.list().List().empty());
    // Tests the folder itself and not just the data file: an empty 0001 left behind would fail
    // here.
    EXPECT_FALSE(QFileInfo::exists(f.root() + QStringLiteral("0001")));

    f.host.detailsAnswer = true;
    // False again: the cancelled company does not count as an existing one.
    EXPECT_FALSE(LoadCompany(f.system, QString(), QString()));
    EXPECT_EQ(f.system.Company().Company_Name.text(), QStringLiteral("Acme Pty Ltd"));
    EXPECT_FALSE(f.system.TaxCategories().isEmpty());
    TTollisSystem disk;
    (void)disk.Open(f.dataFile(QStringLiteral("0001")));
    EXPECT_EQ(disk.Company().Company_Name.text(), QStringLiteral("Acme Pty Ltd"));
    EXPECT_FALSE(disk.TaxCategories().isEmpty());
    disk.Validate();
}

TEST(CompanyOpen, SwitchingToTheOpenCompanyDoesNothing)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    // Drops the messages of the first load, so that anything found below was sent by the switch.
    f.host.deliveries.clear();
    SwitchCompany(f.system, f.system.CompanyKey());
    EXPECT_TRUE(f.host.deliveries.empty());
}

// The second company must be listed and yet fail to load, so its header is kept readable and only
// a later byte is spoiled.
TEST(CompanyOpen, ASwitchThatFailsGoesBackAndNeverWritesTheFailedCompany)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    const QString good = f.system.CompanyKey();
    f.system.SaveCompany();

    // A second company whose file is damaged past its header.
    QByteArray damaged = ReadAll(f.dataFile(QStringLiteral("0001")));
    const QString badGuid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    // The GUID is stored as a length byte at offset 12 followed by its characters. With 38
    // characters they fill offsets 13 to 50, and the copied file gets a key different from the
    // first company's.
    damaged[12] = char(badGuid.size());
    for (int i = 0; i < badGuid.size(); ++i)
        damaged[13 + i] = badGuid.at(i).toLatin1();
    // An exclusive or with a non-zero mask changes the byte whatever it held, so the damage does
    // not depend on the data.
    damaged[damaged.size() - 2] = char(damaged[damaged.size() - 2] ^ 0x5A);
    QDir().mkpath(f.root() + QStringLiteral("0002"));
    WriteAll(f.dataFile(QStringLiteral("0002")), damaged);
    // The list learns of folder 0002 only by scanning again; without this the switch would fail
    // for want of a listed company.
    f.list().Refresh();
    ASSERT_TRUE(f.list().FindByGUID(badGuid));

    f.host.deliveries.clear();
    EXPECT_TRUE(expectThrows([&] { SwitchCompany(f.system, badGuid); })
                    .startsWith(QStringLiteral("Error loading Quillmark database.")));
    EXPECT_EQ(f.system.CompanyKey(), good);
    EXPECT_TRUE(f.system.CompanyComplete());
    EXPECT_EQ(f.system.Company().Company_Name.text(), QStringLiteral("Acme Pty Ltd"));
    // One closing message for the whole round trip: it belongs to the good company being left, and
    // the failed one adds none.
    EXPECT_EQ(countMessages(f.host, WM_COMPANY_CLOSING), 1);
    EXPECT_EQ(ReadAll(f.dataFile(QStringLiteral("0002"))), damaged);
    // A save moves the previous data file to ".BAK", so a ".BAK" here would betray a write over
    // the damaged company.
    EXPECT_FALSE(QFileInfo::exists(f.root() + QStringLiteral("0002/QMARK.BAK")));

    // Saving now writes the good company to its own file only.
    f.system.SaveCompany();
    EXPECT_EQ(ReadAll(f.dataFile(QStringLiteral("0002"))), damaged);
}

// Both directions have to fail: the target is damaged beforehand, and the company to go back to is
// ruined by the save made while leaving it.
TEST(CompanyOpen, WhenNeitherCompanyLoadsTheUserIsToldAndNothingIsLeftToSave)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    f.system.SaveCompany();
    const QString badGuid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    QByteArray damaged = ReadAll(f.dataFile(QStringLiteral("0001")));
    damaged[12] = char(badGuid.size());
    for (int i = 0; i < badGuid.size(); ++i)
        damaged[13 + i] = badGuid.at(i).toLatin1();
    damaged[damaged.size() - 2] = char(damaged[damaged.size() - 2] ^ 0x5A);
    QDir().mkpath(f.root() + QStringLiteral("0002"));
    WriteAll(f.dataFile(QStringLiteral("0002")), damaged);
    f.list().Refresh();

    // The save on the way out writes a file that cannot be read back.
    struct GarbageWrites : CompanyFileSystem
    {
        // Goes through the real write with the same path, so the file does appear on disk and only
        // its content is wrong.
        void writeSynced(const QString& path, QByteArrayView, const QString& like) override
        {
            CompanyFileSystem::writeSynced(path, QByteArrayView("garbage"), like);
        }
    } garbage;
    // Installed only now, because the saves above must produce a readable file to copy from.
    f.system.SetFileSystem(&garbage);
    f.host.events.clear();
    EXPECT_THROW(SwitchCompany(f.system, badGuid), TDBSystemException);
    // The exception reports the switch; the failure to go back reaches the user separately,
    // through the host.
    EXPECT_TRUE(f.host.events.contains(QStringLiteral("error Error loading database - Company not found.")))
        << f.host.events.join(u'|').toStdString();
    EXPECT_FALSE(f.system.CompanyComplete());
    // The object garbage is declared after the fixture and so is destroyed before it; the system
    // must not keep a pointer to it.
    f.system.SetFileSystem(nullptr);
}

TEST(CompanyOpen, ASecondWorkstationCannotHoldAnOpenCompany)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    const QString first = f.system.CompanyKey();
    f.system.SaveCompany();

    // Another workstation: its own description of the same lock file and its
    // own company list.
    FileLocks otherLocks;
    // An empty result from Start means the lock file is ready for use.
    ASSERT_TRUE(otherLocks.Start(f.places.dirs->GetLockFileName()).isEmpty());
    ServiceInstall<FileLocks> otherLocksInstall(otherLocks);
    TCompanyListManager otherList;
    ServiceInstall<TCompanyListManager> otherListInstall(otherList);
    otherList.Refresh();
    TTollisSystem other;
    // A host of its own keeps this workstation's dialogs apart from the events of the first one.
    DetailsHost otherHost(other);
    other.SetHost(&otherHost);

    EXPECT_EQ(expectThrows([&] { (void)LoadCompany(other, first, QString()); }),
              QStringLiteral("The company \"Acme Pty Ltd\" is open on another workstation."));
    // Asked for no company in particular, it is told which company is in use
    // and makes no new one behind the user's back.
    const QByteArray acme = ReadAll(f.dataFile(QStringLiteral("0001")));
    // Written out instead of using expectThrows because the key carried by the exception is
    // examined as well as its message.
    try {
        (void)LoadCompany(other, QString(), QString());
        ADD_FAILURE() << "a company was opened";
    } catch (const TCompanyInUseException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The company \"Acme Pty Ltd\" is open on another workstation."));
        EXPECT_EQ(e.key(), first);
    }
    EXPECT_TRUE(otherHost.events.filter(QStringLiteral("details")).isEmpty());
    EXPECT_EQ(otherList.List().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(f.root() + QStringLiteral("0002")));
    EXPECT_EQ(ReadAll(f.dataFile(QStringLiteral("0001"))), acme);
    EXPECT_FALSE(other.CompanyComplete());
    // Done while the inner lock and list services still exist. The fixture's destructor calls it
    // again after they have been destroyed.
    ReleaseCompanyLock();
}

TEST(CompanyOpen, AMissingDataFileIsRecoveredFromTheNewestReadableCopy)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    const QString key = f.system.CompanyKey();
    f.system.SaveCompany();
    // The telephone number marks which save a file came from: the ".BAK" lacks it and the newest
    // file has it.
    f.system.Company().Telephone_No.setText(QStringLiteral("555 0101"));
    f.system.SaveCompany(); // the first save's file is now the ".BAK"
    const QString db = f.dataFile(QStringLiteral("0001"));
    const QString bak = f.root() + QStringLiteral("0001/QMARK.BAK");
    const QString tmp = f.root() + QStringLiteral("0001/QMARK.$$$");
    ASSERT_TRUE(QFileInfo::exists(bak));
    const QByteArray newest = ReadAll(db);
    // Leaves the folder without a data file but with two readable copies, the renamed one being
    // the newer.
    ASSERT_TRUE(QFile::rename(db, tmp));
    {
        // The newer of the two copies by its time, whatever the clock says.
        QFile newer(tmp);
        ASSERT_TRUE(newer.open(QIODevice::ReadWrite));
        // Set to 60 seconds after the ".BAK" because two saves in quick succession could carry the
        // same time, leaving the choice between them open.
        ASSERT_TRUE(newer.setFileTime(QFileInfo(bak).lastModified().addSecs(60), QFileDevice::FileModificationTime));
    }

    EXPECT_TRUE(LoadCompany(f.system, key, QString()));
    EXPECT_EQ(f.system.Company().Telephone_No.text(), QStringLiteral("555 0101"));
    EXPECT_EQ(ReadAll(db), newest);
    EXPECT_TRUE(QFileInfo::exists(bak));
    // Recovery copies its source and does not move it, so both copies must survive.
    EXPECT_TRUE(QFileInfo::exists(tmp));

    // Copies that cannot be read are refused and left alone, and no new
    // company takes the folder's place.
    ASSERT_TRUE(QFile::remove(db));
    WriteAll(tmp, "not a company");
    WriteAll(bak, "nor this");
    const QString message = expectThrows([&] { (void)LoadCompany(f.system, key, QString()); });
    EXPECT_TRUE(message.contains(QStringLiteral("please restore the company from a backup")))
        << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_EQ(ReadAll(tmp), QByteArray("not a company"));
    EXPECT_EQ(ReadAll(bak), QByteArray("nor this"));
    // The company was open before this load; a refused recovery must not leave it in memory as if
    // it were complete.
    EXPECT_FALSE(f.system.CompanyComplete());
}

// The recovered data file is written through the company's own file steps,
// like a save: a failure leaves the copy alone and no half-written file.
// It is a copy, not a second name for the ".BAK": the saves after it rotate
// the files as ever and leave nothing behind.
TEST(CompanyOpen, RecoveryCopiesThroughTheCompanysFileSteps)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    const QString key = f.system.CompanyKey();
    f.system.SaveCompany();
    f.system.SaveCompany();
    const QString folder = f.root() + QStringLiteral("0001/");
    const QString db = f.dataFile(QStringLiteral("0001"));
    const QString bak = folder + QStringLiteral("QMARK.BAK");
    const QByteArray kept = ReadAll(bak);
    ASSERT_TRUE(QFile::remove(db));
    // Lists the whole folder in name order, so one comparison also catches stray temporary files.
    auto folderFiles = [&] { return QDir(folder).entryList(QDir::Files, QDir::Name); };

    FailingFileSystem fs;
    f.system.SetFileSystem(&fs);
    // Makes the first write of the recovery fail, after the copy has been chosen.
    fs.failAt = QStringLiteral("write#1");
    const QString message = expectThrows([&] { (void)LoadCompany(f.system, key, QString()); });
    EXPECT_TRUE(message.contains(QStringLiteral("please restore the company from a backup")))
        << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_EQ(ReadAll(bak), kept);
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("QMARK.BAK")});

    // Clears the planned failure and the recorded calls, so that the calls seen below belong to
    // the successful recovery alone.
    fs.failAt.clear();
    fs.calls.clear();
    EXPECT_TRUE(LoadCompany(f.system, key, QString()));
    EXPECT_FALSE(fs.calls.contains(QStringLiteral("link")));
    EXPECT_EQ(ReadAll(db), kept);
    EXPECT_EQ(ReadAll(bak), kept);
    // Equal bytes would also be seen through a hard link; different inodes prove two separate
    // files. Both were read just above, so neither value is the 0 of a missing file.
    EXPECT_NE(InodeOf(db), InodeOf(bak));
    // The saves below use the standard file steps again, and fs may be destroyed before the
    // system.
    f.system.SetFileSystem(nullptr);

    // Two rounds, to see the rotation go on: in the first the ".BAK" receives the recovered file,
    // in the second the file holding 555 0101.
    for (const char* phone : {"555 0101", "555 0202"}) {
        const QByteArray before = ReadAll(db);
        f.system.Company().Telephone_No.setText(QString::fromLatin1(phone));
        f.system.SaveCompany();
        EXPECT_EQ(ReadAll(bak), before) << phone;
        EXPECT_EQ(folderFiles(), (QStringList{QStringLiteral("QMARK.BAK"), QStringLiteral("QMARK.DB")})) << phone;
    }
    TTollisSystem reread;
    (void)reread.Open(db);
    EXPECT_EQ(reread.Company().Telephone_No.text(), QStringLiteral("555 0202"));
    reread.Validate();
}

// Folder 0001 is left with nothing but a ".BAK", which may be the last copy of someone's books;
// the new company must go to 0002.
TEST(CompanyOpen, ANewCompanyNeverTakesAFolderHoldingLeftoversOfASave)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    f.system.Company().Telephone_No.setText(QStringLiteral("555 0199"));
    f.system.SaveCompany();
    const QString db = f.dataFile(QStringLiteral("0001"));
    const QString bak = f.root() + QStringLiteral("0001/QMARK.BAK");
    // Makes way for the rename, since QFile::rename does not overwrite an existing file.
    QFile::remove(bak);
    ASSERT_TRUE(QFile::rename(db, bak));
    const QByteArray kept = ReadAll(bak);
    // The first system would otherwise still hold its company while the second one starts.
    ReleaseCompanyLock();

    // The scan no longer lists the company, so the next start makes a new
    // one, elsewhere.
    TCompanyListManager fresh;
    ServiceInstall<TCompanyListManager> freshInstall(fresh);
    fresh.Refresh();
    // A precondition: were the old company still listed, the load below could open it instead of
    // making a new one.
    ASSERT_TRUE(fresh.List().empty());
    TTollisSystem system;
    DetailsHost host(system);
    system.SetHost(&host);
    EXPECT_FALSE(LoadCompany(system, QString(), QString()));
    EXPECT_EQ(ReadAll(bak), kept);
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_FALSE(QFileInfo::exists(f.root() + QStringLiteral("0001/QMARK.$$$")));
    EXPECT_TRUE(QFileInfo::exists(f.dataFile(QStringLiteral("0002"))));
}

// Goes through three outcomes in turn: the copy is declined, then accepted, and finally there is
// no readable copy to offer.
TEST(CompanyOpen, ADamagedDataFileNamesTheCompanyAndOffersItsNewestReadableCopy)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    const QString key = f.system.CompanyKey();
    f.system.SaveCompany();
    f.system.Company().Telephone_No.setText(QStringLiteral("555 0101"));
    f.system.SaveCompany();
    f.system.Company().Telephone_No.setText(QStringLiteral("555 0202"));
    f.system.SaveCompany(); // the ".BAK" holds 555 0101
    const QString db = f.dataFile(QStringLiteral("0001"));
    const QString bak = f.root() + QStringLiteral("0001/QMARK.BAK");
    const QString aside = f.root() + QStringLiteral("0001/QMARK.DAMAGED");
    QByteArray damaged = ReadAll(db);
    // Changes one byte near the end. The header stays readable, which lets the message name the
    // company, while the checksum no longer fits.
    damaged[damaged.size() - 2] = char(damaged[damaged.size() - 2] ^ 0x5A);
    WriteAll(db, damaged);
    const QByteArray copy = ReadAll(bak);

    // Declined: the user knows which company it is, and nothing changes.
    f.host.questionAnswer = false;
    QString message = expectThrows([&] { (void)LoadCompany(f.system, key, QString()); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error loading Quillmark database.\r\rThe data file of the company "
                                                  "\"Acme Pty Ltd\" cannot be read:\rInvalid CRC in ")))
        << message.toStdString();
    // Each recorded question holds the title, the text and the label of the confirming button, in
    // that order.
    ASSERT_EQ(f.host.questions.size(), 1);
    EXPECT_EQ(f.host.questions[0][0], QStringLiteral("Damaged Company File"));
    EXPECT_TRUE(f.host.questions[0][1].contains(QStringLiteral("A copy saved on ")));
    EXPECT_TRUE(f.host.questions[0][1].contains(QStringLiteral("kept as QMARK.DAMAGED")));
    EXPECT_EQ(f.host.questions[0][2], QStringLiteral("&Open Copy"));
    EXPECT_EQ(ReadAll(db), damaged);
    EXPECT_EQ(ReadAll(bak), copy);
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_FALSE(f.system.CompanyComplete());

    // Accepted: the copy is the company again; the damaged file is kept.
    f.host.questionAnswer = true;
    EXPECT_TRUE(LoadCompany(f.system, key, QString()));
    EXPECT_EQ(f.system.CompanyKey(), key);
    // The older number shows the price of accepting: the change made by the last save is gone from
    // the opened company.
    EXPECT_EQ(f.system.Company().Telephone_No.text(), QStringLiteral("555 0101"));
    EXPECT_EQ(ReadAll(db), copy);
    EXPECT_EQ(ReadAll(bak), copy);
    EXPECT_EQ(ReadAll(aside), damaged);
    ReleaseCompanyLock();

    // Without a copy that can be read there is nothing to offer. (The data
    // file may share its content with the copy it came from: new files.)
    ASSERT_TRUE(QFile::remove(db) && QFile::remove(bak));
    WriteAll(db, damaged);
    WriteAll(bak, "not a company");
    f.host.questions.clear();
    message = expectThrows([&] { (void)LoadCompany(f.system, key, QString()); });
    EXPECT_TRUE(message.contains(QStringLiteral("\"Acme Pty Ltd\" cannot be read")));
    EXPECT_TRUE(message.contains(QStringLiteral("No copy of it that can be read was found")));
    EXPECT_TRUE(f.host.questions.isEmpty());
    EXPECT_EQ(ReadAll(db), damaged);
    EXPECT_EQ(ReadAll(aside), damaged);
    // With no copy to put in its place, the damaged file stays where it is and no second one is
    // set aside.
    EXPECT_FALSE(QFileInfo::exists(aside + QStringLiteral("2")));
}

// Here the header itself is ruined, so neither the name nor the key can come from the data file.
TEST(CompanyOpen, ACompanyWhoseBlockIsDamagedIsNamedAndKeyedFromItsCopy)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    const QString key = f.system.CompanyKey();
    f.system.SaveCompany();
    f.system.SaveCompany();
    ReleaseCompanyLock();
    const QString db = f.dataFile(QStringLiteral("0001"));
    QByteArray damaged = ReadAll(db);
    // Overwrites offsets 12 to 131, the start of the 512-byte company block, including the GUID
    // and its length byte.
    for (int i = 12; i < 12 + 120; ++i)
        damaged[i] = char(0xEE);
    WriteAll(db, damaged);

    // Listed under a key the scan made up, without a name: still told which
    // company it is, from its copy.
    f.list().Refresh();
    ASSERT_EQ(f.list().List().size(), 1u);
    // Confirms that the true key is unknown to the list, so finding it again after the load shows
    // it came from the copy.
    ASSERT_EQ(f.list().FindByGUID(key), nullptr);
    f.host.questionAnswer = true;
    // The empty key leaves the choice to LoadCompany, as the caller could not name the company by
    // its old key.
    EXPECT_TRUE(LoadCompany(f.system, QString(), QString()));
    ASSERT_EQ(f.host.questions.size(), 1);
    EXPECT_TRUE(f.host.questions[0][1].contains(QStringLiteral("the company \"Acme Pty Ltd\" cannot be read")))
        << f.host.questions[0][1].toStdString();
    EXPECT_EQ(f.system.CompanyKey(), key);
    ASSERT_TRUE(f.list().FindByGUID(key));
    EXPECT_EQ(f.list().FindByGUID(key)->CompanyName, QStringLiteral("Acme Pty Ltd"));
    EXPECT_EQ(f.list().CurrentGUID(), key);
}

// Whoever empties the open company (a load over it, a restore reopening it,
// a deletion), the screens that were told of it hear of its closing first,
// once, while its records are still there.
TEST(CompanyOpen, ScreensShowingACompanyAreToldBeforeItsRecordsGo)
{
    OpenFixture f;
    ASSERT_FALSE(LoadCompany(f.system, QString(), QString()));
    const QString key = f.system.CompanyKey();
    // Shares the host's list of deliveries, so messages to the screen and to the main window are
    // kept in one sequence.
    FakeScreen screen(QStringLiteral("TCustomerForm"), f.host.deliveries);
    f.system.AddChildForm(&screen);
    QList<int> customersWhenTold;
    screen.onBroadcast = [&](quint32 message, quint8, void*) {
        // Takes the count at the moment of the message. It is 1 while the cash sales customer is
        // still there and would be 0 if the records had gone first.
        if (message == WM_COMPANY_CLOSING) customersWhenTold << f.system.Customers().Count();
    };

    // The load told the screens of the company.
    f.system.Clear();
    // The second call finds no company left to close and must stay silent.
    f.system.Clear();
    EXPECT_EQ(customersWhenTold, QList<int>{1});

    // Opened over an empty system object: nothing to let go of; opened over
    // the open company: told once.
    EXPECT_TRUE(LoadCompany(f.system, key, QString()));
    EXPECT_EQ(customersWhenTold, QList<int>{1});
    EXPECT_TRUE(LoadCompany(f.system, key, QString()));
    EXPECT_EQ(customersWhenTold, (QList<int>{1, 1}));
    // The screen is destroyed before the fixture, so it has to be taken off the system's list
    // first.
    f.system.RemoveChildForm(&screen);
}
