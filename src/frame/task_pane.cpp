/*
 * Builds a scrolling column of captioned groups whose tool buttons stand for actions, and keeps
 * what is shown in step with those actions. A change to an action leads to updateGroup, which
 * works out afresh which buttons, gaps and group box to show. Between BeginUpdate and EndUpdate
 * that work is only noted per group and done once at the end. Groups are addressed by their
 * position in the list, and within a group the actions and buttons run in parallel, so the same
 * index must name a pair.
 */
#include "frame/task_pane.h"

#include <QAction>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

bool MatchCaptionPattern(const QString& pattern, const QString& text)
{
    if (pattern.isEmpty())
        return text.isEmpty();
    const QChar star = QLatin1Char('*');
    const bool head = pattern.startsWith(star);
    const bool tail = pattern.endsWith(star);
    // A lone "*" is both first and last character, so lengths 1 and 2 match any text. "*PRINT*"
    // has 7 characters, and mid(1, 5) leaves "PRINT" to look for. A star further inside is an
    // ordinary character.
    if (head && tail)
        return pattern.size() <= 2 || text.contains(pattern.mid(1, pattern.size() - 2));
    if (head)
        return text.endsWith(pattern.mid(1));
    if (tail)
        return text.startsWith(pattern.left(pattern.size() - 1));
    return pattern == text;
}

namespace {

// The column of groups, with its gradient behind them.
class TaskColumn : public QWidget
{
  public:
    using QWidget::QWidget;

    void SetGradient(const QColor& top, const QColor& bottom)
    {
        top_ = top;
        bottom_ = bottom;
        update();
    }

  protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (!top_.isValid())
            return;
        // The gradient spans the full height, not the exposed rectangle, so a partial repaint
        // joins the colours already on screen.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, top_);
        gradient.setColorAt(1, bottom_);
        QPainter painter(this);
        painter.fillRect(e->rect(), gradient);
    }

  private:
    QColor top_;
    QColor bottom_;
};

} // namespace

THyGroupBar::THyGroupBar(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("gbTasks"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    column_ = new TaskColumn(this);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(8, 8, 8, 8);
    columnLayout_->setSpacing(8);
    // This stretch must stay the last item: it takes the spare height and keeps the groups at the
    // top.
    columnLayout_->addStretch(1);
    setWidget(column_);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &THyGroupBar::OnScroll);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &THyGroupBar::OnScroll);
}

int THyGroupBar::addGroup(const QString& caption)
{
    Group g;
    g.caption = caption;
    g.box = new QWidget(column_);
    auto* layout = new QVBoxLayout(g.box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* title = new QLabel(caption, g.box);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    g.title = title;
    g.items = layout;
    // Inserts before the stretch: with only the stretch present count() is 1, so the first group
    // goes in at 0 and the second at 1.
    columnLayout_->insertWidget(columnLayout_->count() - 1, g.box);
    groups_.append(g);
    return int(groups_.size()) - 1;
}

QToolButton* THyGroupBar::addItem(int group, QAction* action)
{
    if (group < 0 || group >= groups_.size() || !action)
        return nullptr;
    Group& g = groups_[group];
    auto* button = new QToolButton(g.box);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Inside BeginUpdate the updateGroup call below is put off, so the button takes its action's
    // visibility here.
    button->setVisible(action->isVisible());
    g.items->addWidget(button);
    g.actions.append(action);
    g.buttons.append(button);
    g.entries.append(button);
    // Captures the index, since a reference into groups_ could dangle once addGroup grows the
    // list. With the button as context, the connection ends when the button is destroyed.
    connect(action, &QAction::changed, button, [this, group] { updateGroup(group); });
    updateGroup(group);
    return button;
}

void THyGroupBar::addSeparator(int group)
{
    if (group < 0 || group >= groups_.size())
        return;
    Group& g = groups_[group];
    auto* gap = new QWidget(g.box);
    gap->setFixedHeight(8);
    g.items->addWidget(gap);
    g.entries.append(gap);
    updateGroup(group);
}

void THyGroupBar::updateGroup(int group)
{
    if (updateCount_ > 0) {
        pendingGroups_.insert(group);
        return;
    }
    Group& g = groups_[group];
    bool anyShown = false;
    QWidget* pendingGap = nullptr;
    for (QWidget* entry : g.entries) {
        // Gaps are plain widgets: compare addresses without claiming a type.
        int index = -1;
        for (int i = 0; i < g.buttons.size(); ++i)
            if (static_cast<QWidget*>(g.buttons[i]) == entry) index = i;
        if (index < 0) {
            // Each gap starts hidden and is remembered only after a shown button; the next shown
            // button reveals it. For A, gap, hidden B, gap, C the second gap replaces the first,
            // so A and C are one gap apart. Leading and trailing gaps stay hidden.
            entry->setVisible(false);
            if (anyShown)
                pendingGap = entry;
            continue;
        }
        const bool shown = g.actions[index]->isVisible();
        entry->setVisible(shown);
        if (shown) {
            if (pendingGap)
                pendingGap->setVisible(true);
            pendingGap = nullptr;
            anyShown = true;
        }
    }
    // A group without actions keeps its box, while one whose actions are all hidden loses it,
    // title included.
    g.box->setVisible(anyShown || g.actions.isEmpty());
}

bool THyGroupBar::isGroupVisible(int group) const
{
    // isHidden asks about the box itself; isVisible would also be false while a parent is not
    // shown.
    return group >= 0 && group < groups_.size() && !groups_[group].box->isHidden();
}

QString THyGroupBar::groupCaption(int group) const
{
    return group >= 0 && group < groups_.size() ? groups_[group].caption : QString();
}

void THyGroupBar::setGroupCaption(int group, const QString& caption)
{
    if (group < 0 || group >= groups_.size())
        return;
    groups_[group].caption = caption;
    groups_[group].title->setText(caption);
}

QList<QAction*> THyGroupBar::groupActions(int group) const
{
    return group >= 0 && group < groups_.size() ? groups_[group].actions : QList<QAction*>();
}

QToolButton* THyGroupBar::buttonFor(QAction* action) const
{
    for (const Group& g : groups_)
        for (int i = 0; i < g.actions.size(); ++i)
            if (g.actions[i] == action)
                return g.buttons[i];
    return nullptr;
}

void THyGroupBar::setClickByCaption(const QString& pattern)
{
    // Splits at the first slash: "Reports/Print*" gives "REPORTS" and "PRINT*". Without a group
    // part every group is searched.
    const qsizetype slash = pattern.indexOf(QLatin1Char('/'));
    const QString groupPart = slash >= 0 ? pattern.left(slash).toUpper() : QString();
    const QString itemPart = (slash >= 0 ? pattern.mid(slash + 1) : pattern).toUpper();
    if (itemPart.isEmpty())
        return;
    for (const Group& g : groups_) {
        if (!groupPart.isEmpty() && !MatchCaptionPattern(groupPart, g.caption.toUpper()))
            continue;
        for (QAction* a : g.actions) {
            // text() returns a copy, so stripping the "&" leaves the action's own caption alone.
            if (MatchCaptionPattern(itemPart, a->text().remove(QLatin1Char('&')).toUpper())) {
                a->trigger();
                return;
            }
        }
    }
}

void THyGroupBar::SetBackgroundGradient(const QColor& top, const QColor& bottom)
{
    // The cast relies on the constructor having made column_ a TaskColumn.
    static_cast<TaskColumn*>(column_)->SetGradient(top, bottom);
}

void THyGroupBar::BeginUpdate()
{
    // Calls may nest; only the outermost pair stops and restarts painting.
    if (updateCount_++ == 0)
        column_->setUpdatesEnabled(false);
}

void THyGroupBar::EndUpdate()
{
    // The count must reach 0 before the loop below, or updateGroup would queue the groups again
    // instead of updating them.
    if (updateCount_ > 0 && --updateCount_ == 0) {
        // A group whose actions changed meanwhile is brought up to date now,
        // once, and laid out once rather than at every button shown or hidden.
        const QSet<int> pending = std::exchange(pendingGroups_, {});
        for (int group : pending) {
            QLayout* items = groups_[group].items;
            items->setEnabled(false);
            updateGroup(group);
            items->setEnabled(true);
            items->activate();
        }
        column_->setUpdatesEnabled(true);
    }
}

void THyGroupBar::scrollToTop()
{
    // OnScroll follows only if this moves the bar.
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

} // namespace qm
