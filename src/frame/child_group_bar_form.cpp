/*
 * Keeps a list screen's task pane in step with its grid, with one recomputation for a burst of
 * events. Grid events and the selection setters raise selectionFlag_ or tasksFlag_; scheduleUpdate
 * then queues a single UpdateActions, which calls the descendant's SelectionChanged and
 * UpdateTasks as the flags ask. While the screen is hidden the flags wait for the next show, and
 * from CompanyClosing to CompanyOpened nothing is recomputed. The pane's width is worked out apart
 * from this: applySplitterPosition fits the wanted width to the splitter, again at each resize.
 */
#include "frame/child_group_bar_form.h"

#include "frame/dialog_font.h"
#include "frame/task_pane.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace qm {

namespace {

// The task pane keeps between these shares of the screen's width, and
// between these pixel widths; until a width is asked for or dragged to, it
// takes the usual share, or more when its widest task needs it.
constexpr double kUsualShare = 0.26;
constexpr double kMinShare = 0.10;
constexpr double kMaxShare = 0.33;
constexpr int kMinWidth = 60;
constexpr int kMaxWidth = 399;

} // namespace

TRzChildGroupBarForm::TRzChildGroupBarForm(QWidget* parent) : TRzChildForm(parent)
{
    QFont f = font();
    SetDialogFont(f);
    setFont(f);

    splitter_ = new QSplitter(Qt::Horizontal, clientArea());
    splitter_->setObjectName(QStringLiteral("VSplitter"));
    splitter_->setChildrenCollapsible(false);
    pnlLeft_ = new QWidget(splitter_);
    pnlLeft_->setObjectName(QStringLiteral("pnlLeft"));
    gbTasks_ = new THyGroupBar(pnlLeft_);
    auto* left = new QVBoxLayout(pnlLeft_);
    left->setContentsMargins(4, 4, 4, 4);
    left->addWidget(gbTasks_);
    pnlRight_ = new QWidget(splitter_);
    pnlRight_->setObjectName(QStringLiteral("pnlRight"));
    splitter_->addWidget(pnlLeft_);
    splitter_->addWidget(pnlRight_);
    splitter_->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    // The pane's width follows the splitter's own size, which its layout
    // sets after the screen's resize has been handled.
    splitter_->installEventFilter(this);
    // A drag sets the applied and the wanted width alike, which ends the automatic width; the
    // limits come in at the next applySplitterPosition.
    connect(splitter_, &QSplitter::splitterMoved, this,
            [this](int pos, int) { splitterPosition_ = wantedSplitterPosition_ = pos; });

    applySplitterPosition();
}

void TRzChildGroupBarForm::HookGrid(QAbstractItemView* grid)
{
    if (!grid)
        return;
    grid_ = grid;
    gridViewport_ = grid->viewport();
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    // These signals belong to the selection model the grid has now. setModel installs a new one,
    // so a grid is hooked after its model is set.
    if (QItemSelectionModel* selection = grid->selectionModel()) {
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { SetSelectionChanged(true); });
        connect(selection, &QItemSelectionModel::currentChanged, this, [this] { SetSelectionChanged(true); });
    }
}

bool TRzChildGroupBarForm::IsNavigationKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool TRzChildGroupBarForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == splitter_ && e->type() == QEvent::Resize)
        applySplitterPosition();
    // Only addresses are compared: the grid may be part-way through its
    // destruction when its last events arrive.
    if (watched && (watched == grid_.data() || watched == gridViewport_.data())) {
        // The filter runs before the grid has acted on the event, so the new selection cannot be
        // read here; the queued update looks at the grid later.
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            mouseDown_ = true;
            break;
        case QEvent::MouseButtonRelease:
            if (mouseDown_) {
                mouseDown_ = false;
                SetSelectionChanged(true);
            }
            break;
        case QEvent::KeyPress:
            if (IsNavigationKey(static_cast<QKeyEvent*>(e)->key()))
                SetSelectionChanged(true);
            break;
        default:
            break;
        }
    }
    return TRzChildForm::eventFilter(watched, e);
}

void TRzChildGroupBarForm::scheduleUpdate()
{
    if (companyClosed_)
        return;
    // A hidden screen posts nothing but keeps its flags for FormShow and showEvent. With
    // updatePosted_ set, ten quick events lead to one queued call.
    if (!(selectionFlag_ || tasksFlag_) || !isVisible() || updatePosted_)
        return;
    updatePosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update runs, so a flag raised during it can queue another call.
            updatePosted_ = false;
            Guarded([this] { UpdateActions(); });
        },
        Qt::QueuedConnection);
}

void TRzChildGroupBarForm::SetSelectionChanged(bool flag)
{
    selectionFlag_ = flag;
    scheduleUpdate();
}

void TRzChildGroupBarForm::SetTasksChanged(bool flag)
{
    tasksFlag_ = flag;
    scheduleUpdate();
}

void TRzChildGroupBarForm::SetCustomerSelection(quint8 state)
{
    if (state == customerSelection_)
        return;
    customerSelection_ = state;
    SetTasksChanged(true);
    emit OnCustomerSelectionChanged(state);
}

void TRzChildGroupBarForm::SetRowSelection(quint8 state)
{
    if (state == rowSelection_)
        return;
    rowSelection_ = state;
    SetTasksChanged(true);
    emit OnRowSelectionChanged(state);
}

void TRzChildGroupBarForm::SetSelectedRecord(const void* record)
{
    if (record == selectedRecord_)
        return;
    selectedRecord_ = record;
    emit OnSelectedRecordChanged(record);
    SetTasksChanged(true);
}

int TRzChildGroupBarForm::GetSplitterPosition() const
{
    return splitterPosition_;
}

void TRzChildGroupBarForm::SetSplitterPosition(int position)
{
    wantedSplitterPosition_ = position;
    applySplitterPosition();
}

// The scroll bar is counted whether it shows or not, so the captions still fit when it appears.
int TRzChildGroupBarForm::TaskPaneWidthNeeded() const
{
    const QMargins margins = pnlLeft_->layout()->contentsMargins();
    return gbTasks_->widget()->sizeHint().width() + gbTasks_->verticalScrollBar()->sizeHint().width() +
           2 * gbTasks_->frameWidth() + margins.left() + margins.right();
}

void TRzChildGroupBarForm::applySplitterPosition()
{
    const int total = splitter_->width();
    int wanted = wantedSplitterPosition_;
    if (wanted < 0) {
        // Wider only: a pane that jumped back and forth with every caption
        // change would be worse than one a little too wide.
        autoWidth_ = qMax(autoWidth_, TaskPaneWidthNeeded());
        wanted = qMax(total > 0 ? int(total * kUsualShare) : splitterPosition_, autoWidth_);
    }
    // The pixel limits come first and the shares last, so the shares win. In a splitter 800 wide
    // the usual share gives 208, inside 80 to 264; at 100 wide the minimum of 60 is cut to 33, and
    // at 5000 wide the maximum of 399 is raised to 500.
    int pos = qBound(kMinWidth, wanted, kMaxWidth);
    if (total > 0)
        pos = qBound(int(total * kMinShare), pos, qMax(int(total * kMinShare), int(total * kMaxShare)));
    splitterPosition_ = pos;
    splitter_->setSizes({pos, qMax(1, total - pos)});
}

void TRzChildGroupBarForm::showEvent(QShowEvent* e)
{
    TRzChildForm::showEvent(e);
    // Done directly, since a queued call would come after the show. Spontaneous shows come from
    // the window system, as when a minimised window is restored, and are left out.
    if (!e->spontaneous() && isVisible() && (selectionFlag_ || tasksFlag_))
        Guarded([this] { UpdateActions(); });
}

void TRzChildGroupBarForm::resizeEvent(QResizeEvent* e)
{
    TRzChildForm::resizeEvent(e);
    applySplitterPosition();
}

void TRzChildGroupBarForm::LoadData()
{
    loadPending_ = false;
}

void TRzChildGroupBarForm::InvalidateSelection()
{
    selectionFlag_ = true;
    tasksFlag_ = true;
    scheduleUpdate();
}

void TRzChildGroupBarForm::LoadDataWhenShown()
{
    if (isVisible())
        LoadData();
    else
        loadPending_ = true;
}

void TRzChildGroupBarForm::FormShow()
{
    TRzChildForm::FormShow();
    gbTasks_->scrollToTop();
    if (loadPending_)
        LoadData();
    scheduleUpdate();
}

void TRzChildGroupBarForm::CompanyClosing()
{
    // An update already queued finds the company closed, or nothing to do.
    companyClosed_ = true;
    selectionFlag_ = false;
    tasksFlag_ = false;
    // With companyClosed_ already set, the SetTasksChanged in here posts nothing. If a record was
    // selected it leaves tasksFlag_ raised, so the tasks are recomputed at the first update after
    // CompanyOpened.
    SetSelectedRecord(nullptr);
    TRzChildForm::CompanyClosing();
}

void TRzChildGroupBarForm::CompanyOpened()
{
    companyClosed_ = false;
    TRzChildForm::CompanyOpened();
}

void TRzChildGroupBarForm::UpdateActions()
{
    if (companyClosed_)
        return;
    if (selectionFlag_ || tasksFlag_) {
        // The pane is drawn again, whole, once its updates are enabled: only
        // when there is something to change in it.
        gbTasks_->BeginUpdate();
        // EndUpdate has to follow BeginUpdate even when SelectionChanged or UpdateTasks throws.
        struct EndGuard
        {
            THyGroupBar* bar;
            ~EndGuard() { bar->EndUpdate(); }
        } guard{gbTasks_};
        // The selection goes first: when SelectionChanged calls a setter such as SetRowSelection,
        // tasksFlag_ goes up and the test below serves it in the same pass. Each flag is cleared
        // before its call, so one raised again meanwhile is not lost.
        if (selectionFlag_) {
            selectionFlag_ = false;
            SelectionChanged();
        }
        if (tasksFlag_) {
            tasksFlag_ = false;
            UpdateTasks();
        }
    }
    // New captions may need more room. A width that was set or dragged stays as it is.
    if (wantedSplitterPosition_ < 0 && TaskPaneWidthNeeded() > autoWidth_)
        applySplitterPosition();
}

} // namespace qm
