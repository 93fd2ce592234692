/*
 * Runs the invoice, quote, credit note and receipt list screens against a small test company and
 * checks what a user would see and cause. ListWorld sets up the company, the services the screens
 * call and a window that logs posted messages. A test fills the stores first, opens a screen
 * through open(), selects rows, triggers actions, then looks at the records, the scripted dialog
 * answers, the recorded output calls and the log. Changes made after opening are announced with
 * BroadcastMessage, and settleEvents() must run before results of posted work are read.
 */
#include "common/recording_label_launchers.h"
#include "frame/document_output.h"
#include "frame/edit_note_form.h"
#include "frame/label_envelope_launchers.h"
#include "sales/credit_note_list_form.h"
#include "sales/invoice_list_form.h"
#include "sales/quote_list_form.h"
#include "sales/receipt_list_form.h"
#include "sales/sales_screen_fixture.h"
#include "sales/void_reason_form.h"
#include "store/balances.h"
#include "store/customer_list.h"
#include "store/ledger_list.h"
#include "store/quote_list.h"
#include "store/receipt_posting.h"

#include <QAction>
#include <QBrush>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace qm {
namespace {

using test::d;

// The viewer, as the lists reach it: remembers what it was asked to show,
// and how many saves the main window had been asked for by then.
struct FakeOutput : DocumentOutput
{
    // One request to the viewer. savesBefore is a snapshot, so a value of 1 proves that a save had
    // already been asked for when the documents were handed over, not merely by the end of the
    // test.
    struct Call
    {
        Mode mode;
        QList<const void*> records;
        int savesBefore = 0;
    };
    QList<Call> calls;
    // Borrowed from the window's log by ListWorld's constructor. While it is null, saves() reports
    // 0.
    const QList<int>* toMainWindow = nullptr;
    int saves() const { return toMainWindow ? int(toMainWindow->count(WM_SAVE_DATA)) : 0; }
    void ViewDocument(QWidget*, const OutputRecord& record) override
    {
        // Records are kept as bare addresses, so the tests compare identity: two documents with
        // equal contents still count as different.
        calls.append({Mode::View, {RecordPointer(record)}, saves()});
    }
    void OutputDocuments(QWidget*, const QList<OutputRecord>& records, Mode mode) override
    {
        Call call{mode, {}, saves()};
        for (const OutputRecord& r : records)
            call.records << RecordPointer(r);
        calls.append(call);
    }
};

// A listed screen standing in for an entry screen of that name.
struct EntryStandIn : ChildScreen
{
    explicit EntryStandIn(QString name) : name_(std::move(name)) {}
    // The listed name carries a leading T: "InvoiceEntryForm" answers as "TInvoiceEntryForm".
    QString screenClassName() const override { return QLatin1Char('T') + name_; }
    bool hasUnsavedData() const override { return false; }
    void receiveBroadcast(quint32, quint8, void*) override {}
    QString name_;
};

// The order of the members matters. They are built from top to bottom and destroyed in reverse, so
// each ServiceInstall follows the object it installs and is undone before that object goes. The
// window comes after the company and the services, so these outlive it.
struct ListWorld
{
    test::ReceiptCompany co;
    test::ReceiptCompanyAccess access{co.sys};
    ServiceInstall<TTollisSystem> useSystem{co.sys};
    TdmCommon common{access};
    ServiceInstall<TdmCommon> useCommon{common};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> useAnswers{answers};
    FakeOutput output;
    ServiceInstall<DocumentOutput> useOutput{output};
    test::RecordingLabelLaunchers labels;
    ServiceInstall<LabelEnvelopeLaunchers> useLabels{labels};
    EntryStandIn invoiceEntry{QStringLiteral("InvoiceEntryForm")};
    EntryStandIn quoteEntry{QStringLiteral("QuoteEntryForm")};
    EntryStandIn creditEntry{QStringLiteral("CreditNoteEntryForm")};
    EntryStandIn receiptEntry{QStringLiteral("ReceiptEntryForm")};
    // Parent of the screens that open() makes. Its posted list holds message numbers in the order
    // they arrived, which the tests count or compare as a whole.
    test::PostedLog window;
    QList<TRzChildForm*> screens;

    ListWorld()
    {
        RegisterProgramMessages();
        // The entry screens must be listed before a list screen opens: an action that leads to an
        // entry screen is hidden when that screen is not there, as the test that removes
        // creditEntry shows.
        for (EntryStandIn* s : {&invoiceEntry, &quoteEntry, &creditEntry, &receiptEntry})
            co.sys.AddChildForm(s);
        window.resize(1180, 760);
        output.toMainWindow = &window.posted;
    }
    ~ListWorld()
    {
        // This body runs before the members are destroyed, so the screens are taken off the list
        // while both they and the company still exist.
        for (TRzChildForm* s : screens)
            co.sys.RemoveChildForm(s);
        // A test may have taken one of these off already, so the removal here can name a form that
        // is no longer listed.
        for (EntryStandIn* s : {&invoiceEntry, &quoteEntry, &creditEntry, &receiptEntry})
            co.sys.RemoveChildForm(s);
    }

    // Opens a list screen on the records present at this moment and returns a borrowed pointer.
    // Tests add their records before calling it, or broadcast the later ones themselves.
    template <class Screen>
    Screen* open()
    {
        auto* screen = new Screen(&window);
        // A fixed size, the same as the window's, keeps column widths and visible rows from
        // depending on the desktop.
        screen->setGeometry(0, 0, 1180, 760);
        co.sys.AddChildForm(screen);
        screen->setListedIn(&co.sys);
        screens << screen;
        // A child widget becomes visible only when its parent is, so the window is shown first.
        window.show();
        screen->show();
        // Lets work queued by showing the screen finish, so that the caller finds rows and
        // selection in place.
        test::settleEvents();
        return screen;
    }

    // Adds an invoice without a reference number, which is what makes it a draft. The store owns
    // the record; the returned pointer is valid until the record is deleted there.
    Invoice_Header_Rec* draft(qint32 customer, Date date, Money total)
    {
        auto h = NewRecord<Invoice_Header_Rec>();
        h->Customer = customer;
        h->Date = date;
        h->Due_Date = date + 30;
        h->Payment_Terms = co.net30;
        // Total and balance start equal, so nothing counts as paid. A test that wants a paid
        // invoice sets Balance to 0 afterwards.
        h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = h->Balance = total;
        auto line = NewRecord<Invoice_Detail_Rec>();
        line->Amount = total;
        AddInvoiceLine(*h, std::move(line));
        // Taken before the move, because h is empty once the store has the record.
        Invoice_Header_Rec* raw = h.get();
        co.sys.Invoices().Add(std::move(h));
        // The line's link back to its header is set after Add, when the header's LRN can be read.
        raw->First_Line->Invoice_Header = raw->LRN;
        return raw;
    }

    // Adds a quote with one line. A number of 0 leaves it without a reference number and without a
    // ledger entry; the screens must cope with both kinds.
    Quote_Header_Rec* quote(qint32 customer, Date date, Money total, Date validUntil, qint32 number)
    {
        auto q = NewRecord<Quote_Header_Rec>();
        q->Customer = customer;
        q->Date = date;
        q->Valid_Until = validUntil;
        q->Reference_No = number;
        q->Total_Sales_Amount = q->Quote_Total = total;
        auto line = NewRecord<Quote_Detail_Rec>();
        line->Amount = total;
        AddQuoteLine(*q, std::move(line));
        Quote_Header_Rec* raw = q.get();
        co.sys.Quotes().Add(std::move(q));
        raw->First_Line->Quote_Header = raw->LRN;
        // The ledger entry needs the LRN, so it comes after Add. Tests that delete quotes count
        // these entries to see that they go too.
        if (number != 0) co.line_entry(customer, date, ldQuote, raw->LRN, number, total);
        return raw;
    }

    // Adds a receipt that pays nothing yet: the whole amount is also the unallocated amount.
    Receipt_Header_Rec* receipt(qint32 customer, Date date, Money amount, quint8 method, qint32 number)
    {
        auto r = NewRecord<Receipt_Header_Rec>();
        r->Customer = customer;
        r->Date = date;
        r->Reference_No = number;
        r->Payment_Method = method;
        r->Total_Amount_Received = r->Total_Unallocated = r->Unallocated_Balance = amount;
        Receipt_Header_Rec* raw = r.get();
        co.sys.Receipts().Add(std::move(r));
        // A receipt lowers what the customer owes, so it enters the ledger negated: 900 received
        // becomes -900.
        co.line_entry(customer, date, ldReceipt, raw->LRN, number, -amount);
        return raw;
    }
};

// Reads one column from top to bottom through the proxy, so the texts come filtered and in the
// order shown. Padding is trimmed, and a screen without rows gives an empty list.
QStringList column(const TDocumentListForm* screen, int col)
{
    QStringList texts;
    for (int row = 0; row < screen->RowCount(); ++row)
        texts << screen->proxy()->index(row, col).data().toString().trimmed();
    return texts;
}

// Replaces the selection with the given rows, counted as shown on the screen and not as stored. An
// empty list leaves nothing selected.
void selectRows(TDocumentListForm* screen, const QList<int>& rows)
{
    QItemSelectionModel* selection = screen->grid()->selectionModel();
    selection->clearSelection();
    // Only the cell in column 0 is named; the Rows flag widens it to the whole row.
    for (int row : rows)
        selection->select(screen->proxy()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Action states otherwise wait for an idle update. Doing it here means captions and enabled
    // states can be checked straight after the call.
    screen->UpdateActionsNow();
}

// Column 3 shows the document number. The whole text must match, and the result is -1 when no
// shown row has that number.
int rowOfNumber(const TDocumentListForm* screen, const QString& number)
{
    return int(column(screen, 3).indexOf(number));
}

// ---------------------------------------------------------------------------
// Filters

TEST(DocumentListFilters, InvoiceFiltersFollowStateAndHistory)
{
    ListWorld w;
    SetHistoryPeriod(w.co.sys, 1); // three months
    // The two dates lie on either side of the history start: 10 days ago is inside three months,
    // 400 days ago is well outside.
    const Date recent = JulToday() - 10;
    const Date old = JulToday() - 400;
    // The draft filter pays no heed to the history start, so this one is still expected under
    // filter 1, where its number column reads "Draft".
    w.draft(w.co.acme, old, 1000);                                   // Draft, before the history start
    Invoice_Header_Rec* open = w.co.invoice(w.co.acme, recent, 2000); // 1
    Invoice_Header_Rec* paid = w.co.invoice(w.co.beta, recent, 3000); // 2
    // A zero balance moves the invoice from filter 3, still owing, to filter 4, paid. Filters 0
    // and 2 keep showing it.
    paid->Balance = 0;
    Invoice_Header_Rec* voided = w.co.invoice(w.co.beta, recent, 4000); // 3
    // Any date here marks the invoice as void, which takes it out of filters 0 to 4 and leaves it
    // under filter 5 alone.
    voided->DateVoided = recent;
    w.co.invoice(w.co.acme, old, 5000); // 4, too old for every filter

    auto* screen = w.open<TInvoiceListForm>();
    // Indexed by filter number: all, drafts, finalized or paid, still owing, paid, voided. "All"
    // leaves out voided invoices as well as those before the history start.
    const QList<QStringList> expected = {
        {QStringLiteral("1"), QStringLiteral("2")},
        {QStringLiteral("Draft")},
        {QStringLiteral("1"), QStringLiteral("2")},
        {QStringLiteral("1")},
        {QStringLiteral("2")},
        {QStringLiteral("3")},
    };
    for (int filter = 0; filter < 6; ++filter) {
        screen->SetFilterIndex(filter);
        QStringList numbers = column(screen, 3);
        // This test is about which rows a filter shows, so their order is taken out of the
        // comparison.
        numbers.sort();
        EXPECT_EQ(numbers, expected[filter]) << "filter " << filter;
    }
    EXPECT_EQ(screen->cbFilter()->itemText(2), QStringLiteral("Finalized or Paid Invoices"));
    screen->SetFilterIndex(5);
    EXPECT_EQ(column(screen, 7), QStringList{QStringLiteral("VOID")});
    EXPECT_EQ(screen->proxy()->index(0, 7).data(Qt::ForegroundRole).value<QBrush>().color(), ListAlertColour());
    Q_UNUSED(open);
}

// Credit notes and receipts have two filters, 0 for live documents and 1 for voided ones, while
// quotes have none. The history start applies to them too.
TEST(DocumentListFilters, CreditNotesReceiptsAndQuotes)
{
    ListWorld w;
    SetHistoryPeriod(w.co.sys, 1);
    const Date recent = JulToday() - 5;
    w.co.creditNote(w.co.acme, recent, 500);
    w.co.creditNote(w.co.beta, recent, 600)->DateVoided = recent;
    // Gets number 3 but is 400 days old, so it must be missing from the list of live notes.
    w.co.creditNote(w.co.beta, JulToday() - 400, 700);
    w.receipt(w.co.acme, recent, 900, 1, 11);
    w.receipt(w.co.beta, recent, 800, 2, 12)->DateVoided = recent;
    w.quote(w.co.acme, recent, 100, recent + 30, 5);
    // Still valid for a month, yet not shown: the history start is held against the quote's own
    // date and not against its last valid day.
    w.quote(w.co.acme, JulToday() - 400, 100, recent + 30, 6);

    auto* notes = w.open<TListCreditNotesForm>();
    EXPECT_EQ(notes->cbFilter()->count(), 2);
    EXPECT_EQ(notes->cbFilter()->itemText(0), QStringLiteral("All Credit Notes"));
    EXPECT_EQ(column(notes, 3), QStringList{QStringLiteral("1")});
    notes->SetFilterIndex(1);
    EXPECT_EQ(column(notes, 3), QStringList{QStringLiteral("2")});
    // The status texts differ in case between the lists: "VOID" for credit notes and invoices,
    // "Void" for receipts.
    EXPECT_EQ(column(notes, 6), QStringList{QStringLiteral("VOID")});

    auto* receipts = w.open<TListReceiptsForm>();
    EXPECT_EQ(receipts->cbFilter()->itemText(1), QStringLiteral("Voided Receipts"));
    EXPECT_EQ(column(receipts, 3), QStringList{QStringLiteral("11")});
    receipts->SetFilterIndex(1);
    EXPECT_EQ(column(receipts, 7), QStringList{QStringLiteral("Void")});

    auto* quotes = w.open<TQuoteListForm>();
    EXPECT_FALSE(quotes->pnlFilter()->isVisible());
    EXPECT_EQ(column(quotes, 3), QStringList{QStringLiteral("5")});

    // Each list keeps its filter under its own key.
    EXPECT_EQ(FilterKeyOf(DocumentListKind::Invoices), QStringLiteral("InvoiceFilter"));
    EXPECT_EQ(FilterKeyOf(DocumentListKind::CreditNotes), QStringLiteral("CreditNoteFilter"));
    EXPECT_EQ(FilterKeyOf(DocumentListKind::Receipts), QStringLiteral("ReceiptFilter"));
    // Quotes have no filter to remember, so their key is empty.
    EXPECT_TRUE(FilterKeyOf(DocumentListKind::Quotes).isEmpty());
}

// ---------------------------------------------------------------------------
// Texts and order

TEST(DocumentListOrder, AmountsSortExactlyAboveSinglePrecision)
{
    // 167,772.17 and 167,772.16 are the same single-precision value; the
    // larger one is dated first, so a float compare would order by date.
    ListWorld w;
    const Date day = d(1, 2, 2024);
    // Counted in cents, 16777217 is 2^24 + 1, the first whole number that a 24-bit significand
    // cannot hold. It would round to 16777216 and tie with the next invoice.
    w.co.invoice(w.co.acme, day, 16777217);     // 1
    w.co.invoice(w.co.beta, day + 1, 16777216); // 2
    w.co.invoice(w.co.beta, day + 2, 16777218); // 3
    auto* screen = w.open<TInvoiceListForm>();
    screen->SortByColumn(4, Qt::AscendingOrder);
    // Exact order by amount is 16777216, 16777217, 16777218, which are invoices 2, 1 and 3. With a
    // tie between the first two, the dates would give 1, 2, 3.
    EXPECT_EQ(column(screen, 3), (QStringList{"2", "1", "3"}));
    screen->SortByColumn(4, Qt::DescendingOrder);
    EXPECT_EQ(column(screen, 3), (QStringList{"3", "1", "2"}));

    // The rules of every list compare exactly, ties by date then record number.
    ListWorld other;
    // In each pair the larger amount has the earlier date. A compare that lost the last cent would
    // fall back on the date and come out negative, so a positive result shows that the amounts
    // were told apart.
    Credit_Note_Header_Rec* big = other.co.creditNote(other.co.acme, day, 16777217);
    Credit_Note_Header_Rec* small = other.co.creditNote(other.co.acme, day + 1, 16777216);
    Receipt_Header_Rec* r1 = other.receipt(other.co.acme, day, 16777217, 0, 1);
    Receipt_Header_Rec* r2 = other.receipt(other.co.acme, day + 1, 16777216, 0, 2);
    Quote_Header_Rec* q1 = other.quote(other.co.acme, day, 16777217, day, 1);
    Quote_Header_Rec* q2 = other.quote(other.co.acme, day + 1, 16777216, day, 2);
    Quote_Header_Rec* q3 = other.quote(other.co.acme, day, 100, day, 3);
    CustomerIndex customers;
    // The index must be built before the first compare, since the context only holds a pointer to
    // it.
    customers.Build(other.co.sys.Customers());
    DocumentListContext context{&other.co.sys, &customers, 1, day};
    auto credit = MakeDocumentListTraits(DocumentListKind::CreditNotes);
    // The rules are called directly, without a screen. A positive result places the first record
    // after the second.
    EXPECT_GT(credit->compare(context, big, small, 4), 0);
    EXPECT_GT(credit->compare(context, big, small, 5), 0);
    auto receipts = MakeDocumentListTraits(DocumentListKind::Receipts);
    EXPECT_GT(receipts->compare(context, r1, r2, 4), 0);
    auto quotes = MakeDocumentListTraits(DocumentListKind::Quotes);
    EXPECT_GT(quotes->compare(context, q1, q2, 4), 0);
    // Same Valid To: the date decides, then the record number.
    EXPECT_LT(quotes->compare(context, q1, q2, 5), 0);
    // q1 and q3 share both their last valid day and their date, so q1 comes first by its lower
    // record number. The smaller amount of q3 plays no part in this column.
    EXPECT_LT(quotes->compare(context, q1, q3, 5), 0);
}

// Sorting a list goes through SortDocumentRows, while compare() states the order for two records.
// This test holds the first to the second for each kind, column and direction, so a change to
// either one must be matched in the other.
TEST(DocumentListOrder, EveryColumnSortsByItsKeysAsThePairwiseCompareDoes)
{
    // Ties everywhere: two customers of one name, a customer nobody has any
    // more, equal amounts and dates, printed and unprinted, drafts and voids.
    ListWorld w;
    const qint32 twin = w.co.addCustomer("ACME2", "Acme Hardware");
    const qint32 gone = 999;
    const Date day = d(1, 2, 2024);
    const qint32 customers[] = {w.co.acme, w.co.beta, twin, gone};
    const Money amounts[] = {100, 250, 100, 16777217, 16777216};
    for (int i = 0; i < 24; ++i) {
        // Walks through the four customers in turn, so each gets 6 of the 24 documents of a kind.
        const qint32 customer = customers[i % 4];
        // Date and amount both repeat after five documents. Documents 0 and 5, for example, both
        // get the first day and an amount of 100, so later tie rules have to settle their order.
        const Date date = day + (i * 7) % 5;
        const Money amount = amounts[(i * 3) % 5];
        // Every fifth invoice is a draft. The helpers are given a customer that exists, and the
        // real choice is written over it afterwards, because one of the four is a number without a
        // customer.
        Invoice_Header_Rec* invoice = i % 5 == 0 ? w.draft(w.co.acme, date, amount) : w.co.invoice(w.co.acme, date, amount);
        invoice->Customer = customer;
        // Voids invoices 1, 7, 13 and 19.
        if (i % 6 == 1) invoice->DateVoided = date;
        if (i % 4 == 2) invoice->Balance = 0;
        Credit_Note_Header_Rec* note = w.co.creditNote(w.co.acme, date, amount);
        note->Customer = customer;
        note->Printed = i % 3 == 0;
        w.receipt(w.co.acme, date, amount, quint8(i % 3), 100 + i)->Customer = customer;
        // Quotes 0, 7, 14 and 21 have no number. The last valid day runs from 0 to 2 days after
        // the quote's date.
        w.quote(w.co.acme, date, amount, date + i % 3, i % 7 == 0 ? 0 : 200 + i)->Customer = customer;
    }
    CustomerIndex index;
    index.Build(w.co.sys.Customers());
    const DocumentListContext context{&w.co.sys, &index, 1, day};
    for (DocumentListKind kind : {DocumentListKind::Invoices, DocumentListKind::Quotes, DocumentListKind::CreditNotes,
                                  DocumentListKind::Receipts}) {
        const auto traits = MakeDocumentListTraits(kind);
        std::vector<void*> rows;
        // Takes the records straight from the store without a filter, so drafts and voided
        // documents are sorted along with the rest.
        for (int i = 0; i < traits->count(w.co.sys); ++i)
            rows.push_back(traits->at(w.co.sys, i));
        // Guards against a vacuous pass: with no rows, the two orders would agree whatever the
        // code did.
        ASSERT_GE(rows.size(), 24u);
        for (int column = 0; column < traits->columnCount(); ++column) {
            for (bool descending : {false, true}) {
                std::vector<void*> expected = rows;
                // std::sort does not keep the order of equal elements, so the two results can be
                // compared only because compare() settles every tie, in the end by record number.
                std::sort(expected.begin(), expected.end(), [&](const void* a, const void* b) {
                    const int c = traits->compare(context, a, b, column);
                    // Descending turns round the whole result, ties included, and not just the
                    // column's own value.
                    return descending ? c > 0 : c < 0;
                });
                std::vector<void*> sorted = rows;
                // Starts from the opposite order, so a sort that left tied rows where it found
                // them would not match.
                std::reverse(sorted.begin(), sorted.end());
                SortDocumentRows(*traits, context, sorted, column, descending);
                EXPECT_EQ(sorted, expected) << ListNounText(kind, true, true).toStdString() << ", column " << column
                                            << (descending ? ", descending" : ", ascending");
            }
        }
    }
}

// A document can name a customer that is not on file. Such a row must stay in the list with blank
// code and name, and sorting by the blank code must not lose it.
TEST(DocumentListOrder, MissingCustomerShowsEmptyCodeAndName)
{
    ListWorld w;
    const Date day = d(1, 2, 2024);
    w.co.creditNote(w.co.acme, day, 500)->Customer = 999;
    w.receipt(w.co.acme, day, 900, 1, 11)->Customer = 999;
    w.co.invoice(w.co.acme, day, 100)->Customer = 999;
    auto* notes = w.open<TListCreditNotesForm>();
    auto* receipts = w.open<TListReceiptsForm>();
    auto* invoices = w.open<TInvoiceListForm>();
    for (TDocumentListForm* screen : QList<TDocumentListForm*>{notes, receipts, invoices}) {
        ASSERT_EQ(screen->RowCount(), 1);
        // A list holding one empty text, which is not the same as an empty list: the row is there
        // and its cell is blank.
        EXPECT_EQ(column(screen, 1), QStringList{QString()});
        EXPECT_EQ(column(screen, 2), QStringList{QString()});
        screen->SortByColumn(1);
        EXPECT_EQ(screen->RowCount(), 1);
    }
    EXPECT_EQ(column(receipts, 6), QStringList{PaymentMethodName(1)});
}

// The colour depends on the last valid day: before today the alert colour, today itself its own
// colour, later than today none at all.
TEST(DocumentListOrder, QuoteValidityColours)
{
    ListWorld w;
    const Date today = JulToday();
    w.quote(w.co.acme, today - 20, 100, today - 1, 1);
    w.quote(w.co.acme, today - 19, 100, today, 2);
    w.quote(w.co.acme, today - 18, 100, today + 1, 3);
    auto* screen = w.open<TQuoteListForm>();
    // Finds the row by quote number, so the check does not depend on how the list is sorted.
    auto colour = [&](const char* number) {
        return screen->proxy()->index(rowOfNumber(screen, QLatin1String(number)), 5).data(Qt::ForegroundRole);
    };
    EXPECT_EQ(colour("1").value<QBrush>().color(), ListAlertColour());
    EXPECT_EQ(colour("2").value<QBrush>().color(), ListTodayColour());
    // An invalid variant means the model sets no colour and the view uses its normal one.
    EXPECT_FALSE(colour("3").isValid());
}

// A change to one record must refresh its row in place. A model reset would also throw away the
// selection and the scroll position, so the test counts resets and expects none.
TEST(DocumentListOrder, PostedInvoiceUpdatesItsRowOnly)
{
    ListWorld w;
    w.co.sys.Company().Current_Processing_Date = d(1, 3, 2024);
    Invoice_Header_Rec* draft = w.draft(w.co.acme, d(1, 3, 2024), 700);
    w.co.invoice(w.co.beta, d(2, 2, 2024), 100);
    auto* screen = w.open<TInvoiceListForm>();
    int resets = 0;
    QObject::connect(screen->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    ASSERT_GE(FinalizeInvoice(w.co.sys, draft, false), 1);
    // The records do not notify the screen themselves; the row is brought up to date by this
    // message.
    w.co.sys.BroadcastMessage(WM_INVOICES_CHANGED, ckChanged, draft);
    EXPECT_EQ(resets, 0);
    // The row is looked up again after the message, because a changed record may have moved to
    // another place.
    EXPECT_EQ(screen->proxy()->index(screen->RowOfRecord(draft), 7).data().toString(), QStringLiteral("Finalized"));
}

// A hidden list leaves a renamed customer's rows as they are and puts them
// in their new places when it is shown again.
TEST(DocumentListOrder, AHiddenListShowsARenamedCustomerWhenShownAgain)
{
    ListWorld w;
    TCustomer* acme = w.co.sys.Customers().FindByLRN(w.co.acme);
    ASSERT_TRUE(acme);
    // Puts the customer first by name, so that the later change to "ZZZ Last" must move the row
    // from top to bottom.
    acme->Rec.Name.setText(QStringLiteral("AAA First"));
    w.co.invoice(w.co.acme, d(1, 2, 2024), 100);
    w.co.invoice(w.co.beta, d(2, 2, 2024), 200);
    auto* screen = w.open<TInvoiceListForm>();
    screen->SortByColumn(2);
    ASSERT_EQ(column(screen, 2).first(), QStringLiteral("AAA First"));

    screen->hide();
    acme->Rec.Name.setText(QStringLiteral("ZZZ Last"));
    // Sent while the screen is hidden, so the new place has to be worked out when it is shown
    // again.
    w.co.sys.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckChanged, acme);
    screen->show();
    test::settleEvents();
    EXPECT_EQ(column(screen, 2).last(), QStringLiteral("ZZZ Last"));
    EXPECT_NE(column(screen, 2).first(), QStringLiteral("ZZZ Last"));
}

// After a change of company the screen must let go of every record pointer it held, in its rows as
// well as in its selection.
TEST(DocumentListOrder, AnotherCompanyReplacesEveryRow)
{
    ListWorld w;
    w.co.invoice(w.co.acme, d(1, 2, 2024), 100);
    w.co.invoice(w.co.beta, d(2, 2, 2024), 200);
    auto* screen = w.open<TInvoiceListForm>();
    // Selects both invoices so that the screen is holding on to records that are about to be
    // freed.
    selectRows(screen, {0, 1});
    // The old records are gone before the screens hear of the new company.
    w.co.sys.Invoices().FreeAll();
    Invoice_Header_Rec* fresh = w.co.invoice(w.co.beta, d(3, 2, 2024), 300);
    w.co.sys.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
    ASSERT_EQ(screen->RowCount(), 1);
    EXPECT_EQ(screen->RecordOfRow(0), fresh);
    // Only records of the new company can be selected (the allocator may
    // hand the new invoice an old one's address).
    screen->UpdateActionsNow();
    // Either nothing is selected or the new invoice is; both are allowed here.
    EXPECT_TRUE(screen->SelectedDocument() == nullptr || screen->SelectedDocument() == fresh);
}

// ---------------------------------------------------------------------------
// Action states and captions

TEST(InvoiceListActions, StatesAndCaptionsBySelection)
{
    ListWorld w;
    // Voiding runs through this service. It is declared before its install, so the install is
    // undone first when the test ends.
    SalesVoidEntry voids;
    ServiceInstall<VoidEntry> useVoids(voids);
    const Date day = d(1, 2, 2024);
    w.draft(w.co.acme, day, 100);                              // row 0
    w.draft(w.co.beta, day + 1, 200);                          // row 1
    w.co.invoice(w.co.acme, day + 2, 300);                     // row 2
    w.co.invoice(w.co.acme, day + 3, 400)->DateVoided = day;   // not under All
    auto* screen = w.open<TInvoiceListForm>();
    ASSERT_EQ(screen->RowCount(), 3);

    // One selection and the action states it must give. Rows are those marked where the invoices
    // are added: 0 and 1 are drafts, 2 is finalized.
    struct Case
    {
        QList<int> rows;
        bool deleteOn;
        const char* deleteCaption;
        bool edit, copy, credit, labels;
    };
    // One action both deletes and voids. Drafts can be deleted together, a single finalized
    // invoice can be voided, and a mix of the two turns the action off. Editing needs a single
    // draft, and copying to a credit note a single finalized invoice.
    const Case cases[] = {
        {{}, false, "Delete invoice(s)", false, false, false, false},
        {{0}, true, "Delete this invoice", true, true, false, true},
        {{2}, true, "Void this invoice", false, true, true, true},
        {{0, 1}, true, "Delete invoice(s)", false, false, false, true},
        {{0, 2}, false, "Delete invoice(s)", false, false, false, true},
    };
    for (const Case& c : cases) {
        selectRows(screen, c.rows);
        SCOPED_TRACE(c.rows.size());
        EXPECT_EQ(screen->acDeleteInvoice()->isEnabled(), c.deleteOn);
        EXPECT_EQ(screen->acDeleteInvoice()->text(), QLatin1String(c.deleteCaption));
        EXPECT_EQ(screen->acEditInvoice()->isEnabled(), c.edit);
        EXPECT_EQ(screen->acCopyInvoice()->isEnabled(), c.copy);
        EXPECT_EQ(screen->acCopyToCredit()->isEnabled(), c.credit);
        EXPECT_EQ(screen->acLabels()->isEnabled(), c.labels);
        EXPECT_EQ(screen->acReprint()->isEnabled(), !c.rows.isEmpty());
    }
    // The caption counts the drafts on the screen and not the selected ones: the last case
    // selected just one draft, yet it says 2.
    EXPECT_EQ(screen->acPrintPending()->text(), QStringLiteral("Finalize and print 2 draft invoices"));

    // Under the voided filter there is nothing left to delete or finalize, so both actions are off
    // and their captions fall back to the general wording.
    screen->SetFilterIndex(5);
    selectRows(screen, {0});
    EXPECT_FALSE(screen->acDeleteInvoice()->isEnabled());
    EXPECT_EQ(screen->acDeleteInvoice()->text(), QStringLiteral("Delete invoice(s)"));
    EXPECT_EQ(screen->acPrintPending()->text(), QStringLiteral("Finalize and print draft invoices"));
    EXPECT_FALSE(screen->acPrintPending()->isEnabled());

    // The note caption follows the selected invoice's note.
    screen->SetFilterIndex(0);
    selectRows(screen, {2});
    EXPECT_EQ(screen->acAttachNotes()->text(), QStringLiteral("Attach a note to this invoice"));
    // The reply has to be queued before AttachNote() opens the dialog. It fills in the note and
    // accepts it in place of a user.
    w.answers.pushDialog([](QDialog& dialog) {
        static_cast<TEditNoteForm&>(dialog).SetNoteText(QStringLiteral("Call before delivery"));
        return int(QDialog::Accepted);
    });
    // Compared as a difference, so saves asked for earlier in the test do not matter.
    const qsizetype savesBefore = w.window.posted.count(WM_SAVE_DATA);
    screen->AttachNote();
    test::settleEvents();
    EXPECT_EQ(w.window.posted.count(WM_SAVE_DATA), savesBefore + 1);
    selectRows(screen, {2});
    EXPECT_EQ(screen->acAttachNotes()->text(), QStringLiteral("Edit the note attached to this invoice"));
    // Column 0 shows a small picture on rows whose invoice has a note.
    EXPECT_FALSE(screen->proxy()->index(2, 0).data(Qt::DecorationRole).isNull());
}

TEST(InvoiceListActions, HiddenWithoutTheirTargets)
{
    ListWorld w;
    // Must happen before the screen is opened, since the copy action has no screen to lead to from
    // then on.
    w.co.sys.RemoveChildForm(&w.creditEntry);
    auto* screen = w.open<TInvoiceListForm>();
    EXPECT_TRUE(screen->acAddInvoice()->isVisible());
    EXPECT_FALSE(screen->acCopyToCredit()->isVisible());
    EXPECT_FALSE(screen->acList()->isVisible()); // no report launchers installed
    EXPECT_FALSE(screen->acWriteGrid()->isVisible());
}

// The pending count covers the unprinted notes on the screen, whatever is selected. Its caption
// has three forms: a number for several, "one" for a single note, and no number, with the action
// off, for none.
TEST(CreditNoteListActions, PrintPendingCountsUnprintedShownNotes)
{
    ListWorld w;
    const Date day = d(1, 2, 2024);
    Credit_Note_Header_Rec* a = w.co.creditNote(w.co.acme, day, 100);
    Credit_Note_Header_Rec* b = w.co.creditNote(w.co.acme, day, 200);
    Credit_Note_Header_Rec* c = w.co.creditNote(w.co.beta, day, 300);
    auto* screen = w.open<TListCreditNotesForm>();
    screen->UpdateActionsNow();
    EXPECT_EQ(screen->acPrintPending()->text(), QStringLiteral("Print 3 credit notes"));
    for (auto* note : {a, b}) {
        note->Printed = true;
        w.co.sys.BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckChanged, note);
    }
    // Another row selected: the one unprinted note is still what is printed.
    selectRows(screen, {screen->RowOfRecord(a)});
    EXPECT_EQ(screen->acPrintPending()->text(), QStringLiteral("Print one credit note"));
    screen->acPrintPending()->trigger();
    ASSERT_EQ(w.output.calls.size(), 1);
    // Pending notes go to the viewer first and not straight to the printer.
    EXPECT_EQ(w.output.calls[0].mode, DocumentOutput::Mode::View);
    EXPECT_EQ(w.output.calls[0].records, QList<const void*>{c});
    // The fake viewer does not mark what it is given as printed, so the test does so and announces
    // it.
    c->Printed = true;
    w.co.sys.BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckChanged, c);
    screen->UpdateActionsNow();
    EXPECT_EQ(screen->acPrintPending()->text(), QStringLiteral("Print credit notes"));
    EXPECT_FALSE(screen->acPrintPending()->isEnabled());
    // Status sorts by the printed flag.
    c->Printed = false;
    w.co.sys.BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckChanged, c);
    screen->SortByColumn(6);
    // Ascending order puts unprinted notes before printed ones.
    EXPECT_EQ(screen->RecordOfRow(0), c);
    EXPECT_EQ(column(screen, 6).last(), QStringLiteral("Printed"));
}

// Labels and envelopes work for several receipts at once, while viewing and notes need a single
// one. What is selected when the list is shown again depends on how many rows were selected
// before.
TEST(ReceiptListActions, SeveralCustomersAndShowing)
{
    ListWorld w;
    const Date day = d(1, 2, 2024);
    Receipt_Header_Rec* r1 = w.receipt(w.co.acme, day, 100, 2, 1);
    w.receipt(w.co.beta, day + 1, 200, 0, 2);
    Receipt_Header_Rec* newest = w.receipt(w.co.beta, day + 2, 300, 1, 3);
    auto* screen = w.open<TListReceiptsForm>();
    // Nothing has been selected by the test yet: opening the list selects the newest receipt.
    EXPECT_EQ(screen->SelectedDocument(), newest);

    selectRows(screen, {0, 1});
    EXPECT_TRUE(screen->acLabels()->isEnabled());
    EXPECT_TRUE(screen->acEnvelope()->isEnabled());
    EXPECT_FALSE(screen->acView()->isEnabled());
    EXPECT_FALSE(screen->acAttachNotes()->isEnabled());
    EXPECT_FALSE(screen->acVoidReceipt()->isVisible()); // no void entry installed
    screen->acLabels()->trigger();
    // Both customers go out in one call, named by their codes.
    EXPECT_EQ(w.labels.printed, QStringList{QStringLiteral("labels ACME,BETA")});

    // Showing again: several rows give way to the newest receipt, one stays.
    screen->hide();
    screen->show();
    test::settleEvents();
    screen->UpdateActionsNow();
    EXPECT_EQ(screen->SelectedDocument(), newest);
    // A single selected receipt is kept through hiding and showing, even when it is not the
    // newest.
    selectRows(screen, {screen->RowOfRecord(r1)});
    screen->hide();
    screen->show();
    test::settleEvents();
    screen->UpdateActionsNow();
    EXPECT_EQ(screen->SelectedDocument(), r1);

    // "Paid By" sorts by the method's number.
    screen->SortByColumn(6);
    // Receipts 2, 3 and 1 were paid by methods 0, 1 and 2, so they come out in that order whatever
    // the methods are called.
    EXPECT_EQ(column(screen, 3), (QStringList{"2", "3", "1"}));

    QTemporaryDir dir;
    screen->WriteGridTo(dir.filePath(QStringLiteral("receipts.txt")));
    QFile file(dir.filePath(QStringLiteral("receipts.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString first = QString::fromLatin1(file.readLine()).trimmed();
    // The file follows the order on the screen and has no heading line: its first line belongs to
    // receipt 2, paid by method 0.
    EXPECT_TRUE(first.endsWith(QLatin1Char(',') + PaymentMethodName(0))) << first.toStdString();
}

// E-mailing and deleting need a selected quote. Turning an expired quote into an invoice asks
// first, and a No must leave no trace.
TEST(QuoteListActions, OutputNeedsCustomerAndExpiredQuoteAsks)
{
    ListWorld w;
    w.co.sys.Company().Current_Processing_Date = d(1, 3, 2024);
    // Valid until 10 February 2024, while the processing date is 1 March, so the question must
    // appear. Its text gives the date with the day first, as 10/02/24.
    Quote_Header_Rec* expired = w.quote(w.co.acme, d(1, 1, 2024), 100, d(10, 2, 2024), 4);
    auto* screen = w.open<TQuoteListForm>();
    selectRows(screen, {});
    EXPECT_FALSE(screen->acEMail()->isEnabled());
    EXPECT_FALSE(screen->acDeleteQuote()->isEnabled());
    selectRows(screen, {0});
    EXPECT_TRUE(screen->acEMail()->isEnabled());
    EXPECT_TRUE(screen->acMakeInvoice()->isEnabled());
    // Emptied so that the whole log can be compared below, not just a count.
    w.window.posted.clear();

    w.answers.pushAnswer(mrNo);
    screen->acMakeInvoice()->trigger();
    test::settleEvents();
    ASSERT_EQ(w.answers.messages.size(), 1);
    EXPECT_EQ(w.answers.messages[0].caption, QStringLiteral("Expired Quote"));
    EXPECT_EQ(w.answers.messages[0].text,
              QStringLiteral("This quote expired on 10/02/24.\r\rAre you sure you want to turn this quote into an invoice?"));
    // After a No the main window is asked for nothing at all.
    EXPECT_TRUE(w.window.posted.isEmpty());

    w.answers.pushAnswer(mrYes);
    screen->acMakeInvoice()->trigger();
    test::settleEvents();
    // A Yes posts exactly one message to the main window, which asks it to enter the invoice.
    EXPECT_EQ(w.window.posted, QList<int>{WM_ENTER_INVOICE});
    Q_UNUSED(expired);
}

// ---------------------------------------------------------------------------
// Deleting

TEST(InvoiceListDelete, DraftsAreDeletedAndTheRowAboveSelected)
{
    ListWorld w;
    const Date day = d(1, 2, 2024);
    w.co.invoice(w.co.acme, day, 100);                  // row 0
    Invoice_Header_Rec* keep = w.co.invoice(w.co.acme, day + 1, 100); // row 1
    w.draft(w.co.acme, day + 2, 100);                   // rows 2..4
    w.draft(w.co.beta, day + 3, 100);
    w.draft(w.co.beta, day + 4, 100);
    auto* screen = w.open<TInvoiceListForm>();

    // The same selection is used for both tries, the first answered No and the second Yes, so the
    // refusal must change neither the store nor the selection.
    selectRows(screen, {2, 3, 4});
    w.answers.pushAnswer(mrNo); // Cancel
    screen->acDeleteInvoice()->trigger();
    EXPECT_EQ(w.co.sys.Invoices().Count(), 5);
    ASSERT_EQ(w.answers.messages.size(), 1);
    EXPECT_EQ(w.answers.messages[0].caption, QStringLiteral("Delete 3 draft invoices?"));
    EXPECT_EQ(w.answers.messages[0].text, QStringLiteral("Do you want to delete these draft Invoices?"));
    EXPECT_EQ(w.answers.messages[0].buttons[0].caption, QStringLiteral("&Delete"));
    // The preset answer is No, so deleting takes a deliberate choice.
    EXPECT_EQ(w.answers.messages[0].defaultResult, mrNo);

    w.answers.pushAnswer(mrYes);
    screen->acDeleteInvoice()->trigger();
    test::settleEvents();
    EXPECT_EQ(w.co.sys.Invoices().Count(), 2);
    EXPECT_EQ(screen->RowCount(), 2);
    screen->UpdateActionsNow();
    // Rows 2 to 4 are gone, and the selection goes to the nearest row above them, row 1.
    EXPECT_EQ(screen->SelectedDocument(), keep);
    // Deleted drafts do not come back when the program stops now.
    EXPECT_EQ(w.window.posted.count(WM_SAVE_DATA), 1);
}

// With the top row deleted there is no row above it to select, so the newest invoice is taken
// instead of the row that moves up.
TEST(InvoiceListDelete, FirstRowDeletedSelectsTheNewest)
{
    ListWorld w;
    Invoice_Header_Rec* draft = w.draft(w.co.acme, d(1, 1, 2024), 100);
    w.co.invoice(w.co.acme, d(2, 1, 2024), 100);
    Invoice_Header_Rec* newest = w.co.invoice(w.co.acme, d(3, 1, 2024), 100);
    auto* screen = w.open<TInvoiceListForm>();
    // Opening the list selects the newest invoice, so the draft has to be picked explicitly.
    selectRows(screen, {screen->RowOfRecord(draft)});
    ASSERT_EQ(screen->RowOfRecord(draft), 0);
    w.answers.pushAnswer(mrYes);
    screen->acDeleteInvoice()->trigger();
    test::settleEvents();
    EXPECT_EQ(w.answers.messages.last().caption, QStringLiteral("Delete draft Invoice?"));
    screen->UpdateActionsNow();
    EXPECT_EQ(screen->SelectedDocument(), newest);
}

// Deleting a quote must also take its ledger entry away, both for several quotes at once and for a
// single one, and leave the books consistent.
TEST(QuoteListDelete, QuotesGoWithTheirLedgerEntries)
{
    ListWorld w;
    const Date day = d(1, 2, 2024);
    for (int i = 1; i <= 5; ++i)
        w.quote(w.co.acme, day + i, 100 * i, day + 40, i);
    // Positions count from 0, so this is quote 3. It is taken now because it should be the one
    // selected after each deletion.
    Quote_Header_Rec* third = w.co.sys.Quotes().At(2);
    auto* screen = w.open<TQuoteListForm>();
    // Counted once all five entries exist; the later checks expect this number less 2 and then
    // less 3.
    const int entries = w.co.sys.Ledger().Count();

    selectRows(screen, {3, 4});
    w.answers.pushAnswer(mrYes);
    screen->acDeleteQuote()->trigger();
    test::settleEvents();
    EXPECT_EQ(w.answers.messages.last().caption, QStringLiteral("Delete 2 Quotes?"));
    EXPECT_EQ(w.co.sys.Quotes().Count(), 3);
    EXPECT_EQ(w.window.posted.count(WM_SAVE_DATA), 1);
    EXPECT_EQ(w.co.sys.Ledger().Count(), entries - 2);
    EXPECT_EQ(w.co.sys.Ledger().FindByReference(ldQuote, 4), nullptr);
    screen->UpdateActionsNow();
    // Quotes 4 and 5 are gone, so the row above them, quote 3, is selected.
    EXPECT_EQ(screen->SelectedDocument(), third);

    selectRows(screen, {0});
    w.answers.pushAnswer(mrYes);
    screen->acDeleteQuote()->trigger();
    test::settleEvents();
    EXPECT_EQ(w.answers.messages.last().caption, QStringLiteral("Delete this Quote?"));
    screen->UpdateActionsNow();
    // Quote 1 was the top row, so the newest quote left is selected, which is again quote 3.
    EXPECT_EQ(screen->SelectedDocument(), third);
    EXPECT_EQ(w.co.sys.Ledger().Count(), entries - 3);
    EXPECT_NO_THROW(w.co.sys.Validate());
}

// An enabled action is no proof that its rule still holds, because states are refreshed only at
// idle. The handlers must test the selection and the records again when they run.
TEST(DocumentListRecheck, ActionsCheckTheirRulesOnTheSelectionWhenTheyRun)
{
    ListWorld w;
    SalesVoidEntry voids(&w.window);
    ServiceInstall<VoidEntry> useVoids(voids);
    w.draft(w.co.acme, d(1, 2, 2024), 100);
    w.draft(w.co.acme, d(2, 2, 2024), 100);
    w.co.invoice(w.co.acme, d(3, 2, 2024), 100);
    auto* screen = w.open<TInvoiceListForm>();
    selectRows(screen, {0, 1});
    ASSERT_TRUE(screen->acDeleteInvoice()->isEnabled());
    // The selection grows to a numbered invoice before the idle update ran:
    // the action must not take the stale state for granted.
    screen->grid()->selectionModel()->select(screen->proxy()->index(2, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A disabled QAction ignores trigger(), so this reaches the handler only because the action is
    // still on from the earlier selection. The handler has to turn the mixed selection down
    // without asking anything.
    screen->acDeleteInvoice()->trigger();
    EXPECT_EQ(w.co.sys.Invoices().Count(), 3);
    EXPECT_TRUE(w.answers.messages.isEmpty());

    Receipt_Header_Rec* receipt = w.receipt(w.co.acme, d(1, 2, 2024), 500, 1, 7);
    auto* receipts = w.open<TListReceiptsForm>();
    receipts->UpdateActionsNow();
    ASSERT_TRUE(receipts->acVoidReceipt()->isEnabled());
    // Changed without a broadcast, so the screen has not been told and its void action is still
    // on.
    receipt->DateVoided = d(5, 2, 2024); // voided elsewhere since
    receipts->acVoidReceipt()->trigger();
    // The handler stops before asking for a reason.
    EXPECT_TRUE(w.answers.dialogs.isEmpty());
}

// ---------------------------------------------------------------------------
// Finalising and output

TEST(InvoiceListOutput, FinalizeAndPrintOnlyTheDraftsTheFilterShows)
{
    ListWorld w;
    SetHistoryPeriod(w.co.sys, 1);
    w.co.sys.Company().Current_Processing_Date = JulToday();
    Invoice_Header_Rec* a = w.draft(w.co.acme, JulToday() - 3, 100);
    Invoice_Header_Rec* b = w.draft(w.co.beta, JulToday() - 2, 200);
    // 300 days old and so before the three-month history start. It is a draft like the others, but
    // the filter in use does not show it.
    Invoice_Header_Rec* hidden = w.draft(w.co.beta, JulToday() - 300, 300);
    auto* screen = w.open<TInvoiceListForm>();
    screen->UpdateActionsNow();
    // Under "All" the old draft is before the history start.
    EXPECT_EQ(screen->acPrintPending()->text(), QStringLiteral("Finalize and print 2 draft invoices"));
    // With nothing selected, the action must still find its drafts from what the filter shows.
    selectRows(screen, {});
    screen->acPrintPending()->trigger();
    test::settleEvents();
    EXPECT_NE(a->Reference_No, 0);
    EXPECT_NE(b->Reference_No, 0);
    EXPECT_EQ(hidden->Reference_No, 0);
    ASSERT_EQ(w.output.calls.size(), 1);
    EXPECT_EQ(w.output.calls[0].mode, DocumentOutput::Mode::View);
    // Both drafts go out in one call, in the order of their dates.
    EXPECT_EQ(w.output.calls[0].records, (QList<const void*>{a, b}));
    // The numbers were saved before the viewer could print them.
    EXPECT_EQ(w.output.calls[0].savesBefore, 1);
    screen->UpdateActionsNow();
    // The old draft is still waiting, but it is not on the screen and so is not counted.
    EXPECT_EQ(screen->acPrintPending()->text(), QStringLiteral("Finalize and print draft invoices"));
}

// Printing works on the selection and may include drafts. Since these must be given numbers first,
// the list asks before it does so.
TEST(InvoiceListOutput, PrintingADraftAsksThenFinalises)
{
    ListWorld w;
    Invoice_Header_Rec* draft = w.draft(w.co.acme, d(1, 2, 2024), 100);
    Invoice_Header_Rec* done = w.co.invoice(w.co.acme, d(2, 2, 2024), 100);
    auto* screen = w.open<TInvoiceListForm>();
    selectRows(screen, {0, 1});
    w.answers.pushAnswer(mrNo);
    screen->acReprint()->trigger();
    EXPECT_EQ(w.answers.messages.last().caption, QStringLiteral("Draft Invoices Selected"));
    // A No stops everything: the draft keeps number 0, and the finalized invoice is not printed on
    // its own either.
    EXPECT_EQ(draft->Reference_No, 0);
    EXPECT_TRUE(w.output.calls.isEmpty());

    w.answers.pushAnswer(mrYes);
    screen->acReprint()->trigger();
    test::settleEvents();
    EXPECT_NE(draft->Reference_No, 0);
    ASSERT_EQ(w.output.calls.size(), 1);
    // The selection goes straight to the printer, unlike pending drafts, which are opened in the
    // viewer.
    EXPECT_EQ(w.output.calls[0].mode, DocumentOutput::Mode::Print);
    EXPECT_EQ(w.output.calls[0].records.size(), 2);
    // The new number was sent to be saved before the printing began.
    EXPECT_EQ(w.output.calls[0].savesBefore, 1);
    Q_UNUSED(done);
}

// ---------------------------------------------------------------------------
// Voiding

TEST(DocumentListVoid, VoidedReceiptMovesToTheVoidedFilter)
{
    ListWorld w;
    SalesVoidEntry voids(&w.window);
    ServiceInstall<VoidEntry> useVoids(voids);
    Receipt_Header_Rec* receipt = w.receipt(w.co.acme, d(1, 2, 2024), 500, 1, 7);
    auto* screen = w.open<TListReceiptsForm>();
    screen->UpdateActionsNow();
    ASSERT_TRUE(screen->acVoidReceipt()->isEnabled());
    // Stands in for the user: it types a reason and presses OK, then returns whatever result the
    // form itself reached.
    w.answers.pushDialog([](QDialog& dialog) {
        auto& form = static_cast<TVoidReasonForm&>(dialog);
        form.eVoidReason()->setText(QStringLiteral("Cheque bounced"));
        form.okButton()->click();
        return form.result();
    });
    screen->acVoidReceipt()->trigger();
    test::settleEvents();
    EXPECT_NE(receipt->DateVoided, 0);
    // Filter 0 shows live receipts, so the voided one leaves the list at once.
    EXPECT_EQ(screen->RowCount(), 0);
    screen->SetFilterIndex(1);
    EXPECT_EQ(column(screen, 7), QStringList{QStringLiteral("Void")});
}

// For a single finalized invoice the delete action voids instead. The record stays in the store
// and moves from the list of all invoices to the voided filter.
TEST(DocumentListVoid, InvoiceListVoidsAFinalisedInvoice)
{
    ListWorld w;
    SalesVoidEntry voids(&w.window);
    ServiceInstall<VoidEntry> useVoids(voids);
    Invoice_Header_Rec* invoice = w.co.invoice(w.co.acme, d(1, 2, 2024), 500);
    auto* screen = w.open<TInvoiceListForm>();
    selectRows(screen, {0});
    EXPECT_EQ(screen->acDeleteInvoice()->text(), QStringLiteral("Void this invoice"));
    w.answers.pushDialog([](QDialog& dialog) {
        auto& form = static_cast<TVoidReasonForm&>(dialog);
        form.eVoidReason()->setText(QStringLiteral("Wrong customer"));
        form.okButton()->click();
        return form.result();
    });
    screen->acDeleteInvoice()->trigger();
    test::settleEvents();
    EXPECT_NE(invoice->DateVoided, 0);
    EXPECT_EQ(screen->RowCount(), 0);
    // Still in the store, unlike a deleted draft.
    EXPECT_EQ(w.co.sys.Invoices().Count(), 1);
    screen->SetFilterIndex(5);
    EXPECT_EQ(screen->RowCount(), 1);
}

// ---------------------------------------------------------------------------
// Money

TEST(ReceiptListMoney, WhatAReceiptPaidOfTheOpeningBalanceIsNotUnallocated)
{
    // In cents, the receipt brings 100000: 75000 goes to the invoice and 25000 to the opening
    // balance, which leaves 0. If the list forgot the opening balance, it would show $250.00 as
    // unallocated.
    ListWorld w;
    Customer_Rec& acme = w.co.customer(w.co.acme).Rec;
    acme.Opening_Balance_Date = d(1, 1, 2024);
    acme.Opening_Balance = 25000;
    Invoice_Header_Rec* invoice = w.co.invoice(w.co.acme, d(5, 2, 2024), 251040);
    ReceiptPosting p;
    p.customer = w.co.acme;
    p.number = 1;
    p.date = d(20, 2, 2024);
    p.received = 100000;
    p.invoices = {{invoice->LRN, 75000, 0}};
    p.openingBalance = 25000;
    PostReceipt(w.co.sys, p);
    auto* screen = w.open<TListReceiptsForm>();
    EXPECT_EQ(column(screen, 5), QStringList{QStringLiteral("$0.00")});

    // One posted while the list is open, leaving 40.00 as credit.
    ReceiptPosting q;
    // Neither an invoice nor the opening balance takes a share here, so the full 4000 cents stay
    // as credit.
    q.customer = w.co.acme;
    q.number = 2;
    q.date = d(21, 2, 2024);
    q.received = 4000;
    const PostedReceipt credit = PostReceipt(w.co.sys, q);
    // PostReceipt changes the books; the open list learns of the new receipt from this message.
    w.co.sys.BroadcastMessage(WM_RECEIPTS_CHANGED, ckAdded, credit.receipt);
    screen->SortByColumn(5, Qt::DescendingOrder);
    EXPECT_EQ(column(screen, 3), (QStringList{"2", "1"}));
    EXPECT_EQ(column(screen, 5), (QStringList{"$40.00", "$0.00"}));
}

// The text margins a cell keeps each side of its text.
int cellMargins(const QTableView* grid)
{
    // Qt's item delegate indents text by the focus frame margin plus one pixel on both sides, so a
    // column must be this much wider than the text itself.
    return 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
}

// A money column must be wide enough for the largest amount in it, or the view would cut the text
// short. Each list is tried with its own money columns.
TEST(DocumentListMoney, EveryMoneyColumnFitsItsLargestAmount)
{
    // $148,499,999,986.99 and a credit nearly as large.
    constexpr Money huge = 14849999998699;
    const Date day = d(1, 2, 2024);
    struct Case
    {
        const char* list;
        // Adds the documents and then opens the screen, so the widths are tested as they come out
        // on loading.
        std::function<TDocumentListForm*(ListWorld&)> open;
        QList<int> moneyColumns;
    };
    const Case cases[] = {
        {"invoices",
         [&](ListWorld& w) -> TDocumentListForm* {
             w.co.invoice(w.co.acme, day, huge);
             w.co.invoice(w.co.beta, day, 100);
             return w.open<TInvoiceListForm>();
         },
         {4, 5}},
        {"quotes",
         [&](ListWorld& w) -> TDocumentListForm* {
             w.quote(w.co.acme, day, huge, day + 30, 1);
             return w.open<TQuoteListForm>();
         },
         {4}},
        {"credit notes",
         [&](ListWorld& w) -> TDocumentListForm* {
             w.co.creditNote(w.co.acme, day, huge);
             return w.open<TListCreditNotesForm>();
         },
         {4, 5}},
        {"receipts",
         [&](ListWorld& w) -> TDocumentListForm* {
             // One cent less and negative, which gives $148,499,999,986.98 with the mark for a
             // negative amount added to its width.
             w.receipt(w.co.acme, day, -(huge - 1), 0, 1);
             return w.open<TListReceiptsForm>();
         },
         {4, 5}},
    };
    for (const Case& c : cases) {
        // A new company for each case, so no list sees documents or screens from the one before.
        ListWorld w;
        TDocumentListForm* screen = c.open(w);
        const QTableView* grid = screen->grid();
        const QFontMetrics metrics = grid->fontMetrics();
        for (int col : c.moneyColumns) {
            const QString text = screen->proxy()->index(0, col).data().toString();
            // Makes sure that row 0 really holds the huge amount in full; otherwise a short text
            // would pass the width check below.
            EXPECT_TRUE(text.contains(QStringLiteral("999,986."))) << c.list << " " << text.toStdString();
            EXPECT_LE(metrics.horizontalAdvance(text) + cellMargins(grid), grid->columnWidth(col))
                << c.list << " column " << col << " " << text.toStdString();
        }
    }
}

// Widths also have to follow amounts that arrive while the list is open, whether by a new document
// or by a change to a listed one. Ordinary amounts leave the column at its usual 120 pixels.
TEST(DocumentListMoney, ALargerAmountWidensItsColumnAndASmallListKeepsItsWidths)
{
    ListWorld w;
    const Date day = d(1, 2, 2024);
    w.co.invoice(w.co.acme, day, 12345);
    auto* screen = w.open<TInvoiceListForm>();
    QTableView* grid = screen->grid();
    const int usual = grid->columnWidth(4);
    EXPECT_EQ(usual, 120);

    // Added while the list is open, and then one changed in place.
    Invoice_Header_Rec* big = w.co.invoice(w.co.beta, day, 100000000000000);
    w.co.sys.BroadcastMessage(WM_INVOICES_CHANGED, ckAdded, big);
    // Formats the amount as the list does and measures it in the grid's font, so the check follows
    // whatever currency format the company uses.
    const auto fits = [&](Money amount, int col) {
        const QString text = ListMoneyText(w.co.sys.Company(), amount);
        return grid->fontMetrics().horizontalAdvance(text) + cellMargins(grid) <= grid->columnWidth(col);
    };
    EXPECT_TRUE(fits(100000000000000, 4));
    // Proves that the column really grew and was not wide enough from the start.
    EXPECT_GT(grid->columnWidth(4), usual);
    Invoice_Header_Rec* first = w.co.sys.Invoices().Invoice_Header_At(0);
    // In dollars this is minus 90,000,000,000,000.00, put into the balance alone, so column 5 must
    // widen without a new row being added.
    first->Balance = -9000000000000000;
    w.co.sys.BroadcastMessage(WM_INVOICES_CHANGED, ckChanged, first);
    EXPECT_TRUE(fits(-9000000000000000, 5));

    // With QM_SHOT_DIR set, a picture of the list to look at.
    const QString dir = qEnvironmentVariable("QM_SHOT_DIR");
    if (!dir.isEmpty()) {
        test::settleEvents();
        // The folder must exist already, because saving a picture does not create it; a failed
        // save fails the test.
        EXPECT_TRUE(screen->grab().save(dir + QStringLiteral("/invoice_list_large_amounts.png")));
    }
}

} // namespace
} // namespace qm
