#pragma once

#include "frame/messages.h"
#include "store/system_host.h"

#include <QPointer>

#include <functional>

#include <QWidget>

namespace qm {

// The windows side of the system object, for the main window: a broadcast
// reaches the main window as a sent program message (the child screens get
// theirs as ChildScreens of the system object); the busy lock freezes the
// client panel and disables the window; status reports go to the main
// window's status bar and let the event loop run.
//
// It is also the program's RecordResolver: every WM_COMPANY_CLOSING and
// WM_COMPANY_CHANGED that passes through it starts a new data generation,
// so a record reference posted before the company was closed, switched or
// reloaded resolves to nothing.
class TFrameHost : public SystemHost, public RecordResolver
{
public:
    using StatusSink = std::function<void(const QString& text, StatusKind kind, int value)>;
    using RecordLookup = std::function<const void*(quint8 recordType, qint32 lrn)>;
    using DetailsEditor = std::function<bool(const QString& presetName)>;

    explicit TFrameHost(QWidget* mainWindow = nullptr);

    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    // The panel whose redraw stops while busy (the main window when unset).
    void setClientPanel(QWidget* panel) { clientPanel_ = panel; }
    void setStatusSink(StatusSink sink) { statusSink_ = std::move(sink); }
    void setRecordLookup(RecordLookup lookup) { lookup_ = std::move(lookup); }
    void setDetailsEditor(DetailsEditor editor) { detailsEditor_ = std::move(editor); }

    // SystemHost
    void receiveBroadcast(quint32 message, quint8 kind, void* data) override;
    void beginBusy() override;
    void endBusy() override;
    void updateStatus(const QString& text, StatusKind kind, int value) override;
    void showFatalError(const QString& text) override;
    void requestTerminate() override;
    void showErrorMessage(const QString& text) override;
    [[nodiscard]] bool editCompanyDetails(const QString& presetName) override;
    [[nodiscard]] bool askQuestion(const QString& caption, const QString& text, const QString& first,
                                   const QString& second) override;

    // RecordResolver
    quint32 dataGeneration() const override { return generation_; }
    const void* findRecord(quint8 recordType, qint32 lrn) const override;
    // A new generation: references made before it resolve to nothing.
    void invalidateRecordRefs() { ++generation_; }

    bool busy() const { return busy_; }
    bool terminateRequested() const { return terminateRequested_; }

private:
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> clientPanel_;
    StatusSink statusSink_;
    RecordLookup lookup_;
    DetailsEditor detailsEditor_;
    quint32 generation_ = 1;
    bool busy_ = false;
    bool terminateRequested_ = false;
};

} // namespace qm
