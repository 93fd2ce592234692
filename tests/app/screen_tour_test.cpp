// A tour of every screen of the program with a small company in it, at the
// 1280 x 800 of a small laptop: under ctest every screen and dialog of the
// tour opens, paints and closes under the sanitizers. For looking at the
// screens as a person sees them, and for the pictures of the user guide, run
// it with a folder for its pictures:
//   QM_TOUR_FOLDER=/tmp/tour build/tests/app_tests --gtest_filter='ScreenTour.*'
// It then writes one PNG per screen into that folder.
#include "common/fake_output.h"
#include "common/test_support.h"
#include "program_day.h"

#include "app/main_window.h"
#include "app/program.h"
#include "app/runtime.h"
#include "app/startup.h"
#include "frame/document_output.h"
#include "frame/frame_host.h"
#include "frame/report_launchers.h"
#include "output/viewer/document_viewer.h"
#include "output/letters/letter_writing_form.h"
#include "output/richtext/rich_document.h"
#include "output/reports/report_preview.h"
#include "platform/clock.h"
#include "sales/credit_note_rules.h"
#include "sales/document_changes.h"
#include "sales/document_grid.h"
#include "sales/invoice_entry_form.h"
#include "sales/invoice_rules.h"
#include "sales/quote_rules.h"
#include "settings/company_list.h"
#include "store/customer.h"
#include "store/numbering.h"
#include "store/receipt_posting.h"
#include "store/tollis_system.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// The tour settles through here, so the argument handed to settleProgram is the same before each
// picture and after each step.
void settleTour()
{
    settleProgram(8);
}

// The day of the tour, and where its pictures go.
struct TourDay : ProgramDay
{
    // The base class gets a fixed date and time, and fillCompany takes its dates from constants as
    // well, so the data in the pictures does not depend on when the test runs.
    TourDay() : ProgramDay(QDateTime(QDate(2024, 6, 14), QTime(10, 15)))
    {
        // The body can already read shots although it is declared further down, because default
        // member initialisers run before the constructor body.
        if (!shots.isEmpty())
            QDir().mkpath(shots);
    }

    // Empty: the screens are painted but no picture is kept.
    QString shots = qEnvironmentVariable("QM_TOUR_FOLDER");

    // Settles, paints the widget into a pixmap and saves that as name.png when a folder is set.
    // The name becomes the file name, so a name used twice would overwrite the earlier picture.
    void shot(QWidget& w, const QString& name) const
    {
        settleTour();
        // grab() renders the widget together with its children, so the painting code runs even
        // when no picture is kept.
        const QPixmap picture = w.grab();
        EXPECT_FALSE(picture.isNull()) << qPrintable(name);
        if (!shots.isEmpty())
            EXPECT_TRUE(picture.save(shots + u'/' + name + QStringLiteral(".png"))) << qPrintable(name);
    }
};

// Gives the LRN of the first tax category whose rate is exactly the one asked for, or 0 when none
// has it.
qint32 taxOfRate(TTollisSystem& sys, Money rate)
{
    for (const Tax_Rec* t : sys.TaxCategories())
        if (t->Rate == rate) return t->LRN;
    return 0;
}

// Fills an empty company in the order its records depend on each other: terms and items, then
// customers that point at the terms, then invoices, the receipts that pay them, a credit note and
// quotes. The values come from the loop counters and nothing is random, so the same code always
// asks for the same records.
void fillCompany(TTollisSystem& sys)
{
    // The company must already have a category with this rate: the document rows below look it up
    // by this LRN and use the result without a null check.
    const qint32 gst = taxOfRate(sys, 10000);
    const qint32 free = taxOfRate(sys, 0);
    // Holds the LRNs in the order of termRows: 0 is N30, 1 is D2 and 2 is COD. Customers and
    // quotes pick their terms by these positions, so reordering the rows changes who gets which.
    qint32 terms[3] = {};
    const struct
    {
        const char* code;
        const char* text;
        // Percentages are scaled by 1000: the D2 row writes its 2% as 2000.
        Money discount;
        qint32 discountDay, dueDay;
    } termRows[] = {{"N30", "Net 30 days", 0, 0, 30},
                    {"D2", "2% 7 days, net 30 days", 2000, 7, 30},
                    {"COD", "Cash on delivery", 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        auto t = NewRecord<Payment_Terms_Rec>();
        t->Code.assign(termRows[i].code);
        t->Description.assign(termRows[i].text);
        t->Discount_Percent = termRows[i].discount;
        t->Discount_Day = termRows[i].discountDay;
        t->Due_Day = termRows[i].dueDay;
        // The store takes over the record, so t is empty after this line and only the returned LRN
        // is kept.
        terms[i] = sys.PaymentTerms().Add(std::move(t));
    }
    const struct
    {
        const char* code;
        const char* text;
        Money price;
        const char* unit;
        bool service;
    } itemRows[] = {{"TERRA30", "Terracotta floor tile 300 x 300", 450, "EA", false},
                    {"PORC60", "Porcelain tile 600 x 600, matt grey", 1890, "EA", false},
                    {"SUBWAY", "Subway wall tile 75 x 150, gloss white", 85, "EA", false},
                    {"MOSAIC", "Glass mosaic sheet 300 x 300", 2450, "SHT", false},
                    {"ADH20", "Tile adhesive 20 kg bag", 3295, "BAG", false},
                    {"GROUT5", "Sanded grout 5 kg, charcoal", 2150, "BAG", false},
                    {"SEAL1", "Penetrating sealer 1 litre", 4800, "L", false},
                    {"TRIM", "Aluminium edge trim 2.5 m", 1275, "EA", false},
                    {"WPM", "Waterproofing membrane 4 litre", 8900, "EA", false},
                    {"LAY", "Tiling labour", 6500, "HR", true},
                    {"MEASURE", "Site measure and quote", 0, "", true},
                    {"DELIV", "Delivery, metro area", 5500, "", true}};
    for (const auto& row : itemRows) {
        auto it = NewRecord<Item_Rec>();
        it->Code.assign(row.code);
        it->Description = QByteArray(row.text);
        it->Unit_Price = row.price;
        it->Unit_of_Sale.assign(row.unit);
        it->Is_a_Service = row.service;
        it->Is_Taxable = true;
        it->Tax_Category = gst;
        sys.Items().Add(std::move(it));
    }
    (void)free;

    const char* names[] = {"Acme Builders",        "Bayside Renovations",  "Cottesloe Kitchens",
                           "Dunsborough Homes",    "East Perth Interiors", "Fremantle Bathrooms",
                           "Greenwood Developments", "Hillarys Marina Cafe", "Inglewood Property Group",
                           "Joondalup Tiling Co",  "Kalamunda Stone",      "Leederville Studio",
                           "Mandurah Pools",       "Nedlands Medical",     "Osborne Park Flooring",
                           "Peppermint Grove Estate", "Quinns Rocks Surf Club", "Rockingham Renovators",
                           "Subiaco Design House", "Scarborough Apartments", "Trigg Beach Homes",
                           "Victoria Park Bakery", "Wembley Constructions", "Yanchep Landscapes",
                           "Applecross Dental",    "Bassendean Builders",  "Claremont Living",
                           "Dianella Plumbing",    "Ellenbrook Homes",     "Floreat Architects"};
    const char* suburbs[] = {"Perth WA 6000",    "Fremantle WA 6160", "Cottesloe WA 6011",
                             "Subiaco WA 6008",  "Joondalup WA 6027", "Mandurah WA 6210",
                             "Rockingham WA 6168", "Midland WA 6056"};
    const char* firsts[] = {"Sarah", "James", "Mei", "Tom", "Priya", "Liam", "Grace", "Ahmed", "Zoe", "Nick"};
    const char* lasts[] = {"Nguyen", "Smith", "Chen", "O'Brien", "Patel", "Walker", "Rossi", "Khan", "Taylor", "Brown"};
    QList<qint32> customers;
    int n = 0;
    for (const char* name : names) {
        auto c = std::make_unique<TCustomer>();
        // Drops spaces and apostrophes and keeps six letters in capitals, so "Cottesloe Kitchens"
        // becomes COTTES, the code typed into invoice entry later in the tour. A new name needs
        // different first six letters, or two customers would share a code.
        QString code = QString::fromLatin1(name).remove(u' ').remove(u'\'').left(6).toUpper();
        c->Rec.Code.setText(code);
        c->Rec.Name.assign(name);
        c->Rec.Address_Mailing1.setText(QStringLiteral("%1 %2 Street").arg(10 + n * 7).arg(
            QStringList{"Hay", "Murray", "Stirling", "Marine", "Canning", "Albany", "Beaufort", "Oxford"}[n % 8]));
        c->Rec.Address_Mailing2.assign(suburbs[n % 8]);
        c->Rec.Contact_First_Name.assign(firsts[n % 10]);
        // Stepping by 3 visits all ten surnames in another order than the first names. The pairs
        // repeat after ten customers.
        c->Rec.Contact_Surname.assign(lasts[(n * 3) % 10]);
        c->Rec.Salutation.setText(QStringLiteral("Dear %1").arg(QLatin1String(firsts[n % 10])));
        // The parts keep their three and four digits for all 30 names: the last one, n = 29, gives
        // 677 and 8859. A much longer list would outgrow them.
        c->Rec.Telephone_No.setText(QStringLiteral("(08) 9%1 %2").arg(300 + n * 13).arg(1000 + n * 271));
        c->Rec.Email_Address.setText(QStringLiteral("accounts@%1.com.au").arg(code.toLower()));
        // Every third customer, n = 2, 5, 8 and so on, gets the discount terms D2 and the others
        // get N30. No customer gets COD.
        c->Rec.Payment_Terms = terms[n % 3 == 2 ? 1 : 0];
        c->Rec.Tax_Category = gst;
        c->Rec.Credit_Limit = 500000;
        customers << sys.Customers().Add(std::move(c));
        ++n;
    }

    // The customers list holds LRNs, while a document entry names its customer by code, so this
    // turns one into the other. The LRN must exist in the store.
    auto code = [&](qint32 lrn) { return sys.Customers().FindByLRN(lrn)->Rec.Code.text(); };
    auto line = [](const char* item, const char* text, qint64 qty, Money price) {
        DocumentEntryLine l;
        l.itemCode = QLatin1String(item);
        l.description = QLatin1String(text);
        // Quantities are held in ten-thousandths: 40 tiles become 400000.
        l.quantity = qty * 10000;
        l.unitPrice = price;
        // Left empty here and filled in for all rows of a document at once, just before it is
        // saved.
        l.taxCode = QString();
        return l;
    };
    QList<Invoice_Header_Rec*> invoices;
    for (int i = 0; i < 36; ++i) {
        InvoiceEntry e;
        // 7 shares no factor with the 30 customers, so the first 30 invoices go to 30 different
        // ones. The last six go to positions 0, 7, 14, 21, 28 and 5 for a second time.
        const qint32 who = customers[(i * 7) % customers.size()];
        e.customerCode = code(who);
        e.customerRef = QStringLiteral("PO %1").arg(4100 + i * 3);
        // Twelve invoices each for March, April and May, on days 1 to 27, which exist in every
        // month. For i = 13 the day is 1 + 65 % 27 = 12 and the month 3 + 1, so 12 April. The
        // dates do not rise with i within a month.
        e.date = d(1 + (i * 5) % 27, 3 + i / 12, 2024);
        e.terms = sys.Customers().FindByLRN(who)->Rec.Payment_Terms;
        e.finalize = true;
        e.rows << line("TERRA30", "Terracotta floor tile 300 x 300", 40 + i * 10, 450);
        // The remainders vary the length of the invoices: i = 4 has only its tile row, while i = 9
        // also gets adhesive, labour and grout.
        if (i % 2) e.rows << line("ADH20", "Tile adhesive 20 kg bag", 2 + i % 5, 3295);
        if (i % 3 == 0) e.rows << line("LAY", "Tiling labour", 4 + i % 6, 6500);
        if (i % 4 == 1) e.rows << line("GROUT5", "Sanded grout 5 kg, charcoal", 3, 2150);
        if (i % 5 == 2) e.rows << line("DELIV", "Delivery, metro area", 1, 5500);
        for (DocumentEntryLine& l : e.rows)
            l.taxCode = sys.TaxCategories().FindByLRN(gst)->Code.text();
        SavedInvoice saved = SaveInvoiceRecords(sys, e);
        // A save may come back without a header. Such an invoice is left out, so the receipts loop
        // can use each pointer unchecked.
        if (saved.header) invoices << saved.header;
    }
    // Most invoices of March and April paid, some in part.
    int receipts = 0;
    for (Invoice_Header_Rec* inv : invoices) {
        // The counter moves only for invoices dated before May, because the first test ends the
        // condition early for later ones. It counts invoices considered, not receipts posted. With
        // all 24 of March and April saved, the 4th, 8th and so on up to the 24th stay unpaid, six
        // in all.
        if (inv->Date >= d(1, 5, 2024) || (++receipts % 4) == 0) continue;
        ReceiptPosting pay;
        pay.customer = inv->Customer;
        // Asked for anew on each pass, because the receipt posted on the previous pass has to be
        // taken into account.
        pay.number = NextReceiptNumber(sys.Company(), sys.Receipts());
        pay.date = inv->Date + 20;
        pay.paymentMethod = receipts % 3;
        // The 5th, 10th and 15th invoices considered are half paid. The 20th would be too, but as
        // a multiple of four it has already been skipped.
        const Money amount = receipts % 5 == 0 ? inv->Balance / 2 : inv->Balance;
        pay.received = amount;
        // The whole amount received is set against this one invoice, so the two figures must stay
        // equal.
        pay.invoices.push_back({inv->LRN, amount, 0});
        // The posting is checked before anything is written. A receipt with a problem is passed
        // over, and its invoice stays as it was.
        if (!ReceiptPostingProblem(sys, pay).isEmpty()) continue;
        PostedReceipt posted = PostReceipt(sys, pay);
        AnnounceReceipt(sys, posted);
    }
    // A credit note for tiles returned.
    NumberedEntry credit;
    credit.customerCode = code(customers[0]);
    credit.customerRef = QStringLiteral("RA 118");
    credit.date = d(20, 5, 2024);
    credit.number = NextCreditNoteNumber(sys.Company(), sys.CreditNotes());
    credit.notes = QStringLiteral("Returned: 20 tiles damaged in transit");
    credit.rows << line("TERRA30", "Terracotta floor tile 300 x 300", 20, 450);
    credit.rows[0].taxCode = sys.TaxCategories().FindByLRN(gst)->Code.text();
    SaveCreditNoteRecords(sys, credit);
    // Quotes for work not yet ordered.
    for (int i = 0; i < 4; ++i) {
        NumberedEntry q;
        // Picks the customers at positions 3, 8, 13 and 18. The quotes are dated 3, 6, 9 and 12
        // June, all before the day of the tour.
        q.customerCode = code(customers[3 + i * 5]);
        q.date = d(3 + i * 3, 6, 2024);
        q.terms = terms[0];
        q.validFor = 30;
        q.number = NextQuoteNumber(sys.Company(), sys.Quotes());
        q.notes = QStringLiteral("Supply and lay, bathroom and laundry");
        q.rows << line("PORC60", "Porcelain tile 600 x 600, matt grey", 60 + i * 15, 1890)
               << line("WPM", "Waterproofing membrane 4 litre", 2, 8900)
               << line("LAY", "Tiling labour", 16 + i * 4, 6500);
        for (DocumentEntryLine& l : q.rows)
            l.taxCode = sys.TaxCategories().FindByLRN(gst)->Code.text();
        SaveQuoteRecords(sys, q);
    }
}

TEST(ScreenTour, EveryScreenWithASmallCompany)
{
    TourDay day;
    {
        // The first run only builds the company, saves it and shuts down. Its scope ends before
        // the second run starts on the same day, so the screens below show records that have been
        // saved and loaded again.
        ProgramDay::Run run(day);
        ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
        settleTour();
        fillCompany(run.sys());
        run.window().SaveData();
        settleTour();
        EXPECT_TRUE(run.window().close());
        run.session->Shutdown();
    }
    ProgramDay::Run run(day);
    ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
    TMainForm& w = run.window();
    w.show();
    settleTour();
    // The size a user's saved layout gives is not the guide's size.
    w.setGeometry(40, 40, 1280, 800);
    settleTour();
    day.shot(w, QStringLiteral("00-main"));

    const struct
    {
        const char* name;
        const char* file;
    } screens[] = {{"CustomerForm", "01-customers"},         {"InvoiceListForm", "02-invoices"},
                   {"QuoteListForm", "03-quotes"},          {"ListCreditNotesForm", "04-credit-notes"},
                   {"ListReceiptsForm", "05-receipts"},     {"InvoiceEntryForm", "06-invoice-entry"},
                   {"QuoteEntryForm", "07-quote-entry"},    {"CreditNoteEntryForm", "08-credit-note-entry"},
                   {"ReceiptEntryForm", "09-receipt-entry"}, {"ItemForm", "10-items"},
                   {"TaxForm", "11-gst"},                   {"PaymentTermsForm", "12-terms"},
                   {"LetterWritingForm", "13-letters"}};
    // The names are those ShowChildForm knows the screens by. The numbers in front of the file
    // names keep the pictures in tour order when the folder is sorted.
    for (const auto& s : screens) {
        w.ShowChildForm(QLatin1String(s.name));
        settleTour();
        day.shot(w, QLatin1String(s.file));
    }

    // The list screens on a large screen too: the grids take the room.
    w.setGeometry(40, 40, 1920, 1080);
    settleTour();
    for (const auto& s : screens) {
        // Lets five screens through: customers, invoices, quotes, credit notes and receipts. The
        // two list screens named the other way round are why both the end and the start of the
        // name are tested.
        if (!QByteArray(s.name).endsWith("ListForm") && !QByteArray(s.name).startsWith("List") &&
            QByteArray(s.name) != "CustomerForm")
            continue;
        w.ShowChildForm(QLatin1String(s.name));
        settleTour();
        // The suffix keeps these from overwriting the pictures taken at 1280 x 800.
        day.shot(w, QLatin1String(s.file) + QStringLiteral("-1920x1080"));
    }
    w.setGeometry(40, 40, 1280, 800);
    settleTour();

    // A letter with merge fields.
    w.ShowChildForm(QStringLiteral("LetterWritingForm"));
    settleTour();
    if (auto* letter = w.findChild<TLetterWritingForm*>()) {
        // Inserts the first merge field whose name contains the word, in any case. The search
        // starts at entry 1, so entry 0 is never chosen, and nothing is inserted when no name
        // matches.
        auto field = [letter](const char* word) {
            for (int i = 1; i < letter->cbFields()->count(); ++i)
                if (letter->cbFields()->itemText(i).contains(QLatin1String(word), Qt::CaseInsensitive)) {
                    letter->InsertField(letter->cbFields()->itemText(i));
                    return;
                }
        };
        QTextEdit* text = letter->rtfEditor();
        text->insertPlainText(QStringLiteral("14 June 2024\n\n"));
        field("Name");
        text->insertPlainText(QStringLiteral("\n"));
        field("Address");
        text->insertPlainText(QStringLiteral("\n\n"));
        field("Salutation");
        text->insertPlainText(QStringLiteral(
            ",\n\nThank you for your custom over the past year. From July our showroom in "
            "Wharf Street opens on Saturday mornings as well, and our new range of porcelain "
            "and natural stone tiles is on display.\n\n"
            "Accounts on payment terms are reminded that invoices fall due 30 days from their "
            "date.\n\n"
            "Yours sincerely,\n\n\nDavid Harbour\nHarbour Tiles Pty Ltd"));
        day.shot(w, QStringLiteral("13-letters-typed"));
        // The letter was typed only for its picture. Clearing the modified mark keeps it from
        // counting as unsaved text at the end, where the one scripted answer is meant for the
        // invoice.
        letter->Document().body()->setModified(false);
    }

    // An invoice being typed.
    w.ShowChildForm(QStringLiteral("InvoiceEntryForm"));
    settleTour();
    if (auto* invoice = w.findChild<TInvoiceEntryForm*>()) {
        invoice->cbCustomers()->setEditText(QStringLiteral("COTTES"));
        settleTour();
        const QStringList cells[] = {{"PORC60", "45"}, {"ADH20", "6"}, {"GROUT5", "3"}, {"LAY", "12"}};
        int row = 1;
        for (const QStringList& c : cells) {
            // The item goes in before the quantity, in the order a user fills a row.
            for (int column : {int(gcItem), int(gcQuantity)}) {
                TDocumentGrid* grid = invoice->gdDetails();
                grid->SetCurrentCell(row, column);
                // SetCurrentCell counts rows from 1 while the model counts from 0, hence row - 1.
                // The column number is the same for both.
                const QModelIndex index = grid->Model()->index(row - 1, column);
                grid->edit(index);
                QWidget* editor = grid->indexWidget(index);
                if (!editor) continue;
                QLineEdit* edit = qobject_cast<QLineEdit*>(editor);
                // A cell may open a combo box instead of a plain line edit, and the keys then go
                // to the line edit inside it. A box that is not editable has none, and the cell is
                // skipped.
                if (auto* box = qobject_cast<QComboBox*>(editor)) edit = box->lineEdit();
                if (!edit) continue;
                // With the old content selected, the first key replaces it instead of adding to
                // it.
                edit->selectAll();
                QTest::keyClicks(edit, column == gcItem ? c[0] : c[1]);
                QTest::keyClick(edit, Qt::Key_Return);
                // Lets the program deal with the finished cell before the next one is opened.
                settleTour();
            }
            ++row;
        }
        day.shot(w, QStringLiteral("14-invoice-typed"));
    }

    // The viewer on an invoice, and a report's preview.
    // A report asks for its options first; the preview is shot, not the
    // options dialog.
    auto grabDialog = [&day](const QString& name) {
        // Makes the answer to a dialog: a function that takes its picture. It sits behind a shared
        // pointer so that it can queue itself again and live on after grabDialog returns. For
        // "16-report" an options dialog is shot as 16-report-options and accepted, then the
        // preview is shot as 16-report and cancelled. A viewer that opens directly gives one
        // picture.
        auto handler = std::make_shared<std::function<int(QDialog&)>>();
        *handler = [&day, name, handler](QDialog& dialog) {
            if (!qobject_cast<TRTFViewerForm*>(&dialog) && !qobject_cast<TPreviewForm*>(&dialog)) {
                day.shot(dialog, name + QStringLiteral("-options"));
                // Queued before mrOk is returned, because accepting the options is what leads to
                // the next dialog, and that one needs an answer waiting.
                day.answers.pushDialog(*handler);
                return int(mrOk);
            }
            dialog.show();
            settleTour();
            // The size is set after showing and settling, as for the main window.
            dialog.setGeometry(60, 60, 1180, 780);
            day.shot(dialog, name);
            // Closed the way its Close button closes it.
            dialog.reject();
            settleTour();
            return int(mrCancel);
        };
        return [handler](QDialog& dialog) { return (*handler)(dialog); };
    };
    TTollisSystem& sys = run.sys();
    // Position 9 is the tenth invoice, so there must be at least ten.
    if (sys.Invoices().Count() > 9) {
        // The answer has to be queued before the call, since the dialog opens while the call is
        // still running. The reports below keep the same order.
        day.answers.pushDialog(grabDialog(QStringLiteral("15-viewer")));
        service<DocumentOutput>().ViewDocument(&w, OutputRecord(sys.Invoices().Invoice_Header_At(9)));
        settleTour();
    }
    day.answers.pushDialog(grabDialog(QStringLiteral("16-report")));
    service<ReportLaunchers>().PrintAgedBalances();
    settleTour();
    day.answers.pushDialog(grabDialog(QStringLiteral("17-report-customers")));
    service<ReportLaunchers>().PrintCustomerList();
    settleTour();
    day.answers.pushAnswer(mrYes); // leave the typed invoice unsaved
    // The window is closed before the session is shut down, as in the first run, and close()
    // returns true only if the window accepted it.
    EXPECT_TRUE(w.close());
    run.session->Shutdown();
}

} // namespace
