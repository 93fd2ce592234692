/*
 * Drives the CSV import dialog as a user would, with questions, messages and nested dialogs
 * answered from a script. A test builds an ImportDialogTest, loads a file into TFrmCSVImport, then
 * reads the grid, the counters, the recorded messages and the company. Replies have to be queued
 * before the click or show that uses them, in the order in which the dialogs and questions come
 * up. Where an import is cancelled, refused or fails to be written, the bytes of the company in
 * memory and on file are compared with copies taken before.
 */
#include "csv_import_fixture.h"

#include "frame/messages.h"
#include "frame/scripted_responder.h"
#include "masterdata/csv_import.h"
#include "masterdata/csv_import_form.h"
#include "settings/app_settings.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Receives the broadcasts of the system object as a screen would.
class ImportBroadcasts : public ChildScreen
{
public:
    // Message numbers in order of arrival. Tests compare the whole list, so a message sent twice
    // fails them just as a missing one does.
    QList<quint32> received;
    QString screenClassName() const override { return QStringLiteral("TImportWatcher"); }
    bool hasUnsavedData() const override { return false; }
    void receiveBroadcast(quint32 message, quint8, void*) override { received << message; }
};

// What a dialog test needs, in one object whose member order matters. Members are built from top
// to bottom and destroyed in reverse, so settings and answers exist before the ServiceInstall that
// refers to them and are still there when it goes.
struct ImportDialogTest
{
    // The body runs once the members are built, so broadcasts, though declared last, is complete
    // when its address is handed to the system object.
    explicit ImportDialogTest(quint8 country = 0, bool chart = false) : co(country, chart)
    {
        co.sys.AddChildForm(&broadcasts);
    }
    // A destructor body runs before the members are destroyed, and broadcasts is the first of them
    // to go. Its registration has to end here, while both it and co still exist.
    ~ImportDialogTest() { co.sys.RemoveChildForm(&broadcasts); }

    test::ImportCompany co;
    TApplicationSettings settings;
    ServiceInstall<TApplicationSettings> useSettings{settings};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> useAnswers{answers};
    ImportBroadcasts broadcasts;

    // The next file dialog picks the file (an empty name: cancelled).
    void chooseFile(const QString& path)
    {
        // The handler holds its own copy of path because it runs later, when the file dialog
        // opens, long after chooseFile has returned and its argument may be gone.
        answers.pushDialog([path](QDialog& d) {
            if (path.isEmpty())
                return int(QDialog::Rejected);
            // The cast is unchecked: this handler must be the one that meets the file dialog.
            // Queue it in the wrong place and it would treat another dialog as a QFileDialog.
            static_cast<QFileDialog&>(d).selectFile(path);
            return int(QDialog::Accepted);
        });
    }
};

// A QTableWidget returns null for a cell that was never filled. Reading that as empty text lets a
// comparison fail with both values printed instead of crashing the test run.
QString importCellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Takes one form through four stages: no file, a file with nothing to import, a good file answered
// with No, and the same preview answered with Yes. As the form is the same throughout, the second
// load also shows that a new preview replaces the old one: the grid goes from one row to five.
TEST(CsvImportForm, ImportIsDisabledWithoutRowsAndTheQuestionSaysWhatWillHappen)
{
    ImportDialogTest t;
    TFrmCSVImport form;
    form.SetSystem(t.co.sys);
    form.SetImportType(itCustomers);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Import Customers"));
    EXPECT_FALSE(form.BtnImport()->isEnabled());
    EXPECT_EQ(form.BtnImport()->text(), QStringLiteral("&Import"));
    // The 27 customer titles of this company, ABN included, and the three columns for line, status
    // and warnings make 30.
    EXPECT_EQ(form.csvGrid()->columnCount(), 30);
    EXPECT_EQ(form.csvGrid()->horizontalHeaderItem(TFrmCSVImport::gcWarnings)->text(), QStringLiteral("Warnings"));

    // A file of a header and a line left out gives no row to import; the
    // line left out is shown with its line and why.
    form.LoadFile(t.co.writeFile(QStringLiteral("empty.csv"), "Code,Name\r\nCASHSALE,Counter\r\n\r\n"));
    ASSERT_EQ(form.csvGrid()->rowCount(), 1);
    EXPECT_EQ(importCellText(form.csvGrid(), 0, TFrmCSVImport::gcLine), QStringLiteral("2"));
    EXPECT_EQ(importCellText(form.csvGrid(), 0, TFrmCSVImport::gcStatus), QStringLiteral("Left out"));
    EXPECT_FALSE(form.BtnImport()->isEnabled());
    EXPECT_TRUE(form.stCount()->text().isEmpty());
    // click() does nothing on a disabled QPushButton, so no question comes up and no reply has to
    // be queued for it.
    form.BtnImport()->click();
    EXPECT_TRUE(t.answers.messages.isEmpty());

    form.LoadFile(t.co.writeFile(QStringLiteral("customers.csv"), test::australianCustomers()));
    // Three rows, then the cash-sale line and the second GULL line left out.
    ASSERT_EQ(form.csvGrid()->rowCount(), 5);
    EXPECT_EQ(importCellText(form.csvGrid(), 4, TFrmCSVImport::gcLine), QStringLiteral("6"));
    EXPECT_EQ(importCellText(form.csvGrid(), 4, TFrmCSVImport::gcWarnings),
              QStringLiteral("Duplicate code of line 3: the line is left out"));
    EXPECT_TRUE(form.BtnImport()->isEnabled());
    // The counters agree with each other: 2 added and 1 updated make the 3 rows. The 6 warnings
    // are the four of XYZ12345 and one for each of the two lines left out.
    EXPECT_EQ(form.stCount()->text(), QStringLiteral("3"));
    EXPECT_EQ(form.stappend()->text(), QStringLiteral("2"));
    EXPECT_EQ(form.stupdate()->text(), QStringLiteral("1"));
    EXPECT_EQ(form.stWarning()->text(), QStringLiteral("6"));
    const QTableWidget* grid = form.csvGrid();
    // The line of the file: the header is line 1.
    EXPECT_EQ(importCellText(grid, 0, TFrmCSVImport::gcLine), QStringLiteral("2"));
    EXPECT_EQ(importCellText(grid, 0, TFrmCSVImport::gcStatus), QStringLiteral("Update"));
    EXPECT_EQ(importCellText(grid, 2, TFrmCSVImport::gcStatus), QStringLiteral("Add"));
    EXPECT_EQ(importCellText(grid, 2, TFrmCSVImport::gcFirstImport), QStringLiteral("XYZ12345"));
    // Warnings share one cell, one to a line of text, so splitting at the line breaks counts them.
    EXPECT_EQ(importCellText(grid, 2, TFrmCSVImport::gcWarnings).split(QLatin1Char('\n')).size(), 4);
    EXPECT_EQ(grid->item(2, TFrmCSVImport::gcWarnings)->foreground().color(), QColor(0xC0, 0x00, 0x00));
    // Import columns begin with the code at gcFirstImport, so the name is at +1 and the first
    // mailing line at +2.
    EXPECT_EQ(grid->horizontalHeaderItem(TFrmCSVImport::gcFirstImport + 2)->text(), QStringLiteral("Mailing 1"));
    EXPECT_EQ(grid->columnWidth(TFrmCSVImport::gcFirstImport + 1), 200);

    // Cancel at the question: nothing happens, the dialog stays.
    const QByteArray memory = t.co.memoryBytes();
    // Copies from before the question. After the No both must match byte for byte; after the Yes
    // the file must differ from its copy, which shows that the comparison can tell the two cases
    // apart.
    const QByteArray file = t.co.fileBytes();
    t.answers.pushAnswer(mrNo);
    form.BtnImport()->click();
    ASSERT_EQ(t.answers.messages.size(), 1);
    // A reference into the recorded list. The next click records another message and may move the
    // list's storage, so the question is examined before that.
    const MessageRequest& question = t.answers.messages.at(0);
    EXPECT_EQ(question.caption, QStringLiteral("Import Customers"));
    EXPECT_EQ(question.text, QStringLiteral("You are about to\r\nadd 2 and update 1 customers with 6 warnings."));
    ASSERT_EQ(question.buttons.size(), 2);
    EXPECT_EQ(question.buttons.at(0).caption, QStringLiteral("&Import"));
    EXPECT_EQ(question.buttons.at(1).caption, QStringLiteral("Cancel"));
    EXPECT_EQ(question.defaultResult, int(mrYes));
    EXPECT_FALSE(form.Committed());
    EXPECT_EQ(t.co.memoryBytes(), memory);
    EXPECT_EQ(t.co.fileBytes(), file);

    t.answers.pushAnswer(mrYes);
    form.BtnImport()->click();
    EXPECT_TRUE(form.Committed());
    EXPECT_EQ(form.result(), int(mrOk));
    EXPECT_NE(t.co.fileBytes(), file);
    EXPECT_NE(t.co.customer("GULL"), nullptr);
    // Nothing left in the queue means the Yes was used by a second question: an earlier No does
    // not carry over, and the import does not start unasked.
    EXPECT_EQ(t.answers.pendingAnswers(), 0);
}

TEST(CsvImportForm, RunCSVImportOpensTheFileDialogAndRemembersTheFile)
{
    ImportDialogTest t;
    const QString path = t.co.writeFile(QStringLiteral("CUSTOMERS.CSV"), test::australianCustomers());
    QString caption;
    QStringList filters;
    QString dialogTitle;
    // Handlers are queued in the order the dialogs open, not the order they close: the import form
    // comes first, and the file dialog opens from inside this handler.
    t.answers.pushDialog([&](QDialog& d) {
        auto& form = static_cast<TFrmCSVImport&>(d);
        // The file dialog runs to its end within this click. When click() returns the file is
        // loaded, so the title read next already names it.
        form.BtnOpen()->click();
        caption = form.windowTitle();
        form.BtnImport()->click();
        // Passing on the form's own result lets RunCSVImport see the mrOk that the import set. A
        // fixed value here would make the test pass even if the import had not closed the form.
        return form.result();
    });
    t.answers.pushDialog([&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        filters = dialog.nameFilters();
        dialogTitle = dialog.windowTitle();
        dialog.selectFile(path);
        return int(QDialog::Accepted);
    });
    t.answers.pushAnswer(mrYes);
    EXPECT_TRUE(RunCSVImport(itCustomers, t.co.sys));
    EXPECT_EQ(t.answers.dialogs, (QList<QString>{"qm::TFrmCSVImport", "QFileDialog"}));
    EXPECT_EQ(dialogTitle, QStringLiteral("Select Customer import file"));
    EXPECT_EQ(filters, (QStringList{"CSV file (*.csv *.CSV)", "Text file (*.txt *.TXT)"}));
    EXPECT_EQ(caption, QStringLiteral("Import Customers from ") + QDir::toNativeSeparators(path));
    EXPECT_EQ(t.settings.Last_Customer_Import, path);
    EXPECT_NE(t.co.customer("XYZ12345"), nullptr);
    // Customers are announced by the caller (the main window), not twice.
    EXPECT_TRUE(t.broadcasts.received.isEmpty());

    // The next run starts from the same file; cancelling the file dialog
    // before any file was read leaves no file name.
    TFrmCSVImport again;
    again.SetSystem(t.co.sys);
    again.SetImportType(itCustomers);
    // No file has been loaded into this form yet: the name comes from the settings that the first
    // run wrote.
    EXPECT_EQ(again.FileName(), path);
    t.chooseFile(QString());
    again.BtnOpen()->click();
    EXPECT_TRUE(again.FileName().isEmpty());
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Import Customers"));
}

// The customer screen's import announces the customers itself, and only
// when some were imported.
TEST(CsvImportForm, TheCustomerScreensImportAnnouncesTheCustomers)
{
    ImportDialogTest t;
    const QString path = t.co.writeFile(QStringLiteral("kiwi.csv"), "KIWI,Kiwi Kitchens\r\n");
    t.answers.pushDialog([&](QDialog& d) {
        auto& form = static_cast<TFrmCSVImport&>(d);
        // Loads directly, without the open button, so no file dialog needs a handler here.
        form.LoadFile(path);
        form.BtnImport()->click();
        return form.result();
    });
    t.answers.pushAnswer(mrYes);
    EXPECT_TRUE(ImportCustomersFromCsv(t.co.sys));
    EXPECT_NE(t.co.customer("KIWI"), nullptr);
    // Exactly one message. RunCSVImport with itCustomers sends none, as the test above shows, so
    // this announcement belongs to ImportCustomersFromCsv.
    EXPECT_EQ(t.broadcasts.received, QList<quint32>{WM_CUSTOMERS_CHANGED});

    // Without clearing, the message of the first import would still be listed and the check after
    // the cancelled run would fail.
    t.broadcasts.received.clear();
    t.answers.pushDialog([](QDialog&) { return int(mrCancel); });
    EXPECT_FALSE(ImportCustomersFromCsv(t.co.sys));
    EXPECT_TRUE(t.broadcasts.received.isEmpty());
}

TEST(CsvImportForm, ShowingTheDialogOpensTheFileDialogAtOnce)
{
    ImportDialogTest t;
    // Queued before show(), since showing the form is what brings up the file dialog.
    t.chooseFile(t.co.writeFile(QStringLiteral("items.txt"), "BOLT,Bolt,0.45,each,G\n"));
    TFrmCSVImport form;
    form.SetSystem(t.co.sys);
    form.SetImportType(itItems);
    form.show();
    // No event loop runs while a test body does, so the events that follow show() are delivered by
    // hand. Further rounds serve events that are posted while earlier ones are handled.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The file has no header, and its first line still counts as a row to import.
    EXPECT_EQ(form.csvGrid()->rowCount(), 1);
    EXPECT_EQ(t.settings.Last_Item_Import, form.FileName());
    // Without a chart the items' chart code column stays out of sight.
    EXPECT_TRUE(form.csvGrid()->isColumnHidden(TFrmCSVImport::gcFirstImport + 1));
    form.hide();
}

TEST(CsvImportForm, AnUnreadableFileIsAProblem)
{
    ImportDialogTest t;
    TFrmCSVImport form;
    form.SetSystem(t.co.sys);
    form.SetImportType(itCustomers);
    // A folder exists but cannot be read as a file.
    const QString folder = t.co.place.dir.path();
    t.answers.pushAnswer(mrOk);
    form.LoadFile(folder);
    ASSERT_EQ(t.answers.messages.size(), 1);
    EXPECT_EQ(t.answers.messages.at(0).caption, QStringLiteral("Problem"));
    EXPECT_EQ(t.answers.messages.at(0).text, QStringLiteral("Problem\r\ncould not open\r\n") + folder);
    EXPECT_EQ(form.csvGrid()->rowCount(), 0);
    EXPECT_FALSE(form.BtnImport()->isEnabled());
    // A file that does not exist is simply nothing to show.
    form.LoadFile(folder + QStringLiteral("/missing.csv"));
    // Still the one message from the folder. No reply was queued for the missing file, and none
    // was needed.
    EXPECT_EQ(t.answers.messages.size(), 1);
}

TEST(CsvImportForm, ARefusedItemImportLeavesTheCompanyByteIdentical)
{
    // With a chart the item file has a sixth field, the chart code. The company's chart has 4000
    // but not 4999, so one good row and one bad row meet, and the bad one stops the whole import.
    ImportDialogTest t(0, true);
    const QByteArray memory = t.co.memoryBytes();
    const QByteArray file = t.co.fileBytes();
    TFrmCSVImport form;
    form.SetSystem(t.co.sys);
    form.SetImportType(itItems);
    form.LoadFile(t.co.writeFile(QStringLiteral("items.csv"), "BOLT,Bolt,0.45,each,G,4000\nNUT,Nut,0.10,each,G,4999\n"));
    EXPECT_FALSE(form.csvGrid()->isColumnHidden(TFrmCSVImport::gcFirstImport + 1));
    // A known code has a green background and an unknown one a red one, so the row that blocks the
    // import can be found before the button is pressed.
    EXPECT_EQ(form.csvGrid()->item(0, TFrmCSVImport::gcFirstImport + 1)->background().color(), QColor(0xC8, 0xF0, 0xC8));
    EXPECT_EQ(form.csvGrid()->item(1, TFrmCSVImport::gcFirstImport + 1)->background().color(), QColor(0xF8, 0xC8, 0xC8));
    // One reply is enough: the refusal comes in place of the question, not after it.
    t.answers.pushAnswer(mrOk);
    form.BtnImport()->click();
    ASSERT_EQ(t.answers.messages.size(), 1);
    EXPECT_EQ(t.answers.messages.at(0).caption, QStringLiteral("Import Items"));
    EXPECT_EQ(t.answers.messages.at(0).text, QStringLiteral("You cannot import items with invalid chart codes"));
    EXPECT_EQ(t.answers.messages.at(0).icon, DialogIcon::Warning);
    EXPECT_FALSE(form.Committed());
    EXPECT_EQ(t.co.memoryBytes(), memory);
    EXPECT_EQ(t.co.fileBytes(), file);
}

TEST(CsvImportForm, AFailedCommitIsShownAndTheDialogStays)
{
    ImportDialogTest t;
    const QByteArray memory = t.co.memoryBytes();
    const QByteArray file = t.co.fileBytes();
    TFrmCSVImport form;
    form.SetSystem(t.co.sys);
    form.SetImportType(itItems);
    form.LoadFile(t.co.writeFile(QStringLiteral("items.csv"), "WIDGET,Widget,2.00,each,F\nBOLT,Bolt,0.45,each,G\n"));
    // Set once the import file is written and previewed, so that the commit is what meets the
    // failure. The two replies are Yes to the question and OK to the error message.
    t.co.files.failWrite = true;
    t.answers.pushAnswer(mrYes);
    t.answers.pushAnswer(mrOk);
    form.BtnImport()->click();
    ASSERT_EQ(t.answers.messages.size(), 2);
    const MessageRequest& error = t.answers.messages.at(1);
    EXPECT_EQ(error.caption, QStringLiteral("Import Items"));
    EXPECT_TRUE(error.text.startsWith(QStringLiteral("Error saving "))) << error.text.toStdString();
    EXPECT_TRUE(error.text.endsWith(QStringLiteral("\r\n\r\nNothing was imported; the company is as it was.")));
    EXPECT_EQ(error.icon, DialogIcon::Error);
    EXPECT_FALSE(form.Committed());
    EXPECT_EQ(t.co.memoryBytes(), memory);
    EXPECT_EQ(t.co.fileBytes(), file);

    // Once the disk takes it again, the same preview goes in.
    t.co.files.failWrite = false;
    t.answers.pushAnswer(mrYes);
    form.BtnImport()->click();
    EXPECT_TRUE(form.Committed());
    // Prices are held in cents: 2.00 in the file becomes 200.
    EXPECT_EQ(t.co.item("WIDGET")->Unit_Price, 200);
}

// A file separated by semicolons is refused with what was found; the grid
// stays empty and nothing can be imported.
TEST(CsvImportForm, AFileOfAnotherSeparatorIsRefused)
{
    ImportDialogTest t;
    TFrmCSVImport form;
    form.SetSystem(t.co.sys);
    form.SetImportType(itCustomers);
    // A good file goes in first so that the refusal has something to clear. With an empty grid at
    // the start, the row count of 0 below would prove nothing.
    form.LoadFile(t.co.writeFile(QStringLiteral("kiwi.csv"), "KIWI,Kiwi Kitchens\r\n"));
    ASSERT_EQ(form.csvGrid()->rowCount(), 1);
    t.answers.pushAnswer(mrOk);
    form.LoadFile(t.co.writeFile(QStringLiteral("semi.csv"), "Code;Name\r\nSEMI;Semicolon Ltd\r\n"));
    ASSERT_EQ(t.answers.messages.size(), 1);
    EXPECT_EQ(t.answers.messages.at(0).caption, QStringLiteral("Import Customers"));
    EXPECT_TRUE(t.answers.messages.at(0).text.startsWith(
        QStringLiteral("The fields of this file are separated by semicolons (;), not by commas.")));
    EXPECT_EQ(t.answers.messages.at(0).icon, DialogIcon::Warning);
    EXPECT_EQ(form.csvGrid()->rowCount(), 0);
    EXPECT_FALSE(form.BtnImport()->isEnabled());
    EXPECT_TRUE(form.stCount()->text().isEmpty());
}

// The folder flush fails after the file took the import: the message says
// the import is saved, the dialog closes as imported, and memory holds what
// the file holds.
TEST(CsvImportForm, AnImportSavedWithoutTheDisksConfirmationSaysItIsThere)
{
    ImportDialogTest t;
    TFrmCSVImport form;
    form.SetSystem(t.co.sys);
    form.SetImportType(itCustomers);
    form.LoadFile(t.co.writeFile(QStringLiteral("customers.csv"), test::australianCustomers()));
    t.co.files.failSync = true;
    t.answers.pushAnswer(mrYes);
    t.answers.pushAnswer(mrOk);
    form.BtnImport()->click();
    t.co.files.failSync = false;
    ASSERT_EQ(t.answers.messages.size(), 2);
    const MessageRequest& told = t.answers.messages.at(1);
    EXPECT_EQ(told.caption, QStringLiteral("Import Customers"));
    EXPECT_TRUE(told.text.startsWith(t.co.place.FileNames().data
                                     + QStringLiteral(" was saved, but the disk did not confirm it: ")))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.endsWith(
        QStringLiteral("\r\n\r\nThe import is in the company file and stays in the company; it need not be "
                       "imported again.")));
    // That sentence ends the message of a failed write. Here the file already has the import, so a
    // user who read it would import the same file again.
    EXPECT_FALSE(told.text.contains(QStringLiteral("Nothing was imported")));
    EXPECT_EQ(told.icon, DialogIcon::Warning);
    EXPECT_TRUE(form.Committed());
    EXPECT_EQ(form.result(), int(mrOk));
    EXPECT_NE(t.co.customer("GULL"), nullptr);
    EXPECT_EQ(t.co.memoryBytes(), t.co.fileBytes());
}

TEST(CsvImportForm, TheChartImportWarnsOfCodesInUseAndAnnouncesTheNewChart)
{
    ImportDialogTest t(0, true);
    const QString path = t.co.writeFile(QStringLiteral("chart.csv"), "Code,Description\n1200,Debtors\n4000,Sales\n");
    t.answers.pushDialog([&](QDialog& d) {
        auto& form = static_cast<TFrmCSVImport&>(d);
        form.LoadFile(path);
        // A chart is replaced as a whole, so counts of added and updated rows do not apply.
        // isHidden() reports an explicit hide, whether or not the form itself is on screen.
        EXPECT_TRUE(form.stappend()->isHidden());
        EXPECT_TRUE(form.stupdate()->isHidden());
        EXPECT_TRUE(form.csvGrid()->isColumnHidden(TFrmCSVImport::gcFirstImport + 1));
        form.BtnImport()->click();
        return form.result();
    });
    // Yes to the question, then OK to the message that the chart was updated.
    t.answers.pushAnswer(mrYes);
    t.answers.pushAnswer(mrOk);
    EXPECT_TRUE(RunCSVImport(itChart, t.co.sys));
    ASSERT_EQ(t.answers.messages.size(), 2);
    const MessageRequest& question = t.answers.messages.at(0);
    EXPECT_EQ(question.caption, QStringLiteral("Import Chart"));
    EXPECT_EQ(question.text, QStringLiteral("You are about to\r\nreplace the whole chart of accounts with 2 entries.\r\n\r\n"
                                            "These account codes are in use but are not in the file:\r\n2200, 4100"));
    EXPECT_EQ(question.icon, DialogIcon::Warning);
    EXPECT_EQ(t.answers.messages.at(1).text, QStringLiteral("Chart of Accounts successfully updated"));
    // The count is that of the file, so the old entries are gone, 4100 among them, although an
    // item uses it. The question gave warning of that.
    EXPECT_EQ(t.co.sys.Chart().Count(), 2);
    // For a chart RunCSVImport sends the message itself, unlike for customers, where it leaves
    // that to its caller.
    EXPECT_EQ(t.broadcasts.received, QList<quint32>{WM_CHART_CHANGED});

    // Cancelled: no announcement.
    t.broadcasts.received.clear();
    t.answers.pushDialog([](QDialog&) { return int(mrCancel); });
    EXPECT_FALSE(RunCSVImport(itChart, t.co.sys));
    EXPECT_TRUE(t.broadcasts.received.isEmpty());
}

// Writes the preview of a realistic customer file to QM_SHOT_DIR, to look at.
TEST(CsvImportScreenshots, CustomerPreview)
{
    const QString dir = qEnvironmentVariable("QM_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QM_SHOT_DIR not set";
    ImportDialogTest t;
    QByteArray file = test::australianCustomers();
    file += "PELICAN,Pelican Point Cafe,Shop 3,14 Riverside Dr,,,,,,,Ward,Sam,Sam,08 9450 2211,,,"
            "sam@pelicanpoint.com.au,pelicanpoint.com.au,53 004 085 616,NAB,Applecross,082-001 5566,"
            "2024-02-01,412.50,,,\r\n";
    const QString path = t.co.writeFile(QStringLiteral("customers.csv"), file);
    t.chooseFile(path);
    TFrmCSVImport form;
    form.SetSystem(t.co.sys);
    form.SetImportType(itCustomers);
    form.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // save() creates no folder, so QM_SHOT_DIR has to name an existing one or this check fails.
    EXPECT_TRUE(form.grab().save(QDir(dir).filePath(QStringLiteral("csv_import_customers.png"))));

    // A second company, because the first has no chart and its item grid would hide the chart code
    // column. The replies still come from t, whose responder stays installed.
    test::ImportCompany charted(0, true);
    TFrmCSVImport items;
    items.SetSystem(charted.sys);
    items.SetImportType(itItems);
    items.LoadFile(charted.writeFile(QStringLiteral("items.csv"),
                                     "Code,Description,Price,Unit,Tax,Chart\n"
                                     "BOLT-10,\"Bolt, 10 mm galvanised\",$0.45,each,G,4000\n"
                                     "NUT,,-5,box of 100,X,4999\n"
                                     "WIDGET,Widget,12.50,each,G,4000\n"));
    t.chooseFile(QString()); // the file dialog that showing opens
    items.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(items.grab().save(QDir(dir).filePath(QStringLiteral("csv_import_items.png"))));
    items.hide();
    form.hide();
}

} // namespace
} // namespace qm
