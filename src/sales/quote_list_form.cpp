/*
 * Sets up the quote list's tasks and carries them out on the rows selected. Adding, copying and
 * invoicing change no quote here: they post a message, with the quote as its data where one is
 * needed, and the entry screen does the rest. Deleting is done here, by handing the records to
 * DeleteQuotes and then posting a save and a new selection. UpdateTasks decides which actions are
 * enabled, and the Execute methods that need a selection refresh that state and test it again
 * before they act.
 */
#include "sales/quote_list_form.h"

#include "frame/messages.h"
#include "frame/report_launchers.h"
#include "frame/shared_dialogs.h"
#include "frame/task_pane.h"
#include "platform/service.h"
#include "store/quote_list.h"
#include "store/tollis_system.h"

#include <QAction>

namespace qm {

namespace {

// An unchecked cast from void*: it holds only for records that come from this list of quotes.
const Quote_Header_Rec* asQuote(const void* record)
{
    return static_cast<const Quote_Header_Rec*>(record);
}

} // namespace

TQuoteListForm::TQuoteListForm(QWidget* parent) : TDocumentListForm(DocumentListKind::Quotes, parent)
{
    setObjectName(QStringLiteral("QuoteListForm"));
    acAddQuote_ = MakeAction(QStringLiteral("acAddQuote"), QStringLiteral("&Add a new quote"),
                             {QKeySequence(Qt::Key_Insert)});
    acCopyQuote_ = MakeAction(QStringLiteral("acCopyQuote"), QStringLiteral("Add a new quote using this quote's details"));
    acMakeInvoice_ = MakeAction(QStringLiteral("acMakeInvoice"), QStringLiteral("Turn this quote into an invoice"));
    MakeCommonActions(QStringLiteral("View this quote"), QStringLiteral("Print quote list"), 21);
    acDeleteQuote_ = MakeAction(QStringLiteral("acDeleteQuote"), QStringLiteral("Delete quote(s)"),
                                {QKeySequence(Qt::Key_Delete)});

    const int tasks = gbTasks()->addGroup(QStringLiteral("Quote Tasks"));
    AddTasks(tasks, {acAddQuote_, acCopyQuote_, acMakeInvoice_, nullptr, acView(), acAttachNotes(), acDeleteQuote_,
                     nullptr});
    AddSessionDateTask(tasks);
    AddTasks(tasks, {nullptr, acLearn(), acWriteGrid()});
    const int reports = gbTasks()->addGroup(QStringLiteral("Quote Reports"));
    AddTasks(reports, {acList(), nullptr, acReprint(), acEMail(), acFaxDocuments(), nullptr, acLabels(),
                       acEnvelope()});

    // The handlers run inside Guarded, one wrapper for all four, so a new action should be
    // connected in the same way.
    connect(acAddQuote_, &QAction::triggered, this, [this] { Guarded([this] { AddQuoteExecute(); }); });
    connect(acCopyQuote_, &QAction::triggered, this, [this] { Guarded([this] { CopyQuoteExecute(); }); });
    connect(acMakeInvoice_, &QAction::triggered, this, [this] { Guarded([this] { MakeInvoiceExecute(); }); });
    connect(acDeleteQuote_, &QAction::triggered, this, [this] { Guarded([this] { DeleteQuoteExecute(); }); });

    // These calls come after the actions are made, because ShowInstalledActions, UpdateTasks and
    // their like use the action pointers without testing them for null.
    UpdateTitle();
    ShowWhenInstalled();
    InvalidateSelection();
}

int TQuoteListForm::ChangeMessage() const
{
    return WM_QUOTES_CHANGED;
}

int TQuoteListForm::SelectMessage() const
{
    return WM_SELECT_QUOTE;
}

void TQuoteListForm::PrintListReport()
{
    // Without the launcher service the request does nothing.
    if (hasService<ReportLaunchers>()) GetReportLaunchers().PrintQuoteList();
}

void TQuoteListForm::ShowInstalledActions()
{
    // Adding and copying both open the quote screen, so they appear together; invoicing depends on
    // the invoice screen instead.
    const bool entry = EntryScreenInstalled(QStringLiteral("QuoteEntryForm"));
    acAddQuote_->setVisible(entry);
    acCopyQuote_->setVisible(entry);
    acMakeInvoice_->setVisible(EntryScreenInstalled(QStringLiteral("InvoiceEntryForm")));
}

void TQuoteListForm::SelectionChanged()
{
    SetSelectionFromCounted(CountedSelection(), true);
}

void TQuoteListForm::UpdateTasks()
{
    UpdateCommonTasks(true);
    // Copying and invoicing work on one document, and invoicing also needs a quote with a number.
    // Deleting accepts several rows, so it goes by the row selection.
    const Quote_Header_Rec* quote = asQuote(SelectedDocument());
    acCopyQuote_->setEnabled(quote != nullptr);
    acMakeInvoice_->setEnabled(quote && quote->Reference_No != 0);
    acDeleteQuote_->setEnabled(rowSelection() != ssNone);
}

void TQuoteListForm::AddQuoteExecute()
{
    PostProgramMessage(window(), WM_ENTER_QUOTE, 0);
    InvalidateSelection();
}

void TQuoteListForm::CopyQuoteExecute()
{
    UpdateActionsNow();
    if (const void* quote = SelectedDocument()) PostEnter(WM_ENTER_QUOTE, eaNew, 4, quote);
}

void TQuoteListForm::MakeInvoiceExecute()
{
    UpdateActionsNow();
    const Quote_Header_Rec* quote = asQuote(SelectedDocument());
    // The same condition as in UpdateTasks, tested again because this method is public and can be
    // called without the action.
    if (!quote || quote->Reference_No == 0) return;
    // The last valid day still counts: a quote valid until the 15th is turned over without a
    // question on the 15th and asks from the 16th on. Answering no ends here, before anything is
    // posted.
    if (quote->Valid_Until < system().Company().Current_Processing_Date &&
        !AskYesNo(QStringLiteral("Expired Quote"),
                  QStringLiteral("This quote expired on %1.%2Are you sure you want to turn this quote into an invoice?")
                      .arg(JulToStr(quote->Valid_Until, u"dd/mm/yy"), QStringLiteral("\r\r")),
                  mrYes))
        return;
    PostEnter(WM_ENTER_INVOICE, eaNew, 4, quote);
}

void TQuoteListForm::DeleteQuoteExecute()
{
    UpdateActionsNow();
    // This first count picks the wording, one quote or several, and an empty selection asks
    // nothing.
    const QList<int> rows = CountedRows();
    const int n = int(rows.size());
    if (n == 0) return;
    const bool yes = n > 1 ? AskYesNoCustom(QStringLiteral("Delete %1 Quotes?").arg(n),
                                            QStringLiteral("Do you want to delete these Quotes?"),
                                            QStringLiteral("&Delete"), QStringLiteral("Cancel"), mrNo)
                           : AskYesNoCustom(QStringLiteral("Delete this Quote?"),
                                            QStringLiteral("Do you want to delete this Quote?"),
                                            QStringLiteral("&Delete"), QStringLiteral("Cancel"), mrNo);
    if (!yes) return;
    // The rows are read again after the answer, because the list can change while the question is
    // open. What is deleted is the selection as it stands now.
    const QList<int> now = CountedRows();
    if (now.isEmpty()) return;
    // Rows are turned into record pointers before the deletion, since row numbers shift once
    // records go.
    QList<void*> quotes;
    for (int row : now)
        quotes << RecordOfRow(row);
    // Must be worked out while the rows still exist; after DeleteQuotes the first row no longer
    // leads to the same neighbour. The selection message at the end uses it.
    const qint32 reselect = LrnAbove(now.first());
    DeleteQuotes(system(), quotes);
    PostSaveData();
    PostProgramMessage(this, WM_SELECT_QUOTE, quint32(reselect));
}

} // namespace qm
