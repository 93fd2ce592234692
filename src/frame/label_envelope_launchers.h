#pragma once

#include "platform/service.h"

#include <QList>

namespace qm {

class TCustomer;
class TCustomerView;
class TItemView;

// The label and envelope actions that screens outside the output layer
// start: the customer screen, the items screen, the document lists and the
// letters. The output layer implements it and main installs it, so the
// screens never depend on that layer.
//
// Every action first checks that a printer is installed and says so when
// none is ("No Printers Installed"); then it asks what the action asks
// (where on the sheet to start, whether to print now) and prints. The views
// are only read: the cash-sale customer is left out of a copy, never taken
// out of the caller's view. None of them saves the company; the marks the
// prompts clear (Label_Required, Envelope_Required) go with the next save.
class LabelEnvelopeLaunchers
{
public:
    virtual ~LabelEnvelopeLaunchers() = default;

    // An address label for each customer of the view.
    virtual void PrintAddressLabels(const TCustomerView& customers) = 0;
    // Asks whether to print the labels of the view's customers; clears their
    // Label_Required once they are printed or the user says No.
    virtual void PromptPrintAddressLabels(const TCustomerView& customers) = 0;
    // Price labels, or bar-code labels, for the items of the view, each
    // item's copies one after another.
    virtual void PrintItemLabels(const TItemView& items) = 0;
    virtual void PrintItemBarCodeLabels(const TItemView& items) = 0;
    // An envelope for each customer of the view (the envelope set-up first
    // when none was made).
    virtual void PrintEnvelopes(const TCustomerView& customers) = 0;
    // Asks whether to print the envelopes of the view's customers marked for
    // one; clears the marks after No and after printing.
    virtual void PromptPrintEnvelopes(const TCustomerView& customers) = 0;
    // The main window's "Envelope Printing": the envelope set-up dialog.
    virtual void SetupEnvelopePrinting() = 0;
};

// The installed launchers; calling one before main installs them stops the
// program (see platform/service.h).
inline LabelEnvelopeLaunchers& GetLabelEnvelopeLaunchers()
{
    return service<LabelEnvelopeLaunchers>();
}

// What the screens print for the customers of their selection.
enum class CustomerPrint { AddressLabels, Envelopes };

// Labels or envelopes for the customers, each once however many times it is
// named (a document list names a customer for each of its documents), in the
// order of their codes; nothing at all when none is named.
void PrintForCustomers(CustomerPrint what, const QList<TCustomer*>& customers);

} // namespace qm
