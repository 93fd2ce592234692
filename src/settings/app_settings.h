#pragma once

#include <QFlags>
#include <QObject>
#include <QString>

namespace qm {

// The program's options for the company that is open. They start from these
// defaults, are loaded from the section "Application Settings" of the company
// INI when a company opens, and are written back whole (in name order) when
// it closes or the program ends; the screens change them in memory.
class TApplicationSettings
{
    Q_GADGET
    Q_PROPERTY(TDebugOptions Debug_Options READ debugOptions WRITE setDebugOptions)
    Q_PROPERTY(bool Merge_Envelopes MEMBER Merge_Envelopes)
    Q_PROPERTY(bool Merge_Labels MEMBER Merge_Labels)
    Q_PROPERTY(TMergeDestination Merge_Destination MEMBER Merge_Destination)
    Q_PROPERTY(QString Last_Unit_Of_Sale MEMBER Last_Unit_Of_Sale)
    Q_PROPERTY(bool Price_Includes_Tax MEMBER Price_Includes_Tax)
    Q_PROPERTY(bool Immediate_Invoice_Finalize MEMBER Immediate_Invoice_Finalize)
    Q_PROPERTY(bool Immediate_Invoice_Printing MEMBER Immediate_Invoice_Printing)
    Q_PROPERTY(bool Immediate_Receipt_Printing MEMBER Immediate_Receipt_Printing)
    Q_PROPERTY(bool Immediate_Quote_Printing MEMBER Immediate_Quote_Printing)
    Q_PROPERTY(bool Immediate_CreditNote_Printing MEMBER Immediate_CreditNote_Printing)
    Q_PROPERTY(bool Immediate_Adjustment_Printing MEMBER Immediate_Adjustment_Printing)
    Q_PROPERTY(int Last_Item_Tax_Class MEMBER Last_Item_Tax_Class)
    Q_PROPERTY(int Last_Label_Printed MEMBER Last_Label_Printed)
    Q_PROPERTY(int Quotes_Valid_For MEMBER Quotes_Valid_For)
    Q_PROPERTY(QString Last_Backup_Folder MEMBER Last_Backup_Folder)
    Q_PROPERTY(bool Print_Receipts_Immediately MEMBER Print_Receipts_Immediately)
    Q_PROPERTY(QString Default_Font_Name MEMBER Default_Font_Name)
    Q_PROPERTY(float Default_Font_Size MEMBER Default_Font_Size)
    Q_PROPERTY(int Default_Page_Width MEMBER Default_Page_Width)
    Q_PROPERTY(int Default_Page_Height MEMBER Default_Page_Height)
    Q_PROPERTY(bool Session_Prompted MEMBER Session_Prompted)
    Q_PROPERTY(QString Last_Customer_Import MEMBER Last_Customer_Import)
    Q_PROPERTY(QString Last_Item_Import MEMBER Last_Item_Import)
    Q_PROPERTY(bool PrintFoldMarks MEMBER PrintFoldMarks)
    Q_PROPERTY(QString Last_Invoice_Style MEMBER Last_Invoice_Style)
    Q_PROPERTY(QString Last_Quote_Style MEMBER Last_Quote_Style)
    Q_PROPERTY(QString Last_Receipt_Style MEMBER Last_Receipt_Style)
    Q_PROPERTY(QString Last_CreditNote_Style MEMBER Last_CreditNote_Style)
    Q_PROPERTY(QString Last_Statement_Style MEMBER Last_Statement_Style)
    Q_PROPERTY(QString Last_Invoice_Address MEMBER Last_Invoice_Address)
    Q_PROPERTY(QString Last_Quote_Address MEMBER Last_Quote_Address)
    Q_PROPERTY(QString Last_Receipt_Address MEMBER Last_Receipt_Address)
    Q_PROPERTY(QString Last_CreditNote_Address MEMBER Last_CreditNote_Address)
    Q_PROPERTY(QString Last_Statement_Address MEMBER Last_Statement_Address)
    Q_PROPERTY(QString Last_Message MEMBER Last_Message)
    Q_PROPERTY(QString Last_QMRK_Number MEMBER Last_QMRK_Number)
    Q_PROPERTY(bool Mask_ItemCode MEMBER Mask_ItemCode)
    Q_PROPERTY(bool Mask_ItemAmount MEMBER Mask_ItemAmount)
    Q_PROPERTY(bool Mask_ItemQantity MEMBER Mask_ItemQantity)
    Q_PROPERTY(bool Mask_Invoice_Remittance MEMBER Mask_Invoice_Remittance)
    Q_PROPERTY(bool Mask_Statement_Remitance MEMBER Mask_Statement_Remitance)
    Q_PROPERTY(bool Mask_Terms MEMBER Mask_Terms)
    Q_PROPERTY(bool Mask_Logo MEMBER Mask_Logo)
    Q_PROPERTY(int CutoffPeriod MEMBER CutoffPeriod)
    Q_PROPERTY(bool ShowOpeningBalances MEMBER ShowOpeningBalances)

public:
    enum TDebugOption { dbDebugMsg = 1, dbProfiling = 2 };
    Q_DECLARE_FLAGS(TDebugOptions, TDebugOption)
    Q_FLAG(TDebugOptions)
    enum TMergeDestination { mdPrinter, mdPreview };
    Q_ENUM(TMergeDestination)

    static QString SectionName() { return QStringLiteral("Application Settings"); }

    // Starts using the settings of the company whose INI this is: the
    // settings of the company open before are saved to its own INI first,
    // then every option goes back to its default and is loaded from the new
    // file. The debug options belong to the run, not to a company: they are
    // neither loaded nor reset.
    void CompanyOpened(const QString& companyIniFileName);
    // Saves to the INI of the company open now and forgets it; called when
    // the company closes and at exit. Nothing is written when no company's
    // settings were loaded or its INI no longer exists.
    void CompanyClosing();
    // Writes the options into the INI of the open company (when it exists).
    void Save() const;
    const QString& CompanyIniFileName() const { return companyIni_; }

    TDebugOptions debugOptions() const { return Debug_Options; }
    void setDebugOptions(TDebugOptions options) { Debug_Options = options; }

    TDebugOptions Debug_Options;
    bool Merge_Envelopes = true;
    bool Merge_Labels = false;
    TMergeDestination Merge_Destination = mdPrinter;
    QString Last_Unit_Of_Sale;
    bool Price_Includes_Tax = false;
    bool Immediate_Invoice_Finalize = true;
    bool Immediate_Invoice_Printing = true;
    bool Immediate_Receipt_Printing = false;
    bool Immediate_Quote_Printing = false;
    bool Immediate_CreditNote_Printing = false;
    bool Immediate_Adjustment_Printing = false;
    int Last_Item_Tax_Class = 0;
    int Last_Label_Printed = 0;
    int Quotes_Valid_For = 0;
    QString Last_Backup_Folder;
    bool Print_Receipts_Immediately = false;
    QString Default_Font_Name;
    float Default_Font_Size = 0;
    int Default_Page_Width = 0;
    int Default_Page_Height = 0;
    bool Session_Prompted = false;
    QString Last_Customer_Import;
    QString Last_Item_Import;
    bool PrintFoldMarks = true;
    QString Last_Invoice_Style;
    QString Last_Quote_Style;
    QString Last_Receipt_Style;
    QString Last_CreditNote_Style;
    QString Last_Statement_Style;
    QString Last_Invoice_Address;
    QString Last_Quote_Address;
    QString Last_Receipt_Address;
    QString Last_CreditNote_Address;
    QString Last_Statement_Address;
    QString Last_Message = QStringLiteral("Thank you for your business!");
    QString Last_QMRK_Number;
    bool Mask_ItemCode = false;
    bool Mask_ItemAmount = false;
    bool Mask_ItemQantity = false;
    bool Mask_Invoice_Remittance = false;
    bool Mask_Statement_Remitance = false;
    bool Mask_Terms = true;
    bool Mask_Logo = false;
    int CutoffPeriod = 0;
    bool ShowOpeningBalances = false;

    bool operator==(const TApplicationSettings&) const = default;

private:
    QString companyIni_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TApplicationSettings::TDebugOptions)

// The installed application settings of the run.
TApplicationSettings& GetApplicationSettings();

} // namespace qm
