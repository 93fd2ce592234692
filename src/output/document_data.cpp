/*
 * Resets the merge data and returns false for every document.
 */
#include "output/document_data.h"

namespace qm {

bool BuildMergeData(const TDocument& document, MergeData& data)
{
    (void)document;
    data = MergeData();
    return false;
}

} // namespace qm
