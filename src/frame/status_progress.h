#pragma once

#include "store/system_host.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace qm {

class BusyGate;

// The status pane and the progress bar of the main window's status bar, which
// long operations report to. From the first status text to ClearStatus the
// operation is one busy scope: the window is disabled and only the event
// loop's non-input work runs while the pane repaints. The client panel holds
// still meanwhile, as through any busy section: it is drawn once, as the
// operation leaves it, rather than once disabled and again enabled.
class StatusProgress : public QObject
{
    Q_OBJECT
public:
    // window: disabled while an operation reports; setActionsEnabled switches
    // the navigation actions that must not start anything meanwhile; panel:
    // the part of the window that holds still (none: all of it repaints).
    StatusProgress(QStatusBar* bar, QWidget* window, BusyGate& gate,
                   std::function<void(bool)> setActionsEnabled = {}, QWidget* panel = nullptr);
    ~StatusProgress() override;

    void ShowStatusText(const QString& text);
    // 0..100 shows the bar at that value; anything else hides it.
    void ShowProgress(int percent);
    void ClearStatus();
    // The system object's status callback.
    void UpdateStatus(const QString& text, StatusKind kind, int value);

    bool IsReporting() const { return reporting_; }
    QLabel* StatusPane() const { return spCurrentAction_; }
    QProgressBar* ProgressBar() const { return spCurrentProgress_; }

private:
    void processPending();
    void holdPanel(bool hold);

    QWidget* window_;
    QPointer<QWidget> panel_;
    bool panelHeld_ = false;
    BusyGate& gate_;
    std::function<void(bool)> setActionsEnabled_;
    QLabel* spCurrentAction_;
    QProgressBar* spCurrentProgress_;
    bool reporting_ = false;
};

} // namespace qm
