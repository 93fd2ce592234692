#pragma once

#include <QString>

namespace qm {

// The short name of the own product's data files: "QMARK.DB", "QMARK.INI".
inline constexpr const char* OwnShortName = "QMARK";

// The one place that knows where things live: the data root, the current
// company's folder and every folder and file name built from them. Folder
// getters create their folder on first use, and say why when they cannot.
// Folders end in "/".
//
// Names inside the current company are empty while no company is current, so
// that nothing ever lands in the working directory.
class TDirManager
{
public:
    // exePath: the program's full file name. The data root is HKLM
    // "SOFTWARE\Harrowby\Quillmark" value "Datapath" when set, else "Data"
    // beside the program; it is created when missing.
    explicit TDirManager(const QString& exePath);
    ~TDirManager();
    TDirManager(const TDirManager&) = delete;
    TDirManager& operator=(const TDirManager&) = delete;

    const QString& DataRoot() const { return dataRoot_; }
    const QString& ComputerName() const { return computerName_; }
    const QString& CurrentFolder() const { return currentFolder_; }
    const QString& ExeFolder() const { return exeFolder_; }
    const QString& ExeName() const { return exeName_; }
    const QString& UserName() const { return userName_; }
    // 1 own product ("Qmark", any case, with or without an extension),
    // 2 the sibling product ("CPAY"), 0 any other name.
    int ProductKind() const { return productKind_; }

    QString GetCompanyFolder(const QString& name) const;
    void SetCurrentFolder(const QString& name);

    QString GetBackupsFolder() const;
    QString GetReportsFolder() const;
    QString GetLettersFolder() const;
    QString GetTemplatesFolder() const;

    QString GetAppIniFileName() const;
    QString GetCurrentCompanyIniFileName() const;
    // The company INI of a listed company; empty when the GUID is not listed.
    QString GetCompanyIniFileName(const QString& guid) const;

    QString GetCompanyBackupsFolder() const;
    QString GetOutboxFolder() const;
    QString GetExportFolder() const;
    QString GetSupportFolder() const;
    // A folder of this run's own inside the system's temporary folder, made
    // on first use (owner only) and removed with this object, so that fixed
    // file names never meet another user's files or links.
    QString GetTempFolder();
    QString GetDocumentsFolder() const;
    QString GetCustomerDocumentsFolder(int customerNo) const;
    QString GetCustomerDocumentFileName(int customerNo, int documentNo) const;
    QString GetInvoicesFolder() const;
    QString GetInvoicePdfFileName(int no) const;
    QString GetQuotesFolder() const;
    QString GetQuotePdfFileName(int no) const;
    QString GetReceiptsFolder() const;
    QString GetReceiptPdfFileName(int no) const;
    QString GetCreditNotesFolder() const;
    QString GetCreditNotePdfFileName(int no) const;
    QString GetInvoiceCopiesFolder() const;
    QString GetInvoiceCopyFileName(int no) const;
    QString GetInvoiceDraftsFolder() const;
    QString GetInvoiceDraftFileName(int lrn) const;
    QString GetCreditNoteCopiesFolder() const;
    QString GetCreditNoteCopyFileName(int no) const;

    // number 0: the plain name; -1: the first free name, number receiving the
    // suffix used; above 0: that suffix.
    QString GetStatementFileName(int customerNo, qint32 date, int& number) const;
    static QString MakeUniqueFileName(const QString& fileName, int& number);

    QString GetDataFileName() const;
    QString GetBackupDataFileName() const;
    QString GetSaveTempFileName() const;
    QString GetTildeDataFileName() const;
    QString GetDataFileBaseName() const;

    // The logo's extension from section "Logo" of the company INI: ".bmp"
    // when missing or when the stored text is not a plain extension (a dot
    // and 1 to 8 letters or digits), so it never carries a path into a name.
    QString GetLogoFileType() const;
    void SetLogoFileType(const QString& ext);
    QString GetLogoFileName() const;

    QString GetProductName() const;
    QString GetFullProductName() const;
    QString GetShortName() const;

    QString GetPdfViewerDllPath() const;
    QString GetPdfWriterDllPath() const;
    QString GetSpellDictionaryPath() const;

    // The lock file shared by every workstation: in the data root, which they
    // all reach, named after the program with ".lck".
    QString GetLockFileName() const;

    static bool IsPlainExtension(const QString& ext);

private:
    QString rootFolder(const char* name) const;
    QString companySubFolder(const char* name) const;
    QString companyFile(const QString& extension) const;

    QString dataRoot_;
    QString computerName_;
    QString currentFolder_;
    QString exeFolder_;
    QString exeName_;
    QString userName_;
    int productKind_ = 0;
    QString runTempFolder_;
};

// The instance the runtime installed.
TDirManager& GetDirManager();

} // namespace qm
