/*
 * Gives a test its own installation under a temporary folder, plus a way to collect debug output.
 * Constructing Locations puts the registry in place, creates the program folder, builds the
 * directory manager from the program's path, and then starts the locks with the file name that
 * manager returns. Members are destroyed in reverse, so each install goes before the object it
 * refers to and the folder goes last.
 */
#pragma once

// A program folder, data root and registry of their own for a test: the
// directory manager, the lock state and the company list are installed over a
// temporary folder, so nothing touches the real ones.

#include "common/test_support.h"
#include "platform/debug_output.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "settings/company_list.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/file_locks.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace qmtest {

struct TraceCapture : qm::DebugSink
{
    QStringList lines;
    // Runs before the constructor body, so this sink is in place before the switch goes on; the
    // destructor reverses that order.
    qm::DebugSink* previous = qm::SetDebugSink(this);
    TraceCapture() { qm::SetDebugSwitch(true); }
    ~TraceCapture() override
    {
        qm::SetDebugSwitch(false);
        qm::SetDebugSink(previous);
    }
    void write(const QString& line) override { lines << line; }
};

inline void writeFile(const QString& name, const QByteArray& bytes)
{
    qm::test::writeAll(name, bytes);
}

struct Locations
{
    // Declared first because folders and programFolder call it in their own initialisers.
    QTemporaryDir dir;
    qm::RegistryFolders folders{dir.filePath(QStringLiteral("etc")), dir.filePath(QStringLiteral("home"))};
    qm::ServiceInstall<qm::RegistryFolders> registry{folders};
    QString programFolder = dir.filePath(QStringLiteral("bin"));

    std::optional<qm::TDirManager> dirs;
    std::optional<qm::ServiceInstall<qm::TDirManager>> dirsInstall;
    qm::FileLocks locks;
    qm::ServiceInstall<qm::FileLocks> locksInstall{locks};
    qm::TCompanyListManager companies;
    qm::ServiceInstall<qm::TCompanyListManager> companiesInstall{companies};

    // exeName: the program's file name in programFolder.
    explicit Locations(const QString& exeName = QStringLiteral("Qmark"), bool startLocks = true)
    {
        if (!QDir().mkpath(programFolder))
            throw std::runtime_error("program folder");
        makeDirs(exeName);
        if (startLocks && !locks.Start(dirs->GetLockFileName()).isEmpty())
            throw std::runtime_error("lock file");
    }

    // May be called again for another program name: the old install is dropped before its manager,
    // and the locks are not restarted.
    void makeDirs(const QString& exeName)
    {
        dirsInstall.reset();
        dirs.reset();
        dirs.emplace(programFolder + u'/' + exeName);
        dirsInstall.emplace(*dirs);
    }

    // Leaves the existing manager as it is; call makeDirs afterwards for one constructed with the
    // new value.
    void setDatapath(const QString& value)
    {
        qm::RegistryKey key(qm::RegistryHive::LocalMachine);
        if (!key.open(QStringLiteral("SOFTWARE\\Harrowby\\Quillmark"), true)
            || !key.writeString(QStringLiteral("Datapath"), value))
            throw std::runtime_error("registry");
    }

    QString root() const { return dirs->DataRoot(); }
};

} // namespace qmtest
