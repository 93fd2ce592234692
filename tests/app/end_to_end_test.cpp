// A working day with the whole program: the real main window with every
// screen and task that main puts in place, started on an empty data root,
// driven offscreen with every question scripted. After each step the company
// file on disk reloads and passes its checks; at the end the program is
// started again on the same data root and finds everything as it was.
#include "common/fake_output.h"
#include "common/test_support.h"
#include "end_to_end_steps.h"
#include "program_day.h"

#include "app/main_window.h"
#include "app/program.h"
#include "app/runtime.h"
#include "app/startup.h"
#include "frame/document_output.h"
#include "frame/frame_host.h"
#include "frame/master_data_entry.h"
#include "frame/msg_as_hint.h"
#include "frame/void_entry.h"
#include "masterdata/customer_dialog.h"
#include "masterdata/decimal_edit.h"
#include "masterdata/item_dialog.h"
#include "masterdata/payment_terms_dialog.h"
#include "masterdata/tax_dialog.h"
#include "output/reports/customer_reports.h"
#include "output/viewer/document_viewer.h"
#include "output/reports/report_export.h"
#include "platform/clock.h"
#include "sales/document_changes.h"
#include "sales/document_grid.h"
#include "sales/invoice_entry_form.h"
#include "sales/void_reason_form.h"
#include "settings/company_list.h"
#include "store/customer.h"
#include "store/document_archive.h"
#include "store/numbering.h"
#include "store/receipt_posting.h"
#include "store/token_stream.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// Steps build on each other in one long test, so a later step relies on the records left by
// earlier ones: tax category and terms feed the item and the invoices, the first invoice feeds
// printing and the receipt, and the second is voided. Answers to modal dialogs are queued on the
// day object before the call that opens them, and the call then returns what the handler returned.
// Amounts are whole hundredths, so 99000 is 990.00. Two program runs share one day object, and the
// second run checks only what the first left on disk.
TEST(EndToEnd, AWorkingDayFromAnEmptyDataRoot)
{
    // Declared outside the inner block because it holds what both runs use, the data folder and
    // the queue of scripted answers, and so has to outlive each Run.
    ProgramDay day(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    qint32 acmeLrn = 0;
    {
        // The block ends this run's lifetime before the second one starts. The system reference
        // and the form and record pointers taken inside it belong to this run and must not leave
        // the block.
        ProgramDay::Run run(day);
        ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
        settleE2E();
        TTollisSystem& sys = run.sys();
        EXPECT_EQ(sys.Company().Company_Name.text(), QStringLiteral("Harbour Tiles Pty Ltd"));
        saveAndCheck(run);

        // Reference data through the dialogs the screens open.
        MasterDataEntry& entry = GetMasterDataEntry();
        run.window().Action(QStringLiteral("acTax"))->trigger();
        settleE2E();
        // The handler has to be queued before AddTaxCategory, which does not return until its
        // dialog is finished. Casting to a reference makes an unexpected dialog throw instead of
        // being filled in wrongly.
        day.answers.pushDialog([](QDialog& d) {
            auto& f = dynamic_cast<TEditTaxCategoryForm&>(d);
            // Key events pass through the field's validator and input handling as real typing
            // does, while setText on the other fields bypasses both.
            QTest::keyClicks(f.eCode(), QStringLiteral("T"));
            f.eDesc()->setText(QStringLiteral("Tiles and fittings"));
            f.ceRate()->setText(QStringLiteral("10"));
            f.okButton()->click();
            return f.result();
        });
        // The returned number identifies the new category; the item dialog below selects its tax
        // by it, which is where the 10 % on both invoices comes from.
        const qint32 gst = entry.AddTaxCategory(&run.window());
        ASSERT_GT(gst, 0);
        day.answers.pushDialog([](QDialog& d) {
            auto& f = dynamic_cast<TEditPaymentTermsForm&>(d);
            QTest::keyClicks(f.eCode(), QStringLiteral("N30"));
            f.eDescription()->setText(QStringLiteral("Net 30 days"));
            f.ceDueDay()->setText(QStringLiteral("30"));
            // These terms set the discount the receipt takes later: 2.5 % of 990.00 is 24.75,
            // allowed within 7 days.
            f.ceDiscount()->setText(QStringLiteral("2.5"));
            f.ceDiscountDays()->setText(QStringLiteral("7"));
            f.okButton()->click();
            return f.result();
        });
        ASSERT_GT(entry.AddPaymentTerms(&run.window()), 0);
        day.answers.pushDialog([gst](QDialog& d) {
            auto& f = dynamic_cast<TEditItemForm&>(d);
            QTest::keyClicks(f.eCode(), QStringLiteral("TILE"));
            f.meDescription()->setPlainText(QStringLiteral("Terracotta tile"));
            f.ceUnitPrice()->setText(QStringLiteral("4.50"));
            f.SelectTaxCategory(gst);
            f.okButton()->click();
            return f.result();
        });
        ASSERT_TRUE(entry.AddItem(&run.window()));
        for (const auto& [code, name] :
             {std::pair{"ACME", "Acme Builders"}, std::pair{"BAYS", "Bayside Renovations"}}) {
            // Structured bindings cannot be captured by plain name before C++20, hence the init
            // captures. They copy the two pointers, which point at string literals and stay valid
            // whenever the handler runs.
            day.answers.pushDialog([code = code, name = name](QDialog& d) {
                auto& f = dynamic_cast<TEditCustomerForm&>(d);
                QTest::keyClicks(f.eCode(), QLatin1String(code));
                f.editor("eName")->setText(QLatin1String(name));
                f.editor("eAddress_I1")->setText(QStringLiteral("1 Quay Street"));
                f.okButton()->click();
                return f.result();
            });
            ASSERT_GT(entry.AddCustomer(&run.window()), 0) << code;
        }
        acmeLrn = sys.Customers().FindByCode(QStringLiteral("ACME"))->Rec.LRN;
        saveAndCheck(run);

        // An invoice typed into invoice entry; the Invoices action shows the
        // list, from which a new invoice is entered.
        run.window().Action(QStringLiteral("acInvoices"))->trigger();
        settleE2E();
        EXPECT_TRUE(run.window().findChild<QWidget*>(QStringLiteral("InvoiceListForm")));
        run.window().ShowChildForm(QStringLiteral("InvoiceEntryForm"));
        settleE2E();
        // The same pointer is used again for the second invoice, so the test counts on the form
        // staying alive after a save and being shown again rather than replaced.
        auto* invoice = run.window().findChild<TInvoiceEntryForm*>();
        ASSERT_TRUE(invoice);
        invoice->cbPrint()->setChecked(false);
        // Setting the text only emits the combo box's signals; settling afterwards lets pending
        // work finish before the grid is typed into.
        invoice->cbCustomers()->setEditText(QStringLiteral("ACME"));
        settleE2E();
        // Rows count from 1 here, and typeCell turns row 1 into model row 0. The item goes in
        // before the quantity. A failed ASSERT inside typeCell leaves only that helper, so the
        // invoice count below is what stops the test.
        typeCell(invoice->gdDetails(), 1, gcItem, QStringLiteral("TILE"));
        typeCell(invoice->gdDetails(), 1, gcQuantity, QStringLiteral("200"));
        // A new customer has no terms of its own: the invoice names them.
        const int terms = invoice->eTerms()->findText(QStringLiteral("Net 30 days"), Qt::MatchContains);
        // findText gives -1 when nothing matches, and setting that index would clear the selection
        // instead of failing.
        ASSERT_GE(terms, 0);
        invoice->eTerms()->setCurrentIndex(terms);
        invoice->btnSaveClick();
        settleE2E();
        ASSERT_EQ(sys.Invoices().Count(), 1)
            << invoice->liName()->text().toStdString() << " | "
            << invoice->gdDetails()->Model()->CellText(1, gcItem).toStdString();
        // Kept through printing and posting, so the later checks of Printed and Balance read the
        // live record without another lookup.
        Invoice_Header_Rec* first = sys.Invoices().Invoice_Header_At(0);
        EXPECT_EQ(first->Reference_No, 1);
        EXPECT_EQ(first->Invoice_Total, 99000); // 200 x 4.50 + 10 % GST
        saveAndCheck(run);

        // Printed from the viewer to a printer that keeps PDFs.
        day.answers.pushDialog([](QDialog& dialog) {
            auto& viewer = dynamic_cast<TRTFViewerForm&>(dialog);
            viewer.Action(QStringLiteral("tiPrint"))->trigger();
            // The other handlers pass result() on as it is; here Qt's Accepted is translated to
            // mrOk and everything else to mrCancel.
            return viewer.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        });
        service<DocumentOutput>().OutputDocuments(&run.window(), {OutputRecord(first)},
                                                  DocumentOutput::Mode::Print);
        settleE2E();
        ASSERT_EQ(run.printers.jobs.size(), 1);
        EXPECT_EQ(run.printers.jobs[0].pages, 1);
        // pdfText yields an empty string when pdftotext cannot run, so the two text checks below
        // need that tool on the path.
        const QString printed = pdfText(ArchiveFileName(sys, first, 1));
        EXPECT_TRUE(printed.contains(QStringLiteral("Acme Builders"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("990.00"))) << printed.toStdString();
        EXPECT_TRUE(first->Printed);

        // Paid on the day, less the settlement discount.
        ReceiptPosting pay;
        pay.customer = acmeLrn;
        pay.number = NextReceiptNumber(sys.Company(), sys.Receipts());
        pay.date = first->Date;
        pay.received = 96525;
        // Money received plus discount must equal the open balance for it to reach zero: 96525 +
        // 2475 = 99000.
        pay.invoices.push_back({first->LRN, 96525, 2475});
        // An empty string means the receipt can be posted, so this is asked before PostReceipt
        // changes any data.
        ASSERT_EQ(ReceiptPostingProblem(sys, pay), QString());
        PostedReceipt posted = PostReceipt(sys, pay);
        AnnounceReceipt(sys, posted);
        settleE2E();
        EXPECT_EQ(first->Balance, 0);
        saveAndCheck(run);
        EXPECT_EQ(sys.Customers().FindByLRN(acmeLrn)->Rec.Total_Balance, 0);

        // A second invoice, entered for the other customer and voided.
        run.window().ShowChildForm(QStringLiteral("InvoiceEntryForm"));
        settleE2E();
        invoice->cbPrint()->setChecked(false);
        invoice->cbCustomers()->setEditText(QStringLiteral("BAYS"));
        settleE2E();
        invoice->eTerms()->setCurrentIndex(
            invoice->eTerms()->findText(QStringLiteral("Net 30 days"), Qt::MatchContains));
        // Row 1 again, which relies on the grid having been emptied after the first invoice was
        // saved.
        typeCell(invoice->gdDetails(), 1, gcItem, QStringLiteral("TILE"));
        typeCell(invoice->gdDetails(), 1, gcQuantity, QStringLiteral("10"));
        invoice->btnSaveClick();
        settleE2E();
        ASSERT_EQ(sys.Invoices().Count(), 2);
        Invoice_Header_Rec* second = sys.Invoices().Invoice_Header_At(1);
        // 10 x 4.50 is 45.00, plus 10 % tax gives 49.50.
        EXPECT_EQ(second->Invoice_Total, 4950);
        day.answers.pushDialog([](QDialog& dialog) {
            auto& form = dynamic_cast<TVoidReasonForm&>(dialog);
            form.eVoidReason()->setText(QStringLiteral("Entered twice"));
            form.okButton()->click();
            return form.result();
        });
        EXPECT_TRUE(GetVoidEntry().VoidDocument(&run.window(), second));
        settleE2E();
        // Voiding keeps the record and marks it with a nonzero date, which is why the second run
        // still counts two invoices. The customer's balance falls back from 49.50 to zero.
        EXPECT_NE(second->DateVoided, 0);
        saveAndCheck(run);
        EXPECT_EQ(sys.Customers().FindByCode(QStringLiteral("BAYS"))->Rec.Total_Balance, 0);

        // The customer list exported to CSV and to a workbook.
        {
            TRptDetails report(CurrentReportContext(), false);
            const QString csv = day.dir.filePath(QStringLiteral("customers.csv"));
            const QString xlsx = day.dir.filePath(QStringLiteral("customers.xlsx"));
            QString error;
            ASSERT_TRUE(WriteReportCsv(report, csv, &error)) << error.toStdString();
            ASSERT_TRUE(WriteReportXlsx(report, xlsx, &error)) << error.toStdString();
            const QByteArray text = readAll(csv);
            EXPECT_TRUE(text.contains("Acme Builders")) << text.constData();
            EXPECT_TRUE(text.contains("Bayside Renovations")) << text.constData();
            EXPECT_TRUE(readAll(xlsx).startsWith("PK")); // a zip container
        }

        // A backup of every company into a folder of its own.
        const QString backups = day.dir.filePath(QStringLiteral("usb"));
        // Returning mrOk ends the dialog without pressing a button. The folder does not exist yet,
        // so the question about creating it comes first and the closing message second; the two
        // answers are queued in that order.
        day.answers.pushDialog([backups](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("ceFolder"))->setText(backups);
            return int(mrOk);
        });
        day.answers.pushAnswer(mrYes);    // "Create Folder"
        day.answers.pushAnswer(mrCancel); // "Close"
        run.window().Action(QStringLiteral("acBackupAll"))->trigger();
        settleE2E();
        EXPECT_EQ(day.answers.messages.last().caption, QStringLiteral("Backup Completed OK"));
        // One zip is expected because the data root holds a single company.
        EXPECT_EQ(QDir(backups).entryList({QStringLiteral("*.zip")}).size(), 1);
        run.close();
    }

    // Started again on the same data root: everything is as it was.
    ProgramDay::Run again(day);
    // Nothing is carried over in memory, so the values below come from the saved files: the zero
    // balance shows that the receipt was applied to the stored invoice, and the nonzero date that
    // the voiding was kept.
    ASSERT_EQ(again.session->Start(), QmarkSession::Outcome::Running);
    settleE2E();
    TTollisSystem& sys = again.sys();
    EXPECT_EQ(sys.Company().Company_Name.text(), QStringLiteral("Harbour Tiles Pty Ltd"));
    EXPECT_EQ(sys.Customers().Count(), 3); // with the cash-sale customer
    ASSERT_EQ(sys.Invoices().Count(), 2);
    EXPECT_EQ(sys.Invoices().Invoice_Header_At(0)->Balance, 0);
    EXPECT_NE(sys.Invoices().Invoice_Header_At(1)->DateVoided, 0);
    EXPECT_TRUE(sys.Invoices().Invoice_Header_At(0)->Printed);
    EXPECT_EQ(sys.Receipts().Count(), 1);
    EXPECT_NO_THROW(sys.Validate());
    again.close();
}

} // namespace
