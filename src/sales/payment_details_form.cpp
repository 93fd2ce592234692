/*
 * Builds the payment dialog in code and keeps its layout in step with the chosen method. Values
 * pass straight between setters, widgets and getters, so the widgets are the store; the receipt
 * number is the exception, held in its own field beside the text shown. A change of method goes
 * through methodChanged, which shows or hides the cheque group and then sizes and places the
 * window again. OK goes through CheckEntries, which asks CheckPaymentDetails and passes on to the
 * base class when no problem comes back. The receipt list is held by reference and must outlive
 * the dialog.
 */
#include "sales/payment_details_form.h"

#include "frame/msg_as_hint.h"
#include "frame/text_keep.h"
#include "sales/payment_dialog_rules.h"
#include "store/payment_methods.h"
#include "store/receipt_list.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qm {

namespace {

// Digits and "-" only; everything else typed is dropped.
class AccountNumberValidator : public QValidator
{
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // One bad character refuses the whole edit, so a pasted "12 34" is rejected for its blank.
        // Empty input passes the loop and is Acceptable, which lets the field be cleared.
        for (const QChar c : input)
            if (!IsAccountNumberCharacter(c)) return Invalid;
        return Acceptable;
    }
};

} // namespace

TPaymentDetailsForm::TPaymentDetailsForm(const TReceipts& receipts, QWidget* parent)
    : TModalBaseForm(parent), receipts_(receipts)
{
    setObjectName(QStringLiteral("PaymentDetailsForm"));
    MarkStoredText(this);
    setWindowTitle(QStringLiteral("Enter Payment Details"));
    okButton()->setText(QStringLiteral("&OK"));

    eRefce_ = new QLineEdit(lcForm());
    eRefce_->setObjectName(QStringLiteral("eRefce"));
    eRefce_->setMaxLength(9);
    eRefce_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eRefce_->setEnabled(false);
    cbPaymentMethod_ = new QComboBox(lcForm());
    cbPaymentMethod_->setObjectName(QStringLiteral("cbPaymentMethod"));
    const QStringList& names = PaymentMethodNames();
    // Each item carries its method number as data. PaymentMethod and SetPaymentMethod work through
    // that data, not through the caption.
    for (int i = 0; i < names.size(); ++i)
        cbPaymentMethod_->addItem(names.at(i), i);

    lgChequeItems_ = new QGroupBox(QStringLiteral("Cheque Details"), lcForm());
    lgChequeItems_->setObjectName(QStringLiteral("lgChequeItems"));
    auto* cheque = new QGridLayout(lgChequeItems_);
    // The edit is taken by reference to the member pointer, so the call itself fills eBank_,
    // eBranch_ and the others. Captions go in row 0 and edits in row 1 of the same column.
    auto addCheque = [&](int column, QLineEdit*& edit, const QString& caption, const QString& name,
                         int length) {
        edit = new QLineEdit(lgChequeItems_);
        edit->setObjectName(name);
        edit->setMaxLength(length);
        auto* label = new QLabel(caption, lgChequeItems_);
        label->setBuddy(edit);
        cheque->addWidget(label, 0, column);
        cheque->addWidget(edit, 1, column);
    };
    addCheque(0, eBank_, QStringLiteral("Bank:"), QStringLiteral("eBank"), 20);
    addCheque(1, eBranch_, QStringLiteral("Branch:"), QStringLiteral("eBranch"), 20);
    addCheque(2, eAccount_, QStringLiteral("Account Number:"), QStringLiteral("eAccount"), 20);
    addCheque(3, eChequeNo_, QStringLiteral("Cheque Number:"), QStringLiteral("eChequeNo"), 10);
    eAccount_->setValidator(new AccountNumberValidator(eAccount_));
    eChequeNo_->setValidator(new AccountNumberValidator(eChequeNo_));
    lgChequeItems_->hide();

    // The note is carried through for the receipt; it is not shown.
    cmNotes_ = new QPlainTextEdit(lcForm());
    cmNotes_->setObjectName(QStringLiteral("cmNotes"));
    cmNotes_->hide();
    // Routes the note's key presses through eventFilter, where Escape is handled.
    cmNotes_->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Receipt Number:"), eRefce_);
    form->addRow(QStringLiteral("Paid By:"), cbPaymentMethod_);
    auto* layout = new QVBoxLayout(lcForm());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addWidget(lgChequeItems_);
    layout->addWidget(cmNotes_);

    connect(cbPaymentMethod_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { methodChanged(); });
}

int TPaymentDetailsForm::PaymentMethod() const
{
    // With nothing selected the index is -1 and there is no data to read, so the method reads as
    // 0.
    return cbPaymentMethod_->currentIndex() < 0 ? 0 : cbPaymentMethod_->currentData().toInt();
}

void TPaymentDetailsForm::SetPaymentMethod(int method)
{
    // A method number that the list does not hold selects the first item.
    const int index = cbPaymentMethod_->findData(method);
    cbPaymentMethod_->setCurrentIndex(index < 0 ? 0 : index);
    // Qt emits currentIndexChanged only when the index really changes. Setting the method that is
    // already selected would leave the cheque group as it was, so the layout is updated here as
    // well.
    methodChanged();
}

void TPaymentDetailsForm::SetReceiptNumber(qint32 number)
{
    receiptNumber_ = number;
    // 0 stands for no number and shows an empty field, which CheckPaymentDetails then refuses.
    eRefce_->setText(number == 0 ? QString() : QString::number(number));
}

QString TPaymentDetailsForm::Bank() const
{
    return eBank_->text();
}
void TPaymentDetailsForm::SetBank(const QString& text)
{
    eBank_->setText(text);
}
QString TPaymentDetailsForm::Branch() const
{
    return eBranch_->text();
}
void TPaymentDetailsForm::SetBranch(const QString& text)
{
    eBranch_->setText(text);
}
QString TPaymentDetailsForm::AccountNumber() const
{
    return eAccount_->text();
}
void TPaymentDetailsForm::SetAccountNumber(const QString& text)
{
    // setText does not run the validator, so text set here may hold characters that could not be
    // typed; the length limit of 20 still cuts it.
    eAccount_->setText(text);
}
QString TPaymentDetailsForm::ChequeNumber() const
{
    return eChequeNo_->text();
}
void TPaymentDetailsForm::SetChequeNumber(const QString& text)
{
    eChequeNo_->setText(text);
}
QString TPaymentDetailsForm::Notes() const
{
    return cmNotes_->toPlainText();
}
void TPaymentDetailsForm::SetNotes(const QString& text)
{
    // The editor has no length limit of its own, so the note is cut to 2048 characters here.
    cmNotes_->setPlainText(text.left(2048));
}

void TPaymentDetailsForm::methodChanged()
{
    // The group is shown or hidden before SizeToFit, and the position is worked out last because
    // it depends on the new size. On a screen 1920 wide, a dialog 400 wide gets x = (1920 - 400) /
    // 2 = 760; one larger than the screen gets 0 rather than a negative position.
    lgChequeItems_->setVisible(PaymentMethod() == pmCheque);
    SizeToFit();
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(std::max(0, (area.width() - width()) / 2), std::max(0, (area.height() - height()) / 2));
    }
}

bool TPaymentDetailsForm::CheckEntries()
{
    const QString problem = CheckPaymentDetails(receipts_, eRefce_->text(), receiptNumber_);
    if (problem.isEmpty()) return true;
    msgHint()->ShowMsg(eRefce_, problem);
    return false;
}

void TPaymentDetailsForm::OkClicked()
{
    if (CheckEntries()) TModalBaseForm::OkClicked();
}

void TPaymentDetailsForm::showEvent(QShowEvent* e)
{
    TModalBaseForm::showEvent(e);
    SizeToFit();
}

bool TPaymentDetailsForm::eventFilter(QObject* watched, QEvent* e)
{
    // The filter sees the key before the note editor does. Returning true ends the event there, so
    // Escape cancels the dialog and is not handled a second time.
    if (watched == cmNotes_ && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return TModalBaseForm::eventFilter(watched, e);
}

} // namespace qm
