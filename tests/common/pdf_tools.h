#pragma once

// What poppler's tools read from the PDFs the tests write.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace qm::test {

// The tool's standard output; empty when it does not finish.
inline QString runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text pdftotext reads, in reading order or, with layout, as laid out.
inline QString pdfText(const QString& fileName, bool layout = false)
{
    QStringList args{fileName, QStringLiteral("-")};
    if (layout)
        args.prepend(QStringLiteral("-layout"));
    return runTool(QStringLiteral("pdftotext"), args);
}

// The page count pdfinfo reads; -1 when it reads none.
inline int pdfInfoPages(const QString& fileName)
{
    for (const QString& line : runTool(QStringLiteral("pdfinfo"), {fileName}).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace qm::test
