#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// One run of an outside program whose arguments are passed one value each,
// never through a shell.
struct ProgramRun
{
    enum class Outcome {
        Finished,   // ended with exitCode
        Running,    // still running when the wait ran out
        NotStarted, // could not be run
        Crashed,    // died without an exit status
    };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = 0;
    QString output;    // what it wrote on standard output
    QString errorText; // why it could not start or died, else what it wrote on standard error
};

enum class OnTimeOut { Kill, LeaveRunning };

// Runs the program and waits up to waitMs for it to end. Inside the
// application the window keeps painting while it waits, but takes no input.
// A program still running then is killed, or left to run on its own (never
// killed, also not when this program ends).
[[nodiscard]] ProgramRun RunProgram(const QString& program, const QStringList& arguments, int waitMs,
                                    OnTimeOut onTimeOut);

} // namespace qm
