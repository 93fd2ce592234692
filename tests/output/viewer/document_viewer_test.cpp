/*
 * Drives the document viewer without a person in front of it, from the loaded record to the
 * printed, mailed or faxed file. ViewerTest sets up a system object, a printer that writes files
 * and a listener. A test makes invoices, queues the button press and other answers the run will
 * need, and then starts a list run or opens a viewer itself. A run renders missing documents
 * through a data builder, archives them, sends them out and marks what went out. Results are read
 * back from PDF files, Printed flags, recorded messages and the calls of fake programs.
 */
#include "output/viewer/document_viewer.h"

#include "output/viewer/document_output_rules.h"
#include "output/templates/style_templates.h"
#include "output/templates/templates.h"

#include "common/fake_program.h"
#include "common/pdf_tools.h"
#include "common/qt_print.h"
#include "common/test_support.h"
#include "frame/messages.h"
#include "output/merge_samples.h"
#include "output/pages/page_view.h"
#include "output/viewer/pdf_files.h"
#include "output/pdf_samples.h"
#include "output/style_fixture.h"
#include "platform/fax_transport.h"
#include "platform/mail_client.h"
#include "platform/printers.h"
#include "settings/app_settings.h"
#include "settings/dir_manager.h"
#include "store/customer.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <QFileDialog>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;

namespace {

// A printer that writes every job into a PDF file of its own.
struct FilePrinters : Printers
{
    QString folder;
    // Files of both printing routes, drawn pages and submitted PDFs. Its size gives the next file
    // number, so the first is job1.pdf whichever route made it.
    QStringList jobs;
    // Clearing this list stands for a computer without print queues; the default name is then an
    // empty string, since value(0) does not fail on an empty list.
    QStringList printers = {QStringLiteral("Office Laser")};
    QStringList queueNames() const override { return printers; }
    QString defaultQueueName() const override { return printers.value(0); }
    bool printOnQueue(const PrintJob& job) override
    {
        const QString file = folder + QStringLiteral("/job%1.pdf").arg(jobs.size() + 1);
        {
            // The inner block ends before the file is listed and copied: the painter and then the
            // writer are destroyed there, which finishes the PDF. The painter is declared after
            // the writer because it draws on it and has to go first.
            QPdfWriter writer(file);
            writer.setResolution(150);
            writer.setPageSize(QPageSize(job.pageSizeInches, QPageSize::Inch));
            writer.setPageMargins(QMarginsF());
            QPainter painter(&writer);
            // Inches times the resolution of 150 set above: a sheet 8 inches wide gives 1200
            // units. With the margins at zero the rectangle covers the whole paper. A change of
            // resolution has to be made in both places.
            const QRectF sheet(0, 0, job.pageSizeInches.width() * 150, job.pageSizeInches.height() * 150);
            for (int page = 0; page < job.pageCount; ++page) {
                // The writer starts on its first page, so a new one is begun from the second page
                // on; otherwise the file would open with a blank sheet.
                if (page > 0) writer.newPage();
                painter.save();
                job.paintPage(painter, page, sheet);
                painter.restore();
            }
        }
        jobs << file;
        // To look at what was printed.
        if (const QByteArray keep = qgetenv("QM_VIEWER_JOB"); !keep.isEmpty())
            QFile::copy(file, QString::fromLocal8Bit(keep) + QFileInfo(file).fileName());
        return true;
    }
    // What the queue would receive, kept as it came.
    QStringList submitted;
    // Copies the finished PDF unchanged, so tests can read its text again. An unknown queue or a
    // failed copy returns false and records nothing; QFile::copy also refuses to overwrite an
    // existing file.
    bool submitPdfOnQueue(const QString& printer, const QString& pdf, const QString&, const QString&) override
    {
        if (!printers.contains(printer))
            return false;
        const QString file = folder + QStringLiteral("/job%1.pdf").arg(jobs.size() + 1);
        if (!QFile::copy(pdf, file))
            return false;
        jobs << file;
        submitted << file;
        return true;
    }
};

// Counts the change messages of the documents marked printed.
struct PrintedListener : ChildScreen
{
    int invoicesChanged = 0;
    QString screenClassName() const override { return QStringLiteral("TListener"); }
    bool hasUnsavedData() const override { return false; }
    void receiveBroadcast(quint32 message, quint8, void*) override
    {
        if (message == WM_INVOICES_CHANGED) ++invoicesChanged;
    }
};

// The invoice's own number and customer on a sample invoice of two lines.
bool sampleData(const TDocument& document, MergeData& data)
{
    // get_if gives null when the document holds another kind of record, and the pointer inside can
    // be null too; both end without data, which the viewer answers with its placeholder.
    const auto* invoice = std::get_if<Invoice_Header_Rec*>(&document.Record());
    if (!invoice || !*invoice) return false;
    // Replaces the whole of data, so it has to come before the number and the customer name are
    // put in. Invoice 1001 then shows INV-1001 as field 29 and as the one row of the first details
    // column, and the tests search the PDF text for it.
    data = qmtest::sampleInvoice(2, false);
    const QString number = QStringLiteral("INV-%1").arg((*invoice)->Reference_No);
    data.setText(29, number);
    data.tables[MergeTableId::Details].columns[0].rows = {number};
    if (document.Customer()) data.setText(16, document.Customer()->Rec.Name.text());
    return true;
}

// Each service object is declared before the ServiceInstall that refers to it, so it outlives the
// installation when the members are destroyed in reverse order. The listener is registered with
// sys by address and is taken out in the destructor, before the members go.
class ViewerTest : public qmtest::StyleFixture
{
protected:
    ViewerTest()
    {
        printers.folder = where.root();
        sys.Company().Company_Name.setText(QStringLiteral("Harbour Supplies"));
        // Acme can be reached by e-mail and fax. Beta has no e-mail address, so an e-mail run must
        // ask for one, and its fax number contains 9999, which the fake sendfax of the fax test
        // refuses.
        acme = addCustomer("ACME", "Acme Builders", "accounts@acme.example", "02 5550 0100");
        beta = addCustomer("BETA", "Beta Bakery", "", "02 9999 0000");
        sys.AddChildForm(&listener);
        // The templates folder of the data root with the shipped styles.
        (void)StyleFolder(kInvoiceType);
    }
    ~ViewerTest() override { sys.RemoveChildForm(&listener); }

    TCustomer* addCustomer(const char* code, const char* name, const char* email, const char* fax)
    {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.setText(QLatin1String(code));
        c->Rec.Name.setText(QLatin1String(name));
        c->Rec.Email_Address.setText(QLatin1String(email));
        c->Rec.Fax_No.setText(QLatin1String(fax));
        TCustomer* raw = c.get();
        sys.Customers().Add(std::move(c));
        return raw;
    }

    // Adds an invoice without lines or amounts; the contents of the rendered page come from the
    // data builder, so number and customer are enough.
    Invoice_Header_Rec* invoice(TCustomer* customer, qint32 number)
    {
        auto h = New_Invoice_Header_Rec();
        h->Customer = customer->Rec.LRN;
        h->Reference_No = number;
        Invoice_Header_Rec* raw = h.get();
        sys.Invoices().Add(std::move(h));
        return raw;
    }

    // Variant 1 is the main file and 2 the copy; a run that renders a document writes both. Some
    // tests put a file at variant 0 beforehand, and the run takes that as the archived document
    // instead of rendering one.
    static QString archive(Invoice_Header_Rec* record, int variant)
    {
        return TDocument::ArchiveFileName(record, variant);
    }

    // Answers the viewer's modal run by pressing one of its buttons (none:
    // the viewer is closed).
    void pressInViewer(const char* action)
    {
        // Queued here and run when the viewer opens, so this call has to come before the one that
        // opens it, and in the order the dialogs will appear. The pointer is captured as it is, so
        // the text must still exist then; the tests pass literals.
        answers.pushDialog([action](QDialog& dialog) {
            // The cast is unchecked: the dialog that takes this answer has to be the viewer.
            auto& viewer = static_cast<TRTFViewerForm&>(dialog);
            if (!action) return int(mrCancel);
            viewer.Action(QLatin1String(action))->trigger();
            // The action may accept the dialog or leave it open; accepted gives mrOk, and anything
            // else is treated as closing the viewer without output.
            return viewer.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        });
    }

    TTollisSystem sys;
    ServiceInstall<TTollisSystem> sysInstall{sys};
    TTemplates templates;
    ServiceInstall<TTemplates> templatesInstall{templates};
    FilePrinters printers;
    ServiceInstall<Printers> printersInstall{printers};
    PrintedListener listener;
    TCustomer* acme = nullptr;
    TCustomer* beta = nullptr;
};

// Three documents, of which two are archived beforehand with 2 pages and 1 page. The run renders
// the one without a file, joins all three into a single job and sends one change message per
// invoice, 3 in all.
TEST_F(ViewerTest, PrintingAListArchivesTheMissingOnePrintsOneJobAndMarksEachOnce)
{
    Invoice_Header_Rec* first = invoice(acme, 1001);
    Invoice_Header_Rec* second = invoice(beta, 1002);
    Invoice_Header_Rec* third = invoice(acme, 1003);
    qm::test::writeSamplePdf(archive(first, 0), QStringLiteral("Archived 1001"), 2);
    qm::test::writeSamplePdf(archive(third, 0), QStringLiteral("Archived 1003"), 1);
    ASSERT_FALSE(QFileInfo::exists(archive(second, 0)));

    TDocumentList list;
    for (Invoice_Header_Rec* r : {first, second, third})
        list.AddDocument(r);
    pressInViewer("tiPrint");
    EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omPrint, QString(), nullptr, sampleData));

    ASSERT_EQ(printers.jobs.size(), 1);
    const QString job = printers.jobs.first();
    // 2 pages of the first, the pages of the second as it was just archived, and 1 page of the
    // third. The second is counted from its file because it was rendered by the run and has no
    // fixed length here.
    EXPECT_EQ(qm::test::pdfInfoPages(job), 2 + qm::test::pdfInfoPages(archive(second, 1)) + 1);
    // The queue gets the documents as PDF, their text and all.
    EXPECT_EQ(printers.submitted, QStringList{job});
    const QString text = qm::test::pdfText(job);
    for (const char* shown : {"Archived 1001", "INV-1002", "Beta Bakery", "Archived 1003"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
    // The rendered invoice was archived as its main and its copy file.
    EXPECT_TRUE(QFileInfo::exists(archive(second, 1)));
    EXPECT_TRUE(QFileInfo::exists(archive(second, 2)));
    EXPECT_TRUE(qm::test::pdfText(archive(second, 1)).contains(QLatin1String("INV-1002")));
    EXPECT_TRUE(qm::test::pdfText(archive(second, 1)).contains(QLatin1String("Beta Bakery")));
    for (Invoice_Header_Rec* r : {first, second, third})
        EXPECT_TRUE(r->Printed) << r->Reference_No;
    EXPECT_EQ(listener.invoicesChanged, 3);
}

// A null action closes the viewer with mrCancel, so the run returns false and leaves the printer,
// the archive and the flags as they were. Looking at a document on screen must not archive it.
TEST_F(ViewerTest, ClosingTheViewerWithoutOutputMarksNothing)
{
    Invoice_Header_Rec* first = invoice(acme, 1001);
    Invoice_Header_Rec* second = invoice(acme, 1002);
    TDocumentList list;
    list.AddDocument(first);
    list.AddDocument(second);
    pressInViewer(nullptr);
    EXPECT_FALSE(OutputDocumentList(list, TRTFViewerForm::omPrint, QString(), nullptr, sampleData));
    EXPECT_TRUE(printers.jobs.isEmpty());
    EXPECT_FALSE(first->Printed);
    EXPECT_FALSE(second->Printed);
    EXPECT_FALSE(QFileInfo::exists(archive(first, 1)));
    EXPECT_EQ(listener.invoicesChanged, 0);

    TDocumentList empty;
    EXPECT_FALSE(OutputDocumentList(empty, TRTFViewerForm::omPrint, QString(), nullptr, sampleData));
}

TEST_F(ViewerTest, WithoutDocumentDataThePlaceholderIsNeverOutputArchivedOrMarked)
{
    Invoice_Header_Rec* record = invoice(acme, 1001);
    // The two ways a builder can fail, returning false and throwing, must end alike: the exception
    // stays inside the viewer and the placeholder is shown.
    const QList<DocumentDataBuilder> builders = {
        [](const TDocument&, MergeData&) { return false; },
        [](const TDocument&, MergeData&) -> bool { throw Exception(QStringLiteral("merge failed")); },
    };
    for (const DocumentDataBuilder& builder : builders) {
        TRTFViewerForm viewer(builder);
        viewer.LoadDocument(record);
        EXPECT_EQ(viewer.ViewMode(), TRTFViewerForm::vmRtf);
        EXPECT_TRUE(viewer.ShowsPlaceholder());
        EXPECT_FALSE(viewer.Action(QStringLiteral("tiPrint"))->isEnabled());
        EXPECT_FALSE(viewer.Action(QStringLiteral("tiEmail"))->isEnabled());
        // ExportPDF and OutputDocuments are called directly here, past the disabled buttons, and
        // must refuse by themselves.
        EXPECT_FALSE(viewer.ExportPDF());
        EXPECT_FALSE(viewer.OutputDocuments(TRTFViewerForm::omPrint));
        EXPECT_FALSE(viewer.OutputDone());
    }
    EXPECT_TRUE(printers.jobs.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(archive(record, 1)));
    EXPECT_FALSE(QFileInfo::exists(archive(record, 2)));
    EXPECT_FALSE(record->Printed);
}

TEST_F(ViewerTest, EveryDocumentOfAListWhoseArchiveCannotBeWrittenIsToldWithItsCustomerAndFile)
{
    Invoice_Header_Rec* first = invoice(acme, 1001);
    Invoice_Header_Rec* second = invoice(beta, 1002);
    // A file where the archive folder of the invoices belongs.
    const QString folder = QFileInfo(archive(first, 1)).absolutePath();
    // The folder is replaced with a plain file of the same name, so no archive file can be created
    // below it, whatever rights the test runs with.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile in_the_way(folder);
        ASSERT_TRUE(in_the_way.open(QIODevice::WriteOnly));
    }
    TDocumentList list;
    for (Invoice_Header_Rec* r : {first, second})
        list.AddDocument(r);
    pressInViewer("tiPrint");
    // One answer per failing document. The run goes on after the first failure, so a box for each
    // of the two is expected.
    answers.pushAnswer(mrOk);
    answers.pushAnswer(mrOk);
    (void)OutputDocumentList(list, TRTFViewerForm::omPrint, QString(), nullptr, sampleData);

    // Each told once, after its second try, with its customer and file.
    ASSERT_EQ(answers.messages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString& text = answers.messages[i].text;
        const QString who = i == 0 ? QStringLiteral("Acme Builders") : QStringLiteral("Beta Bakery");
        EXPECT_TRUE(text.startsWith(QStringLiteral("The document for ") + who + QStringLiteral(" could not be saved")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(folder)) << text.toStdString();
    }
    EXPECT_TRUE(printers.jobs.isEmpty());
    EXPECT_FALSE(first->Printed);
    EXPECT_FALSE(second->Printed);
    // Frees the path again, and fails if the run took the blocking file away.
    ASSERT_TRUE(QFile::remove(folder));
}

TEST_F(ViewerTest, ADamagedStyleFileIsDrawnInTheBuiltInStyleAndTheUserIsToldOnce)
{
    const QString styleFile = StyleFileName(kInvoiceType, QLatin1String(kDefaultStyleName));
    // An empty file and one that stops after a few bytes. QByteArrayLiteral takes its length from
    // the literal, so the zero byte at the end is kept.
    const QList<QByteArray> damaged = {QByteArray(), QByteArrayLiteral("PK\x03\x04\x14\x00")};
    for (int k = 0; k < damaged.size(); ++k) {
        const QByteArray& bytes = damaged[k];
        {
            QFile file(styleFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        // Round 0 makes invoices 2001 and 2002, round 1 makes 2011 and 2012, so the second round
        // has documents of its own to render and to look for in the text.
        Invoice_Header_Rec* first = invoice(acme, 2001 + 10 * k);
        Invoice_Header_Rec* second = invoice(beta, 2002 + 10 * k);
        TDocumentList list;
        for (Invoice_Header_Rec* r : {first, second})
            list.AddDocument(r);
        // messages keeps growing over both rounds, so the count is compared with its value before
        // the run. One more, not two, shows that the style is reported once for the two documents.
        const qsizetype told = answers.messages.size();
        answers.pushAnswer(mrOk);
        pressInViewer("tiPrint");
        EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omPrint, QString(), nullptr, sampleData))
            << bytes.toStdString();
        ASSERT_EQ(answers.messages.size(), told + 1);
        EXPECT_TRUE(answers.messages.last().text.startsWith(QStringLiteral("The style file ") + styleFile +
                                                            QStringLiteral(" is damaged")))
            << answers.messages.last().text.toStdString();
        EXPECT_TRUE(qm::test::pdfText(archive(second, 1)).contains(QStringLiteral("INV-%1").arg(2002 + 10 * k)));
        EXPECT_TRUE(first->Printed);
        EXPECT_TRUE(second->Printed);
    }
    EXPECT_EQ(printers.jobs.size(), 2);
}

TEST_F(ViewerTest, ADocumentWithoutDataIsLeftOutOfAListRunAndTheRestIsPrinted)
{
    Invoice_Header_Rec* first = invoice(acme, 1001);
    Invoice_Header_Rec* broken = invoice(acme, 1002);
    Invoice_Header_Rec* third = invoice(beta, 1003);
    // Fails for one record, recognised by its address, and passes the others on to sampleData.
    const DocumentDataBuilder builder = [broken](const TDocument& document, MergeData& data) {
        if (RecordPointer(document.Record()) == broken) throw Exception(QStringLiteral("merge failed"));
        return sampleData(document, data);
    };
    TDocumentList list;
    for (Invoice_Header_Rec* r : {first, broken, third})
        list.AddDocument(r);
    pressInViewer("tiPrint");
    EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omPrint, QString(), nullptr, builder));
    ASSERT_EQ(printers.jobs.size(), 1);
    // The pages of the first and third add up to the whole job: neither a placeholder nor an empty
    // sheet stands in for the document left out.
    EXPECT_EQ(qm::test::pdfInfoPages(printers.jobs.first()),
              qm::test::pdfInfoPages(archive(first, 1)) + qm::test::pdfInfoPages(archive(third, 1)));
    EXPECT_FALSE(QFileInfo::exists(archive(broken, 1)));
    EXPECT_FALSE(QFileInfo::exists(archive(broken, 2)));
    EXPECT_TRUE(first->Printed);
    EXPECT_FALSE(broken->Printed);
    EXPECT_TRUE(third->Printed);
}

TEST_F(ViewerTest, APreviewHeaderIsRenderedButNeverArchivedOrMarked)
{
    // Not added to the store, so the test owns the record. It is declared before the viewer and
    // therefore outlives it.
    auto preview = New_Invoice_Header_Rec();
    preview->Customer = acme->Rec.LRN;
    // Number 0 makes this a preview, for which ExportPDF must refuse although real data is shown.
    preview->Reference_No = 0;
    TRTFViewerForm viewer(sampleData);
    viewer.LoadDocument(preview.get());
    EXPECT_EQ(viewer.ViewMode(), TRTFViewerForm::vmRtf);
    EXPECT_FALSE(viewer.ShowsPlaceholder());
    EXPECT_GE(viewer.View()->pageCount(), 1);
    EXPECT_FALSE(viewer.ExportPDF());
    EXPECT_FALSE(preview->Printed);
}

// An invoice already printed, with a copy in the archive, makes the viewer open variant 2 with
// tbCopy checked. Triggering the button switches to variant 1 and stays in PDF mode, so neither
// file is rendered again.
TEST_F(ViewerTest, AnArchivedPrintedInvoiceShowsItsCopyAndTheCopyButtonSwitchesFiles)
{
    Invoice_Header_Rec* record = invoice(acme, 1001);
    record->Printed = true;
    qm::test::writeSamplePdf(archive(record, 1), QStringLiteral("Main 1001"), 1);
    qm::test::writeSamplePdf(archive(record, 2), QStringLiteral("Copy 1001"), 1);
    TRTFViewerForm viewer(sampleData);
    viewer.LoadDocument(record);
    EXPECT_EQ(viewer.ViewMode(), TRTFViewerForm::vmPdf);
    EXPECT_EQ(viewer.FileName(), archive(record, 2));
    EXPECT_TRUE(viewer.Action(QStringLiteral("tbCopy"))->isChecked());
    viewer.Action(QStringLiteral("tbCopy"))->trigger();
    EXPECT_EQ(viewer.FileName(), archive(record, 1));
    EXPECT_EQ(viewer.ViewMode(), TRTFViewerForm::vmPdf);
}

TEST_F(ViewerTest, ANewDocumentTakesTheLastStyleAndAChosenStyleIsKept)
{
    Invoice_Header_Rec* record = invoice(acme, 1001);
    TRTFViewerForm viewer(sampleData);
    viewer.LoadDocument(record);
    EXPECT_EQ(viewer.StyleName(), QStringLiteral("Bold Left logo"));
    // The box lists the logo part of the style name: choosing Right logo while Bold Left logo is
    // shown gives Bold Right logo. findText returns -1 for a missing entry, which the assertion
    // catches before it is used as an index.
    const int right = viewer.VariantBox()->findText(QStringLiteral("Right logo"));
    ASSERT_GE(right, 0);
    viewer.VariantBox()->setCurrentIndex(right);
    EXPECT_EQ(viewer.StyleName(), QStringLiteral("Bold Right logo"));
    // The choice is stored when it is made, in the settings object and in the company ini file,
    // while the viewer is still open.
    EXPECT_EQ(GetApplicationSettings().Last_Invoice_Style, QStringLiteral("Bold Right logo"));
    EXPECT_EQ(IniFile(companyIni()).readString("Application Settings", "Last_Invoice_Style"),
              QStringLiteral("Bold Right logo"));
    EXPECT_FALSE(viewer.ShowsPlaceholder());

    // A style whose file is missing shows the placeholder.
    viewer.SetStyle(QStringLiteral("Nowhere"));
    EXPECT_TRUE(viewer.ShowsPlaceholder());
}

// Acme owns the first and third document, Beta the second. The run groups them by customer, so 2
// messages go out for 3 documents, Acme's with two attachments, in the order in which the
// customers first appear in the list.
TEST_F(ViewerTest, AnEmailRunSendsOneMessagePerCustomerAndKeepsATypedAddress)
{
    Invoice_Header_Rec* a1 = invoice(acme, 1001);
    Invoice_Header_Rec* b1 = invoice(beta, 1002);
    Invoice_Header_Rec* a2 = invoice(acme, 1003);
    qm::test::FakeProgram xdgEmail(QStringLiteral("xdg-email"));
    answers.pushInput(QStringLiteral("orders@beta.example"));
    TDocumentList list;
    for (Invoice_Header_Rec* r : {a1, b1, a2})
        list.AddDocument(r);
    // In an e-mail or fax run the same print button starts the sending; the mode handed to
    // OutputDocumentList decides what it does.
    pressInViewer("tiPrint");
    EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omEmail, QStringLiteral("Invoices"), nullptr, sampleData));

    ASSERT_EQ(answers.inputs.size(), 1);
    EXPECT_EQ(answers.inputs[0].partyName, QStringLiteral("Beta Bakery"));
    EXPECT_EQ(beta->Rec.Email_Address.text(), QStringLiteral("orders@beta.example"));

    // The archive names as they were sent, before marking chose the copies.
    MailMessage toAcme;
    toAcme.to = {QStringLiteral("accounts@acme.example")};
    toAcme.subject = QStringLiteral("Invoices");
    toAcme.attachments = {archive(a1, 1), archive(a2, 1)};
    MailMessage toBeta;
    toBeta.to = {QStringLiteral("orders@beta.example")};
    toBeta.subject = QStringLiteral("Invoices");
    toBeta.attachments = {archive(b1, 1)};
    const QList<QStringList> calls = xdgEmail.calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], XdgMailClient::arguments(toAcme));
    EXPECT_EQ(calls[1], XdgMailClient::arguments(toBeta));
    for (Invoice_Header_Rec* r : {a1, b1, a2})
        EXPECT_TRUE(r->Printed) << r->Reference_No;
}

// The saves counter is not reset, so the expected figures are running totals: 0 after closing, 1
// after printing, 3 after an e-mail run with a typed address, 5 after a fax run with a typed
// number. The last two steps add 2 each, one for the customer and one for the mark.
TEST_F(ViewerTest, WhatTheViewerChangesIsSavedAsItIsChanged)
{
    // Stands for the main window the viewer is opened from.
    struct SavingWindow : QWidget
    {
        int saves = 0;
        bool event(QEvent* e) override
        {
            if (const ProgramMessage* m = AsProgramMessage(e); m && m->number() == WM_SAVE_DATA) {
                ++saves;
                return true;
            }
            return QWidget::event(e);
        }
    } window;
    RegisterProgramMessages();
    // Save messages may still wait in the event queue when a run returns, so the queue is worked
    // off before the counter is read.
    auto settled = [&window] {
        QCoreApplication::processEvents();
        return window.saves;
    };

    // Closed without output: nothing changed, nothing saved.
    Invoice_Header_Rec* record = invoice(acme, 1001);
    pressInViewer(nullptr);
    ViewDocument(record, &window, sampleData);
    EXPECT_EQ(settled(), 0);

    // Printed: the mark is saved.
    pressInViewer("tiPrint");
    ViewDocument(record, &window, sampleData);
    EXPECT_TRUE(record->Printed);
    EXPECT_EQ(settled(), 1);

    // An address typed for a customer is saved with the customer, and the
    // e-mailed document's mark after it.
    qm::test::FakeProgram xdgEmail(QStringLiteral("xdg-email"));
    Invoice_Header_Rec* toBeta = invoice(beta, 1002);
    answers.pushInput(QStringLiteral("orders@beta.example"));
    TDocumentList mail;
    mail.AddDocument(toBeta);
    pressInViewer("tiPrint");
    EXPECT_TRUE(OutputDocumentList(mail, TRTFViewerForm::omEmail, QStringLiteral("Invoices"), &window, sampleData));
    EXPECT_EQ(beta->Rec.Email_Address.text(), QStringLiteral("orders@beta.example"));
    EXPECT_EQ(settled(), 3);

    // The same for a fax number.
    TCustomer* gamma = addCustomer("GAMMA", "Gamma Glass", "", "");
    qm::test::FakeProgram sendfax(QStringLiteral("sendfax"));
    // Declared before the installation that refers to it, so the transport is destroyed after it.
    std::unique_ptr<FaxTransport> transport = MakeFaxTransport([] { return QString(); });
    ServiceInstall<FaxTransport> useFax(*transport);
    answers.pushInput(QStringLiteral("02 5550 0199"));
    TDocumentList fax;
    fax.AddDocument(invoice(gamma, 1003));
    pressInViewer("tiPrint");
    EXPECT_TRUE(OutputDocumentList(fax, TRTFViewerForm::omFax, QString(), &window, sampleData));
    EXPECT_EQ(gamma->Rec.Fax_No.text(), QStringLiteral("02 5550 0199"));
    EXPECT_EQ(settled(), 5);
}

TEST_F(ViewerTest, ACustomerLeftWithoutAnAddressIsSkippedAndNotMarked)
{
    Invoice_Header_Rec* a1 = invoice(acme, 1001);
    Invoice_Header_Rec* b1 = invoice(beta, 1002);
    qm::test::FakeProgram xdgEmail(QStringLiteral("xdg-email"));
    // An empty optional is the answer of a user who gives no address. Beta is first in the list,
    // so the test also shows that the run goes on to Acme and still returns true.
    answers.pushInput(std::nullopt);
    TDocumentList list;
    list.AddDocument(b1);
    list.AddDocument(a1);
    pressInViewer("tiPrint");
    EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omEmail, QStringLiteral("Invoices"), nullptr, sampleData));
    EXPECT_EQ(xdgEmail.calls().size(), 1);
    EXPECT_TRUE(a1->Printed);
    EXPECT_FALSE(b1->Printed);
    EXPECT_TRUE(beta->Rec.Email_Address.text().isEmpty());
}

TEST_F(ViewerTest, ACashSaleIsAlwaysAskedForAndTheCashSaleCustomerKeepsNoAddress)
{
    TCustomer* cash = addCustomer("CASH", "Cash Sales", "", "");
    // This link makes the customer the one for cash sales. Different buyers share its record, so
    // an address typed for one sale must not be kept in it.
    sys.Company().Cash_Sales_Customer_LRN = cash->Rec.LRN;
    Invoice_Header_Rec* sale = invoice(cash, 1001);
    qm::test::FakeProgram xdgEmail(QStringLiteral("xdg-email"));
    answers.pushInput(QStringLiteral("walkin@example.com"));
    TDocumentList list;
    list.AddDocument(sale);
    pressInViewer("tiPrint");
    EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omEmail, QStringLiteral("Invoices"), nullptr, sampleData));
    ASSERT_EQ(answers.inputs.size(), 1);
    EXPECT_EQ(answers.inputs[0].partyName, QStringLiteral("for these document(s)"));
    EXPECT_EQ(xdgEmail.calls().size(), 1);
    EXPECT_TRUE(cash->Rec.Email_Address.text().isEmpty());

    // One document viewed alone asks for "this document".
    Invoice_Header_Rec* another = invoice(cash, 1002);
    answers.pushInput(QStringLiteral("walkin@example.com"));
    TRTFViewerForm viewer(sampleData);
    viewer.LoadDocument(another);
    viewer.Action(QStringLiteral("tiEmail"))->trigger();
    // inputs counts both questions of this test, so the second is at index 1. It also shows that
    // the address typed for the first sale was not used again.
    ASSERT_EQ(answers.inputs.size(), 2);
    EXPECT_EQ(answers.inputs[1].partyName, QStringLiteral("this document"));
    EXPECT_EQ(xdgEmail.calls().size(), 2);
    EXPECT_TRUE(another->Printed);
    EXPECT_TRUE(cash->Rec.Email_Address.text().isEmpty());
}

TEST_F(ViewerTest, AFaxRunSendsOnePdfPerDocumentAndGoesOnAfterAFailure)
{
    Invoice_Header_Rec* b1 = invoice(beta, 1002);
    Invoice_Header_Rec* a1 = invoice(acme, 1001);
    // The script stands in for sendfax: when its arguments contain 9999 it writes an error and
    // exits with 1. Beta's number 02 9999 0000 meets that, Acme's 02 5550 0100 does not.
    qm::test::FakeProgram sendfax(QStringLiteral("sendfax"),
                                  "case \"$*\" in *9999*) echo 'sendfax: 9999: number not in service' >&2; exit 1;; esac\n");
    std::unique_ptr<FaxTransport> transport = MakeFaxTransport([] { return QString(); });
    ASSERT_EQ(transport->Name(), QStringLiteral("sendfax"));
    ServiceInstall<FaxTransport> useFax(*transport);
    answers.pushAnswer(mrOk); // the "Fax Error" box

    TDocumentList list;
    list.AddDocument(b1);
    list.AddDocument(a1);
    pressInViewer("tiPrint");
    EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omFax, QString(), nullptr, sampleData));

    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Fax Error"));
    const QList<QStringList> calls = sendfax.calls();
    // Two calls although the first failed: the error is told in one box and the next document is
    // still sent. The one that failed stays unmarked.
    ASSERT_EQ(calls.size(), 2);
    // The recipient's name goes with the number, for the cover sheet and the log.
    EXPECT_EQ(calls[0], (QStringList{"-n", "-d", "Beta Bakery@02 9999 0000", archive(b1, 1)}));
    EXPECT_EQ(calls[1], (QStringList{"-n", "-d", "Acme Builders@02 5550 0100", archive(a1, 1)}));
    EXPECT_FALSE(b1->Printed);
    EXPECT_TRUE(a1->Printed);
}

TEST_F(ViewerTest, PrintingOneViewedInvoiceArchivesBothFilesAndMarksItOnce)
{
    Invoice_Header_Rec* record = invoice(acme, 1001);
    pressInViewer("tiPrint");
    ViewDocument(record, nullptr, sampleData);
    ASSERT_EQ(printers.jobs.size(), 1);
    EXPECT_EQ(qm::test::pdfInfoPages(printers.jobs.first()), qm::test::pdfInfoPages(archive(record, 1)));
    EXPECT_TRUE(QFileInfo::exists(archive(record, 2)));
    EXPECT_TRUE(qm::test::pdfText(archive(record, 1)).contains(QLatin1String("INV-1001")));
    EXPECT_TRUE(record->Printed);
    EXPECT_EQ(listener.invoicesChanged, 1);
}

TEST_F(ViewerTest, WithoutAPrintQueueTheDocumentPrintsToAPdfFile)
{
    printers.printers.clear();
    TRTFViewerForm viewer(sampleData);
    viewer.LoadDocument(invoice(acme, 1001));
    EXPECT_TRUE(viewer.Action(QStringLiteral("tiPrint"))->isEnabled());
    // With no queue the button stays enabled, and its hint names a PDF file as the target instead
    // of a printer.
    EXPECT_EQ(viewer.Action(QStringLiteral("tiPrint"))->toolTip(), QStringLiteral("PDF file"));
    EXPECT_TRUE(viewer.Action(QStringLiteral("tiEmail"))->isEnabled());
    // The title names the document, not its file.
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Invoice 1001 - ") + QGuiApplication::applicationDisplayName());
}

TEST_F(ViewerTest, PrintingToThePdfPrinterKeepsTheDocumentsTextAndMarksThemPrinted)
{
    printers.printers.clear();
    Invoice_Header_Rec* first = invoice(acme, 1001);
    Invoice_Header_Rec* second = invoice(beta, 1002);
    TDocumentList list;
    for (Invoice_Header_Rec* r : {first, second})
        list.AddDocument(r);
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("printed invoices.pdf"));
    pressInViewer("tiPrint");
    // Answers the second dialog of the run, the file dialog that the print button opens, so it is
    // queued after the viewer's press. The reference cast throws if another kind of dialog comes
    // up.
    answers.pushDialog([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(target);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omPrint, QString(), nullptr, sampleData));
    EXPECT_TRUE(printers.jobs.isEmpty());
    const QString text = qm::test::pdfText(target);
    EXPECT_TRUE(text.contains(QLatin1String("INV-1001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("INV-1002"))) << text.toStdString();
    EXPECT_TRUE(first->Printed);
    EXPECT_TRUE(second->Printed);

    // The file not named: nothing is printed and nothing is marked.
    Invoice_Header_Rec* third = invoice(acme, 1003);
    TDocumentList one;
    one.AddDocument(third);
    pressInViewer("tiPrint");
    // Rejecting the file dialog makes the whole run return false, although print was pressed in
    // the viewer.
    answers.pushDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(OutputDocumentList(one, TRTFViewerForm::omPrint, QString(), nullptr, sampleData));
    EXPECT_FALSE(third->Printed);
}

TEST_F(ViewerTest, PagesAreTurnedAndZoomedFromTheToolBar)
{
    // Ignores the record and stretches the sample: each of 5 rounds appends the first 6 rows
    // again, so a column of 6 rows ends with 6 + 5 * 6 = 36, enough for more than one page. mid
    // returns a copy, so the list is not read while it grows.
    const DocumentDataBuilder longInvoice = [](const TDocument&, MergeData& data) {
        data = qmtest::sampleInvoice(6, false);
        MergeTable& items = data.tables[MergeTableId::Items];
        for (MergeColumn& column : items.columns)
            for (int i = 0; i < 5; ++i)
                column.rows += column.rows.mid(0, 6);
        return true;
    };
    TRTFViewerForm viewer(longInvoice);
    viewer.LoadDocument(invoice(acme, 1001));
    const int pages = viewer.View()->pageCount();
    ASSERT_GE(pages, 2);
    QAction* next = viewer.Action(QStringLiteral("tiNext"));
    QAction* prev = viewer.Action(QStringLiteral("tiPrev"));
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(prev->isEnabled());
    next->trigger();
    EXPECT_EQ(viewer.View()->currentPage(), 1);
    EXPECT_TRUE(prev->isEnabled());
    viewer.Action(QStringLiteral("tiFirst"))->setVisible(true); // only shown from three pages on
    viewer.Action(QStringLiteral("tiFirst"))->trigger();
    EXPECT_EQ(viewer.View()->currentPage(), 0);

    // The text followed by returnPressed stands for typing a zoom and pressing Enter. 75 is taken
    // as a percentage and ends the fitting, while 8 is not eight per cent but selects the full
    // page, as the ZoomTexts test lists.
    viewer.ZoomBox()->setCurrentText(QStringLiteral("75"));
    emit viewer.ZoomBox()->lineEdit()->returnPressed();
    EXPECT_EQ(viewer.View()->fit(), PageView::Fit::None);
    EXPECT_EQ(viewer.View()->zoom(), 75);
    viewer.ZoomBox()->setCurrentText(QStringLiteral("8"));
    emit viewer.ZoomBox()->lineEdit()->returnPressed();
    EXPECT_EQ(viewer.View()->fit(), PageView::Fit::Page);
}

TEST_F(ViewerTest, WithoutSendfaxTheOutboxReceivesEachDocument)
{
    Invoice_Header_Rec* a1 = invoice(acme, 1001);
    Invoice_Header_Rec* a2 = invoice(acme, 1002);
    // Hides sendfax for this test even where it is installed, so that MakeFaxTransport falls back
    // to the outbox folder.
    qm::test::PathWithout noSendfax(QStringLiteral("sendfax"));
    const QString outbox = where.root() + QStringLiteral("Outbox/");
    QDir().mkpath(outbox);
    std::unique_ptr<FaxTransport> transport = MakeFaxTransport([outbox] { return outbox; });
    ASSERT_EQ(transport->Name(), QStringLiteral("Outbox"));
    ServiceInstall<FaxTransport> useFax(*transport);
    answers.pushAnswer(mrOk); // each fax is told as not sent, with where it was put
    answers.pushAnswer(mrOk);
    TDocumentList list;
    list.AddDocument(a1);
    list.AddDocument(a2);
    pressInViewer("tiPrint");
    // The user is told that the faxes were not sent, yet the run counts as output: it returns true
    // and marks both invoices, with a PDF and a job file for each left in the outbox.
    EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omFax, QString(), nullptr, sampleData));
    ASSERT_EQ(answers.messages.size(), 2);
    for (const auto& told : answers.messages)
        EXPECT_TRUE(told.text.contains(QStringLiteral("was not sent"))) << told.text.toStdString();
    EXPECT_EQ(QDir(outbox).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 2);
    EXPECT_EQ(QDir(outbox).entryList({QStringLiteral("*.job")}, QDir::Files).size(), 2);
    EXPECT_TRUE(a1->Printed);
    EXPECT_TRUE(a2->Printed);
}

TEST_F(ViewerTest, WithAnOutsidePdfProgramAListIsCombinedInThePrivateTemporaryFolder)
{
    Invoice_Header_Rec* first = invoice(acme, 1001);
    Invoice_Header_Rec* second = invoice(beta, 1002);
    qm::test::writeSamplePdf(archive(first, 0), QStringLiteral("Archived 1001"), 2);
    qm::test::writeSamplePdf(archive(second, 0), QStringLiteral("Archived 1002"), 1);
    // Sends the output to the outside PDF program instead of the print queue, which is why jobs
    // stays empty.
    sys.Company().External_Preview = true;
    qm::test::FakeProgram xdgOpen(QStringLiteral("xdg-open"));
    TDocumentList list;
    list.AddDocument(first);
    list.AddDocument(second);
    pressInViewer("tiPrint");
    EXPECT_TRUE(OutputDocumentList(list, TRTFViewerForm::omPrint, QString(), nullptr, sampleData));
    EXPECT_TRUE(printers.jobs.isEmpty());
    const QString combined = CombinedPdfFileName();
    EXPECT_TRUE(combined.startsWith(GetDirManager().GetTempFolder()));
    // 2 pages and 1 page joined; the program is started once with this single file.
    EXPECT_EQ(qm::test::pdfInfoPages(combined), 3);
    ASSERT_EQ(xdgOpen.calls().size(), 1);
    EXPECT_EQ(xdgOpen.calls()[0], QStringList{combined});
    EXPECT_TRUE(first->Printed);
    EXPECT_TRUE(second->Printed);
}

TEST_F(ViewerTest, TheDocumentButtonsWalkThroughTheList)
{
    Invoice_Header_Rec* first = invoice(acme, 1001);
    Invoice_Header_Rec* second = invoice(beta, 1002);
    TDocumentList list;
    list.AddDocument(first);
    list.AddDocument(second);
    TRTFViewerForm viewer(sampleData);
    // The viewer is given the address of the list, which is declared first and so outlives it. The
    // first document is shown right away.
    viewer.SetDocumentList(&list);
    QAction* next = viewer.Action(QStringLiteral("tiNextDocument"));
    QAction* prev = viewer.Action(QStringLiteral("tiPrevDocument"));
    EXPECT_EQ(viewer.CurrentRecord(), OutputRecord(first));
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(prev->isEnabled());
    next->trigger();
    EXPECT_EQ(viewer.CurrentRecord(), OutputRecord(second));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(prev->isEnabled());
    prev->trigger();
    EXPECT_EQ(viewer.CurrentRecord(), OutputRecord(first));
}

TEST_F(ViewerTest, TheQmrkNumberTakesLettersAndDigitsOnly)
{
    Invoice_Header_Rec* record = invoice(acme, 1001);
    TRTFViewerForm viewer(sampleData);
    viewer.LoadDocument(record);
    viewer.QmrkEdit()->setText(QStringLiteral("AB12"));
    emit viewer.QmrkEdit()->editingFinished();
    EXPECT_EQ(GetApplicationSettings().Last_QMRK_Number, QStringLiteral("AB12"));
    // For the message box that the text with a blank brings up. The edit is then emptied, but the
    // stored number stays AB12, as the ini file shows.
    answers.pushAnswer(mrOk);
    viewer.QmrkEdit()->setText(QStringLiteral("AB 12"));
    emit viewer.QmrkEdit()->editingFinished();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].text, QStringLiteral("QMRK number must only contain letters and numbers"));
    EXPECT_TRUE(viewer.QmrkEdit()->text().isEmpty());
    EXPECT_EQ(IniFile(companyIni()).readString("Application Settings", "Last_QMRK_Number"), QStringLiteral("AB12"));
}

TEST_F(ViewerTest, ShowsAnInvoiceToLookAt)
{
    Invoice_Header_Rec* record = invoice(acme, 1001);
    TRTFViewerForm viewer(sampleData);
    viewer.LoadDocument(record);
    viewer.resize(1400, 900);
    viewer.show();
    EXPECT_GE(viewer.View()->pageCount(), 1);
    // Set the variable to a file name to keep a picture of the viewer; unset, the test checks just
    // the page count.
    const QByteArray shot = qgetenv("QM_VIEWER_SHOT");
    if (!shot.isEmpty()) viewer.grab().save(QString::fromLocal8Bit(shot));
}

TEST(ViewerRules, ZoomTexts)
{
    struct Case
    {
        const char* text;
        // No value means that the text is not accepted as a zoom; percent is then not looked at.
        std::optional<ZoomChoice::Kind> kind;
        int percent;
    };
    const Case cases[] = {
        {"75", ZoomChoice::Kind::Percent, 75},        {"150%", ZoomChoice::Kind::Percent, 150},
        {"8", ZoomChoice::Kind::FullPage, 8},         {"Page Width", ZoomChoice::Kind::PageWidth, 100},
        {"Two Pages", ZoomChoice::Kind::FullPage, 100}, {"30", ZoomChoice::Kind::Percent, 30},
        {"abc", std::nullopt, 0},                     {"0", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<ZoomChoice> choice = ParseZoomText(QLatin1String(c.text));
        ASSERT_EQ(choice.has_value(), c.kind.has_value()) << c.text;
        if (!choice) continue;
        EXPECT_EQ(choice->kind, *c.kind) << c.text;
        // The percentage is not compared for Page Width, so the 100 in its row has no effect.
        if (choice->kind != ZoomChoice::Kind::PageWidth) {
            EXPECT_EQ(choice->percent, c.percent) << c.text;
        }
    }
    EXPECT_TRUE(IsValidQmrkNumber(QString()));
    EXPECT_TRUE(IsValidQmrkNumber(QStringLiteral("Q1a")));
    EXPECT_FALSE(IsValidQmrkNumber(QStringLiteral("Q-1")));
}

} // namespace

namespace qm {
namespace {

// A viewer taken down while it is still shown, with the caret in one of its
// boxes: the boxes' last signals must not reach it.
TEST(ViewerTeardown, ClosingWhileABoxHoldsTheCaretIsSafe)
{
    for (const int box : {0, 1}) {
        auto* viewer = new TRTFViewerForm(sampleData);
        viewer->show();
        QLineEdit* edit = box == 0 ? viewer->MessageEdit() : viewer->QmrkEdit();
        edit->setFocus();
        edit->setText(QStringLiteral("typed"));
        // Lets the viewer appear and the focus change be handled before it is deleted in the
        // middle of an edit.
        QCoreApplication::processEvents();
        delete viewer;
    }
    // Reaching this line is the result: the test has no value to compare and passes when both
    // deletions come through.
    SUCCEED();
}

} // namespace
} // namespace qm
