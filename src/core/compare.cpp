/*
 * Orders screen texts by the bytes ToWin1252 gives for them.
 */
#include "core/compare.h"

#include "core/text_codec.h"

namespace qm {

int CompareStr(QStringView a, QStringView b)
{
    return CompareShortStr(ToWin1252(a), ToWin1252(b));
}

} // namespace qm
