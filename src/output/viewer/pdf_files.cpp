/*
 * Counts the pages of a PDF and joins several PDFs into one through libqpdf. Both jobs open their
 * input with the same helper and turn library exceptions into their own kind of failure: the count
 * returns -1, the join raises the program's exception naming the file.
 */
#include "output/viewer/pdf_files.h"

#include "core/exception.h"
#include "platform/whole_file.h"
#include "settings/dir_manager.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <list>

namespace qm {

namespace {

// Reads a PDF; libqpdf's own warnings about repairable faults stay quiet.
bool openPdf(QPDF& pdf, const QString& fileName)
{
    if (!QFile::exists(fileName))
        return false;
    try {
        // Must come before processFile, which may already warn while reading the file.
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(fileName).constData());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int PdfPageCount(const QString& fileName)
{
    QPDF pdf;
    if (!openPdf(pdf, fileName))
        return -1;
    try {
        // A file can open and still fail here, as the page tree is read only now; hence the second
        // try block.
        return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception&) {
        return -1;
    }
}

void CombinePdfFiles(const QStringList& files, const QString& target)
{
    // The sources' pages are copied when the result is written, so every
    // source stays open until then.
    std::list<QPDF> sources;
    QPDF combined;
    combined.emptyPDF();
    QPDFPageDocumentHelper combinedPages(combined);
    for (const QString& file : files) {
        // The list builds each QPDF in place and never moves it, so earlier sources stay valid as
        // more are added.
        QPDF& source = sources.emplace_back();
        if (!openPdf(source, file))
            throw Exception(QStringLiteral("Error loading ") + file);
        try {
            // false appends at the end: files of 2 and 3 pages give pages 1-2 and 3-5.
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(source).getAllPages())
                combinedPages.addPage(page, false);
        } catch (const std::exception&) {
            throw Exception(QStringLiteral("Error loading ") + file);
        }
    }

    std::shared_ptr<Buffer> bytes;
    try {
        QPDFWriter writer(combined);
        // Writing to memory first means a failure up to here leaves the target untouched.
        writer.setOutputMemory();
        writer.write();
        bytes = writer.getBufferSharedPointer();
    } catch (const std::exception&) {
        throw Exception(QStringLiteral("Error saving ") + target);
    }
    const WholeFileResult written = writeFileWhole(
        target, QByteArrayView(reinterpret_cast<const char*>(bytes->getBuffer()), qsizetype(bytes->getSize())));
    if (!written)
        throw Exception(QStringLiteral("Error saving ") + target + QStringLiteral(": ") + written.reason);
}

QString CombinedPdfFileName()
{
    // No separator is added, so the folder has to end with one.
    return GetDirManager().GetTempFolder() + QStringLiteral("Combined.pdf");
}

} // namespace qm
