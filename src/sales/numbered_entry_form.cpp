/*
 * Carries an entry screen from its enter message to a posted document. Entering clears the fields
 * and may take a customer or a source document. Both save buttons then go through DoSave, which
 * calculates, settles the number, checks, and only then posts through the derived screen's
 * PostEntry. A preview takes the same path up to the checks but builds a temporary header instead.
 * The controls themselves hold the entry, and Entry() reads them afresh for each check, so
 * anything that corrects a control has to run before the check.
 */
#include "sales/numbered_entry_form.h"

#include "frame/document_output.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "settings/debug_trace.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qm {

TNumberedEntryForm::TNumberedEntryForm(const DocumentKind& kind, QWidget* parent) : TDocumentEntryForm(kind, parent)
{
}

TNumberedEntryForm::~TNumberedEntryForm() = default;

void TNumberedEntryForm::SetUpData()
{
    SetDocumentDate(System().Company().Current_Processing_Date);
    gdDetails()->RebuildItemList();
    gdDetails()->RebuildTaxList();
    gdDetails()->RecolourAccounts();
    gdDetails()->ApplyCompanyLayout();
}

// Does not empty the customer code itself: DoSave and the company change follow it with an empty
// SetCustomerCode, while cancel does not.
void TNumberedEntryForm::ClearEntry()
{
    ClearCommonFields();
    for (QLineEdit* field : {eTotalsales(), eTax(), eTotalAmount()})
        field->setText(MoneyText(0));
    // Showing a number reserves nothing, so RefreshNumber looks at it again before a save or a
    // preview.
    eRefce()->setText(QString::number(NextNumber()));
    CalcTotals();
}

NumberedEntry TNumberedEntryForm::Entry() const
{
    NumberedEntry entry;
    const TCustomer* customer = CurrentCustomer();
    // Without a matching customer the typed text goes through as it is, which lets the check tell
    // an empty code from an unknown one.
    entry.customerCode = customer ? customer->Rec.Code.text() : CustomerCodeText();
    if (Kind().customerRef) entry.customerRef = ECustRef()->text();
    entry.date = DocumentDate();
    if (Kind().terms) entry.terms = SelectedTerms();
    entry.number = eRefce()->text().toInt();
    entry.notes = meNotes()->toPlainText();
    entry.inclusive = Inclusive();
    entry.rows = EntryLines();
    return entry;
}

QWidget* TNumberedEntryForm::ProblemTarget(EntryField field) const
{
    switch (field) {
    case EntryField::Customer:
        return cbCustomers();
    case EntryField::Date:
        return eDate();
    case EntryField::Number:
        return eRefce();
    case EntryField::Terms:
        return eTerms();
    case EntryField::Total:
        return eTotalsales();
    // Neither has a control here: ShowProblem handles the grid before asking for a target, and a
    // screen with a validity field has to override this method to point at it.
    case EntryField::ValidFor:
    case EntryField::Grid:
        break;
    }
    return nullptr;
}

void TNumberedEntryForm::ShowProblem(const EntryProblem& problem)
{
    if (problem.field == EntryField::Grid) {
        ShowGridProblem(GridCellProblem{problem.row, problem.column, problem.message});
        return;
    }
    FAlert()->ShowMsg(ProblemTarget(problem.field), problem.message);
}

bool TNumberedEntryForm::ValidateEntry(bool forSave)
{
    // A problem ends the check before the statements question is put, so the user is never asked
    // about an entry that would be refused anyway.
    const EntryCheck check = CheckEntry(Entry());
    if (check.problem) {
        ShowProblem(*check.problem);
        return false;
    }
    // Only a save asks: a preview records nothing, so the answer could not
    // matter to it. The statements are invalidated as the document is posted.
    if (forSave && check.askStatementsQuestion) return ConfirmStatementsQuestion();
    return true;
}

void TNumberedEntryForm::RefreshNumber()
{
    const qint32 shown = eRefce()->text().toInt();
    // If 105 is shown and still free it stays, even when NextNumber() would now give another; if
    // another document has taken 105, the next number replaces it. Empty or non-numeric text reads
    // as 0 and is replaced too.
    if (shown <= 0 || NumberTaken(shown)) eRefce()->setText(QString::number(NextNumber()));
}

bool TNumberedEntryForm::DoSave(bool exit)
{
    // The tick is stored before any check, so it is kept even when the save is refused.
    KeepPrintSetting(cbPrint()->isChecked());
    StorePrintTick();
    if (!CalcTotals()) return false;
    // Has to precede ValidateEntry, which reads the number back from the field through Entry().
    RefreshNumber();
    if (!ValidateEntry(true)) return false;

    // Keeps a second click from posting the same entry again while PostEntry runs; each way out
    // below enables the buttons again, the exception included.
    SetButtonsEnabled(false);
    qint32 lrn = -1;
    try {
        lrn = PostEntry();
    } catch (...) {
        SetButtonsEnabled(true);
        throw;
    }
    // On -1 nothing was written, so the entry stays on the screen for another try.
    if (lrn != -1) {
        ClearEntry();
        SetCustomerCode(QString());
        if (!exit) {
            gdDetails()->FitRowHeights();
            cbCustomers()->setFocus(Qt::OtherFocusReason);
        }
    }
    SetButtonsEnabled(true);
    return lrn != -1;
}

void TNumberedEntryForm::AfterSave()
{
    SaveCompanyNow();
}

bool TNumberedEntryForm::HasUnsavedData() const
{
    // Notes alone count as unsaved data, even when they hold only spaces.
    if (!meNotes()->toPlainText().isEmpty()) return true;
    return TDocumentEntryForm::HasEntryData();
}

bool TNumberedEntryForm::ReleaseOnHide() const
{
    return TestingSwitch();
}

void TNumberedEntryForm::LoadPrintTick()
{
    const bool print = ReadPrintTick();
    cbPrint()->setChecked(print);
    KeepPrintSetting(print);
}

void TNumberedEntryForm::FormShow()
{
    LoadPrintTick();
    TDocumentEntryForm::FormShow();
    // An unfinished entry keeps its customer and terms when the screen is shown again; only an
    // empty one starts over.
    if (!HasEntryData()) {
        ReloadCustomerTable();
        SetCustomerCode(QString());
        if (Kind().terms) SetTerms(0);
    } else {
        CatchUpCustomers();
    }
    if (firstShow_) {
        firstShow_ = false;
        if (FocusOnFirstShow()) cbCustomers()->setFocus(Qt::OtherFocusReason);
    }
    gdDetails()->FitRowHeights();
    ApplyCompanyLayout();
}

// ---------------------------------------------------------------------------
// Buttons

void TNumberedEntryForm::SaveAndNewClicked()
{
    DoSave(false);
}

void TNumberedEntryForm::SaveClicked()
{
    if (System().Company().Use_Chart_of_Accounts && !gdDetails()->AllAccountCodesValid()) {
        MessageRequest question;
        question.caption = QStringLiteral("Error");
        question.text = QString::fromUtf8(Kind().invalidCodingText);
        question.icon = DialogIcon::Error;
        question.buttons = {{QStringLiteral("OK"), mrOk}, {QStringLiteral("Cancel"), mrCancel}};
        question.defaultResult = mrOk;
        question.escapeResult = mrCancel;
        // Either answer ends the save: OK leaves the entry to be corrected, while Cancel or Escape
        // discards it and leaves the screen.
        if (RunMessageDialog(question) == mrCancel) CancelClicked();
        return;
    }
    // After a successful save the cancel path serves as the way out, since it posts the return
    // message; a failed save stays on the screen.
    if (DoSave(true)) CancelClicked();
}

void TNumberedEntryForm::CancelClicked()
{
    if (CancelKeepsPrintSetting()) KeepPrintSetting(cbPrint()->isChecked());
    ClearEntry();
    PostToMainWindow(ReturnMessage());
    if (Kind().cancelAnnounces) System().BroadcastMessage(ChangesMessage(), ckRefresh, nullptr);
}

void TNumberedEntryForm::ViewClicked()
{
    if (!CalcTotals()) return;
    RefreshNumber();
    if (!ValidateEntry(false)) return;
    OutputRecord record;
    // Holds the preview header until this method returns, so that it outlives both calls that use
    // the record.
    const std::shared_ptr<void> preview = MakePreview(record);
    DeleteArchivedPDFs(System(), record);
    ShowDocumentOrTell(this, record, QString::fromLatin1(Kind().noun), false);
}

// ---------------------------------------------------------------------------
// Messages

void TNumberedEntryForm::enter(ProgramMessage& message)
{
    // These documents are never edited once saved.
    if (message.action() == eaEdit) return;
    // A refusal returns before ClearEntry, leaving the present entry untouched.
    if (!BeginEnter(eaNew, message.origin())) return;
    ClearEntry();
    // Set before EnterFrom, so that a source document can still replace the company's default.
    SetInclusive(System().Company().GST_Inclusive);
    if (Origin() == 1) {
        if (const auto* customer = message.dataAs<TCustomer>()) {
            SetCustomerCode(customer->Rec.Code.text());
            QWidget* first = CustomerFirstControl();
            SetFirstControl(first);
            if (first->isVisible() && first->isEnabled()) first->setFocus(Qt::OtherFocusReason);
        }
    } else if (Origin() != 0) {
        EnterFrom(message);
    }
    CalcTotals();
}

bool TNumberedEntryForm::HandleMessage(ProgramMessage& message)
{
    const int number = message.number();
    // The number comes from a virtual method and so cannot be a case label; it is compared ahead
    // of the switch.
    if (number == EnterMessage()) {
        enter(message);
        return true;
    }
    switch (number) {
    case WM_COMPANY_CHANGED:
        ReloadCustomerTable();
        // SetUpData and then ClearEntry, so that the lists, the date and the next number all come
        // from the company now open; the entry on the screen is dropped.
        SetUpData();
        ClearEntry();
        SetCustomerCode(QString());
        if (Kind().terms) {
            // The screen was made before any company was open: the terms
            // to offer are those of the company now open.
            RebuildTermsList(true);
            SetTerms(0);
        }
        UpdateTitle();
        LoadPrintTick();
        ApplyCompanyLayout();
        return true;
    case WM_CUSTOMERS_CHANGED:
        FollowCustomersChanged(message);
        return true;
    default:
        return TDocumentEntryForm::HandleMessage(message);
    }
}

} // namespace qm
