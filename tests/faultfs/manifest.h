#pragma once

// What a data root holds, as lines of text that two roots can be compared
// by: every file with its size and a digest of its bytes. A zip archive is
// listed by its entries and their checksums instead, since an archive made
// twice of the same files differs in the times it stores. Run-time files
// (the lock file, the instance folder, the trace) are left out: they change
// with every start and are not the user's.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <zip.h>

namespace qm::faultfs {

inline bool runTimeFile(const QString& relative)
{
    return relative.endsWith(QLatin1String(".lck"), Qt::CaseInsensitive) || relative.startsWith(QLatin1String("run/")) ||
           relative.endsWith(QLatin1String(".log"), Qt::CaseInsensitive);
}

inline QString zipListing(const QString& path)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) return QStringLiteral("unreadable zip");
    QStringList entries;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
            entries << QStringLiteral("?");
            continue;
        }
        entries << QStringLiteral("%1:%2:%3").arg(QString::fromUtf8(st.name)).arg(st.size).arg(st.crc, 8, 16, QLatin1Char('0'));
    }
    zip_discard(za);
    return QStringLiteral("zip ") + entries.join(u' ');
}

// One line per file and folder under root, sorted: "path size digest".
inline QStringList manifestOf(const QString& root)
{
    QStringList lines;
    const QString base = QDir(root).absolutePath() + u'/';
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = info.absoluteFilePath().mid(base.size());
        if (runTimeFile(relative)) continue;
        if (info.isSymLink()) {
            lines << relative + QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            lines << relative + u'/';
        } else if (relative.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
            lines << relative + u' ' + zipListing(path);
        } else {
            QFile file(path);
            QByteArray bytes;
            if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
            lines << QStringLiteral("%1 %2 %3")
                         .arg(relative)
                         .arg(info.size())
                         .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
        }
    }
    lines.sort();
    return lines;
}

inline bool writeLines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    return file.flush();
}

inline QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace qm::faultfs
