/*
 * Runs the customer screen: a customer grid above, the ledger of the one selected customer below,
 * and the tasks that act on either. A selection change marks the form for update; SelectionChanged
 * then picks the single customer to remember, rebindLedgerGrid shows its ledger, and UpdateTasks
 * sets the actions. A change to a customer goes into the record first and is then announced with
 * BroadcastMessage, which HandleMessage turns into model and ledger updates. A hidden screen only
 * notes that it is out of date, in customersStale_ and ledgerStale_, and FormShow catches up.
 */
#include "masterdata/customer_form.h"

#include "core/checks.h"
#include "core/text_codec.h"
#include "frame/common_data.h"
#include "frame/customer_screen_links.h"
#include "frame/document_output.h"
#include "frame/edit_note_form.h"
#include "frame/grid_manager.h"
#include "frame/help.h"
#include "frame/input_box.h"
#include "frame/label_envelope_launchers.h"
#include "frame/master_data_entry.h"
#include "frame/company_ini.h"
#include "frame/report_launchers.h"
#include "frame/shared_dialogs.h"
#include "frame/statement_launcher.h"
#include "frame/task_pane.h"
#include "frame/void_entry.h"
#include "masterdata/customer_grid_model.h"
#include "masterdata/hint_texts.h"
#include "masterdata/master_data_rules.h"
#include "platform/mail_client.h"
#include "platform/service.h"
#include "settings/debug_trace.h"
#include "store/balances.h"
#include "store/document_archive.h"
#include "store/tollis_system.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextStream>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qm {

namespace {

constexpr int kCustomerHelp = 19;
// Sent as the parameter of the document-entry messages this screen posts, both from the customer
// menu and from a double-click on the cash-sale customer.
constexpr quint32 kFromCustomerScreen = MakeEnterParam(eaNew, 1);
// Section and key of the company's ini file that hold the chosen filter's index. SetFilterIndex
// and bindCompany write it, and bindCompany reads it back when a company is opened.
constexpr const char* kFilterSection = "FilterSettings";
constexpr const char* kFilterKey = "CustomerFilter";

// The one opener shared by all customer screens. It is a local static, so it is made at the first
// call whatever the start-up order, and it is returned by reference so that SetUrlOpener can
// replace it in place.
TCustomerForm::UrlOpener& urlOpener()
{
    static TCustomerForm::UrlOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

// The cast is unchecked. The base form hands the selected record back as an untyped pointer, so
// this screen must give SetSelectedRecord nothing but a TCustomer or null.
const TCustomer* asCustomer(const void* record)
{
    return static_cast<const TCustomer*>(record);
}

// Turns line breaks into HTML breaks. The pair goes first: "a\r\nb" becomes "a<br>b", whereas
// replacing the single \n first would leave a stray \r in the text.
QString cellHtml(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return text;
}

// Makes a hint ready for QToolTip. Both two-character breaks are replaced before the single ones,
// so "a\n\rb" gets one break and not two.
QString hintHtml(QString text)
{
    text.replace(QStringLiteral("\n\r"), QStringLiteral("<br>"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // The qt tag makes the tooltip read the text as rich text even when it holds no other tag;
    // otherwise Qt would guess from the content.
    return QStringLiteral("<qt>") + text + QStringLiteral("</qt>");
}

// Sets up one cell's document for both users of the layout: the cache that measures and paints,
// and linkClicked, which looks for a link under the mouse. Font, margin and wrapping have to be
// the same for both, or a link would be found beside the place where it is drawn.
void prepareDocument(QTextDocument& doc, const QStyleOptionViewItem& option, const QString& text)
{
    doc.setDefaultFont(option.font);
    // The margin is part of the document's size, so a row height taken from the document already
    // has room for it above and below the text.
    doc.setDocumentMargin(3);
    // An e-mail or web address longer than its column breaks inside itself
    // rather than being cut off at the column's edge.
    QTextOption wrap = doc.defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(wrap);
    doc.setHtml(cellHtml(text));
    // Fixes the wrapping width, from which the document's height follows. Of the rectangle only
    // the width is used, which lets fitCustomerRow pass one with height 0.
    doc.setTextWidth(option.rect.width());
}

// Rich-text cells laid out, kept for the rows on screen: one cell is laid out
// to fit its row, again to draw it and again to find a link under a click,
// and every lay-out reads its HTML anew.
class LaidOutCells
{
public:
    // Returns the layout for this font, width and text, and makes it when it is not there yet. The
    // reference holds until a later call empties the cache, so callers use it at once and don't
    // keep it.
    const QTextDocument& of(const QStyleOptionViewItem& option, const QString& text)
    {
        // The zero characters keep the parts apart. Without them width 1 with the text "23" and
        // width 12 with the text "3" would make the same key and share a layout.
        const QString key =
            option.font.key() + QChar(0) + QString::number(option.rect.width()) + QChar(0) + text;
        if (const auto found = docs_.constFind(key); found != docs_.cend())
            return *found.value();
        // A few screens of rows; scrolling on past them starts over.
        if (docs_.size() >= 200)
            docs_.clear();
        // Made before the insert and moved in, so the map never holds a document that has not been
        // prepared.
        auto doc = std::make_shared<QTextDocument>();
        prepareDocument(*doc, option, text);
        return *docs_.insert(key, std::move(doc)).value();
    }

private:
    // Documents are held by pointer because a QTextDocument cannot be copied, and so that a
    // document stays at its address while the hash grows.
    QHash<QString, std::shared_ptr<QTextDocument>> docs_;
};

// The rich-text cells of the customer grid: the record text in them is
// escaped before it gets here, so only our own tags take effect.
class CustomerHtmlDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gives fitCustomerRow the same cache that paint reads: a row measured there is drawn later
    // without another layout.
    LaidOutCells& cells() const { return cells_; }

    // Draws a cell in two layers. The style paints the item with no text, which gives background,
    // selection and focus, and the HTML document is then drawn on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The raw text: the display text has its line breaks turned into
        // separators the HTML reader ignores.
        const QString text = index.data(Qt::DisplayRole).toString();
        // Emptied so that the style does not draw the raw HTML as plain text under the document.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Font and width come from the view's own option and not from opt, where initStyleOption
        // may have put a font of the model's. This keeps the cache key equal to the one
        // fitCustomerRow used.
        const QTextDocument& doc = cells_.of(option, text);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = option.palette;
        // The document layout takes its text colour from the palette's Text role and knows nothing
        // of selection, so the highlight colour is put into that role for a selected row.
        if (option.state & QStyle::State_Selected)
            context.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
        // The document draws from its own origin, so the painter is moved to the cell and clipped
        // to its size. Save and restore keep both from reaching the cells painted next.
        painter->save();
        painter->translate(option.rect.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }

    // Answers Qt's question for a size from the cached layout. The grid's row heights are not
    // taken from here but set by fitCustomerRow.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QTextDocument& doc = cells_.of(option, index.data().toString());
        return QSize(int(doc.idealWidth()), int(doc.size().height()));
    }

private:
    // Mutable because paint and sizeHint are const in Qt's interface and still have to fill the
    // cache.
    mutable LaidOutCells cells_;
};

// The laid-out cells of the grid's rich-text columns.
LaidOutCells& laidOutCells(const QTableView* grid)
{
    auto* html = dynamic_cast<CustomerHtmlDelegate*>(grid->itemDelegateForColumn(1));
    TmtCheck::IsTrue(html != nullptr, QStringLiteral("Rich text delegate"), QStringLiteral("TCustomerForm.fitCustomerRow"));
    return html->cells();
}

// The voided ledger entries' comments are drawn red.
class LedgerCommentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Changes the colour in the style option and leaves the drawing to the standard delegate, so
    // wrapping, alignment and selection stay as in the other columns.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The option's widget is the table itself, and the row's entry is read from it. The model
        // index alone carries no ledger record.
        const auto* entry = static_cast<const Ledger_Rec*>(TGridManager::ItemAt(
            qobject_cast<const QTableWidget*>(option->widget), index.row()));
        if (entry && entry->Voided)
            option->palette.setColor(QPalette::Text, Qt::red);
    }
};

// Prefers the program's shared note image and falls back to the built-in resource when the common
// data is not registered or its list is empty. hasService has to be asked before GetCommonData.
QIcon noteIcon()
{
    if (hasService<TdmCommon>() && !GetCommonData().ilNote().isEmpty())
        return GetCommonData().ilNote().first();
    return QIcon(QStringLiteral(":/common/icons/note.png"));
}

// A cell of the ledger works out its text, its alignment and (in the first
// column) the note mark when first asked for them, by the view for the rows
// on screen or by anyone who reads the cell, and keeps them until its row is
// filled again: a customer with thousands of entries is shown without
// formatting every one.
class LedgerCell : public RecordCell
{
public:
    LedgerCell(const TTollisSystem& system, const Ledger_Rec* entry, int column, const RecordOrder* order)
        : RecordCell(entry, column, order), system_(system)
    {
    }

    // The entry changed, or the row holds another: the texts are worked out
    // again when next asked for.
    void Renew(const Ledger_Rec* entry)
    {
        // Both cached values are dropped together with the old record, because they were worked
        // out from it. Nothing is repainted here; fillLedgerRow announces the renewed cells.
        setRecord(entry);
        text_.reset();
        note_.reset();
    }

    // Text and note mark are worked out on the first request and then served from the cache. Roles
    // not handled here go to RecordCell.
    QVariant data(int role) const override
    {
        const auto* entry = static_cast<const Ledger_Rec*>(record());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // A cell without an entry caches an empty text, so it is not worked out again either.
            if (!text_)
                text_ = entry ? LedgerCellText(system_, *entry, column()) : QString();
            return *text_;
        // Columns 3 to 5 hold the amounts. Everything is aligned to the top, so one-line cells
        // stand level with the first line of a cell that wraps.
        case Qt::TextAlignmentRole: {
            // The amounts stand right.
            const bool amount = column() >= 3 && column() <= 5;
            return int((amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        }
        case Qt::DecorationRole:
            if (column() != 0)
                break;
            // The question is put once per fill, although the view asks for the decoration at each
            // repaint.
            if (!note_)
                note_ = entry && LedgerEntryHasNote(system_, *entry);
            // An empty value means no icon. updateLedgerActions relies on this: it reads the first
            // cell's icon to learn whether the entry has a note.
            return *note_ ? QVariant(noteIcon()) : QVariant();
        default:
            break;
        }
        return RecordCell::data(role);
    }

private:
    // Held as a reference, so the cell must not be asked for its text once the system is gone.
    const TTollisSystem& system_;
    // The optional tells a text not yet asked for from one that is really empty; testing the
    // string for emptiness would work out blank cells again at each paint.
    mutable std::optional<QString> text_;
    mutable std::optional<bool> note_;
};

// The height of a row that shows so many lines of the grid's text.
int rowHeightFor(const QTableView* grid, int lines)
{
    return std::max(grid->fontMetrics().lineSpacing() * lines + 8, 21);
}

// Gives a table the common look and behaviour: whole rows selected, several at a time, with no
// editing in place.
void setupGrid(QTableWidget* grid, int columns, const std::function<QString(int)>& header)
{
    grid->setColumnCount(columns);
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << header(c);
    grid->setHorizontalHeaderLabels(headers);
    // No key or click opens an editor, which leaves Return and the double-click free to open the
    // entry's document.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setWordWrap(true);
    grid->verticalHeader()->hide();
    // The last column takes whatever width is left over, so its own width setting is only a
    // starting value.
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->setDefaultSectionSize(21);
    // Equal to the floor in rowHeightFor. A larger minimum would make the header raise small
    // heights, and fillLedgerRow would find a difference each time and set the height again.
    grid->verticalHeader()->setMinimumSectionSize(21);
    grid->setMouseTracking(true);
}

// The output record a ledger entry stands for: its document, or the entry
// itself for a letter or a statement; nothing for the other kinds.
OutputRecord outputRecordOf(TTollisSystem& system, Ledger_Rec* entry)
{
    // Looks the document up by its number for the kinds that have one. A document that is not
    // found gives monostate, just like a kind without output, and OutputLedgerDocuments passes
    // over such entries.
    switch (entry->Document_Type) {
    case ldQuote:
        if (Quote_Header_Rec* q = system.Quotes().FindByLRN(entry->Document_ID))
            return q;
        return std::monostate{};
    case ldInvoice:
        if (Invoice_Header_Rec* i = system.Invoices().FindByLRN(entry->Document_ID))
            return i;
        return std::monostate{};
    case ldCreditNote:
        if (Credit_Note_Header_Rec* c = system.CreditNotes().FindByLRN(entry->Document_ID))
            return c;
        return std::monostate{};
    // Both kinds look up a receipt header, so two entries with the same Document_ID give the same
    // record. The set of pointers in OutputLedgerDocuments then lets it through once.
    case ldReceipt:
    case ldDiscount:
        if (Receipt_Header_Rec* r = system.Receipts().FindByLRN(entry->Document_ID))
            return r;
        return std::monostate{};
    case ldLetter:
    case ldStatement:
        return entry;
    default:
        return std::monostate{};
    }
}

} // namespace

// Replaces the opener for all customer screens, not just one. An empty function puts the desktop's
// own opener back, so urlOpener stays callable.
void TCustomerForm::SetUrlOpener(UrlOpener opener)
{
    urlOpener() = opener ? std::move(opener) : [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

// The order of the steps matters: the actions exist before buildLayout puts them into menus, the
// model has its customers before a filter is chosen, and the ledger's manager exists before that
// filter selects a first row.
TCustomerForm::TCustomerForm(QWidget* parent) : TMasterListForm(parent, OwnView{})
{
    setObjectName(QStringLiteral("CustomerForm"));
    DebugMsg(QStringLiteral("TCustomerForm.FormCreate"));
    SetHelpContext(this, kCustomerHelp);
    buildActions();
    buildLayout();
    SetFirstControl(gdCustomers_);

    // Comes before the customers reach the model, because the filter and the amounts shown read
    // the balances.
    RefreshBalancesAtSessionDate(system());
    // Without a filter the model shows nothing: the first rows come with the
    // filter chosen below.
    customerModel_->SetCustomers(&system().Customers());
    // The ledger follows the remembered customer through this connection, so the code that changes
    // the selection does not have to rebind the ledger itself.
    connect(this, &TRzChildGroupBarForm::OnSelectedRecordChanged, this,
            [this] { Guarded([this] { rebindLedgerGrid(); }); });

    // Starts with no ledger. The manager decides which rows exist and calls fillLedgerRow for each
    // one it wants filled; rebindLedgerGrid gives it the customer's view later.
    ledger_ = std::make_unique<TGridManager>(
        gdLedger_, nullptr, [this](int row) { fillLedgerRow(row); }, static_cast<const TCustomerLedgerView*>(nullptr));
    ledger_->SetAutoSort(false);
    // The check boxes are read afresh for each entry tested, so a toggled box needs no new filter,
    // just an Invalidate.
    ledger_->SetTypedFilter<Ledger_Rec>([this](const Ledger_Rec& entry) { return LedgerRowPasses(entry, ShowOptions()); });

    pnlFilter()->show();
    fillingCombo_ = true;
    cbFilter()->clear();
    cbFilter()->addItems(CustomerFilterTexts(system().Company()));
    if (hasService<TdmCommon>()) {
        cbFilter()->setItemIcon(0, GetCommonData().NormalImage(1));
        for (int i = 2; i <= 4; ++i)
            cbFilter()->setItemIcon(i, GetCommonData().NormalImage(13));
    }
    fillingCombo_ = false;
    cbFilter()->setCurrentIndex(0);
    SetFilterIndex(0);
    // Connected after the first choice has been made, so the filter is applied once by the direct
    // call above and not a second time by the combo box.
    connect(cbFilter(), &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!fillingCombo_)
            Guarded([&] { SetFilterIndex(index); });
    });
    updateTitle();
    updatePeriodHeaders();
    showOfferedTasks();
    InvalidateSelection();
}

TCustomerForm::~TCustomerForm()
{
    // Released by hand while the form's other members and the grid still stand, since the manager
    // works on the grid and holds functions that call back into this form.
    ledger_.reset();
}

// Makes the actions, lists them in the task bar's groups and connects them to their handlers.
// Several carry keyboard shortcuts, which can fire before the idle update has set their state, so
// handlers check their own conditions again.
void TCustomerForm::buildActions()
{
    acAddCustomer_ = MakeAction(QStringLiteral("acAddCustomer"), QStringLiteral("&Add a new customer"),
                                {QKeySequence(Qt::Key_Insert)});
    acEditCustomer_ = MakeAction(QStringLiteral("acEditCustomer"), QStringLiteral("Change this customer"));
    acDeleteCustomer_ = MakeAction(QStringLiteral("acDeleteCustomer"), QStringLiteral("Delete customer(s)"),
                                   {QKeySequence(Qt::Key_Delete)});
    acUndelete_ = MakeAction(QStringLiteral("acUndelete"), QStringLiteral("Undelete customer(s)"));
    acLearn_ = MakeAction(QStringLiteral("acLearn"), QStringLiteral("Learn about customers"), {QKeySequence(Qt::Key_F1)});
    acListCustomers_ = MakeAction(QStringLiteral("acListCustomers"), QStringLiteral("Print customer list"),
                                  {QKeySequence(Qt::CTRL | Qt::Key_P)});
    acAttachNotes_ = MakeAction(QStringLiteral("acAttachNotes"), QStringLiteral("&Attach a note to this customer"),
                                {QKeySequence(Qt::CTRL | Qt::Key_N)});
    acEMail_ = MakeAction(QStringLiteral("acEMail"), QStringLiteral("Send an &email to this customer"),
                          {QKeySequence(Qt::CTRL | Qt::Key_M)});
    acAddressLabels_ = MakeAction(QStringLiteral("acAddressLabels"), QStringLiteral("Print an address label for customer(s)"));
    acReprint_ = MakeAction(QStringLiteral("acReprint"), QStringLiteral("Print document(s)"));
    acFaxDocuments_ = MakeAction(QStringLiteral("acFaxDocuments"), QStringLiteral("Fax document(s)"));
    acEmailDocs_ = MakeAction(QStringLiteral("acEmailDocs"), QStringLiteral("Email document(s)"));
    acOverdueList_ = MakeAction(QStringLiteral("acOverdueList"), QStringLiteral("Print overdue customers"));
    acEnvelope_ = MakeAction(QStringLiteral("acEnvelope"), QStringLiteral("Print an envelope for customer(s)"));
    acWriteLetter_ = MakeAction(QStringLiteral("acWriteLetter"), QStringLiteral("Write a letter to customer(s)"));
    acSelectAll_ = MakeAction(QStringLiteral("acSelectAll"), QStringLiteral("Select all customers"),
                              {QKeySequence(Qt::CTRL | Qt::Key_A)});
    acAgedBalances_ = MakeAction(QStringLiteral("acAgedBalances"), QStringLiteral("Print aged balances"));
    acLedger_ = MakeAction(QStringLiteral("acLedger"), QStringLiteral("Print ledger for this customer"));
    acDetailedAged_ = MakeAction(QStringLiteral("acDetailedAged"), QStringLiteral("Print detailed aged balances"));
    acWriteGrid_ = MakeAction(QStringLiteral("acWriteGrid"), QStringLiteral("Write grids to file"),
                              {QKeySequence(Qt::CTRL | Qt::Key_W)});
    // Has no caption and is put into neither a task group nor a menu. Triggering it takes the same
    // path as a double-click on the ledger.
    avViewLedgerDocs_ = MakeAction(QStringLiteral("avViewLedgerDocs"), QString());
    acPrintStatements_ = MakeAction(QStringLiteral("acPrintStatements"), QStringLiteral("Print a statement for customer(s)"));
    acDeleteDocument_ = MakeAction(QStringLiteral("acDeleteDocument"), QStringLiteral("Delete Document"));
    acAttachLedgerNotes_ = MakeAction(QStringLiteral("acAttachLedgerNotes"), QStringLiteral("Edit notes for this document"));
    // Hidden from the start; UpdateTasks shows it when the filter lists the deleted customers.
    acUndelete_->setVisible(false);

    miAddInvoice_ = new QAction(QStringLiteral("Add a new Invoice"), this);
    miAddQuote_ = new QAction(QStringLiteral("Add a new Quote"), this);
    miAddReceipt_ = new QAction(QStringLiteral("Add a new Receipt"), this);
    miAddCreditNote_ = new QAction(QStringLiteral("Add a new Credit Note"), this);

    THyGroupBar* tasks = gbTasks();
    const int maintain = tasks->addGroup(QStringLiteral("Customer Maintenance"));
    for (QAction* a : {acAddCustomer_, acEditCustomer_, acDeleteCustomer_, acUndelete_})
        tasks->addItem(maintain, a);
    tasks->addSeparator(maintain);
    for (QAction* a : {acWriteLetter_, acPrintStatements_, acEMail_, acAttachNotes_})
        tasks->addItem(maintain, a);
    tasks->addSeparator(maintain);
    for (QAction* a : {acReprint_, acEmailDocs_, acFaxDocuments_, acAttachLedgerNotes_, acDeleteDocument_})
        tasks->addItem(maintain, a);
    tasks->addSeparator(maintain);
    tasks->addItem(maintain, acSelectAll_);
    // The session-date action belongs to the common data, so it can be listed only when that
    // service is registered.
    if (hasService<TdmCommon>()) {
        tasks->addSeparator(maintain);
        tasks->addItem(maintain, GetCommonData().acSessionDate());
    }
    tasks->addSeparator(maintain);
    tasks->addItem(maintain, acLearn_);
    tasks->addItem(maintain, acWriteGrid_);
    const int reports = tasks->addGroup(QStringLiteral("Customer Reports"));
    for (QAction* a : {acListCustomers_, acAgedBalances_, acDetailedAged_, acOverdueList_, acLedger_})
        tasks->addItem(reports, a);
    tasks->addSeparator(reports);
    tasks->addItem(reports, acAddressLabels_);
    tasks->addItem(reports, acEnvelope_);

    // Connects an action to a handler and runs it inside Guarded. The function is moved into the
    // connection, and with this form as context the connection ends when the form does.
    const auto on = [this](QAction* action, std::function<void()> f) {
        connect(action, &QAction::triggered, this, [f = std::move(f)] { Guarded(f); });
    };
    on(acAddCustomer_, [this] { AddCustomerExecute(); });
    on(acEditCustomer_, [this] { EditCustomerExecute(); });
    on(acDeleteCustomer_, [this] { DeleteCustomerExecute(); });
    on(acUndelete_, [this] { UndeleteExecute(); });
    on(acSelectAll_, [this] { SelectAllExecute(); });
    on(acAttachNotes_, [this] { AttachNotesExecute(); });
    on(acEMail_, [this] { EMailExecute(); });
    on(acWriteLetter_, [this] { WriteLetterExecute(); });
    on(acAddressLabels_, [this] { AddressLabelsExecute(); });
    on(acEnvelope_, [this] { EnvelopeExecute(); });
    on(acPrintStatements_, [this] { PrintStatementsExecute(); });
    // The report handlers ask for their service when they run, not while the screen is built.
    // showOfferedTasks hides these tasks as long as no report service is registered.
    on(acListCustomers_, [] { GetReportLaunchers().PrintCustomerList(); });
    on(acAgedBalances_, [] { GetReportLaunchers().PrintAgedBalances(); });
    on(acDetailedAged_, [] { GetReportLaunchers().PrintDetailedAgedBalances(); });
    on(acOverdueList_, [] { GetReportLaunchers().PrintOverdueInvoices(); });
    on(acLedger_, [this] { LedgerReportExecute(); });
    on(acLearn_, [] { ShowHelpContext(kCustomerHelp); });
    on(acWriteGrid_, [this] { writeGrids(); });
    // The numbers pick an entry in the table of modes in OutputLedgerDocuments: 1 prints, 2
    // e-mails and 3 faxes. Mode 0, viewing, is used by ViewLedgerDocsExecute.
    on(acReprint_, [this] { OutputLedgerDocuments(1); });
    on(acEmailDocs_, [this] { OutputLedgerDocuments(2); });
    on(acFaxDocuments_, [this] { OutputLedgerDocuments(3); });
    on(acAttachLedgerNotes_, [this] { AttachLedgerNotesExecute(); });
    on(acDeleteDocument_, [this] { DeleteDocumentExecute(); });
    on(avViewLedgerDocs_, [this] { ViewLedgerDocsExecute(); });
    // One handler serves the four kinds of document. The message number says which entry screen is
    // wanted and also which kinds the cash-sale customer is refused.
    on(miAddInvoice_, [this] { AddDocumentExecute(WM_ENTER_INVOICE); });
    on(miAddQuote_, [this] { AddDocumentExecute(WM_ENTER_QUOTE); });
    on(miAddReceipt_, [this] { AddDocumentExecute(WM_ENTER_RECEIPT); });
    on(miAddCreditNote_, [this] { AddDocumentExecute(WM_ENTER_CREDIT_NOTE); });
}

// Stacks the two grids in a splitter and connects selection, menus and double-clicks. It needs the
// actions that buildActions made.
void TCustomerForm::buildLayout()
{
    gridSplitter_ = new QSplitter(Qt::Vertical, pnlRight());
    gridSplitter_->setChildrenCollapsible(false);
    pnlRight()->layout()->addWidget(gridSplitter_);
    // Creates gdCustomers_, which has to exist before it is placed as the splitter's first pane.
    setupCustomerGrid();
    // The customers above, the selected customer's ledger below.
    gridSplitter_->addWidget(gdCustomers_);
    // A widget created with the splitter as its parent joins the splitter by itself, so this pane
    // needs no addWidget call. It lands below because the customer grid was added first.
    auto* lower = new QWidget(gridSplitter_);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* options = new QWidget(lower);
    options->setObjectName(QStringLiteral("pnlShowOptions"));
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->setContentsMargins(4, 2, 4, 2);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Show:"), options));
    chLetters_ = new QCheckBox(QStringLiteral("Letters"), options);
    chQuotes_ = new QCheckBox(QStringLiteral("Quotes"), options);
    chStatements_ = new QCheckBox(QStringLiteral("Statements"), options);
    chVoided_ = new QCheckBox(QStringLiteral("Voided"), options);
    for (QCheckBox* box : {chLetters_, chQuotes_, chStatements_, chVoided_}) {
        // Letters, quotes and statements are shown at first; voided entries wait until their box
        // is ticked.
        box->setChecked(box != chVoided_);
        optionsLayout->addWidget(box);
        // Invalidate has the manager test the entries again with the boxes as they now are. Rows
        // that were selected may disappear by that, so the tasks are marked for update too.
        connect(box, &QCheckBox::toggled, this, [this] {
            Guarded([this] {
                ledger_->Invalidate();
                SetTasksChanged(true);
            });
        });
    }
    optionsLayout->addStretch(1);
    lowerLayout->addWidget(options);
    gdLedger_ = new QTableWidget(lower);
    gdLedger_->setObjectName(QStringLiteral("gdLedger"));
    lowerLayout->addWidget(gdLedger_);
    // The customers are what the screen is for: they get the larger part,
    // and keep it as the window grows.
    gridSplitter_->setStretchFactor(0, 2);
    gridSplitter_->setStretchFactor(1, 1);
    gridSplitter_->setSizes({640, 320});

    setupGrid(gdLedger_, LedgerColumnCount, LedgerColumnHeader);
    static const int ledgerWidths[LedgerColumnCount] = {90, 100, 115, 120, 120, 120, 90, 210};
    for (int c = 0; c < LedgerColumnCount; ++c)
        gdLedger_->setColumnWidth(c, ledgerWidths[c]);
    // Column 7 holds the comment, which this delegate turns red for a voided entry.
    gdLedger_->setItemDelegateForColumn(7, new LedgerCommentDelegate(gdLedger_));
    gdLedger_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Kept in a member because each ledger cell is given its address; it has to be set before the
    // first row is filled. The untyped pointers are the records the cells carry, all of them
    // ledger entries.
    ledgerOrder_ = [this](const void* a, const void* b, int column) {
        return CompareLedgerColumn(system().Invoices(), *static_cast<const Ledger_Rec*>(a),
                                   *static_cast<const Ledger_Rec*>(b), column);
    };
    QHeaderView* header = gdLedger_->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        Guarded([&] {
            QHeaderView* h = gdLedger_->horizontalHeader();
            const bool same = h->isSortIndicatorShown() && h->sortIndicatorSection() == section;
            const Qt::SortOrder order =
                same && h->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            h->setSortIndicator(section, order);
            h->setSortIndicatorShown(true);
            gdLedger_->sortItems(section, order);
        });
    });
    // Two filters are needed: key presses arrive at the table itself, mouse and tooltip events at
    // its viewport.
    gdLedger_->installEventFilter(this);
    gdLedger_->viewport()->installEventFilter(this);
    const auto ledgerMoved = [this] {
        SetTasksChanged(true);
    };
    // Both signals are watched because the current row can move without a change in the selection.
    // Either one just marks the tasks; the work is done once, at the next update.
    connect(gdLedger_->selectionModel(), &QItemSelectionModel::selectionChanged, this, ledgerMoved);
    connect(gdLedger_->selectionModel(), &QItemSelectionModel::currentChanged, this, ledgerMoved);

    pmCustomer_ = new QMenu(this);
    pmCustomer_->addActions({miAddInvoice_, miAddQuote_, miAddReceipt_, miAddCreditNote_});
    pmLedger_ = new QMenu(this);
    pmLedger_->addActions({acReprint_, acFaxDocuments_, acEmailDocs_});
    // UpdateNow runs first, so the menu opens with the states that fit the row just clicked and
    // not those of the selection before it. The position counts from the viewport, as Qt reports
    // it for scrolling widgets.
    connect(gdCustomers_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateNow();
        pmCustomer_->popup(gdCustomers_->viewport()->mapToGlobal(at));
    });
    connect(gdLedger_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateNow();
        pmLedger_->popup(gdLedger_->viewport()->mapToGlobal(at));
    });
    connect(gdCustomers_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { Guarded([&] { CustomerDoubleClicked(index.row()); }); });
    connect(gdLedger_, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        // With the mark cleared, SelectedLedgerRows counts the selection alone and does not add
        // the current row for a held button.
        ledgerMouseDown_ = false;
        Guarded([this] { ViewLedgerDocsExecute(); });
    });
}

// Builds the customer grid over its model and ties the fitting of rows and columns to every signal
// that can bring unfitted rows into view.
void TCustomerForm::setupCustomerGrid()
{
    customerModel_ = new CustomerGridModel(system(), this);
    customerModel_->SetNoteIcon(noteIcon());
    gdCustomers_ = new QTableView(gridSplitter_);
    gdCustomers_->setObjectName(QStringLiteral("gdCustomers"));
    gdCustomers_->setModel(customerModel_);
    gdCustomers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdCustomers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdCustomers_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gdCustomers_->setWordWrap(true);
    gdCustomers_->setTabKeyNavigation(false);
    gdCustomers_->setMouseTracking(true);
    gdCustomers_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows scroll by the pixel: a tall customer row would otherwise jump.
    gdCustomers_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* rows = gdCustomers_->verticalHeader();
    rows->hide();
    // Leaves the heights to fitCustomerRow. A header that sized its rows to their contents would
    // ignore the heights set there.
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setMinimumSectionSize(21);
    // Rows not yet seen count as one line high, so the scroll range is an estimate that changes as
    // rows come into view and are fitted.
    rows->setDefaultSectionSize(rowHeightFor(gdCustomers_, 1));
    QHeaderView* header = gdCustomers_->horizontalHeader();
    // fitColumns works out the width of every column, the last one included, so nothing is left to
    // stretch.
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(true);
    // One object for both columns, so that they share one cache of layouts. laidOutCells depends
    // on that.
    auto* html = new CustomerHtmlDelegate(gdCustomers_);
    gdCustomers_->setItemDelegateForColumn(1, html);
    gdCustomers_->setItemDelegateForColumn(2, html);

    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        Guarded([&] {
            // The header turns its own arrow before it reports the click, so
            // the order shown is the model's.
            QHeaderView* h = gdCustomers_->horizontalHeader();
            const bool same = customerModel_->sortColumn() == section;
            const Qt::SortOrder order = same && customerModel_->sortOrder() == Qt::AscendingOrder
                                            ? Qt::DescendingOrder
                                            : Qt::AscendingOrder;
            h->setSortIndicator(section, order);
            h->setSortIndicatorShown(true);
            // Called before the sort because the title that now carries the arrow needs more room
            // and the one that lost it needs less.
            fitColumns();
            // The selected rows and the current row go with their customers.
            customerModel_->sort(section, order);
            // Read after the sort: the current index has moved along with its customer, and just
            // its column is changed below.
            const QModelIndex current = gdCustomers_->currentIndex();
            if (current.isValid()) {
                // Typing goes to the matching row of the sorted column.
                gdCustomers_->selectionModel()->setCurrentIndex(customerModel_->index(current.row(), section),
                                                                QItemSelectionModel::NoUpdate);
                gdCustomers_->scrollTo(gdCustomers_->currentIndex());
            }
        });
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        // The columns this screen fits fit the rows themselves, once.
        if (fittingColumns_)
            return;
        // A width the user dragged switches automatic fitting off until bindCompany takes up
        // another company.
        columnsSizedByUser_ = true;
        // Columns 1 and 2 wrap to their width, so just these two can change a row's height.
        if (column == 1 || column == 2)
            fitVisibleRows();
    });
    const auto refit = [this] { fitVisibleRows(); };
    // fitColumns answers true when it has fitted the rows as well, which saves doing it twice. A
    // reset also clears the selection, so filterChanged picks a row afterwards.
    connect(customerModel_, &QAbstractItemModel::modelReset, this, [this] {
        if (!fitColumns())
            fitVisibleRows();
        filterChanged();
    });
    connect(customerModel_, &QAbstractItemModel::rowsInserted, this, refit);
    connect(customerModel_, &QAbstractItemModel::rowsMoved, this, refit);
    connect(customerModel_, &QAbstractItemModel::dataChanged, this, refit);
    connect(customerModel_, &QAbstractItemModel::layoutChanged, this, refit);
    // Scrolling brings in rows that still have their default height. fitVisibleRows scrolls by
    // itself at the bottom of the list, and its own flag stops it from being entered again through
    // this signal.
    connect(gdCustomers_->verticalScrollBar(), &QScrollBar::valueChanged, this, refit);
    // The grid's and its viewport's events come to eventFilter through this.
    HookGrid(gdCustomers_);
}

// Null before the model is built. The mouse and tooltip code passes row -1 when the pointer is
// over no row and expects null for that as well.
const TCustomer* TCustomerForm::customerOfRow(int row) const
{
    return customerModel_ ? customerModel_->customerAt(row) : nullptr;
}

// The customers selected in the grid, from top to bottom. Unlike countedCustomers this leaves out
// a row that is merely under a held mouse button, which is why deleting uses it.
QList<const TCustomer*> TCustomerForm::gridSelectedCustomers() const
{
    QList<const TCustomer*> customers;
    // By the selection's ranges: all ten thousand rows selected are ten
    // thousand ranges at most, where the selected cells are ten times that.
    QList<int> rows;
    if (QItemSelectionModel* selection = gdCustomers_->selectionModel())
        for (const QItemSelectionRange& range : selection->selection())
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows << row;
    // Ranges come in the order they were selected and may overlap: 5 to 6 followed by 2 to 5 gives
    // 5, 6, 2, 3, 4, 5, which becomes 2, 3, 4, 5, 6. Removing duplicates with unique needs the
    // sorted order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        if (const TCustomer* customer = customerOfRow(row))
            customers << customer;
    return customers;
}

// The rows the tasks count as selected, sorted, without duplicates and without rows that hold no
// customer.
QList<int> TCustomerForm::countedRows() const
{
    QList<int> rows;
    if (QItemSelectionModel* selection = gdCustomers_->selectionModel())
        for (const QItemSelectionRange& range : selection->selection())
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows << row;
    // While a mouse button is held on the grid, the row under it counts.
    if (mouseDown() && gdCustomers_->currentIndex().isValid())
        rows << gdCustomers_->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<int> counted;
    for (int row : rows)
        if (customerOfRow(row))
            counted << row;
    return counted;
}

// Stands in the same order as countedRows, entry for entry. Rows without a customer have already
// been dropped there, so the list holds no null.
QList<const TCustomer*> TCustomerForm::countedCustomers() const
{
    QList<const TCustomer*> customers;
    for (int row : countedRows())
        customers << customerOfRow(row);
    return customers;
}

// Makes the row both the current and the only selected one, in a single step, and scrolls to it. A
// row outside the list, and so any row of an empty one, gives false and leaves the selection
// alone.
bool TCustomerForm::selectOnlyRow(int row)
{
    if (row < 0 || row >= customerModel_->rowCount())
        return false;
    const QModelIndex index = customerModel_->index(row, 0);
    gdCustomers_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    gdCustomers_->scrollTo(index);
    return true;
}

// Sets the row's height to the larger of two measures: the most text lines in a plain column, and
// the tallest layout in a rich one.
void TCustomerForm::fitCustomerRow(int row)
{
    const QStringList& texts = customerModel_->rowTexts(row);
    int lines = 1;
    int richHeight = 0;
    for (int column = 0; column < texts.size(); ++column) {
        if (column == 1 || column == 2) {
            // Laid out as drawn, inside the column's grid line: the row fits
            // the text as it wraps there, and the drawing reuses the layout.
            // Only the rows on screen are measured.
            QStyleOptionViewItem option;
            option.font = gdCustomers_->font();
            // The view gives a cell one pixel less than its column when grid lines are on: a
            // column of 200 is drawn 199 wide. The same width here keeps wrapping and cache key
            // equal to those of paint.
            option.rect = QRect(0, 0, gdCustomers_->columnWidth(column) - (gdCustomers_->showGrid() ? 1 : 0), 0);
            const QTextDocument& doc = laidOutCells(gdCustomers_).of(option, texts[column]);
            // Rounded up with two pixels to spare: a layout 37.4 high asks for 38 + 2 = 40.
            richHeight = std::max(richHeight, int(std::ceil(doc.size().height())) + 2);
        } else {
            // One more line than there are line breaks, so an empty text still counts as one line.
            lines = std::max(lines, int(texts[column].count(u'\n')) + 1);
        }
    }
    const int height = std::max(rowHeightFor(gdCustomers_, lines), richHeight);
    // Setting an unchanged height would still cost the header work, and this runs at each scroll
    // step.
    if (gdCustomers_->rowHeight(row) != height)
        gdCustomers_->setRowHeight(row, height);
}

// Gives the rows in view their heights, starting at the first visible row and ending at the one
// that reaches the lower edge. With the list scrolled to its end it repeats, so that the last row
// stays in view.
void TCustomerForm::fitVisibleRows()
{
    // A hidden screen fits its rows when it is shown.
    if (fittingRows_ || !gdCustomers_ || !isVisible() || customerModel_->rowCount() == 0)
        return;
    fittingRows_ = true;
    // Clears the flag on every way out, exceptions included. A flag left on would switch row
    // fitting off for good.
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{fittingRows_};
    QScrollBar* scroll = gdCustomers_->verticalScrollBar();
    // The view works its scroll range out later by itself; the fitting
    // needs it now, to keep the last row in view when the user went there.
    const auto updateRange = [this] { QMetaObject::invokeMethod(gdCustomers_, "updateGeometries"); };
    // The scroll range must be current before the next line compares with it, and the fitting
    // below changes that range again.
    updateRange();
    // A list that fits entirely has value and maximum both at 0, and the first condition keeps
    // that from counting as scrolled to the end.
    const bool atBottom = scroll->maximum() > 0 && scroll->value() == scroll->maximum();
    const int bottom = gdCustomers_->viewport()->height();
    // A fitted row pushes those below it down, so the end is found as we go;
    // at the bottom, the rows that come into view from above are fitted too.
    for (int pass = 0; pass < 16; ++pass) {
        // rowAt gives -1 when no row lies at the top edge, so the start is held at 0. In a
        // viewport 300 high, a row that starts at 280 and is 40 high ends at 320, and the loop
        // stops there.
        for (int row = std::max(gdCustomers_->rowAt(0), 0); row < customerModel_->rowCount(); ++row) {
            fitCustomerRow(row);
            if (gdCustomers_->rowViewportPosition(row) + gdCustomers_->rowHeight(row) >= bottom)
                break;
        }
        updateRange();
        // Away from the end one pass is enough. At the end the fitted heights have moved the
        // maximum, so the view follows it and the rows now showing are fitted in the next pass;
        // the limit on passes makes sure this ends.
        if (!atBottom || scroll->value() == scroll->maximum())
            break;
        scroll->setValue(scroll->maximum());
    }
}

// Measures a text once for each font and keeps the width. The font is part of the key because
// titles and cells may use different ones.
int TCustomerForm::textWidth(const QFont& font, const QString& text)
{
    // The columns are fitted again after every change, mostly to the same
    // titles and amounts, and measuring a text lays it out anew each time.
    const QString key = font.key() + QChar(0) + text;
    if (const auto found = textWidths_.constFind(key); found != textWidths_.cend())
        return found.value();
    // Emptying the whole cache is the simple bound on its size; the widths still in use are
    // measured again on demand.
    if (textWidths_.size() >= 256)
        textWidths_.clear();
    const int width = QFontMetrics(font).horizontalAdvance(text);
    textWidths_.insert(key, width);
    return width;
}

// Works out all the column widths from the titles and the largest amounts, and shares the rest
// between name and contact. True means that a rich column changed and the rows in view were fitted
// with it; on false a caller that needs the rows fitted does it itself.
bool TCustomerForm::fitColumns()
{
    // Setting a width reports back through sectionResized and can resize the viewport, which leads
    // here again; the flag ends that circle and also tells that handler that the change is not the
    // user's.
    if (!gdCustomers_ || columnsSizedByUser_ || fittingColumns_)
        return false;
    fittingColumns_ = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{fittingColumns_};
    const QFont cells = gdCustomers_->font();
    const QFont titles = gdCustomers_->horizontalHeader()->font();
    // The margins of a title and a cell; the sorted column's title has its
    // arrow beside it.
    const int titlePad = 14;
    const int cellPad = 12;
    QHeaderView* header = gdCustomers_->horizontalHeader();
    const auto title = [&](int column) {
        // A title 50 pixels wide takes 64 with its padding, and 80 when it also shows the sort
        // arrow.
        const bool arrow = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
        return textWidth(titles, customerModel_->headerData(column, Qt::Horizontal).toString()) + titlePad +
               (arrow ? 16 : 0);
    };
    int widths[CustomerColumnCount] = {};
    // A code is at most eight characters, with the note image before it.
    widths[0] = std::max(title(0), textWidth(cells, QStringLiteral("CASHSALE")) + 20 + cellPad);
    // The amounts come from the model by column number, so the entries for the text columns are
    // there but not used.
    const std::array<Money, CustomerColumnCount> largest = customerModel_->LargestAmounts();
    for (int column = 3; column < CustomerColumnCount; ++column) {
        // The widest amount of the column decides, however it is written:
        // a column never shows a cut amount.
        int amount = 0;
        for (const QString& text : CustomerAmountWidthTexts(system().Company(), largest[size_t(column)]))
            amount = std::max(amount, textWidth(cells, text));
        widths[column] = std::max(title(column), amount + cellPad);
        // From column 8 on, a cell may also hold a date, so the column is at least as wide as a
        // sample date.
        if (column >= 8)
            widths[column] = std::max(widths[column], textWidth(cells, QStringLiteral("00/00/00")) + cellPad);
    }
    // The name and contact columns share what is left, so that every aging
    // column shows on a usual screen; on a narrow one the grid scrolls.
    int fixed = 0;
    // Lists every column except the two that share the rest. A column added to the grid has to be
    // added here too, or the shares would come out too wide.
    for (int column : {0, 3, 4, 5, 6, 7, 8, 9})
        fixed += widths[column];
    const int minimum = QFontMetrics(cells).horizontalAdvance(QLatin1Char('x')) * 15;
    // With a viewport of 1000 and fixed columns of 620, each share is 190. With 700 it would be
    // 40; if an x is 7 wide, the minimum of 105 applies instead and the grid scrolls sideways.
    const int share = std::max(minimum, (gdCustomers_->viewport()->width() - fixed) / 2);
    widths[1] = share;
    widths[2] = share;
    bool richColumnResized = false;
    for (int column = 0; column < CustomerColumnCount; ++column) {
        // An untouched width causes no signal, and the flag for the rich columns is set on a real
        // change only.
        if (gdCustomers_->columnWidth(column) != widths[column]) {
            gdCustomers_->setColumnWidth(column, widths[column]);
            richColumnResized = richColumnResized || column == 1 || column == 2;
        }
    }
    // The rows are fitted to the new widths of both rich columns at once.
    if (richColumnResized)
        fitVisibleRows();
    return richColumnResized;
}

bool TCustomerForm::ReleaseOnHide() const
{
    return TestingSwitch();
}

QString TCustomerForm::EntityName(bool capitalise, bool plural) const
{
    return EntityNameText(QStringLiteral("customer"), capitalise, plural);
}

// ---- Filling ------------------------------------------------------------

void TCustomerForm::fillLedgerRow(int row)
{
    // The manager keeps the entry with the row. A row that carries none is left as it is.
    const Ledger_Rec* entry = ledgerEntryOfRow(row);
    if (!entry)
        return;
    bool renewed = false;
    for (int column = 0; column < LedgerColumnCount; ++column) {
        QTableWidgetItem* cell = gdLedger_->item(row, column);
        // A cell from an earlier fill is given the new entry and kept, which saves making eight
        // cells again for each row at every refresh.
        if (auto* kept = dynamic_cast<LedgerCell*>(cell)) {
            kept->Renew(entry);
            renewed = true;
            continue;
        }
        auto* fresh = new LedgerCell(system(), entry, column, &ledgerOrder_);
        // The first column's cell carries the row's entry for the grid manager.
        if (cell)
            static_cast<QTableWidgetItem&>(*fresh) = *cell;
        // Comes after the copy above, because the assignment brings the old cell's flags along.
        fresh->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // The table takes ownership of the new cell and deletes the one that was there, so the old
        // cell must not be touched after this.
        gdLedger_->setItem(row, column, fresh);
    }
    const int height = rowHeightFor(gdLedger_, LedgerRowLines(system(), *entry));
    if (gdLedger_->rowHeight(row) != height)
        gdLedger_->setRowHeight(row, height);
    // Cells kept from before show their new texts.
    if (renewed) {
        // setItem announces a fresh cell to the view, but Renew changes one silently. One signal
        // for the whole row makes the view ask for the texts again.
        QAbstractItemModel* model = gdLedger_->model();
        emit model->dataChanged(model->index(row, 0), model->index(row, LedgerColumnCount - 1));
    }
}

// Null for a row without an entry and for a row number outside the grid; the tooltip code passes
// -1 when the pointer is over no row.
const Ledger_Rec* TCustomerForm::ledgerEntryOfRow(int row) const
{
    return static_cast<const Ledger_Rec*>(TGridManager::ItemAt(gdLedger_, row));
}

void TCustomerForm::updateTitle()
{
    SetTitle(ScreenTitle(system().Company().Company_Name.text(), EntityName(true, true)));
}

void TCustomerForm::updateFilterTexts()
{
    // Without a session date there are no periods to name, so the texts stay as they are.
    if (system().Company().Current_Processing_Date <= 0)
        return;
    const QStringList texts = CustomerFilterTexts(system().Company());
    // Entries are renamed in place and not filled in again, so the chosen filter stays chosen; the
    // flag keeps any signal from the combo box from applying it a second time.
    fillingCombo_ = true;
    for (int i = 4; i >= 2; --i)
        cbFilter()->setItemText(i, texts[i]);
    fillingCombo_ = false;
}

void TCustomerForm::updatePeriodHeaders()
{
    const Date date = system().Company().Current_Processing_Date;
    QStringList headers;
    // The periods count backwards from the session date: period 0 is the current one and 3 lies
    // three periods back. Without a date the fixed titles of columns 4 to 7 are used.
    for (int period = 0; period < 4; ++period)
        headers << (date > 0 ? PeriodName(system().Company(), -period, date)
                             : CustomerColumnHeader(4 + period));
    customerModel_->SetPeriodHeaders(headers);
    // The titles take part in the column widths, so new titles mean a new fit.
    fitColumns();
}

// Applies a filter and stores it for the company, so that bindCompany finds it at the next
// opening. It does not touch the combo box, which is where the user's choice comes from.
void TCustomerForm::SetFilterIndex(int index)
{
    applyFilter(index);
    WriteCompanyIniInteger(QLatin1String(kFilterSection), QLatin1String(kFilterKey), index);
    InvalidateSelection();
}

void TCustomerForm::applyFilter(int index)
{
    filterIndex_ = index;
    // Must be done before the filter is set, since the model tests customers with it at once.
    refreshRecentInvoices();
    // The function reads filterIndex_ and recent_ from the form each time it is called and holds
    // no copies. Refreshing recent_ alone is therefore enough for a later test of a single
    // customer.
    customerModel_->SetFilter(
        [this](const TCustomer& customer) { return CustomerFilterPasses(customer, filterIndex_, recent_); });
}

// Rebuilds the set that the two filters on recent invoices test against, and empties it for the
// other filters so that nothing outdated is kept.
void TCustomerForm::refreshRecentInvoices()
{
    // Only the active and inactive filters ask; the scan covers every invoice.
    if (filterIndex_ == 5 || filterIndex_ == 6)
        recent_ = CustomersWithRecentInvoices(system().Invoices(), JulToday());
    else
        recent_.clear();
}

void TCustomerForm::bindCompany()
{
    // Forgets the customer of the company before, and with it the ledger on show, before the model
    // changes.
    SetSelectedRecord(nullptr);
    // The old company's rows go first; the new company's are chosen once,
    // with its filter and its balances as at the session date.
    customerModel_->CompanyClosing();
    // A hidden screen leaves balances and customers for catchUpCustomers, which FormShow calls.
    // Everything else here is done at once.
    customersStale_ = !isVisible();
    if (!customersStale_)
        RefreshBalancesAtSessionDate(system());
    const int index = ReadCompanyIniInteger(QLatin1String(kFilterSection), QLatin1String(kFilterKey), 0);
    // The flag stops the combo box from calling SetFilterIndex, so the filter is applied once, by
    // the direct call below.
    fillingCombo_ = true;
    cbFilter()->setCurrentIndex(index >= 0 && index < CustomerFilterCount ? index : -1);
    fillingCombo_ = false;
    applyFilter(index);
    WriteCompanyIniInteger(QLatin1String(kFilterSection), QLatin1String(kFilterKey), index);
    // Widths dragged for the company before no longer count; the columns fit the new company's
    // amounts.
    columnsSizedByUser_ = false;
    if (!customersStale_)
        customerModel_->SetCustomers(&system().Customers());
}

// Does the part of bindCompany that was put off while the screen was hidden. The balances come
// first, because the filter reads them while the model takes its customers.
void TCustomerForm::catchUpCustomers()
{
    if (!customersStale_)
        return;
    customersStale_ = false;
    RefreshBalancesAtSessionDate(system());
    customerModel_->SetCustomers(&system().Customers());
}

// Runs after each reset of the model. The customer shown before stays selected when it is still in
// the list; otherwise the first row is taken, and in an empty list nothing is selected.
void TCustomerForm::filterChanged()
{
    // Asking for the focus is left out while the grid is hidden; FormShow does it when the screen
    // appears.
    if (gdCustomers_->isVisible())
        gdCustomers_->setFocus();
    const int row = customerModel_->rowOf(SelectedCustomer());
    if (row >= 0)
        selectOnlyRow(row);
    else if (customerModel_->rowCount() > 0)
        selectOnlyRow(0);
    SetSelectionChanged(true);
}

// Reads the selected customer's ledger anew and shows it, or empties the grid when no single
// customer is selected.
void TCustomerForm::rebindLedgerGrid()
{
    ledgerStale_ = false;
    auto* customer = const_cast<TCustomer*>(SelectedCustomer());
    // Dropped before the customer's view is rebuilt, so that no current entry from the old rows
    // remains. updateLedgerActions sets it again from the selection.
    system().SetCurrentLedgerEntry(nullptr);
    if (!customer) {
        ledger_->SetSource(nullptr);
        ledger_->Refresh();
        SetTasksChanged(true);
        return;
    }
    // Invalidate discards what the customer had loaded and EnsureLoaded reads it again, so entries
    // added or removed since then show up. The balance is then worked out before the rows are
    // filled.
    customer->Invalidate();
    customer->EnsureLoaded();
    if (system().Company().Current_Processing_Date > 0)
        RefreshCustomerBalance(system(), *customer, system().Company().Current_Processing_Date);
    // One fill: a new ledger would be filled by the binding and again by
    // the refresh, which a ledger already bound needs for its changes.
    ledger_->BeginUpdate();
    ledger_->SetCollection(&customer->LedgerView());
    ledger_->Invalidate();
    ledger_->EndUpdate();
    SetTasksChanged(true);
}

// ---- Selection and tasks --------------------------------------------------

const TCustomer* TCustomerForm::SelectedCustomer() const
{
    return asCustomer(selectedRecord());
}

// The values go in by position: letters, quotes, statements, voided. The structure's members must
// keep that order.
LedgerShowOptions TCustomerForm::ShowOptions() const
{
    return {chLetters_->isChecked(), chQuotes_->isChecked(), chStatements_->isChecked(), chVoided_->isChecked()};
}

// Handed to ScanCustomerSelection, which asks it for what a customer owes. The function holds a
// pointer to this form and is meant for use during that call.
std::function<Money(const TCustomer&)> TCustomerForm::owedBy()
{
    return [this](const TCustomer& c) { return WholeLedgerBalance(system().Ledger(), c.Rec); };
}

// Runs when the selection is marked as changed. It takes the delete task's state from a scan of
// the selected customers and remembers a customer only when exactly that one is selected.
void TCustomerForm::SelectionChanged()
{
    const QList<const TCustomer*> customers = countedCustomers();
    const CustomerSelectionScan scan = ScanCustomerSelection(customers, system().Company().Cash_Sales_Customer_LRN, owedBy());
    acDeleteCustomer_->setEnabled(scan.state != 0 && scan.deletable);
    acDeleteCustomer_->setText(DeleteCustomerCaption(scan));
    SetCustomerSelection(scan.state);
    SetRowSelection(scan.state);
    // The remembered position counts within the list passed to the scan, not in grid rows. With no
    // or several customers selected null is stored, which empties the ledger.
    SetSelectedRecord(scan.state == 1 ? customers[scan.remembered] : nullptr);
    SetTasksChanged(true);
}

// Sets every task from one scan of the selection and the filter. The parts are ordered: ledger
// actions after the customer tasks, and the offered tasks last.
void TCustomerForm::UpdateTasks()
{
    const QList<const TCustomer*> customers = countedCustomers();
    const CustomerSelectionScan scan = ScanCustomerSelection(customers, system().Company().Cash_Sales_Customer_LRN, owedBy());
    // The last argument just says whether the grid holds any customer, which row 0 answers.
    const CustomerTaskStates t = CustomerTasks(filterIndex_, scan, SelectedCustomer(),
                                               system().Company().Cash_Sales_Customer_LRN, customerOfRow(0) != nullptr);
    acUndelete_->setVisible(t.undeleteVisible);
    acUndelete_->setEnabled(t.undeleteEnabled);
    for (QAction* a : {acAddCustomer_, acEditCustomer_, acDeleteCustomer_})
        a->setVisible(t.maintainVisible);
    // Among deleted customers no document may be added. The ledger actions and the offered tasks
    // still need their update before the early return.
    if (t.deletedFilter) {
        for (QAction* a : {miAddInvoice_, miAddQuote_, miAddReceipt_, miAddCreditNote_})
            a->setEnabled(false);
        updateLedgerActions();
        showOfferedTasks();
        return;
    }
    acEditCustomer_->setEnabled(t.editCustomer);
    acDeleteCustomer_->setEnabled(t.deleteCustomer);
    acDeleteCustomer_->setText(t.deleteCaption);
    acAttachNotes_->setEnabled(t.attachNotes);
    acAttachNotes_->setText(t.attachNotesCaption);
    acEMail_->setEnabled(t.email);
    for (QAction* a : {acEnvelope_, acAddressLabels_, acWriteLetter_})
        a->setEnabled(t.envelopeLabelsLetter);
    acPrintStatements_->setEnabled(t.statements);
    acLedger_->setEnabled(t.ledgerReport);
    miAddInvoice_->setEnabled(t.addInvoice);
    for (QAction* a : {miAddQuote_, miAddReceipt_, miAddCreditNote_})
        a->setEnabled(t.addOtherDocuments);
    acSelectAll_->setEnabled(customerModel_->rowCount() > 0);
    updateLedgerActions();
    // Comes after updateLedgerActions, which enables the same three actions by the ledger
    // selection alone; the other way round this would be overwritten.
    if (!t.documents)
        for (QAction* a : {acReprint_, acEmailDocs_, acFaxDocuments_})
            a->setEnabled(false);
    // Last, because it reads whether the add task is visible, which was decided above.
    showOfferedTasks();
}

QList<int> TCustomerForm::SelectedLedgerRows() const
{
    // A set, since the row under the mouse is often selected already and must count once.
    QSet<int> rows;
    if (QItemSelectionModel* selection = gdLedger_->selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            rows.insert(index.row());
    if (ledgerMouseDown_ && gdLedger_->currentRow() >= 0)
        rows.insert(gdLedger_->currentRow());
    QList<int> counted;
    for (int row : rows)
        if (ledgerEntryOfRow(row))
            counted << row;
    // A set has no order. Callers pair these rows with the entries by position and expect them
    // from top to bottom.
    std::sort(counted.begin(), counted.end());
    return counted;
}

QList<const Ledger_Rec*> TCustomerForm::SelectedLedgerEntries() const
{
    QList<const Ledger_Rec*> entries;
    for (int row : SelectedLedgerRows())
        entries << ledgerEntryOfRow(row);
    return entries;
}

// Scans the selected ledger rows and sets the output, delete and note actions. A single selected
// entry also becomes the system's current ledger entry; otherwise there is none.
void TCustomerForm::updateLedgerActions()
{
    const QList<int> rows = SelectedLedgerRows();
    QList<const Ledger_Rec*> entries;
    for (int row : rows)
        entries << ledgerEntryOfRow(row);
    ledgerScan_ = ScanLedgerSelection(entries);
    system().SetCurrentLedgerEntry(ledgerScan_.state == 1 ? const_cast<Ledger_Rec*>(ledgerScan_.current) : nullptr);
    // The note mark is taken from the first cell's icon. The cell has the answer cached, so the
    // entry's document need not be looked up here.
    bool hasNote = false;
    if (ledgerScan_.state == 1 && ledgerScan_.remembered >= 0)
        if (QTableWidgetItem* cell = gdLedger_->item(rows[ledgerScan_.remembered], 0))
            hasNote = !cell->icon().isNull();
    ledgerStates_ = LedgerActions(ledgerScan_, hasNote);
    for (QAction* a : {acReprint_, acEmailDocs_, acFaxDocuments_})
        a->setEnabled(ledgerStates_.output);
    acDeleteDocument_->setEnabled(ledgerStates_.deleteDocument);
    acDeleteDocument_->setText(ledgerStates_.deleteCaption);
    acAttachLedgerNotes_->setEnabled(ledgerStates_.attachNotes);
    acAttachLedgerNotes_->setText(ledgerStates_.attachNotesCaption);
}

// Shows the tasks whose services are registered and hides the rest. It is called again at each
// update, so a service registered later appears without rebuilding the screen.
void TCustomerForm::showOfferedTasks()
{
    const bool reports = hasService<ReportLaunchers>();
    for (QAction* a : {acListCustomers_, acAgedBalances_, acDetailedAged_, acOverdueList_, acLedger_})
        a->setVisible(reports);
    const bool labels = hasService<LabelEnvelopeLaunchers>();
    acAddressLabels_->setVisible(labels);
    acEnvelope_->setVisible(labels);
    // The service is asked for its answer only after it is known to exist.
    acPrintStatements_->setVisible(hasService<StatementLauncher>() && GetStatementLauncher().StatementsAvailable());
    acWriteLetter_->setVisible(CustomerLettersAvailable());
    const bool output = HasDocumentOutput();
    for (QAction* a : {acReprint_, acEmailDocs_, acFaxDocuments_})
        a->setVisible(output);
    // Depends on the visibility UpdateTasks sets from the filter, so it has to run after that. A
    // hidden add task is disabled too, which also stops its shortcut.
    acAddCustomer_->setEnabled(acAddCustomer_->isVisible() && hasService<MasterDataEntry>());
    acWriteGrid_->setVisible(TestingSwitch());
    acWriteGrid_->setEnabled(TestingSwitch());
    acLearn_->setEnabled(HelpAvailable());
}

// Does the idle update at once. Handlers call it first because SelectedCustomer is brought up to
// date by SelectionChanged, and a shortcut or menu may arrive before that has run.
void TCustomerForm::UpdateNow()
{
    InvalidateSelection();
    UpdateActions();
}

void TCustomerForm::FormShow()
{
    // Before the base class shows the screen, so that it works with the current customers and not
    // with an out-of-date or empty list.
    catchUpCustomers();
    TMasterListForm::FormShow();
    gbTasks()->scrollToTop();
    updateFilterTexts();
    // Fits the columns to the period titles too.
    updatePeriodHeaders();
    fitVisibleRows();
    // A ledger let go while the screen was hidden is read again now. If choosing a customer above
    // has already bound it, the flag is clear and this is skipped.
    if (ledgerStale_)
        rebindLedgerGrid();
    // Picks the first customer only when none is remembered and nothing is selected, so a
    // selection of several rows survives hiding and showing.
    if (!SelectedCustomer() && customerModel_->rowCount() > 0 && !gdCustomers_->selectionModel()->hasSelection())
        selectOnlyRow(0);
    gdCustomers_->setFocus();
    showOfferedTasks();
    InvalidateSelection();
}

// ---- Messages --------------------------------------------------------------

bool TCustomerForm::HandleMessage(ProgramMessage& message)
{
    switch (message.number()) {
    case WM_LEDGER_CHANGED:
        if (message.kind() == ckDeleted && message.data()) {
            // The entry goes at once; the rows around it stay as they are,
            // selection included, so the caller may go on with them.
            if (system().CurrentLedgerEntry() == message.data())
                system().SetCurrentLedgerEntry(nullptr);
            ledger_->ItemDeleted(message.data());
            // While DeleteDocumentExecute works, removing the one row is enough; it rebinds the
            // ledger itself at the end.
            if (busy_)
                return true;
        }
        if (busy_)
            return true;
        if (!isVisible()) {
            // A hidden screen lets go of the rows (the customer's view may be
            // rebuilt under them) and reads its ledger again when shown.
            system().SetCurrentLedgerEntry(nullptr);
            // The grid is emptied at the first such message; later ones find the flag set and have
            // nothing to do.
            if (!ledgerStale_) {
                ledger_->SetSource(nullptr);
                ledger_->Refresh();
                ledgerStale_ = true;
            }
            return true;
        }
        rebindLedgerGrid();
        return true;
    case WM_CUSTOMERS_CHANGED:
        customersChanged(message);
        InvalidateSelection();
        return true;
    case WM_INVOICES_CHANGED:
        // An invoice may make its customer active before the cascade
        // brings the customer's row up to date.
        refreshRecentInvoices();
        return true;
    case WM_QUOTES_CHANGED:
    case WM_RECEIPTS_CHANGED:
    case WM_CREDIT_NOTES_CHANGED:
        // The change cascade turns these into ledger and customer changes.
        return true;
    case WM_PROCESSING_DATE_CHANGED:
        updateFilterTexts();
        // Balances depend on the session date, so they are refreshed before the broadcast below
        // makes the model read them. When the screen is hidden, the stale flag makes
        // customersChanged skip that rebuild.
        if (isVisible())
            RefreshBalancesAtSessionDate(system());
        else
            customersStale_ = true;
        system().BroadcastMessage(WM_CUSTOMERS_CHANGED, ckRefresh, nullptr);
        updatePeriodHeaders();
        InvalidateSelection();
        return true;
    case WM_COMPANY_CLOSING:
        // Nothing of the company that goes is read after this: its rows,
        // texts and ledger are dropped before its records are freed.
        SetSelectedRecord(nullptr);
        ledger_->SetSource(nullptr);
        ledger_->Refresh();
        customerModel_->CompanyClosing();
        // With the company gone there is nothing to catch up on; a flag left on would have
        // FormShow load customers from it.
        customersStale_ = false;
        recent_.clear();
        return TMasterListForm::HandleMessage(message);
    case WM_COMPANY_CHANGED:
        // Comes first: the title, filter texts and period titles that follow describe the new
        // company.
        bindCompany();
        updateFilterTexts();
        updatePeriodHeaders();
        updateTitle();
        InvalidateSelection();
        return true;
    case WM_COMPANY_DETAILS_CHANGED:
        // The country, and with it the currency symbol, may have changed.
        customerModel_->Rebuild();
        updateTitle();
        return true;
    default:
        return TMasterListForm::HandleMessage(message);
    }
}

// Brings the grid up to date for one customer, or for all of them on a refresh, and keeps a
// sensible row selected.
void TCustomerForm::customersChanged(ProgramMessage& message)
{
    auto* customer = static_cast<TCustomer*>(const_cast<void*>(message.data()));
    // The record is on its way out, so the form lets go of it before anything else can read it.
    if (message.kind() == ckDeleted && customer && customer == SelectedCustomer())
        SetSelectedRecord(nullptr);
    // A refresh names no customer, so all rows are rebuilt. A model still waiting for its
    // customers is left for catchUpCustomers.
    if (message.kind() == ckRefresh) {
        if (!customersStale_)
            customerModel_->Rebuild();
        return;
    }
    // Kinds beyond ckDeleted say nothing about a single customer's row, and without a record there
    // is nothing to look up.
    if (!customer || message.kind() > ckDeleted)
        return;
    QItemSelectionModel* selection = gdCustomers_->selectionModel();
    // Row and selection are noted before the model changes, since afterwards the customer may have
    // no row left to ask about.
    const int was = customerModel_->rowOf(customer);
    const bool wasSelected = was >= 0 && selection->isRowSelected(was, QModelIndex());
    CustomerGridModel::Change change;
    if (message.kind() == ckDeleted) {
        change = customerModel_->CustomerDeleted(customer);
    } else {
        // The filter judges the balances as at the session date.
        if (system().Company().Current_Processing_Date > 0)
            RefreshCustomerBalance(system(), *customer, system().Company().Current_Processing_Date);
        // The model tests the customer against the filter again, so a change can also bring it
        // into the list or take it out. That is how a customer tagged for deletion leaves the grid
        // without a ckDeleted message.
        change = customerModel_->CustomerChanged(customer);
    }
    switch (change.kind) {
    case CustomerGridModel::Change::Added:
        // A customer that comes into the list is the one selected.
        selectOnlyRow(change.row);
        break;
    // With ten rows and row 9 removed, nine remain and the smaller of 9 and 8 selects row 8, the
    // new last one.
    case CustomerGridModel::Change::Removed:
        // The selection stays on the removed row's place when it was the
        // only row selected.
        if (wasSelected && !selection->hasSelection() && customerModel_->rowCount() > 0)
            selectOnlyRow(std::min(change.row, customerModel_->rowCount() - 1));
        break;
    default:
        break;
    }
    SetSelectionChanged(true);
}

// Finds the link at a point of the grid. It lays the cell out just as it was painted and asks the
// layout; false means no rich cell or no link there.
bool TCustomerForm::linkClicked(QAbstractItemView* table, const QPoint& position, QString& href) const
{
    const QModelIndex index = table->indexAt(position);
    if (!index.isValid() || (index.column() != 1 && index.column() != 2))
        return false;
    QStyleOptionViewItem option;
    option.font = table->font();
    option.rect = table->visualRect(index);
    QTextDocument doc;
    prepareDocument(doc, option, index.data().toString());
    // paint draws the document from the cell's top left corner, so the point is taken relative to
    // that corner.
    href = doc.documentLayout()->anchorAt(QPointF(position - option.rect.topLeft()));
    return !href.isEmpty();
}

// Handles events of both grids and their viewports. Tooltips and the Return key end here; the rest
// goes on to the base class, which follows the customer grid's mouse state.
bool TCustomerForm::eventFilter(QObject* watched, QEvent* e)
{
    // Events can arrive while buildLayout is still at work: the customer grid is hooked before the
    // ledger grid exists.
    if (!gdLedger_ || !gdCustomers_)
        return TMasterListForm::eventFilter(watched, e);
    if (watched == gdCustomers_->viewport()) {
        // The shared columns depend on the viewport's width. When no width changed, a taller
        // viewport can still show more rows, so they are fitted anyway.
        if (e->type() == QEvent::Resize) {
            if (!fitColumns())
                fitVisibleRows();
        }
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            // Over the empty part of the grid the index has row -1, no customer is found, and any
            // hint on show is hidden.
            const QModelIndex index = gdCustomers_->indexAt(help->pos());
            const TCustomer* customer = customerOfRow(index.row());
            const QString hint = customer ? CustomerCellHint(*customer, index.column()) : QString();
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), hintHtml(hint), gdCustomers_->viewport());
            // Ends the event, so the view does not look for a tooltip of its own in the model.
            return true;
        }
        // Not consumed: the release still has to reach the base class after a link was followed.
        // Only an address that OpenableHintLink accepts is opened.
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(e);
            QString href;
            // A link is followed only with Shift held, so a plain click
            // always just selects the row.
            if ((mouse->modifiers() & Qt::ShiftModifier) && linkClicked(gdCustomers_, mouse->position().toPoint(), href))
                if (const std::optional<QUrl> url = OpenableHintLink(href))
                    urlOpener()(*url);
        }
    } else if (watched == gdLedger_->viewport()) {
        switch (e->type()) {
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(e);
            const QModelIndex index = gdLedger_->indexAt(help->pos());
            const Ledger_Rec* entry = ledgerEntryOfRow(index.row());
            const QString hint = entry ? LedgerCellHint(system(), *entry, index.column()) : QString();
            if (hint.trimmed().isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), hintHtml(hint), gdLedger_->viewport());
            return true;
        }
        case QEvent::MouseButtonPress:
            // From the press to the release the current row counts as selected in
            // SelectedLedgerRows, even before the selection has caught up.
            ledgerMouseDown_ = true;
            break;
        case QEvent::MouseButtonRelease:
            ledgerMouseDown_ = false;
            SetTasksChanged(true);
            break;
        default:
            break;
        }
    } else if (watched == gdLedger_ && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Makes the ledger the form's first control in place of the customer grid, as the user
            // was working there.
            SetFirstControl(gdLedger_);
            Guarded([this] { ViewLedgerDocsExecute(); });
            return true;
        }
        if (IsNavigationKey(key->key()))
            SetTasksChanged(true);
    }
    if (watched == gdCustomers_ && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Return edits the current customer. On an empty list there is none, and the key goes on
        // to the base class.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            customerOfRow(gdCustomers_->currentIndex().row())) {
            SetFirstControl(gdCustomers_);
            Guarded([this] { EditCustomerExecute(); });
            return true;
        }
    }
    return TMasterListForm::eventFilter(watched, e);
}

// ---- Customer actions ------------------------------------------------------

void TCustomerForm::postToMain(int message, quint32 wParam, const TCustomer* customer)
{
    PostProgramMessage(window(), message, wParam,
                       customer ? MakeRecordRef(Customer_Rec::BeginToken, customer->Rec.LRN) : RecordRef{});
}

void TCustomerForm::AddCustomerExecute()
{
    if (busy_ || filterIndex_ == DeletedCustomersFilter || !hasService<MasterDataEntry>())
        return;
    // The value -1 stands for a cancelled dialog, after which there is nothing to save.
    if (GetMasterDataEntry().AddCustomer(this) != -1)
        PostSaveData();
}

void TCustomerForm::EditCustomerExecute()
{
    if (busy_ || filterIndex_ == DeletedCustomersFilter)
        return;
    // Counts rows instead of asking for the remembered customer, so it holds even when the idle
    // update has not yet run. Several rows or none do nothing.
    const QList<int> rows = countedRows();
    if (rows.size() != 1)
        return;
    EditCustomerRow(rows.first());
    InvalidateSelection();
}

// Shared by the edit task and the double-click. The cash-sale customer is refused here, so neither
// way can open it for editing.
void TCustomerForm::EditCustomerRow(int row)
{
    auto* customer = const_cast<TCustomer*>(customerOfRow(row));
    if (!customer || customer->Rec.LRN == system().Company().Cash_Sales_Customer_LRN ||
        !hasService<MasterDataEntry>())
        return;
    if (GetMasterDataEntry().EditCustomer(this, *customer)) {
        system().BroadcastMessage(WM_CUSTOMERS_CHANGED, ckRefresh, nullptr);
        PostSaveData();
    }
}

void TCustomerForm::CustomerDoubleClicked(int row)
{
    const TCustomer* customer = customerOfRow(row);
    if (!customer)
        return;
    // The cash-sale customer has nothing to edit, so a double-click on it starts a new invoice.
    if (customer->Rec.LRN == system().Company().Cash_Sales_Customer_LRN) {
        if (filterIndex_ != DeletedCustomersFilter)
            postToMain(WM_ENTER_INVOICE, kFromCustomerScreen, customer);
        return;
    }
    if (filterIndex_ != DeletedCustomersFilter)
        EditCustomerRow(row);
}

// Tags the selected customers as deleted after a question. The records stay in the store, which is
// what lets UndeleteExecute bring them back.
void TCustomerForm::DeleteCustomerExecute()
{
    if (busy_ || filterIndex_ == DeletedCustomersFilter)
        return;
    const QList<const TCustomer*> customers = gridSelectedCustomers();
    TmtCheck::IsNotZero(customers.size(), QStringLiteral("SelectedCustomerCount"),
                        QStringLiteral("TCustomerForm.acDeleteCustomerExecute"));
    // The rule is checked on what is selected now: a shortcut can run the
    // action before the idle update has disabled it.
    const CustomerSelectionScan scan = ScanCustomerSelection(customers, system().Company().Cash_Sales_Customer_LRN, owedBy());
    // Each customer must owe nothing and must not be the cash-sale customer. One that fails is
    // enough to stop the whole deletion, before any question is asked.
    bool deletable = scan.deletable;
    for (const TCustomer* c : customers)
        deletable = deletable && WholeLedgerBalance(system().Ledger(), c->Rec) == 0 &&
                    c->Rec.LRN != system().Company().Cash_Sales_Customer_LRN;
    if (!deletable) {
        InvalidateSelection();
        return;
    }
    const CustomerQuestion q = DeleteCustomersQuestion(int(customers.size()));
    if (!AskYesNoCustom(q.caption, q.text, q.confirm, QStringLiteral("Cancel"), mrNo))
        return;
    // All are tagged before the first is announced, so whoever reacts to one message already finds
    // the others tagged.
    for (int i = int(customers.size()) - 1; i >= 0; --i)
        const_cast<TCustomer*>(customers[i])->Rec.Tagged_For_Deletion = true;
    // Each message can remove a row and move the selection. The loop runs over the list taken at
    // the start, so this does not disturb it.
    for (int i = int(customers.size()) - 1; i >= 0; --i)
        system().BroadcastMessage(WM_CUSTOMERS_CHANGED, ckChanged, const_cast<TCustomer*>(customers[i]));
    PostSaveData();
}

void TCustomerForm::UndeleteExecute()
{
    if (busy_ || filterIndex_ != DeletedCustomersFilter)
        return;
    const QList<const TCustomer*> customers = gridSelectedCustomers();
    if (customers.isEmpty())
        return;
    for (const TCustomer* c : customers)
        const_cast<TCustomer*>(c)->Rec.Tagged_For_Deletion = false;
    // The restored customers leave the list of deleted ones, so none of them may stay remembered.
    // One refresh then covers them all.
    SetSelectedRecord(nullptr);
    system().BroadcastMessage(WM_CUSTOMERS_CHANGED, ckRefresh, nullptr);
    PostSaveData();
}

// Selects every customer except the cash-sale one, in unbroken runs of rows. With that customer at
// row 2 of 6, the ranges are 0 to 1 and 3 to 5.
void TCustomerForm::SelectAllExecute()
{
    QItemSelection selection;
    const qint32 cash = system().Company().Cash_Sales_Customer_LRN;
    const int last = CustomerColumnCount - 1;
    const int count = customerModel_->rowCount();
    int start = -1;
    // Ends the open run at the given row. Without an open run it does nothing, which covers a
    // cash-sale customer in the first row and an empty list.
    const auto close = [&](int end) {
        if (start >= 0)
            selection.select(customerModel_->index(start, 0), customerModel_->index(end, last));
        start = -1;
    };
    for (int row = 0; row < count; ++row) {
        const TCustomer* customer = customerOfRow(row);
        if (customer && customer->Rec.LRN != cash) {
            if (start < 0)
                start = row;
        } else {
            close(row - 1);
        }
    }
    close(count - 1);
    // The runs are applied in a single call, so the selection changes once and not row by row.
    gdCustomers_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    InvalidateSelection();
}

void TCustomerForm::AddDocumentExecute(int message)
{
    // Brings the remembered customer up to date first, since the next line relies on it.
    UpdateNow();
    const TCustomer* customer = SelectedCustomer();
    if (!customer || filterIndex_ == DeletedCustomersFilter)
        return;
    // For the cash-sale customer an invoice is the only document accepted; the other messages are
    // ignored.
    const bool cash = customer->Rec.LRN == system().Company().Cash_Sales_Customer_LRN;
    if (cash && message != WM_ENTER_INVOICE)
        return;
    postToMain(message, kFromCustomerScreen, customer);
}

// Collects the customers for a letter or a print run in grid order. It also marks them in their
// records and passes them to the common data, so calling it has effects beyond the list returned.
QList<TCustomer*> TCustomerForm::SelectedCustomerList(bool includeCashSale) const
{
    // Marks from an earlier run are cleared on all customers, so that afterwards just the ones in
    // this list carry one.
    for (TCustomer* c : system().Customers())
        c->Rec.Selected = false;
    QList<TCustomer*> list;
    TCustomerView view;
    for (const TCustomer* counted : countedCustomers()) {
        auto* customer = const_cast<TCustomer*>(counted);
        if (!includeCashSale && customer->Rec.Code.text() == QLatin1String("CASHSALE"))
            continue;
        customer->Rec.Selected = true;
        list << customer;
        view.Add(customer);
    }
    if (hasService<TdmCommon>())
        GetCommonData().SetSelectedCustomers(&view);
    return list;
}

void TCustomerForm::AttachNotesExecute()
{
    UpdateNow();
    auto* customer = const_cast<TCustomer*>(SelectedCustomer());
    if (!customer || customer->Rec.LRN == system().Company().Cash_Sales_Customer_LRN)
        return;
    // The record keeps notes as Windows-1252 text, so they are converted for the editor and back
    // again once the user has accepted.
    QString note = FromWin1252(customer->Rec.Notes);
    if (EditNote(note, QString(), 0, this)) {
        customer->Rec.Notes = ToWin1252(note);
        system().BroadcastMessage(WM_CUSTOMERS_CHANGED, ckChanged, customer);
        PostSaveData();
    }
}

void TCustomerForm::EMailExecute()
{
    UpdateNow();
    auto* customer = const_cast<TCustomer*>(SelectedCustomer());
    if (!customer || customer->Rec.LRN == system().Company().Cash_Sales_Customer_LRN)
        return;
    // Noted before the address is filled in: an address typed now has to be saved, while one
    // already on record has not changed.
    const bool typed = customer->Rec.Email_Address.isEmpty();
    if (typed)
        customer->Rec.Email_Address.setText(AskEmailOrFax(0, customer->Rec.Name.text()).left(60));
    // A cancelled question leaves the address empty and ends here, before anything is announced or
    // sent. An address of blanks alone ends here too.
    const QString address = customer->Rec.Email_Address.text().trimmed();
    if (address.isEmpty())
        return;
    system().BroadcastMessage(WM_CUSTOMERS_CHANGED, ckChanged, customer);
    if (typed)
        PostSaveData();
    MailMessage message;
    message.to = {address};
    XdgMailClient desktop;
    // A registered mail client is preferred. The desktop one is a local object and is used within
    // this call only.
    MailClient& client = hasService<MailClient>() ? service<MailClient>() : desktop;
    const MailHandOff handOff = client.compose(message);
    if (!handOff.ok())
        ShowMailFailure(handOff);
}

void TCustomerForm::WriteLetterExecute()
{
    if (!CustomerLettersAvailable())
        return;
    UpdateNow();
    // Called for its effects as much as for the test: it leaves the customers marked and handed to
    // the common data before the letter screen is asked for.
    if (SelectedCustomerList(false).isEmpty())
        return;
    PostProgramMessage(window(), WM_SHOW_CHILD, 0x10000u);
}

void TCustomerForm::AddressLabelsExecute()
{
    printForSelection(CustomerPrint::AddressLabels);
}

void TCustomerForm::EnvelopeExecute()
{
    printForSelection(CustomerPrint::Envelopes);
}

// Labels and envelopes differ only in the kind passed on. The cash-sale customer is left out of
// both.
void TCustomerForm::printForSelection(CustomerPrint what)
{
    if (!hasService<LabelEnvelopeLaunchers>())
        return;
    UpdateNow();
    PrintForCustomers(what, SelectedCustomerList(false));
}

void TCustomerForm::PrintStatementsExecute()
{
    if (!hasService<StatementLauncher>())
        return;
    UpdateNow();
    StatementRunRequest request;
    request.parent = this;
    request.selected = true;
    request.customers = SelectedCustomerList(false);
    // A selection of the cash-sale customer alone gives an empty list, and then no run is started.
    if (request.customers.isEmpty())
        return;
    GetStatementLauncher().PrintStatements(request);
}

void TCustomerForm::LedgerReportExecute()
{
    UpdateNow();
    if (const TCustomer* customer = SelectedCustomer())
        GetReportLaunchers().PrintLedgerReport(*customer);
}

// ---- Ledger actions ------------------------------------------------------

void TCustomerForm::OutputLedgerDocuments(int mode)
{
    if (!SelectedCustomer() || !HasDocumentOutput())
        return;
    QList<OutputRecord> records;
    QSet<const void*> seen;
    QItemSelectionModel* selection = gdLedger_->selectionModel();
    // Goes through the rows as they stand in the grid, so the documents come out in the order on
    // screen, whatever the order of selecting.
    for (int row = 0; row < gdLedger_->rowCount(); ++row) {
        if (!selection->isRowSelected(row, QModelIndex()))
            continue;
        auto* entry = const_cast<Ledger_Rec*>(ledgerEntryOfRow(row));
        if (!entry || entry->Document_Type == 3 || entry->Document_Type == 5 || entry->Document_Type == 7)
            continue;
        const OutputRecord record = outputRecordOf(system(), entry);
        const void* pointer = RecordPointer(record);
        // Entries without a record to output are passed over, and a record reached through two
        // entries is taken once.
        if (!pointer || seen.contains(pointer))
            continue;
        seen.insert(pointer);
        records << record;
    }
    // Covers both no selected row and selected rows that lead to no document.
    if (records.isEmpty()) {
        ShowInformation(QStringLiteral("Email Documents"), QStringLiteral("No selected document(s) available."));
        return;
    }
    // The position in this list is the mode number: 0 views, 1 prints, 2 e-mails, 3 faxes. The
    // clamp below keeps the index inside it, so a 5 would count as 3.
    const DocumentOutput::Mode modes[] = {DocumentOutput::Mode::View, DocumentOutput::Mode::Print,
                                          DocumentOutput::Mode::Email, DocumentOutput::Mode::Fax};
    service<DocumentOutput>().OutputDocuments(this, records, modes[std::clamp(mode, 0, 3)]);
}

void TCustomerForm::ViewLedgerDocsExecute()
{
    if (SelectedLedgerRows().isEmpty())
        return;
    OutputLedgerDocuments(0);
    InvalidateSelection();
}

void TCustomerForm::AttachLedgerNotesExecute()
{
    // Scans the selection again, so the entry edited is the one selected now and not the one from
    // the last idle update.
    updateLedgerActions();
    auto* entry = const_cast<Ledger_Rec*>(ledgerScan_.current);
    if (!entry || ledgerScan_.state != 1)
        return;
    // Set to the document's own text field together with the message that announces that kind.
    // Kinds without one, and documents that are not found, leave it null and end the action.
    RecordText* information = nullptr;
    int message = 0;
    switch (entry->Document_Type) {
    case ldQuote:
        if (Quote_Header_Rec* q = system().Quotes().FindByLRN(entry->Document_ID))
            information = &q->Information, message = WM_QUOTES_CHANGED;
        break;
    case ldInvoice:
        if (Invoice_Header_Rec* i = system().Invoices().FindByLRN(entry->Document_ID))
            information = &i->Information, message = WM_INVOICES_CHANGED;
        break;
    case ldCreditNote:
        if (Credit_Note_Header_Rec* c = system().CreditNotes().FindByLRN(entry->Document_ID))
            information = &c->Information, message = WM_CREDIT_NOTES_CHANGED;
        break;
    case ldReceipt:
        if (Receipt_Header_Rec* r = system().Receipts().FindByLRN(entry->Document_ID))
            information = &r->Information, message = WM_RECEIPTS_CHANGED;
        break;
    default:
        break;
    }
    if (!information)
        return;
    QString text = FromWin1252(*information);
    const bool hadText = !text.isEmpty();
    if (!EditNote(text, QString(), LedgerNoteHelpContext(entry->Document_Type), this))
        return;
    *information = ToWin1252(text);
    PostSaveData();
    // True only when the text went from empty to filled or the other way: that is when the note
    // mark changes. A text merely reworded is saved, but the grid needs nothing.
    if (hadText != !text.isEmpty()) {
        // The row is filled again because its first cell has the old answer about the note cached.
        // An entry that has no row now gives -1.
        const int row = ledger_->RowOfItem(entry);
        if (row >= 0)
            fillLedgerRow(row);
        system().BroadcastMessage(quint32(message), ckRefresh, nullptr);
        SetTasksChanged(true);
    }
}

void TCustomerForm::DeleteDocumentExecute()
{
    if (busy_)
        return;
    // The entries are taken before anything is deleted: each deletion is
    // announced, and the grid must not lose the rest of the selection.
    const QList<int> rows = SelectedLedgerRows();
    // The three lists run in step: entry i stands in row rows[i]. The deletion loop below relies
    // on that.
    QList<Ledger_Rec*> entries;
    QList<const Ledger_Rec*> scanned;
    for (int row : rows) {
        entries << const_cast<Ledger_Rec*>(ledgerEntryOfRow(row));
        scanned << entries.last();
    }
    const LedgerSelectionScan scan = ScanLedgerSelection(scanned);
    if (scan.state == 0)
        return;
    // A single entry that can be voided takes this path and returns; voiding keeps the entry, so
    // none of the deleting below applies to it.
    if (scan.voidable && scan.current) {
        if (!hasService<VoidEntry>())
            return;
        auto* entry = const_cast<Ledger_Rec*>(scan.current);
        GetVoidEntry().VoidDocument(this, entry);
        entry->Running_Balance = 0;
        system().BroadcastMessage(WM_LEDGER_CHANGED, ckRefresh, entry);
        return;
    }
    // Checked again on the records themselves: nothing but quotes, letters
    // and statements is ever deleted here.
    for (const Ledger_Rec* e : scanned)
        if (e->Document_Type != 5 && !LedgerKindDeletable(e->Document_Type))
            return;
    // Several entries are confirmed with one question here. For a single one the loop asks with a
    // text that fits its kind.
    bool confirmed = false;
    if (entries.size() > 1) {
        if (!AskYesNoCustom(QStringLiteral("Delete Documents?"),
                            QStringLiteral("Do you want to delete the selected documents?"),
                            QStringLiteral("Delete Documents"), QStringLiteral("Cancel"), mrNo))
            return;
        confirmed = true;
    }
    // Makes HandleMessage take out just the deleted row for each message and leave the rest of the
    // grid bound until all are done.
    busy_ = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{busy_};
    int lastDeletedRow = -1;
    // From the bottom up, so lastDeletedRow ends at the topmost row deleted: with rows 2 and 5 it
    // becomes 5 and then 2, and the selection lands on row 2 afterwards.
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        Ledger_Rec* entry = entries[i];
        const int kind = entry->Document_Type;
        if (kind == ldQuote) {
            if (!confirmed)
                confirmed = AskYesNoCustom(QStringLiteral("Delete Quote"),
                                           QStringLiteral("Do you want to delete the selected Quote?"),
                                           QStringLiteral("Delete Quote"), QStringLiteral("Cancel"), mrNo);
            if (!confirmed)
                continue;
            lastDeletedRow = rows[i];
            if (Quote_Header_Rec* quote = system().Quotes().FindByLRN(entry->Document_ID)) {
                // Announced while the quote still exists, so receivers can read it; DeleteAndFree
                // then destroys it.
                system().BroadcastMessage(WM_QUOTES_CHANGED, ckDeleted, quote);
                system().Quotes().DeleteAndFree(quote);
            }
        } else if (kind == ldLetter || kind == ldStatement) {
            if (!confirmed) {
                const bool letter = kind == ldLetter;
                confirmed = AskYesNoCustom(
                    letter ? QStringLiteral("Delete letter") : QStringLiteral("Delete statement"),
                    letter ? QStringLiteral("Do you want to delete the selected letter?")
                           : QStringLiteral("Do you want to delete the selected statement?"),
                    letter ? QStringLiteral("Delete Letter") : QStringLiteral("Delete Statement"),
                    QStringLiteral("Cancel"), mrNo);
            }
            if (!confirmed)
                continue;
            lastDeletedRow = rows[i];
            // The file name is derived from the entry, so the archived file is removed before the
            // entry leaves the ledger.
            const QString file = ArchiveFileName(system(), OutputRecord(entry), 0);
            if (!file.isEmpty() && QFile::exists(file))
                QFile::remove(file);
        } else {
            continue;
        }
        // The ledger hands the entry over, and it lives until the end of this round. The pointer
        // in the message below is therefore still good while receivers let go of it.
        std::unique_ptr<Ledger_Rec> removed = system().Ledger().Delete(entry);
        // Done before the broadcast, so nobody who reacts to it looks entries up through an index
        // that still includes the deleted one.
        system().Ledger().SetCustomerIndexValid(false);
        system().BroadcastMessage(WM_LEDGER_CHANGED, ckDeleted, entry);
    }
    busy_ = false;
    // Still -1 when the user declined or no entry was deleted, and then nothing is saved or
    // rebuilt.
    if (lastDeletedRow < 0)
        return;
    PostSaveData();
    rebindLedgerGrid();
    // After the last of ten rows is deleted, 9 is brought down to 8, the new last row. An empty
    // grid gives -1 and selects nothing.
    const int row = std::min(lastDeletedRow, gdLedger_->rowCount() - 1);
    if (row >= 0) {
        gdLedger_->clearSelection();
        gdLedger_->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

// ---- Grid dump -----------------------------------------------------------

void TCustomerForm::writeGrids()
{
    // Works under the testing switch only, even if the action is triggered in some other way.
    if (!TestingSwitch())
        return;
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // A row's cells by the model, so the customer rows written are those
    // of the filter whether or not they were ever on screen.
    const auto dump = [](QAbstractItemModel* model, const std::function<bool(int)>& holdsRecord,
                         const QString& name, const QList<int>& columns) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            throw Exception(QStringLiteral("Cannot create file %1").arg(name));
        QTextStream out(&file);
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!holdsRecord(row))
                continue;
            QStringList cells;
            // Asking the model makes each ledger cell work out its text now if it has not been
            // shown yet.
            for (int column : columns)
                cells << model->index(row, column).data().toString().trimmed();
            out << cells.join(QLatin1Char(',')) << '\n';
        }
    };
    // Columns 1 and 2 are left out because they hold HTML; the code and the amounts remain.
    dump(customerModel_, [this](int row) { return customerOfRow(row) != nullptr; },
         folder + QStringLiteral("customers.txt"), {0, 3, 4, 5, 6, 7});
    dump(gdLedger_->model(), [this](int row) { return ledgerEntryOfRow(row) != nullptr; },
         folder + QStringLiteral("ledger.txt"), {0, 1, 2, 3, 4, 5, 6, 7});
}

} // namespace qm
