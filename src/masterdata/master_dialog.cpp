/*
 * Gives the master-data dialogs their form layout, their editor habits and their order of saving.
 * Run lets the derived class settle mode and captions in PrepareToShow, then shows the dialog
 * modally. Editors are tied to trimming and capitals through their own signals, and
 * TakeFocusForSave sets those off before a derived dialog checks its input. Each showing puts an
 * event filter on the dialog and its children, which drops repeated Enter keys.
 */
#include "masterdata/master_dialog.h"

#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace qm {

TMasterDataDialog::TMasterDataDialog(QWidget* parent) : TModalBaseForm(parent)
{
    okButton()->setText(QStringLiteral("&Save"));
    MarkStoredText(this);
    form_ = new QFormLayout(lcForm());
    form_->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form_->setRowWrapPolicy(QFormLayout::DontWrapRows);
}

int TMasterDataDialog::Run()
{
    PrepareToShow();
    return Execute();
}

void TMasterDataDialog::ShowHint(QWidget* control, const QString& text)
{
    msgHint()->ShowMsg(control, DisplayText(text));
}

QLabel* TMasterDataDialog::AddRow(const QString& caption, QWidget* field)
{
    auto* label = new QLabel(caption, lcForm());
    label->setBuddy(field);
    form_->addRow(label, field);
    return label;
}

void TMasterDataDialog::TrimOnExit(QLineEdit* editor)
{
    connect(editor, &QLineEdit::editingFinished, editor, [editor] {
        const QString trimmed = editor->text().trimmed();
        if (trimmed != editor->text())
            editor->setText(trimmed);
    });
}

void TMasterDataDialog::UpperCaseAsTyped(QLineEdit* editor)
{
    // textEdited comes from the user's edits, not from setText, so the handler does not call
    // itself. setText moves the cursor to the end: typing b between A and C gives "AbC" with the
    // cursor at 2, and without the restore it would jump to 3.
    connect(editor, &QLineEdit::textEdited, editor, [editor](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int at = editor->cursorPosition();
            editor->setText(upper);
            editor->setCursorPosition(at);
        }
    });
}

TMasterDataDialog::ChartCodeRow TMasterDataDialog::AddChartCodeRow(const QString& codeName,
                                                                   std::function<void()> lookUp)
{
    ChartCodeRow r;
    r.row = new QWidget(lcForm());
    auto* layout = new QHBoxLayout(r.row);
    layout->setContentsMargins(0, 0, 0, 0);
    r.code = new QLineEdit(r.row);
    r.code->setObjectName(codeName);
    r.code->setMaxLength(8);
    r.code->setFixedWidth(120);
    UpperCaseAsTyped(r.code);
    TrimOnExit(r.code);
    r.lookUp = new QToolButton(r.row);
    r.lookUp->setObjectName(QStringLiteral("btnLookupChart"));
    r.lookUp->setText(QStringLiteral("..."));
    r.lookUp->setToolTip(QStringLiteral("Choose an account (F2)"));
    layout->addWidget(r.code);
    layout->addWidget(r.lookUp);
    layout->addStretch(1);
    // The row is a plain container, so the caption's accelerator is pointed at the code editor
    // inside it instead.
    AddRow(QStringLiteral("C&hart Code:"), r.row)->setBuddy(r.code);

    auto run = [lookUp = std::move(lookUp)] { Guarded(lookUp); };
    connect(r.lookUp, &QToolButton::clicked, this, run);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, run);
    return r;
}

void TMasterDataDialog::TakeFocusForSave()
{
    // Emitted by hand, so the editor's handlers have run even if moving the focus brings no
    // focus-out event. A handler may therefore run twice for one save and must bear it, as the
    // trimming does.
    if (QWidget* focused = focusWidget())
        if (auto* editor = qobject_cast<QLineEdit*>(focused))
            emit editor->editingFinished();
    okButton()->setFocus(Qt::OtherFocusReason);
}

void TMasterDataDialog::showEvent(QShowEvent* e)
{
    filterChildren();
    TModalBaseForm::showEvent(e);
}

void TMasterDataDialog::filterChildren()
{
    // Repeated at each showing to reach children added since the last one. Qt moves a filter that
    // is already installed instead of adding it twice.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TMasterDataDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->isAutoRepeat())
            return true;
    }
    return TModalBaseForm::eventFilter(watched, e);
}

} // namespace qm
