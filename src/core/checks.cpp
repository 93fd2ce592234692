/*
 * Compares the given values and turns a broken expectation into an EmtCheckFailed exception. A
 * check that holds returns without building any message text. One that does not hold formats the
 * value and the rule and hands them to Fail, the single place that puts the message together and
 * throws.
 */
#include "core/checks.h"

namespace qm {

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}
// The general float text: up to 15 significant digits, C locale always.
QString floatText(double value)
{
    // Doubles that differ only past the fifteenth digit print alike: 0.1 + 0.2 and 0.3 both show
    // as 0.3.
    return QString::number(value, 'g', 15);
}
QString inParens(const QString& text)
{
    return QStringLiteral(" (") + text + QLatin1Char(')');
}

} // namespace

QString TmtCheck::ValueText(const QString& name, qint64 value)
{
    return name + inParens(number(value));
}

QString TmtCheck::FloatValueText(const QString& name, double value)
{
    return name + inParens(floatText(value));
}

QString TmtCheck::ContextPrefix(const QString& context)
{
    return context.isEmpty() ? QString() : context + QStringLiteral(" : ");
}

// AreEqual(3, 5, "Count", "Limit", "Post") ends here with "Post : Count (3) failed test : Must be
// Equal to Limit (5)".
void TmtCheck::Fail(const QString& valuePart, const QString& rule, const QString& context)
{
    // Only the checks that pass a bare name can arrive here with an empty one; the numeric checks
    // always append the value in parentheses.
    const QString subject = valuePart.isEmpty() ? QStringLiteral("Unnamed Value") : valuePart;
    throw EmtCheckFailed(ContextPrefix(context) + subject + QStringLiteral(" failed test : ") + rule);
}

void TmtCheck::AreEqual(qint64 a, qint64 b, const QString& aName, const QString& bName,
                        const QString& context)
{
    if (a != b) Fail(ValueText(aName, a), QStringLiteral("Must be Equal to ") + ValueText(bName, b), context);
}

void TmtCheck::AreEqualFloat(double a, double b, const QString& aName, const QString& bName,
                             const QString& context)
{
    // The comparison is exact, with no tolerance; NaN equals nothing, so it fails even against
    // NaN.
    if (!(a == b))
        Fail(FloatValueText(aName, a), QStringLiteral("Must be Equal to ") + FloatValueText(bName, b),
             context);
}

void TmtCheck::IsAssigned(const void* obj, const QString& name, const QString& context)
{
    if (!obj) Fail(name, QStringLiteral("Must be Assigned"), context);
}

void TmtCheck::IsAssignedPtr(const void* p, const QString& name, const QString& context)
{
    if (!p) Fail(name, QStringLiteral("Must be Assigned"), context);
}

void TmtCheck::IsBetween(qint64 value, qint64 low, qint64 high, const QString& valueName,
                         const QString& lowName, const QString& highName, const QString& context)
{
    // Both ends are allowed; with low above high no value passes.
    if (value < low || value > high)
        Fail(ValueText(valueName, value),
             QStringLiteral("Must be between or equal to ") + ValueText(lowName, low) +
                 QStringLiteral(" and ") + ValueText(highName, high),
             context);
}

void TmtCheck::IsGreaterThan(qint64 value, qint64 limit, const QString& valueName, const QString& limitName,
                             const QString& context)
{
    // A value equal to the limit fails.
    if (!(value > limit))
        Fail(ValueText(valueName, value),
             QStringLiteral("Must be greater than ") + ValueText(limitName, limit), context);
}

void TmtCheck::IsNotZero(qint64 value, const QString& name, const QString& context)
{
    if (value == 0) Fail(ValueText(name, 0), QStringLiteral("Must not be equal to zero"), context);
}

void TmtCheck::IsTrue(bool value, const QString& name, const QString& context)
{
    if (!value) Fail(name, QStringLiteral("Must be True"), context);
}

void TmtCheck::IsZero(qint64 value, const QString& name, const QString& context)
{
    if (value != 0) Fail(ValueText(name, value), QStringLiteral("Must be equal to zero"), context);
}

} // namespace qm
