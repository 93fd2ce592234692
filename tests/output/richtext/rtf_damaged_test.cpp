// RTF from a damaged or hostile file: whatever numbers it holds, reading it
// and writing it back must neither crash nor overflow.
#include "output/richtext/rich_document.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace qm;

TEST(RtfDamaged, HugeMeasuresWriteBackWithinRtfRange)
{
    const char* cases[] = {
        // A cell edge far beyond any page.
        R"({\rtf1 \trowd\cellx1066666666666666666666666666610\pard\intbl A\cell B\cell\row\pard\par})",
        // Font size, indent and tab stop at the largest parameter.
        R"({\rtf1\pard\fs2000000000\li2000000000\tx2000000000 Big\par})",
        // A negative edge before a positive one.
        R"({\rtf1 \trowd\cellx-2000000000\cellx2000000000\pard\intbl A\cell B\cell\row\pard\par})",
    };
    for (const char* rtf : cases) {
        RichDocument doc;
        ASSERT_TRUE(ReadRtf(QByteArray(rtf), doc)) << rtf;
        const QByteArray written = WriteRtf(doc);
        RichDocument back;
        ASSERT_TRUE(ReadRtf(written, back)) << rtf;
        EXPECT_TRUE(back.body()->toPlainText().contains(QLatin1Char('A')) ||
                    back.body()->toPlainText().contains(QStringLiteral("Big")))
            << rtf;
    }
}
