/*
 * Sends print jobs to a system queue or into a PDF file. Printers chooses between the two and
 * writes the PDF; SystemPrinters supplies the queues through Qt and uses CUPS functions, looked up
 * at run time, for paper sources and ready-made PDF files. A job enters through print(), which
 * picks writePdfFile() or printOnQueue() by printer name; both run the same kind of loop, calling
 * the job's paintPage for one page after another with the sheet in device units. printPdf() paints
 * nothing and passes an existing file on to submitPdfOnQueue().
 */
#include "platform/printers.h"

#include "platform/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibrary>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

namespace qm {

namespace {

// The print engine's list of CUPS options ("name", "value", ...) that go
// with the job. Qt keeps the key among its own print-engine keys; it is the
// one its own print dialog uses for tray and media choices.
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The few CUPS calls that list a printer's paper sources. The library is the
// one Qt's own CUPS support runs on, taken at run time so that nothing but
// printing depends on it; all it hands back are opaque pointers and texts.
class CupsSources
{
public:
    // The 2 is the library's major version: on Linux the loader looks for libcups.so.2, which is
    // there without the development package that brings the plain libcups.so.
    CupsSources() : library_(QStringLiteral("cups"), 2)
    {
        // When the library does not load, the pointers keep their null defaults and sources()
        // answers with an empty list.
        if (!library_.load())
            return;
        getNamedDest_ = reinterpret_cast<GetNamedDest>(library_.resolve("cupsGetNamedDest"));
        freeDests_ = reinterpret_cast<FreeDests>(library_.resolve("cupsFreeDests"));
        copyDestInfo_ = reinterpret_cast<CopyDestInfo>(library_.resolve("cupsCopyDestInfo"));
        freeDestInfo_ = reinterpret_cast<FreeDestInfo>(library_.resolve("cupsFreeDestInfo"));
        findSupported_ = reinterpret_cast<FindSupported>(library_.resolve("cupsFindDestSupported"));
        findDefault_ = reinterpret_cast<FindSupported>(library_.resolve("cupsFindDestDefault"));
        getCount_ = reinterpret_cast<GetCount>(library_.resolve("ippGetCount"));
        getString_ = reinterpret_cast<GetString>(library_.resolve("ippGetString"));
    }

    // The printer's paper sources; with `byDefault` only the one it takes
    // by default.
    QStringList sources(const QString& printerName, bool byDefault = false) const
    {
        // Both functions take the same arguments and return an attribute, so the loop below reads
        // a default or the whole supported list alike.
        const FindSupported find = byDefault ? findDefault_ : findSupported_;
        // One missing function is enough to give up, the freeing ones included, since without them
        // the results could not be released.
        if (!getNamedDest_ || !freeDests_ || !copyDestInfo_ || !freeDestInfo_ || !find || !getCount_
            || !getString_ || printerName.isEmpty())
            return {};
        const QByteArray name = printerName.toUtf8();
        // The null first argument stands for the default CUPS server, the null last one for the
        // queue itself rather than a named instance of it.
        void* dest = getNamedDest_(nullptr, name.constData(), nullptr);
        if (!dest)
            return {};
        QStringList names;
        if (void* info = copyDestInfo_(nullptr, dest)) {
            // The attribute belongs to info, so its texts are copied into QStrings before info is
            // freed.
            if (void* attr = find(nullptr, dest, info, "media-source")) {
                const int count = getCount_(attr);
                for (int i = 0; i < count; ++i) {
                    const char* value = getString_(attr, i, nullptr);
                    // Null and empty texts are skipped and a repeated one keeps its first place:
                    // "tray-1", "tray-1", "manual" gives "tray-1", "manual".
                    const QString text = value ? QString::fromUtf8(value) : QString();
                    if (!text.isEmpty() && !names.contains(text))
                        names.append(text);
                }
            }
            freeDestInfo_(info);
        }
        // The function frees an array of destinations; the single one from cupsGetNamedDest counts
        // as an array of one.
        freeDests_(1, dest);
        return names;
    }

private:
    using GetNamedDest = void* (*)(void*, const char*, const char*);
    using FreeDests = void (*)(int, void*);
    using CopyDestInfo = void* (*)(void*, void*);
    using FreeDestInfo = void (*)(void*);
    using FindSupported = void* (*)(void*, void*, void*, const char*);
    using GetCount = int (*)(void*);
    using GetString = const char* (*)(void*, int, const char**);

    QLibrary library_;
    GetNamedDest getNamedDest_ = nullptr;
    FreeDests freeDests_ = nullptr;
    CopyDestInfo copyDestInfo_ = nullptr;
    FreeDestInfo freeDestInfo_ = nullptr;
    FindSupported findSupported_ = nullptr;
    FindSupported findDefault_ = nullptr;
    GetCount getCount_ = nullptr;
    GetString getString_ = nullptr;
};

// The CUPS calls that hand a PDF file to a queue, taken at run time from
// the same library.
class CupsSubmit
{
public:
    CupsSubmit() : library_(QStringLiteral("cups"), 2)
    {
        if (!library_.load())
            return;
        addOption_ = reinterpret_cast<AddOption>(library_.resolve("cupsAddOption"));
        freeOptions_ = reinterpret_cast<FreeOptions>(library_.resolve("cupsFreeOptions"));
        printFile_ = reinterpret_cast<PrintFile>(library_.resolve("cupsPrintFile"));
    }

    // The job's number, 0 when the queue did not take the file.
    int submit(const QString& printerName, const QString& pdfFile, const QString& title,
               const QString& paperSource) const
    {
        // 0 is also what cupsPrintFile returns for a refused job, so the caller needs a single
        // test for both failures.
        if (!addOption_ || !freeOptions_ || !printFile_)
            return 0;
        // cupsAddOption grows the array through this pointer's address and returns the new count.
        // The two must be carried together from call to call, starting at null and 0.
        void* options = nullptr;
        int count = 0;
        // The file is a PDF whatever its name; CUPS filters it for the printer.
        count = addOption_("document-format", "application/pdf", count, &options);
        const QByteArray source = paperSource.toUtf8();
        if (!paperSource.isEmpty())
            count = addOption_("media-source", source.constData(), count, &options);
        // The byte arrays are named variables because the pointers from constData() must stay
        // valid until cupsPrintFile returns. The path takes the file system's encoding, the other
        // texts UTF-8.
        const QByteArray name = printerName.toUtf8();
        const QByteArray file = QFile::encodeName(pdfFile);
        const QByteArray jobTitle = title.toUtf8();
        const int job = printFile_(name.constData(), file.constData(), jobTitle.constData(), count, options);
        freeOptions_(count, options);
        return job;
    }

private:
    using AddOption = int (*)(const char*, const char*, int, void**);
    using FreeOptions = void (*)(int, void*);
    using PrintFile = int (*)(const char*, const char*, const char*, int, void*);

    QLibrary library_;
    AddOption addOption_ = nullptr;
    FreeOptions freeOptions_ = nullptr;
    PrintFile printFile_ = nullptr;
};

} // namespace

bool Printers::printPdf(const QString& printerName, const QString& pdfFile, const QString& title,
                        const QString& paperSource)
{
    // These tests come before the virtual call, so an implementation of submitPdfOnQueue() is not
    // reached from here with the PDF printer's name, a folder or a missing file.
    if (isPdfPrinter(printerName) || !QFileInfo(pdfFile).isFile())
        return false;
    return submitPdfOnQueue(printerName, pdfFile, title, paperSource);
}

bool Printers::submitPdfOnQueue(const QString&, const QString&, const QString&, const QString&)
{
    return false;
}

QStringList Printers::binNames(const QString& printerName) const
{
    Q_UNUSED(printerName);
    return {};
}

QString Printers::defaultBinName(const QString& printerName) const
{
    Q_UNUSED(printerName);
    return {};
}

QStringList Printers::fontNames(const QString& printerName) const
{
    Q_UNUSED(printerName);
    return QFontDatabase::families();
}

QString Printers::pdfPrinterName()
{
    return QStringLiteral("PDF file");
}

QStringList Printers::printerNames() const
{
    QStringList names = queueNames();
    // A queue that bears the PDF printer's name is dropped, so the name stands once and last: "PDF
    // file", "Laser" becomes "Laser", "PDF file". print() would treat that name as the PDF printer
    // in any case.
    names.removeAll(pdfPrinterName());
    names.append(pdfPrinterName());
    return names;
}

QString Printers::defaultPrinterName() const
{
    const QString queue = defaultQueueName();
    if (!queue.isEmpty())
        return queue;
    return queueNames().isEmpty() ? pdfPrinterName() : QString();
}

bool Printers::print(const PrintJob& job)
{
    if (isPdfPrinter(job.printerName))
        return !job.fileName.isEmpty() && writePdfFile(job, job.fileName);
    return printOnQueue(job);
}

bool Printers::writePdfFile(const PrintJob& job, const QString& fileName)
{
    // A default PrintJob ends here, with its pageCount of 0 and no paintPage; calling an empty
    // std::function would throw.
    if (job.pageCount <= 0 || !job.paintPage)
        return false;
    // The file replaces an older one only once it is complete.
    WholeFileWriter file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The inner block destroys the painter and then the writer before commit() runs, so
        // neither still holds the file by then.
        QPdfWriter writer(&file);
        writer.setTitle(job.title);
        writer.setCreator(QGuiApplication::applicationDisplayName());
        writer.setResolution(1200);
        // With no margins the painter's origin is the paper's corner, which the sheet rectangle
        // below counts on. QPageLayout takes the upright size and turns it itself; only the sheet
        // has to be transposed by hand.
        writer.setPageLayout(QPageLayout(QPageSize(job.pageSizeInches, QPageSize::Inch),
                                         job.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        // Inches become device units: 8.5 x 11 inches at 1200 per inch is 10200 x 13200, and 13200
        // x 10200 in landscape.
        QSizeF paper = job.pageSizeInches * writer.resolution();
        if (job.landscape)
            paper.transpose();
        const QRectF sheet(QPointF(0, 0), paper);
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        for (int page = 0; page < job.pageCount; ++page) {
            // The first page is already open once the painter has begun, so three pages need two
            // newPage() calls; one more before page 0 would leave a blank page in front.
            if (page > 0 && !writer.newPage()) {
                painter.end();
                return false;
            }
            // Keeps a transform, pen or clip set by paintPage from carrying over to the next page.
            painter.save();
            job.paintPage(painter, page, sheet);
            painter.restore();
        }
        if (!painter.end())
            return false;
    }
    // Reached only after the pages were painted and the painter ended well. A failed commit makes
    // the whole job fail.
    return file.commit();
}

QStringList SystemPrinters::queueNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString SystemPrinters::defaultQueueName() const
{
    return QPrinterInfo::defaultPrinterName();
}

QStringList SystemPrinters::binNames(const QString& printerName) const
{
    // An unknown printer name gives a null info and stops here, before the CUPS library is loaded.
    if (QPrinterInfo::printerInfo(printerName).isNull())
        return {};
    return CupsSources().sources(printerName);
}

QString SystemPrinters::defaultBinName(const QString& printerName) const
{
    if (QPrinterInfo::printerInfo(printerName).isNull())
        return {};
    const QStringList source = CupsSources().sources(printerName, true);
    return source.isEmpty() ? QString() : source.first();
}

bool SystemPrinters::submitPdfOnQueue(const QString& printerName, const QString& pdfFile, const QString& title,
                                      const QString& paperSource)
{
    if (QPrinterInfo::printerInfo(printerName).isNull())
        return false;
    // A source the printer does not report is dropped instead of failing the job: "tray-9" on a
    // printer with "tray-1" and "tray-2" is submitted without a media-source option.
    const QString source = !paperSource.isEmpty() && binNames(printerName).contains(paperSource) ? paperSource
                                                                                                   : QString();
    // True means that the queue accepted the job, not that it has been printed.
    return CupsSubmit().submit(printerName, pdfFile, title, source) > 0;
}

bool SystemPrinters::printOnQueue(const PrintJob& job)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(job.printerName);
    if (info.isNull() || job.pageCount <= 0 || !job.paintPage)
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(job.title);
    // Full-page mode puts the painter's origin at the paper's corner instead of the printable
    // area's; the shift by origin further down starts from there.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(job.pageSizeInches, QPageSize::Inch),
                                      job.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    if (job.blackOnly)
        printer.setColorMode(QPrinter::GrayScale);
    // As in submitPdfOnQueue(), an unreported source is ignored and the job still prints.
    if (!job.paperSource.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat
        && binNames(job.printerName).contains(job.paperSource)) {
        // Setting the property replaces the whole list, so the options already there are read
        // first and the new name and value appended as a pair.
        QStringList options = printer.printEngine()->property(CupsOptionsKey).toStringList();
        options << QStringLiteral("media-source") << job.paperSource;
        printer.printEngine()->setProperty(CupsOptionsKey, options);
    }
    // Where the printer's reach begins, from its own margins for this paper.
    QPointF origin;
    if (job.fromPrintableOrigin) {
        // The layout is a copy, so changing its units leaves the printer's own untouched. A left
        // margin of 0.25 inch at 600 units per inch gives an origin 150 units in.
        QPageLayout layout = printer.pageLayout();
        layout.setUnits(QPageLayout::Inch);
        const QMarginsF reach = layout.minimumMargins();
        origin = QPointF(reach.left(), reach.top()) * printer.resolution();
    }
    QPainter painter;
    // Starts the job, so the layout, colour and paper source settings must be in place before it.
    if (!painter.begin(&printer))
        return false;
    QSizeF paper = job.pageSizeInches * printer.resolution();
    if (job.landscape)
        paper.transpose();
    // The sheet moves back by as much as the painter moves forward, so it covers the same paper
    // either way: with an origin of (150, 100) it starts at (-150, -100), which lands on the
    // paper's corner.
    const QRectF sheet(-origin, paper);
    for (int page = 0; page < job.pageCount; ++page) {
        if (page > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        painter.save();
        // Done for each page, since the restore() below takes the shift away again.
        painter.translate(origin);
        job.paintPage(painter, page, sheet);
        painter.restore();
    }
    return painter.end();
}

} // namespace qm
