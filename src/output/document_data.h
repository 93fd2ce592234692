#pragma once

// The data a document gives its style template: every field text, the merge
// tables (items, second items, details, footer, totals) and the flags, for
// invoices, quotes, credit notes, receipts and statements.

#include "output/document.h"
#include "output/template_merge.h"

namespace qm {

// Fills data for the document. False when the document has nothing to merge
// (no record, a record of a kind without merge data, or a customer that is
// gone); data is then left empty and the viewer shows its placeholder.
bool BuildMergeData(const TDocument& document, MergeData& data);

} // namespace qm
