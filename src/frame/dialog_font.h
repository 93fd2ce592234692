#pragma once

#include <QStringList>

class QFont;

namespace qm {

// The font of dialogs, grids and task panes. Starts as Tahoma 8; InitDialogFont
// picks the run's font once, before any window exists.
QString DialogFontName();
int DialogFontSize();

// Segoe UI 9 when the system has it; with the fonts switch Consolas 8, so that
// every text that follows the dialog font stands out on screen.
void InitDialogFont(const QStringList& fontFamilies, bool fontsSwitch);
// Back to Tahoma 8 (tests).
void ResetDialogFont();

// Gives the font the dialog font's name and size (two points more when
// larger) and adds bold when asked.
void SetDialogFont(QFont& font, bool bold = false, bool larger = false);

} // namespace qm
