#pragma once

// File permissions do not stop root, and the test programs often run as root
// (containers, CI). While an OrdinaryUser is alive the process works on files
// as the user "nobody", so a test of a file that cannot be read or written
// means the same whoever runs it. Only for single-threaded test code: the
// identity is the whole process's.

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <cstdlib>

#include <sys/types.h>
#include <unistd.h>

namespace qm::test {

class OrdinaryUser
{
public:
    // folder: the test's own folder, handed to that user so the test can go
    // on working in it (and changing its permissions).
    explicit OrdinaryUser(const QString& folder)
    {
        if (::geteuid() != 0) {
            ok_ = true;
            return;
        }
        giveTo(folder);
        // The saved IDs stay root's, so the destructor can switch back; the
        // real IDs change too, because access() answers for the real user.
        if (::setresgid(kNobody, kNobody, 0) != 0)
            return;
        if (::setresuid(kNobody, kNobody, 0) != 0) {
            (void)::setresgid(0, 0, 0);
            return;
        }
        switched_ = true;
        ok_ = ::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK) == 0;
    }
    ~OrdinaryUser()
    {
        if (switched_ && (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0))
            std::abort(); // the rest of the tests would run as the wrong user
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // False when the switch could not be made: the test cannot mean anything.
    bool ok() const { return ok_; }

private:
    static constexpr uid_t kNobody = 65534;

    static void giveTo(const QString& folder)
    {
        (void)::lchown(QFile::encodeName(folder).constData(), kNobody, kNobody);
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            (void)::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
    }

    bool switched_ = false;
    bool ok_ = false;
};

} // namespace qm::test
