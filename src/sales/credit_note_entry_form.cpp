/*
 * Fits the numbered entry form to credit notes: it supplies their wording, next number, checks,
 * header and window messages, and saves the entry in PostCreditNote. Saving runs in a fixed order:
 * the customer's details are completed, the records are saved, the status text ends, AfterSave
 * runs, and then the credit note is shown or announced. EnterFrom can fill a new entry from an
 * invoice, and MakePreview builds a header for output without saving one.
 */
#include "sales/credit_note_entry_form.h"

#include "frame/document_output.h"
#include "frame/shared_dialogs.h"
#include "platform/service.h"
#include "sales/credit_note_rules.h"
#include "sales/invoice_rules.h"
#include "sales/master_data_access.h"
#include "settings/app_settings.h"
#include "store/document_entry_lines.h"
#include "store/numbering.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qm {

namespace {

constexpr int kCreditDetailsImage = 15;

} // namespace

TCreditNoteEntryForm::TCreditNoteEntryForm(QWidget* parent) : TNumberedEntryForm(CreditNoteKind, parent)
{
    setObjectName(QStringLiteral("CreditNoteEntryForm"));
    // No terms: their row of the header takes no room.
    HeaderLayout()->setRowMinimumHeight(2, 0);
    // Without installed settings, as a test may run, the box keeps the state it has.
    if (hasService<TApplicationSettings>())
        cbPrint()->setChecked(GetApplicationSettings().Immediate_CreditNote_Printing);
    // While a base constructor runs, calls cannot reach this class's versions, so the set-up that
    // fills in the number is started here.
    SetUpData();
    ClearEntry();
    UpdateTitle();
    ApplyCompanyLayout();
}

TCreditNoteEntryForm::~TCreditNoteEntryForm() = default;

QString TCreditNoteEntryForm::DocumentNoun(bool capitalised, bool plural)
{
    QString noun = capitalised ? QStringLiteral("Credit Note") : QStringLiteral("credit note");
    // DocumentNoun(true, true) gives "Credit Notes".
    if (plural) noun += QLatin1Char('s');
    return noun;
}

qint32 TCreditNoteEntryForm::NextNumber() const
{
    return NextCreditNoteNumber(System().Company(), System().CreditNotes());
}

void TCreditNoteEntryForm::SetUpData()
{
    TNumberedEntryForm::SetUpData();
    // A suggestion until the save: PostCreditNote then shows the number the saved header really
    // has.
    eRefce()->setText(QString::number(NextNumber()));
}

void TCreditNoteEntryForm::CustomerChanged()
{
    const TCustomer* customer = CurrentCustomer();
    liName()->setText(customer ? customer->Rec.Name.text() : QStringLiteral(" "));
}

void TCreditNoteEntryForm::FillHeader(Credit_Note_Header_Rec& header) const
{
    FillCreditNoteHeader(System(), Entry(), header);
}

EntryCheck TCreditNoteEntryForm::CheckEntry(const NumberedEntry& entry) const
{
    // The total comes from the form itself, not from the entry passed in.
    return CheckCreditNote(System(), entry, DocumentTotal());
}

bool TCreditNoteEntryForm::NumberTaken(qint32 number) const
{
    return System().CreditNotes().FindByReference(number) != nullptr;
}

bool TCreditNoteEntryForm::ConfirmStatementsQuestion()
{
    return AskYesNo(CreditNoteStatementsCaption(), CreditNoteStatementsText(), mrYes);
}

// Returns the LRN of the saved header, or -1 when there is no customer or the details were not
// completed; nothing has been saved as a credit note in those cases.
qint32 TCreditNoteEntryForm::PostCreditNote()
{
    // Clears the status text on every way out of the method. end() may also be called early; shown
    // then keeps the destructor from clearing a second time, which could wipe a status set since.
    struct Status
    {
        TTollisSystem& system;
        bool shown = true;
        void end()
        {
            if (shown) system.ClearStatus();
            shown = false;
        }
        ~Status() { end(); }
    } status{System()};
    System().ShowStatus(QStringLiteral("Saving Credit Note"));

    TCustomer* customer = CurrentCustomer();
    if (!customer) return -1;
    // Details given for the customer are kept even when the credit note is not.
    bool customerEdited = false;
    // Captures by reference, so it sees an edit made later in the loop below.
    auto notSaved = [&] {
        if (customerEdited) PostToMainWindow(WM_SAVE_DATA);
        return -1;
    };
    // Asks again after each edit until the details suffice. If a first edit leaves them incomplete
    // and the user then cancels, customerEdited is already true, so notSaved() posts WM_SAVE_DATA
    // for that edit and the method returns -1.
    while (!CreditNoteDetailsOK(System().Company(), customer->Rec)) {
        if (!AskWithImage(LegalDetailsCaption(), kCreditDetailsImage,
                          CreditNoteDetailsText(System().Company()), QStringLiteral("Enter Details"),
                          QStringLiteral("Cancel"), mrYes))
            return notSaved();
        MasterDataEntry* entry = InstalledMasterDataEntry();
        // With no master data entry installed the details cannot be entered, so this counts as a
        // cancel.
        if (!entry || !entry->EditCustomer(this, *customer)) return notSaved();
        customerEdited = true;
    }

    // The last point at which nothing is saved has passed: no path below returns -1.
    const SavedCreditNote saved = SaveCreditNoteRecords(System(), Entry());
    eRefce()->setText(QString::number(saved.header->Reference_No));
    // On disk before the viewer can print its number; a save waits for the
    // operation in progress, so the status ends first.
    status.end();
    AfterSave();
    bool announced = false;
    if (cbPrint()->isChecked())
        // The viewer announces the credit note when it marks it printed.
        announced = ShowDocumentOrTell(this, saved.header, DocumentNoun(false, false), true);
    // One announcement per save: it is made here when the print box is off or ShowDocumentOrTell
    // returned false, and left to the viewer otherwise.
    if (!announced) System().BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckAdded, saved.header);
    return saved.header->LRN;
}

std::shared_ptr<void> TCreditNoteEntryForm::MakePreview(OutputRecord& record) const
{
    // release() hands the record over to the shared pointer, which remembers its real type, so it
    // is deleted correctly even through the shared_ptr<void> returned.
    std::shared_ptr<Credit_Note_Header_Rec> preview(New_Credit_Note_Header_Rec().release());
    FillHeader(*preview);
    // Must follow FillHeader, so that the preview has number 0 whatever was filled in.
    preview->Reference_No = 0;
    // Takes the plain pointer, so the caller must hold the returned shared pointer for as long as
    // it uses record.
    record = preview.get();
    return preview;
}

int TCreditNoteEntryForm::ReturnMessage() const
{
    switch (Origin()) {
    case 1:
        return WM_SHOW_CUSTOMERS;
    // The origin for which EnterFrom expects an invoice, so the way back leads to the invoice
    // list.
    case 3:
        return WM_LIST_INVOICES;
    default:
        return WM_LIST_CREDIT_NOTES;
    }
}

int TCreditNoteEntryForm::EnterMessage() const
{
    return WM_ENTER_CREDIT_NOTE;
}

int TCreditNoteEntryForm::ChangesMessage() const
{
    return WM_CREDIT_NOTES_CHANGED;
}

QWidget* TCreditNoteEntryForm::CustomerFirstControl() const
{
    return ECustRef();
}

void TCreditNoteEntryForm::KeepPrintSetting(bool print) const
{
    if (hasService<TApplicationSettings>()) GetApplicationSettings().Immediate_CreditNote_Printing = print;
}

void TCreditNoteEntryForm::EnterFrom(ProgramMessage& message)
{
    // An entry of another origin, or a message without an invoice, leaves the form as it was set
    // up.
    if (Origin() != 3) return;
    const auto* invoice = message.dataAs<Invoice_Header_Rec>();
    if (!invoice) return;
    SetInclusive(invoice->GST_Inclusive);
    // If the customer is no longer found, the code stays as it is and the rest is still filled in.
    if (const TCustomer* c = System().Customers().FindByLRN(invoice->Customer))
        SetCustomerCode(c->Rec.Code.text());
    // The credit note takes the company's processing date, not the date of the invoice.
    SetDocumentDate(System().Company().Current_Processing_Date);
    ECustRef()->setText(invoice->CustRef.text());
    meNotes()->setPlainText(CreditNoteNotesFor(*invoice));
    gdDetails()->SetLines(DocumentIntoLines(System(), invoice->First_Line.get()));
}

} // namespace qm
