#include "platform/help_viewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace qm {

bool DesktopHelpViewer::showHelp(const QString& helpFile)
{
    if (!QFileInfo(helpFile).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath()));
}

} // namespace qm
