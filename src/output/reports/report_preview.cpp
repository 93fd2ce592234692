/*
 * Shows a built report in a modal window and carries out what the user asks of it there: paging,
 * zooming, printing, exporting to a file or attaching to a mail. Control runs from
 * TReport::ShowPreview through ShowReportPreview into the form, and the printer name the form ends
 * with comes back to be saved in the shared report settings. The form borrows the report and owns
 * only the page source that its page view reads. Printing, export and mail each call Delivered on
 * the report, but only after their own step has succeeded.
 */
#include "output/reports/report_preview.h"

#include "frame/file_dialogs.h"
#include "frame/shared_dialogs.h"
#include "output/pages/page_view.h"
#include "output/reports/report.h"
#include "output/reports/report_pages.h"
#include "output/reports/report_settings.h"
#include "platform/clock.h"
#include "platform/mail_client.h"
#include "platform/printers.h"
#include "platform/ini_file.h"
#include "platform/service.h"
#include "settings/company_list.h"
#include "settings/company_settings.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace qm {

namespace {

QString productCaption()
{
    return QGuiApplication::applicationDisplayName();
}

// The hourglass for the length of a block.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each push needs exactly one restore; tying the pair
    // to a block keeps them matched on an early return or exception too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a cursor it never set, so copying is ruled out.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString saveFailedText(const QString& fileName)
{
    return QStringLiteral("There was an error saving the report to the selected format.\r\rPlease check ") + fileName
           + QStringLiteral(" is not already \"open\"");
}

} // namespace

bool NoPrintersInstalled()
{
    if (!service<Printers>().noPrintersInstalled())
        return false;
    ShowInformation(QStringLiteral("No Printers Installed"), QStringLiteral("Please install a printer, before printing"));
    return true;
}

// Without a parent the active window is taken, so the picker belongs to the window the user is
// working in.
TSelectPrinterForm::TSelectPrinterForm(const QStringList& printers, const QString& current, QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow())
{
    setObjectName(QStringLiteral("TSelectPrinterForm"));
    setWindowTitle(QStringLiteral("Select Report Printer"));
    ePrinters_ = new QComboBox(this);
    ePrinters_->setObjectName(QStringLiteral("ePrinters"));
    ePrinters_->addItems(printers);
    // The index is -1 when the remembered printer is no longer installed or no name was given; the
    // first printer is then preselected.
    const int at = printers.indexOf(current);
    ePrinters_->setCurrentIndex(at >= 0 ? at : 0);
    auto* label = new QLabel(QStringLiteral("Report Printer:"), this);
    label->setBuddy(ePrinters_);
    auto* form = new QFormLayout;
    form->addRow(label, ePrinters_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* select = buttons->addButton(QStringLiteral("&Select"), QDialogButtonBox::AcceptRole);
    select->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // The buttons end the dialog with the mr codes, because SelectReportPrinter compares the
    // result with mrOk.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The window stays at the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TSelectPrinterForm::SelectedPrinter() const
{
    return ePrinters_->currentText();
}

// printerName is read as the preselection and written only on success, so after a cancel the
// caller still holds its old name.
bool SelectReportPrinter(QString& printerName)
{
    const QStringList printers = service<Printers>().printerNames();
    if (printers.isEmpty()) {
        ShowInformation(productCaption(), QStringLiteral("There are no printers available!"));
        return false;
    }
    TSelectPrinterForm form(printers, printerName);
    if (ExecDialog(form) != mrOk || form.SelectedPrinter().isEmpty())
        return false;
    printerName = form.SelectedPrinter();
    return true;
}

// Any value other than rfPdf and rfCsv counts as Excel, as it does in ReportFormatExtension and
// exportTo. A new format has to be added in all three, and in the two lists that fill the combo
// and the save dialog.
QString ReportFormatFilter(int format)
{
    switch (format) {
    case rfPdf:
        return QStringLiteral("Portable Document (*.pdf)");
    case rfCsv:
        return QStringLiteral("CSV (Comma Delimited) (*.csv)");
    default:
        return QStringLiteral("Excel Workbook (*.xlsx)");
    }
}

QString ReportFormatExtension(int format)
{
    switch (format) {
    case rfPdf:
        return QStringLiteral(".pdf");
    case rfCsv:
        return QStringLiteral(".csv");
    default:
        return QStringLiteral(".xlsx");
    }
}

// "Sales 3/4" becomes "Sales_3_4". The extension is added by the callers.
QString ReportFileBaseName(const QString& title)
{
    QString name = title;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    // A title never names a folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

// Builds the tool bar first, then the page view, then sets the button states, as each step uses
// the one before. The page source stays owned by the form; the view gets a plain pointer to it.
TPreviewForm::TPreviewForm(TReport& report, const QString& printerName, QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow()), report_(report), printerName_(printerName),
      source_(std::make_unique<ReportPageSource>(report.Pages()))
{
    setObjectName(QStringLiteral("TPreviewForm"));
    setWindowTitle(report.Title());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(makeAction(bar, QStringLiteral("acZoomOut"), QStringLiteral("Zoom &Out")), &QAction::triggered, this,
            &TPreviewForm::tiZoomOutClick);
    connect(makeAction(bar, QStringLiteral("acZoomIn"), QStringLiteral("Zoom &In")), &QAction::triggered, this,
            &TPreviewForm::tiZoomInClick);
    bar->addSeparator();
    connect(makeAction(bar, QStringLiteral("acPrev"), QStringLiteral("&Prev Page")), &QAction::triggered, this,
            &TPreviewForm::tiPrevClick);
    connect(makeAction(bar, QStringLiteral("acNext"), QStringLiteral("&Next Page")), &QAction::triggered, this,
            &TPreviewForm::tiNextClick);
    bar->addSeparator();
    connect(makeAction(bar, QStringLiteral("acSelectPrinter"), QStringLiteral("&Select Printer")), &QAction::triggered,
            this, &TPreviewForm::tiSetupClick);
    connect(makeAction(bar, QStringLiteral("acPrint"), QStringLiteral("Print &Report")), &QAction::triggered, this,
            &TPreviewForm::tiPrintClick);

    auto* formatBox = new QWidget(bar);
    auto* formatLayout = new QHBoxLayout(formatBox);
    formatLayout->setContentsMargins(8, 0, 8, 0);
    formatLayout->addWidget(new QLabel(QStringLiteral("Select Format"), formatBox));
    cbSelectFormat_ = new QComboBox(formatBox);
    cbSelectFormat_->setObjectName(QStringLiteral("cbSelectFormat"));
    // The order must follow the ReportFormat values, since the combo's index is used directly as
    // the format: index 1 is rfPdf, index 2 is rfCsv.
    for (int format : {rfExcel, rfPdf, rfCsv})
        cbSelectFormat_->addItem(ReportFormatFilter(format));
    cbSelectFormat_->setCurrentIndex(rfExcel);
    formatLayout->addWidget(cbSelectFormat_);
    bar->addWidget(formatBox);

    connect(makeAction(bar, QStringLiteral("acEmail"), QStringLiteral("&Email")), &QAction::triggered, this,
            &TPreviewForm::acEmailExecute);
    connect(makeAction(bar, QStringLiteral("acExport"), QStringLiteral("E&xport")), &QAction::triggered, this,
            &TPreviewForm::acExportExecute);
    bar->addSeparator();
    connect(makeAction(bar, QStringLiteral("acClose"), QStringLiteral("&Close Preview")), &QAction::triggered, this,
            &TPreviewForm::tiQuitClick);

    pvPanel_ = AddPreviewPages(*this, bar, source_.get());
    pvPanel_->setShowMargins(true);
    // This reads the page view and looks up four actions by name, so it can run only once all of
    // them exist.
    updateNavigation();
    updatePrintHint();
}

// Defined here and not in the header, because deleting the page source needs its full type and the
// header only declares it.
TPreviewForm::~TPreviewForm() = default;

// Puts the action in actions_ under its name, where Action finds it again.
QAction* TPreviewForm::makeAction(QToolBar* bar, const QString& name, const QString& caption)
{
    return AddNamedAction(this, bar, actions_, name, caption);
}

// updateNavigation and updatePrintHint use the result without a null check, so the names they pass
// must match those given in the constructor letter for letter.
QAction* TPreviewForm::Action(const QString& name) const
{
    return FindNamedAction(actions_, name);
}

int TPreviewForm::ShowPreview()
{
    pvPanel_->firstPage();
    updateNavigation();
    // The flag is added to the present state before the dialog runs, so the window opens
    // maximized.
    setWindowState(windowState() | Qt::WindowMaximized);
    return ExecDialog(*this);
}

// Repeats the refresh of the constructor at each show, so that the buttons and the hint match the
// page view and printer as they are at that moment.
void TPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    updatePrintHint();
    updateNavigation();
}

// Has to be called after each page or zoom step, as the handlers below do; no signal of the page
// view is connected here to do it.
void TPreviewForm::updateNavigation()
{
    Action(QStringLiteral("acNext"))->setEnabled(pvPanel_->hasNextPage());
    Action(QStringLiteral("acPrev"))->setEnabled(pvPanel_->hasPreviousPage());
    Action(QStringLiteral("acZoomIn"))->setEnabled(pvPanel_->canZoomIn());
    Action(QStringLiteral("acZoomOut"))->setEnabled(pvPanel_->canZoomOut());
}

void TPreviewForm::updatePrintHint()
{
    const QString hint = QStringLiteral("The report will be printed to ") + printerName_;
    QAction* print = Action(QStringLiteral("acPrint"));
    print->setToolTip(hint);
    print->setStatusTip(hint);
}

void TPreviewForm::tiNextClick()
{
    pvPanel_->nextPage();
    updateNavigation();
}

void TPreviewForm::tiPrevClick()
{
    pvPanel_->previousPage();
    updateNavigation();
}

void TPreviewForm::tiZoomInClick()
{
    pvPanel_->zoomIn();
    updateNavigation();
}

void TPreviewForm::tiZoomOutClick()
{
    pvPanel_->zoomOut();
    updateNavigation();
}

void TPreviewForm::tiSetupClick()
{
    // The picker works on a copy, so printerName_ changes only when a printer was really chosen.
    QString chosen = printerName_;
    if (SelectReportPrinter(chosen))
        printerName_ = chosen;
    updatePrintHint();
}

// Prints all pages to the printer set in the form. The steps are filling the job, asking for a
// file where the printer needs one, printing, and then either an error message or Delivered.
void TPreviewForm::tiPrintClick()
{
    const ReportPages& pages = report_.Pages();
    PrintJob job;
    job.printerName = printerName_;
    job.title = QStringLiteral("document");
    job.pageCount = pages.pageCount();
    job.pageSizeInches = pages.pageSize();
    job.blackOnly = true;
    // The painter function keeps a reference to the report's pages and not a copy, so the pages
    // must live as long as the job can still paint.
    job.paintPage = [&pages](QPainter& painter, int page, const QRectF& sheet) {
        PaintReportPage(painter, pages, page, sheet);
    };
    // False ends the action quietly: nothing is printed and the report does not count as
    // delivered.
    if (!AskPdfPrinterFile(job, ReportFileBaseName(report_.Title())))
        return;
    // The result is declared outside the block so that the hourglass is gone before a message box
    // opens.
    bool printed = false;
    {
        WaitCursor wait;
        printed = service<Printers>().print(job);
    }
    if (!printed) {
        ShowErrorMessage(QStringLiteral("The report could not be printed to ") + printerName_ + QLatin1Char('.'));
        return;
    }
    report_.Delivered();
}

// The user gets a fixed text naming the file, not the error text the export filled in.
bool TPreviewForm::SaveAsPDF(const QString& fileName, bool reportErrors)
{
    QString error;
    if (report_.ExportPdf(fileName, &error))
        return true;
    if (reportErrors)
        ShowInformation(productCaption(),
                        QStringLiteral("There was an error saving the report to a PDF file.\r\rPlease check ")
                            + fileName + QStringLiteral(" is not already \"open\""));
    return false;
}

// PDF goes through SaveAsPDF, which brings its own message; the other two formats share the error
// handling below.
bool TPreviewForm::exportTo(int format, const QString& fileName, bool forEmail)
{
    if (format == rfPdf)
        return SaveAsPDF(fileName, true);
    QString error;
    const bool written = format == rfCsv ? report_.ExportCsv(fileName, &error) : report_.ExportXls(fileName, &error);
    // For a mail nothing is shown here, since acEmailExecute puts up its own message when it gets
    // false.
    if (!written && !forEmail)
        ShowErrorMessage(error);
    return written;
}

// Asks for a name and format, confirms a replacement, writes the file, marks the report delivered
// and last of all remembers the folder. Each refusal or failure before the write succeeds returns
// without touching the remembered folder.
void TPreviewForm::acExportExecute()
{
    TCompanySettings& companySettings = GetCompanySettings();
    QString folder = companySettings.Last_Report_Folder;
    // An export is the user's own file: it starts among the user's
    // documents, not inside the data root.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = UserDocumentsFolder();
    // This is only the format the dialog starts with; the filter selected in the dialog decides
    // the one written.
    const int chosen = cbSelectFormat_->currentIndex();

    QFileDialog dialog(this, QStringLiteral("Save As"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog's own question is turned off because the extension may still be added to the name
    // afterwards; the check further down sees the final name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (int format : {rfExcel, rfPdf, rfCsv})
        filters << ReportFormatFilter(format);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(ReportFormatFilter(chosen));
    // Drops the dot, so ".xlsx" is passed as "xlsx".
    dialog.setDefaultSuffix(ReportFormatExtension(chosen).mid(1));
    dialog.selectFile(ReportFileBaseName(report_.Title()) + ReportFormatExtension(chosen));
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;

    // The filters were added in ReportFormat order, so the position is the format: the CSV filter
    // at 2 gives rfCsv. A filter that is not found gives -1, which is raised to 0, Excel.
    const int format = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
    QString fileName = dialog.selectedFiles().constFirst();
    // The dialog's default suffix does not help a name that already has another one: "stock.v2"
    // with the CSV filter becomes "stock.v2.csv" here. "STOCK.CSV" is left as it is.
    if (!fileName.endsWith(ReportFormatExtension(format), Qt::CaseInsensitive))
        fileName += ReportFormatExtension(format);
    if (QFileInfo::exists(fileName)
        && !AskYesNo(QStringLiteral("Save As"), QFileInfo(fileName).fileName()
                                                   + QStringLiteral(" already exists.\rDo you want to replace it?"),
                     mrNo))
        return;

    bool written = false;
    {
        WaitCursor wait;
        written = exportTo(format, fileName, false);
    }
    if (!written)
        return;
    report_.Delivered();
    ShowInformation(productCaption(), QStringLiteral("The report was saved as ") + fileName);
    // Only the folder part is kept, and it is offered at the next export if it still exists.
    companySettings.Last_Report_Folder = QFileInfo(fileName).absolutePath();
    try {
        companySettings.Save();
    } catch (const IniFileError& e) {
        // The report is saved; only the folder the next export starts in is
        // not remembered.
        ShowErrorMessage(e.text());
    }
}

// Writes the report under a fixed name in the Reports folder, without a save dialog, and hands it
// to the mail client. The folder is joined without a separator, so it must end in one: "Price
// List" as PDF becomes the folder followed by "Price_List.pdf".
void TPreviewForm::acEmailExecute()
{
    const int format = cbSelectFormat_->currentIndex();
    const QString fileName =
        GetDirManager().GetReportsFolder() + ReportFileBaseName(report_.Title()) + ReportFormatExtension(format);
    // Stays false when an older file cannot be removed, for example because another program holds
    // it open; the export is then not tried at all.
    bool written = false;
    {
        WaitCursor wait;
        // Only what this run writes may be attached: a file left from an
        // earlier run goes first, and a failed export sends nothing.
        if (!QFileInfo::exists(fileName) || QFile::remove(fileName))
            written = exportTo(format, fileName, true) && QFileInfo::exists(fileName);
    }
    if (!written) {
        ShowInformation(productCaption(), saveFailedText(fileName));
        return;
    }
    MailMessage message;
    message.subject = GetDirManager().GetProductName() + QStringLiteral(" Report");
    message.body = QStringLiteral("Report attached.");
    message.attachments = {fileName};
    // A hand-off that succeeds is what counts as delivery; what happens to the mail afterwards is
    // not checked here.
    const MailHandOff handOff = service<MailClient>().compose(message);
    if (!handOff.ok()) {
        ShowMailFailure(handOff);
        return;
    }
    report_.Delivered();
}

void TPreviewForm::tiQuitClick()
{
    done(mrCancel);
}

// The result of the dialog is ignored: the printer name is read however the window was closed, so
// a printer chosen in the preview is kept even if nothing was printed.
QString ShowReportPreview(TReport& report, const QString& printerName)
{
    TPreviewForm form(report, printerName);
    form.ShowPreview();
    return form.PrinterName();
}

// The printers are asked here, with the screens, since the print module
// brings the widget module with it; the reports themselves are built without it.
ReportContext CurrentReportContext()
{
    ReportContext c;
    TTollisSystem& system = TollisSystem();
    c.system = &system;
    // The name in the company list comes first. The company's own record fills in when there is no
    // list service, the key is not listed or the listed name is empty.
    if (hasService<TCompanyListManager>())
        if (const TCompanyListItem* item = GetCompanyListManager().FindByGUID(system.CompanyKey()))
            c.companyName = item->CompanyName;
    if (c.companyName.isEmpty())
        c.companyName = system.Company().Company_Name.text();
    c.reportsFolder = GetDirManager().GetReportsFolder();
    c.printedAt = Now();
    const Printers& printers = service<Printers>();
    c.printers = printers.printerNames();
    c.defaultPrinter = printers.defaultPrinterName();
    return c;
}

// Opens the preview with the printer last used for this report and stores the one it ends with.
// Save raises an exception when ReportName is blank, so the settings must have been loaded for
// this report before.
void TReport::ShowPreview()
{
    // Taken before the window opens, so the time the user spends in the preview is not counted.
    buildMs_ = stopwatch_.elapsed();
    DebugMsg(QStringLiteral("%1 generated in %2 ms").arg(title_).arg(buildMs_));
    TReportSettings& settings = ReportSettings();
    settings.PrinterName = ShowReportPreview(*this, settings.PrinterName);
    settings.Save();
}

} // namespace qm
