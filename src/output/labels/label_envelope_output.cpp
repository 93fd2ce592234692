/*
 * Guards the label and envelope actions before passing them to the code that does the work. An
 * action on a view first checks that there is something to print and only then that a printer is
 * installed, so an empty view ends quietly without the printer check. Outcomes are discarded, so
 * callers can't tell a cancelled run from a printed one.
 */
#include "output/labels/label_envelope_output.h"

#include "output/labels/customer_labels.h"
#include "output/labels/envelope_settings_form.h"
#include "output/labels/envelopes.h"
#include "output/labels/item_labels.h"
#include "output/reports/report_preview.h"
#include "store/customer_list.h"
#include "store/item_list.h"

namespace qm {

// The qm:: in the call is needed: without it the name would resolve to this method, which would
// call itself without end.
void OutputLabelsEnvelopes::PrintAddressLabels(const TCustomerView& customers)
{
    if (customers.Count() == 0 || NoPrintersInstalled())
        return;
    (void)qm::PrintAddressLabels(customers);
}

void OutputLabelsEnvelopes::PromptPrintAddressLabels(const TCustomerView& customers)
{
    if (customers.Count() == 0 || NoPrintersInstalled())
        return;
    qm::PromptPrintAddressLabels(customers);
}

void OutputLabelsEnvelopes::PrintItemLabels(const TItemView& items)
{
    if (items.Count() == 0 || NoPrintersInstalled())
        return;
    TItemLabelPrinter printer(items);
    (void)printer.Print();
}

void OutputLabelsEnvelopes::PrintItemBarCodeLabels(const TItemView& items)
{
    if (items.Count() == 0 || NoPrintersInstalled())
        return;
    TItemBarCodePrinter printer(items);
    (void)printer.Print();
}

void OutputLabelsEnvelopes::PrintEnvelopes(const TCustomerView& customers)
{
    if (customers.Count() == 0 || NoPrintersInstalled())
        return;
    (void)qm::PrintEnvelopes(customers);
}

void OutputLabelsEnvelopes::PromptPrintEnvelopes(const TCustomerView& customers)
{
    // Counts the customers marked for an envelope, not the whole view, so no question comes up
    // when none is marked.
    if (customers.EnvelopeCount() == 0 || NoPrintersInstalled())
        return;
    qm::PromptPrintEnvelopes(customers);
}

void OutputLabelsEnvelopes::SetupEnvelopePrinting()
{
    if (NoPrintersInstalled())
        return;
    (void)EditEnvelopeSettings();
}

void OutputItemLabels::PrintLabels(ItemLabelKind kind, const TItemView& items)
{
    // Going through this class applies its empty-view and printer checks here too. A kind other
    // than BarCode gets price labels.
    OutputLabelsEnvelopes labels;
    if (kind == ItemLabelKind::BarCode)
        labels.PrintItemBarCodeLabels(items);
    else
        labels.PrintItemLabels(items);
}

} // namespace qm
