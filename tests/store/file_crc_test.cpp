/*
 * Checks the CRC functions against a table-driven version written separately here and against a
 * fixed check value. Random bytes go through both at sizes around the block edges. Further tests
 * embed a CRC in a stream's first four bytes, damage the stream, read the failure message, and
 * join the CRCs of two pieces.
 */
#include "store/file_crc.h"

#include "store/token_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace qm;

namespace {

// The data file's CRC written out the long way: a reflected table of
// EDB88320, start 0, no final inversion, read in blocks of 8192 with the
// first four bytes of the first block zeroed.
quint32 referenceStreamCRC(const QByteArray& bytes)
{
    quint32 table[256];
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    quint32 crc = 0;
    std::vector<uchar> block(8192);
    qsizetype pos = 0;
    bool first = true;
    while (true) {
        const qsizetype n = qMin<qsizetype>(8192, bytes.size() - pos);
        std::copy(bytes.begin() + pos, bytes.begin() + pos + n, block.begin());
        // The buffer is 8192 long whatever was read, so clearing four bytes stays in bounds even
        // for a stream of one byte.
        if (first) std::fill(block.begin(), block.begin() + 4, 0);
        first = false;
        for (qsizetype i = 0; i < n; ++i)
            crc = table[(crc ^ block[size_t(i)]) & 0xFF] ^ (crc >> 8);
        pos += n;
        // A full block goes round again: 8192 bytes make a second pass with n = 0, which adds
        // nothing and ends the loop.
        if (n < 8192) break;
    }
    return crc;
}

QByteArray randomBytes(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(random());
    return bytes;
}

// Gives the message of a failed check, or a null string when the check passes; other exceptions go
// through to the test.
QString crcFailure(TIOStream& stream)
{
    try {
        CheckEmbeddedCRC(stream);
    } catch (const ECRCCheckFailed& e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(FileCrc, CheckValue)
{
    EXPECT_EQ(CRC32Of("123456789"), 0x2DFD2D88u);
    // The length 13 is given because the literal begins with zero bytes. From a start of 0 they
    // leave the CRC at 0, so the result is that of the nine digits alone.
    EXPECT_EQ(referenceStreamCRC(QByteArray("\0\0\0\0"
                                            "123456789",
                                            13)),
              0x2DFD2D88u);
    quint32 crc = 0;
    UpdateCRC32(crc, "1234", 4);
    UpdateCRC32(crc, "56789", 5);
    EXPECT_EQ(crc, 0x2DFD2D88u);
}

TEST(FileCrc, StreamCRCMatchesTheBlockwiseDefinition)
{
    for (const int size : {0, 1, 3, 4, 5, 8191, 8192, 8193, 8196, 16384, 16385, 50000}) {
        const QByteArray bytes = randomBytes(size, unsigned(size) + 7);
        EXPECT_EQ(StreamCRC(TIOStream(bytes)), referenceStreamCRC(bytes)) << size;
    }
}

TEST(FileCrc, EmbedAndCheck)
{
    TIOStream s(QByteArray(4, '\0') + randomBytes(9000, 3));
    EmbedCRC(s);
    EXPECT_EQ(quint32(TIOStream(s.Bytes()).ReadInt32()), referenceStreamCRC(s.Bytes()));
    s.SetPosition(10);
    EXPECT_NO_THROW(CheckEmbeddedCRC(s));
    EXPECT_EQ(s.Position(), s.Size());

    // The stream is 9004 bytes long: the bytes hit are the first after the stored CRC, both sides
    // of the block edge and the last.
    for (const qsizetype at : {qsizetype(4), qsizetype(8191), qsizetype(8192), s.Size() - 1}) {
        TIOStream damaged(s.Bytes());
        QByteArray bytes = damaged.Bytes();
        damaged.SetPosition(at);
        damaged.WriteUInt8(quint8(bytes[at]) ^ 0x01);
        EXPECT_THROW(CheckEmbeddedCRC(damaged), ECRCCheckFailed) << at;
    }

    TIOStream wrongStored(s.Bytes());
    // May be taken before the stored value is overwritten, since the first four bytes count as
    // zero.
    const qint32 computed = qint32(StreamCRC(wrongStored));
    wrongStored.SetPosition(0);
    wrongStored.WriteInt32(-2);
    EXPECT_EQ(
        crcFailure(wrongStored),
        QStringLiteral("CRCFileUtils.CheckEmbeddedCRC: Invalid CRC in Stream, Old CRC = -2, New CRC = %1")
            .arg(computed));
}

TEST(FileCrc, StreamsTooShortToHoldACRC)
{
    TIOStream empty;
    EXPECT_EQ(
        crcFailure(empty),
        QStringLiteral("CRCFileUtils.CheckEmbeddedCRC: Invalid CRC in Stream, Old CRC = 0, New CRC = 0"));
    // Four zero bytes pass, as their CRC is 0 and equals the stored 0. The empty stream above
    // fails with the same two figures because it cannot hold a CRC.
    TIOStream four(QByteArray(4, '\0'));
    EXPECT_EQ(crcFailure(four), QString());
    EmbedCRC(empty);
    EXPECT_EQ(empty.Size(), 4);
}

TEST(FileCrc, TheCRCsOfPiecesCombineIntoTheCRCOfTheWhole)
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(char((i * 131 + 7) & 0xFF));
    const quint32 whole = CRC32Of(bytes);
    for (const qsizetype cut :
         {qsizetype(0), qsizetype(1), qsizetype(999), qsizetype(4999), qsizetype(5000)}) {
        const quint32 first = CRC32Of(QByteArrayView(bytes).first(cut));
        const quint32 second = CRC32Of(QByteArrayView(bytes).sliced(cut));
        // The third argument is the length of the second piece: a cut at 999 gives 4001, a cut at
        // 5000 gives 0.
        EXPECT_EQ(CombineCRC32(first, second, bytes.size() - cut), whole) << cut;
    }
}
