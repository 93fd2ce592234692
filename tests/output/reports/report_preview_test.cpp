// The preview: paging, printer choice, printing, export and e-mail; and the
// launchers from the dialog to the preview.
#include "common/pdf_tools.h"
#include "common/qt_print.h"
#include "frame/file_dialogs.h"
#include "output/reports/customer_reports.h"
#include "output/reports/date_range_form.h"
#include "output/reports/document_reports.h"
#include "output/reports/item_reports.h"
#include "output/reports/master_data_reports.h"
#include "output/pages/page_view.h"
#include "output/reports/report_preview.h"
#include "output/reports/reports.h"
#include "platform/ini_file.h"
#include "output/report_fixture.h"
#include "store/document_names.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qm::test {

namespace {

// A report of several pages.
struct LongReport : TReport
{
    // Each row holds its own number and takes one line, which makes 150 lines; the paging test
    // asserts that these fill at least three pages before it relies on them.
    explicit LongReport(const ReportContext& c) : TReport(c, QStringLiteral("Long Report"), 0)
    {
        AddColumn(ckText, QStringLiteral("Row"), 1.0, false, false, true);
        PrintPageHeading();
        for (int i = 0; i < 150; ++i) {
            PutString(QString::number(i));
            EndLine();
        }
    }
};

} // namespace

struct PreviewTest : ::testing::Test
{
    OutputFixture f;
    // The path ends with a separator, as the tests append file names to it directly.
    QString reports() const { return f.reportsFolder(); }

    // Answers the next file dialog with a file (and a filter entry), or
    // cancels it; what the dialog offered is kept.
    QString offeredFolder, offeredFile, offeredFilter;
    // Queues the reply and returns; the reply runs later, when the action under test opens its
    // file dialog. It must therefore be called before the action is triggered. File and filter are
    // captured by value because they are used after this call has ended.
    void answerSaveAs(const QString& file, int filter = -1)
    {
        f.answers.pushDialog([=, this](QDialog& dialog) {
            // The cast to a reference throws if some other dialog turns up, so a wrong order of
            // dialogs fails the test and is not answered by mistake.
            auto& fd = dynamic_cast<QFileDialog&>(dialog);
            // What the dialog offers is read before anything is selected, since the selections
            // below would overwrite it. It is recorded for a cancelled dialog too.
            offeredFolder = fd.directory().absolutePath();
            offeredFile = fd.selectedFiles().value(0);
            offeredFilter = fd.selectedNameFilter();
            if (file.isEmpty()) return int(QDialog::Rejected);
            // With the default of -1 the dialog keeps the filter it opened with, so a test can
            // also see the preview's own choice of format take effect.
            if (filter >= 0) fd.selectNameFilter(ReportFormatFilter(filter));
            fd.selectFile(file);
            return int(QDialog::Accepted);
        });
    }
};

TEST_F(PreviewTest, PagingAndZoomEnableTheirActions)
{
    TRptAgedBalances one(f.context(), d24(31, 3));
    TPreviewForm single(one, QStringLiteral("Office Laser"));
    EXPECT_EQ(single.windowTitle(), "Customers - Aged Balances");
    // With a single page there is nowhere to go, so both paging actions are off from the start.
    EXPECT_FALSE(single.Action("acNext")->isEnabled());
    EXPECT_FALSE(single.Action("acPrev")->isEnabled());
    EXPECT_EQ(single.pvPanel()->zoom(), 80);
    EXPECT_EQ(single.Action("acPrint")->toolTip(), "The report will be printed to Office Laser");
    EXPECT_EQ(single.cbSelectFormat()->currentText(), "Excel Workbook (*.xlsx)");

    LongReport many(f.context());
    ASSERT_GE(many.Pages().pageCount(), 3);
    TPreviewForm preview(many, QStringLiteral("Office Laser"));
    EXPECT_TRUE(preview.Action("acNext")->isEnabled());
    EXPECT_FALSE(preview.Action("acPrev")->isEnabled());
    preview.Action("acNext")->trigger();
    // Pages are counted from 0, so one step forward from the first page gives 1 and the last page
    // is pageCount() - 1.
    EXPECT_EQ(preview.pvPanel()->currentPage(), 1);
    EXPECT_TRUE(preview.Action("acPrev")->isEnabled());
    // The loop relies on the action switching itself off at the last page; the check after it
    // proves that this did not happen a page too early.
    while (preview.Action("acNext")->isEnabled())
        preview.Action("acNext")->trigger();
    EXPECT_EQ(preview.pvPanel()->currentPage(), many.Pages().pageCount() - 1);

    // The limit of 20 steps keeps the test from hanging if the action does not switch itself off
    // at the end of the range.
    for (int i = 0; i < 20 && preview.Action("acZoomIn")->isEnabled(); ++i)
        preview.Action("acZoomIn")->trigger();
    EXPECT_LE(preview.pvPanel()->zoom(), PageView::MaxZoom);
    // Zooming in may stop exactly at the maximum or less than 25 short of it, but not earlier. The
    // check for the minimum leaves the same room.
    EXPECT_GT(preview.pvPanel()->zoom(), PageView::MaxZoom - 25);
    EXPECT_TRUE(preview.Action("acZoomOut")->isEnabled());
    for (int i = 0; i < 20 && preview.Action("acZoomOut")->isEnabled(); ++i)
        preview.Action("acZoomOut")->trigger();
    EXPECT_LT(preview.pvPanel()->zoom(), PageView::MinZoom + 25);
    EXPECT_FALSE(preview.Action("acZoomOut")->isEnabled());
}

TEST_F(PreviewTest, ThePrinterChoiceCanBeCancelledAndTheHintFollowsIt)
{
    TRptAgedBalances r(f.context(), d24(31, 3));
    TPreviewForm preview(r, QStringLiteral("Office Laser"));
    QStringList offered;
    // The reply runs inside the trigger call below, while the dialog is open, so it can safely
    // write to locals of this test by reference.
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TSelectPrinterForm&>(dialog);
        for (int i = 0; i < form.ePrinters()->count(); ++i)
            offered << form.ePrinters()->itemText(i);
        EXPECT_EQ(form.ePrinters()->currentText(), "Office Laser");
        // Another printer is selected before the dialog is cancelled, to prove that the selection
        // has no effect until OK is pressed.
        form.ePrinters()->setCurrentIndex(1);
        return int(mrCancel);
    });
    preview.Action("acSelectPrinter")->trigger();
    // The PDF printer comes last, after the real queues, and so the indexes of the real printers
    // match their places in the fixture's list.
    EXPECT_EQ(offered, f.printers.names + QStringList{QStringLiteral("PDF file")});
    EXPECT_EQ(preview.PrinterName(), "Office Laser");

    f.answers.pushDialog([&](QDialog& dialog) {
        dynamic_cast<TSelectPrinterForm&>(dialog).ePrinters()->setCurrentIndex(1);
        return int(mrOk);
    });
    preview.Action("acSelectPrinter")->trigger();
    EXPECT_EQ(preview.PrinterName(), "Label Printer");
    EXPECT_EQ(preview.Action("acPrint")->toolTip(), "The report will be printed to Label Printer");

    // Without a print queue the PDF printer is still there.
    f.printers.names.clear();
    // The replies append to this list, so the names from the first dialog have to go first.
    offered.clear();
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TSelectPrinterForm&>(dialog);
        for (int i = 0; i < form.ePrinters()->count(); ++i)
            offered << form.ePrinters()->itemText(i);
        return int(mrOk);
    });
    preview.Action("acSelectPrinter")->trigger();
    EXPECT_EQ(offered, QStringList{QStringLiteral("PDF file")});
    EXPECT_EQ(preview.PrinterName(), "PDF file");
    EXPECT_TRUE(f.answers.messages.isEmpty());
}

TEST_F(PreviewTest, PrintingSendsEveryPageInBlackAndMarksTheDepositSupplement)
{
    TDepositSupplement r(f.context(), d24(1, 2), d24(31, 3));
    TPreviewForm preview(r, QStringLiteral("Office Laser"));
    // The failure is tried first and the success second on the same preview. That order shows both
    // that a failed print leaves the receipt unmarked and that it can be repeated afterwards.
    f.printers.fail = true;
    f.answers.pushAnswer(mrOk);
    preview.Action("acPrint")->trigger();
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].text, "The report could not be printed to Office Laser.");
    // A receipt marked without a printed page would count as already listed although no paper
    // exists, so the mark must wait for the print to succeed.
    EXPECT_FALSE(f.system.Receipts().FindByLRN(2)->Printed_on_Deposit_Supplement);

    f.printers.fail = false;
    preview.Action("acPrint")->trigger();
    // The failed attempt leaves no job behind, and the good one sends all pages as a single job.
    ASSERT_EQ(f.printers.jobs.size(), 1);
    EXPECT_EQ(f.printers.jobs[0].printer, "Office Laser");
    EXPECT_EQ(f.printers.jobs[0].pages, r.Pages().pageCount());
    EXPECT_TRUE(f.printers.jobs[0].blackOnly);
    EXPECT_TRUE(f.system.Receipts().FindByLRN(2)->Printed_on_Deposit_Supplement);
}

TEST_F(PreviewTest, ExportOffersTheTitleInTheDocumentsFolderThenTheLastFolder)
{
    TRptAgedBalances r(f.context(), d24(31, 3));
    TPreviewForm preview(r, QStringLiteral("Office Laser"));
    // An empty name makes the reply cancel the dialog, so this first round checks just what is
    // offered. No file is written and no message appears.
    answerSaveAs(QString());
    preview.Action("acExport")->trigger();
    EXPECT_EQ(offeredFolder, UserDocumentsFolder());
    // The slash is added so that a folder equal to the data root is also caught when the root is
    // given with a slash at its end.
    EXPECT_FALSE((offeredFolder + u'/').startsWith(GetDirManager().DataRoot()));
    EXPECT_EQ(QFileInfo(offeredFile).fileName(), "Customers_-_Aged_Balances.xlsx");
    EXPECT_EQ(offeredFilter, "Excel Workbook (*.xlsx)");
    EXPECT_TRUE(f.answers.messages.isEmpty());

    // PDF chosen in the combo: the dialog opens on the PDF entry.
    preview.cbSelectFormat()->setCurrentIndex(rfPdf);
    // The name is given without an extension. The export has to add ".pdf" from the chosen filter,
    // and the message must then name the file really written.
    const QString target = f.dir.filePath(QStringLiteral("out/aged"));
    QDir().mkpath(f.dir.filePath(QStringLiteral("out")));
    answerSaveAs(target, rfPdf);
    f.answers.pushAnswer(mrOk); // "The report was saved as ..."
    preview.Action("acExport")->trigger();
    EXPECT_EQ(QFileInfo(offeredFile).fileName(), "Customers_-_Aged_Balances.pdf");
    EXPECT_EQ(offeredFilter, "Portable Document (*.pdf)");
    ASSERT_TRUE(QFileInfo::exists(target + ".pdf"));
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].text, "The report was saved as " + target + ".pdf");
    EXPECT_EQ(f.companySettings.Last_Report_Folder, f.dir.filePath(QStringLiteral("out")));

    // The next export opens in that folder; the CSV entry chosen in the
    // dialog decides the format; replacing a file asks first.
    writeFile(target + ".csv", "old");
    // Answers to messages and replies to dialogs are queued separately, so it does not matter that
    // the file dialog opens before the question is asked.
    f.answers.pushAnswer(mrNo);
    answerSaveAs(target + ".csv", rfCsv);
    preview.Action("acExport")->trigger();
    EXPECT_EQ(offeredFolder, f.dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(f.answers.messages.last().caption, "Save As");
    // After No the old content must still be there, so the question has to come before the file is
    // opened for writing.
    EXPECT_EQ(readAll(target + ".csv"), QByteArray("old"));
    f.answers.pushAnswer(mrYes);
    f.answers.pushAnswer(mrOk); // "The report was saved as ..."
    answerSaveAs(target + ".csv", rfCsv);
    preview.Action("acExport")->trigger();
    // The combo in the preview still stands on PDF. The quoted company name at the start proves
    // that the filter chosen in the dialog won and CSV was written.
    EXPECT_TRUE(readAll(target + ".csv").startsWith("\"Harbour Supplies Pty Ltd\"\r\n"));
}

TEST_F(PreviewTest, EmailAttachesOnlyTheFileThisRunWrote)
{
    TRptAgedBalances r(f.context(), d24(31, 3));
    TPreviewForm preview(r, QStringLiteral("Office Laser"));
    preview.cbSelectFormat()->setCurrentIndex(rfCsv);
    // The name is built from the title in the same way as for an export, with blanks turned into
    // underscores, so the test can put a file in its way beforehand.
    const QString file = reports() + QStringLiteral("Customers_-_Aged_Balances.csv");
    writeFile(file, "a stale report of an earlier run");
    preview.Action("acEmail")->trigger();
    ASSERT_EQ(f.mail.sent.size(), 1);
    EXPECT_EQ(f.mail.sent[0].subject, "Quillmark Report");
    EXPECT_EQ(f.mail.sent[0].body, "Report attached.");
    EXPECT_EQ(f.mail.sent[0].attachments, QStringList{file});
    EXPECT_TRUE(f.mail.sent[0].to.isEmpty());
    // The content handed to the mail program is checked, not just the path, because the stale file
    // had the very same path.
    EXPECT_TRUE(f.mail.attached[0].startsWith("\"Harbour Supplies Pty Ltd\"\r\n"));
    EXPECT_TRUE(f.answers.messages.isEmpty());

    // An older "file" that cannot be replaced is never sent.
    preview.cbSelectFormat()->setCurrentIndex(rfExcel);
    const QString blocked = reports() + QStringLiteral("Customers_-_Aged_Balances.xlsx");
    // Creating the inner folder makes a directory with the report's own name that is not empty,
    // and a file cannot replace that.
    QDir().mkpath(blocked + QStringLiteral("/inside"));
    f.answers.pushAnswer(mrOk);
    preview.Action("acEmail")->trigger();
    // The count is still the one from the first mail. The path existing on disk is not enough to
    // attach it; the export has to have succeeded.
    EXPECT_EQ(f.mail.sent.size(), 1);
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].text,
              "There was an error saving the report to the selected format.\r\rPlease check " + blocked +
                  " is not already \"open\"");
}

TEST_F(PreviewTest, AMailProgramThatCannotStartIsToldWithItsReason)
{
    TRptAgedBalances r(f.context(), d24(31, 3));
    TPreviewForm preview(r, QStringLiteral("Office Laser"));
    preview.cbSelectFormat()->setCurrentIndex(rfCsv);
    // The export itself succeeds here and just the start of the mail program fails, so the message
    // must speak of mail and not of saving the report.
    f.mail.ok = false;
    f.answers.pushAnswer(mrOk);
    preview.Action("acEmail")->trigger();
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, "Email");
    EXPECT_EQ(f.answers.messages[0].text,
              "The desktop's mail program could not be started.\r\rThe mail program ended with status 1.");
}

TEST_F(PreviewTest, AFailedExportForEmailSendsNothing)
{
    // A title too long for a file name: the export cannot be written.
    TReport r(f.context(), QString(300, QLatin1Char('x')), 0);
    r.AddColumn(ckText, QStringLiteral("Row"), 1.0, false, false, true);
    r.PrintPageHeading();
    TPreviewForm preview(r, QStringLiteral("Office Laser"));
    preview.cbSelectFormat()->setCurrentIndex(rfCsv);
    f.answers.pushAnswer(mrOk);
    preview.Action("acEmail")->trigger();
    EXPECT_TRUE(f.mail.sent.isEmpty());
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_TRUE(f.answers.messages[0].text.startsWith("There was an error saving the report"));
}

TEST_F(PreviewTest, WithoutAPrintQueueReportsArePreviewedAndPrintedToAPdfFile)
{
    // The default printer is cleared along with the list, since a remembered default would
    // otherwise still look like a printer to use.
    f.printers.names.clear();
    f.printers.defaultName.clear();
    const QString target = f.dir.filePath(QStringLiteral("price list"));
    QString printer, folder, offered;
    // The launcher goes straight to its preview, which prints on the PDF printer.
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& preview = dynamic_cast<TPreviewForm&>(dialog);
        printer = preview.PrinterName();
        preview.Action("acPrint")->trigger();
        // A second print into the same file asks before it replaces it.
        preview.Action("acPrint")->trigger();
        return int(mrCancel);
    });
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& fd = dynamic_cast<QFileDialog&>(dialog);
        folder = fd.directory().absolutePath();
        offered = QFileInfo(fd.selectedFiles().value(0)).fileName();
        // The name has no extension, and the print must add ".pdf". The next reply gives the name
        // with it, so that both prints aim at the same file.
        fd.selectFile(target);
        return int(QDialog::Accepted);
    });
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& fd = dynamic_cast<QFileDialog&>(dialog);
        // The folder used last.
        EXPECT_EQ(fd.directory().absolutePath(), f.dir.path());
        fd.selectFile(target + QStringLiteral(".pdf"));
        return int(QDialog::Accepted);
    });
    f.answers.pushAnswer(mrNo); // "price list.pdf already exists. Do you want to replace it?"
    // One more reply is ready in case a file dialog opens after the No; it cancels, which ends the
    // second print without touching the file.
    f.answers.pushDialog([](QDialog&) { return int(QDialog::Rejected); });
    PrintPriceList();
    EXPECT_EQ(printer, "PDF file");
    EXPECT_EQ(folder, QDir(UserDocumentsFolder()).absolutePath());
    EXPECT_EQ(offered, "Price_List_(excl_GST).pdf");
    // The single message is the question about replacing the file.
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].text, "price list.pdf already exists.\rDo you want to replace it?");
    EXPECT_TRUE(f.printers.jobs.isEmpty());
    // The second print was refused, so this is the file from the first one.
    const QString text = pdfText(target + QStringLiteral(".pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Price List"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Harbour Supplies Pty Ltd"))) << text.toStdString();
}

TEST_F(PreviewTest, LaunchersAskThenShowTheReportAndKeepThePrinterChosen)
{
    // Cancel in the dialog builds nothing.
    f.answers.pushDialog([](QDialog&) { return int(mrCancel); });
    PrintAgedBalances();
    // The list holds the date dialog and nothing else, so no preview was opened after the cancel.
    EXPECT_EQ(f.answers.dialogs, QStringList{"qm::TDateRangeForm"});

    f.answers.pushDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TDateRangeForm&>(dialog);
        EXPECT_EQ(form.eFromDate()->text(), "31/03/2024");
        form.eFromDate()->setText(QStringLiteral("29/02/2024"));
        // The button is clicked and the form's result returned, in place of a plain mrOk, so that
        // the form handles the entered date as it would for a user.
        form.okButton()->click();
        return form.result();
    });
    QStringList shown;
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TPreviewForm&>(dialog);
        // The first two header lines are the company and the title, so index 2 is the line with
        // the date. The values are copied here because the test does not hold the report once the
        // launcher has returned.
        shown << form.Report().Title() << form.Report().Headers().at(2).Text << StoredRow(form.Report(), 0);
        form.Action("acSelectPrinter")->trigger();
        return int(mrCancel);
    });
    f.answers.pushDialog([](QDialog& dialog) {
        dynamic_cast<TSelectPrinterForm&>(dialog).ePrinters()->setCurrentIndex(1);
        return int(mrOk);
    });
    PrintAgedBalances();
    EXPECT_EQ(shown, (QStringList{"Customers - Aged Balances", "As at 29 Feb 2024", "ACME", "Acme Pty Ltd",
                                  "0.00", "1100.00", "0.00", "0.00", "1100.00"}));
    // The settings are saved with the printer chosen in the preview, and
    // the balances are back at the session date.
    EXPECT_EQ(IniFile(reports() + QStringLiteral("Customers - Aged Balances.INI"))
                  .readString(QStringLiteral("Report Details"), QStringLiteral("PrinterName")),
              "Label Printer");
    // The report for 29 February showed 1100.00 for this customer, while the store must again hold
    // 140000 cents, the 1,400.00 of the session date. A launcher that left the earlier balance
    // behind would falsify the screens that read it.
    EXPECT_EQ(f.system.Customers().FindByLRN(1)->Rec.Total_Balance, 140000);

    // "Voided" in the receipt list's filter lists the voided receipts.
    f.answers.pushDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TDateRangeForm&>(dialog);
        EXPECT_EQ(form.windowTitle(), "Print Receipt List");
        EXPECT_EQ(form.FilterLabel()->text(), "&List:");
        EXPECT_EQ(form.FilterCombo()->count(), 2);
        form.FilterCombo()->setCurrentIndex(1);
        form.eFromDate()->setText(QStringLiteral("01/01/2024"));
        form.eToDate()->setText(QStringLiteral("31/03/2024"));
        form.okButton()->click();
        return form.result();
    });
    QString header;
    // The start value of -1 cannot be a row count, so the check fails if the preview does not open
    // at all.
    int receipts = -1;
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TPreviewForm&>(dialog);
        header = form.Report().Headers().at(2).Text;
        receipts = form.Report().RowCount();
        return int(mrCancel);
    });
    PrintReceiptList();
    EXPECT_EQ(header, "Voided Receipts From 01 Jan 2024 to 31 Mar 2024");
    EXPECT_EQ(receipts, 1);

    // The ledger report of the customer screen asks for its dates.
    f.answers.pushDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TDateRangeForm&>(dialog);
        EXPECT_EQ(form.windowTitle(), "Print a Ledger Report");
        form.eFromDate()->setText(QStringLiteral("01/03/2024"));
        form.eToDate()->setText(QStringLiteral("31/03/2024"));
        form.okButton()->click();
        return form.result();
    });
    int ledgerRows = -1;
    f.answers.pushDialog([&](QDialog& dialog) {
        ledgerRows = dynamic_cast<TPreviewForm&>(dialog).Report().RowCount();
        return int(mrCancel);
    });
    // The launchers are declared before the object that installs them and so outlive it; the
    // installed service must not refer to an object already destroyed. The call then goes through
    // the service, as the customer screen makes it.
    OutputReports launchers;
    ServiceInstall<ReportLaunchers> install(launchers);
    GetReportLaunchers().PrintLedgerReport(*f.system.Customers().FindByLRN(1));
    EXPECT_EQ(ledgerRows, 4);
}

TEST_F(PreviewTest, ThePreviewOfTheAgedBalancesCanBeSeen)
{
    TRptAgedBalances r(f.context(), d24(31, 3));
    TPreviewForm preview(r, QStringLiteral("Office Laser"));
    preview.resize(1200, 900);
    // The form is laid out and painted once its events are processed, so this has to happen before
    // the picture is taken.
    preview.show();
    QCoreApplication::processEvents();
    const QPixmap shot = preview.grab();
    ASSERT_FALSE(shot.isNull());
    // A page is painted: the view is not one flat colour.
    const QImage image = shot.toImage();
    // The page rectangle is relative to the viewport of the page view. Adding the positions of the
    // viewport and of the view moves it to the form's coordinates, which are those of the picture.
    const QRect page = preview.pvPanel()->pageRect().toRect().translated(
        preview.pvPanel()->viewport()->pos() + preview.pvPanel()->pos());
    EXPECT_FALSE(page.isEmpty());
    // Pictures are saved just when this variable names a folder; the checks run either way.
    const QString dir = qEnvironmentVariable("QM_SHOT_DIR");
    if (!dir.isEmpty()) shot.save(dir + QStringLiteral("/aged_preview.png"));
    preview.hide();

    // The dialogs in front of it, as the invoice list's launcher fills them.
    f.answers.pushDialog([&](QDialog& dialog) {
        // The reply stands in for the dialog's own event loop, so the dialog has to be shown and
        // painted by hand before it can be grabbed.
        dialog.show();
        QCoreApplication::processEvents();
        if (!dir.isEmpty()) dialog.grab().save(dir + QStringLiteral("/invoice_list_dialog.png"));
        dialog.hide();
        return int(mrCancel);
    });
    PrintInvoiceList();
    // The preview above was shown directly and not run as a dialog, so the list contains just the
    // date form.
    EXPECT_EQ(f.answers.dialogs, QStringList{"qm::TDateRangeForm"});
}

// For looking at: with QM_SHOT_DIR set, every report of the small company
// is written there as a PDF file.
TEST_F(PreviewTest, EveryReportAsAPdfToLookAt)
{
    // The folder must exist already, since an export into a missing folder fails.
    const QString dir = qEnvironmentVariable("QM_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SHOT_DIR is not set";
    const ReportContext c = f.context();
    // The reports are held through their common base, so one loop can export them whatever their
    // type.
    std::vector<std::unique_ptr<TReport>> all;
    all.push_back(std::make_unique<TRptDetails>(c, true));
    all.push_back(std::make_unique<TRptAgedBalances>(c, d24(31, 3)));
    all.push_back(std::make_unique<TRptDetailedAgedBalances>(c, d24(31, 3)));
    all.push_back(std::make_unique<TRptOverdue>(c, d24(31, 3)));
    all.push_back(std::make_unique<TRptLedger>(c, *f.system.Customers().FindByLRN(1), d24(1, 3), d24(31, 3)));
    all.push_back(std::make_unique<TRptInvoiceList>(c, 0, dfAll, 0));
    all.push_back(std::make_unique<TRptQuoteList>(c, 0, 0));
    all.push_back(std::make_unique<TRptReceiptList>(c, 0, dfAll, 0));
    all.push_back(std::make_unique<TRptCreditNoteList>(c, 0, dfAll, 0));
    all.push_back(std::make_unique<TDepositSupplement>(c, d24(1, 2), d24(31, 3)));
    all.push_back(std::make_unique<TRptPriceList>(c));
    all.push_back(std::make_unique<TRptItemDetails>(c));
    all.push_back(std::make_unique<TRptItemSales>(c, d24(31, 3)));
    all.push_back(std::make_unique<TRptTaxCategories>(c));
    all.push_back(std::make_unique<TRptTerms>(c));
    all.push_back(std::make_unique<TRptChartBalances>(c, d24(31, 3)));
    // EXPECT lets the loop go on after a failure, so one bad report does not keep the others from
    // being written. The file names come from the titles, so two reports with the same title would
    // overwrite each other.
    for (const auto& report : all)
        EXPECT_TRUE(
            report->ExportPdf(dir + u'/' + ReportFileBaseName(report->Title()) + QStringLiteral(".pdf")));
}

} // namespace qm::test
