#pragma once

// Another workstation as a process of its own (the lock holder program),
// holding byte-range locks in the lock file every workstation shares.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qm::test {

class LockHolderProcess
{
public:
    // "locked" once it holds every offset, "busy" when one is held elsewhere.
    // With a delay it lets go of them after that many seconds.
    QString start(const QString& lockFile, const QList<qint64>& offsets, int releaseAfterSeconds = 0)
    {
        QStringList arguments{lockFile};
        for (const qint64 offset : offsets)
            arguments << QString::number(offset);
        if (releaseAfterSeconds > 0) {
            // Its input ends when the sleep does, and with it the holding.
            process_.start(QStringLiteral("sh"),
                           QStringList{QStringLiteral("-c"),
                                       QStringLiteral("sleep %1 | exec \"$0\" \"$@\"").arg(releaseAfterSeconds),
                                       QStringLiteral(QM_LOCK_HOLDER)} +
                               arguments);
        } else {
            process_.start(QStringLiteral(QM_LOCK_HOLDER), arguments);
        }
        if (!process_.waitForStarted(10000))
            return QStringLiteral("not started");
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000))
                return QStringLiteral("no answer");
        }
        return QString::fromLatin1(process_.readLine()).trimmed();
    }
    void end()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(10000);
    }
    ~LockHolderProcess() { end(); }

private:
    QProcess process_;
};

} // namespace qm::test
