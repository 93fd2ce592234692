/*
 * Tests turning PDF files and drawn pages into faxes, from the setup dialog down to the transport
 * that takes the finished job. A test installs a transport, queues the answers to the dialogs and
 * boxes it expects, makes the call, then reads back what the transport, the outbox or the
 * responder recorded. Answers must be queued before the call that opens the dialog. A TSSRenderFax
 * job runs from DocBegin, where the setup is settled and may fail, through PageBegin or
 * AddPdfFile, to DocEnd, which hands the job over, or AbortDoc, which drops it. FaxPdfFile does a
 * whole fax in one call and reports failure by a message box and a false result.
 */
#include "common/fake_program.h"
#include "common/qt_print.h"
#include "common/test_support.h"
#include "frame/scripted_responder.h"
#include "output/viewer/fax_render.h"
#include "output/viewer/fax_setup_form.h"
#include "output/pdf_samples.h"
#include "platform/fax_transport.h"
#include "platform/ini_file.h"
#include "platform/printers.h"
#include "platform/service.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A transport that keeps the jobs it was given and can be told to fail.
struct RecordingTransport : FaxTransport
{
    QList<FaxJob> jobs;
    // Counted inside Send because the job's PDF is deleted once the job ends; a test that counted
    // the pages after DocEnd would find no file.
    QList<int> pagesSeen;
    // Empty means success. Any other text makes Send fail with it, and DocEnd is expected to raise
    // the same text.
    QString failWith;
    QString Name() const override { return QStringLiteral("Recording"); }
    FaxSendResult Send(const FaxJob& job) override
    {
        // The job is recorded before the outcome is chosen, so a failed send is in the list too:
        // an empty list means Send was never reached.
        jobs << job;
        pagesSeen << test::pdfInfoPages(job.pdfFile);
        if (!failWith.isEmpty()) return {false, {}, failWith};
        // The job is already in the list, so the first one sent is "job 1".
        return {true, QStringLiteral("job %1").arg(jobs.size()), {}};
    }
};

// The order of the queues matters: FaxPrinterIndex counts from 0 in this list, so 0 is Office
// Laser and 1 is HP Fax. The default is deliberately not the fax queue, so a job that names HP Fax
// cannot have got it by falling back to the default.
struct FakePrinters : Printers
{
    QStringList queueNames() const override
    {
        return {QStringLiteral("Office Laser"), QStringLiteral("HP Fax")};
    }
    QString defaultQueueName() const override { return QStringLiteral("Office Laser"); }
    bool printOnQueue(const PrintJob&) override { return false; }
};

// Each install refers to the member declared just before it. Members are destroyed in reverse
// order, so an install ends before the object it points to; keep that order when adding more. No
// transport is installed here, so each test has to choose its own or do without.
struct FaxFixture
{
    QTemporaryDir dir;
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> useAnswers{answers};
    FakePrinters printers;
    ServiceInstall<Printers> usePrinters{printers};

    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The file name is also the title printed on the pages, so page 3 of I00000012.pdf can be
    // recognised by the text "I00000012.pdf page 3". Returns the full path.
    QString samplePdf(const char* name, int pages)
    {
        test::writeSamplePdf(file(name), QString::fromLatin1(name), pages);
        return file(name);
    }
};

TEST(FaxPdfFile, OneSendfaxCallPerFaxAndAFailureDoesNotStopTheNext)
{
    FaxFixture f;
    // The script looks for 9999 anywhere in its arguments: "02 9999 0000" is refused with a line
    // on the error output and exit code 1, while "02 5550 0100" falls through to the request line
    // and succeeds.
    test::FakeProgram sendfax(
        QStringLiteral("sendfax"),
        "case \"$*\" in *9999*) echo 'sendfax: 9999: number not in service' >&2; exit 1;; esac\n"
        "echo 'request id is 5 (group id 5) for host localhost (1 file)'\n");
    std::unique_ptr<FaxTransport> transport = MakeFaxTransport([] { return QString(); });
    ASSERT_EQ(transport->Name(), QStringLiteral("sendfax"));
    ServiceInstall<FaxTransport> useFax(*transport);

    const QString first = f.samplePdf("I00000012.pdf", 2);
    const QString second = f.samplePdf("I00000013.pdf", 1);
    // One answer for two faxes: only the refused one may raise a box.
    f.answers.pushAnswer(mrOk); // "Fax Error"
    EXPECT_FALSE(FaxPdfFile(first, QStringLiteral("02 9999 0000")));
    EXPECT_TRUE(FaxPdfFile(second, QStringLiteral("02 5550 0100")));

    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, QStringLiteral("Fax Error"));
    // The reason in brackets is the line sendfax wrote to its error output, without its line
    // break.
    EXPECT_EQ(f.answers.messages[0].text,
              QStringLiteral("Unable to Fax this document.\r\rPlease make sure you have a local fax printer "
                             "installed.\r\r(sendfax: 9999: number not in service)"));
    EXPECT_TRUE(f.answers.dialogs.isEmpty()) << "a number was given: no setup dialog";
    const QList<QStringList> calls = sendfax.calls();
    ASSERT_EQ(calls.size(), 2);
    // The number stays one argument, blanks included, directly after -d; splitting it would make
    // sendfax take the pieces for file names. The document comes last.
    EXPECT_EQ(calls[0], (QStringList{"-n", "-d", "02 9999 0000", first}));
    EXPECT_EQ(calls[1], (QStringList{"-n", "-d", "02 5550 0100", second}));
}

TEST(FaxPdfFile, WithoutSendfaxTheOutboxReceivesThePdfAndItsJob)
{
    FaxFixture f;
    // Hides sendfax even on a machine that has it, so that MakeFaxTransport falls back to the
    // outbox everywhere the test runs.
    test::PathWithout noSendfax(QStringLiteral("sendfax"));
    // The trailing slash is needed, because the checks below join file names straight onto this
    // path.
    const QString outbox = f.file("0001/Outbox/");
    QDir().mkpath(outbox);
    std::unique_ptr<FaxTransport> transport = MakeFaxTransport([outbox] { return outbox; });
    ASSERT_EQ(transport->Name(), QStringLiteral("Outbox"));
    ServiceInstall<FaxTransport> useFax(*transport);

    const QString pdf = f.samplePdf("I00000012.pdf", 3);
    // One box per fax, as both are only queued. FaxPdfFile still returns true: a fax left waiting
    // in the outbox is not counted as a failure.
    f.answers.pushAnswer(mrOk); // "Fax": not sent
    f.answers.pushAnswer(mrOk);
    ASSERT_TRUE(FaxPdfFile(pdf, QStringLiteral("02 5550 0100")));
    ASSERT_TRUE(FaxPdfFile(f.samplePdf("I00000013.pdf", 1), QStringLiteral("02 5550 0200"), nullptr,
                           QStringLiteral("Harbour Traders")));

    // Sorting by name must also give the order in which the faxes were queued, since jobs[0] is
    // checked as the first fax and jobs[1] as the second.
    const QStringList jobs = QDir(outbox).entryList({QStringLiteral("*.job")}, QDir::Files, QDir::Name);
    const QStringList pdfs = QDir(outbox).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(jobs.size(), 2);
    ASSERT_EQ(pdfs.size(), 2);
    IniFile job(outbox + jobs[0]);
    EXPECT_EQ(job.readString("Fax", "Number"), QStringLiteral("02 5550 0100"));
    EXPECT_EQ(job.readInteger("Fax", "Pages", 0), 3);
    // Document keeps the path of the original, while File names the copy in the outbox, relative
    // to that folder. The copy is what gets opened below, to show that it holds all three pages.
    EXPECT_EQ(job.readString("Fax", "Document"), pdf);
    EXPECT_EQ(test::pdfInfoPages(outbox + job.readString("Fax", "File")), 3);
    EXPECT_TRUE(test::pdfText(outbox + job.readString("Fax", "File"))
                    .contains(QLatin1String("I00000012.pdf page 3")));
    // Without a name, whatever sends the fax still learns whom it is for.
    EXPECT_EQ(job.readString("Fax", "Recipient"), QStringLiteral("02 5550 0100"));
    EXPECT_EQ(IniFile(outbox + jobs[1]).readString("Fax", "Recipient"), QStringLiteral("Harbour Traders"));

    // Nothing was sent, and the user is told so, with where the fax waits.
    ASSERT_EQ(f.answers.messages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const MessageRequest& m = f.answers.messages[i];
        EXPECT_EQ(m.caption, QStringLiteral("Fax"));
        EXPECT_EQ(m.icon, DialogIcon::Warning);
        // The text is made from the path of the .job file, yet it must name the PDF beside it, as
        // the last check shows.
        EXPECT_EQ(m.text, FaxQueuedText(i == 0 ? QStringLiteral("02 5550 0100") : QStringLiteral("02 5550 0200"),
                                        outbox + jobs[i]));
    }
    EXPECT_TRUE(f.answers.messages[0].text.startsWith(
        QStringLiteral("The fax to 02 5550 0100 was not sent: no fax service is set up on this desktop.")));
    EXPECT_TRUE(f.answers.messages[0].text.contains(outbox + pdfs[0]));
}

TEST(TSSRenderFax, ThePageCountComesFromThePdf)
{
    FaxFixture f;
    RecordingTransport transport;
    ServiceInstall<FaxTransport> useFax(transport);
    TSSRenderFax fax;
    fax.RecipientInfo.FaxNumber = QStringLiteral("5550100");
    fax.PagesToPrint = 0; // what a word processor with nothing laid out says
    fax.DocBegin();
    fax.AddPdfFile(f.samplePdf("a.pdf", 3));
    fax.DocEnd();
    ASSERT_EQ(transport.jobs.size(), 1);
    EXPECT_EQ(transport.jobs[0].pageCount, 3);
    // The count found in the file has replaced the caller's 0, so whoever reads the property after
    // the job sees the real number.
    EXPECT_EQ(fax.PagesToPrint, 3);
    EXPECT_FALSE(fax.Printing());
}

TEST(TSSRenderFax, DrawnPagesAndPdfFilesMakeOneFax)
{
    FaxFixture f;
    RecordingTransport transport;
    ServiceInstall<FaxTransport> useFax(transport);
    TSSRenderFax fax;
    fax.RecipientInfo.FaxNumber = QStringLiteral("5550100");
    int began = 0;
    int ended = 0;
    fax.OnDocBegin = [&] { ++began; };
    fax.OnDocEnd = [&] { ++ended; };
    fax.DocBegin();
    // At 200 dots to the inch both ways, the text drawn below at (200, 200) starts one inch from
    // the left edge and one inch down.
    EXPECT_EQ(fax.GetXDPI(), 200);
    EXPECT_EQ(fax.GetYDPI(), 200);
    for (int page = 1; page <= 2; ++page) {
        // Nothing closes a page explicitly. The second PageBegin has to finish page 1, and
        // AddPdfFile has to finish page 2 before its own pages follow.
        fax.PageBegin();
        ASSERT_NE(fax.Canvas(), nullptr);
        fax.Canvas()->setFont(QFont(QStringLiteral("Liberation Sans"), 20));
        fax.Canvas()->drawText(QPointF(fax.GetXDPI(), fax.GetYDPI()),
                               QStringLiteral("Drawn page %1").arg(page));
    }
    fax.AddPdfFile(f.samplePdf("b.pdf", 2));
    fax.DocEnd();
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(transport.jobs.size(), 1);
    // Two drawn pages and two from b.pdf. The transport's own count of the file must agree, which
    // shows that the pages really were merged and not just added up.
    EXPECT_EQ(transport.jobs[0].pageCount, 4);
    EXPECT_EQ(transport.pagesSeen[0], 4);
    EXPECT_FALSE(QFileInfo::exists(transport.jobs[0].pdfFile)) << "the job's own file goes with the job";
}

TEST(TSSRenderFax, CallsOutOfOrderAreRefused)
{
    FaxFixture f;
    RecordingTransport transport;
    ServiceInstall<FaxTransport> useFax(transport);
    TSSRenderFax fax;
    // The refusal ends with the name of the method called, so every guarded method has to pass its
    // own name on.
    EXPECT_EQ(test::messageOf([&] { fax.PageBegin(); }),
              QStringLiteral("Invalid method call.  Device is not printing.  Called from: PageBegin."));
    EXPECT_EQ(test::messageOf([&] { (void)fax.GetXDPI(); }),
              QStringLiteral("Invalid method call.  Device is not printing.  Called from: GetXDPI."));
    fax.RecipientInfo.FaxNumber = QStringLiteral("5550100");
    fax.DocBegin();
    // The refused second DocBegin leaves the first job open, which is why AbortDoc is still a
    // valid call afterwards.
    EXPECT_EQ(test::messageOf([&] { fax.DocBegin(); }),
              QStringLiteral("Invalid method call.  Device is printing.  Called from: DocBegin."));
    fax.AbortDoc();
    EXPECT_TRUE(transport.jobs.isEmpty());
}

TEST(TSSRenderFax, AJobThatDoesNotReachItsEndIsNeverSent)
{
    FaxFixture f;
    RecordingTransport transport;
    ServiceInstall<FaxTransport> useFax(transport);
    {
        // The object goes out of scope with a page half drawn and no DocEnd. Its destructor has to
        // drop the job, not complete it.
        TSSRenderFax fax;
        fax.RecipientInfo.FaxNumber = QStringLiteral("5550100");
        fax.DocBegin();
        fax.PageBegin();
        fax.Canvas()->drawText(QPointF(100, 100), QStringLiteral("half a page"));
    }
    EXPECT_TRUE(transport.jobs.isEmpty());

    transport.failWith = QStringLiteral("line busy");
    TSSRenderFax fax;
    fax.RecipientInfo.FaxNumber = QStringLiteral("5550100");
    fax.DocBegin();
    fax.AddPdfFile(f.samplePdf("a.pdf", 1));
    // The transport's reason comes out of DocEnd unchanged. The job must be closed even so, or the
    // object would refuse the next DocBegin as still printing.
    EXPECT_EQ(test::messageOf([&] { fax.DocEnd(); }), QStringLiteral("line busy"));
    EXPECT_FALSE(fax.Printing()) << "ended all the same";
}

TEST(TSSRenderFax, SetupDialogOnlyWhenAsked)
{
    struct Case
    {
        const char* what;
        TFaxSetupAction action;
        const char* number;
        bool dialogShown;
    };
    // saBlank shows the dialog only when there is no number to dial, saAlways shows it even when
    // there is one, and saNever goes straight on with the number given.
    const Case cases[] = {
        {"blank rule with a number", saBlank, "5550100", false},
        {"blank rule without a number", saBlank, "", true},
        {"always", saAlways, "5550100", true},
        {"never, with a number", saNever, "5550100", false},
    };
    for (const Case& c : cases) {
        FaxFixture f;
        RecordingTransport transport;
        ServiceInstall<FaxTransport> useFax(transport);
        TSSRenderFax fax;
        fax.SetupInfo.SetupAction = c.action;
        fax.RecipientInfo.FaxNumber = QString::fromLatin1(c.number);
        int before = 0;
        int after = 0;
        fax.BeforeSetupDlg = [&] { ++before; };
        fax.AfterSetupDlg = [&] { ++after; };
        // The user is scripted only for the cases that expect a dialog; the counts below then
        // check that none appeared in the others.
        if (c.dialogShown)
            f.answers.pushDialog([](QDialog& d) {
                auto& form = dynamic_cast<TFaxSetupForm&>(d);
                // Only an empty field is filled in. A number given beforehand must therefore
                // already be in the form, and 5550999 in the job can only have come from the
                // dialog.
                if (form.FaxNumberEdit->text().isEmpty())
                    form.FaxNumberEdit->setText(QStringLiteral("5550999"));
                form.okButton()->click();
                return d.result();
            });
        fax.DocBegin();
        EXPECT_EQ(f.answers.dialogs.size(), c.dialogShown ? 1 : 0) << c.what;
        EXPECT_EQ(before, c.dialogShown ? 1 : 0) << c.what;
        EXPECT_EQ(after, c.dialogShown ? 1 : 0) << c.what;
        // Looks at the first character of the number: for "" it is the terminator, so the number
        // typed in the dialog is expected. Job() is read while the job is open, before AbortDoc.
        EXPECT_EQ(fax.Job().faxNumber, QString::fromLatin1(*c.number ? c.number : "5550999")) << c.what;
        fax.AbortDoc();
    }
}

TEST(TSSRenderFax, SetupFailures)
{
    struct Case
    {
        const char* what;
        // Plays the user on the open form and returns the dialog's result.
        std::function<int(TFaxSetupForm&)> user;
        QString message;
    };
    const Case cases[] = {
        {"OK with an empty number",
         [](TFaxSetupForm& form) {
             form.okButton()->click();
             return form.result();
         },
         "Fax number cannot be blank."},
        {"a number of blanks is none",
         [](TFaxSetupForm& form) {
             // Three blanks must be treated like an empty field, otherwise the job would go out
             // with nothing to dial.
             form.FaxNumberEdit->setText(QStringLiteral("   "));
             form.okButton()->click();
             return form.result();
         },
         "Fax number cannot be blank."},
        {"cancelled",
         [](TFaxSetupForm& form) {
             form.cancelButton()->click();
             return form.result();
         },
         "Operation aborted"},
        {"local cover page missing",
         [](TFaxSetupForm& form) {
             form.FaxNumberEdit->setText(QStringLiteral("5550100"));
             // The cover page constants double as positions in the combo box, so the entries must
             // stay in the order of the enum. The file is looked for only with a local cover page;
             // a server page passes without that check.
             form.CoverPageTypeCombo->setCurrentIndex(cptLocal);
             form.CoverPageNameEdit->setText(QStringLiteral("/nonexistent/cover.ps"));
             form.okButton()->click();
             return form.result();
         },
         "\"/nonexistent/cover.ps\" could not be found."},
    };
    for (const Case& c : cases) {
        FaxFixture f;
        RecordingTransport transport;
        ServiceInstall<FaxTransport> useFax(transport);
        TSSRenderFax fax;
        // No number is set, so the default setup action opens the dialog. Capturing c by reference
        // is fine because the dialog runs inside the DocBegin call below.
        f.answers.pushDialog([&c](QDialog& d) { return c.user(dynamic_cast<TFaxSetupForm&>(d)); });
        EXPECT_EQ(test::messageOf([&] { fax.DocBegin(); }), c.message) << c.what;
        // A failed setup must leave no job open, whatever the reason.
        EXPECT_FALSE(fax.Printing()) << c.what;
    }

    // The Fax Error box tells a cancelled setup like any other failure.
    FaxFixture f;
    RecordingTransport transport;
    ServiceInstall<FaxTransport> useFax(transport);
    f.answers.pushDialog([](QDialog& d) {
        dynamic_cast<TFaxSetupForm&>(d).cancelButton()->click();
        return d.result();
    });
    f.answers.pushAnswer(mrOk); // "Fax Error"
    // The empty number brings up the setup dialog, and cancelling it makes FaxPdfFile return false
    // before anything reaches the transport.
    EXPECT_FALSE(FaxPdfFile(f.samplePdf("a.pdf", 1), QString()));
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_TRUE(f.answers.messages[0].text.endsWith(QStringLiteral("(Operation aborted)")));
    EXPECT_TRUE(transport.jobs.isEmpty());
}

TEST(TSSRenderFax, WithoutAFaxTransport)
{
    FaxFixture f;
    // The fixture installs no transport; if one were left over from elsewhere, the test would
    // prove nothing.
    ASSERT_FALSE(IsFaxAvailable());
    TSSRenderFax fax;
    fax.RecipientInfo.FaxNumber = QStringLiteral("5550100");
    // Refused at DocBegin, before a page is drawn, although the number is good.
    EXPECT_EQ(test::messageOf([&] { fax.DocBegin(); }), QStringLiteral("\"sendfax\" could not be found."));
}

TEST(TSSRenderFax, TheSetupDialogCarriesTheJob)
{
    FaxFixture f;
    RecordingTransport transport;
    ServiceInstall<FaxTransport> useFax(transport);
    TSSRenderFax fax;
    // A number is already given, so the dialog would be skipped under saBlank.
    fax.SetupInfo.SetupAction = saAlways;
    fax.RecipientInfo = {QStringLiteral("Jo Bloggs"), QStringLiteral("5550100")};
    fax.SenderInfo = {QStringLiteral("Sam"), QStringLiteral("Harrowby Traders"), QStringLiteral("Accounts"),
                      QStringLiteral("B7")};
    // The name is matched without regard to case, and both the form and the job then carry the
    // queue's own spelling, "HP Fax".
    fax.FaxPrinterName = QStringLiteral("hp fax");
    fax.CoverPageType = cptServer;
    fax.CoverPageInfo.Subject = QStringLiteral("Your order");
    fax.CoverPageInfo.RecCompany = QStringLiteral("Bloggs & Co");
    fax.CoverPageInfo.Note = {QStringLiteral("Three pages follow"), QStringLiteral("Please call"),
                              QStringLiteral(" if unclear")};
    // The checks below read the form after DocBegin has returned, so they depend on the fax object
    // keeping the form alive until then.
    TFaxSetupForm* seen = nullptr;
    f.answers.pushDialog([&](QDialog& d) {
        seen = &dynamic_cast<TFaxSetupForm&>(d);
        // setText produces no key events, unlike the keyClicks on the next field. Both values have
        // to be in capitals in the job, so NSW cannot depend on typing alone.
        seen->RecStateEdit->setText(QStringLiteral("nsw"));
        QTest::keyClicks(seen->RecZipEdit, QStringLiteral("ab1 2cd"));
        seen->okButton()->click();
        return d.result();
    });
    fax.DocBegin();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->FaxPrinterCombo->currentText(), QStringLiteral("HP Fax"));
    EXPECT_EQ(seen->CoverPageTypeCombo->currentText(), QStringLiteral("Server"));
    EXPECT_EQ(seen->RecZipEdit->text(), QStringLiteral("AB1 2CD")) << "capitals as typed";

    const FaxJob& job = fax.Job();
    EXPECT_EQ(job.recipientName, QStringLiteral("Jo Bloggs"));
    EXPECT_EQ(job.faxNumber, QStringLiteral("5550100"));
    EXPECT_EQ(job.senderCompany, QStringLiteral("Harrowby Traders"));
    EXPECT_EQ(job.billingCode, QStringLiteral("B7"));
    EXPECT_EQ(job.printerName, QStringLiteral("HP Fax"));
    EXPECT_EQ(job.cover, FaxJob::Cover::Server) << "no cover file check for the server's page";
    EXPECT_EQ(job.subject, QStringLiteral("Your order"));
    // The third line already starts with a blank, so joining adds none there: "Please call if
    // unclear" has single blanks throughout.
    EXPECT_EQ(job.note, QStringLiteral("Three pages follow Please call if unclear"));
    // Only fields that were filled in are passed on, in this order; the empty recipient fields are
    // left out altogether.
    EXPECT_EQ(job.coverFields,
              (QList<std::pair<QString, QString>>{
                  {"RecCompany", "Bloggs & Co"}, {"RecState", "NSW"}, {"RecZip", "AB1 2CD"}}));
    fax.AbortDoc();
}

TEST(TSSRenderFax, FaxPrinterChoice)
{
    struct Case
    {
        const char* name;
        int index;
        const char* chosen; // empty: the local fax printer
    };
    // A name beats an index: "HP FAX" with index 0 gives HP Fax, not Office Laser. An unknown name
    // falls back to the local fax printer even though index 1 exists. Without a name the index
    // decides, and -1 or 2, outside the two queues, also means the local one.
    const Case cases[] = {
        {"", -1, ""}, {"", 0, "Office Laser"}, {"", 1, "HP Fax"},
        {"", 2, ""},  {"HP FAX", 0, "HP Fax"}, {"Gone", 1, ""},
    };
    for (const Case& c : cases) {
        FaxFixture f;
        RecordingTransport transport;
        ServiceInstall<FaxTransport> useFax(transport);
        TSSRenderFax fax;
        fax.RecipientInfo.FaxNumber = QStringLiteral("5550100");
        fax.FaxPrinterName = QString::fromLatin1(c.name);
        fax.FaxPrinterIndex = c.index;
        fax.DocBegin();
        EXPECT_EQ(fax.Job().printerName, QString::fromLatin1(c.chosen)) << c.name << c.index;
        fax.AbortDoc();
    }
}

TEST(FaxOneLineNote, LinesJoinWithOneBlank)
{
    // A break becomes one blank unless the text on either side already supplies it, so neither a
    // line ending in a blank nor one starting with a blank yields two.
    const std::pair<const char*, const char*> cases[] = {
        {"Three pages\r\nfollow\r\ntoday", "Three pages follow today"},
        {"Ends with a blank \r\nnext", "Ends with a blank next"},
        {"before\r\n starts with one", "before starts with one"},
        {"unix\nbreaks", "unix breaks"},
        {"one line", "one line"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FaxOneLineNote(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(FaxSetupForm, CoverPageTypeDecidesTheCoverSheets)
{
    FakePrinters printers;
    // Must be in place before the form is built, since the queue names are expected in its combo
    // box straight away.
    ServiceInstall<Printers> usePrinters(printers);
    TFaxSetupForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Fax Setup"));
    QStringList entries;
    for (int i = 0; i < form.FaxPrinterCombo->count(); ++i)
        entries << form.FaxPrinterCombo->itemText(i);
    // The local entry comes first, so a queue sits one place further down here than in the printer
    // list: HP Fax is 1 there and 2 here.
    EXPECT_EQ(entries, (QStringList{"Local Fax Printer", "Office Laser", "HP Fax"}));
    EXPECT_EQ(form.FaxPrinterCombo->currentIndex(), 0);

    form.CoverPageTypeCombo->setCurrentIndex(cptNone);
    EXPECT_FALSE(form.CoverPageNameEdit->isEnabled());
    EXPECT_FALSE(form.NoteEdit->isEnabled());
    EXPECT_FALSE(form.SheetVisible(TFaxSetupForm::shCoverRecipient));
    EXPECT_FALSE(form.SheetVisible(TFaxSetupForm::shCoverSender));

    form.CoverPageTypeCombo->setCurrentIndex(cptLocal);
    EXPECT_TRUE(form.CoverPageNameEdit->isEnabled());
    EXPECT_TRUE(form.BrowseButton->isEnabled());
    EXPECT_TRUE(form.SheetVisible(TFaxSetupForm::shCoverRecipient));
    EXPECT_TRUE(form.SheetVisible(TFaxSetupForm::shCoverSender));

    TFaxSetupVisibleTabs tabs;
    tabs.set(vtCoverPageGeneral).set(vtCoverPageSender);
    // A cover sheet shows only if the tab set allows it and the cover page type calls for it. The
    // type is still local here, so the recipient sheet disappears purely because its tab is not in
    // the set.
    form.SetVisibleTabs(tabs);
    EXPECT_FALSE(form.SheetVisible(TFaxSetupForm::shGeneral));
    EXPECT_FALSE(form.SheetVisible(TFaxSetupForm::shCoverRecipient));
    EXPECT_TRUE(form.SheetVisible(TFaxSetupForm::shCoverSender));
    form.show();
    // The sheet constants are also tab positions, and a hidden sheet keeps its place: with the
    // general sheet hidden, the current index is still that of the cover sheet, not 0.
    EXPECT_EQ(form.Pages->currentIndex(), int(TFaxSetupForm::shCoverGeneral)) << "the first sheet shown";
    form.hide();
}

TEST(FaxSetupForm, BrowseTakesTheChosenFile)
{
    FaxFixture f;
    TFaxSetupForm form;
    form.SetCoverPageDir(f.dir.path());
    // The file has to exist before the file dialog is asked to select it.
    f.samplePdf("cover.cov", 1);
    QString startedIn;
    f.answers.pushDialog([&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        startedIn = files.directory().absolutePath();
        files.selectFile(f.file("cover.cov"));
        d.done(QDialog::Accepted);
        return d.result();
    });
    form.BrowseButton->setEnabled(true);
    form.BrowseCoverPage();
    EXPECT_EQ(startedIn, f.dir.path());
    EXPECT_EQ(form.CoverPageNameEdit->text(), f.file("cover.cov"));

    // The second round starts with a name already in the field, so a cancel that cleared it would
    // be noticed.
    f.answers.pushDialog([](QDialog& d) {
        d.reject();
        return d.result();
    });
    form.BrowseCoverPage();
    EXPECT_EQ(form.CoverPageNameEdit->text(), f.file("cover.cov")) << "cancel keeps the name";
}

} // namespace
} // namespace qm
