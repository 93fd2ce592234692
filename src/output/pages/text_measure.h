#pragma once

#include <QFont>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <vector>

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

    // The advance of the text on one line: the sum of its characters'
    // advances, as the text is set without kerning.
    static double width(const OutputFont& font, QStringView text);
    // widths[i] is the advance of the text's first i characters (size + 1
    // entries), for walking a text without measuring it again and again.
    static void prefixWidths(const OutputFont& font, QStringView text, std::vector<double>& widths);
    // The height of one line of the font (the height of " ").
    static double lineHeight(const OutputFont& font);
};

} // namespace qm
