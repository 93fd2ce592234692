#pragma once

// Archives that lie: the uncompressed size an entry declares, in its local
// header and in the central directory, set to any value after the archive was
// written honestly.

#include "common/test_support.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace qm::test {

// Sets the declared size of every entry named name; the number of headers
// changed (2 per entry: local and central).
inline int SetDeclaredSize(const QString& archive, const QByteArray& name, quint32 size)
{
    QByteArray bytes = readAll(archive);
    int changed = 0;
    struct Header
    {
        quint32 signature;
        int sizeAt, nameLengthAt, nameAt;
    };
    const Header headers[] = {{0x04034b50u, 22, 26, 30}, {0x02014b50u, 24, 28, 46}};
    for (const Header& h : headers) {
        QByteArray signature(4, '\0');
        qToLittleEndian<quint32>(h.signature, signature.data());
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            if (at + h.nameAt > bytes.size())
                break;
            const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + at + h.nameLengthAt);
            if (bytes.mid(at + h.nameAt, length) != name)
                continue;
            qToLittleEndian<quint32>(size, bytes.data() + at + h.sizeAt);
            ++changed;
        }
    }
    writeAll(archive, bytes);
    return changed;
}

} // namespace qm::test
