/*
 * Runs the void dialog through SalesVoidEntry with a scripted responder in the user's place, and
 * checks what the void did to the records, the broadcasts, the archived PDFs and the owner window.
 * A test posts its documents, queues the answers, then calls VoidDocument, which opens the dialog
 * and runs the queued script before it returns. The answers therefore have to be queued before the
 * call. The screenshot test at the end works without a queued script and runs only when its
 * environment variable names a folder.
 */
#include "sales/sales_output_hooks.h"
#include "sales/sales_screen_fixture.h"
#include "sales/void_reason_form.h"
#include "store/document_void.h"
#include "store/receipt_posting.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::d;

QStringList listed(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Members are built in this order and destroyed in reverse: the company exists before its system
// is installed as a service, the answers before the responder that refers to them, and the window
// before the entry that takes its address.
struct VoidFixture
{
    test::ReceiptCompany co;
    ServiceInstall<TTollisSystem> useSystem{co.sys};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> useAnswers{answers};
    test::PostedLog window;
    SalesVoidEntry entry{&window};
    QStringList archives;
    // The member initializer copies the hook before the constructor body replaces it. The hooks
    // are global and the replacement captures this, so leaving it installed would let a later void
    // call into a destroyed fixture.
    std::function<void(const TTollisSystem&, const DocumentRecord&)> keptRemover =
        GetSalesOutputHooks().deleteArchivedPDFs;

    VoidFixture()
    {
        GetSalesOutputHooks().deleteArchivedPDFs = [this](const TTollisSystem&,
                                                          const DocumentRecord& document) {
            // The variant holds one kind of document at a time, so at most one branch adds a line:
            // invoice 1 gives I1, receipt 7 gives R7, and other kinds leave no trace.
            if (auto* i = std::get_if<Invoice_Header_Rec*>(&document))
                archives << QStringLiteral("I%1").arg((*i)->Reference_No);
            if (auto* r = std::get_if<Receipt_Header_Rec*>(&document))
                archives << QStringLiteral("R%1").arg((*r)->Reference_No);
        };
    }
    ~VoidFixture() { GetSalesOutputHooks().deleteArchivedPDFs = keptRemover; }

    // Pays the invoice's whole outstanding balance, so an invoice of 10000 gives a receipt of
    // 10000 with nothing left unallocated. The balance is read before PostReceipt runs, which
    // brings it down to zero.
    Receipt_Header_Rec* pay(Invoice_Header_Rec* invoice, qint32 number)
    {
        ReceiptPosting p;
        p.customer = invoice->Customer;
        p.number = number;
        p.date = d(10, 2, 2024);
        p.received = invoice->Balance;
        p.invoices = {{invoice->LRN, invoice->Balance, 0}};
        return PostReceipt(co.sys, p).receipt;
    }
};

TEST(VoidReasonForm, AsksForAReasonThenVoidsAndAnnounces)
{
    VoidFixture f;
    Invoice_Header_Rec* inv = f.co.invoice(f.co.acme, d(1, 2, 2024), 10000);
    Receipt_Header_Rec* r7 = f.pay(inv, 7);
    // Notes broadcasts as message in hexadecimal and kind in decimal, so message 0x8442 of kind 0
    // reads 8442:0.
    struct Listener : ChildScreen
    {
        QStringList heard;
        QString screenClassName() const override { return QStringLiteral("TListener"); }
        bool hasUnsavedData() const override { return false; }
        void receiveBroadcast(quint32 message, quint8 kind, void*) override
        {
            heard << QStringLiteral("%1:%2").arg(message, 0, 16).arg(kind);
        }
    } listener;
    f.co.sys.AddChildForm(&listener);

    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = static_cast<TVoidReasonForm&>(dialog);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Void Invoice 1"));
        EXPECT_EQ(form.eCustomer()->text(), QStringLiteral("Acme Hardware"));
        EXPECT_EQ(form.eDate()->text(), QStringLiteral("01/02/24"));
        // Amounts are in cents: 10000 shows as $100.00.
        EXPECT_EQ(form.eAmount()->text(), QStringLiteral("$100.00"));
        EXPECT_EQ(listed(form.DocList()), QStringList{QStringLiteral("Receipt 7")});
        EXPECT_EQ(form.okButton()->text(), QStringLiteral("Void"));
        // Without a reason nothing happens but the question for one.
        f.answers.pushAnswer(mrOk);
        form.okButton()->click();
        EXPECT_EQ(form.result(), 0);
        EXPECT_EQ(inv->DateVoided, 0);
        form.eVoidReason()->setText(QStringLiteral("Raised in error"));
        form.okButton()->click();
        return form.result();
    });
    VoidEntry& voids = f.entry;
    EXPECT_TRUE(voids.VoidDocument(nullptr, inv));
    // The listener is a local that dies before the company does, and the ASSERT below can leave
    // the function early, so it is taken off the system's list first.
    f.co.sys.RemoveChildForm(&listener);

    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, QStringLiteral("Enter Reason"));
    EXPECT_EQ(f.answers.messages[0].text, QStringLiteral("Please enter a reason to Void Invoice 1"));
    EXPECT_NE(inv->DateVoided, 0);
    EXPECT_EQ(inv->VoidReason, "Raised in error");
    // The 10000 the receipt had put against the invoice becomes unallocated money again.
    EXPECT_EQ(r7->Unallocated_Balance, 10000);
    EXPECT_EQ(f.co.problems(), QString());
    // The receipt's change, the invoice entry voided, the invoice.
    EXPECT_EQ(listener.heard,
              (QStringList{QStringLiteral("8442:0"), QStringLiteral("8405:2"), QStringLiteral("8412:0")}));
    EXPECT_EQ(f.archives, (QStringList{QStringLiteral("R7"), QStringLiteral("I1")}));
    // Posted messages arrive through the event loop, so it has to run before the window's list is
    // read.
    test::settleEvents();
    EXPECT_EQ(f.window.posted, QList<int>{int(WM_SAVE_DATA)});
}

TEST(VoidReasonForm, CancelChangesNothing)
{
    VoidFixture f;
    Invoice_Header_Rec* inv = f.co.invoice(f.co.acme, d(1, 2, 2024), 10000);
    Receipt_Header_Rec* r = f.pay(inv, 1);
    f.answers.pushDialog([](QDialog& dialog) {
        static_cast<TVoidReasonForm&>(dialog).eVoidReason()->setText(QStringLiteral("changed my mind"));
        return int(mrCancel);
    });
    EXPECT_FALSE(f.entry.VoidDocument(nullptr, r));
    EXPECT_EQ(r->DateVoided, 0);
    // Zero means the receipt still pays the invoice in full.
    EXPECT_EQ(inv->Balance, 0);
    EXPECT_TRUE(f.archives.isEmpty());
    test::settleEvents();
    EXPECT_TRUE(f.window.posted.isEmpty());
}

TEST(VoidReasonForm, CashSaleReceiptFromTheLedgerOpensItsInvoice)
{
    VoidFixture f;
    auto [inv, r] = f.co.cashSale(d(3, 2, 2024), 2500);
    f.co.customer(f.co.cash).Rec.Name.assign("Cash Sales");
    f.answers.pushDialog([](QDialog& dialog) {
        auto& form = static_cast<TVoidReasonForm&>(dialog);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Void Invoice 1 and Receipt 1"));
        EXPECT_EQ(form.DocList()->count(), 0);
        form.eVoidReason()->setText(QStringLiteral("Returned"));
        form.okButton()->click();
        return form.result();
    });
    // The ledger entry is passed here, not the receipt header, so VoidDocument has to find the
    // receipt and then the invoice it belongs to.
    EXPECT_TRUE(f.entry.VoidDocument(nullptr, f.co.entryOf(ldReceipt, r->LRN)));
    EXPECT_NE(inv->DateVoided, 0);
    EXPECT_NE(r->DateVoided, 0);
    EXPECT_EQ(f.co.problems(), QString());
}

TEST(VoidReasonForm, NoDialogForWhatCannotBeVoided)
{
    VoidFixture f;
    Invoice_Header_Rec* inv = f.co.invoice(f.co.acme, d(1, 2, 2024), 10000);
    inv->DateVoided = d(2, 2, 2024);
    EXPECT_FALSE(f.entry.VoidDocument(nullptr, inv));
    EXPECT_FALSE(f.entry.VoidDocument(nullptr, f.co.statement(f.co.acme, d(5, 2, 2024))));
    EXPECT_TRUE(f.answers.dialogs.isEmpty());
}

// A receipt whose unallocated money a later receipt used is not offered for
// voiding: the user is told which receipt to void first, and nothing changes.
TEST(VoidReasonForm, ARefusedVoidSaysWhichReceiptToVoidFirst)
{
    VoidFixture f;
    Invoice_Header_Rec* first = f.co.invoice(f.co.acme, d(1, 2, 2024), 5958);
    Invoice_Header_Rec* later = f.co.invoice(f.co.acme, d(5, 2, 2024), 4042);
    // Receipt 1 takes 10000 and puts 5958 on the first invoice, which leaves 4042 unallocated.
    // Receipt 2 receives no money and pays the later invoice with exactly that 4042, so voiding
    // receipt 1 would take away money already used.
    ReceiptPosting p;
    p.customer = f.co.acme;
    p.number = 1;
    p.date = d(10, 2, 2024);
    p.received = 10000;
    p.invoices = {{first->LRN, 5958, 0}};
    Receipt_Header_Rec* r1 = PostReceipt(f.co.sys, p).receipt;
    p.number = 2;
    p.received = 0;
    p.allocated = 4042;
    p.invoices = {{later->LRN, 4042, 0}};
    PostReceipt(f.co.sys, p);
    // Taken once both receipts are posted, so the later comparison shows that the refusal left the
    // company's bytes as they were.
    const QByteArray before = f.co.bytes();

    f.answers.pushAnswer(mrOk);
    EXPECT_FALSE(f.entry.VoidDocument(nullptr, f.co.entryOf(ldReceipt, r1->LRN)));
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, QStringLiteral("Void Receipt 1"));
    EXPECT_EQ(f.answers.messages[0].text, QStringLiteral("Receipt 1 cannot be voided: its unallocated money has been "
                                                         "used by receipt 2. Void receipt 2 first."));
    EXPECT_TRUE(f.answers.dialogs.isEmpty());
    EXPECT_EQ(f.co.bytes(), before);
    EXPECT_EQ(f.co.problems(), QString());
    test::settleEvents();
    EXPECT_TRUE(f.window.posted.isEmpty());
}

// With QM_SHOT_DIR set, pictures of the screen and the dialog on a small
// company are written there to be looked at.
TEST(SalesScreenshots, ReceiptScreenAndVoidDialog)
{
    const QString dir = qEnvironmentVariable("QM_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SHOT_DIR not set";
    test::ReceiptScreen s;
    s.co.customer(s.co.acme).Rec.Bank_Name.assign("Westpac");
    s.co.invoice(s.co.acme, d(5, 2, 2024), 123450);
    s.co.invoice(s.co.acme, d(9, 2, 2024), 5000, s.co.twoPercent);
    s.co.invoice(s.co.acme, d(12, 2, 2024), 88000, s.co.twoPercent);
    s.co.creditNote(s.co.acme, d(14, 2, 2024), 2500);
    s.open();
    s.enterFor(s.co.acme);
    s.screen->ePaymentMethod()->setCurrentIndex(4);
    s.screen->gdInvoices()->item(1, TReceiptEntryForm::icFullyPaid)->setCheckState(Qt::Checked);
    s.screen->gdInvoices()->item(2, TReceiptEntryForm::icFullyPaid)->setCheckState(Qt::Checked);
    s.screen->gdCredits()->item(0, TReceiptEntryForm::ccUseCredit)->setCheckState(Qt::Checked);
    s.screen->btnEquals()->click();
    test::settleEvents();
    EXPECT_TRUE(s.window.grab().save(QDir(dir).filePath(QStringLiteral("receipt_screen.png"))));

    Invoice_Header_Rec* inv = s.co.sys.Invoices().Invoice_Header_At(0);
    // The ticks on the screen are not posted. This receipt is posted directly, which gives the
    // dialog a receipt to list under the invoice.
    ReceiptPosting p;
    p.customer = s.co.acme;
    p.number = 7;
    p.date = d(20, 2, 2024);
    p.received = 50000;
    p.invoices = {{inv->LRN, 50000, 0}};
    PostReceipt(s.co.sys, p);
    s.co.statement(s.co.acme, d(29, 2, 2024));
    // The form is built and loaded without SalesVoidEntry and shown with show(), which returns at
    // once, so the test can grab it while it is open.
    TVoidReasonForm form(s.co.sys, nullptr);
    form.LoadDocument(std::make_unique<TDocumentVoid>(s.co.sys, inv));
    form.eVoidReason()->setText(QStringLiteral("Customer returned the goods"));
    form.show();
    test::settleEvents();
    EXPECT_TRUE(form.grab().save(QDir(dir).filePath(QStringLiteral("void_dialog.png"))));
}

} // namespace
} // namespace qm
