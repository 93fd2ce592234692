/*
 * Adds the quote's own parts to the numbered entry frame: the days it is valid for, its checks,
 * its save and its preview. Entry gathers the screen into one NumberedEntry, and the checks,
 * FillHeader and PostQuote work from such an entry instead of reading the widgets one by one. The
 * rules themselves are in the quote_rules functions; this class supplies the system, the entry and
 * the total, and points a problem at its control. PostQuote stores the records, saves, prints if
 * asked and then announces the new quote. The days and the print choice are kept in the
 * application settings when that service exists.
 */
#include "sales/quote_entry_form.h"

#include "frame/document_output.h"
#include "frame/msg_as_hint.h"
#include "platform/service.h"
#include "sales/quote_rules.h"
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
#include <QSpinBox>

namespace qm {

namespace {

int keptQuoteDays()
{
    // Without the settings service this gives 0, which DefaultQuoteDays turns into 30.
    return hasService<TApplicationSettings>() ? GetApplicationSettings().Quotes_Valid_For : 0;
}

} // namespace

TQuoteEntryForm::TQuoteEntryForm(QWidget* parent) : TNumberedEntryForm(QuoteKind, parent)
{
    setObjectName(QStringLiteral("QuoteEntryForm"));
    QWidget* header = HeaderLayout()->parentWidget();
    seValidFor_ = new QSpinBox(header);
    seValidFor_->setObjectName(QStringLiteral("seValidFor"));
    // Any number may be typed; the hint and the check before a save keep
    // the quote to 1 to 366 days.
    seValidFor_->setRange(0, 9999);
    seValidFor_->setMaximumWidth(80);
    // The hint waits until the form is visible, so values set while it is being built raise none.
    connect(seValidFor_, &QSpinBox::valueChanged, this, [this](int days) {
        if (isVisible() && (days < MinQuoteDays || days > MaxQuoteDays))
            FAlert()->ShowMsg(seValidFor_, ValidForRangeMessage());
    });
    HeaderLayout()->addWidget(MakeCaption(QStringLiteral("Valid For (days):"), seValidFor_), 2, 5,
                              Qt::AlignRight);
    HeaderLayout()->addWidget(seValidFor_, 2, 6);

    // seValidFor_ must exist by now, because ClearEntry writes to it. Inside the constructor the
    // call runs this class's own ClearEntry.
    SetUpData();
    if (hasService<TApplicationSettings>())
        cbPrint()->setChecked(GetApplicationSettings().Immediate_Quote_Printing);
    ClearEntry();
    UpdateTitle();
    ApplyCompanyLayout();
}

TQuoteEntryForm::~TQuoteEntryForm() = default;

qint32 TQuoteEntryForm::NextNumber() const
{
    return NextQuoteNumber(System().Company(), System().Quotes());
}

void TQuoteEntryForm::ClearEntry()
{
    TNumberedEntryForm::ClearEntry();
    // Blocks valueChanged while the default is written, so a kept setting outside 1 to 366 brings
    // up no hint on a freshly cleared screen.
    QSignalBlocker quiet(seValidFor_);
    seValidFor_->setValue(DefaultQuoteDays(keptQuoteDays()));
}

void TQuoteEntryForm::CustomerChanged()
{
    // Choosing a customer replaces the terms on screen with the customer's own; with no customer
    // they go to 0, which CheckQuote refuses.
    if (const TCustomer* customer = CurrentCustomer()) {
        liName()->setText(customer->Rec.Name.text());
        SetTerms(customer->Rec.Payment_Terms);
    } else {
        liName()->setText(QStringLiteral(" "));
        SetTerms(0);
    }
}

NumberedEntry TQuoteEntryForm::Entry() const
{
    NumberedEntry entry = TNumberedEntryForm::Entry();
    entry.validFor = seValidFor_->value();
    return entry;
}

void TQuoteEntryForm::FillHeader(Quote_Header_Rec& header) const
{
    FillQuoteHeader(System(), Entry(), header);
}

EntryCheck TQuoteEntryForm::CheckEntry(const NumberedEntry& entry) const
{
    EntryCheck check;
    // The total is passed beside the entry because CheckQuote does not add up the lines itself.
    check.problem = CheckQuote(System().Company(), System().Customers(), System().TaxCategories(), entry,
                               DocumentTotal());
    return check;
}

bool TQuoteEntryForm::NumberTaken(qint32 number) const
{
    return System().Quotes().FindByReference(number) != nullptr;
}

QWidget* TQuoteEntryForm::ProblemTarget(EntryField field) const
{
    if (field == EntryField::ValidFor) return seValidFor_;
    // The quote's total is the last of the totals shown.
    if (field == EntryField::Total) return eTotalAmount()->isVisible() ? eTotalAmount() : eTotalsales();
    return TNumberedEntryForm::ProblemTarget(field);
}

qint32 TQuoteEntryForm::PostQuote()
{
    // Clears the status at the end of the scope, also when an exception leaves PostQuote early.
    // The flag makes a second end() do nothing, so the explicit call below and the destructor do
    // not clear it twice.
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
    System().ShowStatus(QStringLiteral("Saving Quote"));

    const NumberedEntry entry = Entry();
    const SavedQuote saved = SaveQuoteRecords(System(), entry);
    // The number saved can differ from the one shown when another quote took that number first, so
    // the field is written from the record.
    eRefce()->setText(QString::number(saved.header->Reference_No));
    // The next new quote starts with the days of this one.
    if (hasService<TApplicationSettings>()) GetApplicationSettings().Quotes_Valid_For = entry.validFor;
    // On disk before the viewer can print its number; a save waits for the
    // operation in progress, so the status ends first.
    status.end();
    AfterSave();
    if (cbPrint()->isChecked()) ShowDocumentOrTell(this, saved.header, QStringLiteral("quote"), true);
    System().BroadcastMessage(WM_QUOTES_CHANGED, ckAdded, saved.header);
    return saved.header->LRN;
}

std::shared_ptr<void> TQuoteEntryForm::MakePreview(OutputRecord& record) const
{
    // The quote is built apart from the system's list and numbered 0, so a preview uses up no
    // number. The record receives just the bare pointer; the caller must hold the returned owner
    // for as long as it uses the record. Though typed void, that owner still destroys a
    // Quote_Header_Rec.
    std::shared_ptr<Quote_Header_Rec> preview(New_Quote_Header_Rec().release());
    preview->Reference_No = 0;
    FillHeader(*preview);
    record = preview.get();
    return preview;
}

bool TQuoteEntryForm::HasEntryData() const
{
    return !CustomerCodeText().isEmpty() && DocumentTotal() != 0;
}

int TQuoteEntryForm::ReturnMessage() const
{
    return Origin() == 1 ? int(WM_SHOW_CUSTOMERS) : int(WM_LIST_QUOTES);
}

int TQuoteEntryForm::EnterMessage() const
{
    return WM_ENTER_QUOTE;
}

int TQuoteEntryForm::ChangesMessage() const
{
    return WM_QUOTES_CHANGED;
}

QWidget* TQuoteEntryForm::CustomerFirstControl() const
{
    return eDate();
}

void TQuoteEntryForm::KeepPrintSetting(bool print) const
{
    if (hasService<TApplicationSettings>()) GetApplicationSettings().Immediate_Quote_Printing = print;
}

void TQuoteEntryForm::EnterFrom(ProgramMessage& message)
{
    // 4 is the value CopyQuoteExecute in the quote list posts with the quote to copy. Other
    // origins leave the cleared entry as it is.
    if (Origin() != 4) return;
    const auto* copy = message.dataAs<Quote_Header_Rec>();
    if (!copy) return;
    // A copy is a new quote: its own number, today's date and the usual days.
    SetInclusive(copy->GST_Inclusive);
    if (const TCustomer* c = System().Customers().FindByLRN(copy->Customer)) SetCustomerCode(c->Rec.Code.text());
    // Set after the customer, since CustomerChanged writes the customer's usual terms and the copy
    // is to carry those of the quote.
    SetTerms(copy->Payment_Terms);
    SetDocumentDate(System().Company().Current_Processing_Date);
    meNotes()->setPlainText(FromWin1252(copy->Notes));
    gdDetails()->SetLines(DocumentIntoLines(System(), copy->First_Line.get()));
}

} // namespace qm
