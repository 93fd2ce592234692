#include "common/receipt_company.h"
#include "common/test_support.h"
#include "core/exception.h"
#include "platform/clock.h"
#include "platform/service.h"
#include "settings/location_fixture.h"
#include "store/company_fixture.h"
#include "store/document_void.h"
#include "store/fake_system_host.h"
#include "store/receipt_posting.h"
#include "store/file_crc.h"
#include "store/save_reuse.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace qm {
namespace {

using test::d;
using test::messageOf;

// A company saved once, changed the way the program changes it, and saved
// again: the second save copies what did not change, and its file must be
// byte for byte the company written whole.
class SaveReuseTest : public ::testing::Test
{
  public:
    void SetUp() override
    {
        ASSERT_TRUE(place.dir.isValid());
        co.sys.SetPlace(&place);
        co.sys.SetHost(&host);
        co.sys.SetCompanyKey(test::FakePlace::key());
        first = co.invoice(co.acme, d(1, 2, 2024), 10000);
        second = co.invoice(co.beta, d(2, 2, 2024), 2500);
        co.invoice(co.acme, d(3, 2, 2024), 700);
        statement = co.statement(co.acme, d(4, 2, 2024));
        co.customer(co.beta).Rec.Notes = "Delivers before nine";
        co.sys.SaveCompany();
        ASSERT_TRUE(co.sys.LastSaveReport().wholeCheck); // nothing was kept from a save before
    }

    // The company written whole, with its check.
    QByteArray whole()
    {
        TIOStream stream;
        co.sys.Save(stream);
        return stream.Bytes();
    }

    qmtest::Locations places;
    FixedClock clock{QDate(2024, 3, 15)};
    ServiceInstall<Clock> clockInstall{clock};
    test::ReceiptCompany co;
    test::FakePlace place;
    test::FakeSystemHost host;
    Invoice_Header_Rec* first = nullptr;
    Invoice_Header_Rec* second = nullptr;
    Ledger_Rec* statement = nullptr;
};

// Jobs run once each, on the helpers' threads and this one; a job that runs
// jobs of its own in parallel, while the helpers are busy, never waits for a
// helper, and the next run finds the kept threads.
TEST(ParallelJobs, EveryJobRunsOnceAndNestedRunsNeverWaitForAHelper)
{
    for (int round = 0; round < 3; ++round) {
        std::vector<std::atomic<int>> runs(64);
        std::vector<std::atomic<int>> innerRuns(64 * 8);
        std::vector<std::function<void()>> jobs;
        for (int i = 0; i < 64; ++i) {
            jobs.push_back([&, i] {
                ++runs[size_t(i)];
                std::vector<std::function<void()>> inner;
                for (int k = 0; k < 8; ++k)
                    inner.push_back([&, i, k] { ++innerRuns[size_t(i * 8 + k)]; });
                RunJobsInParallel(inner, true, 8);
            });
        }
        RunJobsInParallel(jobs, true, 8);
        for (const auto& n : runs)
            ASSERT_EQ(n.load(), 1);
        for (const auto& n : innerRuns)
            ASSERT_EQ(n.load(), 1);
    }
    // Small work is done on this thread alone.
    const std::thread::id here = std::this_thread::get_id();
    std::vector<std::thread::id> where(4);
    std::vector<std::function<void()>> small;
    for (int i = 0; i < 4; ++i)
        small.push_back([&, i] { where[size_t(i)] = std::this_thread::get_id(); });
    RunJobsInParallel(small, false, 8);
    for (const std::thread::id& id : where)
        EXPECT_EQ(id, here);
}

// A job that raises, on a helper thread or this one, does not end the
// program: its exception comes out of the run once every started job ended.
TEST(ParallelJobs, AJobThatRaisesIsRaisedByTheRun)
{
    for (const bool large : {true, false}) {
        for (const int failing : {0, 31, 63}) {
            std::atomic<int> running{0};
            std::vector<std::function<void()>> jobs;
            for (int i = 0; i < 64; ++i) {
                jobs.push_back([&, i] {
                    ++running;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    --running;
                    if (i == failing)
                        throw Exception(QStringLiteral("Amount out of range"));
                });
            }
            EXPECT_EQ(messageOf([&] { RunJobsInParallel(jobs, large, 8); }), QStringLiteral("Amount out of range"))
                << large << " " << failing;
            EXPECT_EQ(running.load(), 0);
        }
    }
}

TEST_F(SaveReuseTest, EachChangeSavesTheBytesOfTheWholeCompany)
{
    struct Case
    {
        const char* what;
        std::function<void(SaveReuseTest&)> change;
        bool wholeCheck;
    };
    const Case cases[] = {
        {"an invoice posted", [](SaveReuseTest& t) { t.co.invoice(t.co.beta, d(5, 3, 2024), 4400); }, false},
        {"a receipt allocated",
         [](SaveReuseTest& t) {
             ReceiptPosting p;
             p.customer = t.co.acme;
             p.number = 7;
             p.date = d(10, 3, 2024);
             p.received = 6000;
             p.invoices = {{t.first->LRN, 6000, 0}};
             PostReceipt(t.co.sys, p);
         },
         false},
        {"an invoice voided",
         [](SaveReuseTest& t) {
             TDocumentVoid v(t.co.sys, t.second);
             ASSERT_TRUE(v.CanVoid());
             v.Apply(
                 {d(15, 3, 2024), QStringLiteral("Voided on 15/03/24 10:30:00"), QStringLiteral("Twice")});
         },
         false},
        {"a customer's name typed over",
         [](SaveReuseTest& t) { t.co.customer(t.co.acme).Rec.Name.assign("Acme Hardware Pty"); }, false},
        {"a note added to",
         [](SaveReuseTest& t) {
             RecordText& notes = t.co.customer(t.co.beta).Rec.Notes;
             notes = notes.toByteArray() + " on weekdays";
         },
         false},
        {"a note changed to another of its length",
         [](SaveReuseTest& t) { t.co.customer(t.co.beta).Rec.Notes = "Delivers before noon on weekdays"; }, false},
        {"a ledger entry deleted", [](SaveReuseTest& t) { t.co.sys.Ledger().DeleteAndFree(t.statement); },
         false},
        {"the customers sorted again",
         [](SaveReuseTest& t) {
             // A new code moves the customer to its new place in the list.
             TCustomers& customers = t.co.sys.Customers();
             std::unique_ptr<TCustomer> acme = customers.Delete(&t.co.customer(t.co.acme));
             acme->Rec.Code.assign("ZACME");
             customers.Add(std::move(acme));
         },
         false},
        {"a customer deleted",
         [](SaveReuseTest& t) {
             const qint32 lrn = t.co.addCustomer("GONE", "Gone Soon");
             t.co.sys.SaveCompany();
             t.co.sys.Customers().DeleteAndFree(&t.co.customer(lrn));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        {
            const test::CheckEverySaveOff quickWayAlone;
            co.sys.SaveCompany();
        }
        EXPECT_EQ(co.sys.LastSaveReport().wholeCheck, c.wholeCheck);
        EXPECT_GT(co.sys.LastSaveReport().recordsCopied, 0);
        EXPECT_EQ(test::ReadAll(place.FileNames().data), whole());
        EXPECT_EQ(co.problems(), QString());
        co.sys.SetPlace(&place); // the check of the books wrote the company elsewhere
    }
    EXPECT_TRUE(host.events.filter(QStringLiteral("fatal")).isEmpty());
}

TEST_F(SaveReuseTest, ASaveWithNothingChangedCopiesEveryRecord)
{
    const test::CheckEverySaveOff quickWayAlone;
    co.sys.SaveCompany();
    EXPECT_FALSE(co.sys.LastSaveReport().wholeCheck);
    EXPECT_EQ(co.sys.LastSaveReport().recordsWritten, 0);
    EXPECT_EQ(test::ReadAll(place.FileNames().data), whole());
}

// A record's place in the last save goes into one word. Places within it
// come back as they went in; a record beyond it has no place, is never copied
// even with its fingerprint unchanged, and is never read back.
TEST(KeptRecord, APlaceBeyondOneWordIsNeverCopiedNorReadBack)
{
    struct Case
    {
        qint64 offset;
        qint64 length;
        bool placed;
    };
    const Case cases[] = {{0, 0, true},
                          {4, 1, true},
                          {(qint64(1) << 40) - 2, (qint64(1) << 24) - 1, true},
                          {(qint64(1) << 40) - 1, 5, false},
                          {5, qint64(1) << 24, false},
                          {qint64(1) << 50, 10, false},
                          {-1, 5, false},
                          {5, -1, false}};
    const QByteArray bytes(64, 'x');
    for (const Case& c : cases) {
        const KeptRecord kept(&c, 42, c.offset, c.length);
        EXPECT_EQ(kept.Placed(), c.placed) << c.offset << " " << c.length;
        EXPECT_EQ(kept.Offset(), c.placed ? c.offset : -1);
        EXPECT_EQ(kept.Length(), c.placed ? c.length : -1);
        ListChanges changes;
        changes.fingerprints = {42};
        changes.kept = {0};
        EXPECT_EQ(changes.reusable(0, {kept}), c.placed) << c.offset << " " << c.length;
        if (!c.placed) EXPECT_THROW((void)KeptBytesOf(bytes, kept), Exception);
    }
}

// A customer whose notes make a record too long to place is written afresh by
// every save, the rest copied; what it held at the last save cannot be read
// back, so the save checks the whole company rather than the changes alone.
TEST_F(SaveReuseTest, ARecordTooLongToPlaceIsWrittenAfreshAndCheckedWhole)
{
    const test::CheckEverySaveOff quickWayAlone;
    const QString file = place.FileNames().data;
    co.customer(co.beta).Rec.Notes = QByteArray((16 << 20) + 10, 'n');
    co.sys.SaveCompany();
    EXPECT_EQ(test::ReadAll(file), whole());

    co.sys.SaveCompany();
    EXPECT_TRUE(co.sys.LastSaveReport().wholeCheck);
    EXPECT_EQ(co.sys.LastSaveReport().recordsWritten, 1);
    EXPECT_GT(co.sys.LastSaveReport().recordsCopied, 0);
    EXPECT_EQ(test::ReadAll(file), whole());

    co.customer(co.beta).Rec.Notes = QByteArray((16 << 20) + 20, 'm');
    co.sys.SaveCompany();
    EXPECT_TRUE(co.sys.LastSaveReport().wholeCheck);
    EXPECT_EQ(co.sys.LastSaveReport().recordsWritten, 1);
    EXPECT_EQ(test::ReadAll(file), whole());

    co.customer(co.beta).Rec.Notes = "Delivers before ten";
    co.sys.SaveCompany();
    EXPECT_TRUE(co.sys.LastSaveReport().wholeCheck);
    EXPECT_EQ(test::ReadAll(file), whole());
}

// A sink that keeps what it is given, as a file would hold it.
class KeepingSink : public FileSink
{
  public:
    void put(QByteArrayView b) override { bytes.append(b); }
    void putAt(qint64 at, QByteArrayView b) override { bytes.replace(at, b.size(), b.toByteArray()); }
    QByteArray bytes;
};

// Fresh bytes of several buffers' worth, and stretches of the last save's
// file short and long, come out in their order with the CRC of the whole in
// bytes 0 to 3; a stretch past the end of that file fails the save.
TEST(StreamedSave, FreshAndCopiedBytesMakeTheFileInTheirOrderWithItsCRC)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lastSave = dir.filePath(QStringLiteral("last"));
    QByteArray old(9 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < old.size(); ++i)
        old[i] = char(i * 7 + i / 4093);
    test::WriteAll(lastSave, old);
    QFile from(lastSave);
    ASSERT_TRUE(from.open(QIODevice::ReadOnly));

    QByteArray expected(4, '\0');
    KeepingSink sink;
    {
        StreamedSave save(sink, from.handle());
        for (int i = 0; i < 70000; ++i) {
            const QByteArray record = "record " + QByteArray::number(i) + QByteArray(i % 97, 'r');
            if (i == 0) save.Out().WriteInt32(0);
            save.Out().Write(record);
            expected += record;
            save.Written();
            if (i % 9000 == 5) {
                save.Copy(i, 100 + i); // a few records
                expected += old.mid(i, 100 + i);
            }
            if (i == 40000) {
                save.Copy(1000, 6 << 20); // a long stretch
                expected += old.mid(1000, 6 << 20);
            }
            ASSERT_EQ(save.Position(), expected.size());
        }
        const quint32 crc = save.Finish();
        EXPECT_EQ(crc, CRC32Of(QByteArrayView(expected).sliced(4)));
        for (int i = 0; i < 4; ++i)
            expected[i] = char(crc >> (8 * i));
    }
    EXPECT_TRUE(sink.bytes == expected);

    KeepingSink failing;
    StreamedSave save(failing, from.handle());
    save.Out().WriteInt32(0);
    save.Copy(old.size() - 10, 1 << 20);
    EXPECT_EQ(messageOf([&] { (void)save.Finish(); }), QStringLiteral("Cannot read the last save: Input/output error"));
}

// The file an open read passed the whole check when it was saved: the first
// save after the open checks what changed since, and writes what a save of
// the company from scratch writes. A file of an older version is checked
// whole and written afresh.
TEST_F(SaveReuseTest, AReopenedCompanyIsCheckedForWhatChangedSinceItsOpen)
{
    const test::CheckEverySaveOff quickWayAlone;
    const QString file = place.FileNames().data;
    co.sys.Clear();
    (void)co.sys.Open(file);
    co.sys.SaveCompany();
    EXPECT_FALSE(co.sys.LastSaveReport().wholeCheck);
    EXPECT_EQ(co.sys.LastSaveReport().recordsWritten, 0);
    EXPECT_EQ(test::ReadAll(file), whole());

    co.sys.Clear();
    (void)co.sys.Open(file);
    co.invoice(co.beta, d(5, 3, 2024), 4400);
    co.sys.SaveCompany();
    EXPECT_FALSE(co.sys.LastSaveReport().wholeCheck);
    EXPECT_EQ(test::ReadAll(file), whole());

    // Written by a version before this one: nothing in it is vouched for.
    TIOStream older(test::ReadAll(file));
    older.SetPosition(4);
    older.WriteInt32(CurrentDataVersion - 1);
    EmbedCRC(older);
    test::WriteAll(file, older.Bytes());
    co.sys.Clear();
    (void)co.sys.Open(file);
    co.sys.SaveCompany();
    EXPECT_TRUE(co.sys.LastSaveReport().wholeCheck);
    EXPECT_EQ(co.sys.LastSaveReport().recordsCopied, 0);
}

// The records an open reads are copied from its file by the save after it:
// with nothing changed the file is written as it was read, and a change
// after the open is saved among the copied records.
TEST_F(SaveReuseTest, ASaveAfterAnOpenCopiesTheRecordsItRead)
{
    const QString file = place.FileNames().data;
    co.sys.SaveCompany();
    const QByteArray read = test::ReadAll(file);
    co.sys.Clear();
    (void)co.sys.Open(file);
    const TTollisSystem& sys = co.sys;
    const int records = sys.Customers().Count() + sys.Ledger().Count() + sys.Invoices().Count() +
                        sys.Receipts().Count() + sys.Quotes().Count() + sys.CreditNotes().Count() +
                        sys.TaxCategories().Count() + sys.PaymentTerms().Count() + sys.Items().Count() +
                        sys.Chart().Count();
    co.sys.SaveCompany();
    EXPECT_EQ(co.sys.LastSaveReport().recordsCopied, records);
    EXPECT_EQ(co.sys.LastSaveReport().recordsWritten, 0);
    EXPECT_EQ(test::ReadAll(file), read);

    co.sys.Clear();
    (void)co.sys.Open(file);
    co.invoice(co.beta, d(5, 3, 2024), 4400);
    co.sys.SaveCompany();
    EXPECT_GT(co.sys.LastSaveReport().recordsCopied, 0);
    EXPECT_EQ(test::ReadAll(file), whole());
}

// A file written over in place after the open holds other bytes than were
// read: the save writes every record afresh rather than copy them.
TEST_F(SaveReuseTest, AFileWrittenOverAfterTheOpenIsNotCopiedFrom)
{
    const test::CheckEverySaveOff quickWayAlone;
    const QString file = place.FileNames().data;
    co.sys.Clear();
    (void)co.sys.Open(file);
    QFile over(file);
    ASSERT_TRUE(over.open(QIODevice::ReadWrite));
    const qint64 size = over.size();
    ASSERT_GT(size, 700);
    ASSERT_TRUE(over.seek(600));
    ASSERT_EQ(over.write(QByteArray(size - 601, '\x7f')), size - 601);
    over.close();
    co.sys.SaveCompany();
    EXPECT_EQ(co.sys.LastSaveReport().recordsCopied, 0);
    EXPECT_EQ(test::ReadAll(file), whole());
}

} // namespace
} // namespace qm
