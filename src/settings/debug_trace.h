#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qm {

// The command-line switches of a run. Each is False until the command line
// (or, for debug, the about box or the main block) turns it on.
bool DebugSwitch();
bool TestingSwitch();
bool CrashSwitch();
bool FontsSwitch();
void SetDebugSwitch(bool on);
void SetTestingSwitch(bool on);
void SetCrashSwitch(bool on);
void SetFontsSwitch(bool on);

// True when an argument is the word after a leading "-" or "/", in any case.
// The bare word is not a switch.
bool HasCommandLineSwitch(const QStringList& arguments, const QString& word);

// Reads debug, testing, crash and fonts from the arguments (the program
// name first, as QCoreApplication::arguments() gives them) and announces the
// switches on the debugger output, which happens whether or not debug is on.
void InitDebugTrace(const QStringList& arguments);

// Puts the switches and the indent back to the start of a run.
void ResetDebugTrace();

// One line to the debugger output, after the indent of the open scopes,
// when the debug switch is on.
void DebugMsg(const QString& text);
void DebugFmt(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);

// The dots in front of every traced line, one per open scope.
QString DebugIndent();

// One open trace scope: entering writes "Entering <name>" one dot deeper,
// leaving writes "Leaving <name>" and takes the dot back. With the switch off
// LogEnter gives an inactive scope that writes nothing.
class [[nodiscard]] TProcLogger
{
public:
    TProcLogger() = default;
    explicit TProcLogger(QString name);
    TProcLogger(TProcLogger&& other) noexcept;
    TProcLogger& operator=(TProcLogger&& other) noexcept;
    TProcLogger(const TProcLogger&) = delete;
    TProcLogger& operator=(const TProcLogger&) = delete;
    ~TProcLogger();

    bool active() const { return active_; }
    const QString& name() const { return name_; }

private:
    void leave();

    QString name_;
    bool active_ = false;
};

[[nodiscard]] TProcLogger LogEnter(const QString& name);

} // namespace qm
