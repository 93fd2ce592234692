// Envelope settings, their dialog and the envelopes.
#include "common/pdf_tools.h"
#include "common/qt_print.h"
#include "common/test_support.h"
#include "common/whole_file_fault.h"
#include "frame/msg_as_hint.h"
#include "label_envelope_fixture.h"
#include "output/labels/envelope_settings_form.h"
#include "output/labels/envelopes.h"
#include "output/labels/label_envelope_output.h"
#include "platform/ini_file.h"
#include "platform/printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>

namespace qm::test {

namespace {

// One word of a PDF page as pdftotext places it, in points from the page's
// top left corner.
struct PdfWord
{
    QString text;
    double xMin = 0;
    double yMin = 0;
    double yMax = 0;
};

// Runs pdftotext in its bounding-box mode, with "-" sending the markup to standard output, and
// takes the words in the order the tool lists them; the tests rely on that when they read words[0]
// as the start of the address. The pattern accepts digits and dots only, so a word placed at a
// negative coordinate would be left out. The text stays as it stands in the markup: an escaped
// character is not turned back.
QList<PdfWord> pdfWords(const QString& fileName)
{
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), fileName, QStringLiteral("-")});
    // The right edge has to match but is not captured, so the groups are left, top, bottom and
    // text.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The text is the last group but the first field of PdfWord, hence 4, 1, 2, 3. Swapping
        // two of the numbers would still compile and silently move the words.
        words.append({m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    return words;
}

// The page size pdfinfo reads, in points.
QSizeF pdfPageSize(const QString& fileName)
{
    // When the tool prints no page size the result is a default QSizeF, whose sides are -1. A
    // comparison with a real size then fails instead of passing by accident.
    static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const auto m = size.match(runTool(QStringLiteral("pdfinfo"), {fileName}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Base of the tests that need settings, printers, customers and queued answers. GoogleTest calls
// SetUp before each test and builds a new object each time, so no test sees another's settings or
// jobs. The separate setUp, with a small s, runs only where a test calls it; tests about a first
// set-up leave it out.
struct EnvelopesTest : ::testing::Test
{
    LabelEnvelopeFixture f;

    void SetUp() override
    {
        // These three names are the bins the printer reports. Tests that want a bin the printer
        // lacks use "Tray 9"; "Label Printer" gets no list here, which is how the dialog test
        // reaches a printer without paper sources.
        f.printers.bins[QStringLiteral("Office Laser")] = {QStringLiteral("auto"), QStringLiteral("manual"),
                                                            QStringLiteral("envelope")};
        f.printers.pdfFolder = f.dir.path();
    }

    // An envelope printer set up: Office Laser, envelopes in the envelope
    // bin, landscape, Liberation Sans 12, the address 100 mm in and 50 mm down.
    void setUp()
    {
        TEnvelopeSettings& s = f.envelopeSettings;
        // Loading comes first because the lines below overwrite only part of the settings: the
        // paper size and the default printer switch keep what was loaded. The changes stay in
        // memory until a test calls Save, so calling setUp again drops whatever was changed but
        // not saved.
        s.Load();
        s.Printer_Name = QStringLiteral("Office Laser");
        s.Printer_Bin = QStringLiteral("envelope");
        s.Paper_Orientation = QStringLiteral("Landscape");
        s.Font_Name = QStringLiteral("Liberation Sans");
        s.Font_Height = 12;
        s.Measurement_Unit = QStringLiteral("mm");
        s.X_Start_Position = 100;
        s.Y_Start_Position = 50;
    }
};


// Covers the factor between two units, the conversion built for the dialog's offsets, and the
// conversion to inches. They treat a missing unit differently, which the last lines pin down.
TEST(EnvelopeSettings, UnitsConvertAndTheSameUnitKeepsTheOffsets)
{
    struct Case
    {
        const char* from;
        const char* to;
        double factor;
    };
    // The factor turns a value in the first unit into one in the second: 2 inches times 2.54 are
    // 5.08 cm. Factors towards inches are the seven-digit ones written here; 1/2.54 in full
    // precision would fail the comparison. An empty unit on either side gives 0.
    const Case cases[] = {{"cm", "Inches", 0.3937008}, {"mm", "Inches", 0.03937008}, {"Inches", "cm", 2.54},
                          {"mm", "cm", 0.1},          {"Inches", "mm", 25.4},        {"cm", "mm", 10},
                          {"mm", "mm", 1},             {"Inches", "Inches", 1},       {"", "mm", 0},
                          {"cm", "", 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(UnitFactor(QLatin1String(c.from), QLatin1String(c.to)), c.factor) << c.from << "->" << c.to;
    // The result must be 1 to within a few units in the last place. A bare product with the
    // rounded factor, 25.4 * 0.03937008 = 1.000000032, would not pass, so ConvertOffset has to do
    // better than UnitFactor.
    EXPECT_DOUBLE_EQ(ConvertOffset(25.4, "mm", "Inches"), 1.0);
    EXPECT_EQ(OffsetText(ConvertOffset(25.4, "mm", "Inches")), "1.0000");
    EXPECT_DOUBLE_EQ(ConvertOffset(1.5, "Inches", "cm"), 3.81);
    EXPECT_DOUBLE_EQ(ConvertOffset(12.3456, "cm", "cm"), 12.3456);
    // An offset without a unit has no known length, so converting it gives 0.
    EXPECT_DOUBLE_EQ(ConvertOffset(12.3456, "", "cm"), 0);
    EXPECT_DOUBLE_EQ(OffsetInches(25.4, "mm"), 1.0);
    EXPECT_DOUBLE_EQ(OffsetInches(5.08, "cm"), 2.0);
    // OffsetInches takes a value without a unit as inches already, unlike ConvertOffset, which
    // gives 0 for it.
    EXPECT_DOUBLE_EQ(OffsetInches(1.25, ""), 1.25);
}

TEST(EnvelopeSettings, TheDialogsChecksComeInTheirOrder)
{
    // The fields are filled by position: printer, bin, orientation, font, font size, unit, then
    // the X and Y offsets. Both offsets are non-zero on purpose, since the unit case below depends
    // on it.
    const EnvelopeInput good{"Office Laser", "envelope", "Landscape", "Liberation Sans", 12, "mm", 10, 20};
    EXPECT_FALSE(CheckEnvelopeInput(good));
    // Each change is made to a new copy of the good input, so no case carries over into the next.
    const auto with = [&](auto change) {
        EnvelopeInput in = good;
        change(in);
        return CheckEnvelopeInput(in);
    };
    // Two cases break two rules at once and so fix the order: with printer and bin both empty the
    // printer is reported, and with X at -1 and Y at 1000 it is X. The not-a-number case matters
    // because every ordered comparison with NaN is false; a test for "below 0 or above 999" alone
    // would let it through.
    const struct
    {
        std::function<void(EnvelopeInput&)> change;
        EnvelopeField field;
        const char* hint;
    } cases[] = {
        {[](EnvelopeInput& in) { in.printer.clear(); in.bin.clear(); }, EnvelopeField::Printer, " Please select a printer"},
        {[](EnvelopeInput& in) { in.bin.clear(); }, EnvelopeField::Bin, " Please select a paper bin"},
        {[](EnvelopeInput& in) { in.orientation.clear(); }, EnvelopeField::Orientation, " Please select an orientation"},
        {[](EnvelopeInput& in) { in.font.clear(); }, EnvelopeField::Font, " Please select a font"},
        {[](EnvelopeInput& in) { in.fontSize = 0; }, EnvelopeField::FontSize,
         " Please select a font size between 1 and 99"},
        {[](EnvelopeInput& in) { in.fontSize = 100; }, EnvelopeField::FontSize,
         " Please select a font size between 1 and 99"},
        {[](EnvelopeInput& in) { in.unit.clear(); }, EnvelopeField::Units, " Please choose the units"},
        {[](EnvelopeInput& in) { in.x = 1000; }, EnvelopeField::OffsetX, " Please choose an X offset between 0 and 999"},
        {[](EnvelopeInput& in) { in.x = -1; in.y = 1000; }, EnvelopeField::OffsetX,
         " Please choose an X offset between 0 and 999"},
        {[](EnvelopeInput& in) { in.y = std::nan(""); }, EnvelopeField::OffsetY,
         " Please choose a Y offset between 0 and 999"},
    };
    for (const auto& c : cases) {
        const auto problem = with(c.change);
        // Stops here if nothing was reported, because the next lines read through the result.
        ASSERT_TRUE(problem) << c.hint;
        EXPECT_EQ(problem->field, c.field) << c.hint;
        EXPECT_EQ(problem->message, QLatin1String(c.hint));
    }
    // Without a unit, offsets of 0 need none.
    EXPECT_FALSE(with([](EnvelopeInput& in) { in.unit.clear(); in.x = 0; in.y = 0; }));
}

TEST_F(EnvelopesTest, TheSettingsRoundTripThroughTheirSection)
{
    // No settings have been saved yet, so the values checked next are the defaults Load supplies.
    // The printer name stays empty, and that is what later makes a print run open the set-up
    // first.
    f.envelopeSettings.Load();
    // A first set-up starts from a DL envelope with its address in place.
    EXPECT_EQ(f.envelopeSettings.Paper_Size, "EnvDL");
    EXPECT_EQ(f.envelopeSettings.Paper_Orientation, "Landscape");
    EXPECT_EQ(f.envelopeSettings.Font_Name, "Liberation Sans");
    EXPECT_EQ(f.envelopeSettings.Font_Height, 12);
    EXPECT_EQ(f.envelopeSettings.Measurement_Unit, "mm");
    EXPECT_EQ(f.envelopeSettings.X_Start_Position, 95);
    EXPECT_EQ(f.envelopeSettings.Y_Start_Position, 45);
    EXPECT_TRUE(f.envelopeSettings.Printer_Name.isEmpty());
    setUp();
    f.envelopeSettings.Paper_Size = QStringLiteral("EnvDL");
    f.envelopeSettings.UseDefaultPrinter = true;
    f.envelopeSettings.X_Start_Position = 12.3456;
    f.envelopeSettings.Save();
    // Another section of the same file is left alone.
    IniFile(f.appIni()).writeString(QStringLiteral("Application Settings"), QStringLiteral("Last_Company"), "{x}");
    // This second Save is the one that proves the point: the other section was written after the
    // first, so only now could saving overwrite it.
    f.envelopeSettings.Save();

    // A second object reads the same file, so the comparison covers what was stored and not what
    // the first object still holds in memory. The offset of 12.3456 shows that four decimals
    // survive.
    TEnvelopeSettings again([&] { return f.appIni(); });
    again.Load();
    EXPECT_TRUE(again == f.envelopeSettings);
    const IniFile file(f.appIni());
    EXPECT_EQ(file.readString("Envelope Settings", "Printer_Name"), "Office Laser");
    EXPECT_EQ(file.readString("Envelope Settings", "Measurement_Unit"), "mm");
    EXPECT_EQ(file.readString("Envelope Settings", "Paper_Size"), "EnvDL");
    EXPECT_EQ(file.readString("Application Settings", "Last_Company"), "{x}");
    // Ten keys: the eight values setUp assigns, the paper size and the default printer switch. A
    // setting added to the section has to raise this number.
    EXPECT_EQ(file.keys("Envelope Settings").size(), 10);
}

TEST(EnvelopeAddress, TheMailingLinesWinAndTheContactGetsAnAttentionLine)
{
    Customer_Rec street;
    street.Name.assign("Street Co");
    street.Address_Street1.assign("1 High St");
    street.Address_Street2.assign("Level 2");
    street.Address_Common4.assign("Auckland");
    street.Contact_First_Name.assign("Ana");
    // Address lines that are empty leave no gap: only the two street lines and the last common
    // line are filled, and they follow the name directly. With no surname, the attention line ends
    // after the first name.
    EXPECT_EQ(EnvelopeAddressOf(street).lines, (QStringList{"Street Co", "1 High St", "Level 2", "Auckland"}));
    EXPECT_EQ(EnvelopeAddressOf(street).attention, "Attn: Ana");

    Customer_Rec mail = street;
    // One filled mailing line is enough to replace both street lines. The common line is kept, so
    // "Auckland" still closes the address.
    mail.Address_Mailing3.assign("PO Box 3");
    EXPECT_EQ(EnvelopeAddressOf(mail).lines, (QStringList{"Street Co", "PO Box 3", "Auckland"}));

    Customer_Rec self;
    self.Name.assign("Jo Smith");
    // The blanks around the first name are deliberate. Trimmed and joined with the surname it
    // equals the customer's name, and a person who is the customer gets no attention line.
    self.Contact_First_Name.assign(" Jo ");
    self.Contact_Surname.assign("Smith");
    EXPECT_TRUE(EnvelopeAddressOf(self).attention.isEmpty());

    const EnvelopeAddress test = EnvelopeAddressOf(TestEnvelopeCustomer());
    EXPECT_EQ(test.lines, (QStringList{"Customer Name", "Address Line One", "Address Line Two", "Address Line Three",
                                       "Address Line Four", "Address Line Five"}));
    EXPECT_EQ(test.attention, "Attn: Contact Name");
}

TEST_F(EnvelopesTest, TheTestEnvelopePutsTheAddressWhereTheSettingsSay)
{
    setUp();
    // A null customer asks for the test envelope, which is filled from TestEnvelopeCustomer.
    ASSERT_TRUE(PrintEnvelope(nullptr));
    ASSERT_EQ(f.printers.jobs.size(), 1);
    const FakePrinters::Job& job = f.printers.jobs[0];
    EXPECT_EQ(job.title, "Test Envelope");
    EXPECT_EQ(job.printer, "Office Laser");
    EXPECT_TRUE(job.landscape);
    EXPECT_EQ(job.paperSource, "envelope");
    EXPECT_TRUE(job.fromPrintableOrigin);
    // The job carries the paper upright, 110 mm wide, with landscape as a separate flag. The turn
    // shows in the PDF page below: 220 mm, about 623.6 points, wide and 311.8 high.
    EXPECT_NEAR(job.paper.width(), 110 / 25.4, 1e-6);

    // A DL envelope on its side; the address 100 mm from the left and 50 mm down.
    EXPECT_NEAR(pdfPageSize(job.pdf).width(), 220 / 25.4 * 72, 1);
    EXPECT_NEAR(pdfPageSize(job.pdf).height(), 110 / 25.4 * 72, 1);
    const QString text = pdfText(job.pdf);
    for (const char* line : {"Customer Name", "Address Line One", "Address Line Two", "Address Line Three",
                             "Address Line Four", "Address Line Five", "Attn: Contact Name"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    const QList<PdfWord> words = pdfWords(job.pdf);
    ASSERT_FALSE(words.isEmpty());
    EXPECT_EQ(words[0].text, "Customer");
    // 100 mm are 283.5 points and 50 mm are 141.7. The tolerances leave room for the gap between
    // the text's origin and the box pdftotext reports.
    EXPECT_NEAR(words[0].xMin, 100 / 25.4 * 72, 1.5);
    EXPECT_NEAR(words[0].yMin, 50 / 25.4 * 72, 2.0);
    // One line under the other, and half a line more before "Attn:".
    QList<double> lineTops;
    // Words that start no further right than 2 points past the left edge of the address are the
    // first words of their lines, so their tops give the line positions: six address lines and the
    // attention line make seven.
    for (const PdfWord& w : words)
        if (w.xMin < 100 / 25.4 * 72 + 2)
            lineTops << w.yMin;
    ASSERT_EQ(lineTops.size(), 7);
    const double step = lineTops[1] - lineTops[0];
    EXPECT_GT(step, 12);
    for (int i = 2; i < 6; ++i)
        EXPECT_NEAR(lineTops[i] - lineTops[i - 1], step, 0.5);
    // With a step of 14 points, for example, the attention line would have to start 21 points
    // below the last address line.
    EXPECT_NEAR(lineTops[6] - lineTops[5], 1.5 * step, 0.5);
}

TEST_F(EnvelopesTest, ThePaperIsASetting)
{
    setUp();
    f.envelopeSettings.Paper_Size = QStringLiteral("EnvDL");
    f.envelopeSettings.Paper_Orientation = QStringLiteral("Portrait");
    // The fixture's Office Laser does not report this name.
    f.envelopeSettings.Printer_Bin = QStringLiteral("Tray 9");
    f.envelopeSettings.Measurement_Unit = QStringLiteral("Inches");
    // One inch across and two down, so the first word is expected at 72 and 144 points.
    f.envelopeSettings.X_Start_Position = 1;
    f.envelopeSettings.Y_Start_Position = 2;
    ASSERT_TRUE(PrintEnvelope(f.customer("ACME")));
    const FakePrinters::Job& job = f.printers.jobs[0];
    EXPECT_EQ(job.title, "Envelope for Acme Pty Ltd");
    EXPECT_FALSE(job.landscape);
    // A bin the printer does not report: its own default.
    EXPECT_TRUE(job.paperSource.isEmpty());
    EXPECT_NEAR(job.paper.width(), 110 / 25.4, 0.01);
    EXPECT_NEAR(job.paper.height(), 220 / 25.4, 0.01);
    const QList<PdfWord> words = pdfWords(job.pdf);
    ASSERT_FALSE(words.isEmpty());
    EXPECT_EQ(words[0].text, "Acme");
    EXPECT_NEAR(words[0].xMin, 72, 1.5);
    EXPECT_NEAR(words[0].yMin, 144, 2.0);
    EXPECT_TRUE(pdfText(job.pdf).contains("Attn: Jo Smith"));

    // An unknown paper counts as A4.
    EXPECT_EQ(EnvelopePaperSize(QStringLiteral("Elephant")).id(), QPageSize::A4);
    EXPECT_EQ(EnvelopePaperSize(QString()).id(), QPageSize::A4);
}

TEST_F(EnvelopesTest, TheDefaultPrinterCanTakeTheEnvelopes)
{
    setUp();
    // The named printer differs from the default one, so the job's printer shows which of the two
    // settings wins.
    f.envelopeSettings.Printer_Name = QStringLiteral("Label Printer");
    f.envelopeSettings.UseDefaultPrinter = true;
    ASSERT_TRUE(PrintEnvelope(f.customer("BETA")));
    EXPECT_EQ(f.printers.jobs[0].printer, "Office Laser");
}

TEST_F(EnvelopesTest, TheCashSaleCustomerGetsNoEnvelope)
{
    setUp();
    EXPECT_FALSE(PrintEnvelope(f.customer("CASH")));
    TCustomerView view;
    f.fill(view, {"ACME", "CASH", "ZED"});
    // Answers are queued before the call, because the question is put and answered inside it.
    f.answers.pushAnswer(mrYes);
    ASSERT_TRUE(PrintEnvelopes(view));
    ASSERT_EQ(f.answers.messages.size(), 1);
    // The count is taken after the cash sale customer has dropped out: three customers in the
    // view, two envelopes in the question and two jobs.
    EXPECT_EQ(f.answers.messages[0].text, "2 envelopes will be printed on Office Laser.\rLoad them and print them now?");
    ASSERT_EQ(f.printers.jobs.size(), 2);
    EXPECT_EQ(f.printers.jobs[0].title, "Envelope for Acme Pty Ltd");
    EXPECT_EQ(f.printers.jobs[1].title, "Envelope for Zed \"Quoted\" Ltd");
}

TEST_F(EnvelopesTest, WithoutAnEnvelopePrinterTheSetUpComesFirst)
{
    f.envelopeSettings.Load();
    TCustomerView view;
    f.fill(view, {"ACME"});
    // Only a dialog is queued, no answer: cancelling the set-up must end the run before the
    // question about loading envelopes.
    f.answers.pushDialog([](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<TEnvelopeSettingsForm*>(&dialog), nullptr);
        return int(mrCancel);
    });
    EXPECT_FALSE(PrintEnvelopes(view));
    EXPECT_TRUE(f.printers.jobs.isEmpty());

    // Set up in the dialog, then printed.
    f.answers.pushDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TEnvelopeSettingsForm&>(dialog);
        // The printer has to be chosen before the bin, because changing the printer refills the
        // bin list.
        form.ePrinter()->setCurrentText("Office Laser");
        form.ePaperBin()->setCurrentText("envelope");
        form.eOrientation()->setCurrentText("Landscape");
        form.eFont()->setCurrentIndex(0);
        form.okButton()->click();
        return form.result();
    });
    f.answers.pushAnswer(mrYes);
    EXPECT_TRUE(PrintEnvelopes(view));
    EXPECT_EQ(f.printers.jobs.size(), 1);
    EXPECT_EQ(f.envelopeSettings.Printer_Name, "Office Laser");
    // OK in the set-up also writes the settings to the file, not just to the object in memory.
    EXPECT_EQ(IniFile(f.appIni()).readString("Envelope Settings", "Printer_Bin"), "envelope");
}

TEST_F(EnvelopesTest, TheEnvelopeQuestionPrintsTheMarkedOnesAndClearsTheMarks)
{
    setUp();
    TCustomerView view;
    f.fill(view, {"ACME", "BETA", "ZED"});
    // Reads the marks in the order of the view: ACME, BETA, ZED.
    const auto marks = [&] {
        QList<bool> m;
        for (TCustomer* c : view)
            m << c->Rec.Envelope_Required;
        return m;
    };
    f.customer("ACME")->Rec.Envelope_Required = true;
    f.customer("ZED")->Rec.Envelope_Required = true;

    // Answering No clears the marks as well, so the same envelopes are not offered again.
    f.answers.pushAnswer(mrNo);
    PromptPrintEnvelopes(view);
    EXPECT_EQ(f.answers.messages.last().caption, "Print envelopes?");
    EXPECT_EQ(f.answers.messages.last().text, "There are 2 envelopes to print. Print them now?");
    EXPECT_EQ(f.answers.messages.last().imageIndex, 27);
    EXPECT_EQ(marks(), (QList<bool>{false, false, false}));
    EXPECT_TRUE(f.printers.jobs.isEmpty());

    f.customer("BETA")->Rec.Envelope_Required = true;
    // One answer covers the whole run: after this question, the one PrintEnvelopes puts about
    // loading the envelopes does not follow.
    f.answers.pushAnswer(mrYes);
    PromptPrintEnvelopes(view);
    EXPECT_EQ(f.answers.messages.last().caption, "Print envelope?");
    EXPECT_EQ(f.answers.messages.last().text, "There is one envelope to print. Print it now?");
    ASSERT_EQ(f.printers.jobs.size(), 1);
    EXPECT_EQ(f.printers.jobs[0].title, "Envelope for Beta & Sons");
    EXPECT_EQ(marks(), (QList<bool>{false, false, false}));

    // No envelope printer and the set-up cancelled: the marks stay.
    f.envelopeSettings.Printer_Name.clear();
    f.customer("ACME")->Rec.Envelope_Required = true;
    f.answers.pushAnswer(mrYes);
    f.answers.pushDialog([](QDialog&) { return int(mrCancel); });
    PromptPrintEnvelopes(view);
    EXPECT_EQ(marks(), (QList<bool>{true, false, false}));

    // An envelope that does not print keeps its mark.
    setUp();
    // ACME is still marked from the step before. Two answers are queued, Yes for the question and
    // OK for the message that reports the failure.
    f.printers.fail = true;
    f.answers.pushAnswer(mrYes);
    f.answers.pushAnswer(mrOk);
    PromptPrintEnvelopes(view);
    EXPECT_EQ(f.answers.messages.last().text, "The envelope could not be printed to Office Laser.");
    EXPECT_EQ(marks(), (QList<bool>{true, false, false}));
}

TEST_F(EnvelopesTest, TheDialogShowsTheSettingsAndConvertsTheOffsets)
{
    setUp();
    f.envelopeSettings.Printer_Bin = QStringLiteral("Tray 9"); // not reported by the printer
    // A size of 0 lies outside the 1 to 99 the dialog accepts, so the form proposes 10 instead.
    f.envelopeSettings.Font_Height = 0;
    f.envelopeSettings.X_Start_Position = 25.4;
    f.envelopeSettings.Y_Start_Position = 12.7;
    TEnvelopeSettingsForm form;
    form.Fill(f.envelopeSettings);
    EXPECT_EQ(form.windowTitle(), "Envelope Printing");
    EXPECT_EQ(form.ePrinter()->currentText(), "Office Laser");
    EXPECT_EQ(form.ePaperBin()->count(), 3);
    // The saved bin is gone: the printer's first is proposed.
    EXPECT_EQ(form.ePaperBin()->currentText(), "auto");
    EXPECT_EQ(form.eFont()->currentText(), "Liberation Sans");
    EXPECT_EQ(form.eFontSize()->value(), 10);
    EXPECT_EQ(form.ePaperSize()->currentData().toString(), "EnvDL");
    EXPECT_EQ(form.eOffsetX()->text(), "25.4000");
    // The form remembers the unit its offsets are in, since the units box already shows the new
    // one when a change has to be converted. From mm to inches, 25.4 becomes 1.0000 and 12.7
    // becomes 0.5000.
    EXPECT_EQ(form.RememberedUnit(), "mm");
    EXPECT_EQ(form.ePrinter()->toolTip(), "Select the printer you want to use for envelopes.");

    form.eUnits()->setCurrentText("Inches");
    EXPECT_EQ(form.eOffsetX()->text(), "1.0000");
    EXPECT_EQ(form.eOffsetY()->text(), "0.5000");
    form.eUnits()->setCurrentText("cm");
    // Converted from the inches now shown, 1.0000 * 2.54, and not from the millimetres the form
    // was filled with.
    EXPECT_EQ(form.eOffsetX()->text(), "2.5400");
    EXPECT_EQ(form.RememberedUnit(), "cm");

    // OK points at the empty bin first.
    form.ePaperBin()->setCurrentIndex(-1);
    form.okButton()->click();
    // The result is still mrNone, so a refused OK leaves the dialog open with its hint.
    EXPECT_EQ(form.result(), mrNone);
    EXPECT_EQ(form.msgHint()->text(), " Please select a paper bin");
    // The bin has to be valid again before the bad offset can be reported, as the bin is checked
    // earlier. Text that is not a number gets the same hint as a value out of range.
    form.ePaperBin()->setCurrentText("manual");
    form.eOffsetY()->setText("abc");
    form.okButton()->click();
    EXPECT_EQ(form.msgHint()->text(), " Please choose a Y offset between 0 and 999");

    // A printer that reports no paper source offers the printer's own choice.
    form.ePrinter()->setCurrentText("Label Printer");
    EXPECT_EQ(form.ePaperBin()->count(), 1);
    EXPECT_EQ(form.ePaperBin()->itemText(0), AutomaticBinName());
}

TEST_F(EnvelopesTest, UnitsChosenForTheFirstTimeStartTheOffsetsAtZero)
{
    setUp();
    f.envelopeSettings.Measurement_Unit.clear();
    f.envelopeSettings.X_Start_Position = 3;
    TEnvelopeSettingsForm form;
    form.Fill(f.envelopeSettings);
    // Without a stored unit the box stays empty rather than proposing one. The first choice then
    // finds no unit to convert from, so the 3 becomes 0 instead of being read as 3 mm.
    EXPECT_EQ(form.eUnits()->currentIndex(), -1);
    form.eUnits()->setCurrentText("mm");
    EXPECT_EQ(form.eOffsetX()->text(), "0.0000");
    EXPECT_EQ(form.eOffsetY()->text(), "0.0000");
}

TEST_F(EnvelopesTest, CancelUndoesWhatTheTestPageStored)
{
    setUp();
    f.envelopeSettings.Save();
    // The test page prints what the dialog shows, so the click stores the 30 in the shared
    // settings before the dialog ends. Returning mrCancel stands for closing it without OK.
    f.answers.pushDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TEnvelopeSettingsForm&>(dialog);
        form.eOffsetX()->setText("30");
        form.btnTestPage()->click();
        return int(mrCancel);
    });
    EXPECT_FALSE(EditEnvelopeSettings());
    ASSERT_EQ(f.printers.jobs.size(), 1);
    EXPECT_EQ(f.printers.jobs[0].title, "Test Envelope");
    const QList<PdfWord> words = pdfWords(f.printers.jobs[0].pdf);
    ASSERT_FALSE(words.isEmpty());
    // 30 mm are 85.0 points; the stored 100 mm would have put the word at 283.5.
    EXPECT_NEAR(words[0].xMin, 30 / 25.4 * 72, 1.5);
    // The test page's value is gone again.
    EXPECT_DOUBLE_EQ(f.envelopeSettings.X_Start_Position, 100);

    f.answers.pushDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TEnvelopeSettingsForm&>(dialog);
        form.eOffsetX()->setText("30");
        form.cxDefault()->setChecked(true);
        form.okButton()->click();
        return form.result();
    });
    EXPECT_TRUE(EditEnvelopeSettings());
    // Read through a new object, so the values must have reached the file.
    TEnvelopeSettings saved([&] { return f.appIni(); });
    saved.Load();
    EXPECT_DOUBLE_EQ(saved.X_Start_Position, 30);
    EXPECT_TRUE(saved.UseDefaultPrinter);
}

TEST_F(EnvelopesTest, NothingLeavesBeforeTheUserKnowsHowManyGoWhere)
{
    setUp();
    TCustomerView view;
    f.fill(view, {"ACME", "BETA", "ZED"});
    f.answers.pushAnswer(mrNo);
    EXPECT_FALSE(PrintEnvelopes(view));
    EXPECT_TRUE(f.printers.jobs.isEmpty());
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, "Print envelopes?");
    EXPECT_EQ(f.answers.messages[0].text, "3 envelopes will be printed on Office Laser.\rLoad them and print them now?");

    // A second click while the run is going (here while its set-up is
    // open) starts nothing: no second set-up, no second question.
    f.envelopeSettings.Printer_Name.clear();
    f.answers.messages.clear();
    f.answers.pushDialog([&](QDialog& dialog) {
        // This call comes from inside the outer one. It has to return false at once; the counts at
        // the end, one message and one dialog, show that it asked nothing of its own.
        EXPECT_FALSE(PrintEnvelopes(view));
        auto& form = dynamic_cast<TEnvelopeSettingsForm&>(dialog);
        form.ePrinter()->setCurrentText("Office Laser");
        form.ePaperBin()->setCurrentText("envelope");
        form.okButton()->click();
        return form.result();
    });
    f.answers.pushAnswer(mrYes);
    EXPECT_TRUE(PrintEnvelopes(view));
    EXPECT_EQ(f.printers.jobs.size(), 3);
    EXPECT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.dialogs.size(), 1);
}

TEST_F(EnvelopesTest, ThePdfPrinterWritesTheRunIntoOneFile)
{
    setUp();
    // This printer does not go through the fake ones: the target comes from a file dialog, the job
    // list stays empty, and the envelopes become pages of one file.
    f.envelopeSettings.Printer_Name = Printers::pdfPrinterName();
    TCustomerView view;
    f.fill(view, {"ACME", "ZED"});
    const QString target = f.dir.filePath(QStringLiteral("envelopes.pdf"));
    f.answers.pushAnswer(mrYes);
    f.answers.pushDialog([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(target);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(PrintEnvelopes(view));
    EXPECT_EQ(f.answers.messages[0].text, "2 envelopes will be printed on PDF file.\rLoad them and print them now?");
    EXPECT_TRUE(f.printers.jobs.isEmpty());
    EXPECT_EQ(pdfInfoPages(target), 2);
    const QString text = pdfText(target);
    EXPECT_TRUE(text.contains("Acme Pty Ltd")) << text.toStdString();
    EXPECT_TRUE(text.contains("Zed \"Quoted\" Ltd")) << text.toStdString();
}

// A PDF the disk cannot take whole is no success, and the earlier file stays.
TEST(PdfPrinter, AFileTheDiskCannotTakeIsNoSuccessAndTheOldOneStays)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("envelopes.pdf"));
    test::writeAll(target, "old run");
    PrintJob job;
    job.pageCount = 2;
    job.pageSizeInches = QSizeF(8.5, 11);
    job.paintPage = [](QPainter& painter, int page, const QRectF& sheet) {
        painter.drawText(sheet, QStringLiteral("Page %1").arg(page + 1));
    };
    // Each step of writing the file is made to fail in turn with a full disk. The fault lasts as
    // long as its scope object, one pass of the loop, so the write after the loop runs without it.
    for (const WholeFileStep step : {WholeFileStep::Write, WholeFileStep::Flush, WholeFileStep::Rename}) {
        const WholeFileFaultScope fault(step, ENOSPC);
        EXPECT_FALSE(Printers::writePdfFile(job, target)) << int(step);
        EXPECT_EQ(test::readAll(target), "old run");
    }
    EXPECT_TRUE(Printers::writePdfFile(job, target));
    EXPECT_EQ(pdfInfoPages(target), 2);
    // Hidden files are listed too, so a temporary file left behind by one of the failed attempts
    // would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("envelopes.pdf")});
}

TEST_F(EnvelopesTest, WithoutAPrintQueueTheSetUpOffersThePdfPrinter)
{
    f.envelopeSettings.Load();
    f.printers.names.clear();
    f.printers.defaultName.clear();
    OutputLabelsEnvelopes launchers;
    // Collected in variables outside the handler, because the form can only be read while the
    // dialog is open.
    QStringList offered;
    QString printer, bin;
    f.answers.pushDialog([&](QDialog& dialog) {
        auto& form = dynamic_cast<TEnvelopeSettingsForm&>(dialog);
        for (int i = 0; i < form.ePrinter()->count(); ++i)
            offered << form.ePrinter()->itemText(i);
        printer = form.ePrinter()->currentText();
        bin = form.ePaperBin()->currentText();
        return int(mrCancel);
    });
    launchers.SetupEnvelopePrinting();
    EXPECT_EQ(offered, QStringList{QStringLiteral("PDF file")});
    // The only choices are already made.
    EXPECT_EQ(printer, QStringLiteral("PDF file"));
    EXPECT_EQ(bin, AutomaticBinName());
    EXPECT_TRUE(f.answers.messages.isEmpty());
}

TEST_F(EnvelopesTest, NewSettingsProposeTheDefaultPrinterAndItsDefaultBin)
{
    f.envelopeSettings.Load();
    f.envelopeSettings.Printer_Name.clear();
    f.envelopeSettings.Printer_Bin.clear();
    // The default bin is the second in the list, so the check can tell it from simply taking the
    // first.
    f.printers.defaultBins[QStringLiteral("Office Laser")] = QStringLiteral("manual");
    f.printers.bins[QStringLiteral("Label Printer")] = {QStringLiteral("roll"), QStringLiteral("sheet")};
    TEnvelopeSettingsForm form;
    form.Fill(f.envelopeSettings);
    EXPECT_EQ(form.ePrinter()->currentText(), "Office Laser");
    EXPECT_EQ(form.ePaperBin()->currentText(), "manual");
    // Another printer without a default bin of its own offers its first.
    form.ePrinter()->setCurrentText("Label Printer");
    EXPECT_EQ(form.ePaperBin()->currentText(), "roll");
    // A saved printer and bin still win.
    f.envelopeSettings.Printer_Name = QStringLiteral("Office Laser");
    f.envelopeSettings.Printer_Bin = QStringLiteral("envelope");
    // The same form is filled again while it still shows "Label Printer" and "roll"; the saved
    // values must replace both, and "envelope" must win over the default bin "manual".
    form.Fill(f.envelopeSettings);
    EXPECT_EQ(form.ePrinter()->currentText(), "Office Laser");
    EXPECT_EQ(form.ePaperBin()->currentText(), "envelope");
}

} // namespace
} // namespace qm::test
