#pragma once

// The document viewer: the one window in which a document is looked at
// before it leaves the program. A document is shown from its archived PDF
// or, when there is none yet, rendered afresh from the chosen style; from
// here it is printed, e-mailed or faxed, alone or with a whole list.
//
// Every output first writes the document's PDF into the company's archive,
// and a document is marked printed only once it was really printed, handed
// to the mail program or faxed. A document that cannot be rendered (no
// document data, or a merge that failed) shows the placeholder page: it is
// never archived, output or marked.

#include "frame/document_output.h"
#include "output/templates/document.h"
#include "output/templates/template_merge.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QPdfDocument;
class QToolBar;

namespace qm {

class PageRenderer;
class PageView;

// Fills the merge data of a document; false when there is none to merge.
using DocumentDataBuilder = std::function<bool(const TDocument& document, MergeData& data)>;

class TRTFViewerForm : public QDialog
{
    Q_OBJECT
public:
    enum ViewMode { vmNone = 0, vmPdf = 1, vmRtf = 2, vmFile = 3 };
    enum OutputMode { omView = 0, omPrint = 1, omEmail = 2, omFax = 3 };

    // builder: empty for the program's own document data.
    explicit TRTFViewerForm(DocumentDataBuilder builder = {}, QWidget* parent = nullptr);
    ~TRTFViewerForm() override;

    // Shows the document: its archived PDF when there is one, else rendered
    // with the last style of its type.
    void LoadDocument(const OutputRecord& record);
    // Binds a list (not owned) and loads its first document.
    void SetDocumentList(TDocumentList* list);
    void SetOutputMode(int mode);
    void SetSubject(const QString& subject) { subject_ = subject; }
    // A plain PDF file, only to look at and print.
    void ShowFile(const QString& fileName);

    // Prints, e-mails or faxes the current document or, with a list, every
    // document of it; then closes with OK when anything was output. False
    // when nothing was.
    bool OutputDocuments(int mode);
    void EmailDocument();
    void FaxDocument();
    // Writes the current document's archive PDF (both files of a numbered
    // invoice or credit note). False, and nothing written, when it shows
    // the placeholder.
    [[nodiscard]] bool ExportPDF();
    // Marks the documents that were output printed, each at most once in
    // the viewer's life; a header in no list is never marked.
    void MarkDocumentsPrinted(const QList<OutputRecord>& records);

    void SelectStyle(const QString& fullName);
    void SetStyle(const QString& fullName);

    int ViewMode() const { return viewMode_; }
    int OutputModeValue() const { return outputMode_; }
    QString FileName() const { return fileName_; }
    QString StyleName() const { return styleName_; }
    // True once the viewer output anything and marked it printed.
    bool OutputDone() const { return outputDone_; }
    // The current rendering is the placeholder page.
    bool ShowsPlaceholder() const { return viewMode_ == vmRtf && !renderable_; }
    bool CopyToggle() const { return copy_; }
    int CurrentIndex() const { return index_; }
    const OutputRecord& CurrentRecord() const { return record_; }
    PageView* View() const { return view_; }
    QAction* Action(const QString& name) const;
    QComboBox* StyleBox() const { return cbStyles_; }
    QComboBox* VariantBox() const { return cbVariant_; }
    QComboBox* ZoomBox() const { return cbZoom_; }
    QComboBox* AddressBox() const { return cbAddress_; }
    QLineEdit* MessageEdit() const { return eMessage_; }
    QLineEdit* QmrkEdit() const { return eQmrk_; }
    QString PrinterName() const { return printerName_; }
    void SetPrinterName(const QString& name) { printerName_ = name; }

    // Modal, through the shared dialogs.
    int Execute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Rendering;

    QAction* makeAction(QToolBar* bar, const QString& name, const QString& caption, bool checkable = false);
    void buildTools();
    void setViewMode(int mode);
    void refreshView();
    void beginUpdate() { ++updates_; }
    void endUpdate();
    void setPending();
    void prepareRendering();
    void renderDocument();
    std::unique_ptr<Rendering> render(bool copy) const;
    void showPdf(const QString& fileName);
    void updateActions();
    void fillStyleBox();
    void fillVariantBox(const QString& keep);
    void applyMasks();

    // Output.
    bool ensureArchived(int index, bool tell);
    bool exportPdf(bool tell);
    QList<int> prepareOutput();
    bool printFiles(const QStringList& files);
    bool emailGroup(const QList<int>& group);
    bool faxOne(const OutputRecord& record, const QString& file);
    bool emailCurrent();
    bool isListed(const OutputRecord& record) const;
    QString recordFile(const OutputRecord& record) const;
    void reloadAfterOutput(int start);

    // Tool bar handlers.
    void zoomChosen(const QString& text);
    void copyClicked();
    void maskClicked(QAction* action);
    void addressChosen(int index);
    void messageAccepted();
    void qmrkAccepted();
    void editStyleClicked();
    void printSetupClicked();
    void printClicked();
    void emailClicked();
    void faxClicked();
    void moveDocument(int step);

    DocumentDataBuilder builder_;
    PageView* view_ = nullptr;
    std::unique_ptr<QPdfDocument> pdf_;
    std::unique_ptr<Rendering> rendering_;
    QList<QAction*> actions_;
    QToolBar* tbDocument_ = nullptr;
    QToolBar* tbPdf_ = nullptr;
    QToolBar* tbItem_ = nullptr;
    QComboBox* cbZoom_ = nullptr;
    QComboBox* cbStyles_ = nullptr;
    QComboBox* cbVariant_ = nullptr;
    QComboBox* cbAddress_ = nullptr;
    QLineEdit* eMessage_ = nullptr;
    QLineEdit* eQmrk_ = nullptr;

    int viewMode_ = vmNone;
    int outputMode_ = omView;
    QString fileName_;
    QString subject_;
    QString printerName_;
    OutputRecord record_;
    QString styleName_;
    // The damaged style file the user was last told about (render is const).
    mutable QString toldDamaged_;
    TDocumentList* list_ = nullptr;
    int index_ = -1;
    bool copy_ = false;
    bool outputDone_ = false;
    bool renderable_ = false;
    bool styleSave_ = true;
    bool firstRendered_ = false;
    bool loading_ = false;
    int updates_ = 0;
    bool pending_ = false;
    QSet<const void*> marked_;
};

// Entry points.
// Shows one document modally.
void ViewDocument(const OutputRecord& record, QWidget* parent = nullptr, DocumentDataBuilder builder = {});
// A viewer on the list in the mode (0 view, 1 print, 2 e-mail, 3 fax); true
// when the documents were output and marked printed. An empty list shows
// nothing.
bool OutputDocumentList(TDocumentList& list, int mode, const QString& subject, QWidget* parent = nullptr,
                        DocumentDataBuilder builder = {});
// Any PDF file, modally.
void ShowPDFFile(const QString& fileName, QWidget* parent = nullptr);

// The viewer as the screens reach it (installed by main).
class ViewerDocumentOutput final : public DocumentOutput
{
public:
    explicit ViewerDocumentOutput(DocumentDataBuilder builder = {}) : builder_(std::move(builder)) {}
    void ViewDocument(QWidget* parent, const OutputRecord& record) override;
    void OutputDocuments(QWidget* parent, const QList<OutputRecord>& records, Mode mode) override;

private:
    DocumentDataBuilder builder_;
};

} // namespace qm
