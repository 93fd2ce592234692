/*
 * Tries the exact name first and lists the folder only when that fails; among names that differ
 * only in case, the first in name order is taken.
 */
#include "platform/help_file_name.h"

#include <QDir>
#include <QFileInfo>

namespace qm {

QString FindHelpFile(const QString& folder, const QString& name)
{
    if (name.isEmpty())
        return {};
    if (QFileInfo(folder + name).isFile())
        return folder + name;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return {};
}

} // namespace qm
