/*
 * Asks where a label run starts and, depending on the caller, how many copies to print or which
 * address to use. The two short entry functions both go through GetStartingLabel, which fills the
 * form, shows the rows wanted, runs it and copies the answers back only on OK. Pressing OK first
 * passes CheckStartingLabel, so accepted values have already met its limits.
 */
#include "output/labels/starting_label_form.h"

#include "frame/help.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "output/labels/label_rules.h"
#include "output/labels/label_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qm {

namespace {

// One captioned row that shows or hides as a whole.
QWidget* labelledRow(QWidget* parent, const QString& caption, QWidget* field, const QString& name)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* label = new QLabel(caption, row);
    label->setBuddy(field);
    // The shared minimum width lines the fields up, since each row has a layout of its own.
    label->setMinimumWidth(170);
    // The fields are created without a parent; from here the row owns them and deletes them.
    field->setParent(row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    return row;
}

} // namespace

TGetStartingLabelForm::TGetStartingLabelForm(QWidget* parent) : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("TGetStartingLabelForm"));
    setWindowTitle(QStringLiteral("Label Printing"));
    okButton()->setText(QStringLiteral("&Print"));

    auto* text = new QLabel(QStringLiteral("There are 21 Labels on each A4 sheet. Enter 1 to start at the top, or for "
                                           "a partially used sheet, enter the number of the first label you want to "
                                           "print."),
                            lcForm());
    text->setWordWrap(true);
    text->setMinimumWidth(360);

    // The spin boxes take any number so that a wrong one reaches the check
    // and its hint rather than being turned silently into another.
    seFirstLabel_ = new QSpinBox;
    seFirstLabel_->setObjectName(QStringLiteral("seFirstLabel"));
    seFirstLabel_->setRange(-9999, 9999);
    seFirstLabel_->setValue(1);
    seCopies_ = new QSpinBox;
    seCopies_->setObjectName(QStringLiteral("seCopies"));
    seCopies_->setRange(-9999, 99999);
    seCopies_->setValue(1);
    cbAddress_ = new QComboBox;
    cbAddress_->setObjectName(QStringLiteral("cbAddress"));
    cbAddress_->addItems({QStringLiteral("Mailing"), QStringLiteral("Street")});

    QWidget* firstRow =
        labelledRow(lcForm(), QStringLiteral("Start printing on Label:"), seFirstLabel_, QStringLiteral("liFirstLabel"));
    liCopies_ = labelledRow(lcForm(), QStringLiteral("Number of copies:"), seCopies_, QStringLiteral("liCopies"));
    liAddress_ = labelledRow(lcForm(), QStringLiteral("Address"), cbAddress_, QStringLiteral("liAddress"));
    liCopies_->hide();

    auto* layout = new QVBoxLayout(lcForm());
    layout->addWidget(text);
    layout->addWidget(firstRow);
    layout->addWidget(liCopies_);
    layout->addWidget(liAddress_);
    layout->addStretch(1);
    connect(this, &TModalBaseForm::helpRequested, this, [this] { ShowHelpContext(HelpContext(this)); });
}

void TGetStartingLabelForm::OkClicked()
{
    // isHidden tells whether the row itself was hidden, whereas isVisible would also depend on the
    // window being on screen.
    const auto problem = CheckStartingLabel(seFirstLabel_->value(), seCopies_->value(), !liCopies_->isHidden());
    if (problem) {
        msgHint()->ShowMsg(problem->field == StartingLabelField::FirstLabel ? seFirstLabel_ : seCopies_,
                           problem->message);
        // Leaving before the base class's OkClicked means the values are not accepted, and the
        // user can correct the field under the hint.
        return;
    }
    TModalBaseForm::OkClicked();
}

bool GetStartingLabel(int count, int& firstLabel, bool showCopies, bool& useStreet, bool showAddress, int helpContext,
                      int& copies)
{
    TGetStartingLabelForm form;
    form.setWindowTitle(StartingLabelCaption(count));
    SetHelpContext(&form, helpContext);
    // QSpinBox clamps to the range set in the constructor, so a number just outside the sheet
    // still arrives unchanged and is caught on OK.
    form.seFirstLabel()->setValue(firstLabel);
    form.seCopies()->setValue(copies);
    form.liCopies()->setVisible(showCopies);
    form.liAddress()->setVisible(showAddress);
    // The index relies on the order of the items added in the constructor: 0 is Mailing, 1 is
    // Street.
    form.cbAddress()->setCurrentIndex(useStreet ? 1 : 0);
    // Comes after the rows are shown or hidden, so that the size is taken from the rows in use.
    form.SizeToFit();
    // On any other result the caller's variables keep their old values.
    if (form.Execute() != mrOk)
        return false;
    firstLabel = form.seFirstLabel()->value();
    copies = form.seCopies()->value();
    // Compares the item's text, so renaming the "Street" entry means changing it here too.
    useStreet = form.cbAddress()->currentText() == QLatin1String("Street");
    return true;
}

bool GetStartingItemLabel(int count, int& firstLabel, int& copies, int helpContext)
{
    // Stands in for the address choice; its row is hidden and the value written back is dropped.
    bool useStreet = false;
    return GetStartingLabel(count, firstLabel, true, useStreet, false, helpContext, copies);
}

bool GetStartingAddressLabel(int count, int& firstLabel, bool& useStreet, int helpContext)
{
    // The copies row is hidden, so this 1 passes the upper limit check and the value written back
    // is dropped.
    int copies = 1;
    return GetStartingLabel(count, firstLabel, false, useStreet, true, helpContext, copies);
}

} // namespace qm
