/*
 * Holds the decisions behind the payment-terms screen and dialog as functions that need no window:
 * parsing and checking the typed values, choosing captions, and wording the delete question. Typed
 * text becomes whole numbers through TermsDaysOf and TermsDiscountOf, and CheckTerms judges those
 * numbers by kind. DeletePaymentTerms is the one function here that changes data, and it relies on
 * its caller for the set of record numbers in use.
 */
#include "masterdata/payment_terms_rules.h"

#include "store/document_rules.h"
#include "store/payment_terms_list.h"
#include "store/payment_terms_rules.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

namespace qm {

namespace {

constexpr qint64 kFullDiscount = 100000; // 100 % in thousandths

// The text is built on the first call and then shared; the three kinds of terms return it by
// reference.
const QString& discountRangeText()
{
    static const QString text = QStringLiteral("Please enter a discount between 1 and 100 %");
    return text;
}

const QString& noDiscountDaysText()
{
    static const QString text = QStringLiteral("The discount days should be 0 if there is no discount");
    return text;
}

// Both limits belong to the range: with 0 to 365, 365 passes and 366 does not. The -1 of an
// unreadable text falls outside because the ranges used here start at 0 or 1.
bool outside(qint64 value, qint64 low, qint64 high)
{
    return value < low || value > high;
}

} // namespace

// The position in this list is the kind number that CheckTerms and TermsLayoutFor switch on, so
// the order must match their cases: Standard is 0, Date Driven 1, Next Month 2.
QStringList TermsTypeNames()
{
    return {QStringLiteral("Standard"), QStringLiteral("Date Driven"), QStringLiteral("Next Month")};
}

qint64 TermsDaysOf(const QString& text)
{
    return ParseScaledText(text, 0).value_or(-1);
}

// Three decimals are kept, so 2.5 becomes 2500 and 100 becomes 100000, the limit in kFullDiscount.
qint64 TermsDiscountOf(const QString& text)
{
    return ParseScaledText(text, 3).value_or(-1);
}

// Stops at the first failure, so the order of the tests decides which field the user is sent to.
// Range tests come first, which lets the later comparisons rely on values that are numbers. An
// empty result means that no check failed; a kind outside 0 to 2, such as -1, has no checks.
std::optional<TermsCheck> CheckTerms(const TermsEntry& e)
{
    const bool discounted = e.discount > 0;
    const auto check = [](TermsField field, const QString& message) { return TermsCheck{field, message}; };
    switch (e.type) {
    case 0:
        if (outside(e.dueDay, 0, 365))
            return check(TermsField::DueDay,
                         QStringLiteral("Please enter a number of days the invoice is due in between 0 and 365"));
        if (outside(e.discount, 0, kFullDiscount))
            return check(TermsField::Discount, discountRangeText());
        // Zero days pass here only without a discount: 2500 with 0 days is refused, 0 with 0 days
        // is accepted.
        if (outside(e.discountDays, 0, 365) || (e.discountDays == 0 && discounted))
            return check(TermsField::DiscountDays, QStringLiteral("Please enter a number of days between 1 and 365"));
        // Both values count days from the invoice, so they compare directly: due in 30 allows 30
        // discount days but not 31. Terms due in 0 days therefore cannot carry a discount, which
        // needs at least 1 day.
        if (e.discountDays > e.dueDay)
            return check(TermsField::DiscountDays,
                         QStringLiteral("The discount days cannot be greater than the invoice due day"));
        if (e.discountDays != 0 && !discounted)
            return check(TermsField::DiscountDays, noDiscountDaysText());
        return std::nullopt;
    case 1:
        if (outside(e.dueDay, 1, 31))
            return check(TermsField::DueDay, QStringLiteral("Please enter the day of the month on which invoice is due"));
        if (outside(e.dueNextMonthDays, 0, 31))
            return check(TermsField::DueNextMonthDays, QStringLiteral("Please enter a day between 0 and 31"));
        if (outside(e.discount, 0, kFullDiscount))
            return check(TermsField::Discount, discountRangeText());
        // These are days of the month, hence the limit of 31. Without a discount, a day such as 10
        // passes this test and is refused by the next one, which has the fitting message.
        if (discounted ? outside(e.discountDays, 1, 31) : outside(e.discountDays, 0, 31))
            return check(TermsField::DiscountDays,
                         QStringLiteral("Please enter the day of the month before which the discount applies"));
        if (e.discountDays != 0 && !discounted)
            return check(TermsField::DiscountDays, noDiscountDaysText());
        return std::nullopt;
    case 2:
        if (outside(e.dueDay, 1, 31))
            return check(TermsField::DueDay,
                         QStringLiteral("Please enter the day of the following month on which invoice is due"));
        if (outside(e.discount, 0, kFullDiscount))
            return check(TermsField::Discount, discountRangeText());
        if (outside(e.discountDays, 0, 365) || (e.discountDays == 0 && discounted))
            return check(TermsField::DiscountDays, QStringLiteral("Please enter a number of days between 1 and 365"));
        if (e.discountDays != 0 && !discounted)
            return check(TermsField::DiscountDays, noDiscountDaysText());
        // The due day lies in the following month while the discount days run from the invoice
        // date, so up to 31 days of the invoice's month are added. Due on day 15 allows 46
        // discount days and refuses 47.
        if (e.discountDays > e.dueDay + 31)
            return check(TermsField::DiscountDays,
                         QStringLiteral("The discount days cannot be greater than the invoice due day"));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// In change mode the code is not looked at, since the terms being changed would be found under
// their own code.
bool TermsSaveEnabled(bool addMode, const QString& code, const QString& description, const TPayment_Terms& terms)
{
    if (!addMode)
        return !description.isEmpty();
    return !code.isEmpty() && !description.isEmpty() && !terms.FindByCode(code);
}

// Kind 1 is the one that shows the next-month row, matching CheckTerms, which tests
// dueNextMonthDays for that kind alone. Other numbers give no layout.
std::optional<TermsLayout> TermsLayoutFor(int type)
{
    switch (type) {
    case 0:
        return TermsLayout{QStringLiteral("Payment due in"), QStringLiteral("day(s)"), QStringLiteral("% if paid within"),
                           QStringLiteral("day(s) of invoice date"), false};
    case 1:
        return TermsLayout{QStringLiteral("Payment due on day"), QStringLiteral("of the month"),
                           QStringLiteral("% if paid before the"), QStringLiteral("day of the month "), true};
    case 2:
        return TermsLayout{QStringLiteral("Payment due on day"), QStringLiteral("of the following month"),
                           QStringLiteral("% if paid within"), QStringLiteral("day(s) of invoice date"), false};
    default:
        return std::nullopt;
    }
}

// The order must follow the grid's columns. EditItemExecute reads the code back from the first
// cell to find the record.
QStringList TermsRowTexts(const Payment_Terms_Rec& terms)
{
    return {terms.Code.text(), terms.Description.text(), PaymentTermsDesc(&terms)};
}

// A single record is named by its description, several by their codes: A1 and B2 give "A1, B2".
// The list should not be empty, as the plural wording would then count 0.
DeleteQuestion TermsDeleteQuestion(const QList<const Payment_Terms_Rec*>& terms)
{
    if (terms.size() == 1) {
        return {QStringLiteral("Delete payment term?"),
                QStringLiteral("Are you sure you want to delete \"") + terms.first()->Description.text() + u'"',
                QStringLiteral("Delete Payment Term")};
    }
    QStringList codes;
    for (const Payment_Terms_Rec* t : terms)
        codes << t->Code.text();
    return {QStringLiteral("Delete %1 payment terms?").arg(terms.size()),
            QStringLiteral("Are you sure you want to delete payment terms ") + codes.join(QStringLiteral(", ")) + u'?',
            QStringLiteral("Delete payment terms")};
}

ActionState TermsDeleteAction(const SelectionScan& scan)
{
    if (scan.state == 0)
        return {false, QStringLiteral("Delete payment term(s)")};
    if (scan.free)
        return {true, QStringLiteral("Delete payment term(s)")};
    return {false, QStringLiteral("Can't delete payment term(s) (Active)")};
}

// The number of selected rows plays no part beyond none or some; EditItemExecute takes the current
// row.
ActionState TermsEditAction(const SelectionScan& scan)
{
    if (scan.state == 0)
        return {false, QStringLiteral("Change this payment term")};
    if (scan.free)
        return {true, QStringLiteral("Change this payment term")};
    return {false, QStringLiteral("Can't change this payment term (Active)")};
}

// Does not look at the documents itself, so `used` must be up to date. A null pointer or a number
// in the set returns false with nothing changed.
bool DeletePaymentTerms(TTollisSystem& system, const Payment_Terms_Rec* terms, const QSet<qint32>& used)
{
    if (!terms || used.contains(terms->LRN))
        return false;
    // Customers go back to 0, meaning no terms, before the record disappears, so none is left
    // naming a number that is no longer in the list.
    for (TCustomer* customer : system.Customers())
        if (customer->Rec.Payment_Terms == terms->LRN)
            customer->Rec.Payment_Terms = 0;
    // The broadcast comes before the record is freed because receivers get its address and compare
    // it with what they hold. After DeleteAndFree the caller's pointer must not be used.
    system.BroadcastMessage(WM_TERMS_CHANGED, ckDeleted, const_cast<Payment_Terms_Rec*>(terms));
    system.PaymentTerms().DeleteAndFree(terms);
    return true;
}

} // namespace qm
