#pragma once

// A stand-in for an outside program: a small shell script put first on PATH
// for the life of the object, which writes down the arguments of every call.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace qm::test {

class FakeProgram
{
public:
    // script: shell lines run after the call was written down; the exit
    // status is theirs (0 when they say nothing).
    FakeProgram(const QString& name, const QByteArray& script = {}) : oldPath_(qgetenv("PATH"))
    {
        QDir().mkpath(callsFolder());
        const QString file = dir_.filePath(QStringLiteral("bin/") + name);
        QDir().mkpath(dir_.filePath(QStringLiteral("bin")));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n"
                "calls='" + QFile::encodeName(callsFolder()) + "'\n"
                "n=$(ls \"$calls\" | wc -l)\n"
                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$calls/call$n.tmp\"\n"
                "mv \"$calls/call$n.tmp\" \"$calls/call$(printf %03d $n)\"\n");
        f.write(script);
        f.write("\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir_.filePath(QStringLiteral("bin"))) + ':' + oldPath_);
    }
    ~FakeProgram() { qputenv("PATH", oldPath_); }
    FakeProgram(const FakeProgram&) = delete;
    FakeProgram& operator=(const FakeProgram&) = delete;

    // The arguments of every call so far, in order.
    QList<QStringList> calls() const
    {
        QList<QStringList> out;
        const QDir folder(callsFolder());
        for (const QString& name : folder.entryList({QStringLiteral("call???")}, QDir::Files, QDir::Name)) {
            QFile f(folder.filePath(name));
            f.open(QIODevice::ReadOnly);
            QStringList args;
            for (const QByteArray& a : f.readAll().split('\0'))
                args << QString::fromUtf8(a);
            args.removeLast(); // after the last separator
            out << args;
        }
        return out;
    }

    QString folder() const { return dir_.path(); }

private:
    QString callsFolder() const { return dir_.filePath(QStringLiteral("calls")); }

    QTemporaryDir dir_;
    QByteArray oldPath_;
};

// PATH without any folder that holds the named program, for the life of the
// object.
class PathWithout
{
public:
    explicit PathWithout(const QString& program) : oldPath_(qgetenv("PATH"))
    {
        QStringList kept;
        for (const QString& folder : QString::fromLocal8Bit(oldPath_).split(u':'))
            if (!QFile::exists(folder + u'/' + program))
                kept << folder;
        qputenv("PATH", kept.join(u':').toLocal8Bit());
    }
    ~PathWithout() { qputenv("PATH", oldPath_); }
    PathWithout(const PathWithout&) = delete;
    PathWithout& operator=(const PathWithout&) = delete;

private:
    QByteArray oldPath_;
};

} // namespace qm::test
