/*
 * Turns the version macro supplied by the build into a string.
 */
#include "app/program_version.h"

#ifndef QM_VERSION
#error "QM_VERSION comes from the build (see src/app/CMakeLists.txt)"
#endif

namespace qm {

QString ProgramVersion()
{
    return QStringLiteral(QM_VERSION);
}

} // namespace qm
