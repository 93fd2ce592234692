#pragma once

#include "app/program_version.h"
#include "core/day_dates.h"
#include "platform/single_instance.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qm {

class CompanyAccess;
class Runtime;
class ScreenRegistry;
class TdmCommon;
class TMainForm;

// The files the program opens at run time and cannot work without: the
// British English spelling dictionary beside the program.
QStringList RequiredFileNames();
// The first required file missing from the folder (ending in "/"), without
// its folder; empty when all are there.
QString MissingRequiredFile(const QString& exeFolder);
QString MissingFileText(const QString& fileName, const QString& productName);
// "Quillmark" for the own program file, whatever its case or extension.
QString ProductNameOf(const QString& exeName);

inline constexpr const char* InstanceName = "Quillmark";
QString AlreadyRunningText();

// The warning of a start whose clock is behind the date the company was last
// saved (lastSaved, today as day numbers); empty when it is not behind.
QString ClockBehindText(const QString& companyName, Date today, Date lastSaved);

// The main window's first show: the company folders rescanned (older data
// files converted), the last company opened or the first one created, the
// session date, the start-up broadcasts and the customer screen. A company
// that cannot be opened is told and ends the program without saving; a clock
// behind the company's last save is told once.
void FirstShow(TMainForm& window, CompanyAccess& company, TdmCommon& common);

struct StartupOptions
{
    QString exePath;                      // the program file; data and required files are found beside it
    QString version = ProgramVersion();   // "major.minor.release.build"
    QStringList arguments;                // as QCoreApplication::arguments() gives them
    QString instanceFolder;               // the single-instance lock's folder; empty: the user's runtime folder
    // The later layers register their screens and put their tasks into the
    // main window here.
    std::function<void(ScreenRegistry&)> registerScreens;
    std::function<void(TMainForm&)> registerTasks;
};

// One run of Qmark, from the single-instance check to the last settings
// written. main: Start, the event loop while it says Running, Shutdown.
class QmarkSession
{
public:
    enum class Outcome { NotStarted, Running, AlreadyRunning, MissingFile, LockFileFailed };

    explicit QmarkSession(StartupOptions options);
    ~QmarkSession();
    QmarkSession(const QmarkSession&) = delete;
    QmarkSession& operator=(const QmarkSession&) = delete;

    // Everything up to the main window's first show. Only Running leaves a
    // window; every other outcome has told the user and touched no data.
    Outcome Start();
    Outcome outcome() const { return outcome_; }
    int ExitCode() const { return outcome_ == Outcome::Running || outcome_ == Outcome::NotStarted ? 0 : 1; }

    // The windows go first, while every service is still there; then the
    // settings are written and the lock file closed.
    void Shutdown();

    TMainForm* MainWindow() const { return window_; }
    Runtime* runtime() const { return runtime_.get(); }
    TdmCommon* Common() const { return common_.get(); }

private:
    StartupOptions options_;
    SingleInstance instance_;
    Outcome outcome_ = Outcome::NotStarted;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<TdmCommon> common_;
    struct Installs;
    std::unique_ptr<Installs> installs_;
    TMainForm* window_ = nullptr;
};

} // namespace qm
