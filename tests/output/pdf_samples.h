#pragma once

// Small PDFs for the output tests.

#include "common/pdf_tools.h"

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

} // namespace qm::test
