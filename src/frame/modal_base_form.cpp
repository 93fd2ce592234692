/*
 * Lays out the frame shared by modal dialogs, a content area above a button row, and routes the
 * buttons. OK first passes the stored-text check and then reaches the virtual OkClicked(), where
 * descendants add their own checks; Cancel goes through reject(). Showing the dialog hooks the
 * captions, so that clicks on them arrive in eventFilter().
 */
#include "frame/modal_base_form.h"

#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

TModalBaseForm::TModalBaseForm(QWidget* parent) : QDialog(parent ? parent : QApplication::activeWindow())
{
    QFont f = font();
    f.setFamily(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);

    lcForm_ = new QWidget(this);
    lcForm_->setObjectName(QStringLiteral("lcForm"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    help_ = new QPushButton(QStringLiteral("&Help"), this);
    // Stays hidden until a dialog shows it through helpButton(); a click then only emits
    // helpRequested().
    help_->hide();
    msgHint_ = new TMsgAsHint(this);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("btnDlg"));
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(help_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lcForm_, 1);
    layout->addLayout(buttons);

    // No dialog stores a text changed behind the user's back: a field that
    // holds what the company file cannot keep stops OK before the dialog's
    // own checks.
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (CheckStoredText(this, *msgHint_))
            OkClicked();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(help_, &QPushButton::clicked, this, &TModalBaseForm::helpRequested);
}

int TModalBaseForm::Execute()
{
    return ExecDialog(*this);
}

void TModalBaseForm::SizeToFit()
{
    adjustSize();
}

void TModalBaseForm::OkClicked()
{
    // Descendants reach this by calling the base, so skipping that call keeps the dialog open.
    done(mrOk);
}

void TModalBaseForm::reject()
{
    // Escape and the close box come here as well, giving them the same result as the Cancel
    // button.
    done(mrCancel);
}

void TModalBaseForm::showEvent(QShowEvent* e)
{
    // Done on showing rather than in the constructor, because descendants create their labels and
    // set the buddies after the base is built.
    hookCaptionClicks();
    QDialog::showEvent(e);
}

// A click on a field's caption puts the cursor into the field, as the
// caption's accelerator key does.
void TModalBaseForm::hookCaptionClicks()
{
    // Later shows skip the search, so a label added or given a buddy after the first show is not
    // hooked.
    if (captionsHooked_)
        return;
    captionsHooked_ = true;
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy())
            label->installEventFilter(this);
}

bool TModalBaseForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            QWidget* control = label->buddy();
            // A hidden or disabled field is left alone, and the click still goes on to the label.
            if (control && control->isVisible() && control->isEnabled())
                control->setFocus(Qt::MouseFocusReason);
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace qm
