#pragma once

#include "core/exception.h"
#include "store/chart_list.h"
#include "store/company_file.h"
#include "store/company_records.h"
#include "store/credit_note_list.h"
#include "store/customer_list.h"
#include "store/db_system.h"
#include "store/invoice_list.h"
#include "store/item_list.h"
#include "store/ledger_list.h"
#include "store/payment_terms_list.h"
#include "store/quote_list.h"
#include "store/receipt_list.h"
#include "store/save_reuse.h"
#include "store/tax_list.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace qm {

struct CompanyPiece;
class CompanyReadAhead;

// The exception of opening, switching and creating a company.
class TDBSystemException : public Exception
{
  public:
    using Exception::Exception;
};

// No company was asked for by key, and every listed company is open on
// another workstation. Nothing was written; the caller may wait for the
// company named, let the user choose another, or end.
class TCompanyInUseException : public TDBSystemException
{
  public:
    TCompanyInUseException(const QString& message, QString key) : TDBSystemException(message), key_(std::move(key)) {}
    // The company the user would have had: the one this user had open last,
    // else the first listed.
    const QString& key() const { return key_; }

  private:
    QString key_;
};

// The data version this program writes, and the constant after it.
inline constexpr qint32 CurrentDataVersion = 17;
inline constexpr qint32 DataFileConstant = 269;
// Files of versions above this one carry the 512-byte company block.
inline constexpr qint32 LastVersionWithoutBlock = 8;
// The message that refuses a data file of a version this program cannot read
// (0 and below were never written by any version); empty when it can.
QString DataVersionProblem(const QString& fileName, qint32 version);
// The valid range of every document and ledger date: 01/01/2000 to 01/12/2999.
inline constexpr Date MinValidDate = 146097;
inline constexpr Date MaxValidDate = 511309;

// A request, from the invoice entry screen, to take a receipt at once.
class TReceiptNow
{
  public:
    TCustomer* Customer() const { return customer_; }
    qint32 Reference() const { return reference_; }
    void SetCustomer(TCustomer* customer) { customer_ = customer; }
    void SetReference(qint32 reference) { reference_ = reference; }

  private:
    TCustomer* customer_ = nullptr;
    qint32 reference_ = 0;
};

// Where the open company lives: its entry in the company list and its files.
// The program's answers come from the company list and the directory manager;
// tests give their own.
class CompanyPlace
{
  public:
    virtual ~CompanyPlace() = default;

    // True when the company list knows the key.
    virtual bool IsListed(const QString& key) = 0;
    // Marks the listed company as holding the current data version and returns
    // its 512-byte block.
    virtual QByteArray CompanyBlock(const QString& key) = 0;
    // The first company this user can open (it becomes current); empty when none.
    virtual QString OpenFirstAvailable() = 0;
    // The files of the current company.
    virtual CompanyFileNames FileNames() = 0;
};

// The company list and the directory manager of the running program.
class ProgramCompanyPlace : public CompanyPlace
{
  public:
    bool IsListed(const QString& key) override;
    QByteArray CompanyBlock(const QString& key) override;
    QString OpenFirstAvailable() override;
    CompanyFileNames FileNames() override;
};

// The open company in memory: its record and the ten record lists, the file
// they are read from and written to, and the check that guards every save.
class TTollisSystem : public TDBSystem
{
  public:
    explicit TTollisSystem(QString companyKey = QString());
    ~TTollisSystem() override;

    quint8 Country() const override { return company_.Country; }

    Company_Rec& Company() { return company_; }
    const Company_Rec& Company() const { return company_; }
    TCustomers& Customers() { return customers_; }
    TLedger& Ledger() { return ledger_; }
    TTax_Categories& TaxCategories() { return taxCategories_; }
    TPayment_Terms& PaymentTerms() { return paymentTerms_; }
    TItems& Items() { return items_; }
    TInvoices& Invoices() { return invoices_; }
    TReceipts& Receipts() { return receipts_; }
    TQuotes& Quotes() { return quotes_; }
    TCreditNotes& CreditNotes() { return creditNotes_; }
    TChart& Chart() { return chart_; }
    const TCustomers& Customers() const { return customers_; }
    const TLedger& Ledger() const { return ledger_; }
    const TTax_Categories& TaxCategories() const { return taxCategories_; }
    const TPayment_Terms& PaymentTerms() const { return paymentTerms_; }
    const TItems& Items() const { return items_; }
    const TInvoices& Invoices() const { return invoices_; }
    const TReceipts& Receipts() const { return receipts_; }
    const TQuotes& Quotes() const { return quotes_; }
    const TCreditNotes& CreditNotes() const { return creditNotes_; }
    const TChart& Chart() const { return chart_; }

    // The company's GUID in the company list; empty until a company is loaded.
    const QString& CompanyKey() const { return companyKey_; }
    void SetCompanyKey(const QString& key) { companyKey_ = key; }

    // Customer-history window: 1 three months, 2 six months, 3 one year,
    // anything else everything; HistoryStart caches its first date (0 = not
    // yet worked out).
    quint8 HistorySetting() const { return historySetting_; }
    void SetHistorySetting(quint8 setting) { historySetting_ = setting; }
    Date HistoryStart() const { return historyStart_; }
    void SetHistoryStart(Date date) { historyStart_ = date; }

    Ledger_Rec* CurrentLedgerEntry() const { return currentLedgerEntry_; }
    void SetCurrentLedgerEntry(Ledger_Rec* entry) { currentLedgerEntry_ = entry; }

    TReceiptNow& ReceiptNow() { return receiptNow_; }

    // Empties the company: a blank company record and empty lists. The lists
    // keep their LastLRN counters, so numbers handed out after a switch go on
    // from the highest seen in this run. A cleared company is not complete
    // (see CompanyComplete). Screens still showing the company are sent
    // WM_COMPANY_CLOSING first, so they let go of its records.
    void Clear();

    // Reads a company data file into the cleared system object and returns
    // its data version. "Error loading %s", "Invalid CRC in %s", the version
    // message, or the text of the record or list that failed.
    qint32 Open(const QString& fileName);
    // Parses a whole file held in a stream, from its start.
    qint32 Open(TIOStream& stream);
    // The number of stretches a company file of this size is read in, on up
    // to as many threads as the processor has (eight at most), a few each;
    // 1 reads it from start to end on this thread.
    static int PiecesToReadAtOnce(qint64 fileSize);
    // The threads a company file is read on (the processor's, eight at
    // most), and the most a save copies and works out its CRC on.
    static int ThreadsToReadWith();
    static constexpr unsigned ThreadsToSaveWith = 4;
    // Starts reading the named company file on other threads, for the Open of
    // it that is expected next: the program gets its window ready meanwhile.
    // That Open takes what was read only when the file is still the one read
    // (the same file on disk, neither written to nor replaced since); anything
    // else reads the file afresh. What an Open of another file, or the next
    // ReadAhead, does not take is let go; so is what DropReadAhead drops.
    void ReadAhead(const QString& fileName);
    void DropReadAhead();
    // Waits until the reading ahead, if any, has read all it will (tests).
    void WaitForReadAhead();
    // Whether the last Open took what a ReadAhead read (tests and benchmarks).
    bool LastOpenWasReadAhead() const { return lastOpenReadAhead_; }

    // Checks the company and writes it whole to the named file, replacing it
    // in one step. False when the check failed: the fatal-error dialog has
    // been shown and the program told to end; nothing was written.
    [[nodiscard]] bool Save(const QString& fileName);
    // Writes the whole company into an empty stream.
    void Save(TIOStream& stream);

    // The save after every change: when pickFirst is set the company key
    // becomes the first available company; then SaveCompany when the company
    // list knows the key, else nothing.
    void SaveCurrentCompany(bool pickFirst);
    // The save with backup rotation (see WriteCompanyFiles).
    void SaveCompany();

    // The consistency check every save runs first; raises on the first failure.
    void Validate();

    // What the last save of SaveCompany did, for tests and benchmarks: whether
    // it ran the whole check or only the check of what changed, and how many
    // records it wrote afresh rather than copying their bytes of the save before.
    struct SaveReport
    {
        bool wholeCheck = true;
        int recordsWritten = 0;
        int recordsCopied = 0;
    };
    const SaveReport& LastSaveReport() const { return lastSaveReport_; }

    // When what is in memory last matched the company file: the end of the
    // last open or save (invalid before either, and after Clear), and
    // whether that was a save. A user told that a save failed is told what
    // would be lost from it.
    QDateTime LastStoredAt() const { return lastStoredAt_; }
    bool LastStoredBySave() const { return lastStoredBySave_; }

    // Only a company read completely from its file, or one built afresh,
    // is ever written. Open clears the mark when it starts and sets it when
    // it succeeds; Clear clears it; whoever builds a new company in the
    // cleared object (InitNewCompany) sets it.
    bool CompanyComplete() const { return complete_; }
    void SetCompanyComplete() { complete_ = true; }

    // A load or save in progress. Status reports let the event loop run, so
    // a save can be asked for in the middle of one: it is deferred and done
    // once when the outermost operation ends (RunDeferredSave). Opening and
    // saving hold one; so does every longer operation built on them.
    class [[nodiscard]] Operation
    {
      public:
        explicit Operation(TTollisSystem& system) : system_(system) { ++system_.operationDepth_; }
        ~Operation() { --system_.operationDepth_; }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

      private:
        TTollisSystem& system_;
    };
    bool OperationRunning() const { return operationDepth_ > 0; }
    bool SavePending() const { return savePending_; }
    // Does the deferred save, once, when nothing runs any more; a company that
    // is not complete drops it.
    void RunDeferredSave();

    // Replaces the company list and directory manager (tests); null puts the
    // program's back.
    void SetPlace(CompanyPlace* place) { place_ = place; }
    // Replaces the file-system steps of a save (tests); null puts the real ones back.
    void SetFileSystem(CompanyFileSystem* fs) { fs_ = fs; }
    // The steps every write of this company's files takes: its saves, and the
    // recovery and conversion of its data file.
    CompanyFileSystem& fileSystem();

  private:
    // The ten lists in the order of the file.
    static constexpr int ListCount = 10;
    using ListsChanges = std::array<ListChanges, ListCount>;
    using KeptLists = std::array<KeptRecords, ListCount>;

    CompanyPlace& place();
    // Open from a stream; checkCRC checks the embedded CRC on the way; read:
    // what a read-ahead read of it, if anything.
    qint32 openStream(TIOStream& stream, bool checkCRC, std::vector<CompanyPiece> read);
    // The sections after the file's header, in pieces read at once; read
    // holds those a read-ahead read already, if any.
    void readSections(TIOStream& stream, bool checkCRC, std::vector<CompanyPiece> read);
    // Validate, or the fatal-error dialog and the end of the program.
    [[nodiscard]] bool validateForSave();
    // The fatal-error dialog and the end of the program; always false.
    bool refuseSave(const std::exception& e);
    QByteArray saveToBytes();
    void saveCompanyNow();
    // Forgets the records of the last save: the next save writes and checks all.
    void forgetKept();
    // Empties every list of the company.
    void freeRecords();
    // Whether every record of the company has its place in the kept file.
    bool keptCoversCompany() const;
    ListsChanges compareWithKept() const;
    bool wholeCheckNeeded(const ListsChanges& changes) const;
    // The check of a save: the whole Validate, or the same checks restricted
    // to what changed and what it touches; false when the save is refused.
    [[nodiscard]] bool checkForSave(const ListsChanges& changes);
    void validateChanges(const ListsChanges& changes);
    // Writes the company into the sink, the records that did not change
    // copied from the kept file.
    void writeSave(FileSink& sink, const ListsChanges& changes, KeptLists& placed);
    // Makes the mapped company file at fileName the one the next save copies
    // from; false (and nothing kept) when it cannot be read beside the mapping.
    bool keepFile(TIOStream mapped, const QString& fileName);
    void releaseKeptFile();

    Company_Rec company_;
    TCustomers customers_;
    TLedger ledger_;
    TTax_Categories taxCategories_;
    TPayment_Terms paymentTerms_;
    TItems items_;
    TInvoices invoices_;
    TReceipts receipts_;
    TQuotes quotes_;
    TCreditNotes creditNotes_;
    TChart chart_;

    QString companyKey_;
    quint8 historySetting_ = 0;
    Date historyStart_ = 0;
    Ledger_Rec* currentLedgerEntry_ = nullptr;
    TReceiptNow receiptNow_;

    bool complete_ = false;
    bool saveRefused_ = false;
    int operationDepth_ = 0;
    bool savePending_ = false;

    // The buffer of Save(fileName), kept for its memory.
    QByteArray spareBuffer_;
    // The company file as last read or saved, where each record's bytes stand
    // in it and what each record held then (see save_reuse.h). It stays
    // mapped (its pages in the system's file cache, not in this process),
    // with a descriptor the next save reads the bytes it copies through;
    // saveBuffer_ is the mapping's bytes. keptChecked_ says the kept records
    // passed the whole check when they were written (a save of this object,
    // or the save that wrote the file an open read them from); while it is
    // false the save checks the whole company.
    KeptLists kept_;
    KeptLists spareKept_;
    bool keptValid_ = false;
    bool keptChecked_ = false;
    TIOStream keptFile_;
    int keptFd_ = -1;
    QByteArray saveBuffer_;
    SaveReport lastSaveReport_;
    QDateTime lastStoredAt_;
    bool lastStoredBySave_ = false;
    CompanyPlace* place_ = nullptr;
    CompanyFileSystem* fs_ = nullptr;
    ProgramCompanyPlace programPlace_;
    DiskFileSystem realFileSystem_;
    std::unique_ptr<CompanyReadAhead> readAhead_;
    bool lastOpenReadAhead_ = false;
};

// The open company. The runtime object installs it
// (ServiceInstall<TTollisSystem>); tests install their own.
TTollisSystem& TollisSystem();

} // namespace qm
