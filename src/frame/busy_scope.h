#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace qm {

// The program's one busy state. Status reports let the event loop run in the
// middle of an operation, so that the window repaints; what must not start in
// the middle of one (a save, a company switch) asks WhenIdle instead of
// running, and runs once the outermost scope has ended. User input is kept
// out by the disabled main window and by the status reports, which run the
// loop without input events.
class BusyGate : public QObject
{
    Q_OBJECT
public:
    explicit BusyGate(QObject* parent = nullptr);

    bool IsBusy() const { return depth_ > 0; }
    int Depth() const { return depth_; }

    void Enter();
    // Leaving the outermost scope queues the deferred jobs to the event loop,
    // so they start after the handler that ended the operation has returned.
    void Leave();

    // Runs the job at once when idle. When busy, the job waits for the end of
    // the outermost scope; a job with the same key already waiting stands for
    // this one (two save requests during a save give one save afterwards).
    void WhenIdle(const QString& key, std::function<void()> job);
    bool IsWaiting(const QString& key) const;

signals:
    void busyChanged(bool busy);

private:
    struct Job
    {
        QString key;
        std::function<void()> run;
    };
    void runWaiting();

    int depth_ = 0;
    QList<Job> waiting_;
    bool queued_ = false;
};

// One busy section for the length of a block.
class [[nodiscard]] BusyScope
{
public:
    explicit BusyScope(BusyGate& gate) : gate_(gate) { gate_.Enter(); }
    ~BusyScope() { gate_.Leave(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyGate& gate_;
};

// The installed gate of the run.
BusyGate& GetBusyGate();

} // namespace qm
