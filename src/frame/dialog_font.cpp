/*
 * Holds the family name and point size that the three reading functions hand out, in two
 * file-level variables that InitDialogFont overwrites. A QFont filled by SetDialogFont is not
 * touched again, so a later change does not reach it.
 */
#include "frame/dialog_font.h"

#include <QFont>

#include <cstdio>

namespace qm {

namespace {

// Plain values: the choice is made before any window and read by all of them.
const char* fontName = "Tahoma";
int fontSize = 8;

} // namespace

QString DialogFontName() { return QString::fromLatin1(fontName); }
int DialogFontSize() { return fontSize; }

void InitDialogFont(const QStringList& fontFamilies, bool fontsSwitch)
{
    std::fprintf(stderr, "FontUtils.Initialization. Use -fonts to check dialog font remapping\n");
    if (fontFamilies.contains(QStringLiteral("Segoe UI"), Qt::CaseInsensitive)) {
        fontName = "Segoe UI";
        fontSize = 9;
    }
    // Tested after Segoe UI so that the switch wins when both apply.
    if (fontsSwitch) {
        fontName = "Consolas";
        fontSize = 8;
    }
}

void ResetDialogFont()
{
    fontName = "Tahoma";
    fontSize = 8;
}

void SetDialogFont(QFont& font, bool bold, bool larger)
{
    font.setFamily(DialogFontName());
    font.setPointSize(DialogFontSize() + (larger ? 2 : 0));
    if (bold)
        font.setBold(true);
}

} // namespace qm
