#pragma once

#include <QDate>
#include <QDateTime>

namespace qm {

// Where "now" comes from. The program runs on the system clock; tests install
// a FixedClock (through ServiceInstall<Clock>) to stand either side of a date.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
    explicit FixedClock(QDate day) : at_(day.startOfDay()) {}
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }

private:
    QDateTime at_;
};

// The installed clock's time, or the system's when none is installed.
QDateTime Now();
QDate Today();

} // namespace qm
