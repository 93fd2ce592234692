#pragma once

#include "frame/base_form.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qm {

// The small window shown while a lock wait sleeps and retries: what is waited
// for, how much of the wait has passed, and a button to stop waiting.
class TDelayForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TDelayForm(QWidget* parent = nullptr);

    void SetText(const QString& text);
    void SetProgress(int percent);
    QString text() const;
    int progress() const;
    QPushButton* btnCancel() const { return btnCancel_; }

signals:
    // "Cancel" pressed, or Escape: the user stops waiting.
    void cancelRequested();

public slots:
    // Escape or closing the window stops the wait too; the window stays
    // until the wait has ended.
    void reject() override;

private:
    QLabel* lblDelay_ = nullptr;
    QProgressBar* pbProgress_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

} // namespace qm
