#include "store/save_reuse.h"

#include "store/file_crc.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace qm {

namespace {

// The helpers' threads are kept between runs: starting a thread costs about
// as much as a share of the smaller jobs (aging the customers, checking the
// order of what was read), which run on every open and change of date.
QThreadPool& helperPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(int(std::max(1u, std::thread::hardware_concurrency())));
        made->setExpiryTimeout(60000);
        return made;
    }();
    return *pool;
}

} // namespace

void RunJobsInParallel(const std::vector<std::function<void()>>& jobs, bool large, unsigned mostThreads)
{
    // Reading the records of a large company is bound by the memory more than
    // by the processor; a few threads reading at once finish it in a fraction
    // of the time. Small work is done here at once.
    std::atomic<size_t> next{0};
    // A job that raises (an amount out of range while aging) must not end
    // the program from a helper thread: the first failure is kept, the
    // remaining jobs are skipped, and it is raised here once all have ended.
    std::mutex failedLock;
    std::exception_ptr failed;
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (size_t i = next++; i < jobs.size() && !stop; i = next++) {
            try {
                jobs[i]();
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failedLock);
                if (!failed) failed = std::current_exception();
                stop = true;
            }
        }
    };
    QSemaphore finished;
    int helpers = 0;
    if (large && jobs.size() > 1) {
        const unsigned threads = std::min(mostThreads, std::max(1u, std::thread::hardware_concurrency()));
        // Only a thread that is free now is taken: a helper never waits in a
        // queue behind other work (nor behind a run that waits for this one),
        // and whatever no helper takes, this thread does.
        for (unsigned t = 1; t < threads && t < jobs.size(); ++t) {
            if (!helperPool().tryStart([&] {
                    work();
                    finished.release();
                }))
                break;
            ++helpers;
        }
    }
    work();
    finished.acquire(helpers);
    if (failed) std::rethrow_exception(failed);
}

StreamedSave::StreamedSave(FileSink& sink, int from) : sink_(sink), from_(from)
{
    QByteArray buffer;
    // A record or two past the piece before it is handed on.
    buffer.reserve(Piece + Piece / 4);
    out_ = TIOStream(std::move(buffer));
}

void StreamedSave::put(QByteArrayView bytes)
{
    // Bytes 0 to 3 are zeros until Finish, and zeros leave a CRC that starts
    // at 0 unchanged: the CRC of the bytes from 4 on is that of all.
    UpdateCRC32(crc_, bytes.data(), bytes.size());
    sink_.put(bytes);
    put_ += bytes.size();
}

void StreamedSave::flush()
{
    if (out_.Size() > 0) put(QByteArrayView(out_.Bytes()));
    out_.SetSize(0);
}

void StreamedSave::Copy(qint64 from, qint64 length)
{
    flush();
    if (copied_.isEmpty()) copied_.resize(Piece);
    while (length > 0) {
        const qint64 want = std::min(length, Piece);
        qint64 have = 0;
        while (have < want) {
            const ssize_t n = ::pread(from_, copied_.data() + have, size_t(want - have), off_t(from + have));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The file of the last save is shorter than its records say.
                const int error = n < 0 ? errno : EIO;
                throw Exception(QStringLiteral("Cannot read the last save: %1")
                                    .arg(QString::fromLocal8Bit(std::strerror(error))));
            }
            have += n;
        }
        put(QByteArrayView(copied_.constData(), want));
        from += want;
        length -= want;
    }
}

quint32 StreamedSave::Finish()
{
    flush();
    char crc[4];
    for (int i = 0; i < 4; ++i)
        crc[i] = char(crc_ >> (8 * i));
    sink_.putAt(0, QByteArrayView(crc, 4));
    return crc_;
}

} // namespace qm
