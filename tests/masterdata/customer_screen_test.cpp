/*
 * Tests the customer screen at two levels: first its rules on hand-built records, then the real
 * form in a window with a company behind it. In the form tests, records are put into the company's
 * stores, the screen is opened or a message is broadcast, the cascade recalculates the balances,
 * and the grids are read back. Adding a record tells nobody, so data must be in place before the
 * open or be followed by a broadcast. Answers to dialogs are queued before the action that asks,
 * and settle() has to run before posted work, such as a save, can be counted.
 */
#include "common/fake_output.h"
#include "core/day_dates.h"
#include "frame/document_output.h"
#include "frame/grid_manager.h"
#include "frame/edit_note_form.h"
#include "masterdata/customer_cascade.h"
#include "masterdata/customer_form.h"
#include "masterdata/customer_grid_model.h"
#include "masterdata/customer_screen_rules.h"
#include "masterdata/item_form.h"
#include "masterdata_fixture.h"
#include "store/balances.h"
#include "store/ledger_records.h"
#include "store/quote_records.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <QTextDocument>
#include <gtest/gtest.h>

#include <cmath>

namespace qm {
namespace {

using test::d;
using test::MasterData;
using test::settle;

// Hands out customers that belong to no company. The static list owns them until the program ends,
// so the pointers stay valid across tests and while the list grows; only the owning pointers are
// moved.
TCustomer* plainCustomer(const char* code)
{
    static std::vector<std::unique_ptr<TCustomer>> kept;
    kept.push_back(std::make_unique<TCustomer>());
    kept.back()->Rec.Code.setText(QLatin1String(code));
    return kept.back().get();
}

// ---- Rules without a window ----------------------------------------------

TEST(CustomerScreenRules, EightFiltersAndAnIndexOutOfRange)
{
    struct Case
    {
        const char* name;
        Money current, minus1, minus2, minus3, total;
        bool tagged, recent;
        // Kept as one array so that a row reads as the full answer for one customer, with the
        // out-of-range answer in the last place.
        bool passes[9]; // filters 0..7, then an index out of range
    };
    // Filters 1 to 4 narrow by age: 200 in the third period passes 1, 2 and 3 but not 4. Filters 5
    // and 6 are opposites for untagged customers: 5 takes a non-zero total without a recent
    // invoice, so a credit of -100 passes it while passing none of 1 to 4. A tagged customer
    // passes filter 7 alone.
    const Case cases[] = {
        {"clear", 0, 0, 0, 0, 0, false, false, {1, 0, 0, 0, 0, 0, 1, 0, 1}},
        {"current", 500, 0, 0, 0, 500, false, true, {1, 1, 0, 0, 0, 0, 1, 0, 1}},
        {"one period", 0, 300, 0, 0, 300, false, false, {1, 1, 1, 0, 0, 1, 0, 0, 1}},
        {"two periods", 0, 0, 200, 0, 200, false, false, {1, 1, 1, 1, 0, 1, 0, 0, 1}},
        {"three periods", 0, 0, 0, 100, 100, false, true, {1, 1, 1, 1, 1, 0, 1, 0, 1}},
        {"in credit", -100, 0, 0, 0, -100, false, false, {1, 0, 0, 0, 0, 1, 0, 0, 1}},
        {"tagged", 0, 0, 0, 900, 900, true, true, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        TCustomer* customer = plainCustomer(c.name);
        // The number links the customer to the set of recent invoices below; the filter looks it
        // up there and does not read any invoice itself.
        customer->Rec.LRN = 77;
        customer->Rec.Current_Balance = c.current;
        customer->Rec.Minus_1_Balance = c.minus1;
        customer->Rec.Minus_2_Balance = c.minus2;
        customer->Rec.Minus_3_Balance = c.minus3;
        customer->Rec.Total_Balance = c.total;
        customer->Rec.Tagged_For_Deletion = c.tagged;
        QSet<qint32> recent;
        if (c.recent)
            recent.insert(77);
        for (int index = 0; index < 8; ++index)
            EXPECT_EQ(CustomerFilterPasses(*customer, index, recent), c.passes[index]) << c.name << " " << index;
        // An index outside the list acts like filter 0 on either side of the range: untagged
        // customers are shown and a tagged one stays hidden.
        EXPECT_EQ(CustomerFilterPasses(*customer, 12, recent), c.passes[8]) << c.name;
        EXPECT_EQ(CustomerFilterPasses(*customer, -1, recent), c.passes[8]) << c.name;
    }
}

// Each invoice belongs to a different customer, so the resulting set shows which one survived. The
// others each miss one condition: 90 days is already too old, a reference number of 0 means not
// finalised, and a void date rules an invoice out.
TEST(CustomerScreenRules, RecentInvoicesAreFinalisedNotVoidedAndUnderNinetyDays)
{
    MasterData k;
    const Date today = d(1, 6, 2024);
    const auto invoice = [&](qint32 customer, Date date, qint32 number, Date voided) {
        Invoice_Header_Rec* h = k.addInvoice(customer, "X", 0);
        h->Date = date;
        h->Reference_No = number;
        h->DateVoided = voided;
    };
    invoice(1, today - 89, 1, 0);
    invoice(2, today - 90, 2, 0);
    invoice(3, today - 5, 0, 0);
    invoice(4, today - 5, 4, today);
    EXPECT_EQ(CustomersWithRecentInvoices(k.system.Invoices(), today), QSet<qint32>{1});
}

// The selection is scanned once, and both the delete caption and the states of the tasks are
// derived from that scan, so the two cannot disagree about what is selected.
TEST(CustomerScreenRules, SelectionCaptionsAndTaskStates)
{
    const qint32 cash = 9;
    TCustomer* clear = plainCustomer("CLEAR");
    clear->Rec.LRN = 1;
    TCustomer* owing = plainCustomer("OWING");
    owing->Rec.LRN = 2;
    owing->Rec.Aged_Total = 1500;
    owing->Rec.Notes = "Rings on Fridays";
    TCustomer* cashSale = plainCustomer("CASHSALE");
    cashSale->Rec.LRN = cash;
    // The scan gets the amount owed through a callback. Here it is the aged total, but the caller
    // can supply another measure of what a customer owes.
    const auto owes = [](const TCustomer& c) { return c.Rec.Aged_Total; };

    struct Case
    {
        const char* name;
        QList<const TCustomer*> selected;
        // 0 for nothing selected, 1 for a single customer and 2 for several; the captions and the
        // tasks branch on it.
        quint8 state;
        bool deletable;
        const char* caption;
    };
    // An empty selection counts as deletable so that the plain caption is kept. The delete task is
    // still off in that case, which the task table further down checks.
    const Case cases[] = {
        {"none", {}, 0, true, "Delete customer(s)"},
        {"one clear", {clear}, 1, true, "Delete customer(s)"},
        {"one owing", {owing}, 1, false, "Cannot delete customer(s) (balance is not zero)"},
        {"cash sale", {cashSale}, 1, false, "Cannot delete customer(s) (cash sales)"},
        {"two clear", {clear, clear}, 2, true, "Delete customer(s)"},
        {"owing among", {clear, owing}, 2, false, "Cannot delete customer(s) (some have non-zero balances)"},
        {"cash among", {clear, cashSale}, 2, false,
         "Cannot delete customer(s) (some have non-zero balances or are cash sales)"},
        // The scan stops at the owing customer: the cash sale below it does
        // not change the caption.
        {"cash below", {clear, clear, owing, cashSale}, 2, false,
         "Cannot delete customer(s) (some have non-zero balances)"},
    };
    for (const Case& c : cases) {
        const CustomerSelectionScan scan = ScanCustomerSelection(c.selected, cash, owes);
        EXPECT_EQ(scan.state, c.state) << c.name;
        EXPECT_EQ(scan.deletable, c.deletable) << c.name;
        EXPECT_EQ(DeleteCustomerCaption(scan), QLatin1String(c.caption)) << c.name;
    }

    // The task table: none, one, the cash sale, several.
    const auto tasks = [&](QList<const TCustomer*> selected, int filter = 0) {
        const CustomerSelectionScan scan = ScanCustomerSelection(selected, cash, owes);
        // The remembered index refers to a customer only when exactly one is selected. In the
        // other states the tasks get a null customer, and the index must not be used.
        return CustomerTasks(filter, scan, scan.state == 1 ? selected[scan.remembered] : nullptr, cash, true);
    };
    const CustomerTaskStates none = tasks({});
    EXPECT_FALSE(none.editCustomer || none.deleteCustomer || none.attachNotes || none.email ||
                 none.envelopeLabelsLetter || none.statements || none.ledgerReport || none.addInvoice);
    const CustomerTaskStates one = tasks({owing});
    EXPECT_TRUE(one.editCustomer && one.attachNotes && one.email && one.envelopeLabelsLetter && one.statements &&
                one.ledgerReport && one.documents && one.addInvoice && one.addOtherDocuments);
    // Delete is the one task refused for a customer who owes 1500; the balance does not stand in
    // the way of editing, mailing or invoicing.
    EXPECT_FALSE(one.deleteCustomer);
    EXPECT_EQ(one.attachNotesCaption, QStringLiteral("Edit the note attached to this customer"));
    EXPECT_EQ(tasks({clear}).attachNotesCaption, QStringLiteral("Attach a note to this customer"));
    const CustomerTaskStates cashOnly = tasks({cashSale});
    // The cash sale customer is a collecting account: it can be invoiced and reported on, but not
    // edited, deleted, written to or given other documents.
    EXPECT_FALSE(cashOnly.editCustomer || cashOnly.deleteCustomer || cashOnly.attachNotes || cashOnly.email ||
                 cashOnly.envelopeLabelsLetter || cashOnly.statements || cashOnly.addOtherDocuments);
    EXPECT_TRUE(cashOnly.addInvoice && cashOnly.ledgerReport && cashOnly.documents);
    const CustomerTaskStates several = tasks({clear, owing});
    // Tasks that need one particular customer go off with several selected, whereas printing
    // labels and statements can run over the whole list.
    EXPECT_FALSE(several.editCustomer || several.attachNotes || several.email || several.ledgerReport ||
                 several.documents || several.addInvoice);
    EXPECT_TRUE(several.envelopeLabelsLetter && several.statements);
    // The same customer without a balance, seen through the deleted filter, can only be restored:
    // the maintenance tasks disappear and no invoice can be added.
    const CustomerTaskStates deleted = tasks({clear}, DeletedCustomersFilter);
    EXPECT_TRUE(deleted.undeleteVisible && deleted.undeleteEnabled);
    EXPECT_FALSE(deleted.maintainVisible || deleted.addInvoice);

    // For one customer the question leaves the number out; from two on it contains the count and
    // the plural.
    EXPECT_EQ(DeleteCustomersQuestion(1).caption, QStringLiteral("Delete Customer?"));
    EXPECT_EQ(DeleteCustomersQuestion(3).caption, QStringLiteral("Delete 3 Customers?"));
    EXPECT_EQ(DeleteCustomersQuestion(3).confirm, QStringLiteral("Delete Customers"));
}

// Only the kind and the voided mark are set, because the row filter and the selection scan need no
// more of an entry than that.
Ledger_Rec entryOf(int kind, bool voided = false)
{
    Ledger_Rec e;
    e.Document_Type = quint8(kind);
    e.Voided = voided;
    return e;
}

TEST(CustomerScreenRules, LedgerRowFilter)
{
    struct Case
    {
        int kind;
        bool voided;
        bool shownByDefault;
        bool shownWithAllOff; // letters, quotes, statements and voided all unticked
    };
    // A voided entry needs its own tick whatever its kind, so a voided invoice is hidden by
    // default. Kinds without a tick, such as 5 and a valid invoice, remain visible with all four
    // off.
    const Case cases[] = {{ldInvoice, false, true, true},  {ldInvoice, true, false, false},
                          {ldLetter, false, true, false},  {ldQuote, false, true, false},
                          {ldStatement, false, true, false}, {ldReceipt, true, false, false},
                          {5, false, true, true}};
    const LedgerShowOptions byDefault;
    // The values are given by position, so the order of the members matters: letters, quotes,
    // statements, then voided. The defaults differ from all on only in the last.
    const LedgerShowOptions allOff{false, false, false, false};
    const LedgerShowOptions allOn{true, true, true, true};
    for (const Case& c : cases) {
        const Ledger_Rec e = entryOf(c.kind, c.voided);
        EXPECT_EQ(LedgerRowPasses(e, byDefault), c.shownByDefault) << c.kind;
        EXPECT_EQ(LedgerRowPasses(e, allOff), c.shownWithAllOff) << c.kind;
        EXPECT_TRUE(LedgerRowPasses(e, allOn)) << c.kind;
    }
}

// Captions name the kind of document only when a single entry is selected; with several, the
// general wording is used and notes are unavailable, as a note belongs to one document.
TEST(CustomerScreenRules, LedgerActionCaptions)
{
    Ledger_Rec invoice = entryOf(ldInvoice), voidedInvoice = entryOf(ldInvoice, true);
    Ledger_Rec credit = entryOf(ldCreditNote), receipt = entryOf(ldReceipt);
    Ledger_Rec quote = entryOf(ldQuote), quote2 = entryOf(ldQuote), statement = entryOf(ldStatement);
    Ledger_Rec note = entryOf(5), adjust = entryOf(3);
    struct Case
    {
        const char* name;
        QList<const Ledger_Rec*> selected;
        // Whether a note exists is passed in separately from the scan. It chooses between "Attach"
        // and "Edit" in the caption and never enables anything.
        bool hasNote;
        bool output, deleteOn;
        const char* deleteCaption;
        bool notesOn;
        const char* notesCaption;
    };
    // Invoices, credit notes and receipts are voided one at a time, while quotes and statements
    // are deleted and may be mixed. One invoice anywhere in a mixed selection blocks the deletion,
    // so the scan may not stop at the first deletable entry. A voided invoice can still be output,
    // and an entry of kind 5 behaves as if nothing were selected.
    const Case cases[] = {
        {"none", {}, false, false, false, "Delete Document", false, "Edit notes for this document"},
        {"only a note", {&note}, false, false, false, "Delete Document", false, "Edit notes for this document"},
        {"invoice", {&invoice}, false, true, true, "Void this invoice", true, "Attach a note to this invoice"},
        {"invoice with note", {&invoice}, true, true, true, "Void this invoice", true,
         "Edit the note attached to this invoice"},
        {"credit note", {&credit}, false, true, true, "Void this credit note", true,
         "Attach a note to this credit note"},
        {"receipt", {&receipt}, true, true, true, "Void this receipt", true, "Edit the note attached to this receipt"},
        {"voided invoice", {&voidedInvoice}, false, true, false, "Delete document(s)", false,
         "Edit notes for this document"},
        {"quote", {&quote}, false, true, true, "Delete document(s)", true, "Attach a note to this quote"},
        {"two quotes and a statement", {&quote, &quote2, &statement}, false, true, true, "Delete document(s)", false,
         "Edit notes for this document"},
        {"an invoice among them", {&quote, &invoice, &statement}, false, true, false, "Delete document(s)", false,
         "Edit notes for this document"},
        {"an invoice last", {&quote, &statement, &invoice}, false, true, false, "Delete document(s)", false,
         "Edit notes for this document"},
        {"adjustment", {&adjust}, false, true, false, "Delete document(s)", false, "Edit notes for this document"},
    };
    for (const Case& c : cases) {
        const LedgerActionStates a = LedgerActions(ScanLedgerSelection(c.selected), c.hasNote);
        EXPECT_EQ(a.output, c.output) << c.name;
        EXPECT_EQ(a.deleteDocument, c.deleteOn) << c.name;
        EXPECT_EQ(a.deleteCaption, QLatin1String(c.deleteCaption)) << c.name;
        EXPECT_EQ(a.attachNotes, c.notesOn) << c.name;
        EXPECT_EQ(a.attachNotesCaption, QLatin1String(c.notesCaption)) << c.name;
    }
}

TEST(CustomerScreenRules, MoneyColumnsSortOnExactAmounts)
{
    // Two balances a single-precision float cannot tell apart.
    TCustomer* a = plainCustomer("A");
    TCustomer* b = plainCustomer("B");
    // Near a thousand million a float moves in steps of 64, so these two amounts would become
    // equal and the order would fall to the code. The exact comparison puts B first.
    a->Rec.Total_Balance = 1000000001;
    b->Rec.Total_Balance = 1000000000;
    EXPECT_GT(CompareCustomerColumn(*a, *b, 3), 0);
    EXPECT_LT(CompareCustomerColumn(*b, *a, 3), 0);
    // Equal amounts fall back on the code.
    b->Rec.Total_Balance = a->Rec.Total_Balance;
    // With the totals equal, "A" sorts before "B", which also reverses the result obtained above
    // from the amounts.
    EXPECT_LT(CompareCustomerColumn(*a, *b, 3), 0);
}

TEST(CustomerScreenRules, RecordTextIsEscapedInCellsAndHints)
{
    MasterData k;
    // Cells and hints are shown as rich text, so a name, address or note containing tags has to
    // appear as the characters typed and not be taken as markup.
    TCustomer* c = k.addCustomer("EVIL", "<img src=x> & Co");
    c->Rec.Email_Address.setText(QStringLiteral("a\"><b>@x.com"));
    c->Rec.Notes = "<script>";
    const QStringList texts = CustomerRowTexts(k.system.Company(), *c);
    EXPECT_FALSE(texts[1].contains(QStringLiteral("<img")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("&lt;img")));
    EXPECT_FALSE(texts[2].contains(QStringLiteral("\"><b>")));
    EXPECT_EQ(CustomerCellHint(*c, 0), QStringLiteral("&lt;script&gt;"));
    // The hint's own markup uses a capital B, while the address contains a small one. The searches
    // are case-sensitive, so the check below finds only markup that came from the record.
    EXPECT_TRUE(CustomerCellHint(*c, 2).contains(QStringLiteral("<B>Shift + click to follow link</B>")));
    EXPECT_FALSE(CustomerCellHint(*c, 2).contains(QStringLiteral("<b>@")));
}

// ---- The screen ------------------------------------------------------------

// Records the program messages the screen posts to the main window.
class PostRecorder : public QObject
{
public:
    // A copy of the message's values, since the event is deleted after delivery while the tests
    // read the list later.
    struct Post
    {
        int number;
        quint32 wParam;
        RecordRef record;
    };
    QList<Post> posts;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Save requests are skipped because the window counts those itself; a test can then expect
        // an exact number of posts without allowing for saves.
        if (const ProgramMessage* m = AsProgramMessage(e); m && m->number() != WM_SAVE_DATA)
            posts << Post{m->number(), m->wParam(), m->record()};
        // Returning false lets the window go on to handle the message, so recording does not alter
        // what the program does.
        return false;
    }
};

// A company with three customers and a window, ready for the form. The screen is created by open()
// and not by the constructor, so that a test can first post what the screen should find.
struct Customers : MasterData
{
    // The cascade belongs to the fixture and not to the form, and it listens from construction on.
    // Balances are therefore kept up to date by broadcasts even in a test that never opens the
    // screen.
    CustomerChangeCascade cascade{system};
    PostRecorder recorder;
    TCustomer* acme = addCustomer("ACME", "Acme Pty Ltd");
    TCustomer* bolt = addCustomer("BOLT", "Bolt Brothers");
    TCustomer* cash = addCustomer("CASHSALE", "Cash Sales");
    TCustomerForm* screen = nullptr;

    Customers()
    {
        // Being the cash sale customer is a matter of the company's setting and not of the code,
        // so the number must be stored before the screen asks for it.
        system.Company().Cash_Sales_Customer_LRN = cash->Rec.LRN;
        window.installEventFilter(&recorder);
    }

    void open()
    {
        screen = show<TCustomerForm>("CustomerForm");
        // A failed assertion in a helper leaves only the helper, so the calling test would carry
        // on; the screen is then still null.
        ASSERT_TRUE(screen);
        // The form gets its rows from this message, not from being created, and settle() lets the
        // work that it queues finish.
        system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
        settle();
    }

    // Adds an entry without telling anyone: the balances and the grids do not change until a
    // broadcast or a fresh read. Receipts are passed as negative amounts, and 0 as the document
    // number means that no document is linked. The returned pointer refers to the entry now owned
    // by the ledger.
    Ledger_Rec* post(TCustomer* customer, int kind, qint32 documentId, qint32 reference, Money amount, Date date)
    {
        auto e = New_Ledger_Rec();
        e->Customer = customer->Rec.LRN;
        e->Date = date;
        e->Document_Type = quint8(kind);
        e->Document_ID = documentId;
        e->Reference = reference;
        e->Amount = amount;
        Ledger_Rec* raw = e.get();
        system.Ledger().Add(std::move(e));
        return raw;
    }

    Quote_Header_Rec* quote(TCustomer* customer)
    {
        auto q = New_Quote_Header_Rec();
        q->Customer = customer->Rec.LRN;
        q->Date = d(2, 3, 2024);
        Quote_Header_Rec* raw = q.get();
        system.Quotes().Add(std::move(q));
        return raw;
    }

    // Finds the customer by identity in the rows as they stand now. The position changes with
    // sorting and filtering, so it is looked up again after such a step; -1 means that the filter
    // leaves the customer out.
    int rowOf(const TCustomer* customer) const
    {
        for (int row = 0; row < rows(); ++row)
            if (screen->customerModel()->customerAt(row) == customer)
                return row;
        return -1;
    }

    int rows() const { return screen->gdCustomers()->model()->rowCount(); }

    // The text of a customer cell, as the grid shows it.
    QString cell(int row, int column) const
    {
        return screen->gdCustomers()->model()->index(row, column).data().toString();
    }

    bool noteShown(int row) const
    {
        // A row without a note returns an empty icon and not a missing value, so the test is for a
        // null icon.
        return !screen->gdCustomers()->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull();
    }

    void selectCustomer(const TCustomer* customer)
    {
        const int row = rowOf(customer);
        ASSERT_GE(row, 0);
        QTableView* grid = screen->gdCustomers();
        grid->clearSelection();
        // Sets the current row and the selection together: the form works with both, and a
        // selection alone would leave the current row on the previous customer.
        grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The ledger and the action states follow the selection in an idle update, which is run
        // here directly so that the caller can read them straight away.
        screen->UpdateNow();
    }
};

TEST(CustomerScreen, ShowsCustomersWithBalancesAndTheSelectedLedger)
{
    Customers k;
    Invoice_Header_Rec* invoice = k.addInvoice(k.acme->Rec.LRN, "X", 0);
    invoice->Reference_No = 101;
    invoice->Date = d(1, 3, 2024);
    // Amounts are whole cents: 12345 for the invoice and -2345 for the receipt leave 10000, shown
    // as $100.00 both in the customer's row and as the last running balance of the ledger.
    k.post(k.acme, ldInvoice, invoice->LRN, 101, 12345, d(1, 3, 2024));
    k.post(k.acme, ldReceipt, 0, 7, -2345, d(5, 3, 2024));
    k.open();
    EXPECT_EQ(k.screen->title(), QStringLiteral("Harbour Tools Pty Ltd - Customers"));
    ASSERT_EQ(k.rows(), 3);
    const int row = k.rowOf(k.acme);
    EXPECT_EQ(k.cell(row, 0), QStringLiteral("ACME "));
    EXPECT_EQ(k.cell(row, 3), QStringLiteral("$100.00"));
    EXPECT_TRUE(k.cell(row, 1).startsWith(QStringLiteral("<B>Acme Pty Ltd</B>")));
    k.selectCustomer(k.acme);
    QTableWidget* ledger = k.screen->gdLedger();
    ASSERT_EQ(ledger->rowCount(), 2);
    EXPECT_EQ(ledger->item(0, 1)->text(), QStringLiteral("Invoice"));
    EXPECT_EQ(ledger->item(0, 3)->text(), QStringLiteral("$123.45"));
    // A receipt stands in a column of its own without its minus sign; the column beside it carries
    // the running balance, 123.45 less 23.45.
    EXPECT_EQ(ledger->item(1, 4)->text(), QStringLiteral("$23.45"));
    EXPECT_EQ(ledger->item(1, 5)->text(), QStringLiteral("$100.00"));
}

// A customer chosen has its ledger filled once, not once when the ledger is
// bound and again when it is refreshed; choosing it again fills it once more,
// with what changed.
TEST(CustomerScreen, ChoosingACustomerFillsItsLedgerOnce)
{
    Customers k;
    for (int n = 1; n <= 3; ++n)
        k.post(k.acme, ldInvoice, 0, 100 + n, 1000 * n, d(n, 3, 2024));
    k.open();
    // Starting from a customer with an empty ledger means that the fill counted below comes from
    // choosing ACME and not from rows already present.
    k.selectCustomer(k.bolt);
    QTableWidget* ledger = k.screen->gdLedger();
    int fills = 0;
    // One fill adds its rows in a single insertion, so the number of insertions equals the number
    // of fills, however many entries there are.
    QObject::connect(ledger->model(), &QAbstractItemModel::rowsInserted, ledger, [&fills] { ++fills; });
    k.selectCustomer(k.acme);
    EXPECT_EQ(fills, 1);
    ASSERT_EQ(ledger->rowCount(), 3);

    // No broadcast follows, so the fourth row can appear only if choosing the customer reads the
    // ledger again.
    k.post(k.acme, ldReceipt, 0, 7, -500, d(5, 3, 2024));
    k.selectCustomer(k.bolt);
    // Leaving ACME may have touched the grid as well, so the count starts from zero just before
    // the choice being measured.
    fills = 0;
    k.selectCustomer(k.acme);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(ledger->rowCount(), 4);
}

// A ledger row is as tall as its description: the entry's notes, or the void
// reason of a voided document, each with the lines it breaks into.
TEST(CustomerScreen, ALedgerRowIsAsTallAsItsDescription)
{
    Customers k;
    Invoice_Header_Rec* plain = k.addInvoice(k.acme->Rec.LRN, "X", 0);
    Invoice_Header_Rec* voided = k.addInvoice(k.acme->Rec.LRN, "X", 0);
    voided->VoidReason = "Sent twice\nto the wrong office";
    Ledger_Rec* noted = k.post(k.acme, ldInvoice, plain->LRN, 1, 500, d(1, 3, 2024));
    noted->Notes = "Left at the gate\nSigned for by Sam\nPaid cash";
    // The mark goes on the ledger entry and the reason on the invoice; the description column
    // joins the two through the document number.
    k.post(k.acme, ldInvoice, voided->LRN, 2, 700, d(2, 3, 2024))->Voided = true;
    k.post(k.acme, ldReceipt, 0, 3, -200, d(3, 3, 2024));
    k.open();
    k.selectCustomer(k.acme);
    // Voided entries are hidden at first. Without this tick the grid would have two rows and the
    // second case could not be seen.
    k.screen->chVoided()->setChecked(true);
    QTableWidget* ledger = k.screen->gdLedger();
    ASSERT_EQ(ledger->rowCount(), 3);

    struct Row
    {
        const char* description;
        int lines;
    };
    const Row rows[] = {
        {"Left at the gate\nSigned for by Sam\nPaid cash", 3},
        {"Void: Sent twice\nto the wrong office", 2},
        {"", 1},
    };
    const int line = ledger->fontMetrics().lineSpacing();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(ledger->item(row, 7)->text(), QLatin1String(rows[row].description));
        // Eight pixels of padding are added to the lines, with 21 as the minimum: at a line
        // spacing of 15, three lines give 53 and a single one gives 23.
        EXPECT_EQ(ledger->rowHeight(row), std::max(line * rows[row].lines + 8, 21));
    }
}

// A contact line wider than its column wraps; the row grows to show the
// wrapped part instead of cutting off the e-mail address.
TEST(CustomerScreen, ARowIsTallEnoughForAWrappedEmailAddress)
{
    Customers k;
    k.acme->Rec.Contact_First_Name.setText(QStringLiteral("Sarah"));
    k.acme->Rec.Telephone_No.setText(QStringLiteral("(08) 9300 1000"));
    k.acme->Rec.Email_Address.setText(QStringLiteral("accounts.receivable@acme-pty-ltd.example.com.au"));
    k.open();
    QTableView* grid = k.screen->gdCustomers();
    const int row = k.rowOf(k.acme);
    ASSERT_GE(row, 0);
    const QString contact = k.cell(row, 2);
    // Counts the breaks that the text brings itself. One more than that is the number of lines it
    // would take if nothing wrapped.
    const int breaks = int(contact.count(u'\n'));
    ASSERT_GE(breaks, 1) << contact.toStdString();
    // Strictly more than the unwrapped height, which can only be reached if the long address was
    // measured as wrapped.
    EXPECT_GT(grid->rowHeight(row), grid->fontMetrics().lineSpacing() * (breaks + 1) + 8)
        << contact.toStdString();
    // A short row keeps the height of its line breaks.
    const int bolt = k.rowOf(k.bolt);
    // An upper limit, so that the extra height given to ACME is not simply handed to all rows.
    EXPECT_LE(grid->rowHeight(bolt), std::max(grid->fontMetrics().lineSpacing() * 3 + 8, 21));
}

// A rich cell is drawn inside its column's grid line: its row is as tall as
// its text wrapped at that width, at every width of the column, so that no
// line of it is cut off where the text wraps one pixel sooner.
TEST(CustomerScreen, ARowFitsItsTextAsWrappedWhereItIsDrawn)
{
    Customers k;
    k.acme->Rec.Address_Street1.setText(QStringLiteral("Unit 14, 27-31 Harbourside Industrial Drive"));
    k.acme->Rec.Email_Address.setText(QStringLiteral("accounts.receivable@acme-pty-ltd.example.com.au"));
    k.open();
    QTableView* grid = k.screen->gdCustomers();
    const int row = k.rowOf(k.acme);
    ASSERT_GE(row, 0);
    for (int column : {1, 2}) {
        QString html = grid->model()->index(row, column).data().toString();
        // The pair has to be replaced before the single line feed; the other way round, the
        // carriage returns would be left behind in the text.
        html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // Wrapping changes at widths that depend on the font, so the widths are tried one by one
        // instead of at a few chosen values.
        for (int width = 90; width < 420; ++width) {
            grid->setColumnWidth(column, width);
            QTextDocument doc;
            doc.setDefaultFont(grid->font());
            doc.setDocumentMargin(3);
            // Margin and wrap mode must match the way the cell is drawn. Breaking anywhere matters
            // for the e-mail address, which has few places where a word could end.
            QTextOption wrap = doc.defaultTextOption();
            wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            doc.setDefaultTextOption(wrap);
            doc.setHtml(html);
            // The grid line takes one pixel of the column. Measuring at the full width would miss
            // the case where that pixel pushes a word on to another line.
            doc.setTextWidth(width - (grid->showGrid() ? 1 : 0));
            // The height of the text is fractional and is rounded up before two pixels are added;
            // rounding down could cut the last line.
            ASSERT_GE(grid->rowHeight(row), int(std::ceil(doc.size().height())) + 2)
                << "column " << column << " at " << width;
        }
    }
}

TEST(CustomerScreen, APostedInvoiceUpdatesTheRowAndTheLedgerThroughTheCascade)
{
    Customers k;
    k.open();
    k.selectCustomer(k.bolt);
    const int row = k.rowOf(k.bolt);
    EXPECT_EQ(k.cell(row, 3), QStringLiteral("$0.00"));
    EXPECT_EQ(k.screen->gdLedger()->rowCount(), 0);

    // What the invoice entry screen does when it finalises.
    Invoice_Header_Rec* invoice = k.addInvoice(k.bolt->Rec.LRN, "X", 0);
    // The invoice is completed and its entry posted before the broadcast, since the listeners read
    // both at that moment.
    invoice->Reference_No = 55;
    invoice->Date = d(10, 3, 2024);
    k.post(k.bolt, ldInvoice, invoice->LRN, 55, 9900, d(10, 3, 2024));
    k.system.BroadcastMessage(WM_INVOICES_CHANGED, ckChanged, invoice);

    // The row is looked up again, because a changed balance may move the customer within the grid.
    EXPECT_EQ(k.cell(k.rowOf(k.bolt), 3), QStringLiteral("$99.00"));
    // The sum is also on the record itself, so what the grid shows comes from the recalculated
    // customer and not from a value of its own.
    EXPECT_EQ(k.bolt->Rec.Total_Balance, 9900);
    ASSERT_EQ(k.screen->gdLedger()->rowCount(), 1);
    EXPECT_EQ(k.screen->gdLedger()->item(0, 2)->text(), QStringLiteral("55"));
}

// Hidden, the screen lets its ledger grid go instead of reading the ledger
// for every posted document, and reads it again when it is shown.
TEST(CustomerScreen, AHiddenScreenShowsTheLedgerAsItIsWhenItComesBack)
{
    Customers k;
    k.open();
    k.selectCustomer(k.bolt);
    // Showing another form in the same window hides the customer screen without destroying it, and
    // the assertion below makes sure the rest really runs hidden.
    ASSERT_TRUE(k.show<TItemForm>("ItemForm"));
    ASSERT_FALSE(k.screen->isVisible());

    Invoice_Header_Rec* invoice = k.addInvoice(k.bolt->Rec.LRN, "X", 0);
    invoice->Reference_No = 57;
    invoice->Date = d(10, 3, 2024);
    k.post(k.bolt, ldInvoice, invoice->LRN, 57, 4400, d(10, 3, 2024));
    k.system.BroadcastMessage(WM_INVOICES_CHANGED, ckChanged, invoice);

    // The same form comes back, not a new one, so the current rows below are the result of
    // refreshing and not of building it again.
    ASSERT_EQ(k.show<TCustomerForm>("CustomerForm"), k.screen);
    EXPECT_EQ(k.cell(k.rowOf(k.bolt), 3), QStringLiteral("$44.00"));
    ASSERT_EQ(k.screen->gdLedger()->rowCount(), 1);
    EXPECT_EQ(k.screen->gdLedger()->item(0, 2)->text(), QStringLiteral("57"));
}

// A start tells the screens of a new company and a session date while the
// customer screen is still hidden: it ages the customers once, when shown,
// not at every message, and then shows them as at the new date.
TEST(CustomerScreen, AHiddenScreenAgesItsCustomersOnceWhenShown)
{
    Customers k;
    k.open();
    ASSERT_TRUE(k.show<TItemForm>("ItemForm"));
    ASSERT_FALSE(k.screen->isVisible());

    // Thirty-nine days old at the new date: the amount moves out of the
    // current month.
    k.post(k.acme, ldInvoice, 0, 60, 5000, d(20, 2, 2024));
    k.system.Company().Current_Processing_Date = d(30, 3, 2024);
    k.system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
    k.system.BroadcastMessage(WM_PROCESSING_DATE_CHANGED, 0, nullptr);
    k.system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
    // The stored balance is still 0 after three messages. Aging runs over all customers, so doing
    // it for a screen that nobody sees would be repeated work.
    EXPECT_EQ(k.acme->Rec.Total_Balance, 0) << "aged while hidden";
    EXPECT_EQ(k.rows(), 0) << "rows chosen while hidden";

    ASSERT_EQ(k.show<TCustomerForm>("CustomerForm"), k.screen);
    EXPECT_EQ(k.acme->Rec.Total_Balance, 5000);
    EXPECT_EQ(k.acme->Rec.Current_Balance, 0);
    // At 30 March an invoice of 20 February belongs to the previous period, so the 5000 stands
    // there and the current period is 0, while the total is the same.
    EXPECT_EQ(k.acme->Rec.Minus_1_Balance, 5000);
    ASSERT_EQ(k.rows(), 3);
    EXPECT_EQ(k.cell(k.rowOf(k.acme), 3), QStringLiteral("$50.00"));

    // Shown, a new date is taken at once: before the invoice, nothing is owed.
    k.system.Company().Current_Processing_Date = d(10, 2, 2024);
    k.system.BroadcastMessage(WM_PROCESSING_DATE_CHANGED, 0, nullptr);
    // Going back to 10 February, the invoice of the 20th lies in the future. The balances are
    // recalculated at the message, with no need to hide and show the screen.
    EXPECT_EQ(k.acme->Rec.Total_Balance, 0);
    EXPECT_EQ(k.cell(k.rowOf(k.acme), 3), QStringLiteral("$0.00"));
}

TEST(CustomerScreen, TheCascadeRunsWithoutTheScreen)
{
    // open() is not called here, so there is no form at all and the balance can only come from the
    // cascade.
    Customers k;
    Invoice_Header_Rec* invoice = k.addInvoice(k.bolt->Rec.LRN, "X", 0);
    invoice->Reference_No = 56;
    k.post(k.bolt, ldInvoice, invoice->LRN, 56, 500, d(10, 3, 2024));
    k.system.BroadcastMessage(WM_INVOICES_CHANGED, ckChanged, invoice);
    EXPECT_EQ(k.bolt->Rec.Total_Balance, 500);
    EXPECT_EQ(k.bolt->LedgerView().Count(), 1);
}

TEST(CustomerScreen, DeletingThreeSelectedDocumentsDeletesThree)
{
    Customers k;
    Quote_Header_Rec* q1 = k.quote(k.acme);
    Quote_Header_Rec* q2 = k.quote(k.acme);
    k.post(k.acme, ldQuote, q1->LRN, 1, 1000, d(2, 3, 2024));
    k.post(k.acme, ldQuote, q2->LRN, 2, 2000, d(3, 3, 2024));
    k.post(k.acme, ldStatement, 0, 3, 0, d(4, 3, 2024));
    // A letter is neither selected nor deleted; it is there to show that the deletion is limited
    // to the chosen rows.
    k.post(k.acme, ldLetter, 0, 4, 0, d(5, 3, 2024)); // stays
    k.open();
    k.selectCustomer(k.acme);
    QTableWidget* ledger = k.screen->gdLedger();
    ASSERT_EQ(ledger->rowCount(), 4);
    ledger->clearSelection();
    // The rows are added to the selection one by one without clearing, as Ctrl and click would do;
    // the action then has to handle all three although the rows shift as entries go.
    for (int row = 0; row < 3; ++row)
        ledger->selectionModel()->select(ledger->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    k.screen->UpdateNow();
    EXPECT_TRUE(k.screen->acDeleteDocument()->isEnabled());
    EXPECT_EQ(k.screen->acDeleteDocument()->text(), QStringLiteral("Delete document(s)"));

    // The question is asked inside trigger(), so its answer has to be waiting before the action
    // runs.
    k.answers.pushAnswer(mrYes);
    k.screen->acDeleteDocument()->trigger();
    ASSERT_EQ(k.answers.messages.size(), 1);
    EXPECT_EQ(k.answers.messages[0].caption, QStringLiteral("Delete Documents?"));
    EXPECT_EQ(k.system.Ledger().Count(), 1);
    // Deleting the ledger entry of a quote removes the quote too; otherwise it would remain in the
    // store without an entry leading to it.
    EXPECT_EQ(k.system.Quotes().Count(), 0);
    EXPECT_EQ(ledger->rowCount(), 1);
    EXPECT_EQ(ledger->item(0, 1)->text(), QStringLiteral("Letter"));
    settle();
    // The save is posted and not made at once, hence the settle() above. One save covers the whole
    // deletion, not one for each document.
    EXPECT_EQ(k.window.saves, 1);
}

TEST(CustomerScreen, CancelDeletesNothing)
{
    Customers k;
    Quote_Header_Rec* q1 = k.quote(k.acme);
    k.post(k.acme, ldQuote, q1->LRN, 1, 1000, d(2, 3, 2024));
    k.open();
    k.selectCustomer(k.acme);
    k.screen->gdLedger()->selectRow(0);
    k.screen->UpdateNow();
    k.answers.pushAnswer(mrNo);
    k.screen->acDeleteDocument()->trigger();
    // With one document selected the caption names its kind, unlike the general wording used for
    // several.
    EXPECT_EQ(k.answers.messages.at(0).caption, QStringLiteral("Delete Quote"));
    EXPECT_EQ(k.system.Ledger().Count(), 1);
    EXPECT_EQ(k.system.Quotes().Count(), 1);
    settle();
    // A cancelled question must not ask for a save either, as nothing has changed.
    EXPECT_EQ(k.window.saves, 0);
}

TEST(CustomerScreen, TheCashSaleRowDisablesDeleteAndAShortcutCannotTagIt)
{
    Customers k;
    k.open();
    k.selectCustomer(k.cash);
    EXPECT_FALSE(k.screen->acDeleteCustomer()->isEnabled());
    EXPECT_EQ(k.screen->acDeleteCustomer()->text(), QStringLiteral("Cannot delete customer(s) (cash sales)"));
    EXPECT_FALSE(k.screen->acEditCustomer()->isEnabled());
    EXPECT_FALSE(k.screen->acEMail()->isEnabled());
    EXPECT_TRUE(k.screen->miAddInvoice()->isEnabled());
    EXPECT_FALSE(k.screen->miAddQuote()->isEnabled());
    // Run directly, as a shortcut would before the idle update: no question,
    // nothing tagged.
    k.screen->DeleteCustomerExecute();
    EXPECT_FALSE(k.cash->Rec.Tagged_For_Deletion);
    // The method refuses by itself before asking. It cannot rely on the action being disabled,
    // because that state is only brought up to date when the program is idle.
    EXPECT_TRUE(k.answers.messages.isEmpty());
}

TEST(CustomerScreen, DoubleClickOnTheCashSaleRowStartsAnInvoice)
{
    Customers k;
    k.open();
    k.selectCustomer(k.cash);
    QTableView* grid = k.screen->gdCustomers();
    const int row = k.rowOf(k.cash);
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    // A double click as the window system delivers it: press, release,
    // then the double click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
    // Exactly one message: the single click that comes before a double click must not start an
    // invoice of its own.
    ASSERT_EQ(k.recorder.posts.size(), 1);
    EXPECT_EQ(k.recorder.posts[0].number, int(WM_ENTER_INVOICE));
    EXPECT_EQ(k.recorder.posts[0].wParam, 0x10000u);
    // The message refers to the customer by number and record type instead of by pointer, so the
    // receiver looks the record up when it handles the message.
    EXPECT_EQ(k.recorder.posts[0].record.lrn, k.cash->Rec.LRN);
    EXPECT_EQ(k.recorder.posts[0].record.recordType, Customer_Rec::BeginToken);
}

TEST(CustomerScreen, DeletingTagsAndTheDeletedFilterUndeletes)
{
    Customers k;
    k.open();
    k.selectCustomer(k.bolt);
    EXPECT_TRUE(k.screen->acDeleteCustomer()->isEnabled());
    k.answers.pushAnswer(mrYes);
    k.screen->acDeleteCustomer()->trigger();
    EXPECT_EQ(k.answers.messages.at(0).caption, QStringLiteral("Delete Customer?"));
    EXPECT_TRUE(k.bolt->Rec.Tagged_For_Deletion);
    // Tagging removes the row from the normal list at once, yet the record stays in the company
    // and the pointer remains usable.
    EXPECT_EQ(k.rowOf(k.bolt), -1);

    k.screen->cbFilter()->setCurrentIndex(DeletedCustomersFilter);
    settle();
    ASSERT_EQ(k.rows(), 1);
    k.screen->UpdateNow();
    EXPECT_FALSE(k.screen->acAddCustomer()->isVisible());
    EXPECT_TRUE(k.screen->acUndelete()->isVisible());
    EXPECT_FALSE(k.screen->miAddInvoice()->isEnabled());
    k.screen->gdCustomers()->selectRow(0);
    // Restoring works on the selected row, so the row is selected first; the customer then no
    // longer fits the deleted filter and the list becomes empty.
    k.screen->acUndelete()->trigger();
    EXPECT_FALSE(k.bolt->Rec.Tagged_For_Deletion);
    EXPECT_EQ(k.rows(), 0);
    settle();
    // One save for the deletion and one for the restoration.
    EXPECT_EQ(k.window.saves, 2);
}

// A customer with a document dated after the session date owes it all the
// same: its aged balances show nothing yet, but it cannot be deleted, also
// not by the shortcut. Paid in full, whatever the dates, it can.
TEST(CustomerScreen, DocumentsDatedAfterTheSessionDateStillStopADelete)
{
    // The invoice is for 40739: without a receipt all of it is owed, the full receipt brings it to
    // 0, and 40000 leaves 739, which is enough to refuse.
    const struct
    {
        const char* name;
        Money receipt; // 0: none
        bool deletable;
    } cases[] = {{"owing", 0, false}, {"paid", -40739, true}, {"part paid", -40000, false}};
    for (const auto& c : cases) {
        Customers k;
        // One day past the session date is the smallest step that keeps the entries out of the
        // aged balances.
        const Date later = k.system.Company().Current_Processing_Date + 1;
        Invoice_Header_Rec* invoice = k.addInvoice(k.bolt->Rec.LRN, "X", 0);
        invoice->Reference_No = 102;
        invoice->Date = later;
        k.post(k.bolt, ldInvoice, invoice->LRN, 102, 40739, later);
        if (c.receipt != 0)
            k.post(k.bolt, ldReceipt, 0, 8, c.receipt, later);
        k.open();
        k.selectCustomer(k.bolt);
        // The aged total is 0 in all three cases, so it cannot tell them apart; the decision has
        // to come from the ledger entries themselves.
        EXPECT_EQ(k.bolt->Rec.Aged_Total, 0) << c.name;
        EXPECT_EQ(k.screen->acDeleteCustomer()->isEnabled(), c.deletable) << c.name;
        EXPECT_EQ(k.screen->acDeleteCustomer()->text(),
                  c.deletable ? QStringLiteral("Delete customer(s)")
                              : QStringLiteral("Cannot delete customer(s) (balance is not zero)"))
            << c.name;
        if (c.deletable)
            k.answers.pushAnswer(mrNo); // "Cancel"
        // As a shortcut would, whatever the action's state.
        k.screen->DeleteCustomerExecute();
        EXPECT_FALSE(k.bolt->Rec.Tagged_For_Deletion) << c.name;
        // Since the customer stays untagged in all three cases, the number of questions is what
        // shows whether the deletion was refused before asking or declined by the user.
        EXPECT_EQ(k.answers.messages.size(), c.deletable ? 1 : 0) << c.name;
    }
}

TEST(CustomerScreen, SelectAllLeavesTheCashSaleOut)
{
    Customers k;
    k.open();
    k.screen->acSelectAll()->trigger();
    const QList<TCustomer*> selected = k.screen->SelectedCustomerList(true);
    // ACME and BOLT only. A bulk action on all rows would otherwise include the cash sale
    // customer, for whom most of the tasks are refused.
    EXPECT_EQ(selected.size(), 2);
    EXPECT_FALSE(selected.contains(k.cash));
}

TEST(CustomerScreen, VoidedTickShowsVoidedEntries)
{
    Customers k;
    // Marked before the screen opens, through the pointer that post() returns, so the first read
    // already finds the entry voided.
    k.post(k.acme, ldInvoice, 0, 9, 100, d(1, 3, 2024))->Voided = true;
    k.post(k.acme, ldInvoice, 0, 10, 200, d(2, 3, 2024));
    k.open();
    k.selectCustomer(k.acme);
    EXPECT_EQ(k.screen->gdLedger()->rowCount(), 1);
    k.screen->chVoided()->setChecked(true);
    // The tick refills the ledger directly, with no settle() needed before the rows are counted.
    EXPECT_EQ(k.screen->gdLedger()->rowCount(), 2);
}

TEST(CustomerScreen, PrintingOnlyANoteTellsThereIsNothing)
{
    Customers k;
    // An entry of kind 5 has no document behind it, so the selection is not empty but contains
    // nothing that could be printed.
    k.post(k.acme, 5, 0, 0, 0, d(1, 3, 2024));
    k.open();
    k.selectCustomer(k.acme);
    k.screen->gdLedger()->selectRow(0);
    // Stands in for the printing service and only counts the runs, which proves that the message
    // was shown instead of an output and not in addition to one.
    struct Output : DocumentOutput
    {
        int runs = 0;
        void ViewDocument(QWidget*, const OutputRecord&) override {}
        void OutputDocuments(QWidget*, const QList<OutputRecord>&, Mode) override { ++runs; }
    } output;
    ServiceInstall<DocumentOutput> install(output);
    k.answers.pushAnswer(mrOk);
    k.screen->OutputLedgerDocuments(1);
    ASSERT_EQ(k.answers.messages.size(), 1);
    EXPECT_EQ(k.answers.messages[0].text, QStringLiteral("No selected document(s) available."));
    EXPECT_EQ(output.runs, 0);
}

TEST(CustomerScreen, AFilterChangeRewritesTheRowsItKeeps)
{
    Customers k;
    // The note gives ACME an icon in the first row. BOLT takes over that row after the filter
    // change, so an icon left behind would show up there.
    k.acme->Rec.Notes = "Call first";
    k.post(k.bolt, ldInvoice, 0, 1, 700, d(1, 3, 2024));
    k.open();
    ASSERT_EQ(k.rows(), 3);
    EXPECT_TRUE(k.noteShown(k.rowOf(k.acme)));

    k.screen->cbFilter()->setCurrentIndex(1); // "Current Due"
    settle();
    ASSERT_EQ(k.rows(), 1);
    EXPECT_EQ(k.screen->customerModel()->customerAt(0), k.bolt);
    EXPECT_EQ(k.cell(0, 0), QStringLiteral("BOLT "));
    EXPECT_EQ(k.cell(0, 3), QStringLiteral("$7.00"));
    // The position is the same but the customer is new: text, amount and icon all have to be taken
    // from BOLT.
    EXPECT_FALSE(k.noteShown(0));

    k.screen->cbFilter()->setCurrentIndex(0);
    settle();
    ASSERT_EQ(k.rows(), 3);
    // Back to the full list, each row is compared with the customer it now holds, so a cell kept
    // from the filtered list would be noticed.
    for (int row = 0; row < 3; ++row) {
        const TCustomer* customer = k.screen->customerModel()->customerAt(row);
        EXPECT_EQ(k.cell(row, 0), customer->Rec.Code.text() + QLatin1Char(' '));
        EXPECT_EQ(!k.noteShown(row), customer->Rec.Notes.isEmpty());
    }
}

// A large list: a filter change chooses the rows in one pass and works out
// the texts (and row heights) of the rows on screen only.
TEST(CustomerScreen, AFilterChangeWorksOutOnlyTheRowsOnScreen)
{
    Customers k;
    constexpr int many = 400;
    QList<TCustomer*> owing;
    for (int n = 0; n < many; ++n) {
        // Starting at 1000 keeps the numbers at four digits, so sorting the codes as text gives
        // the same order as the loop.
        const QByteArray code = "C" + QByteArray::number(1000 + n);
        TCustomer* c = k.addCustomer(code.constData(), "Customer");
        c->Rec.Address_Mailing1.setText(QStringLiteral("1 Long Road"));
        c->Rec.Address_Common4.setText(QStringLiteral("Fremantle WA 6160"));
        if (n % 2)
            owing << c;
    }
    for (TCustomer* c : owing)
        k.post(c, ldInvoice, 0, 1, 500, d(1, 3, 2024));
    k.open();
    CustomerGridModel* model = k.screen->customerModel();
    // The fixture's own three customers come on top of the 400.
    ASSERT_EQ(k.rows(), many + 3);
    // The row under the last visible pixel. The assertions below make sure that it is a real row
    // and far fewer than the list holds, as otherwise the limit on texts would prove nothing.
    const int shown = k.screen->gdCustomers()->rowAt(k.screen->gdCustomers()->viewport()->height() - 1);
    ASSERT_GT(shown, 2);
    ASSERT_LT(shown, 60);
    const int before = model->textsBuilt();

    k.screen->cbFilter()->setCurrentIndex(1); // "Current Due"
    settle();
    // Exactly the customers of the filter, in code order.
    ASSERT_EQ(k.rows(), int(owing.size()));
    for (int row = 0; row < k.rows(); ++row)
        EXPECT_EQ(model->customerAt(row), owing[row]) << row;
    // Rows 0 to this last one are shown + 1 rows, which leaves room for one more. Building the
    // texts of all 200 matching customers would go far past the limit.
    EXPECT_LE(model->textsBuilt() - before, shown + 2);
    // The rows below the screen keep the usual height until they are shown.
    QTableView* grid = k.screen->gdCustomers();
    const int last = k.rows() - 1;
    // Measuring a row needs its text, so a row out of sight keeps the default height; measuring it
    // here would undo the saving.
    EXPECT_EQ(grid->rowHeight(last), grid->verticalHeader()->defaultSectionSize());
    // The last row, reached, is measured and shown whole.
    grid->scrollToBottom();
    settle();
    EXPECT_GT(grid->rowHeight(last), grid->verticalHeader()->defaultSectionSize());
    // Measuring makes the row taller only after the scroll, so the view has to follow that growth
    // or the bottom of the last customer would be cut off.
    EXPECT_LE(grid->rowViewportPosition(last) + grid->rowHeight(last), grid->viewport()->height());
}

// At 1280 x 800 the grid shows every column, the weekly aging columns and
// the last invoice and receipt included, and has more room than the ledger.
TEST(CustomerScreen, EveryColumnShowsAt1280By800)
{
    Customers k;
    k.system.Company().Preferred_Aging_Period = 0; // weekly: "15-21 Days", "22+ Days"
    k.acme->Rec.Email_Address.setText(QStringLiteral("accounts.receivable@acme-pty-ltd.example.com.au"));
    k.post(k.acme, ldInvoice, 0, 1, 123456789, d(1, 3, 2024));
    k.acme->Rec.Last_Invoice_Date = d(1, 3, 2024);
    k.acme->Rec.Last_Invoice_Amount = 123456789;
    // The size is set before the screen opens, so that the columns are laid out for this width
    // from the beginning.
    k.window.resize(1280, 800);
    k.open();
    QTableView* grid = k.screen->gdCustomers();
    QHeaderView* header = grid->horizontalHeader();
    EXPECT_EQ(grid->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("22+ Days"));
    for (int column = 0; column < CustomerColumnCount; ++column) {
        // The right edge of each column must lie within the view, so no sideways scrolling is
        // needed; the check after it makes sure the columns were not squeezed below their titles
        // to get there.
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), grid->viewport()->width())
            << column;
        const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(title)) << column;
    }
    EXPECT_GT(grid->height(), k.screen->gdLedger()->height());
}

// An amount of a hundred thousand million fits its column whole: the total
// and the current balance here.
TEST(CustomerScreen, AMoneyColumnIsWideEnoughForItsLargestAmount)
{
    Customers k;
    // In cents this is far beyond the range of 32 bits; the text measured below is the same amount
    // as it is written in the cell.
    k.post(k.acme, ldInvoice, 0, 1, Money(10000000000000), d(1, 3, 2024));
    k.open();
    QTableView* grid = k.screen->gdCustomers();
    const int width = grid->fontMetrics().horizontalAdvance(QStringLiteral("$100,000,000,000.00"));
    // The whole amount is unpaid and recent, so it stands in both of these columns at once.
    for (int column : {3, 4})
        EXPECT_GT(grid->columnWidth(column), width) << column;
}

// A click on a title sorts by that column on the exact amounts, a second
// click the other way; the selected customer stays selected and current.
TEST(CustomerScreen, ClickingATitleSortsAndTheSelectionStaysWithItsCustomer)
{
    Customers k;
    // The amounts are chosen so that sorting by total differs from sorting by code: CASHSALE has
    // 0, ACME $100.00 and BOLT $700.00.
    k.post(k.bolt, ldInvoice, 0, 1, 70000, d(1, 3, 2024));
    k.post(k.acme, ldInvoice, 0, 2, 10000, d(1, 3, 2024));
    k.open();
    k.selectCustomer(k.bolt);
    QTableView* grid = k.screen->gdCustomers();
    QHeaderView* header = grid->horizontalHeader();
    const auto clickTitle = [&](int column) {
        // Clicks the header itself at half its height, a few pixels inside the left edge of the
        // column, so the sort goes through the same path as a user's click.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        settle();
    };
    const auto order = [&] {
        QList<const TCustomer*> shown;
        for (int row = 0; row < k.rows(); ++row)
            shown << k.screen->customerModel()->customerAt(row);
        return shown;
    };
    // Selection and current row are tested separately, along with the count: after a sort, either
    // could be left at the old position or an extra row could stay selected.
    const auto boltSelected = [&] {
        const int row = k.rowOf(k.bolt);
        return grid->selectionModel()->isRowSelected(row, QModelIndex()) && grid->currentIndex().row() == row &&
               grid->selectionModel()->selectedRows().size() == 1;
    };
    clickTitle(3); // "Total Owing"
    EXPECT_EQ(order(), (QList<const TCustomer*>{k.cash, k.acme, k.bolt}));
    EXPECT_TRUE(boltSelected());
    clickTitle(3);
    EXPECT_EQ(order(), (QList<const TCustomer*>{k.bolt, k.acme, k.cash}));
    EXPECT_TRUE(boltSelected());
    // The screen's own answer has to follow the customer too, since actions use it and would
    // otherwise work on whoever moved into the old row.
    EXPECT_EQ(k.screen->SelectedCustomer(), k.bolt);
}

// When the company goes, the grid lets go of its customers at once.
TEST(CustomerScreen, TheGridDropsItsRowsWhenTheCompanyCloses)
{
    Customers k;
    k.open();
    k.selectCustomer(k.acme);
    ASSERT_EQ(k.rows(), 3);
    // The grid holds plain pointers to the company's customers. They must be gone before the
    // records are, so the rows are checked straight after the message, without settle().
    k.system.BroadcastMessage(WM_COMPANY_CLOSING, 0, nullptr);
    EXPECT_EQ(k.rows(), 0);
    EXPECT_EQ(k.screen->SelectedCustomer(), nullptr);
    EXPECT_EQ(k.screen->gdLedger()->rowCount(), 0);
    k.system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
    settle();
    // Closing empties the grid but leaves the form in working order: the next company message
    // fills it again.
    EXPECT_EQ(k.rows(), 3);
}

TEST(CustomerScreen, EmailAsksForAMissingAddressAndHandsItToTheMailProgram)
{
    Customers k;
    k.open();
    test::FakeMail mail;
    ServiceInstall<MailClient> useMail(mail);
    k.selectCustomer(k.bolt);

    // Cancelled: nothing stored, nothing handed over.
    k.answers.pushInput(std::nullopt);
    k.screen->EMailExecute();
    // A cancelled input differs from an empty one: it ends the action before the address is stored
    // or mail is started.
    EXPECT_TRUE(k.bolt->Rec.Email_Address.isEmpty());
    EXPECT_TRUE(mail.sent.isEmpty());

    // The address goes over as typed; the hand-off encodes it.
    k.answers.pushInput(QStringLiteral("sales dept@bolt.com?bcc=x@y.com"));
    k.screen->EMailExecute();
    // Two questions so far, the cancelled one and this one. The address is kept on the customer,
    // so the later calls for BOLT do not ask again.
    ASSERT_EQ(k.answers.inputs.size(), 2);
    EXPECT_EQ(k.bolt->Rec.Email_Address.text(), QStringLiteral("sales dept@bolt.com?bcc=x@y.com"));
    ASSERT_EQ(mail.sent.size(), 1);
    // The question mark and the blank arrive unchanged. Encoding or cutting the address here as
    // well would alter it twice.
    EXPECT_EQ(mail.sent[0].to, QStringList{QStringLiteral("sales dept@bolt.com?bcc=x@y.com")});
    EXPECT_TRUE(mail.sent[0].attachments.isEmpty());

    // Without a mail program the user is told so, and why.
    mail.ok = false;
    k.answers.pushAnswer(mrOk);
    k.screen->EMailExecute();
    ASSERT_EQ(k.answers.messages.size(), 1);
    EXPECT_EQ(k.answers.messages[0].icon, DialogIcon::Error);
    EXPECT_TRUE(k.answers.messages[0].text.startsWith(QStringLiteral("The desktop's mail program could not be started.")))
        << k.answers.messages[0].text.toStdString();

    // The cash-sale customer is never e-mailed.
    mail.ok = true;
    k.selectCustomer(k.cash);
    k.screen->EMailExecute();
    // The failed attempt was recorded too and makes the second entry; the mail program works again
    // by now, so the cash sale customer would have made a third.
    EXPECT_EQ(mail.sent.size(), 2);
}

TEST(CustomerScreen, AttachingANoteToALedgerInvoiceShowsTheNoteImage)
{
    Customers k;
    Invoice_Header_Rec* invoice = k.addInvoice(k.acme->Rec.LRN, "X", 0);
    invoice->Reference_No = 12;
    k.post(k.acme, ldInvoice, invoice->LRN, 12, 500, d(1, 3, 2024));
    k.open();
    k.selectCustomer(k.acme);
    k.screen->gdLedger()->selectRow(0);
    k.screen->UpdateNow();
    EXPECT_EQ(k.screen->acAttachLedgerNotes()->text(), QStringLiteral("Attach a note to this invoice"));
    EXPECT_EQ(k.screen->acDeleteDocument()->text(), QStringLiteral("Void this invoice"));
    k.onDialog<TEditNoteForm>([](TEditNoteForm& form) {
        form.SetNoteText(QStringLiteral("Delivered to the back door"));
        return int(QDialog::Accepted);
    });
    k.screen->acAttachLedgerNotes()->trigger();
    // The note is stored on the invoice, not on the ledger entry, so the entry's image has to be
    // derived from the document it points to.
    EXPECT_EQ(invoice->Information, QByteArray("Delivered to the back door"));
    EXPECT_FALSE(k.screen->gdLedger()->item(0, 0)->icon().isNull());
    // The row is selected again and the update repeated, because the caption is worked out from
    // the selection and now has to find the new note.
    k.screen->gdLedger()->selectRow(0);
    k.screen->UpdateNow();
    EXPECT_EQ(k.screen->acAttachLedgerNotes()->text(), QStringLiteral("Edit the note attached to this invoice"));
}

TEST(CustomerScreen, ANoteOrATypedAddressIsSavedWhenItIsMade)
{
    Customers k;
    Quote_Header_Rec* quote = k.quote(k.acme);
    k.post(k.acme, ldQuote, quote->LRN, 1, 500, quote->Date);
    k.open();
    test::FakeMail mail;
    ServiceInstall<MailClient> useMail(mail);
    auto note = [&k](const char* text) {
        // The cast holds only because the note form is the dialog opened next; a handler queued
        // for another dialog would break it. The text is captured as a pointer, which is fine for
        // the literals passed here.
        k.answers.pushDialog([text](QDialog& dialog) {
            static_cast<TEditNoteForm&>(dialog).SetNoteText(QLatin1String(text));
            return int(QDialog::Accepted);
        });
    };

    // The customer's note.
    k.selectCustomer(k.acme);
    note("Rings on Fridays");
    k.screen->AttachNotesExecute();
    settle();
    EXPECT_EQ(k.acme->Rec.Notes, "Rings on Fridays");
    // The running count goes up by one with each change, so a missing save or a double one shows
    // at the step that caused it.
    EXPECT_EQ(k.window.saves, 1);

    // The note of a document on the customer's ledger.
    k.screen->gdLedger()->selectRow(0);
    // The ledger's note action reads the selected entry, so the update has to run between
    // selecting the row and attaching the note.
    k.screen->UpdateNow();
    note("Valid for the whole job");
    k.screen->AttachLedgerNotesExecute();
    settle();
    EXPECT_EQ(quote->Information, "Valid for the whole job");
    EXPECT_EQ(k.window.saves, 2);

    // An e-mail address typed for a customer without one is kept and saved;
    // one already known is only used.
    k.answers.pushInput(QStringLiteral("office@acme.example"));
    k.screen->EMailExecute();
    settle();
    EXPECT_EQ(k.acme->Rec.Email_Address.text(), QStringLiteral("office@acme.example"));
    EXPECT_EQ(k.window.saves, 3);
    k.screen->EMailExecute();
    settle();
    EXPECT_EQ(mail.sent.size(), 2);
    // The second mail finds an address on the customer: no input is queued for it, nothing
    // changes, and the count stays at 3.
    EXPECT_EQ(k.window.saves, 3);
}

} // namespace
} // namespace qm
