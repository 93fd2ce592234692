#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QRectF;

namespace qm {

// One print job: pages of a known size, each painted by the caller into the
// rectangle the printer gives it (device coordinates, the whole sheet).
struct PrintJob
{
    QString printerName;
    QString title;          // the job's name in the print queue
    int pageCount = 0;
    QSizeF pageSizeInches;  // every page of the job
    bool blackOnly = false; // print in black where the printer does colour
    std::function<void(QPainter& painter, int page, const QRectF& sheet)> paintPage;
};

// The printers the program can print to.
class Printers
{
public:
    virtual ~Printers() = default;
    virtual QStringList printerNames() const = 0;
    // Empty when there is no default printer.
    virtual QString defaultPrinterName() const = 0;
    bool noPrintersInstalled() const { return printerNames().isEmpty(); }
    // Prints the pages, the first to the last; false when the printer could
    // not be opened or the job failed.
    [[nodiscard]] virtual bool print(const PrintJob& job) = 0;
};

// The system's printers through Qt Print Support.
class SystemPrinters final : public Printers
{
public:
    QStringList printerNames() const override;
    QString defaultPrinterName() const override;
    [[nodiscard]] bool print(const PrintJob& job) override;
};

} // namespace qm
