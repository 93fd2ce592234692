#pragma once

// Small PDFs for the output tests, and what poppler's tools read from them.

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QString>

namespace qm::test {

// A PDF of the given pages, each saying "<title> page <n>".
inline void writeSamplePdf(const QString& fileName, const QString& title, int pages)
{
    QPdfWriter writer(fileName);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setTitle(title);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(24);
    painter.setFont(font);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawText(QPointF(300, 600), title + QStringLiteral(" page ") + QString::number(page));
    }
}

inline QString runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page count pdfinfo reads; -1 when it reads none.
inline int pdfInfoPages(const QString& fileName)
{
    for (const QString& line : runTool(QStringLiteral("pdfinfo"), {fileName}).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The text pdftotext reads, in reading order.
inline QString pdfText(const QString& fileName)
{
    return runTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
}

} // namespace qm::test
