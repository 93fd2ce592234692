/*
 * Pins the byte format of a stream of numbered fields and the ways of reading it back: from
 * memory, from a mapped file and through a window onto that file. A field is a token byte, then
 * mostly an op code and a value; zero, false and empty values are not written at all. The later
 * tests write one known run of fields, read it in several ways, and compare places, values and
 * CRCs. They also check when memory already read is given back, and that this changes nothing for
 * other holders of the bytes.
 */
#include "store/file_crc.h"
#include "store/token_stream.h"

#include "common/large_pages_probe.h"
#include "common/test_support.h"
#include "common/whole_file_fault.h"
#include "store/company_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <random>
#include <vector>

using namespace qm;

namespace {

// Runs the writer on a fresh stream, so the result holds the bytes of that one call and nothing
// before them.
QByteArray written(const std::function<void(TIOStream&)>& write)
{
    TIOStream s;
    write(s);
    return s.Bytes();
}

// Turns the stream's own error into its message. A read that succeeds gives a marker text, which
// matches no expected message, and an exception of another type goes through to the test.
QString readError(const QByteArray& bytes, const std::function<void(TIOStream&)>& read)
{
    TIOStream s(bytes);
    try {
        read(s);
    } catch (const EIOStreamError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(TokenStream, WritersProduceTheFileBytes)
{
    const QByteArray sixty(60, 'x');
    // Each row gives a call and its exact bytes, numbers lowest byte first. WriteLongIntValue(18,
    // -2) gives 12 for the token, 03 for the op code and feffffff for the value. A short text has
    // a one-byte length and is cut at 255, a long text has a four-byte length, and a BLongInt puts
    // its index byte before the value. The rows with an empty result show that a zero, false or
    // empty value leaves out the token too, so a reader must take a missing field as that default.
    const std::pair<std::function<void(TIOStream&)>, QByteArray> cases[] = {
        {[](TIOStream& s) { s.WriteToken(254); }, QByteArray::fromHex("fe")},
        {[](TIOStream& s) { s.WriteBooleanValue(12, true); }, QByteArray::fromHex("0c02")},
        {[](TIOStream& s) { s.WriteBooleanValue(12, false); }, QByteArray()},
        {[](TIOStream& s) { s.WriteByteValue(17, 2); }, QByteArray::fromHex("110102")},
        {[](TIOStream& s) { s.WriteByteValue(17, 0); }, QByteArray()},
        {[](TIOStream& s) { s.WriteLongIntValue(18, -2); }, QByteArray::fromHex("1203feffffff")},
        {[](TIOStream& s) { s.WriteLongIntValue(18, 0); }, QByteArray()},
        {[](TIOStream& s) { s.WriteDateValue(29, 146097); }, QByteArray::fromHex("1d04b13a0200")},
        {[](TIOStream& s) { s.WriteDateValue(29, 0); }, QByteArray()},
        {[](TIOStream& s) { s.WriteMoneyValue(5, -1); }, QByteArray::fromHex("0505ffffffffffffffff")},
        {[](TIOStream& s) { s.WriteMoneyValue(5, Q_INT64_C(4294967296)); },
         QByteArray::fromHex("05050000000001000000")},
        {[](TIOStream& s) { s.WriteMoneyValue(5, 0); }, QByteArray()},
        {[](TIOStream& s) { s.WriteShortStringValue(12, QByteArray("Acme")); },
         QByteArray::fromHex("0c070441636d65")},
        {[](TIOStream& s) { s.WriteShortStringValue(12, QByteArray()); }, QByteArray()},
        {[](TIOStream& s) { s.WriteShortStringValue(12, ShortString<3>(QByteArray("Acme"))); },
         QByteArray::fromHex("0c070341636d")},
        {[](TIOStream& s) { s.WriteShortStringValue(12, QByteArray(300, 'y')); },
         QByteArray::fromHex("0c07ff") + QByteArray(255, 'y')},
        {[](TIOStream& s) { s.WriteAnsiStringValue(40, QByteArray("hi")); },
         QByteArray::fromHex("281002000000 6869")},
        {[](TIOStream& s) { s.WriteAnsiStringValue(40, QByteArray()); }, QByteArray()},
        {[](TIOStream& s) { s.WriteBLongIntValue(32, 4, 7); }, QByteArray::fromHex("200e0407000000")},
        {[](TIOStream& s) { s.WriteBLongIntValue(32, 0, -1); }, QByteArray::fromHex("200e00ffffffff")},
        {[](TIOStream& s) { s.WriteBLongIntValue(32, 4, 0); }, QByteArray()},
    };
    int row = 0;
    for (const auto& [write, bytes] : cases)
        EXPECT_EQ(written(write).toHex(), bytes.toHex()) << "row " << row++;
}

TEST(TokenStream, ValuesReadBackAsWritten)
{
    TIOStream s;
    s.WriteToken(10);
    s.WriteBooleanValue(33, true);
    s.WriteByteValue(17, 255);
    // The lowest values of both widths show that the sign and every byte survive the trip.
    s.WriteLongIntValue(18, std::numeric_limits<qint32>::min());
    s.WriteDateValue(29, 511309);
    s.WriteMoneyValue(5, std::numeric_limits<qint64>::min());
    s.WriteMoneyValue(6, Q_INT64_C(4294967296));
    s.WriteShortStringValue(12, QByteArray(60, 'z'));
    s.WriteAnsiStringValue(40, QByteArray("line 1\r\nline 2\x80"));
    s.WriteBLongIntValue(32, 20, 123456);
    s.WriteToken(11);

    // Writing left the position at the end. From here each ReadToken takes the field's number and
    // the call after it takes the op code and value, so the reads must follow the order of the
    // writes.
    s.SetPosition(0);
    EXPECT_EQ(s.ReadToken(), 10);
    EXPECT_EQ(s.ReadToken(), 33);
    EXPECT_TRUE(s.ReadBooleanValue());
    EXPECT_EQ(s.ReadToken(), 17);
    EXPECT_EQ(s.ReadByteValue(), 255);
    EXPECT_EQ(s.ReadToken(), 18);
    EXPECT_EQ(s.ReadLongIntValue(), std::numeric_limits<qint32>::min());
    EXPECT_EQ(s.ReadToken(), 29);
    EXPECT_EQ(s.ReadDateValue(), 511309);
    EXPECT_EQ(s.ReadToken(), 5);
    EXPECT_EQ(s.ReadMoneyValue(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(s.ReadToken(), 6);
    EXPECT_EQ(s.ReadMoneyValue(), Q_INT64_C(4294967296));
    // A stored text longer than its field keeps what fits.
    EXPECT_EQ(s.ReadToken(), 12);
    ShortString<20> name;
    s.ReadShortStringValue(name);
    EXPECT_EQ(name.bytes(), QByteArray(20, 'z'));
    EXPECT_EQ(s.ReadToken(), 40);
    // The field starts with other text to show that the read replaces it rather than adds to it.
    RecordText note("stale");
    s.ReadAnsiStringValue(note);
    EXPECT_EQ(note, QByteArray("line 1\r\nline 2\x80"));
    EXPECT_EQ(s.ReadToken(), 32);
    quint8 index = 0;
    EXPECT_EQ(s.ReadBLongIntValue(index), 123456);
    EXPECT_EQ(index, 20);
    EXPECT_EQ(s.ReadToken(), 11);
    EXPECT_TRUE(s.AtEnd());
}

// Line descriptions repeat their item's by the thousand: every text read
// again from the same stream is the block read first, not a copy of it.
TEST(TokenStream, EqualTextsReadFromOneStreamShareOneBlock)
{
    // The texts with a zero byte inside differ only after it, so a comparison that stopped at the
    // zero would wrongly join the two.
    const QByteArray texts[] = {"Widget, the standard kind",
                                "Bolt",
                                QByteArray("a\0b", 3),
                                "Widget, the standard kind",
                                "Bolt",
                                QByteArray("a\0c", 3),
                                "Widget, the standard kind",
                                QByteArray("a\0b", 3)};
    TIOStream s;
    for (const QByteArray& text : texts)
        s.WriteAnsiStringValue(40, text);
    s.SetPosition(0);
    std::vector<RecordText> read;
    for (const QByteArray& text : texts) {
        EXPECT_EQ(s.ReadToken(), 40);
        read.emplace_back();
        s.ReadAnsiStringValue(read.back());
        EXPECT_EQ(read.back(), text);
    }
    EXPECT_TRUE(s.AtEnd());
    // Compares each pair once: two texts must have the same address exactly when their contents
    // are equal. Sharing too much fails here as well as sharing too little.
    for (size_t i = 0; i < read.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_EQ(read[i].constData() == read[j].constData(), texts[i] == texts[j]) << i << " " << j;

    // Another stream keeps texts of its own.
    TIOStream other(s.Bytes());
    RecordText first;
    EXPECT_EQ(other.ReadToken(), 40);
    other.ReadAnsiStringValue(first);
    EXPECT_EQ(first, read[0]);
    EXPECT_NE(first.constData(), read[0].constData());
}

TEST(TokenStream, MalformedInputRaisesClearErrors)
{
    using R = std::function<void(TIOStream&)>;
    // The readers below capture these by reference, so they have to outlive the whole table.
    QByteArray text;
    RecordText longText;
    quint8 index;
    const R shortString = [&](TIOStream& s) { s.ReadShortStringValue(text); };
    const R ansiString = [&](TIOStream& s) { s.ReadAnsiStringValue(longText); };
    // The inputs begin at the op code, since the token would already have been read. The length in
    // 10ffffff7f41 is 2147483647 with one byte behind it, and must be refused by comparing it with
    // what is left. Where the stream ends inside a value, the position in the message is the
    // stream's end: 070541 promises five bytes, holds one, and reports position 3.
    const std::tuple<QByteArray, R, const char*> cases[] = {
        {QByteArray::fromHex("03"), shortString, "IOStream ReadShortStringValue Error: Unexpected op code 3"},
        {QByteArray::fromHex("07"), [](TIOStream& s) { s.ReadBooleanValue(); },
         "IOStream ReadBooleanValue Error: Unexpected op code 7"},
        {QByteArray::fromHex("02"), [](TIOStream& s) { s.ReadByteValue(); },
         "IOStream ReadByteValue Error: Unexpected op code 2"},
        {QByteArray::fromHex("04"), [](TIOStream& s) { s.ReadLongIntValue(); },
         "IOStream ReadLongIntValue Error: Unexpected op code 4"},
        {QByteArray::fromHex("03"), [](TIOStream& s) { s.ReadDateValue(); },
         "IOStream ReadDateValue Error: Unexpected op code 3"},
        {QByteArray::fromHex("ff"), [](TIOStream& s) { s.ReadMoneyValue(); },
         "IOStream ReadMoneyValue Error: Unexpected op code 255"},
        {QByteArray::fromHex("07"), ansiString, "IOStream ReadAnsiStringValue Error: Unexpected op code 7"},
        {QByteArray::fromHex("03"), [&](TIOStream& s) { s.ReadBLongIntValue(index); },
         "IOStream ReadBLongIntValue Error: Unexpected op code 3"},
        {QByteArray::fromHex("0700"), shortString,
         "IOStream ReadShortStringValue Error: ShortString length byte is zero"},
        {QByteArray::fromHex("1000000000"), ansiString,
         "IOStream ReadAnsiStringValue Error: AnsiString length is zero"},
        {QByteArray::fromHex("10ffffffff"), ansiString,
         "IOStream ReadAnsiStringValue Error: AnsiString length -1 is invalid"},
        {QByteArray::fromHex("10ffffff7f41"), ansiString,
         "IOStream ReadAnsiStringValue Error: AnsiString length 2147483647 is beyond the end of the stream"},
        {QByteArray::fromHex("100300000041"), ansiString,
         "IOStream ReadAnsiStringValue Error: AnsiString length 3 is beyond the end of the stream"},
        {QByteArray(), [](TIOStream& s) { s.ReadToken(); },
         "IOStream ReadToken Error: Unexpected end of stream at position 0"},
        {QByteArray(), [](TIOStream& s) { s.ReadBooleanValue(); },
         "IOStream ReadBooleanValue Error: Unexpected end of stream at position 0"},
        {QByteArray::fromHex("030102"), [](TIOStream& s) { s.ReadLongIntValue(); },
         "IOStream ReadLongIntValue Error: Unexpected end of stream at position 3"},
        {QByteArray::fromHex("0501020304050607"), [](TIOStream& s) { s.ReadMoneyValue(); },
         "IOStream ReadMoneyValue Error: Unexpected end of stream at position 8"},
        {QByteArray::fromHex("070541"), shortString,
         "IOStream ReadShortStringValue Error: Unexpected end of stream at position 3"},
        {QByteArray::fromHex("07"), shortString,
         "IOStream ReadShortStringValue Error: Unexpected end of stream at position 1"},
        {QByteArray::fromHex("0e01"), [&](TIOStream& s) { s.ReadBLongIntValue(index); },
         "IOStream ReadBLongIntValue Error: Unexpected end of stream at position 2"},
        {QByteArray::fromHex("01"), [](TIOStream& s) { s.ReadByteValue(); },
         "IOStream ReadByteValue Error: Unexpected end of stream at position 1"},
    };
    for (const auto& [bytes, read, message] : cases)
        EXPECT_EQ(readError(bytes, read), QString::fromLatin1(message)) << bytes.toHex().constData();
}

TEST(TokenStream, RandomBytesNeverReadOutsideTheStream)
{
    // A fixed seed gives the same inputs on every run, so a failing round can be repeated.
    std::mt19937 random(20261216);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes(int(random() % 40), Qt::Uninitialized);
        for (auto& b : bytes)
            b = char(random() % 8 == 0 ? 0xFF : random() % 20);
        // One byte in eight is forced to FF and the others are below 20. Op codes are small
        // numbers, so many reads get past theirs and reach the lengths, where runs of FF make
        // negative or huge ones.
        TIOStream s(bytes);
        try {
            // The loop has no end of its own. Each turn takes at least the token byte, so at the
            // latest ReadToken raises once the bytes run out, and the catch below ends the round.
            while (true) {
                QByteArray text;
                RecordText longText;
                quint8 index;
                switch (s.ReadToken() % 9) {
                case 0:
                    s.ReadBooleanValue();
                    break;
                case 1:
                    s.ReadByteValue();
                    break;
                case 2:
                    s.ReadLongIntValue();
                    break;
                case 3:
                    s.ReadDateValue();
                    break;
                case 4:
                    s.ReadMoneyValue();
                    break;
                case 5:
                    s.ReadShortStringValue(text);
                    break;
                case 6:
                    s.ReadAnsiStringValue(longText);
                    break;
                case 7:
                    s.ReadBLongIntValue(index);
                    break;
                // A remainder of 8 reads no value, so the next turn takes whatever follows as a
                // token and the readers start at odd places.
                default:
                    break;
                }
                ASSERT_LE(s.Position(), s.Size());
            }
        } catch (const EIOStreamError&) {
        }
        // A read that raises skips the check inside the loop, so the position it left behind is
        // checked here.
        EXPECT_LE(s.Position(), s.Size());
    }
}

TEST(TokenStream, StreamPositionSizeAndFiles)
{
    TIOStream s;
    s.WriteInt32(0x01020304);
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("04030201"));
    // A position outside the stream is moved to the nearest end: 99 becomes 4 and -3 becomes 0.
    s.SetPosition(99);
    EXPECT_EQ(s.Position(), 4);
    s.SetPosition(-3);
    EXPECT_EQ(s.Position(), 0);
    // Growing the stream fills the new bytes with zeros.
    s.SetSize(6);
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("040302010000"));
    char buffer[10];
    s.SetPosition(4);
    // Read gives what there is and returns the count, here 2 of 10 and then 0. ReadBuffer below
    // must have all it asks for and raises with one byte left of two.
    EXPECT_EQ(s.Read(buffer, 10), 2);
    EXPECT_EQ(s.Read(buffer, 10), 0);
    s.SetPosition(5);
    EXPECT_THROW(s.ReadBuffer(buffer, 2), EIOStreamError);
    // Cutting the stream below the position brings the position back to the new end.
    s.SetSize(2);
    EXPECT_EQ(s.Position(), 2);
    s.SetPosition(1);
    // Of the two bytes left the first stays and the second is overwritten, so eight bytes from
    // position 1 make the size 9.
    s.WriteInt64(-2); // overwrites and grows
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("04feffffffffffffff"));
    s.SetPosition(1);
    EXPECT_EQ(s.ReadInt64(), -2);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("QMARK.DB");
    ASSERT_TRUE(s.SaveToFile(path));
    TIOStream loaded;
    // The stream holds a byte before the load, so the comparison shows that loading replaces the
    // contents.
    loaded.WriteToken(1);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.Bytes(), s.Bytes());
    EXPECT_EQ(loaded.Position(), 0);

    QString error;
    EXPECT_FALSE(loaded.LoadFromFile(dir.filePath("missing.DB"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(loaded.Bytes(), s.Bytes()); // a failed load keeps what was there
    EXPECT_FALSE(s.SaveToFile(dir.filePath("no/such/folder/QMARK.DB"), &error));
    {
        // A flush the disk refuses keeps the earlier file and gives the reason.
        const test::WholeFileFaultScope fault(WholeFileStep::Flush, EIO);
        TIOStream other;
        other.WriteToken(9);
        EXPECT_FALSE(other.SaveToFile(path, &error));
        EXPECT_EQ(error, QStringLiteral("Input/output error"));
        // The path must still hold the nine bytes of the first stream, not the single byte of the
        // refused one.
        EXPECT_EQ(test::readAll(path), s.Bytes());
    }
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
}

// A stream read once gives back the memory of what it has passed, and reads
// every value as before. Bytes it owns then read as zero; a mapped file's are
// read from the file again; bytes someone else shares are never touched.
TEST(TokenStream, PassedBytesAreGivenBackWithoutChangingWhatOthersSee)
{
    constexpr int Values = 3 << 20; // 18 MB of LongInt fields
    TIOStream writer;
    // Values start at 1 because a zero would not be written, and the reading loop would then be
    // one field out. With none left out, each field takes six bytes.
    for (int i = 1; i <= Values; ++i)
        writer.WriteLongIntValue(Token(i % 200 + 1), i);
    const QByteArray bytes = writer.Bytes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("QMARK.DB");
    ASSERT_TRUE(writer.SaveToFile(path));

    enum Kind { Shared, Owned, Mapped };
    for (const Kind kind : {Shared, Owned, Mapped}) {
        SCOPED_TRACE(kind);
        TIOStream s;
        // Passing the array itself shares its buffer with the test, while building one from
        // pointer and size makes a copy that only the stream holds. That difference is what
        // separates the Shared and Owned cases.
        if (kind == Mapped)
            ASSERT_TRUE(s.MapFile(path));
        else
            s = TIOStream(kind == Shared ? bytes : QByteArray(bytes.constData(), bytes.size()));
        s.ReleasePassedBytes();
        bool allRead = true;
        // The CRC of what is read from the thousandth value on, worked out
        // before the bytes are given back.
        qint64 crcFrom = -1;
        for (int i = 1; i <= Values; ++i) {
            if (i == 1000) {
                // The 999 fields before this one take six bytes each, so the CRC starts at byte
                // 5994 and not at the start of the stream.
                crcFrom = s.Position();
                s.StartCRCOfPassedBytes();
            }
            allRead = allRead && s.ReadToken() == Token(i % 200 + 1) && s.ReadLongIntValue() == i;
        }
        EXPECT_TRUE(allRead);
        EXPECT_TRUE(s.AtEnd());
        EXPECT_EQ(s.EndCRCOfPassedBytes(), CRC32Of(QByteArrayView(bytes).sliced(crcFrom)));
        // This stretch lies far behind the end of the reading. Only owned bytes may read as all
        // zeros here: shared ones were left alone, and mapped ones come back from the file.
        const QByteArrayView passed = QByteArrayView(s.Bytes()).sliced(1 << 16, 1 << 20);
        EXPECT_EQ(passed.count('\0') == passed.size(), kind == Owned);
        if (kind == Mapped) {
            EXPECT_EQ(s.Bytes(), bytes);
        }
    }
    EXPECT_EQ(bytes, writer.Bytes());
    // The array and the writer may share one buffer, so being equal would not show that both had
    // been zeroed. Values stay below 2 to the 24th, so about one byte in six is zero by nature,
    // well under half.
    EXPECT_LT(bytes.count('\0'), bytes.size() / 2);

    {
        // A reading that ends short of a step gives back what it passed when
        // told to, after its CRC, and reads on as before.
        TIOStream s(QByteArray(bytes.constData(), bytes.size()));
        s.ReleasePassedBytes();
        s.StartCRCOfPassedBytes();
        int i = 0;
        // Stops after 43691 fields, at byte 262146, the first field end at or past 256 KB.
        while (s.Position() < (256 << 10)) {
            ++i;
            ASSERT_EQ(s.ReadToken(), Token(i % 200 + 1));
            ASSERT_EQ(s.ReadLongIntValue(), i);
        }
        // The view is taken before the release and looks at the same memory after it, so the two
        // counts show the bytes turning to zero at that call and not earlier.
        const QByteArrayView early = QByteArrayView(s.Bytes()).sliced(1 << 12, 1 << 16);
        EXPECT_LT(early.count('\0'), early.size());
        s.ReleasePassedBytesNow();
        EXPECT_EQ(early.count('\0'), early.size());
        // The CRC must still cover the bytes that now read as zero, so it has to be worked out
        // before they are given back.
        EXPECT_EQ(s.EndCRCOfPassedBytes(), CRC32Of(QByteArrayView(bytes).first(s.Position())));
        EXPECT_EQ(s.ReadToken(), Token((i + 1) % 200 + 1));
        EXPECT_EQ(s.ReadLongIntValue(), i + 1);
        // A stream that does not give back its bytes keeps them.
        TIOStream kept(QByteArray(bytes.constData(), bytes.size()));
        kept.SetPosition(1 << 20);
        kept.ReleasePassedBytesNow();
        EXPECT_EQ(kept.Bytes(), bytes);
    }

    // Nothing to map: the stream is left empty.
    TIOStream s(QByteArray("old"));
    EXPECT_FALSE(s.MapFile(dir.filePath("missing.DB")));
    EXPECT_EQ(s.Size(), 0);
    // The unnamed QFile closes at the end of the statement and leaves a file of length zero, which
    // has nothing to map.
    QFile(dir.filePath("empty.DB")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(s.MapFile(dir.filePath("empty.DB")));
}

namespace {

// What a reader of a stream written by writeMixed saw: each value in order,
// and where each field began.
struct MixedRead
{
    std::vector<qint64> fieldAt;
    QByteArray values;
};

// The five kinds of field take turns, 120 of each. The tests below use field numbers up to 501, so
// the count must stay above that.
constexpr int MixedFields = 600;

// Used for fields 3, 103 and so on to 503, giving lengths from 3003 to 3503: longer than the
// windows of 1, 7 and 64 bytes, and able to cross the edge of a 4096-byte one.
QByteArray longText(int i)
{
    return QByteArray(3000 + i, char('a' + i % 26));
}

void writeMixed(TIOStream& s)
{
    // No value here is zero or empty, so all the fields are written and field i of the loop is
    // entry i of fieldAt. The other long texts repeat after seven numbers, which gives the stream
    // equal texts to share.
    for (int i = 0; i < MixedFields; ++i) {
        switch (i % 5) {
        case 0: s.WriteLongIntValue(10, i + 1); break;
        case 1: s.WriteMoneyValue(11, Q_INT64_C(1000000007) * (i + 1)); break;
        case 2: s.WriteShortStringValue(12, QByteArray(1 + i % 200, char('A' + i % 26))); break;
        case 3: s.WriteAnsiStringValue(13, i % 100 == 3 ? longText(i) : "Widget, item " + QByteArray::number(i % 7)); break;
        case 4: s.WriteDateValue(14, 511309 + i); break;
        }
    }
}

// Reads fields up to the stream's end, or count of them.
void readMixed(TIOStream& s, MixedRead& into, int count = MixedFields)
{
    for (int i = 0; i < count && !s.AtEnd(); ++i) {
        into.fieldAt.push_back(s.Position());
        const Token token = s.ReadToken();
        into.values += QByteArray::number(token) + ':';
        switch (token) {
        case 10: into.values += QByteArray::number(s.ReadLongIntValue()); break;
        case 11: into.values += QByteArray::number(qint64(s.ReadMoneyValue())); break;
        case 12: into.values += s.ReadShortStringBytes().toByteArray(); break;
        case 13: {
            RecordText text;
            s.ReadAnsiStringValue(text);
            into.values += text.toByteArray();
            break;
        }
        case 14: into.values += QByteArray::number(qint32(s.ReadDateValue())); break;
        // An unknown token reads no value and leaves a mark, so a reading that lost its place
        // shows up as different values.
        default: into.values += '?';
        }
        into.values += ';';
    }
}

// The mixed fields written to a file of their own, and the file mapped.
struct MixedFile
{
    // ASSERT macros cannot be used in a constructor, so the outcome goes into ready, which each
    // test must check first. The folder is tested before the save, and the save before the
    // mapping.
    MixedFile()
    {
        TIOStream writer;
        writeMixed(writer);
        bytes = writer.Bytes();
        path = dir.filePath("QMARK.DB");
        ready = dir.isValid() && writer.SaveToFile(path) && mapped.MapFile(path);
    }
    // Members are destroyed in reverse order, so the mapped stream goes before the folder that
    // holds its file.
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    TIOStream mapped;
    bool ready = false;
};

} // namespace

// The threads that read a company's pieces read through windows of their
// own: whatever the window's size, a copy reads what the mapping holds, from
// the same places, with the same CRC of what it passed, including texts longer
// than the window and places it is moved back or on to.
TEST(TokenStream, AWindowedCopyReadsWhatTheMappingHolds)
{
    MixedFile file;
    ASSERT_TRUE(file.ready);
    const QByteArray& bytes = file.bytes;
    TIOStream& mapped = file.mapped;
    MixedRead expected;
    readMixed(mapped, expected);
    ASSERT_TRUE(mapped.AtEnd());
    ASSERT_EQ(expected.fieldAt.size(), size_t(MixedFields));
    // Starting at field 7 rather than 0 shows that a copy begins where its source stands, and that
    // its places still count from the start of the file.
    const qint64 start = expected.fieldAt[7];
    MixedRead fromStart;
    mapped.SetPosition(start);
    readMixed(mapped, fromStart);

    // Windows of 1 and 7 bytes are smaller than nearly every field here, so single numbers are
    // split between fillings as well as texts.
    for (const qint64 window : {qint64(1), qint64(7), qint64(64), qint64(4096), TIOStream::DefaultWindowBytes}) {
        SCOPED_TRACE(window);
        // The copy takes its position from the mapped stream, which the reading above left at the
        // end.
        mapped.SetPosition(start);
        TIOStream s = mapped.WindowedCopy(window);
        ASSERT_TRUE(s.ReadsThroughWindow());
        EXPECT_EQ(s.Position(), start);
        EXPECT_EQ(s.Size(), bytes.size());
        EXPECT_EQ(s.Remaining(), bytes.size() - start);
        s.StartCRCOfPassedBytes();
        MixedRead read;
        readMixed(s, read);
        EXPECT_TRUE(s.AtEnd());
        EXPECT_EQ(read.fieldAt, fromStart.fieldAt);
        EXPECT_EQ(read.values, fromStart.values);
        EXPECT_EQ(s.EndCRCOfPassedBytes(), CRC32Of(QByteArrayView(bytes).sliced(start)));

        // Back to a field read before, and on past what was never read: the
        // bytes passed over count in the CRC all the same.
        const qint64 back = expected.fieldAt[100];
        // Field 100 was passed in the first reading, so with a small window its bytes have to be
        // fetched from the file again.
        s.SetPosition(back);
        s.StartCRCOfPassedBytes();
        MixedRead again;
        readMixed(s, again, 2);
        // Its window given back, it reads on as before.
        s.ReleasePassedBytesNow();
        EXPECT_TRUE(s.Bytes().isEmpty());
        EXPECT_EQ(s.Position(), expected.fieldAt[102]);
        const qint64 onTo = expected.fieldAt[500];
        s.SetPosition(onTo);
        readMixed(s, again, 1);
        EXPECT_EQ(again.fieldAt, (std::vector<qint64>{back, expected.fieldAt[101], onTo}));
        // The CRC runs from the start of field 100 to the end of field 500, which is where 501
        // begins. It includes fields 102 to 499, which were jumped over and not read, and it
        // carries on across the release of the window.
        EXPECT_EQ(s.EndCRCOfPassedBytes(),
                  CRC32Of(QByteArrayView(bytes).sliced(back, expected.fieldAt[501] - back)));

        // Its end is the file's, with the mapping's error past it.
        s.SetPosition(bytes.size());
        EXPECT_TRUE(s.AtEnd());
        QString error;
        try {
            (void)s.ReadToken();
        } catch (const EIOStreamError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, QStringLiteral("IOStream ReadToken Error: Unexpected end of stream at position %1")
                             .arg(bytes.size()));
    }

    // Of a stream that maps no file, a plain copy.
    TIOStream plain(bytes);
    plain.SetPosition(start);
    TIOStream copy = plain.WindowedCopy(64);
    EXPECT_FALSE(copy.ReadsThroughWindow());
    EXPECT_EQ(copy.Position(), start);
    EXPECT_EQ(copy.Bytes(), bytes);
}

// A file cut short under a reader is an error to read, not a crash nor made-up
// bytes: the window reads the file, and the mapping is never touched.
TEST(TokenStream, AWindowedCopyOfAFileCutShortRaises)
{
    MixedFile file;
    ASSERT_TRUE(file.ready);
    // The copy is made while the file is whole, so it still expects the full size when the file is
    // cut below.
    TIOStream s = file.mapped.WindowedCopy(4096);
    const qint64 cut = file.bytes.size() / 2;
    ASSERT_TRUE(QFile::resize(file.path, cut));

    MixedRead read;
    QString error;
    try {
        readMixed(s, read);
    } catch (const EIOStreamError& e) {
        error = e.message();
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("IOStream Read Error: The file could not be read: the file ends at "
                                                "position ")))
        << error.toStdString();
    ASSERT_FALSE(read.fieldAt.empty());
    // The last place noted is that of the field that raised. It must begin before the cut, so
    // nothing past the file's new end was taken for a field.
    EXPECT_LT(read.fieldAt.back(), cut);
}

// The pages of a mapping that were read go back when asked, and are read
// again from the file as they are needed.
TEST(TokenStream, MappedPagesThatWereReadAreGivenBack)
{
    TIOStream writer;
    for (int i = 1; i <= (1 << 20); ++i)
        writer.WriteLongIntValue(Token(i % 200 + 1), i);
    QTemporaryDir dir;
    TIOStream s;
    ASSERT_TRUE(test::MapBytesInto(dir, writer.Bytes(), s));
    // Comparing the bytes touches the whole mapping, which brings its pages into memory for the
    // count below.
    ASSERT_EQ(s.Bytes(), writer.Bytes());
    const char* mapping = s.Bytes().constData();
    EXPECT_GE(test::ResidentBytesOfMapping(mapping), writer.Size() / 2);
    s.GiveBackMappedPages();
    // The same address is measured again: the mapping stays in place and only its pages have gone.
    // The comparison after this brings them back from the file.
    EXPECT_EQ(test::ResidentBytesOfMapping(mapping), 0);
    EXPECT_EQ(s.Bytes(), writer.Bytes());
    // Giving pages back does not move the position, still 0, so the first field comes next: for i
    // = 1 the token is 1 % 200 + 1 = 2.
    EXPECT_EQ(s.ReadToken(), Token(2));
    EXPECT_EQ(s.ReadLongIntValue(), 1);

    // A stream that owns its bytes keeps them.
    TIOStream owned(QByteArray(writer.Bytes().constData(), writer.Size()));
    owned.GiveBackMappedPages();
    EXPECT_EQ(owned.Bytes(), writer.Bytes());
}
