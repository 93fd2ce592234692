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
    // Where the PDF printer writes the job; unused by the other printers.
    QString fileName;
    std::function<void(QPainter& painter, int page, const QRectF& sheet)> paintPage;
};

// The printers the program can print to: the system's print queues and,
// always after them, the PDF printer, which writes each job to a PDF file.
// Like the PDF printer every desktop system has, it is there whether or not
// a queue is set up, so a machine without a printer can still print.
class Printers
{
public:
    virtual ~Printers() = default;

    // The PDF printer's name in every printer list.
    static QString pdfPrinterName();
    static bool isPdfPrinter(const QString& name) { return name == pdfPrinterName(); }

    // The system's queues, then the PDF printer.
    QStringList printerNames() const;
    // The system's default queue; the PDF printer when there is no queue at
    // all; empty when the system has queues but names none the default.
    QString defaultPrinterName() const;
    // Never true since the PDF printer is always there; kept for the callers
    // that ask before they print.
    bool noPrintersInstalled() const { return printerNames().isEmpty(); }
    // The names of the printer's paper sources (trays, manual feed...), in
    // the printer's order; none when it reports none.
    virtual QStringList binNames(const QString& printerName) const;
    // The paper source the printer takes by default, one of binNames; empty
    // when it names none.
    virtual QString defaultBinName(const QString& printerName) const;
    // The font families a job on the printer can use: the system's fonts,
    // which every printer here receives as outlines.
    virtual QStringList fontNames(const QString& printerName) const;
    // Prints the pages, the first to the last: on the PDF printer into
    // job.fileName (which the caller has asked the user for), else on the
    // queue. False when the printer or the file could not be opened or the
    // job failed; a PDF file that failed is not left behind.
    [[nodiscard]] bool print(const PrintJob& job);

    // Sends a PDF file as it is to a print queue, so that its text and
    // drawings reach the printer as they are in the file; with a paper
    // source the printer reported (binNames), from that source. False when
    // the printer is the PDF printer, or the queue refused the file.
    [[nodiscard]] bool printPdf(const QString& printerName, const QString& pdfFile, const QString& title,
                                const QString& paperSource = QString());

    // Writes the job as a PDF file, one page per page, as a printer would
    // print it; false with nothing left behind when it could not.
    [[nodiscard]] static bool writePdfFile(const PrintJob& job, const QString& fileName);

protected:
    // The system's print queues and its default queue (empty when none).
    virtual QStringList queueNames() const = 0;
    virtual QString defaultQueueName() const = 0;
    [[nodiscard]] virtual bool printOnQueue(const PrintJob& job) = 0;
    // Hands the PDF file to the queue; none can take one by default.
    [[nodiscard]] virtual bool submitPdfOnQueue(const QString& printerName, const QString& pdfFile,
                                                const QString& title, const QString& paperSource);
};

// The system's printers through Qt Print Support.
class SystemPrinters final : public Printers
{
public:
    // The printer's "media-source" values as CUPS reports them.
    QStringList binNames(const QString& printerName) const override;
    // The printer's "media-source" default as CUPS reports it.
    QString defaultBinName(const QString& printerName) const override;

protected:
    QStringList queueNames() const override;
    QString defaultQueueName() const override;
    [[nodiscard]] bool printOnQueue(const PrintJob& job) override;
    // The file goes to CUPS as a PDF job (cupsPrintFile), the paper source
    // as its "media-source" option.
    [[nodiscard]] bool submitPdfOnQueue(const QString& printerName, const QString& pdfFile, const QString& title,
                                        const QString& paperSource) override;
};

} // namespace qm
