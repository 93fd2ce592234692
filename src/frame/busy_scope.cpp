#include "frame/busy_scope.h"

#include "platform/service.h"
#include "frame/messages.h"

#include <QTimer>

namespace qm {

BusyGate::BusyGate(QObject* parent) : QObject(parent) {}

void BusyGate::Enter()
{
    if (++depth_ == 1)
        emit busyChanged(true);
}

void BusyGate::Leave()
{
    if (depth_ <= 0)
        return;
    if (--depth_ > 0)
        return;
    emit busyChanged(false);
    if (!waiting_.isEmpty() && !queued_) {
        queued_ = true;
        QTimer::singleShot(0, this, &BusyGate::runWaiting);
    }
}

void BusyGate::WhenIdle(const QString& key, std::function<void()> job)
{
    if (!IsBusy()) {
        job();
        return;
    }
    if (!IsWaiting(key))
        waiting_.append({key, std::move(job)});
}

bool BusyGate::IsWaiting(const QString& key) const
{
    for (const Job& j : waiting_) {
        if (j.key == key)
            return true;
    }
    return false;
}

void BusyGate::runWaiting()
{
    queued_ = false;
    // Each job goes through WhenIdle again: when an earlier one has started
    // an operation that is still running, the rest wait for its end.
    while (!waiting_.isEmpty()) {
        if (IsBusy())
            return;
        Job job = waiting_.takeFirst();
        Guarded(job.run);
    }
}

BusyGate& GetBusyGate() { return service<BusyGate>(); }

} // namespace qm
