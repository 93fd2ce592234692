/*
 * Passes debug lines to one installed sink, or to standard error without one.
 */
#include "platform/debug_output.h"

#include <cstdio>

namespace qm {

namespace {

// Not owned here: a sink must outlive its installation.
DebugSink* installedSink = nullptr;

} // namespace

DebugSink* SetDebugSink(DebugSink* sink)
{
    DebugSink* previous = installedSink;
    installedSink = sink;
    return previous;
}

void OutputDebugLine(const QString& line)
{
    if (installedSink) {
        installedSink->write(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

} // namespace qm
