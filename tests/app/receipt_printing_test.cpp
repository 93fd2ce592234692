// The receipt screen of the whole program, as main puts it together, offers
// "Print Receipt" and prints through the document viewer.
#include "common/test_support.h"
#include "program_day.h"

#include "frame/document_output.h"
#include "sales/receipt_entry_form.h"
#include "sales/sales_output_hooks.h"
#include "store/receipt_records.h"

#include <QCheckBox>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// Keeps what the screens hand to the viewer.
struct RecordingOutput : DocumentOutput
{
    QList<const void*> viewed;
    void ViewDocument(QWidget*, const OutputRecord& record) override { viewed << RecordPointer(record); }
    void OutputDocuments(QWidget*, const QList<OutputRecord>&, Mode) override {}
};

} // namespace

TEST(ReceiptPrinting, TheProgramOffersPrintReceiptAndViewsThroughTheViewer)
{
    ProgramDay day(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    {
        ProgramDay::Run run(day);
        ASSERT_EQ(run.session->Start(), QmarkSession::Outcome::Running);
        TMainForm& w = run.window();
        w.ShowChildForm(QStringLiteral("ReceiptEntryForm"));
        settleProgram();
        auto* screen = w.findChild<TReceiptEntryForm*>();
        ASSERT_TRUE(screen);
        EXPECT_FALSE(screen->cbPrintImmediately()->isHidden());

        // The hook reaches whichever viewer is installed.
        RecordingOutput output;
        ServiceInstall<DocumentOutput> install(output);
        auto receipt = New_Receipt_Header_Rec();
        ASSERT_TRUE(GetSalesOutputHooks().viewReceipt);
        GetSalesOutputHooks().viewReceipt(screen, *receipt);
        EXPECT_EQ(output.viewed, QList<const void*>{receipt.get()});
        run.close();
    }
    // Without the program's parts there is nothing to print through.
    EXPECT_FALSE(GetSalesOutputHooks().viewReceipt);
}
