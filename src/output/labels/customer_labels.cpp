/*
 * Turns a customer view into printed address labels. The printer object first gathers the
 * customers to print; Print then asks for the starting position, lays the addresses out once to
 * find those that would be cut, and lays them out again through RenderLabel to build the pages for
 * the printer. Both passes use the same layout and the same street choice, so the warning matches
 * what is drawn. The setting Last_Label_Printed moves while the pages are built and is put back
 * unless the run was printed.
 */
#include "output/labels/customer_labels.h"

#include "frame/shared_dialogs.h"
#include "output/labels/label_rules.h"
#include "output/labels/starting_label_form.h"
#include "settings/app_settings.h"
#include "store/tollis_system.h"

#include <algorithm>

namespace qm {

namespace {

// The picture of the question.
constexpr int LabelQuestionImage = 38;
constexpr int AddressLabelHelp = 66;

// The text starts this far inside the label's edges.
constexpr double LabelInsetInches = 0.1;

} // namespace

AddressLabelLayout::Result AddressLabelLayout::wrapped(const QStringList& lines, double points) const
{
    Result result;
    const OutputFont full = FullFont();
    for (const QString& line : lines) {
        OutputFont font = full;
        // The test is made at full size, so the same lines shrink at each step. A line that fits
        // keeps 12 points even when `points` is down to 7, so one label can mix sizes.
        if (TextMeasure::width(full, line) > width_)
            font.pointSize = points;
        for (const QString& piece : WrapLabelText(line, font, width_))
            result.lines.push_back({piece, font});
        // A word wider than the label is broken inside: that is a cut too.
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (TextMeasure::width(font, word) > width_)
                result.cut = true;
    }
    return result;
}

double AddressLabelLayout::heightOf(const Result& result) const
{
    double height = 0;
    for (const AddressLabelLine& line : result.lines)
        height += TextMeasure::lineHeight(line.font);
    return height;
}

AddressLabelLayout::Result AddressLabelLayout::LayOut(const QStringList& lines) const
{
    const double full = FullFont().pointSize;
    // Tries 12, 11.5, 11 and so on down to 7 points and takes the first size that fits, which is
    // the largest. Halves are exact in a double, so 7 itself is still tried.
    for (double points = full; points >= AddressLabelMinimumPoints; points -= 0.5) {
        Result result = wrapped(lines, points);
        // The small tolerance keeps rounding in the summed line heights from rejecting a text that
        // fills the label exactly.
        if (!result.cut && heightOf(result) <= height_ + 1e-9)
            return result;
    }
    Result result = wrapped(lines, AddressLabelMinimumPoints);
    // Lines go from the bottom, so the name at the top is the last to be lost. The result can end
    // up empty when not even one line fits.
    while (!result.lines.empty() && heightOf(result) > height_ + 1e-9)
        result.lines.pop_back();
    result.cut = true;
    return result;
}

AddressLabelLayout TAddressLabelPrinter::Layout()
{
    const QRectF label = LabelSheetGeometry::LabelRect(1);
    return AddressLabelLayout(label.width() - 2 * LabelInsetInches, label.height() - 2 * LabelInsetInches);
}

TAddressLabelPrinter::TAddressLabelPrinter(const TCustomerView& customers) : askedCount_(customers.Count())
{
    const qint32 cashSale = TollisSystem().Company().Cash_Sales_Customer_LRN;
    for (TCustomer* customer : customers)
        if (customer && customer->Rec.LRN != cashSale)
            customers_.append(customer);
}

LabelRunOutcome TAddressLabelPrinter::Print()
{
    TApplicationSettings& settings = GetApplicationSettings();
    // Kept because RenderLabel overwrites the setting during the layout, before it is known
    // whether anything prints.
    const int lastBefore = settings.Last_Label_Printed;
    firstLabel_ = NextStartingLabel(lastBefore);
    useStreet_ = false;
    if (!GetStartingAddressLabel(askedCount_, firstLabel_, useStreet_, AddressLabelHelp))
        return LabelRunOutcome::Cancelled;
    // Labels the address does not fit are named before anything is printed.
    QStringList cut;
    const AddressLabelLayout layout = Layout();
    for (const TCustomer* customer : customers_)
        if (layout.LayOut(AddressLabelLines(customer->Rec, useStreet_)).cut)
            cut << customer->Rec.Name.text();
    if (!cut.isEmpty()
        && !AskYesNo(Caption(),
                     (cut.size() == 1 ? QStringLiteral("The address does not fit on the label of this customer, "
                                                       "so the label is cut:\r\r")
                                      : QStringLiteral("The address does not fit on the labels of these customers, "
                                                       "so their labels are cut:\r\r"))
                         + cut.join(QLatin1Char('\r')) + QStringLiteral("\r\rPrint the labels anyway?"),
                     mrNo))
        return LabelRunOutcome::Cancelled;
    // Must be set before the pages are laid out, since RenderLabel reads it and moves it on.
    currentPosition_ = firstLabel_;
    pages_.LayOut(firstLabel_, int(customers_.size()),
                  [this](int number, LabelDrawing& label) { RenderLabel(number, label); });
    const LabelRunOutcome outcome = OutputLabelPages(Caption(), pages_);
    if (outcome != LabelRunOutcome::Printed)
        settings.Last_Label_Printed = lastBefore;
    return outcome;
}

void TAddressLabelPrinter::RenderLabel(int number, LabelDrawing& label)
{
    GetApplicationSettings().Last_Label_Printed = currentPosition_;
    // A number outside the list gives a null pointer; nothing is drawn then, but the position
    // below still moves on.
    const TCustomer* customer = customers_.value(number - 1);
    if (customer) {
        const QPointF origin = label.rect.topLeft() + QPointF(LabelInsetInches, LabelInsetInches);
        double y = origin.y();
        for (const AddressLabelLine& line : Layout().LayOut(AddressLabelLines(customer->Rec, useStreet_)).lines) {
            const double lineHeight = TextMeasure::lineHeight(line.font);
            // The box runs to the label's right edge, while the text was wrapped one inset short
            // of it: on a label 2.5 inches wide the box is 2.4 and the text at most 2.3, unless a
            // single word is wider.
            label.texts.push_back({QRectF(origin.x(), y, label.rect.right() - origin.x(), lineHeight), line.text,
                                   line.font, Qt::AlignLeft});
            y += lineHeight;
        }
    }
    // Moves one place per call whatever `number` is, so the labels have to be rendered once each
    // and in order.
    currentPosition_ = NextLabelPosition(currentPosition_);
}

LabelRunOutcome PrintAddressLabels(const TCustomerView& customers)
{
    TAddressLabelPrinter printer(customers);
    return printer.Print();
}

void PromptPrintAddressLabels(const TCustomerView& customers)
{
    const int count = customers.Count();
    if (count == 0)
        return;
    const bool one = count == 1;
    const bool yes = AskWithImage(one ? QStringLiteral("Print label?") : QStringLiteral("Print labels?"),
                                  LabelQuestionImage,
                                  one ? QStringLiteral("There is one label to print. Print it now?")
                                      : QStringLiteral("There are %1 labels to print. Print them now?").arg(count),
                                  QStringLiteral("Yes"), QStringLiteral("No"), mrYes);
    // A No skips the printing and falls through to the loop that clears the marks.
    if (yes && PrintAddressLabels(customers) != LabelRunOutcome::Printed)
        return;
    for (TCustomer* customer : customers)
        customer->Rec.Label_Required = false;
}

} // namespace qm
