#pragma once

// Address labels for customers on the 21-label A4 sheet.

#include "output/labels/label_preview.h"
#include "output/labels/label_sheet.h"

#include <QList>
#include <QStringList>

#include <vector>

namespace qm {

class TCustomer;
class TCustomerView;

// Address lines are set in Arial 12 point; a line too long for the label is
// set smaller, down to this size, before it is cut.
inline constexpr double AddressLabelMinimumPoints = 7;

// One line as it stands on an address label.
struct AddressLabelLine
{
    QString text;
    OutputFont font;
};

// How an address goes onto a label of a given text width and height
// (inches). A line that fits the width stays whole at the full size; one
// that does not is wrapped onto the label's free lines at the full size.
// Only when the wrapped lines do not fit the height are the long lines set
// smaller, half a point at a time down to AddressLabelMinimumPoints, and
// wrapped again. When even that does not fit, the lines below the label's
// edge are left off, and the label counts as cut.
class AddressLabelLayout
{
public:
    AddressLabelLayout(double width, double height) : width_(width), height_(height) {}

    struct Result
    {
        std::vector<AddressLabelLine> lines;
        bool cut = false;
    };
    Result LayOut(const QStringList& lines) const;

    static OutputFont FullFont() { return OutputFont{QStringLiteral("Arial"), 12, false, false}; }

private:
    // The lines with the long ones set at `points`.
    Result wrapped(const QStringList& lines, double points) const;
    double heightOf(const Result& result) const;

    double width_;
    double height_;
};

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
    // The layout of the address labels: the text area of a label.
    static AddressLabelLayout Layout();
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
