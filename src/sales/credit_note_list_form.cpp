/*
 * Fits the shared document list out for credit notes. The constructor builds the actions, sorts
 * them into two task groups and sends each trigger through Guarded to its Execute method. Printing
 * the pending notes rests on one predicate, isUnprinted, which supplies both the count in the
 * action's caption and the records to print. UpdateTasks keeps captions and enabled states in step
 * with the selection, and the void and print handlers bring the actions up to date and then test
 * their conditions again before acting.
 */
#include "sales/credit_note_list_form.h"

#include "frame/messages.h"
#include "frame/report_launchers.h"
#include "frame/task_pane.h"
#include "frame/void_entry.h"
#include "platform/service.h"
#include "store/credit_note_list.h"
#include "store/tollis_system.h"

#include <QAction>

namespace qm {

namespace {

// The shared list passes its records as untyped pointers. The cast holds because this list is
// opened for DocumentListKind::CreditNotes, so it must not be used on records of another list.
const Credit_Note_Header_Rec* asCreditNote(const void* record)
{
    return static_cast<const Credit_Note_Header_Rec*>(record);
}

bool isUnprinted(const void* record)
{
    return !asCreditNote(record)->Printed;
}

} // namespace

TListCreditNotesForm::TListCreditNotesForm(QWidget* parent) : TDocumentListForm(DocumentListKind::CreditNotes, parent)
{
    setObjectName(QStringLiteral("ListCreditNotesForm"));
    acAddCreditNote_ = MakeAction(QStringLiteral("acAddCreditNote"), QStringLiteral("Add a new credit note"),
                                  {QKeySequence(Qt::Key_Insert)});
    MakeCommonActions(QStringLiteral("View this credit note"), QStringLiteral("Print credit note list"), 23);
    acLearn()->setText(QStringLiteral("Learn about credit notes"));
    acWriteGrid()->setText(QStringLiteral("Write grid to file"));
    acVoidCreditNote_ = MakeAction(QStringLiteral("acVoidCreditNote"), QStringLiteral("Void this credit note"));
    acPrintPending_ = MakeAction(QStringLiteral("acPrintPending"), QStringLiteral("Print Pending Credit Notes"));

    const int tasks = gbTasks()->addGroup(QStringLiteral("Credit Note Tasks"));
    AddTasks(tasks, {acAddCreditNote_, nullptr, acView(), acAttachNotes(), acVoidCreditNote_, nullptr,
                     acPrintPending_, nullptr});
    AddSessionDateTask(tasks);
    AddTasks(tasks, {nullptr, acLearn(), acWriteGrid()});
    const int reports = gbTasks()->addGroup(QStringLiteral("Credit Note Reports"));
    AddTasks(reports, {acList(), nullptr, acReprint(), acEMail(), acFaxDocuments(), nullptr, acLabels(),
                       acEnvelope()});

    connect(acAddCreditNote_, &QAction::triggered, this, [this] { Guarded([this] { AddCreditNoteExecute(); }); });
    connect(acVoidCreditNote_, &QAction::triggered, this, [this] { Guarded([this] { VoidCreditNoteExecute(); }); });
    connect(acPrintPending_, &QAction::triggered, this, [this] { Guarded([this] { PrintPendingExecute(); }); });

    // UnprintedCount is simply CountShown, so it is this test that makes the figure a count of
    // unprinted notes.
    SetCountTest(isUnprinted);
    UpdateTitle();
    ShowWhenInstalled();
    InvalidateSelection();
}

int TListCreditNotesForm::ChangeMessage() const
{
    return WM_CREDIT_NOTES_CHANGED;
}

int TListCreditNotesForm::SelectMessage() const
{
    return WM_SELECT_CREDIT_NOTE;
}

void TListCreditNotesForm::PrintListReport()
{
    if (hasService<ReportLaunchers>()) GetReportLaunchers().PrintCreditNoteList();
}

void TListCreditNotesForm::ShowInstalledActions()
{
    // Actions that nothing installed can carry out are hidden, not greyed: adding needs the entry
    // screen, voiding the VoidEntry service and printing a document output.
    acAddCreditNote_->setVisible(EntryScreenInstalled(QStringLiteral("CreditNoteEntryForm")));
    acVoidCreditNote_->setVisible(hasService<VoidEntry>());
    acPrintPending_->setVisible(HasDocumentOutput());
}

int TListCreditNotesForm::UnprintedCount() const
{
    return CountShown();
}

void TListCreditNotesForm::updatePendingCaption()
{
    // With 0 pending the caption is general and the action disabled; 1 gives "Print one credit
    // note" and 5 gives "Print 5 credit notes".
    const int n = UnprintedCount();
    acPrintPending_->setEnabled(n > 0);
    if (n == 0)
        acPrintPending_->setText(QStringLiteral("Print credit notes"));
    else if (n == 1)
        acPrintPending_->setText(QStringLiteral("Print one credit note"));
    else
        acPrintPending_->setText(QStringLiteral("Print %1 credit notes").arg(n));
}

void TListCreditNotesForm::SelectionChanged()
{
    SetSelectionFromCounted(CountedSelection(), true);
}

void TListCreditNotesForm::UpdateTasks()
{
    updatePendingCaption();
    UpdateCommonTasks(false);
    const Credit_Note_Header_Rec* creditNote = asCreditNote(SelectedDocument());
    // A DateVoided of 0 marks a note that still stands, so a voided one cannot be voided again.
    acVoidCreditNote_->setEnabled(creditNote && creditNote->DateVoided == 0 && hasService<VoidEntry>());
}

void TListCreditNotesForm::AddCreditNoteExecute()
{
    PostProgramMessage(window(), WM_ENTER_CREDIT_NOTE, 0);
    InvalidateSelection();
}

void TListCreditNotesForm::VoidCreditNoteExecute()
{
    UpdateActionsNow();
    auto* creditNote = static_cast<Credit_Note_Header_Rec*>(SelectedDocument());
    // The same conditions as in UpdateTasks, applied to the record selected now, in case the
    // action fires while its enabled state is out of date.
    if (!creditNote || creditNote->DateVoided != 0 || !hasService<VoidEntry>()) return;
    GetVoidEntry().VoidDocument(this, creditNote);
}

void TListCreditNotesForm::PrintPendingExecute()
{
    UpdateActionsNow();
    if (!HasDocumentOutput()) return;
    // Only the credit notes the filter shows, selected or not.
    const QList<void*> pending = ShownRecords(isUnprinted);
    if (pending.isEmpty()) return;
    TTollisSystem& sys = system();
    QList<OutputRecord> records;
    sys.ShowStatus(QStringLiteral("Printing Documents"));
    try {
        for (int i = 0; i < pending.size(); ++i) {
            records << static_cast<Credit_Note_Header_Rec*>(pending[i]);
            // The bar follows the gathering of the records, not their output: three notes give 33,
            // 66 and 100.
            sys.ShowProgress(int((i + 1) * 100 / pending.size()));
        }
        service<DocumentOutput>().OutputDocuments(this, records, DocumentOutput::Mode::View);
    } catch (...) {
        // Some notes may have been printed before the failure, so the counts are dropped here as
        // after a success. ForgetCounts comes before the caption, which would otherwise show the
        // old number.
        sys.ClearStatus();
        ForgetCounts();
        updatePendingCaption();
        throw;
    }
    sys.ClearStatus();
    ForgetCounts();
    updatePendingCaption();
}

} // namespace qm
