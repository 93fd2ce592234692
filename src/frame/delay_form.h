#pragma once

#include "frame/base_form.h"

class QLabel;
class QProgressBar;

namespace qm {

// The small window shown while a lock wait sleeps and retries: what is waited
// for, and how much of the wait has passed.
class TDelayForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TDelayForm(QWidget* parent = nullptr);

    void SetText(const QString& text);
    void SetProgress(int percent);
    QString text() const;
    int progress() const;

private:
    QLabel* lblDelay_ = nullptr;
    QProgressBar* pbProgress_ = nullptr;
};

} // namespace qm
