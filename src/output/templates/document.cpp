/*
 * Ties a record to the document that output works with, and keeps lists of such documents.
 * SetRecord() is the centre: it replaces the record by the document behind it and derives the type
 * and customer. The list compares these resolved records, so two records that lead to one document
 * count as the same.
 */
#include "output/templates/document.h"

#include "store/archived_pdfs.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

namespace qm {

TDocument::TDocument(const OutputRecord& record)
{
    SetRecord(record);
}

TTollisSystem& TDocument::system()
{
    return TollisSystem();
}

void TDocument::SetRecord(const OutputRecord& record)
{
    const TTollisSystem& sys = system();
    const OutputRecord behind = std::visit(
        [&](auto r) -> OutputRecord {
            if constexpr (std::is_same_v<decltype(r), std::monostate>)
                return {};
            else
                return r ? OutputRecordOf(DocumentOfRecord(sys, r)) : OutputRecord{};
        },
        record);
    // An empty result means that no document is behind the record, as for a statement's ledger
    // entry, so the record given is kept.
    if (!std::holds_alternative<std::monostate>(behind)) {
        record_ = behind;
    } else {
        record_ = record;
    }
    // The type follows the resolved record, while the customer is looked up from the one passed
    // in.
    type_ = qm::DocumentType(record_);
    customer_ = std::visit(
        [&](auto r) -> TCustomer* {
            if constexpr (std::is_same_v<decltype(r), std::monostate>)
                return nullptr;
            else
                return CustomerOfRecord(sys.Customers(), r);
        },
        record);
}

void TDocument::Assign(const TDocument& source)
{
    *this = source;
    SetRecord(source.record_);
    copy_ = source.copy_;
}

QString TDocument::ArchiveFileName(const OutputRecord& record, int variant)
{
    return qm::ArchiveFileName(system(), record, variant);
}

void TDocument::DeleteArchivedPDFs(const OutputRecord& record)
{
    qm::DeleteArchivedPDFs(system(), record);
}

bool TDocument::HasArchivedPDF() const
{
    return qm::HasArchivedPDF(system(), record_);
}

TDocumentList::~TDocumentList()
{
    Clear();
}

void TDocumentList::Clear()
{
    if (owns_) qDeleteAll(items_);
    items_.clear();
}

TDocument* TDocumentList::AddDocument(const OutputRecord& record)
{
    if (!RecordPointer(record)) return nullptr;
    auto* document = new TDocument(record);
    // The comparison needs the resolved record, so the document is built first and thrown away if
    // it is a duplicate.
    if (IndexOfRecord(document->Record()) >= 0) {
        delete document;
        return nullptr;
    }
    items_.append(document);
    return document;
}

int TDocumentList::IndexOfRecord(const OutputRecord& record) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i)->Record() == record) return i;
    return -1;
}

} // namespace qm
