/*
 * Builds the frame that document entry screens share, with a DocumentKind supplying captions,
 * setting keys and the choice of fields. A change in the grid raises totalsNeeded, and CalcTotals
 * then prices the lines, keeps the sums in members and shows them. The customer box has a model of
 * its own that is brought up to date at once while the screen is visible and marked stale while it
 * is hidden. Clicks and edits run inside Guarded, and requests to the rest of the program are
 * posted to the main window.
 */
#include "sales/document_entry_form.h"

#include "frame/help.h"
#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"
#include "platform/service.h"
#include "sales/customer_pick_model.h"
#include "sales/master_data_access.h"
#include "settings/company_ini_values.h"
#include "store/db_system.h"
#include "store/document_rules.h"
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
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr int kBusyQuestionImage = 10;
constexpr int kNotesLimit = 1024;

// One picture for reading and writing, so a date that SetDocumentDate shows can be read back by
// DocumentDate.
const QString& datePicture()
{
    static const QString picture = QStringLiteral("dd/mm/yyyy");
    return picture;
}

} // namespace

TDocumentEntryForm::TDocumentEntryForm(const DocumentKind& kind, QWidget* parent)
    : TRzChildForm(parent), kind_(kind), system_(TollisSystem())
{
    SetHelpContext(this, kind.helpContext);
    MarkStoredText(this);
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* header = new QWidget(clientArea());
    header->setObjectName(QStringLiteral("pnlHeader"));
    headerLayout_ = new QGridLayout(header);
    layout->addWidget(header);

    // The grid joins the layout between the header panel and what buildBottom appends, so this
    // order is also the order on the screen. Its stretch of 1 gives it the spare height.
    grid_ = new TDocumentGrid(kind, system_, clientArea());
    layout->addWidget(grid_, 1);
    buildHeader();
    buildBottom();

    connect(grid_, &TDocumentGrid::totalsNeeded, this, [this] { Guarded([this] { CalcTotals(); }); });
    // Rows are counted from 1 in the grid's message and from 0 in ShowCellError, so row 3 is
    // passed on as 2.
    connect(grid_, &TDocumentGrid::cellMessage, this, [this](int row, int column, const QString& text) {
        ShowCellError(grid_, column, row - 1, text, true);
    });

    // The lists are filled last because they need the boxes and the model that buildHeader
    // creates.
    grid_->RebuildItemList();
    grid_->RebuildTaxList();
    RebuildTermsList(true);
    ReloadCustomerTable();
    SetFirstControl(cbCustomers_);
}

TDocumentEntryForm::~TDocumentEntryForm() = default;

QLabel* TDocumentEntryForm::MakeCaption(const QString& caption, QWidget* buddy)
{
    // The caption goes into the panel of the field it belongs to, or onto the form when it has no
    // field.
    auto* label = new QLabel(caption, buddy ? buddy->parentWidget() : this);
    label->setBuddy(buddy);
    return label;
}

void TDocumentEntryForm::buildHeader()
{
    QWidget* panel = headerLayout_->parentWidget();
    headerLayout_->setContentsMargins(0, 0, 0, 0);
    headerLayout_->setHorizontalSpacing(8);
    headerLayout_->setVerticalSpacing(4);

    cbCustomers_ = new QComboBox(panel);
    cbCustomers_->setObjectName(QStringLiteral("cbCustomers"));
    cbCustomers_->setEditable(true);
    cbCustomers_->setInsertPolicy(QComboBox::NoInsert);
    cbCustomers_->setMinimumWidth(140);
    // The form owns the model, and the box only uses it. It is set before the view, because
    // setView connects the view to the box's current model.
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
    // The completer exists only because the box was made editable above. It finishes the code
    // within the field as it is typed and ignores case.
    cbCustomers_->completer()->setCompletionMode(QCompleter::InlineCompletion);
    cbCustomers_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // Both the box and its inner line edit are watched, since a key press can arrive at either;
    // eventFilter tests for both.
    cbCustomers_->installEventFilter(this);
    cbCustomers_->lineEdit()->installEventFilter(this);
    // The signal comes with typing, with a pick from the list and with SetCustomerCode, so
    // CustomerChanged covers all three. Code that must not set it off has to block the box's
    // signals.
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
    lblCustRef_ = MakeCaption(QStringLiteral("Customer Ref:"), eCustRef_);

    eTerms_ = new QComboBox(panel);
    eTerms_->setObjectName(QStringLiteral("eTerms"));
    eTerms_->setMinimumWidth(260);
    eTerms_->installEventFilter(this);
    lblTerms_ = MakeCaption(QStringLiteral("Payment Terms:"), eTerms_);

    eRefce_ = new QLineEdit(panel);
    eRefce_->setObjectName(QStringLiteral("eRefce"));
    eRefce_->setReadOnly(true);
    eRefce_->setFrame(false);
    eRefce_->setMaxLength(9);
    // Nothing is typed into the number: the focus stays where it is.
    eRefce_->setFocusPolicy(Qt::NoFocus);
    eRefce_->setMaximumWidth(120);
    eRefce_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-weight: bold; }"));

    eDate_ = new QLineEdit(panel);
    eDate_->setObjectName(QStringLiteral("eDate"));
    eDate_->setMaximumWidth(120);
    connect(eDate_, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            // The signal also comes when the focus merely leaves the field. Only typing sets the
            // modified flag, as setText clears it, so dates set by the program are not validated
            // here and each typed one is validated once.
            if (eDate_->isModified()) DateEditValidate(eDate_);
            eDate_->setModified(false);
        });
    });

    QGridLayout* g = headerLayout_;
    g->addWidget(MakeCaption(QStringLiteral("Customer:"), cbCustomers_), 0, 0);
    g->addWidget(cbCustomers_, 0, 1);
    g->addWidget(liName_, 0, 2, 1, 2);
    g->addWidget(MakeCaption(QString::fromLatin1(kind_.numberCaption), eRefce_), 0, 5, Qt::AlignRight);
    g->addWidget(eRefce_, 0, 6);
    g->addWidget(lblCustRef_, 1, 0);
    g->addWidget(eCustRef_, 1, 1);
    g->addWidget(MakeCaption(QStringLiteral("Date:"), eDate_), 1, 5, Qt::AlignRight);
    g->addWidget(eDate_, 1, 6);
    g->addWidget(lblTerms_, 2, 0);
    g->addWidget(eTerms_, 2, 1, 1, 2);
    // Column 4 is empty and takes the spare width, which keeps the number and the date at the
    // right edge.
    g->setColumnStretch(4, 1);
    // The rows keep their height while a screen or a cash sale hides a field.
    g->setRowMinimumHeight(1, eDate_->sizeHint().height());
    g->setRowMinimumHeight(2, eTerms_->sizeHint().height());
    lblCustRef_->setVisible(kind_.customerRef);
    eCustRef_->setVisible(kind_.customerRef);
    lblTerms_->setVisible(kind_.terms);
    eTerms_->setVisible(kind_.terms);
    // Fields a screen hides for one customer (the terms of a cash sale) keep
    // their place, so the header does not jump as customers are chosen.
    for (QWidget* w : {static_cast<QWidget*>(lblTerms_), static_cast<QWidget*>(eTerms_)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(kind_.terms);
        w->setSizePolicy(policy);
    }
}

void TDocumentEntryForm::buildBottom()
{
    // The cast relies on the constructor having given the client area a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(clientArea()->layout());
    auto* bottom = new QHBoxLayout;

    auto* notes = new QWidget(clientArea());
    notes->setObjectName(QStringLiteral("pnlNotes"));
    auto* notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    meNotes_ = new QPlainTextEdit(notes);
    meNotes_->setObjectName(QStringLiteral("meNotes"));
    meNotes_->setMaximumHeight(80);
    connect(meNotes_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = meNotes_->toPlainText();
        // A paste can pass the limit in one go, so the text is cut after the change: 1030
        // characters become 1024. Signals are blocked because setPlainText would call this handler
        // again, and the cursor is moved because it would otherwise jump to the start.
        if (text.size() > kNotesLimit) {
            QSignalBlocker block(meNotes_);
            meNotes_->setPlainText(text.left(kNotesLimit));
            meNotes_->moveCursor(QTextCursor::End);
        }
    });
    notesLayout->addWidget(MakeCaption(QStringLiteral("Further Information:"), meNotes_));
    notesLayout->addWidget(meNotes_);
    bottom->addWidget(notes, 1);

    auto* totals = new QWidget(clientArea());
    totals->setObjectName(QStringLiteral("pnlTotals"));
    totalsLayout_ = new QGridLayout(totals);
    totalsLayout_->setContentsMargins(0, 0, 0, 0);
    totalsLayout_->setHorizontalSpacing(8);
    totalsLayout_->setVerticalSpacing(2);
    // The label and field pointers are taken by reference, so each call fills in the members named
    // in it.
    auto addTotal = [this, totals](int row, QLabel*& label, QLineEdit*& field, const QString& caption,
                                   const QString& name) {
        label = new QLabel(caption, totals);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field = MakeMoneyField(name);
        totalsLayout_->addWidget(label, row, 0);
        totalsLayout_->addWidget(field, row, 1);
    };
    addTotal(0, lblTotalSales_, eTotalsales_, QString::fromLatin1(kind_.salesCaption),
             QStringLiteral("eTotalsales"));
    // The tax caption stays empty until SetInclusive supplies it, since its wording depends on how
    // prices are entered.
    addTotal(1, lblTax_, eTax_, QString(), QStringLiteral("eTax"));
    addTotal(2, lblTotalAmount_, eTotalAmount_, QStringLiteral("Total Amount:"),
             QStringLiteral("eTotalAmount"));
    bottom->addWidget(totals, 0, Qt::AlignTop);
    layout->addLayout(bottom);

    auto* buttons = new QHBoxLayout;
    btnView_ = new QPushButton(QStringLiteral("&View"), this);
    btnView_->setObjectName(QStringLiteral("BtnView"));
    cbPrint_ = new QCheckBox(QString::fromLatin1(kind_.printCaption), this);
    cbPrint_->setObjectName(QStringLiteral("cbPrint"));
    ticksLayout_ = new QHBoxLayout;
    ticksLayout_->addWidget(cbPrint_);
    btnSaveExit_ = new QPushButton(QStringLiteral("&Save"), this);
    btnSaveExit_->setObjectName(QStringLiteral("btnSaveExit"));
    // The doubled ampersand shows as one, while the single one makes N the access key.
    btnSave_ = new QPushButton(QStringLiteral("Save && Add &New"), this);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnFinished_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnFinished_->setObjectName(QStringLiteral("btnFinished"));
    buttons->addWidget(btnView_);
    buttons->addSpacing(16);
    buttons->addLayout(ticksLayout_);
    buttons->addStretch(1);
    buttons->addWidget(btnSaveExit_);
    buttons->addWidget(btnSave_);
    buttons->addWidget(btnFinished_);
    layout->addLayout(buttons);

    connect(btnView_, &QPushButton::clicked, this, [this] { Guarded([this] { ViewClicked(); }); });
    // A text the company file cannot keep stops the save, as OK in a dialog.
    connect(btnSaveExit_, &QPushButton::clicked, this, [this] {
        if (CheckStoredText(this, *FAlert())) Guarded([this] { SaveClicked(); });
    });
    connect(btnSave_, &QPushButton::clicked, this, [this] {
        if (CheckStoredText(this, *FAlert())) Guarded([this] { SaveAndNewClicked(); });
    });
    // Leaving does not check the text, so an entry that could not be stored can still be given up.
    connect(btnFinished_, &QPushButton::clicked, this, [this] { Guarded([this] { CancelClicked(); }); });
}

QLineEdit* TDocumentEntryForm::MakeMoneyField(const QString& name)
{
    // Created on the form; the layout it is added to moves it into its own panel.
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFrame(false);
    // Nothing is typed here: the focus stays with the grid.
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setMinimumWidth(150);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    return field;
}

QString TDocumentEntryForm::MoneyText(Money amount) const
{
    return FormatMoney(system_.Company(), MoneyMask, true, amount, true);
}

void TDocumentEntryForm::showMoney(QLineEdit* field, Money amount)
{
    field->setText(MoneyText(amount));
}

QString TDocumentEntryForm::AmountErrorText() const
{
    return QStringLiteral("The amount is too big - please split onto multiple lines or multiple ") +
           QString::fromLatin1(kind_.amountErrorEnd);
}

void TDocumentEntryForm::showAmountError(int row)
{
    const QRect cell = grid_->CellScreenRect(row, gcAmount);
    FAlert()->ShowMsgAt(cell.bottomLeft(), AmountErrorText(), 100);
}

// Works from the grid's lines and returns false when an amount is too big. The line amounts are
// written back in either case, and the sales and tax sums whenever they are known. The total and
// TotalsShown follow only after full success, so a failed calculation leaves the last good total
// in place.
bool TDocumentEntryForm::CalcTotals()
{
    const bool registered = system_.Company().GST_Registered;
    const DocumentTotals totals =
        DocumentCalculator(system_.TaxCategories()).Calc(grid_->Lines(), inclusive_, registered);
    grid_->SetAmounts(totals.lineAmounts);
    if (totals.totalsKnown) {
        sales_ = totals.sales;
        tax_ = totals.tax;
        showMoney(eTotalsales_, sales_);
        // A company that is not registered sees 0 here, while tax_ keeps the calculated figure.
        showMoney(eTax_, registered ? tax_ : 0);
    }
    if (!totals.ok) {
        showAmountError(totals.errorRow);
        return false;
    }
    total_ = totals.total;
    showMoney(eTotalAmount_, total_);
    // Called last, so that a screen reacting to it finds all three sums up to date.
    TotalsShown();
    return true;
}

void TDocumentEntryForm::SetInclusive(bool inclusive)
{
    const bool registered = system_.Company().GST_Registered;
    inclusive_ = registered ? inclusive : true;
    const QString taxWord = system_.TaxName();
    lblTax_->setText(inclusive_ ? QStringLiteral("Includes ") + taxWord + QStringLiteral(" of:")
                                : QStringLiteral("Plus ") + taxWord + QStringLiteral(":"));
    lblTax_->setVisible(registered);
    eTax_->setVisible(registered);
    lblTotalAmount_->setVisible(registered && !inclusive_);
    eTotalAmount_->setVisible(registered && !inclusive_);
}

void TDocumentEntryForm::ApplyCompanyLayout()
{
    grid_->ApplyCompanyLayout();
    // Goes before CalcTotals, which reads the flag. The company's setting replaces the one the
    // entry had.
    SetInclusive(system_.Company().GST_Inclusive);
    CalcTotals();
}

// Returns null for an empty or unknown code. A record counts only if its code equals the text that
// was tried, so a lookup that lands on some other code is not taken for a match.
TCustomer* TDocumentEntryForm::CurrentCustomer() const
{
    const QString code = CustomerCodeText();
    if (code.isEmpty()) return nullptr;
    // Codes are kept in capitals; what was typed in small letters finds them too.
    for (const QString& candidate : {code, code.toUpper()})
        if (TCustomer* c = system_.Customers().FindByCode(candidate); c && c->Rec.Code.text() == candidate) {
            // On a kind that does not allow cash sales, their customer is treated as if no one had
            // been found.
            if (!kind_.cashSaleCustomer && c->Rec.LRN == system_.Company().Cash_Sales_Customer_LRN)
                return nullptr;
            return c;
        }
    return nullptr;
}

QString TDocumentEntryForm::CustomerCodeText() const
{
    return cbCustomers_->currentText().trimmed();
}

bool TDocumentEntryForm::HasEntryData() const
{
    // A customer alone is not enough, nor is a total without one, but a single line with an item
    // or a description is.
    if (!CustomerCodeText().isEmpty() && DocumentTotal() != 0) return true;
    for (const DocumentEntryLine& line : gdDetails()->Lines())
        if (line.HasItemOrDescription()) return true;
    return false;
}

void TDocumentEntryForm::SetCustomerCode(const QString& code)
{
    // Changing the text raises editTextChanged, so CustomerChanged runs as if the code had been
    // typed.
    cbCustomers_->setEditText(code);
}

qint32 TDocumentEntryForm::SelectedTerms() const
{
    // No selection gives 0, the same value that the blank first choice carries.
    return eTerms_->currentIndex() < 0 ? 0 : eTerms_->currentData().toInt();
}

void TDocumentEntryForm::SetTerms(qint32 lrn)
{
    const int index = eTerms_->findData(lrn);
    // Terms that are not in the list fall back to the blank choice at index 0.
    eTerms_->setCurrentIndex(index < 0 ? 0 : index);
}

Date TDocumentEntryForm::DocumentDate() const
{
    return StrToJulDate(eDate_->text().trimmed(), datePicture());
}

void TDocumentEntryForm::SetDocumentDate(Date date)
{
    eDate_->setText(FormatJulDate(date, datePicture()));
}

QList<DocumentEntryLine> TDocumentEntryForm::EntryLines() const
{
    // A copy of the rows, so stripping the tags from the account codes leaves the grid's own text
    // alone.
    QList<DocumentEntryLine> rows = grid_->Lines();
    for (DocumentEntryLine& row : rows)
        row.accountCode = StripTags(row.accountCode);
    return rows;
}

void TDocumentEntryForm::ClearLines()
{
    grid_->ClearRows();
}

// Empties what the screens have in common and sets the date to the processing date. The customer
// box and the print tick are left as they are.
void TDocumentEntryForm::ClearCommonFields()
{
    ClearLines();
    // Totals of lines that are gone would still count as an entry worth
    // keeping (the exit question, the customer kept on the next show).
    sales_ = 0;
    tax_ = 0;
    total_ = 0;
    meNotes_->clear();
    eCustRef_->clear();
    SetTerms(0);
    liName_->setText(QStringLiteral(" "));
    SetDocumentDate(system_.Company().Current_Processing_Date);
}

void TDocumentEntryForm::ShowGridProblem(const GridCellProblem& problem)
{
    // A row of 0 or less means the lines as a whole. The message then hangs below the column's
    // heading, at least 200 wide, and the focus moves to the grid. For other rows the number drops
    // by one, as for cellMessage.
    if (problem.row <= 0) {
        const QRect cell = grid_->CellScreenRect(0, problem.column);
        FAlert()->ShowMsgAt(cell.bottomLeft(), problem.message, std::max(cell.width(), 200));
        grid_->setFocus(Qt::OtherFocusReason);
        return;
    }
    ShowCellError(grid_, problem.column, problem.row - 1, problem.message, true);
}

// Tells the caller whether it may replace what is on the screen. With nothing unsaved, or for
// eaEdit, the answer is yes without a question. Otherwise "Continue" keeps the entry and returns
// false, the replace button returns true, and Cancel or Escape returns false and also sends the
// user back.
bool TDocumentEntryForm::BeginEnter(quint16 action, quint16 origin)
{
    // Stored before the question, so the new origin holds even when the old entry is kept.
    origin_ = origin;
    if (!HasUnsavedData() || action == eaEdit) return true;
    MessageRequest question;
    question.caption = QString::fromLatin1(kind_.busyCaption);
    question.text = QString::fromLatin1(kind_.busyText);
    question.icon = DialogIcon::Image;
    question.imageIndex = kBusyQuestionImage;
    question.buttons = {{QStringLiteral("Continue"), mrYes},
                        {QString::fromLatin1(kind_.busyReplaceCaption), mrNo},
                        {QStringLiteral("Cancel"), mrCancel}};
    question.defaultResult = mrYes;
    question.escapeResult = mrCancel;
    const int answer = RunMessageDialog(question);
    if (answer == mrCancel) PostToMainWindow(ReturnMessage());
    return answer == mrNo;
}

void TDocumentEntryForm::ReloadCustomerTable()
{
    // Refilling the list must not lose the code typed here.
    const QString code = cbCustomers_->currentText();
    // Clearing and restoring the text would otherwise run CustomerChanged for a customer who has
    // not changed.
    QSignalBlocker block(cbCustomers_);
    customers_->Load(system_, kind_.cashSaleCustomer);
    cbCustomers_->setCurrentIndex(-1);
    cbCustomers_->setEditText(code);
    customersStale_ = false;
}

// Returns true when the list is current on return, and false when the screen is hidden and the
// work has been put off until CatchUpCustomers.
bool TDocumentEntryForm::FollowCustomersChanged(const ProgramMessage& message)
{
    if (!isVisible()) {
        customersStale_ = true;
        return false;
    }
    // A posted document changes one customer's balance, not the list.
    const auto* customer = message.kind() == ckChanged ? message.dataAs<TCustomer>() : nullptr;
    // A stale list has missed other changes, so amending one row would not be enough. Additions
    // and deletions leave customer null and lead to a reload, as does an Update that returns
    // false.
    if (customersStale_ || !customer || !customers_->Update(system_, *customer, kind_.cashSaleCustomer))
        ReloadCustomerTable();
    return true;
}

// For a screen about to be used again: true means the list was reloaded just now.
bool TDocumentEntryForm::CatchUpCustomers()
{
    if (!customersStale_) return false;
    ReloadCustomerTable();
    return true;
}

void TDocumentEntryForm::RebuildTermsList(bool byDescription)
{
    QList<const Payment_Terms_Rec*> terms;
    for (const Payment_Terms_Rec* t : system_.PaymentTerms())
        terms.append(t);
    // The sort is stable, so terms with equal descriptions stay in list order; without the sort,
    // list order is used throughout.
    if (byDescription)
        std::stable_sort(
            terms.begin(), terms.end(), [](const Payment_Terms_Rec* a, const Payment_Terms_Rec* b) {
                return a->Description.text().compare(b->Description.text(), Qt::CaseInsensitive) < 0;
            });
    QSignalBlocker block(eTerms_);
    eTerms_->clear();
    // The blank choice with value 0 must come first, because SetTerms falls back to index 0.
    eTerms_->addItem(QString(), 0);
    for (const Payment_Terms_Rec* t : terms)
        eTerms_->addItem(t->Description.text(), t->LRN);
    eTerms_->setCurrentIndex(0);
}

void TDocumentEntryForm::SetButtonsEnabled(bool enabled)
{
    // Both ways of saving are switched together, while View and Cancel stay available.
    btnSave_->setEnabled(enabled);
    btnSaveExit_->setEnabled(enabled);
}

bool TDocumentEntryForm::ReadPrintTick() const
{
    return ReadCompanyFlag(QString::fromLatin1(kind_.printKey), true);
}

// Writes under the same key that ReadPrintTick reads, so the tick is kept with the company's
// settings.
void TDocumentEntryForm::StorePrintTick() const
{
    WriteCompanyFlag(QString::fromLatin1(kind_.printKey), cbPrint_->isChecked());
}

void TDocumentEntryForm::UpdateTitle()
{
    // A label shows "&" as it stands, so the name needs no doubling here.
    SetTitle(system_.Company().Company_Name.text() + QStringLiteral(" - ") +
             QString::fromLatin1(kind_.title));
}

void TDocumentEntryForm::PostToMainWindow(int number, quint32 wParam, RecordRef record)
{
    // The screen lives on a page of the main window; its top-level widget is
    // the window that routes the program's messages.
    PostProgramMessage(window(), number, wParam, record);
}

// Returns true for the changes handled here and leaves the rest to the base class. Customer
// changes are not among them: a screen that handles those calls FollowCustomersChanged itself.
bool TDocumentEntryForm::HandleMessage(ProgramMessage& message)
{
    switch (message.number()) {
    case WM_COMPANY_DETAILS_CHANGED:
        ApplyCompanyLayout();
        return true;
    case WM_ITEMS_CHANGED:
        grid_->RebuildItemList();
        return true;
    case WM_TAX_CATEGORIES_CHANGED:
        grid_->RebuildTaxList();
        // Cells already drawn may show the old tax categories, so they are painted again.
        grid_->viewport()->update();
        return true;
    case WM_TERMS_CHANGED:
        RebuildTermsList(false);
        return true;
    case WM_PROCESSING_DATE_CHANGED:
        // The new processing date replaces whatever date the entry had.
        SetDocumentDate(system_.Company().Current_Processing_Date);
        return true;
    default:
        return TRzChildForm::HandleMessage(message);
    }
}

bool TDocumentEntryForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Only a plain Insert adds a record; with Shift it is a common paste key and has to reach
        // the field.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            MasterDataEntry* entry = InstalledMasterDataEntry();
            if (watched == cbCustomers_ || watched == cbCustomers_->lineEdit()) {
                Guarded([&] {
                    // This return leaves only the lambda. The key is still swallowed below, so
                    // Insert does nothing in these boxes when no master data entry is installed.
                    if (!entry) return;
                    const qint32 lrn = entry->AddCustomer(this);
                    if (lrn < 0) return;
                    // Saved at once, whatever becomes of the document.
                    PostToMainWindow(WM_SAVE_DATA);
                    // Looked up again by record number, because the box works with codes. Setting
                    // the code then runs CustomerChanged for the new customer.
                    if (const TCustomer* c = system_.Customers().FindByLRN(lrn))
                        SetCustomerCode(c->Rec.Code.text());
                });
                return true;
            }
            if (watched == eTerms_) {
                Guarded([&] {
                    if (!entry) return;
                    const qint32 lrn = entry->AddPaymentTerms(this);
                    if (lrn == -1) return;
                    PostToMainWindow(WM_SAVE_DATA);
                    SetTerms(lrn);
                });
                return true;
            }
        }
    }
    return TRzChildForm::eventFilter(watched, e);
}

} // namespace qm
