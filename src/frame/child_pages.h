#pragma once

#include "frame/messages.h"

#include <QStackedWidget>

namespace qm {

class ScreenRegistry;
class TDBSystem;
class TRzChildForm;

// The main window's page control: one page ("tab sheet") per child screen,
// no tabs shown, at most one page active. A page remembers the name its
// screen was registered under, so a screen released on hide (testing switch)
// is created again when its page comes back.
class TChildPages : public QStackedWidget
{
    Q_OBJECT
public:
    // The system object may be null (no broadcasts reach the screens then).
    TChildPages(const ScreenRegistry& registry, TDBSystem* system, QWidget* parent = nullptr);

    // A new page holding a new, hidden screen of the registered name, listed
    // in the system object; nullptr (and no page) when nobody registered it.
    QWidget* CreateChildForm(const QString& name, const QString& caption);
    // A new page for the registered name whose screen is built the first
    // time the page is shown, so a screen nobody visits costs nothing and
    // one built late starts from the company as it is then; nullptr when
    // nobody registered the name.
    QWidget* AddChildSheet(const QString& name, const QString& caption);

    // The page of the screen registered under the name, also while its
    // screen is released; nullptr when there is none.
    QWidget* FindChildSheet(const QString& name) const;

    // The page's screen, or nullptr when the page holds none. A null page
    // fails the argument check.
    static TRzChildForm* GetChildForm(QWidget* sheet);

    // The screen of the named page, built (hidden) when it is not there yet;
    // nullptr when there is no such page.
    TRzChildForm* BuildChildForm(const QString& name);

    // Shows the page's screen, creating it again when it was released.
    TRzChildForm* ShowTabSheet(QWidget* sheet);
    // Hides the page's screen and releases it when it asks to be.
    TRzChildForm* HideTabSheet(QWidget* sheet);
    // Takes the screen out of the system object's list at once and frees it
    // when control is back in the event loop.
    void ReleaseTabSheet(QWidget* sheet);

    // Leaves the active page for the given one (see the .cpp for the rules);
    // the screen shown afterwards.
    TRzChildForm* SwitchChildFormPage(QWidget* sheet);

    // The navigation step of the main window: inside the busy lock, switch
    // to the named screen and post it the message (number, WParam and record
    // unchanged). A name without a page changes nothing.
    TRzChildForm* ShowChildFormMsg(const QString& name, int number, quint32 wParam = 0, RecordRef record = {});
    TRzChildForm* ShowChildForm(const QString& name) { return ShowChildFormMsg(name, WM_SHOW_CHILD); }

    // No page active (after start-up, before the first screen is shown).
    void ClearActivePage();
    QWidget* activeSheet() const;
    QList<QWidget*> sheets() const;
    QString sheetName(QWidget* sheet) const;

    // The task-pane width carried from one list screen to the next (0: none).
    int Tag() const { return tag_; }

signals:
    // A screen was built on its page (hidden, and listed in the system object).
    void screenCreated(TRzChildForm* screen);

private:
    TRzChildForm* createScreen(QWidget* sheet, const QString& name);

    const ScreenRegistry& registry_;
    TDBSystem* system_;
    QWidget* noPage_ = nullptr;
    int tag_ = 0;
};

} // namespace qm
