#include "frame/colour_scheme.h"

#include "frame/child_group_bar_form.h"
#include "frame/dialog_font.h"
#include "frame/task_pane.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSplitterHandle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <qdrawutil.h>

namespace qm {

namespace {

// Draws the titles of a grid's columns and rows on a gradient from the pale
// colour at the top to white, the rest as the program's style does. The
// background is the program's own whatever the desktop's colours, so the
// titles' text is too: a dark desktop's light text would vanish on it.
class GridHeaderStyle : public QProxyStyle
{
  public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_Header || element == CE_HeaderLabel) {
            if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
                QStyleOptionHeader dark = *header;
                for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
                    dark.palette.setColor(role, Qt::black);
                QProxyStyle::drawControl(element, &dark, painter, widget);
                return;
            }
        }
        if (element != CE_HeaderSection) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QLinearGradient gradient(option->rect.topLeft(), option->rect.bottomLeft());
        gradient.setColorAt(0, PaleColour());
        gradient.setColorAt(1, Qt::white);
        painter->fillRect(option->rect, gradient);
        // Raised, as the screens' titles have always been drawn.
        QPalette bevel = option->palette;
        bevel.setColor(QPalette::Light, Qt::white);
        bevel.setColor(QPalette::Midlight, Qt::white);
        bevel.setColor(QPalette::Dark, QColor(160, 160, 160));
        bevel.setColor(QPalette::Shadow, Qt::black);
        qDrawWinPanel(painter, option->rect, bevel, false, nullptr);
    }
};

// Fills the bars between the parts of a list screen with a gradient from
// their left to their right end.
class SplitterHandleGradient : public QObject
{
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Paint)
            return false;
        auto* handle = static_cast<QWidget*>(watched);
        QLinearGradient gradient(0, 0, handle->width(), 0);
        gradient.setColorAt(0, PaleColour());
        gradient.setColorAt(1, AccentColour());
        QPainter painter(handle);
        painter.fillRect(handle->rect(), gradient);
        return true;
    }
};

QStyle* gridHeaderStyle()
{
    // One for every grid, gone with the application.
    static QPointer<GridHeaderStyle> style;
    if (!style) {
        style = new GridHeaderStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void schemeChildForm(TRzChildForm* form)
{
    QPalette title = form->lTitle()->palette();
    title.setColor(QPalette::WindowText, AccentColour());
    form->lTitle()->setPalette(title);
    form->SetGradientFrom(QColor(255, 255, 255));
    form->SetGradientTo(PaleColour());
}

// The colours are set on the widgets themselves rather than through style
// sheets: a style sheet makes every widget under it slower to lay out and to
// draw.
void schemeGroupBarForm(TRzChildGroupBarForm* form)
{
    QFont f = form->font();
    SetDialogFont(f);
    form->setFont(f);
    QFont tasks = form->gbTasks()->font();
    SetDialogFont(tasks);
    form->gbTasks()->setFont(tasks);
    form->gbTasks()->SetBackgroundGradient(AccentColour(), PaleColour());
    auto* handles = new SplitterHandleGradient(form);
    for (QSplitter* splitter : form->findChildren<QSplitter*>())
        for (int i = 1; i < splitter->count(); ++i)
            splitter->handle(i)->installEventFilter(handles);
}

void schemeGrid(QTableView* grid)
{
    QFont f = grid->font();
    SetDialogFont(f);
    grid->setFont(f);
    QFont bold = f;
    bold.setBold(true);
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        header->setFont(bold);
        header->setStyle(gridHeaderStyle());
    }
    grid->horizontalHeader()->setFixedHeight(24);
    QPalette selection = grid->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        selection.setColor(group, QPalette::Highlight, PaleColour());
        selection.setColor(group, QPalette::HighlightedText, AccentColour());
    }
    grid->setPalette(selection);
}

} // namespace

void ApplyColourScheme(QWidget* control)
{
    if (!control)
        return;
    if (auto* form = qobject_cast<TRzChildForm*>(control)) {
        schemeChildForm(form);
        if (auto* list = qobject_cast<TRzChildGroupBarForm*>(control))
            schemeGroupBarForm(list);
    } else if (auto* grid = qobject_cast<QTableView*>(control)) {
        schemeGrid(grid);
    }
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        ApplyColourScheme(child);
}

} // namespace qm
