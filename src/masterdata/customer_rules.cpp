/*
 * Checks and converts what a user types for a customer before it reaches the customer's record.
 * While typing, the two filters split a text into what stays and what goes, and the hint functions
 * word the reason. For a save, a record is read into a CustomerInput, edited, passed to
 * CheckCustomer and then written back with WriteCustomerInput. CheckCustomer stops at the first
 * failure and may alter the website in its input, so the write must use that same input. It can
 * also pass while asking for the statement question, which the caller has to put to the user
 * before saving.
 */
#include "masterdata/customer_rules.h"

#include "core/text_helpers.h"
#include "store/balances.h"
#include "store/numbering.h"
#include "store/tollis_system.h"

namespace qm {

namespace {

bool isCodeCharacterRemoved(QChar c)
{
    // Works on one UTF-16 unit: up to 32 covers the control characters and the blank. Both halves
    // of a surrogate pair lie far above 127, so such a character is removed whole.
    const char16_t u = c.unicode();
    if (u <= 32 || u >= 127)
        return true;
    return QStringView(u"\"*/:<>?\\|").contains(c);
}

bool isEmailCharacterKept(QChar c)
{
    // Letters and digits are compared by range, not with isLetter, so accented letters are taken
    // out.
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    return QStringView(u"&'*+-./=?@^_{}~").contains(c);
}

QString removedName(QChar c)
{
    return c == u' ' ? QStringLiteral("space") : QString(c);
}

// Both bounds are themselves allowed: CheckCustomer refuses a date before the first or after the
// last.
const Date kFirstOpeningDate = MinValidDate;
const Date kLastOpeningDate = MaxValidDate;

// Kinds that open a customer's history: invoice, credit note, adjustment,
// receipt, discount.
bool opensHistory(quint8 kind)
{
    return kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 8;
}

} // namespace

// Upper case comes first, so both results hold the upper-case form: "ab c*1" gives the text "ABC1"
// and removed " *". The length can grow on the way, as the German sharp s becomes "SS".
TypingFilter FilterCustomerCode(const QString& text)
{
    TypingFilter f;
    const QString upper = text.toUpper();
    for (const QChar c : upper) {
        if (isCodeCharacterRemoved(c))
            f.removed.append(c);
        else
            f.text.append(c);
    }
    return f;
}

QString CustomerCodeHint()
{
    return QStringLiteral("You cannot use the characters \\ / : * ? \" < > | or space in the customer code.");
}

// Tests for the characters CustomerCodeHint names, so its message fits the failure. The typing
// filter is stricter: it also takes out control characters and codes from 127 up.
bool CodeHoldsForbiddenCharacter(const QString& code)
{
    return std::any_of(code.begin(), code.end(), [](QChar c) { return QStringView(u"\\/:*?<>|\" ").contains(c); });
}

TypingFilter FilterEmailAddress(const QString& text)
{
    TypingFilter f;
    for (const QChar c : text) {
        if (isEmailCharacterKept(c))
            f.text.append(c);
        else
            f.removed.append(c);
    }
    return f;
}

// A blank would be invisible in the message, hence its name: removed " (" reads "You can not use
// the character space, ( in an email address." A character removed twice is listed twice.
QString EmailFilterHint(const QString& removed)
{
    QStringList names;
    for (const QChar c : removed)
        names << removedName(c);
    return QStringLiteral("You can not use the character ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" in an email address.");
}

// Returns nullopt when there is nothing to report. An empty address passes because the field is
// optional. The "." may stand anywhere, so "a.b@c" passes too.
std::optional<QString> EmailAddressProblem(const QString& address)
{
    if (address.isEmpty())
        return std::nullopt;
    if (address.count(u'@') != 1)
        return QStringLiteral("Please enter a valid e-mail address, with one '@'");
    if (!address.contains(u'.'))
        return QStringLiteral("Please enter a valid e-mail address, with a '.'");
    return std::nullopt;
}

QString WebsiteToStore(const QString& website)
{
    return website.startsWith(QLatin1String("http://")) ? website.mid(7) : website;
}

Money OpeningBalanceEntry::total() const
{
    return period1 + period2 + period3 + period4;
}

// A stored date of 0 means no opening balance: the entry comes back off with zero amounts,
// whatever the amount fields hold.
OpeningBalanceEntry OpeningBalanceOf(const Customer_Rec& rec)
{
    OpeningBalanceEntry b;
    if (rec.Opening_Balance_Date == 0)
        return b;
    b.on = true;
    b.date = rec.Opening_Balance_Date;
    b.period1 = rec.Opening_Minus_1_Balance;
    b.period2 = rec.Opening_Minus_2_Balance;
    b.period3 = rec.Opening_Minus_3_Balance;
    // The oldest part is what the other three leave of the total: 1000 with 400, 300 and 200 gives
    // 100. It turns negative when those three exceed the total.
    b.period4 = rec.Opening_Balance - b.period1 - b.period2 - b.period3;
    return b;
}

// Stores the total and the three newest parts, so OpeningBalanceOf can derive the fourth again:
// 400 + 300 + 200 + 100 is stored as 1000, and reading takes 900 off to get 100.
void WriteOpeningBalance(Customer_Rec& rec, const OpeningBalanceEntry& b)
{
    rec.Opening_Balance_Date = b.on ? b.date : 0;
    rec.Opening_Balance = b.on ? b.total() : 0;
    rec.Opening_Minus_1_Balance = b.on ? b.period1 : 0;
    rec.Opening_Minus_2_Balance = b.on ? b.period2 : 0;
    rec.Opening_Minus_3_Balance = b.on ? b.period3 : 0;
}

bool HasOpeningBalance(const Customer_Rec& rec)
{
    return rec.Opening_Balance_Date != 0 || rec.Opening_Balance != 0 || rec.Opening_Minus_1_Balance != 0 ||
           rec.Opening_Minus_2_Balance != 0 || rec.Opening_Minus_3_Balance != 0;
}

// Mirrors WriteCustomerInput field by field. A new editor needs a line in both, or its text is
// lost on reading or on saving.
CustomerInput CustomerInputOf(const Customer_Rec& r)
{
    CustomerInput in;
    in.code = r.Code.text();
    in.name = r.Name.text();
    in.abn = r.ABN_Number.text();
    in.mailing1 = r.Address_Mailing1.text();
    in.mailing2 = r.Address_Mailing2.text();
    in.mailing3 = r.Address_Mailing3.text();
    in.street1 = r.Address_Street1.text();
    in.street2 = r.Address_Street2.text();
    in.street3 = r.Address_Street3.text();
    in.common4 = r.Address_Common4.text();
    in.common5 = r.Address_Common5.text();
    in.firstName = r.Contact_First_Name.text();
    in.surname = r.Contact_Surname.text();
    in.salutation = r.Salutation.text();
    in.telephone = r.Telephone_No.text();
    in.fax = r.Fax_No.text();
    in.mobile = r.Mobile_No.text();
    in.email = r.Email_Address.text();
    in.website = r.Web_Site_Address.text();
    in.opening = OpeningBalanceOf(r);
    return in;
}

// Writes each field, edited or not, so the input should start from CustomerInputOf. A default
// CustomerInput would blank the texts, and its opening entry, being off, would clear the stored
// opening balance.
void WriteCustomerInput(Customer_Rec& r, const CustomerInput& in, bool withCode)
{
    if (withCode)
        r.Code.setText(in.code);
    r.Name.setText(in.name);
    r.ABN_Number.setText(in.abn);
    r.Address_Mailing1.setText(in.mailing1);
    r.Address_Mailing2.setText(in.mailing2);
    r.Address_Mailing3.setText(in.mailing3);
    r.Address_Street1.setText(in.street1);
    r.Address_Street2.setText(in.street2);
    r.Address_Street3.setText(in.street3);
    r.Address_Common4.setText(in.common4);
    r.Address_Common5.setText(in.common5);
    r.Contact_First_Name.setText(in.firstName);
    r.Contact_Surname.setText(in.surname);
    r.Salutation.setText(in.salutation);
    r.Telephone_No.setText(in.telephone);
    r.Fax_No.setText(in.fax);
    r.Mobile_No.setText(in.mobile);
    r.Email_Address.setText(in.email);
    r.Web_Site_Address.setText(in.website);
    WriteOpeningBalance(r, in.opening);
}

// Returns at the first failing check, so the order below decides which field the user is sent to.
// An empty result means the input passed and nothing needs asking.
CustomerCheckResult CheckCustomer(CustomerInput& in, const CustomerCheckContext& context, TTollisSystem& system)
{
    const auto fail = [](CustomerField field, const QString& message) {
        return CustomerCheckResult{CustomerCheck{field, message}, false};
    };
    if (in.code.isEmpty())
        return fail(CustomerField::Code, QStringLiteral("Please enter a customer Code."));
    if (CodeHoldsForbiddenCharacter(in.code))
        return fail(CustomerField::Code, CustomerCodeHint());
    // A customer that keeps its code would find itself in the lookup and be refused as a
    // duplicate. The comparison is exact, so a change of case alone still goes through the lookup.
    const bool sameCode = context.changeMode && in.code == context.oldCode;
    if (!sameCode && system.Customers().FindByCode(in.code))
        return fail(CustomerField::Code, QStringLiteral("Customer code already used, please enter a unique code."));
    if (in.name.isEmpty())
        return fail(CustomerField::Name, QStringLiteral("Please enter a customer Name."));
    if (const auto problem = EmailAddressProblem(in.email))
        return fail(CustomerField::EmailAddress, *problem);
    // Stays changed in the input even when a later check fails, so the dialog can already hold the
    // shortened website.
    in.website = WebsiteToStore(in.website);
    if (!in.abn.isEmpty() && !IsValidABN(in.abn))
        return fail(CustomerField::ABN, QStringLiteral("Invalid ABN Number"));
    if (!context.checkOpeningBalance)
        return {};

    const OpeningBalanceEntry& b = in.opening;
    // A switched-off group counts as date 0, whatever date it still holds.
    const Date date = b.on ? b.date : 0;
    if (date == 0) {
        // The total alone is not enough: 100 in period1 and -100 in period4 add up to 0. Period4
        // needs no test of its own, because it must be 0 when the total and the other three are.
        if (b.total() != 0 || b.period1 != 0 || b.period2 != 0 || b.period3 != 0)
            return fail(CustomerField::BalanceDate, QStringLiteral("Please enter a valid opening balance date"));
    } else {
        const QString picture = QStringLiteral("dd/mm/yyyy");
        if (date < kFirstOpeningDate)
            return fail(CustomerField::BalanceDate,
                        QStringLiteral("The minimum date allowed is ") + JulToStr(kFirstOpeningDate, picture));
        if (date > kLastOpeningDate)
            return fail(CustomerField::BalanceDate,
                        QStringLiteral("The maximum date allowed is ") + JulToStr(kLastOpeningDate, picture));
        // A new customer has no transactions to compare with, so this applies to changes alone.
        if (context.changeMode && context.customer) {
            TCustomerLedgerView view;
            FillCustomerLedgerView(system, &view, *context.customer, lvNoLetters | lvUnused | lvNoStatements | lvNoVoided);
            for (const Ledger_Rec* entry : view) {
                if (!opensHistory(entry->Document_Type))
                    continue;
                // An entry on the opening date itself is accepted; one from an earlier day is not.
                if (entry->Date < date)
                    return fail(CustomerField::BalanceDate, QStringLiteral("There are transactions from ") +
                                                                JulToStr(entry->Date, picture) +
                                                                QStringLiteral("\rPlease enter an earlier date"));
                // Leaves after the first entry that opens a history, passed or not. This relies on
                // the view running from the oldest entry on; in another order an earlier
                // transaction could go unnoticed.
                break;
            }
        }
    }
    if (!context.changeMode || !context.customer)
        return {};
    const Customer_Rec& stored = context.customer->Rec;
    // Period4 is covered by the total with the other three. The comparison uses the effective
    // date, so a group switched off with zero amounts equals a record whose five opening fields
    // are 0.
    const bool unchanged = date == stored.Opening_Balance_Date && b.total() == stored.Opening_Balance &&
                           b.period1 == stored.Opening_Minus_1_Balance && b.period2 == stored.Opening_Minus_2_Balance &&
                           b.period3 == stored.Opening_Minus_3_Balance;
    // An unchanged balance is tested first, which spares the user the question and the ledger a
    // search.
    if (unchanged || NoStatementsFrom(system.Ledger(), *context.customer, date))
        return {};
    // No failure, but the save has to wait for the user's answer to StatementQuestionText.
    return {std::nullopt, true};
}

// The offsets 0 to -3 follow period1 to period4, newest first, so each caption belongs to the
// amount at the same position.
QStringList OpeningPeriodCaptions(const Company_Rec& company, Date date)
{
    const Date at = date != 0 ? date : company.Current_Processing_Date;
    return {PeriodName(company, 0, at), PeriodName(company, -1, at), PeriodName(company, -2, at),
            PeriodName(company, -3, at)};
}

QString StatementQuestionText()
{
    return QStringLiteral("The opening balance date is in a period for which statements have already been run.\r\r"
                          "Are you sure you wish to use this date?");
}

} // namespace qm
