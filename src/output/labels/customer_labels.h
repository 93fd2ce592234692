#pragma once

// Address labels for customers on the 21-label A4 sheet.

#include "output/labels/label_preview.h"
#include "output/labels/label_sheet.h"

#include <QList>

namespace qm {

class TCustomer;
class TCustomerView;

// Address lines are set in Arial 12 point; a line too long for the label is
// set smaller, down to this size, before it is cut at the label's edge.
inline constexpr double AddressLabelMinimumPoints = 7;

class TAddressLabelPrinter
{
public:
    static QString Caption() { return QStringLiteral("Address Labels (Avery L7160)"); }

    // The customers are copied: the caller's view is never changed.
    explicit TAddressLabelPrinter(const TCustomerView& customers);

    // Asks where to start and which address, lays the labels out (one per
    // customer, the cash-sale customer left out) and prints them. Cancelled
    // when the user cancelled the dialog; the last label printed then stays
    // as it was, as it does when nothing reached the printer.
    LabelRunOutcome Print();

    // Draws label number n (from 1) of the run.
    void RenderLabel(int number, LabelDrawing& label);

    const LabelPages& Pages() const { return pages_; }
    int FirstLabel() const { return firstLabel_; }
    bool UseStreet() const { return useStreet_; }

private:
    int askedCount_ = 0;
    QList<TCustomer*> customers_;
    LabelPages pages_;
    int firstLabel_ = 1;
    int currentPosition_ = 1;
    bool useStreet_ = false;
};

// Prints a label for each customer of the view (the dialog first).
LabelRunOutcome PrintAddressLabels(const TCustomerView& customers);

// Asks whether to print the labels of the customers of the view and prints
// them on Yes. Their Label_Required marks are cleared once the labels are
// printed or the user answered No; a run the user cancelled, or one that
// did not reach the printer, leaves them for the next time.
void PromptPrintAddressLabels(const TCustomerView& customers);

} // namespace qm
