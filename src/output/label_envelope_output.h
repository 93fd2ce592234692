#pragma once

// The label and envelope actions as the interface main installs (see
// frame/label_envelope_launchers.h): each checks for a printer first.

#include "frame/label_envelope_launchers.h"

namespace qm {

class OutputLabelsEnvelopes final : public LabelEnvelopeLaunchers
{
public:
    void PrintAddressLabels(const TCustomerView& customers) override;
    void PromptPrintAddressLabels(const TCustomerView& customers) override;
    void PrintItemLabels(const TItemView& items) override;
    void PrintItemBarCodeLabels(const TItemView& items) override;
    void PrintEnvelopes(const TCustomerView& customers) override;
    void PromptPrintEnvelopes(const TCustomerView& customers) override;
    void SetupEnvelopePrinting() override;
};

} // namespace qm
