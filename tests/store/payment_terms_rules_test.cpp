/*
 * Checks the payment terms rules against tables of expected results: due dates, discount dates,
 * the day count between two dates, and the wording of the terms. Rows give dates as text, which
 * day() turns into the day numbers the rules work on, and terms() fills in the values a row leaves
 * out. The last test passes a Payment_Terms_Rec instead of a TermsValues and expects the same
 * answers for the same numbers. The tests share no state.
 */
#include "core/checks.h"
#include "store/payment_terms_rules.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace qm;

namespace {

// Gives days elapsed since 1 January 1600, which itself is day 0. The text needs two-digit days
// and months, because the format is dd/MM/yyyy.
qint32 day(const char* ddmmyyyy)
{
    const QDate d = QDate::fromString(QString::fromLatin1(ddmmyyyy), QStringLiteral("dd/MM/yyyy"));
    return qint32(d.toJulianDay() - QDate(1600, 1, 1).toJulianDay());
}

// The discount is in thousandths of a percent: 2500 reads as 2.500 percent.
TermsValues terms(int type, qint32 dueDay, qint32 within = 0, qint64 discount = 0, qint32 discountDay = 0)
{
    return TermsValues{type, dueDay, within, discount, discountDay};
}

} // namespace

TEST(PaymentTermsRules, DayNumbersStartIn1600)
{
    EXPECT_EQ(day("01/01/2000"), 146097);
}

TEST(PaymentTermsRules, DueDates)
{
    struct Case
    {
        TermsValues t;
        const char* issued;
        const char* due;
    };
    // Type 1 moves on a month when the issue date is too close: with day 20 and 5 days, 16/01 is 4
    // days short and gives 20/02. A day past the month's end is cut to its last day, and the cut
    // day is kept when moving on: day 31 issued 25/02/2023 gives 28/03, not 31/03. Type 3 returns
    // the issue date.
    const Case cases[] = {
        {terms(0, 30), "29/02/2024", "30/03/2024"},     {terms(1, 20, 5), "10/01/2023", "20/01/2023"},
        {terms(1, 20, 5), "16/01/2023", "20/02/2023"},  {terms(1, 20, 5), "25/01/2023", "20/02/2023"},
        {terms(1, 31, 5), "10/02/2023", "28/02/2023"},  {terms(1, 31, 5), "25/02/2023", "28/03/2023"},
        {terms(1, 31, 0), "30/04/2023", "30/05/2023"},  {terms(1, 28, 5), "31/01/2023", "28/03/2023"},
        {terms(1, 15, 5), "20/12/2023", "15/01/2024"},  {terms(1, 31, 5), "28/12/2023", "31/01/2024"},
        {terms(1, 31, 10), "20/03/2023", "31/03/2023"}, {terms(2, 31), "31/01/2024", "29/02/2024"},
        {terms(2, 31), "05/12/2023", "31/01/2024"},     {terms(2, 30), "31/01/2023", "28/02/2023"},
        {terms(3, 30), "31/01/2023", "31/01/2023"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcDueDate(day(c.issued), &c.t), day(c.due))
            << c.t.type << " " << c.t.dueDay << " " << c.issued;
    // Null terms mean due on issue. The cast picks an overload, since a bare nullptr would also
    // match the record pointer.
    EXPECT_EQ(CalcDueDate(day("10/01/2023"), static_cast<const TermsValues*>(nullptr)), day("10/01/2023"));
}

TEST(PaymentTermsRules, DiscountDates)
{
    struct Case
    {
        TermsValues t;
        const char* issued;
        const char* until;
    };
    // Type 0 may run past the due date: due after 5 days, discount until day 7. Type 2 stops at
    // it: 30/12/2023 plus 15 days is 14/01/2024, but the row expects the due date, 10/01/2024.
    const Case cases[] = {
        {terms(0, 5, 0, 1000, 7), "10/01/2023", "17/01/2023"},
        {terms(1, 20, 5, 1000, 15), "10/01/2023", "15/01/2023"},
        {terms(1, 20, 5, 1000, 15), "18/01/2023", "15/02/2023"},
        {terms(1, 31, 5, 1000, 31), "28/03/2023", "30/04/2023"},
        {terms(2, 10, 0, 1000, 15), "30/12/2023", "10/01/2024"},
        {terms(7, 10, 0, 1000, 15), "30/12/2023", "30/12/2023"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcDiscountDate(day(c.issued), &c.t), day(c.until)) << c.t.type << " " << c.issued;
    EXPECT_EQ(CalcDiscountDate(day("10/01/2023"), static_cast<const TermsValues*>(nullptr)),
              day("10/01/2023"));
}

TEST(PaymentTermsRules, CalendarDayPartCountsMonthEndsAsDayZero)
{
    EXPECT_EQ(CalendarDayPart(day("31/01/2023"), day("28/02/2023")), 0);
    EXPECT_EQ(CalendarDayPart(day("28/02/2023"), day("31/01/2023")), 0);
    EXPECT_EQ(CalendarDayPart(day("25/02/2023"), day("28/02/2023")), 3);
    // Eleven days remain in January after the 20th, plus 5 in February.
    EXPECT_EQ(CalendarDayPart(day("20/01/2023"), day("05/02/2023")), 16);
}

TEST(PaymentTermsRules, Wording)
{
    struct Case
    {
        TermsValues t;
        const char* desc;
        const char* discount;
    };
    // A zero discount leaves both the clause and the separate discount text empty, and type 3 has
    // no text even with a discount set. Only a count of 1 is singular, so 0 takes "days".
    const Case cases[] = {
        {terms(0, 30, 0, 2500, 7),
         "Net due in 30 days, Discount of 2.500 percent if paid within 7 days of the invoice date",
         "if paid within 7 days of the invoice date"},
        {terms(1, 20, 5, 1000, 15),
         "Net due on the 20th day of the month, due the next month if issued within 5 days of due date, "
         "Discount of 1.000 percent if paid before the 15th day of the month",
         "if paid before the 15th day of the month"},
        {terms(2, 1), "Net due on the 1st day of the following month", ""},
        {terms(0, 1, 0, 125, 1),
         "Net due in 1 day, Discount of 0.125 percent if paid within 1 day of the invoice date",
         "if paid within 1 day of the invoice date"},
        {terms(1, 22, 1),
         "Net due on the 22nd day of the month, due the next month if issued within 1 day of due date", ""},
        {terms(1, 23, 0),
         "Net due on the 23rd day of the month, due the next month if issued within 0 days of due date", ""},
        {terms(2, 32, 0, 2000, 10),
         "Net due on the 32 day of the following month, Discount of 2.000 percent if paid within 10 days of "
         "the "
         "invoice date",
         "if paid within 10 days of the invoice date"},
        {terms(3, 30, 0, 2500, 7), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaymentTermsDesc(c.t), QString::fromLatin1(c.desc));
        EXPECT_EQ(PaymentTermsDiscountDesc(c.t), QString::fromLatin1(c.discount));
    }
}

TEST(PaymentTermsRules, OrdinalSuffixes)
{
    // 11 to 13 take "th" despite their last digit; 0 and 32 are not days of a month and get no
    // suffix.
    const std::pair<int, const char*> cases[] = {{0, ""},    {1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},
                                                 {11, "th"}, {12, "th"}, {13, "th"}, {21, "st"}, {22, "nd"},
                                                 {23, "rd"}, {30, "th"}, {31, "st"}, {32, ""}};
    for (const auto& [n, suffix] : cases)
        EXPECT_EQ(OrdinalSuffix(n), QString::fromLatin1(suffix)) << n;
}

TEST(PaymentTermsRules, RecordsAndTheirPointerCheck)
{
    Payment_Terms_Rec rec;
    rec.Type = 1;
    rec.Due_Day = 20;
    rec.Due_Next_Month_Days = 5;
    rec.Discount_Percent = 1000;
    rec.Discount_Day = 15;
    EXPECT_EQ(CalcDueDate(day("16/01/2023"), &rec), day("20/02/2023"));
    EXPECT_EQ(CalcDiscountDate(day("18/01/2023"), &rec), day("15/02/2023"));
    EXPECT_EQ(PaymentTermsDiscountDesc(&rec), QStringLiteral("if paid before the 15th day of the month"));
    EXPECT_EQ(CalcDueDate(day("16/01/2023"), static_cast<const Payment_Terms_Rec*>(nullptr)),
              day("16/01/2023"));

    const QString expected =
        QStringLiteral("TermUtils.PaymentTermsDesc : pPayment_Terms_Rec failed test : Must be Assigned");
    using Text = QString (*)(const Payment_Terms_Rec*);
    // The date functions accept a null record, but the texts throw. Both are held to the same
    // message, and the casts choose the pointer overloads.
    for (Text text : {Text(&qm::PaymentTermsDesc), Text(&qm::PaymentTermsDiscountDesc)}) {
        try {
            (void)text(nullptr);
            // Without this, a text function that returned normally would pass unnoticed.
            ADD_FAILURE() << "no check failure";
        } catch (const EmtCheckFailed& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
}
