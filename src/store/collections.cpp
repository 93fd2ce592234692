/*
 * Turns a collection error code into its exception; only the overflow and index messages show
 * info, so At(9) on five items ends in 9.
 */
#include "store/collections.h"

namespace qm {

void CollectionError(int code, qint64 info)
{
    switch (code) {
    case coDuplicateKey:
        throw CollException(code, QStringLiteral("Trying to add duplicate key"));
    case coNilPointer:
        throw CollException(code, QStringLiteral("Trying to add NIL pointer"));
    case coOverflow:
        throw CollException(code, QStringLiteral("Index Overflow: ") + QString::number(info));
    case coIndexError:
        throw CollException(code, QStringLiteral("Index out of Range: ") + QString::number(info));
    // The caller carries on after an unlisted code.
    default:
        return;
    }
}

} // namespace qm
