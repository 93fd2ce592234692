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

    const QFontMetricsF& metrics(const OutputFont& font)
    {
        if (last_ && lastFont_ == font)
            return *last_;
        auto it = cache_.find(font);
        if (it == cache_.end())
            it = cache_.emplace(font, std::make_shared<QFontMetricsF>(TextMeasure::referenceFont(font), &image_));
        lastFont_ = font;
        last_ = it.value().get();
        return *last_;
    }

private:
    QImage image_;
    QHash<OutputFont, std::shared_ptr<QFontMetricsF>> cache_;
    OutputFont lastFont_;
    const QFontMetricsF* last_ = nullptr;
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
    return device().metrics(font).horizontalAdvance(text) / ReferenceDpi;
}

double TextMeasure::lineHeight(const OutputFont& font)
{
    return device().metrics(font).height() / ReferenceDpi;
}

} // namespace qm
