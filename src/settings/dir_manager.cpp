/*
 * Works out where the program keeps its data and builds the paths beneath it. The constructor
 * fixes the program folder, the product kind and the data root; SetCurrentFolder then picks the
 * company folder that the company getters build on. Folder getters create what they name before
 * returning it, while file getters create at most the folder around the file. With no current
 * company the company getters return an empty text, which callers must test for. GetTempFolder
 * makes one folder per run and the destructor deletes it.
 */
#include "settings/dir_manager.h"

#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "settings/company_list.h"
#include "core/day_dates.h"
#include "settings/environment.h"
#include "core/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qm {

namespace {

// The names of one product, indexed by productKind_. Row 0 is blank, and the constructor's search
// starts at 1 so that it is never matched.
struct Product
{
    const char* exeName;
    const char* productName;
    const char* fullProductName;
    const char* shortName;
};

constexpr Product products[3] = {
    {"", "", "", ""},
    {"QMARK", "Quillmark", "Harrowby Quillmark", "QMARK"},
    {"CPAY", "Crestpay", "Harrowby Crestpay", "CPAY"},
};

// Paths here are joined by plain concatenation, so a folder must end in exactly one slash: "/data"
// and "/data/" both give "/data/".
QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// A folder name that stays one level below its parent.
bool isPlainName(const QString& name)
{
    // A slash or ".." would lead out of the parent folder, and a NUL would cut the path short in a
    // system call.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(QChar(0));
}

} // namespace

TDirManager::TDirManager(const QString& exePath)
{
    const QFileInfo exe(exePath);
    // Set before the data root is worked out, because both the default root and a relative one are
    // resolved against it.
    exeFolder_ = withSlash(exe.absolutePath());
    exeName_ = exe.fileName();
    userName_ = GetWindowsUserName();
    computerName_ = GetWindowsComputerName();

    // Case is ignored: a program file "cpay.exe" gives "CPAY" and kind 2. Without a match
    // productKind_ keeps its initial value.
    const QString kindName = exe.completeBaseName().toUpper();
    for (int kind = 1; kind <= 2; ++kind)
        if (kindName == QLatin1String(products[kind].exeName))
            productKind_ = kind;

    // A missing key, a missing value and a value of blanks all leave this empty, which selects the
    // "Data" folder beside the program.
    QString root;
    RegistryKey key(RegistryHive::LocalMachine);
    if (key.openReadOnly(QStringLiteral("SOFTWARE\\Harrowby\\Quillmark")))
        root = key.readString(QStringLiteral("Datapath")).value_or(QString()).trimmed();
    key.close();
    if (root.isEmpty())
        root = exeFolder_ + QStringLiteral("Data");
    // A relative path would depend on the working directory: it counts from
    // the program's folder instead.
    dataRoot_ = withSlash(QDir::cleanPath(QDir(exeFolder_).absoluteFilePath(root)));
    QDir().mkpath(dataRoot_); // a failure shows at the first folder getter
}

TDirManager::~TDirManager()
{
    // Only a folder made by GetTempFolder under the system's temporary folder is recorded here.
    // The company's own "Temp" folder never is, so it stays.
    if (!runTempFolder_.isEmpty()) {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program.
        try {
            DeleteFolderTree(runTempFolder_);
        } catch (const Exception&) {
            // Leftovers in the temporary folder harm nobody.
        }
    }
}

QString TDirManager::rootFolder(const char* name) const
{
    const QString folder = dataRoot_ + QLatin1String(name) + u'/';
    ForceDirectoryOrRaise(folder);
    return folder;
}

// An empty or unsuitable name gives an empty text and touches no disk. companySubFolder and
// companyFile pass that on as the sign that no company is current.
QString TDirManager::GetCompanyFolder(const QString& name) const
{
    if (!isPlainName(name))
        return {};
    const QString folder = dataRoot_ + name + u'/';
    ForceDirectoryOrRaise(folder);
    return folder;
}

// An unsuitable name clears the current company instead of keeping the previous one. The folder is
// created at once, and currentFolder_ already holds the new name if that raises.
void TDirManager::SetCurrentFolder(const QString& name)
{
    currentFolder_ = isPlainName(name) ? name : QString();
    GetCompanyFolder(currentFolder_);
}

QString TDirManager::companySubFolder(const char* name) const
{
    const QString cf = GetCompanyFolder(currentFolder_);
    if (cf.isEmpty())
        return {};
    const QString folder = cf + QLatin1String(name) + u'/';
    ForceDirectoryOrRaise(folder);
    return folder;
}

// The file itself need not exist. The extension brings its own dot, so ".DB" gives the company
// folder, the short name and ".DB".
QString TDirManager::companyFile(const QString& extension) const
{
    const QString cf = GetCompanyFolder(currentFolder_);
    return cf.isEmpty() ? QString() : cf + GetShortName() + extension;
}

QString TDirManager::GetBackupsFolder() const { return rootFolder("Backups"); }
QString TDirManager::GetReportsFolder() const { return rootFolder("Reports"); }
QString TDirManager::GetLettersFolder() const { return rootFolder("Letters"); }
QString TDirManager::GetTemplatesFolder() const { return rootFolder("Templates"); }

QString TDirManager::GetAppIniFileName() const
{
    return dataRoot_ + GetShortName() + QStringLiteral(".INI");
}

QString TDirManager::GetCurrentCompanyIniFileName() const
{
    return companyFile(QStringLiteral(".INI"));
}

// Works for a listed company that is not current, since the name comes from its data file:
// "0001/X.DB" gives "0001/X.INI". No folder is created on this path.
QString TDirManager::GetCompanyIniFileName(const QString& guid) const
{
    if (!hasService<TCompanyListManager>())
        return {};
    const QString data = GetCompanyListManager().GetDataFileName(guid);
    if (data.isEmpty())
        return {};
    const QFileInfo info(data);
    return withSlash(info.path()) + info.completeBaseName() + QStringLiteral(".INI");
}

QString TDirManager::GetCompanyBackupsFolder() const { return companySubFolder("Backups"); }
QString TDirManager::GetOutboxFolder() const { return companySubFolder("Outbox"); }
QString TDirManager::GetExportFolder() const { return companySubFolder("Export"); }
QString TDirManager::GetSupportFolder() const { return companySubFolder("Support"); }
QString TDirManager::GetDocumentsFolder() const { return companySubFolder("Documents"); }

QString TDirManager::GetTempFolder()
{
    // Checked on disk too, so a folder removed during the run is replaced by a new one.
    if (!runTempFolder_.isEmpty() && QFileInfo(runTempFolder_).isDir())
        return runTempFolder_;
    const QString system = GetWindowsTempFolder();
    // Without a system temporary folder the company's is used, and the result is then empty when
    // no company is current.
    if (system.isEmpty())
        return companySubFolder("Temp");
    QByteArray pattern = QFile::encodeName(system + QStringLiteral("Quillmark-XXXXXX"));
    // mkdtemp writes the unique letters over the six X characters in place and creates the folder,
    // so pattern must be a writable buffer and holds the final name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw Exception(QStringLiteral("Cannot create the directory %1: %2")
                            .arg(system + QStringLiteral("Quillmark-XXXXXX"), QString::fromLocal8Bit(std::strerror(errno))));
    runTempFolder_ = QFile::decodeName(pattern) + u'/';
    return runTempFolder_;
}

QString TDirManager::GetCustomerDocumentsFolder(int customerNo) const
{
    const QString docs = GetDocumentsFolder();
    if (docs.isEmpty())
        return {};
    // The precision pads with zeros to eight digits and never cuts longer numbers: customer 42
    // gives "C00000042/".
    const QString folder = docs + QString::asprintf("C%.8d", customerNo) + u'/';
    ForceDirectoryOrRaise(folder);
    return folder;
}

QString TDirManager::GetCustomerDocumentFileName(int customerNo, int documentNo) const
{
    const QString folder = GetCustomerDocumentsFolder(customerNo);
    return folder.isEmpty() ? QString() : folder + QString::asprintf("%.8d", documentNo) + QStringLiteral(".pdf");
}

namespace {

// An empty folder has to stay empty, or the bare file name would point into the working directory.
// Prefix "DI" and number 15 give "DI00000015.pdf".
QString numbered(const QString& folder, const char* prefix, int no)
{
    return folder.isEmpty() ? QString() : folder + QLatin1String(prefix) + QString::asprintf("%.8d", no) + QStringLiteral(".pdf");
}

} // namespace

QString TDirManager::GetInvoicesFolder() const { return companySubFolder("Invoices"); }
QString TDirManager::GetInvoicePdfFileName(int no) const { return numbered(GetInvoicesFolder(), "I", no); }
QString TDirManager::GetQuotesFolder() const { return companySubFolder("Quotes"); }
QString TDirManager::GetQuotePdfFileName(int no) const { return numbered(GetQuotesFolder(), "Q", no); }
QString TDirManager::GetReceiptsFolder() const { return companySubFolder("Receipts"); }
QString TDirManager::GetReceiptPdfFileName(int no) const { return numbered(GetReceiptsFolder(), "R", no); }
QString TDirManager::GetCreditNotesFolder() const { return companySubFolder("CreditNotes"); }
QString TDirManager::GetCreditNotePdfFileName(int no) const { return numbered(GetCreditNotesFolder(), "C", no); }
QString TDirManager::GetInvoiceCopiesFolder() const { return companySubFolder("Invoice Copies"); }
// Shares the prefix "I" with the invoices themselves, so only the folder tells a copy from its
// invoice. Credit notes and their copies share "C" in the same way.
QString TDirManager::GetInvoiceCopyFileName(int no) const { return numbered(GetInvoiceCopiesFolder(), "I", no); }
QString TDirManager::GetInvoiceDraftsFolder() const { return companySubFolder("Invoice Drafts"); }
QString TDirManager::GetInvoiceDraftFileName(int lrn) const { return numbered(GetInvoiceDraftsFolder(), "DI", lrn); }
QString TDirManager::GetCreditNoteCopiesFolder() const { return companySubFolder("Credit Note Copies"); }
QString TDirManager::GetCreditNoteCopyFileName(int no) const { return numbered(GetCreditNoteCopiesFolder(), "C", no); }

// Number comes back as the suffix used, 0 when the plain name was free. With "a.pdf" and "a_1.pdf"
// present the result is "a_2.pdf" and 2. No file is created, so a second call before the caller
// writes gives the same name.
QString TDirManager::MakeUniqueFileName(const QString& fileName, int& number)
{
    number = 0;
    QString candidate = fileName;
    const QFileInfo info(fileName);
    const QString folder = fileName.left(fileName.size() - info.fileName().size());
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last dot counts, and a leading one does not start an extension: "a.b.pdf" becomes
    // "a.b_1.pdf", ".ini" becomes ".ini_1".
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    while (QFileInfo::exists(candidate)) {
        ++number;
        candidate = folder + base + u'_' + QString::number(number) + ext;
    }
    return candidate;
}

// Number is read and written: 0 asks for the plain name, a positive value for that suffix, a
// negative one for the first free name. In the last case it receives the suffix found, so passing
// it in again gives the same name.
QString TDirManager::GetStatementFileName(int customerNo, qint32 date, int& number) const
{
    const QString folder = GetCustomerDocumentsFolder(customerNo);
    if (folder.isEmpty())
        return {};
    const QString plain = folder + QStringLiteral("Stmt_") + FormatJulDate(date, u"dd-mm-yy");
    if (number == 0)
        return plain + QStringLiteral(".pdf");
    if (number < 0)
        return MakeUniqueFileName(plain + QStringLiteral(".pdf"), number);
    return plain + u'_' + QString::number(number) + QStringLiteral(".pdf");
}

QString TDirManager::GetDataFileName() const { return companyFile(QStringLiteral(".DB")); }
QString TDirManager::GetBackupDataFileName() const { return companyFile(QStringLiteral(".BAK")); }
QString TDirManager::GetSaveTempFileName() const { return companyFile(QStringLiteral(".$$$")); }
QString TDirManager::GetTildeDataFileName() const { return companyFile(QStringLiteral(".DB~")); }
// The name without a folder, so it is available with no company current and creates nothing.
QString TDirManager::GetDataFileBaseName() const { return GetShortName() + QStringLiteral(".DB"); }

// Accepts a dot followed by one to eight ASCII letters or digits: ".jpeg" passes, while "." and
// "png" fail.
bool TDirManager::IsPlainExtension(const QString& ext)
{
    if (ext.size() < 2 || ext.size() > 9 || ext.front() != u'.')
        return false;
    for (qsizetype i = 1; i < ext.size(); ++i) {
        const char16_t c = ext[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

QString TDirManager::GetLogoFileType() const
{
    const QString ini = GetCurrentCompanyIniFileName();
    const QString fallback = QStringLiteral(".bmp");
    if (ini.isEmpty())
        return fallback;
    const QString stored = IniFile(ini).readString(QStringLiteral("Logo"), QStringLiteral("FileType"), fallback);
    // The stored text becomes part of the logo's path, so anything but a plain extension is
    // replaced by the fallback.
    return IsPlainExtension(stored) ? stored : fallback;
}

// The text is stored as given and checked on reading, so "png" without its dot reads back as
// ".bmp".
void TDirManager::SetLogoFileType(const QString& ext)
{
    const QString ini = GetCurrentCompanyIniFileName();
    if (ini.isEmpty())
        return;
    try {
        IniFile(ini).writeString(QStringLiteral("Logo"), QStringLiteral("FileType"), ext);
    } catch (const IniFileError& e) {
        throw Exception(e.text());
    }
}

QString TDirManager::GetLogoFileName() const
{
    const QString cf = GetCompanyFolder(currentFolder_);
    return cf.isEmpty() ? QString() : cf + QStringLiteral("logo") + GetLogoFileType();
}

QString TDirManager::GetProductName() const { return QLatin1String(products[productKind_].productName); }
QString TDirManager::GetFullProductName() const { return QLatin1String(products[productKind_].fullProductName); }

QString TDirManager::GetShortName() const
{
    // The data files keep the own product's fixed names whatever the program
    // file is called; only the sibling product has names of its own.
    return QLatin1String(productKind_ == 2 ? products[2].shortName : OwnShortName);
}

QString TDirManager::GetPdfViewerDllPath() const { return exeFolder_ + QStringLiteral("wPDFViewPlus02.dll"); }
QString TDirManager::GetPdfWriterDllPath() const { return exeFolder_ + QStringLiteral("wPDF200A.DLL"); }
QString TDirManager::GetSpellDictionaryPath() const { return exeFolder_ + QStringLiteral("BRITISH.ADM"); }

// Follows the program file's actual name, unlike the data files, which use GetShortName. Runs
// agree on the lock file only when they share both that name and the data root.
QString TDirManager::GetLockFileName() const
{
    return dataRoot_ + QFileInfo(exeName_).completeBaseName() + QStringLiteral(".lck");
}

TDirManager& GetDirManager()
{
    return service<TDirManager>();
}

} // namespace qm
