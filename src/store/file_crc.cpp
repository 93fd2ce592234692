#include "store/file_crc.h"

#include "store/parallel_jobs.h"
#include "store/token_stream.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace qm {

void UpdateCRC32(quint32& crc, const void* buffer, qint64 count)
{
    // zlib inverts the value before and after folding; undoing both gives the
    // plain running CRC that the data file uses (start 0, no final inversion).
    if (count <= 0) return;
    crc = quint32(crc32_z(crc ^ 0xFFFFFFFFu, static_cast<const Bytef*>(buffer), size_t(count))) ^ 0xFFFFFFFFu;
}

quint32 CombineCRC32(quint32 first, quint32 second, qint64 secondLength)
{
    // Without the inversions the CRC is linear: the first piece's value
    // carried over the second's length, plus the second's own. zlib's combine
    // computes exactly that (the inversions cancel out in it).
    return quint32(crc32_combine64(first, second, secondLength));
}

quint32 CRC32Of(QByteArrayView bytes)
{
    quint32 crc = 0;
    UpdateCRC32(crc, bytes.data(), bytes.size());
    return crc;
}

quint32 CRC32OfInPieces(QByteArrayView bytes, unsigned mostThreads)
{
    // Pieces of a few megabytes: each is worth a thread, and a company has
    // enough of them to keep every thread busy to the end.
    constexpr qint64 Piece = qint64(1) << 22;
    const qint64 size = bytes.size();
    const qint64 pieces = std::max<qint64>(1, (size + Piece - 1) / Piece);
    if (pieces < 4 || mostThreads <= 1) return CRC32Of(bytes);
    std::vector<quint32> crcs(size_t(pieces), 0);
    std::vector<std::function<void()>> jobs;
    jobs.reserve(size_t(pieces));
    for (qint64 i = 0; i < pieces; ++i)
        jobs.push_back([&crcs, bytes, i, Piece] {
            const qint64 start = i * Piece;
            UpdateCRC32(crcs[size_t(i)], bytes.data() + start, std::min(Piece, bytes.size() - start));
        });
    RunJobsInParallel(jobs, true, mostThreads);
    quint32 crc = crcs[0];
    for (qint64 i = 1; i < pieces; ++i)
        crc = CombineCRC32(crc, crcs[size_t(i)], std::min(Piece, size - i * Piece));
    return crc;
}

quint32 StreamCRC(const TIOStream& stream)
{
    // Bytes 0 to 3 hold the CRC and count as zeros, and zeros leave a CRC
    // that starts at 0 unchanged.
    const QByteArray& bytes = stream.Bytes();
    if (bytes.size() <= 4) return 0;
    return CRC32Of(QByteArrayView(bytes).sliced(4));
}

void EmbedCRC(TIOStream& stream)
{
    const quint32 crc = StreamCRC(stream);
    stream.SetPosition(0);
    stream.WriteInt32(qint32(crc));
}

void CheckEmbeddedCRC(TIOStream& stream)
{
    CheckEmbeddedCRC(stream, StreamCRC(stream));
}

void CheckEmbeddedCRC(TIOStream& stream, quint32 computed)
{
    const QByteArray& bytes = stream.Bytes();
    quint32 stored = 0;
    for (int i = 0; i < 4 && i < bytes.size(); ++i)
        stored |= quint32(uchar(bytes[i])) << (8 * i);
    stream.SetPosition(stream.Size());
    // A stream too short to hold a CRC has none to match.
    if (stored != computed || bytes.size() < 4)
        throw ECRCCheckFailed(
            QStringLiteral("CRCFileUtils.CheckEmbeddedCRC: Invalid CRC in Stream, Old CRC = %1, New CRC = %2")
                .arg(qint32(stored))
                .arg(qint32(computed)));
}

} // namespace qm
