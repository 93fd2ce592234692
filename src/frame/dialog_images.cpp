/*
 * Turns a dialog's icon kind into a pixmap: the four message kinds come from the application style
 * at 32 by 32, and numbered images from an installed lookup function, or from the style while
 * there is none. The lookup is one pointer for the whole program, so installing another replaces
 * it.
 */
#include "frame/dialog_images.h"

#include <QApplication>
#include <QStyle>

namespace qm {

namespace {

DialogImageLookup imageLookup = nullptr;

QPixmap stylePicture(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which).pixmap(32, 32);
}

} // namespace

void SetDialogImageLookup(DialogImageLookup lookup) { imageLookup = lookup; }

QPixmap DialogPicture(DialogIcon icon, int imageIndex)
{
    switch (icon) {
    case DialogIcon::None:
        return {};
    case DialogIcon::Question:
        return stylePicture(QStyle::SP_MessageBoxQuestion);
    case DialogIcon::Information:
        return stylePicture(QStyle::SP_MessageBoxInformation);
    case DialogIcon::Warning:
        return stylePicture(QStyle::SP_MessageBoxWarning);
    case DialogIcon::Error:
        return stylePicture(QStyle::SP_MessageBoxCritical);
    case DialogIcon::Image:
        // A negative index means no picture, and the lookup is not asked about it.
        if (imageIndex < 0)
            return {};
        if (imageLookup)
            return imageLookup(imageIndex);
        return stylePicture(imageIndex == kFatalErrorImage ? QStyle::SP_MessageBoxCritical
                                                           : QStyle::SP_MessageBoxInformation);
    }
    return {};
}

} // namespace qm
