/*
 * Starts an outside program, waits a limited time for it and reports the result as a ProgramRun.
 * The wait is an event loop when an application object exists, else a blocking call; either way
 * the process state afterwards decides what is reported. The QProcess is deleted on each way out
 * except the one that leaves the program running, where it is set to delete itself on finishing.
 */
#include "platform/program_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace qm {

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int waitMs, OnTimeOut onTimeOut)
{
    ProgramRun run;
    // Not parented: a program left running must outlive this call.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    // Nothing may wait for an answer from a user who cannot see it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        run.outcome = ProgramRun::Outcome::NotStarted;
        run.errorText = process->errorString();
        delete process;
        return run;
    }

    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        // A quick program may have ended during waitForStarted(), before finished was connected;
        // entering the loop then would sit out the whole waitMs.
        if (process->state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        process->waitForFinished(waitMs);
    }

    // The timer and the finished signal both merely quit the loop, so the state tells which came
    // first.
    if (process->state() != QProcess::NotRunning) {
        if (onTimeOut == OnTimeOut::LeaveRunning) {
            run.outcome = ProgramRun::Outcome::Running;
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            return run;
        }
        process->kill();
        // Gives the killed process up to five seconds to end before its object is deleted.
        process->waitForFinished(5000);
        run.outcome = ProgramRun::Outcome::Crashed;
        run.errorText = QFileInfo(program).fileName() + QStringLiteral(" did not finish in time");
        delete process;
        return run;
    }
    run.output = QString::fromLocal8Bit(process->readAllStandardOutput());
    if (process->exitStatus() == QProcess::CrashExit) {
        run.outcome = ProgramRun::Outcome::Crashed;
        run.errorText = process->errorString();
    } else {
        run.outcome = ProgramRun::Outcome::Finished;
        run.exitCode = process->exitCode();
        run.errorText = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    }
    delete process;
    return run;
}

} // namespace qm
