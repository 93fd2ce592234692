/*
 * Runs each check of TmtCheck with values that fail or pass and compares the full text of the
 * failure, since that text is what a user or a log would show. The check runs as a closure inside
 * a helper that turns the raised EmtCheckFailed into its message, so one table holds both
 * outcomes. The pieces the messages are built from are then tested by themselves.
 */
#include "core/checks.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qm;

namespace {

// Only EmtCheckFailed is turned into text. Any other exception leaves the helper and fails the
// test that called it.
QString failureOf(const std::function<void()>& check)
{
    try {
        check();
    } catch (const EmtCheckFailed& e) {
        return e.message();
    }
    // A marker rather than an empty string, so that a check that passed can't be confused with one
    // that failed with an empty message.
    return QStringLiteral("<passed>");
}

} // namespace

TEST(Checks, FailureTexts)
{
    const QString none;
    int dummy = 0;
    // Equal values fail IsGreaterThan, while both ends of IsBetween pass. 0.1 + 0.2 against 0.3
    // fails although both print as 0.3, because the comparison is exact and the text is shortened.
    // An empty name becomes "Unnamed Value" in IsTrue and the assigned checks, but stays empty,
    // with its space, where a number follows.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { TmtCheck::IsBetween(146000, 146097, 511309, "Ledger Date", "Min Date", "Max Date", none); },
         "Ledger Date (146000) failed test : Must be between or equal to Min Date (146097) and Max Date "
         "(511309)"},
        {[&] { TmtCheck::IsGreaterThan(0, 0, "LockCount", none, "TMainForm.Changed"); },
         "TMainForm.Changed : LockCount (0) failed test : Must be greater than  (0)"},
        {[&] { TmtCheck::IsTrue(false, "Ledger Receipt Totals", "Validate"); },
         "Validate : Ledger Receipt Totals failed test : Must be True"},
        {[&] { TmtCheck::IsAssignedPtr(nullptr, none, none); },
         "Unnamed Value failed test : Must be Assigned"},
        {[&] { TmtCheck::IsAssigned(nullptr, "Terms", "TTerms.Due"); },
         "TTerms.Due : Terms failed test : Must be Assigned"},
        {[&] { TmtCheck::IsTrue(false, none, none); }, "Unnamed Value failed test : Must be True"},
        {[&] { TmtCheck::AreEqual(-3, 4, "Total", "Sum", "Validate"); },
         "Validate : Total (-3) failed test : Must be Equal to Sum (4)"},
        {[&] { TmtCheck::AreEqualFloat(0.1 + 0.2, 0.3, "A", "B", none); },
         "A (0.3) failed test : Must be Equal to B (0.3)"},
        {[&] { TmtCheck::AreEqualFloat(1.5, 2e20, "A", "B", none); },
         "A (1.5) failed test : Must be Equal to B (2e+20)"},
        {[&] { TmtCheck::IsNotZero(0, "Count", none); }, "Count (0) failed test : Must not be equal to zero"},
        {[&] { TmtCheck::IsZero(5, "Count", none); }, "Count (5) failed test : Must be equal to zero"},
        {[&] { TmtCheck::IsZero(-5, none, none); }, " (-5) failed test : Must be equal to zero"},
        {[&] { TmtCheck::IsBetween(10, 1, 9, "V", "L", "H", "C"); },
         "C : V (10) failed test : Must be between or equal to L (1) and H (9)"},
        // Passing checks.
        {[&] { TmtCheck::IsBetween(146097, 146097, 511309, "D", "L", "H", none); }, "<passed>"},
        {[&] { TmtCheck::IsBetween(511309, 146097, 511309, "D", "L", "H", none); }, "<passed>"},
        {[&] { TmtCheck::IsGreaterThan(1, 0, "V", "L", none); }, "<passed>"},
        {[&] { TmtCheck::IsAssigned(&dummy, "V", none); }, "<passed>"},
        {[&] { TmtCheck::AreEqualFloat(0.5, 0.5, "A", "B", none); }, "<passed>"},
        {[&] { TmtCheck::IsNotZero(-1, "V", none); }, "<passed>"},
    };
    for (const auto& [check, text] : cases)
        EXPECT_EQ(failureOf(check), QString::fromUtf8(text));
}

TEST(Checks, Helpers)
{
    EXPECT_EQ(TmtCheck::ValueText("Count", 12), QStringLiteral("Count (12)"));
    EXPECT_EQ(TmtCheck::FloatValueText("X", 0.25), QStringLiteral("X (0.25)"));
    // An empty context gives no prefix at all, so no message starts with a stray " : ".
    EXPECT_EQ(TmtCheck::ContextPrefix(QString()), QString());
    EXPECT_EQ(TmtCheck::ContextPrefix("Save"), QStringLiteral("Save : "));
    EXPECT_THROW(TmtCheck::Fail("V", "Rule", QString()), EmtCheckFailed);
}
