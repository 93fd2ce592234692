#include "frame/frame_host.h"

#include "frame/shared_dialogs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWidget>

namespace qm {

TFrameHost::TFrameHost(QWidget* mainWindow) : mainWindow_(mainWindow) {}

void TFrameHost::receiveBroadcast(quint32 message, quint8 kind, void* data)
{
    // Closing and replacing the company data both end every reference made
    // into the old data; the next posted message that carries one is dropped.
    if (message == WM_COMPANY_CLOSING || message == WM_COMPANY_CHANGED)
        invalidateRecordRefs();
    if (mainWindow_)
        SendProgramMessage(mainWindow_, int(message), kind, data);
}

void TFrameHost::beginBusy()
{
    busy_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (QWidget* panel = clientPanel_ ? clientPanel_.data() : mainWindow_.data())
        panel->setUpdatesEnabled(false);
    if (mainWindow_)
        mainWindow_->setEnabled(false);
}

void TFrameHost::endBusy()
{
    busy_ = false;
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    if (QWidget* panel = clientPanel_ ? clientPanel_.data() : mainWindow_.data()) {
        panel->setUpdatesEnabled(true);
        panel->update();
    }
    QGuiApplication::restoreOverrideCursor();
}

void TFrameHost::updateStatus(const QString& text, StatusKind kind, int value)
{
    if (statusSink_)
        statusSink_(text, kind, value);
    // Long operations report from inside the GUI thread; letting the loop run
    // here repaints the status bar and handles what was posted meanwhile
    // (a save). The user's clicks and keys wait until the operation is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrameHost::showFatalError(const QString& text)
{
    ShowFatalError(text);
}

void TFrameHost::requestTerminate()
{
    terminateRequested_ = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TFrameHost::showErrorMessage(const QString& text)
{
    ShowErrorMessage(text);
}

bool TFrameHost::editCompanyDetails(const QString& presetName)
{
    return detailsEditor_ ? detailsEditor_(presetName) : false;
}

bool TFrameHost::askQuestion(const QString& caption, const QString& text, const QString& first,
                             const QString& second)
{
    // The data layer asks only about something that went wrong.
    MessageRequest request = YesNoRequest(caption, text, first, second, false, mrYes);
    request.icon = DialogIcon::Warning;
    return RunMessageDialog(request) == mrYes;
}

const void* TFrameHost::findRecord(quint8 recordType, qint32 lrn) const
{
    return lookup_ ? lookup_(recordType, lrn) : nullptr;
}

} // namespace qm
