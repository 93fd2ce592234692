/*
 * Builds the list of companies by scanning the folders of the data root and decoding the
 * fixed-size block inside each data file. Refresh replaces the list from disk, while AddCompany
 * and DeleteCompany change it one company at a time; these run under a list lock shared with other
 * workstations, and a separate lock for each company tells whether it is open elsewhere. Deletion
 * goes in stages: the folder is renamed aside, its backups are moved out and then the rest is
 * removed, so an interrupted deletion can be finished later from the folder alone.
 */
#include "settings/company_list.h"

#include "platform/service.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/environment.h"
#include "core/exception.h"
#include "settings/file_locks.h"
#include "core/text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace qm {

namespace {

// Byte layout of the block. Each text takes a length byte and 60 bytes, so the name starts at 61
// and the version at 61 + 61 = 122; five four-byte integers follow, the last filling bytes 138 to
// 141. The offsets are the file format, so moving one makes existing files read wrongly.
constexpr int GuidOffset = 0;
constexpr int NameOffset = 61;
constexpr int VersionOffset = 122;
constexpr int Reserved1Offset = 126;
constexpr int Reserved2Offset = 130;
constexpr int DateOffset = 134;
constexpr int TimeOffset = 138;
constexpr int ShortStringMax = 60;

// Files at or below this size cannot hold the block after the file header.
constexpr qint64 MinHeaderFileSize = 146;

// The block must hold the whole field; callers pad or check its size first.
QString readShortString(const QByteArray& block, int offset)
{
    // The cast to uchar keeps a length byte above 127 from becoming negative where char is signed,
    // and the cap keeps a damaged one, say 200, from running into the next field.
    const int length = qMin(int(uchar(block[offset])), ShortStringMax);
    return FromWin1252(QByteArrayView(block.constData() + offset + 1, length));
}

// The limit applies to the encoded bytes: a name of 70 bytes is stored as its first 60 with a
// length byte of 60. Bytes after the text are not cleared, so a block that is reused must be
// zeroed first, as EncodeHeader does.
void writeShortString(QByteArray& block, int offset, const QString& text)
{
    const QByteArray bytes = ToWin1252(text).left(ShortStringMax);
    block[offset] = char(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.begin() + offset + 1);
}

// The block holds integers in little-endian order whatever the machine's own order is.
qint32 readInt(const QByteArray& block, int offset)
{
    return qFromLittleEndian<qint32>(block.constData() + offset);
}

void writeInt(QByteArray& block, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, block.data() + offset);
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as the block holds it.
bool isGuidText(const QString& guid)
{
    // Two braces, four dashes and 32 digits make 38 characters; only the length and the
    // punctuation are tested. A zeroed block reads as an empty text and fails here, which is how a
    // file without a block is told apart.
    return guid.size() == 38 && guid[0] == u'{' && guid[9] == u'-' && guid[14] == u'-' && guid[19] == u'-'
        && guid[24] == u'-' && guid[37] == u'}';
}

// Takes the list lock for one operation unless it is held already.
class ListLock
{
public:
    // took_ is set before the body takes the lock, so it records whether this guard or an outer
    // one owns it. When AddCompany calls NextFreeFolder, the inner guard finds the lock held and
    // leaves the release to the outer one. If taking the lock throws, the destructor does not run
    // and nothing is released.
    explicit ListLock(TCompanyListManager& manager) : manager_(manager), took_(!manager.Locked())
    {
        manager_.SetLocked(true);
    }
    ~ListLock()
    {
        if (took_) {
            try {
                manager_.SetLocked(false);
            } catch (const Exception&) {
                // The system frees the byte when the process ends; nothing
                // better can be done while another error unwinds.
            }
        }
    }
    // A copy's destructor would release the lock while the original still relies on it.
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    TCompanyListManager& manager_;
    bool took_;
};

} // namespace

TCompanyListItem::TCompanyListItem(int id) : Header(CompanyHeaderSize, '\0'), id_(id) {}

// Negative values count as 0, and a day number that gives no valid date is replaced by 1 January
// 1600, so the result has a usable date even for a company never opened.
QDateTime TCompanyListItem::LastAccess() const
{
    const QDate day = DateToQDate(qMax(LastAccessDate, 0)).isValid() ? DateToQDate(qMax(LastAccessDate, 0))
                                                                      : QDate(1600, 1, 1);
    return QDateTime(day, QTime(0, 0)).addSecs(qMax(LastAccessTime, 0));
}

// The time is kept as whole seconds since midnight: 13:45:10 becomes 49510. An invalid time is
// stored as -1 in both fields; EncodeHeader writes that as it is, while DecodeHeader and
// LastAccess raise it to 0.
void TCompanyListItem::SetLastAccess(const QDateTime& when)
{
    if (!when.isValid()) {
        LastAccessDate = -1;
        LastAccessTime = -1;
        return;
    }
    LastAccessDate = QDateToDate(when.date());
    LastAccessTime = when.time().msecsSinceStartOfDay() / 1000;
}

QString TCompanyListItem::GetDataFileName() const
{
    // Folder must end in a slash, because the two parts are joined without one.
    return Folder + GetDirManager().GetDataFileBaseName();
}

// Trailing slashes go first, or the last part would be empty: "/data/0007/" gives "0007". When no
// slash is left, lastIndexOf returns -1 and the whole text is the name.
QString TCompanyListItem::GetFolderName() const
{
    QString folder = Folder;
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder.mid(folder.lastIndexOf(u'/') + 1);
}

// The number comes from the end of the folder's name, so workstations whose lists differ still
// agree on the lock: "0012" and "Company0012" both give the number 12. A name without final
// digits, or with a number outside the lock range, falls back to the item's id, which depends on
// this run's list.
int TCompanyListItem::LockReference() const
{
    const QString folder = GetFolderName();
    qsizetype start = folder.size();
    while (start > 0 && folder.at(start - 1).isDigit())
        --start;
    bool ok = false;
    const int number = folder.mid(start).toInt(&ok);
    if (ok && number >= 0 && number < MaxLockReference)
        return number;
    return id_ % MaxLockReference;
}

// Finds out by taking the company's lock and giving it straight back. The answer holds only for
// that moment, so whoever then opens the company must still take the lock. Without a lock service
// no company counts as open elsewhere.
bool TCompanyListItem::IsOpenElsewhere() const
{
    if (!hasService<FileLocks>())
        return false;
    // Locks are not re-entrant: a probe of the lock this run holds would fail.
    const int reference = LockReference();
    if (GetFileLocks().file().holds(LockOffset(LockTypeCompanyFile, reference)))
        return false;
    if (!TryToLock(LockTypeCompanyFile, reference))
        return true;
    ReleaseLock(LockTypeCompanyFile, reference);
    return false;
}

bool TCompanyListItem::IsAvailable() const
{
    return Exists && !IsOpenElsewhere();
}

// Fills the fields from Header. A name or GUID passed in takes the place of the one in the block,
// and empty arguments mean the block's own text. Negative dates and times become 0.
void TCompanyListItem::DecodeHeader(const QString& name, const QString& guid)
{
    if (Header.size() != CompanyHeaderSize)
        Header.resize(CompanyHeaderSize, '\0');
    GUID = guid.isEmpty() ? readShortString(Header, GuidOffset) : guid;
    CompanyName = name.isEmpty() ? readShortString(Header, NameOffset) : name;
    DataVersion = readInt(Header, VersionOffset);
    Reserved1 = readInt(Header, Reserved1Offset);
    Reserved2 = readInt(Header, Reserved2Offset);
    LastAccessDate = qMax(readInt(Header, DateOffset), 0);
    LastAccessTime = qMax(readInt(Header, TimeOffset), 0);
}

// Rebuilds the block from the fields, which therefore win over whatever Header held. Filling it
// with zeros first also sets its size and removes the tail of a longer earlier name. Texts over 60
// bytes are cut in the block but stay whole in the fields.
void TCompanyListItem::EncodeHeader()
{
    Header.fill('\0', CompanyHeaderSize);
    writeShortString(Header, GuidOffset, GUID);
    writeShortString(Header, NameOffset, CompanyName);
    writeInt(Header, VersionOffset, DataVersion);
    writeInt(Header, Reserved1Offset, Reserved1);
    writeInt(Header, Reserved2Offset, Reserved2);
    writeInt(Header, DateOffset, LastAccessDate);
    writeInt(Header, TimeOffset, LastAccessTime);
}

// Reads at the stream's current position, so the caller seeks to the block first. After a short
// read the item is left unchanged.
bool TCompanyListItem::LoadHeaderFromStream(QIODevice* stream)
{
    if (!stream)
        return false;
    const QByteArray bytes = stream->read(CompanyHeaderSize);
    if (bytes.size() != CompanyHeaderSize)
        return false;
    Header = bytes;
    DecodeHeader({}, {});
    return true;
}

bool TCompanyListItem::WriteHeaderToStream(QIODevice* stream)
{
    // Done before the stream is tested, so Header matches the fields even when the write fails or
    // there is no stream.
    EncodeHeader();
    return stream && stream->write(Header) == CompanyHeaderSize;
}

TCompanyListManager::TCompanyListManager() = default;
TCompanyListManager::~TCompanyListManager() = default;

QString TCompanyListManager::userName() const
{
    return hasService<TApplicationInfo>() ? GetApplicationInfo().UserName : GetWindowsUserName();
}

// Ids restart at 1 on reaching MaxLockReference, so they stay usable as lock references but can
// repeat after that. Items are held by pointer, so a reference to one survives later additions; it
// ends when the item is deleted or the list is refreshed.
TCompanyListItem& TCompanyListManager::addItem()
{
    list_.push_back(std::make_unique<TCompanyListItem>(nextId_++));
    if (nextId_ >= MaxLockReference)
        nextId_ = 1;
    return *list_.back();
}

// The lock is not counted: one call with false releases it however often true was set, which is
// why nested operations go through ListLock. locked_ changes last, so an exception from the lock
// call leaves it telling the real state.
void TCompanyListManager::SetLocked(bool value)
{
    if (value == locked_)
        return;
    if (value)
        ObtainLock(LockTypeCompanyList, 0);
    else
        ReleaseLock(LockTypeCompanyList, 0);
    locked_ = value;
}

bool TCompanyListManager::ReadHeaderFromFile(const QString& fileName, QByteArray& header)
{
    // A full block of zeros is prepared first, and what is read replaces only its beginning. The
    // header thus keeps its full size after a short read, and the field readers stay inside it.
    // The version of -1 stands when the file cannot be opened.
    header = QByteArray(CompanyHeaderSize, '\0');
    writeInt(header, VersionOffset, -1);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const bool sibling = GetDirManager().ProductKind() == 2;
    if (sibling) {
        if (!file.seek(SiblingHeaderOffset))
            return false;
        const QByteArray bytes = file.read(CompanyHeaderSize);
        header.replace(0, bytes.size(), bytes);
        return true;
    }
    bool valid = false;
    if (file.size() > MinHeaderFileSize && file.seek(CompanyHeaderOffset)) {
        const QByteArray bytes = file.read(CompanyHeaderSize);
        header.replace(0, bytes.size(), bytes);
        valid = isGuidText(readShortString(header, GuidOffset));
    }
    if (!valid) {
        // Files of old versions carry no block: they are listed under a fresh
        // GUID until the start-up upgrade writes one.
        writeShortString(header, GuidOffset, NewGUID());
        writeShortString(header, NameOffset, QString());
        // Clears the five integers at 122, 126, 130, 134 and 138. Version 0 then marks the file as
        // one without a block, which GuessDataFile turns down.
        for (int offset = VersionOffset; offset <= TimeOffset; offset += 4)
            writeInt(header, offset, 0);
    }
    return true;
}

// False means that the data root itself is missing or unreadable, which lets Refresh tell a lost
// drive from a root without companies. One unreadable data file only costs its own entry. Entries
// are appended, so the caller passes an empty list.
bool TCompanyListManager::ScanCompanyFolders(QList<CompanyScanEntry>& entries)
{
    TDirManager& dirs = GetDirManager();
    const QDir root(dirs.DataRoot());
    if (!root.exists() || !QFileInfo(dirs.DataRoot()).isReadable())
        return false;
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& folder : folders) {
        // A folder set aside by an unfinished deletion may still hold its data file and would
        // bring the deleted company back into the list.
        if (IsDeletingFolderName(folder))
            continue;
        const QString candidate = dirs.DataRoot() + folder + u'/' + dirs.GetDataFileBaseName();
        if (!QFileInfo(candidate).isFile())
            continue;
        QByteArray header;
        if (!ReadHeaderFromFile(candidate, header)) {
            DebugMsg(QStringLiteral("Skipping %1: the file cannot be read").arg(candidate));
            continue;
        }
        entries.append({readShortString(header, NameOffset), candidate, header});
    }
    // By company name and then by path, without regard to case: the list's
    // separator sorts before letters and digits, so a name sorts before the
    // longer names it begins.
    std::stable_sort(entries.begin(), entries.end(), [](const CompanyScanEntry& a, const CompanyScanEntry& b) {
        const int byName = a.companyName.compare(b.companyName, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        return a.dataFileName.compare(b.dataFileName, Qt::CaseInsensitive) < 0;
    });
    return true;
}

// Looks on disk and not in list_, so it also works for a company the list does not hold. The first
// file with the GUID decides: when it is refused, no later file with the same GUID is tried.
QString TCompanyListManager::GuessDataFile(const QString& guid)
{
    if (guid.isEmpty())
        return {};
    QList<CompanyScanEntry> entries;
    if (!ScanCompanyFolders(entries))
        return {};
    for (const CompanyScanEntry& entry : entries) {
        if (readShortString(entry.header, GuidOffset) != guid)
            continue;
        if (readInt(entry.header, VersionOffset) == 0)
            return {};
        // A company open on another workstation is saved over from there at
        // any moment; it is not read without its lock. Without a number in
        // its folder's name, only the list knows which lock is the company's.
        TCompanyListItem item;
        // This temporary item serves only to derive the folder name and the lock number from the
        // path.
        item.Folder = QFileInfo(entry.dataFileName).path() + u'/';
        const QString folder = item.GetFolderName();
        if (folder.isEmpty() || !folder.back().isDigit() || item.IsOpenElsewhere())
            return {};
        return entry.dataFileName;
    }
    return {};
}

// Pointers obtained earlier from FindByGUID, FindByName or ListNames are invalid after a
// successful refresh. The OpenedBy marks are lost too, and so is a company that was added but has
// no data file yet. When the scan fails, the old list stays and the change callback is not called.
void TCompanyListManager::Refresh()
{
    ListLock lock(*this);
    QList<CompanyScanEntry> entries;
    if (!ScanCompanyFolders(entries)) {
        DebugMsg(QStringLiteral("The data root %1 cannot be read; the company list is kept").arg(GetDirManager().DataRoot()));
        return;
    }
    list_.clear();
    for (const CompanyScanEntry& entry : entries) {
        TCompanyListItem& item = addItem();
        item.Header = entry.header;
        item.DecodeHeader(readShortString(entry.header, NameOffset), readShortString(entry.header, GuidOffset));
        item.Folder = QFileInfo(entry.dataFileName).path() + u'/';
        item.Exists = true;
    }
    // The current company may have vanished from disk; its GUID must not outlive its item.
    if (!FindByGUID(currentGuid_))
        currentGuid_.clear();
    // Called with the list lock still held, once the list and the current GUID agree again.
    if (onChange_)
        onChange_(*this);
}

// Adds the company to the list and may make its folder, but writes no data file. The result is the
// GUID in use, or empty when the one passed in is already listed.
QString TCompanyListManager::AddCompany(const QString& name, const QString& guid, const QString& folder)
{
    ListLock lock(*this);
    if (!guid.isEmpty() && FindByGUID(guid))
        return {};
    // The GUID and the folder are settled before the item is added, so an exception from either
    // leaves no half-filled item in the list.
    const QString newGuid = guid.isEmpty() ? NewGUID() : guid;
    const QString newFolder = folder.isEmpty() ? NextFreeFolder() : folder;
    TCompanyListItem& item = addItem();
    item.GUID = newGuid;
    item.Folder = newFolder;
    item.CompanyName = name;
    item.Exists = true;
    return item.GUID;
}

namespace {

// A folder name for a company's kept backups: its name without the
// characters a file name cannot hold on any of the workstations' systems.
QString keptBackupsLabel(const QString& companyName, const QString& folderName)
{
    // "A/B: Co" becomes "A_B_ Co". Leading dots are dropped because they would hide the folder on
    // Unix systems, and the second trim removes a space left at either end by that or by the cut
    // at 60 characters. If nothing remains, the folder's own name or number serves.
    QString label;
    for (const QChar c : companyName) {
        const bool bad = c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c);
        label += bad ? u'_' : c;
    }
    label = label.trimmed();
    while (label.startsWith(u'.'))
        label.remove(0, 1);
    label = label.left(60).trimmed();
    return label.isEmpty() ? folderName : label;
}

// The name itself when it is free in the folder, else the name with 1, 2,
// 3... before its extension.
QString freeNameIn(const QString& folder, const QString& name)
{
    if (!QFileInfo::exists(folder + name))
        return folder + name;
    // "May.zip" is tried as "May1.zip", then "May2.zip". Testing for a dot after the first
    // character keeps a name such as ".hidden" whole, so it becomes ".hidden1" and not "1.hidden".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int counter = 1;; ++counter) {
        const QString candidate = folder + stem + QString::number(counter) + ext;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// A static inside the function is made at first use, so the hook can be set at any point of
// start-up.
std::function<void(const char*)>& deletionStepHook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

// Called just before the step it names, so a hook that throws stops the deletion with that step
// not yet done.
void deletionStep(const char* step)
{
    if (deletionStepHook())
        deletionStepHook()(step);
}

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The company name in the block of a data file: at the own product's offset
// when a GUID is there, else at the sibling product's.
QString companyNameInFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const qint64 offset : {qint64(CompanyHeaderOffset), qint64(SiblingHeaderOffset)}) {
        if (!file.seek(offset))
            continue;
        const QByteArray block = file.read(CompanyHeaderSize);
        // The size is tested first, because reading the texts of a block cut short by the end of
        // the file would run past its end.
        if (block.size() == CompanyHeaderSize && isGuidText(readShortString(block, GuidOffset)))
            return readShortString(block, NameOffset);
    }
    return {};
}

// Serves a deletion finished later, when only the folder is left to tell whose it was. Files are
// tried in name order until one yields a name, and the backup copy counts as well as the data
// files.
QString companyNameInFolder(const QString& folder)
{
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : files) {
        const QString upper = name.toUpper();
        if (upper.endsWith(QStringLiteral(".DB")) || upper == QStringLiteral("QMARK.BAK")) {
            const QString found = companyNameInFile(folder + u'/' + name);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// The digits at the end of a folder's name: its number.
QString folderNumber(const QString& name)
{
    // "Company0012" gives "0012"; unlike in LockReference the leading zeros stay, since this is
    // used as a label.
    qsizetype start = name.size();
    while (start > 0 && name.at(start - 1).isDigit())
        --start;
    return name.mid(start);
}

QString keptBackupsFolder(const QString& backupsRoot, const QString& companyName, const QString& fallbackLabel)
{
    const QString root = backupsRoot.endsWith(u'/') ? backupsRoot : backupsRoot + u'/';
    return root + keptBackupsLabel(companyName, fallbackLabel) + u'/';
}

// A symbolic link does not count, so files it points to outside the company's folder are left
// alone. The filter is the same as in keepCompanyBackups, so the check and the move agree on what
// is there.
bool hasBackups(const QString& companyFolder)
{
    const QFileInfo info(companyFolder + QStringLiteral("/Backups"));
    return info.isDir() && !info.isSymLink() &&
           !QDir(info.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Moves everything in the folder's Backups folder to backupsRoot; the
// folder it went to, or empty when there was nothing.
QString keepCompanyBackups(const QString& companyFolder, const QString& backupsRoot, const QString& companyName,
                           const QString& fallbackLabel)
{
    // Entries are moved one at a time, and a failure leaves the rest where they are. Calling this
    // again on the same folder carries on with what remains.
    const QDir source(companyFolder + QStringLiteral("/Backups"));
    const QFileInfo sourceInfo(source.path());
    if (!sourceInfo.isDir() || sourceInfo.isSymLink())
        return {};
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.isEmpty())
        return {};
    const QString target = keptBackupsFolder(backupsRoot, companyName, fallbackLabel);
    ForceDirectoryOrRaise(target);
    for (const QFileInfo& entry : entries) {
        deletionStep("backups");
        // rename would silently replace a file of the same name kept from an earlier deletion, so
        // a free name is chosen first.
        const QString to = freeNameIn(target, entry.fileName());
        if (::rename(QFile::encodeName(entry.absoluteFilePath()).constData(), QFile::encodeName(to).constData()) != 0)
            throw Exception(QStringLiteral("Cannot move %1 to %2: %3")
                                .arg(entry.absoluteFilePath(), to, systemReason(errno)));
    }
    return target;
}

} // namespace

bool IsDeletingFolderName(const QString& name)
{
    return name.startsWith(QLatin1String(DeletingFolderPrefix));
}

void SetCompanyDeletionStepHook(std::function<void(const char* step)> hook)
{
    deletionStepHook() = std::move(hook);
}

// Second half of a deletion, for a folder already renamed aside. It can be repeated after a
// failure, since it works from what the folder still holds. Returns the folder the backups went
// to, or empty when this call moved none.
QString FinishCompanyDeletion(const QString& asideFolder, const QString& backupsRoot, const QString& companyName)
{
    // Removes a trailing slash, with which fileName() would return an empty name.
    const QString folder = QDir::cleanPath(asideFolder);
    const QString name = companyName.isEmpty() ? companyNameInFolder(folder) : companyName;
    // The archives go before the data file, so while any is left the folder
    // still says whose they are.
    const QString kept = keepCompanyBackups(folder, backupsRoot, name, folderNumber(QFileInfo(folder).fileName()));
    deletionStep("folder");
    try {
        DeleteFolderTree(folder);
    } catch (const Exception& e) {
        if (kept.isEmpty())
            throw;
        throw Exception(e.message() + QStringLiteral(" (the backups have been kept in %1)").arg(kept));
    }
    return kept;
}

// Returns where the backups were kept, or empty when there were none, the GUID is not listed or
// the folder was already gone. For a valid company folder, a failure up to and including the
// rename leaves the company listed and in place; after the rename it is off the list even if
// clearing its folder fails.
QString TCompanyListManager::DeleteCompany(const QString& guidIn)
{
    // Callers often pass the listed item's own GUID, which goes with it.
    const QString guid = guidIn;
    ListLock lock(*this);
    const auto it = std::find_if(list_.begin(), list_.end(), [&](const auto& item) { return item->GUID == guid; });
    if (it == list_.end())
        return {};
    const QString folder = QDir::cleanPath((*it)->Folder);
    const QString companyName = (*it)->CompanyName;

    // Only a real folder directly below the data root, and none of the data
    // root's shared folders, whatever the list says.
    const QFileInfo info(folder);
    const QString name = info.fileName();
    // Canonical paths make the two comparable when one of them runs through a link. A missing
    // folder gives an empty path, so emptiness is tested below; otherwise two missing folders
    // would count as equal.
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    const QString root = QFileInfo(GetDirManager().DataRoot()).canonicalFilePath();
    static constexpr const char* shared[] = {"Backups", "Reports", "Letters", "Templates"};
    bool allowed = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !parent.isEmpty()
                && parent == root && !name.startsWith(u'.');
    for (const char* s : shared)
        allowed = allowed && name.compare(QLatin1String(s), Qt::CaseInsensitive) != 0;
    struct stat st{};
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test below and is not
    // taken for a company folder.
    const bool present = allowed && ::lstat(QFile::encodeName(folder).constData(), &st) == 0;

    // Uses the iterator found above, so it may run only once and nothing may change the list
    // before it. The folder and the name were copied earlier because the item is gone afterwards.
    auto forget = [&] {
        list_.erase(it);
        if (guid == currentGuid_)
            currentGuid_.clear();
    };
    if (allowed && !present) {
        forget();
        return {}; // already gone
    }
    if (!allowed || !S_ISDIR(st.st_mode)) {
        forget();
        throw Exception(QStringLiteral("Cannot delete the directory %1: it is not a company folder of the data "
                                       "root")
                            .arg(folder));
    }

    // The folder its backups go to is made first: when it cannot be, the
    // company stays as it is.
    if (hasBackups(folder)) {
        try {
            ForceDirectoryOrRaise(keptBackupsFolder(GetDirManager().GetBackupsFolder(), companyName, name));
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("The backups of %1 cannot be kept (%2), so the company has not been "
                                           "deleted.")
                                .arg(companyName, e.message()));
        }
    }

    // One rename takes the whole company out of reach; everything after it
    // only finishes a deletion that has already happened.
    deletionStep("aside");
    // The new name lies in the same parent folder, so no files are copied. For "0012" it is the
    // prefix and "0012", then the prefix and "1-0012", "2-0012" and so on. Links are tested
    // separately because exists() is false for a broken one.
    QString aside = root + u'/' + QLatin1String(DeletingFolderPrefix) + name;
    for (int counter = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++counter)
        aside = root + u'/' + QLatin1String(DeletingFolderPrefix) + QString::number(counter) + u'-' + name;
    if (::rename(QFile::encodeName(folder).constData(), QFile::encodeName(aside).constData()) != 0)
        throw Exception(QStringLiteral("The company \"%1\" has not been deleted: its folder %2 cannot be renamed: %3")
                            .arg(companyName, folder, systemReason(errno)));
    forget();
    try {
        // The data root's Backups folder is made only for backups to keep.
        return FinishCompanyDeletion(aside, GetDirManager().DataRoot() + QStringLiteral("Backups/"), companyName);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("The company \"%1\" has been deleted, but its folder could not be cleared "
                                       "away: %2\r\rWhat is left of it, with any backups not yet moved, is in %3; "
                                       "the deletion is finished when the program next starts.")
                            .arg(companyName, e.message(), aside));
    }
}

// Marks the first item with the GUID as opened by this user and clears the mark on every other
// item. An unknown GUID leaves no company current. For product kind 2 the directory manager is not
// told the folder.
void TCompanyListManager::SetCurrent(const QString& guid)
{
    ListLock lock(*this);
    const QString user = userName();
    currentGuid_.clear();
    for (const auto& item : list_) {
        if (item->GUID == guid && currentGuid_.isEmpty()) {
            item->OpenedBy = user;
            currentGuid_ = guid;
            if (GetDirManager().ProductKind() != 2)
                GetDirManager().SetCurrentFolder(item->GetFolderName());
        } else {
            item->OpenedBy.clear();
        }
    }
}

// Checked against the list at each call, so a GUID whose item is gone reads as empty.
QString TCompanyListManager::CurrentGUID() const
{
    return FindByGUID(currentGuid_) ? currentGuid_ : QString();
}

// Takes the first available company in list order, which is by name after a refresh. Its lock is
// only probed, not kept. A company that is already current stays so, even though another GUID is
// returned.
QString TCompanyListManager::OpenFirstAvailable()
{
    for (const auto& item : list_) {
        if (item->IsAvailable()) {
            item->OpenedBy = userName();
            if (currentGuid_.isEmpty())
                currentGuid_ = item->GUID;
            return item->GUID;
        }
    }
    return {};
}

// The comparison is exact, and NewGUID supplies upper case. An empty GUID matches nothing, not
// even an item that has none. The item still belongs to the list.
TCompanyListItem* TCompanyListManager::FindByGUID(const QString& guid) const
{
    if (guid.isEmpty())
        return nullptr;
    for (const auto& item : list_)
        if (item->GUID == guid)
            return item.get();
    return nullptr;
}

// Needs the exact name, while NameExists ignores case and surrounding spaces; the first of several
// equal names is returned.
TCompanyListItem* TCompanyListManager::FindByName(const QString& name) const
{
    for (const auto& item : list_)
        if (item->CompanyName == name)
            return item.get();
    return nullptr;
}

bool TCompanyListManager::IsAvailable(const QString& guid) const
{
    const TCompanyListItem* item = FindByGUID(guid);
    return item && item->IsAvailable();
}

// " ACME " counts as taken when "Acme" is listed. With excludeOwn the current company is passed
// over, so it can keep its name or change only the case.
bool TCompanyListManager::NameExists(const QString& name, bool excludeOwn) const
{
    const QString wanted = name.trimmed().toLower();
    for (const auto& item : list_) {
        if (excludeOwn && !currentGuid_.isEmpty() && item->GUID == currentGuid_)
            continue;
        if (item->CompanyName.trimmed().toLower() == wanted)
            return true;
    }
    return false;
}

QList<QPair<QString, TCompanyListItem*>> TCompanyListManager::ListNames() const
{
    QList<QPair<QString, TCompanyListItem*>> names;
    for (const auto& item : list_)
        if (item->Exists)
            names.append({item->CompanyName, item.get()});
    return names;
}

QString TCompanyListManager::GetDataFileName(const QString& guid) const
{
    const TCompanyListItem* item = FindByGUID(guid);
    return item ? item->GetDataFileName() : QString();
}

// Braces and upper case give the 38-character form that isGuidText accepts. A clash with a listed
// company raises an error; companies on disk but not in the list are not compared.
QString TCompanyListManager::NewGUID() const
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return {};
    const QString guid = uuid.toString(QUuid::WithBraces).toUpper();
    if (FindByGUID(guid))
        throw EAssertionFailed(QStringLiteral("Duplicate GUID"));
    return guid;
}

// mkdir both tests and claims a number in one step, so two workstations cannot be given the same
// new folder. The own product gets "0001/", "0002/" and so on, product kind 2 "Company0001/". The
// result keeps its final slash, as Folder needs, and is empty when all 10000 numbers are taken.
QString TCompanyListManager::NextFreeFolder()
{
    ListLock lock(*this);
    TDirManager& dirs = GetDirManager();
    const bool own = dirs.ProductKind() != 2;
    for (int n = 1; n <= 10000; ++n) {
        const QString candidate =
            dirs.DataRoot() + (own ? QString::asprintf("%.4d", n) : QString::asprintf("Company%.4d", n)) + u'/';
        if (::mkdir(QFile::encodeName(candidate).constData(), 0777) == 0)
            return candidate;
        // Only a folder that is there already is passed over: a disk that is
        // full or failing would fail every folder after it the same way, and
        // one failure must not put the company in a folder further on.
        const int error = errno;
        if (error != EEXIST)
            throw Exception(QStringLiteral("The folder %1 for the new company cannot be made: %2")
                                .arg(QDir::toNativeSeparators(candidate), systemReason(error)));
        // The first folder of the own product may be there already, left by
        // the installer; it is taken only while it is empty and no listed
        // company (one added but not yet saved) has it.
        const bool claimed = std::any_of(list_.begin(), list_.end(), [&](const auto& item) {
            // Cleaning both paths makes "/data/0001" and "/data/0001/" compare as the same folder.
            return QDir::cleanPath(item->Folder) == QDir::cleanPath(candidate);
        });
        if (own && n == 1 && !claimed && QFileInfo(candidate).isDir() && !QFileInfo(candidate).isSymLink()
            && QDir(candidate).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            return candidate;
    }
    return {};
}

TCompanyListManager& GetCompanyListManager()
{
    return service<TCompanyListManager>();
}

// Reads only at the sibling product's offset and does not check for a GUID. A file that ends
// inside the block still gives true, with the missing bytes as zeros; on false the buffer is
// unchanged.
bool ReadCompanyHeader(QByteArray& buffer, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(SiblingHeaderOffset))
        return false;
    buffer = file.read(CompanyHeaderSize);
    buffer.resize(CompanyHeaderSize, '\0');
    return true;
}

} // namespace qm
