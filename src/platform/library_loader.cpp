/*
 * Holds one library at a time: load lets go of the previous one first, even when the new name is
 * then refused.
 */
#include "platform/library_loader.h"

#include <QFileInfo>

namespace qm {

bool LibraryLoader::load(const QString& fileName)
{
    unload();
    error_.clear();
    if (!QFileInfo(fileName).isAbsolute() || !QFileInfo(fileName).isFile()) {
        error_ = QStringLiteral("The library %1 does not exist").arg(fileName);
        return false;
    }
    library_.setFileName(QFileInfo(fileName).absoluteFilePath());
    return library_.load();
}

void LibraryLoader::unload()
{
    if (library_.isLoaded())
        library_.unload();
}

QString LibraryLoader::errorString() const
{
    // error_ is set only when load refuses the name; otherwise QLibrary gives the reason.
    return error_.isEmpty() ? library_.errorString() : error_;
}

} // namespace qm
