#include "frame/status_progress.h"

#include "frame/busy_scope.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace qm {

StatusProgress::StatusProgress(QStatusBar* bar, QWidget* window, BusyGate& gate,
                               std::function<void(bool)> setActionsEnabled, QWidget* panel)
    : QObject(bar),
      window_(window),
      panel_(panel),
      gate_(gate),
      setActionsEnabled_(std::move(setActionsEnabled)),
      spCurrentAction_(new QLabel(bar)),
      spCurrentProgress_(new QProgressBar(bar))
{
    spCurrentAction_->setObjectName(QStringLiteral("spCurrentAction"));
    spCurrentProgress_->setObjectName(QStringLiteral("spCurrentProgress"));
    spCurrentProgress_->setRange(0, 100);
    spCurrentProgress_->setMaximumWidth(200);
    bar->addWidget(spCurrentAction_, 1);
    bar->addPermanentWidget(spCurrentProgress_);
    spCurrentAction_->hide();
    spCurrentProgress_->hide();
}

StatusProgress::~StatusProgress()
{
    if (reporting_) {
        holdPanel(false);
        gate_.Leave();
    }
}

void StatusProgress::holdPanel(bool hold)
{
    if (hold) {
        // An outer busy section may hold it already; that one lets it go.
        if (panel_ && panel_->updatesEnabled()) {
            panel_->setUpdatesEnabled(false);
            panelHeld_ = true;
        }
        return;
    }
    if (!panelHeld_)
        return;
    panelHeld_ = false;
    if (panel_) {
        panel_->setUpdatesEnabled(true);
        panel_->update();
    }
}

void StatusProgress::processPending()
{
    // Posted work (a save, a screen's select message) may run now; whatever
    // must not run in the middle of an operation asks the busy gate and waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void StatusProgress::ShowStatusText(const QString& text)
{
    if (!reporting_) {
        reporting_ = true;
        holdPanel(true);
        gate_.Enter();
    }
    if (window_)
        window_->setEnabled(false);
    spCurrentAction_->setText(text);
    spCurrentAction_->show();
    spCurrentAction_->repaint();
    if (setActionsEnabled_)
        setActionsEnabled_(false);
    processPending();
}

void StatusProgress::ShowProgress(int percent)
{
    if (percent >= 0 && percent <= 100) {
        spCurrentProgress_->setValue(percent);
        spCurrentProgress_->show();
    } else {
        spCurrentProgress_->setValue(0);
        spCurrentProgress_->hide();
    }
    spCurrentProgress_->repaint();
    processPending();
}

void StatusProgress::ClearStatus()
{
    spCurrentProgress_->setValue(0);
    spCurrentProgress_->hide();
    spCurrentAction_->clear();
    spCurrentAction_->hide();
    spCurrentProgress_->repaint();
    spCurrentAction_->repaint();
    if (setActionsEnabled_)
        setActionsEnabled_(true);
    processPending();
    if (reporting_) {
        reporting_ = false;
        holdPanel(false);
        gate_.Leave();
    }
    // The window stays disabled while an outer busy section (a screen switch,
    // a save) still runs; its end enables the window.
    if (window_ && !gate_.IsBusy())
        window_->setEnabled(true);
}

void StatusProgress::UpdateStatus(const QString& text, StatusKind kind, int value)
{
    switch (kind) {
    case StatusKind::Start:
        ShowStatusText(text);
        break;
    case StatusKind::Progress:
        ShowProgress(value);
        break;
    case StatusKind::End:
        ClearStatus();
        break;
    }
}

} // namespace qm
