#pragma once

#include "platform/byte_range_lock.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace qm {

// Named locks shared by every workstation: lock type (1..6) and reference
// make one byte of the lock file, at Type x 1,000,000 + Ref.
inline constexpr int MaxLockReference = 1000000;
inline constexpr int LockTypeCompanyList = 3;
inline constexpr int LockTypeCompanyFile = 4;
inline constexpr int LockTypeIniFile = 5;
// Indexed by lock type; 0 is unused.
inline constexpr const char* LockTypeNames[7] = {"", "", "System Message Log", "Company List File",
                                                 "Company File", "INI File", "Support File"};
inline constexpr const char* LockResultWords[2] = {"failed", "succeeded"};

// What the lock layer needs from the windows: the wait dialog and the error
// box. The application implements it; tests fake it.
class LockWaitUi
{
public:
    virtual ~LockWaitUi() = default;
    // Makes the wait dialog (hidden) with its caption and disables every
    // other window of the program.
    virtual void beginWait(const QString& caption) = 0;
    virtual void setWaitProgress(int percent) = 0;
    virtual bool isWaitVisible() const = 0;
    virtual void showWait() = 0;
    // Re-enables the other windows and closes the dialog.
    virtual void endWait() = 0;
    // An error box with an OK button.
    virtual void showLockError(const QString& text) = 0;
    // Called between the tries of a wait: the windows paint and answer here,
    // and false ends the wait because the user cancelled it.
    virtual bool keepWaiting() { return true; }
};

// How a wait for a lock ended.
enum class LockWaitResult { Taken, TimedOut, Cancelled };

// How long lock waits last, from section "Lock Settings" of the company INI.
// Stored values are held to sane bounds, so that a typing slip neither spins
// the processor nor blocks the program for days.
class TLockSettings
{
public:
    int Max_Wait_Time_Seconds = 300;
    int Retry_Timeout_MS = 50;

    static constexpr int MinWait = 1;
    static constexpr int MaxWaitLimit = 3600;
    static constexpr int MinRetry = 1;
    static constexpr int MaxRetry = 5000;

    void Load();
    void Clamp();
};

// The lock state of the process: the lock file, the user named in the trace,
// the settings and the windows. The runtime owns one (service<FileLocks>).
class FileLocks
{
public:
    explicit FileLocks(LockWaitUi* ui = nullptr);
    ~FileLocks();
    FileLocks(const FileLocks&) = delete;
    FileLocks& operator=(const FileLocks&) = delete;

    // Opens the lock file, creating it with 7 zero bytes when missing. On
    // failure the text for the user, which the program shows before it ends
    // with a non-zero exit code; empty on success.
    [[nodiscard]] QString Start(const QString& lockFileName);
    void Finish();

    ByteRangeLockFile& file() { return file_; }
    LockWaitUi* ui() const { return ui_; }
    void setUi(LockWaitUi* ui) { ui_ = ui; }
    const QString& userName() const { return userName_; }

    // The settings, made on first use with the defaults and then loaded.
    TLockSettings& settings();
    void resetSettings() { settings_.reset(); }

private:
    ByteRangeLockFile file_;
    LockWaitUi* ui_;
    QString userName_;
    std::unique_ptr<TLockSettings> settings_;
};

FileLocks& GetFileLocks();
TLockSettings& GetLockSettings();

// Raises "Lock Type (%d) is out of range" or "%s Lock Reference (%d) is out
// of range".
qint64 LockOffset(int type, int ref);

// One attempt each. LockFileEx: false when another holder has the byte (or
// this process holds it already); UnLockFileEx: false when the byte is not
// held. Other failures are shown and raised.
bool LockFileEx(qint64 offset);
bool UnLockFileEx(qint64 offset);

// Lock or unlock, waiting behind the wait dialog up to Max_Wait_Time_Seconds;
// false after the time-out. Releasing a byte this process does not hold gives
// false at once.
bool GetFileLock(int type, int ref);
// GetFileLock that tells a cancelled wait from a timed-out one. With a
// caption the wait dialog says that and shows at once: the user chose to
// wait, and sees it is under way.
LockWaitResult WaitForFileLock(int type, int ref, const QString& caption = {});
bool ReleaseFileLock(int type, int ref);
bool TryFileLock(int type, int ref);

// Raise "%s Lock (%d) timed out after %d seconds" / "%s Unlock (%d) timed out
// after %d seconds" when they give up, and "Waiting for the %s Lock (%d) was
// cancelled" / "Waiting for the %s Unlock (%d) was cancelled" when the user
// stopped the wait.
void ObtainLock(int type, int ref);
void ObtainLock(int type);
bool TryToLock(int type, int ref);
void ReleaseLock(int type, int ref);
void ReleaseLock(int type);

} // namespace qm
