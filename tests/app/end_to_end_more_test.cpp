// More of the working day with the whole program as main builds it, on an
// empty data root: a cash sale, a quote turned into an invoice, a credit note
// and unallocated money used by later receipts, a void that has to wait for
// the receipts that used its money, a statement run, a merged letter, a
// report exported, a draft deleted by a program that is then killed, and a
// second company. After each step the company file reloads and passes its
// checks; at the end the customer screen, the ledger and the receipts agree.
#include "common/fake_output.h"
#include "common/test_support.h"
#include "end_to_end_steps.h"
#include "program_day.h"

#include "app/company_admin.h"
#include "frame/common_data.h"
#include "frame/messages.h"
#include "frame/void_entry.h"
#include "masterdata/customer_form.h"
#include "masterdata/customer_screen_rules.h"
#include "output/reports/customer_reports.h"
#include "output/reports/date_range_form.h"
#include "output/viewer/document_viewer.h"
#include "output/letters/letter_writing_form.h"
#include "output/reports/report_export.h"
#include "sales/credit_note_rules.h"
#include "sales/document_changes.h"
#include "sales/invoice_entry_form.h"
#include "sales/invoice_list_form.h"
#include "sales/invoice_rules.h"
#include "sales/quote_list_form.h"
#include "sales/quote_rules.h"
#include "sales/void_reason_form.h"
#include "store/aging.h"
#include "store/customer.h"
#include "store/customer_list.h"
#include "store/numbering.h"
#include "store/receipt_posting.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace endToEndMore {

const QDateTime kMorning(QDate(2024, 3, 15), QTime(9, 30));

// The draft deleted by the program that is killed: where it runs and the
// file it writes once the deletion is reported.
constexpr const char* kChildRoot = "QM_E2E_CHILD_ROOT";
constexpr const char* kChildMarker = "QM_E2E_CHILD_MARKER";

DocumentEntryLine tiles(qint64 count, const QString& taxCode)
{
    DocumentEntryLine line;
    line.itemCode = QStringLiteral("TILE");
    line.description = QStringLiteral("Terracotta tile");
    line.quantity = count * 10000;
    line.unitPrice = 450;
    line.taxCode = taxCode;
    return line;
}

// The reference data of the day, put straight into the company: the dialogs
// that make it are driven by the first day.
struct Reference
{
    qint32 terms = 0;
    QString gst;
};

Reference addReferenceData(TTollisSystem& sys)
{
    Reference ref;
    for (const Tax_Rec* t : sys.TaxCategories())
        if (t->Rate == 10000) ref.gst = t->Code.text();
    auto terms = NewRecord<Payment_Terms_Rec>();
    terms->Code.assign("N30");
    terms->Description.assign("Net 30 days");
    terms->Due_Day = 30;
    ref.terms = sys.PaymentTerms().Add(std::move(terms));
    auto item = NewRecord<Item_Rec>();
    item->Code.assign("TILE");
    item->Description = QByteArray("Terracotta tile");
    item->Unit_Price = 450;
    item->Is_Taxable = true;
    item->Tax_Category = sys.TaxCategories().FindByCode(ref.gst)->LRN;
    sys.Items().Add(std::move(item));
    for (const auto& [code, name] : {std::pair{"ACME", "Acme Builders"}, std::pair{"BAYS", "Bayside Renovations"},
                                     std::pair{"CITY", "City Tiling Co"}}) {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.assign(code);
        c->Rec.Name.assign(name);
        c->Rec.Address_Mailing1.assign("1 Quay Street");
        c->Rec.Address_Mailing2.assign("Fremantle WA 6160");
        c->Rec.Payment_Terms = ref.terms;
        sys.Customers().Add(std::move(c));
    }
    return ref;
}

Invoice_Header_Rec* saveInvoice(TTollisSystem& sys, const Reference& ref, const QString& code, Date date,
                                qint64 count, bool finalize = true)
{
    InvoiceEntry e;
    e.customerCode = code;
    e.date = date;
    e.terms = ref.terms;
    e.finalize = finalize;
    e.rows << tiles(count, ref.gst);
    SavedInvoice saved = SaveInvoiceRecords(sys, e);
    if (saved.header) sys.BroadcastMessage(WM_INVOICES_CHANGED, saved.change, saved.header);
    settleE2E();
    return saved.header;
}

qint32 lrnOf(TTollisSystem& sys, const char* code)
{
    return sys.Customers().FindByCode(QLatin1String(code))->Rec.LRN;
}

Receipt_Header_Rec* post(TTollisSystem& sys, ReceiptPosting pay)
{
    pay.number = NextReceiptNumber(sys.Company(), sys.Receipts());
    EXPECT_EQ(ReceiptPostingProblem(sys, pay), QString());
    PostedReceipt posted = PostReceipt(sys, pay);
    AnnounceReceipt(sys, posted);
    settleE2E();
    return posted.receipt;
}

// The void dialog answered with a reason and OK.
void answerVoid(ScriptedResponder& answers, const QString& reason)
{
    answers.pushDialog([reason](QDialog& dialog) {
        auto& form = dynamic_cast<TVoidReasonForm&>(dialog);
        form.eVoidReason()->setText(reason);
        form.okButton()->click();
        return form.result();
    });
}

// An amount as the customer screen shows it, in cents; a blank cell is none.
Money shownMoney(const QString& text)
{
    QString t = text.trimmed();
    bool negative = t.startsWith(u'-') || (t.startsWith(u'(') && t.endsWith(u')'));
    if (t.endsWith(QStringLiteral("CR"))) negative = true;
    t.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return t.isEmpty() ? 0 : (negative ? -t.toLongLong() : t.toLongLong());
}

// Each customer's row on the customer screen against the ledger and the open
// documents: the total owing is what the ledger adds up to, and the four aged
// columns place each open document's balance by its date.
void checkCustomerScreen(ProgramDay::Run& run)
{
    TTollisSystem& sys = run.sys();
    run.window().ShowChildForm(QStringLiteral("CustomerForm"));
    settleE2E();
    auto* screen = run.window().findChild<TCustomerForm*>();
    ASSERT_TRUE(screen);
    const QAbstractItemModel* grid = screen->gdCustomers()->model();
    const Date today = sys.Company().Current_Processing_Date;
    int checked = 0;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString code = grid->index(row, 0).data().toString().trimmed();
        const TCustomer* customer = sys.Customers().FindByCode(code);
        if (!customer || customer->Rec.LRN == sys.Company().Cash_Sales_Customer_LRN) continue;
        const qint32 lrn = customer->Rec.LRN;
        Money ledger = 0;
        for (const Ledger_Rec* e : sys.Ledger())
            if (e->Customer == lrn && e->Document_Type != ldQuote && !e->Voided && !e->Invalid) ledger += e->Amount;
        TAgedBalances aged;
        StartAging(aged, sys.Company().Preferred_Aging_Period, today);
        for (int i = 0; i < sys.Invoices().Count(); ++i) {
            const Invoice_Header_Rec* inv = sys.Invoices().Invoice_Header_At(i);
            if (inv->Customer == lrn && inv->Reference_No != 0 && inv->DateVoided == 0 && inv->Balance != 0)
                PlaceAgedAmount(aged, inv->Date, inv->Balance);
        }
        for (int i = 0; i < sys.Receipts().Count(); ++i) {
            const Receipt_Header_Rec* r = sys.Receipts().Receipt_Header_At(i);
            if (r->Customer == lrn && r->DateVoided == 0 && r->Unallocated_Balance != 0)
                PlaceAgedAmount(aged, r->Date, -r->Unallocated_Balance);
        }
        for (int i = 0; i < sys.CreditNotes().Count(); ++i) {
            const Credit_Note_Header_Rec* c = sys.CreditNotes().Credit_Note_Header_At(i);
            if (c->Customer == lrn && c->DateVoided == 0 && c->Balance != 0)
                PlaceAgedAmount(aged, c->Date, -c->Balance);
        }
        auto cell = [&](int column) { return grid->index(row, column).data().toString(); };
        EXPECT_EQ(shownMoney(cell(3)), ledger) << code.toStdString() << " " << cell(3).toStdString();
        EXPECT_EQ(customer->Rec.Total_Balance, ledger) << code.toStdString();
        EXPECT_EQ(aged.Total, ledger) << code.toStdString();
        for (int period = 0; period < 4; ++period)
            EXPECT_EQ(shownMoney(cell(4 + period)), aged.Balances[3 - period])
                << code.toStdString() << " column " << 4 + period << " " << cell(4 + period).toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

// Every invoice's open balance is its total less what the receipts that
// stand paid and discounted on it. A receipt's line for a credit note it used
// names the credit note with a negative amount.
void checkOpenItems(TTollisSystem& sys)
{
    for (int i = 0; i < sys.Invoices().Count(); ++i) {
        const Invoice_Header_Rec* inv = sys.Invoices().Invoice_Header_At(i);
        if (inv->Reference_No == 0 || inv->DateVoided != 0) continue;
        Money paid = 0;
        for (int k = 0; k < sys.Receipts().Count(); ++k) {
            const Receipt_Header_Rec* r = sys.Receipts().Receipt_Header_At(k);
            if (r->DateVoided != 0) continue;
            for (const Receipt_Detail_Rec* line = r->First_Line.get(); line; line = line->Next.get())
                if (line->Invoice == inv->LRN && line->Payment_Amount >= 0)
                    paid += line->Payment_Amount + line->Discount_Amount;
        }
        EXPECT_EQ(inv->Balance, inv->Invoice_Total - paid) << "invoice " << inv->Reference_No;
    }
}

TEST(EndToEndMore, SalesReceiptsStatementsLettersAndASecondCompany)
{
    ProgramDay day(kMorning);
    const Date today = d(15, 3, 2024);
    Reference ref;
    {
        ProgramDay::Run run(day);
        ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
        settleE2E();
        TTollisSystem& sys = run.sys();
        ref = addReferenceData(sys);
        saveAndCheck(run);

        // A cash sale on the invoice screen: its receipt is written with it.
        const TCustomer* cash = sys.Customers().FindByLRN(sys.Company().Cash_Sales_Customer_LRN);
        ASSERT_TRUE(cash);
        run.window().ShowChildForm(QStringLiteral("InvoiceEntryForm"));
        settleE2E();
        auto* invoice = run.window().findChild<TInvoiceEntryForm*>();
        ASSERT_TRUE(invoice);
        invoice->cbPrint()->setChecked(false);
        invoice->cbCustomers()->setEditText(cash->Rec.Code.text());
        settleE2E();
        typeCell(invoice->gdDetails(), 1, gcItem, QStringLiteral("TILE"));
        typeCell(invoice->gdDetails(), 1, gcQuantity, QStringLiteral("10"));
        invoice->btnSaveClick();
        settleE2E();
        ASSERT_EQ(sys.Invoices().Count(), 1);
        const Invoice_Header_Rec* cashSale = sys.Invoices().Invoice_Header_At(0);
        EXPECT_EQ(cashSale->Invoice_Total, 4950);
        EXPECT_EQ(cashSale->Balance, 0);
        ASSERT_EQ(sys.Receipts().Count(), 1);
        EXPECT_EQ(sys.Receipts().Receipt_Header_At(0)->Total_Amount_Received, 4950);
        saveAndCheck(run);

        // A quote for Bayside turned into an invoice from the quote list.
        NumberedEntry q;
        q.customerCode = QStringLiteral("BAYS");
        q.date = today;
        q.terms = ref.terms;
        q.number = NextQuoteNumber(sys.Company(), sys.Quotes());
        q.rows << tiles(200, ref.gst);
        Quote_Header_Rec* quote = SaveQuoteRecords(sys, q).header;
        ASSERT_TRUE(quote);
        sys.BroadcastMessage(WM_QUOTES_CHANGED, ckAdded, quote);
        saveAndCheck(run);
        run.window().ShowChildForm(QStringLiteral("QuoteListForm"));
        settleE2E();
        auto* quotes = run.window().findChild<TQuoteListForm*>();
        ASSERT_TRUE(quotes);
        quotes->SelectDocument(quote->LRN);
        settleE2E();
        quotes->UpdateActionsNow();
        ASSERT_EQ(quotes->SelectedDocument(), quote);
        ASSERT_TRUE(quotes->acMakeInvoice()->isEnabled());
        quotes->acMakeInvoice()->trigger();
        settleE2E();
        invoice = run.window().findChild<TInvoiceEntryForm*>();
        ASSERT_TRUE(invoice);
        invoice->cbPrint()->setChecked(false);
        invoice->btnSaveClick();
        settleE2E();
        ASSERT_EQ(sys.Invoices().Count(), 2);
        Invoice_Header_Rec* fromQuote = sys.Invoices().Invoice_Header_At(1);
        EXPECT_EQ(fromQuote->Customer, lrnOf(sys, "BAYS"));
        EXPECT_EQ(fromQuote->Invoice_Total, 99000);
        EXPECT_NE(fromQuote->Reference_No, 0);
        saveAndCheck(run);

        // A credit note for Acme, used by the receipt that pays its invoice.
        Invoice_Header_Rec* acmeInvoice = saveInvoice(sys, ref, QStringLiteral("ACME"), today, 100);
        ASSERT_TRUE(acmeInvoice);
        NumberedEntry credit;
        credit.customerCode = QStringLiteral("ACME");
        credit.customerRef = QStringLiteral("RA 7");
        credit.date = today;
        credit.number = NextCreditNoteNumber(sys.Company(), sys.CreditNotes());
        credit.rows << tiles(20, ref.gst);
        Credit_Note_Header_Rec* creditNote = SaveCreditNoteRecords(sys, credit).header;
        ASSERT_TRUE(creditNote);
        sys.BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckAdded, creditNote);
        settleE2E();
        EXPECT_EQ(creditNote->Balance, 9900);
        saveAndCheck(run);
        ReceiptPosting acmePays;
        acmePays.customer = lrnOf(sys, "ACME");
        acmePays.date = today;
        acmePays.received = 39600;
        acmePays.invoices.push_back({acmeInvoice->LRN, 49500, 0});
        acmePays.creditNotes.push_back({creditNote->LRN, 9900});
        ASSERT_TRUE(post(sys, acmePays));
        EXPECT_EQ(acmeInvoice->Balance, 0);
        EXPECT_EQ(creditNote->Balance, 0);
        saveAndCheck(run);

        // Bayside pays more than its invoice; a later receipt uses the rest.
        ReceiptPosting over;
        over.customer = lrnOf(sys, "BAYS");
        over.date = today;
        over.received = 120000;
        over.invoices.push_back({fromQuote->LRN, 99000, 0});
        Receipt_Header_Rec* first = post(sys, over);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->Unallocated_Balance, 21000);
        saveAndCheck(run);
        Invoice_Header_Rec* later = saveInvoice(sys, ref, QStringLiteral("BAYS"), today, 40);
        ASSERT_TRUE(later);
        ReceiptPosting uses;
        uses.customer = lrnOf(sys, "BAYS");
        uses.date = today;
        uses.allocated = 19800;
        uses.invoices.push_back({later->LRN, 19800, 0});
        Receipt_Header_Rec* second = post(sys, uses);
        ASSERT_TRUE(second);
        EXPECT_EQ(later->Balance, 0);
        saveAndCheck(run);

        // The first receipt cannot be voided while the second uses its money;
        // once the second is voided it can.
        day.answers.pushAnswer(mrOk);
        EXPECT_FALSE(GetVoidEntry().VoidDocument(&run.window(), first));
        settleE2E();
        ASSERT_FALSE(day.answers.messages.isEmpty());
        EXPECT_TRUE(day.answers.messages.last().text.contains(QString::number(second->Reference_No)))
            << day.answers.messages.last().text.toStdString();
        EXPECT_EQ(first->DateVoided, 0);
        answerVoid(day.answers, QStringLiteral("Used money of a bounced cheque"));
        EXPECT_TRUE(GetVoidEntry().VoidDocument(&run.window(), second));
        settleE2E();
        answerVoid(day.answers, QStringLiteral("Cheque bounced"));
        EXPECT_TRUE(GetVoidEntry().VoidDocument(&run.window(), first));
        settleE2E();
        EXPECT_NE(first->DateVoided, 0);
        EXPECT_NE(second->DateVoided, 0);
        EXPECT_EQ(fromQuote->Balance, 99000);
        EXPECT_EQ(later->Balance, 19800);
        saveAndCheck(run);

        // An older invoice left open, so the aged columns have more than one
        // period to show.
        ASSERT_TRUE(saveInvoice(sys, ref, QStringLiteral("CITY"), d(5, 1, 2024), 30));
        saveAndCheck(run);

        // The customer screen, the ledger and the receipts agree.
        checkCustomerScreen(run);
        checkOpenItems(sys);

        // A statement run over all customers, shown in the viewer.
        const int ledgerBefore = sys.Ledger().Count();
        day.answers.pushAnswer(mrNo); // "Backup"
        pushStatementPeriod(day.answers, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), false);
        // Printed from the viewer, every statement of the run.
        day.answers.pushDialog([](QDialog& dialog) {
            auto& viewer = dynamic_cast<TRTFViewerForm&>(dialog);
            viewer.Action(QStringLiteral("tiPrint"))->trigger();
            return viewer.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        });
        const int statementJobs = int(run.printers.jobs.size());
        run.window().Action(QStringLiteral("PrintStatements1"))->trigger();
        settleE2E();
        int statements = 0;
        for (const Ledger_Rec* e : sys.Ledger())
            if (e->Document_Type == ldStatement) ++statements;
        EXPECT_EQ(statements, 2); // everyone who owes anything
        EXPECT_EQ(sys.Ledger().Count(), ledgerBefore + 2);
        ASSERT_GT(int(run.printers.jobs.size()), statementJobs);
        int statementPages = 0;
        for (int i = statementJobs; i < int(run.printers.jobs.size()); ++i)
            statementPages += run.printers.jobs[i].pages;
        EXPECT_GE(statementPages, 2);
        saveAndCheck(run);

        // A letter merged for the three customers and printed.
        run.window().ShowChildForm(QStringLiteral("LetterWritingForm"));
        settleE2E();
        auto* letter = run.window().findChild<TLetterWritingForm*>();
        ASSERT_TRUE(letter);
        letter->rtfEditor()->setPlainText(QStringLiteral("Our new price list is enclosed for "));
        letter->rtfEditor()->moveCursor(QTextCursor::End);
        bool field = false;
        for (int i = 1; i < letter->cbFields()->count() && !field; ++i)
            if (letter->cbFields()->itemText(i).replace(u'_', u' ').trimmed() == QStringLiteral("Customer Name")) {
                letter->InsertField(letter->cbFields()->itemText(i));
                field = true;
            }
        ASSERT_TRUE(field);
        const QString letterFile = day.path(QStringLiteral("prices.rtf"));
        ASSERT_TRUE(letter->SaveLetterFile(letterFile));
        TCustomerView three;
        for (const char* code : {"ACME", "BAYS", "CITY"})
            three.Add(sys.Customers().FindByCode(QLatin1String(code)));
        const int jobsBefore = int(run.printers.jobs.size());
        letter->MergeLetters(letterFile, three, true, false, false);
        settleE2E();
        ASSERT_GT(int(run.printers.jobs.size()), jobsBefore);
        QString merged;
        int pages = 0;
        for (int i = jobsBefore; i < int(run.printers.jobs.size()); ++i) {
            pages += run.printers.jobs[i].pages;
            merged += pdfText(run.printers.jobs[i].pdf);
        }
        EXPECT_EQ(pages, 3);
        for (const char* name : {"Acme Builders", "Bayside Renovations", "City Tiling Co"})
            EXPECT_TRUE(merged.contains(QLatin1String(name))) << name << "\n" << merged.toStdString();
        saveAndCheck(run);

        // The aged balances exported to CSV and to a workbook.
        {
            TRptAgedBalances report(CurrentReportContext(), today);
            const QString csv = day.path(QStringLiteral("aged.csv"));
            const QString xlsx = day.path(QStringLiteral("aged.xlsx"));
            QString error;
            ASSERT_TRUE(WriteReportCsv(report, csv, &error)) << error.toStdString();
            ASSERT_TRUE(WriteReportXlsx(report, xlsx, &error)) << error.toStdString();
            const QByteArray text = readAll(csv);
            EXPECT_TRUE(text.contains("Bayside Renovations")) << text.constData();
            EXPECT_TRUE(text.contains("1,188.00") || text.contains("1188.00")) << text.constData();
            EXPECT_TRUE(readAll(xlsx).startsWith("PK"));
        }

        // A draft for City, left for the next run to delete.
        ASSERT_TRUE(saveInvoice(sys, ref, QStringLiteral("CITY"), today, 5, false));
        saveAndCheck(run);
        run.close();
    }

    // The draft deleted through the invoice list by a program that is then
    // killed: the deletion was on disk before anyone could kill it.
    {
        const QString marker = day.path(QStringLiteral("deleted.marker"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildRoot), day.root);
        env.insert(QLatin1String(kChildMarker), marker);
        // The child runs its one test whatever shard of the suite this is.
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=EndToEndChild.DISABLED_DeletesTheDraftAndWaitsToBeKilled"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForStarted(30000));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(marker) && child.state() == QProcess::Running && waited.elapsed() < 120000)
            child.waitForFinished(100);
        const bool reported = QFile::exists(marker);
        child.kill(); // SIGKILL
        child.waitForFinished(30000);
        ASSERT_TRUE(reported) << child.readAll().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }

    ProgramDay::Run again(day);
    ASSERT_EQ(again.session->Start(), QmarkSession::Outcome::Running);
    settleE2E();
    TTollisSystem& sys = again.sys();
    EXPECT_EQ(sys.Invoices().Count(), 5);
    for (int i = 0; i < sys.Invoices().Count(); ++i)
        EXPECT_NE(sys.Invoices().Invoice_Header_At(i)->Reference_No, 0) << i;
    EXPECT_NO_THROW(sys.Validate());
    checkCustomerScreen(again);
    checkOpenItems(sys);

    // A second company added with "switch" ticked: it is the one open, and
    // the first is whole on the disk.
    const QString firstFile = currentCompanyFile();
    day.answers.pushDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TAddCompanyForm&>(dialog);
        form.SetValue(QStringLiteral("Harbour Tiles Retail"));
        form.cxSwitch()->setChecked(true);
        form.okButton()->click();
        return form.result();
    });
    again.window().Action(QStringLiteral("acAddCompany"))->trigger();
    settleE2E();
    EXPECT_EQ(again.sys().Company().Company_Name.text(), QStringLiteral("Harbour Tiles Retail"));
    EXPECT_NE(currentCompanyFile(), firstFile);
    EXPECT_EQ(again.sys().Invoices().Count(), 0);
    saveAndCheck(again);
    checkCompanyFile(firstFile);
    again.close();
}

// Run by the day above in a process of its own: starts the program on the
// data root it is given, deletes the draft invoice from the invoice list,
// says so through the marker file and waits to be killed.
TEST(EndToEndChild, DISABLED_DeletesTheDraftAndWaitsToBeKilled)
{
    const QString root = qEnvironmentVariable(kChildRoot);
    const QString marker = qEnvironmentVariable(kChildMarker);
    if (root.isEmpty() || marker.isEmpty()) GTEST_SKIP() << "started only by the end-to-end day";
    ProgramDay day(kMorning, root);
    ProgramDay::Run run(day);
    ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
    settleE2E();
    TTollisSystem& sys = run.sys();
    const Invoice_Header_Rec* draft = nullptr;
    for (int i = 0; i < sys.Invoices().Count(); ++i)
        if (sys.Invoices().Invoice_Header_At(i)->Reference_No == 0) draft = sys.Invoices().Invoice_Header_At(i);
    ASSERT_TRUE(draft);
    run.window().Action(QStringLiteral("acInvoices"))->trigger();
    settleE2E();
    auto* list = run.window().findChild<TInvoiceListForm*>();
    ASSERT_TRUE(list);
    list->SelectDocument(draft->LRN);
    settleE2E();
    list->UpdateActionsNow();
    ASSERT_EQ(list->SelectedDocument(), draft);
    day.answers.pushAnswer(mrYes); // "Delete draft Invoice?"
    list->acDeleteInvoice()->trigger();
    settleE2E();
    ASSERT_EQ(day.answers.messages.size(), 1);
    EXPECT_EQ(day.answers.messages[0].caption, QStringLiteral("Delete draft Invoice?"));
    ASSERT_EQ(sys.Invoices().Count(), 5);
    QFile done(marker);
    ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    done.close();
    for (;;)
        QThread::msleep(100);
}

} // namespace endToEndMore
