#include "common/large_pages_probe.h"
#include "common/receipt_company.h"
#include "platform/clock.h"
#include "platform/self_check.h"
#include "platform/service.h"
#include "store/company_fixture.h"
#include "store/company_pieces.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace qm {
namespace {

using test::d;

// Where the sections of a file written by a save begin: after the header
// and the company block.
constexpr FilePlace FirstSection{12 + 512, 0};

// Texts that hold the bytes which begin an invoice and a ledger entry: a
// piece guessed to begin there begins in the middle of a record.
const QByteArray InvoiceLookalike("\x49\x46\x48\x03\x01\x00\x00\x00", 8);
const QByteArray LedgerLookalike("\x1f\x1e\x20\x03\x05\x00\x00\x00", 8);

// A company of many records of the large lists, some of whose texts look
// like the beginning of a record.
QByteArray LookalikeCompany()
{
    test::ReceiptCompany co;
    for (int i = 0; i < 24; ++i) {
        Invoice_Header_Rec* invoice = co.invoice(i % 2 ? co.acme : co.beta, d(1 + i % 28, 2, 2024), 1000 + i);
        if (i % 3 == 0) invoice->Notes = InvoiceLookalike + QByteArray::number(i);
        if (i % 4 == 1) invoice->First_Line->Item_Desc = LedgerLookalike + InvoiceLookalike;
    }
    for (int i = 0; i < 6; ++i)
        co.cashSale(d(2 + i, 2, 2024), 500 + i);
    for (int i = 0; i < 4; ++i)
        co.creditNote(co.acme, d(10 + i, 2, 2024), 100 + i);
    co.statement(co.acme, d(28, 2, 2024))->Notes = LedgerLookalike;
    co.statement(co.beta, d(28, 2, 2024));
    co.customer(co.beta).Rec.Notes = InvoiceLookalike + LedgerLookalike;
    return co.bytes();
}

// Every record read, written out again list by list, and where the small
// sections lie: two readings that agree on this read the same company.
template <class Rec> void writeBatch(TIOStream& out, const RecordBatch<Rec>& batch)
{
    for (const auto& rec : batch) {
        WriteRecord(rec.get(), out);
        for (const auto* line = rec->First_Line.get(); line; line = line->Next.get())
            WriteRecord(line, out);
    }
}

QByteArray Summary(const std::vector<CompanyPiece>& pieces)
{
    TIOStream out;
    for (const CompanyPiece& piece : pieces) {
        for (const FilePlace& place : piece.smallSections) {
            out.WriteInt64(place.at);
            out.WriteUInt8(place.section);
        }
    }
    for (const CompanyPiece& piece : pieces)
        for (const auto& customer : piece.customers)
            WriteRecord(&customer->Rec, out);
    for (const CompanyPiece& piece : pieces) {
        for (const auto& entry : piece.ledger) {
            WriteRecord(entry.get(), out);
            for (const auto* detail = entry->First_Detail.get(); detail; detail = detail->Next.get())
                WriteRecord(detail, out);
        }
    }
    for (const CompanyPiece& piece : pieces) {
        writeBatch(out, piece.invoices);
        writeBatch(out, piece.receipts);
        writeBatch(out, piece.quotes);
        writeBatch(out, piece.creditNotes);
    }
    return out.Bytes();
}

struct Reading
{
    std::vector<CompanyPiece> pieces;
    int wrongGuesses = 0;
};

Reading ReadInPieces(const QByteArray& bytes, const std::vector<qint64>& splits)
{
    const TIOStream file(bytes);
    Reading reading;
    reading.pieces = PlanCompanyPieces(FirstSection, splits);
    std::vector<FilePlace> guessed;
    for (CompanyPiece& piece : reading.pieces) {
        ReadCompanyPiece(file, piece);
        guessed.push_back(piece.start);
    }
    if (const std::exception_ptr error = JoinCompanyPieces(file, reading.pieces)) std::rethrow_exception(error);
    for (size_t i = 0; i < reading.pieces.size(); ++i)
        if (reading.pieces[i].start != guessed[i]) ++reading.wrongGuesses;
    return reading;
}

QString OpenError(const QByteArray& bytes)
{
    TTollisSystem sys;
    TIOStream stream(bytes);
    try {
        (void)sys.Open(stream);
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("opened");
}

class CompanyPiecesTest : public ::testing::Test
{
  protected:
    FixedClock clock{QDate(2024, 3, 15)};
    ServiceInstall<Clock> clockInstall{clock};
};

// A piece may be guessed to begin anywhere, a text that looks like a record
// included: what is read is always what reading the file whole reads.
TEST_F(CompanyPiecesTest, EveryPlaceToSplitReadsWhatReadingWholeReads)
{
    const QByteArray bytes = LookalikeCompany();
    const qint64 lookalike = bytes.indexOf(InvoiceLookalike);
    ASSERT_GT(lookalike, 0);
    // The guess really does fall for the text.
    EXPECT_EQ(FindLikelyRecordStart(bytes, lookalike).at, lookalike + 1);

    const QByteArray whole = Summary(ReadInPieces(bytes, {}).pieces);
    int wrongGuesses = 0;
    // Every third place to split: a guess is the first likely start at or
    // after it, so guesses still land on each text that looks like a record.
    for (qint64 split = FirstSection.at; split < bytes.size(); split += 3) {
        const Reading two = ReadInPieces(bytes, {split});
        ASSERT_EQ(Summary(two.pieces), whole) << "split at " << split;
        wrongGuesses += two.wrongGuesses;
        if (split % 33 == 0) {
            const Reading four = ReadInPieces(bytes, {split, split + 37, split + 38, split + 401});
            ASSERT_EQ(Summary(four.pieces), whole) << "split at " << split << " and after";
            wrongGuesses += four.wrongGuesses;
        }
    }
    EXPECT_GT(wrongGuesses, 0);
}

// Looked for in the file a few bytes at a time, a likely record start is the
// one its bytes whole give, wherever a stretch read ends; a mapped file is
// read for it without one page of its mapping.
TEST_F(CompanyPiecesTest, ALikelyStartFoundInTheFileIsTheOneItsBytesGive)
{
    const QByteArray bytes = LookalikeCompany();
    const TIOStream inMemory(bytes);
    for (const qint64 atATime : {1, 2, 3, 4, 7, 64, 4096}) {
        for (qint64 from = 0; from <= bytes.size(); ++from) {
            const FilePlace expected = FindLikelyRecordStart(bytes, from);
            ASSERT_EQ(FindLikelyRecordStart(inMemory, from, atATime), expected)
                << "from " << from << ", " << atATime << " at a time";
        }
    }
    // Cut short at every length: the last bytes are judged as the whole
    // bytes judge them.
    for (qint64 size = 1; size < 400; ++size) {
        const QByteArray cut = bytes.left(size);
        ASSERT_EQ(FindLikelyRecordStart(TIOStream(cut), 0, 5), FindLikelyRecordStart(cut, 0)) << size;
    }

    QTemporaryDir dir;
    TIOStream mapped;
    ASSERT_TRUE(test::MapBytesInto(dir, bytes, mapped));
    mapped.GiveBackMappedPages();
    for (qint64 from = 0; from <= bytes.size(); from += 5)
        ASSERT_EQ(FindLikelyRecordStart(mapped, from, 61), FindLikelyRecordStart(bytes, from)) << from;
    EXPECT_EQ(test::ResidentBytesOfMapping(mapped.Bytes().constData()), 0);
}

// A mapped file cut short since it was mapped is not looked at beyond its end
// through the mapping: the look reads the file and says it ends early.
TEST_F(CompanyPiecesTest, ALookBeyondTheEndOfAFileCutShortSaysSo)
{
    const QByteArray bytes = LookalikeCompany();
    QTemporaryDir dir;
    TIOStream mapped;
    ASSERT_TRUE(test::MapBytesInto(dir, bytes, mapped));
    ASSERT_TRUE(QFile::resize(dir.filePath("QMARK.DB"), 100));
    try {
        (void)FindLikelyRecordStart(mapped, bytes.size() / 2);
        ADD_FAILURE() << "a file cut short was looked at past its end";
    } catch (const EIOStreamError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("The file could not be read: the file ends at position")))
            << e.message().toStdString();
    }
}

// Read in any number of pieces, the company saves to the bytes it was read
// from: several for each thread too, the last ones shorter.
TEST_F(CompanyPiecesTest, OpenedInPiecesTheCompanySavesToTheSameBytes)
{
    const QByteArray bytes = LookalikeCompany();
    for (const int pieces : {1, 2, 3, 4, 5, 6, 7, 8, 9, 4 * TTollisSystem::ThreadsToReadWith(),
                             6 * TTollisSystem::ThreadsToReadWith() + 1}) {
        test::PiecesForEveryOpen set(pieces);
        TTollisSystem sys;
        TIOStream in(bytes);
        ASSERT_NO_THROW((void)sys.Open(in)) << pieces;
        EXPECT_EQ(sys.Invoices().Count(), 30) << pieces;
        EXPECT_EQ(test::CompanyBytes(sys), bytes) << pieces;
    }
}

// The bytes a record of a large list and whatever belongs to it take in a
// file.
template <class Rec> QByteArray RecordBytes(const Rec* rec)
{
    TIOStream out;
    WriteRecord(rec, out);
    if constexpr (requires { rec->First_Detail; }) {
        for (const auto* detail = rec->First_Detail.get(); detail; detail = detail->Next.get())
            WriteRecord(detail, out);
    } else {
        for (const auto* line = rec->First_Line.get(); line; line = line->Next.get())
            WriteRecord(line, out);
    }
    return out.Bytes();
}

// Records out of their list's order are put in their places, as adding them
// one by one does, and a record that is there twice is refused, in however
// many pieces the file is read.
TEST_F(CompanyPiecesTest, RecordsOutOfOrderAreSortedAndATwiceReadRecordRefused)
{
    const QByteArray bytes = LookalikeCompany();
    TTollisSystem read;
    {
        TIOStream in(bytes);
        ASSERT_NO_THROW((void)read.Open(in));
    }
    ASSERT_GE(read.Ledger().Count(), 3);
    const QByteArray first = RecordBytes(read.Ledger().At(0));
    const QByteArray second = RecordBytes(read.Ledger().At(1));
    const qint64 at = bytes.indexOf(first + second);
    ASSERT_GT(at, 0);
    QByteArray swapped = bytes;
    swapped.replace(at, first.size() + second.size(), second + first);
    const QByteArray invoice = RecordBytes(read.Invoices().At(3));
    QByteArray twice = bytes;
    twice.insert(bytes.indexOf(invoice), invoice);
    for (int pieces = 1; pieces <= 4; ++pieces) {
        test::PiecesForEveryOpen set(pieces);
        TTollisSystem sys;
        TIOStream in(swapped);
        ASSERT_NO_THROW((void)sys.Open(in)) << pieces;
        EXPECT_EQ(test::CompanyBytes(sys), bytes) << pieces;
        EXPECT_EQ(OpenError(twice), QStringLiteral("Trying to add duplicate key")) << pieces;
    }
}

// A damaged file fails with the text reading it whole gives, wherever the
// pieces begin.
TEST_F(CompanyPiecesTest, ADamagedFileFailsInPiecesAsWhole)
{
    const QByteArray bytes = LookalikeCompany();
    const QByteArray firstNote = InvoiceLookalike + QByteArray("0");
    const qint64 firstNoteAt = bytes.indexOf(firstNote);
    const qint64 lastInvoice = bytes.lastIndexOf(QByteArray("\x49\x46", 2));
    struct Case
    {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"an unknown token after a text that looks like a record",
         [&](QByteArray& b) { b[firstNoteAt + firstNote.size()] = char(0x21); }},
        {"an invoice that begins with an unknown token", [&](QByteArray& b) { b[lastInvoice + 1] = char(0x21); }},
        {"cut short among the invoices", [&](QByteArray& b) { b.truncate(lastInvoice + 5); }},
        {"cut short in a text that looks like a record",
         [&](QByteArray& b) { b.truncate(bytes.indexOf(LedgerLookalike) + 2); }},
        {"no end token", [&](QByteArray& b) { b.chop(1); }},
        {"an unknown token in a small list",
         [&](QByteArray& b) { b[bytes.indexOf(QByteArray("N30")) + 3] = char(0x21); }},
    };
    for (const Case& c : cases) {
        QByteArray damaged = bytes;
        c.damage(damaged);
        QString whole;
        {
            test::PiecesForEveryOpen set(1);
            whole = OpenError(damaged);
        }
        ASSERT_NE(whole, QStringLiteral("opened")) << c.name;
        for (int pieces = 2; pieces <= 12; ++pieces) {
            test::PiecesForEveryOpen set(pieces);
            EXPECT_EQ(OpenError(damaged), whole) << c.name << ", " << pieces << " pieces";
        }
    }
}

} // namespace
} // namespace qm
