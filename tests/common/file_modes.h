#pragma once

// Permissions and groups of files, for tests that check what a write leaves
// behind in a folder that several users share.

#include <QFile>
#include <QString>

#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::test {

// The permission bits, or -1 when the file is missing. Links are not followed.
inline int modeOf(const QString& path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

inline gid_t groupOf(const QString& path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

inline bool isRegularFile(const QString& path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A group other than the process's own that files can be given: any number
// for root, otherwise one of the user's further groups. None: the group
// checks are left out.
inline std::optional<gid_t> otherGroup()
{
    if (::geteuid() == 0)
        return ::getegid() == 4242 ? gid_t(4243) : gid_t(4242);
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid())
            return groups[i];
    return std::nullopt;
}

inline bool setMode(const QString& path, int mode, std::optional<gid_t> group = std::nullopt)
{
    const QByteArray name = QFile::encodeName(path);
    if (group && ::chown(name.constData(), uid_t(-1), *group) != 0)
        return false;
    return ::chmod(name.constData(), mode_t(mode)) == 0;
}

// The process's umask for the life of the scope.
class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t previous_;
};

} // namespace qm::test
