// Changing the open company under the whole program: every screen lets go of
// the records of the company that closes before they are freed, with a
// customer selected and the customer screen's deferred update pending, and a
// change that fails or is cancelled leaves no folder and no list entry. After
// every step the data file of each listed company reloads and passes its
// checks, and the folders under the data root are those of the listed
// companies.
#include "common/test_support.h"
#include "program_day.h"

#include "app/company_admin.h"
#include "frame/master_data_entry.h"
#include "masterdata/customer_dialog.h"
#include "masterdata/customer_form.h"
#include "sales/credit_note_rules.h"
#include "sales/document_changes.h"
#include "sales/document_entry_form.h"
#include "sales/document_list_form.h"
#include "sales/invoice_rules.h"
#include "sales/quote_rules.h"
#include "sales/receipt_entry_form.h"
#include "settings/company_list.h"
#include "settings/dir_manager.h"
#include "store/customer.h"
#include "store/numbering.h"
#include "store/receipt_posting.h"
#include "store/system_host.h"
#include "store/token_stream.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace qm::test;

namespace {

void checkListedCompanies(const char* step)
{
    SCOPED_TRACE(step);
    TCompanyListManager& list = GetCompanyListManager();
    QStringList listedFolders;
    for (const auto& item : list.List()) {
        listedFolders << QDir(item->Folder).dirName();
        TTollisSystem disk(item->GUID);
        TIOStream stream(readAll(item->GetDataFileName()));
        ASSERT_NO_THROW(disk.Open(stream)) << item->GetDataFileName().toStdString();
        EXPECT_NO_THROW(disk.Validate());
        EXPECT_EQ(disk.Company().Company_Name.text(), item->CompanyName);
    }
    listedFolders.sort();
    const QStringList onDisk =
        QDir(GetDirManager().DataRoot()).entryList({QStringLiteral("[0-9][0-9][0-9][0-9]")}, QDir::Dirs, QDir::Name);
    EXPECT_EQ(onDisk, listedFolders);
}

void answerAddCompany(ScriptedResponder& answers, const QString& name, bool switchTo)
{
    answers.pushDialog([name, switchTo](QDialog& dialog) {
        auto& form = dynamic_cast<TAddCompanyForm&>(dialog);
        form.SetValue(name);
        form.cxSwitch()->setChecked(switchTo);
        form.okButton()->click();
        return form.result();
    });
}

void answerDeleteCompany(ScriptedResponder& answers, const QString& key)
{
    answers.pushDialog([key](QDialog& dialog) {
        auto& form = dynamic_cast<TDeleteCompanyForm&>(dialog);
        form.Tick(key);
        form.okButton()->click();
        return form.result() == mrOk ? mrOk : mrCancel;
    });
}

void addCustomerThroughDialog(ProgramDay& day, ProgramDay::Run& run, const char* code, const char* name)
{
    day.answers.pushDialog([code, name](QDialog& d) {
        auto& f = dynamic_cast<TEditCustomerForm&>(d);
        QTest::keyClicks(f.eCode(), QLatin1String(code));
        f.editor("eName")->setText(QLatin1String(name));
        f.okButton()->click();
        return f.result();
    });
    ASSERT_GT(GetMasterDataEntry().AddCustomer(&run.window()), 0) << code;
}

// A customer row selected on the customer screen, its update still to run:
// the moment the screen reads the customers it points at.
void selectCustomerRow(TCustomerForm& screen, int row)
{
    settleProgram();
    QTableView* grid = screen.gdCustomers();
    ASSERT_GT(grid->model()->rowCount(), row);
    grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList listedCompanyNames()
{
    QStringList names;
    for (const auto& item : GetCompanyListManager().List())
        names << item->CompanyName;
    return names;
}


// Company A of the switch: two customers, and an invoice, a quote, a credit
// note and a receipt for them, so every kind of screen has rows of its own.
void fillCompanyA(TTollisSystem& sys)
{
    for (const auto& [code, name] : {std::pair{"ACME", "Acme Builders"}, std::pair{"BAYS", "Bayside Renovations"}}) {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.setText(QLatin1String(code));
        c->Rec.Name.setText(QLatin1String(name));
        sys.Customers().Add(std::move(c));
    }
    const QString tax = (*sys.TaxCategories().begin())->Code.text();
    auto line = [&tax](qint64 quantity, Money price) {
        DocumentEntryLine l;
        l.description = QStringLiteral("Floor tiles");
        l.quantity = quantity * 10000;
        l.unitPrice = price;
        l.taxCode = tax;
        return l;
    };
    Invoice_Header_Rec* paid = nullptr;
    for (const char* code : {"ACME", "BAYS"}) {
        InvoiceEntry e;
        e.customerCode = QLatin1String(code);
        e.date = d(4, 3, 2024);
        e.finalize = true;
        e.rows << line(40, 450);
        SavedInvoice saved = SaveInvoiceRecords(sys, e);
        ASSERT_TRUE(saved.header) << code;
        if (!paid)
            paid = saved.header;
    }
    NumberedEntry quote;
    quote.customerCode = QStringLiteral("ACME");
    quote.date = d(5, 3, 2024);
    quote.validFor = 30;
    quote.number = NextQuoteNumber(sys.Company(), sys.Quotes());
    quote.rows << line(60, 1890);
    SaveQuoteRecords(sys, quote);
    NumberedEntry credit;
    credit.customerCode = QStringLiteral("BAYS");
    credit.date = d(6, 3, 2024);
    credit.number = NextCreditNoteNumber(sys.Company(), sys.CreditNotes());
    credit.rows << line(5, 450);
    SaveCreditNoteRecords(sys, credit);
    ReceiptPosting pay;
    pay.customer = paid->Customer;
    pay.number = NextReceiptNumber(sys.Company(), sys.Receipts());
    pay.date = d(8, 3, 2024);
    pay.received = paid->Balance / 2;
    pay.invoices.push_back({paid->LRN, pay.received, 0});
    ASSERT_EQ(ReceiptPostingProblem(sys, pay), QString());
    AnnounceReceipt(sys, PostReceipt(sys, pay));
}

// The rows of a model that name one of company A's customers.
int rowsNamingA(const QAbstractItemModel& model)
{
    int rows = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        bool names = false;
        for (int c = 0; c < model.columnCount() && !names; ++c) {
            const QString text = model.index(r, c).data().toString();
            names = text == QLatin1String("ACME") || text == QLatin1String("BAYS") ||
                    text.contains(QLatin1String("Acme Builders")) || text.contains(QLatin1String("Bayside"));
        }
        rows += names;
    }
    return rows;
}

int offersOfA(const QComboBox& box)
{
    int offers = 0;
    for (int i = 0; i < box.count(); ++i)
        offers += box.itemText(i) == QLatin1String("ACME") || box.itemText(i) == QLatin1String("BAYS");
    return offers;
}

int listRows(TRzChildForm& s)
{
    return dynamic_cast<TDocumentListForm&>(s).RowCount();
}

int customerRows(TRzChildForm& s)
{
    return dynamic_cast<TCustomerForm&>(s).gdCustomers()->model()->rowCount();
}

int customersOfA(TRzChildForm& s)
{
    return rowsNamingA(*dynamic_cast<TCustomerForm&>(s).gdCustomers()->model());
}

int noRecordRows(TRzChildForm&)
{
    return 0;
}

int entryOfA(TRzChildForm& s)
{
    auto& entry = dynamic_cast<TDocumentEntryForm&>(s);
    return offersOfA(*entry.cbCustomers()) + (entry.CurrentCustomer() ? 1 : 0);
}

int receiptRows(TRzChildForm& s)
{
    auto& receipt = dynamic_cast<TReceiptEntryForm&>(s);
    return receipt.gdInvoices()->rowCount() + receipt.gdCredits()->rowCount();
}

int receiptOfA(TRzChildForm& s)
{
    auto& receipt = dynamic_cast<TReceiptEntryForm&>(s);
    return receiptRows(s) + offersOfA(*receipt.cbCustomers()) + (receipt.cbCustomers()->currentText().isEmpty() ? 0 : 1);
}

// Listed after the screens, it is told of a closing company once every screen
// has been: the moment after which the company's records may be freed.
class ClosingWatch : public ChildScreen
{
public:
    ClosingWatch(TTollisSystem& system, std::function<void()> look) : system_(system), look_(std::move(look))
    {
        system_.AddChildForm(this);
    }
    ~ClosingWatch() override { system_.RemoveChildForm(this); }
    QString screenClassName() const override { return QStringLiteral("TClosingWatch"); }
    bool hasUnsavedData() const override { return false; }
    void receiveBroadcast(quint32 message, quint8, void*) override
    {
        if (message == WM_COMPANY_CLOSING)
            look_();
    }

private:
    TTollisSystem& system_;
    std::function<void()> look_;
};

// Picks the company from the Manage Companies sub-menu, as the user does.
void switchThroughMenu(TMainForm& window, const QString& key)
{
    auto* menu = window.findChild<QMenu*>(QStringLiteral("miManageCompanies"));
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toString() == key)
            entry = action;
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
}
} // namespace

TEST(CompanySwitch, ScreensLetGoOfTheOldCompanyWhenItIsAddedOverOrDeleted)
{
    ProgramDay day(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    ProgramDay::Run run(day);
    ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
    settleProgram();
    auto* customers = run.window().findChild<TCustomerForm*>();
    ASSERT_TRUE(customers);
    for (const auto& [code, name] : {std::pair{"ACME", "Acme Builders"}, std::pair{"BAYS", "Bayside Renovations"},
                                     std::pair{"CORA", "Coral Homes"}})
        addCustomerThroughDialog(day, run, code, name);
    run.window().SaveData();
    settleProgram();
    checkListedCompanies("customers added");
    const QString harbour = run.sys().CompanyKey();

    // Added with "Immediately switch to this company" ticked.
    selectCustomerRow(*customers, 2);
    answerAddCompany(day.answers, QStringLiteral("Second Co"), true);
    run.window().Action(QStringLiteral("acAddCompany"))->trigger();
    settleProgram();
    EXPECT_EQ(day.answers.pendingAnswers(), 0);
    EXPECT_EQ(run.sys().Company().Company_Name.text(), QStringLiteral("Second Co"));
    EXPECT_EQ(customers->gdCustomers()->model()->rowCount(), 1); // the cash-sales customer
    checkListedCompanies("added and switched");
    const QString second = run.sys().CompanyKey();

    // The current company deleted: the first available one is opened.
    selectCustomerRow(*customers, 0);
    day.answers.pushAnswer(mrYes); // "Delete Current Company"
    answerDeleteCompany(day.answers, second);
    run.window().Action(QStringLiteral("acDeleteCompany"))->trigger();
    settleProgram();
    EXPECT_EQ(day.answers.pendingAnswers(), 0);
    EXPECT_EQ(run.sys().CompanyKey(), harbour);
    EXPECT_EQ(customers->gdCustomers()->model()->rowCount(), 4);
    EXPECT_EQ(listedCompanyNames(), QStringList{QStringLiteral("Harbour Tiles Pty Ltd")});
    checkListedCompanies("current deleted");

    // The only company deleted: a new one is made and opened.
    selectCustomerRow(*customers, 3);
    day.answers.pushAnswer(mrYes); // "Delete Current Company"
    answerDeleteCompany(day.answers, harbour);
    answerAddCompany(day.answers, QStringLiteral("Fresh Start"), false);
    run.window().Action(QStringLiteral("acDeleteCompany"))->trigger();
    settleProgram();
    EXPECT_EQ(day.answers.pendingAnswers(), 0);
    EXPECT_EQ(run.sys().Company().Company_Name.text(), QStringLiteral("Fresh Start"));
    EXPECT_EQ(listedCompanyNames(), QStringList{QStringLiteral("Fresh Start")});
    EXPECT_EQ(customers->gdCustomers()->model()->rowCount(), 1);
    checkListedCompanies("only deleted");

    // The screen works on the new company's customers.
    selectCustomerRow(*customers, 0);
    settleProgram();
    EXPECT_TRUE(customers->SelectedCustomer());
    run.close();
}

// Every kind of screen that shows records, open on company A when company B
// is picked from the menu: once the broadcast of A's closing is over none
// still shows a row that points at A's records, and after the switch each
// shows B and nothing of A, and paints.
TEST(CompanySwitch, EveryScreenThatShowsRecordsLetsGoOfTheCompanyThatCloses)
{
    ProgramDay day(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    ProgramDay::Run run(day);
    ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
    settleProgram();
    TMainForm& w = run.window();
    fillCompanyA(run.sys());
    w.SaveData();
    settleProgram();
    const QString a = run.sys().CompanyKey();
    answerAddCompany(day.answers, QStringLiteral("Second Co"), false);
    w.Action(QStringLiteral("acAddCompany"))->trigger();
    settleProgram();
    ASSERT_EQ(run.sys().CompanyKey(), a);
    QString b;
    for (const auto& item : GetCompanyListManager().List())
        if (item->CompanyName == QLatin1String("Second Co"))
            b = item->GUID;
    ASSERT_FALSE(b.isEmpty());

    const struct
    {
        const char* name;
        int (*recordRows)(TRzChildForm&); // rows that point at the company's records
        int (*rowsOfA)(TRzChildForm&);    // anything of company A the screen shows
        int rowsOfB;                      // recordRows with company B
    } kinds[] = {
        {"InvoiceListForm", listRows, listRows, 0},
        {"QuoteListForm", listRows, listRows, 0},
        {"ListCreditNotesForm", listRows, listRows, 0},
        {"ListReceiptsForm", listRows, listRows, 0},
        {"CustomerForm", customerRows, customersOfA, 1}, // B's cash-sales customer
        {"InvoiceEntryForm", noRecordRows, entryOfA, 0},
        {"QuoteEntryForm", noRecordRows, entryOfA, 0},
        {"CreditNoteEntryForm", noRecordRows, entryOfA, 0},
        {"ReceiptEntryForm", receiptRows, receiptOfA, 0},
    };
    w.show();
    QList<QPointer<TRzChildForm>> screens;
    for (const auto& kind : kinds) {
        w.ShowChildForm(QLatin1String(kind.name));
        settleProgram();
        TRzChildForm* screen = w.pcMain()->BuildChildForm(QLatin1String(kind.name));
        ASSERT_TRUE(screen) << kind.name;
        if (auto* entry = dynamic_cast<TDocumentEntryForm*>(screen))
            entry->SetCustomerCode(QStringLiteral("ACME"));
        if (auto* receipt = dynamic_cast<TReceiptEntryForm*>(screen))
            receipt->SetCustomerCode(QStringLiteral("BAYS"));
        settleProgram();
        EXPECT_GT(kind.rowsOfA(*screen), 0) << kind.name;
        if (kind.recordRows != noRecordRows) {
            EXPECT_GT(kind.recordRows(*screen), 0) << kind.name;
        }
        screens << screen;
    }
    // The switch runs with the customer screen in front, a row selected.
    w.ShowChildForm(QStringLiteral("CustomerForm"));
    selectCustomerRow(*w.findChild<TCustomerForm*>(), 1);

    QList<int> rowsAtClosing;
    {
        ClosingWatch watch(run.sys(), [&] {
            for (qsizetype i = 0; i < screens.size(); ++i) {
                rowsAtClosing << (screens[i] ? kinds[i].recordRows(*screens[i]) : 0);
                if (screens[i])
                    (void)screens[i]->grab();
            }
        });
        if (!run.sys().UnsavedFormsText().isEmpty())
            day.answers.pushAnswer(mrYes); // "Unfinished Documents": leave them
        switchThroughMenu(w, b);
        settleProgram();
    }
    EXPECT_EQ(day.answers.pendingAnswers(), 0);
    ASSERT_EQ(run.sys().CompanyKey(), b);
    EXPECT_EQ(run.sys().Company().Company_Name.text(), QStringLiteral("Second Co"));
    ASSERT_EQ(rowsAtClosing.size(), screens.size());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        EXPECT_EQ(rowsAtClosing[i], 0);
        // A screen closed with the company would be as good; these stay.
        if (!screens[i])
            continue;
        TRzChildForm& screen = *screens[i];
        EXPECT_TRUE(screen.title().startsWith(QLatin1String("Second Co"))) << screen.title().toStdString();
        EXPECT_EQ(kinds[i].rowsOfA(screen), 0);
        EXPECT_EQ(kinds[i].recordRows(screen), kinds[i].rowsOfB);
        w.ShowChildForm(QLatin1String(kinds[i].name));
        settleProgram();
        EXPECT_FALSE(screen.grab().isNull());
        EXPECT_FALSE(w.grab().isNull());
    }
    checkListedCompanies("switched");
    run.close();
}
