/*
 * Runs the receipt entry screen on top of a ReceiptAllocation, which holds the rows, ticks and
 * totals. A user's edit goes from a widget signal or key to a method of the allocation, and the
 * show methods then write the result back to the widgets. The grids' signals are blocked during
 * those writes, because a changed item would otherwise be taken for another edit. Program messages
 * open the entry, prefill it from an invoice, or reload it when the company's data changes. A save
 * checks the allocation, asks its questions on a copy, posts that copy and then clears the screen.
 */
#include "sales/receipt_entry_form.h"

#include "frame/common_data.h"
#include "frame/help.h"
#include "frame/master_data_entry.h"
#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"
#include "platform/service.h"
#include "sales/document_changes.h"
#include "sales/sales_output_hooks.h"
#include "settings/app_settings.h"
#include "settings/company_ini_values.h"
#include "settings/debug_trace.h"
#include "store/document_rules.h"
#include "store/payment_methods.h"
#include "store/receipt_rules.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace qm {

namespace {

constexpr int receiptHelpContext = 8;
constexpr int addReceiptImage = 10;
constexpr int titleLength = 70;

// Also accepts unfinished input such as an empty text, "-" or "12.", which a user passes through
// while typing; ParseAmountText reads the first two as 0.
const QString amountPattern = QStringLiteral("-?[0-9]*(\\.[0-9]{0,2})?");

// The customer table of the common data module without the cash-sale
// customer, whatever another screen last loaded into it.
class ReceiptCustomersModel : public QSortFilterProxyModel
{
  public:
    explicit ReceiptCustomersModel(QObject* parent) : QSortFilterProxyModel(parent) {}
    // The filter has to be run again here, as changing the code does not by itself make the view
    // look at its rows anew.
    void SetCashSaleCode(const QString& code)
    {
        cashSaleCode_ = code;
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // With no cash-sale customer set, nothing is left out. Without this test a row with an
        // empty code would disappear.
        if (cashSaleCode_.isEmpty()) return true;
        // Column 0 of the customer table holds the code, the same column the customer box shows.
        return sourceModel()->index(row, 0, parent).data().toString() != cashSaleCode_;
    }

  private:
    QString cashSaleCode_;
};

// Amount Paid takes a number with at most two decimals.
class AmountDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class makes the editor and this adds the limits. The cast guards against an editor
    // that is not a line edit, which is then returned unchanged.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // The line edit owns the validator, so it goes away with the editor when the cell is
            // closed.
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(amountPattern), line));
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->setMaxLength(15);
        }
        return editor;
    }
};

QLineEdit* displayField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    field->setFrame(false);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Display fields pass the focus on: they are never typed into.
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

// Leaving out the selectable and editable flags is what keeps the user from typing into calculated
// columns, whatever edit triggers the grid has.
QTableWidgetItem* shownItem()
{
    auto* item = new QTableWidgetItem;
    // Only the columns the user edits can be selected.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// The check state must be set once, even to unchecked: an item that never had one shows no box at
// all.
QTableWidgetItem* tickItem()
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

// Writes only on a difference, so an unchanged tick causes no item change.
void setTick(QTableWidgetItem* item, bool on)
{
    const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
    if (item->checkState() != state) item->setCheckState(state);
}

QString gridDate(Date date)
{
    return FormatJulDate(date, u"dd/mm/yy");
}

// A column is at least as wide as its header caption needs.
int wideEnough(const QTableWidget* grid, int column, int width)
{
    return std::max(width, grid->horizontalHeader()->sectionSizeHint(column));
}

// Releases the lock in the destructor, so the UI is unlocked on an early return or an exception
// too.
struct UILock
{
    explicit UILock(TDBSystem& system) : system_(system) { system_.LockUI(); }
    ~UILock() { system_.UnlockUI(); }
    TDBSystem& system_;
};

} // namespace

// Reads an amount as whole hundredths. "-12.5" gives 1200 + 50 = 1250, returned as -1250. An empty
// text or a lone "-" gives 0. Anything else that doesn't fit the pattern, such as "1,000", gives
// no value, so the caller can tell a bad text from a zero.
std::optional<Money> ParseAmountText(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression pattern(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]{0,2}))?$"));
    const QRegularExpressionMatch m = pattern.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const QString whole = m.captured(2);
    const QString decimals = m.captured(3);
    // Fifteen digits times 100 still fits in 64 bits, so the multiplication below cannot overflow.
    if (whole.size() > 15) return std::nullopt;
    qint64 cents = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    // Padding on the right makes ".5" count as 50 hundredths; without it, it would count as 5.
    if (!decimals.isEmpty()) cents += decimals.leftJustified(2, QLatin1Char('0')).toLongLong();
    return m.captured(1).isEmpty() ? cents : -cents;
}

// The inverse of ParseAmountText: -1205 gives "-12.05". There is no currency sign or thousands
// separator, so the text can go into an editable field and be read back.
QString AmountText(Money amount)
{
    // Negated as unsigned, because the lowest signed value has no positive counterpart.
    const quint64 magnitude = amount < 0 ? quint64(0) - quint64(amount) : quint64(amount);
    const QString text = QString::number(magnitude / 100) + QLatin1Char('.') +
                         QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
    return amount < 0 ? QLatin1Char('-') + text : text;
}

// The order matters: the widgets must exist before the customer list is loaded into them, and the
// grids need their columns before ClearEntry fills them.
TReceiptEntryForm::TReceiptEntryForm(QWidget* parent)
    : TRzChildForm(parent), system_(TollisSystem()), common_(GetCommonData()),
      allocation_(std::make_unique<ReceiptAllocation>(system_))
{
    setObjectName(QStringLiteral("ReceiptEntryForm"));
    MarkStoredText(this);
    SetHelpContext(this, receiptHelpContext);
    buildControls();
    UpdateTitle();
    reloadCustomers();
    // A first value only: FormShow sets the box again from the company's own flag through
    // LoadPrintFlag.
    if (hasService<TApplicationSettings>())
        cbPrintImmediately_->setChecked(GetApplicationSettings().Print_Receipts_Immediately);
    setupGrids();
    ClearEntry();
}

TReceiptEntryForm::~TReceiptEntryForm() = default;

// Creates the widgets and connects their signals. The grids are only created here; setupGrids
// gives them their columns and signals.
void TReceiptEntryForm::buildControls()
{
    QWidget* area = clientArea();
    auto* layout = new QVBoxLayout(area);

    // The customer.
    auto* top = new QHBoxLayout;
    auto* customerCaption = new QLabel(QStringLiteral("Customer:"), area);
    cbCustomers_ = new QComboBox(area);
    cbCustomers_->setObjectName(QStringLiteral("cbCustomers"));
    cbCustomers_->setEditable(true);
    // A typed code is a search, not a new entry, so it must not be inserted into the customer
    // table behind the box.
    cbCustomers_->setInsertPolicy(QComboBox::NoInsert);
    cbCustomers_->lineEdit()->setMaxLength(8);
    customerModel_ = new ReceiptCustomersModel(this);
    // The filter sits between the shared customer table and this box, so the cash-sale customer is
    // hidden here without being removed for other screens.
    customerModel_->setSourceModel(common_.mtCustomers());
    cbCustomers_->setModel(customerModel_);
    cbCustomers_->setModelColumn(0);
    auto* list = new QTableView(cbCustomers_);
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setMinimumWidth(360);
    // The view gets its model from the box at this point. The column width is set afterwards
    // because before that there are no columns to size.
    cbCustomers_->setView(list);
    list->setColumnWidth(0, 110);
    list->horizontalHeader()->setStretchLastSection(true);
    cbCustomers_->setMinimumWidth(140);
    customerCaption->setBuddy(cbCustomers_);
    liName_ = new QLabel(QStringLiteral(" "), area);
    liName_->setObjectName(QStringLiteral("liName"));
    QFont nameFont = liName_->font();
    nameFont.setBold(true);
    liName_->setFont(nameFont);
    top->addWidget(customerCaption);
    top->addWidget(cbCustomers_);
    top->addSpacing(12);
    top->addWidget(liName_, 1);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    // Receipt details.
    auto* details = new QGroupBox(QStringLiteral("Receipt Details"), area);
    auto* detailsForm = new QFormLayout(details);
    eRefce_ = new QLineEdit(details);
    eRefce_->setObjectName(QStringLiteral("eRefce"));
    // The user can't change the number: it comes from NextReceiptNumber, and entryFields reads it
    // back from this text.
    eRefce_->setReadOnly(true);
    eRefce_->setFrame(false);
    eRefce_->setMaxLength(9);
    eRefce_->setFocusPolicy(Qt::NoFocus);
    eDate_ = new QLineEdit(details);
    eDate_->setObjectName(QStringLiteral("eDate"));
    eDate_->setMaxLength(10);
    meNotes_ = new QPlainTextEdit(details);
    meNotes_->setObjectName(QStringLiteral("meNotes"));
    // Tab moves on to the next field instead of putting a tab character into the notes.
    meNotes_->setTabChangesFocus(true);
    meNotes_->setFixedHeight(54);
    ePaymentMethod_ = new QComboBox(details);
    ePaymentMethod_->setObjectName(QStringLiteral("ePaymentMethod"));
    // The position in the list serves as the payment method: entryFields stores the current index
    // and paymentMethodChanged compares it with pmCheque. Sorting or filtering this list would
    // change what is stored.
    for (int i = 0; i < PaymentMethodNames().size(); ++i)
        ePaymentMethod_->addItem(PaymentMethodNames().at(i), i);
    detailsForm->addRow(QStringLiteral("Receipt No:"), eRefce_);
    detailsForm->addRow(QStringLiteral("Date:"), eDate_);
    detailsForm->addRow(QStringLiteral("Further Information:"), meNotes_);
    detailsForm->addRow(QStringLiteral("Paid By:"), ePaymentMethod_);
    middle->addWidget(details, 3);

    // Receipt payment.
    auto* payment = new QGroupBox(QStringLiteral("Receipt Payment"), area);
    auto* pay = new QGridLayout(payment);
    cbCredits_ = new QCheckBox(QStringLiteral(" Use Unallocated:"), payment);
    cbCredits_->setObjectName(QStringLiteral("cbCredits"));
    cxExistingCredits_ = displayField(payment, "cxExistingCredits");
    cxCreditNotes_ = displayField(payment, "cxCreditNotes");
    eAmountReceived_ = new QLineEdit(payment);
    eAmountReceived_->setObjectName(QStringLiteral("eAmountReceived"));
    eAmountReceived_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eAmountReceived_->setMaxLength(15);
    eAmountReceived_->setValidator(new QRegularExpressionValidator(QRegularExpression(amountPattern), this));
    cxExistingCreditsUsed_ = displayField(payment, "cxExistingCreditsUsed");
    cxCreditNotesUsed_ = displayField(payment, "cxCreditNotesUsed");
    cxInvoiceTotal_ = displayField(payment, "cxInvoiceTotal");
    cxBalance_ = displayField(payment, "cxBalance");
    btnEquals_ = new QPushButton(QStringLiteral("="), payment);
    btnEquals_->setObjectName(QStringLiteral("btnEquals"));
    btnEquals_->setFixedWidth(28);
    btnEquals_->setToolTip(QStringLiteral("Make the amount received cover the invoices"));
    auto caption = [payment](const char* text) { return new QLabel(QLatin1String(text), payment); };
    pay->addWidget(cbCredits_, 0, 0);
    pay->addWidget(cxExistingCredits_, 0, 1);
    pay->addWidget(caption("Credit Notes:"), 1, 0);
    pay->addWidget(cxCreditNotes_, 1, 1);
    pay->addWidget(caption("Received:"), 0, 2);
    pay->addWidget(eAmountReceived_, 0, 3);
    pay->addWidget(btnEquals_, 0, 4);
    pay->addWidget(caption("Allocated:"), 1, 2);
    pay->addWidget(cxExistingCreditsUsed_, 1, 3);
    pay->addWidget(caption("Credited:"), 2, 2);
    pay->addWidget(cxCreditNotesUsed_, 2, 3);
    pay->addWidget(caption("Invoice Total:"), 3, 2);
    pay->addWidget(cxInvoiceTotal_, 3, 3);
    pay->addWidget(caption("Remaining:"), 4, 2);
    pay->addWidget(cxBalance_, 4, 3);
    pay->setColumnStretch(1, 1);
    pay->setColumnStretch(3, 1);
    middle->addWidget(payment, 4);

    // Cheque details.
    lgChequeItems_ = new QGroupBox(QStringLiteral("Cheque Details"), area);
    lgChequeItems_->setObjectName(QStringLiteral("lgChequeItems"));
    auto* cheque = new QFormLayout(lgChequeItems_);
    eBank_ = new QLineEdit(lgChequeItems_);
    eBank_->setObjectName(QStringLiteral("eBank"));
    eBank_->setMaxLength(20);
    eBranch_ = new QLineEdit(lgChequeItems_);
    eBranch_->setObjectName(QStringLiteral("eBranch"));
    eBranch_->setMaxLength(20);
    eAccount_ = new QLineEdit(lgChequeItems_);
    eAccount_->setObjectName(QStringLiteral("eAccount"));
    eAccount_->setMaxLength(30);
    eChequeNumber_ = new QLineEdit(lgChequeItems_);
    eChequeNumber_->setObjectName(QStringLiteral("eChequeNumber"));
    eChequeNumber_->setMaxLength(10);
    // Account and cheque numbers are digits and dashes.
    const QRegularExpression digitsAndDashes(QStringLiteral("[0-9-]*"));
    eAccount_->setValidator(new QRegularExpressionValidator(digitsAndDashes, eAccount_));
    eChequeNumber_->setValidator(new QRegularExpressionValidator(digitsAndDashes, eChequeNumber_));
    cheque->addRow(QStringLiteral("Bank:"), eBank_);
    cheque->addRow(QStringLiteral("Branch:"), eBranch_);
    cheque->addRow(QStringLiteral("Account Number:"), eAccount_);
    cheque->addRow(QStringLiteral("Cheque Number:"), eChequeNumber_);
    // Hidden at first; paymentMethodChanged shows the group when the method is cheque.
    lgChequeItems_->hide();
    middle->addWidget(lgChequeItems_, 3);
    layout->addLayout(middle);

    // The grids.
    lcInvoiceGrid_ = new QLabel(QStringLiteral("Unpaid Invoices:"), area);
    lcInvoiceGrid_->setObjectName(QStringLiteral("lcInvoiceGrid"));
    gdInvoices_ = new QTableWidget(area);
    gdInvoices_->setObjectName(QStringLiteral("gdInvoices"));
    layout->addWidget(lcInvoiceGrid_);
    layout->addWidget(gdInvoices_, 3);
    lcCreditGrid_ = new QGroupBox(QStringLiteral("Available Credit Notes:"), area);
    lcCreditGrid_->setObjectName(QStringLiteral("lcCreditGrid"));
    lcCreditGrid_->setFlat(true);
    auto* creditLayout = new QVBoxLayout(lcCreditGrid_);
    creditLayout->setContentsMargins(0, 0, 0, 0);
    gdCredits_ = new QTableWidget(lcCreditGrid_);
    gdCredits_->setObjectName(QStringLiteral("gdCredits"));
    creditLayout->addWidget(gdCredits_);
    layout->addWidget(lcCreditGrid_, 1);

    // The buttons.
    auto* bottom = new QHBoxLayout;
    cbPrintImmediately_ = new QCheckBox(QStringLiteral("Print Receipt"), area);
    cbPrintImmediately_->setObjectName(QStringLiteral("cbPrintImmediately"));
    btnSaveExit_ = new QPushButton(QStringLiteral("&Save"), area);
    btnSaveExit_->setObjectName(QStringLiteral("btnSaveExit"));
    btnSave_ = new QPushButton(QStringLiteral("Save && Add &New"), area);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnFinished_ = new QPushButton(QStringLiteral("Cancel"), area);
    btnFinished_->setObjectName(QStringLiteral("btnFinished"));
    bottom->addWidget(cbPrintImmediately_);
    bottom->addStretch(1);
    bottom->addWidget(btnSaveExit_);
    bottom->addWidget(btnSave_);
    bottom->addWidget(btnFinished_);
    layout->addLayout(bottom);

    // Without a document viewer there is nothing to print with.
    cbPrintImmediately_->setVisible(bool(GetSalesOutputHooks().viewReceipt));

    // The activated signal comes from the user's choice and not from code that sets the box, so
    // filling the box in code does not load a customer by itself.
    connect(cbCustomers_, &QComboBox::activated, this, [this] { Guarded([this] { CustomerChanged(); }); });
    // This signal also comes when the field merely loses the focus. Comparing with the code last
    // loaded avoids a reload that would wipe out the ticks and amounts already entered.
    connect(cbCustomers_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            if (cbCustomers_->currentText() != loadedCode_) CustomerChanged();
        });
    });
    connect(eDate_, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            DateEditValidate(eDate_);
            allocation_->CalcTotals(false);
            showTotals();
        });
    });
    connect(ePaymentMethod_, &QComboBox::currentIndexChanged, this, [this] { paymentMethodChanged(); });
    // Uses clicked, which setChecked does not emit, so showing the allocation's state in the box
    // is not taken for a user's choice.
    connect(cbCredits_, &QCheckBox::clicked, this, [this](bool on) {
        Guarded([this, on] {
            allocation_->SetUseUnallocated(on);
            showTotals();
        });
    });
    // While the user types, the amount only feeds the totals; the length check and the tidying to
    // two decimals wait until editing is finished.
    connect(eAmountReceived_, &QLineEdit::textEdited, this, [this] { Guarded([this] { receivedEdited(); }); });
    connect(eAmountReceived_, &QLineEdit::editingFinished, this, [this] { Guarded([this] { receivedValidate(); }); });
    connect(meNotes_, &QPlainTextEdit::textChanged, this, [this] {
        // The receipt's notes hold at most 1024 characters.
        const QString text = meNotes_->toPlainText();
        // Setting the text raises textChanged again, but by then it is 1024 characters long, so
        // the second call does nothing.
        if (text.size() > 1024) meNotes_->setPlainText(text.left(1024));
    });
    connect(btnEquals_, &QPushButton::clicked, this, [this] { Guarded([this] { equalsClick(); }); });
    connect(btnSave_, &QPushButton::clicked, this, [this] {
        // The save starts only if CheckStoredText accepts the texts on the form; the other save
        // button has the same gate.
        if (CheckStoredText(this, *FAlert())) Guarded([this] { btnSaveClick(); });
    });
    connect(btnSaveExit_, &QPushButton::clicked, this, [this] {
        if (CheckStoredText(this, *FAlert())) Guarded([this] { btnSaveExitClick(); });
    });
    connect(btnFinished_, &QPushButton::clicked, this, [this] { Guarded([this] { btnFinishedClick(); }); });

    // The customer box and its line edit are both watched, because the inner line edit receives
    // the keys while a code is being typed.
    for (QWidget* w : std::initializer_list<QWidget*>{cbCustomers_, cbCustomers_->lineEdit(), eDate_, eAmountReceived_,
                                                      ePaymentMethod_, cbCredits_, eBank_, eBranch_, eAccount_,
                                                      eChequeNumber_, gdInvoices_, gdCredits_})
        w->installEventFilter(this);
}

void TReceiptEntryForm::setupGrids()
{
    QFont gridFont = gdInvoices_->font();
    gridFont.setFamily(QStringLiteral("Verdana"));
    gridFont.setPointSize(10);

    // The captions, the widths and the ic constants must stay in the same order, because cells are
    // addressed by those constants everywhere else.
    gdInvoices_->setColumnCount(icCount);
    gdInvoices_->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Invoice No"),
                                            QStringLiteral("Invoice Total"), QStringLiteral("Discounted Total"),
                                            QStringLiteral("Balance to Pay"), QStringLiteral("Fully Paid"),
                                            QStringLiteral("Amount Paid"), QStringLiteral("Apply Discount"),
                                            QStringLiteral("Discount Applied")});
    gdInvoices_->setFont(gridFont);
    const int invoiceWidths[icCount] = {75, 80, 150, 100, 150, 71, 150, 96, 100};
    // The listed widths are minimums: wideEnough widens a column whose caption needs more room in
    // the current font, which is why the font and captions are set first.
    for (int c = 0; c < icCount; ++c)
        gdInvoices_->setColumnWidth(c, wideEnough(gdInvoices_, c, invoiceWidths[c]));
    gdInvoices_->verticalHeader()->hide();
    gdInvoices_->setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers cover the whole grid, but only the Amount Paid items carry the editable flag,
    // so typing opens an editor in that column alone.
    gdInvoices_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    gdInvoices_->setItemDelegateForColumn(icAmountPaid, new AmountDelegate(gdInvoices_));
    gdInvoices_->horizontalHeader()->setSectionsClickable(true);

    gdCredits_->setColumnCount(ccCount);
    gdCredits_->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Credit Note No"),
                                           QStringLiteral("Credit Amount"), QStringLiteral("Use Credit")});
    gdCredits_->setFont(gridFont);
    const int creditWidths[ccCount] = {80, 80, 150, 91};
    for (int c = 0; c < ccCount; ++c)
        gdCredits_->setColumnWidth(c, wideEnough(gdCredits_, c, creditWidths[c]));
    // On a screen of 256 colours or fewer the selection is plain blue and white.
    if (QScreen* display = QGuiApplication::primaryScreen(); display && display->depth() <= 8)
        for (QTableWidget* grid : {gdInvoices_, gdCredits_}) {
            QPalette p = grid->palette();
            p.setColor(QPalette::Highlight, Qt::blue);
            p.setColor(QPalette::HighlightedText, Qt::white);
            grid->setPalette(p);
        }
    gdCredits_->verticalHeader()->hide();
    gdCredits_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Credits are taken or left by their tick; the amount itself can't be typed.
    gdCredits_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdCredits_->horizontalHeader()->setSectionsClickable(true);

    // A QTableWidget emits itemChanged for changes made by code as well as by the user. Code that
    // fills or updates cells must therefore hold a QSignalBlocker on the grid, as the fill and
    // show methods here do.
    connect(gdInvoices_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { Guarded([this, item] { invoiceItemChanged(item); }); });
    connect(gdCredits_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { Guarded([this, item] { creditItemChanged(item); }); });
    // Clicking the Fully Paid or Apply Discount caption switches all rows at once; other captions
    // do nothing. Many rows may have changed, so the whole allocation is shown again.
    connect(gdInvoices_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        Guarded([this, column] {
            if (column == icFullyPaid)
                allocation_->ToggleAllPaid();
            else if (column == icApplyDiscount)
                allocation_->ToggleAllDiscounted();
            else
                return;
            showAllocation();
        });
    });
    connect(gdCredits_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        Guarded([this, column] {
            if (column != ccUseCredit) return;
            allocation_->ToggleAllCredits();
            showAllocation();
        });
    });
    ePaymentMethod_->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------
// The frame's questions

bool TReceiptEntryForm::HasUnsavedData() const
{
    // A customer alone is not an entry: there must also be money received or something left to
    // settle. A ticked invoice counts, as it makes Remaining differ from 0.
    if (!cbCustomers_->currentText().isEmpty() && (allocation_->Received() != 0 || allocation_->Remaining() != 0))
        return true;
    // CustomerChanged copies the customer's bank details into these fields, so choosing a customer
    // who has some already counts as unsaved data.
    for (const QLineEdit* e : {eBank_, eBranch_, eAccount_, eChequeNumber_})
        if (!e->text().isEmpty()) return true;
    return !meNotes_->toPlainText().isEmpty();
}

bool TReceiptEntryForm::ReleaseOnHide() const
{
    return TestingSwitch();
}

// The screen to go back to when the entry ends. origin_ is set by the last WM_ENTER_RECEIPT
// message; an origin not listed here leads to the receipt list.
int TReceiptEntryForm::ReturnMessage() const
{
    switch (origin_) {
    case 1: return WM_SHOW_CUSTOMERS;
    case 2: return WM_ENTER_INVOICE;
    case 3: return WM_LIST_INVOICES;
    default: return WM_LIST_RECEIPTS;
    }
}

QObject* TReceiptEntryForm::mainWindow() const
{
    return window();
}

// An entry with money in it is kept across hiding and showing. Otherwise the screen starts afresh,
// with a newly loaded customer list and an empty customer box.
void TReceiptEntryForm::FormShow()
{
    TRzChildForm::FormShow();
    LoadPrintFlag();
    const bool noEntry = cbCustomers_->currentText().isEmpty() ||
                         (allocation_->Received() == 0 && allocation_->Remaining() == 0);
    if (noEntry) {
        reloadCustomers();
        // Drops a code that was chosen but led to no amounts. ClearEntry leaves the customer box
        // alone, so this is also where a cancelled entry's code goes.
        if (!cbCustomers_->currentText().isEmpty()) SetCustomerCode(QString());
    } else if (customersStale_) {
        followCustomers();
    }
}

void TReceiptEntryForm::UpdateTitle()
{
    SetTitle((system_.Company().Company_Name.text() + QStringLiteral(" - Receipt")).left(titleLength));
}

// The flag is kept per company and counts as on when the company has none. It is copied to the
// application settings so that both agree from the start.
void TReceiptEntryForm::LoadPrintFlag()
{
    const bool print = ReadCompanyFlag(QStringLiteral("Immediate_Receipt_Printing"), true);
    cbPrintImmediately_->setChecked(print);
    if (hasService<TApplicationSettings>()) GetApplicationSettings().Immediate_Receipt_Printing = print;
}

void TReceiptEntryForm::reloadCustomers()
{
    // Reloading the table must not lose the code typed into the box. The
    // table is shared with the invoice screen, which lists the cash-sale
    // customer: it is loaded whole and this box leaves that customer out.
    const QString code = cbCustomers_->currentText();
    {
        // Loading the table changes the box's rows and selection; without the blocker that could
        // be taken for the user choosing a customer.
        const QSignalBlocker block(cbCustomers_);
        common_.LoadCustomerTable(true);
        // The cash-sale customer may not exist; the filter then gets an empty code and hides
        // nobody.
        const TCustomer* cashSale = system_.Customers().FindByLRN(system_.Company().Cash_Sales_Customer_LRN);
        static_cast<ReceiptCustomersModel*>(customerModel_)
            ->SetCashSaleCode(cashSale && cashSale->Rec.LRN != 0 ? cashSale->Rec.Code.text() : QString());
        // Taking away the selection also empties the edit text, so the code saved above has to be
        // put back after it, not before.
        cbCustomers_->setCurrentIndex(-1);
        cbCustomers_->setEditText(code);
    }
    customersStale_ = false;
}

// Brings the entry in line with a changed customer list while disturbing it as little as possible.
void TReceiptEntryForm::followCustomers()
{
    reloadCustomers();
    const TCustomer* customer = system_.Customers().FindByCode(cbCustomers_->currentText());
    // If the code now leads to another record, or to none, the rows belong to the wrong customer
    // and are loaded anew. If it is the same record, only the name is renewed, and the ticks and
    // amounts stay.
    if (!allocation_->IsCustomer(customer) && !cbCustomers_->currentText().isEmpty())
        CustomerChanged();
    else if (customer)
        liName_->setText(customer->Rec.Name.text());
}

// ---------------------------------------------------------------------------
// Messages

bool TReceiptEntryForm::HandleMessage(ProgramMessage& m)
{
    // True means that the message has been dealt with here. Messages not listed go to the base
    // class.
    switch (m.number()) {
    case WM_ENTER_RECEIPT:
        enterReceipt(m);
        return true;
    case WM_RECEIPT_NOW:
        if (const auto* request = m.dataAs<TReceiptNow>()) {
            // The LRN is taken instead of the pointer because the request may have to wait, and
            // the customer record could be gone by then.
            const qint32 customer = request->Customer() ? request->Customer()->Rec.LRN : 0;
            // An entry in progress must not be overwritten without asking. The request is put
            // aside, and enterReceipt carries it out once the user has agreed to drop the entry.
            if (HasUnsavedData())
                deferredReceiptNow_ = DeferredReceiptNow{customer, request->Reference()};
            else
                receiptNow(customer, request->Reference());
        }
        return true;
    case WM_CUSTOMERS_CHANGED:
        // Every posted document changes a customer: a hidden screen catches
        // up when it is shown rather than reload the whole list each time.
        if (isVisible())
            followCustomers();
        else
            customersStale_ = true;
        return true;
    case WM_INVOICES_CHANGED:
    case WM_CREDIT_NOTES_CHANGED:
    case WM_RECEIPTS_CHANGED:
        // A change elsewhere keeps what the user has ticked on the rows that
        // are still there. While this screen posts, the entry is cleared
        // right afterwards.
        if (!posting_) refreshAllocation();
        return true;
    case WM_COMPANY_CLOSING:
        // The records the rows point at are about to go.
        allocation_->Load(nullptr);
        fillInvoiceGrid();
        fillCreditGrid();
        return true;
    case WM_COMPANY_CHANGED: {
        // The list must come from the new company before anything else is looked up. The old code
        // is then removed, since it could belong to a different customer here.
        reloadCustomers();
        {
            const QSignalBlocker block(cbCustomers_);
            cbCustomers_->setEditText(QString());
        }
        CustomerChanged();
        ClearEntry();
        UpdateTitle();
        LoadPrintFlag();
        return true;
    }
    case WM_COMPANY_DETAILS_CHANGED:
        UpdateTitle();
        // Amounts are formatted with the company's settings, so they are written again even though
        // their values are the same.
        showAllocation();
        return true;
    case WM_PROCESSING_DATE_CHANGED:
        // A date the user has typed into the entry is replaced as well.
        eDate_->setText(FormatJulDate(system_.Company().Current_Processing_Date, u"dd/mm/yyyy"));
        return true;
    default:
        return TRzChildForm::HandleMessage(m);
    }
}

// Decides between keeping the current entry and starting a new one. A new one is filled from a
// waiting request, from the customer sent with the message, or left blank.
void TReceiptEntryForm::enterReceipt(const ProgramMessage& m)
{
    origin_ = m.origin();
    // The request is taken out at once, so it is used at most once: if the user goes on with the
    // old entry it is dropped and doesn't surface at a later message.
    std::optional<DeferredReceiptNow> request = std::exchange(deferredReceiptNow_, std::nullopt);
    // receiptNow has already prepared the entry that this message is meant to open; clearing it
    // here would lose the invoice just filled in. ClearEntry takes the flag back.
    if (receiptNowPending_) return;
    if (HasUnsavedData()) {
        MessageRequest ask;
        ask.caption = QStringLiteral("Add Receipt");
        ask.text = QStringLiteral(
            "You are already entering a receipt. What do you want to do with the receipt you are currently entering?");
        ask.icon = DialogIcon::Image;
        ask.imageIndex = addReceiptImage;
        ask.buttons = {{QStringLiteral("Continue"), mrYes},
                       {QStringLiteral("Delete it and add a new receipt"), mrNo},
                       {QStringLiteral("Cancel"), mrCancel}};
        ask.defaultResult = mrYes;
        // Escape keeps the entry: it must never be the button that deletes it.
        ask.escapeResult = mrCancel;
        const int answer = RunMessageDialog(ask);
        if (answer == mrCancel) {
            PostProgramMessage(mainWindow(), ReturnMessage());
            return;
        }
        // Continue leaves the entry on the screen as it is. Only the delete button gets past this
        // line to the clearing below.
        if (answer != mrNo) return;
    }
    if (request) {
        receiptNow(request->customer, request->invoiceNumber);
        return;
    }
    ClearEntry();
    if (const auto* customer = m.dataAs<TCustomer>()) {
        SetCustomerCode(customer->Rec.Code.text());
        // The customer is already known, so the user starts at the date instead of the customer
        // box.
        SetFirstControl(eDate_);
        SelectFirstControl();
    }
}

// Starts a receipt that pays one given invoice in full. If the customer or invoice is not found,
// the entry stays open without that part filled in.
void TReceiptEntryForm::receiptNow(qint32 customerLRN, qint32 invoiceNumber)
{
    // Must come before the flag is set, because ClearEntry resets it.
    ClearEntry();
    receiptNowPending_ = true;
    if (const TCustomer* customer = customerLRN ? system_.Customers().FindByLRN(customerLRN) : nullptr)
        SetCustomerCode(customer->Rec.Code.text());
    const auto& rows = allocation_->Invoices();
    for (int r = 0; r < int(rows.size()); ++r) {
        if (rows[size_t(r)].number != invoiceNumber) continue;
        // Remembered for DoSave, which announces changed invoices after such a receipt has been
        // posted.
        if (const Invoice_Header_Rec* invoice = system_.Invoices().FindByReference(invoiceNumber))
            receiptNowInvoice_ = invoice->LRN;
        allocation_->SetFullyPaid(r, true);
        const InvoiceRow& row = allocation_->Invoices()[size_t(r)];
        // An invoice of 10000 with a discount of 500 sets Received to 9500. If nothing was paid on
        // it before, that equals the amount SetFullyPaid has just put on the row, and Remaining
        // comes to 0.
        allocation_->SetReceived(row.DiscountedTotal() != 0 ? row.DiscountedTotal() : row.total);
        eAmountReceived_->setText(AmountText(allocation_->Received()));
        showAllocation();
        gdInvoices_->setCurrentCell(r, icDate);
        break;
    }
    eRefce_->setText(QString::number(NextReceiptNumber(system_.Company(), system_.Receipts())));
}

// ---------------------------------------------------------------------------
// The entry

void TReceiptEntryForm::ClearEntry()
{
    receiptNowPending_ = false;
    allocation_->Load(nullptr);
    // Load leaves the amount received alone, so it is cleared separately; otherwise the old money
    // would show up as Remaining.
    allocation_->SetReceived(0);
    fillInvoiceGrid();
    fillCreditGrid();
    for (QLineEdit* e : {eChequeNumber_, eAccount_, eBank_, eBranch_})
        e->clear();
    meNotes_->clear();
    eRefce_->setText(QString::number(NextReceiptNumber(system_.Company(), system_.Receipts())));
    eAmountReceived_->setText(AmountText(0));
    liName_->setText(QStringLiteral(" "));
    {
        const QSignalBlocker block(cbCredits_);
        cbCredits_->setChecked(false);
        // With no customer loaded there is no unallocated money to use. The box has to agree with
        // the allocation, which has dropped the choice in Load.
        cbCredits_->setEnabled(false);
    }
    showTotals();
    eDate_->setText(FormatJulDate(system_.Company().Current_Processing_Date, u"dd/mm/yyyy"));
}

// Sets the code and loads the customer in one step. All code paths that choose a customer should
// go through here, since setting the text alone loads nothing.
void TReceiptEntryForm::SetCustomerCode(const QString& code)
{
    {
        const QSignalBlocker block(cbCustomers_);
        cbCustomers_->setEditText(code);
    }
    CustomerChanged();
}

// Loads the customer for the code in the box and starts the allocation again, so ticks and amounts
// entered so far are lost. An empty or unknown code leaves the lists empty and clears the name and
// bank details.
void TReceiptEntryForm::CustomerChanged()
{
    const QString code = cbCustomers_->currentText();
    // Noted before loading, so that the editingFinished handler doesn't load the same code a
    // second time.
    loadedCode_ = code;
    TCustomer* customer = nullptr;
    {
        // Held for this block only, while fields and grids change together; the message to the
        // user below comes after it is released.
        const UILock lock(system_);
        customer = code.isEmpty() ? nullptr : system_.Customers().FindByCode(code);
        if (customer) {
            liName_->setText(customer->Rec.Name.text());
            eBank_->setText(customer->Rec.Bank_Name.text());
            eBranch_->setText(customer->Rec.Branch_Name.text());
            eAccount_->setText(customer->Rec.Account_Number.text());
            // The bank details belong to the customer, but a cheque number belongs to one payment,
            // so it is not carried over.
            eChequeNumber_->clear();
        } else {
            liName_->setText(QStringLiteral(" "));
            for (QLineEdit* e : {eBank_, eBranch_, eAccount_, eChequeNumber_})
                e->clear();
        }
        allocation_->Load(customer);
        {
            const QSignalBlocker block(cbCredits_);
            // Must follow Load, which works out whether this customer has unallocated money.
            cbCredits_->setEnabled(allocation_->UseUnallocatedEnabled());
            cbCredits_->setChecked(allocation_->UseUnallocated());
        }
        fillInvoiceGrid();
        fillCreditGrid();
        showTotals();
    }
    // An opening balance that is still owing has a row among the invoices, so a customer who owes
    // only that does not get this message.
    if (!code.isEmpty() && allocation_->Invoices().empty() && allocation_->Credits().empty())
        FAlert()->ShowMsg(cbCustomers_, QStringLiteral("This customer has no invoices and no credit notes"));
}

// Used when documents change elsewhere. Unlike CustomerChanged it goes through Refresh, so the
// user's ticks, amounts and bank details stay. The grids are filled again because the number of
// rows may have changed.
void TReceiptEntryForm::refreshAllocation()
{
    allocation_->Refresh();
    {
        const QSignalBlocker block(cbCredits_);
        cbCredits_->setEnabled(allocation_->UseUnallocatedEnabled());
        cbCredits_->setChecked(allocation_->UseUnallocated());
    }
    fillInvoiceGrid();
    fillCreditGrid();
    showTotals();
    // A receipt posted elsewhere may have taken the number shown.
    if (system_.Receipts().FindByReference(eRefce_->text().toInt()))
        eRefce_->setText(QString::number(NextReceiptNumber(system_.Company(), system_.Receipts())));
}

// ---------------------------------------------------------------------------
// The grids

void TReceiptEntryForm::fillInvoiceGrid()
{
    // Every setText below would otherwise reach invoiceItemChanged and be treated as the user's
    // input, with half of the row still missing.
    const QSignalBlocker block(gdInvoices_);
    const auto& rows = allocation_->Invoices();
    gdInvoices_->clearContents();
    gdInvoices_->setRowCount(int(rows.size()));
    const bool any = !rows.empty();
    lcInvoiceGrid_->setEnabled(any);
    gdInvoices_->setEnabled(any);
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < icCount; ++c) {
            QTableWidgetItem* item;
            if (c == icFullyPaid || c == icApplyDiscount) {
                item = tickItem();
            } else if (c == icAmountPaid) {
                item = new QTableWidgetItem;
                // This is the one column that can be typed into; the others get ticks or display
                // items.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            } else {
                item = shownItem();
            }
            if (c != icDate && c != icNumber && c != icFullyPaid && c != icApplyDiscount)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The grid owns the item from here on and deletes it when the contents are cleared.
            gdInvoices_->setItem(r, c, item);
        }
        // Called once the row is complete, as showInvoiceRow uses the items of all columns without
        // testing for null.
        showInvoiceRow(r);
    }
    // Puts the cursor on the first column the user can change, so the keyboard works straight
    // away.
    if (any) gdInvoices_->setCurrentCell(0, icFullyPaid);
}

void TReceiptEntryForm::showInvoiceRow(int r)
{
    // The caller must have blocked the grid's signals and made sure that the row has its items.
    const InvoiceRow& row = allocation_->Invoices()[size_t(r)];
    auto money = [this](Money m) { return FormatMoney(system_.Company(), MoneyMask, true, m, true); };
    QTableWidgetItem* date = gdInvoices_->item(r, icDate);
    date->setText(gridDate(row.date));
    date->setIcon(row.hasNotes && !common_.ilNote().isEmpty() ? common_.ilNote().first() : QIcon());
    // The opening balance's row is named as its ledger row is.
    gdInvoices_->item(r, icNumber)->setText(row.openingBalance ? QStringLiteral("Op Bal")
                                                              : NumberToPicture(u"#########", row.number).trimmed());
    gdInvoices_->item(r, icTotal)->setText(money(row.total));
    const QString expiry = row.discountDate != 0 ? QStringLiteral("Expiry date ") +
                                                       FormatJulDate(row.discountDate, u"dd/mm/yyyy")
                                                 : QString();
    QTableWidgetItem* discounted = gdInvoices_->item(r, icDiscounted);
    // The cell is empty when the terms offer no discount. The expiry date is given as a tooltip
    // only when there is a discounted total to go with it.
    discounted->setText(row.discountTerms ? money(row.DiscountedTotal()) : QString());
    discounted->setToolTip(row.DiscountedTotal() != 0 ? expiry : QString());
    gdInvoices_->item(r, icBalance)->setText(money(row.balance));
    setTick(gdInvoices_->item(r, icFullyPaid), row.fullyPaid);
    // Written with AmountText, not FormatMoney, because this cell is edited and ParseAmountText
    // has to be able to read its text back.
    gdInvoices_->item(r, icAmountPaid)->setText(AmountText(row.amountPaid));
    setTick(gdInvoices_->item(r, icApplyDiscount), row.applyDiscount);
    QTableWidgetItem* applied = gdInvoices_->item(r, icDiscountApplied);
    applied->setText(AmountText(row.discountApplied));
    applied->setToolTip(row.applyDiscount ? expiry : QString());
    // A discount taken after its last date is shown in red.
    applied->setForeground(row.DiscountLate(system_.Company().Current_Processing_Date) ? QBrush(Qt::red)
                                                                                         : QBrush());
}

void TReceiptEntryForm::fillCreditGrid()
{
    const QSignalBlocker block(gdCredits_);
    const auto& rows = allocation_->Credits();
    gdCredits_->clearContents();
    gdCredits_->setRowCount(int(rows.size()));
    // The whole group goes away when there are no credit notes, whereas the invoice grid stays
    // visible but disabled.
    lcCreditGrid_->setVisible(!rows.empty());
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < ccCount; ++c) {
            QTableWidgetItem* item = c == ccUseCredit ? tickItem() : shownItem();
            if (c == ccAmount) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            gdCredits_->setItem(r, c, item);
        }
        showCreditRow(r);
    }
    if (!rows.empty()) gdCredits_->setCurrentCell(0, ccUseCredit);
}

void TReceiptEntryForm::showCreditRow(int r)
{
    const CreditRow& row = allocation_->Credits()[size_t(r)];
    QTableWidgetItem* date = gdCredits_->item(r, ccDate);
    date->setText(gridDate(row.date));
    date->setIcon(row.hasNotes && !common_.ilNote().isEmpty() ? common_.ilNote().first() : QIcon());
    gdCredits_->item(r, ccNumber)->setText(NumberToPicture(u"#########", row.number).trimmed());
    // Shows the row's creditAmount, so ticking a partly used credit note changes the figure: a
    // total of 5000 with 2000 left shows 5000 before and 2000 after.
    gdCredits_->item(r, ccAmount)
        ->setText(FormatMoney(system_.Company(), MoneyMask, true, row.creditAmount, true));
    setTick(gdCredits_->item(r, ccUseCredit), row.useCredit);
}

// Writes the allocation into the existing items, which keeps the cursor where it is. Use the fill
// methods when rows were added or removed. Both row counts are tested so that a grid not yet
// refilled can't lead to a missing row.
void TReceiptEntryForm::showAllocation()
{
    {
        const QSignalBlocker block(gdInvoices_);
        for (int r = 0; r < gdInvoices_->rowCount() && r < int(allocation_->Invoices().size()); ++r)
            showInvoiceRow(r);
    }
    {
        const QSignalBlocker block(gdCredits_);
        for (int r = 0; r < gdCredits_->rowCount() && r < int(allocation_->Credits().size()); ++r)
            showCreditRow(r);
    }
    showTotals();
}

void TReceiptEntryForm::showTotals()
{
    auto money = [this](Money m) { return FormatMoney(system_.Company(), MoneyMask, true, m, true); };
    // Shows what is left after allocation, not what was available at first, so it goes down as
    // unallocated money is used.
    cxExistingCredits_->setText(money(allocation_->UnallocatedLeft()));
    cxCreditNotes_->setText(money(allocation_->CreditNotesLeft()));
    cxExistingCreditsUsed_->setText(money(allocation_->Allocated()));
    cxCreditNotesUsed_->setText(money(allocation_->Credited()));
    cxInvoiceTotal_->setText(money(allocation_->InvoiceTotal()));
    cxBalance_->setText(money(allocation_->Remaining()));
    // Received is rewritten only when it no longer says the same amount, so
    // typing into it is never disturbed.
    const std::optional<Money> shown = ParseAmountText(eAmountReceived_->text());
    // While the user types "12.", the text already reads as 1200 and equals Received, so it is
    // left alone. After "=" or a cleared entry the two differ and the text is replaced.
    if (!shown || *shown != allocation_->Received()) eAmountReceived_->setText(AmountText(allocation_->Received()));
}

// Passes a tick or a typed amount on to the allocation, then shows everything again, since one
// change can alter the row's other cells and the totals.
void TReceiptEntryForm::invoiceItemChanged(QTableWidgetItem* item)
{
    const int r = item->row();
    if (r < 0 || r >= int(allocation_->Invoices().size())) return;
    const bool on = item->checkState() == Qt::Checked;
    switch (item->column()) {
    case icFullyPaid:
        // An item also reports changes other than its tick. Comparing with the allocation makes
        // sure that only a real change is passed on.
        if (on != allocation_->Invoices()[size_t(r)].fullyPaid) allocation_->SetFullyPaid(r, on);
        break;
    case icApplyDiscount:
        if (on != allocation_->Invoices()[size_t(r)].applyDiscount) allocation_->SetApplyDiscount(r, on);
        break;
    case icAmountPaid: {
        // A text that can't be read changes nothing; showAllocation below puts the old amount back
        // into the cell.
        const std::optional<Money> amount = ParseAmountText(item->text());
        if (amount && *amount != allocation_->Invoices()[size_t(r)].amountPaid)
            allocation_->SetAmountPaid(r, *amount);
        break;
    }
    default:
        return;
    }
    showAllocation();
}

void TReceiptEntryForm::creditItemChanged(QTableWidgetItem* item)
{
    const int r = item->row();
    if (item->column() != ccUseCredit || r < 0 || r >= int(allocation_->Credits().size())) return;
    const bool on = item->checkState() == Qt::Checked;
    // As in the invoice grid, only a tick that differs from the allocation counts as an edit.
    if (on != allocation_->Credits()[size_t(r)].useCredit) allocation_->SetUseCredit(r, on);
    showAllocation();
}

// Returns true when the key has been used up, and false to let the grid handle it as usual.
bool TReceiptEntryForm::invoiceGridKey(QKeyEvent* key)
{
    const int r = gdInvoices_->currentRow();
    const int c = gdInvoices_->currentColumn();
    const int rows = int(allocation_->Invoices().size());
    // Keys reach the grid itself only while no cell editor has the focus.
    if (key->key() == Qt::Key_Equal) {
        equalsClick();
        return true;
    }
    // The grid has no current row when it is empty; "=" above still works then.
    if (r < 0 || r >= rows) return false;
    if (key->key() == Qt::Key_Delete) {
        // Ctrl+Delete clears the row's payment from any column. Delete alone depends on the
        // column: the discount column loses just the discount, and the display columns leave the
        // key to the grid.
        if (key->modifiers() & Qt::ControlModifier) {
            allocation_->SetFullyPaid(r, false);
        } else if (c == icFullyPaid || c == icAmountPaid) {
            allocation_->SetFullyPaid(r, false);
        } else if (c == icApplyDiscount) {
            allocation_->SetApplyDiscount(r, false);
        } else {
            return false;
        }
        showAllocation();
        return true;
    }
    // The arrows keep the cursor in the editable columns.
    const bool leftOfEditable = c < icAmountPaid;
    switch (key->key()) {
    case Qt::Key_Left:
        if (!leftOfEditable) return false;
        gdInvoices_->setCurrentCell(r, icFullyPaid);
        return true;
    case Qt::Key_Right:
        // From the display columns Right jumps to Fully Paid; from Fully Paid onwards the grid
        // moves on by itself.
        if (c >= icFullyPaid) return false;
        gdInvoices_->setCurrentCell(r, icFullyPaid);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!leftOfEditable) return false;
        // The clamp stops the cursor at the first and last row: Up in row 0 stays in row 0.
        gdInvoices_->setCurrentCell(std::clamp(r + (key->key() == Qt::Key_Up ? -1 : 1), 0, rows - 1), icFullyPaid);
        return true;
    default:
        return false;
    }
}

// The credit grid's counterpart of invoiceGridKey, with Use Credit as the only column to work in.
bool TReceiptEntryForm::creditGridKey(QKeyEvent* key)
{
    const int r = gdCredits_->currentRow();
    const int c = gdCredits_->currentColumn();
    const int rows = int(allocation_->Credits().size());
    if (key->key() == Qt::Key_Equal) {
        equalsClick();
        return true;
    }
    if (r < 0 || r >= rows) return false;
    if (key->key() == Qt::Key_Delete) {
        // Ctrl+Delete also sets the shown credit to 0, while Delete on the tick just takes the
        // credit out of use and leaves its amount on show.
        if (key->modifiers() & Qt::ControlModifier)
            allocation_->ClearCredit(r);
        else if (c == ccUseCredit)
            allocation_->SetUseCredit(r, false);
        else
            return false;
        showAllocation();
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // In the tick column the grid handles the arrows itself; from any other column they lead
        // back to the tick.
        if (c == ccUseCredit) return false;
        gdCredits_->setCurrentCell(r, ccUseCredit);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (c == ccUseCredit) return false;
        gdCredits_->setCurrentCell(std::clamp(r + (key->key() == Qt::Key_Up ? -1 : 1), 0, rows - 1), ccUseCredit);
        return true;
    default:
        return false;
    }
}

// Sees the keys of the watched widgets before they do. Returning true keeps a key from reaching
// its widget.
bool TReceiptEntryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return TRzChildForm::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    bool handled = false;
    Guarded([&] {
        if (watched == gdInvoices_) {
            handled = invoiceGridKey(key);
            return;
        }
        if (watched == gdCredits_) {
            handled = creditGridKey(key);
            return;
        }
        // "=" works as the button does from every watched field, so it never ends up as text in
        // one of them, such as the customer code.
        if (key->key() == Qt::Key_Equal) {
            equalsClick();
            handled = true;
            return;
        }
        if ((watched == cbCustomers_ || watched == cbCustomers_->lineEdit()) && key->key() == Qt::Key_Insert &&
            hasService<MasterDataEntry>()) {
            const qint32 lrn = GetMasterDataEntry().AddCustomer(this);
            // Asks the main window to save the data, since a customer has just been added; a
            // negative number means that none was.
            if (lrn >= 0) PostProgramMessage(mainWindow(), WM_SAVE_DATA);
            if (lrn >= 0)
                if (const TCustomer* added = system_.Customers().FindByLRN(lrn)) {
                    // The list is loaded first so that it contains the new customer when the code
                    // is chosen.
                    reloadCustomers();
                    SetCustomerCode(added->Rec.Code.text());
                }
            // Set even when no customer was added, so the Insert key doesn't go on to the customer
            // box.
            handled = true;
        }
    });
    return handled || TRzChildForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Received, "=" and the payment method

void TReceiptEntryForm::receivedEdited()
{
    const std::optional<Money> amount = ParseAmountText(eAmountReceived_->text());
    // Text that can't be read counts as 0 for now. A lone "-" also reads as 0, and because that
    // matches Received, showTotals leaves it in place for the user to type on.
    allocation_->SetReceived(amount.value_or(0));
    showTotals();
}

// Runs when the user leaves the field: an overlong amount is refused and set to 0, and any other
// is rewritten with two decimals, so "5" becomes "5.00".
void TReceiptEntryForm::receivedValidate()
{
    const QString text = eAmountReceived_->text();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // The limit is on the length of the text, decimals included: "123456789.00" has 12 characters
    // and passes, while "1234567890.00" has 13 and is refused.
    if (text.size() > 12 || point >= 12) {
        FAlert()->ShowMsg(eAmountReceived_, allocation_->TooMuchText());
        allocation_->SetReceived(0);
        eAmountReceived_->setText(AmountText(0));
        showTotals();
        return;
    }
    allocation_->SetReceived(ParseAmountText(text).value_or(0));
    eAmountReceived_->setText(AmountText(allocation_->Received()));
    showTotals();
}

void TReceiptEntryForm::equalsClick()
{
    allocation_->Equals();
    eAmountReceived_->setText(AmountText(allocation_->Received()));
    showTotals();
}

void TReceiptEntryForm::paymentMethodChanged()
{
    // Hiding the group does not empty it: entryFields still passes on the bank details when
    // another method is chosen.
    lgChequeItems_->setVisible(ePaymentMethod_->currentIndex() == pmCheque);
}

// ---------------------------------------------------------------------------
// Saving

ReceiptEntryFields TReceiptEntryForm::entryFields() const
{
    // Gathers the fields as they are on the screen, without judging them; ReceiptAllocation::Check
    // does that.
    ReceiptEntryFields f;
    f.customerCode = cbCustomers_->currentText();
    f.date = StrToJulDate(eDate_->text().trimmed(), u"dd/mm/yyyy");
    // An unreadable date is passed on as 0, the same value as a date that was never set.
    if (f.date == BadDate) f.date = 0;
    // A text that is not a number gives 0, which Check refuses as a receipt number.
    f.number = eRefce_->text().toInt();
    f.notes = meNotes_->toPlainText();
    // The index is -1 when nothing is selected; without the max it would turn into 255 in the
    // unsigned byte.
    f.paymentMethod = quint8(std::max(0, ePaymentMethod_->currentIndex()));
    f.bank = eBank_->text();
    f.branch = eBranch_->text();
    f.accountNumber = eAccount_->text();
    f.chequeNumber = eChequeNumber_->text();
    return f;
}

// Puts the message at the control that caused it. A problem with the entry as a whole is shown at
// the button that was pressed, or at the Save and Add New button if none was given.
void TReceiptEntryForm::showProblem(const ReceiptProblem& problem, QWidget* asker)
{
    switch (problem.field) {
    case ReceiptField::Customer: FAlert()->ShowMsg(cbCustomers_, problem.message); break;
    case ReceiptField::Date: FAlert()->ShowMsg(eDate_, problem.message); break;
    case ReceiptField::Received: FAlert()->ShowMsg(eAmountReceived_, problem.message); break;
    case ReceiptField::Number: FAlert()->ShowMsg(eRefce_, problem.message); break;
    case ReceiptField::SaveButton: FAlert()->ShowMsg(btnSaveExit_, problem.message); break;
    case ReceiptField::AmountPaid: ShowCellError(gdInvoices_, icAmountPaid, problem.row, problem.message, true); break;
    case ReceiptField::Asker: FAlert()->ShowMsg(asker ? asker : btnSave_, problem.message); break;
    }
}

// Returns false when the user wants to stop the save. The answers are written into plan, which
// must be a copy of the allocation, because a refund changes its amounts.
bool TReceiptEntryForm::askQuestions(ReceiptAllocation& plan)
{
    switch (plan.QuestionBeforeSave()) {
    case ReceiptQuestion::UnallocatedPayment:
        // Agreeing changes nothing in the plan: the surplus simply stays as what Remaining shows.
        return AskYesNo(QStringLiteral("Unallocated Payment"),
                        QStringLiteral("This payment exceeds the invoice amount(s).\rAn unallocated payment will be "
                                       "created against this customer's account.\r\rDo you wish to continue?"),
                        mrYes);
    case ReceiptQuestion::RefundOrCredit: {
        const QString symbol(CurrencySymbol(system_.Company()));
        const QString remaining = AmountText(plan.Remaining());
        const int answer = AskYesNoCancelCustom(
            QStringLiteral("Receipt"),
            QStringLiteral("Are you refunding %1%2 to the customer, or do you want to create an unallocated payment "
                           "of %1%2 against the customer's account?")
                .arg(symbol, remaining),
            QStringLiteral("&Refund"), QStringLiteral("&Credit"), mrYes);
        if (answer == mrCancel) return false;
        // For a refund the plan's Received is lowered by what remains, usually below 0. For a
        // credit the plan is left as it is and the remainder stays on the account.
        if (answer == mrYes) plan.AnswerRefund();
        return true;
    }
    case ReceiptQuestion::RefundAllUnallocated:
        if (!AskYesNo(QStringLiteral("Unallocated Payment"),
                      QStringLiteral("Are you sure you want to refund all unallocated payments to this customer?"),
                      mrYes))
            return false;
        plan.AnswerRefundAll();
        return true;
    case ReceiptQuestion::None:
        return true;
    }
    return true;
}

// Posts the plan, saves the company, prints if wanted and then tells the other screens. Returns
// false, with the error already shown, when the posting itself failed.
bool TReceiptEntryForm::post(const ReceiptAllocation& plan)
{
    const TProcLogger log = LogEnter(QStringLiteral("TReceiptEntryForm.PostReceipt"));
    const ReceiptPosting posting = plan.Posting(entryFields());
    PostedReceipt posted;
    // While this is set, HandleMessage ignores document changes, so announcing this receipt
    // doesn't rebuild rows that are about to be cleared. Each way out below has to reset it, or
    // later changes would no longer reach the screen.
    posting_ = true;
    system_.ShowStatus(QStringLiteral("Saving Receipt"));
    try {
        posted = PostReceipt(system_, posting);
    } catch (const Exception& e) {
        // Nothing was posted; the entry stays as typed.
        system_.ClearStatus();
        posting_ = false;
        ShowErrorMessage(e.message());
        return false;
    }
    // Kept for DoSave, which announces the changed credit notes after the entry has been cleared.
    creditNotesApplied_ = !posted.creditNotes.empty();
    // The receipt is on disk before the viewer can print its number; a save
    // waits for the operation in progress, so the status ends first.
    system_.ClearStatus();
    SaveCompanyNow();
    try {
        const auto& view = GetSalesOutputHooks().viewReceipt;
        if (cbPrintImmediately_->isChecked() && view) view(this, *posted.receipt);
        AnnounceReceipt(system_, posted);
    } catch (...) {
        // The receipt is already posted and saved at this point; the flag is reset and the error
        // goes on to the caller.
        posting_ = false;
        throw;
    }
    posting_ = false;
    return true;
}

// The common path of both save buttons. Returns true only when a receipt was posted and the screen
// is ready for the next one; on false the entry is still there to be corrected.
bool TReceiptEntryForm::DoSave(QWidget* asker)
{
    const bool print = cbPrintImmediately_->isChecked();
    if (hasService<TApplicationSettings>()) GetApplicationSettings().Immediate_Receipt_Printing = print;
    // The print choice is remembered even if the checks below refuse the entry.
    WriteCompanyFlag(QStringLiteral("Immediate_Receipt_Printing"), print);

    bool askStatementDate = false;
    // Nothing has been changed or asked up to here, so a failed check just shows its message.
    if (const std::optional<ReceiptProblem> problem = allocation_->Check(entryFields(), askStatementDate)) {
        showProblem(*problem, asker);
        return false;
    }
    // Only asks: the statements become invalid when the receipt is posted.
    if (askStatementDate &&
        !AskYesNo(QStringLiteral("Receipt Date"),
                  QStringLiteral("This receipt date is in a period for which statements have already been "
                                 "run.\r\rAre you sure you wish to use this date?"),
                  mrYes))
        return false;
    // The answers change a copy: an entry that is not posted stays as typed.
    ReceiptAllocation plan = *allocation_;
    if (!askQuestions(plan)) return false;

    // Both buttons are off while posting, so a second click can't post the same entry again. They
    // are switched on again on the normal path and in the catch block alike.
    btnSave_->setEnabled(false);
    btnSaveExit_->setEnabled(false);
    bool posted = false;
    try {
        posted = post(plan);
    } catch (...) {
        btnSave_->setEnabled(true);
        btnSaveExit_->setEnabled(true);
        throw;
    }
    btnSave_->setEnabled(true);
    btnSaveExit_->setEnabled(true);
    if (!posted) return false;

    // The customer goes first: SetCustomerCode empties the box, the rows and the bank details, and
    // ClearEntry then resets the amounts, notes, date and number.
    SetCustomerCode(QString());
    ClearEntry();
    // Sent after the clearing, so that this screen, which gets the message too, has no old rows
    // left to refresh.
    if (receiptNowInvoice_ > 0) system_.BroadcastMessage(WM_INVOICES_CHANGED, ckRefresh, nullptr);
    if (creditNotesApplied_) system_.BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckRefresh, nullptr);
    cbCustomers_->setFocus();
    return true;
}

void TReceiptEntryForm::btnSaveClick()
{
    DoSave(btnSave_);
}

void TReceiptEntryForm::btnSaveExitClick()
{
    // Stored by this button only, and before the save is tried; the constructor reads it for the
    // first state of the print box.
    if (hasService<TApplicationSettings>())
        GetApplicationSettings().Print_Receipts_Immediately = cbPrintImmediately_->isChecked();
    // The screen is left only after a successful save; otherwise the user stays with the message
    // and the entry.
    if (DoSave(btnSaveExit_)) btnFinishedClick();
}

// Discards the entry without asking and posts the message that opens the screen the user came
// from. After a save the entry is already empty, so clearing it again does no harm.
void TReceiptEntryForm::btnFinishedClick()
{
    ClearEntry();
    PostProgramMessage(mainWindow(), ReturnMessage());
}

} // namespace qm
