/*
 * Drives the quote and credit-note entry screens much as a user would: pick a customer, type into
 * grid cells, click a button. NumberedScreen sets up a company, settings and a recording window
 * around one form. A test then looks at the stored records and ledger, at the messages the window
 * received, and at the change broadcasts the listener heard. Questions come up inside a click or a
 * save, so their answers have to be queued beforehand, in the order in which they will be asked.
 */
#include "sales/credit_note_entry_form.h"
#include "sales/credit_note_rules.h"
#include "sales/invoice_rules.h"
#include "sales/quote_entry_form.h"
#include "sales/sales_fixture.h"

#include "frame/document_output.h"
#include "frame/msg_as_hint.h"
#include "settings/app_settings.h"
#include "store/numbering.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// Writes down the change broadcasts of the document lists.
struct ListListener : ChildScreen
{
    struct Heard
    {
        // The data pointer is only compared with a record's address, never read through, so it
        // carries no ownership.
        quint32 message;
        quint8 kind;
        void* data;
    };
    QList<Heard> heard;
    QString screenClassName() const override { return "TListener"; }
    bool hasUnsavedData() const override { return false; }
    void receiveBroadcast(quint32 message, quint8 kind, void* data) override
    {
        // Other broadcasts are dropped, so a test can count the entries and know that they concern
        // the two document lists.
        if (message == WM_QUOTES_CHANGED || message == WM_CREDIT_NOTES_CHANGED) heard.append({message, kind, data});
    }
};

// A quote or credit-note screen on a stand-in main window, shown offscreen,
// with the application settings installed.
template <class Form> struct NumberedScreen
{
    // The form is made in the body, when the members, and with them the company and the installed
    // settings, already exist. The listener is registered first, so no announcement of the form is
    // missed.
    NumberedScreen()
    {
        world.system.AddChildForm(&listener);
        form = new Form(&window);
        form->setGeometry(0, 0, 1400, 900);
        window.resize(1400, 900);
        window.show();
        // Lets the show and other pending events run before a test touches the form.
        QCoreApplication::processEvents();
    }
    // The company holds a pointer to the listener, which is destroyed before the company. It has
    // to be taken off the list while both are still alive.
    ~NumberedScreen() { world.system.RemoveChildForm(&listener); }

    // The order of these members matters. They are destroyed from the bottom up, so the window
    // goes first, while the settings and the company are still there.
    SalesWorld world;
    TApplicationSettings settings;
    ServiceInstall<TApplicationSettings> settingsInstall{settings};
    ListListener listener;
    RecordingWindow window;
    Form* form = nullptr;

    TDocumentGrid* grid() const { return form->gdDetails(); }

    // Opens the cell's editor, types over its content and commits it with Return, so the grid
    // reacts as it does to a real entry. Rows count from 1 here and in cell(), while the model
    // index counts from 0.
    void type(int row, int column, const QString& text)
    {
        grid()->SetCurrentCell(row, column);
        const QModelIndex index = grid()->Model()->index(row - 1, column);
        grid()->edit(index);
        QWidget* editor = grid()->indexWidget(index);
        // On failure this leaves only the helper and the test itself goes on, so the row and
        // column are printed to find the call. ASSERT also requires the function to return void.
        ASSERT_TRUE(editor) << row << " " << column;
        QLineEdit* line = qobject_cast<QLineEdit*>(editor);
        // Some columns are edited in a combo box. The cast gives null for a plain line edit, and
        // for a combo box the keys go to its inner line edit.
        if (auto* box = qobject_cast<QComboBox*>(editor)) line = box->lineEdit();
        // Without the selection the text would be added to what the cell already shows.
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    QList<int> posted()
    {
        // Posted messages arrive through the event loop, so they are let through before the list
        // is read. The list is not cleared between calls: a later call returns the earlier
        // messages too.
        QCoreApplication::processEvents();
        return window.numbers();
    }

    QString cell(int row, int column) const { return grid()->Model()->CellText(row, column); }

    void chooseCustomer(const char* code)
    {
        // Sets the text and does not pick from the list, so a code that the list does not offer
        // can be tried as well.
        form->cbCustomers()->setEditText(QLatin1String(code));
        QCoreApplication::processEvents();
    }

    Ledger_Rec* addStatement(const char* code, Date date)
    {
        auto statement = New_Ledger_Rec();
        statement->Customer = world.customer(code)->Rec.LRN;
        statement->Date = date;
        statement->Document_Type = ldStatement;
        // The ledger owns the record after Add. The caller gets the plain pointer to see whether
        // the statement becomes Invalid.
        Ledger_Rec* raw = statement.get();
        world.system.Ledger().Add(std::move(statement));
        return raw;
    }
};

using QuoteScreen = NumberedScreen<TQuoteEntryForm>;
using CreditNoteScreen = NumberedScreen<TCreditNoteEntryForm>;

} // namespace

// Two refused saves come first, then a good one, all on the same entry. The refusals must leave
// the typed line alone and write nothing, which is why the later total and the counts still come
// out right.
TEST(QuoteEntryForm, SavesAQuoteAndTheNextOneStartsWithItsDays)
{
    QuoteScreen s;
    EXPECT_EQ(s.form->title(), "Harbour Tiles Pty Ltd - Quote");
    EXPECT_EQ(s.form->eRefce()->text(), "1");
    EXPECT_EQ(s.form->seValidFor()->value(), 30); // the setting is 0
    EXPECT_FALSE(s.form->ECustRef()->isVisible());
    EXPECT_TRUE(s.form->eTerms()->isVisible());
    s.form->cbPrint()->setChecked(false);

    // The cash-sales customer is not offered and not accepted.
    EXPECT_EQ(s.form->cbCustomers()->findText(CashCode), -1);
    s.chooseCustomer(CashCode);
    // A single space is what the name label shows when no customer was accepted.
    EXPECT_EQ(s.form->liName()->text(), " ");
    s.type(1, gcItem, "TILE");
    s.type(1, gcQuantity, "4");
    s.form->btnSaveExitClick();
    EXPECT_EQ(s.form->FAlert()->text(), "This customer code does not exist");
    EXPECT_EQ(s.world.system.Quotes().Count(), 0);

    s.chooseCustomer(AcmeCode);
    EXPECT_EQ(s.form->liName()->text(), "Acme Builders");
    EXPECT_EQ(s.form->eTerms()->currentText(), "Net 30 days");
    // The tile line typed before the customer was accepted is still there: 4 x 12.50 plus 10% tax.
    EXPECT_EQ(s.form->eTotalAmount()->text(), "$55.00");
    // Outside the range of 1 to 366. The field reports it at once, and the save refuses as long as
    // the value stays.
    s.form->seValidFor()->setValue(400);
    EXPECT_EQ(s.form->FAlert()->text(), "Please choose a value between 1 and 366");
    s.form->btnSaveExitClick();
    EXPECT_EQ(s.world.system.Quotes().Count(), 0);
    s.form->seValidFor()->setValue(45);
    s.form->btnSaveExitClick();

    ASSERT_EQ(s.world.system.Quotes().Count(), 1);
    const Quote_Header_Rec* q = s.world.system.Quotes().At(0);
    EXPECT_EQ(q->Reference_No, 1);
    EXPECT_EQ(q->Quote_Total, 5500);
    EXPECT_EQ(q->Valid_Until, SessionDay() + 45);
    EXPECT_EQ(s.world.system.Company().Last_Refce[lrQuoteNo], 1);
    const Ledger_Rec* entry = s.world.system.Ledger().FindLRN(ldQuote, q->LRN);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Amount, 5500);
    // A good save writes the days and the print choice back to the settings, and the next quote
    // takes its days from there.
    EXPECT_EQ(s.settings.Quotes_Valid_For, 45);
    EXPECT_FALSE(s.settings.Immediate_Quote_Printing);
    // One announcement for three clicks on save: the refused ones were silent.
    ASSERT_EQ(s.listener.heard.size(), 1);
    EXPECT_EQ(s.listener.heard[0].kind, ckAdded);
    EXPECT_EQ(s.listener.heard[0].data, q);
    // Order counts: the company is saved before the window goes to the list.
    EXPECT_EQ(s.posted(), (QList<int>{WM_SAVE_DATA, WM_LIST_QUOTES}));
    EXPECT_NO_THROW(s.world.system.Validate());

    // The next quote: the next number and the days of the last one.
    EXPECT_EQ(s.form->eRefce()->text(), "2");
    EXPECT_EQ(s.form->seValidFor()->value(), 45);
    EXPECT_TRUE(s.form->cbCustomers()->currentText().isEmpty());
    EXPECT_FALSE(s.form->HasUnsavedData());
}

TEST(QuoteEntryForm, OffersTheTermsOfTheCompanyOpenedAfterItWasMade)
{
    QuoteScreen s;
    auto terms = New_Payment_Terms_Rec();
    terms->Code.setText(QStringLiteral("N14"));
    terms->Description.setText(QStringLiteral("Net 14 days"));
    terms->Due_Day = 14;
    // The form already exists and has filled its terms list, so the new terms can only appear
    // through the message below.
    s.world.system.PaymentTerms().Add(std::move(terms));
    SendProgramMessage(s.form, WM_COMPANY_CHANGED);
    EXPECT_GE(s.form->eTerms()->findText(QStringLiteral("Net 14 days")), 0);
    EXPECT_EQ(s.form->eTerms()->count(), 4); // the blank and the three terms
}

TEST(QuoteEntryForm, PrintingTellsTheViewerIsMissingAndStillAnnounces)
{
    QuoteScreen s;
    // The test depends on no viewer being installed. With one, the message it waits for would not
    // come.
    ASSERT_FALSE(HasDocumentOutput());
    s.form->cbPrint()->setChecked(true);
    s.chooseCustomer(AbnOnlyCode);
    s.type(1, gcItem, "GROUT");
    s.type(1, gcQuantity, "2");
    s.world.answers.pushAnswer(mrYes);
    s.form->btnSaveClick();
    ASSERT_EQ(s.world.answers.messages.size(), 1);
    EXPECT_EQ(s.world.answers.messages[0].text, DocumentNotShownText("quote", true));
    // The missing viewer concerns the printout alone. The quote is stored and announced all the
    // same.
    ASSERT_EQ(s.world.system.Quotes().Count(), 1);
    ASSERT_EQ(s.listener.heard.size(), 1);
    EXPECT_EQ(s.listener.heard[0].message, quint32(WM_QUOTES_CHANGED));
    EXPECT_TRUE(s.settings.Immediate_Quote_Printing);
    EXPECT_EQ(s.posted(), QList<int>{WM_SAVE_DATA}); // Save & Add New stays

    // Cancel returns to the list and announces nothing.
    s.form->btnFinishedClick();
    EXPECT_EQ(s.posted(), (QList<int>{WM_SAVE_DATA, WM_LIST_QUOTES}));
    EXPECT_EQ(s.listener.heard.size(), 1);
}

// The copy takes customer, terms, notes, lines and the inclusive setting from the original, but
// not its number, date or validity.
TEST(QuoteEntryForm, ACopyGetsANewNumberTheSessionDateAndTheUsualDays)
{
    QuoteScreen s;
    s.settings.Quotes_Valid_For = 14;
    auto original = New_Quote_Header_Rec();
    original->Customer = s.world.customer(AcmeCode)->Rec.LRN;
    original->Reference_No = 9;
    original->Date = SessionDay() - 20;
    // 90 days after its own date. The copy shows 14, so the days come from the settings and not
    // from this span.
    original->Valid_Until = SessionDay() + 70;
    original->Payment_Terms = 2;
    original->Notes = "Second floor";
    original->GST_Inclusive = true;
    auto line = New_Quote_Detail_Rec();
    line->Item_Code.setText("LAB");
    line->Item_Desc = "Tiling labour";
    line->Quantity = 20000;
    line->Unit_Price = 8500;
    AddQuoteLine(*original, std::move(line));
    // The counter matches the original's number, so the copy is offered 10.
    s.world.system.Company().Last_Refce[lrQuoteNo] = 9;
    Quote_Header_Rec* copied = original.get();
    s.world.system.Quotes().Add(std::move(original));

    // Given a quote record, the message starts a copy. Given a customer, as further down, it
    // starts a blank quote for that customer.
    SendProgramMessage(s.form, WM_ENTER_QUOTE, MakeEnterParam(eaNew, 4), copied);
    EXPECT_EQ(s.form->cbCustomers()->currentText(), AcmeCode);
    EXPECT_EQ(s.form->eTerms()->currentText(), "Cash on delivery");
    EXPECT_EQ(s.form->eDate()->text(), "15/03/2024");
    EXPECT_EQ(s.form->eRefce()->text(), "10");
    EXPECT_EQ(s.form->seValidFor()->value(), 14);
    EXPECT_EQ(s.form->meNotes()->toPlainText(), "Second floor");
    EXPECT_EQ(s.cell(1, gcItem), "LAB");
    EXPECT_TRUE(s.form->Inclusive());
    // 2 x 85.00, and as the prices include tax nothing is added.
    EXPECT_EQ(s.form->eTotalsales()->text(), "$170.00");
    EXPECT_EQ(s.form->ReturnMessage(), int(WM_LIST_QUOTES));

    // A quote for a customer: the busy question first, then the customer screen is home.
    s.world.answers.pushAnswer(mrNo);
    SendProgramMessage(s.form, WM_ENTER_QUOTE, MakeEnterParam(eaNew, 1), s.world.customer(AbnOnlyCode));
    EXPECT_EQ(s.world.answers.messages.last().caption, "Add Quote");
    EXPECT_EQ(s.world.answers.messages.last().buttons[1].caption, "Delete it and add a new quote");
    EXPECT_EQ(s.form->cbCustomers()->currentText(), AbnOnlyCode);
    // The customer is already chosen, so entry starts at the next field.
    EXPECT_EQ(s.form->firstControl(), s.form->eDate());
    EXPECT_TRUE(s.cell(1, gcItem).isEmpty());
    EXPECT_EQ(s.form->ReturnMessage(), int(WM_SHOW_CUSTOMERS));
}

TEST(QuoteEntryForm, BadlyCodedLinesAskBeforeLeaving)
{
    QuoteScreen s;
    s.form->cbPrint()->setChecked(false);
    s.world.system.Company().Use_Chart_of_Accounts = true;
    // The form was laid out before account codes were switched on, so it has to apply the
    // company's layout again before the code column can be used.
    s.form->ApplyCompanyLayout();
    // With one code in the chart, the 9-9999 typed below is certain to be unknown.
    s.world.masterData.chart = {"4-1000"};
    s.chooseCustomer(AcmeCode);
    s.type(1, gcItem, "TILE");
    s.type(1, gcQuantity, "1");
    s.type(1, gcCode, "9-9999");
    ASSERT_FALSE(s.grid()->AllAccountCodesValid());

    s.world.answers.pushAnswer(mrOk); // back to the quote
    s.form->btnSaveExitClick();
    ASSERT_EQ(s.world.answers.messages.size(), 1);
    EXPECT_EQ(s.world.answers.messages[0].text,
              QStringLiteral("The quote you are attempting to save is invalidly coded \u2013 click OK to correct the "
                             "coding before proceeding, or click Cancel to exit"));
    EXPECT_EQ(s.world.answers.messages[0].buttons.size(), 2);
    EXPECT_TRUE(s.posted().isEmpty());
    EXPECT_EQ(s.cell(1, gcItem), "TILE");

    s.world.answers.pushAnswer(mrCancel); // leave without saving
    s.form->btnSaveExitClick();
    // Going to the list without WM_SAVE_DATA shows that the entry was dropped, not saved.
    EXPECT_EQ(s.posted(), QList<int>{WM_LIST_QUOTES});
    EXPECT_EQ(s.world.system.Quotes().Count(), 0);
    EXPECT_FALSE(s.form->HasUnsavedData());
}

// A save asks about statements first and about missing customer details second. Declining either
// one must leave no credit note, a valid statement and the entry still on the screen.
TEST(CreditNoteEntryForm, PreviewAsksNothingAndSavingNamesTheCustomerAndInvalidatesStatements)
{
    CreditNoteScreen s;
    EXPECT_EQ(s.form->title(), "Harbour Tiles Pty Ltd - Credit Note");
    EXPECT_EQ(s.form->eRefce()->text(), "1");
    EXPECT_TRUE(s.form->ECustRef()->isVisible());
    EXPECT_FALSE(s.form->eTerms()->isVisible());
    EXPECT_EQ(s.form->lblTotalSales()->text(), "Total Credit:");
    s.form->cbPrint()->setChecked(false);
    s.chooseCustomer(BareCode);
    s.form->ECustRef()->setText("RMA 12");
    s.type(1, gcItem, "GROUT");
    s.type(1, gcQuantity, "1");
    Ledger_Rec* statement = s.addStatement(BareCode, SessionDay());

    // The preview asks nothing about statements and changes none.
    s.world.answers.pushAnswer(mrYes);
    s.form->BtnViewClick();
    // One message only, the one about the viewer. A statement question would have made it two.
    ASSERT_EQ(s.world.answers.messages.size(), 1);
    EXPECT_EQ(s.world.answers.messages[0].text, DocumentNotShownText("credit note", false));
    EXPECT_FALSE(statement->Invalid);

    // No to the statements question: nothing is written.
    s.world.answers.pushAnswer(mrNo);
    EXPECT_FALSE(s.form->DoSave(false));
    EXPECT_EQ(s.world.answers.messages.last().caption, "Credit Note Date");
    EXPECT_EQ(s.world.system.CreditNotes().Count(), 0);
    EXPECT_FALSE(statement->Invalid);

    // Yes, then the customer must be named even for 27.45; Cancel keeps the entry.
    s.world.answers.pushAnswer(mrYes);
    s.world.answers.pushAnswer(mrNo);
    EXPECT_FALSE(s.form->DoSave(false));
    EXPECT_EQ(s.world.answers.messages.last().caption, "Customer Details Required!");
    EXPECT_EQ(s.world.answers.messages.last().imageIndex, 15);
    EXPECT_EQ(s.world.answers.messages.last().text, CreditNoteDetailsText(s.world.system.Company()));
    EXPECT_EQ(s.world.system.CreditNotes().Count(), 0);
    EXPECT_FALSE(statement->Invalid);
    EXPECT_TRUE(s.form->HasUnsavedData());
    EXPECT_TRUE(s.form->btnSave()->isEnabled());

    s.world.answers.pushAnswer(mrYes);
    s.world.answers.pushAnswer(mrYes);
    // Stands in for the customer screen. It supplies the name and address that were missing, and
    // true reports that the customer was changed, so the save can carry on.
    s.world.masterData.editCustomer = [](TCustomer& c) {
        c.Rec.Name.setText("Bare Trading");
        c.Rec.Address_Street1.setText("1 Dock Road");
        return true;
    };
    s.form->btnSaveClick();
    EXPECT_EQ(s.world.masterData.calls, QStringList{"EditCustomer BARE"});
    ASSERT_EQ(s.world.system.CreditNotes().Count(), 1);
    const Credit_Note_Header_Rec* c = s.world.system.CreditNotes().At(0);
    EXPECT_EQ(c->Reference_No, 1);
    EXPECT_EQ(c->Custref.text(), "RMA 12");
    EXPECT_EQ(c->Credit_Note_Total, 2745);
    EXPECT_EQ(c->Balance, 2745);
    const Ledger_Rec* entry = s.world.system.Ledger().FindLRN(ldCreditNote, c->LRN);
    ASSERT_TRUE(entry);
    // A credit note lowers what the customer owes, so it is posted as a negative amount, while the
    // document itself keeps 2745 as positive.
    EXPECT_EQ(entry->Amount, -2745);
    // Only now, with the credit note written, does the statement become invalid. The abandoned
    // saves above left it as it was.
    EXPECT_TRUE(statement->Invalid);
    EXPECT_EQ(s.world.system.Company().Last_Refce[lrCreditNoteNo], 1);
    ASSERT_EQ(s.listener.heard.size(), 1);
    EXPECT_EQ(s.listener.heard[0].message, quint32(WM_CREDIT_NOTES_CHANGED));
    EXPECT_EQ(s.listener.heard[0].kind, ckAdded);
    EXPECT_EQ(s.posted(), QList<int>{WM_SAVE_DATA});
    EXPECT_EQ(s.form->eRefce()->text(), "2");
    EXPECT_NO_THROW(s.world.system.Validate());
}

// The credit note takes over the invoice's customer, reference, lines and inclusive setting, puts
// the invoice number in front of the notes and uses the session date, not the invoice's date of a
// week earlier.
TEST(CreditNoteEntryForm, StartsFromAnInvoiceAndReturnsToTheInvoices)
{
    CreditNoteScreen s;
    InvoiceEntry invoice;
    invoice.customerCode = AcmeCode;
    invoice.customerRef = "PO 881";
    invoice.notes = "Urgent";
    invoice.date = SessionDay() - 7;
    invoice.timeOfSupply = invoice.date;
    invoice.terms = 1;
    invoice.finalize = true;
    invoice.inclusive = true;
    invoice.rows = QList<DocumentEntryLine>(1);
    invoice.rows[0].itemCode = "TILE";
    invoice.rows[0].description = "Ceramic floor tile 300x300";
    invoice.rows[0].unitPrice = 1250;
    invoice.rows[0].quantity = 100000;
    invoice.rows[0].taxCode = "G";
    // Makes the invoice number 57, which the notes must then mention.
    s.world.system.Company().Last_Refce[lrInvoiceNo] = 56;
    // Saved through the invoice rules directly, as only the stored header is needed and no invoice
    // screen.
    const Invoice_Header_Rec* header = SaveInvoiceRecords(s.world.system, invoice).header;

    s.form->cbPrint()->setChecked(false);
    SendProgramMessage(s.form, WM_ENTER_CREDIT_NOTE, MakeEnterParam(eaNew, 3), header);
    EXPECT_EQ(s.form->cbCustomers()->currentText(), AcmeCode);
    EXPECT_EQ(s.form->ECustRef()->text(), "PO 881");
    EXPECT_EQ(s.form->meNotes()->toPlainText(), "Credit note for invoice 57 Urgent");
    EXPECT_EQ(s.form->eDate()->text(), "15/03/2024");
    EXPECT_TRUE(s.form->Inclusive());
    EXPECT_EQ(s.cell(1, gcQuantity), "10.0000");
    // 10 x 12.50 with tax included, so the full credit equals the invoice total checked below.
    EXPECT_EQ(s.form->eTotalsales()->text(), "$125.00");
    EXPECT_EQ(s.form->ReturnMessage(), int(WM_LIST_INVOICES));

    s.form->btnSaveExitClick();
    ASSERT_EQ(s.world.system.CreditNotes().Count(), 1);
    const Credit_Note_Header_Rec* c = s.world.system.CreditNotes().At(0);
    EXPECT_EQ(c->Credit_Note_Total, header->Invoice_Total);
    EXPECT_EQ(c->Notes, "Credit note for invoice 57 Urgent");
    EXPECT_EQ(s.posted(), (QList<int>{WM_SAVE_DATA, WM_LIST_INVOICES}));
    // The save announced the credit note, the return refreshed the list.
    ASSERT_EQ(s.listener.heard.size(), 2);
    EXPECT_EQ(s.listener.heard[1].kind, ckRefresh);
    EXPECT_NO_THROW(s.world.system.Validate());
}

TEST(CreditNoteEntryForm, ANumberUsedMeanwhileGivesWayToTheNextFreeOne)
{
    CreditNoteScreen s;
    s.form->cbPrint()->setChecked(false);
    s.chooseCustomer(AcmeCode);
    s.type(1, gcItem, "PALLET");
    s.type(1, gcQuantity, "1");
    // The form has settled on 1 before the other note appears. Without this the test would not
    // show a number being lost.
    ASSERT_EQ(s.form->eRefce()->text(), "1");
    // Another screen saved credit note 1 in the meantime.
    auto other = New_Credit_Note_Header_Rec();
    other->Reference_No = 1;
    other->Customer = s.world.customer(AbnOnlyCode)->Rec.LRN;
    s.world.system.CreditNotes().Add(std::move(other));
    s.world.system.Company().Last_Refce[lrCreditNoteNo] = 1;

    // The save looks for a free number again and does not rely on the one on the screen. It takes
    // 2 without asking, and the next entry is offered 3.
    EXPECT_TRUE(s.form->DoSave(false));
    ASSERT_EQ(s.world.system.CreditNotes().Count(), 2);
    EXPECT_EQ(s.world.system.CreditNotes().At(1)->Reference_No, 2);
    EXPECT_EQ(s.world.system.Company().Last_Refce[lrCreditNoteNo], 2);
    EXPECT_EQ(s.form->eRefce()->text(), "3");
}
