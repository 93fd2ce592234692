#include "store/company_pieces.h"

#include "store/chart_list.h"
#include "store/company_records.h"
#include "store/item_list.h"
#include "store/payment_terms_list.h"
#include "store/tax_list.h"

#include <algorithm>

namespace qm {

namespace {

// The tokens around the beginning of a record of a large list: what may come
// just before it (the end of the record or line before, or the section's own
// token), and the range of its field tokens.
struct RecordShape
{
    Token begin;
    Token end;
    Token last;
    Token before[3];
};

template <class Header, class Line> constexpr RecordShape documentShape()
{
    return {Header::BeginToken, Header::EndToken, Header::LastToken,
            {Header::BeginToken, Header::EndToken, Line::EndToken}};
}

constexpr RecordShape Shapes[] = {
    {Customer_Rec::BeginToken, Customer_Rec::EndToken, Customer_Rec::LastToken,
     {Customer_Rec::BeginToken, Customer_Rec::EndToken, Customer_Rec::EndToken}},
    documentShape<Ledger_Rec, Ledger_Detail_Rec>(),
    documentShape<Invoice_Header_Rec, Invoice_Detail_Rec>(),
    documentShape<Receipt_Header_Rec, Receipt_Detail_Rec>(),
    documentShape<Quote_Header_Rec, Quote_Detail_Rec>(),
    documentShape<Credit_Note_Header_Rec, Credit_Note_Detail_Rec>(),
};

bool isValueTag(quint8 tag)
{
    switch (ValueTag(tag)) {
    case ValueTag::Byte:
    case ValueTag::Boolean:
    case ValueTag::LongInt:
    case ValueTag::Date:
    case ValueTag::Money:
    case ValueTag::ShortString:
    case ValueTag::BLongInt:
    case ValueTag::AnsiString:
        return true;
    }
    return false;
}

bool looksLikeStart(const RecordShape& shape, const quint8* at, qint64 available)
{
    if (available < 2) return false;
    const quint8 before = at[-1];
    if (before != shape.before[0] && before != shape.before[1] && before != shape.before[2]) return false;
    const quint8 field = at[1];
    if (field == shape.end) return true; // a record of nothing but defaults
    return field > shape.begin && field <= shape.last && available >= 3 && isValueTag(at[2]);
}

// Reads the small section whose token was just read into a list of its kind
// that is then dropped: the company reads it again once the piece is proved.
void passSmallSection(Token section, TIOStream& stream)
{
    switch (section) {
    case Tax_Rec::BeginToken: TTax_Categories().LoadFromStream(stream); break;
    case Payment_Terms_Rec::BeginToken: TPayment_Terms().LoadFromStream(stream); break;
    case Item_Rec::BeginToken: TItems().LoadFromStream(stream); break;
    case Account_Rec::BeginToken: TChart().LoadFromStream(stream); break;
    default: RaiseUnknownSectionToken(section);
    }
}

// Reads the records of the large list the stream is in; true when its
// section ended, false when reading stopped at stopAt.
bool readLargeSection(Token section, TIOStream& stream, CompanyPiece& piece, std::array<RecordSpans, LargeListCount>& spans)
{
    switch (section) {
    case Customer_Rec::BeginToken:
        return TCustomers::ReadRecords(stream, piece.stopAt, piece.customers, &spans[llCustomers]);
    case Ledger_Rec::BeginToken: return TLedger::ReadRecords(stream, piece.stopAt, piece.ledger, &spans[llLedger]);
    case Invoice_Header_Rec::BeginToken:
        return TInvoices::ReadRecords(stream, piece.stopAt, piece.invoices, TInvoices::Unit, &spans[llInvoices]);
    case Receipt_Header_Rec::BeginToken:
        return TReceipts::ReadRecords(stream, piece.stopAt, piece.receipts, TReceipts::Unit, &spans[llReceipts]);
    case Quote_Header_Rec::BeginToken:
        return TQuotes::ReadRecords(stream, piece.stopAt, piece.quotes, TQuotes::Unit, &spans[llQuotes]);
    case Credit_Note_Header_Rec::BeginToken:
        return TCreditNotes::ReadRecords(stream, piece.stopAt, piece.creditNotes, TCreditNotes::Unit,
                                         &spans[llCreditNotes]);
    default: return false;
    }
}

// The records of a batch with their places and their fingerprints as read:
// nothing has touched them since.
template <class Rec>
void keepRead(const RecordBatch<Rec>& batch, const RecordSpans& spans, KeptRecords& kept)
{
    if (spans.starts.size() != batch.size() || spans.ends.size() != batch.size() ||
        spans.fingerprints.size() != batch.size())
        return;
    kept.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i)
        kept.push_back({batch[i].get(), spans.fingerprints[i], spans.starts[i], spans.ends[i] - spans.starts[i]});
}

bool isLargeSection(Token section)
{
    return std::any_of(std::begin(Shapes), std::end(Shapes),
                       [section](const RecordShape& shape) { return shape.begin == section; });
}

void readPiece(const TIOStream& file, CompanyPiece& piece, std::array<RecordSpans, LargeListCount>& spans)
{
    // Through a window of its own: the pieces read at once touch none of the
    // mapping's pages, which would each have to be mapped, and given back
    // by every processor running the open.
    piece.stream = std::make_unique<TIOStream>(file.WindowedCopy());
    TIOStream& stream = *piece.stream;
    stream.SetPosition(piece.start.at);
    if (file.ReleasesPassedBytes()) stream.ReleasePassedBytes();
    stream.StartCRCOfPassedBytes();
    Token section = piece.start.section;
    for (;;) {
        if (section == 0) {
            section = stream.ReadToken();
            if (section == EndSectionToken) {
                piece.stop = {stream.Position(), 0};
                piece.reachedEnd = true;
                piece.crc = stream.EndCRCOfPassedBytes();
                stream.ReleasePassedBytesNow();
                return;
            }
            if (!isLargeSection(section)) {
                piece.smallSections.push_back({stream.Position(), section});
                if (section == Company_Rec::BeginToken) {
                    auto company = std::make_unique<Company_Rec>();
                    Read_Company_Rec(*company, stream);
                } else {
                    passSmallSection(section, stream);
                }
                section = 0;
                continue;
            }
        }
        if (!readLargeSection(section, stream, piece, spans)) {
            piece.stop = {stream.Position(), section};
            piece.crc = stream.EndCRCOfPassedBytes();
            // A piece is often shorter than a step: what it passed goes back
            // now, not when the open ends.
            stream.ReleasePassedBytesNow();
            return;
        }
        section = 0;
    }
}

} // namespace

void RaiseUnknownSectionToken(Token token)
{
    throw Exception(QStringLiteral("tlObj Error: Unknown token %1").arg(token));
}

FilePlace FindLikelyRecordStart(QByteArrayView bytes, qint64 from)
{
    const auto* data = reinterpret_cast<const quint8*>(bytes.data());
    const qint64 size = bytes.size();
    for (qint64 at = std::max<qint64>(from, 1); at < size; ++at) {
        for (const RecordShape& shape : Shapes) {
            if (data[at] == shape.begin && looksLikeStart(shape, data + at, size - at))
                return {at, shape.begin};
        }
    }
    return {};
}

FilePlace FindLikelyRecordStart(const TIOStream& file, qint64 from, qint64 bytesAtATime)
{
    // A place is judged by the byte before it and the two after it. Each
    // stretch read holds the byte before its first place; a place among its
    // last two bytes may lack those after it and is judged again, as the
    // second of the next stretch.
    const qint64 size = file.Size();
    const qint64 length = std::max<qint64>(bytesAtATime, 1) + 3;
    std::vector<char> buffer(size_t(std::min(length, std::max<qint64>(size, 0))));
    for (qint64 at = std::max<qint64>(from, 1); at < size;) {
        const qint64 begin = at - 1;
        const qint64 read = file.ReadAt(begin, buffer.data(), std::min<qint64>(length, size - begin));
        const bool toTheEnd = begin + read >= size;
        const FilePlace found = FindLikelyRecordStart(QByteArrayView(buffer.data(), read), 1);
        if (found.at >= 0 && (toTheEnd || found.at + 3 <= read)) return {begin + found.at, found.section};
        if (toTheEnd) break;
        at = begin + read - 2;
    }
    return {};
}

std::vector<CompanyPiece> PlanCompanyPieces(FilePlace first, const std::vector<qint64>& splits)
{
    std::vector<CompanyPiece> pieces(1);
    pieces[0].start = first;
    for (const qint64 split : splits) {
        pieces.back().findStopFrom = std::max(split, first.at + 1);
        CompanyPiece next;
        next.findStartFrom = pieces.back().findStopFrom;
        pieces.push_back(std::move(next));
    }
    return pieces;
}

std::vector<CompanyPiece> PlanCompanyPieces(qint64 size, FilePlace first, int count, int threads)
{
    // The pieces are read in order, each by the first thread free. Where
    // there are several for each thread, the last ones are made shorter, so
    // that the threads finish close together: the last threads' worth a
    // quarter of the others' length, the threads' worth before them half.
    std::vector<qint64> weights(size_t(std::max(count, 1)), 4);
    if (threads > 1 && count >= 4 * threads) {
        for (int k = count - 2 * threads; k < count; ++k)
            weights[size_t(k)] = k < count - threads ? 2 : 1;
    }
    qint64 total = 0;
    for (const qint64 weight : weights)
        total += weight;
    std::vector<qint64> splits;
    const qint64 length = size - first.at;
    qint64 before = 0;
    for (int k = 1; k < count; ++k) {
        before += weights[size_t(k - 1)];
        splits.push_back(first.at + length * before / total);
    }
    return PlanCompanyPieces(first, splits);
}

namespace {

// Finds the start and stop the plan left to the piece; false when it has
// nothing to read: no start found, or the same as the piece after it.
bool findPlaces(const TIOStream& file, CompanyPiece& piece)
{
    if (piece.findStartFrom >= 0) {
        piece.start = FindLikelyRecordStart(file, piece.findStartFrom);
        piece.findStartFrom = -1;
        if (piece.start.at < 0) return false;
    }
    if (piece.findStopFrom >= 0) {
        const FilePlace stop = FindLikelyRecordStart(file, piece.findStopFrom);
        piece.stopAt = stop.at < 0 ? NoStop : stop.at;
        piece.findStopFrom = -1;
    }
    if (piece.stopAt <= piece.start.at) {
        piece.stop = piece.start;
        return false;
    }
    return true;
}

} // namespace

void ReadCompanyPiece(const TIOStream& file, CompanyPiece& piece)
{
    std::array<RecordSpans, LargeListCount> spans;
    try {
        if (!findPlaces(file, piece)) return;
        readPiece(file, piece, spans);
    } catch (...) {
        piece.error = std::current_exception();
        return;
    }
    keepRead(piece.customers, spans[llCustomers], piece.kept[llCustomers]);
    keepRead(piece.ledger, spans[llLedger], piece.kept[llLedger]);
    keepRead(piece.invoices, spans[llInvoices], piece.kept[llInvoices]);
    keepRead(piece.receipts, spans[llReceipts], piece.kept[llReceipts]);
    keepRead(piece.quotes, spans[llQuotes], piece.kept[llQuotes]);
    keepRead(piece.creditNotes, spans[llCreditNotes], piece.kept[llCreditNotes]);
    piece.ledgerOrder = ReadOrderOf<TLedger>(piece.ledger);
    piece.invoicesOrder = ReadOrderOf<TInvoices>(piece.invoices);
    piece.receiptsOrder = ReadOrderOf<TReceipts>(piece.receipts);
    piece.quotesOrder = ReadOrderOf<TQuotes>(piece.quotes);
    piece.creditNotesOrder = ReadOrderOf<TCreditNotes>(piece.creditNotes);
}

std::exception_ptr JoinCompanyPieces(const TIOStream& file, std::vector<CompanyPiece>& pieces)
{
    if (pieces.empty()) return nullptr;
    FilePlace at = pieces.front().start;
    for (size_t i = 0; i < pieces.size(); ++i) {
        CompanyPiece& piece = pieces[i];
        if (piece.start != at) {
            // The guess was wrong: what the piece read is not the file's.
            CompanyPiece again;
            again.start = at;
            again.stopAt = piece.stopAt;
            ReadCompanyPiece(file, again);
            piece = std::move(again);
        }
        if (piece.error || piece.reachedEnd) {
            // Whatever was guessed beyond the end token is not the company.
            pieces.resize(i + 1);
            return piece.error;
        }
        at = piece.stop;
    }
    return nullptr;
}

} // namespace qm
