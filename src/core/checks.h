/*
 * Declares the checks that stop the program's work on a broken expectation, and the exception they
 * raise. The text helpers and Fail are public too, so a caller with a rule of its own can report
 * it in the same wording. Everything is static and keeps no state.
 */
#pragma once

#include "core/exception.h"

#include <QString>

namespace qm {

// Inherits the constructor that takes the finished message; a handler for Exception catches it as
// well.
class EmtCheckFailed : public Exception
{
  public:
    using Exception::Exception;
};

// The program's assertion vocabulary: each check returns when its expectation
// holds and raises EmtCheckFailed with a message naming the value, the rule and
// the context otherwise.
class TmtCheck
{
  public:
    TmtCheck() = delete;

    // Names and context go into the message only and never affect the result.
    static void AreEqual(qint64 a, qint64 b, const QString& aName, const QString& bName,
                         const QString& context);
    static void AreEqualFloat(double a, double b, const QString& aName, const QString& bName,
                              const QString& context);
    static void IsAssigned(const void* obj, const QString& name, const QString& context);
    static void IsAssignedPtr(const void* p, const QString& name, const QString& context);
    static void IsBetween(qint64 value, qint64 low, qint64 high, const QString& valueName,
                          const QString& lowName, const QString& highName, const QString& context);
    static void IsGreaterThan(qint64 value, qint64 limit, const QString& valueName, const QString& limitName,
                              const QString& context);
    static void IsNotZero(qint64 value, const QString& name, const QString& context);
    static void IsTrue(bool value, const QString& name, const QString& context);
    static void IsZero(qint64 value, const QString& name, const QString& context);

    static QString ValueText(const QString& name, qint64 value);
    static QString FloatValueText(const QString& name, double value);
    static QString ContextPrefix(const QString& context);
    // Must leave by throwing: the compiler assumes that control never comes back to the caller.
    [[noreturn]] static void Fail(const QString& valuePart, const QString& rule, const QString& context);
};

} // namespace qm
