/*
 * Shows a company's invoices, quotes, credit notes or receipts in a filtered, sortable grid with a
 * list of tasks beside it; what differs between the four comes from a traits object. Records pass
 * from DocumentListModel through DocumentListProxy to the table as untyped pointers, and are cast
 * back by kind when a document is output or its note is stored. Broadcast messages update the
 * model and usually mark the selection stale, and the task handlers bring it up to date before
 * they act on it. MakeCommonActions has to run before the form is shown, because showing it uses
 * those actions.
 */
#include "sales/document_list_form.h"

#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "frame/child_pages.h"
#include "frame/colour_scheme.h"
#include "frame/common_data.h"
#include "frame/company_ini.h"
#include "frame/edit_note_form.h"
#include "frame/help.h"
#include "frame/label_envelope_launchers.h"
#include "frame/messages.h"
#include "frame/report_launchers.h"
#include "frame/task_pane.h"
#include "platform/fax_transport.h"
#include "platform/service.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "store/credit_note_list.h"
#include "store/customer_list.h"
#include "store/invoice_list.h"
#include "store/quote_list.h"
#include "store/receipt_list.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace qm {

namespace {

// The untyped pointer must really be a record of the given kind: the cast is not checked, and a
// wrong pairing would read one record type as another. Each case casts first because the
// OutputRecord is made from the typed pointer.
OutputRecord outputRecordOf(DocumentListKind kind, void* record)
{
    switch (kind) {
    case DocumentListKind::Invoices:
        return static_cast<Invoice_Header_Rec*>(record);
    case DocumentListKind::Quotes:
        return static_cast<Quote_Header_Rec*>(record);
    case DocumentListKind::CreditNotes:
        return static_cast<Credit_Note_Header_Rec*>(record);
    case DocumentListKind::Receipts:
        return static_cast<Receipt_Header_Rec*>(record);
    }
    // Reached only with a kind outside the four; the caller then gets an empty OutputRecord.
    return {};
}

// Stores the note text, already in Windows-1252 bytes, in the record itself. Kind and record must
// match here as in outputRecordOf, since a wrong cast would write into the wrong place.
void setInformation(DocumentListKind kind, void* record, const QByteArray& text)
{
    switch (kind) {
    case DocumentListKind::Invoices:
        static_cast<Invoice_Header_Rec*>(record)->Information = text;
        break;
    case DocumentListKind::Quotes:
        static_cast<Quote_Header_Rec*>(record)->Information = text;
        break;
    case DocumentListKind::CreditNotes:
        static_cast<Credit_Note_Header_Rec*>(record)->Information = text;
        break;
    case DocumentListKind::Receipts:
        static_cast<Receipt_Header_Rec*>(record)->Information = text;
        break;
    }
}

} // namespace

// The traits are made first because the grid and the filter are both built from them. The grid
// comes before the filter, whose handler works on proxy_, and before the note icon, which is
// handed to model_.
TDocumentListForm::TDocumentListForm(DocumentListKind kind, QWidget* parent)
    : TRzChildGroupBarForm(parent), kind_(kind), traits_(MakeDocumentListTraits(kind))
{
    setupGrid();
    setupFilter();
    if (hasService<TdmCommon>() && !GetCommonData().ilNote().isEmpty())
        model_->SetNoteIcon(GetCommonData().ilNote().first());
    ApplyColourScheme(this);
}

TDocumentListForm::~TDocumentListForm()
{
    // The grid, its rows and the traits they read go before the base class
    // closes the window, which would otherwise repaint from a traits already
    // gone.
    delete grid_;
    // The proxy goes before the model because it reads its rows from there.
    delete proxy_;
    delete model_;
}

TTollisSystem& TDocumentListForm::system() const
{
    return TollisSystem();
}

// Builds the chain of model, proxy and view. The view sees only the proxy, so a row number taken
// from the grid is a proxy row and not a row of model_.
void TDocumentListForm::setupGrid()
{
    grid_ = new QTableView(pnlRight());
    grid_->setObjectName(QStringLiteral("gdDocuments"));
    auto* layout = new QVBoxLayout(pnlRight());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid_);

    model_ = new DocumentListModel(*traits_, system(), this);
    proxy_ = new DocumentListProxy(model_, this);
    grid_->setModel(proxy_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setWordWrap(false);
    grid_->setTabKeyNavigation(false);
    grid_->setAutoScroll(false);
    QHeaderView* vertical = grid_->verticalHeader();
    vertical->hide();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(std::max(grid_->fontMetrics().lineSpacing() + 6, vertical->minimumSectionSize()));
    QHeaderView* header = grid_->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Never narrower than the column's heading.
    for (int column = 0; column < traits_->columnCount(); ++column)
        grid_->setColumnWidth(column, std::max(traits_->columnWidth(column),
                                               header->fontMetrics().horizontalAdvance(traits_->header(column)) + 16));
    // Fitted once now for the headings and for what is already loaded, then again whenever the
    // model is reset or reports a larger amount.
    FitMoneyColumns();
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { FitMoneyColumns(); });
    connect(model_, &DocumentListModel::largestAmountsRaised, this, [this] { FitMoneyColumns(); });
    // The Name column takes the width the others leave.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    // The indicator is set before sorting is switched on, because setSortingEnabled(true) sorts at
    // once by whatever section and order the header shows. This way the list starts ascending by
    // its first column.
    header->setSortIndicator(0, Qt::AscendingOrder);
    grid_->setSortingEnabled(true);
    HookGrid(grid_);
    SetFirstControl(grid_);
    // A new filter or order rebuilds the rows; the selected documents stay
    // selected wherever they are now, and the view stays where it was.
    connect(proxy_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { keepSelection(); });
    // Selection is kept by record and not by row number, so it has to be read before the reset,
    // while the old rows still exist, and looked up again after it.
    connect(proxy_, &QAbstractItemModel::modelReset, this, [this] { restoreSelection(); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        Guarded([&] {
            ViewRow(index.row());
            InvalidateSelection();
        });
    });
}

// Sets each money column to the widest of its preset width, its heading and its largest amount.
// With a preset of 80, a heading of 70 + 16 = 86 and an amount 95 wide plus a pad of 10, the
// column becomes 105.
void TDocumentListForm::FitMoneyColumns()
{
    if (!grid_ || !model_) return;
    // The largest amounts were found as the rows were loaded, so this
    // measures two texts a column whatever the number of rows: the amount
    // as a credit and as a debit, whichever is written wider.
    const QFontMetrics cells = grid_->fontMetrics();
    const QFontMetrics titles = grid_->horizontalHeader()->fontMetrics();
    // The cell's text margins each side, and the grid line.
    const int pad = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + 4;
    const std::vector<Money>& largest = model_->LargestAmounts();
    // Both limits are tested because the list of largest amounts may be shorter than the number of
    // columns.
    for (int column = 0; column < traits_->columnCount() && column < int(largest.size()); ++column) {
        if (!traits_->moneyColumn(column)) continue;
        const Money amount = largest[size_t(column)];
        int width = std::max(traits_->columnWidth(column), titles.horizontalAdvance(traits_->header(column)) + 16);
        for (Money shown : {amount, Money(-amount)})
            width = std::max(width, cells.horizontalAdvance(ListMoneyText(system().Company(), shown)) + pad);
        // A width that already fits is left alone, so repeated calls cause no needless resizing of
        // the header.
        if (grid_->columnWidth(column) != width) grid_->setColumnWidth(column, width);
    }
}

// Remembers the selected records and the current one just before the proxy's rows are rebuilt.
// Rows without a record are left out. restoreSelection uses up what is stored here, so the two run
// as a pair around one reset.
void TDocumentListForm::keepSelection()
{
    keptSelection_.clear();
    QItemSelectionModel* selection = grid_->selectionModel();
    if (!selection) return;
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (void* record = RecordOfRow(row)) keptSelection_ << record;
    keptCurrent_ = grid_->currentIndex().isValid() ? RecordOfRow(grid_->currentIndex().row()) : nullptr;
}

// Finds the kept records at their new rows and selects them again. Records the new filter hides
// have no row and drop out of the selection.
void TDocumentListForm::restoreSelection()
{
    QItemSelectionModel* selectionModel = grid_->selectionModel();
    if (!selectionModel) return;
    QList<int> rows;
    for (void* record : keptSelection_) {
        const int row = RowOfRecord(record);
        if (row >= 0) rows << row;
    }
    keptSelection_.clear();
    // Sorted so that neighbouring rows can be joined into ranges below. Rows 2, 3, 4 and 7 become
    // the two ranges 2 to 4 and 7 to 7, which keeps the selection small when many rows are
    // selected.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = proxy_->columnCount() - 1;
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(proxy_->index(rows[i], 0), proxy_->index(rows[j], lastColumn));
        i = j + 1;
    }
    const int current = keptCurrent_ ? RowOfRecord(keptCurrent_) : -1;
    keptCurrent_ = nullptr;
    // NoUpdate moves the current cell without touching the selection; the selection itself is set
    // by the next step.
    if (current >= 0) selectionModel->setCurrentIndex(proxy_->index(current, 0), QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty()) selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    // Set even when nothing could be selected again, since losing the selected rows is a change
    // too.
    SetSelectionChanged(true);
}

// Fills the filter box from the traits, or hides its panel for a kind without filters. The handler
// is connected only after the first entry has been chosen, so setting up the box neither filters
// again nor writes to the company INI.
void TDocumentListForm::setupFilter()
{
    const QStringList names = traits_->filterNames();
    if (names.isEmpty()) {
        pnlFilter()->hide();
        return;
    }
    cbFilter()->clear();
    cbFilter()->addItems(names);
    cbFilter()->setCurrentIndex(0);
    // Every run starts with "All": the stored index is not read back.
    connect(cbFilter(), &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded([&] {
            // An index outside the box, such as the -1 of a box without a choice, filters as 0.
            proxy_->SetFilterIndex(index < 0 || index >= cbFilter()->count() ? 0 : index);
            // The cached count depends on the filter, so it cannot outlive a change of it.
            ForgetCounts();
            const QString key = FilterKeyOf(kind_);
            if (!key.isEmpty()) WriteCompanyIniInteger(QLatin1String(kFilterSettings), key, index);
            InvalidateSelection();
        });
    });
    pnlFilter()->show();
}

// Goes through the box and not straight to the proxy, so the box, the rows, the stored setting and
// the count change together. Choosing the index already set does nothing, as the box then sends no
// signal.
void TDocumentListForm::SetFilterIndex(int index)
{
    if (traits_->filterNames().isEmpty()) return;
    cbFilter()->setCurrentIndex(index);
}

int TDocumentListForm::FilterIndex() const
{
    return proxy_->filterIndex();
}

// Sorting through the grid lets the arrow in the header follow the order.
void TDocumentListForm::SortByColumn(int column, Qt::SortOrder order)
{
    grid_->sortByColumn(column, order);
}

// Counts the rows left by the filter, not the rows loaded in model_.
int TDocumentListForm::RowCount() const
{
    return proxy_->rowCount();
}

// Row numbers in this class are proxy rows, valid only until the next filter or sort. Code that
// must hold on to a document across one keeps the record and asks RowOfRecord for its row
// afterwards.
void* TDocumentListForm::RecordOfRow(int row) const
{
    return proxy_->recordAt(row);
}

int TDocumentListForm::RowOfRecord(const void* record) const
{
    return proxy_->proxyRowOf(record);
}

// Gives the rows the tasks should act on, in list order and without repeats. While the mouse is
// held down the current row counts as well: with rows 3 to 5 selected and the button down on row
// 8, the result is 3, 4, 5 and 8.
QList<int> TDocumentListForm::CountedRows() const
{
    QSet<int> rows;
    if (QItemSelectionModel* selection = grid_->selectionModel())
        for (const QItemSelectionRange& range : selection->selection())
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows.insert(row);
    if (mouseDown() && grid_->currentIndex().isValid())
        rows.insert(grid_->currentIndex().row());
    QList<int> counted;
    for (int row : rows)
        if (RecordOfRow(row)) counted << row;
    // The set has no order of its own, and callers such as OutputSelected and ViewRow rely on the
    // rows running from top to bottom.
    std::sort(counted.begin(), counted.end());
    return counted;
}

// Collects the counted records and the number of different customers among them. Three invoices
// for two customers give three records and a customer count of 2.
ListSelection TDocumentListForm::CountedSelection() const
{
    ListSelection selection;
    QSet<qint32> customers;
    for (int row : CountedRows()) {
        void* record = RecordOfRow(row);
        selection.records << record;
        customers.insert(traits_->customer(record));
    }
    selection.customers = int(customers.size());
    return selection;
}

// Passes the counted selection on to the form's selection state. A single record is set only when
// exactly one row counts; with none or several it is null. With keepCustomers false the customer
// state is left as it was.
void TDocumentListForm::SetSelectionFromCounted(const ListSelection& selection, bool keepCustomers)
{
    SetRowSelection(selection.rows());
    SetSelectedRecord(selection.rows() == ssOne ? selection.records.first() : nullptr);
    if (keepCustomers) SetCustomerSelection(selection.customerState());
    if (selection.rows() == ssOne) {
        const int row = RowOfRecord(selection.records.first());
        // Brings the current cell to the one counted row when it stands elsewhere, without
        // altering the selection.
        if (row >= 0 && grid_->currentIndex().row() != row)
            grid_->selectionModel()->setCurrentIndex(proxy_->index(row, 0), QItemSelectionModel::NoUpdate);
    }
}

// Refuses a row outside the list and returns false, which lets SelectDocument pass -1 when the
// list is empty.
bool TDocumentListForm::SelectOnlyRow(int row)
{
    if (row < 0 || row >= RowCount()) return false;
    const QModelIndex index = proxy_->index(row, 0);
    grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(index);
    return true;
}

// Selects the shown document with this number. A number of 0 or below, or one not among the shown
// rows, falls through to the document with the highest number: with 12, 40 and 31 in the list, -1
// selects 40.
void TDocumentListForm::SelectDocument(qint32 lrn)
{
    grid_->clearSelection();
    if (lrn > 0) {
        for (int row = 0; row < RowCount(); ++row) {
            if (traits_->lrn(RecordOfRow(row)) == lrn) {
                SelectOnlyRow(row);
                InvalidateSelection();
                return;
            }
        }
    }
    int newest = -1;
    qint32 highest = 0;
    for (int row = 0; row < RowCount(); ++row) {
        const qint32 l = traits_->lrn(RecordOfRow(row));
        // The first row is taken whatever its number, so a list with rows always yields one.
        if (newest < 0 || l > highest) {
            newest = row;
            highest = l;
        }
    }
    SelectOnlyRow(newest);
    InvalidateSelection();
}

// Returns the records that pass both the current filter and the given test, in the order the grid
// shows them. It walks the whole model and applies the filter itself, so the list is sorted by
// proxy row at the end.
QList<void*> TDocumentListForm::ShownRecords(const std::function<bool(const void*)>& test) const
{
    QList<std::pair<int, void*>> found;
    const DocumentListContext& context = model_->context();
    for (int row = 0; row < model_->rowCount(); ++row) {
        void* record = model_->recordAt(row);
        if (traits_->passes(record, proxy_->filterIndex(), context.historyStart) && test(record))
            found.append({RowOfRecord(record), record});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<void*> records;
    for (const auto& [row, record] : found)
        records << record;
    return records;
}

// Counts the records that pass both countTest_ and the filter, or 0 when no test is set. The
// result is kept as a set of records and not as a bare number, so that HandleMessage can add or
// remove one record without walking the whole model again.
int TDocumentListForm::CountShown() const
{
    if (!countTest_) return 0;
    if (!countsKnown_) {
        counted_.clear();
        const DocumentListContext& context = model_->context();
        for (int row = 0; row < model_->rowCount(); ++row) {
            const void* record = model_->recordAt(row);
            if (countTest_(record) && traits_->passes(record, proxy_->filterIndex(), context.historyStart))
                counted_.insert(record);
        }
        countsKnown_ = true;
    }
    return int(counted_.size());
}

// Gives the number of the document just above topRow, or 0 when topRow is the first row or there
// is no record above it.
qint32 TDocumentListForm::LrnAbove(int topRow) const
{
    const void* above = topRow > 0 ? RecordOfRow(topRow - 1) : nullptr;
    return above ? traits_->lrn(above) : 0;
}

QString TDocumentListForm::ListNoun(bool capitalise, bool plural) const
{
    return ListNounText(kind_, capitalise, plural);
}

// Only the company's name is escaped; the list's noun is added after it as it stands.
void TDocumentListForm::UpdateTitle()
{
    QString company = system().Company().Company_Name.text();
    EscapeHTMLSymbols(company);
    QString what = ListNoun(true, true);
    SetTitle(company + QStringLiteral(" - ") + what);
}

// Marks the selection stale and updates the actions at once. Handlers call it first, so that a
// task started by a shortcut works on the rows selected at that moment and not on an earlier
// state.
void TDocumentListForm::UpdateActionsNow()
{
    InvalidateSelection();
    UpdateActions();
}

bool TDocumentListForm::ReleaseOnHide() const
{
    return TestingSwitch();
}

void TDocumentListForm::FormShow()
{
    TRzChildGroupBarForm::FormShow();
    // Catches up on the customer changes that HandleMessage put off while the list was hidden,
    // once for all of them.
    if (customersStale_) {
        customersStale_ = false;
        model_->CustomersChanged(ckChanged);
    }
    UpdateTitle();
    ShowWhenInstalled();
    // With nothing selected the list asks itself to select a document. The -1 matches no number,
    // so SelectDocument takes the highest one.
    if (!CountedRows().isEmpty())
        InvalidateSelection();
    else
        PostProgramMessage(this, SelectMessage(), quint32(-1));
    grid_->setFocus(Qt::OtherFocusReason);
}

// The action is added to the form because its shortcut works only through a widget that owns it.
// The shortcut context limits the keys to times when the focus is inside this form, so several
// lists can use the same keys. FindTask finds the action by the object name set here.
QAction* TDocumentListForm::MakeAction(const QString& name, const QString& caption, const QList<QKeySequence>& keys)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

QAction* TDocumentListForm::FindTask(const QString& name) const
{
    for (QAction* a : actions())
        if (a->objectName() == name) return a;
    return nullptr;
}

// Creates the tasks all kinds share, with names and captions built from the list's noun. Spaces
// are removed for the object names, so a noun such as "Credit Note" gives acViewCreditNote.
// ShowWhenInstalled and UpdateCommonTasks use these actions without a null test and therefore need
// this call first.
void TDocumentListForm::MakeCommonActions(const QString& viewCaption, const QString& listCaption, int helpContext)
{
    helpContext_ = helpContext;
    SetHelpContext(this, helpContext);
    const QString noun = ListNoun(false, false);
    acView_ = MakeAction(QStringLiteral("acView") + ListNoun(true, false).remove(QLatin1Char(' ')), viewCaption);
    acAttachNotes_ = MakeAction(QStringLiteral("acAttachNotes"), QStringLiteral("Attach a note to this ") + noun,
                                {QKeySequence(Qt::CTRL | Qt::Key_N)});
    acReprint_ = MakeAction(QStringLiteral("acReprint"), QStringLiteral("Print %1(s)").arg(noun));
    acEMail_ = MakeAction(QStringLiteral("acEMail"), QStringLiteral("Email %1(s)").arg(noun),
                          {QKeySequence(Qt::CTRL | Qt::Key_M)});
    acFaxDocuments_ = MakeAction(QStringLiteral("acFaxDocuments"), QStringLiteral("Fax %1(s)").arg(noun));
    acLabels_ = MakeAction(QStringLiteral("acLabels"), QStringLiteral("Print an address label for customer(s)"));
    acEnvelope_ = MakeAction(QStringLiteral("acEnvelope"), QStringLiteral("Print an envelope for customer(s)"));
    acList_ = MakeAction(QStringLiteral("acList") + ListNoun(true, true).remove(QLatin1Char(' ')), listCaption,
                         {QKeySequence(Qt::CTRL | Qt::Key_P)});
    acLearn_ = MakeAction(QStringLiteral("acLearn"),
                          QStringLiteral("&Learn about ") + ListNoun(false, true), {QKeySequence(Qt::Key_F1)});
    acWriteGrid_ = MakeAction(QStringLiteral("acWriteGrid"), QStringLiteral("Write Grid To File"),
                              {QKeySequence(Qt::CTRL | Qt::Key_W)});
    // Hidden and disabled unless the testing switch is on; WriteGrid tests the switch again when
    // it runs.
    acWriteGrid_->setVisible(TestingSwitch());
    acWriteGrid_->setEnabled(TestingSwitch());

    connect(acView_, &QAction::triggered, this, [this] { Guarded([this] { ViewSelected(); }); });
    connect(acAttachNotes_, &QAction::triggered, this, [this] { Guarded([this] { AttachNote(); }); });
    connect(acReprint_, &QAction::triggered, this,
            [this] { Guarded([this] { OutputSelected(DocumentOutput::Mode::Print); }); });
    connect(acEMail_, &QAction::triggered, this,
            [this] { Guarded([this] { OutputSelected(DocumentOutput::Mode::Email); }); });
    connect(acFaxDocuments_, &QAction::triggered, this,
            [this] { Guarded([this] { OutputSelected(DocumentOutput::Mode::Fax); }); });
    connect(acLabels_, &QAction::triggered, this, [this] { Guarded([this] { PrintLabels(); }); });
    connect(acEnvelope_, &QAction::triggered, this, [this] { Guarded([this] { PrintEnvelopes(); }); });
    connect(acList_, &QAction::triggered, this, [this] { Guarded([this] { PrintListReport(); }); });
    connect(acLearn_, &QAction::triggered, this, [this] { ShowHelpContext(helpContext_); });
    connect(acWriteGrid_, &QAction::triggered, this, [this] { Guarded([this] { WriteGrid(); }); });
}

// A null entry stands for a separator, so {a, nullptr, b} gives two tasks with a line between
// them. An action must exist before it is passed here, or a separator would take its place.
void TDocumentListForm::AddTasks(int group, const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        if (action)
            gbTasks()->addItem(group, action);
        else
            gbTasks()->addSeparator(group);
    }
}

void TDocumentListForm::AddSessionDateTask(int group)
{
    if (hasService<TdmCommon>()) gbTasks()->addItem(group, GetCommonData().acSessionDate());
}

// The nearest TChildPages above this form decides alone, even when its answer is no. The system is
// asked only when the form has no such parent.
bool TDocumentListForm::EntryScreenInstalled(const QString& name) const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* pages = qobject_cast<TChildPages*>(w))
            return pages->FindChildSheet(name) != nullptr;
    return hasService<TTollisSystem>() && TollisSystem().FindChildForm(name) != nullptr;
}

// Hides the tasks whose service is not installed. Fax needs both document output and an available
// fax.
void TDocumentListForm::ShowWhenInstalled()
{
    const bool output = HasDocumentOutput();
    acView_->setVisible(output);
    acReprint_->setVisible(output);
    acEMail_->setVisible(output);
    acFaxDocuments_->setVisible(output && IsFaxAvailable());
    // Disabled as well as hidden; UpdateCommonTasks keeps it so by testing its visibility.
    if (!acFaxDocuments_->isVisible()) acFaxDocuments_->setEnabled(false);
    const bool labels = hasService<LabelEnvelopeLaunchers>();
    acLabels_->setVisible(labels);
    acEnvelope_->setVisible(labels);
    acList_->setVisible(hasService<ReportLaunchers>());
    ShowInstalledActions();
}

// View and note need one selected document, printing needs at least one row, and labels and
// envelopes need a customer. With outputNeedsCustomer set, email and fax follow the customers
// instead of the rows, so a selection without customers can be printed but not emailed.
void TDocumentListForm::UpdateCommonTasks(bool outputNeedsCustomer)
{
    void* selected = SelectedDocument();
    acView_->setEnabled(selected != nullptr);
    acAttachNotes_->setEnabled(selected != nullptr);
    const QString noun = ListNoun(false, false);
    acAttachNotes_->setText(selected && !traits_->information(selected).isEmpty()
                                ? QStringLiteral("Edit the note attached to this ") + noun
                                : QStringLiteral("Attach a note to this ") + noun);
    const bool rows = rowSelection() != ssNone;
    const bool customers = customerSelection() != ssNone;
    acReprint_->setEnabled(rows);
    acEMail_->setEnabled(outputNeedsCustomer ? customers : rows);
    acFaxDocuments_->setEnabled(acFaxDocuments_->isVisible() && (outputNeedsCustomer ? customers : rows));
    acLabels_->setEnabled(customers);
    acEnvelope_->setEnabled(customers);
}

// Sends the record as its type and number instead of as a pointer. Without a record the reference
// is empty. The message goes to the top-level window, not to this form.
void TDocumentListForm::PostEnter(int number, quint16 action, quint16 origin, const void* record)
{
    const RecordRef ref = record ? MakeRecordRef(RecordType(), traits_->lrn(record)) : RecordRef();
    PostProgramMessage(window(), number, MakeEnterParam(action, origin), ref);
}

void TDocumentListForm::PostSaveData()
{
    PostProgramMessage(window(), WM_SAVE_DATA);
}

// ---------------------------------------------------------------------------
// Shared actions

void TDocumentListForm::ViewSelected()
{
    UpdateActionsNow();
    if (void* record = SelectedDocument()) {
        // Without the output service nothing is opened, yet the selection is still marked stale
        // afterwards.
        if (HasDocumentOutput()) service<DocumentOutput>().ViewDocument(this, outputRecordOf(kind_, record));
        InvalidateSelection();
    }
}

void TDocumentListForm::ViewRow(int row)
{
    // The double click ends the press; the mouse no longer counts as held.
    void* record = RecordOfRow(row);
    // A row without a record falls back to the first counted row; when that is missing too,
    // nothing opens.
    if (!record) {
        const QList<int> rows = CountedRows();
        record = rows.isEmpty() ? nullptr : RecordOfRow(rows.first());
    }
    if (record && HasDocumentOutput()) service<DocumentOutput>().ViewDocument(this, outputRecordOf(kind_, record));
}

// Lets the user edit the note of the one selected document and does nothing when there is none or
// the edit is given up. The text is held in Windows-1252, so it is converted on the way in and
// out.
void TDocumentListForm::AttachNote()
{
    UpdateActionsNow();
    void* record = SelectedDocument();
    if (!record) return;
    QString note = FromWin1252(traits_->information(record));
    const int context = kind_ == DocumentListKind::Invoices ? 13 : 0;
    if (!EditNote(note, QString(), context, this)) return;
    setInformation(kind_, record, ToWin1252(note));
    // Sent after the record has changed, so that lists showing it, this one included, read the new
    // note. The request to save follows.
    system().BroadcastMessage(quint32(ChangeMessage()), ckChanged, record);
    PostSaveData();
    InvalidateSelection();
}

// Prints, emails or faxes the counted documents in one call, in list order. The progress shown
// covers the gathering of the records: with three rows it reads 33, 66 and 100.
void TDocumentListForm::OutputSelected(DocumentOutput::Mode mode)
{
    UpdateActionsNow();
    const QList<int> rows = CountedRows();
    if (rows.isEmpty() || !HasDocumentOutput()) return;
    QList<OutputRecord> records;
    TTollisSystem& sys = system();
    sys.ShowStatus(QStringLiteral("Printing Documents"));
    try {
        for (int i = 0; i < rows.size(); ++i) {
            records << outputRecordOf(kind_, RecordOfRow(rows[i]));
            sys.ShowProgress(int((i + 1) * 100 / rows.size()));
        }
        service<DocumentOutput>().OutputDocuments(this, records, mode);
    } catch (...) {
        // The status is cleared before the exception goes on, or the text would stay on screen
        // after a failure.
        sys.ClearStatus();
        throw;
    }
    sys.ClearStatus();
    InvalidateSelection();
}

void TDocumentListForm::PrintLabels()
{
    printForSelection(CustomerPrint::AddressLabels);
}

void TDocumentListForm::PrintEnvelopes()
{
    printForSelection(CustomerPrint::Envelopes);
}

// Looks up the customer of each counted document and skips those whose customer is not found. The
// loop may run over a member of the temporary selection, because binding that member keeps the
// whole object alive until the loop ends.
void TDocumentListForm::printForSelection(CustomerPrint what)
{
    UpdateActionsNow();
    if (!hasService<LabelEnvelopeLaunchers>()) return;
    const DocumentListContext& context = model_->context();
    QList<TCustomer*> customers;
    for (void* record : CountedSelection().records)
        if (const TCustomer* c = context.customers->Find(traits_->customer(record)))
            customers << const_cast<TCustomer*>(c);
    PrintForCustomers(what, customers);
}

void TDocumentListForm::WriteGrid()
{
    if (!TestingSwitch()) return;
    QString folder = hasService<TDirManager>() ? GetDirManager().ExeFolder() : QString();
    // applicationDirPath() has no slash at its end, and the file name is appended directly, so one
    // is added here.
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    WriteGridTo(folder + GridFileName());
}

// Writes the shown rows, in their shown order, as one line each with commas between the trimmed
// texts and none after the last. An existing file is replaced; one that cannot be opened ends the
// call without a message.
void TDocumentListForm::WriteGridTo(const QString& fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream out(&file);
    const QList<int> columns = GridFileColumns();
    const DocumentListContext& context = model_->context();
    for (int row = 0; row < RowCount(); ++row) {
        const void* record = RecordOfRow(row);
        QString line;
        for (int i = 0; i < columns.size(); ++i) {
            line += traits_->text(context, record, columns[i]).trimmed();
            if (i + 1 < columns.size()) line += QLatin1Char(',');
        }
        out << line << '\n';
    }
}

// ---------------------------------------------------------------------------
// Messages

bool TDocumentListForm::HandleMessage(ProgramMessage& message)
{
    // The change and select messages differ between the kinds and come from functions, so they are
    // compared here and cannot be case labels below.
    const int number = message.number();
    if (number == ChangeMessage()) {
        const void* record = message.data();
        // A deleted record is dropped from the selection before the model handles the change, so
        // the form does not hold on to it.
        if (message.kind() == ckDeleted && record == selectedRecord()) SetSelectedRecord(nullptr);
        model_->HandleChange(message.kind(), record);
        // A single added or changed record is tested again and put in or taken out, which keeps a
        // known count right without a full walk. A change that names no record, or one of another
        // kind, discards the count instead.
        if (countsKnown_ && record && (message.kind() == ckAdded || message.kind() == ckChanged)) {
            if (countTest_ && countTest_(record) &&
                traits_->passes(record, proxy_->filterIndex(), model_->context().historyStart))
                counted_.insert(record);
            else
                counted_.remove(record);
        } else if (countsKnown_ && record && message.kind() == ckDeleted) {
            // Removed by its pointer alone; the fields of a deleted record are not read.
            counted_.remove(record);
        } else {
            ForgetCounts();
        }
        InvalidateSelection();
        return true;
    }
    if (number == SelectMessage()) {
        SelectDocument(qint32(message.wParam()));
        return true;
    }
    switch (number) {
    case WM_COMPANY_CHANGED:
        UpdateTitle();
        SetSelectedRecord(nullptr);
        // Another company means other records, so the selection is dropped first, then the rows
        // are loaded anew and the count is forgotten.
        model_->HandleChange(ckRefresh, nullptr);
        ForgetCounts();
        InvalidateSelection();
        return true;
    case WM_COMPANY_DETAILS_CHANGED:
        UpdateTitle();
        return true;
    case WM_CUSTOMERS_CHANGED:
        // Every posted document changes its customer: a hidden list shows
        // the customer columns again when it is shown rather than each time.
        if (message.kind() == ckChanged && message.data() && !isVisible()) {
            customersStale_ = true;
            return true;
        }
        model_->CustomersChanged(message.kind());
        InvalidateSelection();
        return true;
    case WM_PROCESSING_DATE_CHANGED:
        // Expiry colours and what counts as recent follow the dates.
        model_->RefreshDates();
        // New dates can change colours without changing rows, so the view is told to repaint.
        grid_->viewport()->update();
        return true;
    default:
        return TRzChildGroupBarForm::HandleMessage(message);
    }
}

// Empties the rows and the counted set before the base class goes on, since both refer to the
// closing company's records.
void TDocumentListForm::CompanyClosing()
{
    model_->Empty();
    counted_.clear();
    ForgetCounts();
    TRzChildGroupBarForm::CompanyClosing();
}

// Makes Return and Enter in the grid open the selected document. The keys are swallowed even when
// View is disabled, so the table does not act on them. Until acView_ exists and is visible they
// pass on as usual.
bool TDocumentListForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grid_ && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && acView_ && acView_->isVisible()) {
            // Brings the enabled state up to date first, as the test below depends on it.
            UpdateActionsNow();
            if (acView_->isEnabled()) acView_->trigger();
            return true;
        }
    }
    return TRzChildGroupBarForm::eventFilter(watched, e);
}

} // namespace qm
