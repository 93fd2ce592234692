#pragma once

// The rules of the company details dialog, without a window: what the dialog
// shows for a company record, what it refuses and with which words, how the
// country arranges its fields, what the e-mail and bank-number fields let
// through, and how the logo file is replaced.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <QtCore/qnamespace.h>

#include <functional>
#include <optional>

namespace qm {

struct Company_Rec;
class TDirManager;
class TTollisSystem;

// The pages of the dialog, in their order.
enum class DetailsPage { General = 0, Contact = 1, Tax = 2, Processing = 3, Bank = 4 };

// The fields a check can point at.
enum class DetailsField {
    CompanyName,
    EmailAddress,
    InvoiceRef,
    QuoteRef,
    ReceiptRef,
    CreditNoteRef,
    BankCode,
    BankBranch,
    Account,
    Suffix,
    UKBankBranch,
    UKAccount,
    ABNNumber,
    GSTNumber,
};

DetailsPage PageOf(DetailsField field);

// Everything the dialog edits, as plain values. The four counters are held
// wide so that whatever was typed can be judged before it is stored.
struct CompanyDetails
{
    QString companyName;
    QString addressMail1, addressMail2, addressMail3;
    QString street1, street2, street3;
    QString addressL4;
    int country = 0; // 0 Australia, 1 New Zealand, 2 United Kingdom
    bool useChartOfAccounts = false;
    int letterheadHeight = 25;

    QString contactName, telephoneNo, faxNo, websiteAddress, emailAddress;

    QString gstNumber, abnNumber, acnNumber;
    bool gstRegistered = false;
    bool gstInclusive = false;

    int agingPeriod = 0; // 0 seven days, 1 fourteen, 2 thirty, 3 calendar months
    qint64 invoiceRef = 0, quoteRef = 0, receiptRef = 0, creditNoteRef = 0;
    bool externalPreview = false;

    QString bankName, branchName, bankAddress1, bankAddress2, accountName;
    QString bankCode, bankBranch, account, suffix; // Australia and New Zealand
    QString ukBankBranch, ukAccount;               // United Kingdom: sort code and account
    bool showRemittance = false;
    bool showBankDetails = false;

    QString logoFile; // the chosen logo; empty for none
};

// The highest document numbers the company has handed out; a counter below
// one of them would number a second document the same and overwrite the
// first one's archived PDF.
struct UsedNumbers
{
    qint32 invoice = 0;
    qint32 quote = 0;
    qint32 receipt = 0;
    qint32 creditNote = 0;
};
UsedNumbers HighestUsedNumbers(const TTollisSystem& system);

// A refused entry: the page to bring forward, the field to point at, the text.
struct DetailsCheck
{
    DetailsPage page;
    DetailsField field;
    QString message;
};

// "VAT" for the United Kingdom, "GST" elsewhere.
QString TaxWordFor(int country);

// Whether the bank account must be complete: the bank details are to be shown
// on the remittance advice, or some part of the number has been typed.
bool BankDetailsRequired(const CompanyDetails& details);

// The checks of OK, in order; the first failure is returned. nameTaken tells
// whether another company already has the name.
std::optional<DetailsCheck> ValidateCompanyDetails(const CompanyDetails& details, const UsedNumbers& used,
                                                   const std::function<bool(const QString&)>& nameTaken);

// The dialog's values for a company record; a non-empty preset name replaces
// the record's name.
CompanyDetails ReadCompanyDetails(const Company_Rec& company, const QString& presetName);

// Stores the confirmed values in the record (the logo excepted). Counters
// other than the four document counters keep their values; the fields the
// dialog does not show are emptied.
void WriteCompanyDetails(const CompanyDetails& details, Company_Rec& company);

// The letterhead height as shown: a stored value outside 10 to 100 is 25.
int ShownLetterheadHeight(qint32 stored);
// A typed letterhead height held to 10 to 60.
int ClampLetterheadHeight(int typed);

// What a country does to the layout.
struct CountryLayout
{
    bool taxNumberVisible;  // the GST or VAT number
    bool abnAcnVisible;     // ABN and ACN
    bool auNzBankVisible;   // code, branch, account, suffix
    bool ukBankVisible;     // sort code and account
    bool invoiceTypeVisible;
    bool codeAndSuffixVisible;
    QString branchCaption;
    QString accountCaption;
    int branchMaxLength;
    int accountMaxLength;
    bool emptyCodeAndSuffix; // the United Kingdom has no bank code or suffix
};
CountryLayout LayoutForCountry(int country);

// The captions that carry the tax word.
struct TaxCaptions
{
    QString page;         // the word itself
    QString numberLabel;  // word + " Number:"
    QString registered;   // word + " Registered?"
    QStringList invoiceTypeLabels; // the six explanations, exclusive first
};
TaxCaptions TaxCaptionsFor(const QString& word);

// The e-mail field's filter: lower case, and only the characters an address
// may hold. removed lists what was taken out, in order.
struct EmailFilterResult
{
    QString text;
    QStringList removed;
};
EmailFilterResult FilterEmailText(const QString& typed);
bool IsEmailCharacter(QChar c);
// "You can not use the character , , space in an email address."; empty when
// nothing was removed.
QString EmailFilterHint(const QStringList& removed);

// The bank-number fields' keys. ch is the character the key types (a control
// character for Ctrl with a letter); ctrlHeld is the dialog's Ctrl flag.
bool BankCharacterPasses(QChar ch, bool ctrlHeld, int country);
// Whether releasing the key moves the focus on: New Zealand only, the field
// full, and not a key that moves within the field.
bool BankKeyMovesFocus(int qtKey, int country, int length, int maxLength);

// The sample ABN the testing shortcut fills in; it passes IsValidABN.
inline constexpr const char* SampleABN = "51824753556";
// Shift+3 in the ABN field, only while the testing switch is on.
bool IsSampleAbnKey(int qtKey, Qt::KeyboardModifiers modifiers, bool testing);

// Replaces the company's logo with the chosen file, or removes it when none
// is chosen. The chosen file is copied next to the logo under a temporary
// name and only then takes the logo's place, so a copy that fails leaves the
// old logo as it was; choosing the logo file itself changes nothing. False
// when the copy failed.
[[nodiscard]] bool ReplaceLogoFile(TDirManager& dirs, const QString& chosen);

} // namespace qm
