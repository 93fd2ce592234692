#include "frame/colour_scheme.h"

#include "frame/child_group_bar_form.h"
#include "frame/dialog_font.h"
#include "frame/task_pane.h"

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableView>

namespace qm {

namespace {

QString rgb(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

void schemeChildForm(TRzChildForm* form)
{
    form->lTitle()->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgb(AccentColour())));
    form->SetGradientFrom(QColor(255, 255, 255));
    form->SetGradientTo(PaleColour());
}

void schemeGroupBarForm(TRzChildGroupBarForm* form)
{
    QFont f = form->font();
    SetDialogFont(f);
    form->setFont(f);
    QFont tasks = form->gbTasks()->font();
    SetDialogFont(tasks);
    form->gbTasks()->setFont(tasks);
    form->gbTasks()->setStyleSheet(
        QStringLiteral("#gbTasks > QWidget > QWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 %1, stop:1 %2); }")
            .arg(rgb(AccentColour()), rgb(PaleColour())));
    form->VSplitter()->setStyleSheet(
        QStringLiteral("QSplitter::handle { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
            .arg(rgb(PaleColour()), rgb(AccentColour())));
}

void schemeGrid(QTableView* grid)
{
    QFont f = grid->font();
    SetDialogFont(f);
    grid->setFont(f);
    QFont bold = f;
    bold.setBold(true);
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()})
        header->setFont(bold);
    grid->horizontalHeader()->setFixedHeight(24);
    const QString gradient =
        QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 #ffffff)").arg(rgb(PaleColour()));
    grid->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; }"
                                       "QTableView { selection-background-color: %2; selection-color: %3; }")
                            .arg(gradient, rgb(PaleColour()), rgb(AccentColour())));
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
