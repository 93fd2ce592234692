// Letters: the merge fields and their values, printing one letter for a
// customer (archived and listed only once it was printed), the mail merge of
// one letter for several customers, the letter dialogs, the files a letter
// is read from and written to, and spelling.

#include "output/report_fixture.h"
#include "output/style_fixture.h"

#include "common/whole_file_fault.h"
#include "common/pdf_tools.h"
#include "frame/common_data.h"
#include "frame/company_ini.h"
#include "frame/label_envelope_launchers.h"
#include "frame/letter_launcher.h"
#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "output/letters/letter_dialogs.h"
#include "output/letters/letter_rules.h"
#include "output/richtext/merge_field_object.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"
#include "output/letters/spell_checker.h"
#include "output/letters/letter_writing_form.h"
#include "settings/app_settings.h"
#include "store/customer_list.h"
#include "store/ledger_list.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cerrno>

using namespace qm;
using namespace qm::test;

namespace lettertest {

// A printer that prints each job into a PDF file of its own, so the tests
// read what was printed with pdftotext.
class PdfPrinters : public Printers
{
public:
    explicit PdfPrinters(QString folder) : folder_(std::move(folder)) {}
    // The first name doubles as the default queue, and a job for a name missing from this list is
    // refused.
    QStringList names{QStringLiteral("Office Laser")};
    // Set to true, printOnQueue refuses the job before any PDF is begun, so files and pageCounts
    // stay as they were.
    bool fail = false;
    // Paths of the finished jobs in the order they were printed. The length also numbers the next
    // file, so entries must not be removed between jobs.
    QStringList files;
    // Runs parallel to files: entry i is the page count announced by the job that wrote files[i].
    QList<int> pageCounts;

protected:
    QStringList queueNames() const override { return names; }
    QString defaultQueueName() const override { return names.value(0); }
    // Stands in for a real print queue. It draws the job's pages through its paintPage callback
    // onto a PDF, and false is the answer the caller sees as a printing error. The job is added to
    // the lists after the PDF is complete, so a refused job leaves no trace.
    bool printOnQueue(const PrintJob& job) override
    {
        if (fail || !names.contains(job.printerName))
            return false;
        // With no jobs printed yet the name is job1.pdf, and after two it is job3.pdf.
        const QString file = folder_ + QStringLiteral("/job%1.pdf").arg(files.size() + 1);
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(job.pageSizeInches, QPageSize::Inch));
        // Without margins the writer's width and height cover the whole sheet, which is the
        // rectangle handed to paintPage below. Default margins would shrink and shift the printed
        // page.
        writer.setPageMargins(QMarginsF());
        writer.setResolution(300);
        QPainter painter(&writer);
        // A QPdfWriter begins with its first page already open, so newPage is called between
        // pages: a job of three pages calls it twice. Calling it for page 0 as well would put a
        // blank sheet in front.
        for (int page = 0; page < job.pageCount; ++page) {
            if (page > 0)
                writer.newPage();
            job.paintPage(painter, page, QRectF(0, 0, writer.width(), writer.height()));
        }
        // The PDF is finished when the painter ends. That has to come before the path is listed,
        // because the tests open the file straight after printing.
        painter.end();
        files << file;
        pageCounts << job.pageCount;
        return true;
    }

private:
    QString folder_;
};

class FakeLabelsAndEnvelopes : public LabelEnvelopeLaunchers
{
public:
    // One entry per launch, in order. The prompting variants add how many customers they were
    // given, so a merge for three leaves "prompt envelopes 3"; tests compare the whole list and so
    // catch a wrong order or a repeated call as well.
    QStringList calls;
    void PrintAddressLabels(const TCustomerView&) override { calls << QStringLiteral("labels"); }
    void PromptPrintAddressLabels(const TCustomerView& c) override
    {
        calls << QStringLiteral("prompt labels %1").arg(c.Count());
    }
    void PrintItemLabels(const TItemView&) override {}
    void PrintItemBarCodeLabels(const TItemView&) override {}
    void PrintEnvelopes(const TCustomerView&) override { calls << QStringLiteral("envelopes"); }
    void PromptPrintEnvelopes(const TCustomerView& c) override
    {
        calls << QStringLiteral("prompt envelopes %1").arg(c.Count());
    }
    void SetupEnvelopePrinting() override {}
};

class CountingCompanyAccess : public CompanyAccess
{
public:
    explicit CountingCompanyAccess(TTollisSystem& sys) : sys_(sys) {}
    // Saving writes nothing here and just counts, so a test can tell one save after a whole merge
    // from one save per letter.
    int saves = 0;
    TTollisSystem& System() override { return sys_; }
    void RescanCompanies() override {}
    void SetCurrentCompany(const QString&) override {}
    QString LoadCompany() override { return QString(); }
    void SaveCurrentCompany() override { ++saves; }

private:
    TTollisSystem& sys_;
};

// One company ("Harbour", the report tests' customers) with its folders, the
// company INI, the program's services and the letter screen.
class LetterTest : public qmtest::StyleFixture
{
protected:
    LetterTest()
    {
        RegisterProgramMessages();
        BuildReportCompany(system);
        Company_Rec& co = system.Company();
        // These two lines are what the address fields of the company should print: "PO Box 77"
        // above "Sydney NSW 2001".
        co.Address_Mail_1.assign("PO Box 77");
        co.Address_L4.assign("Sydney NSW 2001");
        co.GST_Number.assign("GST-1");
        co.ABN_Number.assign("12 345 678 901");
        // This is the last number used, not the next one: the first letter a test records becomes
        // number 5.
        co.Last_Refce[lrLetterNo] = 4;
        // LRN 5 is the customer with the code ZED. It gets a street address and a salutation of
        // its own so the field tests can tell them from the values of ACME.
        Customer_Rec& zed = system.Customers().FindByLRN(5)->Rec;
        zed.Address_Street1.assign("5 Zed Lane");
        zed.Salutation.assign("Dear Zed");
    }

    TCustomer* customer(const char* code) const { return system.Customers().FindByCode(QLatin1String(code)); }

    // A letter template in the Letters folder: "Dear <salutation>," and the
    // customer's name and address above it.
    QString writeTemplate(const QString& name, const QStringList& fields = {})
    {
        RichDocument doc;
        QTextCursor c(doc.body());
        const QStringList names = fields.isEmpty()
                                      ? QStringList{QStringLiteral("Customer_Name"), QStringLiteral("Customer_Full_Address")}
                                      : fields;
        for (const QString& field : names) {
            // A block follows every field, so each value starts on a line of its own above the
            // closing sentence.
            InsertMergeField(c, field, field);
            c.insertBlock();
        }
        c.insertText(QStringLiteral("Thank you for your custom this year."));
        const QString file = where.dirs->GetLettersFolder() + name + QStringLiteral(".RTF");
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns a QString.
        EXPECT_TRUE(WriteRtfFile(file, doc));
        return file;
    }

    // Sets the selection that the letter screen works from. With one customer selected, an opened
    // template has that customer as its current one; with two it has none and shows field names.
    // Call it before opening the template.
    void select(std::initializer_list<const char*> codes)
    {
        TCustomerView view;
        for (const char* code : codes)
            view.Add(customer(code));
        common.SetSelectedCustomers(&view);
    }

    // Picks the letters out of the company's ledger and keeps the ledger's order, so entries[i]
    // can be compared with the i-th letter recorded. The pointers lead into system's own records.
    QList<Ledger_Rec*> letterEntries() const
    {
        QList<Ledger_Rec*> out;
        for (int i = 0; i < system.Ledger().Count(); ++i)
            if (system.Ledger().Ledger_At(i)->Document_Type == ldLetter)
                out << system.Ledger().Ledger_At(i);
        return out;
    }

    // Path of the archived PDF of a letter: archive(1, 5) ends in /C00000001/00000005.pdf. The RTF
    // copy lies beside it, and tests reach it by chopping the four characters of ".pdf" and adding
    // ".rtf".
    QString archive(int customerLrn, int number) const
    {
        return where.dirs->GetCustomerDocumentFileName(customerLrn, number);
    }

    // Queues the answer to the printer dialog, which is closed with the given result and no
    // setting touched. It must be queued before the dialog opens, as the dialog is answered while
    // the call under test is still running.
    static void pickPrinter(ScriptedResponder& answers, int result)
    {
        answers.pushDialog([result](QDialog&) { return result; });
    }

    // The order of these members matters. C++ builds them from top to bottom and destroys them in
    // reverse, so each service exists before it is installed and is uninstalled before it goes.
    // Likewise printed must precede printers, which takes its path, and access must follow system
    // and precede common.
    TTollisSystem system;
    ServiceInstall<TTollisSystem> systemInstall{system};
    QTemporaryDir printed;
    PdfPrinters printers{printed.path()};
    ServiceInstall<Printers> printersInstall{printers};
    // Two days after the company's session date of 31 March 2024, so a value taken from the wrong
    // one of the two dates shows up.
    FixedClock clock{QDateTime(QDate(2024, 4, 2), QTime(9, 0))};
    ServiceInstall<Clock> clockInstall{clock};
    CountingCompanyAccess access{system};
    ServiceInstall<CompanyAccess> accessInstall{access};
    TdmCommon common{access};
    ServiceInstall<TdmCommon> commonInstall{common};
    FakeLabelsAndEnvelopes labels;
    ServiceInstall<LabelEnvelopeLaunchers> labelsInstall{labels};
};

} // namespace lettertest

using lettertest::LetterTest;

// The lookup ignores case, as the lower-case customer_full_address shows, and gives -1 for a name
// that is no letter field. Zero is a valid id, so callers have to compare with -1 and not test for
// zero.
TEST(LetterFields, TableAliasesAndCountries)
{
    EXPECT_EQ(LetterFieldId(QStringLiteral("Customer_Name")), 3);
    EXPECT_EQ(LetterFieldId(QStringLiteral("customer_full_address")), 0);
    EXPECT_EQ(LetterFieldId(QStringLiteral("Company_Address_L2")), 21);
    EXPECT_EQ(LetterFieldId(QStringLiteral("Company_ACN_Number")), 35);
    EXPECT_EQ(LetterFieldId(QStringLiteral("Invoice_Total")), -1);

    // Turns the ids offered for a country into names, so the checks below do not depend on
    // positions in the table.
    const auto names = [](quint8 country) {
        QStringList out;
        for (int id : VisibleLetterFields(country))
            out << QLatin1String(LetterMergeFields[id]);
        return out;
    };
    // Country 0 offers the ABN number but not the GST number, and country 1 the GST number but
    // neither ABN nor ACN. Country 2 hides nothing, so its list is as long as the whole table.
    EXPECT_FALSE(names(0).contains(QStringLiteral("Company_GST_Number")));
    EXPECT_TRUE(names(0).contains(QStringLiteral("Company_ABN_Number")));
    EXPECT_FALSE(names(1).contains(QStringLiteral("Company_ABN_Number")));
    EXPECT_FALSE(names(1).contains(QStringLiteral("Company_ACN_Number")));
    EXPECT_TRUE(names(1).contains(QStringLiteral("Company_GST_Number")));
    EXPECT_EQ(names(2).size(), kLetterFieldCount);
}

// Countries 0 and 1 print the weekday and a plain day number, while 2 drops the weekday and pads
// the day to two digits: "02 April 2024". An invalid date gives empty text, so a letter never
// shows a broken date.
TEST(LetterFields, LongDateInTheCountrysForm)
{
    const QDate day(2024, 4, 2);
    EXPECT_EQ(LetterLongDate(day, 0), QStringLiteral("Tuesday, 2 April 2024"));
    EXPECT_EQ(LetterLongDate(day, 1), QStringLiteral("Tuesday, 2 April 2024"));
    EXPECT_EQ(LetterLongDate(day, 2), QStringLiteral("02 April 2024"));
    EXPECT_EQ(LetterLongDate(QDate(), 2), QString());
}

// Runs a table of fields through LetterFieldId and LetterFieldValue. Address values use a newline
// between lines. A street address falls back on the mailing address, as for ACME and the company,
// while ZED's own street wins. Session_Date must not follow the clock, which stands at 2 April.
TEST_F(LetterTest, FieldValuesForACustomer)
{
    const Customer_Rec& acme = customer("ACME")->Rec;
    const Customer_Rec& zed = customer("ZED")->Rec;
    // One row: the customer to merge, the field's name and the text it should give. The name is
    // also printed on a failure, since the loop would not otherwise say which row went wrong.
    struct Case
    {
        const Customer_Rec* customer;
        const char* field;
        QString value;
    };
    const Case cases[] = {
        {&acme, "Customer_Mailing_Address", QStringLiteral("PO Box 1\nSydney NSW 2000")},
        {&acme, "Customer_Full_Address", QStringLiteral("PO Box 1\nSydney NSW 2000")},
        {&acme, "Customer_Street_Address", QStringLiteral("PO Box 1\nSydney NSW 2000")},
        {&zed, "Customer_Street_Address", QStringLiteral("5 Zed Lane")},
        {&acme, "Customer_Contact_Surname", QStringLiteral("Smith")},
        {&zed, "Customer_Salutation", QStringLiteral("Dear Zed")},
        {&acme, "Session_Date", QStringLiteral("Sunday, 31 March 2024")},
        {&acme, "Todays_Date", QStringLiteral("Tuesday, 2 April 2024")},
        {&acme, "Company_Full_Address", QStringLiteral("PO Box 77\nSydney NSW 2001")},
        {&acme, "Company_Street_Address", QStringLiteral("PO Box 77\nSydney NSW 2001")},
        {&acme, "Company_Country", QStringLiteral("Australia")},
        {&acme, "Company_ABN_Number", QStringLiteral("12 345 678 901")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LetterFieldValue(system.Company(), c.customer, LetterFieldId(QLatin1String(c.field))),
                  c.value)
            << c.field;
}

// A name the Fields list does not offer (the GST number of an Australian
// company) is still a letter field; a name that is no letter field prints
// as nothing and is reported, never printed raw.
TEST_F(LetterTest, MergedCopyFillsEveryKnownFieldAndBlanksUnknownOnes)
{
    RichDocument letter;
    QTextCursor c(letter.body());
    c.insertText(QStringLiteral("To "));
    InsertMergeField(c, QStringLiteral("Customer_Name"), QStringLiteral("Customer_Name"));
    c.insertText(QStringLiteral(" GST "));
    InsertMergeField(c, QStringLiteral("Company_GST_Number"), QStringLiteral("Company_GST_Number"));
    c.insertText(QStringLiteral(" total "));
    InsertMergeField(c, QStringLiteral("Invoice_Total"), QStringLiteral("Invoice_Total"));
    c.insertText(QStringLiteral("."));

    // Receives the names that MergeLetter could not resolve; the merged letter itself carries no
    // sign of them.
    QStringList unknown;
    const RichDocument merged = MergeLetter(letter, system.Company(), customer("BETA")->Rec, &unknown);
    // The unknown field leaves nothing behind, but the space typed before it stays, hence "total
    // ." with a gap before the full stop.
    EXPECT_EQ(merged.body()->toPlainText(), QStringLiteral("To Beta & Sons GST GST-1 total ."));
    EXPECT_EQ(unknown, QStringList{QStringLiteral("Invoice_Total")});
    // The template itself is untouched.
    EXPECT_EQ(MergeFieldsOf(letter.body()).size(), 3);
}

// Follows one letter from template to ledger. After a confirmed print the same merged text must be
// on paper, in the archived PDF and in the archived RTF, and the number in the company record, the
// archive's file name and the ledger entry must agree.
TEST_F(LetterTest, AConfirmedPrintArchivesTheLetterAndListsIt)
{
    select({"ACME"});
    TLetterWritingForm form;
    ASSERT_TRUE(form.OpenLetterTemplate(writeTemplate(QStringLiteral("Reminder"))));
    EXPECT_EQ(form.CurrentCustomer(), customer("ACME"));
    EXPECT_EQ(form.DocumentName(), QStringLiteral("Reminder"));

    // The answers are queued in the order the screen asks: first the question about the merge
    // fields, then the printer dialog. Both must be waiting before acPrintExecute, which does not
    // return until it has been through them.
    answers.pushAnswer(mrNo); // "Print", not a merge print
    pickPrinter(answers, mrOk);
    form.acPrintExecute();
    EXPECT_EQ(answers.messages.first().caption, QStringLiteral("Print Document"));

    ASSERT_EQ(printers.files.size(), 1);
    const QString paper = pdfText(printers.files.first());
    EXPECT_TRUE(paper.contains(QStringLiteral("Acme Pty Ltd"))) << paper.toStdString();
    EXPECT_TRUE(paper.contains(QStringLiteral("PO Box 1"))) << paper.toStdString();
    // The field's name on paper would mean the unmerged template had been printed.
    EXPECT_FALSE(paper.contains(QStringLiteral("Customer_Name")));

    // The company stood at 4, so this letter takes 5, and the paths and the ledger entry below are
    // checked against that number.
    EXPECT_EQ(system.Company().Last_Refce[lrLetterNo], 5);
    const QString pdf = archive(1, 5);
    EXPECT_TRUE(pdf.endsWith(QStringLiteral("/C00000001/00000005.pdf"))) << pdf.toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Acme Pty Ltd")));
    RichDocument rtf;
    ASSERT_TRUE(ReadRtfFile(pdf.chopped(4) + QStringLiteral(".rtf"), rtf));
    EXPECT_TRUE(rtf.body()->toPlainText().contains(QStringLiteral("Acme Pty Ltd")));
    const QList<Ledger_Rec*> entries = letterEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->Customer, 1);
    EXPECT_EQ(entries[0]->Document_ID, 5);
    // The entry carries the company's processing date, not the clock's 2 April.
    EXPECT_EQ(entries[0]->Date, system.Company().Current_Processing_Date);
}

// Goes through three ways for a print to come to nothing on one form: the printer dialog
// cancelled, the queue refusing the job, and the first question cancelled. The checks at the end
// cover all three together, so a trace left by any of them fails the test.
TEST_F(LetterTest, ACancelledOrFailedPrintRecordsNothing)
{
    select({"ACME"});
    TLetterWritingForm form;
    ASSERT_TRUE(form.OpenLetterTemplate(writeTemplate(QStringLiteral("Reminder"))));

    answers.pushAnswer(mrNo);
    pickPrinter(answers, mrCancel);
    form.acPrintExecute();

    // The printer dialog is confirmed this time and the job itself fails, so the error message
    // needs a third answer.
    printers.fail = true;
    answers.pushAnswer(mrNo);
    pickPrinter(answers, mrOk);
    answers.pushAnswer(mrOk); // the printing error
    form.acPrintExecute();
    EXPECT_EQ(answers.messages.last().text, QStringLiteral("The letter could not be printed on Office Laser."));

    answers.pushAnswer(mrCancel); // "Cancel" at the merge-fields question
    form.acPrintExecute();

    // The number stays at 4, so a letter that was never printed leaves no gap in the numbering.
    EXPECT_EQ(system.Company().Last_Refce[lrLetterNo], 4);
    EXPECT_TRUE(letterEntries().isEmpty());
    EXPECT_FALSE(QFile::exists(archive(1, 5)));
    EXPECT_FALSE(QFile::exists(archive(1, 5).chopped(4) + QStringLiteral(".rtf")));
}

TEST_F(LetterTest, MergePrintingThreeCustomersRecordsThreeLettersAndPrintsThemWhole)
{
    const QString file = writeTemplate(QStringLiteral("Reminder"));
    TCustomerView view;
    for (const char* code : {"ACME", "BETA", "ZED"})
        view.Add(customer(code));
    TLetterWritingForm form;
    // The first flag sends the merge straight to the printer instead of the preview, and the other
    // two ask for envelopes and labels. No dialog answers are queued, as none should be needed on
    // this path.
    form.MergeLetters(file, view, true, true, true);

    // One combined document, every page of it: each letter on a page of its own.
    ASSERT_EQ(printers.files.size(), 1);
    // Three letters of one page make a single job of three pages. The count the job announced and
    // the pages really in the PDF are checked separately, since either could be wrong alone.
    EXPECT_EQ(printers.pageCounts.first(), 3);
    EXPECT_EQ(pdfInfoPages(printers.files.first()), 3);
    const QString paper = pdfText(printers.files.first());
    // pdftotext puts a form feed after each page, so splitting there gives one text per page, and
    // the empty piece after the last one is dropped.
    const QStringList pages = paper.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Acme Pty Ltd")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Beta & Sons")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Zed \"Quoted\" Ltd")));

    // Consecutive numbers, an archive pair and an entry each, in order.
    EXPECT_EQ(system.Company().Last_Refce[lrLetterNo], 7);
    const QList<Ledger_Rec*> entries = letterEntries();
    ASSERT_EQ(entries.size(), 3);
    // The LRNs of ACME, BETA and ZED in merge order. With the counter at 4 before the merge,
    // letter i gets number 5 + i: 5, 6 and 7.
    const int lrns[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i]->Customer, lrns[i]);
        EXPECT_EQ(entries[i]->Document_ID, 5 + i);
        EXPECT_TRUE(QFile::exists(archive(lrns[i], 5 + i)));
        EXPECT_TRUE(QFile::exists(archive(lrns[i], 5 + i).chopped(4) + QStringLiteral(".rtf")));
        EXPECT_TRUE(system.Customers().FindByLRN(lrns[i])->Rec.Envelope_Required);
        EXPECT_TRUE(system.Customers().FindByLRN(lrns[i])->Rec.Label_Required);
    }
    // The archive holds the customer's own letter, number 6 for BETA, and not just the combined
    // job.
    EXPECT_TRUE(pdfText(archive(2, 6)).contains(QStringLiteral("Beta & Sons")));

    // Then the envelopes, the labels and a save.
    EXPECT_EQ(labels.calls, (QStringList{QStringLiteral("prompt envelopes 3"), QStringLiteral("prompt labels 3")}));
    // One save covers the whole merge, however many letters it recorded.
    EXPECT_EQ(access.saves, 1);
}

// Printing comes before recording, so when one archive cannot be written all three letters are
// already on paper. The merge must still record the others, carry on with envelopes and labels,
// save, and name the customer whose letter is missing from the ledger.
TEST_F(LetterTest, AMergeGoesOnPastALetterThatCannotBeArchivedAndSaysWhichWentUnrecorded)
{
    const QString file = writeTemplate(QStringLiteral("Reminder"));
    TCustomerView view;
    for (const char* code : {"ACME", "BETA", "ZED"})
        view.Add(customer(code));
    // Something in the way of the second letter's archive.
    ASSERT_TRUE(QDir().mkpath(archive(2, 6) + QStringLiteral("/in the way")));
    answers.pushAnswer(mrOk); // what could not be recorded
    TLetterWritingForm form;
    form.MergeLetters(file, view, true, true, true);

    ASSERT_EQ(printers.files.size(), 1);
    EXPECT_EQ(printers.pageCounts.first(), 3);
    ASSERT_FALSE(answers.messages.isEmpty());
    // The message counts the printed and the unrecorded letters, then gives the customer's name
    // and the reason, which includes the blocked path.
    const QString told = answers.messages.last().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral(
        "All 3 letters were printed, but 1 of them could not be recorded in the customers' ledgers:\r\rBeta & Sons: ")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(archive(2, 6))) << told.toStdString();

    // The others are recorded, with consecutive numbers.
    const QList<Ledger_Rec*> entries = letterEntries();
    // A number is used up by recording, not by trying. ACME takes 5, BETA fails on 6, and ZED then
    // gets 6, so the counter ends at 6 and not 7. ZED's archive lies in its own folder, where the
    // obstacle does not reach it.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->Customer, 1);
    EXPECT_EQ(entries[0]->Document_ID, 5);
    EXPECT_EQ(entries[1]->Customer, 5);
    EXPECT_EQ(entries[1]->Document_ID, 6);
    EXPECT_TRUE(QFile::exists(archive(5, 6)));
    EXPECT_EQ(system.Company().Last_Refce[lrLetterNo], 6);
    // Still three envelopes and three labels, because the letter that went unrecorded was printed
    // and has to be posted too.
    EXPECT_EQ(labels.calls, (QStringList{QStringLiteral("prompt envelopes 3"), QStringLiteral("prompt labels 3")}));
    EXPECT_EQ(access.saves, 1);
}

// Closing the preview is the user's way out of a merge. Nothing may be printed, numbered, entered
// or saved, and the customers' envelope marks must stay clear even though the call asked for one
// of the extras.
TEST_F(LetterTest, AMergeClosedInThePreviewRecordsNothing)
{
    const QString file = writeTemplate(QStringLiteral("Reminder"));
    TCustomerView view;
    view.Add(customer("ACME"));
    view.Add(customer("BETA"));
    TLetterWritingForm form;
    answers.pushDialog([](QDialog& preview) { return int(mrCancel); });
    form.MergeLetters(file, view, false, true, false);

    EXPECT_TRUE(printers.files.isEmpty());
    EXPECT_EQ(system.Company().Last_Refce[lrLetterNo], 4);
    EXPECT_TRUE(letterEntries().isEmpty());
    EXPECT_TRUE(labels.calls.isEmpty());
    EXPECT_EQ(access.saves, 0);
    EXPECT_FALSE(customer("ACME")->Rec.Envelope_Required);
}

TEST_F(LetterTest, PrintingFromTheMergePreviewRecordsTheLetters)
{
    const QString file = writeTemplate(QStringLiteral("Reminder"));
    TCustomerView view;
    view.Add(customer("ACME"));
    view.Add(customer("BETA"));
    TLetterWritingForm form;
    // The callback plays the user inside the open preview. The printer answer is queued before the
    // click, because the click opens the printer dialog on top of the preview and returns when
    // both are done with it. Returning preview.result() passes on what the button left behind
    // instead of forcing an outcome.
    answers.pushDialog([this](QDialog& preview) {
        pickPrinter(answers, mrOk);
        for (QPushButton* b : preview.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&Print"))
                b->click();
        return preview.result();
    });
    form.MergeLetters(file, view, false, false, false);

    ASSERT_EQ(printers.files.size(), 1);
    EXPECT_EQ(printers.pageCounts.first(), 2);
    EXPECT_EQ(letterEntries().size(), 2);
    // With both extras switched off neither launcher may be called, yet the letters are recorded
    // and the company is saved as in a direct merge.
    EXPECT_TRUE(labels.calls.isEmpty());
    EXPECT_EQ(access.saves, 1);
}

// A letter in the letter screen's own default font: the merged address keeps
// its lines and the letter's font in the preview and on paper.
TEST_F(LetterTest, TheMergePreviewKeepsTheLinesAndTheFontOfTheMergedText)
{
    RichDocument letter;
    QFont times(QStringLiteral("Times New Roman"));
    times.setPointSizeF(12);
    // Sets the font on the document and not on the text, so a merge that drops the document's
    // default font is noticed.
    letter.body()->setDefaultFont(times);
    QTextCursor c(letter.body());
    InsertMergeField(c, QStringLiteral("Customer_Full_Address"), QStringLiteral("Customer_Full_Address"));
    c.insertBlock();
    c.insertText(QStringLiteral("Thank you for your custom this year."));
    const QString file = where.dirs->GetLettersFolder() + QStringLiteral("Serif.RTF");
    ASSERT_TRUE(WriteRtfFile(file, letter));

    TCustomerView view;
    view.Add(customer("ACME"));
    TLetterWritingForm form;
    answers.pushDialog([this](QDialog& preview) {
        pickPrinter(answers, mrOk);
        for (QPushButton* b : preview.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&Print"))
                b->click();
        return preview.result();
    });
    form.MergeLetters(file, view, false, false, false);

    ASSERT_EQ(printers.files.size(), 1);
    QStringList lines;
    // Blank lines and indentation come from the page layout, so they are removed and the bare
    // lines compared. Three are expected: two for the address, whose newline must survive the
    // merge, and one for the sentence.
    for (const QString& line : pdfText(printers.files.first()).split(u'\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    EXPECT_EQ(lines, (QStringList{"PO Box 1", "Sydney NSW 2000", "Thank you for your custom this year."}))
        << lines.join(u'|').toStdString();
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {printers.files.first()});
    fonts.waitForFinished(60000);
    const QString used = QString::fromUtf8(fonts.readAllStandardOutput());
    // pdffonts lists the fonts in the PDF. The test looks for the serif face that stands in for
    // Times New Roman, so the outcome depends on the fonts installed; a Sans name would mean the
    // text had fallen back on another default.
    EXPECT_TRUE(used.contains(QStringLiteral("Serif"))) << used.toStdString();
    EXPECT_FALSE(used.contains(QStringLiteral("Sans"))) << used.toStdString();
}

// Plays a merge print from the open letter. The customers ticked in the dialog replace the
// selection, the extras chosen are remembered in the settings, and the letter in the editor must
// come through unmerged.
TEST_F(LetterTest, MergePrintActionAsksForTheCustomersAndKeepsTheLettersFile)
{
    select({"BETA"});
    TLetterWritingForm form;
    const QString file = writeTemplate(QStringLiteral("Reminder"));
    ASSERT_TRUE(form.OpenLetterTemplate(file));
    // The settings feed the dialog's starting state and its info line, so they are fixed here
    // before it opens.
    GetApplicationSettings().Merge_Destination = TApplicationSettings::mdPrinter;
    GetApplicationSettings().Merge_Envelopes = false;
    GetApplicationSettings().Merge_Labels = false;

    answers.pushDialog([](QDialog& d) {
        // A cast to a reference throws if another dialog turns up, so a wrong dialog cannot pass
        // unnoticed.
        auto& merge = dynamic_cast<TDoMailMergeForm&>(d);
        // The cash-sale and the tagged customers are not offered.
        EXPECT_EQ(merge.gdCustomers()->rowCount(), 3);
        // The rows are ACME, BETA and ZED, numbered from 0.
        EXPECT_TRUE(merge.IsTicked(1)); // BETA, the selected customer
        EXPECT_EQ(merge.lInfo()->text(), QStringLiteral(" Merge to printer"));
        merge.SetTicked(1, false);
        merge.okButton()->click();
        // A result of 0 shows that OK did not close the dialog, so the same callback can go on to
        // tick other customers and press it again.
        EXPECT_EQ(merge.result(), 0); // nobody ticked: the hint, the dialog stays
        EXPECT_EQ(merge.msgHint()->text(), QStringLiteral("Please select at least one customer for the mail merge"));
        merge.SetTicked(0, true);
        merge.SetTicked(2, true);
        merge.SetEnvelopes(true);
        EXPECT_EQ(merge.lInfo()->text(), QStringLiteral(" Merge to printer, print envelopes"));
        merge.okButton()->click();
        return merge.result();
    });
    form.acMergePrintExecute();

    EXPECT_EQ(letterEntries().size(), 2);
    // ACME and ZED are now the selection and BETA, selected at the start, no longer is.
    EXPECT_EQ(common.SelectedCustomers().Count(), 2);
    EXPECT_TRUE(customer("ACME")->Rec.Selected);
    EXPECT_FALSE(customer("BETA")->Rec.Selected);
    EXPECT_TRUE(GetApplicationSettings().Merge_Envelopes);
    EXPECT_EQ(labels.calls, QStringList{QStringLiteral("prompt envelopes 2")});
    // The letter is still the template, under its own name and file.
    EXPECT_EQ(form.LetterFileName(), file);
    EXPECT_EQ(form.DocumentName(), QStringLiteral("Reminder"));
    EXPECT_EQ(MergeFieldsOf(form.Document().body()).size(), 2);
}

TEST_F(LetterTest, TheMergeFieldsQuestionCanStartAMergePrint)
{
    TLetterWritingForm form;
    ASSERT_TRUE(form.OpenLetterTemplate(writeTemplate(QStringLiteral("Reminder"))));
    answers.pushAnswer(mrYes); // "Merge Print"
    form.acPrintExecute();
    EXPECT_EQ(answers.messages.last().buttons.first().caption, QStringLiteral("Merge Print"));
    EXPECT_TRUE(printers.files.isEmpty());
    // The merge dialog comes with the posted message.
    answers.pushDialog([](QDialog&) { return int(mrCancel); });
    // acPrintExecute posts the request for the merge dialog instead of opening it. No event loop
    // runs in the test, so the message is delivered by hand, and the dialog's answer must be
    // queued before that.
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(answers.dialogs.last(), QStringLiteral("qm::TDoMailMergeForm"));
}

TEST_F(LetterTest, ALetterForSeveralCustomersShowsFieldNamesAndWarnsOfUnknownOnes)
{
    // Two selected customers leave the letter without a current one, so there are no values to
    // show in the fields.
    select({"ACME", "BETA"});
    TLetterWritingForm form;
    ASSERT_TRUE(form.OpenLetterTemplate(
        writeTemplate(QStringLiteral("Odd"), {QStringLiteral("Customer_Name"), QStringLiteral("Invoice_Total")})));
    EXPECT_EQ(form.CurrentCustomer(), nullptr);
    // isHidden is asked because the form is never shown: isVisible would be false for the label
    // whatever the form had done with it.
    EXPECT_FALSE(form.lWarning()->isHidden());
    EXPECT_TRUE(form.lWarning()->text().contains(QStringLiteral("Invoice_Total")));
    // Without a customer the letter prints the field names.
    const QString pdf = printed.filePath(QStringLiteral("plain.pdf"));
    ASSERT_TRUE(form.WriteLetterPDF(pdf));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Customer_Name")));
}

// Covers how the dialog's controls depend on one another. The button's caption follows the print
// box, the envelope option disappears when the letter is to be written first, and a blank letter
// has no merge options at all. The templates must be written before the dialog is built.
TEST_F(LetterTest, TheTemplateDialogListsLettersAndItsOptions)
{
    writeTemplate(QStringLiteral("Reminder"));
    writeTemplate(QStringLiteral("Welcome"));
    TSelectLetterForm dialog(where.dirs->GetLettersFolder());
    QStringList entries;
    for (int i = 0; i < dialog.cbDocuments()->count(); ++i)
        entries << dialog.cbDocuments()->itemText(i);
    // The file names come without their extension and the blank letter is last, which makes it
    // index 2 further down.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Reminder"), QStringLiteral("Welcome"), BlankLetterEntry()}));
    EXPECT_TRUE(dialog.cbPrintImmediately()->isChecked());
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("Merge Print"));
    dialog.cbPrintImmediately()->setChecked(false);
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("Write Letter..."));
    EXPECT_TRUE(dialog.cbPrintEnvelopes()->isHidden());
    dialog.cbDocuments()->setCurrentIndex(2);
    EXPECT_TRUE(dialog.lgMergeOptions()->isHidden());
    EXPECT_FALSE(dialog.cbPrintImmediately()->isChecked());
    dialog.cbDocuments()->setCurrentIndex(1);
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.FileName().endsWith(QStringLiteral("Letters/Welcome.RTF"))) << dialog.FileName().toStdString();
}

TEST_F(LetterTest, TheCustomerScreensRequestOpensTheChosenLetterForTheCustomer)
{
    writeTemplate(QStringLiteral("Reminder"));
    QWidget main;
    // The parent deletes the form when main goes out of scope.
    TLetterWritingForm* form = new TLetterWritingForm(&main);
    TCustomerView view;
    view.Add(customer("ZED"));
    LetterScreenLauncher launcher;
    // The launcher passes the customers on through the shared selection, and the screen picks them
    // up when the request message arrives.
    launcher.WriteLetters(form, view);
    EXPECT_EQ(common.SelectedCustomers().Count(), 1);
    // The main window's own Letters action only shows the screen.
    ProgramMessage show(WM_SHOW_CHILD, 0, RecordRef{});
    QCoreApplication::sendEvent(form, &show);
    EXPECT_TRUE(answers.dialogs.isEmpty());

    // The box is cleared so that OK opens the letter for writing instead of merging and printing
    // it at once.
    answers.pushDialog([](QDialog& d) {
        auto& choose = dynamic_cast<TSelectLetterForm&>(d);
        EXPECT_EQ(choose.windowTitle(), QStringLiteral("Write a letter to Zed \"Quoted\" Ltd"));
        choose.cbPrintImmediately()->setChecked(false);
        choose.okButton()->click();
        return choose.result();
    });
    ProgramMessage request(WM_SHOW_CHILD, kWriteLetterRequest, RecordRef{});
    QCoreApplication::sendEvent(form, &request);
    EXPECT_EQ(form->CurrentCustomer(), customer("ZED"));
    EXPECT_EQ(form->DocumentName(), QStringLiteral("Reminder"));
    // Writing first instead of printing at once leaves the merge destination at the preview.
    EXPECT_EQ(GetApplicationSettings().Merge_Destination, TApplicationSettings::mdPreview);
}

// A letterhead logo saved by another word processor as a metafile stays in
// its place as a grey box, and the user is told before printing.
TEST_F(LetterTest, OpeningALetterWithAPictureThatCannotBeShownTellsTheUser)
{
    // The picture's goal size is in twips, 567 to the centimetre, so 2835 by 1417 is about 5 by
    // 2.5 cm.
    const QString file = where.dirs->GetLettersFolder() + QStringLiteral("Logo.rtf");
    writeFile(file, "{\\rtf1 {\\pict\\wmetafile8\\picw5000\\pich2500\\picwgoal2835\\pichgoal1417 0100}"
                    "\\par Dear customer,\\par}");
    TLetterWritingForm form;
    answers.pushAnswer(mrOk);
    ASSERT_TRUE(form.OpenLetterFile(file));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages.last().caption, QStringLiteral("Open a Letter"));
    EXPECT_TRUE(answers.messages.last().text.contains(QStringLiteral("grey box")));
    bool picture = false;
    for (auto it = form.Document().body()->begin().begin(); !it.atEnd(); ++it)
        picture = picture || it.fragment().charFormat().isImageFormat();
    EXPECT_TRUE(picture);

    // A letter without such pictures opens without a word.
    writeFile(file, "{\\rtf1 Dear customer,\\par}");
    ASSERT_TRUE(form.OpenLetterFile(file));
    // The count is still 1 from the first letter, so the second one added no message.
    EXPECT_EQ(answers.messages.size(), 1);
}

TEST_F(LetterTest, LettersAreReadAndWrittenAsRtfHtmlAndTextOnly)
{
    TLetterWritingForm form;
    QTextCursor c(form.Document().body());
    c.insertText(QStringLiteral("Dear "));
    // The field goes in at the editor's cursor, not at c. Without this line the editor's cursor
    // need not be behind "Dear ".
    form.rtfEditor()->setTextCursor(c);
    form.InsertField(QStringLiteral("Customer_Salutation"));
    const QString folder = where.dirs->GetLettersFolder();
    ASSERT_TRUE(form.SaveLetterFile(folder + QStringLiteral("a.rtf")));
    ASSERT_TRUE(form.SaveLetterFile(folder + QStringLiteral("a.html")));
    ASSERT_TRUE(form.SaveLetterFile(folder + QStringLiteral("a.txt")));
    // Plain text has no place for a field object, so what the field shows, its name, is written.
    EXPECT_EQ(readAll(folder + QStringLiteral("a.txt")), QByteArray("Dear Customer_Salutation"));

    // A full disk keeps each earlier file and says why.
    for (const char* name : {"a.rtf", "a.html", "a.txt"}) {
        const QByteArray before = readAll(folder + QLatin1String(name));
        // While this object lives, writing a whole file fails with ENOSPC. It is made afresh in
        // each round, after the earlier contents were read, and the fault ends with the round.
        const WholeFileFaultScope fault(WholeFileStep::Write, ENOSPC);
        answers.pushAnswer(mrOk);
        EXPECT_FALSE(form.SaveLetterFile(folder + QLatin1String(name)));
        EXPECT_EQ(answers.messages.last().text, QStringLiteral("Error saving %1\r\rNo space left on device")
                                                    .arg(folder + QLatin1String(name)));
        // A failed save must not have touched the file already there.
        EXPECT_EQ(readAll(folder + QLatin1String(name)), before) << name;
    }

    answers.pushAnswer(mrOk);
    // An extension the screen cannot write is turned down with a warning before any file is
    // created.
    EXPECT_FALSE(form.SaveLetterFile(folder + QStringLiteral("a.doc")));
    EXPECT_EQ(answers.messages.last().icon, DialogIcon::Warning);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("a.doc")));
    // The file has to exist, so that it is its type and not its absence that is refused.
    writeFile(folder + QStringLiteral("b.wpt"), "binary");
    answers.pushAnswer(mrOk);
    EXPECT_FALSE(form.OpenLetterFile(folder + QStringLiteral("b.wpt")));
    EXPECT_TRUE(answers.messages.last().text.contains(QStringLiteral("RTF (*.rtf), HTML")));

    ASSERT_TRUE(form.OpenLetterFile(folder + QStringLiteral("a.rtf")));
    // RTF brings the field back as a real merge field, which can be merged again. For HTML and
    // text the checks below look at the words alone.
    EXPECT_EQ(MergeFieldsOf(form.Document().body()).size(), 1);
    EXPECT_EQ(form.DocumentName(), QStringLiteral("a"));
    ASSERT_TRUE(form.OpenLetterFile(folder + QStringLiteral("a.html")));
    EXPECT_TRUE(form.Document().body()->toPlainText().startsWith(QStringLiteral("Dear Customer_Salutation")));
    ASSERT_TRUE(form.OpenLetterFile(folder + QStringLiteral("a.txt")));
    EXPECT_EQ(form.Document().body()->toPlainText(), QStringLiteral("Dear Customer_Salutation"));
}

// A template that cannot be read must not leave the screen half loaded: the call returns false and
// the user is left with an empty letter called Untitled. A file that does not exist also gives
// false.
TEST_F(LetterTest, AnUnreadableTemplateGivesANewLetter)
{
    const QString file = where.dirs->GetLettersFolder() + QStringLiteral("Broken.rtf");
    writeFile(file, "this is not rtf");
    TLetterWritingForm form;
    answers.pushAnswer(mrOk);
    EXPECT_FALSE(form.OpenLetterTemplate(file));
    EXPECT_EQ(answers.messages.last().caption, QStringLiteral("Write Letter"));
    EXPECT_EQ(form.DocumentName(), QStringLiteral("Untitled"));
    EXPECT_FALSE(form.OpenLetterTemplate(where.dirs->GetLettersFolder() + QStringLiteral("Missing")));
}

TEST_F(LetterTest, FieldsListAndToolBarsFollowTheCompany)
{
    TLetterWritingForm form;
    // findText gives -1 for a name not in the list, and index 0 counts as offered.
    const auto offered = [&form](const QString& name) { return form.cbFields()->findText(name) >= 0; };
    EXPECT_FALSE(offered(QStringLiteral("Company_GST_Number")));
    EXPECT_TRUE(offered(QStringLiteral("Company_ABN_Number")));
    system.Company().Country = 1;
    // The form does not notice the new country by itself. This message makes it fill the list
    // again, so the record has to be changed first.
    SendProgramMessage(&form, WM_COMPANY_DETAILS_CHANGED);
    EXPECT_TRUE(offered(QStringLiteral("Company_GST_Number")));
    EXPECT_FALSE(offered(QStringLiteral("Company_ABN_Number")));
    EXPECT_FALSE(offered(QStringLiteral("Company_ACN_Number")));

    where.companies.SetCurrent(QString::fromLatin1(kGuid));
    form.dockHost()->addToolBar(Qt::BottomToolBarArea, form.tbFormatting());
    form.SaveToolbarPositions();
    EXPECT_EQ(ReadCompanyIniInteger(QStringLiteral("tbFormatting"), QStringLiteral("Area"), 0),
              int(Qt::BottomToolBarArea));
    // A second form shows that the position is read back from the INI on construction. The bar
    // that was never moved must still be at the top.
    TLetterWritingForm again;
    EXPECT_EQ(again.dockHost()->toolBarArea(again.tbFormatting()), Qt::BottomToolBarArea);
    EXPECT_EQ(again.dockHost()->toolBarArea(again.tbFileActions()), Qt::TopToolBarArea);
}

TEST(Spelling, HunspellKnowsBritishSpelling)
{
    SpellChecker checker(2);
    // Without a dictionary on the machine the checks below mean nothing, so the test stops here.
    ASSERT_TRUE(checker.isReady());
    EXPECT_EQ(checker.language(), QStringLiteral("en_GB"));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("colour")));
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("colur")));
    EXPECT_TRUE(checker.suggestions(QStringLiteral("colur")).contains(QStringLiteral("colour")));
    // The checker accepts an ignored word from now on, which is tested on the same object.
    checker.ignore(QStringLiteral("colur"));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("colur")));

    SpellChecker australian(0);
    // The Australian dictionary is not installed everywhere, so the language is checked just where
    // its file exists. "colour" has to be right in either case.
    if (QFile::exists(QStringLiteral("/usr/share/hunspell/en_AU.dic"))) {
        EXPECT_EQ(australian.language(), QStringLiteral("en_AU"));
    }
    EXPECT_TRUE(australian.isCorrect(QStringLiteral("colour")));
}

// Of the eight words in the text five are left. "42" and "A4" contain digits and are skipped,
// though "A4" has a letter too, and the comma after it belongs to no word.
TEST(Spelling, WordsToCheckSkipNumbersAndKeepApostrophes)
{
    QStringList words;
    const QString text = QStringLiteral("Your colur isn't 42 or A4, ok");
    // Each span is a start and a length in the text, not a copy of the word.
    for (const WordSpan& w : WordsToCheck(text))
        words << text.mid(w.start, w.length);
    EXPECT_EQ(words, (QStringList{QStringLiteral("Your"), QStringLiteral("colur"), QStringLiteral("isn't"),
                                  QStringLiteral("or"), QStringLiteral("ok")}));
}

TEST_F(LetterTest, TheEditorMarksUnknownWordsAndTheDialogChangesThem)
{
    TLetterWritingForm form;
    form.Document().body()->setPlainText(QStringLiteral("The colour and the colur."));
    const QTextBlock block = form.Document().body()->begin();
    QStringList marked;
    // The red underlines live in the block's layout and not in the text's own formats, so they are
    // not part of the letter and have to be looked for here.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            marked << block.text().mid(r.start, r.length);
    EXPECT_EQ(marked, QStringList{QStringLiteral("colur")});

    // The check starts from the cursor, so the cursor is put at the top to be sure the wrong word
    // lies ahead.
    form.rtfEditor()->moveCursor(QTextCursor::Start);
    answers.pushDialog([](QDialog& d) {
        auto& dialog = dynamic_cast<TSpellDialog&>(d);
        EXPECT_EQ(dialog.currentWord(), QStringLiteral("colur"));
        dialog.changeTo()->setText(QStringLiteral("colour"));
        dialog.change();
        return int(mrOk);
    });
    // A second answer is needed because the screen reports when it has reached the end.
    answers.pushAnswer(mrOk); // "The spelling check is complete."
    form.acSpellcheckExecute();
    EXPECT_EQ(form.Document().body()->toPlainText(), QStringLiteral("The colour and the colour."));
}

TEST_F(LetterTest, PageLayoutSetsThePaperAndMargins)
{
    TLetterWritingForm form;
    answers.pushDialog([](QDialog& d) {
        auto& layout = dynamic_cast<TLetterPageLayoutForm&>(d);
        EXPECT_EQ(layout.cbPaper()->currentText(), QStringLiteral("A4 portrait"));
        // Two margins of 100 mm are too much for the A4 sheet, so OK must refuse them and keep the
        // dialog open.
        layout.seMargin(0)->setValue(100);
        layout.seMargin(1)->setValue(100);
        layout.okButton()->click();
        EXPECT_EQ(layout.result(), 0); // no room left: the hint, the dialog stays
        EXPECT_EQ(layout.msgHint()->text(), QStringLiteral("The margins leave no room for the text"));
        layout.cbPaper()->setCurrentText(QStringLiteral("Letter landscape"));
        layout.seMargin(0)->setValue(10);
        layout.seMargin(1)->setValue(10);
        layout.okButton()->click();
        return layout.result();
    });
    form.acPageLayoutExecute();
    const PageSetup& page = form.Document().page;
    // The page is kept in twips, 1440 to the inch: 11 inches are 15840 and 8.5 inches 12240. The
    // margin of 10 mm gives 10 / 25.4 * 1440, rounded to 567.
    EXPECT_EQ(page.paperWidth, 15840);
    EXPECT_EQ(page.paperHeight, 12240);
    EXPECT_EQ(page.marginLeft, 567);
    EXPECT_TRUE(form.HasUnsavedData());
    // Its letters print on that paper.
    const QString pdf = printed.filePath(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(form.WriteLetterPDF(pdf));
    // pdfinfo measures in points, 72 to the inch, so 11 by 8.5 inches must read 792 x 612.
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("792 x 612 pts")));
}
