#include "store/company_open.h"

#include "platform/clock.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/company_list.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/environment.h"
#include "settings/file_locks.h"
#include "settings/ini_file_settings.h"
#include "store/company_file.h"
#include "store/country_defaults.h"
#include "store/data_upgrade.h"
#include "store/tollis_system.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPair>

#include <algorithm>
#include <exception>

namespace qm {

namespace {

QString loadFailedText()
{
    return QStringLiteral("Error loading Quillmark database.");
}

// The reference of the company lock this process holds; -1 for none. One
// company is open per process, so one plain number is all the state there is.
int& heldReference()
{
    static int reference = -1;
    return reference;
}

bool holdsLock(int reference)
{
    return hasService<FileLocks>() && reference >= 0 &&
           GetFileLocks().file().holds(LockOffset(LockTypeCompanyFile, reference));
}

// Takes the lock of the company for as long as it stays open. False when
// another workstation has it open.
bool takeCompanyLock(const TCompanyListItem& item)
{
    const int reference = item.LockReference();
    if (heldReference() == reference && holdsLock(reference)) return true;
    ReleaseCompanyLock();
    if (!TryToLock(LockTypeCompanyFile, reference)) return false;
    heldReference() = reference;
    return true;
}

// The first listed company no other workstation has open; empty when none.
QString firstAvailableCompany(TCompanyListManager& list)
{
    for (const auto& item : list.List()) {
        if (item->IsAvailable()) return item->GUID;
    }
    return QString();
}

// The names a save leaves beside a data file: "X.DB" gives "X.$$$", "X.BAK".
QString siblingName(const QString& dataFile, const QString& extension)
{
    const int dot = int(dataFile.lastIndexOf(u'.'));
    const int slash = int(dataFile.lastIndexOf(u'/'));
    return (dot > slash ? dataFile.left(dot) : dataFile) + extension;
}

// The copies of the company that an unfinished save may have left when the
// data file itself is missing, newest first.
QStringList saveLeftovers(const QString& dataFile)
{
    QList<QFileInfo> found;
    for (const char* extension : {".$$$", ".BAK"}) {
        const QFileInfo info(siblingName(dataFile, QLatin1String(extension)));
        if (info.isFile()) found << info;
    }
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    QStringList names;
    for (const QFileInfo& info : found)
        names << info.filePath();
    return names;
}

// Reads the newest loadable copy into the system object and copies it to the
// company's data file (the copy itself stays). Raises with a clear text
// when none can be read; nothing is deleted or overwritten then.
qint32 recoverCompany(TTollisSystem& system, const QString& dataFile, const QStringList& copies)
{
    for (const QString& copy : copies) {
        system.Clear();
        try {
            const qint32 version = system.Open(copy);
            // A copy of its own, never a second name for the copy's content:
            // the next save turns the data file into the ".BAK", and a rename
            // between two names of one file does nothing.
            ReplaceFileAtomically(dataFile, ReadCompanyFile(copy), system.fileSystem());
            DebugMsg(QStringLiteral("The company data file %1 was taken from %2")
                         .arg(dataFile, copy));
            return version;
        } catch (const std::exception& e) {
            DebugMsg(QStringLiteral("%1 cannot be used to recover the company: %2")
                         .arg(copy, QString::fromLocal8Bit(e.what())));
        }
    }
    system.Clear();
    throw TDBSystemException(
        QStringLiteral("The company data file %1 is missing, and the copies left beside it (%2) "
                       "cannot be read. Nothing has been changed; please restore the company "
                       "from a backup.")
            .arg(dataFile, copies.join(QStringLiteral(", "))));
}

void upgradeOpenedCompany(TTollisSystem& system, qint32 version)
{
    if (version > 16) return;
    const UpgradeReport report =
        UpgradeCompanyData(system, version, GetDirManager().GetDocumentsFolder(), JulToday());
    if (!report.problems.isEmpty() && system.Host())
        system.Host()->showErrorMessage(report.problems.join(QLatin1Char('\r')));
}

// Where a damaged data file is kept: "QMARK.DAMAGED", or with a number when
// an earlier one is kept there already.
QString damagedFileName(const QString& dataFile)
{
    const QString plain = siblingName(dataFile, QStringLiteral(".DAMAGED"));
    QString name = plain;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = plain + QString::number(n);
    return name;
}

QString exceptionText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->message();
    return QString::fromLocal8Bit(e.what());
}

// The company's GUID and name as a data file's block holds them; empty when
// the block cannot be read.
QPair<QString, QString> blockIdentity(const QString& fileName)
{
    TCompanyListItem probe;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(CompanyHeaderOffset) || !probe.LoadHeaderFromStream(&file))
        return {};
    if (probe.GUID.size() != 38 || !probe.GUID.startsWith(u'{')) return {};
    return {probe.GUID, probe.CompanyName};
}

// The data file of a listed company cannot be read. The user is told which
// company it is and offered its newest copy that can be read; on yes the
// damaged file is kept aside under a name of its own and the copy becomes the
// data file. Raises with a text that names the company when there is no such
// copy or the user declines; nothing is changed then.
qint32 recoverDamagedCompany(TTollisSystem& system, TCompanyListManager& list, TCompanyListItem& item,
                             const QString& dataFile, const QString& reason)
{
    system.Clear();
    // Each copy is tried in a system object of its own, so that nothing of it
    // can be saved while the question is open.
    QString usable;
    for (const QString& copy : saveLeftovers(dataFile)) {
        try {
            TTollisSystem probe(item.GUID);
            (void)probe.Open(copy);
            usable = copy;
            break;
        } catch (const std::exception& e) {
            DebugMsg(QStringLiteral("%1 cannot be used to recover the company: %2").arg(copy, exceptionText(e)));
        }
    }

    const QPair<QString, QString> copyIdentity = usable.isEmpty() ? QPair<QString, QString>() : blockIdentity(usable);
    QString name = item.CompanyName;
    if (name.isEmpty()) name = copyIdentity.second;
    const QString company =
        name.isEmpty() ? QStringLiteral("in folder %1").arg(item.GetFolderName()) : QStringLiteral("\"%1\"").arg(name);
    const QString told = loadFailedText() +
                         QStringLiteral("\r\rThe data file of the company %1 cannot be read:\r%2").arg(company, reason);
    if (usable.isEmpty())
        throw TDBSystemException(told + QStringLiteral("\r\rNo copy of it that can be read was found beside it. "
                                                       "Nothing has been changed; please restore the company "
                                                       "from a backup."));

    const QDateTime saved = QFileInfo(usable).lastModified();
    const QString aside = damagedFileName(dataFile);
    SystemHost* host = system.Host();
    const bool recover =
        host && host->askQuestion(QStringLiteral("Damaged Company File"),
                                  told + QStringLiteral("\r\rA copy saved on %1 at %2 can be opened instead. The "
                                                        "damaged file will be kept as %3.\r\rDo you want to open "
                                                        "the copy?")
                                             .arg(saved.toString(QStringLiteral("dd/MM/yyyy")),
                                                  saved.toString(QStringLiteral("HH:mm")),
                                                  QFileInfo(aside).fileName()),
                                  QStringLiteral("&Open Copy"), QStringLiteral("Cancel"));
    if (!recover)
        throw TDBSystemException(told + QStringLiteral("\r\rNothing has been changed."));

    CompanyFileSystem fs;
    fs.rename(dataFile, aside);
    fs.syncFolder(QFileInfo(dataFile).path());
    DebugMsg(QStringLiteral("The damaged company data file %1 was kept as %2").arg(dataFile, aside));
    const qint32 version = recoverCompany(system, dataFile, {usable});

    // A block too damaged to name the company had it listed under a key made
    // up by the scan; the copy knows the real one.
    const bool madeUpKey = blockIdentity(aside).first != item.GUID;
    if (madeUpKey && !copyIdentity.first.isEmpty() && !list.FindByGUID(copyIdentity.first)) {
        item.GUID = copyIdentity.first;
        list.SetCurrent(item.GUID);
        system.SetCompanyKey(item.GUID);
    }
    if (item.CompanyName.isEmpty()) item.CompanyName = system.Company().Company_Name.text();
    return version;
}

// Loads a listed company, or starts it afresh when it has no data file and
// nothing a save left behind. True when a company was read or started.
void openListedCompany(TTollisSystem& system, TCompanyListManager& list, TCompanyListItem& item)
{
    list.SetCurrent(item.GUID);
    system.SetCompanyKey(item.GUID);
    const QString dataFile = item.GetDataFileName();
    if (QFileInfo::exists(dataFile)) {
        qint32 version = 0;
        try {
            version = system.Open(dataFile);
        } catch (const std::exception& e) {
            version = recoverDamagedCompany(system, list, item, dataFile, exceptionText(e));
        }
        upgradeOpenedCompany(system, version);
        return;
    }
    const QStringList copies = saveLeftovers(dataFile);
    if (copies.isEmpty()) {
        InitNewCompany(system);
        return;
    }
    upgradeOpenedCompany(system, recoverCompany(system, dataFile, copies));
}

// Takes back a company LoadCompany made and never wrote: its list entry and
// its folder (nothing of it is in there yet).
void discardUnwritten(TCompanyListManager& list, const QString& key)
{
    if (key.isEmpty()) return;
    try {
        (void)list.DeleteCompany(key);
    } catch (const std::exception& e) {
        DebugMsg(QStringLiteral("Taking back the new company failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace


void ReleaseCompanyLock()
{
    const int reference = heldReference();
    heldReference() = -1;
    if (holdsLock(reference)) ReleaseLock(LockTypeCompanyFile, reference);
}

bool LoadCompany(TTollisSystem& system, const QString& companyKey, const QString& presetName)
{
    const TProcLogger log = LogEnter(QStringLiteral("TTollisSystem.LoadCompany"));
    bool result = false;
    // The key of a company made here and not yet written: until its details
    // are confirmed it has a list entry and a folder, and nothing else.
    QString madeNew;
    ReleaseCompanyLock();
    system.Clear();
    TCompanyListManager& list = GetCompanyListManager();

    // A failure leaves nothing that could be saved over the company's file:
    // the lock is let go and the system object cleared. Texts written for the
    // user (a company in use, copies that cannot be read) are passed on; any
    // other failure is the plain load error.
    auto fail = [&system](const QString& text) {
        ReleaseCompanyLock();
        system.Clear();
        throw TDBSystemException(text);
    };
    try {
        QString key = companyKey;
        if (key.isEmpty()) {
            key = list.CurrentGUID();
            TCompanyListItem* current = list.FindByGUID(key);
            if (!current || !takeCompanyLock(*current)) key = firstAvailableCompany(list);
            // Every company there is open elsewhere: a new one would be made
            // behind the user's back.
            if (key.isEmpty()) {
                const TCompanyListItem* wanted = current;
                QStringList others;
                for (const auto& item : list.List()) {
                    if (!item->Exists) continue;
                    if (!wanted) wanted = item.get();
                    else if (item.get() != wanted) others << QStringLiteral("\"%1\"").arg(item->CompanyName);
                }
                if (wanted) {
                    QString text = QStringLiteral("The company \"%1\" is open on another workstation.")
                                       .arg(wanted->CompanyName);
                    if (!others.isEmpty())
                        text += QStringLiteral(" So %1: %2.")
                                    .arg(others.size() == 1 ? QStringLiteral("is the other company")
                                                            : QStringLiteral("are all the other companies"),
                                         others.join(QStringLiteral(", ")));
                    throw TCompanyInUseException(text, wanted->GUID);
                }
            }
        }
        if (TCompanyListItem* item = list.FindByGUID(key)) {
            if (!takeCompanyLock(*item))
                fail(QStringLiteral("The company \"%1\" is open on another workstation.")
                         .arg(item->CompanyName));
            openListedCompany(system, list, *item);
            result = true;
        } else {
            const QString guid = list.AddCompany(QString(), QString(), QString());
            TCompanyListItem* added = list.FindByGUID(guid);
            // Without a folder of its own the company would have no place for
            // its files.
            if (!added || added->Folder.isEmpty() || !takeCompanyLock(*added)) fail(loadFailedText());
            system.SetCompanyKey(guid);
            list.SetCurrent(guid);
            system.Clear();
            // A folder handed out as free may still hold what an unfinished
            // save left of a company whose data file is gone; that company is
            // recovered rather than overwritten by a new one.
            const QStringList copies = saveLeftovers(added->GetDataFileName());
            if (!copies.isEmpty()) {
                upgradeOpenedCompany(system, recoverCompany(system, added->GetDataFileName(), copies));
                result = true;
            } else {
                system.Company().Company_Name.setText(added->CompanyName);
                added->DataVersion = CurrentDataVersion;
                InitNewCompany(system);
                // Written once its details are confirmed, below.
                madeNew = guid;
            }
        }
    } catch (const TDBSystemException&) {
        ReleaseCompanyLock();
        system.Clear();
        discardUnwritten(list, madeNew);
        throw;
    } catch (const std::exception& e) {
        DebugMsg(QStringLiteral("Loading the company failed: ") + QString::fromLocal8Bit(e.what()));
        discardUnwritten(list, madeNew);
        fail(loadFailedText());
    }

    if (system.Company().Company_Name.isEmpty()) {
        SystemHost* host = system.Host();
        if (!host || !host->editCompanyDetails(presetName)) {
            ReleaseCompanyLock();
            system.Clear();
            discardUnwritten(list, madeNew);
            throw TDBSystemException(GetDirManager().GetProductName() +
                                     QStringLiteral(" will not run as a company has not been setup."));
        }
        if (TCompanyListItem* item = list.FindByGUID(system.CompanyKey()))
            item->CompanyName = system.Company().Company_Name.text();
        CreateDefaultTaxAndTerms(system);
    }
    if (!madeNew.isEmpty()) {
        try {
            system.SaveCurrentCompany(false);
        } catch (...) {
            ReleaseCompanyLock();
            system.Clear();
            discardUnwritten(list, madeNew);
            throw;
        }
    }

    system.Company().Current_Processing_Date = JulToday();
    GetApplicationSettings().Session_Prompted = false;
    GetIniFileSettings().Last_Company = system.CompanyKey();
    system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
    return result;
}

void SwitchCompany(TTollisSystem& system, const QString& companyKey)
{
    if (companyKey == system.CompanyKey()) return;
    system.BroadcastMessage(WM_COMPANY_CLOSING, 0, nullptr);
    TCompanyListManager& list = GetCompanyListManager();
    const QString previous = system.CompanyKey();
    if (!list.GetDataFileName(previous).isEmpty()) system.SaveCompany();
    if (companyKey.isEmpty()) return;

    std::exception_ptr failure;
    try {
        if (LoadCompany(system, companyKey, QString())) return;
    } catch (...) {
        failure = std::current_exception();
    }

    list.SetCurrent(previous);
    bool restored = false;
    try {
        restored = LoadCompany(system, previous, QString());
    } catch (const std::exception& e) {
        DebugMsg(QStringLiteral("Reopening the previous company failed: ") +
                 QString::fromLocal8Bit(e.what()));
    }
    if (!restored) {
        if (SystemHost* host = system.Host())
            host->showErrorMessage(QStringLiteral("Error loading database - Company not found."));
        (void)LoadCompany(system, QString(), QString());
    }
    if (failure) std::rethrow_exception(failure);
}

void InitNewCompany(TTollisSystem& system)
{
    Company_Rec& company = system.Company();
    const Date today = JulToday();
    company.Country = quint8(GetIniFileSettings().Country);
    company.Mark_Copy = true;
    company.GST_Registered = true;
    company.Use_Chart_of_Accounts = false;
    company.Latest_Date = today;

    auto cashSales = std::make_unique<TCustomer>();
    cashSales->Rec.Code.setText(QStringLiteral("CASHSALE"));
    cashSales->Rec.Name.setText(QStringLiteral("Cash Sales"));
    company.Cash_Sales_Customer_LRN = system.Customers().Add(std::move(cashSales));

    company.Current_Processing_Date = today;
    company.Show_Remittance = true;
    company.External_Preview = GetWindowsKind() == 2;
    system.SetCompanyComplete();
}

void CreateDefaultTaxAndTerms(TTollisSystem& system)
{
    Company_Rec& company = system.Company();
    const int country = company.Country;
    if (system.TaxCategories().isEmpty()) {
        const QList<TaxDefault> taxes = DefaultTaxCategories(country, system.TaxName(), Now());
        for (const TaxDefault& t : taxes) {
            auto rec = New_Tax_Rec();
            rec->Code.setText(t.code);
            rec->Description.setText(t.description);
            rec->Rate = t.rate;
            system.TaxCategories().Add(std::move(rec));
        }
        if (!taxes.isEmpty()) company.Default_GST_Code.setText(DefaultTaxCode(country));
    }
    if (country == CountryUnitedKingdom) company.GST_Inclusive = false;
    if (system.PaymentTerms().isEmpty()) {
        for (const TermsDefault& t : DefaultPaymentTerms(country)) {
            auto rec = New_Payment_Terms_Rec();
            rec->Code.setText(t.code);
            rec->Type = t.type;
            rec->Due_Day = t.dueDay;
            rec->Description.setText(t.description);
            system.PaymentTerms().Add(std::move(rec));
        }
    }
}

namespace {

// The company list as the rescan sees it: the one item being converted.
class ItemPlace : public CompanyPlace
{
  public:
    explicit ItemPlace(TCompanyListItem& item) : item_(item) {}
    bool IsListed(const QString& key) override { return key == item_.GUID; }
    QByteArray CompanyBlock(const QString&) override
    {
        item_.DataVersion = CurrentDataVersion;
        item_.EncodeHeader();
        return item_.Header;
    }
    QString OpenFirstAvailable() override { return QString(); }
    CompanyFileNames FileNames() override { return {}; }

  private:
    TCompanyListItem& item_;
};

} // namespace

OldFileOutcome ConvertOldCompanyFile(TCompanyListItem& item, CompanyFileSystem* fileSystem)
{
    const TProcLogger log = LogEnter(QStringLiteral("ConvertOldCompanyFile"));
    const QString dataFile = item.GetDataFileName();
    if (!QFileInfo::exists(dataFile)) return OldFileOutcome::NotOld;

    ItemPlace place(item);
    TTollisSystem old(item.GUID);
    old.SetPlace(&place);
    old.SetFileSystem(fileSystem);
    qint32 version = 0;
    try {
        version = old.Open(dataFile);
    } catch (const std::exception& e) {
        DebugMsg(QStringLiteral("%1 is left as it is: %2").arg(dataFile, QString::fromLocal8Bit(e.what())));
        return OldFileOutcome::Skipped;
    }
    item.DataVersion = version;
    if (version < 1 || version > LastVersionWithoutBlock) return OldFileOutcome::NotOld;

    const QString folder = QFileInfo(dataFile).path() + u'/';
    const QString temp = siblingName(dataFile, QStringLiteral(".$$$"));
    const QString kept = siblingName(dataFile, QStringLiteral(".OLD"));
    const QString previousName = item.CompanyName;
    CompanyFileSystem& fs = old.fileSystem();
    try {
        const UpgradeReport report =
            UpgradeCompanyData(old, version, folder + QStringLiteral("Documents/"), JulToday());
        Q_UNUSED(report); // its problems are on the trace already
        old.Validate();
        item.CompanyName = old.Company().Company_Name.text();
        TIOStream stream;
        old.Save(stream);
        // The new file is complete on the disk before the original moves
        // aside, and the original keeps a name of its own until then.
        fs.writeSynced(temp, stream.Bytes());
        fs.duplicate(dataFile, kept);
        fs.rename(temp, dataFile);
        fs.syncFolder(folder);
    } catch (const std::exception& e) {
        if (fs.exists(temp)) {
            try {
                fs.remove(temp);
            } catch (const std::exception&) {
            }
        }
        item.DataVersion = version;
        item.CompanyName = previousName;
        DebugMsg(QStringLiteral("%1 of version %2 is left as it is: %3")
                     .arg(dataFile)
                     .arg(version)
                     .arg(QString::fromLocal8Bit(e.what())));
        return OldFileOutcome::Skipped;
    }
    item.DataVersion = CurrentDataVersion;
    item.Folder = folder;
    return OldFileOutcome::Converted;
}

} // namespace qm
