#pragma once

#include "settings/file_locks.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace qm {

class TDelayForm;

// The lock waits' window: while a lock is waited for, the wait dialog tells
// what for and how long it has been, and every other window of the program
// is disabled so nothing starts meanwhile.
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

    TDelayForm* form() const { return form_.get(); }

private:
    std::unique_ptr<TDelayForm> form_;
    QList<QPointer<QWidget>> disabled_;
};

} // namespace qm
