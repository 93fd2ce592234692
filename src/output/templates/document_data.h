#pragma once

// The data a document gives its style template: every field text, the merge
// tables (items, second items, details, footer, totals) and the flags, for
// invoices, quotes, credit notes, receipts and statements.

#include "output/templates/document.h"
#include "output/templates/template_merge.h"

#include <QString>

namespace qm {

class TMergeTable;
class TTemplates;

// What the viewer's toggles leave out of a document.
struct DocumentMasks
{
    bool hideItemCodes = false;
    bool hideItemAmounts = false; // price, tax and total columns
    bool hideQuantities = false;  // quantity and price columns
    bool hideLogo = false;
    bool hideTerms = false;
};

// The masks of a merge context.
DocumentMasks MasksOf(const TTemplates& context);

// Fills data for the document. False when the document has nothing to merge
// (no record, a record of a kind without merge data, or a customer that is
// gone); data is then left empty and the viewer shows its placeholder.
//
// The masks are those of the document when it is a merge context, else those
// of the shared context when one is installed. The copy flag comes out set
// for a printed invoice or credit note and whenever the document is a copy;
// the viewer may change data.mergeFlags.copy before it merges. Every text is
// taken when the data are built, the message and QMRK number of the settings
// too: a message typed afterwards needs a new build (or data.setText).
bool BuildMergeData(const TDocument& document, MergeData& data);
bool BuildMergeData(const TDocument& document, const DocumentMasks& masks, MergeData& data);
// The same for the context's own document, with its masks, leaving the
// context filled as well (texts, tables and what was found on the lines:
// HasItemCodes, HasTermsText, HasRemittance...), so that the viewer can set
// its buttons from it. A failure leaves the context cleared.
bool BuildMergeData(TTemplates& context, MergeData& data);

// Sets the width of every column (hundredths of a per cent of the table
// width): equal shares, or in proportion to the longest texts with each
// column's minimum.
void SizeMergeColumns(TMergeTable& table, bool equal);

// The address a type's documents show in "Document Address": 0 mailing,
// 1 street. SetAddressChoice keeps it in the settings object, which reaches
// the company INI at exit.
int AddressChoice(int type);
void SetAddressChoice(int type, int choice);

// The document merged into the style and written as a PDF. False, with the
// reason, when the document has no merge data or the file cannot be written.
[[nodiscard]] bool WriteDocumentPdf(const TDocument& document, const RichDocument& style, const QString& fileName,
                                    QString* error = nullptr);
// The same from merge data built already (the viewer's copy toggle, a logo
// of the test's own).
[[nodiscard]] bool WriteMergedPdf(const RichDocument& style, MergeData& data, const QString& fileName,
                                  QString* error = nullptr);

} // namespace qm
