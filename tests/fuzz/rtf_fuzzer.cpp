// Feeds arbitrary bytes to the RTF reader. A template or letter from another
// word processor must end in a clean error or a document, never a crash; and
// whatever the reader makes must keep its text and the shape of its tables
// through a write and a re-read, since templates are saved back by the editor.
#include "output/richtext/rich_document.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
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

// Every table, nested ones too, in the order of the document: its rows, and
// in each row the cells that start there as rows by columns covered. Columns
// count from the edges some cell starts at: a merged cell over two columns
// that no other cell divides is written as one and comes back as one.
void addTableShapes(QTextFrame* frame, QString& out)
{
    if (auto* t = qobject_cast<QTextTable*>(frame)) {
        QList<bool> starts(t->columns() + 1, false);
        starts.last() = true;
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c)
                starts[t->cellAt(r, c).column()] = true;
        QList<int> edge(starts.size(), 0);
        for (int c = 1; c < starts.size(); ++c)
            edge[c] = edge[c - 1] + (starts[c - 1] ? 1 : 0);
        out += QStringLiteral("table");
        for (int r = 0; r < t->rows(); ++r) {
            out += QStringLiteral(" |");
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                const int end = std::min(c + cell.columnSpan(), t->columns());
                if (cell.row() == r && cell.column() == c)
                    out += QStringLiteral(" %1x%2").arg(cell.rowSpan()).arg(edge[end] - edge[c]);
            }
        }
        out += QLatin1Char('\n');
    }
    const QList<QTextFrame*> children = frame->childFrames();
    for (QTextFrame* child : children)
        addTableShapes(child, out);
}

QString tableShapes(const qm::RichDocument& doc)
{
    QString out;
    addTableShapes(doc.body()->rootFrame(), out);
    return out;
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
    const QByteArray written = qm::WriteRtf(first);
    if (!qm::ReadRtf(written, second)) {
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
    const QString shapesBefore = tableShapes(first);
    const QString shapesAfter = tableShapes(second);
    if (shapesBefore != shapesAfter) {
        std::fprintf(stderr, "tables changed in a write and re-read:\n%s\n%s\nwritten as:\n%s\n",
                     qPrintable(shapesBefore), qPrintable(shapesAfter), written.constData());
        std::abort();
    }
    return 0;
}
