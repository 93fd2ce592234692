#pragma once

// Small helpers that many test files share.

#include "core/day_dates.h"
#include "core/exception.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

namespace qm::test {

// The whole file, or empty when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline Date d(int day, int month, int year)
{
    return DMYToDate(day, month, year);
}

// The message of the program exception f raises; empty when it raises none.
inline QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

} // namespace qm::test
