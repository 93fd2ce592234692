#pragma once

#include "store/document_archive.h"

#include <QList>
#include <QString>

namespace qm {

class TCustomer;
class TTollisSystem;

// One document as output sees it: its record (a document header, or the
// ledger entry of a statement or a letter), its customer, its type code and
// whether it is rendered as a copy or as void. It never owns its record.
class TDocument
{
  public:
    TDocument() = default;
    explicit TDocument(const OutputRecord& record);
    virtual ~TDocument() = default;
    TDocument(const TDocument&) = default;
    TDocument& operator=(const TDocument&) = default;

    // Binds the document behind the record: a ledger entry leads to its
    // quote, invoice, credit note or receipt, a cash-sale receipt to its
    // invoice, a header stands for itself; a record with no document behind
    // it stays as given. The customer is that of the record given.
    void SetRecord(const OutputRecord& record);
    // The record and the copy flag of another document.
    void Assign(const TDocument& source);

    const OutputRecord& Record() const { return record_; }
    TCustomer* Customer() const { return customer_; }
    int Type() const { return type_; }
    bool Copy() const { return copy_; }
    void SetCopy(bool copy) { copy_ = copy; }
    bool Void() const { return void_; }
    void SetVoid(bool isVoid) { void_ = isVoid; }

    static int DocumentType(const OutputRecord& record) { return qm::DocumentType(record); }
    static QString ArchiveFileName(const OutputRecord& record, int variant);
    static void DeleteArchivedPDFs(const OutputRecord& record);
    // The reprint file (variant 0) of the document's own record exists.
    bool HasArchivedPDF() const;

  protected:
    static TTollisSystem& system();

  private:
    OutputRecord record_;
    TCustomer* customer_ = nullptr;
    int type_ = dtNone;
    bool copy_ = false;
    bool void_ = false;
};

// The documents of one batch output (print, e-mail, fax, statements). Whether
// the list frees its documents is its creator's choice.
class TDocumentList
{
  public:
    explicit TDocumentList(bool ownsDocuments = true) : owns_(ownsDocuments) {}
    ~TDocumentList();
    TDocumentList(const TDocumentList&) = delete;
    TDocumentList& operator=(const TDocumentList&) = delete;

    // A new document for the record, unless one with the same (resolved)
    // record is listed already; nothing for no record. The document added,
    // or null.
    TDocument* AddDocument(const OutputRecord& record);
    void Add(TDocument* document) { items_.append(document); }
    int IndexOfRecord(const OutputRecord& record) const;
    OutputRecord Records(int index) const { return items_.at(index)->Record(); }
    TDocument* At(int index) const { return items_.at(index); }
    int Count() const { return int(items_.size()); }
    bool OwnsDocuments() const { return owns_; }
    void Clear();

  private:
    QList<TDocument*> items_;
    bool owns_;
};

} // namespace qm
