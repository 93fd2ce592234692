#pragma once

#include "core/day_dates.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace qm {

// The company block of a data file: 512 bytes, little-endian.
//   0  string[60] GUID (length byte, Windows-1252 characters)
//  61  string[60] CompanyName
// 122  int32 DataVersion, 126 int32 Reserved1, 130 int32 Reserved2
// 134  int32 LastAccessDate (day number, -1 none), 138 int32 LastAccessTime
//      (seconds since midnight, -1 none), then zeros.
inline constexpr int CompanyHeaderSize = 512;
// Where the block starts in a data file of the own product (after CRC,
// version and the constant 269) and of the sibling product.
inline constexpr int CompanyHeaderOffset = 12;
inline constexpr int SiblingHeaderOffset = 4;

// One company: a folder under the data root holding a data file.
class TCompanyListItem
{
public:
    explicit TCompanyListItem(int id = 0);

    bool Exists = false;
    qint32 Reserved2 = 0;
    QString OpenedBy; // who made it current in this process; never stored
    QString Folder;   // full path ending in "/"
    qint32 DataVersion = 0;
    QByteArray Header; // the raw 512 bytes
    QString GUID;
    Date LastAccessDate = -1;
    qint32 LastAccessTime = -1;
    QString CompanyName;
    qint32 Reserved1 = 0;

    // Unique per company within this process: the reference of its lock.
    int ID() const { return id_; }

    QDateTime LastAccess() const;
    void SetLastAccess(const QDateTime& when);

    QString GetDataFileName() const;
    QString GetFolderName() const;
    // The reference of the company's lock: its folder number (1 for "0001"),
    // the same on every workstation.
    int LockReference() const;
    // Another workstation (or another run here) has the company open. The
    // company this run holds open is not "elsewhere".
    bool IsOpenElsewhere() const;
    // A listed company no one else has open.
    bool IsAvailable() const;

    // Empty arguments take the header's own GUID and name.
    void DecodeHeader(const QString& name, const QString& guid);
    void EncodeHeader();
    bool LoadHeaderFromStream(QIODevice* stream);
    bool WriteHeaderToStream(QIODevice* stream);

private:
    int id_;
};

// One data file found by a scan.
struct CompanyScanEntry
{
    QString companyName;
    QString dataFileName;
    QByteArray header;
};

// The companies under the data root. The runtime owns one
// (service<TCompanyListManager>).
class TCompanyListManager
{
public:
    TCompanyListManager();
    ~TCompanyListManager();
    TCompanyListManager(const TCompanyListManager&) = delete;
    TCompanyListManager& operator=(const TCompanyListManager&) = delete;

    const std::vector<std::unique_ptr<TCompanyListItem>>& List() const { return list_; }
    bool Locked() const { return locked_; }

    // Rebuilds the list from the company folders. A data file that cannot be
    // read is left out with a trace; when the data root cannot be read at all
    // the list stays as it was.
    void Refresh();
    // The data files under the data root, sorted by company name and then
    // path, without regard to case. False when the data root cannot be read.
    bool ScanCompanyFolders(QList<CompanyScanEntry>& entries);
    // False when the file cannot be read.
    bool ReadHeaderFromFile(const QString& fileName, QByteArray& header);

    // The new company's GUID; empty when the GUID is listed already.
    QString AddCompany(const QString& name, const QString& guid, const QString& folder);
    // Removes the company and deletes its folder. Only a real folder directly
    // under the data root is deleted, never a link, a shared folder of the
    // data root or anything else the list might name.
    //
    // The archives in the company's own Backups folder are kept: they move
    // first to a folder named after the company in the data root's Backups
    // folder, which is returned (empty when there was nothing to keep). When
    // they cannot be moved, nothing is deleted.
    QString DeleteCompany(const QString& guid);
    void SetCurrent(const QString& guid);
    QString CurrentGUID() const;
    QString OpenFirstAvailable();

    TCompanyListItem* FindByGUID(const QString& guid) const;
    // The data file the folders hold now for the company with that GUID,
    // looked for without the list or its lock: a guess at the file the next
    // load reads. Empty when there is none, when the file is of a version the
    // rescan converts first, or when the company is open on another
    // workstation.
    QString GuessDataFile(const QString& guid);
    TCompanyListItem* FindByName(const QString& name) const;
    bool IsAvailable(const QString& guid) const;
    bool NameExists(const QString& name, bool excludeOwn) const;
    QList<QPair<QString, TCompanyListItem*>> ListNames() const;
    QString GetDataFileName(const QString& guid) const;

    void SetOnChange(std::function<void(TCompanyListManager&)> handler) { onChange_ = std::move(handler); }
    // Takes or releases the company-list lock; nested takes are one.
    void SetLocked(bool value);

    QString NewGUID() const;
    // Claims the folder for a new company: created here, under the list lock,
    // so that two workstations never get the same one; empty when none is free.
    // A folder that cannot be made for another reason than being there
    // raises the program's exception with the system's reason.
    QString NextFreeFolder();

private:
    TCompanyListItem& addItem();
    QString userName() const;

    std::vector<std::unique_ptr<TCompanyListItem>> list_;
    bool locked_ = false;
    int nextId_ = 1;
    QString currentGuid_;
    std::function<void(TCompanyListManager&)> onChange_;
};

TCompanyListManager& GetCompanyListManager();

// A company folder being deleted is first renamed to this prefix followed by
// its own name (and a counter when that is taken). The company scan passes
// over it, so a deletion that stops part-way never brings back half a
// company; the folder number stays at the end of the name, and with it the
// reference of the company's lock.
inline constexpr const char* DeletingFolderPrefix = ".deleting-";
bool IsDeletingFolderName(const QString& name);

// Ends the deletion of a company folder that was put aside: the archives of
// its Backups folder move to a folder named after the company in
// backupsRoot, then the folder goes. An empty companyName is read from the
// folder's data file, or the folder number stands for it. Gives the folder
// the backups went to (empty when there were none); raises when a step
// fails, with the folder left for the next start to finish.
QString FinishCompanyDeletion(const QString& asideFolder, const QString& backupsRoot, const QString& companyName);

// For tests: called before each step of a deletion ("aside", "backups",
// "folder"); a throw from it stands for the program stopping there.
void SetCompanyDeletionStepHook(std::function<void(const char* step)> hook);

// Reads the 512 bytes at offset 4 of a data file; false when it is missing
// or cannot be read.
bool ReadCompanyHeader(QByteArray& buffer, const QString& fileName);

} // namespace qm
