/*
 * Builds and runs the program's main window from the tables of screens, actions and menus at its
 * top. A chosen action runs inside Guarded and either shows a screen through navigate or calls the
 * handler found under its name; program messages arrive in event and are routed by handleMessage.
 * Handlers registered later make their actions visible through updateAvailability. Ordinary saves
 * pass through SaveData and wait for the busy gate, whereas closing saves directly in
 * SaveBeforeQuit. Building has a fixed order: actions, menus, tool bar, pages, screens, since a
 * later step looks up what an earlier one made.
 */
#include "app/main_window.h"

#include "app/about_box.h"
#include "app/branding.h"
#include "frame/busy_scope.h"
#include "frame/child_form.h"
#include "frame/child_pages.h"
#include "frame/colour_scheme.h"
#include "frame/common_data.h"
#include "frame/frame_host.h"
#include "frame/help.h"
#include "frame/screen_registry.h"
#include "frame/shared_dialogs.h"
#include "frame/status_progress.h"
#include "frame/system_record_lookup.h"
#include "platform/clock.h"
#include "platform/service.h"
#include "core/day_dates.h"
#include "core/exception.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/environment.h"
#include "core/text_codec.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace qm {

namespace {

// The pages of the child screens. The customer screen, which start-up
// shows, is there from the start and sees the company open; every other
// screen is built the first time its page is shown, so broadcasts reach the
// screens in the order they were first visited. An empty caption stands for
// the tax word of the company.
struct ScreenEntry
{
    // The key the pages are found by. The same spelling is needed in actionTable and in
    // handleMessage, or the page is not found.
    const char* name;
    const char* caption;
    bool atStart = false;
};
constexpr ScreenEntry screenTable[] = {
    {"CustomerForm", "Customers", true},
    {"InvoiceListForm", "List Invoices"},
    {"InvoiceEntryForm", "Enter Invoices"},
    {"ListReceiptsForm", "List Receipts"},
    {"ReceiptEntryForm", "Enter Receipt"},
    {"QuoteListForm", "List Quotes"},
    {"QuoteEntryForm", "Enter Quotes"},
    {"ListCreditNotesForm", "Credit Notes"},
    {"CreditNoteEntryForm", "Enter Credit Note"},
    {"LetterWritingForm", "Letter Writing"},
    {"ItemForm", "Items"},
    {"TaxForm", ""},
    {"PaymentTermsForm", "Terms"},
};

// The actions, their captions and the screens they show. A screen action is
// there when one of its screens is; every other action when it is registered.
struct ActionEntry
{
    // Serves as object name and as key in actions_ and handlers_, so it has to be unique.
    const char* name;
    const char* caption;
    const char* screen;    // shown, or shown when it holds unsaved work
    const char* altScreen; // the list shown otherwise
};
// Every id in the menu tables below, apart from the separator and "ManageCompanies", has to stand
// here, because buildMenus looks it up among the actions made from these rows. tbbCrash and
// tbbInvalidDB are made separately.
constexpr ActionEntry actionTable[] = {
    {"acCustomers", "&Customers", "CustomerForm", nullptr},
    {"acInvoices", "&Invoices", "InvoiceEntryForm", "InvoiceListForm"},
    {"acReceipts", "&Receipts", "ReceiptEntryForm", "ListReceiptsForm"},
    {"acQuotes", "&Quotes", "QuoteEntryForm", "QuoteListForm"},
    {"acCreditNotes", "Credi&t Notes", "CreditNoteEntryForm", "ListCreditNotesForm"},
    {"acItems", "I&tems", "ItemForm", nullptr},
    {"acTax", "&GST Categories", "TaxForm", nullptr},
    {"acTerms", "&Payment Terms", "PaymentTermsForm", nullptr},
    {"acWP", "&Write Letters", "LetterWritingForm", nullptr},
    {"acBackupAll", "&Backup All Companies", nullptr, nullptr},
    {"acBackupThis", "Backup &This Company", nullptr, nullptr},
    {"acCompanyDetails", "&Company Details", nullptr, nullptr},
    {"acAddCompany", "Add a new Company", nullptr, nullptr},
    {"acDeleteCompany", "Delete a Company", nullptr, nullptr},
    {"acImportChart", "Import C&hart...", nullptr, nullptr},
    {"acAbout", "&About", nullptr, nullptr},
    {"acHelp", "&Help", nullptr, nullptr},
    {"acCheckupdates", "Check for updates", nullptr, nullptr},
    // Menu items without an action of their own.
    {"TBXCustomers", "Import C&ustomers", nullptr, nullptr},
    {"TBXItems", "&Import Items", nullptr, nullptr},
    {"tbiSetupEnvelopes", "&Envelope Printing", nullptr, nullptr},
    {"acRestore", "&Restore All Companies", nullptr, nullptr},
    {"tiRestoreCompany", "Restore This &Company", nullptr, nullptr},
    {"tiCustReport", "&Customer List", nullptr, nullptr},
    {"tiAgedReport", "&Aged Balances", nullptr, nullptr},
    {"tiDetailedAgedReport", "&Detailed Aged Balances", nullptr, nullptr},
    {"tiOverdueReport", "&Overdue Customers", nullptr, nullptr},
    {"tiInvoiceReport", "&Invoice List", nullptr, nullptr},
    {"tiQuoteReport", "&Quote List", nullptr, nullptr},
    {"tiDepSuppReport", "Deposit &Supplement", nullptr, nullptr},
    {"tiReceiptReport", "&Receipt List", nullptr, nullptr},
    {"tiCreditReport", "Credit &Note List", nullptr, nullptr},
    {"PrintStatements1", "Print State&ments", nullptr, nullptr},
    {"tiSalesReport", "I&tem Sales", nullptr, nullptr},
    {"tiPriceReport", "&Price List", nullptr, nullptr},
    {"GSTCategoryList1", "&GST Category List", nullptr, nullptr},
    {"tiTermsReport", "Pa&yment Terms List", nullptr, nullptr},
    {"ChartBalances1", "C&hart Balances", nullptr, nullptr},
};

// The menus, "-" for a separator and "ManageCompanies" for the sub-menu.
// "Import Chart..." of the Set-up menu is the chart import action itself.
constexpr const char* setupMenu[] = {"ManageCompanies", "acCompanyDetails", "-", "acItems", "acTax", "acTerms",
                                     "-", "TBXCustomers", "TBXItems", "acImportChart", "-", "tbiSetupEnvelopes"};
constexpr const char* helpMenu[] = {"acHelp", "-", "acAbout", "-", "acCheckupdates"};
constexpr const char* moreOptionsMenu[] = {"acWP", "-", "acBackupAll", "acRestore", "-", "acBackupThis",
                                           "tiRestoreCompany"};
constexpr const char* reportsMenu[] = {"tiCustReport", "tiAgedReport", "tiDetailedAgedReport", "tiOverdueReport",
                                       "-", "tiInvoiceReport", "-", "tiQuoteReport", "-", "tiDepSuppReport",
                                       "tiReceiptReport", "-", "tiCreditReport", "-", "PrintStatements1", "-",
                                       "tiSalesReport", "tiPriceReport", "-", "GSTCategoryList1", "-",
                                       "tiTermsReport", "-", "ChartBalances1"};

// The actions that must not start anything while an operation reports.
constexpr const char* navigationActions[] = {"acCustomers", "acInvoices", "acReceipts",
                                             "acCreditNotes", "acQuotes", "acWP"};

constexpr int mainHelpContext = 19;

const char* const handlerProperty = "qmRegistered";
// The menu a drop-down button shows.
const char* const menuProperty = "qmMenu";

} // namespace

// The system object's window side for this window: the frame's host, with
// the busy lock counted in the program's one busy gate and the status
// reports shown in this window's status bar.
class TMainForm::MainHost : public TFrameHost
{
public:
    MainHost(TMainForm& window, BusyGate& gate) : TFrameHost(&window), window_(window), gate_(gate) {}

    void beginBusy() override
    {
        // The gate is entered before the base class starts and left after it has ended, so the
        // program counts as busy for the whole operation.
        gate_.Enter();
        TFrameHost::beginBusy();
    }
    void endBusy() override
    {
        TFrameHost::endBusy();
        gate_.Leave();
        // Another operation may still hold the gate. The window then has to stay disabled,
        // whatever ending this one did to it.
        if (gate_.IsBusy())
            window_.setEnabled(false);
    }
    // The status bar lets the loop run itself, without input events.
    void updateStatus(const QString& text, StatusKind kind, int value) override
    {
        // The host is made before the status display, so a report that comes too early has nowhere
        // to go and is dropped.
        if (window_.Status())
            window_.Status()->UpdateStatus(text, kind, value);
    }

private:
    TMainForm& window_;
    BusyGate& gate_;
};

// The system object behind company is still used in the destructor, so it has to outlive the
// window. Everything that looks up actions, menus or pages comes after the step that makes them.
TMainForm::TMainForm(CompanyAccess& company, TdmCommon& common, BusyGate& gate, const ScreenRegistry& screens,
                     QWidget* parent)
    : QMainWindow(parent), company_(company), common_(common), gate_(gate)
{
    setObjectName(QStringLiteral("MainForm"));
    SetHelpContext(this, mainHelpContext);

    host_ = std::make_unique<MainHost>(*this, gate_);
    TTollisSystem& system = company_.System();
    host_->setDetailsEditor([](const QString&) { return false; });
    host_->setRecordLookup(SystemRecordLookup(system));
    // Posted messages name their records through this window's data
    // generation, which every company change moves on.
    resolverInstall_ = std::make_unique<ServiceInstall<RecordResolver>>(*host_);

    panel1_ = new QWidget(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QVBoxLayout(panel1_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(panel1_);
    host_->setClientPanel(panel1_);

    buildActions();
    buildMenus();
    buildToolBar();
    layout->addWidget(tbMenu_);

    pcMain_ = new TChildPages(screens, &system, panel1_);
    layout->addWidget(pcMain_, 1);

    status_ = std::make_unique<StatusProgress>(
        statusBar(), this, gate_, [this](bool on) { setNavigationEnabled(on); }, panel1_);
    statusBar()->setObjectName(QStringLiteral("RzStatusBar1"));
    connect(&gate_, &BusyGate::busyChanged, this, [this](bool busy) { setEnabled(!busy); });

    // A branding title wins over the product name. The directory manager is asked just when its
    // service is installed; otherwise the title stays empty.
    const QString title = BrandingAppTitle();
    const bool haveDirs = hasService<TDirManager>();
    setWindowTitle(!title.isEmpty() ? title : haveDirs ? GetDirManager().GetFullProductName() : QString());
    Action(QStringLiteral("acAbout"))->setText(QStringLiteral("&About ") +
                                                (haveDirs ? GetDirManager().GetProductName() : QString()));

    // Makes closing save the company; tiCrashClick clears it to leave without a save.
    saveOnClose_ = true;
    // updateAvailability does not handle these two actions, as they are not in actionTable, so
    // their state is settled here once.
    crashAction_->setVisible(CrashSwitch());
    invalidDbAction_->setVisible(CrashSwitch());
    crashAction_->setEnabled(CrashSwitch());
    invalidDbAction_->setEnabled(CrashSwitch());

    // The host goes in before the screens are built, so that calls the first screen makes on the
    // system object already find it.
    system.SetHost(host_.get());
    createScreens();
    ApplyColourScheme(this);
    // A screen built later is painted the same way.
    connect(pcMain_, &TChildPages::screenCreated, this, [](TRzChildForm* screen) { ApplyColourScheme(screen); });
    // No page is shown yet. WM_STARTUP_DONE brings up the customer screen.
    pcMain_->ClearActivePage();
    enterConfirms_ = false;

    // Comes after createScreens because IsAvailable decides by the pages that exist. Called
    // earlier, it would hide the screen actions.
    updateAvailability();
    UpdateTaxCaptions();
    restorePosition();
}

TMainForm::~TMainForm()
{
    // The screens go first, while the host still answers their broadcasts'
    // senders; then the system object forgets this window.
    delete pcMain_;
    pcMain_ = nullptr;
    // Another window may have set its own host since; that one must not be cleared.
    if (company_.System().Host() == host_.get())
        company_.System().SetHost(nullptr);
    // The installed resolver refers to the host, so it is withdrawn while the host still exists.
    resolverInstall_.reset();
}

TFrameHost& TMainForm::Host() const { return *host_; }

QAction* TMainForm::makeAction(const QString& name, const QString& caption)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    actions_.insert(name, a);
    return a;
}

void TMainForm::buildActions()
{
    for (const ActionEntry& entry : actionTable) {
        QAction* a = makeAction(QLatin1String(entry.name), QLatin1String(entry.caption));
        const QString name = a->objectName();
        if (entry.screen) {
            const QString screen = QLatin1String(entry.screen);
            const QString list = entry.altScreen ? QLatin1String(entry.altScreen) : QString();
            connect(a, &QAction::triggered, this, [this, name, screen, list] {
                Guarded([&] {
                    // From the menu, letter writing begins without selected customers.
                    // WM_SHOW_CHILD and WM_SHOW_LETTERS open the same screen without this step, so
                    // a selection made before them is kept.
                    if (name == QLatin1String("acWP"))
                        common_.SetSelectedCustomers(nullptr);
                    navigate(screen, list);
                });
            });
        } else {
            connect(a, &QAction::triggered, this, [this, name] {
                Guarded([&] {
                    // The handler is looked up at the click, so one registered or replaced after
                    // this point is found. h is a copy, which stays valid if the running handler
                    // registers another under the same name.
                    if (auto h = handlers_.value(name))
                        h();
                });
            });
        }
    }
    // These two go straight into the map. RegisterAction would end in updateAvailability, which
    // needs the pages and menus, and they do not exist yet.
    handlers_.insert(QStringLiteral("acAbout"), [this] { ShowAbout(this); });
    handlers_.insert(QStringLiteral("acHelp"), [] { ShowHelpContents(); });
    crashAction_ = makeAction(QStringLiteral("tbbCrash"), QStringLiteral("Crash!"));
    invalidDbAction_ = makeAction(QStringLiteral("tbbInvalidDB"), QStringLiteral("Save Invalid DB"));
    connect(crashAction_, &QAction::triggered, this, [this] { Guarded([this] { tiCrashClick(); }); });
    connect(invalidDbAction_, &QAction::triggered, this, [this] { Guarded([this] { tiInvalidDBClick(); }); });
}

void TMainForm::buildMenus()
{
    auto build = [this](const QString& name, const QString& caption, const auto& items) {
        auto* menu = new QMenu(caption, this);
        menu->setObjectName(name);
        // Hidden entries would otherwise leave separators side by side.
        menu->setSeparatorsCollapsible(true);
        for (const char* item : items) {
            const QString id = QLatin1String(item);
            if (id == QLatin1String("-")) {
                menu->addSeparator();
            } else if (id == QLatin1String("ManageCompanies")) {
                auto* sub = new QMenu(QStringLiteral("&Manage Companies"), menu);
                sub->setObjectName(QStringLiteral("miManageCompanies"));
                // The sub-menu is emptied and filled anew each time it opens, so the filler can
                // show the state of the moment.
                connect(sub, &QMenu::aboutToShow, this, [this, sub] {
                    Guarded([&] {
                        sub->clear();
                        if (fillManageCompanies_)
                            fillManageCompanies_(sub);
                    });
                });
                manageCompanies_ = menu->addMenu(sub);
            } else {
                menu->addAction(Action(id));
            }
        }
        menus_.insert(name, menu);
    };
    build(QStringLiteral("pmSetup"), QStringLiteral("Set&up"), setupMenu);
    build(QStringLiteral("pmHelp"), QStringLiteral("&Help"), helpMenu);
    build(QStringLiteral("pmMoreOptions"), QStringLiteral("More &Options"), moreOptionsMenu);
    build(QStringLiteral("pmReports"), QStringLiteral("R&eports"), reportsMenu);
}

QToolButton* TMainForm::makeMenuButton(const QString& name, const QString& caption, QMenu* menu)
{
    auto* button = new QToolButton(tbMenu_);
    button->setObjectName(name);
    // The caption's letter with Alt clicks the button, which drops the menu.
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // updateAvailability finds the menu through this property when it decides whether the button
    // has anything to show.
    button->setProperty(menuProperty, QVariant::fromValue<QObject*>(menu));
    // The menu is not the button's own: a button that runs its menu stays
    // drawn pressed until the command chosen (a dialog, often) has ended.
    // Dropped beside it, the menu leaves the button up once it is chosen from.
    connect(button, &QToolButton::clicked, this, [button, menu] {
        if (menu->isVisible())
            return;
        button->setDown(false);
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    menuButtons_.insert(name, button);
    return button;
}

void TMainForm::buildToolBar()
{
    tbMenu_ = new QToolBar(QStringLiteral("tbMenu"), this);
    tbMenu_->setObjectName(QStringLiteral("tbMenu"));
    tbMenu_->setMovable(false);
    tbMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto addButton = [this](QToolButton* b) { return tbMenu_->addWidget(b); };
    // A tool button shows its action's icon text, which Qt makes from the
    // caption without its "&": given the caption itself, the button
    // underlines the letter and Alt with it clicks the button.
    for (const char* name : {"acInvoices", "acReceipts", "acCustomers", "acCreditNotes", "acQuotes"})
        Action(QLatin1String(name))->setIconText(Action(QLatin1String(name))->text());
    tbMenu_->addAction(Action(QStringLiteral("acInvoices")));
    tbMenu_->addAction(Action(QStringLiteral("acReceipts")));
    tbMenu_->addAction(Action(QStringLiteral("acCustomers")));
    // Separators are added without regard to what is visible; updateAvailability later hides the
    // surplus ones.
    tbMenu_->addSeparator();
    addButton(makeMenuButton(QStringLiteral("tbbSetup"), QStringLiteral("Set&up"), Menu(QStringLiteral("pmSetup"))));
    addButton(makeMenuButton(QStringLiteral("tbbHelp"), QStringLiteral("&Help"), Menu(QStringLiteral("pmHelp"))));
    tbMenu_->addSeparator();
    tbMenu_->addAction(Action(QStringLiteral("acCreditNotes")));
    tbMenu_->addAction(Action(QStringLiteral("acQuotes")));
    tbMenu_->addSeparator();
    addButton(makeMenuButton(QStringLiteral("tbbMoreOptions"), QStringLiteral("More &Options"),
                             Menu(QStringLiteral("pmMoreOptions"))));
    addButton(makeMenuButton(QStringLiteral("tbbReports"), QStringLiteral("R&eports"), Menu(QStringLiteral("pmReports"))));
    tbMenu_->addSeparator();
    tbMenu_->addAction(crashAction_);
    tbMenu_->addAction(invalidDbAction_);

    // Ctrl+Q closes the window the way its close button does: after the
    // question about unfinished documents.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setObjectName(QStringLiteral("scQuit"));
    connect(quit, &QShortcut::activated, this, [this] { close(); });
}

// The letters are those marked with & in the captions buildToolBar gives its menu buttons:
// R&eports, More &Options, Set&up, &Help. A changed caption needs its key changed here.
QToolButton* TMainForm::AltMenuButton(int key) const
{
    switch (key) {
    case Qt::Key_E: return MenuButton(QStringLiteral("tbbReports"));
    case Qt::Key_O: return MenuButton(QStringLiteral("tbbMoreOptions"));
    case Qt::Key_U: return MenuButton(QStringLiteral("tbbSetup"));
    case Qt::Key_H: return MenuButton(QStringLiteral("tbbHelp"));
    default: return nullptr;
    }
}

void TMainForm::createScreens()
{
    for (const ScreenEntry& entry : screenTable) {
        const QString caption = *entry.caption ? QLatin1String(entry.caption) : company_.System().TaxName();
        if (entry.atStart)
            pcMain_->CreateChildForm(QLatin1String(entry.name), caption);
        else
            pcMain_->AddChildSheet(QLatin1String(entry.name), caption);
    }
}

QAction* TMainForm::Action(const QString& name) const { return actions_.value(name); }
QMenu* TMainForm::Menu(const QString& name) const { return menus_.value(name); }
QToolButton* TMainForm::MenuButton(const QString& name) const { return menuButtons_.value(name); }

// A screen action is available when its entry page or its list page exists, any other when a
// handler is stored. A name outside actionTable gives false, so tbbCrash does too.
bool TMainForm::IsAvailable(const QString& name) const
{
    for (const ActionEntry& entry : actionTable) {
        if (name != QLatin1String(entry.name))
            continue;
        if (entry.screen)
            return pcMain_->FindChildSheet(QLatin1String(entry.screen)) ||
                   (entry.altScreen && pcMain_->FindChildSheet(QLatin1String(entry.altScreen)));
        return handlers_.contains(name);
    }
    return false;
}

// Works everything out afresh, so it can be called after any registration. The order matters: the
// actions first, then the chart entries, then the buttons that count visible actions, and last the
// separators between the buttons.
void TMainForm::updateAvailability()
{
    for (const ActionEntry& entry : actionTable) {
        const QString name = QLatin1String(entry.name);
        Action(name)->setVisible(IsAvailable(name));
    }
    Action(QStringLiteral("acHelp"))->setEnabled(HelpAvailable());
    manageCompanies_->setVisible(bool(fillManageCompanies_));
    // The loop above has shown the chart entries on the strength of their handlers alone; this
    // hides them again when the company has no chart of accounts.
    UpdateChartMenu();
    // A drop-down button with nothing behind it is left out as well.
    for (auto it = menuButtons_.cbegin(); it != menuButtons_.cend(); ++it) {
        // Separators do not count, so a menu holding nothing else hides its button. The tool bar's
        // own action for the button is switched, since that is what governs a widget placed in a
        // tool bar.
        bool any = false;
        const auto* menu = qobject_cast<QMenu*>(it.value()->property(menuProperty).value<QObject*>());
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            any = any || (!a->isSeparator() && a->isVisible());
        for (QAction* a : tbMenu_->actions())
            if (tbMenu_->widgetForAction(a) == it.value())
                a->setVisible(any);
    }
    // The tool bar keeps a separator only between two groups that show something.
    QAction* pending = nullptr;
    // A separator is held in pending until a visible item follows. If both Set-up and Help are
    // hidden, the separator before them is replaced by the one after them, and just that one is
    // shown ahead of Credit Notes. A separator with nothing visible behind it stays hidden.
    bool shownBefore = false;
    for (QAction* a : tbMenu_->actions()) {
        if (a->isSeparator()) {
            a->setVisible(false);
            if (shownBefore)
                pending = a;
        } else if (a->isVisible()) {
            if (pending)
                pending->setVisible(true);
            pending = nullptr;
            shownBefore = true;
        }
    }
}

// A name without an action is ignored. Registering a name again replaces its handler.
void TMainForm::RegisterAction(const QString& name, std::function<void()> handler)
{
    if (!actions_.contains(name))
        return;
    // The details dialog can switch the chart of accounts on or off, so the chart entries are set
    // again once the handler returns.
    if (name == QLatin1String("acCompanyDetails")) {
        handlers_.insert(name, [this, handler] {
            handler();
            UpdateChartMenu();
        });
    } else {
        handlers_.insert(name, std::move(handler));
    }
    Action(name)->setProperty(handlerProperty, true);
    updateAvailability();
}

// Types 0 and 1 differ in their action and in the message they send; type 2 gets neither a message
// nor a save from here, and other types are ignored.
void TMainForm::RegisterImport(int type, std::function<bool()> import)
{
    if (type == 0 || type == 1) {
        const quint32 message = type == 0 ? WM_CUSTOMERS_CHANGED : WM_ITEMS_CHANGED;
        RegisterAction(type == 0 ? QStringLiteral("TBXCustomers") : QStringLiteral("TBXItems"), [this, import, message] {
            if (!import())
                return;
            company_.System().BroadcastMessage(message, ckRefresh, nullptr);
            PostSaveData();
        });
    } else if (type == 2) {
        RegisterAction(QStringLiteral("acImportChart"), [import] { (void)import(); });
    }
}

void TMainForm::SetManageCompaniesMenu(std::function<void(QMenu*)> fill)
{
    // An empty function hides the sub-menu again.
    fillManageCompanies_ = std::move(fill);
    updateAvailability();
}

void TMainForm::setNavigationEnabled(bool on)
{
    for (const char* name : navigationActions)
        Action(QLatin1String(name))->setEnabled(on);
    for (const char* name : {"tbbMoreOptions", "tbbReports"})
        MenuButton(QLatin1String(name))->setEnabled(true);
}

// Three cases lead to the entry screen: no list is named, the list page is missing, or the entry
// screen holds unsaved work. Choosing Invoices with a half-written invoice returns to that
// invoice; otherwise the invoice list opens.
void TMainForm::navigate(const QString& entryName, const QString& listName)
{
    // Without its list screen an action opens the entry screen, so it is never dead.
    if (listName.isEmpty() || !pcMain_->FindChildSheet(listName) || FormHasUnsavedData(entryName))
        ShowChildForm(entryName);
    else
        ShowChildForm(listName);
}

void TMainForm::ShowChildForm(const QString& name) { ShowChildFormMsg(name, WM_SHOW_CHILD); }

void TMainForm::ShowChildFormMsg(const QString& name, int number, quint32 wParam, RecordRef record)
{
    pcMain_->ShowChildFormMsg(name, number, wParam, record);
}

// A page that is missing, or whose screen has not been built, counts as having nothing unsaved.
bool TMainForm::FormHasUnsavedData(const QString& name) const
{
    QWidget* sheet = pcMain_->FindChildSheet(name);
    TRzChildForm* screen = sheet ? TChildPages::GetChildForm(sheet) : nullptr;
    return screen && screen->HasUnsavedData();
}

// Posted and not called, so the save starts from the event loop after the present handler has
// finished. It comes back through handleMessage to SaveData.
void TMainForm::PostSaveData() { PostProgramMessage(this, WM_SAVE_DATA); }

void TMainForm::SaveData()
{
    // A save asked for while another operation (or another save) runs waits
    // for its end, and two such requests make one save.
    gate_.WhenIdle(QStringLiteral("save"), [this] { saveNow(); });
}

void TMainForm::saveNow()
{
    // Inside an operation the save only waits for its end, and nothing is
    // written now that the status could announce.
    if (company_.System().OperationRunning()) {
        company_.SaveCurrentCompany();
        return;
    }
    // The gate is held to the end of the method, so the window stays disabled and further save
    // requests wait their turn.
    BusyScope busy(gate_);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    status_->ShowStatusText(QStringLiteral("Saving File"));
    // The exception is kept aside so that the status and the wait cursor are put back before the
    // error is reported.
    std::exception_ptr failure;
    try {
        company_.SaveCurrentCompany();
    } catch (...) {
        failure = std::current_exception();
    }
    status_->ClearStatus();
    QGuiApplication::restoreOverrideCursor();
    // The data in memory is unchanged, so the next save tries again.
    if (failure) {
        // Thrown again so that ReportCurrentException runs while an exception is being handled.
        // The failure of the save itself is not passed on to the caller.
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            ReportCurrentException();
        }
    }
}

void TMainForm::UpdateTaxCaptions()
{
    // Runs at start and when the company changes, so customers selected in the former company do
    // not stay selected.
    common_.SetSelectedCustomers(nullptr);
    const QString tax = company_.System().TaxName();
    Action(QStringLiteral("acTax"))->setText(QStringLiteral("&") + tax + QStringLiteral(" Categories"));
    Action(QStringLiteral("GSTCategoryList1"))->setText(QStringLiteral("&") + tax + QStringLiteral(" Category List"));
}

void TMainForm::UpdateChartMenu()
{
    const bool chart = company_.System().Company().Use_Chart_of_Accounts;
    for (const char* name : {"ChartBalances1", "acImportChart"})
        Action(QLatin1String(name))->setVisible(chart && handlers_.contains(QLatin1String(name)));
}

void TMainForm::RestoreApplication()
{
    if (isMinimized()) {
        showNormal();
    } else {
        raise();
        activateWindow();
    }
}

// True means the window may close. Without unsaved forms no question is asked.
bool TMainForm::AskLeaveUnsaved()
{
    const QString unsaved = company_.System().UnsavedFormsText();
    if (unsaved.isEmpty())
        return true;
    // All three values go into one arg call, which replaces them in a single pass. A company name
    // containing "%2" is therefore not expanded again.
    const QString text = QStringLiteral("There are %1 that you have not saved.%2Are you sure you want to exit from %3?")
                             .arg(unsaved, QStringLiteral("\r\r"), company_.System().Company().Company_Name.text());
    return AskYesNoCustom(QStringLiteral("Unfinished Documents"), text, QStringLiteral("&Exit"), QStringLiteral("Cancel"),
                          mrNo);
}

void TMainForm::RequestTerminate() { host_->requestTerminate(); }

void TMainForm::tiCrashClick()
{
    // The flag is cleared before the end is requested, so that closeEvent finds it cleared and
    // skips the save.
    saveOnClose_ = false;
    RequestTerminate();
}

void TMainForm::tiInvalidDBClick()
{
    // The save that follows meets the consistency check, which refuses to
    // write and ends the program; the file on disk stays as it was.
    try {
        auto entry = std::make_unique<Ledger_Rec>();
        entry->Customer = -1;
        entry->Date = JulToday();
        entry->Document_Type = 1;
        entry->Document_ID = -1;
        entry->Reference = 0;
        entry->Amount = 0;
        entry->Notes = ToWin1252(u"Invalidated DB");
        // Taken before the move, after which entry is empty. The ledger owns the record from then
        // on and the broadcast uses this plain pointer.
        Ledger_Rec* added = entry.get();
        TTollisSystem& system = company_.System();
        system.Ledger().Add(std::move(entry));
        system.BroadcastMessage(WM_LEDGER_CHANGED, ckAdded, added);
    } catch (...) {
    }
    // Runs even when the attempt above threw, because the handler swallows the exception.
    PostSaveData();
}

// True tells the dispatcher that the message is dealt with. The messages for entry screens hand on
// their number, parameter and record, so the screen learns what to enter; those for lists just
// show the page.
bool TMainForm::handleMessage(ProgramMessage& m)
{
    switch (m.number()) {
    case WM_STARTUP_DONE:
        ShowChildForm(QStringLiteral("CustomerForm"));
        return true;
    case WM_SHOW_CHILD:
        ShowChildFormMsg(QStringLiteral("LetterWritingForm"), m.number(), m.wParam(), m.record());
        return true;
    case WM_ENTER_INVOICE:
        ShowChildFormMsg(QStringLiteral("InvoiceEntryForm"), m.number(), m.wParam(), m.record());
        return true;
    case WM_ENTER_QUOTE:
        ShowChildFormMsg(QStringLiteral("QuoteEntryForm"), m.number(), m.wParam(), m.record());
        return true;
    case WM_ENTER_RECEIPT:
        ShowChildFormMsg(QStringLiteral("ReceiptEntryForm"), m.number(), m.wParam(), m.record());
        return true;
    case WM_ENTER_CREDIT_NOTE:
        ShowChildFormMsg(QStringLiteral("CreditNoteEntryForm"), m.number(), m.wParam(), m.record());
        return true;
    case WM_LIST_INVOICES:
        ShowChildForm(QStringLiteral("InvoiceListForm"));
        return true;
    case WM_LIST_QUOTES:
        ShowChildForm(QStringLiteral("QuoteListForm"));
        return true;
    case WM_LIST_RECEIPTS:
        ShowChildForm(QStringLiteral("ListReceiptsForm"));
        return true;
    case WM_LIST_CREDIT_NOTES:
        ShowChildForm(QStringLiteral("ListCreditNotesForm"));
        return true;
    case WM_SHOW_CUSTOMERS:
        ShowChildForm(QStringLiteral("CustomerForm"));
        return true;
    case WM_SHOW_LETTERS:
        ShowChildForm(QStringLiteral("LetterWritingForm"));
        return true;
    case WM_RECEIPT_NOW:
        // The request reaches the screens only in this broadcast, so the
        // receipt screen is built first when nobody has opened it yet.
        pcMain_->BuildChildForm(QStringLiteral("ReceiptEntryForm"));
        return true;
    case WM_SAVE_DATA:
        SaveData();
        return true;
    case WM_COMPANY_CHANGED:
        UpdateTaxCaptions();
        return true;
    // A reload is passed on as an ordinary WM_COMPANY_CHANGED, so a screen can treat both alike.
    case WM_COMPANY_RELOADED:
        UpdateTaxCaptions();
        company_.System().BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
        ShowChildForm(QStringLiteral("CustomerForm"));
        return true;
    default:
        return false;
    }
}

bool TMainForm::event(QEvent* e)
{
    if (AsProgramMessage(e))
        return DispatchProgramMessage(e, [this](ProgramMessage& m) { return handleMessage(m); });
    // The company's chart setting may have changed while another window was in front. The event
    // still goes on to the base class.
    if (e->type() == QEvent::WindowActivate)
        Guarded([this] { UpdateChartMenu(); });
    return QMainWindow::event(e);
}

void TMainForm::setVisible(bool visible)
{
    QMainWindow::setVisible(visible);
    // The first show's work runs once the window is on the desktop, with
    // the size the desktop gives it (a maximised window's comes with the
    // first events handled): what it shows is laid out at that size.
    if (!visible || !isVisible() || shown_)
        return;
    // Set before the work starts, so a show caused by that work does not start it a second time.
    shown_ = true;
    if (firstShow_)
        Guarded(firstShow_);
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // If the question breaks off with an error, leave keeps its true and closing goes on to the
    // save. quit below begins as false, so an error there keeps the window open.
    bool leave = true;
    Guarded([&] { leave = AskLeaveUnsaved(); });
    if (!leave) {
        e->ignore();
        return;
    }
    // Stored before the save, so the position is kept even if the user then cancels the close.
    storePosition();
    if (saveOnClose_) {
        // The final save goes ahead even when an operation still reports.
        // Only the user ends the program without it: a failed save would
        // otherwise take every change since the last one with it.
        bool quit = false;
        Guarded([&] { quit = SaveBeforeQuit(); });
        if (!quit) {
            e->ignore();
            return;
        }
    }
    e->accept();
}

// A time on the same day is given alone, such as "14:05"; for another day the date goes before it.
// Without a valid time the text names just the opening of the company.
QString UnsavedSinceText(const QDateTime& storedAt, bool bySave, const QDateTime& now)
{
    if (!storedAt.isValid())
        return QStringLiteral("the changes made since the company was opened");
    const QString when = storedAt.date() == now.date()
                             ? storedAt.toString(QStringLiteral("HH:mm"))
                             : storedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return bySave ? QStringLiteral("the changes made since the last save at %1").arg(when)
                  : QStringLiteral("the changes made since the company was opened at %1").arg(when);
}

// SaveBeforeQuit reads the results: mrYes tries again, mrNo quits without saving, mrCancel keeps
// the window. The default and Escape lead to the two answers that give nothing up.
MessageRequest QuitWithoutSavingRequest(const QString& failure, const QString& lost)
{
    MessageRequest request;
    request.caption = QStringLiteral("Company Not Saved");
    // arg applies to the second text alone, so a % sign inside failure is left as it is.
    request.text = failure + QStringLiteral("\r\rThe company could not be saved. If you quit now, %1 will be lost.")
                                 .arg(lost) +
                   QStringLiteral("\r\rRetry the save, quit without saving, or cancel to keep working.");
    request.icon = DialogIcon::Error;
    request.buttons = {{QStringLiteral("&Retry"), mrYes},
                       {QStringLiteral("&Quit Without Saving"), mrNo},
                       {QStringLiteral("Cancel"), mrCancel}};
    request.defaultResult = mrYes;
    request.escapeResult = mrCancel;
    return request;
}

// True means the window may close, either because the save worked or because the user gave it up.
// The save is called directly, since one waiting for the gate could come after the window is gone.
bool TMainForm::SaveBeforeQuit()
{
    for (;;) {
        QString failure;
        // An exception of another type is not caught here and passes to Guarded in closeEvent,
        // where quit is still false.
        try {
            company_.SaveCurrentCompany();
            return true;
        } catch (const Exception& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        const TTollisSystem& system = company_.System();
        const QString lost = UnsavedSinceText(system.LastStoredAt(), system.LastStoredBySave(), Now());
        switch (RunMessageDialog(QuitWithoutSavingRequest(failure, lost))) {
        case mrYes:
            // Goes round the for loop for another attempt, not just out of the switch.
            continue;
        case mrNo:
            return true;
        default:
            return false;
        }
    }
}

namespace {

// Reading and writing share this key. If a part of it changed, positions stored before would no
// longer be found.
QString positionKey()
{
    return PositionKeyPath(QStringLiteral("Harrowby"), QStringLiteral("Quillmark"), QString(), QStringLiteral("MainForm"));
}

} // namespace

void TMainForm::restorePosition()
{
    const std::optional<StoredPlacement> stored = ReadWindowPlacement(positionKey());
    if (!stored) {
        // A normal size to come back to from maximised, and to show where
        // the desktop cannot maximise.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Four fifths of the free area: 1920 by 1080 gives 1536 by 864.
            resize(area.width() * 4 / 5, area.height() * 4 / 5);
        }
        setWindowState(Qt::WindowMaximized);
        return;
    }
    // The stored place may lie on a monitor that is no longer attached, so it is held to the
    // present screens. Setting it before the maximised state gives the window a size to return to.
    if (stored->bounds) {
        QList<QRect> screens;
        for (QScreen* s : QGuiApplication::screens())
            screens << s->availableGeometry();
        setGeometry(ClampToScreens(*stored->bounds, screens));
    }
    // State 1, minimised, is not restored; the window then opens at its stored bounds.
    if (stored->state == 2)
        setWindowState(Qt::WindowMaximized);
}

void TMainForm::storePosition()
{
    WindowPlacement placement;
    // A maximised window's normalGeometry is its place before maximising, which is what has to be
    // restored. geometry is used where Qt has no valid one.
    placement.bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    placement.state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    (void)WriteWindowPlacement(positionKey(), placement);
}

} // namespace qm
