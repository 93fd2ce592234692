/*
 * Runs the letter screen: it edits a letter, shows its merge fields, reads and writes letter
 * files, and prints the letter for one customer or for many. doc_ is the letter, and setDocument
 * is the one way to replace it, since the editor, the field handler, the highlighter and the
 * warning all hang on its body. currentCustomer_ decides whether fields appear as chips or as
 * values, and whether a print is merged and recorded. A letter request arrives through
 * LetterScreenLauncher as a posted message, passes through writeLetter and OpenLetterTemplate, and
 * may go on to acMergePrintExecute. That method merges from a temporary copy through
 * MergeLetterRun and saves the company afterwards.
 */
#include "output/letters/letter_writing_form.h"

#include "core/exception.h"
#include "frame/common_data.h"
#include "frame/file_dialogs.h"
#include "frame/company_ini.h"
#include "frame/help.h"
#include "frame/label_envelope_launchers.h"
#include "frame/screen_registry.h"
#include "frame/shared_dialogs.h"
#include "output/letters/letter_dialogs.h"
#include "output/letters/letter_rules.h"
#include "output/richtext/merge_field_object.h"
#include "output/richtext/page_renderer.h"
#include "output/pages/page_view.h"
#include "output/reports/report_preview.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"
#include "output/templates/template_editor.h"
#include "output/letters/spell_checker.h"
#include "platform/printers.h"
#include "platform/whole_file.h"
#include "settings/app_settings.h"
#include "settings/dir_manager.h"
#include "store/customer_list.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPaintEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace qm {

namespace {

constexpr int kLearnAboutDocumentsHelp = 96;
constexpr int kMergeFieldsQuestionImage = 6;

// Each serves both as the tool bar's object name and as its section in the company's settings. A
// changed name would no longer find the position stored under the old one.
const char* const kFormattingSection = "tbFormatting";
const char* const kFileActionsSection = "tbFileActions";

// The constructor, refreshTitle and refreshFields ask hasService before they call this, because
// the form can be built without a system.
TTollisSystem& letterSystem()
{
    return TollisSystem();
}

// The kinds of file a letter is read from and written to.
enum class LetterFormat { Rtf, Html, Text, Other };

// Only the part after the last dot counts, in any case: "Offer.May.RTF" is Rtf. A name without a
// dot is Other, which both opening and saving refuse.
LetterFormat letterFormatOf(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("rtf"))
        return LetterFormat::Rtf;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return LetterFormat::Html;
    if (ext == QLatin1String("txt"))
        return LetterFormat::Text;
    return LetterFormat::Other;
}

QString refusedLetterFormatText(const QString& fileName)
{
    return QStringLiteral("The file %1 cannot be used as a letter.\r\rLetters are read and written as RTF "
                          "(*.rtf), HTML (*.htm, *.html) and text (*.txt) files only.")
        .arg(QFileInfo(fileName).fileName());
}

// Every merge field of the stories replaced by its own name: how a letter
// without a customer prints, and how it is kept in formats without fields.
void letterFieldsAsNames(RichDocument& doc)
{
    for (QTextDocument* story : {doc.body(), doc.header(), doc.footer(), doc.firstHeader(), doc.firstFooter()})
        if (story)
            ReplaceMergeFields(story, [](const MergeFieldInfo& f) -> std::optional<QString> { return f.name; });
}

// Hands the renderer's pages to PageView. It keeps a reference, so the renderer must outlive the
// dialog; previewDocument creates the renderer first for that reason.
class LetterRendererPages : public PageSource
{
public:
    explicit LetterRendererPages(const PageRenderer& renderer) : renderer_(renderer) {}
    int pageCount() const override { return renderer_.pageCount(); }
    QSizeF pageSizePoints(int) const override { return renderer_.pageSizePoints(); }
    void paintPage(QPainter& painter, int page, const QRectF& target) const override
    {
        // The sheet's white has to go down first; painted later it would cover the page.
        painter.fillRect(target, Qt::white);
        renderer_.paintPage(painter, page, target);
    }

private:
    const PageRenderer& renderer_;
};

// The merge preview: the combined letters page by page; "Print" prints them
// all and closes with mrOk, "Close" leaves them unprinted.
class TLetterPreviewForm : public QDialog
{
public:
    TLetterPreviewForm(const PageRenderer& renderer, QWidget* parent)
        : QDialog(parent), pages_(renderer)
    {
        setObjectName(QStringLiteral("TLetterPreviewForm"));
        setWindowTitle(QStringLiteral("Merge Print Document"));
        auto* layout = new QVBoxLayout(this);
        view_ = new PageView(this);
        view_->setSource(&pages_);
        view_->setFit(PageView::Fit::Width);
        layout->addWidget(view_, 1);
        auto* buttons = new QDialogButtonBox(this);
        print_ = buttons->addButton(QStringLiteral("&Print"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
        // Only "Close" is connected here. previewDocument connects "Print" itself and closes the
        // dialog after a successful print, so a cancelled or failed print leaves the preview open
        // for another try.
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
        layout->addWidget(buttons);
        resize(800, 900);
    }
    QPushButton* printButton() const { return print_; }

private:
    LetterRendererPages pages_;
    PageView* view_ = nullptr;
    QPushButton* print_ = nullptr;
};

// The editor: the text stands off the edges as on paper.
class LetterTextEdit : public QTextEdit
{
public:
    explicit LetterTextEdit(QWidget* parent) : QTextEdit(parent) { setViewportMargins(24, 16, 24, 16); }

protected:
    // Qt draws no tab leaders: they go over the text as on paper.
    void paintEvent(QPaintEvent* event) override
    {
        QTextEdit::paintEvent(event);
        PaintEditorTabLeaders(*this, event->rect());
    }
};

} // namespace

// Shows merge fields in the letter editor: a chip with the field's name while
// no customer is chosen, the customer's value (lines and all) once one is.
class LetterFieldObject : public MergeFieldObject
{
public:
    explicit LetterFieldObject(QObject* parent) : MergeFieldObject(Look::Chip, parent) {}

    // No value (or no function at all) means the chip is shown, while an empty string is a value
    // and takes no width. The function is asked again at every measuring and drawing, so nothing
    // about the customer is stored here.
    std::function<std::optional<QString>(const QString& name)> valueOf;

    // Measures the value as lines of text: as wide as the widest line, and as high as one ascent
    // plus a full line height for each further line. With an ascent of 12 and a height of 15, an
    // address of three lines is 12 + 2 * 15 = 42 high.
    QSizeF intrinsicSize(QTextDocument* doc, int pos, const QTextFormat& format) override
    {
        const std::optional<QString> value = valueFor(format);
        if (!value)
            return MergeFieldObject::intrinsicSize(doc, pos, format);
        const QFontMetricsF fm = metrics(doc, format);
        const QStringList lines = value->split(u'\n');
        qreal width = 0;
        for (const QString& line : lines)
            width = qMax(width, fm.horizontalAdvance(line));
        // The last line stands on the baseline like the text about it.
        return QSizeF(width, fm.ascent() + (lines.size() - 1) * fm.height());
    }

    // Has to use the same font, metrics and line step as intrinsicSize, or the text would leave
    // the space reserved for it. For the three-line example with the top at 100, the baselines
    // fall at 112, 127 and 142, the last being the bottom of the 42 high box.
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int pos,
                    const QTextFormat& format) override
    {
        const std::optional<QString> value = valueFor(format);
        if (!value) {
            MergeFieldObject::drawObject(painter, rect, doc, pos, format);
            return;
        }
        QPaintDevice* device = doc->documentLayout()->paintDevice();
        const QFontMetricsF fm = metrics(doc, format);
        painter->save();
        // The font is tied to the device the layout measures with, and to the painter's own only
        // if the layout has none. Point sizes turn into pixels by the device's resolution, so
        // another device could give a width that differs from the measured one.
        painter->setFont(QFont(fontOf(doc, format), device ? device : painter->device()));
        // A format without a colour of its own has no brush; such text is drawn black.
        const QBrush fg = format.foreground();
        painter->setPen(fg.style() == Qt::NoBrush ? QColor(Qt::black) : fg.color());
        qreal baseline = rect.top() + fm.ascent();
        for (const QString& line : value->split(u'\n')) {
            painter->drawText(QPointF(rect.left(), baseline), line);
            // Lines follow each other as the paragraphs' lines do.
            baseline += fm.height();
        }
        painter->restore();
    }

private:
    std::optional<QString> valueFor(const QTextFormat& format) const
    {
        return valueOf ? valueOf(MergeFieldName(format)) : std::nullopt;
    }
    static QFont fontOf(QTextDocument* doc, const QTextFormat& format)
    {
        // Whatever the field's format leaves open, such as the family or size, comes from the
        // document's default font, as it does for the text around the field.
        return format.toCharFormat().font().resolve(doc->defaultFont());
    }
    static QFontMetricsF metrics(QTextDocument* doc, const QTextFormat& format)
    {
        QPaintDevice* device = doc->documentLayout()->paintDevice();
        return device ? QFontMetricsF(fontOf(doc, format), device) : QFontMetricsF(fontOf(doc, format));
    }
};

// The order of the steps matters. The warning label, the editor, the speller and the tool bar
// actions must exist before setDocument, which uses them all, and applyDefaults must fill the
// settings before NewLetter reads them.
TLetterWritingForm::TLetterWritingForm(QWidget* parent) : TRzChildForm(parent)
{
    setObjectName(QStringLiteral("LetterWritingForm"));
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    // The tool bars dock around the editor as the user places them.
    dock_ = new QMainWindow(clientArea());
    // A main window is a window of its own unless told to be a plain child.
    dock_->setWindowFlags(Qt::Widget);
    dock_->setObjectName(QStringLiteral("LetterDock"));
    layout->addWidget(dock_);
    auto* central = new QWidget(dock_);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    lWarning_ = new QLabel(central);
    lWarning_->setObjectName(QStringLiteral("lWarning"));
    lWarning_->setWordWrap(true);
    lWarning_->setStyleSheet(QStringLiteral("QLabel { background: #fff4c2; color: #7a4b00; padding: 4px; }"));
    lWarning_->hide();
    centralLayout->addWidget(lWarning_);
    rtfEditor_ = new LetterTextEdit(central);
    rtfEditor_->setObjectName(QStringLiteral("rtfEditor"));
    // Pasted text arrives without its formatting; fonts, lists and pictures come from this form's
    // own commands.
    rtfEditor_->setAcceptRichText(false);
    centralLayout->addWidget(rtfEditor_, 1);
    dock_->setCentralWidget(central);

    // Without an open system the form works as for country 2, for which every merge field is
    // offered.
    country_ = hasService<TTollisSystem>() ? letterSystem().Company().Country : 2;
    speller_ = std::make_unique<SpellChecker>(country_, GetDirManager().ExeFolder());
    applyDefaults();
    buildToolbars();
    LoadToolbarPositions();
    setDocument(RichDocument());
    NewLetter();
    refreshFields();
    refreshTitle();
    SetFirstControl(rtfEditor_);
    // Moving the cursor into text of another format brings the buttons and boxes up to date.
    connect(rtfEditor_, &QTextEdit::currentCharFormatChanged, this, [this] { updateFormatActions(); });
}

TLetterWritingForm::~TLetterWritingForm()
{
    // Both saves read live objects, the tool bars in the dock and the page and font of doc_, so
    // they run before anything is taken down.
    Guarded([this] {
        SaveToolbarPositions();
        keepDefaults();
    });
    // The editor must let go of the document before the document goes.
    delete highlighter_;
    rtfEditor_->setDocument(nullptr);
}

// Typing sets this flag through Qt. InsertField and acPageLayoutExecute set it themselves, and
// setDocument and a successful SaveLetterFile clear it.
bool TLetterWritingForm::HasUnsavedData() const
{
    return doc_.body()->isModified();
}

// Looks the action up among the form's children by object name; null if there is none. The names
// given in buildToolbars are therefore used as keys elsewhere in this class.
QAction* TLetterWritingForm::Action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

void TLetterWritingForm::buildToolbars()
{
    // Creates an action as a child of the form, which is what lets Action find it, and runs its
    // slot inside Guarded. The action is returned so that the caller can add a shortcut or make it
    // checkable.
    const auto action = [this](QToolBar* bar, const char* name, const QString& caption, auto&& slot) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [slot] { Guarded(slot); });
        bar->addAction(a);
        return a;
    };

    tbFileActions_ = new QToolBar(QStringLiteral("File"), dock_);
    tbFileActions_->setObjectName(QLatin1String(kFileActionsSection));
    action(tbFileActions_, "acNew", QStringLiteral("New"), [this] { acNewExecute(); })->setShortcut(QKeySequence::New);
    action(tbFileActions_, "acOpen", QStringLiteral("Open"), [this] { acOpenExecute(); })->setShortcut(QKeySequence::Open);
    action(tbFileActions_, "acSave", QStringLiteral("Save"), [this] { acSaveExecute(); })->setShortcut(QKeySequence::Save);
    action(tbFileActions_, "acSaveAs", QStringLiteral("Save As..."), [this] { acSaveAsExecute(); });
    QAction* find = action(tbFileActions_, "acFind", QStringLiteral("Find"), [this] { findNext(); });
    find->setShortcut(QKeySequence::Find);
    eFind_ = new QLineEdit(tbFileActions_);
    eFind_->setObjectName(QStringLiteral("eFind"));
    eFind_->setPlaceholderText(QStringLiteral("Find text"));
    eFind_->setMaximumWidth(140);
    tbFileActions_->addWidget(eFind_);
    connect(eFind_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    tbFileActions_->addSeparator();
    action(tbFileActions_, "acPrint", QStringLiteral("Print"), [this] { acPrintExecute(); })->setShortcut(QKeySequence::Print);
    action(tbFileActions_, "acMergePrint", QStringLiteral("Merge Print..."), [this] { acMergePrintExecute(); });
    action(tbFileActions_, "acPrinterSetup", QStringLiteral("Printer Setup"), [this] { acPrinterSetupExecute(); });
    action(tbFileActions_, "acPageLayout", QStringLiteral("Page Layout..."), [this] { acPageLayoutExecute(); });
    tbFileActions_->addSeparator();
    action(tbFileActions_, "acCut", QStringLiteral("Cut"), [this] { rtfEditor_->cut(); });
    action(tbFileActions_, "acCopy", QStringLiteral("Copy"), [this] { rtfEditor_->copy(); });
    action(tbFileActions_, "acPaste", QStringLiteral("Paste"), [this] { rtfEditor_->paste(); });
    action(tbFileActions_, "acUndo", QStringLiteral("Undo"), [this] { rtfEditor_->undo(); });
    action(tbFileActions_, "acRedo", QStringLiteral("Redo"), [this] { rtfEditor_->redo(); });
    tbFileActions_->addSeparator();
    action(tbFileActions_, "acSpellcheck", QStringLiteral("Spellcheck"), [this] { acSpellcheckExecute(); });
    // The empty slot is intended: the work hangs on toggled below, which also reports a change
    // made by code. The initial check is set before that connection, so it reaches no highlighter.
    QAction* asYouGo = action(tbFileActions_, "acSpellAsYouGo", QStringLiteral("Spell-As-You-Go"), [] {});
    asYouGo->setCheckable(true);
    asYouGo->setChecked(true);
    connect(asYouGo, &QAction::toggled, this, [this](bool on) {
        if (highlighter_)
            highlighter_->setActive(on);
    });
    tbFileActions_->addSeparator();
    action(tbFileActions_, "acLearn", QStringLiteral("Learn about documents..."),
           [] { ShowHelpContext(kLearnAboutDocumentsHelp); });

    tbFormatting_ = new QToolBar(QStringLiteral("Formatting"), dock_);
    tbFormatting_->setObjectName(QLatin1String(kFormattingSection));
    tbFormatting_->addWidget(new QLabel(QStringLiteral(" Merge: "), tbFormatting_));
    cbFields_ = new QComboBox(tbFormatting_);
    cbFields_->setObjectName(QStringLiteral("cbFields"));
    cbFields_->setToolTip(QStringLiteral("Fields:"));
    cbFields_->setMinimumWidth(220);
    tbFormatting_->addWidget(cbFields_);
    // Entry 0 is the caption "Fields:", not a field. Going back to it after each choice makes the
    // box a menu, and the same field can be picked twice in a row.
    connect(cbFields_, &QComboBox::activated, this, [this](int index) {
        Guarded([&] {
            if (index > 0)
                InsertField(cbFields_->itemText(index));
            cbFields_->setCurrentIndex(0);
        });
    });
    tbFormatting_->addWidget(new QLabel(QStringLiteral(" Font: "), tbFormatting_));
    cbFonts_ = new QFontComboBox(tbFormatting_);
    cbFonts_->setObjectName(QStringLiteral("cbFonts"));
    tbFormatting_->addWidget(cbFonts_);
    // textActivated comes only from a choice by the user. updateFormatActions also sets this box
    // and the size box, and with a signal for every change that would reformat the text under the
    // cursor.
    connect(cbFonts_, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeCharFormat(f);
    });
    cbSize_ = new QComboBox(tbFormatting_);
    cbSize_->setObjectName(QStringLiteral("cbSize"));
    cbSize_->setToolTip(QStringLiteral("Size:"));
    cbSize_->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbSize_->addItem(QString::number(size));
    tbFormatting_->addWidget(cbSize_);
    connect(cbSize_, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        // The box is editable, so anything may be typed: "abc", 0.5 and 2000 are all ignored and
        // the text keeps its size.
        if (!ok || size < 1 || size > 1638)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeCharFormat(f);
    });
    tbFormatting_->addSeparator();
    // Qt switches a checkable action before it sends triggered, so isChecked already gives the
    // wanted state: a click while the button is up reads true and makes the text bold.
    QAction* bold = action(tbFormatting_, "acBold", QStringLiteral("B"), [this] {
        QTextCharFormat f;
        f.setFontWeight(Action(QStringLiteral("acBold"))->isChecked() ? QFont::Bold : QFont::Normal);
        mergeCharFormat(f);
    });
    QAction* italic = action(tbFormatting_, "acItalic", QStringLiteral("I"), [this] {
        QTextCharFormat f;
        f.setFontItalic(Action(QStringLiteral("acItalic"))->isChecked());
        mergeCharFormat(f);
    });
    QAction* underline = action(tbFormatting_, "acUnderline", QStringLiteral("U"), [this] {
        QTextCharFormat f;
        f.setFontUnderline(Action(QStringLiteral("acUnderline"))->isChecked());
        mergeCharFormat(f);
    });
    for (QAction* a : {bold, italic, underline})
        a->setCheckable(true);
    bold->setShortcut(QKeySequence::Bold);
    italic->setShortcut(QKeySequence::Italic);
    underline->setShortcut(QKeySequence::Underline);
    tbFormatting_->addSeparator();
    // The captions below are matched by position, so the two lists need the same order and length.
    const std::pair<const char*, Qt::Alignment> aligns[] = {{"acAlignLeft", Qt::AlignLeft},
                                                           {"acAlignCentre", Qt::AlignHCenter},
                                                           {"acAlignRight", Qt::AlignRight},
                                                           {"acJustify", Qt::AlignJustify}};
    const QStringList alignCaptions{QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right"),
                                    QStringLiteral("Justify")};
    int i = 0;
    for (const auto& [name, align] : aligns) {
        // The slot keeps this copy by value, because the array is gone by the time the action is
        // used.
        const Qt::Alignment a = align;
        action(tbFormatting_, name, alignCaptions[i++], [this, a] { rtfEditor_->setAlignment(a); });
    }
    tbFormatting_->addSeparator();
    // Acts as a switch: with the cursor in a list, whatever its style, the list is dissolved;
    // otherwise a new list of the given style is made from the cursor's paragraphs. Items are
    // removed from the last to the first, so the indexes still to come stay valid.
    const auto makeList = [this](QTextListFormat::Style style) {
        QTextCursor c = rtfEditor_->textCursor();
        if (QTextList* list = c.currentList()) {
            // A second press takes the paragraphs out of the list.
            for (int n = list->count() - 1; n >= 0; --n)
                list->removeItem(n);
            QTextBlockFormat bf = c.blockFormat();
            bf.setIndent(0);
            c.setBlockFormat(bf);
            return;
        }
        QTextListFormat lf;
        lf.setStyle(style);
        c.createList(lf);
    };
    action(tbFormatting_, "acNumbering", QStringLiteral("Numbering"), [makeList] { makeList(QTextListFormat::ListDecimal); });
    action(tbFormatting_, "acBullets", QStringLiteral("Bullets"), [makeList] { makeList(QTextListFormat::ListDisc); });
    action(tbFormatting_, "acInsertImage", QStringLiteral("Insert Image"), [this] { insertImage(); });

    // The plain arrangement, the file bar above the formatting bar. LoadToolbarPositions then
    // moves the bars to the places stored for the company.
    dock_->addToolBar(Qt::TopToolBarArea, tbFileActions_);
    dock_->addToolBarBreak(Qt::TopToolBarArea);
    dock_->addToolBar(Qt::TopToolBarArea, tbFormatting_);
}

// Puts both bars where the company's settings say. Without stored values they stand at the top,
// visible, with the formatting bar on a line of its own. It can be called again at any time, which
// a change of company makes use of.
void TLetterWritingForm::LoadToolbarPositions()
{
    for (QToolBar* bar : {tbFileActions_, tbFormatting_}) {
        const QString section = bar->objectName();
        const int area = ReadCompanyIniInteger(section, QStringLiteral("Area"), int(Qt::TopToolBarArea));
        const bool lineBreak = ReadCompanyIniInteger(section, QStringLiteral("Break"), bar == tbFormatting_) != 0;
        const bool visible = ReadCompanyIniInteger(section, QStringLiteral("Visible"), 1) != 0;
        Qt::ToolBarArea where = Qt::TopToolBarArea;
        // The stored number is accepted only if it is one of Qt's four areas (1, 2, 4 or 8). A 3,
        // for instance, matches none and leaves the bar at the top.
        for (Qt::ToolBarArea a : {Qt::LeftToolBarArea, Qt::RightToolBarArea, Qt::TopToolBarArea, Qt::BottomToolBarArea})
            if (area == int(a))
                where = a;
        // The old break and bar go first, and the new break has to be added before the bar it
        // precedes. Removing a tool bar also hides it, so its visibility is set last.
        dock_->removeToolBarBreak(bar);
        dock_->removeToolBar(bar);
        if (lineBreak)
            dock_->addToolBarBreak(where);
        dock_->addToolBar(where, bar);
        bar->setVisible(visible);
    }
}

void TLetterWritingForm::SaveToolbarPositions() const
{
    for (QToolBar* bar : {tbFileActions_, tbFormatting_}) {
        const QString section = bar->objectName();
        WriteCompanyIniInteger(section, QStringLiteral("Area"), int(dock_->toolBarArea(bar)));
        WriteCompanyIniInteger(section, QStringLiteral("Break"), dock_->toolBarBreak(bar) ? 1 : 0);
        // Asks whether the bar would show if the dock did. isVisible would answer false for both
        // bars while the form itself is hidden, and they would be stored as switched off.
        WriteCompanyIniInteger(section, QStringLiteral("Visible"), bar->isVisibleTo(dock_) ? 1 : 0);
    }
}

void TLetterWritingForm::applyDefaults()
{
    if (!hasService<TApplicationSettings>())
        return;
    TApplicationSettings& s = GetApplicationSettings();
    if (s.Default_Font_Name.isEmpty())
        s.Default_Font_Name = QStringLiteral("Times New Roman");
    if (s.Default_Font_Size <= 0)
        s.Default_Font_Size = 12;
    if (s.Default_Page_Width <= 0)
        s.Default_Page_Width = 11906;
    if (s.Default_Page_Height <= 0)
        s.Default_Page_Height = 16838;
}

// The counterpart of applyDefaults: the paper size and default font of the letter now in the
// editor become those of the next new letter. Margins aren't kept.
void TLetterWritingForm::keepDefaults()
{
    if (!hasService<TApplicationSettings>())
        return;
    TApplicationSettings& s = GetApplicationSettings();
    s.Default_Page_Width = doc_.page.paperWidth;
    s.Default_Page_Height = doc_.page.paperHeight;
    const QFont font = doc_.body()->defaultFont();
    s.Default_Font_Name = font.family();
    // A font sized in pixels has no point size and reports -1; 12 is stored instead.
    s.Default_Font_Size = font.pointSizeF() > 0 ? float(font.pointSizeF()) : 12.0f;
}

// Makes doc the edited letter and ties everything that depends on its body to it again. Callers
// set fileName_ and the document name themselves, and decide about currentCustomer_.
void TLetterWritingForm::setDocument(RichDocument doc)
{
    // The highlighter works on the old body, so it goes while that body still exists.
    delete highlighter_;
    highlighter_ = nullptr;
    // Keeps the former letter alive to the end of this method. Moving straight over doc_ would
    // destroy the body while the editor still shows it.
    RichDocument old = std::move(doc_);
    doc_ = std::move(doc);
    QTextDocument* body = doc_.body();
    body->setUndoRedoEnabled(true);
    rtfEditor_->setDocument(body);
    // A child of the body, so it goes with that document and each letter gets a handler of its
    // own.
    fields_ = new LetterFieldObject(body);
    // Reads currentCustomer_ at each call, which is why SetCurrentCustomer only needs a new layout
    // and no new handler.
    fields_->valueOf = [this](const QString& name) -> std::optional<QString> {
        if (!currentCustomer_)
            return std::nullopt;
        const int id = LetterFieldId(name);
        if (id < 0)
            return std::nullopt; // stays a chip; the warning names it
        return LetterFieldValue(letterSystem().Company(), &currentCustomer_->Rec, id);
    };
    body->documentLayout()->registerHandler(kMergeFieldObjectType, fields_);
    // Lines break about where the page breaks them.
    rtfEditor_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // textWidth is in twips and the editor wraps in pixels. acPageLayoutExecute repeats this step
    // when the page changes.
    rtfEditor_->setLineWrapColumnOrWidth(qRound(TwipsToPixels(doc_.page.textWidth())));
    highlighter_ = new SpellHighlighter(*speller_, body);
    const QAction* asYouGo = Action(QStringLiteral("acSpellAsYouGo"));
    // The new highlighter takes over the state of the Spell-As-You-Go button, so a user who
    // switched it off doesn't get it back with the next letter.
    highlighter_->setActive(!asYouGo || asYouGo->isChecked());
    // A letter just placed in the editor counts as saved, whatever filling the document did to the
    // flag.
    body->setModified(false);
    connect(body, &QTextDocument::contentsChanged, this, [this] { refreshWarning(); });
    refreshWarning();
    updateFormatActions();
}

// The pointer is only borrowed. HandleMessage clears it when the company closes or changes,
// because the customer records belong to that company.
void TLetterWritingForm::SetCurrentCustomer(TCustomer* customer)
{
    currentCustomer_ = customer;
    QTextDocument* body = doc_.body();
    // Every field takes its new size and text.
    body->markContentsDirty(0, body->characterCount());
    rtfEditor_->viewport()->update();
    refreshWarning();
}

// Runs after every change of the text, so the warning appears and goes as fields are pasted or
// deleted. Only the body is searched, not the headers and footers.
void TLetterWritingForm::refreshWarning()
{
    const QStringList unknown = UnknownLetterFields(doc_.body());
    if (unknown.isEmpty()) {
        lWarning_->hide();
        return;
    }
    lWarning_->setText(QStringLiteral("This letter holds merge fields that are not letter fields: %1. "
                                      "They print as nothing.")
                           .arg(unknown.join(QStringLiteral(", "))));
    lWarning_->show();
}

QString TLetterWritingForm::CaptionText() const
{
    return QStringLiteral("Write Letters - <%1>")
        .arg(documentName_.isEmpty() ? QStringLiteral("Untitled") : documentName_);
}

void TLetterWritingForm::SetDocumentName(const QString& name)
{
    documentName_ = name;
    setWindowTitle(CaptionText());
    // The main window is told only when this form sits inside it; a form that is its own window
    // has no one to tell.
    if (QWidget* main = window(); main && main != this)
        PostProgramMessage(main, WM_LETTER_TITLE_CHANGED);
}

void TLetterWritingForm::refreshTitle()
{
    QString company;
    if (hasService<TTollisSystem>())
        company = letterSystem().Company().Company_Name.text();
    // A single "&" in a title marks a shortcut letter and isn't shown, so "Smith & Sons" is passed
    // as "Smith && Sons".
    company.replace(QLatin1String("&"), QLatin1String("&&"));
    // Both texts go into one arg call, so a "%2" in a company's name isn't taken for a
    // placeholder.
    SetTitle(QStringLiteral("%1 - %2").arg(company, QStringLiteral("Write Letters")));
    setWindowTitle(CaptionText());
}

// Fills the field list for the company's country. Each entry carries its field number as data, and
// the caption carries -1.
void TLetterWritingForm::refreshFields()
{
    const quint8 country = hasService<TTollisSystem>() ? letterSystem().Company().Country : 2;
    cbFields_->clear();
    cbFields_->addItem(QStringLiteral("Fields:"), -1);
    for (int id : VisibleLetterFields(country))
        cbFields_->addItem(QLatin1String(LetterMergeFields[id]), id);
    cbFields_->setCurrentIndex(0);
    // The dictionary goes by country, so a new speller is made only when the country really
    // changed. In the constructor the two are equal and nothing is rebuilt.
    if (country != country_) {
        country_ = country;
        refreshSpeller();
    }
}

void TLetterWritingForm::refreshSpeller()
{
    // The highlighter was built on *speller_, which the next assignment destroys, so it has to go
    // first.
    delete highlighter_;
    highlighter_ = nullptr;
    speller_ = std::make_unique<SpellChecker>(country_, GetDirManager().ExeFolder());
    highlighter_ = new SpellHighlighter(*speller_, doc_.body());
    const QAction* asYouGo = Action(QStringLiteral("acSpellAsYouGo"));
    highlighter_->setActive(!asYouGo || asYouGo->isChecked());
}

// Starts an empty letter with the stored paper size and font, falling back to the document's own
// page and 12 point Times New Roman. It doesn't touch the current customer; acNewExecute clears
// that before calling.
void TLetterWritingForm::NewLetter()
{
    RichDocument doc;
    QString family = QStringLiteral("Times New Roman");
    double size = 12;
    if (hasService<TApplicationSettings>()) {
        const TApplicationSettings& s = GetApplicationSettings();
        doc.page.paperWidth = s.Default_Page_Width > 0 ? s.Default_Page_Width : doc.page.paperWidth;
        doc.page.paperHeight = s.Default_Page_Height > 0 ? s.Default_Page_Height : doc.page.paperHeight;
        if (!s.Default_Font_Name.isEmpty())
            family = s.Default_Font_Name;
        if (s.Default_Font_Size > 0)
            size = s.Default_Font_Size;
    }
    QFont font(family);
    font.setPointSizeF(size);
    doc.body()->setDefaultFont(font);
    setDocument(std::move(doc));
    // With no file name, the next Save goes on to Save As.
    fileName_.clear();
    SetDocumentName(QStringLiteral("Untitled"));
}

// Opens a template for the customers selected in the program. "Welcome" is looked for as
// "Welcome.rtf". It answers true only when the template is in the editor, and writeLetter starts
// the merge on that answer alone. A file that exists but can't be read leaves a new, empty letter.
bool TLetterWritingForm::OpenLetterTemplate(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    const QString file = QFileInfo(fileName).suffix().isEmpty() ? fileName + QStringLiteral(".rtf") : fileName;
    if (!QFile::exists(file))
        return false;
    RichDocument doc;
    RtfReadNotes notes;
    if (!ReadRtfFile(file, doc, nullptr, &notes)) {
        ShowInformation(QStringLiteral("Write Letter"),
                        QStringLiteral("The file could not be opened. It may be in use by another application. "
                                       "Please close all other Word Processing applications, then try to open the "
                                       "file again."));
        NewLetter();
        return false;
    }
    // Cleared before the new document goes in, so no field of it is measured with the previous
    // customer's values.
    currentCustomer_ = nullptr;
    setDocument(std::move(doc));
    const TCustomerView& selected = GetCommonData().SelectedCustomers();
    // With exactly one customer selected the fields show that customer's values at once. With
    // several there is no single value to show, and they stay chips.
    SetCurrentCustomer(selected.Count() == 1 ? selected.Customer_At(0) : nullptr);
    fileName_ = file;
    SetDocumentName(QFileInfo(file).completeBaseName());
    if (!notes.message().isEmpty())
        ShowInformation(QStringLiteral("Write Letter"), notes.message());
    return true;
}

// Reads into a local document and replaces the editor's letter only at the end, so a failed or
// refused file leaves the present letter as it was. The current customer is dropped, so the fields
// appear as chips.
bool TLetterWritingForm::OpenLetterFile(const QString& fileName)
{
    RichDocument doc;
    RtfReadNotes notes;
    switch (letterFormatOf(fileName)) {
    case LetterFormat::Rtf: {
        QString error;
        if (!ReadRtfFile(fileName, doc, &error, &notes)) {
            ShowError(QStringLiteral("Open a Letter"),
                      QStringLiteral("Error loading %1").arg(fileName) + QStringLiteral("\r\r") + error);
            return false;
        }
        break;
    }
    case LetterFormat::Html:
    case LetterFormat::Text: {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            ShowError(QStringLiteral("Open a Letter"), QStringLiteral("Error loading %1").arg(fileName) +
                                                            QStringLiteral("\r\r") + file.errorString());
            return false;
        }
        // HTML and text are read as UTF-8, the encoding SaveLetterFile writes.
        const QByteArray bytes = file.readAll();
        if (letterFormatOf(fileName) == LetterFormat::Html)
            doc.body()->setHtml(QString::fromUtf8(bytes));
        else
            doc.body()->setPlainText(QString::fromUtf8(bytes));
        break;
    }
    case LetterFormat::Other:
        ShowWarning(QStringLiteral("Open a Letter"), refusedLetterFormatText(fileName));
        return false;
    }
    currentCustomer_ = nullptr;
    setDocument(std::move(doc));
    fileName_ = fileName;
    SetDocumentName(QFileInfo(fileName).completeBaseName());
    if (!notes.message().isEmpty())
        ShowInformation(QStringLiteral("Open a Letter"), notes.message());
    return true;
}

// Writes in the format the file's ending asks for and answers whether it worked. It doesn't make
// the file the letter's own; acSaveAsExecute does that once this has answered true.
bool TLetterWritingForm::SaveLetterFile(const QString& fileName)
{
    QString error;
    bool ok = false;
    switch (letterFormatOf(fileName)) {
    case LetterFormat::Rtf:
        ok = WriteRtfFile(fileName, doc_, &error);
        break;
    case LetterFormat::Html:
    case LetterFormat::Text: {
        // These formats have no merge fields: the fields are kept as their
        // names.
        RichDocument copy = doc_.clone();
        letterFieldsAsNames(copy);
        const QByteArray bytes = letterFormatOf(fileName) == LetterFormat::Html ? copy.body()->toHtml().toUtf8()
                                                                           : copy.body()->toPlainText().toUtf8();
        const WholeFileResult written = writeFileWhole(fileName, bytes);
        ok = written.ok();
        error = written.reason;
        break;
    }
    case LetterFormat::Other:
        ShowWarning(QStringLiteral("Save Letter"), refusedLetterFormatText(fileName));
        return false;
    }
    if (!ok) {
        ShowError(QStringLiteral("Save Letter"),
                  QStringLiteral("Error saving %1").arg(fileName) + QStringLiteral("\r\r") + error);
        return false;
    }
    // Reached only after a successful write. On a failure the letter still counts as unsaved, so
    // the user is asked again before it is replaced.
    doc_.body()->setModified(false);
    return true;
}

// Writes what a print would show, with the customer's values or else the field names, but records
// nothing: no number, no ledger entry.
bool TLetterWritingForm::WriteLetterPDF(const QString& fileName)
{
    const RichDocument doc = printableDocument(nullptr);
    QString error;
    if (!PageRenderer(doc).writePdf(fileName, &error, QStringLiteral("Letter"))) {
        ShowError(QStringLiteral("Write Letter"),
                  QStringLiteral("Error saving %1").arg(fileName) + QStringLiteral("\r\r") + error);
        return false;
    }
    return true;
}

// Answers true when the caller must stop: the user cancelled, or wanted to save and the save
// didn't happen. False means the letter may be replaced, because it was unchanged, has been saved
// or was given up with No.
bool TLetterWritingForm::AskSaveLetter()
{
    if (!HasUnsavedData())
        return false;
    const int answer = AskYesNoCancel(
        QStringLiteral("Write Letter"),
        QStringLiteral("%1\r\r%2").arg(QStringLiteral("There is an existing letter that you have not saved."),
                                       QStringLiteral("Would you like to save it?")),
        mrYes);
    if (answer == mrCancel) {
        PostProgramMessage(window(), WM_SHOW_CUSTOMERS);
        return true;
    }
    if (answer == mrYes && !acSaveExecute()) {
        // A letter the user wanted kept and that could not be saved stays.
        return true;
    }
    return false;
}

void TLetterWritingForm::acNewExecute()
{
    if (HasUnsavedData()) {
        const int answer = AskYesNoCancel(QStringLiteral("Write Letter"),
                                          QStringLiteral("Save changes to %1?").arg(documentName_), mrYes);
        // acSaveExecute is called only after a Yes. It answers false for a cancelled Save As as
        // well as for a failed write, and in both cases the letter stays in the editor.
        if (answer == mrCancel || (answer == mrYes && !acSaveExecute()))
            return;
    }
    currentCustomer_ = nullptr;
    NewLetter();
}

void TLetterWritingForm::acOpenExecute()
{
    if (HasUnsavedData()) {
        const int answer = AskYesNoCancel(QStringLiteral("Write Letter"),
                                          QStringLiteral("Save changes to %1?").arg(documentName_), mrYes);
        if (answer == mrCancel || (answer == mrYes && !acSaveExecute()))
            return;
    }
    // Starts in the folder of the present file, or in the letters folder for a letter that has
    // none yet.
    const QString start = fileName_.isEmpty() ? GetDirManager().GetLettersFolder() : QFileInfo(fileName_).path();
    QFileDialog dialog(this, QStringLiteral("Open a Letter"), start,
                       QStringLiteral("RTF files (*.rtf);;HTML files (*.htm *.html);;Text files (*.txt);;"
                                      "All files (*)"));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenLetterFile(dialog.selectedFiles().first());
}

bool TLetterWritingForm::acSaveExecute()
{
    if (fileName_.isEmpty())
        return acSaveAsExecute();
    return SaveLetterFile(fileName_);
}

bool TLetterWritingForm::acSaveAsExecute()
{
    const QString start = fileName_.isEmpty() ? GetDirManager().GetLettersFolder() : fileName_;
    QFileDialog dialog(this, QStringLiteral("Save Letter As"), start,
                       QStringLiteral("RTF files (*.rtf);;HTML files (*.htm *.html);;Text files (*.txt)"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending becomes an RTF file. Without this, SaveLetterFile would find
    // no known format in it and refuse.
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString file = dialog.selectedFiles().first();
    if (!SaveLetterFile(file))
        return false;
    // The editor now works on that file.
    fileName_ = file;
    SetDocumentName(QFileInfo(file).completeBaseName());
    return true;
}

// Gives the letter as it goes on paper, always as a new document, so doc_ keeps its fields. With a
// customer the fields become values, and unknown names are added to the list; without one each
// field becomes its own name and the list is left alone.
RichDocument TLetterWritingForm::printableDocument(QStringList* unknown) const
{
    if (currentCustomer_)
        return MergeLetter(doc_, letterSystem().Company(), currentCustomer_->Rec, unknown);
    RichDocument copy = doc_.clone();
    letterFieldsAsNames(copy);
    return copy;
}

bool TLetterWritingForm::printDocument(const RichDocument& doc, const QString& printerName, const QString& title)
{
    const PageRenderer renderer(doc);
    PrintJob job;
    job.printerName = printerName;
    job.title = title;
    // Every page: a letter of two pages prints whole, so does a merge.
    job.pageCount = renderer.pageCount();
    // The renderer measures in points, 72 to the inch: a page of 612 by 792 points is 8.5 by 11
    // inches.
    job.pageSizeInches = renderer.pageSizePoints() / 72.0;
    // The job refers to the local renderer, so it can be used only until this method returns.
    job.paintPage = [&renderer](QPainter& painter, int page, const QRectF& sheet) {
        renderer.paintPage(painter, page, sheet);
    };
    if (!AskPdfPrinterFile(job, title))
        return false; // cancelled: nothing went out
    if (service<Printers>().print(job))
        return true;
    ShowError(QStringLiteral("Print"), QStringLiteral("The letter could not be printed on %1.").arg(printerName));
    return false;
}

// Shows the letters and answers whether they were printed. MergeLetterRun records on that answer,
// so closing the preview without printing leaves no trace.
bool TLetterWritingForm::previewDocument(const RichDocument& doc)
{
    const PageRenderer renderer(doc);
    TLetterPreviewForm preview(renderer, this);
    bool printed = false;
    // The lambda writes to local variables of this method. That works because ExecDialog doesn't
    // return until the preview is closed, and the connection ends with the preview.
    connect(preview.printButton(), &QPushButton::clicked, &preview, [&] {
        Guarded([&] {
            if (NoPrintersInstalled())
                return;
            QString printer = printerName_.isEmpty() ? service<Printers>().defaultPrinterName() : printerName_;
            if (!SelectReportPrinter(printer))
                return;
            printerName_ = printer;
            if (printDocument(doc, printer, QStringLiteral("Merge Print Document"))) {
                printed = true;
                preview.done(mrOk);
            }
        });
    });
    ExecDialog(preview);
    return printed;
}

// Prints the letter in the editor. If it holds offered merge fields, the user may turn to a merge
// print instead. The steps run in the order choose a printer, print, record, and each one that is
// cancelled or fails ends the method before the next.
void TLetterWritingForm::acPrintExecute()
{
    if (HasLetterMergeFields(doc_.body(), letterSystem().Company().Country)) {
        MessageRequest request;
        request.caption = QStringLiteral("Print Document");
        request.text = QStringLiteral("This document contains merge fields. Do you want to merge print instead?");
        request.icon = DialogIcon::Image;
        request.imageIndex = kMergeFieldsQuestionImage;
        request.buttons = {{QStringLiteral("Merge Print"), mrYes}, {QStringLiteral("Print"), mrNo},
                           {QStringLiteral("Cancel"), mrCancel}};
        request.defaultResult = mrYes;
        request.escapeResult = mrCancel;
        const int answer = RunMessageDialog(request);
        if (answer == mrYes) {
            // Posted, not called, so this method has ended before the merge dialog opens.
            PostProgramMessage(this, WM_MERGE_PRINT);
            return;
        }
        if (answer != mrNo)
            return;
    }
    if (NoPrintersInstalled())
        return;
    QString printer = printerName_.isEmpty() ? service<Printers>().defaultPrinterName() : printerName_;
    if (!SelectReportPrinter(printer))
        return; // cancelled: nothing went out, nothing is recorded
    printerName_ = printer;
    QStringList unknown;
    const RichDocument doc = printableDocument(&unknown);
    if (!printDocument(doc, printer, documentName_))
        return;
    // The record belongs to a customer's ledger and folder; a letter printed without a customer
    // has neither.
    if (!currentCustomer_)
        return;
    // The very document that was printed is archived, so the files match the paper.
    RecordLetter(letterSystem(), *currentCustomer_, doc);
}

void TLetterWritingForm::acPrinterSetupExecute()
{
    // Shows the printer chosen earlier, or the system's default. A cancelled choice keeps the
    // earlier one, which printing, merging and the preview all share.
    QString printer = printerName_.isEmpty() ? service<Printers>().defaultPrinterName() : printerName_;
    if (SelectReportPrinter(printer))
        printerName_ = printer;
}

// Asks which customers get the letter and where it goes, then merges. The dialog starts with the
// selected customers ticked and the choices of the last merge, or with those writeLetter has just
// stored.
void TLetterWritingForm::acMergePrintExecute()
{
    TTollisSystem& system = letterSystem();
    TdmCommon& common = GetCommonData();
    TCustomerView& selected = common.SelectedCustomers();
    QList<const TCustomer*> ticked;
    for (int i = 0; i < selected.Count(); ++i)
        ticked << selected.Customer_At(i);
    TApplicationSettings& settings = GetApplicationSettings();
    TDoMailMergeForm dialog(system.Customers(), system.Company().Cash_Sales_Customer_LRN, ticked, this);
    dialog.SetEnvelopes(settings.Merge_Envelopes);
    dialog.SetLabels(settings.Merge_Labels);
    dialog.SetDestination(settings.Merge_Destination);
    if (dialog.Execute() != mrOk)
        return;
    // The view is built in the dialog's grid order, so the sorting chosen there sets the order of
    // the letters and of their numbers. Cancelling the dialog has already returned, leaving
    // selection and settings alone.
    TCustomerView chosen;
    for (TCustomer* c : dialog.TickedCustomers())
        chosen.Add(c);
    common.SetSelectedCustomers(&chosen);
    settings.Merge_Envelopes = dialog.Envelopes();
    settings.Merge_Labels = dialog.Labels();
    settings.Merge_Destination = dialog.Destination();

    // The merge works on a copy on disk, so the letter's own file and name
    // stay as they are.
    const QString mergeFile = GetDirManager().GetTempFolder() + QStringLiteral("MERGE.RTF");
    QString error;
    if (!WriteRtfFile(mergeFile, doc_, &error)) {
        ShowError(QStringLiteral("Merge Print"),
                  QStringLiteral("Error saving %1").arg(mergeFile) + QStringLiteral("\r\r") + error);
        return;
    }
    MergeLetters(mergeFile, common.SelectedCustomers(), settings.Merge_Destination == TApplicationSettings::mdPrinter,
                 settings.Merge_Envelopes, settings.Merge_Labels);
}

// Reads the letter from the file and lets MergeLetterRun do the merging and recording; this method
// supplies only the output step and what follows it. The editor's own letter isn't used, so the
// fields must still be in the file.
void TLetterWritingForm::MergeLetters(const QString& fileName, const TCustomerView& customers, bool toPrinter,
                                      bool envelopes, bool labels)
{
    RichDocument letter;
    QString error;
    if (!ReadRtfFile(fileName, letter, &error)) {
        ShowError(QStringLiteral("Merge Print"),
                  QStringLiteral("Error loading %1").arg(fileName) + QStringLiteral("\r\r") + error);
        return;
    }
    TTollisSystem& system = letterSystem();
    const auto output = [&](const RichDocument& combined) {
        // The preview's answer takes the place of the print's: true only if its Print button
        // succeeded.
        if (!toPrinter)
            return previewDocument(combined);
        if (NoPrintersInstalled())
            return false;
        // Going straight to the printer asks no question. The printer is the one chosen earlier,
        // else the default, else the first in the list; value(0) gives an empty name for an empty
        // list.
        QString printer = printerName_.isEmpty() ? service<Printers>().defaultPrinterName() : printerName_;
        if (printer.isEmpty())
            printer = service<Printers>().printerNames().value(0);
        return printDocument(combined, printer, QStringLiteral("Merge Print Document"));
    };
    const LetterMergeResult result = MergeLetterRun(system, letter, customers, envelopes, labels, output);
    if (!result.output)
        return; // nothing went out: no numbers, files, entries, envelopes or labels
    if (const QString notRecorded = LetterMergeNotRecordedText(result); !notRecorded.isEmpty())
        ShowErrorMessage(notRecorded);
    // The customers were already marked for envelopes and labels by MergeLetterRun. The prompts
    // come after that and are left out where there is no printer.
    if ((envelopes || labels) && hasService<LabelEnvelopeLaunchers>() && !NoPrintersInstalled()) {
        if (envelopes)
            GetLabelEnvelopeLaunchers().PromptPrintEnvelopes(customers);
        if (labels)
            GetLabelEnvelopeLaunchers().PromptPrintAddressLabels(customers);
    }
    // RecordLetter changes the counter and the ledger only in memory, so this is the step that
    // keeps the whole run.
    saveCompany();
}

// Saves directly when the company service is there, else asks the main window by message, in which
// case the save happens after this method has returned.
void TLetterWritingForm::saveCompany()
{
    if (hasService<CompanyAccess>())
        GetCompanyAccess().SaveCurrentCompany();
    else
        PostProgramMessage(window(), WM_SAVE_DATA);
}

void TLetterWritingForm::acPageLayoutExecute()
{
    TLetterPageLayoutForm dialog(doc_.page, this);
    // An OK without a change counts as a cancel, so the letter isn't marked as unsaved for
    // nothing.
    if (dialog.Execute() != mrOk || dialog.Page() == doc_.page)
        return;
    doc_.page = dialog.Page();
    rtfEditor_->setLineWrapColumnOrWidth(qRound(TwipsToPixels(doc_.page.textWidth())));
    // The page is kept beside the text document, so Qt doesn't notice this change and the flag is
    // set by hand.
    doc_.body()->setModified(true);
}

void TLetterWritingForm::acSpellcheckExecute()
{
    RunSpellCheck(*speller_, rtfEditor_, this);
    // The marks in the text are worked out again with the speller as the check left it.
    if (highlighter_)
        highlighter_->rehighlight();
    rtfEditor_->setFocus();
}

void TLetterWritingForm::InsertField(const QString& name)
{
    QTextCursor c = rtfEditor_->textCursor();
    InsertMergeField(c, name, name);
    // textCursor gives a copy, so the cursor behind the new field has to be handed back for typing
    // to go on there.
    rtfEditor_->setTextCursor(c);
    doc_.body()->setModified(true);
}

// Applies only the properties set in format: a change to bold leaves font and size alone. Without
// a selection the word under the cursor is changed.
void TLetterWritingForm::mergeCharFormat(const QTextCharFormat& format)
{
    QTextCursor c = rtfEditor_->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(format);
    // Also sets the format for what is typed next, which covers a cursor that stands on no word.
    rtfEditor_->mergeCurrentCharFormat(format);
    rtfEditor_->setFocus();
}

// Shows the format at the cursor on the tool bar. setChecked sends toggled but not triggered, so
// the format slots don't run and the text isn't changed from here.
void TLetterWritingForm::updateFormatActions()
{
    const QTextCharFormat f = rtfEditor_->currentCharFormat();
    // A semi-bold weight shows as bold too, so pressing the button there makes the text normal.
    Action(QStringLiteral("acBold"))->setChecked(f.fontWeight() >= QFont::DemiBold);
    Action(QStringLiteral("acItalic"))->setChecked(f.fontItalic());
    Action(QStringLiteral("acUnderline"))->setChecked(f.fontUnderline());
    const QFont font = f.font().resolve(doc_.body()->defaultFont());
    cbFonts_->setCurrentFont(font);
    // Skipped for a font sized in pixels, which has no point size; the box then keeps its last
    // text.
    if (font.pointSizeF() > 0)
        cbSize_->setCurrentText(QString::number(font.pointSizeF()));
}

// Searches from the cursor onwards, so repeated use goes from one place to the next. An empty
// search text only moves the focus to the search box.
void TLetterWritingForm::findNext()
{
    const QString text = eFind_->text();
    if (text.isEmpty()) {
        eFind_->setFocus();
        return;
    }
    if (!rtfEditor_->find(text)) {
        // From the top once more before saying it is not there.
        QTextCursor c = rtfEditor_->textCursor();
        c.movePosition(QTextCursor::Start);
        rtfEditor_->setTextCursor(c);
        if (!rtfEditor_->find(text))
            ShowInformation(QStringLiteral("Find"), QStringLiteral("\"%1\" was not found.").arg(text));
    }
}

void TLetterWritingForm::insertImage()
{
    QFileDialog dialog(this, QStringLiteral("Insert Image"), GetDirManager().GetLettersFolder(),
                       QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    dialog.setObjectName(QStringLiteral("InsertImageDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString name = dialog.selectedFiles().first();
    QFile file(name);
    QByteArray bytes;
    QImage image;
    // The order of the tests counts: the file is read only once it is open, and the same
    // expression keeps the bytes, since the document is given the file's own bytes together with
    // the decoded picture.
    if (!file.open(QIODevice::ReadOnly) || !image.loadFromData(bytes = file.readAll())) {
        ShowError(QStringLiteral("Insert Image"), QStringLiteral("The picture %1 could not be read.").arg(name));
        return;
    }
    rtfEditor_->textCursor().insertImage(AddPictureFromFile(doc_.body(), bytes, image));
}

// Handles a request to write to the selected customers: settle the letter now in the editor,
// choose a template, store the choices, open it, and merge at once if asked. With no customer
// selected it does nothing, and a cancel in the template dialog goes back to the customers.
void TLetterWritingForm::writeLetter()
{
    TCustomerView& selected = GetCommonData().SelectedCustomers();
    if (selected.Count() == 0 || AskSaveLetter())
        return;
    TSelectLetterForm dialog(GetDirManager().GetLettersFolder(), this);
    dialog.setWindowTitle(selected.Count() == 1
                              ? QStringLiteral("Write a letter to %1").arg(selected.Customer_At(0)->Rec.Name.text())
                              : QStringLiteral("Write a letter to the selected customers (%1)").arg(selected.Count()));
    if (dialog.Execute() != mrOk) {
        PostProgramMessage(window(), WM_SHOW_CUSTOMERS);
        return;
    }
    TApplicationSettings& settings = GetApplicationSettings();
    const bool immediately = dialog.cbPrintImmediately()->isChecked();
    // Stored before the merge is posted, because acMergePrintExecute fills its dialog from these
    // settings.
    settings.Merge_Destination = immediately ? TApplicationSettings::mdPrinter : TApplicationSettings::mdPreview;
    settings.Merge_Envelopes = dialog.cbPrintEnvelopes()->isChecked();
    settings.Merge_Labels = dialog.cbPrintLabels()->isChecked();
    // The template is opened in either case; the merge follows only if it opened and printing at
    // once was ticked.
    if (OpenLetterTemplate(dialog.FileName()) && immediately)
        PostProgramMessage(this, WM_MERGE_PRINT);
}

bool TLetterWritingForm::HandleMessage(ProgramMessage& m)
{
    switch (m.number()) {
    case WM_SHOW_CHILD:
        // The base class handles the message first, and the dialogs of writeLetter come after it.
        // A plain request to show the form ends there.
        TRzChildForm::HandleMessage(m);
        if (m.wParam() == kWriteLetterRequest)
            writeLetter();
        return true;
    case WM_MERGE_PRINT:
        acMergePrintExecute();
        return true;
    case WM_COMPANY_CHANGED:
    case WM_COMPANY_DETAILS_CHANGED:
        refreshFields();
        refreshTitle();
        // New details of the same company refresh only the field list and the titles; customer and
        // tool bars stay. Another company brings its own tool bar positions.
        if (m.number() == int(WM_COMPANY_CHANGED)) {
            // The customers of the last company are gone.
            currentCustomer_ = nullptr;
            SetCurrentCustomer(nullptr);
            LoadToolbarPositions();
        }
        return true;
    case WM_COMPANY_CLOSING:
        // Saved now, because the positions belong to the company that is closing. The customer is
        // let go before the base class handles the message.
        SaveToolbarPositions();
        currentCustomer_ = nullptr;
        return TRzChildForm::HandleMessage(m);
    default:
        return TRzChildForm::HandleMessage(m);
    }
}

void LetterScreenLauncher::WriteLetters(QWidget* parent, const TCustomerView& customers)
{
    // The selection has to be in place before the message is posted, since writeLetter takes its
    // customers from there. Without a parent the selection is still set, but no form is asked to
    // open.
    GetCommonData().SetSelectedCustomers(&customers);
    if (parent)
        PostProgramMessage(parent->window(), WM_SHOW_CHILD, kWriteLetterRequest);
}

void RegisterLetterScreens(ScreenRegistry& registry)
{
    // Registered under the same name the constructor gives the form as its object name.
    registry.Register<TLetterWritingForm>(QStringLiteral("LetterWritingForm"));
}

} // namespace qm
