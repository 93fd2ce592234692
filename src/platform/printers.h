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
    QSizeF pageSizeInches;  // the paper of every page, upright
    bool landscape = false; // the paper turned: the sheet is as wide as the paper is long
    bool blackOnly = false; // print in black where the printer does colour
    // A paper source the printer reported (binNames); empty for the printer's own choice.
    QString paperSource;
    // The painter's origin at the corner of the area the printer can reach,
    // as on a printer whose device context starts there; else at the paper's corner.
    bool fromPrintableOrigin = false;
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
    // The names of the printer's paper sources (trays, manual feed...), in
    // the printer's order; none when it reports none.
    virtual QStringList binNames(const QString& printerName) const;
    // The font families a job on the printer can use: the system's fonts,
    // which every printer here receives as outlines.
    virtual QStringList fontNames(const QString& printerName) const;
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
    // The printer's "media-source" values as CUPS reports them.
    QStringList binNames(const QString& printerName) const override;
    [[nodiscard]] bool print(const PrintJob& job) override;
};

} // namespace qm
