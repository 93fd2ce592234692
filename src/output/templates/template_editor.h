#pragma once

#include "output/templates/merge_fields.h"
#include "output/richtext/rich_document.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QRect;
class QTextEdit;
class QToolBar;

namespace qm {

class MergeFieldObject;

// Paints the tab leaders (PaintTabLeaders) over an editor's viewport, for the
// part `rect` of it, after the editor has painted its text.
void PaintEditorTabLeaders(QTextEdit& editor, const QRect& rect);

// The "Merge Field" menu of a document type (see MergeFieldMenu); an item's
// tag is its field number, whose full name the editor inserts.
using MergeFieldMenuSource = std::function<QList<MergeFieldMenuGroup>(int type)>;

// The style editor: a modal window over the word processor with the merge
// field menu, the "Field:" and "Text" display of the field at the caret (the
// text may be changed there: it is the field's own text, where templates put
// the "<" and "^" marks and the copy text), and Open, Save and Save As.
class TEditTemplateFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditTemplateFrm(MergeFieldMenuSource menuSource, QWidget* parent = nullptr);
    ~TEditTemplateFrm() override;

    // The type of the style edited; rebuilds the merge-field menu.
    void SetType(int type);
    int Type() const { return type_; }
    // Loads the file of the style (the editor stays empty when there is
    // none) and renews the caption.
    void LoadStyle(const QString& name);
    const QString& StyleName() const { return styleName_; }
    // The style was saved with changes or under a new name.
    bool Saved() const { return saved_; }
    bool IsModified() const;

    // File actions; false when nothing was written.
    bool Save();
    bool SaveAs();
    void Open();

    // "Edit " + type + " \"" + style + "\" style".
    QString CaptionText() const;

    QTextEdit* editor() const { return editor_; }
    QMenu* mergeFieldMenu() const { return mMergeField_; }
    QLineEdit* fieldDisplay() const { return cbFields_; }
    QLineEdit* textDisplay() const { return cbFieldText_; }
    const RichDocument& document() const { return doc_; }

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    void buildMenus(QLayout* layout);
    void rebuildFieldMenu();
    void insertField(const QString& name);
    void showFieldAtCaret();
    void applyFieldText();
    void setDocument(RichDocument doc);
    bool askSaveChanges();
    void mergeCharFormat(const QTextCharFormat& f);

    MergeFieldMenuSource menuSource_;
    int type_ = 0;
    QString styleName_;
    bool saved_ = false;
    int fieldPosition_ = -1;
    RichDocument doc_;
    QTextEdit* editor_ = nullptr;
    QMenu* mMergeField_ = nullptr;
    QToolBar* tbFile_ = nullptr;
    QLineEdit* cbFields_ = nullptr;
    QLineEdit* cbFieldText_ = nullptr;
    MergeFieldObject* chips_ = nullptr;
};

// The viewer's "Edit Style": edits the style of the full name for the type in
// a modal editor; true when the editor saved it.
bool EditStyle(const QString& fullName, int type, const MergeFieldMenuSource& menuSource, QWidget* parent = nullptr);

} // namespace qm
