#pragma once

#include "settings/file_locks.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace qm {

class TDelayForm;

// The lock waits' window: while a lock is waited for, the wait dialog tells
// what for and how long it has been and can stop the wait, and every other
// window of the program is disabled so nothing starts meanwhile.
class TDelayWaitUi : public LockWaitUi
{
public:
    TDelayWaitUi();
    ~TDelayWaitUi() override;

    void beginWait(const QString& caption) override;
    void setWaitProgress(int percent) override;
    bool isWaitVisible() const override;
    void showWait() override;
    void endWait() override;
    void showLockError(const QString& text) override;
    // Lets the windows paint and the wait dialog take its "Cancel".
    bool keepWaiting() override;

    TDelayForm* form() const { return form_.get(); }

private:
    std::unique_ptr<TDelayForm> form_;
    QList<QPointer<QWidget>> disabled_;
    bool cancelled_ = false;
};

} // namespace qm
