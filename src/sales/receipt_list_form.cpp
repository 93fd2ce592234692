/*
 * Fits the shared document list out for receipts: it makes the receipt actions, groups them in the
 * task pane and supplies the receipt messages. Adding a receipt is handed on as a posted program
 * message, while voiding and the reports go through services that may not be installed. Visibility
 * of the three receipt actions therefore follows what is installed, and the enabled state of
 * voiding also follows the selected receipt.
 */
#include "sales/receipt_list_form.h"

#include "frame/messages.h"
#include "frame/report_launchers.h"
#include "frame/task_pane.h"
#include "frame/void_entry.h"
#include "platform/service.h"
#include "store/receipt_list.h"
#include "store/tollis_system.h"

#include <QAction>

namespace qm {

namespace {

// The cast checks nothing, so the pointer must really come from a receipt row; null stays null,
// which UpdateTasks relies on.
const Receipt_Header_Rec* asReceipt(const void* record)
{
    return static_cast<const Receipt_Header_Rec*>(record);
}

} // namespace

TListReceiptsForm::TListReceiptsForm(QWidget* parent) : TDocumentListForm(DocumentListKind::Receipts, parent)
{
    setObjectName(QStringLiteral("ListReceiptsForm"));
    acAddReceipt_ = MakeAction(QStringLiteral("acAddReceipt"), QStringLiteral("&Add a new receipt"),
                               {QKeySequence(Qt::Key_Insert)});
    MakeCommonActions(QStringLiteral("View this receipt"), QStringLiteral("Print receipt list"), 22);
    acWriteGrid()->setText(QStringLiteral("Write grid to file"));
    acVoidReceipt_ = MakeAction(QStringLiteral("acVoidReceipt"), QStringLiteral("Void this receipt"));
    acDepositSupplement_ = MakeAction(QStringLiteral("acDepositSupplement"), QStringLiteral("Print deposit supplement"));

    const int tasks = gbTasks()->addGroup(QStringLiteral("Receipt Tasks"));
    AddTasks(tasks, {acAddReceipt_, nullptr, acView(), acAttachNotes(), acVoidReceipt_, nullptr});
    AddSessionDateTask(tasks);
    AddTasks(tasks, {nullptr, acLearn(), acWriteGrid()});
    const int reports = gbTasks()->addGroup(QStringLiteral("Receipt Reports"));
    AddTasks(reports, {acDepositSupplement_, acList(), nullptr, acReprint(), acEMail(), acFaxDocuments(), nullptr,
                       acLabels(), acEnvelope()});

    connect(acAddReceipt_, &QAction::triggered, this, [this] { Guarded([this] { AddReceiptExecute(); }); });
    connect(acVoidReceipt_, &QAction::triggered, this, [this] { Guarded([this] { VoidReceiptExecute(); }); });
    // The service is looked up at the click, so one installed after the form was built is still
    // found.
    connect(acDepositSupplement_, &QAction::triggered, this, [] {
        Guarded([] {
            if (hasService<ReportLaunchers>()) GetReportLaunchers().PrintDepositSupplement();
        });
    });

    // UpdateTasks and ShowInstalledActions dereference the receipt actions, so whatever leads to
    // them has to wait until all three exist.
    UpdateTitle();
    ShowWhenInstalled();
    InvalidateSelection();
}

int TListReceiptsForm::ChangeMessage() const
{
    return WM_RECEIPTS_CHANGED;
}

int TListReceiptsForm::SelectMessage() const
{
    return WM_SELECT_RECEIPT;
}

void TListReceiptsForm::PrintListReport()
{
    if (hasService<ReportLaunchers>()) GetReportLaunchers().PrintReceiptList();
}

void TListReceiptsForm::ShowInstalledActions()
{
    acAddReceipt_->setVisible(EntryScreenInstalled(QStringLiteral("ReceiptEntryForm")));
    acVoidReceipt_->setVisible(hasService<VoidEntry>());
    acDepositSupplement_->setVisible(hasService<ReportLaunchers>());
}

void TListReceiptsForm::FormShow()
{
    // A multi-row selection gives way to the newest receipt; one selected
    // receipt stays selected.
    TDocumentListForm::FormShow();
    // The size test comes first because first() must not be called on an empty list. With no row,
    // several rows or a row without a record, the number posted is quint32(-1), that is
    // 4294967295.
    const void* selected = CountedRows().size() == 1 ? RecordOfRow(CountedRows().first()) : nullptr;
    PostProgramMessage(this, WM_SELECT_RECEIPT, selected ? quint32(asReceipt(selected)->LRN) : quint32(-1));
}

void TListReceiptsForm::SelectionChanged()
{
    SetSelectionFromCounted(CountedSelection(), true);
}

void TListReceiptsForm::UpdateTasks()
{
    UpdateCommonTasks(false);
    const Receipt_Header_Rec* receipt = asReceipt(SelectedDocument());
    // A DateVoided of 0 marks a receipt that is not voided. VoidReceiptExecute repeats these
    // conditions, so change both together.
    acVoidReceipt_->setEnabled(receipt && receipt->DateVoided == 0 && hasService<VoidEntry>());
}

void TListReceiptsForm::AddReceiptExecute()
{
    PostProgramMessage(window(), WM_ENTER_RECEIPT, 0);
    InvalidateSelection();
}

void TListReceiptsForm::VoidReceiptExecute()
{
    // The public method can be called without the action, and the selection may have moved since
    // the last update, so the state is refreshed and tested again before the void.
    UpdateActionsNow();
    auto* receipt = static_cast<Receipt_Header_Rec*>(SelectedDocument());
    if (!receipt || receipt->DateVoided != 0 || !hasService<VoidEntry>()) return;
    GetVoidEntry().VoidDocument(this, receipt);
}

} // namespace qm
