#pragma once

#include <QColor>

class QWidget;

namespace qm {

// The program's colours.
inline QColor AccentColour() { return QColor(0, 124, 210); }
inline QColor PaleColour() { return QColor(182, 202, 234); }

// Paints the control and everything inside it in the program's scheme: title
// bands, task panes and splitters of the screens, and the grids' headers,
// selection and fonts (the dialog font).
void ApplyColourScheme(QWidget* control);

} // namespace qm
