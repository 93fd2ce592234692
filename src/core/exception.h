#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace qm {

// The root of the program's own exceptions. The message is the exact text the
// user sees, so handlers show message() and never build texts of their own.
class Exception : public std::exception
{
  public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    QByteArray utf8_;
};

} // namespace qm

namespace qm {

// A broken internal assumption (the program's "Assertion failure" texts).
class EAssertionFailed : public Exception
{
  public:
    using Exception::Exception;
};

} // namespace qm
