/*
 * Turns Qt strings into UTF-8 for GoogleTest and standard streams.
 */
#pragma once

// Readable QString and QStringList values in failure messages.

#include <QString>
#include <QStringList>

#include <ostream>

// Argument-dependent lookup finds these in Qt's namespace, if it has one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
// Adds no quotes, unlike PrintTo.
inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << s.toStdString();
}
QT_END_NAMESPACE
