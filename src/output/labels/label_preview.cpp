/*
 * Takes laid-out label sheets to a printer, either directly or by way of a preview dialog when the
 * testing switch is on. Both ways end in PrintLabelPages, which builds the print job and reports
 * back one of three outcomes. The preview keeps its own printer choice and remembers whether a
 * print succeeded, and OutputLabelPages turns that into the outcome its caller sees. The pages are
 * held by reference throughout, so they must outlive the job and the dialog.
 */
#include "output/labels/label_preview.h"

#include "frame/file_dialogs.h"
#include "frame/shared_dialogs.h"
#include "output/labels/label_sheet.h"
#include "output/pages/page_view.h"
#include "output/reports/report_preview.h"
#include "platform/printers.h"
#include "platform/service.h"
#include "settings/debug_trace.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace qm {

namespace {

void reportPrintFailure(const QString& printerName)
{
    ShowErrorMessage(QStringLiteral("The labels could not be printed to ") + printerName + QLatin1Char('.'));
}

} // namespace

// The default printer counts only if it is also among the listed names. With no printers at all,
// value(0) gives an empty string instead of failing.
QString LabelPrinterName()
{
    const Printers& printers = service<Printers>();
    const QStringList names = printers.printerNames();
    const QString fallback = printers.defaultPrinterName();
    if (!fallback.isEmpty() && names.contains(fallback))
        return fallback;
    return names.value(0);
}

LabelRunOutcome PrintLabelPages(const LabelPages& pages, const QString& printerName, const QString& caption)
{
    PrintJob job;
    job.printerName = printerName;
    job.title = QStringLiteral("document");
    job.pageCount = pages.sheetCount();
    job.pageSizeInches = LabelSheetGeometry::PaperSizeInches();
    job.blackOnly = true;
    // Captures the pages by reference, so the job must not be kept beyond this call.
    job.paintPage = [&pages](QPainter& painter, int page, const QRectF& sheet) {
        PaintLabelSheet(painter, pages, page, sheet);
    };
    // Asked before the wait cursor goes up, so the user doesn't choose a file under an hourglass.
    // Declining ends the run before anything is sent.
    if (!AskPdfPrinterFile(job, caption))
        return LabelRunOutcome::Cancelled;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = service<Printers>().print(job);
    // Override cursors stack in Qt, so each set needs exactly one restore; a return placed between
    // the two would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    return printed ? LabelRunOutcome::Printed : LabelRunOutcome::Failed;
}

LabelRunOutcome OutputLabelPages(const QString& caption, const LabelPages& pages)
{
    // Nothing left to print (the cash-sale customer alone): the run is done.
    if (pages.sheetCount() == 0)
        return LabelRunOutcome::Printed;
    const QString printer = LabelPrinterName();
    if (TestingSwitch()) {
        TLabelPreviewForm preview(caption, pages, printer);
        preview.pvPanel()->firstPage();
        ExecDialog(preview);
        // The dialog's own result is no use here, since Close Preview gives mrCancel even after a
        // successful print. A print that failed in the preview was already reported there and,
        // unless another succeeded, comes back as Cancelled.
        return preview.Printed() ? LabelRunOutcome::Printed : LabelRunOutcome::Cancelled;
    }
    const LabelRunOutcome outcome = PrintLabelPages(pages, printer, caption);
    if (outcome == LabelRunOutcome::Failed)
        reportPrintFailure(printer);
    return outcome;
}

// The order matters: the actions and the page panel must both exist before updateNavigation uses
// them. The form keeps ownership of the page source and lends the panel a plain pointer. The
// caption becomes the window title, which tiPrintClick later passes on as the caption of the print
// job.
TLabelPreviewForm::TLabelPreviewForm(const QString& caption, const LabelPages& pages, const QString& printerName,
                                     QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow()), pages_(pages), printerName_(printerName),
      source_(std::make_unique<LabelPageSource>(pages))
{
    setObjectName(QStringLiteral("TLabelPreviewForm"));
    setWindowTitle(caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(makeAction(bar, QStringLiteral("acZoomOut"), QStringLiteral("Zoom &Out")), &QAction::triggered, this,
            &TLabelPreviewForm::tiZoomOutClick);
    connect(makeAction(bar, QStringLiteral("acZoomIn"), QStringLiteral("Zoom &In")), &QAction::triggered, this,
            &TLabelPreviewForm::tiZoomInClick);
    bar->addSeparator();
    connect(makeAction(bar, QStringLiteral("acPrev"), QStringLiteral("&Prev Page")), &QAction::triggered, this,
            &TLabelPreviewForm::tiPrevClick);
    connect(makeAction(bar, QStringLiteral("acNext"), QStringLiteral("&Next Page")), &QAction::triggered, this,
            &TLabelPreviewForm::tiNextClick);
    bar->addSeparator();
    connect(makeAction(bar, QStringLiteral("acSelectPrinter"), QStringLiteral("&Select Printer")), &QAction::triggered,
            this, &TLabelPreviewForm::tiSetupClick);
    connect(makeAction(bar, QStringLiteral("acPrint"), QStringLiteral("Print &Report")), &QAction::triggered, this,
            &TLabelPreviewForm::tiPrintClick);
    bar->addSeparator();
    connect(makeAction(bar, QStringLiteral("acClose"), QStringLiteral("&Close Preview")), &QAction::triggered, this,
            [this] { done(mrCancel); });

    pvPanel_ = AddPreviewPages(*this, bar, source_.get());
    updateNavigation();
}

// Defined here because the header only forward-declares LabelPageSource, and the unique_ptr needs
// the complete type to delete it.
TLabelPreviewForm::~TLabelPreviewForm() = default;

QAction* TLabelPreviewForm::makeAction(QToolBar* bar, const QString& name, const QString& caption)
{
    return AddNamedAction(this, bar, actions_, name, caption);
}

QAction* TLabelPreviewForm::Action(const QString& name) const
{
    return FindNamedAction(actions_, name);
}

// Must run after each change of page, zoom or printer, as the buttons and the printer hint don't
// follow by themselves. The actions are looked up by name and used without a null check, so the
// names have to match those given in the constructor.
void TLabelPreviewForm::updateNavigation()
{
    Action(QStringLiteral("acNext"))->setEnabled(pvPanel_->hasNextPage());
    Action(QStringLiteral("acPrev"))->setEnabled(pvPanel_->hasPreviousPage());
    Action(QStringLiteral("acZoomIn"))->setEnabled(pvPanel_->canZoomIn());
    Action(QStringLiteral("acZoomOut"))->setEnabled(pvPanel_->canZoomOut());
    const QString hint = QStringLiteral("The labels will be printed to ") + printerName_;
    Action(QStringLiteral("acPrint"))->setToolTip(hint);
    Action(QStringLiteral("acPrint"))->setStatusTip(hint);
}

void TLabelPreviewForm::tiNextClick()
{
    pvPanel_->nextPage();
    updateNavigation();
}

void TLabelPreviewForm::tiPrevClick()
{
    pvPanel_->previousPage();
    updateNavigation();
}

void TLabelPreviewForm::tiZoomInClick()
{
    pvPanel_->zoomIn();
    updateNavigation();
}

void TLabelPreviewForm::tiZoomOutClick()
{
    pvPanel_->zoomOut();
    updateNavigation();
}

void TLabelPreviewForm::tiSetupClick()
{
    // Works on a copy, so the current printer stays when SelectReportPrinter returns false.
    QString chosen = printerName_;
    if (SelectReportPrinter(chosen))
        printerName_ = chosen;
    updateNavigation();
}

void TLabelPreviewForm::tiPrintClick()
{
    const LabelRunOutcome outcome = PrintLabelPages(pages_, printerName_, windowTitle());
    if (outcome == LabelRunOutcome::Failed)
        reportPrintFailure(printerName_);
    // The flag is only ever set, not cleared: after one successful print, a later attempt that
    // fails or is cancelled still leaves the run counted as printed. The preview stays open in
    // each case, so the user can try again or choose another printer.
    if (outcome != LabelRunOutcome::Printed)
        return;
    printed_ = true;
}

} // namespace qm
