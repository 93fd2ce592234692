#pragma once

#include <QFont>
#include <QHashFunctions>
#include <QString>

namespace qm {

// A font of the printed output: family, size in points and style. Colour is
// not part of it: output is printed in black.
struct OutputFont
{
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const OutputFont&, const OutputFont&) = default;
};

inline size_t qHash(const OutputFont& f, size_t seed = 0)
{
    return qHashMulti(seed, f.family, f.pointSize, f.bold, f.italic);
}

// Printed output is laid out against one fixed reference device, a 1200-dpi
// image with unhinted fonts, and painted onto screen, printer and PDF by
// scaling: line breaks and page counts are then the same on every device and
// in every test. Measures are in inches.
class TextMeasure
{
public:
    static constexpr int ReferenceDpi = 1200;

    // The font as the reference device sets it.
    static QFont referenceFont(const OutputFont& font);
    // The font to select into a painter whose coordinates have been scaled to
    // reference dots on a device of the given logical resolution, so that
    // the text comes out at its size in points.
    static QFont deviceFont(const OutputFont& font, int deviceDpiY);

    // The advance of the text on one line.
    static double width(const OutputFont& font, const QString& text);
    // The height of one line of the font (the height of " ").
    static double lineHeight(const OutputFont& font);
};

} // namespace qm
