#pragma once

// The records that output works on, their type codes, and the PDF files in
// which every output of a document is archived in the company's folders.

#include <QString>

#include <variant>

namespace qm {

class TTollisSystem;
struct Credit_Note_Header_Rec;
struct Invoice_Header_Rec;
struct Ledger_Rec;
struct Quote_Header_Rec;
struct Receipt_Header_Rec;

// A document header, or the ledger entry of a statement or a letter (or of a
// document reached through its entry); nothing at all is the monostate.
using OutputRecord = std::variant<std::monostate, Invoice_Header_Rec*, Receipt_Header_Rec*, Quote_Header_Rec*,
                                  Credit_Note_Header_Rec*, Ledger_Rec*>;

// The type code every output routine switches on: a header's begin token, a
// ledger entry's Document_Type (9 statement, 6 letter, 0 a quote reached
// through its entry...), 0 for no record.
enum DocumentTypeCode : int {
    dtNone = 0,
    dtQuoteEntry = 0,
    dtLetter = 6,
    dtStatement = 9,
    dtInvoice = 70,
    dtReceipt = 80,
    dtQuote = 100,
    dtCreditNote = 110,
};

// The record's address, null for none.
const void* RecordPointer(const OutputRecord& record);

int DocumentType(const OutputRecord& record);

// The archived PDF of a record. Variant 1 is the main file, 2 the copy file
// (the document rendered as a copy), 0 the one a reprint shows: the copy once
// an invoice or credit note is marked printed, else the main file. Drafts,
// quotes, receipts, statements and letters have one file for every variant.
// Empty for any other variant, for a record without a file, or while no
// company folder is known.
QString ArchiveFileName(const TTollisSystem& system, const OutputRecord& record, int variant);

// True when the variant-0 file exists.
bool HasArchivedPDF(const TTollisSystem& system, const OutputRecord& record);

// Deletes the main and the copy file of the record where they exist, so the
// next output renders the changed document afresh; a file that cannot be
// deleted is left (the next output overwrites it). Entry screens call it
// before a document is viewed or saved again, voiding and the statement run
// when they change one.
void DeleteArchivedPDFs(const TTollisSystem& system, const OutputRecord& record);

} // namespace qm
