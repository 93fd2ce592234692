// Pictures the editors insert from a file: the bytes kept where the RTF
// writer can keep them, and the size the picture says it has.
#include "output/richtext/rich_document.h"

#include <QBuffer>
#include <QImage>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace qm;

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

TEST(PictureFromFile, PngAndJpegAreKeptOthersBecomePngAndTheSizeFollowsTheResolution)
{
    QImage image(192, 96, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    image.setDotsPerMeterX(qRound(192 / 0.0254)); // 192 dpi: half its pixels on screen
    image.setDotsPerMeterY(qRound(192 / 0.0254));
    const struct
    {
        const char* format;
        bool kept;
    } cases[] = {{"PNG", true}, {"JPEG", true}, {"BMP", false}};
    for (const auto& c : cases) {
        QTextDocument doc;
        const QByteArray bytes = encoded(image, c.format);
        const QTextImageFormat f = AddPictureFromFile(&doc, bytes, image);
        const QByteArray stored = doc.resource(QTextDocument::ImageResource, QUrl(f.name())).toByteArray();
        if (c.kept)
            EXPECT_EQ(stored, bytes) << c.format;
        else
            EXPECT_TRUE(stored.startsWith("\x89PNG")) << c.format;
        EXPECT_NEAR(f.width(), 96.0, 0.5) << c.format;
        EXPECT_NEAR(f.height(), 48.0, 0.5) << c.format;
    }
}
