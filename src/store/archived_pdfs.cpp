#include "store/archived_pdfs.h"

#include "platform/service.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "store/tollis_system.h"

#include <QFile>

namespace qm {

QStringList StaleArchivedPDFs(const DocumentRecord& document)
{
    if (!hasService<TDirManager>()) return {};
    const TDirManager& dirs = GetDirManager();
    if (const auto* invoice = std::get_if<Invoice_Header_Rec*>(&document)) {
        const Invoice_Header_Rec* i = *invoice;
        if (i->Reference_No == 0) return {dirs.GetInvoiceDraftFileName(i->LRN)};
        return {dirs.GetInvoicePdfFileName(i->Reference_No), dirs.GetInvoiceCopyFileName(i->Reference_No)};
    }
    if (const auto* note = std::get_if<Credit_Note_Header_Rec*>(&document)) {
        const qint32 number = (*note)->Reference_No;
        return {dirs.GetCreditNotePdfFileName(number), dirs.GetCreditNoteCopyFileName(number)};
    }
    if (const auto* receipt = std::get_if<Receipt_Header_Rec*>(&document))
        return {dirs.GetReceiptPdfFileName((*receipt)->Reference_No)};
    if (const auto* quote = std::get_if<Quote_Header_Rec*>(&document))
        return {dirs.GetQuotePdfFileName((*quote)->Reference_No)};
    return {};
}

void DeleteStaleArchivedPDFs(const DocumentRecord& document)
{
    QStringList names;
    try {
        names = StaleArchivedPDFs(document);
    } catch (const std::exception& e) {
        // The records have changed already; a folder that cannot be made
        // only means there is no archive to clean.
        DebugMsg(QStringLiteral("Could not name the archived files: ") + QString::fromLocal8Bit(e.what()));
        return;
    }
    for (const QString& name : names)
        if (QFile::exists(name) && !QFile::remove(name))
            DebugMsg(QStringLiteral("Could not delete the archived file ") + name);
}

} // namespace qm
