#pragma once

#include <QScrollArea>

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
// follows its action's text, icon, enabled and visible state).
class THyGroupBar : public QScrollArea
{
    Q_OBJECT
public:
    explicit THyGroupBar(QWidget* parent = nullptr);

    // Returns the group's index.
    int addGroup(const QString& caption);
    QToolButton* addItem(int group, QAction* action);

    int groupCount() const { return int(groups_.size()); }
    QString groupCaption(int group) const;
    QList<QAction*> groupActions(int group) const;
    QToolButton* buttonFor(QAction* action) const;

    // Clicks the first item matching "group/item" or "item" (see
    // MatchCaptionPattern; captions compared upper-case without their "&").
    void setClickByCaption(const QString& pattern);

    // No repaint between the two.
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
        QVBoxLayout* items = nullptr;
        QList<QAction*> actions;
        QList<QToolButton*> buttons;
    };

    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QList<Group> groups_;
    int updateCount_ = 0;
};

} // namespace qm
