#pragma once

// The output work the sales screens call on: viewing and printing a document
// and deleting its stale archived PDFs. That work lives in the output layer,
// which this layer never includes; main fills these hooks when the program
// starts. Until then each has a safe default: without a viewer the screens
// offer no printing, and stale archives are deleted by the names the
// directory manager gives them.

#include "store/archived_pdfs.h"

#include <functional>

class QWidget;

namespace qm {

struct Receipt_Header_Rec;

struct SalesOutputHooks
{
    // Shows the document viewer on a posted receipt (modal): print, PDF,
    // e-mail. Empty: "Print Receipt" is not offered.
    std::function<void(QWidget* parent, Receipt_Header_Rec& receipt)> viewReceipt;
    // Deletes a changed document's stale archived PDFs.
    std::function<void(const TTollisSystem& system, const DocumentRecord& document)> deleteArchivedPDFs =
        DeleteStaleArchivedPDFs;
};

SalesOutputHooks& GetSalesOutputHooks();

} // namespace qm
