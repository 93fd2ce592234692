#pragma once

// Small helpers that many test files share.

#include "core/day_dates.h"
#include "core/exception.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

namespace qm::test {

// The whole file. A file that cannot be read fails the test (and gives
// empty), so a test never compares against what it could not see.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << f.errorString().toStdString();
        return {};
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        ADD_FAILURE() << "cannot read " << path.toStdString() << ": " << f.errorString().toStdString();
        return {};
    }
    return bytes;
}

// Writes the file whole, making its folders first; any failure fails the test.
inline void writeAll(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        ADD_FAILURE() << "cannot create the folder " << folder.toStdString();
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot create " << path.toStdString() << ": " << f.errorString().toStdString();
        return;
    }
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << f.errorString().toStdString();
        return;
    }
    f.close();
    if (f.error() != QFileDevice::NoError)
        ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << f.errorString().toStdString();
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
