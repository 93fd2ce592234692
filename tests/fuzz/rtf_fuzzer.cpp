// Feeds arbitrary bytes to the RTF reader. A template or letter from another
// word processor must end in a clean error or a document, never a crash; and
// whatever the reader makes must keep its text through a write and a re-read,
// since templates are saved back by the editor.
#include "output/richtext/rich_document.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Text as the documents hold it: paragraph and cell ends compared alike, as
// the writer may close a table cell with a paragraph the reader opened.
QString comparableText(const qm::RichDocument& doc)
{
    QString text = doc.body()->toPlainText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qm::RichDocument first;
    if (!qm::ReadRtf(bytes, first))
        return 0;
    qm::RichDocument second;
    if (!qm::ReadRtf(qm::WriteRtf(first), second)) {
        std::fprintf(stderr, "the writer's own RTF was refused\n");
        std::abort();
    }
    const QString before = comparableText(first);
    const QString after = comparableText(second);
    if (before != after) {
        std::fprintf(stderr, "text changed in a write and re-read:\n[%s]\n[%s]\n", qPrintable(before),
                     qPrintable(after));
        std::abort();
    }
    return 0;
}
