#pragma once

#include <QString>

namespace qm {

// The help file is named after the program ("QMARK_Guide.chm" beside
// "Qmark"), a name that installers and copies between systems spell in more
// than one way; on a system whose file names have case, the file is found
// by its name without regard to case. The full name of the file in folder
// (ending in "/") whose name is name, spelt exactly or else in any case;
// empty when there is none.
QString FindHelpFile(const QString& folder, const QString& name);

} // namespace qm
