#include "store/record_io.h"

#include "settings/debug_trace.h"

namespace qm::record_io {

void raise(const char* unit, const QString& text)
{
    throw ERecordError(QLatin1String(unit) + QStringLiteral(" Error: ") + text);
}

bool tracing()
{
    return DebugSwitch();
}

void traceField(Token token, const char* name)
{
    // Loading a company reads every field of every record; the text is only
    // built when someone is watching.
    if (DebugSwitch()) DebugMsg(QStringLiteral("Reading (%1) ").arg(token) + QLatin1String(name));
}

} // namespace qm::record_io
