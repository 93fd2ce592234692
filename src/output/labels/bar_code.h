#pragma once

// Code 128 bar codes as bars, so that they are painted as vectors and stay
// sharp on every printer and in PDF files.

#include <QString>

#include <vector>

namespace qm {

// The bars of one symbol in modules (the width of the narrowest bar), from
// the start of the start character; the quiet zones on either side are not
// part of it.
struct BarCodeBars
{
    struct Bar
    {
        double start = 0; // modules from the symbol's left edge
        double width = 0; // modules
    };
    std::vector<Bar> bars;
    double modules = 0; // the whole symbol's width
    bool isEmpty() const { return bars.empty(); }
};

// Scanners need a light margin of at least ten modules before the start
// and after the stop character.
inline constexpr double Code128QuietZoneModules = 10;

// Whether a Code 128 symbol of the text scans back as the text itself: only
// printable ASCII (32 to 126), which code set B carries as it is. Other
// characters need Code 128's extended mode, which scanners read as other
// characters ("caf\u00e9" as "cafi"), or cannot be carried at all.
bool Code128ReadsBack(const QString& text);

// The Code 128 symbol of the text without its human-readable line; empty for
// an empty text or one Code 128 cannot carry.
BarCodeBars Code128Bars(const QString& text);

} // namespace qm
