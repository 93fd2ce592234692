// Address, price and bar-code labels on the 21-label sheet.
#include "common/pdf_tools.h"
#include "common/qt_print.h"
#include "core/text_codec.h"
#include "frame/msg_as_hint.h"
#include "label_envelope_fixture.h"
#include "output/labels/bar_code.h"
#include "output/labels/customer_labels.h"
#include "output/labels/item_labels.h"
#include "output/labels/label_envelope_output.h"
#include "output/labels/label_preview.h"
#include "output/labels/label_rules.h"
#include "output/labels/label_sheet.h"
#include "output/labels/starting_label_form.h"
#include "output/pages/page_view.h"

#include <QImage>
#include <QPainter>

#include <QFileDialog>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qm::test {

namespace {

// Expected places are written in millimetres and divided by this, since the sheet geometry works
// in inches: a label 63.5 by 38.1 mm is 2.5 by 1.5 inches.
constexpr double MmInch = 25.4;

// Compares two rectangles in inches. The tolerance absorbs the rounding of the millimetre
// division, and the checks don't stop at the first failure, so one wrong label reports its place
// and size together.
void expectNear(const QRectF& actual, const QRectF& expected, const std::string& what)
{
    EXPECT_NEAR(actual.left(), expected.left(), 1e-9) << what;
    EXPECT_NEAR(actual.top(), expected.top(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

// Keeps the drawing order, which the callers rely on: an address label reads from the name down,
// and an item label ends with its code and its price.
QStringList textsOf(const LabelDrawing& label)
{
    QStringList texts;
    for (const LabelText& t : label.texts)
        texts << t.text;
    return texts;
}

// The sheet as a 300-dpi picture, as a scanner would see the printed labels.
QString renderSheet(const LabelPages& pages, int sheet, const QString& fileName)
{
    const int dpi = 300;
    // A sheet of 210 by 297 mm comes to 2480.3 by 3507.9 pixels. The image gets the rounded 2480
    // by 3508, while the painting below uses the unrounded size so that the labels keep their
    // scale.
    const QSizeF paper = LabelSheetGeometry::PaperSizeInches() * dpi;
    QImage image(paper.toSize(), QImage::Format_RGB32);
    // Qt counts resolution per metre, so 300 dpi becomes 11811. It is set before the painter
    // opens, because a painter sizes point-based fonts by its device's resolution.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage holds undefined pixels; without the fill, the scanner could meet noise between
    // the bars.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintLabelSheet(painter, pages, sheet, QRectF(QPointF(0, 0), paper));
    // The painter must let go of the image before it is saved.
    painter.end();
    image.save(fileName);
    return fileName;
}

// Google Test builds a new fixture for each test, so customers changed, jobs printed and answers
// queued in one test don't reach the next.
struct LabelsTest : ::testing::Test
{
    LabelEnvelopeFixture f;

    void SetUp() override
    {
        // A fifth customer with an address, so that five labels are five
        // customers besides the cash-sale one.
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.assign("NEW");
        c->Rec.Name.assign("New Leaf Cafe");
        c->Rec.Address_Street1.assign("5 Harbour Rd");
        c->Rec.Address_Common4.assign("Manly NSW 2095");
        // The list takes ownership and c is empty afterwards; tests reach this customer through
        // f.customer("NEW"). In code order it comes after CASH and before OLD.
        f.system.Customers().Add(std::move(c));
    }
};


TEST(LabelRules, TheNextRunStartsAfterTheLastLabelPrinted)
{
    // Zero stands for no label used yet, so the run starts at the first place. After 21 the sheet
    // is used up and the count returns to 1.
    EXPECT_EQ(NextStartingLabel(0), 1);
    EXPECT_EQ(NextStartingLabel(7), 8);
    EXPECT_EQ(NextStartingLabel(20), 21);
    EXPECT_EQ(NextStartingLabel(21), 1);
    EXPECT_EQ(NextLabelPosition(21), 1);
    EXPECT_EQ(NextLabelPosition(3), 4);
}

TEST(LabelRules, TheStartingLabelDialogTakesAPlaceOnTheSheetAndUpToAThousandCopies)
{
    struct Case
    {
        int first;
        int copies;
        // When the copies are not shown their value is not judged: 5 with 0 copies is accepted in
        // the last case but refused while they are shown.
        bool copiesShown;
        const char* hint; // empty: accepted
        // Compared only where a hint is expected; in the accepted cases it is just a filler.
        StartingLabelField field;
    };
    const Case cases[] = {
        {1, 1, true, "", StartingLabelField::FirstLabel},
        {21, 1000, true, "", StartingLabelField::FirstLabel},
        {0, 1, true, "Please enter a value between 1 and 21", StartingLabelField::FirstLabel},
        {22, 1, false, "Please enter a value between 1 and 21", StartingLabelField::FirstLabel},
        {5, 0, true, "Please enter a value between 1 and 1000", StartingLabelField::Copies},
        {5, 1001, true, "Please enter a value between 1 and 1000", StartingLabelField::Copies},
        {5, 0, false, "", StartingLabelField::FirstLabel},
    };
    for (const Case& c : cases) {
        const auto problem = CheckStartingLabel(c.first, c.copies, c.copiesShown);
        // With no problem the left side is a null QString, which Qt treats as equal to the empty
        // hint of an accepted case.
        EXPECT_EQ(problem ? problem->message : QString(), QLatin1String(c.hint)) << c.first << " " << c.copies;
        if (problem) {
            EXPECT_EQ(problem->field, c.field) << c.first << " " << c.copies;
        }
    }
    EXPECT_EQ(StartingLabelCaption(1), "Print a label");
    EXPECT_EQ(StartingLabelCaption(4), "Print 4 labels");
}

TEST(LabelRules, AnAddressLabelFallsBackToTheOtherAddressWhenTheChosenOneIsEmpty)
{
    // The second argument of AddressLabelLines chooses the street address when true and the
    // mailing address when false. Here mailing is asked for but empty, so the street line is used.
    // The common lines follow either address, and empty fields leave no blank lines.
    Customer_Rec streetOnly;
    streetOnly.Name.assign("Street Only");
    streetOnly.Address_Street1.assign("1 High St");
    streetOnly.Address_Common5.assign("Wellington");
    EXPECT_EQ(AddressLabelLines(streetOnly, false), (QStringList{"Street Only", "1 High St", "Wellington"}));

    Customer_Rec both = streetOnly;
    // Only the second mailing line is filled: one line anywhere in the mailing address is enough
    // to stop the fallback to the street.
    both.Address_Mailing2.assign("PO Box 9");
    EXPECT_EQ(AddressLabelLines(both, false), (QStringList{"Street Only", "PO Box 9", "Wellington"}));
    EXPECT_EQ(AddressLabelLines(both, true), (QStringList{"Street Only", "1 High St", "Wellington"}));

    Customer_Rec mailingOnly;
    mailingOnly.Name.assign("Mail Only");
    mailingOnly.Address_Mailing1.assign("PO Box 1");
    EXPECT_EQ(AddressLabelLines(mailingOnly, true), (QStringList{"Mail Only", "PO Box 1"}));
}

TEST(LabelSheet, LabelsSitOnTheTwentyOneLabelSheet)
{
    // Places run along the rows, three to a row and seven rows. Columns are 66 mm apart and rows
    // 38.1 mm, so rows touch while columns leave a 2.5 mm gap. Place 20 is the second in the
    // seventh row: 7.25 + 66 = 73.25 mm from the left and 15.15 + 6 * 38.1 = 243.75 mm from the
    // top.
    const struct
    {
        int position;
        double leftMm;
        double topMm;
    } cases[] = {{1, 7.25, 15.15}, {2, 73.25, 15.15}, {3, 139.25, 15.15}, {7, 7.25, 91.35}, {20, 73.25, 243.75},
                 {21, 139.25, 243.75}};
    for (const auto& c : cases)
        expectNear(LabelSheetGeometry::LabelRect(c.position),
                   QRectF(c.leftMm / MmInch, c.topMm / MmInch, 63.5 / MmInch, 38.1 / MmInch),
                   "label " + std::to_string(c.position));
    // The last row ends 15.15 mm above the paper's foot; the last column as
    // far from the right edge as the first from the left.
    const QRectF last = LabelSheetGeometry::LabelRect(21);
    // Worked from the far edges of the paper: 243.75 + 38.1 = 281.85, which leaves 15.15 of 297
    // mm, and 139.25 + 63.5 = 202.75, which leaves 7.25 of 210 mm.
    EXPECT_NEAR((297 / MmInch - last.bottom()) * MmInch, 15.15, 1e-9);
    EXPECT_NEAR((210 / MmInch - last.right()) * MmInch, 7.25, 1e-9);
    // A place outside 1 to 21 gives a null rectangle, not one beyond the paper's edge.
    EXPECT_TRUE(LabelSheetGeometry::LabelRect(0).isNull());
    EXPECT_TRUE(LabelSheetGeometry::LabelRect(22).isNull());
}

TEST(LabelSheet, ARunGoesOnFromItsFirstLabelOntoTheNextSheet)
{
    // Sheets count from 0 but places on a sheet from 1. The places may list just the start of a
    // run: the run of 22 names its first label and leaves the rest to the sheet count and the
    // checks after the loop.
    const struct
    {
        int first;
        int count;
        std::vector<std::pair<int, int>> places; // sheet, position
        int sheets;
    } runs[] = {
        {1, 3, {{0, 1}, {0, 2}, {0, 3}}, 1},
        {7, 3, {{0, 7}, {0, 8}, {0, 9}}, 1},
        {20, 5, {{0, 20}, {0, 21}, {1, 1}, {1, 2}, {1, 3}}, 2},
        {1, 22, {{0, 1}}, 2},
    };
    for (const auto& run : runs) {
        for (size_t i = 0; i < run.places.size(); ++i) {
            // The second argument is the label's index in the run, from 0. Starting at 20, indexes
            // 0 and 1 fill places 20 and 21, and index 2 goes to place 1 of the next sheet.
            const LabelSlot slot = LabelSlotOf(run.first, int(i));
            EXPECT_EQ(std::pair(slot.sheet, slot.position), run.places[i]) << run.first << " label " << i;
        }
        EXPECT_EQ(LabelSheetCount(run.first, run.count), run.sheets) << run.first;
    }
    // Index 21 is the twenty-second label, the first that a full sheet cannot hold.
    EXPECT_EQ(LabelSlotOf(1, 21).sheet, 1);
    EXPECT_EQ(LabelSlotOf(1, 21).position, 1);
}

TEST_F(LabelsTest, AddressLabelsStartWhereTheUserSaysAndWrapOntoASecondSheet)
{
    // The dialog should propose the place after this one, 20, which leaves two places on the first
    // sheet and forces the run onto a second.
    f.appSettings.Last_Label_Printed = 19;
    TCustomerView view;
    f.fill(view, {"ACME", "BETA", "CASH", "NEW", "OLD", "ZED"});
    QString caption;
    int proposed = 0;
    // Runs while Print waits for the dialog, so what it sees is stored by reference and checked
    // after Print returns. It presses the button without changing a value, which accepts the
    // proposed start.
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TGetStartingLabelForm&>(dialog);
        caption = form.windowTitle();
        proposed = form.seFirstLabel()->value();
        // isHidden reads the widget's own hidden flag, so the answer holds even if the dialog is
        // never shown on a screen; isVisible would also depend on its parents.
        EXPECT_TRUE(form.liCopies()->isHidden());
        EXPECT_FALSE(form.liAddress()->isHidden());
        form.okButton()->click();
        return form.result();
    });

    // The printer stays a local variable because its pages are examined after the run.
    TAddressLabelPrinter printer(view);
    ASSERT_EQ(printer.Print(), LabelRunOutcome::Printed);

    // The dialog counts the view as it came; the cash-sale customer gets no
    // label, and stays in the caller's view.
    EXPECT_EQ(caption, "Print 6 labels");
    EXPECT_EQ(proposed, 20);
    EXPECT_EQ(view.Count(), 6);
    ASSERT_EQ(f.printers.jobs.size(), 1);
    // Six customers less the cash-sale one make five labels: places 20 and 21 on the first sheet,
    // then 1 to 3 on the second.
    EXPECT_EQ(f.printers.jobs[0].pages, 2);
    EXPECT_EQ(f.printers.jobs[0].printer, "Office Laser");
    EXPECT_EQ(f.printers.jobs[0].paper, LabelSheetGeometry::PaperSizeInches());

    const LabelPages& pages = printer.Pages();
    ASSERT_EQ(pages.sheetCount(), 2);
    ASSERT_EQ(pages.sheet(0).size(), 2u);
    ASSERT_EQ(pages.sheet(1).size(), 3u);
    const int positions[] = {20, 21, 1, 2, 3};
    // labels() gives one flat list across the sheets in printing order, which is why index 2 is
    // already the first place of the second sheet.
    const auto labels = pages.labels();
    for (size_t i = 0; i < labels.size(); ++i)
        expectNear(labels[i]->rect, LabelSheetGeometry::LabelRect(positions[i]), "label " + std::to_string(i + 1));
    // No address was chosen in the dialog, so these are the lines of its default choice. CASH is
    // skipped, which makes NEW the third label; ZED, the fifth, has no address and shows just its
    // name.
    EXPECT_EQ(textsOf(*labels[0]), (QStringList{"Acme Pty Ltd", "PO Box 1", "Sydney NSW 2000"}));
    EXPECT_EQ(textsOf(*labels[1]), (QStringList{"Beta & Sons", "2 Main St"}));
    EXPECT_EQ(textsOf(*labels[2]), (QStringList{"New Leaf Cafe", "5 Harbour Rd", "Manly NSW 2095"}));
    EXPECT_EQ(textsOf(*labels[4]), (QStringList{"Zed \"Quoted\" Ltd"}));
    // The lines start a tenth of an inch inside the label, one line apart.
    const LabelText& name = labels[0]->texts[0];
    EXPECT_NEAR(name.rect.left(), labels[0]->rect.left() + 0.1, 1e-9);
    EXPECT_NEAR(name.rect.top(), labels[0]->rect.top() + 0.1, 1e-9);
    EXPECT_NEAR(labels[0]->texts[1].rect.top() - name.rect.top(), TextMeasure::lineHeight(name.font), 1e-9);
    EXPECT_EQ(name.font, (OutputFont{"Arial", 12, false, false}));

    // The next run starts after the last label printed.
    EXPECT_EQ(f.appSettings.Last_Label_Printed, 3);
}

TEST_F(LabelsTest, TheStreetAddressGoesOnTheLabelsWhenChosen)
{
    TCustomerView view;
    f.fill(view, {"BETA", "NEW"});
    // With both addresses filled in, the street lines expected below can come only from the choice
    // in the dialog, not from the fallback for an empty address.
    f.customer("NEW")->Rec.Address_Mailing1.assign("PO Box 77");
    // The empty braces leave the copies alone, and true selects the street address.
    answerStartingLabel(f.answers, 1, {}, true);
    TAddressLabelPrinter printer(view);
    ASSERT_EQ(printer.Print(), LabelRunOutcome::Printed);
    const auto labels = printer.Pages().labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(textsOf(*labels[1]), (QStringList{"New Leaf Cafe", "5 Harbour Rd", "Manly NSW 2095"}));
}

// Address fields hold 60 characters; a line too long for the label wraps
// onto its free lines first and is set smaller only when the wrapped lines
// do not fit the label, so that it stays whole as far as it can.
TEST(AddressLabelLayout, ALongLineWrapsBeforeItIsSetSmallerAndIsCutLast)
{
    const AddressLabelLayout layout = TAddressLabelPrinter::Layout();
    const QRectF label = LabelSheetGeometry::LabelRect(1);
    // A tenth of an inch is kept free on either side, so lines have 2.3 inches of the 2.5, and all
    // lines together 1.3 inches of the 1.5 in height.
    const double width = label.width() - 0.2;
    const double height = label.height() - 0.2;
    const QString sixty = QStringLiteral("Harbourside Marine Engineering and Yacht Management Holdings"); // 60
    ASSERT_EQ(sixty.size(), 60);
    // With no space in it, this word offers no place to wrap, so it tests the limit in width where
    // the six long lines test the limit in height.
    const QString word = QString(45, QLatin1Char('W'));
    struct Case
    {
        QStringList lines;
        bool smaller; // some line set below the full size
        bool cut;
    };
    // The cases climb through the stages: free lines take the wrapped text at full size; three
    // long lines need a smaller size; six long lines don't fit even so and are cut; the unbroken
    // word is cut too.
    const Case cases[] = {
        {{sixty, QStringLiteral("PO Box 1"), QStringLiteral("Sydney NSW 2000")}, false, false},
        {{sixty, sixty, sixty, QStringLiteral("Sydney NSW 2000")}, true, false},
        {{sixty, sixty, sixty, sixty, sixty, sixty}, true, true},
        {{QStringLiteral("Acme"), word}, true, true},
    };
    for (const Case& c : cases) {
        const std::string what = c.lines.join(QLatin1Char('/')).toStdString();
        const AddressLabelLayout::Result r = layout.LayOut(c.lines);
        EXPECT_EQ(r.cut, c.cut) << what;
        bool smaller = false;
        double used = 0;
        // Comparing words instead of lines leaves the wrapping points open while still noticing a
        // lost, split or reordered word.
        QStringList words;
        for (const AddressLabelLine& line : r.lines) {
            // The limits on width, on the smallest size and below on total height hold for cut
            // labels as well: cutting loses text but never lets it run over the edge.
            EXPECT_LE(TextMeasure::width(line.font, line.text), width + 1e-9) << what;
            EXPECT_GE(line.font.pointSize, AddressLabelMinimumPoints) << what;
            smaller = smaller || line.font.pointSize < 12;
            used += TextMeasure::lineHeight(line.font);
            words << line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        EXPECT_EQ(smaller, c.smaller) << what;
        EXPECT_LE(used, height + 1e-9) << what;
        // A cut label has lost text, so its words can't be compared with the input.
        if (!c.cut) {
            // Every word is there, whole and in order; a line that fits
            // stays at the full size.
            QStringList expected;
            for (const QString& line : c.lines)
                expected << line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            EXPECT_EQ(words, expected) << what;
            // A result line equal to an input line was not wrapped. In the second case this
            // demands that the short last line stays at full size even though the long ones
            // shrink.
            for (const AddressLabelLine& line : r.lines)
                if (c.lines.contains(line.text))
                    EXPECT_EQ(line.font, AddressLabelLayout::FullFont()) << what;
        }
    }
    // The sixty characters take more than one line at the full size.
    const AddressLabelLayout::Result first = layout.LayOut({sixty});
    // Guards the premise of the cases above: if sixty characters fitted on one line, the first
    // case would pass without wrapping anything.
    EXPECT_GE(first.lines.size(), 2u);
    for (const AddressLabelLine& line : first.lines)
        EXPECT_EQ(line.font, AddressLabelLayout::FullFont());
}

TEST_F(LabelsTest, LongAddressLinesWrapOnTheLabelAndCutLabelsAreNamedFirst)
{
    TCustomerView view;
    f.fill(view, {"ACME", "NEW"});
    const QString sixty = QStringLiteral("Harbourside Marine Engineering and Yacht Management Holdings");
    // A reference into the customer list, so the changes made further down also reach the later
    // printers, which use the same view.
    Customer_Rec& rec = f.customer("NEW")->Rec;
    rec.Address_Mailing1.assign(sixty.toLatin1().constData());
    rec.Address_Mailing2.assign("Level 12, The Harbourside Commercial Tower, 1 Wharf Road");
    answerStartingLabel(f.answers, 1, {}, false);
    TAddressLabelPrinter printer(view);
    ASSERT_EQ(printer.Print(), LabelRunOutcome::Printed);
    EXPECT_TRUE(f.answers.messages.isEmpty());
    const LabelDrawing& label = *printer.Pages().labels()[1];
    // Wrapped lines are joined with a space again, so a long address line is found whole if
    // nothing was dropped between its pieces.
    const QString joined = textsOf(label).join(QLatin1Char(' '));
    EXPECT_TRUE(joined.contains(sixty)) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("1 Wharf Road"))) << joined.toStdString();
    EXPECT_TRUE(joined.endsWith(QStringLiteral("Manly NSW 2095")));
    // Each line under the one before, inside the label.
    for (size_t i = 1; i < label.texts.size(); ++i)
        EXPECT_NEAR(label.texts[i].rect.top() - label.texts[i - 1].rect.top(),
                    TextMeasure::lineHeight(label.texts[i - 1].font), 1e-9);
    // The lines are stacked from the top, so if the last one ends inside the label, the others do
    // too.
    EXPECT_LE(label.texts.back().rect.bottom(), label.rect.bottom());
    // With QM_SHOT_DIR set, the sheet is kept there to look at.
    const QString shots = qEnvironmentVariable("QM_SHOT_DIR");
    // Without the variable, the picture goes into the test's own directory.
    renderSheet(printer.Pages(), 0,
                (shots.isEmpty() ? f.dir.path() : shots) + QStringLiteral("/address_long_lines.png"));

    // An address that cannot fit: the user hears whose label is cut, and No
    // prints nothing.
    rec.Address_Mailing3.assign(sixty.toLatin1().constData());
    // Together with the lines set earlier, the label now has six long lines: name, three mailing
    // lines and two common ones. That is the kind of load the layout cuts.
    rec.Address_Common4.assign(sixty.toLatin1().constData());
    rec.Address_Common5.assign(sixty.toLatin1().constData());
    rec.Name.assign(sixty.toLatin1().constData());
    // One job was printed above, so the checks below compare with this count instead of zero.
    const int jobs = int(f.printers.jobs.size());
    answerStartingLabel(f.answers, 1, {}, false);
    // Answers must be queued before Print is called, because Print returns only after its dialogs
    // and questions are answered.
    f.answers.pushAnswer(mrNo);
    TAddressLabelPrinter again(view);
    EXPECT_EQ(again.Print(), LabelRunOutcome::Cancelled);
    // The first run left no message, so the single one here belongs to this run, and the customer
    // is named once.
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, TAddressLabelPrinter::Caption());
    EXPECT_EQ(f.answers.messages[0].text,
              "The address does not fit on the label of this customer, so the label is cut:\r\r" + rec.Name.text() +
                  "\r\rPrint the labels anyway?");
    EXPECT_EQ(int(f.printers.jobs.size()), jobs);

    answerStartingLabel(f.answers, 1, {}, false);
    f.answers.pushAnswer(mrYes);
    TAddressLabelPrinter anyway(view);
    EXPECT_EQ(anyway.Print(), LabelRunOutcome::Printed);
    // Yes accepts the cut label, and the whole run goes out as one further job.
    EXPECT_EQ(int(f.printers.jobs.size()), jobs + 1);
}

TEST_F(LabelsTest, CancellingTheStartingLabelPrintsNothingAndKeepsThePosition)
{
    f.appSettings.Last_Label_Printed = 7;
    TCustomerView view;
    f.fill(view, {"ACME", "BETA"});
    // Closes the dialog without touching its values, as the user would by pressing Cancel.
    f.answers.pushDialog([](QDialog&) { return int(mrCancel); });
    EXPECT_EQ(PrintAddressLabels(view), LabelRunOutcome::Cancelled);
    EXPECT_TRUE(f.printers.jobs.isEmpty());
    // No label was used, so the next run must still propose place 8.
    EXPECT_EQ(f.appSettings.Last_Label_Printed, 7);
}

TEST_F(LabelsTest, ARunThatDoesNotReachThePrinterIsReportedAndKeepsThePosition)
{
    f.appSettings.Last_Label_Printed = 4;
    // Makes the print job fail after the dialog was accepted, so the failure comes from the
    // printer and not from the user.
    f.printers.fail = true;
    TCustomerView view;
    f.fill(view, {"ACME"});
    answerStartingLabel(f.answers, 5);
    // Acknowledges the error message that the failed run shows.
    f.answers.pushAnswer(mrOk);
    EXPECT_EQ(PrintAddressLabels(view), LabelRunOutcome::Failed);
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].text, "The labels could not be printed to Office Laser.");
    // Had the place moved on to 5, the next run would skip a label that is still blank.
    EXPECT_EQ(f.appSettings.Last_Label_Printed, 4);
}

TEST_F(LabelsTest, TheLabelQuestionClearsTheMarksOnlyAfterNoOrPrinting)
{
    TCustomerView view;
    f.fill(view, {"ACME", "BETA", "ZED"});
    // Reads the marks from the customers themselves, in view order, so each call shows their state
    // at that moment.
    const auto marks = [&] {
        QList<bool> m;
        for (TCustomer* c : view)
            m << c->Rec.Label_Required;
        return m;
    };
    const auto markAll = [&] {
        for (TCustomer* c : view)
            c->Rec.Label_Required = true;
    };

    // No: the marks go, nothing is printed.
    markAll();
    // No dialog is queued here, since a No ends the matter before the starting label is asked for.
    f.answers.pushAnswer(mrNo);
    PromptPrintAddressLabels(view);
    EXPECT_EQ(f.answers.messages.last().caption, "Print labels?");
    EXPECT_EQ(f.answers.messages.last().text, "There are 3 labels to print. Print them now?");
    EXPECT_EQ(f.answers.messages.last().imageIndex, 38);
    EXPECT_EQ(marks(), (QList<bool>{false, false, false}));
    EXPECT_TRUE(f.printers.jobs.isEmpty());

    // Yes, then Cancel at the starting label: the marks stay for next time.
    markAll();
    f.answers.pushAnswer(mrYes);
    f.answers.pushDialog([](QDialog&) { return int(mrCancel); });
    PromptPrintAddressLabels(view);
    // Cancelling is not a refusal: if the marks went here, these customers would not be offered
    // their labels again.
    EXPECT_EQ(marks(), (QList<bool>{true, true, true}));
    EXPECT_TRUE(f.printers.jobs.isEmpty());

    // Yes and printed: the marks go.
    f.answers.pushAnswer(mrYes);
    // The marks are still set from the cancelled run, so this run also shows that a second attempt
    // can finish the work.
    answerStartingLabel(f.answers, 1);
    PromptPrintAddressLabels(view);
    EXPECT_EQ(marks(), (QList<bool>{false, false, false}));
    EXPECT_EQ(f.printers.jobs.size(), 1);

    TCustomerView one;
    f.fill(one, {"ACME"});
    f.answers.pushAnswer(mrNo);
    // ACME's mark was cleared by the run above, yet the question still comes: the count is taken
    // from the view, not from the marks.
    PromptPrintAddressLabels(one);
    EXPECT_EQ(f.answers.messages.last().caption, "Print label?");
    EXPECT_EQ(f.answers.messages.last().text, "There is one label to print. Print it now?");

    // The cash-sale customer alone: nothing to print, and the run is done.
    TCustomerView cash;
    f.fill(cash, {"CASH"});
    // Set beforehand so that its clearing can be seen. The question and the dialog still appear,
    // but no label is left to print.
    f.customer("CASH")->Rec.Label_Required = true;
    f.answers.pushAnswer(mrYes);
    answerStartingLabel(f.answers, 1);
    PromptPrintAddressLabels(cash);
    EXPECT_FALSE(f.customer("CASH")->Rec.Label_Required);
    // Still the one job from the marked run above; an empty run sends nothing to the printer.
    EXPECT_EQ(f.printers.jobs.size(), 1);
}

TEST_F(LabelsTest, TheStartingLabelDialogPointsAtAWrongValue)
{
    TGetStartingLabelForm form;
    // The copies are judged only while shown, so without this the zero below would be accepted.
    form.liCopies()->show();
    // A QSpinBox clamps a value to its range, so the range must reach past 21 for the form's own
    // check to see 22 and show its hint.
    form.seFirstLabel()->setValue(22);
    form.okButton()->click();
    // A result of mrNone means the form has not accepted the values; the user stays in it and can
    // correct them.
    EXPECT_EQ(form.result(), mrNone);
    EXPECT_EQ(form.msgHint()->text(), "Please enter a value between 1 and 21");
    // Once the first value is right, the complaint moves on to the copies: one problem is shown at
    // a time.
    form.seFirstLabel()->setValue(21);
    form.seCopies()->setValue(0);
    form.okButton()->click();
    EXPECT_EQ(form.result(), mrNone);
    EXPECT_EQ(form.msgHint()->text(), "Please enter a value between 1 and 1000");
    form.seCopies()->setValue(3);
    form.okButton()->click();
    EXPECT_EQ(form.result(), mrOk);
}

TEST_F(LabelsTest, EachItemGetsItsCopiesOnConsecutiveLabels)
{
    TItemView items;
    items.Add(f.item("GADG"));
    items.Add(f.item("WID"));
    QString caption;
    // Three copies of two items starting at 19 fill places 19 to 21 and then 1 to 3 of a second
    // sheet. The caption counts the items, not the six labels.
    answerStartingLabel(f.answers, 19, 3, {}, &caption);
    TItemLabelPrinter printer(items);
    ASSERT_EQ(printer.Print(), LabelRunOutcome::Printed);
    EXPECT_EQ(caption, "Print 2 labels");

    const auto labels = printer.Pages().labels();
    ASSERT_EQ(labels.size(), 6u);
    // Copies of one item stay together; the run does not print the whole list three times over.
    const char* codes[] = {"GADG", "GADG", "GADG", "WID", "WID", "WID"};
    for (size_t i = 0; i < labels.size(); ++i) {
        const QStringList texts = textsOf(*labels[i]);
        ASSERT_GE(texts.size(), 2) << i;
        // The code is found from the end, because a description may take several lines before it;
        // the size check above keeps this index valid.
        EXPECT_EQ(texts[texts.size() - 2], QLatin1String(codes[i])) << i;
    }
    EXPECT_EQ(textsOf(*labels[0]), (QStringList{"Gadget", "GADG", "$25.00"}));
    EXPECT_EQ(textsOf(*labels[3]), (QStringList{"Widget & bracket", "WID", "$10.00"}));
    EXPECT_EQ(printer.Pages().sheetCount(), 2);
    EXPECT_EQ(f.appSettings.Last_Label_Printed, 3);

    // Code on the left and price on the right of the line above the inner
    // bottom.
    const LabelDrawing& first = *labels[0];
    const LabelText& code = first.texts[1];
    const LabelText& price = first.texts[2];
    const double lineHeight = TextMeasure::lineHeight(code.font);
    // Code and price are placed from the bottom of the label upwards, so they stay put however
    // long the description is.
    EXPECT_NEAR(code.rect.bottom(), first.rect.bottom() - 0.1, 1e-9);
    EXPECT_NEAR(code.rect.top(), first.rect.bottom() - 0.1 - lineHeight, 1e-9);
    EXPECT_NEAR(code.rect.left(), first.rect.left() + 0.1, 1e-9);
    EXPECT_EQ(code.align, Qt::AlignLeft);
    EXPECT_NEAR(price.rect.right(), first.rect.right() - 0.1, 1e-9);
    EXPECT_EQ(price.align, Qt::AlignRight);
}

TEST_F(LabelsTest, ALongDescriptionIsCutAtWholeLinesAboveTheCodeAndPrice)
{
    Item_Rec* gadget = f.item("GADG");
    QByteArray words;
    // Numbered words, 40 of them, give far more text than a label holds and show by their numbers
    // where the text begins.
    for (int i = 1; i <= 40; ++i)
        words += "word" + QByteArray::number(i) + ' ';
    gadget->Description = words.trimmed();
    TItemView items;
    items.Add(gadget);

    // The last two texts are code and price and the rest is description, so a label needs at least
    // these two. The pointers lead into the label, so its printer must outlive the list.
    const auto descriptionLines = [](const LabelDrawing& label) {
        QList<const LabelText*> lines(label.texts.size() - 2);
        for (size_t i = 0; i + 2 < label.texts.size(); ++i)
            lines[qsizetype(i)] = &label.texts[i];
        return lines;
    };

    answerStartingLabel(f.answers, 1, 1);
    TItemLabelPrinter prices(items);
    ASSERT_EQ(prices.Print(), LabelRunOutcome::Printed);
    const LabelDrawing& label = *prices.Pages().labels()[0];
    const auto lines = descriptionLines(label);
    const LabelText& bottom = label.texts[label.texts.size() - 2];
    const double lineHeight = TextMeasure::lineHeight(bottom.font);
    ASSERT_FALSE(lines.isEmpty());
    // As many whole lines as fit over the bottom line, and no more.
    EXPECT_LE(lines.last()->rect.bottom(), bottom.rect.top() + 1e-9);
    // One more line would have run into the code and price, so no room was given away.
    EXPECT_GT(lines.last()->rect.bottom() + lineHeight, bottom.rect.top());
    for (const LabelText* line : lines)
        EXPECT_LE(TextMeasure::width(line->font, line->text), label.rect.width() - 0.2 + 1e-9) << line->text;
    EXPECT_TRUE(lines[0]->text.startsWith("word1 word2"));

    // The bar-code label keeps the description within 0.64 inch.
    answerStartingLabel(f.answers, 1, 1);
    TItemBarCodePrinter codes(items);
    ASSERT_EQ(codes.Print(), LabelRunOutcome::Printed);
    const LabelDrawing& coded = *codes.Pages().labels()[0];
    const auto codedLines = descriptionLines(coded);
    ASSERT_FALSE(codedLines.isEmpty());
    // The bar code takes space in the lower part, so the same text gets fewer lines here than on
    // the price label.
    EXPECT_LT(codedLines.size(), lines.size());
    EXPECT_LE(codedLines.last()->rect.bottom() - (coded.rect.top() + 0.1), 0.64 + 1e-9);
}

TEST(BarCode, Code128HasItsStartStopAndQuietZonesLeftOut)
{
    const BarCodeBars bars = Code128Bars(QStringLiteral("GADG"));
    ASSERT_FALSE(bars.isEmpty());
    // Start, four data characters, check character: 11 modules each; stop 13.
    EXPECT_DOUBLE_EQ(bars.modules, 6 * 11 + 13);
    // Six symbols of 11 modules and a stop of 13 make 79. The first bar starts at 0 and the last
    // ends at 79, so whoever draws the bars must add the quiet zones.
    EXPECT_DOUBLE_EQ(bars.bars.front().start, 0);
    EXPECT_DOUBLE_EQ(bars.bars.back().start + bars.bars.back().width, bars.modules);
    // An empty code gives no bars at all, not a start and stop with nothing between them.
    EXPECT_TRUE(Code128Bars(QString()).isEmpty());
}

TEST_F(LabelsTest, TheBarCodeOnABarCodeLabelScansAsTheItemCode)
{
    Item_Rec* widget = f.item("WID");
    // The new code adds digits and a hyphen to the letters of GADG. The item is changed through
    // the pointer fetched before, since it no longer goes by its old code.
    widget->Code.assign("WID-0042");
    TItemView items;
    items.Add(f.item("GADG"));
    items.Add(widget);
    answerStartingLabel(f.answers, 4, 1);
    TItemBarCodePrinter printer(items);
    ASSERT_EQ(printer.Print(), LabelRunOutcome::Printed);

    const auto labels = printer.Pages().labels();
    ASSERT_EQ(labels.size(), 2u);
    for (const LabelDrawing* label : labels) {
        ASSERT_FALSE(label->bars.empty());
        // A quiet zone of ten modules on either side, 0.75 inch below the
        // top, half an inch high.
        const double quiet = Code128QuietZoneModules * BarCodePlacement::Module;
        EXPECT_NEAR(label->bars.front().left(), label->rect.left() + quiet, 1e-9);
        // The quiet zone must also be at least an eighth of an inch, whatever the module width
        // comes to.
        EXPECT_GE(label->bars.front().left() - label->rect.left(), 0.125 - 1e-9);
        // The longer code has the wider bars, and its right quiet zone must still fit on the
        // label.
        EXPECT_LE(label->bars.back().right() + quiet, label->rect.right());
        EXPECT_NEAR(label->bars.front().top(), label->rect.top() + 0.75, 1e-9);
        EXPECT_NEAR(label->bars.front().height(), 0.5, 1e-9);
    }

    // The checks above cover the placing; this one has a real decoder read the painted sheet, so a
    // wrong pattern or check character would show.
    const QString image = renderSheet(printer.Pages(), 0, f.dir.filePath(QStringLiteral("codes.png")));
    // With --raw, zbarimg prints just the decoded text, one code to a line, and -q drops its
    // statistics.
    QStringList decoded = runTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), image})
                              .split(u'\n', Qt::SkipEmptyParts);
    // The order in which the decoder finds the codes is not the order of the labels, so both sides
    // are compared sorted.
    decoded.sort();
    EXPECT_EQ(decoded, (QStringList{"GADG", "WID-0042"}));
}

TEST(BarCode, OnlyPrintableAsciiReadsBackAsTheCode)
{
    struct Case
    {
        QString code;
        bool readsBack;
    };
    // Space and tilde are the two ends of printable ASCII and must pass. The tab is ASCII but not
    // printable, the accented letters and currency signs lie outside it, and an empty code has
    // nothing to read back.
    const Case cases[] = {
        {QStringLiteral("GADG"), true},          {QStringLiteral("WID-0042"), true},
        {QStringLiteral(" ~!"), true},           {QString::fromUtf8("\u20acURO"), false},
        {QString::fromUtf8("caf\u00e9"), false}, {QString::fromUtf8("na\u00efve"), false},
        {QString::fromUtf8("\u00a35"), false},   {QString::fromUtf8("\u00c9CLAIR"), false},
        {QStringLiteral("A\tB"), false},         {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code128ReadsBack(c.code), c.readsBack) << c.code.toStdString();
}

// A code no bar code reads back as is named before the run; its label goes
// without bars only when the user agrees, and the other labels still scan.
TEST_F(LabelsTest, ItemCodesThatNoBarCodeReadsBackAsAreNamedBeforeTheRun)
{
    Item_Rec* widget = f.item("WID");
    // The code is stored as Windows-1252 bytes, so the accented letter is one byte above the ASCII
    // range.
    widget->Code.assign(ToWin1252(QString::fromUtf8("caf\u00e9")));
    TItemView items;
    items.Add(f.item("GADG"));
    items.Add(widget);

    // With just this No queued, the run must end before the starting-label dialog: the question
    // about the codes comes first.
    f.answers.pushAnswer(mrNo);
    TItemBarCodePrinter refused(items);
    EXPECT_EQ(refused.Print(), LabelRunOutcome::Cancelled);
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].text,
              QString::fromUtf8("This item code cannot be printed as a bar code that reads back as the code:\r\r"
                                "caf\u00e9\r\rOnly the letters, digits and signs of plain ASCII can be. "
                                "Print its label without a bar code?"));
    EXPECT_TRUE(f.printers.jobs.isEmpty());

    f.answers.pushAnswer(mrYes);
    answerStartingLabel(f.answers, 1, 1);
    TItemBarCodePrinter printer(items);
    ASSERT_EQ(printer.Print(), LabelRunOutcome::Printed);
    const auto labels = printer.Pages().labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_FALSE(labels[0]->bars.empty());
    EXPECT_TRUE(labels[1]->bars.empty());
    // The label loses its bars but keeps the code as text, so the item can still be told from it.
    EXPECT_EQ(textsOf(*labels[1])[1], QString::fromUtf8("caf\u00e9"));
    const QString image = renderSheet(printer.Pages(), 0, f.dir.filePath(QStringLiteral("codes.png")));
    // A single code is decoded from the sheet, which shows that the other label has no bars a
    // scanner would pick up.
    EXPECT_EQ(runTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), image}).trimmed(),
              QStringLiteral("GADG"));

    // Several are named together; the price labels ask nothing.
    f.item("GADG")->Code.assign(ToWin1252(QString::fromUtf8("\u20acURO")));
    // Emptied so that the counts below start from zero again.
    f.answers.messages.clear();
    f.answers.pushAnswer(mrNo);
    TItemBarCodePrinter both(items);
    EXPECT_EQ(both.Print(), LabelRunOutcome::Cancelled);
    ASSERT_EQ(f.answers.messages.size(), 1);
    // With two codes the wording turns to the plural, and the codes are listed in the order of the
    // items in the view.
    EXPECT_TRUE(f.answers.messages[0].text.contains(
        QString::fromUtf8("as the codes:\r\r\u20acURO\rcaf\u00e9\r\r")));
    answerStartingLabel(f.answers, 1, 1);
    TItemLabelPrinter prices(items);
    EXPECT_EQ(prices.Print(), LabelRunOutcome::Printed);
    // Still the one message from the refused bar-code run, so the price labels printed without a
    // question about the codes.
    EXPECT_EQ(f.answers.messages.size(), 1);
}

TEST_F(LabelsTest, UnderTheTestingSwitchTheLabelsAreShownFirst)
{
    // The fixture switches this off again when it is destroyed, so later tests print directly.
    SetTestingSwitch(true);
    TCustomerView view;
    f.fill(view, {"ACME"});
    answerStartingLabel(f.answers, 1);
    QString caption;
    // The second dialog of the run is the preview, which opens after the starting label is
    // accepted.
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& preview = dynamic_cast<TLabelPreviewForm&>(dialog);
        caption = preview.windowTitle();
        EXPECT_EQ(preview.pvPanel()->pageCount(), 1);
        // Prints from within the preview and then closes it with Cancel. The run must still count
        // as printed, because what decides is whether the labels went to the printer, not how the
        // preview was closed.
        preview.tiPrintClick();
        return int(mrCancel);
    });
    EXPECT_EQ(PrintAddressLabels(view), LabelRunOutcome::Printed);
    EXPECT_EQ(caption, "Address Labels (Avery L7160)");
    EXPECT_EQ(f.printers.jobs.size(), 1);

    // Closed without printing: nothing went to paper.
    answerStartingLabel(f.answers, 2);
    f.answers.pushDialog([](QDialog&) { return int(mrCancel); });
    EXPECT_EQ(PrintAddressLabels(view), LabelRunOutcome::Cancelled);
    EXPECT_EQ(f.printers.jobs.size(), 1);
    // The second run was to start at place 2 but printed nothing, so the place stays where the
    // first run left it.
    EXPECT_EQ(f.appSettings.Last_Label_Printed, 1);
}

TEST_F(LabelsTest, WithoutAPrintQueueLabelsArePrintedToAPdfFile)
{
    OutputLabelsEnvelopes launchers;
    TCustomerView view;
    f.fill(view, {"ACME"});
    // With no printer names and no default printer, the run has to offer a file instead.
    f.printers.names.clear();
    f.printers.defaultName.clear();
    const QString target = f.dir.filePath(QStringLiteral("labels.pdf"));
    answerStartingLabel(f.answers, 1);
    QString offered;
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& fd = dynamic_cast<QFileDialog&>(dialog);
        // Read before the file is changed below, so this is the name that the dialog itself
        // proposes.
        offered = QFileInfo(fd.selectedFiles().value(0)).fileName();
        fd.selectFile(target);
        return int(QDialog::Accepted);
    });
    launchers.PrintAddressLabels(view);
    EXPECT_TRUE(f.answers.messages.isEmpty());
    EXPECT_EQ(offered, "Address Labels (Avery L7160).pdf");
    // Writing the file does not pass through the print queue, so no job is recorded.
    EXPECT_TRUE(f.printers.jobs.isEmpty());
    EXPECT_TRUE(pdfText(target).contains(QStringLiteral("Acme Pty Ltd"))) << pdfText(target).toStdString();

    // Not naming the file prints nothing and says nothing.
    answerStartingLabel(f.answers, 2);
    f.answers.pushDialog([](QDialog&) { return int(QDialog::Rejected); });
    // Leaving the file dialog counts as cancelling, not as a failed print, so no error message
    // follows.
    EXPECT_EQ(PrintAddressLabels(view), LabelRunOutcome::Cancelled);
    EXPECT_TRUE(f.answers.messages.isEmpty());
}

} // namespace
} // namespace qm::test
