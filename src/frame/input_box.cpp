/*
 * Builds and runs a one-line dialog for an e-mail address or a fax number, keeping the wording and
 * the checks in free functions that need no window. Setting the kind or the party name stores it
 * and rebuilds prompt and caption. Typing switches the OK button; clicking it runs the check,
 * which either closes the box with mrOk or leaves it open with a hint. An installed
 * DialogResponder answers AskEmailOrFax before a box is created.
 */
#include "frame/input_box.h"

#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "platform/service.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

// The ampersand marks E as the accelerator, which reaches the edit through the label's buddy. Kind
// 1 and "Smith" give "Please &enter a fax number for Smith:".
QString InputPrompt(quint8 kind, const QString& partyName)
{
    const QString phrase = kind == ikFaxNumber ? QStringLiteral("a fax number") : QStringLiteral("an e-mail address");
    return QStringLiteral("Please &enter ") + phrase + QStringLiteral(" for ") + partyName + QStringLiteral(":");
}

QString InputCaption(quint8 kind)
{
    return kind == ikFaxNumber ? QStringLiteral("Fax Number") : QStringLiteral("E-mail Address");
}

bool InputOkEnabled(const QString& text)
{
    return !text.trimmed().isEmpty();
}

std::optional<QString> CheckInputValue(quint8 kind, const QString& text)
{
    if (kind != ikEmailAddress)
        return std::nullopt;
    // Empty text passes here, because InputOkEnabled already holds it back. "ab" fails for want of
    // an at sign, "a@b " for its trailing blank, since the text is not trimmed first.
    const bool atSignMissing = !text.isEmpty() && !text.contains(QLatin1Char('@'));
    if (atSignMissing || text.contains(QLatin1Char(' ')))
        return QStringLiteral("Please enter a valid e-mail address");
    return std::nullopt;
}

TInputBox::TInputBox(QWidget* parent) : QDialog(parent ? parent : QApplication::activeWindow())
{
    setWindowFlags(Qt::Dialog | Qt::Tool);
    QFont f = font();
    f.setFamily(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);

    prompt_ = new QLabel(this);
    prompt_->setObjectName(QStringLiteral("lcInput"));
    ceInput_ = new QLineEdit(this);
    ceInput_->setObjectName(QStringLiteral("ceInput"));
    prompt_->setBuddy(ceInput_);
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    mHint_ = new TMsgAsHint(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(ceInput_);
    layout->addLayout(buttons);

    connect(ceInput_, &QLineEdit::textChanged, this, [this](const QString& text) { ok_->setEnabled(InputOkEnabled(text)); });
    connect(ok_, &QPushButton::clicked, this, [this] { clickOk(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    // The edit starts empty and has sent no textChanged yet, so the first state is set by hand.
    ok_->setEnabled(false);
    rebuildTexts();
}

void TInputBox::SetInputKind(quint8 kind)
{
    kind_ = kind;
    rebuildTexts();
}

void TInputBox::SetPartyName(const QString& name)
{
    partyName_ = name;
    rebuildTexts();
}

QString TInputBox::GetValue() const { return ceInput_->text(); }
void TInputBox::SetValue(const QString& text) { ceInput_->setText(text); }

void TInputBox::clickOk()
{
    // Callers can reach this without the button, and CheckInputValue alone would let a blank fax
    // number through.
    if (!ok_->isEnabled())
        return;
    if (auto problem = CheckInputValue(kind_, GetValue())) {
        mHint_->ShowMsg(ceInput_, *problem);
        return;
    }
    done(mrOk);
}

void TInputBox::reject()
{
    // Escape and the window's close box arrive here too, so they end with the same result as
    // Cancel.
    done(mrCancel);
}

void TInputBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The prompt's length depends on the party name, so the size is taken once the texts are set.
    adjustSize();
    ceInput_->setFocus(Qt::OtherFocusReason);
}

void TInputBox::rebuildTexts()
{
    prompt_->setText(InputPrompt(kind_, partyName_));
    setWindowTitle(InputCaption(kind_));
}

QString AskEmailOrFax(quint8 kind, const QString& name)
{
    if (hasService<DialogResponder>()) {
        const std::optional<QString> answer = service<DialogResponder>().answerInput({kind, name, QString()});
        return answer.value_or(QString());
    }
    TInputBox box;
    box.SetInputKind(kind);
    box.SetPartyName(name);
    box.SetValue(QString());
    FitWindowTitle(box);
    // OK cannot confirm blank text, so an empty result from the box means it was cancelled.
    return box.exec() == mrOk ? box.GetValue() : QString();
}

} // namespace qm
