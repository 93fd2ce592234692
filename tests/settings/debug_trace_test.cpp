/*
 * Checks the debug trace by putting a collecting sink in place of the real one and comparing whole
 * lines. LogEnter opens a scope that writes its Entering line and adds a dot to the indent; when
 * the scope object dies, it writes Leaving and takes the dot back. The switches are global, so
 * CapturedLines has to be created before a test sets one.
 */
#include "platform/debug_output.h"
#include "settings/debug_trace.h"

#include <gtest/gtest.h>

namespace qm::test {

namespace {

// Installs itself as the sink for its lifetime and resets the trace at both ends, so switches and
// indent do not pass from one test to the next.
class CapturedLines : public DebugSink
{
public:
    CapturedLines() : previous_(SetDebugSink(this)) { ResetDebugTrace(); }
    ~CapturedLines() override
    {
        SetDebugSink(previous_);
        ResetDebugTrace();
    }
    void write(const QString& line) override { lines.append(line); }

    QStringList lines;

private:
    DebugSink* previous_;
};

void inner()
{
    auto scope = LogEnter(QStringLiteral("B"));
    DebugFmt("Reading (%d) %s", 12, "Code");
}

void outer()
{
    auto scope = LogEnter(QStringLiteral("A"));
    inner();
    DebugMsg(QStringLiteral("between"));
}

} // namespace

TEST(DebugTrace, ScopesNestWithOneDotPerLevel)
{
    CapturedLines out;
    SetDebugSwitch(true);
    outer();
    EXPECT_EQ(out.lines, (QStringList{".Entering A", "..Entering B", "..Reading (12) Code", "..Leaving B",
                                      ".between", ".Leaving A"}));
    EXPECT_EQ(DebugIndent(), QString());
}

TEST(DebugTrace, SwitchedOffWritesNothingAndOpensNoScope)
{
    CapturedLines out;
    outer();
    TProcLogger scope = LogEnter(QStringLiteral("X"));
    EXPECT_FALSE(scope.active());
    EXPECT_TRUE(out.lines.isEmpty());
    EXPECT_EQ(DebugIndent(), QString());
}

TEST(DebugTrace, ScopeClosedAfterTheSwitchWentOffStillTakesItsDot)
{
    CapturedLines out;
    SetDebugSwitch(true);
    {
        auto scope = LogEnter(QStringLiteral("A"));
        // Leaving writes nothing once the switch is off, but the dot added on entry must still go,
        // or later lines would be indented one level too far.
        SetDebugSwitch(false);
    }
    EXPECT_EQ(DebugIndent(), QString());
    EXPECT_EQ(out.lines, QStringList{".Entering A"});
}

TEST(DebugTrace, CommandLineSwitches)
{
    struct Case { QStringList args; bool debug, testing, crash, fonts; };
    // A switch is a whole word after - or /, in upper or lower case. The first argument is
    // skipped, and the options line is written even when debug stays off.
    const Case cases[] = {
        {{"qmark"}, false, false, false, false},
        {{"qmark", "-debug"}, true, false, false, false},
        {{"qmark", "/DeBuG", "-TESTING"}, true, true, false, false},
        {{"qmark", "debug", "crash", "fonts"}, false, false, false, false},
        {{"qmark", "/crash", "/Fonts"}, false, false, true, true},
        {{"qmark", "--debug", "-debugx", "/"}, false, false, false, false},
        {{"-debug"}, false, false, false, false}, // the program's own name
    };
    for (const auto& c : cases) {
        CapturedLines out;
        InitDebugTrace(c.args);
        EXPECT_EQ(DebugSwitch(), c.debug) << c.args.join(' ').toStdString();
        EXPECT_EQ(TestingSwitch(), c.testing) << c.args.join(' ').toStdString();
        EXPECT_EQ(CrashSwitch(), c.crash) << c.args.join(' ').toStdString();
        EXPECT_EQ(FontsSwitch(), c.fonts) << c.args.join(' ').toStdString();
        EXPECT_EQ(out.lines, QStringList{"DebugUtils.Initialization - command line options available are "
                                         "[debug|testing|crash]"});
    }
}

} // namespace qm::test
