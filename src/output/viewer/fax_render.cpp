/*
 * Collects drawn pages and existing PDF files as an ordered list of parts and sends them as one
 * fax job. DocBegin copies the public settings into the setup form, shows it if needed, and reads
 * the job back from its controls. Between DocBegin and DocEnd, PageBegin and AddPdfFile append
 * parts; DocEnd merges them, counts the pages and calls the transport. DocEnd and AbortDoc both
 * finish through release, which drops the temporary files and leaves the object ready for another
 * DocBegin. FaxPdfFile runs the whole sequence for a single file and turns exceptions into
 * messages.
 */
#include "output/viewer/fax_render.h"

#include "frame/shared_dialogs.h"
#include "output/viewer/fax_setup_form.h"
#include "output/viewer/pdf_files.h"
#include "platform/service.h"
#include "settings/dir_manager.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryFile>

namespace qm {

namespace {

// Fax machines print at about 200 dots per inch; drawing finer gains nothing.
constexpr int kFaxResolution = 200;

// Callers append the file name directly, so the result must end in a separator; QDir::tempPath()
// comes without one.
QString faxTempFolder()
{
    if (hasService<TDirManager>())
        return GetDirManager().GetTempFolder();
    return QDir::tempPath() + u'/';
}

QString invalidCall(const char* state, const char* caller)
{
    return QStringLiteral("Invalid method call.  Device is %1.  Called from: %2.")
        .arg(QLatin1String(state), QLatin1String(caller));
}

} // namespace

// Joins the lines with single blanks: "a\nb" and "a\n\nb" both become "a b". A break next to an
// existing blank adds none, so "a \nb" is also "a b". A break at the very start or end still
// leaves one blank there.
QString FaxOneLineNote(const QString& text)
{
    QString t = text;
    // Done first, or the "\r" would stay in the text and hide a blank in front of the break.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString out;
    qsizetype start = 0;
    for (;;) {
        const qsizetype brk = t.indexOf(u'\n', start);
        if (brk < 0) {
            out += QStringView(t).mid(start);
            return out;
        }
        out += QStringView(t).mid(start, brk - start);
        const bool blankBefore = out.endsWith(u' ');
        const bool blankAfter = brk + 1 < t.size() && t[brk + 1] == u' ';
        if (!blankBefore && !blankAfter)
            out += u' ';
        start = brk + 1;
    }
}

// The order of the members matters: they are destroyed in reverse, so the painter goes before the
// writer it paints on, and the writer before its file. Destroying the file object also deletes the
// file from disk.
struct TSSRenderFax::Drawing
{
    QTemporaryFile file;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
};

TSSRenderFax::TSSRenderFax(QWidget* dialogParent) : form_(std::make_unique<TFaxSetupForm>(dialogParent)) {}

TSSRenderFax::~TSSRenderFax()
{
    // Cleans up without calling OnDocEnd, so no handler runs during destruction.
    release(false);
}

// wanted is the state the caller needs; the other state throws, naming the calling method.
void TSSRenderFax::checkPrinting(bool wanted, const char* caller) const
{
    if (printing_ && !wanted)
        throw Exception(invalidCall("printing", caller));
    if (!printing_ && wanted)
        throw Exception(invalidCall("not printing", caller));
}

// A throw anywhere in here leaves printing_ false, so a later DocEnd does nothing and OnDocEnd is
// not called for a document that never began.
void TSSRenderFax::DocBegin()
{
    checkPrinting(false, "DocBegin");
    if (OnDocBegin)
        OnDocBegin();
    PrepareSetupDialog();
    // With saBlank, a number of blanks only counts as missing and brings up the dialog.
    const bool ask = SetupInfo.SetupAction == saAlways
        || (SetupInfo.SetupAction == saBlank && RecipientInfo.FaxNumber.trimmed().isEmpty());
    if (ask) {
        if (BeforeSetupDlg)
            BeforeSetupDlg();
        if (form_->Execute() != mrOk)
            throw EFaxAbort();
        if (AfterSetupDlg)
            AfterSetupDlg();
    }
    // Needed even when the dialog was not shown, because the job is filled from the form's
    // controls. It follows AfterSetupDlg, so the job takes what the controls hold after that
    // handler, and precedes the check, which looks at job_.
    ReadSetupDialog();
    checkFaxSupport();
    transport_ = &LoadFaxLibrary();
    sent_ = {};
    // Set only once nothing can fail any more; from here on PageBegin, AddPdfFile and the DPI
    // getters are allowed.
    printing_ = true;
    pageCounter_ = 0;
}

void TSSRenderFax::checkFaxSupport() const
{
    if (job_.faxNumber.isEmpty())
        throw Exception(QStringLiteral("Fax number cannot be blank."));
    // Only a local cover page must exist as a file here; a server cover's name is passed on
    // unchecked.
    if (job_.cover == FaxJob::Cover::Local && !QFileInfo(job_.coverPageFile).isFile())
        throw Exception(u'"' + job_.coverPageFile + QStringLiteral("\" could not be found."));
}

FaxTransport& TSSRenderFax::LoadFaxLibrary()
{
    if (!IsFaxAvailable())
        throw Exception(QStringLiteral("\"sendfax\" could not be found."));
    return service<FaxTransport>();
}

// The first page opens a new temporary PDF and later ones continue it. After AddPdfFile there is
// no current drawing, so the next page starts another PDF: page, page, file, page gives three
// parts in that order.
void TSSRenderFax::PageBegin()
{
    checkPrinting(true, "PageBegin");
    if (current_) {
        current_->writer->newPage();
    } else {
        auto drawing = std::make_unique<Drawing>();
        drawing->file.setFileTemplate(faxTempFolder() + QStringLiteral("Fax-XXXXXX.pdf"));
        if (!drawing->file.open())
            throw Exception(QStringLiteral("\"FaxStartPrintJob\" failed."));
        drawing->writer = std::make_unique<QPdfWriter>(&drawing->file);
        // Resolution, size and margins have to be set before the painter begins, so that they hold
        // for the first page too. Without margins, the canvas origin is the corner of the paper.
        drawing->writer->setResolution(kFaxResolution);
        drawing->writer->setPageSize(QPageSize(QPageSize::A4));
        drawing->writer->setPageMargins(QMarginsF());
        drawing->writer->setTitle(DocumentName);
        if (!drawing->painter.begin(drawing->writer.get()))
            throw Exception(QStringLiteral("\"FaxStartPrintJob\" failed."));
        // Listed only after the painter has begun, so a drawing that failed to start never becomes
        // a part.
        parts_ << drawing->file.fileName();
        // The pointer stays valid after the move below, which hands over ownership but leaves the
        // Drawing where it is.
        current_ = drawing.get();
        drawings_.push_back(std::move(drawing));
    }
    // Counts drawn pages only, not those of added files.
    ++pageCounter_;
}

// Null until the first PageBegin and again after AddPdfFile. The painter belongs to the drawing,
// so callers must not keep it beyond that part.
QPainter* TSSRenderFax::Canvas() const
{
    return current_ ? &current_->painter : nullptr;
}

// One inch is 200 canvas units, so the 210 mm width of A4 is about 1654.
int TSSRenderFax::GetXDPI() const
{
    checkPrinting(true, "GetXDPI");
    return kFaxResolution;
}

int TSSRenderFax::GetYDPI() const
{
    checkPrinting(true, "GetYDPI");
    return kFaxResolution;
}

void TSSRenderFax::AddPdfFile(const QString& fileName)
{
    checkPrinting(true, "AddPdfFile");
    // Closes the running drawing, so that pages drawn later come after this file. The file itself
    // is read only in DocEnd and must exist until then.
    endDrawing();
    parts_ << fileName;
}

void TSSRenderFax::endDrawing()
{
    if (!current_)
        return;
    // Ending the painter completes the PDF and the flush puts it on disk; both must happen before
    // the file is read by name. The Drawing stays in drawings_, which keeps its temporary file
    // alive until release.
    current_->painter.end();
    current_->file.flush();
    current_ = nullptr;
}

void TSSRenderFax::DocEnd()
{
    // Makes a call after AbortDoc harmless.
    if (!printing_)
        return;
    try {
        endDrawing();
        QString pdf;
        std::unique_ptr<QTemporaryFile> combined;
        // A single part is sent as it is; only several are merged.
        if (parts_.size() == 1) {
            pdf = parts_.first();
        } else if (parts_.size() > 1) {
            combined = std::make_unique<QTemporaryFile>(faxTempFolder() + QStringLiteral("Fax-XXXXXX.pdf"));
            if (!combined->open())
                throw Exception(QStringLiteral("Error saving ") + combined->fileTemplate());
            // Opening was only needed to create a unique file; closed, it keeps its name for the
            // merge to write to, and is deleted when combined goes out of scope.
            combined->close();
            CombinePdfFiles(parts_, combined->fileName());
            pdf = combined->fileName();
        }
        // No parts at all counts as zero pages; a negative count means the PDF could not be
        // loaded.
        const int pages = pdf.isEmpty() ? 0 : PdfPageCount(pdf);
        if (pages < 0)
            throw Exception(QStringLiteral("Error loading ") + pdf);
        if (pages == 0)
            throw Exception(QStringLiteral("The document has no pages to fax."));
        PagesToPrint = pages;
        job_.pdfFile = pdf;
        job_.pageCount = pages;
        // Temporary PDFs are deleted soon after this call, so the transport must have taken what
        // it needs from pdfFile when it returns.
        sent_ = transport_->Send(job_);
    } catch (...) {
        release(true);
        throw;
    }
    // Comes before the result is checked, so a refused fax also leaves the object idle, with
    // OnDocEnd called, when the exception goes out.
    release(true);
    if (!sent_.ok)
        throw Exception(sent_.errorText);
}

void TSSRenderFax::AbortDoc()
{
    release(true);
}

void TSSRenderFax::release(bool tell)
{
    // The painter must stop before its writer and file are destroyed below.
    if (current_)
        current_->painter.end();
    current_ = nullptr;
    drawings_.clear();
    parts_.clear();
    pageCounter_ = 0;
    // Remembered and cleared before the handler runs, so OnDocEnd comes once per begun document
    // and finds the object no longer printing.
    const bool wasPrinting = printing_;
    printing_ = false;
    if (wasPrinting && tell && OnDocEnd)
        OnDocEnd();
}

void TSSRenderFax::PrepareSetupDialog()
{
    TFaxSetupForm& f = *form_;
    f.SetCoverPageDir(SetupInfo.CoverPageDir);
    f.RecipientNameEdit->setText(RecipientInfo.Name);
    f.FaxNumberEdit->setText(RecipientInfo.FaxNumber);
    f.SenderNameEdit->setText(SenderInfo.Name);
    f.SenderCompanyEdit->setText(SenderInfo.Company);
    f.SenderDeptEdit->setText(SenderInfo.Dept);
    f.BillingCodeEdit->setText(SenderInfo.BillingCode);

    // Row 0 stands for no particular printer, so FaxPrinterIndex is shifted by one: index 2
    // selects row 3 if there is one. A name takes precedence, and one not found selects row 0
    // without trying the index.
    int printer = 0;
    if (!FaxPrinterName.isEmpty()) {
        for (int i = 0; i < f.FaxPrinterCombo->count(); ++i)
            if (f.FaxPrinterCombo->itemText(i).compare(FaxPrinterName, Qt::CaseInsensitive) == 0) {
                printer = i;
                break;
            }
    } else if (FaxPrinterIndex >= 0 && FaxPrinterIndex + 1 < f.FaxPrinterCombo->count()) {
        printer = FaxPrinterIndex + 1;
    }
    f.FaxPrinterCombo->setCurrentIndex(printer);

    f.CoverPageTypeCombo->setCurrentIndex(int(CoverPageType));
    f.CoverPageNameEdit->setText(CoverPageInfo.CoverPageName);
    f.SubjectEdit->setText(CoverPageInfo.Subject);
    f.NoteEdit->setPlainText(CoverPageInfo.Note.join(u'\n'));

    const TFaxCoverPageInfo& c = CoverPageInfo;
    f.RecNameEdit->setText(c.RecName);
    f.RecFaxNumberEdit->setText(c.RecFaxNumber);
    f.RecCompanyEdit->setText(c.RecCompany);
    f.RecStreetAddressEdit->setText(c.RecStreetAddress);
    f.RecCityEdit->setText(c.RecCity);
    f.RecStateEdit->setText(c.RecState);
    f.RecZipEdit->setText(c.RecZip);
    f.RecCountryEdit->setText(c.RecCountry);
    f.RecTitleEdit->setText(c.RecTitle);
    f.RecDepartmentEdit->setText(c.RecDepartment);
    f.RecOfficeLocationEdit->setText(c.RecOfficeLocation);
    f.RecHomePhoneEdit->setText(c.RecHomePhone);
    f.RecOfficePhoneEdit->setText(c.RecOfficePhone);
    f.SdrNameEdit->setText(c.SdrName);
    f.SdrFaxNumberEdit->setText(c.SdrFaxNumber);
    f.SdrCompanyEdit->setText(c.SdrCompany);
    f.SdrAddressEdit->setText(c.SdrAddress);
    f.SdrTitleEdit->setText(c.SdrTitle);
    f.SdrDepartmentEdit->setText(c.SdrDepartment);
    f.SdrOfficeLocationEdit->setText(c.SdrOfficeLocation);
    f.SdrHomePhoneEdit->setText(c.SdrHomePhone);
    f.SdrOfficePhoneEdit->setText(c.SdrOfficePhone);
    // Last: the sheets follow the cover page type chosen above.
    f.SetVisibleTabs(SetupInfo.VisibleTabs);
}

void TSSRenderFax::ReadSetupDialog()
{
    const TFaxSetupForm& f = *form_;
    // Built afresh and moved into job_ at the end, so nothing from an earlier fax remains.
    FaxJob job;
    job.documentName = DocumentName;
    job.recipientName = f.RecipientNameEdit->text();
    job.faxNumber = f.FaxNumberEdit->text().trimmed();
    job.senderName = f.SenderNameEdit->text();
    job.senderCompany = f.SenderCompanyEdit->text();
    job.senderDept = f.SenderDeptEdit->text();
    job.billingCode = f.BillingCodeEdit->text();
    // Row 0 leaves the printer name empty.
    if (f.FaxPrinterCombo->currentIndex() > 0)
        job.printerName = f.FaxPrinterCombo->currentText();

    // The rows follow the values of the cover page type, as PrepareSetupDialog set them; no
    // selection (-1) means no cover.
    switch (f.CoverPageTypeCombo->currentIndex()) {
    case cptLocal:
        job.cover = FaxJob::Cover::Local;
        break;
    case cptServer:
        job.cover = FaxJob::Cover::Server;
        break;
    default:
        job.cover = FaxJob::Cover::None;
        break;
    }
    job.coverPageFile = f.CoverPageNameEdit->text().trimmed();
    job.subject = f.SubjectEdit->text();
    job.note = FaxOneLineNote(f.NoteEdit->toPlainText());
    const std::pair<const char*, const QLineEdit*> fields[] = {
        {"RecName", f.RecNameEdit},
        {"RecFaxNumber", f.RecFaxNumberEdit},
        {"RecCompany", f.RecCompanyEdit},
        {"RecStreetAddress", f.RecStreetAddressEdit},
        {"RecCity", f.RecCityEdit},
        {"RecState", f.RecStateEdit},
        {"RecZip", f.RecZipEdit},
        {"RecCountry", f.RecCountryEdit},
        {"RecTitle", f.RecTitleEdit},
        {"RecDepartment", f.RecDepartmentEdit},
        {"RecOfficeLocation", f.RecOfficeLocationEdit},
        {"RecHomePhone", f.RecHomePhoneEdit},
        {"RecOfficePhone", f.RecOfficePhoneEdit},
        {"SdrName", f.SdrNameEdit},
        {"SdrFaxNumber", f.SdrFaxNumberEdit},
        {"SdrCompany", f.SdrCompanyEdit},
        {"SdrAddress", f.SdrAddressEdit},
        {"SdrTitle", f.SdrTitleEdit},
        {"SdrDepartment", f.SdrDepartmentEdit},
        {"SdrOfficeLocation", f.SdrOfficeLocationEdit},
        {"SdrHomePhone", f.SdrHomePhoneEdit},
        {"SdrOfficePhone", f.SdrOfficePhoneEdit},
    };
    // Fields left empty are not passed on; the others keep the order of the table.
    for (const auto& [name, edit] : fields)
        if (!edit->text().isEmpty())
            job.coverFields.append({QLatin1String(name), edit->text()});
    job_ = std::move(job);
}

QString FaxErrorText(const QString& reason)
{
    return QStringLiteral("Unable to Fax this document.\r\rPlease make sure you have a local fax printer installed.\r\r(")
        + reason + u')';
}

// The PDF's path is derived from the job file's: "out/12.job" gives "out/12.pdf", and a name
// without ".job" just gets ".pdf" added.
QString FaxQueuedText(const QString& faxNumber, const QString& jobFile)
{
    QString pdf = jobFile;
    if (pdf.endsWith(QLatin1String(".job")))
        pdf.chop(4);
    pdf += QStringLiteral(".pdf");
    return QStringLiteral("The fax to ") + faxNumber
           + QStringLiteral(" was not sent: no fax service is set up on this desktop.\r\rIt was put in the outbox "
                            "folder for a program that sends faxes from there:\r")
           + QDir::toNativeSeparators(pdf) + QStringLiteral("\r") + QDir::toNativeSeparators(jobFile);
}

// True also when the fax was only queued, in which case the user gets a warning with the file
// paths. An Exception or std::exception is shown as a message and gives false.
bool FaxPdfFile(const QString& pdfFile, const QString& faxNumber, QWidget* dialogParent, const QString& recipientName)
{
    TSSRenderFax fax(dialogParent);
    try {
        fax.DocumentName = pdfFile;
        // Only a first value for the setup; DocEnd replaces it with the count of the PDF really
        // sent.
        fax.PagesToPrint = PdfPageCount(pdfFile);
        fax.RecipientInfo.FaxNumber = faxNumber;
        fax.RecipientInfo.Name = recipientName;
        fax.DocBegin();
        fax.AddPdfFile(pdfFile);
        fax.DocEnd();
        // The number comes from the job, not the argument, since the user may have changed it in
        // the dialog. Job and result both outlast DocEnd.
        if (fax.SendResult().queued)
            ShowWarning(QStringLiteral("Fax"), FaxQueuedText(fax.Job().faxNumber, fax.SendResult().reference));
        return true;
    } catch (const Exception& e) {
        ShowInformation(QStringLiteral("Fax Error"), FaxErrorText(e.message()));
    } catch (const std::exception& e) {
        ShowInformation(QStringLiteral("Fax Error"), FaxErrorText(QString::fromLocal8Bit(e.what())));
    }
    return false;
}

} // namespace qm
