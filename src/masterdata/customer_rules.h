#pragma once

// The rules of the customer dialog, without a window: its typing filters,
// the ordered save checks and the opening balance.

#include "core/day_dates.h"
#include "core/money.h"
#include "masterdata/master_data_rules.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class TCustomer;
class TTollisSystem;
struct Company_Rec;
struct Customer_Rec;

enum class CustomerField { Code, Name, ABN, EmailAddress, Website, BalanceDate };
using CustomerCheck = FieldCheck<CustomerField>;

// What a typing filter left and what it took out, in the order found.
struct TypingFilter
{
    QString text;
    QString removed;
    bool changed() const { return !removed.isEmpty(); }
};

// The code editor: upper case as typed; control characters, blanks, the
// characters " * / : < > ? \ | and everything from code 127 up are removed.
TypingFilter FilterCustomerCode(const QString& text);
QString CustomerCodeHint();
// True when the code holds a character the code hint names.
bool CodeHoldsForbiddenCharacter(const QString& code);

// The e-mail editor keeps letters, digits and & ' * + - . / = ? @ ^ _ { } ~.
TypingFilter FilterEmailAddress(const QString& text);
// "You can not use the character " + the removed characters (a blank named
// "space"), separated by ", ", + " in an email address.".
QString EmailFilterHint(const QString& removed);
// The shape of a non-empty address: exactly one "@" and at least one ".".
std::optional<QString> EmailAddressProblem(const QString& address);

// A website typed with "http://" (exactly so) is kept without it.
QString WebsiteToStore(const QString& website);

// The opening balance as the dialog shows it: a flag, a date and the balance
// split by age, newest first. The oldest period is not stored: it is the
// total less the other three.
struct OpeningBalanceEntry
{
    bool on = false;
    Date date = 0;
    Money period1 = 0;
    Money period2 = 0;
    Money period3 = 0;
    Money period4 = 0;
    Money total() const;
    friend bool operator==(const OpeningBalanceEntry&, const OpeningBalanceEntry&) = default;
};
OpeningBalanceEntry OpeningBalanceOf(const Customer_Rec& rec);
// With the flag on, the date and the amounts (total recomputed); with it off
// all five fields become 0.
void WriteOpeningBalance(Customer_Rec& rec, const OpeningBalanceEntry& balance);
// A customer with any opening-balance field set shows the group, whatever
// the setting says, so its balance can always be seen and changed.
bool HasOpeningBalance(const Customer_Rec& rec);

// Every editor of the dialog.
struct CustomerInput
{
    QString code;
    QString name;
    QString abn;
    QString mailing1, mailing2, mailing3;
    QString street1, street2, street3;
    QString common4, common5;
    QString firstName;
    QString surname;
    QString salutation;
    QString telephone;
    QString fax;
    QString mobile;
    QString email;
    QString website;
    OpeningBalanceEntry opening;
};
CustomerInput CustomerInputOf(const Customer_Rec& rec);
// Every text into its field (cut to the field's capacity) and the opening
// balance; the code only when asked, the other fields of the record never.
void WriteCustomerInput(Customer_Rec& rec, const CustomerInput& input, bool withCode);

struct CustomerCheckContext
{
    bool changeMode = false;
    QString oldCode;
    // The customer being changed (change mode).
    const TCustomer* customer = nullptr;
    // The opening-balance checks run only while the group is shown and the
    // user changed its values: a stored balance the user did not touch can
    // never keep a customer from being saved.
    bool checkOpeningBalance = false;
};

struct CustomerCheckResult
{
    std::optional<CustomerCheck> failure;
    // The statement question must be asked before the customer is valid.
    bool askStatements = false;
};

// The save checks in order. The website loses its "http://" when the checks
// before it pass (it is written back into `input`).
CustomerCheckResult CheckCustomer(CustomerInput& input, const CustomerCheckContext& context,
                                  TTollisSystem& system);

// The opening-balance group's four period captions for a date (the session
// date when it is 0).
QStringList OpeningPeriodCaptions(const Company_Rec& company, Date date);

// The statement question of a changed opening balance.
inline constexpr char16_t StatementQuestionCaption[] = u"Opening Balance Date";
QString StatementQuestionText();

} // namespace qm
