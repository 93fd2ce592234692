#pragma once

// The real file steps of a save, of which one chosen call fails ("rename#2":
// the second rename since the calls were last cleared), and a file system
// without hard links. A failing write leaves half the file behind, as a full
// disk would.

#include "core/exception.h"
#include "store/company_file.h"

#include <QStringList>

namespace qm::test {

class FailingFileSystem : public CompanyFileSystem
{
  public:
    QString failAt;
    QStringList calls;
    bool hardLinks = true; // false: like a shared folder that has none

    void writeSynced(const QString& path, QByteArrayView bytes, const QString& like) override
    {
        if (step(QStringLiteral("write"))) {
            CompanyFileSystem::writeSynced(path, bytes.first(bytes.size() / 2), like);
            throw Exception(QStringLiteral("No space left on device"));
        }
        CompanyFileSystem::writeSynced(path, bytes, like);
    }
    void duplicate(const QString& from, const QString& to) override
    {
        if (step(QStringLiteral("duplicate"))) throw Exception(QStringLiteral("Permission denied"));
        CompanyFileSystem::duplicate(from, to);
    }
    bool hardLink(const QString& from, const QString& to) override
    {
        calls << QStringLiteral("link");
        return hardLinks && CompanyFileSystem::hardLink(from, to);
    }
    void rename(const QString& from, const QString& to) override
    {
        if (step(QStringLiteral("rename")))
            throw FileStepError(QStringLiteral("Cannot rename %1 to %2, Permission denied").arg(from, to),
                                QStringLiteral("Permission denied"));
        CompanyFileSystem::rename(from, to);
    }
    void syncFolder(const QString& folder) override
    {
        if (step(QStringLiteral("sync"))) throw Exception(QStringLiteral("Input/output error"));
        CompanyFileSystem::syncFolder(folder);
    }
    int count(const QString& op) const
    {
        int n = 0;
        for (const QString& c : calls)
            n += c.startsWith(op + QLatin1Char('#')) ? 1 : 0;
        return n;
    }

  private:
    bool step(const QString& op)
    {
        calls << QStringLiteral("%1#%2").arg(op).arg(count(op) + 1);
        return calls.last() == failAt;
    }
};

} // namespace qm::test
