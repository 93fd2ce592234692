/*
 * Settles the target file when a job goes to the PDF printer, and lets jobs for other printers
 * pass untouched. One save dialog is shown again and again until a name is accepted or the user
 * cancels; only an accepted name is written to the job and its folder remembered for the next one.
 */
#include "frame/file_dialogs.h"

#include "frame/shared_dialogs.h"
#include "platform/printers.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace qm {

namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

// Makes a title usable as one file name: a slash would otherwise point into another folder, so
// "Invoice 12/7" becomes "Invoice 12_7". A title of blanks only gives "document".
QString fileBaseName(const QString& title)
{
    QString name = title.trimmed();
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("document") : name;
}

} // namespace

QString UserDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

bool AskPdfPrinterFile(PrintJob& job, const QString& suggestedName)
{
    if (!Printers::isPdfPrinter(job.printerName))
        return true;
    QString folder = lastFolder();
    // The remembered folder may have been deleted or unmounted since it was used.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = UserDocumentsFolder();
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Print to PDF File"), folder);
    dialog.setObjectName(QStringLiteral("PdfPrinterFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The loop below asks about replacing a file itself, once the name has its final suffix.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(fileBaseName(suggestedName) + QStringLiteral(".pdf"));
    for (;;) {
        if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        QString fileName = dialog.selectedFiles().constFirst();
        // The default suffix is added only to names that have none, so "report.txt" gets here
        // unchanged and becomes "report.txt.pdf".
        if (!fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            fileName += QStringLiteral(".pdf");
        // Answering No brings the same dialog back instead of cancelling the job.
        if (QFileInfo::exists(fileName)
            && !AskYesNo(QStringLiteral("Print to PDF File"),
                         QFileInfo(fileName).fileName() + QStringLiteral(" already exists.\rDo you want to replace it?"),
                         mrNo))
            continue;
        job.fileName = fileName;
        lastFolder() = QFileInfo(fileName).absolutePath();
        return true;
    }
}

} // namespace qm
