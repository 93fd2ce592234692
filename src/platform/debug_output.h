#pragma once

#include <QString>

namespace qm {

// Where debugger output goes: the text a Windows program would hand to the
// debugger. Standard error by default; tests install their own sink to capture
// the lines.
class DebugSink
{
public:
    virtual ~DebugSink() = default;
    virtual void write(const QString& line) = 0;
};

// Installs a sink (nullptr puts standard error back) and returns the one
// installed before, so that a test can put it back.
DebugSink* SetDebugSink(DebugSink* sink);

// One line to the installed sink.
void OutputDebugLine(const QString& line);

} // namespace qm
