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

OutputFont addressFont()
{
    return OutputFont{QStringLiteral("Arial"), 12, false, false};
}

// The address in a line of a label: a line too long for the width is set
// smaller, in half points, down to the smallest size still read with ease
// on an envelope; what is longer still is cut at the label's edge.
OutputFont fittedFont(const QString& line, double width)
{
    OutputFont font = addressFont();
    while (font.pointSize > AddressLabelMinimumPoints && TextMeasure::width(font, line) > width)
        font.pointSize = std::max(AddressLabelMinimumPoints, font.pointSize - 0.5);
    return font;
}

} // namespace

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
    const int lastBefore = settings.Last_Label_Printed;
    firstLabel_ = NextStartingLabel(lastBefore);
    useStreet_ = false;
    if (!GetStartingAddressLabel(askedCount_, firstLabel_, useStreet_, AddressLabelHelp))
        return LabelRunOutcome::Cancelled;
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
    const TCustomer* customer = customers_.value(number - 1);
    if (customer) {
        // Lines keep the spacing of the full size, shrunk ones or not.
        const double lineHeight = TextMeasure::lineHeight(addressFont());
        const QPointF origin = label.rect.topLeft() + QPointF(0.1, 0.1);
        const double width = label.rect.right() - 0.1 - origin.x();
        double y = origin.y();
        for (const QString& line : AddressLabelLines(customer->Rec, useStreet_)) {
            label.texts.push_back({QRectF(origin.x(), y, label.rect.right() - origin.x(), lineHeight), line,
                                   fittedFont(line, width), Qt::AlignLeft});
            y += lineHeight;
        }
    }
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
    if (yes && PrintAddressLabels(customers) != LabelRunOutcome::Printed)
        return;
    for (TCustomer* customer : customers)
        customer->Rec.Label_Required = false;
}

} // namespace qm
