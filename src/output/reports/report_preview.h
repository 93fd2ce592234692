#pragma once

// The report preview and the report printer: the modal window in which a
// finished report is paged and zoomed, printed, exported as a spreadsheet,
// PDF or CSV file, or e-mailed; the printer picker; and the check that every
// printing action makes first.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QToolBar;

namespace qm {

class PageView;
class ReportPageSource;
class TReport;

// True after telling the user there is no printer ("No Printers Installed").
bool NoPrintersInstalled();

// The printer picker over the installed printers, the given one preselected.
// True with the chosen name in printerName when the user pressed "&Select";
// "There are no printers available!" and false without printers.
bool SelectReportPrinter(QString& printerName);

// The picker's window: "Report Printer:" and its list.
class TSelectPrinterForm : public QDialog
{
    Q_OBJECT
public:
    TSelectPrinterForm(const QStringList& printers, const QString& current, QWidget* parent = nullptr);
    QComboBox* ePrinters() const { return ePrinters_; }
    QString SelectedPrinter() const;

private:
    QComboBox* ePrinters_;
};

// The export formats of the format combo, in its order.
enum ReportFormat : int { rfExcel = 0, rfPdf = 1, rfCsv = 2 };
QString ReportFormatFilter(int format); // "Excel Workbook (*.xlsx)"...
QString ReportFormatExtension(int format); // ".xlsx", ".pdf", ".csv"
// The title with every blank made "_": the default name of an export.
QString ReportFileBaseName(const QString& title);

class TPreviewForm : public QDialog
{
    Q_OBJECT
public:
    // report: the report shown; its pages must outlive the form.
    TPreviewForm(TReport& report, const QString& printerName, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // Goes to the first page and shows the form modally.
    int ShowPreview();

    TReport& Report() const { return report_; }
    QString PrinterName() const { return printerName_; }
    PageView* pvPanel() const { return pvPanel_; }
    QComboBox* cbSelectFormat() const { return cbSelectFormat_; }
    QAction* Action(const QString& name) const;

    // The tool bar's actions.
    void tiNextClick();
    void tiPrevClick();
    void tiZoomInClick();
    void tiZoomOutClick();
    void tiSetupClick();
    void tiPrintClick();
    void acExportExecute();
    void acEmailExecute();
    void tiQuitClick();

    // Writes the pages as a PDF file; with reportErrors the user is told
    // when it failed.
    bool SaveAsPDF(const QString& fileName, bool reportErrors);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* makeAction(QToolBar* bar, const QString& name, const QString& caption);
    void updateNavigation();
    void updatePrintHint();
    // Writes the report in a format; false with the user told why.
    bool exportTo(int format, const QString& fileName, bool forEmail);

    TReport& report_;
    QString printerName_;
    std::unique_ptr<ReportPageSource> source_;
    PageView* pvPanel_ = nullptr;
    QComboBox* cbSelectFormat_ = nullptr;
    QList<QAction*> actions_;
};

// Shows the report modally in a preview and answers the printer the preview
// was set to.
QString ShowReportPreview(TReport& report, const QString& printerName);

} // namespace qm
