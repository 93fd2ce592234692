/*
 * Guards shared resources between workstations by locking single bytes of one common lock file,
 * where the byte's offset stands for a lock type and a reference. Start must have opened the file
 * before a lock is requested, and Finish closes it. The obtain and release calls trace the
 * request, then repeat single attempts through waitFor until one succeeds, the user cancels or the
 * time runs out. The user name, the optional wait window, the open file and the wait settings are
 * shared through the installed FileLocks instance. Those settings are loaded on first use, which
 * itself takes a lock.
 */
#include "settings/file_locks.h"

#include "platform/ini_file.h"
#include "platform/service.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/environment.h"
#include "core/exception.h"
#include "settings/timers.h"

#include <QFileInfo>
#include <QThread>

#include <cmath>

namespace qm {

namespace {

// Types count from 1, matching the range LockOffset accepts. Others give an empty name, because
// the trace is written before LockOffset rejects them.
QString typeName(int type)
{
    return type >= 1 && type <= 6 ? QString::fromLatin1(LockTypeNames[type]) : QString();
}

QString resultWord(bool ok)
{
    return QString::fromLatin1(LockResultWords[ok ? 1 : 0]);
}

const QString& user()
{
    return GetFileLocks().userName();
}

// Traces the error and shows it in the wait window, if there is one, before throwing, so the user
// sees it even when a caller swallows the exception.
[[noreturn]] void fail(const QString& text)
{
    DebugMsg(text);
    if (LockWaitUi* ui = GetFileLocks().ui())
        ui->showLockError(text);
    throw Exception(text);
}

// Every lock operation here reaches the file through this check, so a call before a successful
// Start or after Finish raises instead of touching a closed file.
ByteRangeLockFile& lockFile()
{
    ByteRangeLockFile& file = GetFileLocks().file();
    if (!file.isOpen())
        throw Exception(QStringLiteral("The Lock File has not been initialized"));
    return file;
}

// Ends the wait on every path, also when an exception passes.
class WaitScope
{
public:
    // The window is optional: with a null pointer the whole scope does nothing, and the wait runs
    // unseen and cannot be cancelled.
    explicit WaitScope(const QString& caption) : ui_(GetFileLocks().ui())
    {
        if (ui_)
            ui_->beginWait(caption);
    }
    ~WaitScope()
    {
        if (ui_)
            ui_->endWait();
    }
    // A copy would call endWait a second time for one beginWait.
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
    LockWaitUi* ui() const { return ui_; }

private:
    LockWaitUi* ui_;
};

// Shared by locking and unlocking; attempt is LockFileEx or UnLockFileEx, which try once and
// return at once. An out-of-range type or reference raises from LockOffset before anything is
// tried.
LockWaitResult waitFor(int type, int ref, bool (*attempt)(qint64), const QString& caption, bool showAtOnce)
{
    const qint64 offset = LockOffset(type, ref);
    // A free lock is taken here without reading the settings or starting a wait, so the usual case
    // stays quick. It also lets Load take its own lock before any settings are loaded.
    if (attempt(offset))
        return LockWaitResult::Taken;
    const TLockSettings& settings = GetLockSettings();
    const qint32 maxTicks = SecondsToTicks(settings.Max_Wait_Time_Seconds);
    WaitScope wait(caption);
    if (showAtOnce && wait.ui())
        wait.ui()->showWait();
    TEventTimer timer;
    TimerStartSeconds(timer, settings.Max_Wait_Time_Seconds);
    for (;;) {
        // Each round tries, pauses, then looks at cancellation and finally at the time limit. A
        // cancel therefore wins over a time-out in the same round, and a lock freed during the
        // last pause is not tried again.
        if (attempt(offset))
            return LockWaitResult::Taken;
        QThread::msleep(static_cast<unsigned long>(settings.Retry_Timeout_MS));
        if (LockWaitUi* ui = wait.ui()) {
            if (maxTicks > 0) {
                // The share of the allowed ticks already used, rounded: a quarter of maxTicks
                // gives 25. The last pause can carry it past 100, and such values are reported as
                // 0.
                const double percent = std::nearbyint(100.0 * TimerElapsedTicks(timer) / maxTicks);
                ui->setWaitProgress(percent >= 0 && percent <= 100 ? int(percent) : 0);
            }
            // Short waits stay invisible; the window appears only after more than two seconds,
            // unless the caller asked for it at once.
            if (TimerElapsedSeconds(timer) > 2 && !ui->isWaitVisible())
                ui->showWait();
            // The windows paint and the user can stop the wait between tries;
            // a wait may last minutes.
            if (!ui->keepWaiting()) {
                DebugMsg(QStringLiteral("User %1 cancelled the wait for %2, Ref %3").arg(user(), typeName(type)).arg(ref));
                return LockWaitResult::Cancelled;
            }
        }
        if (TimerExpired(timer))
            return LockWaitResult::TimedOut;
    }
}

// A caption of the caller's own also makes the window appear at once; without one, a standard text
// is used and the window comes up only after a delay.
LockWaitResult lockWait(int type, int ref, const QString& caption = {})
{
    const TProcLogger scope = LogEnter(QStringLiteral("LOCKUTILS.GetFileLock"));
    return waitFor(type, ref, LockFileEx,
                   caption.isEmpty() ? QStringLiteral("Waiting for access to the ") + typeName(type) : caption,
                   !caption.isEmpty());
}

LockWaitResult unlockWait(int type, int ref)
{
    const TProcLogger scope = LogEnter(QStringLiteral("LOCKUTILS.ReleaseFileLock"));
    // ReleaseFileLock comes here directly, so the check is needed besides the one in release. A
    // lock that is not held counts as TimedOut without any waiting.
    if (!lockFile().holds(LockOffset(type, ref)))
        return LockWaitResult::TimedOut;
    return waitFor(type, ref, UnLockFileEx, QStringLiteral("Unlocking the ") + typeName(type), false);
}

QString refPart(int ref, bool withRef)
{
    return withRef ? QStringLiteral(", Ref %1").arg(ref) : QString();
}

// Unlike GetFileLock, which answers false, this throws when the wait is cancelled or times out, so
// returning normally means the lock is held. withRef affects only the trace; the exception texts
// name the reference in either case.
void obtain(int type, int ref, bool withRef)
{
    const TProcLogger scope = LogEnter(QStringLiteral("LOCKUTILS.ObtainLock"));
    DebugMsg(QStringLiteral("User %1 requested a lock on %2%3").arg(user(), typeName(type), refPart(ref, withRef)));
    TStopwatch watch;
    StartStopwatch(watch);
    const LockWaitResult result = lockWait(type, ref);
    const bool ok = result == LockWaitResult::Taken;
    StopStopwatch(watch);
    DebugMsg(QStringLiteral("User %1 lock request for %2%3 %4 after %5 ms")
                 .arg(user(), typeName(type), refPart(ref, withRef), resultWord(ok))
                 .arg(StopwatchElapsedMs(watch)));
    if (result == LockWaitResult::Cancelled)
        throw Exception(QStringLiteral("Waiting for the %1 Lock (%2) was cancelled").arg(typeName(type)).arg(ref));
    if (!ok)
        throw Exception(QStringLiteral("%1 Lock (%2) timed out after %3 seconds")
                            .arg(typeName(type))
                            .arg(ref)
                            .arg(GetLockSettings().Max_Wait_Time_Seconds));
}

void release(int type, int ref, bool withRef)
{
    const TProcLogger scope = LogEnter(QStringLiteral("LOCKUTILS.ReleaseLock"));
    DebugMsg(QStringLiteral("User %1 requested an unlock on %2%3").arg(user(), typeName(type), refPart(ref, withRef)));
    TStopwatch watch;
    StartStopwatch(watch);
    const qint64 offset = LockOffset(type, ref);
    // A lock this process does not hold has nothing to wait for: the caller
    // learns it from the trace, and nothing is raised as a time-out.
    const bool held = lockFile().holds(offset);
    const LockWaitResult result = held ? unlockWait(type, ref) : LockWaitResult::TimedOut;
    const bool ok = result == LockWaitResult::Taken;
    StopStopwatch(watch);
    DebugMsg(QStringLiteral("User %1 unlock request for %2%3 %4 after %5 ms")
                 .arg(user(), typeName(type), refPart(ref, withRef), resultWord(ok))
                 .arg(StopwatchElapsedMs(watch)));
    if (held && result == LockWaitResult::Cancelled)
        throw Exception(QStringLiteral("Waiting for the %1 Unlock (%2) was cancelled").arg(typeName(type)).arg(ref));
    if (held && !ok)
        throw Exception(QStringLiteral("%1 Unlock (%2) timed out after %3 seconds")
                            .arg(typeName(type))
                            .arg(ref)
                            .arg(GetLockSettings().Max_Wait_Time_Seconds));
}

} // namespace

// The wait is bounded first because the limit for the pause is worked out from it. A wait of 2
// seconds caps the pause at 2000 ms, or at MaxRetry if that is smaller.
void TLockSettings::Clamp()
{
    Max_Wait_Time_Seconds = qBound(MinWait, Max_Wait_Time_Seconds, MaxWaitLimit);
    // A pause longer than the whole wait would overshoot the time-out.
    Retry_Timeout_MS = qBound(MinRetry, Retry_Timeout_MS, qMin(MaxRetry, Max_Wait_Time_Seconds * 1000));
}

void TLockSettings::Load()
{
    // Without a directory manager or a current company the name is empty, and the defaults stay in
    // force.
    const QString ini = hasService<TDirManager>() ? GetDirManager().GetCurrentCompanyIniFileName() : QString();
    DebugMsg(QStringLiteral("Looking for ") + ini);
    if (ini.isEmpty() || !QFileInfo::exists(ini)) {
        DebugMsg(ini + QStringLiteral(" does not exist, using default lock settings."));
        return;
    }
    DebugMsg(QStringLiteral("Loading Lock Settings from ") + ini);
    // Held while the file is read, so that a workstation taking the same lock to write cannot
    // change it halfway. Both ways out below must release it, or the others would keep waiting.
    ObtainLock(LockTypeIniFile, 1);
    try {
        const IniFile file(ini);
        const QString section = QStringLiteral("Lock Settings");
        // A value that is no number keeps the default; numbers are held to
        // their bounds.
        Max_Wait_Time_Seconds = file.readInteger(section, QStringLiteral("Max_Wait_Time_Seconds"), Max_Wait_Time_Seconds);
        Retry_Timeout_MS = file.readInteger(section, QStringLiteral("Retry_Timeout_MS"), Retry_Timeout_MS);
        Clamp();
    } catch (...) {
        ReleaseLock(LockTypeIniFile, 1);
        throw;
    }
    ReleaseLock(LockTypeIniFile, 1);
}

// The window is kept as a plain pointer and not deleted here, so it must outlive this object. It
// may be null.
FileLocks::FileLocks(LockWaitUi* ui) : ui_(ui), userName_(GetWindowsUserName()) {}

FileLocks::~FileLocks()
{
    Finish();
}

// Failure is reported as a returned text, not an exception; an empty string means success. Old
// settings are dropped so that the next use loads them afresh.
QString FileLocks::Start(const QString& lockFileName)
{
    DebugMsg(QStringLiteral("LOCKUTILS.Initialization Started"));
    settings_.reset();
    if (!file_.open(lockFileName)) {
        DebugMsg(QStringLiteral("Unable to create %1").arg(lockFileName));
        return QStringLiteral("Unable to create the lock file %1: %2").arg(lockFileName, file_.errorText());
    }
    DebugMsg(QStringLiteral("LOCKUTILS.Initialization - Lock File %1 is ready to use").arg(lockFileName));
    DebugMsg(QStringLiteral("LOCKUTILS.Initialization Completed"));
    return {};
}

void FileLocks::Finish()
{
    // Makes a second call harmless, which matters because the destructor calls Finish even after
    // an explicit one.
    if (!file_.isOpen())
        return;
    DebugMsg(QStringLiteral("LOCKUTILS.Finalization Started"));
    file_.close();
    settings_.reset();
    DebugMsg(QStringLiteral("LOCKUTILS.Finalization Completed"));
}

// Loads once and keeps the result until settings_ is reset, so a change of company or INI file
// does not show by itself.
TLockSettings& FileLocks::settings()
{
    if (!settings_) {
        // The instance exists before it loads: a lock wait during the load
        // uses the defaults.
        settings_ = std::make_unique<TLockSettings>();
        settings_->Load();
    }
    return *settings_;
}

FileLocks& GetFileLocks()
{
    return service<FileLocks>();
}

TLockSettings& GetLockSettings()
{
    return GetFileLocks().settings();
}

// Each type owns a block of MaxLockReference bytes, so type 2 with reference 5 gives 2 *
// MaxLockReference + 5. Because ref stays below the block size, two different pairs never share a
// byte.
qint64 LockOffset(int type, int ref)
{
    if (type < 1 || type > 6)
        throw Exception(QStringLiteral("Lock Type (%1) is out of range").arg(type));
    if (ref < 0 || ref >= MaxLockReference)
        throw Exception(QStringLiteral("%1 Lock Reference (%2) is out of range").arg(typeName(type)).arg(ref));
    return qint64(type) * MaxLockReference + ref;
}

namespace {

// Taken: true; held by another: false; any other failure raises, naming the
// call that failed.
bool lockAnswer(ByteRangeLockFile::Attempt attempt, const ByteRangeLockFile& file, const char* call)
{
    switch (attempt) {
    case ByteRangeLockFile::Attempt::Taken:
        return true;
    case ByteRangeLockFile::Attempt::Busy:
        return false;
    case ByteRangeLockFile::Attempt::Failed:
        break;
    }
    // fail never returns, which is why no value follows the switch.
    fail(QStringLiteral("%1 Error [%2] %3 (the lock file may be on a network share that does not support locking)")
             .arg(QLatin1String(call))
             .arg(file.errorCode())
             .arg(file.errorText()));
}

} // namespace

bool LockFileEx(qint64 offset)
{
    const TProcLogger scope = LogEnter(QStringLiteral("LOCKUTILS.LockFileEx"));
    ByteRangeLockFile& file = lockFile();
    return lockAnswer(file.lock(offset), file, "LockFile");
}

bool UnLockFileEx(qint64 offset)
{
    const TProcLogger scope = LogEnter(QStringLiteral("LOCKUTILS.UnLockFileEx"));
    ByteRangeLockFile& file = lockFile();
    return lockAnswer(file.unlock(offset), file, "UnlockFile");
}

// False covers both a time-out and a cancelled wait; WaitForFileLock tells them apart. A failing
// lock file still raises.
bool GetFileLock(int type, int ref)
{
    return lockWait(type, ref) == LockWaitResult::Taken;
}

LockWaitResult WaitForFileLock(int type, int ref, const QString& caption)
{
    return lockWait(type, ref, caption);
}

bool ReleaseFileLock(int type, int ref)
{
    return unlockWait(type, ref) == LockWaitResult::Taken;
}

// A single attempt without waiting: false means another holder has the lock, while a real failure
// raises from LockFileEx.
bool TryFileLock(int type, int ref)
{
    const TProcLogger scope = LogEnter(QStringLiteral("LOCKUTILS.TryFileLock"));
    TStopwatch watch;
    StartStopwatch(watch);
    const bool ok = LockFileEx(LockOffset(type, ref));
    StopStopwatch(watch);
    DebugMsg(QStringLiteral("User %1 lock request for %2, Ref %3 %4 after %5 ms")
                 .arg(user(), typeName(type))
                 .arg(ref)
                 .arg(resultWord(ok))
                 .arg(StopwatchElapsedMs(watch)));
    return ok;
}

void ObtainLock(int type, int ref)
{
    obtain(type, ref, true);
}

// Locks reference 0, the same byte as ObtainLock(type, 0), so the two exclude each other. Only the
// trace text differs.
void ObtainLock(int type)
{
    obtain(type, 0, false);
}

// Adds the request line to the trace; TryFileLock then writes the outcome with its duration.
bool TryToLock(int type, int ref)
{
    const TProcLogger scope = LogEnter(QStringLiteral("LOCKUTILS.TryToLock"));
    DebugMsg(QStringLiteral("User %1 requested a lock on %2, Ref %3").arg(user(), typeName(type)).arg(ref));
    return TryFileLock(type, ref);
}

void ReleaseLock(int type, int ref)
{
    release(type, ref, true);
}

// Pairs with ObtainLock(type), since both use reference 0. Releasing a lock that is not held is
// only traced.
void ReleaseLock(int type)
{
    release(type, 0, false);
}

} // namespace qm
