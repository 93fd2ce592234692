#include "store/save_reuse.h"

#include "platform/whole_file.h"
#include "store/file_crc.h"


#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace qm {


void AddRoomJobs(std::vector<std::function<void()>>& jobs, KeptRecords& places, size_t count)
{
    places.clear();
    if (places.capacity() >= count) return;
    places.reserve(count);
    // The room holds no records yet: its bytes are only storage until the
    // save puts each record's place there.
    char* const room = reinterpret_cast<char*>(places.data());
    const size_t bytes = places.capacity() * sizeof(KeptRecord);
    constexpr size_t Share = size_t(256) << 10;
    for (size_t from = 0; from < bytes; from += Share)
        jobs.push_back([room, from, length = std::min(Share, bytes - from)] { std::memset(room + from, 0, length); });
}

StreamedSave::StreamedSave(FileSink& sink, int from) : sink_(sink), from_(from)
{
    out_ = TIOStream(freeBuffer());
    writer_ = std::thread([this] { writeAll(); });
}

StreamedSave::~StreamedSave()
{
    stopWriter();
}

void StreamedSave::stopWriter()
{
    if (!writer_.joinable()) return;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

QByteArray StreamedSave::freeBuffer()
{
    // Three buffers at most: one being made, one waiting, one being written.
    constexpr int MostBuffers = 3;
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !free_.empty() || buffers_ < MostBuffers || error_; });
    if (error_) std::rethrow_exception(error_);
    if (!free_.empty()) {
        QByteArray buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    ++buffers_;
    QByteArray buffer;
    // A record or two past the piece before it is handed on.
    buffer.reserve(Piece + Piece / 4);
    return buffer;
}

void StreamedSave::handOn(Handed piece)
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (error_) std::rethrow_exception(error_);
        queue_.push_back(std::move(piece));
    }
    changed_.notify_all();
}

void StreamedSave::flush()
{
    if (out_.Size() == 0) return;
    Handed piece;
    piece.bytes = out_.Bytes();
    handedOn_ += out_.Size();
    out_ = TIOStream(freeBuffer());
    handOn(std::move(piece));
}

void StreamedSave::readFrom(qint64 from, char* into, qint64 length) const
{
    int error = 0;
    if (readFileAt(from_, from, into, length, error) < length) {
        // A file of the last save shorter than its records say is EIO.
        throw Exception(QStringLiteral("Cannot read the last save: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(error ? error : EIO))));
    }
}

void StreamedSave::Copy(qint64 from, qint64 length)
{
    // A few records go into the buffer being made; longer stretches are read
    // and written by the writing thread.
    constexpr qint64 Short = qint64(1) << 18;
    if (length < Short) {
        if (shortCopy_.size() < length) shortCopy_.resize(Short);
        readFrom(from, shortCopy_.data(), length);
        out_.Write(shortCopy_.constData(), length);
        Written();
        return;
    }
    flush();
    Handed piece;
    piece.copyFrom = from;
    piece.copyLength = length;
    handedOn_ += length;
    handOn(std::move(piece));
}

void StreamedSave::write(QByteArrayView bytes)
{
    // Bytes 0 to 3 are zeros until Finish, and zeros leave a CRC that starts
    // at 0 unchanged: the CRC of the bytes from 4 on is that of all. A large
    // piece has its CRC worked out on a helper while the system takes it.
    constexpr qint64 WorthAHelper = qint64(1) << 20;
    if (bytes.size() < WorthAHelper) {
        UpdateCRC32(crc_, bytes.data(), bytes.size());
        sink_.put(bytes);
        return;
    }
    quint32 crc = 0;
    RunJobsInParallel({[&] { UpdateCRC32(crc, bytes.data(), bytes.size()); }, [&] { sink_.put(bytes); }}, true, 2);
    crc_ = CombineCRC32(crc_, crc, bytes.size());
}

void StreamedSave::writeAll()
{
    for (;;) {
        Handed piece;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return stop_ || !queue_.empty(); });
            if (stop_ && queue_.empty()) return;
            piece = std::move(queue_.front());
            queue_.pop_front();
        }
        if (piece.last) return;
        bool failed = false;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            failed = bool(error_);
        }
        if (!failed) {
            try {
                if (piece.copyLength > 0) {
                    if (copied_.isEmpty()) copied_.resize(Piece);
                    for (qint64 done = 0; done < piece.copyLength; done += Piece) {
                        const qint64 length = std::min(Piece, piece.copyLength - done);
                        readFrom(piece.copyFrom + done, copied_.data(), length);
                        write(QByteArrayView(copied_.constData(), length));
                    }
                } else {
                    write(QByteArrayView(piece.bytes));
                }
            } catch (...) {
                const std::lock_guard<std::mutex> hold(lock_);
                error_ = std::current_exception();
            }
        }
        if (!piece.bytes.isNull()) {
            piece.bytes.resize(0);
            const std::lock_guard<std::mutex> hold(lock_);
            free_.push_back(std::move(piece.bytes));
        }
        changed_.notify_all();
    }
}

quint32 StreamedSave::Finish()
{
    flush();
    Handed last;
    last.last = true;
    handOn(std::move(last));
    writer_.join();
    if (error_) std::rethrow_exception(error_);
    char crc[4];
    for (int i = 0; i < 4; ++i)
        crc[i] = char(crc_ >> (8 * i));
    sink_.putAt(0, QByteArrayView(crc, 4));
    return crc_;
}

} // namespace qm
