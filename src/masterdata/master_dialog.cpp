#include "masterdata/master_dialog.h"

#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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

void TMasterDataDialog::TakeFocusForSave()
{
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
