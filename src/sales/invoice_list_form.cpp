/*
 * Builds the invoice list's task actions, keeps them in step with the selection, and carries out
 * copying, crediting, editing, deleting, voiding and output. Much of it turns on one test: an
 * invoice whose Reference_No is 0 is a draft. Drafts can be edited and deleted, while numbered
 * invoices are voided instead. Entry work is passed on through program messages. Output runs in a
 * fixed order: finalise the drafts, end the status, save the company, and only then hand the
 * records to the document output.
 */
#include "sales/invoice_list_form.h"

#include "frame/messages.h"
#include "frame/report_launchers.h"
#include "frame/shared_dialogs.h"
#include "frame/task_pane.h"
#include "frame/void_entry.h"
#include "platform/service.h"
#include "store/invoice_list.h"
#include "store/numbering.h"
#include "store/tollis_system.h"

#include <QAction>

namespace qm {

namespace {

// The list hands out its records as untyped pointers, so this cast holds only for records taken
// from an invoice list.
const Invoice_Header_Rec* asInvoice(const void* record)
{
    return static_cast<const Invoice_Header_Rec*>(record);
}

// Serves both as the count test behind DraftCount and as the filter that picks the records for
// PrintPendingExecute, so the number on the button and the invoices finalised follow the same
// rule.
bool isDraftInvoice(const void* record)
{
    return asInvoice(record)->Reference_No == 0;
}

} // namespace

// The overrides below use the action pointers unchecked, so all actions are made before tasks are
// laid out, visibility is set or the selection is looked at.
TInvoiceListForm::TInvoiceListForm(QWidget* parent) : TDocumentListForm(DocumentListKind::Invoices, parent)
{
    setObjectName(QStringLiteral("InvoiceListForm"));
    acAddInvoice_ = MakeAction(QStringLiteral("acAddInvoice"), QStringLiteral("Add a new invoice"),
                               {QKeySequence(Qt::Key_Insert)});
    acCopyInvoice_ = MakeAction(QStringLiteral("acCopyInvoice"),
                                QStringLiteral("Add a new invoice using this invoice's details"));
    acCopyToCredit_ = MakeAction(QStringLiteral("acCopyToCredit"),
                                 QStringLiteral("Create a credit note using this invoice's details"));
    MakeCommonActions(QStringLiteral("View this invoice"), QStringLiteral("Print invoice list"), 20);
    acEditInvoice_ = MakeAction(QStringLiteral("acEditInvoice"), QStringLiteral("Change this invoice"));
    acDeleteInvoice_ = MakeAction(QStringLiteral("acDeleteInvoice"), QStringLiteral("Delete invoice(s)"),
                                  {QKeySequence(Qt::Key_Delete)});
    acPrintPending_ = MakeAction(QStringLiteral("acPrintPending"), QStringLiteral("Print and finalize draft invoices"));

    const int tasks = gbTasks()->addGroup(QStringLiteral("Invoice Tasks"));
    AddTasks(tasks, {acAddInvoice_, acCopyInvoice_, acCopyToCredit_, nullptr, acView(), acEditInvoice_,
                     acAttachNotes(), acDeleteInvoice_, acPrintPending_, nullptr});
    AddSessionDateTask(tasks);
    AddTasks(tasks, {nullptr, acLearn(), acWriteGrid()});
    const int reports = gbTasks()->addGroup(QStringLiteral("Invoice Reports"));
    AddTasks(reports, {acList(), nullptr, acReprint(), acEMail(), acFaxDocuments(), nullptr, acLabels(),
                       acEnvelope()});

    // The handlers run through Guarded, so an exception rethrown by PrintPendingExecute reaches it
    // before Qt's event loop. Connect a new action the same way.
    connect(acAddInvoice_, &QAction::triggered, this, [this] { Guarded([this] { AddInvoiceExecute(); }); });
    connect(acCopyInvoice_, &QAction::triggered, this, [this] { Guarded([this] { CopyInvoiceExecute(); }); });
    connect(acCopyToCredit_, &QAction::triggered, this, [this] { Guarded([this] { CopyToCreditExecute(); }); });
    connect(acEditInvoice_, &QAction::triggered, this, [this] { Guarded([this] { EditInvoiceExecute(); }); });
    connect(acDeleteInvoice_, &QAction::triggered, this, [this] { Guarded([this] { DeleteInvoiceExecute(); }); });
    connect(acPrintPending_, &QAction::triggered, this, [this] { Guarded([this] { PrintPendingExecute(); }); });

    // With this test set, DraftCount can take CountShown as the number of drafts in the grid.
    SetCountTest(isDraftInvoice);
    UpdateTitle();
    ShowWhenInstalled();
    InvalidateSelection();
}

int TInvoiceListForm::ChangeMessage() const
{
    return WM_INVOICES_CHANGED;
}

int TInvoiceListForm::SelectMessage() const
{
    return WM_SELECT_INVOICE;
}

// Does nothing when no report launcher service is installed.
void TInvoiceListForm::PrintListReport()
{
    if (hasService<ReportLaunchers>()) GetReportLaunchers().PrintInvoiceList();
}

// Adding, copying and editing all end in the invoice entry screen, so they appear together. The
// credit note action depends on the credit note screen instead, because that is the one it opens.
void TInvoiceListForm::ShowInstalledActions()
{
    const bool entry = EntryScreenInstalled(QStringLiteral("InvoiceEntryForm"));
    acAddInvoice_->setVisible(entry);
    acCopyInvoice_->setVisible(entry);
    acEditInvoice_->setVisible(entry);
    acCopyToCredit_->setVisible(EntryScreenInstalled(QStringLiteral("CreditNoteEntryForm")));
    acPrintPending_->setVisible(HasDocumentOutput());
}

int TInvoiceListForm::DraftCount() const
{
    return CountShown();
}

// One action serves for both deleting and voiding, so its text and state are set together in each
// branch. DeleteInvoiceExecute later relies on the enabled state set here.
void TInvoiceListForm::SelectionChanged()
{
    const ListSelection selection = CountedSelection();
    SetSelectionFromCounted(selection, true);
    switch (selection.rows()) {
    case ssNone:
        acDeleteInvoice_->setEnabled(false);
        acDeleteInvoice_->setText(QStringLiteral("Delete invoice(s)"));
        break;
    case ssOne: {
        const Invoice_Header_Rec* invoice = asInvoice(selection.records.first());
        if (invoice->Reference_No == 0) {
            acDeleteInvoice_->setEnabled(true);
            acDeleteInvoice_->setText(QStringLiteral("Delete this invoice"));
        } else if (invoice->DateVoided != 0) {
            acDeleteInvoice_->setEnabled(false);
            acDeleteInvoice_->setText(QStringLiteral("Delete invoice(s)"));
        } else {
            // Voiding is offered only while the service that performs it is installed.
            acDeleteInvoice_->setEnabled(hasService<VoidEntry>());
            acDeleteInvoice_->setText(QStringLiteral("Void this invoice"));
        }
        break;
    }
    default: {
        // Several rows can be deleted only as a group of drafts: two drafts and one numbered
        // invoice leave the action disabled.
        bool allDrafts = true;
        for (const void* record : selection.records)
            allDrafts = allDrafts && isDraftInvoice(record);
        acDeleteInvoice_->setEnabled(allDrafts);
        acDeleteInvoice_->setText(QStringLiteral("Delete invoice(s)"));
        break;
    }
    }
}

// Editing needs a draft and crediting needs a numbered invoice, so the two are never enabled
// together. The finalise task looks at the drafts shown, not at the selection, and names their
// count.
void TInvoiceListForm::UpdateTasks()
{
    UpdateCommonTasks(false);
    const Invoice_Header_Rec* invoice = asInvoice(SelectedDocument());
    acCopyInvoice_->setEnabled(invoice != nullptr);
    acEditInvoice_->setEnabled(invoice && invoice->Reference_No == 0);
    acCopyToCredit_->setEnabled(invoice && invoice->Reference_No != 0);
    const int drafts = DraftCount();
    acPrintPending_->setEnabled(drafts > 0);
    if (drafts == 0)
        acPrintPending_->setText(QStringLiteral("Finalize and print draft invoices"));
    else if (drafts == 1)
        acPrintPending_->setText(QStringLiteral("Finalize and print one draft invoice"));
    else
        acPrintPending_->setText(QStringLiteral("Finalize and print %1 draft invoices").arg(drafts));
}

void TInvoiceListForm::AddInvoiceExecute()
{
    PostProgramMessage(window(), WM_ENTER_INVOICE, 0);
    InvalidateSelection();
}

void TInvoiceListForm::CopyInvoiceExecute()
{
    UpdateActionsNow();
    // Drafts and numbered invoices can both be copied. eaNew asks for a new entry based on the
    // record, where EditInvoiceExecute sends eaEdit to change the record itself.
    if (const void* invoice = SelectedDocument()) PostEnter(WM_ENTER_INVOICE, eaNew, 3, invoice);
}

void TInvoiceListForm::CopyToCreditExecute()
{
    UpdateActionsNow();
    const Invoice_Header_Rec* invoice = asInvoice(SelectedDocument());
    // The number is tested here as well as in UpdateTasks, since this public method can be called
    // without going through the action.
    if (invoice && invoice->Reference_No != 0) PostEnter(WM_ENTER_CREDIT_NOTE, eaNew, 3, invoice);
}

void TInvoiceListForm::EditInvoiceExecute()
{
    UpdateActionsNow();
    const Invoice_Header_Rec* invoice = asInvoice(SelectedDocument());
    if (invoice && invoice->Reference_No == 0) PostEnter(WM_ENTER_INVOICE, eaEdit, 0, invoice);
}

// Takes three paths: a single numbered invoice goes to voiding, a single draft gets its own
// question, and several rows get a question with their count.
void TInvoiceListForm::DeleteInvoiceExecute()
{
    UpdateActionsNow();
    if (!acDeleteInvoice_->isEnabled()) return;
    const QList<int> rows = CountedRows();
    const int n = int(rows.size());
    if (n == 0) return;
    if (n == 1) {
        auto* invoice = static_cast<Invoice_Header_Rec*>(RecordOfRow(rows.first()));
        // A numbered invoice leaves here whether or not it could be voided, so it never reaches
        // the deletion below.
        if (invoice->Reference_No != 0) {
            if (invoice->DateVoided == 0 && hasService<VoidEntry>()) GetVoidEntry().VoidDocument(this, invoice);
            return;
        }
        if (!AskYesNoCustom(QStringLiteral("Delete draft Invoice?"),
                            QStringLiteral("Do you want to delete this draft Invoice?"), QStringLiteral("&Delete"),
                            QStringLiteral("Cancel"), mrNo))
            return;
    } else if (!AskYesNoCustom(QStringLiteral("Delete %1 draft invoices?").arg(n),
                               QStringLiteral("Do you want to delete these draft Invoices?"),
                               QStringLiteral("&Delete"), QStringLiteral("Cancel"), mrNo)) {
        return;
    }
    // The rows may have changed while the question was open.
    QList<void*> drafts;
    // Rows are read afresh and numbered ones skipped, so only records that are still drafts are
    // collected. topRow keeps the first draft's row for the reselection.
    int topRow = -1;
    for (int row : CountedRows()) {
        void* record = RecordOfRow(row);
        if (!isDraftInvoice(record)) continue;
        if (topRow < 0) topRow = row;
        drafts << record;
    }
    if (drafts.isEmpty()) return;
    // The neighbour must be looked up before the deletion, while topRow still refers to the row it
    // was taken from.
    const qint32 reselect = LrnAbove(topRow);
    DeleteDraftInvoices(system(), drafts);
    PostSaveData();
    PostProgramMessage(this, WM_SELECT_INVOICE, quint32(reselect));
}

// Finalises the drafts among the selected rows, after a warning, and outputs them together with
// the invoices already numbered, in row order.
void TInvoiceListForm::OutputSelected(DocumentOutput::Mode mode)
{
    UpdateActionsNow();
    const QList<int> rows = CountedRows();
    if (rows.isEmpty() || !HasDocumentOutput()) return;
    QList<Invoice_Header_Rec*> invoices;
    bool anyDraft = false;
    for (int row : rows) {
        auto* invoice = static_cast<Invoice_Header_Rec*>(RecordOfRow(row));
        invoices << invoice;
        anyDraft = anyDraft || invoice->Reference_No == 0;
    }
    // Finalising gives a draft its number, after which this form no longer edits or deletes it, so
    // the user is asked first. A selection without drafts skips the question.
    if (anyDraft && !AskYesNoCustom(QStringLiteral("Draft Invoices Selected"),
                                    QStringLiteral("This will finalize all selected draft invoices."),
                                    QStringLiteral("Continue"), QStringLiteral("Cancel"), mrNo))
        return;
    TTollisSystem& sys = system();
    bool finalised = false;
    QList<OutputRecord> records;
    sys.ShowStatus(QStringLiteral("Viewing Invoices"));
    try {
        for (int i = 0; i < invoices.size(); ++i) {
            Invoice_Header_Rec* invoice = invoices[i];
            if (invoice->Reference_No == 0) {
                // A result of 0 means no number was given. Such a draft is left out of the output
                // and the loop goes on with the next one.
                if (FinalizeInvoice(sys, invoice, false) == 0) continue;
                finalised = true;
                sys.BroadcastMessage(WM_INVOICES_CHANGED, ckChanged, invoice);
            }
            records << invoice;
            // The percentage is cut to a whole number: three invoices show 33, 66 and 100.
            sys.ShowProgress(int((i + 1) * 100 / invoices.size()));
        }
    } catch (...) {
        sys.ClearStatus();
        // Drafts finalised before the failure keep their numbers, so a save is still requested for
        // them.
        if (finalised) PostSaveData();
        throw;
    }
    // The numbers just given are on disk before any of them can be printed;
    // a save waits for the operation in progress, so the status ends first.
    sys.ClearStatus();
    if (finalised) SaveCompanyNow();
    try {
        if (!records.isEmpty()) service<DocumentOutput>().OutputDocuments(this, records, mode);
    } catch (...) {
        // Drafts may have been finalised even though the output failed, so ledger views are
        // refreshed before the exception goes on.
        sys.BroadcastMessage(WM_LEDGER_CHANGED, ckRefresh, nullptr);
        throw;
    }
    sys.BroadcastMessage(WM_LEDGER_CHANGED, ckRefresh, nullptr);
    InvalidateSelection();
}

// Asks no question and ignores the selection. Otherwise it follows OutputSelected, but listeners
// get one refresh of the invoices at the end rather than a message for each.
void TInvoiceListForm::PrintPendingExecute()
{
    UpdateActionsNow();
    if (!HasDocumentOutput()) return;
    // Only the drafts the filter shows, selected or not.
    const QList<void*> drafts = ShownRecords(isDraftInvoice);
    if (drafts.isEmpty()) return;
    TTollisSystem& sys = system();
    QList<OutputRecord> records;
    sys.ShowStatus(QStringLiteral("Printing Documents"));
    try {
        for (int i = 0; i < drafts.size(); ++i) {
            auto* invoice = static_cast<Invoice_Header_Rec*>(drafts[i]);
            // Drafts that get no number stay drafts and are not printed.
            if (FinalizeInvoice(sys, invoice, false) != 0) records << invoice;
            sys.ShowProgress(int((i + 1) * 100 / drafts.size()));
        }
    } catch (...) {
        sys.ClearStatus();
        PostSaveData();
        // Some drafts may already be numbered when the loop breaks off, so the list is refreshed
        // as a whole.
        sys.BroadcastMessage(WM_INVOICES_CHANGED, ckRefresh, nullptr);
        throw;
    }
    // The numbers just given are on disk before any of them can be printed.
    sys.ClearStatus();
    SaveCompanyNow();
    try {
        if (!records.isEmpty()) service<DocumentOutput>().OutputDocuments(this, records, DocumentOutput::Mode::View);
    } catch (...) {
        sys.BroadcastMessage(WM_LEDGER_CHANGED, ckRefresh, nullptr);
        sys.BroadcastMessage(WM_INVOICES_CHANGED, ckRefresh, nullptr);
        throw;
    }
    sys.BroadcastMessage(WM_LEDGER_CHANGED, ckRefresh, nullptr);
    sys.BroadcastMessage(WM_INVOICES_CHANGED, ckRefresh, nullptr);
}

} // namespace qm
