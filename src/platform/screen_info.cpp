/*
 * Asks Qt for the primary screen's depth, answering 24 without a GUI application, a screen or a
 * positive depth.
 */
#include "platform/screen_info.h"

#include <QGuiApplication>
#include <QScreen>

namespace qm {

int ScreenColorDepth()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 24;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() > 0 ? screen->depth() : 24;
}

} // namespace qm
