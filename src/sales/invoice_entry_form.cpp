#include "sales/invoice_entry_form.h"

#include "frame/document_output.h"
#include "frame/help.h"
#include "frame/master_data_entry.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "platform/service.h"
#include "sales/cash_sales_customer_form.h"
#include "sales/customer_pick_model.h"
#include "sales/payment_details_form.h"
#include "settings/app_settings.h"
#include "settings/company_ini_values.h"
#include "store/document_archive.h"
#include "store/document_entry_lines.h"
#include "store/document_rules.h"
#include "store/numbering.h"
#include "store/tollis_system.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr int kHelpContext = 6;
constexpr int kBusyQuestionImage = 10;
constexpr int kLegalDetailsImage = 15;
constexpr int kNotesLimit = 1024;

const QString& datePicture()
{
    static const QString picture = QStringLiteral("dd/mm/yyyy");
    return picture;
}

QString finalizeKey()
{
    return QStringLiteral("Immediate_Invoice_Finalize");
}

QString printKey()
{
    return QStringLiteral("Immediate_Invoice_Printing");
}

MasterDataEntry* masterDataEntry()
{
    return hasService<MasterDataEntry>() ? &GetMasterDataEntry() : nullptr;
}

// Restores the hourglass and clears the status text on every way out.
class StatusScope
{
  public:
    StatusScope(TTollisSystem& system, const QString& text) : system_(system) { system_.ShowStatus(text); }
    ~StatusScope() { system_.ClearStatus(); }

  private:
    TTollisSystem& system_;
};

} // namespace

TInvoiceEntryForm::TInvoiceEntryForm(QWidget* parent)
    : TDocumentEntryForm(InvoiceKind, parent), buyer_(New_Invoice_Header_Rec())
{
    setObjectName(QStringLiteral("InvoiceEntryForm"));
    SetHelpContext(this, kHelpContext);
    buildHeader();
    buildNotesAndTotals();
    buildButtons();

    reloadCustomerTable();
    SetUpData();
    ClearEntry();
    updateTitle();
    lblTimeOfSupply_->setVisible(System().Country() == 2);
    eTimeOfSupply_->setVisible(System().Country() == 2);
    ApplyCompanyLayout();
    SetFirstControl(cbCustomers_);
}

TInvoiceEntryForm::~TInvoiceEntryForm() = default;

// ---------------------------------------------------------------------------
// Building the screen

void TInvoiceEntryForm::buildHeader()
{
    QWidget* panel = HeaderPanel();
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    auto label = [panel](const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption, panel);
        l->setBuddy(buddy);
        return l;
    };

    cbCustomers_ = new QComboBox(panel);
    cbCustomers_->setObjectName(QStringLiteral("cbCustomers"));
    cbCustomers_->setEditable(true);
    cbCustomers_->setInsertPolicy(QComboBox::NoInsert);
    cbCustomers_->setMinimumWidth(140);
    customers_ = new CustomerPickModel(this);
    cbCustomers_->setModel(customers_);
    auto* view = new QTableView(cbCustomers_);
    view->verticalHeader()->hide();
    view->horizontalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setMinimumWidth(360);
    cbCustomers_->setView(view);
    cbCustomers_->setModelColumn(0);
    cbCustomers_->setCurrentIndex(-1);
    cbCustomers_->completer()->setCompletionMode(QCompleter::InlineCompletion);
    cbCustomers_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    cbCustomers_->installEventFilter(this);
    cbCustomers_->lineEdit()->installEventFilter(this);
    connect(cbCustomers_, &QComboBox::editTextChanged, this,
            [this] { Guarded([this] { CustomerChanged(); }); });

    liName_ = new QLabel(QStringLiteral(" "), panel);
    liName_->setObjectName(QStringLiteral("liName"));
    QFont bold = liName_->font();
    bold.setBold(true);
    liName_->setFont(bold);

    eCustRef_ = new QLineEdit(panel);
    eCustRef_->setObjectName(QStringLiteral("ECustRef"));
    eCustRef_->setMaxLength(12);
    eCustRef_->setMaximumWidth(160);

    btnBuyer_ = new QPushButton(QStringLiteral("Enter Customer Details"), panel);
    btnBuyer_->setObjectName(QStringLiteral("btnBuyer"));
    connect(btnBuyer_, &QPushButton::clicked, this, [this] { Guarded([this] { btnBuyerClick(); }); });

    lblTerms_ = new QLabel(QStringLiteral("Payment Terms:"), panel);
    eTerms_ = new QComboBox(panel);
    eTerms_->setObjectName(QStringLiteral("eTerms"));
    eTerms_->setMinimumWidth(260);
    eTerms_->installEventFilter(this);
    lblTerms_->setBuddy(eTerms_);

    eRefce_ = new QLineEdit(panel);
    eRefce_->setObjectName(QStringLiteral("eRefce"));
    eRefce_->setReadOnly(true);
    eRefce_->setFrame(false);
    eRefce_->setMaxLength(9);
    eRefce_->setFocusPolicy(Qt::NoFocus);
    eRefce_->setMaximumWidth(120);
    eRefce_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-weight: bold; }"));

    eDate_ = new QLineEdit(panel);
    eDate_->setObjectName(QStringLiteral("eDate"));
    eDate_->setMaximumWidth(120);
    eTimeOfSupply_ = new QLineEdit(panel);
    eTimeOfSupply_->setObjectName(QStringLiteral("eTimeOfSupplyDate"));
    eTimeOfSupply_->setMaximumWidth(120);
    for (QLineEdit* date : {eDate_, eTimeOfSupply_})
        connect(date, &QLineEdit::editingFinished, this, [this, date] {
            Guarded([this, date] {
                if (date->isModified()) DateEditValidate(date);
                date->setModified(false);
            });
        });
    lblTimeOfSupply_ = label(QStringLiteral("Time of Supply:"), eTimeOfSupply_);

    grid->addWidget(label(QStringLiteral("Customer:"), cbCustomers_), 0, 0);
    grid->addWidget(cbCustomers_, 0, 1);
    grid->addWidget(liName_, 0, 2, 1, 2);
    grid->addWidget(label(QStringLiteral("Invoice No:"), eRefce_), 0, 5, Qt::AlignRight);
    grid->addWidget(eRefce_, 0, 6);
    grid->addWidget(label(QStringLiteral("Customer Ref:"), eCustRef_), 1, 0);
    grid->addWidget(eCustRef_, 1, 1);
    grid->addWidget(btnBuyer_, 1, 2);
    grid->addWidget(label(QStringLiteral("Date:"), eDate_), 1, 5, Qt::AlignRight);
    grid->addWidget(eDate_, 1, 6);
    grid->addWidget(lblTerms_, 2, 0);
    grid->addWidget(eTerms_, 2, 1, 1, 2);
    grid->addWidget(lblTimeOfSupply_, 2, 5, Qt::AlignRight);
    grid->addWidget(eTimeOfSupply_, 2, 6);
    grid->setColumnStretch(4, 1);
    // The terms row keeps its height while a cash sale hides it.
    grid->setRowMinimumHeight(2, eTerms_->sizeHint().height());
}

void TInvoiceEntryForm::buildNotesAndTotals()
{
    QWidget* panel = NotesPanel();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    meNotes_ = new QPlainTextEdit(panel);
    meNotes_->setObjectName(QStringLiteral("meNotes"));
    meNotes_->setMaximumHeight(80);
    connect(meNotes_, &QPlainTextEdit::textChanged, this, [this] {
        // The notes hold at most 1024 characters.
        const QString text = meNotes_->toPlainText();
        if (text.size() > kNotesLimit) {
            QSignalBlocker block(meNotes_);
            meNotes_->setPlainText(text.left(kNotesLimit));
            meNotes_->moveCursor(QTextCursor::End);
        }
    });
    auto* caption = new QLabel(QStringLiteral("Further Information:"), panel);
    caption->setBuddy(meNotes_);
    layout->addWidget(caption);
    layout->addWidget(meNotes_);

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
}

void TInvoiceEntryForm::buildButtons()
{
    QHBoxLayout* row = ButtonsLayout();
    btnView_ = new QPushButton(QStringLiteral("&View"), this);
    btnView_->setObjectName(QStringLiteral("BtnView"));
    cbFinalise_ = new QCheckBox(QStringLiteral("Finalize "), this);
    cbFinalise_->setObjectName(QStringLiteral("cbFinalise"));
    cbPrint_ = new QCheckBox(QStringLiteral("Print"), this);
    cbPrint_->setObjectName(QStringLiteral("cbPrint"));
    cxReceiptNow_ = new QCheckBox(QStringLiteral("Receipt"), this);
    cxReceiptNow_->setObjectName(QStringLiteral("cxReceiptNow"));
    btnSaveExit_ = new QPushButton(QStringLiteral("&Save"), this);
    btnSaveExit_->setObjectName(QStringLiteral("btnSaveExit"));
    btnSave_ = new QPushButton(QStringLiteral("Save && Add &New"), this);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnFinished_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnFinished_->setObjectName(QStringLiteral("btnFinished"));
    row->addWidget(btnView_);
    row->addSpacing(16);
    row->addWidget(cbFinalise_);
    row->addWidget(cbPrint_);
    row->addWidget(cxReceiptNow_);
    row->addStretch(1);
    row->addWidget(btnSaveExit_);
    row->addWidget(btnSave_);
    row->addWidget(btnFinished_);

    connect(btnView_, &QPushButton::clicked, this, [this] { Guarded([this] { BtnViewClick(); }); });
    connect(btnSaveExit_, &QPushButton::clicked, this, [this] { Guarded([this] { btnSaveExitClick(); }); });
    connect(btnSave_, &QPushButton::clicked, this, [this] { Guarded([this] { btnSaveClick(); }); });
    connect(btnFinished_, &QPushButton::clicked, this, [this] { Guarded([this] { btnFinishedClick(); }); });
    connect(cxReceiptNow_, &QCheckBox::toggled, this, [this](bool on) {
        if (loadingTicks_) return;
        if (on) {
            cbPrint_->setChecked(true);
            cbFinalise_->setChecked(true);
        }
        Guarded([this] { ShowNextNumber(); });
    });
    connect(cbFinalise_, &QCheckBox::toggled, this, [this](bool on) {
        if (loadingTicks_) return;
        if (!on) cxReceiptNow_->setChecked(false);
        Guarded([this] { ShowNextNumber(); });
    });
}

void TInvoiceEntryForm::updateTitle()
{
    // A label shows "&" as it stands, so the name needs no doubling here.
    SetTitle(System().Company().Company_Name.text() + QStringLiteral(" - Invoice"));
}

// ---------------------------------------------------------------------------
// The entry

void TInvoiceEntryForm::rebuildTermsList(bool byDescription)
{
    QList<const Payment_Terms_Rec*> terms;
    for (const Payment_Terms_Rec* t : System().PaymentTerms())
        terms.append(t);
    if (byDescription)
        std::stable_sort(
            terms.begin(), terms.end(), [](const Payment_Terms_Rec* a, const Payment_Terms_Rec* b) {
                return a->Description.text().compare(b->Description.text(), Qt::CaseInsensitive) < 0;
            });
    QSignalBlocker block(eTerms_);
    eTerms_->clear();
    eTerms_->addItem(QString(), 0);
    for (const Payment_Terms_Rec* t : terms)
        eTerms_->addItem(t->Description.text(), t->LRN);
    eTerms_->setCurrentIndex(0);
}

void TInvoiceEntryForm::setTerms(qint32 lrn)
{
    const int index = eTerms_->findData(lrn);
    eTerms_->setCurrentIndex(index < 0 ? 0 : index);
}

qint32 TInvoiceEntryForm::selectedTerms() const
{
    return eTerms_->currentIndex() < 0 ? 0 : eTerms_->currentData().toInt();
}

void TInvoiceEntryForm::setDates(Date date)
{
    eDate_->setText(FormatJulDate(date, datePicture()));
    eTimeOfSupply_->setText(FormatJulDate(date, datePicture()));
}

Date TInvoiceEntryForm::dateOf(const QLineEdit* edit) const
{
    return StrToJulDate(edit->text().trimmed(), datePicture());
}

void TInvoiceEntryForm::SetUpData()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    rebuildTermsList(true);
    setDates(System().Company().Current_Processing_Date);
    gdDetails()->RebuildItemList();
    gdDetails()->RebuildTaxList();
    gdDetails()->RecolourAccounts();
    gdDetails()->ApplyCompanyLayout();
    QGuiApplication::restoreOverrideCursor();
}

void TInvoiceEntryForm::ClearEntry()
{
    ClearLines();
    received_ = 0;
    eTotalsales()->setText(MoneyText(0));
    eTax()->setText(MoneyText(0));
    eTotalAmount()->setText(MoneyText(0));
    eReceived_->setText(MoneyText(0));
    eRefce_->setText(RefNoText(0));
    editingLRN_ = 0;
    meNotes_->clear();
    eCustRef_->clear();
    setTerms(0);
    liName_->setText(QStringLiteral(" "));
    payment_ = CashSalePayment{};
    buyer_ = New_Invoice_Header_Rec();
    setDates(System().Company().Current_Processing_Date);
    cxReceiptNow_->setChecked(false);
}

TCustomer* TInvoiceEntryForm::currentCustomer() const
{
    const QString code = cbCustomers_->currentText().trimmed();
    if (code.isEmpty()) return nullptr;
    if (TCustomer* c = System().Customers().FindByCode(code); c && c->Rec.Code.text() == code) return c;
    TCustomer* c = System().Customers().FindByCode(code.toUpper());
    return c && c->Rec.Code.text() == code.toUpper() ? c : nullptr;
}

bool TInvoiceEntryForm::IsCashSale() const
{
    return IsCashSaleCustomer(System(), currentCustomer());
}

void TInvoiceEntryForm::setCustomerCode(const QString& code)
{
    cbCustomers_->setEditText(code);
}

void TInvoiceEntryForm::CustomerChanged()
{
    if (const TCustomer* customer = currentCustomer()) {
        cashSaleLayout(IsCashSaleCustomer(System(), customer));
        setTerms(customer->Rec.Payment_Terms);
        liName_->setText(customer->Rec.Name.text());
    } else {
        liName_->setText(QStringLiteral(" "));
        setTerms(0);
        cashSaleLayout(false);
        eReceived_->setText(MoneyText(0));
        received_ = 0;
    }
    CalcTotals();
}

void TInvoiceEntryForm::cashSaleLayout(bool cashSale)
{
    lblReceived_->setVisible(cashSale);
    eReceived_->setVisible(cashSale);
    btnCheque_->setVisible(cashSale);
    btnBuyer_->setVisible(cashSale);
    lblTerms_->setVisible(!cashSale);
    eTerms_->setVisible(!cashSale);
    cxReceiptNow_->setVisible(!cashSale);
    cbFinalise_->setVisible(!cashSale);
    if (cashSale) cxReceiptNow_->setChecked(false);
    ShowNextNumber();
}

void TInvoiceEntryForm::ShowNextNumber()
{
    const bool numbered = IsCashSale() || cxReceiptNow_->isChecked() || cbFinalise_->isChecked();
    eRefce_->setText(numbered ? QString::number(NextInvoiceNumber(System())) : RefNoText(0));
}

void TInvoiceEntryForm::TotalsShown()
{
    received_ = IsCashSale() ? DocumentTotal() : 0;
    eReceived_->setText(MoneyText(received_));
}

InvoiceEntry TInvoiceEntryForm::Entry() const
{
    InvoiceEntry entry;
    const TCustomer* customer = currentCustomer();
    entry.customerCode = customer ? customer->Rec.Code.text() : cbCustomers_->currentText().trimmed();
    entry.customerRef = eCustRef_->text();
    entry.date = dateOf(eDate_);
    entry.timeOfSupply = dateOf(eTimeOfSupply_);
    entry.terms = selectedTerms();
    entry.notes = meNotes_->toPlainText();
    entry.inclusive = Inclusive();
    entry.rows = gdDetails()->Lines();
    for (DocumentEntryLine& row : entry.rows)
        row.accountCode = StripTags(row.accountCode);
    entry.received = received_;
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
        target = cbCustomers_;
        break;
    case InvoiceField::Date:
        target = eDate_;
        break;
    case InvoiceField::Terms:
        target = eTerms_;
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
        ShowGridProblem(GridCellProblem{problem.row, problem.column, problem.message});
        return;
    }
    FAlert()->ShowMsg(target, problem.message);
}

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

qint32 TInvoiceEntryForm::SaveInvoice()
{
    StatusScope status(System(), QStringLiteral("Saving Invoice"));
    TCustomer* customer = currentCustomer();
    if (!customer) return -1;
    const bool cashSale = IsCashSaleCustomer(System(), customer);
    const Money total = DocumentTotal();
    while (cashSale ? !BuyerDetailsOK(System(), *buyer_, total)
                    : !CustomerDetailsOK(System(), customer->Rec, total)) {
        if (!AskWithImage(LegalDetailsCaption(), kLegalDetailsImage, LegalDetailsText(System()),
                          QStringLiteral("Enter Details"), QStringLiteral("Cancel"), mrYes))
            return -1;
        if (cashSale) {
            if (!EditCashSalesCustomer(this, System(), *buyer_)) return -1;
        } else {
            MasterDataEntry* entry = masterDataEntry();
            if (!entry || !entry->EditCustomer(this, *customer)) return -1;
        }
    }

    const SavedInvoice saved = SaveInvoiceRecords(System(), Entry());
    if (saved.number != 0) eRefce_->setText(RefNoText(saved.number));
    bool announced = false;
    if (cbPrint_->isChecked())
        // The viewer announces the invoice when it marks it printed.
        announced = ShowDocumentOrTell(this, saved.header, QStringLiteral("invoice"), true);
    if (!announced) System().BroadcastMessage(WM_INVOICES_CHANGED, saved.change, saved.header);
    postToMainWindow(WM_SAVE_DATA);
    return saved.header->LRN;
}

void TInvoiceEntryForm::storeTicks()
{
    const bool finalize = cbFinalise_->isChecked();
    const bool print = cbPrint_->isChecked();
    if (hasService<TApplicationSettings>()) {
        GetApplicationSettings().Immediate_Invoice_Finalize = finalize;
        GetApplicationSettings().Immediate_Invoice_Printing = print;
    }
    WriteCompanyFlag(printKey(), print);
    WriteCompanyFlag(finalizeKey(), finalize);
}

void TInvoiceEntryForm::loadTicks()
{
    loadingTicks_ = true;
    const bool finalize = ReadCompanyFlag(finalizeKey(), true);
    const bool print = ReadCompanyFlag(printKey(), true);
    cbFinalise_->setChecked(finalize);
    cbPrint_->setChecked(print);
    if (hasService<TApplicationSettings>()) {
        GetApplicationSettings().Immediate_Invoice_Finalize = finalize;
        GetApplicationSettings().Immediate_Invoice_Printing = print;
    }
    loadingTicks_ = false;
    ShowNextNumber();
}

void TInvoiceEntryForm::setButtonsEnabled(bool enabled)
{
    btnSave_->setEnabled(enabled);
    btnSaveExit_->setEnabled(enabled);
}

bool TInvoiceEntryForm::DoSave(bool exit)
{
    storeTicks();
    if (!CalcTotals()) return false;
    const bool checkDates = cbFinalise_->isChecked() || IsCashSale() || cxReceiptNow_->isChecked();
    if (!currentCustomer() && !cbCustomers_->currentText().trimmed().isEmpty()) {
        ValidateInvoice(false);
        return false;
    }
    if (!ValidateInvoice(checkDates)) return false;

    setButtonsEnabled(false);
    const qint32 lrn = SaveInvoice();
    if (lrn == -1) {
        setButtonsEnabled(true);
        return false;
    }
    // Statements from the invoice date on were invalidated when the invoice
    // was numbered and posted; a draft changes no statement.
    const bool receiptNow = cxReceiptNow_->isChecked();
    TCustomer* customer = currentCustomer();
    const qint32 number = eRefce_->text().toInt();

    ClearEntry();
    cbCustomers_->setEditText(QString());
    if (!exit) {
        gdDetails()->FitRowHeights();
        cbCustomers_->setFocus(Qt::OtherFocusReason);
    }
    setButtonsEnabled(true);

    if (receiptNow && customer) {
        const quint16 origin = !exit ? 2 : ReturnMessage() == int(WM_SHOW_CUSTOMERS) ? 1 : 3;
        postToMainWindow(WM_ENTER_RECEIPT, MakeEnterParam(eaNew, origin),
                         MakeRecordRef(Customer_Rec::BeginToken, customer->Rec.LRN));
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
    if (!eCustRef_->text().isEmpty()) return true;
    if (!cbCustomers_->currentText().trimmed().isEmpty() && DocumentTotal() != 0) return true;
    if (!meNotes_->toPlainText().isEmpty()) return true;
    for (const DocumentEntryLine& line : gdDetails()->Lines())
        if (line.HasItemOrDescription()) return true;
    return false;
}

bool TInvoiceEntryForm::HasEntryData() const
{
    if (!cbCustomers_->currentText().trimmed().isEmpty() && DocumentTotal() != 0) return true;
    for (const DocumentEntryLine& line : gdDetails()->Lines())
        if (line.HasItemOrDescription()) return true;
    return false;
}

int TInvoiceEntryForm::ReturnMessage() const
{
    switch (origin_) {
    case 1:
        return WM_SHOW_CUSTOMERS;
    case 4:
        return WM_LIST_QUOTES;
    default:
        return WM_LIST_INVOICES;
    }
}

void TInvoiceEntryForm::postToMainWindow(int number, quint32 wParam, RecordRef record)
{
    // The screen lives on a page of the main window; its top-level widget is
    // the window that routes the program's messages.
    PostProgramMessage(window(), number, wParam, record);
}

void TInvoiceEntryForm::FormShow()
{
    loadTicks();
    TDocumentEntryForm::FormShow();
    if (!HasEntryData()) {
        reloadCustomerTable();
        cbCustomers_->setEditText(QString());
        setTerms(0);
    }
    if (firstShow_) {
        firstShow_ = false;
        cbCustomers_->setFocus(Qt::OtherFocusReason);
    }
    gdDetails()->FitRowHeights();
    ApplyCompanyLayout();
}

void TInvoiceEntryForm::reloadCustomerTable()
{
    // Refilling the list must not lose the code typed here.
    const QString code = cbCustomers_->currentText();
    QSignalBlocker block(cbCustomers_);
    customers_->Load(System(), true);
    cbCustomers_->setCurrentIndex(-1);
    cbCustomers_->setEditText(code);
}

// ---------------------------------------------------------------------------
// Buttons

void TInvoiceEntryForm::btnSaveClick()
{
    DoSave(false);
}

void TInvoiceEntryForm::btnSaveExitClick()
{
    if (System().Company().Use_Chart_of_Accounts && !gdDetails()->AllAccountCodesValid()) {
        ShowMessageText(QStringLiteral(
            "Cannot save invoice, there are one or more line items that have been invalidly coded"));
        return;
    }
    if (DoSave(true)) btnFinishedClick();
}

void TInvoiceEntryForm::btnFinishedClick()
{
    ClearEntry();
    postToMainWindow(ReturnMessage());
    System().BroadcastMessage(WM_INVOICES_CHANGED, ckRefresh, nullptr);
}

void TInvoiceEntryForm::BtnViewClick()
{
    if (!CalcTotals() || !ValidateInvoice(false)) return;
    // A preview header is in no list and changes nothing: no number, no
    // ledger entry, no statement touched.
    auto preview = New_Invoice_Header_Rec();
    preview->Reference_No = 0;
    FillHeader(*preview);
    DeleteArchivedPDFs(System(), preview.get());
    ShowDocumentOrTell(this, preview.get(), QStringLiteral("invoice"), false);
}

void TInvoiceEntryForm::btnBuyerClick()
{
    EditCashSalesCustomer(this, System(), *buyer_);
}

void TInvoiceEntryForm::btnChequeClick()
{
    if (!currentCustomer()) {
        FAlert()->ShowMsg(cbCustomers_, QStringLiteral("First select a customer"));
        return;
    }
    TPaymentDetailsForm dialog(System().Receipts(), this);
    dialog.SetPaymentMethod(payment_.method);
    dialog.SetReceiptNumber(OfferedReceiptNumber(System(), payment_.receiptNumber));
    dialog.SetBank(payment_.bank);
    dialog.SetBranch(payment_.branch);
    dialog.SetAccountNumber(payment_.accountNumber);
    dialog.SetChequeNumber(payment_.chequeNumber);
    dialog.SetNotes(payment_.notes);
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
// Messages and keys

void TInvoiceEntryForm::enterInvoice(ProgramMessage& message)
{
    origin_ = message.origin();
    const quint16 action = message.action();
    if (HasUnsavedData() && action != eaEdit) {
        MessageRequest question;
        question.caption = QStringLiteral("Add Invoice");
        question.text = QStringLiteral("You are already entering an invoice. What do you want to do with the "
                                       "invoice you are currently entering?");
        question.icon = DialogIcon::Image;
        question.imageIndex = kBusyQuestionImage;
        question.buttons = {{QStringLiteral("Continue"), mrYes},
                            {QStringLiteral("Delete it and add a new invoice"), mrNo},
                            {QStringLiteral("Cancel"), mrCancel}};
        question.defaultResult = mrYes;
        question.escapeResult = mrCancel;
        const int answer = RunMessageDialog(question);
        if (answer == mrCancel) {
            postToMainWindow(ReturnMessage());
            return;
        }
        if (answer != mrNo) return;
    }

    const Date processing = System().Company().Current_Processing_Date;
    if (action == eaNew) {
        ClearEntry();
        SetInclusive(System().Company().GST_Inclusive);
        switch (origin_) {
        case 1:
            if (const auto* customer = message.dataAs<TCustomer>()) {
                setCustomerCode(customer->Rec.Code.text());
                SetFirstControl(eCustRef_);
                if (eCustRef_->isVisible() && eCustRef_->isEnabled())
                    eCustRef_->setFocus(Qt::OtherFocusReason);
            }
            break;
        case 3:
            if (const auto* copy = message.dataAs<Invoice_Header_Rec>()) {
                ClearEntry();
                SetInclusive(copy->GST_Inclusive);
                if (const TCustomer* c = System().Customers().FindByLRN(copy->Customer))
                    setCustomerCode(c->Rec.Code.text());
                setTerms(copy->Payment_Terms);
                setDates(std::max(copy->Date, processing));
                meNotes_->setPlainText(FromWin1252(copy->Notes));
                eCustRef_->setText(copy->CustRef.text());
                gdDetails()->SetLines(DocumentIntoLines(System(), copy->First_Line.get()));
            }
            break;
        case 4:
            if (const auto* quote = message.dataAs<Quote_Header_Rec>()) {
                SetInclusive(quote->GST_Inclusive);
                if (const TCustomer* c = System().Customers().FindByLRN(quote->Customer))
                    setCustomerCode(c->Rec.Code.text());
                setTerms(quote->Payment_Terms);
                eDate_->setText(FormatJulDate(processing, datePicture()));
                eRefce_->setText(RefNoText(0));
                const QString generated = QStringLiteral("Generated from quote %1").arg(quote->Reference_No);
                const QString notes = FromWin1252(quote->Notes);
                meNotes_->setPlainText(notes.isEmpty() ? generated : notes + QLatin1Char(' ') + generated);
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
                setCustomerCode(c->Rec.Code.text());
            SetInclusive(draft->GST_Inclusive);
            setTerms(draft->Payment_Terms);
            setDates(std::max(draft->Date, processing));
            eRefce_->setText(RefNoText(draft->Reference_No));
            editingLRN_ = draft->LRN;
            meNotes_->setPlainText(FromWin1252(draft->Notes));
            eCustRef_->setText(draft->CustRef.text());
            gdDetails()->SetLines(DocumentIntoLines(System(), draft->First_Line.get()));
            gdDetails()->RecolourAccounts();
        }
    }
    CalcTotals();
}

bool TInvoiceEntryForm::HandleMessage(ProgramMessage& message)
{
    switch (message.number()) {
    case WM_ENTER_INVOICE:
        enterInvoice(message);
        return true;
    case WM_COMPANY_CHANGED:
        reloadCustomerTable();
        SetUpData();
        ClearEntry();
        cbCustomers_->setEditText(QString());
        setTerms(0);
        lblTimeOfSupply_->setVisible(System().Country() == 2);
        eTimeOfSupply_->setVisible(System().Country() == 2);
        updateTitle();
        loadTicks();
        ApplyCompanyLayout();
        return true;
    case WM_CUSTOMERS_CHANGED:
        reloadCustomerTable();
        SetUpData();
        CustomerChanged();
        return true;
    case WM_TERMS_CHANGED:
        rebuildTermsList(false);
        return true;
    case WM_PROCESSING_DATE_CHANGED:
        setDates(System().Company().Current_Processing_Date);
        return true;
    default:
        return TDocumentEntryForm::HandleMessage(message);
    }
}

bool TInvoiceEntryForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            MasterDataEntry* entry = masterDataEntry();
            if (watched == cbCustomers_ || watched == cbCustomers_->lineEdit()) {
                Guarded([&] {
                    if (!entry) return;
                    const qint32 lrn = entry->AddCustomer(this);
                    if (lrn < 0) return;
                    if (const TCustomer* c = System().Customers().FindByLRN(lrn))
                        setCustomerCode(c->Rec.Code.text());
                });
                return true;
            }
            if (watched == eTerms_) {
                Guarded([&] {
                    if (!entry) return;
                    const qint32 lrn = entry->AddPaymentTerms(this);
                    if (lrn != -1) setTerms(lrn);
                });
                return true;
            }
        }
    }
    return TDocumentEntryForm::eventFilter(watched, e);
}

} // namespace qm
