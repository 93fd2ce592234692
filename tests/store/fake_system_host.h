/*
 * Stands in for the main window and its child screens in tests: calls from the system object
 * become short strings and records that a test reads back afterwards. Broadcasts go into a vector
 * of Delivery, the other host calls into events or questions, in the order they arrive. Questions
 * are answered from public fields that a test sets beforehand, and the optional hooks run once the
 * call is recorded.
 */
#pragma once

// A main window and child screens without windows: they write down what the
// system object asks of them.

#include "store/system_host.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qm::test {

struct Delivery
{
    QString who;
    quint32 message;
    quint8 kind;
    // Kept as the bare pointer received and not owned: follow it only while the object behind it
    // lives.
    void* data;
};

class FakeSystemHost : public SystemHost
{
  public:
    void receiveBroadcast(quint32 message, quint8 kind, void* data) override
    {
        deliveries.push_back({QStringLiteral("main"), message, kind, data});
        if (onBroadcast) onBroadcast(message, kind, data);
    }
    void beginBusy() override { events << QStringLiteral("busy"); }
    void endBusy() override { events << QStringLiteral("idle"); }
    // Only Start keeps the text and only Progress the value: Progress with 40 becomes "progress
    // 40" and its text is dropped.
    void updateStatus(const QString& text, StatusKind kind, int value) override
    {
        switch (kind) {
        case StatusKind::Start:
            events << QStringLiteral("status ") + text;
            break;
        case StatusKind::Progress:
            events << QStringLiteral("progress %1").arg(value);
            break;
        case StatusKind::End:
            events << QStringLiteral("clear");
            break;
        }
        if (onStatus) onStatus(kind, value);
    }
    void showFatalError(const QString& text) override { events << QStringLiteral("fatal ") + text; }
    void requestTerminate() override { events << QStringLiteral("terminate"); }
    void showErrorMessage(const QString& text) override { events << QStringLiteral("error ") + text; }
    bool editCompanyDetails(const QString& presetName) override
    {
        events << QStringLiteral("details ") + presetName;
        return detailsAnswer;
    }
    bool askQuestion(const QString& caption, const QString& text, const QString& first,
                     const QString& second) override
    {
        questions.append({caption, text, first, second});
        return questionAnswer;
    }

    std::vector<Delivery> deliveries;
    QStringList events;
    bool detailsAnswer = true;
    // Each question asked: caption, text, first and second answer.
    QList<QStringList> questions;
    bool questionAnswer = false;
    std::function<void(quint32, quint8, void*)> onBroadcast;
    std::function<void(StatusKind, int)> onStatus;
};

class FakeScreen : public ChildScreen
{
  public:
    // The log is held by reference and must outlive the screen; passing the host's deliveries puts
    // both in one sequence.
    FakeScreen(QString className, std::vector<Delivery>& log, bool unsaved = false)
        : className_(std::move(className)), log_(log), unsaved_(unsaved)
    {
    }
    QString screenClassName() const override { return className_; }
    bool hasUnsavedData() const override { return unsaved_; }
    void receiveBroadcast(quint32 message, quint8 kind, void* data) override
    {
        // Written before the hook runs, so that a broadcast sent from inside the hook is logged
        // after this one.
        log_.push_back({className_, message, kind, data});
        if (onBroadcast) onBroadcast(message, kind, data);
    }

    std::function<void(quint32, quint8, void*)> onBroadcast;

  private:
    QString className_;
    std::vector<Delivery>& log_;
    bool unsaved_;
};

} // namespace qm::test
