#pragma once

#include "core/exception.h"

#include <QByteArrayView>
#include <QtGlobal>

namespace qm {

class TIOStream;

class ECRCCheckFailed : public Exception
{
  public:
    using Exception::Exception;
};

// The CRC-32 of the data file: reflected polynomial EDB88320, starting at 0
// with no final inversion. Folding count bytes into a running value.
void UpdateCRC32(quint32& crc, const void* buffer, qint64 count);
quint32 CRC32Of(QByteArrayView bytes);
// The CRC of two pieces one after the other, from the CRC of each and the
// length of the second.
quint32 CombineCRC32(quint32 first, quint32 second, qint64 secondLength);
// The CRC of a large run of bytes in pieces side by side, on up to
// mostThreads threads (this one among them), combined into the CRC of the
// whole; small runs are done here at once. The same value as CRC32Of.
quint32 CRC32OfInPieces(QByteArrayView bytes, unsigned mostThreads);

// The CRC of a stream: every byte from position 4 on (bytes 0 to 3 hold the
// CRC itself and count as zeros).
quint32 StreamCRC(const TIOStream& stream);

// Stores the stream's CRC in bytes 0 to 3.
void EmbedCRC(TIOStream& stream);
// Raises ECRCCheckFailed when bytes 0 to 3 do not hold the stream's CRC.
// Leaves the position at the end of the stream.
void CheckEmbeddedCRC(TIOStream& stream);
// The same for a CRC of the stream worked out already (StreamCRC).
void CheckEmbeddedCRC(TIOStream& stream, quint32 computed);

} // namespace qm
