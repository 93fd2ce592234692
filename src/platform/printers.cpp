#include "platform/printers.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace qm {

QStringList SystemPrinters::printerNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString SystemPrinters::defaultPrinterName() const
{
    return QPrinterInfo::defaultPrinterName();
}

bool SystemPrinters::print(const PrintJob& job)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(job.printerName);
    if (info.isNull() || job.pageCount <= 0 || !job.paintPage)
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(job.title);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(job.pageSizeInches, QPageSize::Inch), QPageLayout::Portrait,
                                      QMarginsF()));
    if (job.blackOnly)
        printer.setColorMode(QPrinter::GrayScale);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF sheet(0, 0, job.pageSizeInches.width() * printer.resolution(),
                       job.pageSizeInches.height() * printer.resolution());
    for (int page = 0; page < job.pageCount; ++page) {
        if (page > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        painter.save();
        job.paintPage(painter, page, sheet);
        painter.restore();
    }
    return painter.end();
}

} // namespace qm
