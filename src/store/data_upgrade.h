#pragma once

#include "core/day_dates.h"

#include <QString>
#include <QStringList>

namespace qm {

class TTollisSystem;

// What an upgrade could not do: customer document folders that kept their
// old names. The company itself is converted all the same.
struct UpgradeReport
{
    QStringList problems;
};

// Converts, in memory, a company just read from a file of an older data
// version so that its records mean what they mean today; the next save writes
// it in the current format. Each step applies to files below its version, in
// ascending order, so an old file passes through every later step as well.
// documentsFolder is the company's own "Documents/" folder, in which customer
// folders are renamed (version 6 and older); today is the session's today.
[[nodiscard]] UpgradeReport UpgradeCompanyData(TTollisSystem& system, qint32 version,
                                               const QString& documentsFolder, Date today);

// A customer code that may stand as a folder name: one plain name, no path.
bool IsPlainFolderName(const QString& name);

} // namespace qm
