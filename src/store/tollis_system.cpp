#include "store/tollis_system.h"

#include "platform/clock.h"
#include "platform/self_check.h"
#include "platform/service.h"
#include "core/checks.h"
#include "settings/company_list.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/profiler.h"
#include "store/company_pieces.h"
#include "store/file_crc.h"
#include "store/numbering.h"
#include "store/record_pool.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace qm {

// ---------------------------------------------------------------------------
// The program's company place

bool ProgramCompanyPlace::IsListed(const QString& key)
{
    return GetCompanyListManager().FindByGUID(key) != nullptr;
}

QByteArray ProgramCompanyPlace::CompanyBlock(const QString& key)
{
    TCompanyListItem* item = GetCompanyListManager().FindByGUID(key);
    if (!item) throw Exception(QStringLiteral("The company %1 is not in the company list.").arg(key));
    item->DataVersion = CurrentDataVersion;
    item->EncodeHeader();
    return item->Header;
}

QString ProgramCompanyPlace::OpenFirstAvailable()
{
    return GetCompanyListManager().OpenFirstAvailable();
}

CompanyFileNames ProgramCompanyPlace::FileNames()
{
    const TDirManager& dirs = GetDirManager();
    return {dirs.GetDataFileName(), dirs.GetBackupDataFileName(), dirs.GetSaveTempFileName(),
            dirs.GetTildeDataFileName()};
}

// ---------------------------------------------------------------------------
// Reading a company file ahead of its Open

namespace {

// The data version of a whole company file in the stream, with the open's
// errors for a file too short or of a version this program cannot read; the
// stream is left at its start, giving back the bytes it passes.
qint32 checkedDataVersion(TIOStream& stream, const QString& fileName)
{
    if (stream.Size() < 12) throw Exception(QStringLiteral("Error loading %1").arg(fileName));
    stream.SetPosition(4);
    const qint32 version = stream.ReadInt32();
    if (const QString problem = DataVersionProblem(fileName, version); !problem.isEmpty()) throw Exception(problem);
    stream.SetPosition(0);
    stream.ReleasePassedBytes();
    return version;
}

// Reads a company file's header from the stream's start and leaves the stream
// at its first section; the file's data version.
qint32 readFileHeader(TIOStream& stream)
{
    stream.ReadInt32(); // the CRC, checked with the sections
    const qint32 version = stream.ReadInt32();
    stream.ReadInt32(); // the constant
    if (version > LastVersionWithoutBlock) {
        // The company list reads the block itself.
        if (stream.Remaining() < 512) throw EIOStreamError(QStringLiteral("The company block is cut short"));
        stream.SetPosition(stream.Position() + 512);
    }
    return version;
}

int threadsToReadWith()
{
    return TTollisSystem::ThreadsToReadWith();
}

// The file from first on, read in count pieces at once.
std::vector<CompanyPiece> readPieces(const TIOStream& stream, FilePlace first, int count)
{
    std::vector<CompanyPiece> pieces = PlanCompanyPieces(stream.Size(), first, count, threadsToReadWith());
    std::vector<std::function<void()>> jobs;
    for (CompanyPiece& piece : pieces)
        jobs.push_back([&stream, &piece] { ReadCompanyPiece(stream, piece); });
    RunJobsInParallel(jobs, pieces.size() > 1, unsigned(threadsToReadWith()));
    return pieces;
}

} // namespace

class CompanyReadAhead
{
  public:
    // The file is mapped and its header read here; only its sections are
    // read on other threads. A file that cannot be read ahead is left to the
    // Open, which meets what went wrong and reports it.
    explicit CompanyReadAhead(const QString& fileName)
    {
        try {
            if (!stream_.MapFile(fileName)) return;
            (void)checkedDataVersion(stream_, fileName);
            (void)readFileHeader(stream_);
            count_ = TTollisSystem::PiecesToReadAtOnce(stream_.Size());
            thread_ = std::thread([this] {
                try {
                    pieces_ = readPieces(stream_, FilePlace{stream_.Position(), 0}, count_);
                } catch (const std::exception&) {
                    pieces_.clear();
                }
            });
        } catch (const std::exception&) {
        }
    }
    ~CompanyReadAhead() { Wait(); }
    CompanyReadAhead(const CompanyReadAhead&) = delete;
    CompanyReadAhead& operator=(const CompanyReadAhead&) = delete;

    void Wait()
    {
        if (thread_.joinable()) thread_.join();
    }

    // The stream, at the file's first section, and the pieces read from it,
    // when fileName names the file read, as it was read (the same file on
    // disk, its size and times unchanged), and it would be read in as many
    // pieces now.
    bool Take(const QString& fileName, TIOStream& stream, std::vector<CompanyPiece>& pieces)
    {
        Wait();
        if (pieces_.empty() || TTollisSystem::PiecesToReadAtOnce(stream_.Size()) != count_) return false;
        const std::optional<FileIdentity> now = FileIdentityOf(fileName);
        if (!now || !stream_.MappedFile() || *now != *stream_.MappedFile()) return false;
        stream = std::move(stream_);
        pieces = std::move(pieces_);
        return true;
    }

  private:
    TIOStream stream_;
    int count_ = 0;
    std::vector<CompanyPiece> pieces_;
    std::thread thread_;
};

void TTollisSystem::ReadAhead(const QString& fileName)
{
    readAhead_.reset();
    readAhead_ = std::make_unique<CompanyReadAhead>(fileName);
}

void TTollisSystem::DropReadAhead() { readAhead_.reset(); }

void TTollisSystem::WaitForReadAhead()
{
    if (readAhead_) readAhead_->Wait();
}

// ---------------------------------------------------------------------------
// The system object

TTollisSystem::TTollisSystem(QString companyKey) : companyKey_(std::move(companyKey)) {}

TTollisSystem::~TTollisSystem()
{
    freeRecords();
    releaseKeptFile();
}

TTollisSystem& TollisSystem()
{
    return service<TTollisSystem>();
}

CompanyPlace& TTollisSystem::place()
{
    return place_ ? *place_ : programPlace_;
}

CompanyFileSystem& TTollisSystem::fileSystem()
{
    return fs_ ? *fs_ : realFileSystem_;
}

void TTollisSystem::Clear()
{
    // Whoever empties the company, the screens let go of its records first.
    if (ScreensHoldCompany())
        BroadcastMessage(WM_COMPANY_CLOSING, 0, nullptr);
    company_ = Company_Rec{};
    lastStoredAt_ = QDateTime();
    lastStoredBySave_ = false;
    freeRecords();
    currentLedgerEntry_ = nullptr;
    receiptNow_ = TReceiptNow();
    historyStart_ = 0;
    complete_ = false;
    forgetKept();
}

void TTollisSystem::freeRecords()
{
    // The company goes whole: its memory is taken again in the order it
    // lies in by the next company read.
    const record_pool::FreeInPlaceOrder inPlaceOrder;
    // The customers' ledger views point into the ledger: they go first.
    customers_.FreeAll();
    ledger_.FreeAll();
    taxCategories_.FreeAll();
    paymentTerms_.FreeAll();
    items_.FreeAll();
    invoices_.FreeAll();
    receipts_.FreeAll();
    quotes_.FreeAll();
    creditNotes_.FreeAll();
    chart_.FreeAll();
}

void TTollisSystem::forgetKept()
{
    for (auto& list : kept_)
        KeptRecords().swap(list);
    keptValid_ = false;
    keptChecked_ = false;
    releaseKeptFile();
}

bool TTollisSystem::keptCoversCompany() const
{
    // A record of the company without a place in the file would be taken for
    // one put in after the open: what it held then, its number for one, would
    // go unseen.
    const int counts[ListCount] = {customers_.Count(), ledger_.Count(),   taxCategories_.Count(),
                                   paymentTerms_.Count(), items_.Count(), invoices_.Count(),
                                   receipts_.Count(),  quotes_.Count(),   creditNotes_.Count(),
                                   chart_.Count()};
    for (int k = 0; k < ListCount; ++k)
        if (kept_[size_t(k)].size() != size_t(counts[k])) return false;
    return true;
}

void TTollisSystem::releaseKeptFile()
{
    saveBuffer_ = QByteArray();
    keptFile_ = TIOStream();
    if (keptFd_ >= 0) ::close(keptFd_);
    keptFd_ = -1;
}

bool TTollisSystem::keepFile(TIOStream mapped, const QString& fileName)
{
    releaseKeptFile();
    if (!mapped.MappedFile()) return false;
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (FileIdentityOfDescriptor(fd) != mapped.MappedFile()) {
        ::close(fd);
        return false;
    }
    keptFile_ = std::move(mapped);
    keptFd_ = fd;
    saveBuffer_ = QByteArray::fromRawData(keptFile_.Bytes().constData(), keptFile_.Size());
    return true;
}

QString DataVersionProblem(const QString& fileName, qint32 version)
{
    if (version >= 1 && version <= CurrentDataVersion)
        return {};
    return QStringLiteral("The file %1 was created by version %2 and can't be used with %3 software")
        .arg(fileName)
        .arg(version)
        .arg(CurrentDataVersion);
}

qint32 TTollisSystem::Open(const QString& fileName)
{
    auto trace = LogEnter(QStringLiteral("TTollisSystem.Open(const AFileName: string)"));
    auto timing = ProfileEnter(QStringLiteral("TTollisSystem.Open"));
    complete_ = false;
    qint32 version = 0;
    {
        Operation operation(*this);
        // Mapped rather than copied where the system allows: opening costs
        // neither a second copy of the file nor the memory behind it.
        TIOStream stream;
        std::vector<CompanyPiece> read;
        std::unique_ptr<CompanyReadAhead> ahead = std::move(readAhead_);
        lastOpenReadAhead_ = ahead && ahead->Take(fileName, stream, read);
        // What was read ahead and not taken goes before the file is read afresh.
        ahead.reset();
        if (!lastOpenReadAhead_ && !stream.MapFile(fileName)) stream = TIOStream(ReadCompanyFile(fileName));
        version = checkedDataVersion(stream, fileName);
        try {
            openStream(stream, true, std::move(read));
        } catch (const ECRCCheckFailed&) {
            throw Exception(QStringLiteral("Invalid CRC in %1").arg(fileName));
        }
        // A file of this version was written by a save of this program, record
        // by record as the save writes them: the next save copies the bytes of
        // the records that have not changed by then from the file. An older
        // file is written afresh.
        if (version == CurrentDataVersion && keepFile(std::move(stream), fileName)) {
            keptValid_ = true;
            // Such a file passed the whole check before it was written (no save
            // writes one that fails it, nor does a conversion), and its CRC says
            // these are its bytes. With every record read known by its place
            // and fingerprint, the first save checks what changed since the
            // open, as a later save checks what changed since the save before.
            keptChecked_ = keptCoversCompany();
        } else {
            forgetKept();
        }
    }
    RunDeferredSave();
    return version;
}

qint32 TTollisSystem::Open(TIOStream& stream)
{
    return openStream(stream, false, {});
}

int TTollisSystem::ThreadsToReadWith()
{
    constexpr int MostThreads = 8;
    return std::min(int(std::max(1u, std::thread::hardware_concurrency())), MostThreads);
}

int TTollisSystem::PiecesToReadAtOnce(qint64 fileSize)
{
    // Someone watching every field read wants them in the file's order.
    if (record_io::tracing()) return 1;
    if (const int set = PiecesForEveryOpen()) return set;
    // Reading a record costs far more than finding where one begins; a piece
    // is worth reading apart from a few megabytes on. Some stretches cost
    // more to read than others of the same length (short records, long
    // texts), so each thread gets a few: one that ends early takes the next.
    // Nor is a piece longer than a few megabytes: on the large benchmark
    // company, pieces of 8 MB read a tenth slower than pieces of 2 to 4 MB.
    constexpr qint64 SmallestPiece = qint64(1) << 20;
    constexpr qint64 LongestPiece = qint64(4) << 20;
    constexpr int PiecesPerThread = 6;
    const qint64 enough =
        std::clamp<qint64>(fileSize / SmallestPiece, 1, qint64(threadsToReadWith()) * PiecesPerThread);
    return int(std::min<qint64>(std::max(enough, (fileSize + LongestPiece - 1) / LongestPiece), 1 << 16));
}

qint32 TTollisSystem::openStream(TIOStream& stream, bool checkCRC, std::vector<CompanyPiece> read)
{
    auto trace = LogEnter(QStringLiteral("TTollisSystem.Open( var S: TIOStream )"));
    complete_ = false;
    // Records read now were never checked by a save of this object.
    forgetKept();
    Operation operation(*this);

    const qint32 version = readFileHeader(stream);
    readSections(stream, checkCRC, std::move(read));

    // Record numbers of deleted documents are never handed out again.
    invoices_.SetLastLRN(company_.Last_Refce[lrInvoicesLastLRN]);
    quotes_.SetLastLRN(company_.Last_Refce[lrQuotesLastLRN]);
    complete_ = true;
    lastStoredAt_ = Now();
    lastStoredBySave_ = false;
    return version;
}

namespace {

// A save of at least this many records compares and makes room for them on
// several threads.
constexpr size_t RecordsWorthSaveThreads = 50000;

// The lists in the order of the file.
enum KeptList {
    klCustomers,
    klLedger,
    klTax,
    klTerms,
    klItems,
    klInvoices,
    klReceipts,
    klQuotes,
    klCreditNotes,
    klChart
};

// Notes each record of a small list just read from the section whose first
// record begins at at: the place of its bytes, and its fingerprint as the
// file holds it. The section is read a second time, apart, so that a record
// the list numbered or put in another place while taking it is never taken
// for the file's. False, and nothing noted, unless the list holds the file's
// records as they are in the file, in the file's order.
template <class List>
bool keepSmallSection(const List& list, QByteArrayView bytes, qint64 at, KeptRecords& kept)
{
    using Rec = std::remove_cvref_t<decltype(*list.At(0))>;
    const size_t before = kept.size();
    TIOStream stream(QByteArray::fromRawData(bytes.data(), bytes.size()));
    stream.SetPosition(at);
    for (;;) {
        const qint64 start = stream.Position();
        if (stream.ReadToken() != Rec::BeginToken) break;
        auto rec = NewRecord<Rec>();
        ReadRecord(*rec, stream);
        const int index = int(kept.size());
        const quint64 fingerprint = FingerprintOf(*rec);
        if (index >= list.Count() || FingerprintOf(*list.At(index)) != fingerprint) {
            kept.resize(before);
            return false;
        }
        kept.push_back({list.At(index), fingerprint, start, stream.Position() - start});
    }
    return true;
}

// Adds the records the pieces read to their list, in file order, with room
// made for them first.
template <class List, class Batch>
void addReadRecords(List& list, std::vector<CompanyPiece>& pieces, Batch CompanyPiece::*batch)
{
    qint64 wanted = list.Count();
    for (const CompanyPiece& piece : pieces)
        wanted += qint64((piece.*batch).size());
    if (wanted > list.Count() && wanted <= MaxCollectionSize) list.SetLimit(int(wanted));
    for (CompanyPiece& piece : pieces) {
        for (auto& rec : piece.*batch)
            list.Add(std::move(rec));
        (piece.*batch).clear();
    }
}

// The records the pieces read for one large list, with the order each
// reading thread found them in: taken in one go where they all come in
// order, else added one by one.
template <class List, class Batch> class ReadRecordsOfList
{
  public:
    ReadRecordsOfList(List& list, std::vector<CompanyPiece>& pieces, Batch CompanyPiece::*batch,
                      RecordReadOrder CompanyPiece::*order)
        : list_(list), pieces_(pieces), batch_(batch)
    {
        for (CompanyPiece& piece : pieces) {
            batches_.push_back(&(piece.*batch));
            orders_.push_back(piece.*order);
        }
    }

    qint64 Count() const
    {
        qint64 count = 0;
        for (const Batch* batch : batches_)
            count += qint64(batch->size());
        return count;
    }

    // Either the moves into the list are added to moves, or the records are
    // added now.
    void Take(std::vector<std::function<void()>>& moves)
    {
        if (!list_.PrepareTakeRead(batches_, orders_, moves)) addReadRecords(list_, pieces_, batch_);
    }

  private:
    List& list_;
    std::vector<CompanyPiece>& pieces_;
    Batch CompanyPiece::*batch_;
    std::vector<Batch*> batches_;
    std::vector<RecordReadOrder> orders_;
};

template <class List, class Batch>
ReadRecordsOfList<List, Batch> readRecordsOf(List& list, std::vector<CompanyPiece>& pieces,
                                             Batch CompanyPiece::*batch, RecordReadOrder CompanyPiece::*order)
{
    return ReadRecordsOfList<List, Batch>(list, pieces, batch, order);
}

} // namespace

void TTollisSystem::readSections(TIOStream& stream, bool checkCRC, std::vector<CompanyPiece> read)
{
    const QByteArrayView bytes(stream.Bytes());
    const FilePlace first{stream.Position(), 0};
    std::vector<CompanyPiece> pieces = std::move(read);
    if (pieces.empty() || pieces.front().start != first)
        pieces = readPieces(stream, first, PiecesToReadAtOnce(bytes.size()));
    const std::exception_ptr error = JoinCompanyPieces(stream, pieces);

    // A damaged file is said to be damaged, whatever its records then give.
    if (checkCRC) {
        quint32 crc = 0;
        if (error) {
            crc = StreamCRC(stream);
        } else {
            // Each piece worked out the CRC of its bytes as it read them.
            crc = CRC32Of(bytes.sliced(4, first.at - 4));
            for (const CompanyPiece& piece : pieces)
                crc = CombineCRC32(crc, piece.crc, piece.stop.at - piece.start.at);
            const qint64 end = pieces.back().stop.at;
            crc = CombineCRC32(crc, CRC32Of(bytes.sliced(end)), bytes.size() - end);
        }
        CheckEmbeddedCRC(stream, crc);
    }
    if (error) std::rethrow_exception(error);

    // The small lists, the company and the customers are taken on one thread
    // while the room for the large lists' places is made on the others: none
    // of them touches what another does.
    const auto takeSmallLists = [&] {
        for (CompanyPiece& piece : pieces) {
            for (const FilePlace& place : piece.smallSections) {
                TIOStream& from = *piece.stream;
                from.SetPosition(place.at);
                // A small list is kept for the next save as the large ones
                // are below; one that cannot be leaves the company not
                // covered.
                auto readSmall = [&](auto& list, KeptList k) {
                    list.LoadFromStream(from);
                    if (checkCRC) (void)keepSmallSection(list, bytes, place.at, kept_[k]);
                };
                switch (place.section) {
                case Company_Rec::BeginToken: Read_Company_Rec(company_, from); break;
                case Tax_Rec::BeginToken: readSmall(taxCategories_, klTax); break;
                case Payment_Terms_Rec::BeginToken: readSmall(paymentTerms_, klTerms); break;
                case Item_Rec::BeginToken: readSmall(items_, klItems); break;
                case Account_Rec::BeginToken: readSmall(chart_, klChart); break;
                default: RaiseUnknownSectionToken(place.section);
                }
            }
            piece.stream.reset();
        }
        addReadRecords(customers_, pieces, &CompanyPiece::customers);
    };
    // The large lists take what was read in one go, their records moved in
    // on several threads.
    auto ledger = readRecordsOf(ledger_, pieces, &CompanyPiece::ledger, &CompanyPiece::ledgerOrder);
    auto invoices = readRecordsOf(invoices_, pieces, &CompanyPiece::invoices, &CompanyPiece::invoicesOrder);
    auto receipts = readRecordsOf(receipts_, pieces, &CompanyPiece::receipts, &CompanyPiece::receiptsOrder);
    auto quotes = readRecordsOf(quotes_, pieces, &CompanyPiece::quotes, &CompanyPiece::quotesOrder);
    auto creditNotes =
        readRecordsOf(creditNotes_, pieces, &CompanyPiece::creditNotes, &CompanyPiece::creditNotesOrder);
    constexpr qint64 RecordsWorthThreads = 20000;
    const qint64 records = ledger.Count() + invoices.Count() + receipts.Count() + quotes.Count() + creditNotes.Count();
    // The small lists' job first, so that it starts at once.
    std::vector<std::function<void()>> firstJobs{takeSmallLists};
    std::vector<std::function<void()>> moves;
    // Where each record of a large list stands in the file, for the next save
    // (see Open); the records are the ones read, wherever their lists put them.
    // Each list's places are put together beside the moves of the records,
    // in room whose new pages are made on several threads before.
    if (checkCRC) {
        constexpr std::pair<LargeList, KeptList> lists[] = {
            {llLedger, klLedger},     {llInvoices, klInvoices}, {llReceipts, klReceipts},
            {llQuotes, klQuotes},     {llCreditNotes, klCreditNotes}, {llCustomers, klCustomers}};
        for (const std::pair<LargeList, KeptList>& list : lists) {
            size_t count = 0;
            for (const CompanyPiece& piece : pieces)
                count += piece.kept[list.first].size();
            AddRoomJobs(firstJobs, kept_[size_t(list.second)], count);
            moves.push_back([this, &pieces, large = list.first, k = list.second] {
                KeptRecords& kept = kept_[size_t(k)];
                for (CompanyPiece& piece : pieces) {
                    kept.insert(kept.end(), piece.kept[large].begin(), piece.kept[large].end());
                    KeptRecords().swap(piece.kept[large]);
                }
            });
        }
    }
    RunJobsInParallel(firstJobs, records >= RecordsWorthThreads, unsigned(threadsToReadWith()));
    ledger.Take(moves);
    invoices.Take(moves);
    receipts.Take(moves);
    quotes.Take(moves);
    creditNotes.Take(moves);
    RunJobsInParallel(moves, records >= RecordsWorthThreads, unsigned(threadsToReadWith()));
    // Nor are the pages of the small lists and the ends held on to.
    stream.GiveBackMappedPages();
    stream.SetPosition(pieces.back().stop.at);
}

bool TTollisSystem::validateForSave()
{
    if (saveRefused_) return false;
    try {
        Validate();
        return true;
    } catch (const std::exception& e) {
        return refuseSave(e);
    }
}

bool TTollisSystem::refuseSave(const std::exception& e)
{
    const QString message = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).message()
                                                               : QString::fromLocal8Bit(e.what());
    // The program ends; no later save may try again and ask twice.
    saveRefused_ = true;
    if (SystemHost* host = Host()) {
        host->showFatalError(QStringLiteral("The database file could not be saved because it has become "
                                            "corrupt.\r\rThe latest change has been lost. Please close down "
                                            "the program and re-start.\r\r") +
                             message);
        host->requestTerminate();
    }
    return false;
}

QByteArray TTollisSystem::saveToBytes()
{
    // The spare buffer is written over: its memory is in place already, which
    // makes up much of the cost of writing a large company. The bytes of the
    // last save stay as they are, for the next save to copy from.
    QByteArray buffer = std::move(spareBuffer_);
    buffer.resize(0);
    TIOStream stream(std::move(buffer));
    Save(stream);
    spareBuffer_ = stream.Bytes();
    return spareBuffer_;
}

bool TTollisSystem::Save(const QString& fileName)
{
    if (!complete_)
        throw Exception(QStringLiteral("The company was not read completely and cannot be saved."));
    if (!validateForSave()) return false;
    auto trace = LogEnter(QStringLiteral("TTollisSystem.Save(const AFileName: string)"));
    auto timing = ProfileEnter(QStringLiteral("TTollisSystem.Save"));
    DebugFmt("No of Customers = %d", customers_.Count());
    DebugFmt("No of Ledger Entries = %d", ledger_.Count());

    QByteArray bytes;
    try {
        bytes = saveToBytes();
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Error saving %1").arg(fileName));
    }
    ReplaceFileAtomically(fileName, bytes, fileSystem());
    return true;
}

void TTollisSystem::Save(TIOStream& stream)
{
    auto trace = LogEnter(QStringLiteral("TTollisSystem.Save( var S: TIOStream )"));
    const QByteArray block = place().CompanyBlock(companyKey_);
    if (stream.Size() != 0 || stream.Position() != 0)
        throw Exception(QStringLiteral("TTollisSystem.Save needs an empty stream"));
    if (block.size() != 512)
        throw Exception(QStringLiteral("The company block of %1 is not 512 bytes long").arg(companyKey_));

    stream.WriteInt32(0); // the CRC, embedded last
    stream.WriteInt32(CurrentDataVersion);
    stream.WriteInt32(DataFileConstant);
    stream.Write(block);

    Write_Company_Rec(&company_, stream);
    customers_.SaveToStream(stream);
    ledger_.SaveToStream(stream);
    taxCategories_.SaveToStream(stream);
    paymentTerms_.SaveToStream(stream);
    items_.SaveToStream(stream);
    invoices_.SaveToStream(stream);
    receipts_.SaveToStream(stream);
    quotes_.SaveToStream(stream);
    creditNotes_.SaveToStream(stream);
    chart_.SaveToStream(stream);
    stream.WriteToken(EndSectionToken);
    EmbedCRC(stream);
}

void TTollisSystem::SaveCurrentCompany(bool pickFirst)
{
    if (OperationRunning()) {
        savePending_ = true;
        return;
    }
    if (pickFirst) companyKey_ = place().OpenFirstAvailable();
    if (place().IsListed(companyKey_)) SaveCompany();
}

void TTollisSystem::SaveCompany()
{
    if (OperationRunning()) {
        savePending_ = true;
        return;
    }
    {
        Operation operation(*this);
        saveCompanyNow();
    }
    RunDeferredSave();
}

void TTollisSystem::RunDeferredSave()
{
    // Each round saves what the company holds now, so one more save covers
    // every request made during the one before.
    while (savePending_ && !OperationRunning()) {
        savePending_ = false;
        if (!complete_ || saveRefused_) return;
        if (!place().IsListed(companyKey_)) return;
        {
            Operation operation(*this);
            saveCompanyNow();
        }
    }
}

void TTollisSystem::saveCompanyNow()
{
    if (!complete_) {
        // A company that was not read completely would overwrite the good file.
        DebugMsg(QStringLiteral("TTollisSystem.SaveCompany: the company is not complete and is not saved"));
        return;
    }
    // The date of the last save never goes back: a workstation whose clock
    // is behind keeps the later date another one wrote.
    company_.System_Date = std::max(company_.System_Date, JulToday());
    ShowProgress(10);
    ShowProgress(50);

    const CompanyFileNames names = place().FileNames();
    if (saveRefused_) return;
    // The live receipt lines are numbered before anything is compared: the
    // numbers are part of what is written.
    RenumberReceiptLines(receipts_);
    // The kept file is copied from only while it is still the company's file.
    if (keptFd_ >= 0 && FileIdentityOf(names.data) != keptFile_.MappedFile()) forgetKept();
    const ListsChanges changes = compareWithKept();
    if (!checkForSave(changes)) return;
    if (names.data.isEmpty() || names.temp.isEmpty() || names.backup.isEmpty())
        throw Exception(QStringLiteral("Error saving %1").arg(names.temp));

    // The lists of the save before this one are written over: their memory
    // is in place already, but for the first save after an open.
    KeptLists placed = std::move(spareKept_);
    {
        std::vector<std::function<void()>> room;
        size_t records = 0;
        for (int k = 0; k < ListCount; ++k) {
            const size_t count = changes[size_t(k)].fingerprints.size();
            AddRoomJobs(room, placed[size_t(k)], count);
            records += count;
        }
        RunJobsInParallel(room, records >= RecordsWorthSaveThreads, unsigned(ThreadsToReadWith()));
    }
    auto content = [&](FileSink& sink) {
        auto trace = LogEnter(QStringLiteral("TTollisSystem.Save(const AFileName: string)"));
        auto timing = ProfileEnter(QStringLiteral("TTollisSystem.Save"));
        DebugFmt("No of Customers = %d", customers_.Count());
        DebugFmt("No of Ledger Entries = %d", ledger_.Count());
        if (!CheckEverySave()) {
            writeSave(sink, changes, placed);
            return;
        }
        // Every byte is compared with the company written whole before the
        // file can take the company's name.
        class Copying : public FileSink
        {
          public:
            explicit Copying(FileSink& to) : to_(to) {}
            void put(QByteArrayView b) override
            {
                to_.put(b);
                bytes.append(b);
            }
            void putAt(qint64 at, QByteArrayView b) override
            {
                to_.putAt(at, b);
                std::memcpy(bytes.data() + at, b.data(), size_t(b.size()));
            }
            QByteArray bytes;

          private:
            FileSink& to_;
        } copying(sink);
        writeSave(copying, changes, placed);
        const QByteArray& bytes = copying.bytes;
        TIOStream whole;
        Save(whole);
        if (whole.Bytes() != bytes) {
            qsizetype at = 0;
            while (at < bytes.size() && at < whole.Size() && bytes[at] == whole.Bytes()[at])
                ++at;
            qFatal("A save copied bytes that differ from the company written whole, from byte %lld on "
                   "(%lld bytes against %lld)",
                   qlonglong(at), qlonglong(bytes.size()), qlonglong(whole.Size()));
        }
    };
    WriteCompanyFiles(names, content, fileSystem(), [this](int percent) { ShowProgress(percent); });
    lastStoredAt_ = Now();
    lastStoredBySave_ = true;
    // The next save copies from the file now on the disk.
    std::swap(kept_, placed);
    spareKept_ = std::move(placed);
    TIOStream saved;
    if (saved.MapFile(names.data) && keepFile(std::move(saved), names.data)) {
        keptValid_ = true;
        keptChecked_ = true;
    } else {
        forgetKept();
    }
    // Statements made stale by this change go only now that it is on disk.
    DeleteInvalidStatementFiles(Ledger());
    ShowProgress(100);
}

namespace {

quint64 customerFingerprint(const TCustomer* c)
{
    return RecordFingerprint(c);
}
quint64 entryFingerprint(const Ledger_Rec* e)
{
    return RecordFingerprint(e);
}
template <class Rec> quint64 plainFingerprint(const Rec* r)
{
    return FingerprintOf(*r);
}
template <class Header> quint64 documentFingerprint(const Header* h)
{
    return RecordFingerprint(h);
}


} // namespace

TTollisSystem::ListsChanges TTollisSystem::compareWithKept() const
{
    ListsChanges c;
    std::vector<std::function<void()>> jobs;
    AddFingerprintJobs(jobs, customers_, c[klCustomers].fingerprints, customerFingerprint);
    AddFingerprintJobs(jobs, ledger_, c[klLedger].fingerprints, entryFingerprint);
    AddFingerprintJobs(jobs, taxCategories_, c[klTax].fingerprints, plainFingerprint<Tax_Rec>);
    AddFingerprintJobs(jobs, paymentTerms_, c[klTerms].fingerprints, plainFingerprint<Payment_Terms_Rec>);
    AddFingerprintJobs(jobs, items_, c[klItems].fingerprints, plainFingerprint<Item_Rec>);
    AddFingerprintJobs(jobs, invoices_, c[klInvoices].fingerprints, documentFingerprint<Invoice_Header_Rec>);
    AddFingerprintJobs(jobs, receipts_, c[klReceipts].fingerprints, documentFingerprint<Receipt_Header_Rec>);
    AddFingerprintJobs(jobs, quotes_, c[klQuotes].fingerprints, documentFingerprint<Quote_Header_Rec>);
    AddFingerprintJobs(jobs, creditNotes_, c[klCreditNotes].fingerprints,
                       documentFingerprint<Credit_Note_Header_Rec>);
    AddFingerprintJobs(jobs, chart_, c[klChart].fingerprints, plainFingerprint<Account_Rec>);
    const qsizetype records = qsizetype(customers_.Count()) + ledger_.Count() + invoices_.Count() +
                              receipts_.Count() + quotes_.Count() + creditNotes_.Count();
    // Nothing else runs meanwhile: the save takes as many threads as an open.
    const bool large = size_t(records) >= RecordsWorthSaveThreads;
    const unsigned threads = unsigned(ThreadsToReadWith());
    RunJobsInParallel(jobs, large, threads);

    // Each list is matched on its own, the lists side by side.
    std::vector<std::function<void()>> matches;
    auto match = [&](KeptList k, const auto& list) {
        matches.push_back([this, &c, &list, k] { MatchWithKept(list, kept_[k], c[k]); });
    };
    match(klCustomers, customers_);
    match(klLedger, ledger_);
    match(klTax, taxCategories_);
    match(klTerms, paymentTerms_);
    match(klItems, items_);
    match(klInvoices, invoices_);
    match(klReceipts, receipts_);
    match(klQuotes, quotes_);
    match(klCreditNotes, creditNotes_);
    match(klChart, chart_);
    RunJobsInParallel(matches, large, threads);
    return c;
}

void TTollisSystem::writeSave(FileSink& sink, const ListsChanges& c, KeptLists& placed)
{
    const QByteArray block = place().CompanyBlock(companyKey_);
    if (block.size() != 512)
        throw Exception(QStringLiteral("The company block of %1 is not 512 bytes long").arg(companyKey_));

    StreamedSave save(sink, keptFd_);
    TIOStream& out = save.Out();
    out.WriteInt32(0); // the CRC, put in place last
    out.WriteInt32(CurrentDataVersion);
    out.WriteInt32(DataFileConstant);
    out.Write(block);
    Write_Company_Rec(&company_, out);

    auto list = [&](KeptList k, const auto& records, Token section) {
        WriteListReusing(save, records, section, c[k], kept_[k], placed[k],
                         [&records](const auto* r, TIOStream& s) { records.WriteOne(r, s); });
    };
    list(klCustomers, customers_, Customer_Rec::BeginToken);
    list(klLedger, ledger_, Ledger_Rec::BeginToken);
    list(klTax, taxCategories_, Tax_Rec::BeginToken);
    list(klTerms, paymentTerms_, Payment_Terms_Rec::BeginToken);
    list(klItems, items_, Item_Rec::BeginToken);
    list(klInvoices, invoices_, Invoice_Header_Rec::BeginToken);
    list(klReceipts, receipts_, Receipt_Header_Rec::BeginToken);
    list(klQuotes, quotes_, Quote_Header_Rec::BeginToken);
    list(klCreditNotes, creditNotes_, Credit_Note_Header_Rec::BeginToken);
    list(klChart, chart_, Account_Rec::BeginToken);
    out.WriteToken(EndSectionToken);
    (void)save.Finish();

    SaveReport& report = lastSaveReport_;
    report.recordsWritten = 0;
    report.recordsCopied = 0;
    for (int k = 0; k < ListCount; ++k) {
        report.recordsWritten += int(c[size_t(k)].changed.size());
        report.recordsCopied += int(c[size_t(k)].fingerprints.size() - c[size_t(k)].changed.size());
    }
}

namespace {

// True when no record of the list went and none took another number.
template <class Rec, class List, class LrnOf>
bool keysKept(const ListChanges& c, const KeptRecords& kept, const QByteArray& keptBytes,
              const List& list, LrnOf lrnOf)
{
    if (!c.removed.empty()) return false;
    for (const int index : c.changed) {
        const int k = c.kept[size_t(index)];
        if (k < 0) continue; // new
        if (ReadKeptRecord<Rec>(keptBytes, kept[size_t(k)])->LRN != lrnOf(list.At(index))) return false;
    }
    return true;
}

} // namespace

bool TTollisSystem::wholeCheckNeeded(const ListsChanges& c) const
{
    // Records kept from a file that cannot be vouched for (see Open) are
    // checked with all the rest.
    if (!keptValid_ || !keptChecked_) return true;
    qsizetype records = 0;
    qsizetype changed = 0;
    for (const ListChanges& list : c) {
        records += qsizetype(list.fingerprints.size());
        changed += qsizetype(list.changed.size() + list.removed.size());
    }
    // When much changed, the whole check costs little more than its parts.
    if (changed > 64 && changed * 16 > records) return true;
    // The check of the changes reads what each changed or removed record held
    // at the last save: one without a place there cannot be read back.
    for (int k = 0; k < ListCount; ++k) {
        const ListChanges& list = c[size_t(k)];
        const auto& kept = kept_[size_t(k)];
        for (const int index : list.changed)
            if (const int i = list.kept[size_t(index)]; i >= 0 && !kept[size_t(i)].Placed()) return true;
        for (const int i : list.removed)
            if (!kept[size_t(i)].Placed()) return true;
    }
    // Only the whole check can say what a customer, item or tax category that
    // went, or that took another number, leaves behind.
    return !keysKept<Customer_Rec>(c[klCustomers], kept_[klCustomers], saveBuffer_, customers_,
                                   [](const TCustomer* x) { return x->Rec.LRN; }) ||
           !keysKept<Item_Rec>(c[klItems], kept_[klItems], saveBuffer_, items_,
                               [](const Item_Rec* x) { return x->LRN; }) ||
           !keysKept<Tax_Rec>(c[klTax], kept_[klTax], saveBuffer_, taxCategories_,
                              [](const Tax_Rec* x) { return x->LRN; });
}

bool TTollisSystem::checkForSave(const ListsChanges& changes)
{
    if (saveRefused_) return false;
    const bool whole = wholeCheckNeeded(changes);
    lastSaveReport_.wholeCheck = whole;
    if (whole) return validateForSave();
    try {
        validateChanges(changes);
    } catch (const std::exception& e) {
        if (CheckEverySave()) {
            // The check of the changes refused: the whole check must refuse too.
            try {
                Validate();
            } catch (const std::exception&) {
                return refuseSave(e);
            }
            qFatal("The check of the changes refused a company the whole check accepts: %s", e.what());
        }
        return refuseSave(e);
    }
    if (CheckEverySave()) {
        try {
            Validate();
        } catch (const std::exception& e) {
            qFatal("The whole check refused a company the check of the changes accepted: %s", e.what());
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The consistency check

namespace {

QString ctx()
{
    return QStringLiteral("Validate");
}

// Money checks compare exact sums; a value beyond the range of Money (only a
// damaged file holds one) fails rather than wrapping round.
void checkEqual(WideMoney a, WideMoney b, const QString& aName, const QString& bName)
{
    if (a == b) return;
    TmtCheck::AreEqual(ClampMoney(a), ClampMoney(b), aName, bName, ctx());
    TmtCheck::IsTrue(false, aName + QStringLiteral(" within range"), ctx());
}

void checkDate(Date date, const QString& kind)
{
    TmtCheck::IsBetween(date, MinValidDate, MaxValidDate, kind, QStringLiteral("Min Date"),
                        QStringLiteral("Max Date"), QString());
}

template <class Header>
void checkTotal(const Header& h, Money linesTotal, Money documentTotal, const QString& docName,
                const QString& totalName)
{
    const WideMoney expected =
        h.GST_Inclusive ? WideMoney(linesTotal) : WideMoney(linesTotal) + h.Total_Tax_Amount;
    checkEqual(documentTotal, expected, docName + QStringLiteral(" Total Amount"),
               docName + QStringLiteral(" ") + totalName);
}

template <class Line> WideMoney sumLines(const Line* first)
{
    WideMoney total = 0;
    for (const Line* l = first; l; l = l->Next.get())
        total += l->Amount;
    return total;
}

template <class Line>
void checkLineReferences(const Line* first, const QSet<qint32>& itemLRNs, const QSet<qint32>& taxLRNs)
{
    for (const Line* l = first; l; l = l->Next.get()) {
        if (l->Item_ID > 0)
            TmtCheck::IsTrue(itemLRNs.contains(l->Item_ID), QStringLiteral("Item ID not found"), ctx());
        if (l->Tax_Group > 0)
            TmtCheck::IsTrue(taxLRNs.contains(l->Tax_Group), QStringLiteral("Tax Category not found"), ctx());
    }
}

// A document that a ledger entry names: same customer and date, and no other
// entry has claimed it yet.
template <class Header> void matchDocument(Ledger_Rec& e, Header& h, const QString& docName)
{
    TmtCheck::AreEqual(e.Date, h.Date, QStringLiteral("Ledger Date"), docName + QStringLiteral(" Date"),
                       ctx());
    TmtCheck::AreEqual(e.Customer, h.Customer, QStringLiteral("Ledger Customer"),
                       docName + QStringLiteral(" Customer"), ctx());
    TmtCheck::IsZero(h.Check_Count, docName + QStringLiteral(" Check Count"), ctx());
    ++h.Check_Count;
}

// The other way round: a document that must have exactly one entry of its kind.
template <class Header> void matchEntry(Header& h, const TSortedDocumentView& entries, const QString& docName)
{
    TmtCheck::AreEqual(h.Check_Count, 1, docName + QStringLiteral(" Check Count"), QStringLiteral("One"),
                       ctx());
    Ledger_Rec* e = entries.FindByDocumentID(h.LRN);
    TmtCheck::IsAssignedPtr(e, docName + QStringLiteral(" Ledger Entry not found"), ctx());
    TmtCheck::IsZero(e->Check_Count, QStringLiteral("Ledger Check Count"), ctx());
    ++e->Check_Count;
}

// The checks of one document or entry that need nothing but the record, its
// lines and (for an invoice) the discounts receipts took off it; the whole
// check and the check of what changed both run them.
void checkInvoiceAlone(const Invoice_Header_Rec& h, const QSet<qint32>& itemLRNs, const QSet<qint32>& taxLRNs,
                       const QHash<qint32, WideMoney>& discountsByInvoice)
{
    checkTotal(h, h.Total_Sales_Amount, h.Invoice_Total, QStringLiteral("Invoice"), QStringLiteral("Sales plus Tax"));
    checkEqual(h.Balance_Payable, WideMoney(h.Invoice_Total) - h.Payment_Received,
               QStringLiteral("Invoice Balance Payable"), QStringLiteral("Invoice Total less Payment Received"));
    checkEqual(h.Balance,
               WideMoney(h.Balance_Payable) + h.Payment_Received - h.Total_Amount_Received - h.Total_Discount_Applied,
               QStringLiteral("Invoice Balance"), QStringLiteral("Invoice Total less Receipts"));
    checkLineReferences(h.First_Line.get(), itemLRNs, taxLRNs);
    checkEqual(sumLines(h.First_Line.get()), h.Total_Sales_Amount, QStringLiteral("Invoice Lines Total"),
               QStringLiteral("Invoice Total Sales Amount"));
    // Lines naming no invoice (0) pay none.
    if (h.DateVoided == 0)
        checkEqual(h.LRN == 0 ? 0 : discountsByInvoice.value(h.LRN), h.Total_Discount_Applied,
                   QStringLiteral("Receipt Discounts"), QStringLiteral("Invoice Discount Applied"));
}

void checkQuoteAlone(const Quote_Header_Rec& q, const QSet<qint32>& itemLRNs, const QSet<qint32>& taxLRNs)
{
    checkDate(q.Date, QStringLiteral("Quote Date"));
    checkTotal(q, q.Total_Sales_Amount, q.Quote_Total, QStringLiteral("Quote"), QStringLiteral("Sales plus Tax"));
    checkLineReferences(q.First_Line.get(), itemLRNs, taxLRNs);
    checkEqual(sumLines(q.First_Line.get()), q.Total_Sales_Amount, QStringLiteral("Quote Lines Total"),
               QStringLiteral("Quote Total Sales Amount"));
}

void checkLedgerDetails(const Ledger_Rec& e)
{
    if (!e.First_Detail) return;
    WideMoney total = 0;
    for (const Ledger_Detail_Rec* d = e.First_Detail.get(); d; d = d->Next.get()) {
        total += d->Amount;
        TmtCheck::AreEqual(d->Ledger, e.LRN, QStringLiteral("Ledger Detail Ledger"), QStringLiteral("Ledger LRN"),
                           ctx());
    }
    checkEqual(total, e.Amount, QStringLiteral("Ledger Details Total"), QStringLiteral("Ledger Amount"));
}

void checkCreditNoteAlone(const Credit_Note_Header_Rec& c)
{
    checkDate(c.Date, QStringLiteral("Credit Note Date"));
    checkTotal(c, c.Total_Credit_Amount, c.Credit_Note_Total, QStringLiteral("Credit Note"),
               QStringLiteral("Credit plus Tax"));
    checkEqual(sumLines(c.First_Line.get()), c.Total_Credit_Amount, QStringLiteral("Credit Note Lines Total"),
               QStringLiteral("Credit Note Total Credit Amount"));
}

// The record numbers of a list's records.
template <class List> QSet<qint32> lrnsOf(const List& list)
{
    QSet<qint32> lrns;
    for (const auto* record : list)
        lrns.insert(record->LRN);
    return lrns;
}

} // namespace

void TTollisSystem::Validate()
{
    const QSet<qint32> itemLRNs = lrnsOf(items_);
    const QSet<qint32> taxLRNs = lrnsOf(taxCategories_);
    QSet<qint32> customerLRNs;
    for (const TCustomer* c : customers_)
        customerLRNs.insert(c->Rec.LRN);

    // 1. Invoices. The live receipt lines are numbered 1..n as they are stored.
    RenumberReceiptLines(receipts_);
    QHash<qint32, WideMoney> discountsByInvoice;
    {
        const TSortedReceiptLines lines(receipts_);
        for (const Receipt_Detail_Rec* l : lines)
            discountsByInvoice[l->Invoice] += l->Discount_Amount;
    }
    for (Invoice_Header_Rec* h : invoices_) {
        checkInvoiceAlone(*h, itemLRNs, taxLRNs, discountsByInvoice);
    }

    // 2. Quotes.
    for (Quote_Header_Rec* q : quotes_) {
        checkQuoteAlone(*q, itemLRNs, taxLRNs);
    }

    // 3. Ledger details.
    for (const Ledger_Rec* e : ledger_) {
        checkLedgerDetails(*e);
    }

    // 4. Credit notes.
    for (Credit_Note_Header_Rec* c : creditNotes_) {
        checkCreditNoteAlone(*c);
    }

    // 5. Every document and entry starts unclaimed.
    for (Quote_Header_Rec* q : quotes_)
        q->Check_Count = 0;
    for (Invoice_Header_Rec* h : invoices_)
        h->Check_Count = 0;
    for (Receipt_Header_Rec* r : receipts_)
        r->Check_Count = 0;
    for (Credit_Note_Header_Rec* c : creditNotes_)
        c->Check_Count = 0;
    for (Ledger_Rec* e : ledger_)
        e->Check_Count = 0;

    // 6. Each entry claims the document it names.
    for (Ledger_Rec* e : ledger_) {
        TmtCheck::IsTrue(customerLRNs.contains(e->Customer), QStringLiteral("Customer ID not found"), ctx());
        checkDate(e->Date, QStringLiteral("Ledger Date"));
        switch (e->Document_Type) {
        case ldQuote:
            quotes_.SetLastLRN(e->Document_ID);
            if (Quote_Header_Rec* q = quotes_.FindByLRN(e->Document_ID))
                matchDocument(*e, *q, QStringLiteral("Quote"));
            break;
        case ldInvoice:
            invoices_.SetLastLRN(e->Document_ID);
            if (Invoice_Header_Rec* h = invoices_.FindByLRN(e->Document_ID)) {
                matchDocument(*e, *h, QStringLiteral("Invoice"));
                TmtCheck::AreEqual(e->Amount, h->Invoice_Total, QStringLiteral("Ledger Total Amount"),
                                   QStringLiteral("Invoice Total Amount"), ctx());
            }
            break;
        case ldCreditNote: {
            Credit_Note_Header_Rec* c = creditNotes_.FindByLRN(e->Document_ID);
            TmtCheck::IsAssignedPtr(c, QStringLiteral("Credit Note ID not found"), ctx());
            matchDocument(*e, *c, QStringLiteral("Credit Note"));
            break;
        }
        case ldReceipt: {
            Receipt_Header_Rec* r = receipts_.FindByLRN(e->Document_ID);
            TmtCheck::IsAssignedPtr(r, QStringLiteral("Receipt ID not found"), ctx());
            TmtCheck::AreEqual(e->Date, r->Date, QStringLiteral("Ledger Date"),
                               QStringLiteral("Receipt Date"), ctx());
            TmtCheck::AreEqual(e->Customer, r->Customer, QStringLiteral("Ledger Customer"),
                               QStringLiteral("Receipt Customer"), ctx());
            TmtCheck::IsTrue(WideMoney(e->Amount) == -WideMoney(r->Total_Amount_Received) || e->Amount == 0,
                             QStringLiteral("Ledger Receipt Totals"), ctx());
            TmtCheck::IsZero(r->Check_Count, QStringLiteral("Receipt Check Count"), ctx());
            ++r->Check_Count;
            break;
        }
        default:
            break;
        }
    }

    // 7. The highest record numbers seen survive in the company record.
    company_.Last_Refce[lrInvoicesLastLRN] = invoices_.LastLRN();
    company_.Last_Refce[lrQuotesLastLRN] = quotes_.LastLRN();

    // 8. Each numbered quote and invoice, and every receipt and credit note,
    //    has exactly one entry of its kind.
    {
        const auto entries = ledger_.DocumentView(ldQuote);
        for (Quote_Header_Rec* q : quotes_) {
            checkDate(q->Date, QStringLiteral("Quote Date"));
            if (q->Reference_No != 0) matchEntry(*q, *entries, QStringLiteral("Quote"));
        }
    }
    {
        const auto entries = ledger_.DocumentView(ldInvoice);
        for (Invoice_Header_Rec* h : invoices_) {
            checkDate(h->Date, QStringLiteral("Invoice Date"));
            if (h->Reference_No != 0) matchEntry(*h, *entries, QStringLiteral("Invoice"));
        }
    }
    {
        const auto entries = ledger_.DocumentView(ldReceipt);
        for (Receipt_Header_Rec* r : receipts_) {
            checkDate(r->Date, QStringLiteral("Receipt Date"));
            matchEntry(*r, *entries, QStringLiteral("Receipt"));
        }
    }
    {
        const auto entries = ledger_.DocumentView(ldCreditNote);
        for (Credit_Note_Header_Rec* c : creditNotes_) {
            checkDate(c->Date, QStringLiteral("Credit Note Date"));
            matchEntry(*c, *entries, QStringLiteral("Credit Note"));
        }
    }

    // 9. Every invoice, credit note and receipt entry belongs to one document.
    for (const Ledger_Rec* e : ledger_) {
        if (e->Document_Type == ldInvoice || e->Document_Type == ldCreditNote ||
            e->Document_Type == ldReceipt)
            TmtCheck::AreEqual(e->Check_Count, 1, QStringLiteral("Ledger Check Count"), QStringLiteral("One"),
                               ctx());
    }
}

void TTollisSystem::validateChanges(const ListsChanges& c)
{
    // The checks of Validate, run for the records this save changed, added or
    // removed and for the documents they name: the previous save (or the one
    // that wrote the file the records were read from) checked all the rest,
    // and nothing else it checked can have moved (wholeCheckNeeded
    // sends every other case to the whole check). The ledger is scanned once,
    // cheaply, for the entries naming the documents in question.
    const QByteArray& old = saveBuffer_;
    QSet<qint32> invoiceIDs;
    QSet<qint32> quoteIDs;
    QSet<qint32> receiptIDs;
    QSet<qint32> creditNoteIDs;

    auto gatherDocuments = [&](KeptList k, const auto& list, QSet<qint32>& ids) {
        using Header = std::remove_pointer_t<decltype(list.At(0))>;
        for (const int index : c[k].changed) {
            ids.insert(list.At(index)->LRN);
            if (const int kept = c[k].kept[size_t(index)]; kept >= 0)
                ids.insert(ReadKeptRecord<Header>(old, kept_[k][size_t(kept)])->LRN);
        }
        for (const int kept : c[k].removed)
            ids.insert(ReadKeptRecord<Header>(old, kept_[k][size_t(kept)])->LRN);
    };
    gatherDocuments(klInvoices, invoices_, invoiceIDs);
    gatherDocuments(klQuotes, quotes_, quoteIDs);
    gatherDocuments(klReceipts, receipts_, receiptIDs);
    gatherDocuments(klCreditNotes, creditNotes_, creditNoteIDs);

    // The invoices a receipt pays, before and after the change, owe their
    // discounts to it.
    auto keptReceiptLines = [&](int kept) {
        ForEachKeptLine<Receipt_Header_Rec, Receipt_Detail_Rec>(
            old, kept_[klReceipts][size_t(kept)],
            [&](const Receipt_Detail_Rec& l) { invoiceIDs.insert(l.Invoice); });
    };
    for (const int index : c[klReceipts].changed) {
        for (const Receipt_Detail_Rec* l = receipts_.At(index)->First_Line.get(); l; l = l->Next.get())
            invoiceIDs.insert(l->Invoice);
        if (const int kept = c[klReceipts].kept[size_t(index)]; kept >= 0) keptReceiptLines(kept);
    }
    for (const int kept : c[klReceipts].removed)
        keptReceiptLines(kept);

    // The documents an entry names, before and after the change.
    auto idsOfKind = [&](int documentType) -> QSet<qint32>* {
        switch (documentType) {
        case ldQuote:
            return &quoteIDs;
        case ldInvoice:
            return &invoiceIDs;
        case ldCreditNote:
            return &creditNoteIDs;
        case ldReceipt:
            return &receiptIDs;
        default:
            return nullptr;
        }
    };
    auto noteKeptEntry = [&](int kept) {
        const auto e = ReadKeptRecord<Ledger_Rec>(old, kept_[klLedger][size_t(kept)]);
        if (QSet<qint32>* ids = idsOfKind(e->Document_Type)) ids->insert(e->Document_ID);
    };
    std::vector<const Ledger_Rec*> changedEntries;
    for (const int index : c[klLedger].changed) {
        const Ledger_Rec* e = ledger_.At(index);
        changedEntries.push_back(e);
        if (QSet<qint32>* ids = idsOfKind(e->Document_Type)) ids->insert(e->Document_ID);
        if (const int kept = c[klLedger].kept[size_t(index)]; kept >= 0) noteKeptEntry(kept);
    }
    for (const int kept : c[klLedger].removed)
        noteKeptEntry(kept);

    const QSet<qint32> itemLRNs = lrnsOf(items_);
    const QSet<qint32> taxLRNs = lrnsOf(taxCategories_);

    // 1. Invoices.
    if (!invoiceIDs.isEmpty()) {
        QHash<qint32, WideMoney> discountsByInvoice;
        for (const Receipt_Header_Rec* r : receipts_) {
            if (r->DateVoided != 0) continue;
            for (const Receipt_Detail_Rec* l = r->First_Line.get(); l; l = l->Next.get())
                if (invoiceIDs.contains(l->Invoice)) discountsByInvoice[l->Invoice] += l->Discount_Amount;
        }
        for (const qint32 id : std::as_const(invoiceIDs)) {
            const Invoice_Header_Rec* h = invoices_.FindByLRN(id);
            if (!h) continue;
            checkInvoiceAlone(*h, itemLRNs, taxLRNs, discountsByInvoice);
            checkDate(h->Date, QStringLiteral("Invoice Date"));
        }
    }

    // 2. Quotes.
    for (const qint32 id : std::as_const(quoteIDs)) {
        const Quote_Header_Rec* q = quotes_.FindByLRN(id);
        if (!q) continue;
        checkQuoteAlone(*q, itemLRNs, taxLRNs);
    }

    // 3. Ledger details, the customer and the date of each changed entry.
    QSet<qint32> customerLRNs;
    if (changedEntries.size() > 8)
        for (const TCustomer* x : customers_)
            customerLRNs.insert(x->Rec.LRN);
    for (const Ledger_Rec* e : changedEntries) {
        checkLedgerDetails(*e);
        const bool known = customerLRNs.isEmpty() ? customers_.FindByLRN(e->Customer) != nullptr
                                                  : customerLRNs.contains(e->Customer);
        TmtCheck::IsTrue(known, QStringLiteral("Customer ID not found"), ctx());
        checkDate(e->Date, QStringLiteral("Ledger Date"));
    }

    // 4. Credit notes and receipts.
    for (const qint32 id : std::as_const(creditNoteIDs)) {
        const Credit_Note_Header_Rec* cn = creditNotes_.FindByLRN(id);
        if (!cn) continue;
        checkCreditNoteAlone(*cn);
    }
    for (const qint32 id : std::as_const(receiptIDs))
        if (const Receipt_Header_Rec* r = receipts_.FindByLRN(id))
            checkDate(r->Date, QStringLiteral("Receipt Date"));

    // 5. The entries naming the documents in question; and, as Validate does,
    //    the highest document numbers any entry names.
    QHash<qint32, std::vector<const Ledger_Rec*>> byKind[ldReceipt + 1];
    for (const Ledger_Rec* e : ledger_) {
        if (e->Document_Type == ldQuote) quotes_.SetLastLRN(e->Document_ID);
        if (e->Document_Type == ldInvoice) invoices_.SetLastLRN(e->Document_ID);
        if (const QSet<qint32>* ids = idsOfKind(e->Document_Type); ids && ids->contains(e->Document_ID))
            byKind[e->Document_Type][e->Document_ID].push_back(e);
    }
    company_.Last_Refce[lrInvoicesLastLRN] = invoices_.LastLRN();
    company_.Last_Refce[lrQuotesLastLRN] = quotes_.LastLRN();

    // 6. One entry to one document, in Validate's order: an entry claims the
    //    document it names (of its customer and date; a credit note or a
    //    receipt must be there); a document that must have an entry has
    //    exactly one; an invoice, credit note or receipt entry names a
    //    document that claims it.
    auto sorted = [](const QSet<qint32>& ids) {
        std::vector<qint32> list(ids.cbegin(), ids.cend());
        std::sort(list.begin(), list.end());
        return list;
    };
    const std::vector<qint32> quotesInQuestion = sorted(quoteIDs);
    const std::vector<qint32> invoicesInQuestion = sorted(invoiceIDs);
    const std::vector<qint32> receiptsInQuestion = sorted(receiptIDs);
    const std::vector<qint32> creditNotesInQuestion = sorted(creditNoteIDs);
    auto entriesOf = [&](int kind, qint32 id) -> const std::vector<const Ledger_Rec*>* {
        const auto it = byKind[kind].constFind(id);
        return it == byKind[kind].cend() ? nullptr : &*it;
    };
    auto claim = [](const Ledger_Rec& e, const auto* doc, const std::vector<const Ledger_Rec*>& entries,
                    const QString& docName) {
        if (!doc) {
            // Validate's view of the entries by document refuses a second one.
            if (entries.size() > 1) CollectionError(coDuplicateKey, 0);
            return;
        }
        TmtCheck::AreEqual(e.Date, doc->Date, QStringLiteral("Ledger Date"),
                           docName + QStringLiteral(" Date"), ctx());
        TmtCheck::AreEqual(e.Customer, doc->Customer, QStringLiteral("Ledger Customer"),
                           docName + QStringLiteral(" Customer"), ctx());
        if (entries.size() > 1) TmtCheck::IsZero(1, docName + QStringLiteral(" Check Count"), ctx());
    };
    for (const qint32 id : quotesInQuestion)
        if (const auto* entries = entriesOf(ldQuote, id))
            claim(*entries->front(), quotes_.FindByLRN(id), *entries, QStringLiteral("Quote"));
    for (const qint32 id : invoicesInQuestion) {
        const auto* entries = entriesOf(ldInvoice, id);
        if (!entries) continue;
        const Invoice_Header_Rec* h = invoices_.FindByLRN(id);
        const Ledger_Rec& e = *entries->front();
        claim(e, h, *entries, QStringLiteral("Invoice"));
        if (h)
            TmtCheck::AreEqual(e.Amount, h->Invoice_Total, QStringLiteral("Ledger Total Amount"),
                               QStringLiteral("Invoice Total Amount"), ctx());
    }
    for (const qint32 id : creditNotesInQuestion) {
        const auto* entries = entriesOf(ldCreditNote, id);
        if (!entries) continue;
        const Credit_Note_Header_Rec* cn = creditNotes_.FindByLRN(id);
        TmtCheck::IsAssignedPtr(cn, QStringLiteral("Credit Note ID not found"), ctx());
        claim(*entries->front(), cn, *entries, QStringLiteral("Credit Note"));
    }
    for (const qint32 id : receiptsInQuestion) {
        const auto* entries = entriesOf(ldReceipt, id);
        if (!entries) continue;
        const Receipt_Header_Rec* r = receipts_.FindByLRN(id);
        const Ledger_Rec& e = *entries->front();
        TmtCheck::IsAssignedPtr(r, QStringLiteral("Receipt ID not found"), ctx());
        TmtCheck::AreEqual(e.Date, r->Date, QStringLiteral("Ledger Date"), QStringLiteral("Receipt Date"),
                           ctx());
        TmtCheck::AreEqual(e.Customer, r->Customer, QStringLiteral("Ledger Customer"),
                           QStringLiteral("Receipt Customer"), ctx());
        TmtCheck::IsTrue(WideMoney(e.Amount) == -WideMoney(r->Total_Amount_Received) || e.Amount == 0,
                         QStringLiteral("Ledger Receipt Totals"), ctx());
        if (entries->size() > 1) TmtCheck::IsZero(1, QStringLiteral("Receipt Check Count"), ctx());
    }

    auto oneEntry = [&](int kind, qint32 id, const QString& docName) {
        const auto* entries = entriesOf(kind, id);
        TmtCheck::AreEqual(entries ? 1 : 0, 1, docName + QStringLiteral(" Check Count"),
                           QStringLiteral("One"), ctx());
        if (entries->size() > 1) CollectionError(coDuplicateKey, 0);
    };
    for (const qint32 id : quotesInQuestion)
        if (const Quote_Header_Rec* q = quotes_.FindByLRN(id); q && q->Reference_No != 0)
            oneEntry(ldQuote, id, QStringLiteral("Quote"));
    for (const qint32 id : invoicesInQuestion)
        if (const Invoice_Header_Rec* h = invoices_.FindByLRN(id); h && h->Reference_No != 0)
            oneEntry(ldInvoice, id, QStringLiteral("Invoice"));
    for (const qint32 id : receiptsInQuestion)
        if (receipts_.FindByLRN(id)) oneEntry(ldReceipt, id, QStringLiteral("Receipt"));
    for (const qint32 id : creditNotesInQuestion)
        if (creditNotes_.FindByLRN(id)) oneEntry(ldCreditNote, id, QStringLiteral("Credit Note"));

    // An invoice entry is claimed only by a numbered invoice; a credit note or
    // receipt entry by its document, which step 6 found.
    for (const qint32 id : invoicesInQuestion) {
        if (!entriesOf(ldInvoice, id)) continue;
        const Invoice_Header_Rec* h = invoices_.FindByLRN(id);
        TmtCheck::AreEqual(h && h->Reference_No != 0 ? 1 : 0, 1, QStringLiteral("Ledger Check Count"),
                           QStringLiteral("One"), ctx());
    }
}

} // namespace qm
