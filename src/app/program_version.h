#pragma once

#include <QString>

namespace qm {

// The program's version as the build gave it: "major.minor.release.build".
QString ProgramVersion();

} // namespace qm
