#pragma once

// Reading a large company file on several threads at once. The file has no
// index, so where a stretch of it begins is guessed from the bytes that begin
// a record; the stretch before it then proves or disproves the guess, by
// stopping exactly there or not. A stretch that began at a wrong place is
// read again from where the one before it stopped, so what is read is always
// what reading the file from start to end would give, errors included.

#include "store/credit_note_list.h"
#include "store/customer_list.h"
#include "store/invoice_list.h"
#include "store/ledger_list.h"
#include "store/quote_list.h"
#include "store/receipt_list.h"
#include "store/record_fingerprint.h"
#include "store/save_reuse.h"

#include <QByteArrayView>

#include <array>
#include <exception>
#include <vector>

namespace qm {

// The fingerprints a save compares each record of a large list by: the
// record with whatever the file holds after it (lines, details).
inline quint64 RecordFingerprint(const TCustomer* c)
{
    return FingerprintOf(c->Rec);
}
inline quint64 RecordFingerprint(const Ledger_Rec* e)
{
    return FingerprintWithLines(*e, e->First_Detail.get());
}
template <class Header> quint64 RecordFingerprint(const Header* h)
{
    return FingerprintWithLines(*h, h->First_Line.get());
}

// The large lists in the order of the file.
enum LargeList { llCustomers, llLedger, llInvoices, llReceipts, llQuotes, llCreditNotes, LargeListCount };

// A place in a company file: a position, and the section it lies in (the
// section's token; 0 between sections).
struct FilePlace
{
    qint64 at = -1;
    Token section = 0;
    friend bool operator==(const FilePlace&, const FilePlace&) = default;
};

// A stretch of a company file and what it holds: the records of the large
// lists in file order, lines joined to their documents, and the places of the
// company record and the small lists, which the company reads itself once the
// stretch is proved.
struct CompanyPiece
{
    CompanyPiece() = default;
    CompanyPiece(const CompanyPiece&) = delete;
    CompanyPiece& operator=(const CompanyPiece&) = delete;
    CompanyPiece(CompanyPiece&&) = default;
    CompanyPiece& operator=(CompanyPiece&&) = default;

    FilePlace start;
    // Reading stops at the first record of a large list at or after this.
    qint64 stopAt = NoStop;
    // Where the thread that reads the piece looks for the likely record starts
    // that are its start and its stopAt, when the plan left them to it (-1
    // where it did not). None found for the start: the piece is not read (the
    // one before it reads on to the end); none for stopAt: it reads to the end.
    qint64 findStartFrom = -1;
    qint64 findStopFrom = -1;

    // Where reading stopped: on the token of a record at or after stopAt, or
    // (reachedEnd) just after the file's end token.
    FilePlace stop;
    bool reachedEnd = false;
    // The CRC of the bytes from start to stop.
    quint32 crc = 0;
    // The error that ended reading early, if any.
    std::exception_ptr error;

    RecordBatch<TCustomer> customers;
    RecordBatch<Ledger_Rec> ledger;
    RecordBatch<Invoice_Header_Rec> invoices;
    RecordBatch<Receipt_Header_Rec> receipts;
    RecordBatch<Quote_Header_Rec> quotes;
    RecordBatch<Credit_Note_Header_Rec> creditNotes;
    // Whether each list's records may be taken at once, worked out by the
    // thread that read them.
    RecordReadOrder ledgerOrder;
    RecordReadOrder invoicesOrder;
    RecordReadOrder receiptsOrder;
    RecordReadOrder quotesOrder;
    RecordReadOrder creditNotesOrder;
    // Each record read, in the order of its batch, with its fingerprint as
    // read and the place of its bytes in the file (see LargeList): a save
    // after the open copies the bytes of those that have not changed since.
    std::array<KeptRecords, LargeListCount> kept;
    // The company record (its token) and each small list's section, at the
    // first byte after its token; and the stream that read the piece, to read
    // them again through: texts it read before are shared again.
    std::vector<FilePlace> smallSections;
    std::unique_ptr<TIOStream> stream;
};

// The error of a token between sections that begins none.
[[noreturn]] void RaiseUnknownSectionToken(Token token);

// The first place at or after from where the bytes look like the beginning of
// a record of a large list; at is -1 when there is none.
FilePlace FindLikelyRecordStart(QByteArrayView bytes, qint64 from);
// The same in file, read a few bytes at a time from the file it maps or reads
// through a window: what is read is no page of the mapping.
FilePlace FindLikelyRecordStart(const TIOStream& file, qint64 from, qint64 bytesAtATime = 4096);

// Stretches from first to the end of the file, to be split at the likely
// record starts found from each of splits onwards (positions in increasing
// order): each stretch's reading finds its own start and stop, so that the
// file is looked at by the threads that read it.
std::vector<CompanyPiece> PlanCompanyPieces(FilePlace first, const std::vector<qint64>& splits);
// The same, count stretches of a file of size bytes, to be read by as many
// threads: of about the same length, but for the last ones, which are shorter
// where each thread has several to read.
std::vector<CompanyPiece> PlanCompanyPieces(qint64 size, FilePlace first, int count, int threads);

// Reads one stretch through a copy of file, having found its start and stop
// where the plan left them to it; never raises (a failure is kept in the
// piece's error). Safe to run for several pieces at once.
void ReadCompanyPiece(const TIOStream& file, CompanyPiece& piece);

// Proves each read piece by the one before it, reads again (on this thread)
// each that began at a wrong place, and drops those past the file's end.
// Gives the first error of the file as reading it whole would meet it, with
// the pieces up to the one that met it; null when there is none.
[[nodiscard]] std::exception_ptr JoinCompanyPieces(const TIOStream& file, std::vector<CompanyPiece>& pieces);

} // namespace qm
