#pragma once

#include "frame/shared_dialogs.h"

#include <QPixmap>

namespace qm {

// Where the pictures of the common image list come from. The common data
// module installs its own; without one the style's message icons stand in.
using DialogImageLookup = QPixmap (*)(int index);
void SetDialogImageLookup(DialogImageLookup lookup);

// The picture a message dialog shows for its icon (and image index).
QPixmap DialogPicture(DialogIcon icon, int imageIndex);

} // namespace qm
