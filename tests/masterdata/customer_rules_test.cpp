/*
 * Checks the rules behind customer entry without a window: filters that clean typed text, validity
 * tests, the ordered check of a whole customer, and the conversion of opening balances to and from
 * a record. A test fills a CustomerInput and a CustomerCheckContext, then passes them to
 * CheckCustomer with a company whose customers and ledger the answer depends on. The result
 * separates a failure, which names the field and the message, from askStatements, which asks for
 * confirmation of input that is otherwise valid. CheckCustomer also writes to its input, so the
 * input has to be a variable that can be looked at afterwards.
 */
#include "core/text_helpers.h"
#include "masterdata/customer_rules.h"
#include "masterdata_company.h"
#include "store/balances.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::d;
using MasterData = test::MasterDataCompany;

TEST(CustomerRules, TypingFilters)
{
    // The input mixes both effects of the filter: letters are raised to upper case and kept, while
    // the blank and the asterisk are dropped and reported in the order they were met.
    const TypingFilter code = FilterCustomerCode(QStringLiteral("ab c*d"));
    EXPECT_EQ(code.text, QStringLiteral("ABCD"));
    EXPECT_EQ(code.removed, QStringLiteral(" *"));
    // Besides the characters named in the hint, control characters go too: the tab between i and j
    // and the trailing 0x7F leave no trace in the result.
    EXPECT_EQ(FilterCustomerCode(QStringLiteral("a\"b/c:d<e>f?g\\h|i\tj\x7f")).text, QStringLiteral("ABCDEFGHIJ"));
    // The two UTF-8 bytes decode to one accented letter, which is dropped, not turned into a plain
    // E, so four typed characters leave three.
    EXPECT_EQ(FilterCustomerCode(QString::fromUtf8("caf\xC3\xA9")).text, QStringLiteral("CAF"));
    EXPECT_FALSE(FilterCustomerCode(QStringLiteral("smith-1")).changed()); // only upper-cased
    EXPECT_EQ(CustomerCodeHint(),
              QStringLiteral("You cannot use the characters \\ / : * ? \" < > | or space in the customer code."));

    // The removed characters feed the hint directly. A blank would be invisible in the message, so
    // it is spelled out as a word.
    const TypingFilter blank = FilterEmailAddress(QStringLiteral("jo smith@example.com"));
    EXPECT_EQ(blank.text, QStringLiteral("josmith@example.com"));
    EXPECT_EQ(EmailFilterHint(blank.removed), QStringLiteral("You can not use the character space in an email address."));
    const TypingFilter pasted = FilterEmailAddress(QStringLiteral("a#b%c@d.com"));
    EXPECT_EQ(pasted.text, QStringLiteral("abc@d.com"));
    // Several removed characters are listed in typing order with a comma between them, in the same
    // singular sentence.
    EXPECT_EQ(EmailFilterHint(pasted.removed), QStringLiteral("You can not use the character #, % in an email address."));
    EXPECT_FALSE(FilterEmailAddress(QStringLiteral("o'neil+news{1}~^_=?*&/-@x.co")).changed());

    // An empty address is no problem, because the address is optional. The count of at signs is
    // tested before the dot: "ab.com" has a dot but is told about the missing '@'.
    EXPECT_EQ(EmailAddressProblem(QString()), std::nullopt);
    EXPECT_EQ(EmailAddressProblem(QStringLiteral("a@@b.com")), QStringLiteral("Please enter a valid e-mail address, with one '@'"));
    EXPECT_EQ(EmailAddressProblem(QStringLiteral("ab.com")), QStringLiteral("Please enter a valid e-mail address, with one '@'"));
    EXPECT_EQ(EmailAddressProblem(QStringLiteral("a@bcom")), QStringLiteral("Please enter a valid e-mail address, with a '.'"));

    EXPECT_EQ(WebsiteToStore(QStringLiteral("http://example.com")), QStringLiteral("example.com"));
    EXPECT_EQ(WebsiteToStore(QStringLiteral("HTTP://example.com")), QStringLiteral("HTTP://example.com"));
    EXPECT_EQ(WebsiteToStore(QStringLiteral("https://example.com")), QStringLiteral("https://example.com"));
}

// Blanks do not count, but exactly eleven digits are needed and the checksum must hold. For 51 824
// 753 556 the first digit less one gives 4 1 8 2 4 7 5 3 5 5 6; weighted by 10, 1, 3, 5 and so on
// up to 19 this sums to 534, which is 6 times 89. Ending in 7 instead, the sum is 553 and the
// number fails.
TEST(CustomerRules, ValidABN)
{
    struct Case
    {
        const char* abn;
        bool valid;
    };
    const Case cases[] = {{"51 824 753 556", true}, {"51824753556", true}, {"53 004 085 616", true},
                          {"51 824 753 557", false}, {"5182475355", false}, {"5182475355A", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsValidABN(QLatin1String(c.abn)), c.valid) << c.abn;
}

// One row of the table for the ordered check. The edit spoils a valid input, the context or both;
// a row without a field must pass, and its message is then not compared.
struct CustomerCase
{
    const char* label;
    std::function<void(CustomerInput&, CustomerCheckContext&)> edit;
    std::optional<CustomerField> field;
    QString message;
};

// Some rows break two rules at once to pin the order of the checks: code before name, name before
// e-mail address, e-mail address before ABN. Only the first failure is reported, so moving a check
// changes which field the user is sent to.
TEST(CustomerRules, ChecksInOrder)
{
    MasterData k;
    TCustomer* jones = k.addCustomer("JONES", "Jones");
    TCustomer* gone = k.addCustomer("GONE", "Gone");
    // A customer tagged for deletion still holds its code, since it can be restored later; giving
    // the code away would then leave two customers with the same one.
    gone->Rec.Tagged_For_Deletion = true;

    // The smallest input that passes: a code and a name. The empty ABN, e-mail address and website
    // are accepted, so a row fails only through its own edit.
    const auto base = [] {
        CustomerInput in;
        in.code = QStringLiteral("SMITH");
        in.name = QStringLiteral("Smith & Sons");
        return in;
    };
    // Fills just the newest and the oldest of the four periods, which is enough to have an amount
    // at either end; the middle two keep their defaults.
    const auto opening = [](Date date, Money p1, Money p4) {
        OpeningBalanceEntry b;
        b.on = true;
        b.date = date;
        b.period1 = p1;
        b.period4 = p4;
        return b;
    };
    const CustomerCase cases[] = {
        {"valid", [](CustomerInput&, CustomerCheckContext&) {}, std::nullopt, {}},
        {"no code", [](CustomerInput& in, CustomerCheckContext&) { in.code.clear(); in.name.clear(); },
         CustomerField::Code, "Please enter a customer Code."},
        {"imported code with a blank", [](CustomerInput& in, CustomerCheckContext&) { in.code = "SMI TH"; },
         CustomerField::Code, CustomerCodeHint()},
        {"taken", [](CustomerInput& in, CustomerCheckContext&) { in.code = "JONES"; }, CustomerField::Code,
         "Customer code already used, please enter a unique code."},
        {"taken by a deleted customer", [](CustomerInput& in, CustomerCheckContext&) { in.code = "GONE"; },
         CustomerField::Code, "Customer code already used, please enter a unique code."},
        {"own code unchanged",
         [jones](CustomerInput& in, CustomerCheckContext& c) {
             // The code is in use, but by the customer being changed. Because it equals oldCode it
             // is not a duplicate; without that exemption no existing customer could be saved
             // again.
             in.code = "JONES";
             c.changeMode = true;
             c.oldCode = "JONES";
             c.customer = jones;
         },
         std::nullopt, {}},
        {"changed to a taken code",
         [jones](CustomerInput& in, CustomerCheckContext& c) {
             // Here the code differs from oldCode, so change mode gives no exemption and the
             // tagged customer's code counts as taken.
             in.code = "GONE";
             c.changeMode = true;
             c.oldCode = "JONES";
             c.customer = jones;
         },
         CustomerField::Code, "Customer code already used, please enter a unique code."},
        {"no name", [](CustomerInput& in, CustomerCheckContext&) { in.name.clear(); in.email = "x"; },
         CustomerField::Name, "Please enter a customer Name."},
        {"two at signs", [](CustomerInput& in, CustomerCheckContext&) { in.email = "a@b@c.com"; in.abn = "1"; },
         CustomerField::EmailAddress, "Please enter a valid e-mail address, with one '@'"},
        {"no dot", [](CustomerInput& in, CustomerCheckContext&) { in.email = "a@bcom"; }, CustomerField::EmailAddress,
         "Please enter a valid e-mail address, with a '.'"},
        {"bad ABN", [](CustomerInput& in, CustomerCheckContext&) { in.abn = "51 824 753 557"; }, CustomerField::ABN,
         "Invalid ABN Number"},
        {"amount without a date",
         [&](CustomerInput& in, CustomerCheckContext& c) {
             // A date of 0 means none was entered. With 1000 in a period the amount could not be
             // aged, so the date becomes compulsory.
             in.opening = opening(0, 1000, 0);
             c.checkOpeningBalance = true;
         },
         CustomerField::BalanceDate, "Please enter a valid opening balance date"},
        {"no date and nothing owing",
         [&](CustomerInput& in, CustomerCheckContext& c) {
             // The same missing date passes when the periods are all zero, because there is no
             // amount that needs one.
             in.opening = opening(0, 0, 0);
             c.checkOpeningBalance = true;
         },
         std::nullopt, {}},
        {"first allowed date",
         [&](CustomerInput& in, CustomerCheckContext& c) {
             // The lower limit is inclusive: 1 January 2000 passes and the day before, in the next
             // row, fails.
             in.opening = opening(d(1, 1, 2000), 0, 500);
             c.checkOpeningBalance = true;
         },
         std::nullopt, {}},
        {"before 2000",
         [&](CustomerInput& in, CustomerCheckContext& c) {
             in.opening = opening(d(31, 12, 1999), 0, 500);
             c.checkOpeningBalance = true;
         },
         CustomerField::BalanceDate, "The minimum date allowed is 01/01/2000"},
        {"last allowed date",
         [&](CustomerInput& in, CustomerCheckContext& c) {
             // The upper limit is inclusive as well, and it falls on the first of December, not on
             // the last day of the year: the 2nd is already refused.
             in.opening = opening(d(1, 12, 2999), 0, 500);
             c.checkOpeningBalance = true;
         },
         std::nullopt, {}},
        {"after the last date",
         [&](CustomerInput& in, CustomerCheckContext& c) {
             in.opening = opening(d(2, 12, 2999), 0, 500);
             c.checkOpeningBalance = true;
         },
         CustomerField::BalanceDate, "The maximum date allowed is 01/12/2999"},
        {"hidden or untouched balance is not checked",
         [&](CustomerInput& in, CustomerCheckContext&) { in.opening = opening(d(31, 12, 1999), 1000, 0); },
         std::nullopt, {}},
    };
    for (const CustomerCase& c : cases) {
        // Input and context are made anew for each row, as the edits and CheckCustomer itself both
        // change what they are given.
        CustomerInput in = base();
        CustomerCheckContext context;
        c.edit(in, context);
        const CustomerCheckResult result = CheckCustomer(in, context, k.system);
        // This has to stop the test on a mismatch: the comparison below reads the expected field,
        // which is empty in rows that should pass.
        ASSERT_EQ(result.failure.has_value(), c.field.has_value()) << c.label;
        EXPECT_FALSE(result.askStatements) << c.label;
        if (result.failure) {
            EXPECT_EQ(result.failure->field, *c.field) << c.label;
            EXPECT_EQ(result.failure->message, c.message) << c.label;
        }
    }

    // The ABN is checked whatever the company's country.
    MasterData uk(CountryUnitedKingdom);
    CustomerInput imported = base();
    // Eleven digits, so only the checksum can reject it: the weighted sum is 455, which leaves 10
    // when divided by 89.
    imported.abn = QStringLiteral("12345678901");
    const CustomerCheckResult ukResult = CheckCustomer(imported, {}, uk.system);
    ASSERT_TRUE(ukResult.failure);
    EXPECT_EQ(ukResult.failure->field, CustomerField::ABN);

    // The website loses "http://" once the checks before it pass.
    CustomerInput web = base();
    // The result is ignored on purpose in the call below; what matters is that the caller's own
    // input has been rewritten.
    web.website = QStringLiteral("http://smith.example.com");
    (void)CheckCustomer(web, {}, k.system);
    EXPECT_EQ(web.website, QStringLiteral("smith.example.com"));
}

// Two dates on the ledger limit an opening balance date. It may not fall after the earliest real
// transaction, and if a statement exists on or after it the user is asked first.
TEST(CustomerRules, OpeningDateAgainstTheLedgerAndStatements)
{
    MasterData k;
    TCustomer* smith = k.addCustomer("SMITH", "Smith");
    smith->Rec.Opening_Balance_Date = d(1, 1, 2024);
    smith->Rec.Opening_Balance = 5000;
    // The whole 5000 sits in the second period, so the oldest period, worked out as the remainder,
    // comes to 0.
    smith->Rec.Opening_Minus_1_Balance = 5000;
    const auto entry = [&](quint8 kind, Date date) {
        auto e = New_Ledger_Rec();
        e->Customer = smith->Rec.LRN;
        e->Date = date;
        e->Document_Type = kind;
        e->Document_ID = 1;
        k.system.Ledger().Add(std::move(e));
    };
    entry(ldLetter, d(1, 2, 2024)); // letters do not count
    entry(ldInvoice, d(10, 2, 2024));
    entry(ldStatement, d(28, 2, 2024));

    // The context describes an edit of SMITH itself: oldCode and customer both point to it, so the
    // duplicate test passes and the checks reach the opening balance.
    CustomerCheckContext change;
    change.changeMode = true;
    change.oldCode = QStringLiteral("SMITH");
    change.customer = smith;
    change.checkOpeningBalance = true;
    CustomerInput in = CustomerInputOf(smith->Rec);
    EXPECT_EQ(in.opening.period4, 0);

    // One day after the invoice is too late. The message names the 10th, not the letter's 1
    // February, which proves that the letter was passed over.
    in.opening.date = d(11, 2, 2024);
    CustomerCheckResult r = CheckCustomer(in, change, k.system);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->message, QStringLiteral("There are transactions from 10/02/2024\rPlease enter an earlier date"));

    in.opening.date = d(10, 2, 2024); // on the invoice's day; no statement from then on? one on 28/02
    r = CheckCustomer(in, change, k.system);
    EXPECT_FALSE(r.failure);
    EXPECT_TRUE(r.askStatements);

    // Unchanged values never ask.
    in = CustomerInputOf(smith->Rec);
    // The stored date, 1 January, also lies before the statement of 28 February, so asking depends
    // on the value having changed and not on the date alone.
    r = CheckCustomer(in, change, k.system);
    EXPECT_FALSE(r.failure);
    EXPECT_FALSE(r.askStatements);

    // A date after every statement is valid without the question.
    k.system.Ledger().Clear();
    // With only a statement on the ledger, 1 March is accepted although it is later, so a
    // statement does not count as a transaction that limits the date.
    entry(ldStatement, d(28, 2, 2024));
    in.opening.date = d(1, 3, 2024);
    r = CheckCustomer(in, change, k.system);
    EXPECT_FALSE(r.failure);
    EXPECT_FALSE(r.askStatements);

    EXPECT_EQ(StatementQuestionText(),
              QStringLiteral("The opening balance date is in a period for which statements have already been run.\r\r"
                             "Are you sure you wish to use this date?"));
}

// The record stores the total and three periods, while the entry form works with four periods. The
// fourth is derived on reading and folded back into the total on writing.
TEST(CustomerRules, OpeningBalanceFieldsRoundTrip)
{
    Customer_Rec rec;
    rec.Opening_Balance_Date = 150000;
    rec.Opening_Balance = 10000;
    rec.Opening_Minus_1_Balance = 1000;
    rec.Opening_Minus_2_Balance = 2000;
    rec.Opening_Minus_3_Balance = 3000;
    const OpeningBalanceEntry b = OpeningBalanceOf(rec);
    EXPECT_TRUE(b.on);
    // 10000 less 1000, 2000 and 3000 leaves 4000 for the oldest period; adding the four together
    // restores the stored total.
    EXPECT_EQ(b.period4, 4000);
    EXPECT_EQ(b.total(), 10000);
    Customer_Rec copy;
    WriteOpeningBalance(copy, b);
    EXPECT_EQ(copy.Opening_Balance, 10000);
    EXPECT_EQ(copy.Opening_Minus_3_Balance, 3000);
    OpeningBalanceEntry off = b;
    off.on = false;
    // The copy still holds the values written above. Switching the balance off has to clear them,
    // or the old amounts would go on being counted.
    WriteOpeningBalance(copy, off);
    EXPECT_EQ(copy.Opening_Balance_Date, 0);
    EXPECT_EQ(copy.Opening_Balance, 0);
    EXPECT_EQ(copy.Opening_Minus_1_Balance, 0);
    EXPECT_FALSE(HasOpeningBalance(copy));
    EXPECT_TRUE(HasOpeningBalance(rec));

    MasterData k;
    EXPECT_EQ(OpeningPeriodCaptions(k.system.Company(), 0),
              (QStringList{"1-30 Days", "31-60 Days", "61-90 Days", "91+ Days"}));
}

} // namespace
} // namespace qm
