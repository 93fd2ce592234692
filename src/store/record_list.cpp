/*
 * Builds the unknown-token error in one place for every list type.
 */
#include "store/record_list.h"

namespace qm {

void RaiseUnknownListToken(const char* unit, Token token)
{
    throw Exception(QStringLiteral("%1 Error: Unknown token %2").arg(QLatin1String(unit)).arg(token));
}

} // namespace qm
