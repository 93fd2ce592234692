/*
 * Runs the payment-terms screen: a grid of the company's terms and a task pane whose actions add,
 * change and delete them. SelectionChanged asks the invoices and quotes whether the selected terms
 * are in use and sets the Change and Delete actions to match; the edit and delete handlers bring
 * that state up to date before relying on it. Changes to the list come back as program messages,
 * which HandleMessage turns into grid updates and a new selection. The selected record is a bare
 * pointer into the list, so it is dropped before the record behind it goes.
 */
#include "masterdata/payment_terms_form.h"

#include "frame/grid_manager.h"
#include "frame/help.h"
#include "frame/master_data_output.h"
#include "frame/shared_dialogs.h"
#include "frame/task_pane.h"
#include "masterdata/payment_terms_dialog.h"
#include "masterdata/payment_terms_rules.h"
#include "settings/debug_trace.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace qm {

namespace {

constexpr int kTermsHelp = 87;
constexpr int kTermsEditHelp = 32;

// The cast is unchecked. It holds because the records behind this form's rows come from the
// PaymentTerms list handed to the grid manager.
const Payment_Terms_Rec* asTerms(const void* record)
{
    return static_cast<const Payment_Terms_Rec*>(record);
}

} // namespace

// The actions are made first because SelectionChanged and UpdateTasks use their pointers without a
// null test. The selection is invalidated last, once the grid has its columns and its manager.
TPaymentTermsForm::TPaymentTermsForm(QWidget* parent) : TMasterListForm(parent)
{
    setObjectName(QStringLiteral("PaymentTermsForm"));
    DebugMsg(QStringLiteral("TPaymentTermsForm.FormCreate"));
    SetHelpContext(this, kTermsHelp);

    acAddItem_ = MakeAction(QStringLiteral("acAddItem"), QStringLiteral("&Add a new payment term"),
                            {QKeySequence(Qt::Key_Insert)});
    acEditItem_ = MakeAction(QStringLiteral("acEditItem"), QStringLiteral("&Change this payment term"),
                             {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    acDeleteItem_ = MakeAction(QStringLiteral("acDeleteItem"), QStringLiteral("&Delete payment term(s)"),
                               {QKeySequence(Qt::Key_Delete)});
    acLearn_ = MakeAction(QStringLiteral("acLearn"), QStringLiteral("&Learn about payment terms"));
    acPrint_ = MakeAction(QStringLiteral("acPrint"), QStringLiteral("Print payment terms list"));
    acSelectAll_ = MakeAction(QStringLiteral("acSelectAll"), QStringLiteral("Select all payment terms"),
                              {QKeySequence(Qt::CTRL | Qt::Key_A)});

    THyGroupBar* tasks = gbTasks();
    const int maintain = tasks->addGroup(QStringLiteral("Payment Terms"));
    tasks->addItem(maintain, acAddItem_);
    tasks->addItem(maintain, acEditItem_);
    tasks->addItem(maintain, acDeleteItem_);
    tasks->addSeparator(maintain);
    tasks->addItem(maintain, acSelectAll_);
    tasks->addSeparator(maintain);
    tasks->addItem(maintain, acLearn_);
    const int reports = tasks->addGroup(QStringLiteral("Reports"));
    tasks->addItem(reports, acPrint_);

    // With the form as context object, Qt drops these connections when the form is destroyed, so
    // no lambda runs on a dead form.
    connect(acAddItem_, &QAction::triggered, this, [this] { Guarded([this] { AddItemExecute(); }); });
    connect(acEditItem_, &QAction::triggered, this, [this] { Guarded([this] { EditItemExecute(); }); });
    connect(acDeleteItem_, &QAction::triggered, this, [this] { Guarded([this] { DeleteItemExecute(); }); });
    connect(acSelectAll_, &QAction::triggered, this, [this] { Guarded([this] { SelectAllExecute(); }); });
    connect(acLearn_, &QAction::triggered, this, [] { ShowHelpContext(kTermsHelp); });
    connect(acPrint_, &QAction::triggered, this, [] {
        Guarded([] { service<MasterDataOutput>().Print(MasterDataReport::PaymentTermsList); });
    });

    // The grid's own order of the cell texts.
    SetupGrid({QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Details")}, true);
    grid()->setColumnWidth(0, 100);
    grid()->setColumnWidth(1, 175);
    grid()->setColumnWidth(2, 394);
    SetFirstControl(grid());
    // EditItemExecute works on the grid's current row, not on the row number given here. The
    // number serves to ignore a double click on a row without a record.
    connect(grid(), &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (RecordOfRow(row))
            Guarded([this] { EditItemExecute(); });
    });

    updateTitle();
    // The filter accepts every record, so no terms are held back from the grid. The manager calls
    // back into fillRow for the cell texts of a row.
    gridManager_ = std::make_unique<TGridManager>(
        grid(), [](const void*) { return true; }, [this](int row) { fillRow(row); }, &system().PaymentTerms());
    SetManager(gridManager_.get());
    InvalidateSelection();
}

TPaymentTermsForm::~TPaymentTermsForm()
{
    DebugMsg(QStringLiteral("TPaymentTermsForm.FormDestroy"));
}

// A row without a record keeps its cells as they are.
void TPaymentTermsForm::fillRow(int row)
{
    const Payment_Terms_Rec* terms = asTerms(RecordOfRow(row));
    if (!terms)
        return;
    FillRowCells(row, TermsRowTexts(*terms));
    // The sentence wraps in its cell; the few terms a company keeps make
    // measuring each row cheap.
    grid()->resizeRowToContents(row);
}

// The title holds the company's name, so it is built again on showing the form and on both company
// messages.
void TPaymentTermsForm::updateTitle()
{
    SetTitle(ScreenTitle(system().Company().Company_Name.text(), QStringLiteral("Payment Terms")));
}

// Works out one in-use answer for the whole selection and derives the captions and enabled states
// from it. With three terms selected and one of them on an invoice, the answer is true for the
// three together, so Delete is not offered for the other two either.
void TPaymentTermsForm::SelectionChanged()
{
    const QList<const void*> records = CountedRecords();
    const bool used = SelectionInUse(records, [&] {
        if (records.size() == 1)
            return PaymentTermsInUse(system().Invoices(), system().Quotes(), asTerms(records.first())->LRN);
        // For several records the used numbers are collected once and looked up per record,
        // instead of asking the documents again for each one.
        const QSet<qint32> lrns = PaymentTermsUsed(system().Invoices(), system().Quotes());
        return std::any_of(records.begin(), records.end(),
                           [&](const void* r) { return lrns.contains(asTerms(r)->LRN); });
    });
    const SelectionScan scan = ScanSelection(int(records.size()), [used](int) { return used; });
    // A record is remembered only for a selection of exactly one; otherwise the pointer is
    // cleared, and DeleteItemExecute then falls back to the grid's selected rows.
    SetSelectedRecord(scan.state == 1 ? records[scan.remembered] : nullptr);
    const ActionState remove = TermsDeleteAction(scan);
    const ActionState edit = TermsEditAction(scan);
    acDeleteItem_->setEnabled(remove.enabled);
    acDeleteItem_->setText(remove.caption);
    acEditItem_->setEnabled(edit.enabled);
    acEditItem_->setText(edit.caption);
    SetRowSelection(scan.state);
}

void TPaymentTermsForm::UpdateTasks()
{
    // A record in the first row stands for a list that is not empty.
    const bool any = RecordOfRow(0) != nullptr;
    acPrint_->setVisible(MasterDataOutputOffers(MasterDataReport::PaymentTermsList));
    acPrint_->setEnabled(any);
    acSelectAll_->setEnabled(any);
    acLearn_->setEnabled(HelpAvailable());
}

// An existing selection is kept and merely worked out again. Without one, the posted -1 makes
// selectTerms choose the first row.
void TPaymentTermsForm::FormShow()
{
    TMasterListForm::FormShow();
    updateTitle();
    if (rowSelection() != ssNone)
        InvalidateSelection();
    else
        PostProgramMessage(this, WM_SELECT_TERMS, quint32(-1));
    grid()->setFocus();
}

void TPaymentTermsForm::AddItemExecute()
{
    const qint32 lrn = AddPaymentTerms(system(), this);
    // A cancelled dialog returns -1, which ends here with the selection unchanged and nothing to
    // save.
    if (lrn <= 0)
        return;
    PostProgramMessage(this, WM_SELECT_TERMS, quint32(lrn));
    PostSaveData();
}

void TPaymentTermsForm::EditItemExecute()
{
    // Terms in use are never changed: the rule is checked again here, on the
    // terms of the current row as well, since a shortcut may come before the
    // idle update.
    UpdateActionsNow();
    const int row = grid()->currentRow();
    if (!acEditItem_->isEnabled() || !RecordOfRow(row))
        return;
    // The code in column 0 leads back to the list's own record in a form that can be changed;
    // asTerms gives a const pointer, which the dialog could not write to.
    const QTableWidgetItem* codeCell = grid()->item(row, 0);
    Payment_Terms_Rec* terms = codeCell ? system().PaymentTerms().FindByCode(codeCell->text()) : nullptr;
    if (!terms || PaymentTermsInUse(system().Invoices(), system().Quotes(), terms->LRN))
        return;
    EditInDialog<TEditPaymentTermsForm>(*terms, kTermsEditHelp, WM_TERMS_CHANGED);
}

// Deletes the selected terms after a question. The records are gathered before asking, so the
// question names the same terms that the loop then deletes.
void TPaymentTermsForm::DeleteItemExecute()
{
    UpdateActionsNow();
    if (!acDeleteItem_->isEnabled())
        return;
    QList<const Payment_Terms_Rec*> chosen;
    if (rowSelection() == ssOne && selectedRecord()) {
        chosen << asTerms(selectedRecord());
    } else {
        for (const void* record : GridSelectedRecords())
            chosen << asTerms(record);
    }
    if (chosen.isEmpty())
        return;
    const DeleteQuestion question = TermsDeleteQuestion(chosen);
    if (!AskYesNoCustom(question.caption, question.text, question.confirm, question.cancel, mrNo))
        return;
    // The documents are read after the user has answered. One set serves the whole loop, since
    // DeletePaymentTerms alters customers and the terms list but no invoice or quote. Terms found
    // in the set are skipped, which is why the results can be ignored.
    const QSet<qint32> used = PaymentTermsUsed(system().Invoices(), system().Quotes());
    // Must come before the loop, which frees the records; the pointer would otherwise outlive its
    // target.
    SetSelectedRecord(nullptr);
    for (const Payment_Terms_Rec* terms : chosen)
        (void)DeletePaymentTerms(system(), terms, used);
    grid()->clearSelection();
    PostProgramMessage(this, WM_SELECT_TERMS, quint32(-1));
    PostSaveData();
}

void TPaymentTermsForm::SelectAllExecute()
{
    grid()->selectAll();
    InvalidateSelection();
}

// Selects the row of the given record number. A number that is not positive or is not in the grid
// falls back to the first row; with an empty grid the row stays -1.
void TPaymentTermsForm::selectTerms(qint32 lrn)
{
    grid()->clearSelection();
    int row = lrn > 0 ? FindRow([lrn](const void* r) { return asTerms(r)->LRN == lrn; }) : -1;
    if (row < 0 && RecordOfRow(0))
        row = 0;
    if (SelectOnlyRow(row))
        grid()->resizeRowsToContents();
    InvalidateSelection();
}

bool TPaymentTermsForm::HandleMessage(ProgramMessage& message)
{
    switch (message.number()) {
    case WM_TERMS_CHANGED:
        DebugMsg(QStringLiteral("TPaymentTermsForm.WMTermsChanged"));
        // The address is compared, not the contents. Clearing it before the manager takes the row
        // out keeps later steps from reaching a record about to be freed.
        if (message.kind() == ckDeleted && message.data() == selectedRecord())
            SetSelectedRecord(nullptr);
        gridManager_->HandleMessage(message);
        InvalidateSelection();
        return true;
    case WM_SELECT_TERMS:
        selectTerms(qint32(message.wParam()));
        return true;
    // The remembered record belongs to the former company's list, so it is cleared before the grid
    // is filled again.
    case WM_COMPANY_CHANGED:
        SetSelectedRecord(nullptr);
        gridManager_->Refresh();
        updateTitle();
        InvalidateSelection();
        return true;
    case WM_COMPANY_DETAILS_CHANGED:
        updateTitle();
        return true;
    default:
        return TMasterListForm::HandleMessage(message);
    }
}

} // namespace qm
