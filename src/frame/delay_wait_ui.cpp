#include "frame/delay_wait_ui.h"

#include "frame/delay_form.h"
#include "frame/shared_dialogs.h"

#include <QApplication>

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
    form_->SetText(caption);
    form_->SetProgress(0);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != form_.get() && w->isEnabled() && w->isVisible()) {
            w->setEnabled(false);
            disabled_.append(w);
        }
    }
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

void TDelayWaitUi::showLockError(const QString& text)
{
    ShowErrorMessage(text);
}

} // namespace qm
