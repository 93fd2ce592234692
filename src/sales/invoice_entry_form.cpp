/*
 * Turns what the user types into an invoice: a new one, a copy of another invoice, one made from a
 * quote, or an edited draft. Program messages reach HandleMessage, and enterInvoice fills the
 * fields from the record a message carries. Entry() then gathers fields and members into one
 * InvoiceEntry, which checking, preview and saving share. A save runs from DoSave through
 * CalcTotals, ValidateInvoice and SaveInvoice, and clears the form once the records are written.
 * Whether the customer is a cash sale customer decides which fields show, whether the invoice gets
 * a number and what counts as received.
 */
#include "sales/invoice_entry_form.h"

#include "frame/document_output.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "platform/service.h"
#include "sales/cash_sales_customer_form.h"
#include "sales/master_data_access.h"
#include "sales/payment_details_form.h"
#include "settings/app_settings.h"
#include "settings/company_ini_values.h"
#include "store/document_archive.h"
#include "store/document_entry_lines.h"
#include "store/document_rules.h"
#include "store/numbering.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace qm {

namespace {

constexpr int kLegalDetailsImage = 15;

// storeTicks writes under this key and loadTicks reads it back, so both must take it from here.
QString finalizeKey()
{
    return QStringLiteral("Immediate_Invoice_Finalize");
}

// Clears the status text on every way out.
class StatusScope
{
  public:
    // Holds a reference, so the system must outlive the scope. The text shows from construction
    // until destruction.
    StatusScope(TTollisSystem& system, const QString& text) : system_(system) { system_.ShowStatus(text); }
    ~StatusScope() { system_.ClearStatus(); }

  private:
    TTollisSystem& system_;
};

} // namespace

// The widgets are made first, because SetUpData and ClearEntry at the end write into them. buyer_
// holds a record from the start, as btnBuyerClick and SaveInvoice dereference it without a test.
TInvoiceEntryForm::TInvoiceEntryForm(QWidget* parent)
    : TDocumentEntryForm(InvoiceKind, parent), buyer_(New_Invoice_Header_Rec())
{
    setObjectName(QStringLiteral("InvoiceEntryForm"));

    QWidget* header = HeaderLayout()->parentWidget();
    btnBuyer_ = new QPushButton(QStringLiteral("Enter Customer Details"), header);
    btnBuyer_->setObjectName(QStringLiteral("btnBuyer"));
    connect(btnBuyer_, &QPushButton::clicked, this, [this] { Guarded([this] { btnBuyerClick(); }); });
    HeaderLayout()->addWidget(btnBuyer_, 1, 2);
    // cashSaleLayout hides this button for ordinary customers. Keeping its space stops the header
    // from shifting each time the customer changes.
    QSizePolicy keepPlace = btnBuyer_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    btnBuyer_->setSizePolicy(keepPlace);
    eTimeOfSupply_ = new QLineEdit(header);
    eTimeOfSupply_->setObjectName(QStringLiteral("eTimeOfSupplyDate"));
    eTimeOfSupply_->setMaximumWidth(120);
    connect(eTimeOfSupply_, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            // editingFinished also comes when the field merely loses focus. The modified flag is
            // set by typing and cleared by setText, so a date the program put in is not validated
            // here.
            if (eTimeOfSupply_->isModified()) DateEditValidate(eTimeOfSupply_);
            // Without this, leaving the field again would validate the same text a second time.
            eTimeOfSupply_->setModified(false);
        });
    });
    lblTimeOfSupply_ = MakeCaption(QStringLiteral("Time of Supply:"), eTimeOfSupply_);
    HeaderLayout()->addWidget(lblTimeOfSupply_, 2, 5, Qt::AlignRight);
    HeaderLayout()->addWidget(eTimeOfSupply_, 2, 6);

    lblReceived_ = new QLabel(QStringLiteral("Amount Received:"), this);
    lblReceived_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eReceived_ = MakeMoneyField(QStringLiteral("eReceived"));
    eReceived_->setMaxLength(9);
    btnCheque_ = new QToolButton(this);
    btnCheque_->setObjectName(QStringLiteral("btnCheque"));
    btnCheque_->setText(QStringLiteral("..."));
    btnCheque_->setToolTip(QStringLiteral("Click to enter the payment details..."));
    connect(btnCheque_, &QToolButton::clicked, this, [this] { Guarded([this] { btnChequeClick(); }); });
    TotalsLayout()->addWidget(lblReceived_, 3, 0);
    TotalsLayout()->addWidget(eReceived_, 3, 1);
    TotalsLayout()->addWidget(btnCheque_, 3, 2);

    cbFinalise_ = new QCheckBox(QStringLiteral("Finalize "), this);
    cbFinalise_->setObjectName(QStringLiteral("cbFinalise"));
    cxReceiptNow_ = new QCheckBox(QStringLiteral("Receipt"), this);
    cxReceiptNow_->setObjectName(QStringLiteral("cxReceiptNow"));
    TicksLayout()->insertWidget(0, cbFinalise_);
    TicksLayout()->addWidget(cxReceiptNow_);
    // A receipt entered straight after the save needs a numbered invoice, so ticking Receipt ticks
    // Finalize as well. Unticking it leaves the other two ticks as they are.
    connect(cxReceiptNow_, &QCheckBox::toggled, this, [this](bool on) {
        if (loadingTicks_) return;
        if (on) {
            cbPrint()->setChecked(true);
            cbFinalise_->setChecked(true);
        }
        Guarded([this] { ShowNextNumber(); });
    });
    // The other half of the rule: an invoice the user leaves as a draft can have no immediate
    // receipt, so Receipt goes off with Finalize.
    connect(cbFinalise_, &QCheckBox::toggled, this, [this](bool on) {
        if (loadingTicks_) return;
        if (!on) cxReceiptNow_->setChecked(false);
        Guarded([this] { ShowNextNumber(); });
    });

    SetUpData();
    ClearEntry();
    UpdateTitle();
    // The time of supply shows for country 2 alone. HandleMessage repeats this test when the
    // company changes, so the two places must agree.
    lblTimeOfSupply_->setVisible(System().Country() == 2);
    eTimeOfSupply_->setVisible(System().Country() == 2);
    ApplyCompanyLayout();
}

TInvoiceEntryForm::~TInvoiceEntryForm() = default;

// ---------------------------------------------------------------------------
// The entry

void TInvoiceEntryForm::setDates(Date date)
{
    // Both dates move together. The time of supply is written in the same dd/mm/yyyy form that
    // Entry() parses.
    SetDocumentDate(date);
    eTimeOfSupply_->setText(FormatJulDate(date, u"dd/mm/yyyy"));
}

// Rebuilds what depends on the company: terms, items, taxes and account colours. It also puts both
// dates back to the processing date, so a caller that wants other dates sets them afterwards.
void TInvoiceEntryForm::SetUpData()
{
    // Override cursors stack, so this call needs its matching restore at the end.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    RebuildTermsList(true);
    setDates(System().Company().Current_Processing_Date);
    gdDetails()->RebuildItemList();
    gdDetails()->RebuildTaxList();
    gdDetails()->RecolourAccounts();
    gdDetails()->ApplyCompanyLayout();
    QGuiApplication::restoreOverrideCursor();
}

// Empties the entry but leaves the Finalize tick alone. Callers that want no customer either
// follow it with SetCustomerCode(QString()).
void TInvoiceEntryForm::ClearEntry()
{
    ClearCommonFields();
    received_ = 0;
    for (QLineEdit* field : {eTotalsales(), eTax(), eTotalAmount(), eReceived_})
        field->setText(MoneyText(0));
    eRefce()->setText(RefNoText(0));
    // Zero means that no draft is being edited. enterInvoice therefore sets the draft's record
    // number after calling ClearEntry.
    editingLRN_ = 0;
    payment_ = CashSalePayment{};
    // Replaces the buyer record, so a buyer pointer taken from an earlier Entry() must not be used
    // after this.
    buyer_ = New_Invoice_Header_Rec();
    setDates(System().Company().Current_Processing_Date);
    // If the tick was on, its handler runs ShowNextNumber, which can put a number over the empty
    // reference set above.
    cxReceiptNow_->setChecked(false);
}

bool TInvoiceEntryForm::IsCashSale() const
{
    return IsCashSaleCustomer(System().Company(), CurrentCustomer());
}

// Brings layout, terms, name and totals in line with the current customer. It overwrites the terms
// with the customer's own, which is why enterInvoice sets a document's terms after its customer.
void TInvoiceEntryForm::CustomerChanged()
{
    if (const TCustomer* customer = CurrentCustomer()) {
        cashSaleLayout(IsCashSaleCustomer(System().Company(), customer));
        SetTerms(customer->Rec.Payment_Terms);
        liName()->setText(customer->Rec.Name.text());
    } else {
        liName()->setText(QStringLiteral(" "));
        SetTerms(0);
        cashSaleLayout(false);
        eReceived_->setText(MoneyText(0));
        received_ = 0;
    }
    CalcTotals();
}

// A cash sale swaps terms, Receipt and Finalize for the amount received, the payment button and
// the buyer button. Finalize can be hidden because ShowNextNumber and DoSave treat a cash sale as
// numbered whatever the tick says.
void TInvoiceEntryForm::cashSaleLayout(bool cashSale)
{
    lblReceived_->setVisible(cashSale);
    eReceived_->setVisible(cashSale);
    btnCheque_->setVisible(cashSale);
    btnBuyer_->setVisible(cashSale);
    lblTerms()->setVisible(!cashSale);
    eTerms()->setVisible(!cashSale);
    cxReceiptNow_->setVisible(!cashSale);
    cbFinalise_->setVisible(!cashSale);
    // Entry() and DoSave read this tick even while it is hidden, so one left on would start a
    // receipt for a sale that is already paid.
    if (cashSale) cxReceiptNow_->setChecked(false);
    ShowNextNumber();
}

// What shows here is a forecast. Entry() carries no number, and SaveInvoice replaces the text with
// the number the save returned. With an ordinary customer and both ticks off, the field shows
// RefNoText(0).
void TInvoiceEntryForm::ShowNextNumber()
{
    const bool numbered = IsCashSale() || cxReceiptNow_->isChecked() || cbFinalise_->isChecked();
    eRefce()->setText(numbered ? QString::number(NextInvoiceNumber(System().Company(), System().Invoices()))
                               : RefNoText(0));
}

void TInvoiceEntryForm::TotalsShown()
{
    // A cash sale counts as paid in full: a total of 50.00 gives 50.00 received, while any other
    // customer gives 0. Entry() passes on received_, not the field's text.
    received_ = IsCashSale() ? DocumentTotal() : 0;
    eReceived_->setText(MoneyText(received_));
}

// A fresh snapshot at each call, so changes made in a dialog between checking and saving are
// picked up by the next call.
InvoiceEntry TInvoiceEntryForm::Entry() const
{
    InvoiceEntry entry;
    const TCustomer* customer = CurrentCustomer();
    // Without a matching customer the typed code goes in instead, so the entry still holds what
    // the user wrote.
    entry.customerCode = customer ? customer->Rec.Code.text() : CustomerCodeText();
    entry.customerRef = ECustRef()->text();
    entry.date = DocumentDate();
    entry.timeOfSupply = StrToJulDate(eTimeOfSupply_->text().trimmed(), u"dd/mm/yyyy");
    entry.terms = SelectedTerms();
    entry.notes = meNotes()->toPlainText();
    entry.inclusive = Inclusive();
    entry.rows = EntryLines();
    entry.received = received_;
    // The entry borrows this pointer and the form keeps ownership, so the entry must not outlive
    // buyer_'s present record.
    entry.buyer = buyer_.get();
    entry.payment = payment_;
    entry.finalize = cbFinalise_->isChecked();
    entry.receiptNow = cxReceiptNow_->isChecked();
    entry.editingLRN = editingLRN_;
    return entry;
}

void TInvoiceEntryForm::FillHeader(Invoice_Header_Rec& header) const
{
    FillInvoiceHeader(System(), Entry(), header);
}

void TInvoiceEntryForm::showProblem(const InvoiceProblem& problem)
{
    QWidget* target = nullptr;
    switch (problem.field) {
    case InvoiceField::Customer:
        target = cbCustomers();
        break;
    case InvoiceField::Date:
        target = eDate();
        break;
    case InvoiceField::Terms:
        target = eTerms();
        break;
    case InvoiceField::TimeOfSupply:
        target = eTimeOfSupply_;
        break;
    case InvoiceField::Received:
        target = eReceived_;
        break;
    case InvoiceField::TotalSales:
        target = eTotalsales();
        break;
    case InvoiceField::Grid:
        // A grid problem belongs to a cell and not to a widget, so it leaves here and skips the
        // alert below.
        ShowGridProblem(GridCellProblem{problem.row, problem.column, problem.message});
        return;
    }
    FAlert()->ShowMsg(target, problem.message);
}

// Shows at most one problem and returns false for it. With no problem, the statements question may
// still come up, and any answer but yes stops the caller.
bool TInvoiceEntryForm::ValidateInvoice(bool checkDates)
{
    const InvoiceCheck check = CheckInvoice(System(), Entry(), DocumentTotal(), checkDates);
    if (check.problem) {
        showProblem(*check.problem);
        return false;
    }
    if (check.askStatementsQuestion)
        return AskYesNo(StatementsQuestionCaption(), StatementsQuestionText(), mrYes);
    return true;
}

// Returns the record number of the saved invoice, or -1 when nothing was saved. DoSave calls it
// after validation; the legal details are settled here, before any invoice record is written.
qint32 TInvoiceEntryForm::SaveInvoice()
{
    // The optional lets the status be ended by hand before SaveCompanyNow, while the early returns
    // still clear it through the destructor.
    std::optional<StatusScope> status(std::in_place, System(), QStringLiteral("Saving Invoice"));
    TCustomer* customer = CurrentCustomer();
    if (!customer) return -1;
    const bool cashSale = IsCashSaleCustomer(System().Company(), customer);
    const Money total = DocumentTotal();
    // Details given for the customer are kept even when the invoice is not.
    bool customerEdited = false;
    auto notSaved = [&] {
        if (customerEdited) PostToMainWindow(WM_SAVE_DATA);
        return -1;
    };
    // Tests again after each edit, because a dialog can be accepted with details still lacking. A
    // cash sale is judged by the buyer typed for this invoice, other sales by the customer's
    // stored record.
    while (cashSale ? !BuyerDetailsOK(System().Company(), *buyer_, total)
                    : !CustomerDetailsOK(System().Company(), customer->Rec, total)) {
        if (!AskWithImage(LegalDetailsCaption(), kLegalDetailsImage, LegalDetailsText(System().Company()),
                          QStringLiteral("Enter Details"), QStringLiteral("Cancel"), mrYes))
            return notSaved();
        if (cashSale) {
            // A plain -1 is enough: the buyer belongs to this form, and customerEdited cannot be
            // set in a cash sale.
            if (!EditCashSalesCustomer(this, System(), *buyer_)) return -1;
        } else {
            MasterDataEntry* entry = InstalledMasterDataEntry();
            // An earlier round may have changed the customer. If the first edit is accepted but
            // incomplete and the second is cancelled, notSaved still posts WM_SAVE_DATA for the
            // first.
            if (!entry || !entry->EditCustomer(this, *customer)) return notSaved();
            customerEdited = true;
        }
    }

    // Entry() is taken again here, after the loop, so that the buyer details just given are saved
    // too.
    const SavedInvoice saved = SaveInvoiceRecords(System(), Entry());
    // Zero means the invoice got no number. DoSave reads the number for the receipt back from this
    // field.
    if (saved.number != 0) eRefce()->setText(RefNoText(saved.number));
    // The invoice is on disk before the viewer can print its number; the
    // status ends first, as a save waits for the operation in progress.
    status.reset();
    SaveCompanyNow();
    bool announced = false;
    if (cbPrint()->isChecked())
        // The viewer announces the invoice when it marks it printed, and
        // saves what it marked.
        announced = ShowDocumentOrTell(this, saved.header, QStringLiteral("invoice"), true);
    // Without a viewer announcement the lists would not learn of the invoice, and with one this
    // would announce it twice.
    if (!announced) System().BroadcastMessage(WM_INVOICES_CHANGED, saved.change, saved.header);
    return saved.header->LRN;
}

// Keeps the ticks for the company and, where the settings service exists, for the running program.
// DoSave calls it before validating, so the ticks are remembered even if the save is refused.
void TInvoiceEntryForm::storeTicks()
{
    const bool finalize = cbFinalise_->isChecked();
    const bool print = cbPrint()->isChecked();
    if (hasService<TApplicationSettings>()) {
        GetApplicationSettings().Immediate_Invoice_Finalize = finalize;
        GetApplicationSettings().Immediate_Invoice_Printing = print;
    }
    StorePrintTick();
    WriteCompanyFlag(finalizeKey(), finalize);
}

void TInvoiceEntryForm::loadTicks()
{
    // Mutes the toggled handlers. Otherwise loading a cleared Finalize would also clear Receipt,
    // and the number would be worked out midway with half the ticks set.
    loadingTicks_ = true;
    const bool finalize = ReadCompanyFlag(finalizeKey(), true);
    const bool print = ReadPrintTick();
    cbFinalise_->setChecked(finalize);
    cbPrint()->setChecked(print);
    if (hasService<TApplicationSettings>()) {
        GetApplicationSettings().Immediate_Invoice_Finalize = finalize;
        GetApplicationSettings().Immediate_Invoice_Printing = print;
    }
    loadingTicks_ = false;
    // The muted handlers did not refresh the number, so it is done once here with the final ticks.
    ShowNextNumber();
}

// True tells SaveClicked to leave the form. False means either that nothing was saved, or that the
// invoice was saved and receipt entry takes over, in which case leaving for a list would get in
// its way.
bool TInvoiceEntryForm::DoSave(bool exit)
{
    storeTicks();
    // Validation and the legal details test use DocumentTotal(), so the totals are brought up to
    // date first.
    if (!CalcTotals()) return false;
    // The dates are checked for an invoice this save will finalise.
    const bool checkDates =
        CurrentCustomer() && (cbFinalise_->isChecked() || IsCashSale() || cxReceiptNow_->isChecked());
    if (!ValidateInvoice(checkDates)) return false;

    // The save can open dialogs and the viewer, and a second click must not start another save
    // meanwhile. Both ways out below enable the buttons again.
    SetButtonsEnabled(false);
    const qint32 lrn = SaveInvoice();
    if (lrn == -1) {
        SetButtonsEnabled(true);
        return false;
    }
    // Statements from the invoice date on were invalidated when the invoice
    // was numbered and posted; a draft changes no statement.
    const bool receiptNow = cxReceiptNow_->isChecked();
    TCustomer* customer = CurrentCustomer();
    const qint32 number = eRefce()->text().toInt();

    ClearEntry();
    SetCustomerCode(QString());
    if (!exit) {
        gdDetails()->FitRowHeights();
        cbCustomers()->setFocus(Qt::OtherFocusReason);
    }
    SetButtonsEnabled(true);

    if (receiptNow && customer) {
        // Tells receipt entry where it was called from. Save and new gives 2. On a save that
        // exits, a form opened with origin 1 returns to the customers and gives 1, while one
        // opened from a quote (origin 4) gives 3.
        const quint16 origin = !exit ? 2 : ReturnMessage() == int(WM_SHOW_CUSTOMERS) ? 1 : 3;
        PostToMainWindow(WM_ENTER_RECEIPT, MakeEnterParam(eaNew, origin),
                         MakeRecordRef(Customer_Rec::BeginToken, customer->Rec.LRN));
        // The message carries a pointer to this shared object, so customer and reference are
        // filled in before the broadcast.
        TReceiptNow& now = System().ReceiptNow();
        now.SetCustomer(customer);
        now.SetReference(number);
        System().BroadcastMessage(WM_RECEIPT_NOW, 2, &now);
        return false;
    }
    return true;
}

bool TInvoiceEntryForm::HasUnsavedData() const
{
    // A reference or a note alone counts as unsaved, even with no line in the grid.
    if (!ECustRef()->text().isEmpty()) return true;
    if (!meNotes()->toPlainText().isEmpty()) return true;
    return HasEntryData();
}

int TInvoiceEntryForm::ReturnMessage() const
{
    // An invoice made from a quote goes back to the quotes. A copied invoice (origin 3) falls
    // under the default and returns to the invoices.
    switch (Origin()) {
    case 1:
        return WM_SHOW_CUSTOMERS;
    case 4:
        return WM_LIST_QUOTES;
    default:
        return WM_LIST_INVOICES;
    }
}

// An empty form starts afresh without a customer. One with entry data keeps it, and rebuilds its
// lists and reapplies the customer when CatchUpCustomers() reports a change.
void TInvoiceEntryForm::FormShow()
{
    loadTicks();
    TDocumentEntryForm::FormShow();
    if (!HasEntryData()) {
        ReloadCustomerTable();
        SetCustomerCode(QString());
        SetTerms(0);
    } else if (CatchUpCustomers()) {
        SetUpData();
        CustomerChanged();
    }
    if (firstShow_) {
        firstShow_ = false;
        cbCustomers()->setFocus(Qt::OtherFocusReason);
    }
    gdDetails()->FitRowHeights();
    ApplyCompanyLayout();
}

// ---------------------------------------------------------------------------
// Buttons

void TInvoiceEntryForm::SaveAndNewClicked()
{
    DoSave(false);
}

void TInvoiceEntryForm::SaveClicked()
{
    if (System().Company().Use_Chart_of_Accounts && !gdDetails()->AllAccountCodesValid()) {
        ShowMessageText(QStringLiteral(
            "Cannot save invoice, there are one or more line items that have been invalidly coded"));
        return;
    }
    // After a good save the entry is already empty, so CancelClicked serves here to go back to the
    // calling screen.
    if (DoSave(true)) CancelClicked();
}

void TInvoiceEntryForm::CancelClicked()
{
    ClearEntry();
    SetCustomerCode(QString());
    PostToMainWindow(ReturnMessage());
    // The refresh names no record, so ckRefresh goes out with a null pointer.
    System().BroadcastMessage(WM_INVOICES_CHANGED, ckRefresh, nullptr);
}

void TInvoiceEntryForm::ViewClicked()
{
    // A preview has no number yet, so the dates are not checked as they are for finalising.
    if (!CalcTotals() || !ValidateInvoice(false)) return;
    // A preview header is in no list and changes nothing: no number, no
    // ledger entry, no statement touched.
    auto preview = New_Invoice_Header_Rec();
    preview->Reference_No = 0;
    FillHeader(*preview);
    DeleteArchivedPDFs(System(), preview.get());
    // The viewer gets a borrowed pointer; the header is freed when this method returns.
    ShowDocumentOrTell(this, preview.get(), QStringLiteral("invoice"), false);
}

void TInvoiceEntryForm::btnBuyerClick()
{
    // The result can be ignored, because SaveInvoice tests the buyer details again before it
    // writes anything.
    EditCashSalesCustomer(this, System(), *buyer_);
}

void TInvoiceEntryForm::btnChequeClick()
{
    if (!CurrentCustomer()) {
        FAlert()->ShowMsg(cbCustomers(), QStringLiteral("First select a customer"));
        return;
    }
    TPaymentDetailsForm dialog(System().Receipts(), this);
    dialog.SetPaymentMethod(payment_.method);
    dialog.SetReceiptNumber(
        OfferedReceiptNumber(System().Company(), System().Receipts(), payment_.receiptNumber));
    dialog.SetBank(payment_.bank);
    dialog.SetBranch(payment_.branch);
    dialog.SetAccountNumber(payment_.accountNumber);
    dialog.SetChequeNumber(payment_.chequeNumber);
    dialog.SetNotes(payment_.notes);
    // payment_ changes on OK alone, so cancelling keeps the details from an earlier visit, which
    // were loaded into the dialog above.
    if (dialog.Execute() != mrOk) return;
    payment_.method = dialog.PaymentMethod();
    payment_.receiptNumber = dialog.ReceiptNumber();
    payment_.bank = dialog.Bank();
    payment_.branch = dialog.Branch();
    payment_.accountNumber = dialog.AccountNumber();
    payment_.chequeNumber = dialog.ChequeNumber();
    payment_.notes = dialog.Notes();
}

// ---------------------------------------------------------------------------
// Messages

void TInvoiceEntryForm::enterInvoice(ProgramMessage& message)
{
    const quint16 action = message.action();
    // A refused entry returns before any field is touched, so what the user has typed stays.
    if (!BeginEnter(action, message.origin())) return;

    const Date processing = System().Company().Current_Processing_Date;
    if (action == eaNew) {
        ClearEntry();
        SetInclusive(System().Company().GST_Inclusive);
        switch (Origin()) {
        case 1:
            // A message without a usable record falls through and leaves a blank new invoice.
            if (const auto* customer = message.dataAs<TCustomer>()) {
                SetCustomerCode(customer->Rec.Code.text());
                SetFirstControl(ECustRef());
                if (ECustRef()->isVisible() && ECustRef()->isEnabled())
                    ECustRef()->setFocus(Qt::OtherFocusReason);
            }
            break;
        case 3:
            if (const auto* copy = message.dataAs<Invoice_Header_Rec>()) {
                ClearEntry();
                SetInclusive(copy->GST_Inclusive);
                // The customer comes before the terms, since the customer's own terms would
                // otherwise replace the copied ones.
                if (const TCustomer* c = System().Customers().FindByLRN(copy->Customer))
                    SetCustomerCode(c->Rec.Code.text());
                SetTerms(copy->Payment_Terms);
                // The later date wins. With a processing date of 10 March, an invoice of 3 March
                // is copied as 10 March, while one of 15 March keeps its date.
                setDates(std::max(copy->Date, processing));
                meNotes()->setPlainText(FromWin1252(copy->Notes));
                ECustRef()->setText(copy->CustRef.text());
                gdDetails()->SetLines(DocumentIntoLines(System(), copy->First_Line.get()));
            }
            break;
        case 4:
            if (const auto* quote = message.dataAs<Quote_Header_Rec>()) {
                SetInclusive(quote->GST_Inclusive);
                if (const TCustomer* c = System().Customers().FindByLRN(quote->Customer))
                    SetCustomerCode(c->Rec.Code.text());
                SetTerms(quote->Payment_Terms);
                // Setting the document date is enough here, because ClearEntry above already put
                // the time of supply on the processing date.
                SetDocumentDate(processing);
                // The number it will get when the ticks finalise it.
                ShowNextNumber();
                const QString generated = QStringLiteral("Generated from quote %1").arg(quote->Reference_No);
                const QString notes = FromWin1252(quote->Notes);
                // Quote 57 with the notes "Deliver early" gives "Deliver early Generated from
                // quote 57"; without notes only the generated part is used.
                meNotes()->setPlainText(notes.isEmpty() ? generated : notes + QLatin1Char(' ') + generated);
                gdDetails()->SetLines(DocumentIntoLines(System(), quote->First_Line.get()));
            }
            break;
        default:
            break;
        }
    } else if (action == eaEdit) {
        if (const auto* draft = message.dataAs<Invoice_Header_Rec>()) {
            ClearEntry();
            if (const TCustomer* c = System().Customers().FindByLRN(draft->Customer))
                SetCustomerCode(c->Rec.Code.text());
            SetInclusive(draft->GST_Inclusive);
            SetTerms(draft->Payment_Terms);
            setDates(std::max(draft->Date, processing));
            // Entry() hands this number to the save, which ties the result to the existing draft.
            // It must come after ClearEntry, which sets it to 0.
            editingLRN_ = draft->LRN;
            // Only drafts are edited: the number they get when finalised.
            ShowNextNumber();
            meNotes()->setPlainText(FromWin1252(draft->Notes));
            ECustRef()->setText(draft->CustRef.text());
            gdDetails()->SetLines(DocumentIntoLines(System(), draft->First_Line.get()));
            gdDetails()->RecolourAccounts();
        }
    }
    // Runs once the lines and the inclusive setting are both in place, as the totals depend on
    // them.
    CalcTotals();
}

// Returns true for the messages dealt with here and leaves the others to the base class.
bool TInvoiceEntryForm::HandleMessage(ProgramMessage& message)
{
    switch (message.number()) {
    case WM_ENTER_INVOICE:
        enterInvoice(message);
        return true;
    case WM_COMPANY_CHANGED:
        // The customer table and the lists are reloaded before the entry is cleared, so nothing of
        // the former company is offered in the empty form.
        ReloadCustomerTable();
        SetUpData();
        ClearEntry();
        SetCustomerCode(QString());
        SetTerms(0);
        lblTimeOfSupply_->setVisible(System().Country() == 2);
        eTimeOfSupply_->setVisible(System().Country() == 2);
        UpdateTitle();
        // The ticks are stored per company, so the new company's own are read once its data is in
        // place.
        loadTicks();
        ApplyCompanyLayout();
        return true;
    case WM_CUSTOMERS_CHANGED:
        // The lists and the customer's details are renewed only if the base class reports that the
        // change matters to this form.
        if (FollowCustomersChanged(message)) {
            SetUpData();
            CustomerChanged();
        }
        return true;
    case WM_PROCESSING_DATE_CHANGED:
        // Replaces both dates, including ones the user has typed.
        setDates(System().Company().Current_Processing_Date);
        return true;
    default:
        return TDocumentEntryForm::HandleMessage(message);
    }
}

} // namespace qm
