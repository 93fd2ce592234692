/*
 * Turns a stored company record into plain values, judges edited values, and writes them back.
 * ReadCompanyDetails fills a CompanyDetails, ValidateCompanyDetails compares it with the numbers
 * HighestUsedNumbers has gathered, and WriteCompanyDetails stores it. The write checks nothing
 * itself, so validation has to come before it. The functions for layout, captions and key
 * filtering answer from their arguments alone and keep no state between calls. ReplaceLogoFile
 * stands apart: it works on the disk and on the directory manager, not on the record.
 */
#include "app/company_details_rules.h"

#include "platform/whole_file.h"
#include "settings/dir_manager.h"
#include "core/text_helpers.h"
#include "store/country_defaults.h"
#include "store/tollis_system.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qm {

// The six bank fields have no case of their own and reach Bank through the default. A field added
// to the enum lands there too unless it gets a case here.
DetailsPage PageOf(DetailsField field)
{
    switch (field) {
    case DetailsField::CompanyName: return DetailsPage::General;
    case DetailsField::EmailAddress: return DetailsPage::Contact;
    case DetailsField::ABNNumber:
    case DetailsField::GSTNumber: return DetailsPage::Tax;
    case DetailsField::InvoiceRef:
    case DetailsField::QuoteRef:
    case DetailsField::ReceiptRef:
    case DetailsField::CreditNoteRef: return DetailsPage::Processing;
    default: return DetailsPage::Bank;
    }
}

namespace {

// Scans the whole list, so no sort order is assumed. An empty list gives 0, which lets a counter
// of 0 pass the check against used numbers.
template <class List>
qint32 highestReference(const List& list)
{
    qint32 highest = 0;
    for (const auto* header : list)
        highest = std::max(highest, header->Reference_No);
    return highest;
}

std::optional<DetailsCheck> fail(DetailsField field, const QString& message)
{
    return DetailsCheck{PageOf(field), field, message};
}

// Ctrl with C, V or X as the control character the key types.
constexpr char16_t CtrlC = 0x03;
constexpr char16_t CtrlV = 0x16;
constexpr char16_t CtrlX = 0x18;
constexpr char16_t Backspace = 0x08;

} // namespace

// The braces fill UsedNumbers by position: invoice, quote, receipt, credit note. All four are
// qint32, so a swapped pair would compile and check counters against the wrong documents.
UsedNumbers HighestUsedNumbers(const TTollisSystem& system)
{
    return {highestReference(system.Invoices()), highestReference(system.Quotes()),
            highestReference(system.Receipts()), highestReference(system.CreditNotes())};
}

QString TaxWordFor(int country)
{
    return country == CountryUnitedKingdom ? QStringLiteral("VAT") : QStringLiteral("GST");
}

bool BankDetailsRequired(const CompanyDetails& d)
{
    if (d.showBankDetails)
        return true;
    // For the United Kingdom just its own two fields count. A bank code or suffix left over from
    // another country does not make the account compulsory.
    if (d.country == CountryUnitedKingdom)
        return !d.ukBankBranch.isEmpty() || !d.ukAccount.isEmpty();
    return !d.bankCode.isEmpty() || !d.bankBranch.isEmpty() || !d.account.isEmpty() || !d.suffix.isEmpty();
}

// Changes nothing; an empty result means the details are accepted. The order of the checks decides
// which message the user sees first: name, e-mail, counters, bank, tax number.
std::optional<DetailsCheck> ValidateCompanyDetails(const CompanyDetails& d, const UsedNumbers& used,
                                                   const std::function<bool(const QString&)>& nameTaken)
{
    if (d.companyName.isEmpty())
        return fail(DetailsField::CompanyName, QStringLiteral("Please enter your company name"));
    // An empty function skips this check; calling one would throw std::bad_function_call.
    if (nameTaken && nameTaken(d.companyName))
        return fail(DetailsField::CompanyName, QStringLiteral("This company name is already in use"));
    if (!d.emailAddress.isEmpty() && d.emailAddress.count(QLatin1Char('@')) != 1)
        return fail(DetailsField::EmailAddress, QStringLiteral("Please enter a valid e-mail address, with one '@'"));
    if (!d.emailAddress.isEmpty() && !d.emailAddress.contains(QLatin1Char('.')))
        return fail(DetailsField::EmailAddress, QStringLiteral("Please enter a valid e-mail address, with a '.'"));

    // Pairs a typed counter with the highest number in use. value is 64 bits wide, so comparing it
    // with used widens the smaller side and a very large entry is not cut before it is judged.
    struct Counter { qint64 value; qint32 used; DetailsField field; const char* word; };
    const Counter counters[] = {
        {d.invoiceRef, used.invoice, DetailsField::InvoiceRef, "invoice"},
        {d.quoteRef, used.quote, DetailsField::QuoteRef, "quote"},
        {d.receiptRef, used.receipt, DetailsField::ReceiptRef, "receipt"},
        {d.creditNoteRef, used.creditNote, DetailsField::CreditNoteRef, "credit note"},
    };
    // All four are tested for negatives before one is compared with used numbers. With an invoice
    // counter too low and a receipt counter of -1, the receipt message comes first.
    for (const Counter& c : counters)
        if (c.value < 0)
            return fail(c.field, QStringLiteral("Please enter a valid %1 number").arg(QLatin1String(c.word)));
    // The counter may equal the highest number in use. With invoices up to 120, an entry of 119 is
    // refused and 120 passes. The text holds %2 twice, and arg replaces both with the same number.
    for (const Counter& c : counters)
        if (c.value < c.used)
            return fail(c.field, QStringLiteral("The %1 numbers up to %2 have already been used. "
                                                "Please enter %2 or more.")
                                     .arg(QLatin1String(c.word))
                                     .arg(c.used));

    if (BankDetailsRequired(d)) {
        switch (d.country) {
        case CountryAustralia:
            if (d.bankBranch.isEmpty())
                return fail(DetailsField::BankBranch, QStringLiteral("Please enter your BSB details"));
            if (d.account.isEmpty())
                return fail(DetailsField::Account, QStringLiteral("Please enter your bank account details"));
            break;
        case CountryNewZealand:
            if (d.bankCode.isEmpty())
                return fail(DetailsField::BankCode, QStringLiteral("Please enter your bank details"));
            if (d.bankBranch.isEmpty())
                return fail(DetailsField::BankBranch, QStringLiteral("Please enter your bank branch details"));
            if (d.account.isEmpty())
                return fail(DetailsField::Account, QStringLiteral("Please enter your bank account details"));
            if (d.suffix.isEmpty())
                return fail(DetailsField::Suffix, QStringLiteral("Please enter your bank account suffix details"));
            break;
        case CountryUnitedKingdom:
            if (d.ukBankBranch.isEmpty())
                return fail(DetailsField::UKBankBranch, QStringLiteral("Please enter your bank branch sort code"));
            if (d.ukAccount.isEmpty())
                return fail(DetailsField::UKAccount, QStringLiteral("Please enter your bank account number"));
            break;
        // A country outside these three passes without bank checks, even when the details are to
        // be shown.
        default: break;
        }
    }
    if (d.country == CountryAustralia && !d.abnNumber.isEmpty() && !IsValidABN(d.abnNumber))
        return fail(DetailsField::ABNNumber, QStringLiteral("Invalid ABN Number"));
    // The tax number is compulsory just for a registered company. For the United Kingdom the
    // message reads "Please enter your VAT Number".
    if ((d.country == CountryNewZealand || d.country == CountryUnitedKingdom) && d.gstRegistered &&
        d.gstNumber.isEmpty())
        return fail(DetailsField::GSTNumber,
                    QStringLiteral("Please enter your ") + TaxWordFor(d.country) + QStringLiteral(" Number"));
    return std::nullopt;
}

// Leaves logoFile empty. ReplaceLogoFile takes an empty choice as removal, so the logo's name has
// to be filled in separately before it is handed on.
CompanyDetails ReadCompanyDetails(const Company_Rec& c, const QString& presetName)
{
    CompanyDetails d;
    d.companyName = presetName.isEmpty() ? c.Company_Name.text() : presetName;
    d.addressMail1 = c.Address_Mail_1.text();
    d.addressMail2 = c.Address_Mail_2.text();
    d.addressMail3 = c.Address_Mail_3.text();
    d.street1 = c.Address_Street_1.text();
    d.street2 = c.Address_Street_2.text();
    d.street3 = c.Address_Street_3.text();
    d.addressL4 = c.Address_L4.text();
    d.country = c.Country;
    d.useChartOfAccounts = c.Use_Chart_of_Accounts;
    d.letterheadHeight = ShownLetterheadHeight(c.LetterHead_Height);

    d.contactName = c.Contact_Name.text();
    d.telephoneNo = c.Telephone_No.text();
    d.faxNo = c.Fax_No.text();
    d.websiteAddress = c.Web_Site_Address.text();
    d.emailAddress = c.Email_Address.text();

    d.gstNumber = c.GST_Number.text();
    d.abnNumber = c.ABN_Number.text();
    d.acnNumber = c.ACN_Number.text();
    d.gstRegistered = c.GST_Registered;
    d.gstInclusive = c.GST_Inclusive;

    // A period above 3 has no meaning to the dialog and reads as seven days: 3 stays 3, 7 becomes
    // 0.
    d.agingPeriod = c.Preferred_Aging_Period <= 3 ? c.Preferred_Aging_Period : 0;
    d.invoiceRef = c.Last_Refce[lrInvoiceNo];
    d.quoteRef = c.Last_Refce[lrQuoteNo];
    d.receiptRef = c.Last_Refce[lrReceiptNo];
    d.creditNoteRef = c.Last_Refce[lrCreditNoteNo];
    d.externalPreview = c.External_Preview;

    d.bankName = c.My_Bank_Name.text();
    d.branchName = c.My_Bank_Branch_Name.text();
    d.bankAddress1 = c.My_Bank_Address1.text();
    d.bankAddress2 = c.My_Bank_Address2.text();
    d.accountName = c.My_Bank_Account_Name.text();
    d.bankCode = c.My_Bank_Code.text();
    d.bankBranch = c.My_Bank_Branch.text();
    d.account = c.My_Bank_Account_Number.text();
    d.suffix = c.My_Bank_Suffix.text();
    // The record has a single branch and account, so both sets of fields start from the same text.
    // WriteCompanyDetails later picks the set by country.
    d.ukBankBranch = d.bankBranch;
    d.ukAccount = d.account;
    d.showRemittance = c.Show_Remittance;
    d.showBankDetails = c.Show_Bank_Details;
    return d;
}

// Stores without judging: the values need to have passed ValidateCompanyDetails first, as several
// numbers are narrowed to the record's smaller types here.
void WriteCompanyDetails(const CompanyDetails& d, Company_Rec& c)
{
    c.Company_Name.setText(d.companyName);
    c.Address_Mail_1.setText(d.addressMail1);
    c.Address_Mail_2.setText(d.addressMail2);
    c.Address_Mail_3.setText(d.addressMail3);
    c.Address_Street_1.setText(d.street1);
    c.Address_Street_2.setText(d.street2);
    c.Address_Street_3.setText(d.street3);
    c.Address_L4.setText(d.addressL4);
    c.Contact_Name.setText(d.contactName);
    c.Telephone_No.setText(d.telephoneNo);
    c.Fax_No.setText(d.faxNo);
    c.Web_Site_Address.setText(d.websiteAddress);
    c.Email_Address.setText(d.emailAddress);
    c.GST_Number.setText(d.gstNumber);
    c.ABN_Number.setText(d.abnNumber);
    c.ACN_Number.setText(d.acnNumber);
    c.My_Bank_Name.setText(d.bankName);
    c.My_Bank_Branch_Name.setText(d.branchName);
    c.My_Bank_Address1.setText(d.bankAddress1);
    c.My_Bank_Address2.setText(d.bankAddress2);
    c.Country = quint8(d.country);
    if (d.country == CountryNewZealand)
        c.Mark_Copy = true;

    // These three are not filled from the dialog's values; whatever the record held in them is
    // lost on a write. The logo is handled as a file by ReplaceLogoFile instead.
    c.Title.clear();
    c.Logo_File_Name.clear();
    c.Barcode_Type = 0;

    // The counters are checked to lie between 0 and what nine digits hold.
    c.Last_Refce[lrQuoteNo] = qint32(d.quoteRef);
    c.Last_Refce[lrInvoiceNo] = qint32(d.invoiceRef);
    c.Last_Refce[lrCreditNoteNo] = qint32(d.creditNoteRef);
    c.Last_Refce[lrReceiptNo] = qint32(d.receiptRef);

    c.GST_Registered = d.gstRegistered;
    c.LetterHead_Height = d.letterheadHeight;
    c.Show_Remittance = d.showRemittance;
    c.Show_Bank_Details = d.showBankDetails;
    c.External_Preview = d.externalPreview;
    c.My_Bank_Code.setText(d.bankCode);
    // Just one pair can be stored. The chosen country decides which, and text typed into the other
    // pair is dropped.
    if (d.country == CountryUnitedKingdom) {
        c.My_Bank_Branch.setText(d.ukBankBranch);
        c.My_Bank_Account_Number.setText(d.ukAccount);
    } else {
        c.My_Bank_Branch.setText(d.bankBranch);
        c.My_Bank_Account_Number.setText(d.account);
    }
    c.My_Bank_Account_Name.setText(d.accountName);
    c.My_Bank_Suffix.setText(d.suffix);
    c.Preferred_Aging_Period = quint8(d.agingPeriod);
    c.GST_Inclusive = d.gstInclusive;
    c.Use_Chart_of_Accounts = d.useChartOfAccounts;
}

// Both ends count as valid: 9 and 101 give 25, while 10 and 100 are kept. The range is wider than
// ClampLetterheadHeight's, so a stored 80 is shown as 80 although a typed 80 becomes 60.
int ShownLetterheadHeight(qint32 stored)
{
    return stored < 10 || stored > 100 ? 25 : int(stored);
}

int ClampLetterheadHeight(int typed)
{
    return std::clamp(typed, 10, 60);
}

CountryLayout LayoutForCountry(int country)
{
    const bool uk = country == CountryUnitedKingdom;
    const bool nz = country == CountryNewZealand;
    // Australia is the fallback: a country number that is neither of the other two gets its
    // layout.
    const bool au = !uk && !nz;
    CountryLayout l;
    l.taxNumberVisible = nz || uk;
    l.abnAcnVisible = au;
    l.auNzBankVisible = !uk;
    l.ukBankVisible = uk;
    l.invoiceTypeVisible = !uk;
    l.codeAndSuffixVisible = !au;
    l.branchCaption = au ? QStringLiteral("BSB:") : QStringLiteral("-");
    l.accountCaption = au ? QStringLiteral("Account Number:") : QStringLiteral("-");
    // The limits 4 and 7 fit the branch and account parts of a New Zealand account number. They
    // come with the "-" captions, which stand between its parts.
    l.branchMaxLength = au ? 20 : 4;
    l.accountMaxLength = au ? 20 : 7;
    l.emptyCodeAndSuffix = uk;
    return l;
}

// The braces fill TaxCaptions by position, so the order must follow the struct. In the last list
// the first three texts describe exclusive prices and the last three inclusive ones. With "VAT"
// the first caption is "&VAT".
TaxCaptions TaxCaptionsFor(const QString& word)
{
    // The page's letter is the word's first, free among the dialog's others.
    return {QStringLiteral("&") + word,
            word + QStringLiteral(" Number:"),
            word + QStringLiteral(" Registered?"),
            {QStringLiteral("Item prices are Exclusive of ") + word, QStringLiteral("Line items show Exclusive of ") + word,
             word + QStringLiteral(" is added at the bottom"), QStringLiteral("Item prices are Inclusive of ") + word,
             QStringLiteral("Line items show Inclusive of ") + word,
             QStringLiteral("The ") + word + QStringLiteral(" content shows at the bottom")}};
}

bool IsEmailCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    return u < 128 && QStringView(u"&'*+-./=?@^_{}~").contains(c);
}

EmailFilterResult FilterEmailText(const QString& typed)
{
    EmailFilterResult r;
    const QString lower = typed.toLower();
    r.text.reserve(lower.size());
    for (const QChar c : lower) {
        if (IsEmailCharacter(c))
            r.text.append(c);
        else
            r.removed << (c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c));
    }
    return r;
}

QString EmailFilterHint(const QStringList& removed)
{
    if (removed.isEmpty())
        return QString();
    return QStringLiteral("You can not use the character ") + removed.join(QStringLiteral(", ")) +
           QStringLiteral(" in an email address.");
}

bool BankCharacterPasses(QChar ch, bool ctrlHeld, int country)
{
    const char16_t u = ch.unicode();
    if (ctrlHeld && (u == CtrlC || u == CtrlV || u == CtrlX))
        return true;
    // Backspace arrives as a character here and has to pass, or typed digits could not be deleted.
    if ((u >= u'0' && u <= u'9') || u == Backspace)
        return true;
    return country == CountryAustralia && u == u'-';
}

bool BankKeyMovesFocus(int qtKey, int country, int length, int maxLength)
{
    if (country != CountryNewZealand)
        return false;
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Delete:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right: return false;
    // A limit of 0 or less means the field never counts as full. With a limit of 4, the release
    // after the third digit stays and the one after the fourth moves on.
    default: return maxLength > 0 && length >= maxLength;
    }
}

bool IsSampleAbnKey(int qtKey, Qt::KeyboardModifiers modifiers, bool testing)
{
    // With Shift held the "3" key reports the character it types on most
    // layouts, so both count.
    return testing && modifiers == Qt::ShiftModifier && (qtKey == Qt::Key_3 || qtKey == Qt::Key_NumberSign);
}

bool ReplaceLogoFile(TDirManager& dirs, const QString& chosen)
{
    const QString current = dirs.GetLogoFileName();
    if (current.isEmpty())
        return false;
    if (chosen.compare(current, Qt::CaseInsensitive) == 0)
        return true;
    if (chosen.isEmpty()) {
        if (QFileInfo::exists(current))
            return QFile::remove(current);
        return true;
    }

    const QFileInfo source(chosen);
    if (!source.isFile())
        return false;
    const QString canonical = source.canonicalFilePath();
    // Canonical paths have links and relative parts resolved, so the same file under another
    // spelling is caught. For a missing logo the path is empty and cannot match, as the chosen
    // file exists.
    if (canonical == QFileInfo(current).canonicalFilePath())
        return true;

    const QString extension = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
    // The copy keeps the chosen type: "photo.png" becomes "logo.png" beside the current logo. An
    // extension that IsPlainExtension refuses gives "logo.bmp".
    const QString target = QFileInfo(current).path() + QStringLiteral("/logo") +
                           (TDirManager::IsPlainExtension(extension) ? extension : QStringLiteral(".bmp"));
    // The chosen file may already be the target, for instance a logo.png lying beside the current
    // logo.bmp. Then there is nothing to copy.
    if (canonical != QFileInfo(target).canonicalFilePath()) {
        QFile in(chosen);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        WholeFileWriter out(target);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        // Copies in blocks of 65536 bytes, so a large picture is not held in memory whole. An
        // empty block is a failure if the file reports an error.
        while (!in.atEnd()) {
            const QByteArray block = in.read(1 << 16);
            if (block.isEmpty() && in.error() != QFileDevice::NoError)
                return false;
            if (out.write(block) != block.size())
                return false;
        }
        if (!out.commit())
            return false;
    }
    // The new picture is in place before the old one goes.
    dirs.SetLogoFileType(extension);
    // When both paths are the same, the file there is the new picture and must stay. A failed
    // removal does not change the result, as the new logo is already in place.
    if (QFileInfo(current).absoluteFilePath() != QFileInfo(target).absoluteFilePath() && QFileInfo::exists(current))
        QFile::remove(current);
    return true;
}

} // namespace qm
