#pragma once

#include <QScrollArea>
#include <QSet>

class QAction;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qm {

// "Reports/Print*" style pattern of a caption: both empty match; an empty
// pattern matches nothing else; "*x*" means contains x ("*" and "**" match
// anything), "*x" ends with x, "x*" begins with x, otherwise equal.
bool MatchCaptionPattern(const QString& pattern, const QString& text);

// The task pane of the list screens: a scrolling column of captioned groups,
// each a column of tool buttons bound to the screen's actions (a button
// follows its action's text, icon, enabled and visible state). A group whose
// actions are all hidden is hidden with them, so a pane never shows a caption
// with nothing under it.
class THyGroupBar : public QScrollArea
{
    Q_OBJECT
public:
    explicit THyGroupBar(QWidget* parent = nullptr);

    // Returns the group's index.
    int addGroup(const QString& caption);
    QToolButton* addItem(int group, QAction* action);
    // A gap between two items; it shows only between two visible items.
    void addSeparator(int group);
    bool isGroupVisible(int group) const;

    int groupCount() const { return int(groups_.size()); }
    QString groupCaption(int group) const;
    void setGroupCaption(int group, const QString& caption);
    QList<QAction*> groupActions(int group) const;
    QToolButton* buttonFor(QAction* action) const;

    // Clicks the first item matching "group/item" or "item" (see
    // MatchCaptionPattern; captions compared upper-case without their "&").
    void setClickByCaption(const QString& pattern);

    // The column behind the groups is filled with a gradient from top to
    // bottom (none: the window's own background).
    void SetBackgroundGradient(const QColor& top, const QColor& bottom);

    // No repaint between the two; the groups whose actions change between
    // them are brought up to date at the end.
    void BeginUpdate();
    void EndUpdate();
    void scrollToTop();

signals:
    void OnScroll();

private:
    struct Group
    {
        QString caption;
        QWidget* box = nullptr;
        QLabel* title = nullptr;
        QVBoxLayout* items = nullptr;
        QList<QAction*> actions;
        QList<QToolButton*> buttons;
        QList<QWidget*> entries; // buttons and separators in order
    };

    void updateGroup(int group);

    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QList<Group> groups_;
    int updateCount_ = 0;
    QSet<int> pendingGroups_;
};

} // namespace qm
