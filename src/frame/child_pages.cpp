/*
 * Switches the main window between child screens, building and freeing them as their pages need.
 * Each page is a plain sheet that carries its screen's registered name as a property and holds the
 * screen as its single child, so a sheet can outlive its screen and have it built again from the
 * name. Navigation runs from ShowChildFormMsg through FindChildSheet and SwitchChildFormPage,
 * which hides the old screen and shows the new one, to the message posted at the end.
 */
#include "frame/child_pages.h"

#include "frame/child_group_bar_form.h"
#include "frame/screen_registry.h"
#include "core/checks.h"
#include "store/db_system.h"

#include <QVBoxLayout>

namespace qm {

namespace {

const char* const kNameProperty = "qm_screenName";

} // namespace

TChildPages::TChildPages(const ScreenRegistry& registry, TDBSystem* system, QWidget* parent)
    : QStackedWidget(parent), registry_(registry), system_(system)
{
    setObjectName(QStringLiteral("pcMain"));
    // The first widget added to a stack becomes its current one, so the control starts with no
    // page active; activeSheet and sheets leave this blank page out.
    noPage_ = new QWidget(this);
    addWidget(noPage_);
}

TRzChildForm* TChildPages::createScreen(QWidget* sheet, const QString& name)
{
    TRzChildForm* screen = registry_.Create(name, sheet);
    if (!screen)
        return nullptr;
    sheet->layout()->addWidget(screen);
    // Hidden explicitly, so that showing the page does not show the screen before ShowTabSheet
    // does. A screen not yet shown gets no hide event, so FormHide is called by hand to suspend
    // its actions.
    screen->hide();
    screen->FormHide();
    if (system_) {
        system_->AddChildForm(screen);
        screen->setListedIn(system_);
    }
    emit screenCreated(screen);
    return screen;
}

QWidget* TChildPages::AddChildSheet(const QString& name, const QString& caption)
{
    if (!registry_.IsRegistered(name))
        return nullptr;
    auto* sheet = new QWidget(this);
    sheet->setObjectName(QStringLiteral("ts") + name);
    sheet->setWindowTitle(caption);
    sheet->setProperty(kNameProperty, name);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    addWidget(sheet);
    return sheet;
}

QWidget* TChildPages::CreateChildForm(const QString& name, const QString& caption)
{
    QWidget* sheet = AddChildSheet(name, caption);
    if (!sheet)
        return nullptr;
    if (!createScreen(sheet, name)) {
        removeWidget(sheet);
        delete sheet;
        return nullptr;
    }
    return sheet;
}

// The first match wins, so a name has to be unique among the pages.
QWidget* TChildPages::FindChildSheet(const QString& name) const
{
    for (QWidget* sheet : sheets())
        if (sheet->property(kNameProperty).toString() == name)
            return sheet;
    return nullptr;
}

TRzChildForm* TChildPages::GetChildForm(QWidget* sheet)
{
    TmtCheck::IsAssigned(sheet, QStringLiteral("ATabSheet"), QStringLiteral("cfUtils.GetChildForm"));
    const QList<QWidget*> controls = sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // A second widget placed directly on the sheet makes this return nullptr, and ShowTabSheet
    // would then build another screen beside the first.
    if (controls.size() != 1)
        return nullptr;
    return qobject_cast<TRzChildForm*>(controls.first());
}

TRzChildForm* TChildPages::BuildChildForm(const QString& name)
{
    QWidget* sheet = FindChildSheet(name);
    if (!sheet)
        return nullptr;
    TRzChildForm* screen = GetChildForm(sheet);
    return screen ? screen : createScreen(sheet, name);
}

TRzChildForm* TChildPages::ShowTabSheet(QWidget* sheet)
{
    TRzChildForm* screen = GetChildForm(sheet);
    if (!screen)
        screen = createScreen(sheet, sheetName(sheet));
    if (screen)
        screen->show();
    return screen;
}

TRzChildForm* TChildPages::HideTabSheet(QWidget* sheet)
{
    TmtCheck::IsAssigned(sheet, QStringLiteral("ATabSheet"), QStringLiteral("cfUtils.HideTabSheet"));
    TRzChildForm* screen = GetChildForm(sheet);
    if (!screen)
        return nullptr;
    screen->hide();
    // A released screen is still returned below; the pointer holds until the event loop deletes
    // the screen.
    if (screen->ReleaseOnHide())
        ReleaseTabSheet(sheet);
    return screen;
}

void TChildPages::ReleaseTabSheet(QWidget* sheet)
{
    if (!sheet)
        return;
    const QList<QWidget*> controls = sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = controls.size() - 1; i >= 0; --i) {
        QWidget* control = controls[i];
        if (auto* screen = qobject_cast<TRzChildForm*>(control)) {
            // Out of the list now, so neither a broadcast nor a lookup finds
            // it; freed once the current event is done with it.
            if (screen->listedIn()) {
                screen->listedIn()->RemoveChildForm(screen);
                screen->setListedIn(nullptr);
            }
            screen->hide();
            // Off the sheet at once, so GetChildForm finds no screen here and the next show builds
            // a new one.
            screen->setParent(nullptr);
            screen->deleteLater();
        } else {
            delete control;
        }
    }
}

// Leaving a page: nothing changes when the page is already active or the
// screen refuses to be left. The task pane's width travels from a list
// screen to the next list screen through Tag.
TRzChildForm* TChildPages::SwitchChildFormPage(QWidget* sheet)
{
    QWidget* old = activeSheet();
    TRzChildForm* oldScreen = old ? GetChildForm(old) : nullptr;
    if (old && old == sheet)
        return oldScreen;
    if (oldScreen) {
        if (!oldScreen->CanLeave())
            return oldScreen;
        // This reads the applied width, and SetSplitterPosition below makes it the wanted one: a
        // pane of 208 pixels is asked for as 208 on the next list screen, whose automatic width
        // ends. A screen without a task pane leaves tag_ as it is.
        if (auto* list = qobject_cast<TRzChildGroupBarForm*>(oldScreen))
            tag_ = list->GetSplitterPosition();
    }
    if (old)
        HideTabSheet(old);
    if (!sheet)
        return oldScreen;
    setCurrentWidget(sheet);
    TRzChildForm* screen = ShowTabSheet(sheet);
    if (tag_ > 0)
        if (auto* list = qobject_cast<TRzChildGroupBarForm*>(screen))
            list->SetSplitterPosition(tag_);
    return screen;
}

TRzChildForm* TChildPages::ShowChildFormMsg(const QString& name, int number, quint32 wParam, RecordRef record)
{
    struct BusyScope
    {
        TDBSystem* system;
        explicit BusyScope(TDBSystem* s) : system(s)
        {
            if (system)
                system->LockUI();
        }
        ~BusyScope()
        {
            // An exception leaving a destructor would end the program, hence Guarded.
            if (system)
                Guarded([this] { system->UnlockUI(); });
        }
    } busy(system_);

    QWidget* sheet = FindChildSheet(name);
    if (!sheet)
        return nullptr;
    TRzChildForm* screen = SwitchChildFormPage(sheet);
    // When the old screen refuses to be left, SwitchChildFormPage returns that one; it is not on
    // this sheet, so it does not get a message meant for another screen.
    if (screen && GetChildForm(sheet) == screen)
        PostProgramMessage(screen, number, wParam, record);
    return screen;
}

// Unlike SwitchChildFormPage, this does not ask CanLeave, keep the pane's width or release the
// screen.
void TChildPages::ClearActivePage()
{
    if (QWidget* old = activeSheet())
        if (TRzChildForm* screen = GetChildForm(old))
            screen->hide();
    setCurrentWidget(noPage_);
}

QWidget* TChildPages::activeSheet() const
{
    QWidget* current = currentWidget();
    return current == noPage_ ? nullptr : current;
}

QList<QWidget*> TChildPages::sheets() const
{
    QList<QWidget*> result;
    for (int i = 0; i < count(); ++i)
        if (widget(i) != noPage_)
            result << widget(i);
    return result;
}

QString TChildPages::sheetName(QWidget* sheet) const
{
    return sheet ? sheet->property(kNameProperty).toString() : QString();
}

} // namespace qm
