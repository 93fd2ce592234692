/*
 * Works out the path of a record's archived PDF, and tests for or deletes the file there.
 * ArchiveFileName makes the checks common to all records, then visits the record with an
 * ArchiveNamer, which has one overload per alternative of OutputRecord. HasArchivedPDF and
 * DeleteArchivedPDFs go through it and take an empty name as nothing archived. The null test rests
 * on RecordPointer, so an empty variant and a null pointer count alike as no record.
 */
#include "store/document_archive.h"

#include "core/exception.h"
#include "platform/service.h"
#include "settings/dir_manager.h"
#include "store/numbering.h"
#include "store/tollis_system.h"

#include <QFile>

namespace qm {

namespace {

// The pointer overloads dereference unchecked; ArchiveFileName turns null records away before it
// visits. A new alternative of OutputRecord needs an overload here, or the visit will not compile.
struct ArchiveNamer
{
    const TTollisSystem& system;
    const TDirManager& dirs;
    int variant;

    QString operator()(std::monostate) const { return {}; }

    QString operator()(const Invoice_Header_Rec* invoice) const
    {
        // Without a number yet, a draft is filed under its record number.
        if (invoice->Reference_No == 0) return dirs.GetInvoiceDraftFileName(invoice->LRN);
        const bool copy = variant == 2 || (variant == 0 && invoice->Printed);
        return copy ? dirs.GetInvoiceCopyFileName(invoice->Reference_No)
                    : dirs.GetInvoicePdfFileName(invoice->Reference_No);
    }

    QString operator()(const Credit_Note_Header_Rec* note) const
    {
        const bool copy = variant == 2 || (variant == 0 && note->Printed);
        return copy ? dirs.GetCreditNoteCopyFileName(note->Reference_No)
                    : dirs.GetCreditNotePdfFileName(note->Reference_No);
    }

    QString operator()(const Quote_Header_Rec* quote) const
    {
        return dirs.GetQuotePdfFileName(quote->Reference_No);
    }

    QString operator()(const Receipt_Header_Rec* receipt) const
    {
        return dirs.GetReceiptPdfFileName(receipt->Reference_No);
    }

    QString operator()(const Ledger_Rec* entry) const
    {
        switch (entry->Document_Type) {
        case ldQuote:
            return dirs.GetQuotePdfFileName(entry->Reference);
        case ldLetter:
            if (!system.Customers().FindByLRN(entry->Customer)) return {};
            return dirs.GetCustomerDocumentFileName(entry->Customer, entry->Document_ID);
        case ldStatement:
            if (!system.Customers().FindByLRN(entry->Customer)) return {};
            return StatementFileName(entry->Customer, entry->Date, entry->Document_ID);
        // Entries of invoices, credit notes and receipts end here too: their files are named from
        // the header, so a caller must pass that instead.
        default:
            return {};
        }
    }
};

bool isNull(const OutputRecord& record)
{
    return RecordPointer(record) == nullptr;
}

} // namespace

const void* RecordPointer(const OutputRecord& record)
{
    return std::visit(
        [](auto r) -> const void* {
            if constexpr (std::is_same_v<decltype(r), std::monostate>)
                return nullptr;
            else
                return r;
        },
        record);
}

int DocumentType(const OutputRecord& record)
{
    if (isNull(record)) return dtNone;
    if (std::holds_alternative<Invoice_Header_Rec*>(record)) return dtInvoice;
    if (std::holds_alternative<Receipt_Header_Rec*>(record)) return dtReceipt;
    if (std::holds_alternative<Quote_Header_Rec*>(record)) return dtQuote;
    if (std::holds_alternative<Credit_Note_Header_Rec*>(record)) return dtCreditNote;
    // The get cannot throw, as null and the four header types are dealt with above. A quote's
    // entry gives 0 here, the same code as no record, while its header gives 100.
    return std::get<Ledger_Rec*>(record)->Document_Type;
}

QString ArchiveFileName(const TTollisSystem& system, const OutputRecord& record, int variant)
{
    if (variant < 0 || variant > 2 || isNull(record) || !hasService<TDirManager>()) return {};
    const TDirManager& dirs = GetDirManager();
    if (dirs.CurrentFolder().isEmpty()) return {};
    const ArchiveNamer namer{system, dirs, variant};
    return std::visit([&](auto r) { return namer(r); }, record);
}

bool HasArchivedPDF(const TTollisSystem& system, const OutputRecord& record)
{
    const QString name = ArchiveFileName(system, record, 0);
    return !name.isEmpty() && QFile::exists(name);
}

void DeleteArchivedPDFs(const TTollisSystem& system, const OutputRecord& record)
{
    // Variant 0 resolves to one of these two, so it needs no pass. A record with a single file
    // gets the same name twice, and the second pass normally finds it gone.
    for (const int variant : {1, 2}) {
        // Naming a file may have to make its folder; when even that fails
        // there is nothing archived there to delete.
        try {
            const QString name = ArchiveFileName(system, record, variant);
            if (!name.isEmpty() && QFile::exists(name)) (void)QFile::remove(name);
        } catch (const Exception&) {
        }
    }
}

} // namespace qm
