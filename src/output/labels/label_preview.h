#pragma once

// Where a finished label run goes: straight to the printer, or, with the
// testing switch, into a preview first (zoom, paging, printer choice, print).

#include <QDialog>
#include <QString>

#include <memory>

class QAction;
class QToolBar;

namespace qm {

class LabelPages;
class LabelPageSource;
class PageView;

enum class LabelRunOutcome { Cancelled, Printed, Failed };

// The printer labels go to: the system's default printer, else the first.
QString LabelPrinterName();

// Prints every sheet on the printer (on the PDF printer into a file the user
// names, the caption its suggested name): Printed, Failed, or Cancelled when
// the user did not name the file.
[[nodiscard]] LabelRunOutcome PrintLabelPages(const LabelPages& pages, const QString& printerName,
                                              const QString& caption);

// Prints the run at once, or shows it in the preview under the testing
// switch; a failed print is reported to the user. Nothing for a run without
// labels (Cancelled).
LabelRunOutcome OutputLabelPages(const QString& caption, const LabelPages& pages);

class TLabelPreviewForm : public QDialog
{
    Q_OBJECT
public:
    // The pages must outlive the form.
    TLabelPreviewForm(const QString& caption, const LabelPages& pages, const QString& printerName,
                      QWidget* parent = nullptr);
    ~TLabelPreviewForm() override;

    PageView* pvPanel() const { return pvPanel_; }
    QAction* Action(const QString& name) const;
    QString PrinterName() const { return printerName_; }
    // Whether the sheets were printed from the preview.
    bool Printed() const { return printed_; }

    void tiNextClick();
    void tiPrevClick();
    void tiZoomInClick();
    void tiZoomOutClick();
    void tiSetupClick();
    void tiPrintClick();

private:
    QAction* makeAction(QToolBar* bar, const QString& name, const QString& caption);
    void updateNavigation();

    const LabelPages& pages_;
    QString printerName_;
    std::unique_ptr<LabelPageSource> source_;
    PageView* pvPanel_ = nullptr;
    QList<QAction*> actions_;
    bool printed_ = false;
};

} // namespace qm
