#include "output/text_measure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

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

    struct Measured
    {
        explicit Measured(const QFontMetricsF& m) : metrics(m) {}
        QFontMetricsF metrics;
        // Reports measure the same texts (names, dates, amounts) over and
        // over: each is shaped once.
        QHash<QString, double> widths;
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

    double width(const OutputFont& font, const QString& text)
    {
        Measured& m = measured(font);
        const auto found = m.widths.constFind(text);
        if (found != m.widths.constEnd())
            return *found;
        // Kept from growing without end over a long run.
        if (m.widths.size() > 200000)
            m.widths.clear();
        const double w = m.metrics.horizontalAdvance(text);
        m.widths.insert(text, w);
        return w;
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

double TextMeasure::width(const OutputFont& font, const QString& text)
{
    return device().width(font, text) / ReferenceDpi;
}

double TextMeasure::lineHeight(const OutputFont& font)
{
    return device().measured(font).metrics.height() / ReferenceDpi;
}

} // namespace qm
