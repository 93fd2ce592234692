#pragma once

// Screens, a main window and a system object small enough to watch the frame
// at work: every message that reaches them is written to one shared log.

#include "frame/child_group_bar_form.h"
#include "frame/child_pages.h"
#include "frame/frame_host.h"
#include "frame/messages.h"
#include "frame/screen_registry.h"
#include "common/qt_print.h"
#include "platform/service.h"
#include "store/db_system.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

namespace qm::test {

inline QString hex(int number)
{
    return QString::number(number, 16).toUpper();
}

struct Received
{
    QString who;
    int number;
    quint32 wParam;
    const void* data;
};

struct MessageLog
{
    QList<Received> items;
    // "who:number" in arrival order, blank separated.
    std::string trail() const
    {
        QStringList out;
        for (const Received& r : items)
            out << r.who + QLatin1Char(':') + hex(r.number);
        return out.join(QLatin1Char(' ')).toStdString();
    }
};

class TestSystem : public TDBSystem
{
public:
    quint8 Country() const override { return 0; }
};

// A screen that writes down every program message it handles; `onMessage`
// may act on one (broadcast again, throw...).
class LoggingScreen : public TRzChildGroupBarForm
{
    Q_OBJECT
public:
    LoggingScreen(MessageLog& log, QWidget* parent) : TRzChildGroupBarForm(parent), log_(log) {}

    std::function<void(ProgramMessage&)> onMessage;
    bool releaseOnHide = false;
    bool canLeave = true;
    int selectionRuns = 0;
    int taskRuns = 0;
    int loads = 0;

    bool ReleaseOnHide() const override { return releaseOnHide; }
    bool CanLeave() const override { return canLeave; }
    void SelectionChanged() override { ++selectionRuns; }
    void UpdateTasks() override { ++taskRuns; }
    void LoadData() override
    {
        ++loads;
        TRzChildGroupBarForm::LoadData();
    }

protected:
    bool HandleMessage(ProgramMessage& m) override
    {
        log_.items.append({screenName(), m.number(), m.wParam(), m.data()});
        if (onMessage)
            onMessage(m);
        return TRzChildGroupBarForm::HandleMessage(m);
    }

private:
    MessageLog& log_;
};

// Stands in for the main window: logs, and passes the navigation messages on
// to their screens the way the real one does.
class TestMainWindow : public QWidget
{
public:
    TestMainWindow(MessageLog& log, TChildPages*& pages) : log_(log), pages_(pages) {}
    std::function<void(ProgramMessage&)> onMessage;

protected:
    bool event(QEvent* e) override
    {
        if (!IsProgramMessageNumber(int(e->type())))
            return QWidget::event(e);
        return DispatchProgramMessage(e, [this](ProgramMessage& m) {
            log_.items.append({QStringLiteral("main"), m.number(), m.wParam(), m.data()});
            if (onMessage)
                onMessage(m);
            if (m.number() == int(WM_ENTER_INVOICE))
                pages_->ShowChildFormMsg(QStringLiteral("InvoiceEntryForm"), m.number(), m.wParam(), m.record());
            return true;
        });
    }

private:
    MessageLog& log_;
    TChildPages*& pages_;
};

// Main window, pages and system object wired as the program does it, with
// the screens registered under real names.
struct Frame
{
    MessageLog log;
    TestSystem system;
    ScreenRegistry registry;
    TChildPages* pages = nullptr;
    TestMainWindow window{log, pages};
    TFrameHost host{&window};
    ServiceInstall<RecordResolver> resolverInstall{host};
    std::map<std::pair<quint8, qint32>, int> records; // the "company data"

    explicit Frame(const QStringList& names = {QStringLiteral("CustomerForm"), QStringLiteral("InvoiceListForm"),
                                               QStringLiteral("InvoiceEntryForm")})
    {
        for (const QString& name : names)
            registry.Register(name, [this](QWidget* parent) -> TRzChildForm* { return new LoggingScreen(log, parent); });
        pages = new TChildPages(registry, &system, &window);
        system.SetHost(&host);
        host.setRecordLookup([this](quint8 type, qint32 lrn) -> const void* {
            auto it = records.find({type, lrn});
            return it == records.end() ? nullptr : &it->second;
        });
        window.resize(800, 600);
    }
    ~Frame() { system.SetHost(nullptr); }

    LoggingScreen* screen(const QString& name) const
    {
        QWidget* sheet = pages->FindChildSheet(name);
        return sheet ? static_cast<LoggingScreen*>(TChildPages::GetChildForm(sheet)) : nullptr;
    }
};

} // namespace qm::test
