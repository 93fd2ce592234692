/*
 * Shows one document at a time in a modal window, either from its archived PDF or drawn afresh
 * from a style and the document's data, and sends it, or a list of documents, to the printer,
 * e-mail or fax. Loading a record picks the view mode; changes set a pending flag, and the view is
 * redrawn once the outermost update block ends. Output first makes sure the PDFs exist, hands
 * those files on, and then marks what went out as printed. The context from GetTemplates() holds
 * the current record, copy flag and masks, so the viewer must keep it in step with its own state.
 * The view borrows its pages, so a source has to be taken from it before that source is destroyed.
 */
#include "output/viewer/document_viewer.h"

#include "core/exception.h"
#include "frame/file_dialogs.h"
#include "frame/input_box.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "output/templates/default_styles.h"
#include "output/templates/document_data.h"
#include "output/viewer/document_output_rules.h"
#include "output/viewer/email_message.h"
#include "output/viewer/fax_render.h"
#include "output/templates/merge_fields.h"
#include "output/richtext/page_renderer.h"
#include "output/pages/page_view.h"
#include "output/viewer/pdf_files.h"
#include "output/reports/report_preview.h"
#include "output/richtext/rtf_reader.h"
#include "output/templates/style_templates.h"
#include "output/templates/template_editor.h"
#include "output/templates/templates.h"
#include "platform/fax_transport.h"
#include "platform/printers.h"
#include "platform/program_run.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/company_ini_values.h"
#include "store/credit_note_records.h"
#include "store/customer.h"
#include "store/document_names.h"
#include "store/invoice_records.h"
#include "store/ledger_records.h"
#include "store/quote_records.h"
#include "store/receipt_records.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

namespace qm {

namespace {

// What the viewer changes in the company (a document marked printed, an
// address typed for a customer) is saved as it is changed, through the
// window the viewer was opened from.
void saveChange(const QWidget* viewer)
{
    // The constructor falls back to the active window as parent, so the owner is missing only when
    // there was neither; no save is requested then.
    if (QWidget* owner = viewer->parentWidget()) PostProgramMessage(owner->window(), WM_SAVE_DATA);
}

// The customer's e-mail address or fax number; asked for and kept for the
// customer when there is none yet.
QString keptAddress(const QWidget* viewer, TCustomer& customer, ShortString<60>& field, quint8 kind)
{
    // The prompt appears only for an empty field. The answer is trimmed and cut to the 60
    // characters the field holds, and an empty one comes back as an empty string, which callers
    // take as no address.
    if (field.text().isEmpty()) {
        field.setText(AskEmailOrFax(kind, customer.Rec.Name.text()).trimmed().left(60));
        if (!field.text().isEmpty()) saveChange(viewer);
    }
    return field.text();
}

// The hourglass for the length of a block.
class ViewerWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so blocks may nest as long as each set is matched by
    // one restore.
    ViewerWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ViewerWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away the one an outer block had set.
    ViewerWaitCursor(const ViewerWaitCursor&) = delete;
    ViewerWaitCursor& operator=(const ViewerWaitCursor&) = delete;
};

// The types that can be drawn from a style. LoadDocument falls back on this when there is no
// archived PDF; another type without a PDF shows nothing.
bool hasStyles(int type)
{
    return type == dtStatement || type == dtInvoice || type == dtReceipt || type == dtQuote || type == dtCreditNote;
}

// Decides whether the Line Item bar is shown, since its masks act on the columns of item lines.
bool hasItemLines(int type)
{
    return type == dtInvoice || type == dtQuote || type == dtCreditNote;
}

// An invoice with a number or a credit note: archived as a main file and a
// copy file.
bool hasCopyFile(const OutputRecord& record)
{
    // The variant holds a pointer, so both the alternative and the pointer are tested. An invoice
    // with Reference_No 0 answers false and is archived as a single file.
    if (const auto* invoice = std::get_if<Invoice_Header_Rec*>(&record))
        return *invoice && (*invoice)->Reference_No != 0;
    return std::holds_alternative<Credit_Note_Header_Rec*>(record) && RecordPointer(record);
}

// For this customer the senders ask for an address each time and do not store the answer on the
// customer record.
bool isCashSaleCustomer(const TCustomer* customer)
{
    return customer && customer->Rec.LRN == TollisSystem().Company().Cash_Sales_Customer_LRN;
}

QString viewerCaption()
{
    return QGuiApplication::applicationDisplayName();
}

// The document shown, in words ("Invoice 14", "Draft quote"); a file of no
// record goes by its name.
QString documentTitle(const OutputRecord& record, const QString& fileName)
{
    // A number above zero is shown after the kind; otherwise the kind is lowered behind "Draft",
    // so Quote with 0 reads "Draft quote".
    const auto numbered = [](const QString& kind, qint32 number) {
        return number > 0 ? kind + QLatin1Char(' ') + QString::number(number)
                          : QStringLiteral("Draft ") + kind.toLower();
    };
    if (auto* const* p = std::get_if<Invoice_Header_Rec*>(&record); p && *p)
        return numbered(QStringLiteral("Invoice"), (*p)->Reference_No);
    if (auto* const* p = std::get_if<Quote_Header_Rec*>(&record); p && *p)
        return numbered(QStringLiteral("Quote"), (*p)->Reference_No);
    if (auto* const* p = std::get_if<Credit_Note_Header_Rec*>(&record); p && *p)
        return numbered(QStringLiteral("Credit note"), (*p)->Reference_No);
    if (auto* const* p = std::get_if<Receipt_Header_Rec*>(&record); p && *p)
        return numbered(QStringLiteral("Receipt"), (*p)->Reference_No);
    if (auto* const* p = std::get_if<Ledger_Rec*>(&record); p && *p) {
        // Statements and letters go by their kind even when Reference is set. A kind without a
        // name falls through to the file name below.
        const QString kind = LedgerKindName((*p)->Document_Type);
        if ((*p)->Reference > 0 && (*p)->Document_Type != dtStatement && (*p)->Document_Type != dtLetter)
            return kind + QLatin1Char(' ') + QString::number((*p)->Reference);
        if (!kind.isEmpty())
            return kind;
    }
    // Only the last suffix is dropped: "report.v2.pdf" becomes "report.v2".
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).completeBaseName();
}

void showPdfViewerFailure()
{
    ShowInformation(QStringLiteral("PDF Viewer"),
                    QStringLiteral("The report or document could not be displayed using your default PDF "
                                   "viewer.\r\rPlease install a PDF viewer and make it the one that opens PDF files."));
}

// The desktop's PDF program through xdg-open, the file passed as one value.
bool openExternally(const QString& fileName)
{
    // An absolute path starts with a slash, so the name cannot be read as an option, and it does
    // not depend on the working folder.
    const ProgramRun run =
        RunProgram(QStringLiteral("xdg-open"), {QFileInfo(fileName).absoluteFilePath()}, 10000, OnTimeOut::LeaveRunning);
    // xdg-open may stay up for as long as the program it started, so still running after the wait
    // counts as opened, just as exit code 0 does.
    if (run.outcome == ProgramRun::Outcome::Running
        || (run.outcome == ProgramRun::Outcome::Finished && run.exitCode == 0))
        return true;
    showPdfViewerFailure();
    return false;
}

// An empty variant adds no trailing space: "Plain" and "Blue" give "Plain Blue", "Plain" and
// nothing give "Plain". SelectStyle splits such a name again.
QString StyleFullName(const QString& style, const QString& variant)
{
    return variant.isEmpty() ? style : style + QLatin1Char(' ') + variant;
}

} // namespace

// One rendering of the current document: its laid-out pages, or the
// placeholder page when it has nothing to show.
struct TRTFViewerForm::Rendering : PageSource
{
    // Filled by render() in each case, the placeholder included, so the methods below use it
    // without a test.
    std::unique_ptr<PageRenderer> pages;
    // Set when the pages are the no-data page; exportPdf refuses such a rendering and
    // updateActions disables output.
    bool placeholder = false;
    // This and hasTerms are found while the data is merged, and let updateActions offer the Code
    // and Terms buttons only where there is something to hide.
    bool hasCodes = false;
    bool hasTerms = false;

    int pageCount() const override { return pages->pageCount(); }
    QSizeF pageSizePoints(int) const override { return pages->pageSizePoints(); }
    void paintPage(QPainter& painter, int page, const QRectF& target) const override
    {
        // The paper is painted first, so that whatever the target held before does not show
        // through the page.
        painter.fillRect(target, Qt::white);
        pages->paintPage(painter, page, target);
    }
};

// Without a builder the data comes from BuildMergeData. The tool bars are made before applyMasks
// and updateActions run, because those look the actions up by name.
TRTFViewerForm::TRTFViewerForm(DocumentDataBuilder builder, QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow()),
      builder_(builder ? std::move(builder) : DocumentDataBuilder([](const TDocument& d, MergeData& m) { return BuildMergeData(d, m); })),
      pdf_(std::make_unique<QPdfDocument>())
{
    setObjectName(QStringLiteral("RTFViewerForm"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    buildTools();

    view_ = new PageView(this);
    view_->setObjectName(QStringLiteral("PDFViewer"));
    view_->setFit(PageView::Fit::Width);
    // The page can change in the view without one of the buttons being pressed, and their state
    // has to follow.
    connect(view_, &PageView::currentPageChanged, this, [this] { updateActions(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbDocument_);
    layout->addWidget(tbPdf_);
    layout->addWidget(tbItem_);
    layout->addWidget(view_, 1);

    if (hasService<Printers>()) printerName_ = service<Printers>().defaultPrinterName();
    applyMasks();
    // Setting the text of a line edit from code does not fire editingFinished, so loading the
    // stored values writes nothing back.
    eMessage_->setText(ReadCompanySetting(QStringLiteral("Last_Message"), QStringLiteral("Thank you for your business!")));
    eQmrk_->setText(ReadCompanySetting(QStringLiteral("Last_QMRK_Number"), QString()));
    // The settings get the same texts, so that leaving a box unchanged is recognised by
    // messageAccepted and qmrkAccepted and causes no write.
    if (hasService<TApplicationSettings>()) {
        GetApplicationSettings().Last_Message = eMessage_->text();
        GetApplicationSettings().Last_QMRK_Number = eQmrk_->text();
    }
    // Both stay hidden until SetDocumentList is given a list to step through.
    Action(QStringLiteral("tiPrevDocument"))->setVisible(false);
    Action(QStringLiteral("tiNextDocument"))->setVisible(false);
    // Nine tenths of the free screen, 1728 by 936 on 1920 by 1040. Execute maximizes the window,
    // so this is the size it has when restored.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->availableGeometry().size() * 0.9);
    updateActions();
}

// The child widgets are deleted by the base class, after the members rendering_ and pdf_ have
// gone. The links between them therefore have to be cut here.
TRTFViewerForm::~TRTFViewerForm()
{
    // The boxes tell of losing focus while they are taken down, which must
    // not reach this half-destroyed window.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The view must not paint a source that goes first.
    view_->setSource(nullptr);
}

// Registers the action in actions_ under its name, which is how Action() finds it later;
// maskClicked also relies on the name being the object name.
QAction* TRTFViewerForm::makeAction(QToolBar* bar, const QString& name, const QString& caption, bool checkable)
{
    return AddNamedAction(this, bar, actions_, name, caption, checkable);
}

// Callers use the result without a test, so a name must be spelled exactly as it was in
// buildTools, with its mixed upper and lower case.
QAction* TRTFViewerForm::Action(const QString& name) const
{
    return FindNamedAction(actions_, name);
}

// Makes the three tool bars and connects them; the constructor puts them into the layout. Nothing
// in here may call updateActions, because view_ does not exist yet.
void TRTFViewerForm::buildTools()
{
    tbDocument_ = new QToolBar(this);
    tbDocument_->setObjectName(QStringLiteral("TBDocument"));
    tbDocument_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom "), tbDocument_);
    tbDocument_->addWidget(zoomLabel);
    cbZoom_ = new QComboBox(tbDocument_);
    zoomLabel->setBuddy(cbZoom_);
    cbZoom_->setObjectName(QStringLiteral("cbZoom"));
    cbZoom_->setEditable(true);
    cbZoom_->addItems(ZoomEntries());
    cbZoom_->setCurrentText(QStringLiteral("Page Width"));
    // A typed percentage is used but not added to the entries of the box.
    cbZoom_->setInsertPolicy(QComboBox::NoInsert);
    tbDocument_->addWidget(cbZoom_);
    connect(cbZoom_, &QComboBox::textActivated, this, &TRTFViewerForm::zoomChosen);
    // A typed number matches no entry and none is inserted for it, so the box itself reports no
    // choice. Return in its edit line does.
    connect(cbZoom_->lineEdit(), &QLineEdit::returnPressed, this, [this] { zoomChosen(cbZoom_->currentText()); });

    connect(makeAction(tbDocument_, QStringLiteral("tiPrevDocument"), QStringLiteral("Pre&v Document")),
            &QAction::triggered, this, [this] { moveDocument(-1); });
    connect(makeAction(tbDocument_, QStringLiteral("tiNextDocument"), QStringLiteral("Ne&xt Document")),
            &QAction::triggered, this, [this] { moveDocument(1); });
    tbDocument_->addSeparator();
    connect(makeAction(tbDocument_, QStringLiteral("tiFirst"), QStringLiteral("&First Page")), &QAction::triggered,
            this, [this] {
                view_->firstPage();
                updateActions();
            });
    connect(makeAction(tbDocument_, QStringLiteral("tiPrev"), QStringLiteral("&Prev Page")), &QAction::triggered, this,
            [this] {
                view_->previousPage();
                updateActions();
            });
    connect(makeAction(tbDocument_, QStringLiteral("tiNext"), QStringLiteral("&Next Page")), &QAction::triggered, this,
            [this] {
                view_->nextPage();
                updateActions();
            });
    connect(makeAction(tbDocument_, QStringLiteral("tiLast"), QStringLiteral("&Last Page")), &QAction::triggered, this,
            [this] {
                view_->lastPage();
                updateActions();
            });
    tbDocument_->addSeparator();
    connect(makeAction(tbDocument_, QStringLiteral("tbCopy"), QStringLiteral("Copy"), true), &QAction::triggered, this,
            &TRTFViewerForm::copyClicked);
    QAction* setup = makeAction(tbDocument_, QStringLiteral("tiSetup"), QStringLiteral("Print &Setup"));
    setup->setToolTip(QStringLiteral("Click here to select the printer for the report."));
    connect(setup, &QAction::triggered, this, &TRTFViewerForm::printSetupClicked);
    connect(makeAction(tbDocument_, QStringLiteral("tiPrint"), QStringLiteral("&Print Document")),
            &QAction::triggered, this, &TRTFViewerForm::printClicked);
    connect(makeAction(tbDocument_, QStringLiteral("tiEmail"), QStringLiteral("&E-mail Document")),
            &QAction::triggered, this, &TRTFViewerForm::emailClicked);
    QAction* fax = makeAction(tbDocument_, QStringLiteral("tiFaxReport"), QStringLiteral("&Fax Document"));
    // Asked once, when the bar is built. SetOutputMode may hide the button later, and nothing in
    // the viewer shows it again.
    fax->setVisible(IsFaxAvailable());
    connect(fax, &QAction::triggered, this, &TRTFViewerForm::faxClicked);
    connect(makeAction(tbDocument_, QStringLiteral("tiQuit"), QStringLiteral("&Close")), &QAction::triggered, this,
            &QDialog::reject);

    tbPdf_ = new QToolBar(this);
    tbPdf_->setObjectName(QStringLiteral("TBPDF"));
    tbPdf_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbPdf_->addWidget(new QLabel(QStringLiteral("Style "), tbPdf_));
    cbStyles_ = new QComboBox(tbPdf_);
    cbStyles_->setObjectName(QStringLiteral("cbStyles"));
    cbStyles_->setMinimumContentsLength(10);
    tbPdf_->addWidget(cbStyles_);
    cbVariant_ = new QComboBox(tbPdf_);
    cbVariant_->setObjectName(QStringLiteral("cbStylesufix"));
    cbVariant_->setMinimumContentsLength(10);
    tbPdf_->addWidget(cbVariant_);
    connect(cbStyles_, &QComboBox::currentIndexChanged, this, [this] {
        // The box also signals while code fills it; loading_ marks those changes as not made by
        // the user.
        if (loading_) return;
        // The variant chosen so far is kept if the new style has it too. The variant box stays
        // silent during the refill, so SetStyle below runs once with both parts settled.
        fillVariantBox(cbVariant_->currentText());
        if (styleSave_) SetStyle(StyleFullName(cbStyles_->currentText(), cbVariant_->currentText()));
    });
    connect(cbVariant_, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_ || !styleSave_) return;
        SetStyle(StyleFullName(cbStyles_->currentText(), cbVariant_->currentText()));
    });
    connect(makeAction(tbPdf_, QStringLiteral("tbEditStyle"), QStringLiteral("Edit Style")), &QAction::triggered, this,
            &TRTFViewerForm::editStyleClicked);
    // The action is captured so that one slot can serve all the mask buttons and tell them apart
    // by name.
    for (const auto& [name, caption] : {std::pair{"tbLogo", "Logo"}, std::pair{"TBFoldmarks", "Fold marks"}}) {
        QAction* a = makeAction(tbPdf_, QLatin1String(name), QLatin1String(caption), true);
        connect(a, &QAction::triggered, this, [this, a] { maskClicked(a); });
    }
    tbPdf_->addWidget(new QLabel(QStringLiteral(" Address: "), tbPdf_));
    cbAddress_ = new QComboBox(tbPdf_);
    cbAddress_->setObjectName(QStringLiteral("tbAddress"));
    // The position is what goes to SetAddressChoice and comes back from AddressChoice, 0 for
    // Mailing and 1 for Street, so the order must stay.
    cbAddress_->addItems({QStringLiteral("Mailing"), QStringLiteral("Street")});
    tbPdf_->addWidget(cbAddress_);
    // Connected after the entries are in: filling an empty box selects its first entry, which
    // would otherwise be taken for the user's choice.
    connect(cbAddress_, &QComboBox::currentIndexChanged, this, &TRTFViewerForm::addressChosen);
    tbPdf_->addWidget(new QLabel(QStringLiteral(" Message: "), tbPdf_));
    eMessage_ = new QLineEdit(tbPdf_);
    eMessage_->setObjectName(QStringLiteral("Emessage"));
    eMessage_->setMinimumWidth(220);
    tbPdf_->addWidget(eMessage_);
    connect(eMessage_, &QLineEdit::editingFinished, this, &TRTFViewerForm::messageAccepted);
    auto* qmrkLabel = new QLabel(QStringLiteral(" &Reference no.: "), tbPdf_);
    qmrkLabel->setObjectName(QStringLiteral("lbQMRKNumber"));
    tbPdf_->addWidget(qmrkLabel);
    eQmrk_ = new QLineEdit(tbPdf_);
    eQmrk_->setObjectName(QStringLiteral("eQMRKNumber"));
    qmrkLabel->setBuddy(eQmrk_);
    // The styles print it where they hold the field "Document QMRK number".
    eQmrk_->setToolTip(QStringLiteral("A reference of letters and digits printed on the document where its style "
                                      "shows the document reference number"));
    eQmrk_->setMaximumWidth(120);
    tbPdf_->addWidget(eQmrk_);
    connect(eQmrk_, &QLineEdit::editingFinished, this, &TRTFViewerForm::qmrkAccepted);

    tbItem_ = new QToolBar(this);
    tbItem_->setObjectName(QStringLiteral("TBItem"));
    tbItem_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbItem_->addWidget(new QLabel(QStringLiteral("Line Item: "), tbItem_));
    for (const auto& [name, caption] : {std::pair{"TBItemCode", "Code"}, std::pair{"tbItemQty", "Quantity"},
                                        std::pair{"TBItemAmount", "Amount"}, std::pair{"tbTerms", "Terms"}}) {
        QAction* a = makeAction(tbItem_, QLatin1String(name), QLatin1String(caption), true);
        connect(a, &QAction::triggered, this, [this, a] { maskClicked(a); });
    }
}

// The masks as the settings hold them: a checked button hides its part of
// the document, except "Fold marks", which is checked while they are printed.
void TRTFViewerForm::applyMasks()
{
    // Without the settings service the buttons keep the state they have and the template context
    // is left alone.
    if (!hasService<TApplicationSettings>()) return;
    const TApplicationSettings& s = GetApplicationSettings();
    // setChecked does not fire triggered, so this does not run back into maskClicked, which calls
    // this method.
    Action(QStringLiteral("tbLogo"))->setChecked(s.Mask_Logo);
    Action(QStringLiteral("TBFoldmarks"))->setChecked(s.PrintFoldMarks);
    Action(QStringLiteral("TBItemCode"))->setChecked(s.Mask_ItemCode);
    Action(QStringLiteral("tbItemQty"))->setChecked(s.Mask_ItemQantity);
    Action(QStringLiteral("TBItemAmount"))->setChecked(s.Mask_ItemAmount);
    Action(QStringLiteral("tbTerms"))->setChecked(s.Mask_Terms);
    // The builder is handed this context, so the masks must be in it before the next rendering.
    // Fold marks are missing here because render() passes them with the page decorations.
    if (hasService<TTemplates>()) {
        TTemplates& t = GetTemplates();
        t.hideLogo = s.Mask_Logo;
        t.hideItemCodes = s.Mask_ItemCode;
        t.hideQuantities = s.Mask_ItemQantity;
        t.hideItemAmounts = s.Mask_ItemAmount;
        t.hideTerms = s.Mask_Terms;
    }
}

int TRTFViewerForm::Execute()
{
    // The state flag is added to those already set, so the window opens maximized and can still be
    // restored to the size set in the constructor.
    setWindowState(windowState() | Qt::WindowMaximized);
    return ExecDialog(*this);
}

void TRTFViewerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    updateActions();
}

// ---------------------------------------------------------------------------
// Showing a document.

void TRTFViewerForm::endUpdate()
{
    // Kept from going below zero, since a negative count would hold back later redraws. Blocks may
    // nest: reloadAfterOutput around LoadDocument counts 1, 2, 1, 0 and draws once, at 0.
    if (updates_ > 0) --updates_;
    if (updates_ == 0) refreshView();
}

void TRTFViewerForm::setPending()
{
    // Outside an update block the redraw happens at once; inside one it waits for endUpdate.
    pending_ = true;
    if (updates_ == 0) refreshView();
}

void TRTFViewerForm::refreshView()
{
    // Does nothing when the view is up to date, so it is cheap to call just to flush a waiting
    // change, as exportPdf does.
    if (!pending_ || updates_ > 0) return;
    // Cleared before the drawing starts, so a call that arrives meanwhile, for instance while
    // render() shows a message, does not draw the same change again.
    pending_ = false;
    switch (viewMode_) {
    case vmPdf:
    case vmFile:
        showPdf(fileName_);
        break;
    case vmRtf:
        renderDocument();
        break;
    default:
        // The view lets go of the pages before they are destroyed.
        view_->setSource(nullptr);
        rendering_.reset();
        break;
    }
    const QString document = documentTitle(record_, fileName_);
    setWindowTitle(document.isEmpty() ? viewerCaption() : document + QStringLiteral(" - ") + viewerCaption());
    updateActions();
}

void TRTFViewerForm::setViewMode(int mode)
{
    // An unchanged mode leaves everything as it is, the pending flag too. Callers that load new
    // content therefore call setPending themselves.
    if (mode == viewMode_) return;
    viewMode_ = mode;
    // A plain file has no style, message or address to choose, so the whole bar goes.
    tbPdf_->setVisible(mode != vmFile);
    tbItem_->setVisible(mode != vmFile && hasItemLines(DocumentType(record_)));
    Action(QStringLiteral("tbCopy"))->setVisible(mode != vmFile);
    // Only noted, not drawn: the callers are inside an update block and may still change other
    // things.
    pending_ = true;
}

void TRTFViewerForm::showPdf(const QString& fileName)
{
    // Remembered because the change of source below loses the reader's place.
    const int page = view_->currentPage();
    // The view has to drop the old source before the rendering is destroyed and the PDF closed.
    view_->setSource(nullptr);
    rendering_.reset();
    pdf_->close();
    if (!fileName.isEmpty()) (void)pdf_->load(fileName);
    view_->setDocument(pdf_.get());
    // Pages count from 0. A reader on page 4 of a longer document lands on page 1, the last, when
    // the new one has two pages.
    if (page > 0) view_->setCurrentPage(qMin(page, view_->pageCount() - 1));
}

void TRTFViewerForm::renderDocument()
{
    ViewerWaitCursor wait;
    const int page = view_->currentPage();
    std::unique_ptr<Rendering> next = render(copy_);
    // The view moves to the new pages first; the assignment after it destroys the old ones, which
    // must no longer be in use by then.
    view_->setSource(next.get());
    rendering_ = std::move(next);
    // Read by updateActions, which allows output of a rendering only when it is not the
    // placeholder.
    renderable_ = !rendering_->placeholder;
    if (page > 0) view_->setCurrentPage(qMin(page, view_->pageCount() - 1));
}

// Draws without touching the view, so exportPdf can also use it for the copy state not on screen.
// The result is a rendering in each case, the placeholder when the style or data fails. The
// context keeps the copy flag given here, so a caller drawing the other state has to set it back.
std::unique_ptr<TRTFViewerForm::Rendering> TRTFViewerForm::render(bool copy) const
{
    auto result = std::make_unique<Rendering>();
    TTemplates& context = GetTemplates();
    // The type comes from the context, which must already hold the record; LoadDocument sees to
    // that.
    const int type = context.Type();
    const QString styleFile = styleName_.isEmpty() ? QString() : StyleFileName(type, styleName_);
    RichDocument style;
    // With no style name, or a name whose file does not exist, ok stays false and the placeholder
    // is drawn. The built-in style below steps in only for a file that exists but cannot be read.
    bool ok = !styleFile.isEmpty() && QFileInfo(styleFile).isFile() && ReadRtfFile(styleFile, style);
    if (!ok && !styleFile.isEmpty() && QFileInfo(styleFile).isFile()) {
        // A style file that cannot be read (empty, cut short, not RTF) would
        // leave every document of the type undrawn: the built-in style of
        // that name, or the default one, draws them, and the user is told
        // once which file is damaged.
        const QString builtIn =
            DefaultStyleNames(type).contains(styleName_) ? styleName_ : QLatin1String(kDefaultStyleName);
        style = BuildDefaultStyle(type, builtIn);
        ok = !style.body()->isEmpty();
        // Just the last file told of is remembered, so redrawing with the same damaged style is
        // quiet, while another damaged file is reported.
        if (ok && toldDamaged_ != styleFile) {
            toldDamaged_ = styleFile;
            ShowErrorMessage(QStringLiteral("The style file ") + styleFile +
                             QStringLiteral(" is damaged and could not be read. The built-in style \"") + builtIn +
                             QStringLiteral("\" is used instead; save a style over it to mend it."));
        }
    }
    // Data that cannot be built or merged leaves the document without its
    // data: it shows the placeholder and is neither archived nor output.
    if (ok) {
        // Set before the builder runs, as the builder reads the document through this context.
        context.SetCopy(copy);
        try {
            MergeData data;
            ok = builder_(context, data);
            if (ok) {
                // The flags of the merge are separate from those in the context and have to be set
                // as well. The masks of the item columns are not among them; applyMasks puts those
                // in the context.
                data.mergeFlags.copy = copy;
                if (hasService<TApplicationSettings>()) {
                    const TApplicationSettings& s = GetApplicationSettings();
                    data.mergeFlags.hideLogo = s.Mask_Logo;
                    data.mergeFlags.hideTerms = s.Mask_Terms;
                }
                // Set after the builder has run, so the texts now in the Message and Reference
                // boxes replace whatever it put in fields 67 and 68.
                data.setText(67, eMessage_->text());
                data.setText(68, eQmrk_->text());
                // One row that is not blank in the first item column is enough: rows of "", " "
                // and "A1" set hasCodes.
                if (const MergeTable* items = data.table(MergeTableId::Items))
                    for (const MergeColumn& column : items->columns)
                        if (column.fieldNumber == MergeFieldNo::FirstItemField)
                            for (const QString& row : column.rows)
                                result->hasCodes = result->hasCodes || !row.trimmed().isEmpty();
                result->hasTerms =
                    !data.fieldText(MergeFieldRef{MergeFieldNo::TermsDescription, false, {}}).isEmpty();
                MergedDocument merged = MergeTemplate(style, data);
                // A copy of the template's own decorations, of which only the fold marks are
                // overruled. They are drawn unless the settings turn them off.
                PageDecorations decorations = merged.decorations;
                decorations.foldMarks =
                    !hasService<TApplicationSettings>() || GetApplicationSettings().PrintFoldMarks;
                result->pages = std::make_unique<PageRenderer>(merged.document, decorations, merged.slip.get());
            }
        } catch (const Exception&) {
            ok = false;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // Reached from a missing style, a builder that declined and an exception alike, so pages is
    // filled on these paths too.
    if (!ok) {
        result->placeholder = true;
        result->pages = std::make_unique<PageRenderer>(NoDataDocument());
    }
    return result;
}

// Tells a record the company keeps from a header still being entered. The lists are searched by
// LRN and must give back the very same object, so a copy of a stored header with the same LRN does
// not count.
bool TRTFViewerForm::isListed(const OutputRecord& record) const
{
    const TTollisSystem& sys = TollisSystem();
    return std::visit(
        [&](auto r) -> bool {
            using R = decltype(r);
            // An empty variant is in no list. Ledger records end in the last branch, where a
            // pointer that is not null is enough.
            if constexpr (std::is_same_v<R, std::monostate>)
                return false;
            else if constexpr (std::is_same_v<R, Invoice_Header_Rec*>)
                return r && sys.Invoices().FindByLRN(r->LRN) == r;
            else if constexpr (std::is_same_v<R, Credit_Note_Header_Rec*>)
                return r && sys.CreditNotes().FindByLRN(r->LRN) == r;
            else if constexpr (std::is_same_v<R, Quote_Header_Rec*>)
                return r && sys.Quotes().FindByLRN(r->LRN) == r;
            else if constexpr (std::is_same_v<R, Receipt_Header_Rec*>)
                return r && sys.Receipts().FindByLRN(r->LRN) == r;
            else
                return r != nullptr;
        },
        record);
}

QString TRTFViewerForm::recordFile(const OutputRecord& record) const
{
    // A header in no list (an entry screen's preview) has no archive.
    if (!isListed(record)) return {};
    // A name that cannot be formed counts as no archive file, which lets LoadDocument draw the
    // document instead of failing.
    try {
        return TDocument::ArchiveFileName(record, 0);
    } catch (const Exception&) {
        return {};
    }
}

void TRTFViewerForm::LoadDocument(const OutputRecord& record)
{
    // The record is resolved before it is compared, because record_ holds what the context made of
    // the earlier one, not what the caller passed.
    const TDocument resolved(record);
    // Loading the document already shown does nothing. To force a reload record_ must be emptied
    // first, as reloadAfterOutput does.
    if (RecordPointer(record_) && resolved.Record() == record_) return;
    beginUpdate();
    TTemplates& context = GetTemplates();
    context.SetRecord(record);
    record_ = context.Record();
    const int type = context.Type();
    // Only these two types have a separate copy to switch to.
    Action(QStringLiteral("tbCopy"))->setEnabled(type == dtInvoice || type == dtCreditNote);
    fileName_ = recordFile(record_);
    // A document that has been printed before opens as its copy.
    copy_ = context.IsPrinted(record_);
    // An existing archive wins over a new rendering, so a document once output is shown as it was
    // then, whatever style or masks are chosen now.
    if (!fileName_.isEmpty() && QFileInfo::exists(fileName_)) {
        setViewMode(vmPdf);
    } else if (hasStyles(type)) {
        // Runs before the mode changes, so the style, address and copy flag are in place when the
        // view is drawn.
        prepareRendering();
        setViewMode(vmRtf);
    } else {
        setViewMode(vmNone);
    }
    Action(QStringLiteral("tbCopy"))->setChecked(copy_);
    // Repeated here because setViewMode returns early when the mode stays the same, as when
    // stepping from a rendered receipt to a rendered invoice.
    tbItem_->setVisible(viewMode_ != vmFile && hasItemLines(type));
    // Needed for the same reason: a new record in an unchanged mode would otherwise not be drawn.
    setPending();
    endUpdate();
}

// Style boxes, last style and address of the document's type, for a
// rendering.
void TRTFViewerForm::prepareRendering()
{
    const int type = DocumentType(record_);
    fillStyleBox();
    // Starts as the current style, so that remains the choice if LoadLastStyle leaves the value
    // alone.
    QString last = styleName_;
    LoadLastStyle(type, firstRendered_, last);
    SelectStyle(last);
    firstRendered_ = true;
    // Read back from the boxes, since SelectStyle takes the first entry when the wanted style is
    // not in the list.
    styleName_ = StyleFullName(cbStyles_->currentText(), cbVariant_->currentText());
    // Showing the stored address choice must not be saved again as a new one by addressChosen.
    loading_ = true;
    cbAddress_->setCurrentIndex(AddressChoice(type));
    loading_ = false;
    // The context has to agree with copy_ before anything is built from it.
    GetTemplates().SetCopy(copy_);
}

void TRTFViewerForm::fillStyleBox()
{
    QStringList styles;
    (void)ListStyles(DocumentType(record_), styles);
    // Clearing and filling both signal a change of index, which loading_ keeps from saving a
    // style. The variants are not refilled here, so SelectStyle has to follow.
    loading_ = true;
    cbStyles_->clear();
    cbStyles_->addItems(styles);
    loading_ = false;
}

void TRTFViewerForm::fillVariantBox(const QString& keep)
{
    QStringList variants;
    (void)ListStyleVariants(DocumentType(record_), cbStyles_->currentText(), variants);
    // The earlier value is put back rather than false, so a caller that is itself loading stays
    // protected.
    const bool wasLoading = loading_;
    loading_ = true;
    cbVariant_->clear();
    cbVariant_->addItems(variants);
    // A variant the style does not have gives -1, and the first entry is taken instead.
    const int at = int(variants.indexOf(keep));
    cbVariant_->setCurrentIndex(at >= 0 ? at : 0);
    loading_ = wasLoading;
}

// Sets the boxes without saving or redrawing, with both flags put back afterwards. Because
// loading_ silences the style box, the variants have to be filled here directly.
void TRTFViewerForm::SelectStyle(const QString& fullName)
{
    const bool saving = styleSave_;
    styleSave_ = false;
    // The match ignores case, and a style that is not found falls back to the first in the box.
    const int at = cbStyles_->findText(StyleOfFullName(fullName), Qt::MatchFixedString);
    loading_ = true;
    cbStyles_->setCurrentIndex(at >= 0 ? at : 0);
    loading_ = false;
    fillVariantBox(VariantOfFullName(fullName));
    styleSave_ = saving;
}

void TRTFViewerForm::SetStyle(const QString& fullName)
{
    // Names differing only in case count as the same style, so nothing is saved or redrawn for
    // them.
    if (fullName.compare(styleName_, Qt::CaseInsensitive) == 0) return;
    styleName_ = fullName;
    if (styleSave_) SaveLastStyle(DocumentType(record_), fullName);
    setPending();
}

void TRTFViewerForm::ShowFile(const QString& fileName)
{
    // The block makes the change of mode and of file one redraw.
    beginUpdate();
    fileName_ = fileName;
    setViewMode(vmFile);
    setPending();
    endUpdate();
}

void TRTFViewerForm::SetDocumentList(TDocumentList* list)
{
    // The list stays the caller's and must outlive its use here. OutputDocumentList keeps it alive
    // until the modal viewer has closed.
    list_ = list;
    Action(QStringLiteral("tiPrevDocument"))->setVisible(list_ != nullptr);
    Action(QStringLiteral("tiNextDocument"))->setVisible(list_ != nullptr);
    if (list_ && list_->Count() > 0) {
        index_ = 0;
        LoadDocument(list_->Records(0));
    }
    updateActions();
}

// Turns the print button into the one that starts the run. OutputDocumentList calls this before it
// loads the list; the buttons hidden here stay hidden.
void TRTFViewerForm::SetOutputMode(int mode)
{
    if (mode == outputMode_) return;
    outputMode_ = mode;
    QAction* print = Action(QStringLiteral("tiPrint"));
    switch (mode) {
    case omPrint:
        print->setText(QStringLiteral("&Print Documents"));
        break;
    case omEmail:
        print->setText(QStringLiteral("&Email Documents"));
        Action(QStringLiteral("tiSetup"))->setVisible(false);
        break;
    case omFax:
        print->setText(QStringLiteral("&Fax Documents"));
        Action(QStringLiteral("tiSetup"))->setVisible(false);
        break;
    default:
        break;
    }
    // In a run the print button already does the sending, so the separate e-mail and fax buttons
    // would offer a second way out.
    if (mode != omView) {
        Action(QStringLiteral("tiEmail"))->setVisible(false);
        Action(QStringLiteral("tiFaxReport"))->setVisible(false);
    }
    updateActions();
}

void TRTFViewerForm::updateActions()
{
    // The view may still count pages of its own, but a document that cannot be shown counts as
    // having none.
    const int pages = viewMode_ == vmNone ? 0 : view_->pageCount();
    const int page = view_->currentPage();
    // With two pages Previous and Next reach both, so First and Last appear from the third page
    // on.
    Action(QStringLiteral("tiFirst"))->setVisible(pages > 2);
    Action(QStringLiteral("tiLast"))->setVisible(pages > 2);
    Action(QStringLiteral("tiNext"))->setVisible(pages > 1);
    Action(QStringLiteral("tiPrev"))->setVisible(pages > 1);
    Action(QStringLiteral("tiFirst"))->setEnabled(page > 0);
    Action(QStringLiteral("tiPrev"))->setEnabled(page > 0);
    // Pages count from 0: on page 2 of three, 2 + 1 is not below 3, so Next and Last are off.
    Action(QStringLiteral("tiNext"))->setEnabled(page + 1 < pages);
    Action(QStringLiteral("tiLast"))->setEnabled(page + 1 < pages);

    // An archived PDF is fixed, so style, masks and texts can be changed only while the document
    // is being drawn from its data.
    const bool rendering = viewMode_ == vmRtf;
    for (QWidget* w : {static_cast<QWidget*>(cbStyles_), static_cast<QWidget*>(cbVariant_),
                       static_cast<QWidget*>(cbAddress_), static_cast<QWidget*>(eMessage_),
                       static_cast<QWidget*>(eQmrk_)})
        w->setEnabled(rendering);
    for (const char* name : {"tbEditStyle", "tbLogo", "TBFoldmarks", "TBItemCode", "tbItemQty", "TBItemAmount",
                             "tbTerms"})
        Action(QLatin1String(name))->setEnabled(rendering);
    // Comes after the loop above, which has just enabled these buttons, and narrows them to what
    // this document and style really have.
    if (rendering) {
        Action(QStringLiteral("tbLogo"))->setEnabled(GetTemplates().LogoAvailable());
        Action(QStringLiteral("TBItemCode"))->setEnabled(rendering_ && rendering_->hasCodes);
        Action(QStringLiteral("tbTerms"))->setVisible(rendering_ && rendering_->hasTerms);
    }

    // Nothing leaves the viewer while it shows the placeholder, nor for a
    // document it cannot show at all.
    const bool canOutput = viewMode_ == vmPdf || viewMode_ == vmFile || (rendering && renderable_);
    // A missing Printers service does not block the button; only a service that reports no
    // printers does.
    const bool printers = !hasService<Printers>() || !service<Printers>().noPrintersInstalled();
    QAction* print = Action(QStringLiteral("tiPrint"));
    // E-mail and fax runs need no printer. A document that cannot be output blocks each of the
    // modes.
    print->setEnabled(canOutput && (outputMode_ == omEmail || outputMode_ == omFax || printers));
    print->setToolTip(outputMode_ == omEmail || outputMode_ == omFax || !printers ? QString() : printerName_);
    // A plain file can be printed but not sent from here, as no record with a customer stands
    // behind it.
    const bool sendable = canOutput && viewMode_ != vmFile;
    Action(QStringLiteral("tiEmail"))->setEnabled(sendable);
    Action(QStringLiteral("tiFaxReport"))->setEnabled(sendable);
    const int count = list_ ? list_->Count() : 0;
    Action(QStringLiteral("tiPrevDocument"))->setEnabled(list_ && index_ > 0);
    Action(QStringLiteral("tiNextDocument"))->setEnabled(list_ && index_ + 1 < count);
}

// ---------------------------------------------------------------------------
// Tool bar.

void TRTFViewerForm::zoomChosen(const QString& text)
{
    const std::optional<ZoomChoice> choice = ParseZoomText(text);
    // Text that means nothing leaves the view as it is.
    if (!choice) return;
    switch (choice->kind) {
    case ZoomChoice::Kind::PageWidth:
        view_->setFit(PageView::Fit::Width);
        break;
    case ZoomChoice::Kind::FullPage:
        view_->setFit(PageView::Fit::Page);
        break;
    case ZoomChoice::Kind::Percent:
        // Fitting is switched off so that the percentage holds: "150" gives no fit and a zoom of
        // 150, while "5" has already been taken as the full page above.
        view_->setFit(PageView::Fit::None);
        view_->setZoom(choice->percent);
        break;
    }
}

void TRTFViewerForm::moveDocument(int step)
{
    if (!list_) return;
    const int next = index_ + step;
    // There is no going round at the ends: with three documents, a step of 1 from index 2 gives 3
    // and is refused.
    if (next < 0 || next >= list_->Count()) return;
    index_ = next;
    LoadDocument(list_->Records(index_));
    updateActions();
}

void TRTFViewerForm::copyClicked()
{
    copy_ = Action(QStringLiteral("tbCopy"))->isChecked();
    beginUpdate();
    // An archived document has two files to switch between. A document being drawn only needs the
    // new flag and a redraw.
    if (viewMode_ == vmPdf) {
        QString file;
        try {
            // Here 1 names the main file and 2 the copy file. An exception leaves the name empty,
            // which leads to a rendering below.
            file = TDocument::ArchiveFileName(record_, copy_ ? 2 : 1);
        } catch (const Exception&) {
        }
        if (!file.isEmpty() && QFileInfo::exists(file)) {
            fileName_ = file;
        } else {
            // The wanted file was not written, so the document is drawn from its data in that
            // state instead.
            prepareRendering();
            setViewMode(vmRtf);
        }
    }
    GetTemplates().SetCopy(copy_);
    setPending();
    endUpdate();
}

void TRTFViewerForm::maskClicked(QAction* action)
{
    const QString name = action->objectName();
    const bool on = action->isChecked();
    // The settings are changed first; applyMasks then carries them to the buttons and the template
    // context, so there is one source for the masks.
    if (hasService<TApplicationSettings>()) {
        TApplicationSettings& s = GetApplicationSettings();
        if (name == QLatin1String("tbLogo")) s.Mask_Logo = on;
        else if (name == QLatin1String("TBFoldmarks")) s.PrintFoldMarks = on;
        else if (name == QLatin1String("TBItemCode")) s.Mask_ItemCode = on;
        else if (name == QLatin1String("tbItemQty")) s.Mask_ItemQantity = on;
        else if (name == QLatin1String("TBItemAmount")) s.Mask_ItemAmount = on;
        else if (name == QLatin1String("tbTerms")) s.Mask_Terms = on;
    }
    applyMasks();
    if (viewMode_ == vmRtf) setPending();
}

void TRTFViewerForm::addressChosen(int index)
{
    // Changes made by prepareRendering and an empty selection are not choices of the user.
    if (loading_ || index < 0) return;
    SetAddressChoice(DocumentType(record_), index);
    if (viewMode_ == vmRtf) setPending();
}

void TRTFViewerForm::messageAccepted()
{
    const QString text = eMessage_->text();
    if (hasService<TApplicationSettings>()) {
        // editingFinished comes on Return and can come again when the box loses focus. Comparing
        // with the stored text keeps an unchanged message from being written and drawn again.
        if (GetApplicationSettings().Last_Message == text) return;
        GetApplicationSettings().Last_Message = text;
    }
    WriteCompanySetting(QStringLiteral("Last_Message"), text);
    if (viewMode_ == vmRtf) setPending();
}

void TRTFViewerForm::qmrkAccepted()
{
    const QString text = eQmrk_->text();
    if (!IsValidQmrkNumber(text)) {
        // Cleared before the message opens: the message takes the focus, which may fire this slot
        // again, and an empty box is accepted.
        eQmrk_->clear();
        ShowInformation(viewerCaption(), QmrkNumberError());
        return;
    }
    if (hasService<TApplicationSettings>()) {
        if (GetApplicationSettings().Last_QMRK_Number == text) return;
        GetApplicationSettings().Last_QMRK_Number = text;
    }
    WriteCompanySetting(QStringLiteral("Last_QMRK_Number"), text);
    if (viewMode_ == vmRtf) setPending();
}

void TRTFViewerForm::editStyleClicked()
{
    const int type = DocumentType(record_);
    // False leaves the styles and the view untouched.
    if (!EditStyle(styleName_, type, MergeFieldMenu, this)) return;
    // Save As may have added a style.
    const QString current = styleName_;
    // Refilling loses the selection, and SelectStyle brings it back without saving it as a new
    // choice.
    fillStyleBox();
    SelectStyle(current);
    // The style may have been changed under its old name, for which SetStyle would see no
    // difference, so the redraw is asked for directly.
    pending_ = true;
    if (updates_ == 0) refreshView();
}

void TRTFViewerForm::printSetupClicked()
{
    // A copy is offered to the dialog, so declining it leaves the chosen printer alone. The choice
    // lives in this viewer and is used by printFiles.
    QString chosen = printerName_;
    if (SelectReportPrinter(chosen)) printerName_ = chosen;
    updateActions();
}

void TRTFViewerForm::printClicked()
{
    (void)OutputDocuments(outputMode_ == omView ? omPrint : outputMode_);
}

void TRTFViewerForm::emailClicked()
{
    // With a list the button sends the whole run, not just the document on screen.
    if (list_)
        (void)OutputDocuments(omEmail);
    else
        EmailDocument();
}

void TRTFViewerForm::faxClicked()
{
    if (list_)
        (void)OutputDocuments(omFax);
    else
        FaxDocument();
}

// ---------------------------------------------------------------------------
// Archive and output.

bool TRTFViewerForm::ExportPDF() { return exportPdf(true); }

// A write that fails is told when asked to, naming the document's customer
// and the file, with the system's reason.
bool TRTFViewerForm::exportPdf(bool tell)
{
    // A change still waiting, such as a new message text, is drawn first, so the file matches the
    // current settings.
    refreshView();
    // Only a real rendering of a listed record is written. A document already shown from its
    // archive also gives false, so callers check the mode or the file beforehand.
    if (viewMode_ != vmRtf || !rendering_ || rendering_->placeholder || !isListed(record_)) return false;
    ViewerWaitCursor wait;
    QString error;
    QString failed;
    // Notes the file that failed for the message, while writePdf leaves its reason in error.
    const auto write = [&](const Rendering& pages, const QString& file) {
        if (file.isEmpty()) {
            failed = QStringLiteral("(no archive folder)");
            return false;
        }
        if (!pages.pages->writePdf(file, &error)) {
            failed = file;
            return false;
        }
        return true;
    };
    const auto tellNotSaved = [&](const QString& file, const QString& reason) {
        // The first attempt in a run is quiet; prepareOutput asks for the message on the second.
        if (!tell) return;
        const TCustomer* customer = TDocument(record_).Customer();
        const QString whose =
            customer ? QStringLiteral(" for ") + customer->Rec.Name.text().trimmed() : QString();
        ShowErrorMessage(QStringLiteral("The document") + whose + QStringLiteral(" could not be saved") +
                         (file.isEmpty() ? QString() : QStringLiteral(" as ") + file) +
                         (reason.isEmpty() ? QString() : QStringLiteral("\r\r") + reason));
    };
    try {
        if (hasCopyFile(record_)) {
            // The file of the current toggle comes from the rendering shown;
            // the other one is rendered for it.
            const QString first = TDocument::ArchiveFileName(record_, copy_ ? 2 : 1);
            const QString second = TDocument::ArchiveFileName(record_, copy_ ? 1 : 2);
            const std::unique_ptr<Rendering> other = render(!copy_);
            // render() left the context in the other state, which would otherwise show in what is
            // built next.
            GetTemplates().SetCopy(copy_);
            // Checked before the first write, so a document whose other half has no data does not
            // end up with one file of two.
            if (other->placeholder) return false;
            if (!write(*rendering_, first) || !write(*other, second)) {
                tellNotSaved(failed, error);
                return false;
            }
            // From now on the document shown is known by the file that matches the copy toggle.
            fileName_ = first;
        } else {
            const QString file = TDocument::ArchiveFileName(record_, 0);
            if (!write(*rendering_, file)) {
                tellNotSaved(failed, error);
                return false;
            }
            fileName_ = file;
        }
    } catch (const Exception& e) {
        tellNotSaved(QString(), e.message());
        return false;
    }
    return true;
}

// The document at the index has its reprint file, written now when it had
// none.
bool TRTFViewerForm::ensureArchived(int index, bool tell)
{
    const OutputRecord record = list_->Records(index);
    const QString file = recordFile(record);
    // An existing file is taken as it is, without loading the document, which keeps a run over
    // archived documents quick.
    if (!file.isEmpty() && QFileInfo::exists(file)) return true;
    // The viewer moves to this document in order to draw it; prepareOutput returns to the starting
    // one when the loop is done.
    index_ = index;
    LoadDocument(record);
    return exportPdf(tell);
}

// Writes every PDF the output needs and gives the documents ready for it:
// indexes into the list from the current one on, or -1 for the one document
// shown without a list.
QList<int> TRTFViewerForm::prepareOutput()
{
    QList<int> ready;
    if (!list_ || list_->Count() == 0) {
        // A document drawn from its data is archived first and then shown from that PDF, so what
        // leaves the viewer is what is on screen.
        if (viewMode_ == vmRtf) {
            if (!ExportPDF()) return ready;
            beginUpdate();
            setViewMode(vmPdf);
            setPending();
            endUpdate();
        }
        // The file is looked for again, so one that has disappeared is not reported as ready.
        if ((viewMode_ == vmPdf || viewMode_ == vmFile) && QFileInfo::exists(fileName_)) ready.append(-1);
        return ready;
    }
    // Keeps the start within the list, whatever index_ holds.
    const int start = qBound(0, index_, list_->Count() - 1);
    // Every document of the list alike: a write that fails is tried once
    // more, and one that fails again is told before the output goes on
    // without it.
    for (int step = 0; step < list_->Count(); ++step) {
        // Runs round the end of the list: with four documents and start 2 the order is 2, 3, 0, 1.
        const int index = (start + step) % list_->Count();
        // The second call is made only if the first fails, and it is the one that tells the user.
        if (ensureArchived(index, false) || ensureArchived(index, true)) ready.append(index);
    }
    reloadAfterOutput(start);
    return ready;
}

// Back to the document output started from, now shown from its archive.
void TRTFViewerForm::reloadAfterOutput(int start)
{
    beginUpdate();
    index_ = start;
    // Without this LoadDocument would see the same record, return at once and leave the rendering
    // on screen.
    record_ = OutputRecord{};
    LoadDocument(list_->Records(start));
    endUpdate();
    updateActions();
}

bool TRTFViewerForm::printFiles(const QStringList& files)
{
    if (NoPrintersInstalled()) return false;
    // The printer picked in Print Setup wins, and the default one is asked for when there is none.
    const QString printerName = printerName_.isEmpty() ? service<Printers>().defaultPrinterName() : printerName_;
    const QString title =
        files.size() == 1 ? QFileInfo(files.first()).completeBaseName() : QStringLiteral("Documents");
    if (Printers::isPdfPrinter(printerName)) {
        // The documents are PDF files already: their pages go into the
        // chosen file as they are, text and all.
        PrintJob job;
        job.printerName = printerName;
        // Declining to name a file gives false, so the documents are not marked printed.
        if (!AskPdfPrinterFile(job, title)) return false;
        try {
            ViewerWaitCursor wait;
            CombinePdfFiles(files, job.fileName);
        } catch (const Exception& e) {
            ShowErrorMessage(e.message());
            return false;
        }
        return true;
    }
    // A queue gets the documents as the PDF they are, text and drawings as
    // vectors, the way the PDF printer keeps them.
    for (const QString& file : files) {
        QPdfDocument document;
        if (document.load(file) != QPdfDocument::Error::None || document.pageCount() <= 0) {
            ShowErrorMessage(QStringLiteral("The document ") + file + QStringLiteral(" could not be read."));
            return false;
        }
    }
    // The folder is removed with the combined file when this method returns, which is after
    // printPdf has come back.
    QTemporaryDir folder;
    // A single document is printed from its own file; several go as one job, so other jobs cannot
    // come between them.
    const QString job = files.size() == 1 ? files.first() : folder.filePath(QStringLiteral("documents.pdf"));
    bool printed = false;
    {
        ViewerWaitCursor wait;
        try {
            if (files.size() > 1) {
                // Tested only here, since a single file needs no folder.
                if (!folder.isValid())
                    throw Exception(QStringLiteral("No temporary folder for the print job."));
                CombinePdfFiles(files, job);
            }
            printed = service<Printers>().printPdf(printerName, job, title);
        } catch (const Exception& e) {
            ShowErrorMessage(e.message());
            return false;
        }
    }
    if (!printed)
        ShowErrorMessage(QStringLiteral("The document could not be printed to ") + printerName + QLatin1Char('.'));
    return printed;
}

bool TRTFViewerForm::emailGroup(const QList<int>& group)
{
    // A group can be left empty when none of its documents has a PDF.
    if (group.isEmpty()) return false;
    // The documents of a group share a customer, so the first one stands for them all.
    TCustomer* customer = list_->At(group.first())->Customer();
    QString address;
    if (customer && !isCashSaleCustomer(customer)) {
        // The last argument is the kind of address: 0 asks for e-mail, 1 for fax.
        address = keptAddress(this, *customer, customer->Rec.Email_Address, 0);
    } else {
        address = AskEmailOrFax(0, QStringLiteral("for these document(s)")).trimmed();
    }
    if (address.isEmpty()) return false;
    TOrbisEmail mail;
    mail.AddRecipient(address);
    for (int index : group)
        mail.AddAttachment(recordFile(list_->Records(index)));
    mail.SetSubject(subject_);
    // Send gives 0 on success; another result leaves the group unmarked.
    return mail.Send(true) == 0;
}

void TRTFViewerForm::EmailDocument()
{
    if (list_) {
        (void)OutputDocuments(omEmail);
        return;
    }
    // The archive is written before the mail is made, because the attachment is the file it leaves
    // in fileName_.
    if (prepareOutput().isEmpty() || viewMode_ == vmFile) return;
    if (emailCurrent()) MarkDocumentsPrinted({record_});
}

bool TRTFViewerForm::emailCurrent()
{
    TCustomer* customer = TDocument(record_).Customer();
    QString address;
    if (customer && !isCashSaleCustomer(customer)) {
        address = keptAddress(this, *customer, customer->Rec.Email_Address, 0);
    }
    // A second chance when the customer has no address, and the way for cash sales. What is typed
    // here serves this message and is not kept.
    if (address.isEmpty()) address = AskEmailOrFax(0, QStringLiteral("this document")).trimmed();
    if (address.isEmpty()) return false;
    TOrbisEmail mail;
    mail.AddRecipient(address);
    mail.SetSubject(subject_);
    mail.AddAttachment(fileName_);
    return mail.Send(true) == 0;
}

bool TRTFViewerForm::faxOne(const OutputRecord& record, const QString& file)
{
    TCustomer* customer = TDocument(record).Customer();
    QString number;
    if (customer && !isCashSaleCustomer(customer)) {
        number = keptAddress(this, *customer, customer->Rec.Fax_No, 1);
    }
    // As with e-mail, a number typed at this prompt is used once and not stored on the customer.
    if (number.isEmpty()) number = AskEmailOrFax(1, QStringLiteral("for this document")).trimmed();
    if (number.isEmpty()) return false;
    return FaxPdfFile(file, number, this, customer ? customer->Rec.Name.text() : QString());
}

void TRTFViewerForm::FaxDocument()
{
    if (list_) {
        (void)OutputDocuments(omFax);
        return;
    }
    const QList<int> ready = prepareOutput();
    if (ready.isEmpty() || viewMode_ == vmFile) return;
    // Marked only once the fax has been accepted, so a declined prompt leaves the document as it
    // was.
    if (faxOne(record_, fileName_)) MarkDocumentsPrinted({record_});
}

bool TRTFViewerForm::OutputDocuments(int mode)
{
    // Viewing is no form of output, so it is read as printing.
    if (mode == omView) mode = omPrint;
    const QList<int> ready = prepareOutput();
    QList<OutputRecord> records;
    QStringList files;
    // The two lists are kept in step, record and file at the same position, which the fax branch
    // relies on. An index of -1 stands for the document shown without a list.
    for (int index : ready) {
        const OutputRecord record = index < 0 ? record_ : list_->Records(index);
        records.append(record);
        files.append(index < 0 ? fileName_ : recordFile(record));
    }
    QList<OutputRecord> done;
    switch (mode) {
    case omPrint:
        if (files.isEmpty()) break;
        if (TollisSystem().Company().External_Preview) {
            // The outside PDF program prints; the pages of a list go to it
            // as one file.
            QString file = files.first();
            if (files.size() > 1) {
                file = CombinedPdfFileName();
                try {
                    CombinePdfFiles(files, file);
                } catch (const Exception& e) {
                    ShowErrorMessage(e.message());
                    break;
                }
            }
            // The viewer cannot see what the outside program does, so a successful opening counts
            // as printed.
            if (openExternally(file)) done = records;
        } else if (printFiles(files)) {
            done = records;
        }
        break;
    case omEmail:
        if (!list_) {
            if (!records.isEmpty() && viewMode_ != vmFile && emailCurrent()) done = records;
            break;
        }
        // Each customer gets one message. Documents without a PDF are left out: a group of 1 and 3
        // with only 1 and 2 ready sends 1.
        for (const QList<int>& group : GroupByCustomer(*list_, ready.isEmpty() ? 0 : ready.first())) {
            QList<int> sendable;
            for (int index : group)
                if (ready.contains(index)) sendable.append(index);
            // A group that is not sent is left out of done, and the run goes on with the next
            // customer.
            if (emailGroup(sendable))
                for (int index : sendable)
                    done.append(list_->Records(index));
        }
        break;
    case omFax:
        // Faxes go out one document at a time, and one that fails does not stop the rest.
        for (qsizetype i = 0; i < records.size(); ++i)
            if (faxOne(records[i], files[i])) done.append(records[i]);
        break;
    default:
        break;
    }
    // Comes before the test below, because this call is what sets outputDone_.
    MarkDocumentsPrinted(done);
    // A run that put something out closes the viewer. A single document sent by EmailDocument or
    // FaxDocument leaves it open.
    if (outputDone_) accept();
    return !done.isEmpty();
}

void TRTFViewerForm::MarkDocumentsPrinted(const QList<OutputRecord>& records)
{
    bool changed = false;
    for (const OutputRecord& record : records) {
        const void* key = RecordPointer(record);
        // A record is marked once per viewer, however often it is output. A plain file has no
        // record and is skipped, so printing one does not close the viewer.
        if (!key || marked_.contains(key)) continue;
        marked_.insert(key);
        // Set for an entry screen's preview as well, although only a listed record is marked as
        // printed below.
        outputDone_ = true;
        if (isListed(record)) {
            GetTemplates().MarkPrinted(record);
            changed = true;
        }
    }
    // One save covers the whole batch.
    if (changed) saveChange(this);
}

// ---------------------------------------------------------------------------
// Entry points.

void ViewDocument(const OutputRecord& record, QWidget* parent, DocumentDataBuilder builder)
{
    TRTFViewerForm viewer(std::move(builder), parent);
    // Loading comes before Execute, which blocks until the window is closed.
    viewer.LoadDocument(record);
    viewer.Execute();
}

bool OutputDocumentList(TDocumentList& list, int mode, const QString& subject, QWidget* parent,
                        DocumentDataBuilder builder)
{
    // An empty run opens no window and counts as nothing output.
    if (list.Count() == 0) return false;
    TRTFViewerForm viewer(std::move(builder), parent);
    // The mode and list are set before the window opens. The subject is read only when a message
    // is made, so it may follow them.
    viewer.SetOutputMode(mode);
    viewer.SetDocumentList(&list);
    viewer.SetSubject(subject);
    viewer.Execute();
    return viewer.OutputDone();
}

void ShowPDFFile(const QString& fileName, QWidget* parent)
{
    if (TollisSystem().Company().External_Preview) {
        (void)openExternally(fileName);
        return;
    }
    // The empty builder makes the constructor take the default one, which a plain file does not
    // use.
    TRTFViewerForm viewer({}, parent);
    viewer.ShowFile(fileName);
    viewer.Execute();
}

void ViewerDocumentOutput::ViewDocument(QWidget* parent, const OutputRecord& record)
{
    // The qualifier is needed: inside the class the bare name would find this method instead of
    // the free function.
    qm::ViewDocument(record, parent, builder_);
}

void ViewerDocumentOutput::OutputDocuments(QWidget* parent, const QList<OutputRecord>& records, Mode mode)
{
    // The list lives in this call and is only lent to the viewer, which works because the viewer
    // is modal. The mode is passed on as a number, so the values of Mode must match the viewer's
    // output modes.
    TDocumentList list(true);
    for (const OutputRecord& record : records)
        (void)list.AddDocument(record);
    (void)OutputDocumentList(list, int(mode), DefaultEmailSubject(list), parent, builder_);
}

} // namespace qm
