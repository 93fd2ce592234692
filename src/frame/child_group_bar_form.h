#pragma once

#include "frame/child_form.h"

#include <QPointer>

class QAbstractItemView;
class QSplitter;

namespace qm {

class THyGroupBar;

// Selection states of the list screens: none, one, several.
enum SelectionState : quint8 { ssNone = 0, ssOne = 1, ssSeveral = 2 };

// The base of the list screens: the task pane on the left, the screen's grid
// (in pnlRight()) on the right, and deferred selection bookkeeping. Grid
// events only set flags; the selection and the tasks are recomputed once,
// when the event loop next runs out of events, however many came before.
class TRzChildGroupBarForm : public TRzChildForm
{
    Q_OBJECT
public:
    explicit TRzChildGroupBarForm(QWidget* parent = nullptr);

    // Takes the grid's mouse, key and selection events as selection changes.
    void HookGrid(QAbstractItemView* grid);

    void SetSelectionChanged(bool flag);
    void SetTasksChanged(bool flag);
    bool selectionFlag() const { return selectionFlag_; }
    bool tasksFlag() const { return tasksFlag_; }
    bool mouseDown() const { return mouseDown_; }

    void SetCustomerSelection(quint8 state);
    void SetRowSelection(quint8 state);
    quint8 customerSelection() const { return customerSelection_; }
    quint8 rowSelection() const { return rowSelection_; }
    void SetSelectedRecord(const void* record);
    const void* selectedRecord() const { return selectedRecord_; }

    int GetSplitterPosition() const;
    void SetSplitterPosition(int position);
    // The pane's width that shows every visible task caption whole.
    int TaskPaneWidthNeeded() const;

    // Recompute the selection state from the grid; enable and re-caption the
    // task actions; (re)fill from the data (descendants call the base, which
    // clears the load-pending flag); mark both selection and tasks stale.
    virtual void SelectionChanged() {}
    virtual void UpdateTasks() {}
    virtual void LoadData();
    virtual void InvalidateSelection();

    // LoadData now when the screen is visible, else at its next show.
    void LoadDataWhenShown();
    bool loadPending() const { return loadPending_; }

    void FormShow() override;
    // True from WM_COMPANY_CLOSING to WM_COMPANY_CHANGED: no record of a
    // company is there to look at, and the deferred update waits.
    bool companyClosed() const { return companyClosed_; }

    // The deferred update: SelectionChanged and UpdateTasks as their flags
    // ask. Runs by itself from the event queue, before the window's next
    // paint (which Qt queues behind every ordinary event), so the task pane
    // is laid out and drawn once, with the states it ends in.
    void UpdateActions();

    // Counts the grid's navigation keys (space, page keys, end, home, arrows).
    static bool IsNavigationKey(int qtKey);

    THyGroupBar* gbTasks() const { return gbTasks_; }
    QSplitter* VSplitter() const { return splitter_; }
    QWidget* pnlLeft() const { return pnlLeft_; }
    QWidget* pnlRight() const { return pnlRight_; }

signals:
    void OnCustomerSelectionChanged(quint8 state);
    void OnRowSelectionChanged(quint8 state);
    void OnSelectedRecordChanged(const void* record);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // A screen being shown brings its task pane up to date before it is
    // first laid out and drawn, rather than drawing it twice.
    void showEvent(QShowEvent* e) override;
    // The pending update is dropped with the selected record.
    void CompanyClosing() override;
    void CompanyOpened() override;

private:
    void scheduleUpdate();
    void applySplitterPosition();

    QSplitter* splitter_ = nullptr;
    QWidget* pnlLeft_ = nullptr;
    QWidget* pnlRight_ = nullptr;
    THyGroupBar* gbTasks_ = nullptr;
    QPointer<QObject> grid_;
    QPointer<QObject> gridViewport_;
    bool updatePosted_ = false;
    bool tasksFlag_ = false;
    bool selectionFlag_ = false;
    bool mouseDown_ = false;
    bool loadPending_ = false;
    bool companyClosed_ = false;
    quint8 customerSelection_ = ssNone;
    quint8 rowSelection_ = ssNone;
    const void* selectedRecord_ = nullptr;
    int splitterPosition_ = 155;
    // The width asked for or dragged to (-1: none yet, the usual share); the
    // applied one may be less while the screen is too narrow, and grows back
    // with the screen.
    int wantedSplitterPosition_ = -1;
    int autoWidth_ = 0;
};

} // namespace qm
