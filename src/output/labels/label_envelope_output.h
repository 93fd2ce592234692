#pragma once

// The label and envelope actions as the interface main installs (see
// frame/label_envelope_launchers.h): each checks for a printer first.

#include "frame/label_envelope_launchers.h"
#include "frame/master_data_output.h"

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

// The items screen's price and bar-code labels, for the master-data output
// that main installs (it offers no reports of its own).
class OutputItemLabels final : public MasterDataOutput
{
public:
    bool Offers(MasterDataReport) const override { return false; }
    bool OffersLabels(ItemLabelKind) const override { return true; }
    void Print(MasterDataReport) override {}
    void PrintLabels(ItemLabelKind kind, const TItemView& items) override;
};

} // namespace qm
