/*
 * Lets the user edit one style template as rich text, with merge fields shown as chips, and load
 * or save it as an RTF file. The document belongs to doc_, while editor_ only displays it;
 * setDocument swaps the two together. SetType must come before LoadStyle, since the type decides
 * both the field menu and the folder a style name is looked up in. The document's modified flag
 * drives the save question, and saved_ records for the caller of EditStyle whether a changed or
 * new style was written.
 */
#include "output/templates/template_editor.h"

#include "frame/file_dialogs.h"
#include "frame/shared_dialogs.h"
#include "output/richtext/merge_field_object.h"
#include "output/richtext/page_renderer.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"
#include "output/templates/save_style_as_form.h"
#include "output/templates/style_templates.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <QVBoxLayout>

namespace qm {

namespace {

// What the editor copies: besides the usual formats, the selection itself,
// so that merge fields and their formats survive a copy and paste within
// the program (the HTML that Qt would go through has no word for them).
class FragmentMimeData : public QMimeData
{
public:
    // Found again by dynamic_cast, which works only while the clipboard still holds this very
    // object. Other programs get the usual formats copied in beside it.
    QTextDocumentFragment fragment;
};

class StyleTextEdit : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

protected:
    // Qt draws no tab leaders: they go over the text as on paper.
    void paintEvent(QPaintEvent* event) override
    {
        QTextEdit::paintEvent(event);
        PaintEditorTabLeaders(*this, event->rect());
    }
    QMimeData* createMimeDataFromSelection() const override
    {
        // The standard data is only read here and freed on return; the new object passes to the
        // caller, as Qt expects of this method.
        std::unique_ptr<QMimeData> standard(QTextEdit::createMimeDataFromSelection());
        auto* data = new FragmentMimeData;
        for (const QString& format : standard->formats())
            data->setData(format, standard->data(format));
        data->fragment = textCursor().selection();
        return data;
    }
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return dynamic_cast<const FragmentMimeData*>(source) || QTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        // This path does not depend on acceptRichText, which is off for this editor: text from
        // outside arrives plain through the base class, while the editor's own selection keeps its
        // formats.
        if (const auto* own = dynamic_cast<const FragmentMimeData*>(source)) {
            QTextCursor c = textCursor();
            c.insertFragment(own->fragment);
            setTextCursor(c);
            ensureCursorVisible();
            return;
        }
        QTextEdit::insertFromMimeData(source);
    }
};

} // namespace

// Paint rectangles come in viewport coordinates, the leaders in document coordinates. Scrolled
// down by 300, a strip at y 20 is document y 320; the painter is shifted by -300, so what is drawn
// at 320 lands on 20 again.
void PaintEditorTabLeaders(QTextEdit& editor, const QRect& rect)
{
    QPainter painter(editor.viewport());
    const QPoint scroll(editor.horizontalScrollBar()->value(), editor.verticalScrollBar()->value());
    painter.translate(-scroll);
    PaintTabLeaders(painter, editor.document(), QRectF(rect.translated(scroll)));
}

// The order of the steps matters: buildMenus connects actions to editor_, so the editor must
// exist, and setDocument updates the field boxes that buildMenus creates. The empty document makes
// the editor usable before any style is loaded.
TEditTemplateFrm::TEditTemplateFrm(MergeFieldMenuSource menuSource, QWidget* parent)
    : QDialog(parent), menuSource_(std::move(menuSource))
{
    setObjectName(QStringLiteral("EditTemplateFrm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    editor_ = new StyleTextEdit(this);
    editor_->setObjectName(QStringLiteral("WPRichText1"));
    editor_->setAcceptRichText(false);
    buildMenus(layout);
    layout->addWidget(editor_, 1);
    setDocument(RichDocument());
    connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { showFieldAtCaret(); });
    resize(1000, 760);
}

// The editor is a child widget and is deleted by the base class, after the members of this class
// and so after doc_.
TEditTemplateFrm::~TEditTemplateFrm()
{
    // The editor must let go of the document before the document goes.
    editor_->setDocument(nullptr);
}

void TEditTemplateFrm::buildMenus(QLayout* layout)
{
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("Open"), this, [this] { Open(); });
    open->setShortcut(QKeySequence::Open);
    QAction* save = file->addAction(QStringLiteral("&Save"), this, [this] { Save(); });
    save->setShortcut(QKeySequence::Save);
    QAction* saveAs = file->addAction(QStringLiteral("Save &As..."), this, [this] { SaveAs(); });
    file->addSeparator();
    file->addAction(QStringLiteral("&Close"), this, [this] { close(); });

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    edit->addAction(QStringLiteral("&Undo"), QKeySequence::Undo, editor_, &QTextEdit::undo);
    edit->addAction(QStringLiteral("&Redo"), QKeySequence::Redo, editor_, &QTextEdit::redo);
    edit->addSeparator();
    edit->addAction(QStringLiteral("Cu&t"), QKeySequence::Cut, editor_, &QTextEdit::cut);
    edit->addAction(QStringLiteral("&Copy"), QKeySequence::Copy, editor_, &QTextEdit::copy);
    edit->addAction(QStringLiteral("&Paste"), QKeySequence::Paste, editor_, &QTextEdit::paste);
    edit->addAction(QStringLiteral("Select &All"), QKeySequence::SelectAll, editor_, &QTextEdit::selectAll);

    QMenu* insert = bar->addMenu(QStringLiteral("Insert"));
    // Left empty here; SetType fills it through rebuildFieldMenu once the document type is known.
    mMergeField_ = insert->addMenu(QStringLiteral("Merge Field"));
    mMergeField_->setObjectName(QStringLiteral("mMergeField"));
    insert->addAction(QStringLiteral("Picture..."), this, [this] {
        QFileDialog dialog(this, QStringLiteral("Insert Picture"), UserDocumentsFolder(),
                           QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString name = dialog.selectedFiles().first();
        QFile file(name);
        QByteArray bytes;
        QImage image;
        // The file's bytes are kept while the image is decoded from them, as the document is given
        // both. Nothing is read when the file does not open.
        if (!file.open(QIODevice::ReadOnly) || !image.loadFromData(bytes = file.readAll())) {
            ShowErrorMessage(QStringLiteral("The picture %1 could not be read.").arg(name));
            return;
        }
        editor_->textCursor().insertImage(AddPictureFromFile(doc_.body(), bytes, image));
    });
    insert->addAction(QStringLiteral("Page Break"), this, [this] {
        QTextCursor c = editor_->textCursor();
        // Starts from the format of the current paragraph, so the paragraph on the new page keeps
        // its alignment and indents and only gains the break before it.
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.insertBlock(f);
    });

    QMenu* format = bar->addMenu(QStringLiteral("Format"));
    format->addAction(QStringLiteral("&Bold"), QKeySequence::Bold, this, [this] {
        QTextCharFormat f;
        // Weights from DemiBold upwards count as bold, so text in a semi-bold face is turned to
        // normal rather than made heavier.
        f.setFontWeight(editor_->fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
        mergeCharFormat(f);
    });
    format->addAction(QStringLiteral("&Italic"), QKeySequence::Italic, this, [this] {
        QTextCharFormat f;
        f.setFontItalic(!editor_->fontItalic());
        mergeCharFormat(f);
    });
    format->addAction(QStringLiteral("&Underline"), QKeySequence::Underline, this, [this] {
        QTextCharFormat f;
        f.setFontUnderline(!editor_->fontUnderline());
        mergeCharFormat(f);
    });
    format->addAction(QStringLiteral("&Font..."), this, [this] {
        QFontDialog dialog(editor_->currentFont(), this);
        if (ExecDialog(dialog) != QDialog::Accepted)
            return;
        // Only these four properties are merged, so underline and colour of the text stay as they
        // are.
        QTextCharFormat f;
        f.setFontFamilies({dialog.selectedFont().family()});
        f.setFontPointSize(dialog.selectedFont().pointSizeF());
        f.setFontWeight(dialog.selectedFont().weight());
        f.setFontItalic(dialog.selectedFont().italic());
        mergeCharFormat(f);
    });
    format->addSeparator();
    const std::pair<const char*, Qt::Alignment> aligns[] = {{"Align &Left", Qt::AlignLeft},
                                                           {"&Centre", Qt::AlignHCenter},
                                                           {"Align &Right", Qt::AlignRight},
                                                           {"&Justify", Qt::AlignJustify}};
    for (const auto& [caption, align] : aligns) {
        // A plain copy, because a lambda could not capture a structured binding before C++20. It
        // is captured by value since the action outlives the loop.
        const Qt::Alignment a = align;
        format->addAction(QString::fromLatin1(caption), this, [this, a] { editor_->setAlignment(a); });
    }

    QMenu* table = bar->addMenu(QStringLiteral("Table"));
    table->addAction(QStringLiteral("Insert &Table"), this, [this] {
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setCellSpacing(0);
        tf.setCellPadding(TwipsToPixels(60));
        tf.setBorderCollapse(true);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 50),
                                      QTextLength(QTextLength::PercentageLength, 50)});
        QTextTable* t = editor_->textCursor().insertTable(2, 2, tf);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                QTextTableCell cell = t->cellAt(r, c);
                // format() returns a copy, so the changed format has to be set on the cell again.
                // The table's own border is 0; each cell draws just a bottom line.
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBottomBorder(TwipsToPixels(10));
                cf.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cf.setBottomBorderBrush(Qt::black);
                cell.setFormat(cf);
            }
    });
    // Runs an action with the table and cell at the caret, and does nothing when the caret is
    // outside a table. The menu lambdas capture it by value because this local is gone once
    // buildMenus returns.
    const auto onTable = [this](const std::function<void(QTextTable*, const QTextTableCell&)>& act) {
        QTextCursor c = editor_->textCursor();
        if (QTextTable* t = c.currentTable())
            act(t, t->cellAt(c));
    };
    table->addAction(QStringLiteral("Insert &Row"), this, [onTable] {
        // Inserts below the current row: from row 0 the new row gets index 1. Insert Column does
        // the same to the right.
        onTable([](QTextTable* t, const QTextTableCell& cell) { t->insertRows(cell.row() + 1, 1); });
    });
    table->addAction(QStringLiteral("Insert &Column"), this, [onTable] {
        onTable([](QTextTable* t, const QTextTableCell& cell) { t->insertColumns(cell.column() + 1, 1); });
    });
    table->addAction(QStringLiteral("&Delete Row"), this, [onTable] {
        onTable([](QTextTable* t, const QTextTableCell& cell) { t->removeRows(cell.row(), 1); });
    });
    table->addAction(QStringLiteral("Delete C&olumn"), this, [onTable] {
        onTable([](QTextTable* t, const QTextTableCell& cell) { t->removeColumns(cell.column(), 1); });
    });
    table->addAction(QStringLiteral("&Merge Cells"), this, [this] {
        QTextCursor c = editor_->textCursor();
        if (QTextTable* t = c.currentTable())
            t->mergeCells(c);
    });

    tbFile_ = new QToolBar(this);
    tbFile_->setObjectName(QStringLiteral("tbFile"));
    tbFile_->addAction(open);
    tbFile_->addAction(save);
    tbFile_->addAction(saveAs);
    tbFile_->addSeparator();
    tbFile_->addWidget(new QLabel(QStringLiteral(" Field: "), tbFile_));
    cbFields_ = new QLineEdit(tbFile_);
    cbFields_->setObjectName(QStringLiteral("cbFields"));
    cbFields_->setReadOnly(true);
    cbFields_->setMinimumWidth(220);
    tbFile_->addWidget(cbFields_);
    tbFile_->addWidget(new QLabel(QStringLiteral(" Text "), tbFile_));
    cbFieldText_ = new QLineEdit(tbFile_);
    cbFieldText_->setObjectName(QStringLiteral("cbFieldText"));
    cbFieldText_->setMinimumWidth(220);
    cbFieldText_->setEnabled(false);
    tbFile_->addWidget(cbFieldText_);
    // editingFinished comes on Enter and also when the box loses focus, so clicking back into the
    // text is enough to apply a change.
    connect(cbFieldText_, &QLineEdit::editingFinished, this, [this] { applyFieldText(); });
    layout->addWidget(tbFile_);
}

// Without a selection the word under the caret is formatted. It is selected in a copy of the
// cursor, so the user sees no selection appear. The second merge changes the editor's current
// format, so that text typed next follows.
void TEditTemplateFrm::mergeCharFormat(const QTextCharFormat& f)
{
    QTextCursor c = editor_->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(f);
    editor_->mergeCurrentCharFormat(f);
}

void TEditTemplateFrm::setDocument(RichDocument doc)
{
    // Keeps the outgoing document alive until this method returns, because editor_ still shows its
    // body until it is given the new one.
    RichDocument old = std::move(doc_);
    doc_ = std::move(doc);
    QTextDocument* body = doc_.body();
    body->setUndoRedoEnabled(true);
    editor_->setDocument(body);
    chips_ = InstallMergeFieldHandler(body, MergeFieldObject::Look::Chip);
    // Lines break about where the page breaks them.
    editor_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    editor_->setLineWrapColumnOrWidth(qRound(TwipsToPixels(doc_.page.textWidth())));
    // A document that was just put in counts as unchanged, so closing it without an edit asks
    // nothing.
    body->setModified(false);
    // The remembered position belonged to the old document and must not be used in the new one.
    fieldPosition_ = -1;
    showFieldAtCaret();
}

void TEditTemplateFrm::SetType(int type)
{
    type_ = type;
    rebuildFieldMenu();
}

void TEditTemplateFrm::rebuildFieldMenu()
{
    mMergeField_->clear();
    if (!menuSource_)
        return;
    for (const MergeFieldMenuGroup& group : menuSource_(type_)) {
        QMenu* sub = mMergeField_->addMenu(group.caption);
        for (const MergeFieldMenuItem& item : group.items) {
            QAction* a = sub->addAction(item.caption);
            a->setData(item.tag);
            // The menu shows the short caption, but the full name goes into the text: "Phone"
            // under Company inserts "Company Phone", which ParseMergeField finds in its table.
            const QString fieldName = MergeFieldName(item.tag);
            connect(a, &QAction::triggered, this, [this, fieldName] { insertField(fieldName); });
        }
    }
}

void TEditTemplateFrm::insertField(const QString& name)
{
    QTextCursor c = editor_->textCursor();
    InsertMergeField(c, name, name);
    editor_->setTextCursor(c);
    doc_.body()->setModified(true);
}

// A field takes one character position, and the caret can stand on either side of it: a field at
// 12 is found with the caret at 12 or at 13. A selection of one character is tried first, since
// with fields at 12 and 13, selecting the first from left to right leaves the caret at 13, where
// the second would be found.
void TEditTemplateFrm::showFieldAtCaret()
{
    const QTextCursor c = editor_->textCursor();
    std::optional<MergeFieldInfo> field;
    if (c.hasSelection() && c.selectionEnd() - c.selectionStart() == 1)
        field = MergeFieldAt(doc_.body(), c.selectionStart());
    if (!field)
        field = MergeFieldAt(doc_.body(), c.position());
    if (!field)
        field = MergeFieldAt(doc_.body(), c.position() - 1);
    fieldPosition_ = field ? field->position : -1;
    cbFields_->setText(field ? field->name : QString());
    cbFieldText_->setText(field ? field->text : QString());
    cbFieldText_->setEnabled(field.has_value());
}

// Looks the field up again, because the text may have changed since the caret was there. Equal
// text returns early, so merely leaving the box does not mark the document as modified.
void TEditTemplateFrm::applyFieldText()
{
    const std::optional<MergeFieldInfo> field = MergeFieldAt(doc_.body(), fieldPosition_);
    if (!field || field->text == cbFieldText_->text())
        return;
    QTextCursor c(doc_.body());
    c.setPosition(field->position);
    c.setPosition(field->position + 1, QTextCursor::KeepAnchor);
    // With the field's one character selected, charFormat() gives that character's format.
    // setCharFormat replaces the whole format, so the change is made on this copy to keep the
    // field's name and font.
    QTextCharFormat f = c.charFormat();
    f.setProperty(RichProperty::MergeFieldText, cbFieldText_->text());
    c.setCharFormat(f);
    doc_.body()->setModified(true);
    // The chip's width follows its text.
    doc_.body()->markContentsDirty(field->position, 1);
}

QString TEditTemplateFrm::CaptionText() const
{
    // The two-argument form of arg() fills both places at once, so a "%1" or "%2" inside a style
    // name is left alone.
    return QStringLiteral("Edit %1 \"%2\" style").arg(StyleTypeName(type_), styleName_);
}

bool TEditTemplateFrm::IsModified() const
{
    return doc_.body()->isModified();
}

// Replaces the document without asking, so Open settles unsaved changes first. A style without a
// file opens as an empty document and shows no error.
void TEditTemplateFrm::LoadStyle(const QString& name)
{
    styleName_ = name;
    const QString file = StyleFileName(type_, name);
    RichDocument doc;
    RtfReadNotes notes;
    if (QFile::exists(file)) {
        QString error;
        if (!ReadRtfFile(file, doc, &error, &notes)) {
            ShowErrorMessage(QStringLiteral("Error loading %1").arg(file) + QStringLiteral("\r\r") + error);
            // Starts over with a fresh document, so nothing the reader had put in before it failed
            // is shown.
            doc = RichDocument();
        }
    }
    setDocument(std::move(doc));
    setWindowTitle(CaptionText());
    if (!notes.message().isEmpty())
        ShowInformation(QStringLiteral("Edit Style"), notes.message());
}

bool TEditTemplateFrm::Save()
{
    const QString file = StyleFileName(type_, styleName_);
    QString error;
    if (!WriteRtfFile(file, doc_, &error)) {
        ShowErrorMessage(QStringLiteral("Error saving %1").arg(file) + QStringLiteral("\r\r") + error);
        return false;
    }
    // Must run before the flag is cleared below. Saving an unchanged style still writes the file
    // but does not count as a change for EditStyle.
    if (IsModified())
        saved_ = true;
    doc_.body()->setModified(false);
    return true;
}

bool TEditTemplateFrm::SaveAs()
{
    TSaveStyleAsFrm dialog(TSaveStyleAsFrm::Mode::SaveAs, type_, styleName_, this);
    if (dialog.Execute() != mrOk)
        return false;
    const QString name = dialog.StyleName();
    const int type = dialog.StyleType();
    const QString file = StyleFileName(type, name);
    // Letter case is ignored because StyleFileName would find the same file: saving "Bold" as
    // "BOLD" in the same type overwrites the style being edited and needs no question.
    const bool sameFile = type == type_ && name.compare(styleName_, Qt::CaseInsensitive) == 0;
    // Another style of that name, of this type or another, is only replaced
    // when the user says so.
    if (!sameFile && QFile::exists(file) &&
        !AskYesNo(QStringLiteral("Save Style As"),
                  QStringLiteral("The %1 style \"%2\" already exists.\r\rDo you want to replace it?")
                      .arg(StyleTypeName(type), name),
                  mrNo))
        return false;
    QString error;
    if (!WriteRtfFile(file, doc_, &error)) {
        ShowErrorMessage(QStringLiteral("Error saving %1").arg(file) + QStringLiteral("\r\r") + error);
        return false;
    }
    // Name and type change only after the write succeeded; after a failure the editor still stands
    // for the old style and the document stays modified.
    styleName_ = name;
    SetType(type);
    doc_.body()->setModified(false);
    saved_ = true;
    setWindowTitle(CaptionText());
    return true;
}

void TEditTemplateFrm::Open()
{
    if (!askSaveChanges())
        return;
    TSaveStyleAsFrm dialog(TSaveStyleAsFrm::Mode::Open, type_, styleName_, this);
    if (dialog.Execute() != mrOk)
        return;
    SetType(dialog.StyleType());
    QString name = dialog.StyleName();
    // A style that exists only with variants opens its first variant.
    if (!QFile::exists(StyleFileName(type_, name))) {
        // The dialog offers only the part before the first blank. If "Bold" is chosen and there is
        // no "Bold.hyt", the variant "Left logo" turns the name into "Bold Left logo".
        QStringList variants;
        if (ListStyleVariants(type_, name, variants) && !variants.first().isEmpty())
            name += u' ' + variants.first();
    }
    LoadStyle(name);
}

// The "Save changes" question; false when the user cancelled (or a save
// that was asked for failed).
bool TEditTemplateFrm::askSaveChanges()
{
    if (!IsModified())
        return true;
    const int answer = AskYesNoCancel(QStringLiteral("Save changes"), QStringLiteral("Save Changes"), mrYes);
    if (answer == mrCancel)
        return false;
    // A failed save counts as a cancel, so the caller keeps the editor open with the changes still
    // in it.
    if (answer == mrYes)
        return Save();
    // After a No the document is still marked as modified; closeEvent and reject clear the mark
    // themselves, and Open replaces the document.
    return true;
}

// QDialog's own close handler calls reject() on a visible dialog, which asks about unsaved changes
// too, so the mark has to be cleared before the base class is called.
void TEditTemplateFrm::closeEvent(QCloseEvent* event)
{
    if (!askSaveChanges()) {
        event->ignore();
        return;
    }
    // Closing discards what was not saved, so the question is not asked again.
    doc_.body()->setModified(false);
    event->accept();
    QDialog::closeEvent(event);
}

// Escape comes straight here without passing through closeEvent, so the question has to be asked
// in both places.
void TEditTemplateFrm::reject()
{
    if (!askSaveChanges())
        return;
    doc_.body()->setModified(false);
    QDialog::reject();
}

// Blocks until the editor is closed. The result stays true once a change was saved, even if later
// changes were dropped or another style was opened in the meantime.
bool EditStyle(const QString& fullName, int type, const MergeFieldMenuSource& menuSource, QWidget* parent)
{
    TEditTemplateFrm editor(menuSource, parent);
    editor.SetType(type);
    editor.LoadStyle(fullName);
    ExecDialog(editor);
    return editor.Saved();
}

} // namespace qm
