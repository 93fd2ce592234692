#include "frame/delay_wait_ui.h"

#include "frame/delay_form.h"
#include "frame/shared_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

namespace qm {

TDelayWaitUi::TDelayWaitUi() = default;

TDelayWaitUi::~TDelayWaitUi()
{
    endWait();
}

void TDelayWaitUi::beginWait(const QString& caption)
{
    endWait();
    form_ = std::make_unique<TDelayForm>();
    cancelled_ = false;
    QObject::connect(form_.get(), &TDelayForm::cancelRequested, form_.get(), [this] { cancelled_ = true; });
    form_->SetText(caption);
    form_->SetProgress(0);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != form_.get() && w->isEnabled() && w->isVisible()) {
            w->setEnabled(false);
            disabled_.append(w);
        }
    }
    // The dialog belongs to the active window, and would be disabled with it:
    // its "Cancel" must answer.
    form_->setEnabled(true);
}

void TDelayWaitUi::setWaitProgress(int percent)
{
    if (form_)
        form_->SetProgress(percent);
}

bool TDelayWaitUi::isWaitVisible() const
{
    return form_ && form_->isVisible();
}

void TDelayWaitUi::showWait()
{
    if (form_)
        form_->show();
}

void TDelayWaitUi::endWait()
{
    for (const QPointer<QWidget>& w : disabled_)
        if (w)
            w->setEnabled(true);
    disabled_.clear();
    form_.reset();
}

bool TDelayWaitUi::keepWaiting()
{
    // Input reaches only the wait dialog: every other window is disabled.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !cancelled_;
}

void TDelayWaitUi::showLockError(const QString& text)
{
    ShowErrorMessage(text);
}

} // namespace qm
