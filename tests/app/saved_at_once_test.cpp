// Every change the user confirms is in the company file at once, in the
// order it was made: a numbered document is on disk before the viewer shows
// it for printing or the receipt screen takes it up, and a deletion or a
// note is written when it is made, not with some later change. The whole
// program runs on a data root of its own; each look at the disk reloads the
// company file and puts it through the consistency check every save meets.
#include "common/test_support.h"
#include "program_day.h"

#include "app/main_window.h"
#include "core/day_dates.h"
#include "frame/document_output.h"
#include "frame/edit_note_form.h"
#include "frame/statement_launcher.h"
#include "output/reports/date_range_form.h"
#include "sales/document_grid.h"
#include "sales/invoice_entry_form.h"
#include "sales/invoice_list_form.h"
#include "sales/numbered_entry_form.h"
#include "sales/quote_list_form.h"
#include "sales/receipt_entry_form.h"
#include "settings/company_list.h"
#include "store/customer.h"
#include "store/token_stream.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

// The company as its file on disk holds it at this moment.
std::unique_ptr<TTollisSystem> companyOnDisk()
{
    const QString file = GetCompanyListManager().FindByGUID(GetCompanyListManager().CurrentGUID())->GetDataFileName();
    auto disk = std::make_unique<TTollisSystem>(QStringLiteral("{00000000-0000-0000-0000-0000000051D0}"));
    TIOStream stream(readAll(file));
    EXPECT_NO_THROW(disk->Open(stream)) << file.toStdString();
    EXPECT_NO_THROW(disk->Validate());
    return disk;
}

// How the file on disk knows a document of the program: by its record
// number, with the number the program gave it.
QString onDisk(const TTollisSystem& disk, const OutputRecord& record)
{
    auto seen = [](const char* kind, const auto* found, qint32 number, qint32 numberOnDisk) {
        const QString name = QLatin1String(kind) + QLatin1Char(' ') + QString::number(number);
        return found && numberOnDisk == number ? name : name + QStringLiteral(" missing");
    };
    if (auto* const* i = std::get_if<Invoice_Header_Rec*>(&record))
        {
        const auto* found = disk.Invoices().FindByLRN((*i)->LRN);
        return seen("invoice", found, (*i)->Reference_No, found ? found->Reference_No : 0);
    }
    if (auto* const* q = std::get_if<Quote_Header_Rec*>(&record))
        {
        const auto* found = disk.Quotes().FindByLRN((*q)->LRN);
        return seen("quote", found, (*q)->Reference_No, found ? found->Reference_No : 0);
    }
    if (auto* const* c = std::get_if<Credit_Note_Header_Rec*>(&record))
        {
        const auto* found = disk.CreditNotes().FindByLRN((*c)->LRN);
        return seen("credit note", found, (*c)->Reference_No, found ? found->Reference_No : 0);
    }
    if (auto* const* r = std::get_if<Receipt_Header_Rec*>(&record))
        {
        const auto* found = disk.Receipts().FindByLRN((*r)->LRN);
        return seen("receipt", found, (*r)->Reference_No, found ? found->Reference_No : 0);
    }
    if (auto* const* l = std::get_if<Ledger_Rec*>(&record); l && (*l)->Document_Type == ldStatement) {
        const Ledger_Rec* found = nullptr;
        for (const Ledger_Rec* entry : disk.Ledger())
            if (entry->Document_Type == ldStatement && entry->Customer == (*l)->Customer && entry->Date == (*l)->Date)
                found = entry;
        return seen("statement", found, (*l)->Document_ID, found ? found->Document_ID : 0);
    }
    return QStringLiteral("something else");
}

// The viewer as the screens reach it: each time it is to show documents it
// looks at the file on disk first.
struct DiskLookingViewer : DocumentOutput
{
    QStringList seen;
    std::unique_ptr<TTollisSystem> disk;

    void look(const QList<OutputRecord>& records)
    {
        disk = companyOnDisk();
        for (const OutputRecord& record : records)
            seen << onDisk(*disk, record);
    }
    void ViewDocument(QWidget*, const OutputRecord& record) override { look({record}); }
    void OutputDocuments(QWidget*, const QList<OutputRecord>& records, Mode) override { look(records); }
};

// Looks at the disk as the receipt screen is handed an invoice to receipt.
struct ReceiptNowWatcher : ChildScreen
{
    QStringList seen;
    QString screenClassName() const override { return QStringLiteral("TReceiptNowWatcher"); }
    bool hasUnsavedData() const override { return false; }
    void receiveBroadcast(quint32 message, quint8, void* data) override
    {
        if (message != WM_RECEIPT_NOW || !data) return;
        const qint32 number = static_cast<TReceiptNow*>(data)->Reference();
        const auto disk = companyOnDisk();
        const Invoice_Header_Rec* invoice = disk->Invoices().FindByReference(number);
        seen << QStringLiteral("invoice %1%2").arg(number).arg(invoice ? QString() : QStringLiteral(" missing"));
    }
};

// A small trading day on the program's new company: one customer with its
// details, one item, the company's own tax categories and terms.
struct TradingDay
{
    ProgramDay day{QDateTime(QDate(2024, 3, 15), QTime(9, 30))};
    std::unique_ptr<ProgramDay::Run> run;
    DiskLookingViewer viewer;
    std::unique_ptr<ServiceInstall<DocumentOutput>> viewerInstall;
    QString taxCode;
    qint32 terms = 0;
    TCustomer* acme = nullptr;

    TradingDay()
    {
        run = std::make_unique<ProgramDay::Run>(day);
        EXPECT_EQ(run->session->Start(), QmarkSession::Outcome::Running);
        settleProgram();
        viewerInstall = std::make_unique<ServiceInstall<DocumentOutput>>(viewer);
        TTollisSystem& s = sys();
        const Tax_Rec* tax = *s.TaxCategories().begin();
        taxCode = tax->Code.text();
        terms = (*s.PaymentTerms().begin())->LRN;
        auto item = New_Item_Rec();
        item->Code.setText(QStringLiteral("TILE"));
        item->Description = "Terracotta tile";
        item->Unit_Price = 450;
        item->Tax_Category = tax->LRN;
        s.Items().Add(std::move(item));
        auto customer = std::make_unique<TCustomer>();
        customer->Rec.Code.setText(QStringLiteral("ACME"));
        customer->Rec.Name.setText(QStringLiteral("Acme Builders"));
        customer->Rec.Address_Mailing1.setText(QStringLiteral("1 Quay Street"));
        customer->Rec.Payment_Terms = terms;
        acme = customer.get();
        s.Customers().Add(std::move(customer));
        s.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
        window().SaveData();
        settleProgram();
    }
    ~TradingDay()
    {
        viewerInstall.reset();
        if (run) run->close();
    }

    TMainForm& window() const { return run->window(); }
    TTollisSystem& sys() const { return run->sys(); }
    template <class Screen>
    Screen* screen() const
    {
        return window().findChild<Screen*>();
    }

    // Asks the main window for an entry screen, as the menus and lists do.
    void enter(int message, quint16 origin = 0, RecordRef record = {})
    {
        PostProgramMessage(&window(), message, MakeEnterParam(eaNew, origin), record);
        settleProgram();
    }

    QList<DocumentEntryLine> tiles(qint64 quantity) const
    {
        DocumentEntryLine line;
        line.itemCode = QStringLiteral("TILE");
        line.description = QStringLiteral("Terracotta tile");
        line.taxCode = taxCode;
        line.quantity = quantity * 10000;
        line.unitPrice = 450;
        return {line};
    }

    void fill(TDocumentEntryForm* form, const QString& customer, qint64 quantity)
    {
        form->cbCustomers()->setEditText(customer);
        settleProgram();
        if (form->eTerms()->isVisible()) form->SetTerms(terms);
        form->gdDetails()->SetLines(tiles(quantity));
        form->CalcTotals();
    }

    // A statement run from the main window's menu, as the user starts it:
    // no backup, the period given, customers with a 0 balance included.
    void runStatements(const QString& from, const QString& to)
    {
        day.answers.pushAnswer(mrNo); // "Backup now?"
        pushStatementPeriod(day.answers, from, to, true);
        window().Action(QStringLiteral("PrintStatements1"))->trigger();
        settleProgram();
    }

    QString cashSaleCode() const
    {
        return sys().Customers().FindByLRN(sys().Company().Cash_Sales_Customer_LRN)->Rec.Code.text();
    }
};

} // namespace

TEST(SavedAtOnce, EachNumberedDocumentIsOnDiskBeforeTheViewerOrTheReceiptScreenShowsIt)
{
    TradingDay t;
    ReceiptNowWatcher watcher;
    t.sys().AddChildForm(&watcher);

    // An invoice finalised and printed from invoice entry.
    t.enter(WM_ENTER_INVOICE);
    auto* invoice = t.screen<TInvoiceEntryForm>();
    ASSERT_TRUE(invoice);
    invoice->cbFinalise()->setChecked(true);
    invoice->cbPrint()->setChecked(true);
    t.fill(invoice, QStringLiteral("ACME"), 10);
    invoice->btnSaveClick();
    settleProgram();
    EXPECT_EQ(t.viewer.seen, QStringList{"invoice 1"});

    // A cash sale: the invoice and its receipt.
    t.fill(invoice, t.cashSaleCode(), 2);
    invoice->cbPrint()->setChecked(true);
    invoice->btnSaveClick();
    settleProgram();
    EXPECT_EQ(t.viewer.seen.mid(1), QStringList{"invoice 2"});
    ASSERT_TRUE(t.viewer.disk);
    EXPECT_EQ(t.viewer.disk->Receipts().Count(), 1);

    // Receipt now: the invoice is printed, then its receipt taken and printed.
    t.fill(invoice, QStringLiteral("ACME"), 5);
    invoice->cxReceiptNow()->setChecked(true);
    invoice->btnSaveExitClick();
    settleProgram();
    EXPECT_EQ(t.viewer.seen.mid(2), QStringList{"invoice 3"});
    EXPECT_EQ(watcher.seen, QStringList{"invoice 3"});
    auto* receipt = t.screen<TReceiptEntryForm>();
    ASSERT_TRUE(receipt);
    ASSERT_TRUE(receipt->isVisible());
    receipt->cbPrintImmediately()->setChecked(true);
    receipt->btnSaveExit()->click();
    settleProgram();
    ASSERT_EQ(t.viewer.seen.size(), 4);
    EXPECT_TRUE(t.viewer.seen[3].startsWith(QStringLiteral("receipt ")) &&
                !t.viewer.seen[3].endsWith(QStringLiteral("missing")))
        << t.viewer.seen[3].toStdString();

    // A quote and a credit note, each printed as it is saved.
    for (const auto& [message, name] : {std::pair{WM_ENTER_QUOTE, "QuoteEntryForm"},
                                        std::pair{WM_ENTER_CREDIT_NOTE, "CreditNoteEntryForm"}}) {
        t.enter(message);
        auto* form = t.window().findChild<TNumberedEntryForm*>(QLatin1String(name));
        ASSERT_TRUE(form) << name;
        form->cbPrint()->setChecked(true);
        t.fill(form, QStringLiteral("ACME"), 3);
        form->btnSaveExit()->click();
        settleProgram();
    }
    EXPECT_EQ(t.viewer.seen.mid(4), (QStringList{"quote 1", "credit note 1"}));

    // Drafts finalised and printed from the invoice list.
    t.enter(WM_ENTER_INVOICE);
    for (int i = 0; i < 2; ++i) {
        invoice->cbFinalise()->setChecked(false);
        invoice->cbPrint()->setChecked(false);
        t.fill(invoice, QStringLiteral("ACME"), 1 + i);
        invoice->btnSaveClick();
        settleProgram();
    }
    invoice->btnFinishedClick();
    settleProgram();
    auto* list = t.screen<TInvoiceListForm>();
    ASSERT_TRUE(list);
    list->PrintPendingExecute();
    settleProgram();
    EXPECT_EQ(t.viewer.seen.mid(6), (QStringList{"invoice 4", "invoice 5"}));

    // One more draft, printed from the list after the question.
    t.enter(WM_ENTER_INVOICE);
    invoice->cbFinalise()->setChecked(false);
    invoice->cbPrint()->setChecked(false);
    t.fill(invoice, QStringLiteral("ACME"), 7);
    invoice->btnSaveExitClick();
    settleProgram();
    const Invoice_Header_Rec* draft = t.sys().Invoices().Invoice_Header_At(t.sys().Invoices().Count() - 1);
    ASSERT_EQ(draft->Reference_No, 0);
    ASSERT_TRUE(list->SelectOnlyRow(list->RowOfRecord(draft)));
    t.day.answers.pushAnswer(mrYes); // "Continue": finalise the selected draft
    list->OutputSelected(DocumentOutput::Mode::Print);
    settleProgram();
    EXPECT_EQ(t.viewer.seen.mid(8), QStringList{"invoice 6"});

    t.sys().RemoveChildForm(&watcher);
}

TEST(SavedAtOnce, DeletionsAndNotesAreOnDiskAsSoonAsTheyAreMade)
{
    TradingDay t;
    // Two drafts and a quote to take away again.
    t.enter(WM_ENTER_INVOICE);
    auto* invoice = t.screen<TInvoiceEntryForm>();
    ASSERT_TRUE(invoice);
    for (int i = 0; i < 2; ++i) {
        invoice->cbFinalise()->setChecked(false);
        invoice->cbPrint()->setChecked(false);
        t.fill(invoice, QStringLiteral("ACME"), 1 + i);
        invoice->btnSaveClick();
        settleProgram();
    }
    invoice->btnFinishedClick();
    t.enter(WM_ENTER_QUOTE);
    auto* quote = t.window().findChild<TNumberedEntryForm*>(QStringLiteral("QuoteEntryForm"));
    ASSERT_TRUE(quote);
    quote->cbPrint()->setChecked(false);
    t.fill(quote, QStringLiteral("ACME"), 4);
    quote->btnSaveExit()->click();
    settleProgram();
    ASSERT_EQ(companyOnDisk()->Invoices().Count(), 2);
    ASSERT_EQ(companyOnDisk()->Quotes().Count(), 1);

    // A note on a draft, then the draft deleted; the other draft stays.
    auto* invoices = t.screen<TInvoiceListForm>();
    ASSERT_TRUE(invoices);
    t.window().ShowChildForm(QStringLiteral("InvoiceListForm"));
    settleProgram();
    Invoice_Header_Rec* first = t.sys().Invoices().Invoice_Header_At(0);
    ASSERT_TRUE(invoices->SelectOnlyRow(invoices->RowOfRecord(first)));
    t.day.answers.pushDialog([](QDialog& dialog) {
        static_cast<TEditNoteForm&>(dialog).SetNoteText(QStringLiteral("Deliver to the back gate"));
        return int(mrOk);
    });
    invoices->AttachNote();
    settleProgram();
    EXPECT_EQ(companyOnDisk()->Invoices().Invoice_Header_At(0)->Information, "Deliver to the back gate");

    const qint32 gone = first->LRN;
    ASSERT_TRUE(invoices->SelectOnlyRow(invoices->RowOfRecord(first)));
    t.day.answers.pushAnswer(mrYes); // "&Delete"
    invoices->DeleteInvoiceExecute();
    settleProgram();
    ASSERT_EQ(t.sys().Invoices().Count(), 1);
    EXPECT_EQ(companyOnDisk()->Invoices().Count(), 1);
    EXPECT_EQ(companyOnDisk()->Invoices().FindByLRN(gone), nullptr);

    // The quote deleted from the quote list, with its ledger entry.
    t.window().ShowChildForm(QStringLiteral("QuoteListForm"));
    settleProgram();
    auto* quotes = t.screen<TQuoteListForm>();
    ASSERT_TRUE(quotes);
    ASSERT_TRUE(quotes->SelectOnlyRow(0));
    t.day.answers.pushAnswer(mrYes); // "&Delete"
    quotes->DeleteQuoteExecute();
    settleProgram();
    ASSERT_EQ(t.sys().Quotes().Count(), 0);
    const auto disk = companyOnDisk();
    EXPECT_EQ(disk->Quotes().Count(), 0);
    EXPECT_EQ(disk->Ledger().FindByReference(ldQuote, 1), nullptr);
}

TEST(SavedAtOnce, AQuoteTurnedIntoAnInvoiceShowsItsNumberAndCancellingLeavesNothingBehind)
{
    TradingDay t;
    t.enter(WM_ENTER_QUOTE);
    auto* quote = t.window().findChild<TNumberedEntryForm*>(QStringLiteral("QuoteEntryForm"));
    ASSERT_TRUE(quote);
    quote->cbPrint()->setChecked(false);
    t.fill(quote, QStringLiteral("ACME"), 4);
    quote->btnSaveExit()->click();
    settleProgram();
    ASSERT_EQ(t.sys().Quotes().Count(), 1);
    const Quote_Header_Rec* saved = t.sys().Quotes().At(0);

    // "Turn into an invoice" from the quote list, with "Finalize " ticked.
    t.enter(WM_ENTER_INVOICE, 4, MakeRecordRef(Quote_Header_Rec::BeginToken, saved->LRN));
    auto* invoice = t.screen<TInvoiceEntryForm>();
    ASSERT_TRUE(invoice);
    ASSERT_TRUE(invoice->isVisible());
    EXPECT_EQ(invoice->cbCustomers()->currentText(), QStringLiteral("ACME"));
    ASSERT_TRUE(invoice->cbFinalise()->isChecked());
    EXPECT_EQ(invoice->eRefce()->text(), QStringLiteral("1"));
    invoice->cbFinalise()->setChecked(false);
    EXPECT_EQ(invoice->eRefce()->text(), QStringLiteral("Draft"));
    invoice->cbFinalise()->setChecked(true);
    // To look at the screen as the user meets it.
    if (const QByteArray shots = qgetenv("QM_SHOT_DIR"); !shots.isEmpty())
        t.window().grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/invoice_from_quote.png"));

    // Cancelled: nothing is left in the entry, and the invoices open empty.
    invoice->btnFinishedClick();
    settleProgram();
    EXPECT_TRUE(invoice->cbCustomers()->currentText().isEmpty());
    EXPECT_FALSE(invoice->HasUnsavedData());
    t.window().ShowChildForm(QStringLiteral("InvoiceEntryForm"));
    settleProgram();
    EXPECT_TRUE(invoice->cbCustomers()->currentText().isEmpty());
    EXPECT_EQ(t.sys().Invoices().Count(), 0);
    // Closing asks about no unsaved invoice (an unscripted question fails).
    t.run->close();
    t.run.reset();
}

TEST(SavedAtOnce, AStatementRunIsOnDiskBeforeTheViewerAndItsNextPeriodAfterIt)
{
    TradingDay t;
    t.runStatements(QStringLiteral("01/02/2024"), QStringLiteral("29/02/2024"));
    EXPECT_EQ(t.viewer.seen, QStringList{"statement 1"});

    // Once the run is over, the file holds the period after the one run.
    const auto disk = companyOnDisk();
    EXPECT_EQ(disk->Company().Period_Latest_Date, DMYToDate(29, 2, 2024));
    EXPECT_EQ(disk->Company().Period_Start_Date, DMYToDate(1, 3, 2024));
    EXPECT_EQ(disk->Company().Period_End_Date, DMYToDate(31, 3, 2024));
}

TEST(SavedAtOnce, AStatementRunWhoseSaveFailsShowsNothingRecordsNothingAndSaysWhy)
{
    TradingDay t;
    const QString file = GetCompanyListManager().FindByGUID(GetCompanyListManager().CurrentGUID())->GetDataFileName();
    const QString temp = file.left(file.size() - 3) + QStringLiteral(".$$$");
    ASSERT_TRUE(QDir().mkpath(temp + QStringLiteral("/in the way")));
    const int ledger = t.sys().Ledger().Count();
    t.day.answers.pushAnswer(mrOk); // the failed save
    // The customer screen's run for its selection, which saves nothing first.
    pushStatementPeriod(t.day.answers, QStringLiteral("01/02/2024"), QStringLiteral("29/02/2024"), true);
    StatementRunRequest request;
    request.parent = &t.window();
    request.selected = true;
    request.customers = {t.acme};
    GetStatementLauncher().PrintStatements(request);
    settleProgram();

    EXPECT_TRUE(t.viewer.seen.isEmpty());
    EXPECT_EQ(t.sys().Ledger().Count(), ledger);
    ASSERT_FALSE(t.day.answers.messages.isEmpty());
    EXPECT_TRUE(t.day.answers.messages.last().text.startsWith(
        QStringLiteral("The statements could not be saved, so none has been archived or printed.")))
        << t.day.answers.messages.last().text.toStdString();
    const QString folder = QFileInfo(file).absolutePath();
    QDirIterator archived(folder, {QStringLiteral("Stmt_*")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(archived.hasNext()) << archived.next().toStdString();
    ASSERT_TRUE(QDir(temp).removeRecursively());
    t.window().SaveData();
    settleProgram();
    const auto disk = companyOnDisk();
    for (const Ledger_Rec* entry : disk->Ledger())
        EXPECT_NE(entry->Document_Type, ldStatement);
}
