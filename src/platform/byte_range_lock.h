#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

namespace qm {

// A lock file shared by every process of every workstation, in which each
// named lock is one byte. Locks belong to this open file (an open file
// description), so they exclude every other opener, including another
// ByteRangeLockFile of this process, and the system drops them when the file is
// closed or the process ends, however it ends.
//
// Like Windows byte locks they are not re-entrant: locking a byte this object
// already holds fails at once, and unlocking a byte it does not hold returns
// false at once.
class ByteRangeLockFile
{
public:
    enum class Attempt {
        Taken,  // locked (or unlocked) as asked
        Busy,   // another holder has the byte; for unlock: the byte was not held
        Failed, // the system refused for another reason: see errorCode()/errorText()
    };

    ByteRangeLockFile() = default;
    ~ByteRangeLockFile();
    ByteRangeLockFile(const ByteRangeLockFile&) = delete;
    ByteRangeLockFile& operator=(const ByteRangeLockFile&) = delete;

    // Opens the file for reading and writing, creating it with 7 zero bytes
    // when it is missing; an existing file is never truncated or changed.
    // False on failure, with the reason in errorCode()/errorText().
    [[nodiscard]] bool open(const QString& fileName);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const QString& fileName() const { return fileName_; }

    [[nodiscard]] Attempt lock(qint64 offset);
    [[nodiscard]] Attempt unlock(qint64 offset);
    bool holds(qint64 offset) const { return held_.contains(offset); }

    // The system's error number and text of the last failure.
    int errorCode() const { return errorCode_; }
    const QString& errorText() const { return errorText_; }

private:
    void setError(int code);

    int fd_ = -1;
    QString fileName_;
    QSet<qint64> held_;
    int errorCode_ = 0;
    QString errorText_;
};

} // namespace qm
