#pragma once

// What the system's own list of the process's mappings says of the mapping
// that holds some memory: whether the system was asked to back it with large
// pages, and how much of it is resident.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstdint>

namespace qm::test {

// Whether this system has large pages to give at all. Without them the
// wish cannot be made, and no mapping carries it.
inline bool SystemHasLargePages()
{
    return QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
}

// The lines the system lists for the mapping holding at, after the one that
// names its range; none when no mapping holds it.
inline QList<QByteArray> MappingDetails(const void* at)
{
    // Read to its end in one go: the system makes the list as it is read,
    // and it has no size to tell where it ends.
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = maps.readAll().split('\n');
    const auto place = reinterpret_cast<std::uintptr_t>(at);
    QList<QByteArray> details;
    bool inside = false;
    for (const QByteArray& whole : lines) {
        const QByteArray line = whole.trimmed();
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.startsWith("VmFlags")) {
            bool okFrom = false, okTo = false;
            const auto from = line.left(dash).toULongLong(&okFrom, 16);
            const auto to = line.mid(dash + 1, space - dash - 1).toULongLong(&okTo, 16);
            if (okFrom && okTo) {
                if (inside) break;
                inside = place >= from && place < to;
                continue;
            }
        }
        if (inside) details << line;
    }
    return details;
}

// True when the mapping holding at carries the large-page wish ("hg" among
// its flags); false when it does not, or no mapping holds it.
inline bool AdvisedForLargePages(const void* at)
{
    for (const QByteArray& line : MappingDetails(at))
        if (line.startsWith("VmFlags:")) return line.split(' ').contains("hg");
    return false;
}

// The bytes of the mapping holding at that are in memory; -1 when no mapping
// holds it.
inline qint64 ResidentBytesOfMapping(const void* at)
{
    for (const QByteArray& line : MappingDetails(at))
        if (line.startsWith("Rss:")) return line.mid(4).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace qm::test
