/*
 * Runs one dialog in two modes: picking an existing style from a list, or typing a name to save
 * under. The constructor builds the widgets for both modes and shows those of the chosen one. In
 * Open mode a change of type refills the list; in both modes OkClicked checks the name before the
 * base class may accept the dialog. Callers read StyleName and StyleType after the dialog has
 * ended.
 */
#include "output/templates/save_style_as_form.h"

#include "frame/msg_as_hint.h"
#include "output/templates/style_templates.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

TSaveStyleAsFrm::TSaveStyleAsFrm(Mode mode, int type, const QString& styleName, QWidget* parent)
    : TModalBaseForm(parent), mode_(mode)
{
    setObjectName(QStringLiteral("SaveStyleAsFrm"));
    setWindowTitle(mode == Mode::Open ? QStringLiteral("Open style") : QStringLiteral("Save Style As"));
    okButton()->setText(mode == Mode::Open ? QStringLiteral("Open") : QStringLiteral("Save"));

    lbStylenames_ = new QListWidget(lcForm());
    lbStylenames_->setObjectName(QStringLiteral("lbStylenames"));
    cbStylename_ = new QComboBox(lcForm());
    cbStylename_->setObjectName(QStringLiteral("cbStylename"));
    cbStylename_->setEditable(true);
    cbStyletype_ = new QComboBox(lcForm());
    cbStyletype_->setObjectName(QStringLiteral("cbStyletype"));
    for (const StyleTypeItem& t : ListStyleTypes())
        cbStyletype_->addItem(t.name, t.type);
    // findData gives -1 for a type that is not in the list; the first type is chosen then, so
    // StyleType always has an entry to read.
    const int index = cbStyletype_->findData(type);
    cbStyletype_->setCurrentIndex(index >= 0 ? index : 0);

    auto* nameCaption = new QLabel(QStringLiteral("Style Name"), lcForm());
    auto* typeCaption = new QLabel(QStringLiteral("Style Type"), lcForm());
    auto* layout = new QVBoxLayout(lcForm());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(nameCaption);
    if (mode == Mode::Open) {
        nameCaption->setBuddy(lbStylenames_);
        layout->addWidget(lbStylenames_, 1);
        cbStylename_->hide();
    } else {
        nameCaption->setBuddy(cbStylename_);
        layout->addWidget(cbStylename_);
        lbStylenames_->hide();
        cbStylename_->setEditText(styleName);
    }
    typeCaption->setBuddy(cbStyletype_);
    layout->addWidget(typeCaption);
    layout->addWidget(cbStyletype_);

    if (mode == Mode::Open) {
        fillStyles();
        // The list holds styles without their variants, so "Bold Left logo" is looked up as
        // "Bold". MatchFixedString ignores letter case.
        const QList<QListWidgetItem*> found =
            lbStylenames_->findItems(StyleOfFullName(styleName), Qt::MatchFixedString);
        if (!found.isEmpty())
            lbStylenames_->setCurrentItem(found.first());
        // Connected after the type was preset and the list filled, so the constructor fills the
        // list once and the selection made above is kept.
        connect(cbStyletype_, &QComboBox::currentIndexChanged, this, [this] { fillStyles(); });
        connect(lbStylenames_, &QListWidget::itemDoubleClicked, this, [this] { OkClicked(); });
    }
    resize(320, mode == Mode::Open ? 360 : 180);
}

void TSaveStyleAsFrm::fillStyles()
{
    // Clearing also drops the selection, so after a change of type StyleName is empty until a
    // style is picked.
    lbStylenames_->clear();
    QStringList styles;
    ListStyles(StyleType(), styles);
    lbStylenames_->addItems(styles);
}

QString TSaveStyleAsFrm::StyleName() const
{
    if (mode_ == Mode::Open)
        return lbStylenames_->currentItem() ? lbStylenames_->currentItem()->text() : QString();
    return cbStylename_->currentText().trimmed();
}

int TSaveStyleAsFrm::StyleType() const
{
    return cbStyletype_->currentData().toInt();
}

void TSaveStyleAsFrm::OkClicked()
{
    if (mode_ == Mode::Open) {
        if (StyleName().isEmpty()) {
            msgHint()->ShowMsg(lbStylenames_, QStringLiteral("Please choose a style to open"));
            return;
        }
    } else if (const std::optional<QString> refused = CheckStyleName(cbStylename_->currentText())) {
        msgHint()->ShowMsg(cbStylename_, *refused);
        return;
    }
    // Reached only with an acceptable name; the returns above skip the base class, so the dialog
    // stays up for another try.
    TModalBaseForm::OkClicked();
}

} // namespace qm
