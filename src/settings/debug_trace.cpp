#include "settings/debug_trace.h"

#include "platform/debug_output.h"

#include <cstdarg>

namespace qm {

namespace {

// Plain values only: the trace is used before main's runtime exists and after
// it is gone, so nothing here may need construction or destruction.
bool debugOn = false;
bool testingOn = false;
bool crashOn = false;
bool fontsOn = false;
int indentDepth = 0;

void writeDebugOutput(const QString& line)
{
    OutputDebugLine(line);
}

} // namespace

bool DebugSwitch() { return debugOn; }
bool TestingSwitch() { return testingOn; }
bool CrashSwitch() { return crashOn; }
bool FontsSwitch() { return fontsOn; }
void SetDebugSwitch(bool on) { debugOn = on; }
void SetTestingSwitch(bool on) { testingOn = on; }
void SetCrashSwitch(bool on) { crashOn = on; }
void SetFontsSwitch(bool on) { fontsOn = on; }

bool HasCommandLineSwitch(const QStringList& arguments, const QString& word)
{
    // The program's own name comes first and is never a switch.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg.size() < 2 || (arg.front() != u'-' && arg.front() != u'/'))
            continue;
        if (QStringView(arg).mid(1).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void InitDebugTrace(const QStringList& arguments)
{
    debugOn = HasCommandLineSwitch(arguments, QStringLiteral("debug"));
    testingOn = HasCommandLineSwitch(arguments, QStringLiteral("testing"));
    crashOn = HasCommandLineSwitch(arguments, QStringLiteral("crash"));
    fontsOn = HasCommandLineSwitch(arguments, QStringLiteral("fonts"));
    indentDepth = 0;
    writeDebugOutput(QStringLiteral(
        "DebugUtils.Initialization - command line options available are [debug|testing|crash]"));
}

void ResetDebugTrace()
{
    debugOn = testingOn = crashOn = fontsOn = false;
    indentDepth = 0;
}

QString DebugIndent()
{
    return QString(indentDepth, u'.');
}

void DebugMsg(const QString& text)
{
    if (!debugOn)
        return;
    writeDebugOutput(DebugIndent() + text);
}

void DebugFmt(const char* format, ...)
{
    if (!debugOn)
        return;
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    writeDebugOutput(DebugIndent() + text);
}

TProcLogger::TProcLogger(QString name) : name_(std::move(name)), active_(true)
{
    ++indentDepth;
    DebugMsg(QStringLiteral("Entering ") + name_);
}

TProcLogger::TProcLogger(TProcLogger&& other) noexcept
    : name_(std::move(other.name_)), active_(other.active_)
{
    other.active_ = false;
}

TProcLogger& TProcLogger::operator=(TProcLogger&& other) noexcept
{
    if (this != &other) {
        leave();
        name_ = std::move(other.name_);
        active_ = other.active_;
        other.active_ = false;
    }
    return *this;
}

TProcLogger::~TProcLogger()
{
    leave();
}

void TProcLogger::leave()
{
    if (!active_)
        return;
    active_ = false;
    // The dot goes even if the switch was turned off inside the scope, so the
    // indent always matches the scopes still open.
    DebugMsg(QStringLiteral("Leaving ") + name_);
    if (indentDepth > 0)
        --indentDepth;
}

TProcLogger LogEnter(const QString& name)
{
    if (!debugOn)
        return TProcLogger();
    return TProcLogger(name);
}

} // namespace qm
