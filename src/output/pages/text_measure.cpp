#include "output/pages/text_measure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QStringView>
#include <QImage>

#include <array>
#include <memory>

namespace qm {

namespace {

// The reference device and the metrics of every font measured on it. One
// GUI thread lays out output, so the cache needs no lock.
class ReferenceDevice
{
public:
    ReferenceDevice() : image_(1, 1, QImage::Format_RGB32)
    {
        const int dotsPerMeter = qRound(TextMeasure::ReferenceDpi / 0.0254);
        image_.setDotsPerMeterX(dotsPerMeter);
        image_.setDotsPerMeterY(dotsPerMeter);
    }

    // A font's metrics and the advance of every character met so far. Text
    // is set without kerning (see makeFont), so a text's width is the sum of
    // its characters' advances: a report of any size measures each character
    // once instead of shaping every name, date and amount it prints.
    struct Measured
    {
        explicit Measured(const QFontMetricsF& m) : metrics(m) {}
        QFontMetricsF metrics;
        // By UTF-16 code, in blocks of 256 made when a character of the
        // block is first met; a negative entry is not measured yet.
        std::array<std::unique_ptr<std::array<double, 256>>, 256> blocks;

        double advance(QChar c)
        {
            auto& block = blocks[c.row()];
            if (!block) {
                block = std::make_unique<std::array<double, 256>>();
                block->fill(-1);
            }
            double& w = (*block)[c.cell()];
            if (w < 0)
                w = metrics.horizontalAdvance(c);
            return w;
        }
    };

    Measured& measured(const OutputFont& font)
    {
        if (last_ && lastFont_ == font)
            return *last_;
        auto it = cache_.find(font);
        if (it == cache_.end())
            it = cache_.emplace(font, std::make_shared<Measured>(
                                          QFontMetricsF(TextMeasure::referenceFont(font), &image_)));
        lastFont_ = font;
        last_ = it.value().get();
        return *last_;
    }

    double width(const OutputFont& font, QStringView text)
    {
        Measured& m = measured(font);
        double w = 0;
        for (const QChar c : text) {
            // Characters outside the basic plane are rare enough to be
            // shaped in their text.
            if (c.isSurrogate())
                return m.metrics.horizontalAdvance(text.toString());
            w += m.advance(c);
        }
        return w;
    }

    void prefixWidths(const OutputFont& font, QStringView text, std::vector<double>& out)
    {
        Measured& m = measured(font);
        out.resize(size_t(text.size()) + 1);
        out[0] = 0;
        double w = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                // The pair's advance goes to its first half.
                w += m.metrics.horizontalAdvance(text.mid(i, 2).toString());
                out[size_t(i) + 1] = w;
                out[size_t(i) + 2] = w;
                ++i;
                continue;
            }
            if (!c.isSurrogate())
                w += m.advance(c);
            out[size_t(i) + 1] = w;
        }
    }

private:
    QImage image_;
    QHash<OutputFont, std::shared_ptr<Measured>> cache_;
    OutputFont lastFont_;
    Measured* last_ = nullptr;
};

ReferenceDevice& device()
{
    static ReferenceDevice d;
    return d;
}

QFont makeFont(const OutputFont& font, double pointSize)
{
    QFont f(font.family);
    f.setPointSizeF(pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

} // namespace

QFont TextMeasure::referenceFont(const OutputFont& font)
{
    return makeFont(font, font.pointSize);
}

QFont TextMeasure::deviceFont(const OutputFont& font, int deviceDpiY)
{
    return makeFont(font, font.pointSize * ReferenceDpi / (deviceDpiY > 0 ? deviceDpiY : ReferenceDpi));
}

double TextMeasure::width(const OutputFont& font, QStringView text)
{
    return device().width(font, text) / ReferenceDpi;
}

void TextMeasure::prefixWidths(const OutputFont& font, QStringView text, std::vector<double>& widths)
{
    device().prefixWidths(font, text, widths);
    for (double& w : widths)
        w /= ReferenceDpi;
}

double TextMeasure::lineHeight(const OutputFont& font)
{
    return device().measured(font).metrics.height() / ReferenceDpi;
}

} // namespace qm
