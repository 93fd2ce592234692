#pragma once

#include "platform/service.h"

namespace qm {

class TItemView;

// The reports and labels that the item, tax-category and payment-terms screens
// start. The output layer implements it and main installs it. Until one is
// installed, or while it does not offer a kind, the screens leave that action
// out of their task pane, so no button ever leads nowhere.
enum class MasterDataReport {
    ItemSales,       // the item sales report
    PriceList,       // the price list
    TaxCategoryList, // the tax-category list
    PaymentTermsList // the payment-terms list
};

enum class ItemLabelKind {
    Label,  // item labels
    BarCode // bar-code labels
};

class MasterDataOutput
{
public:
    virtual ~MasterDataOutput() = default;

    virtual bool Offers(MasterDataReport report) const = 0;
    virtual bool OffersLabels(ItemLabelKind kind) const = 0;

    // Previews the report; the launcher checks for a printer itself.
    virtual void Print(MasterDataReport report) = 0;
    // Labels for the items of the view (never empty); stops, after telling
    // the user, when no printer is installed.
    virtual void PrintLabels(ItemLabelKind kind, const TItemView& items) = 0;
};

inline bool MasterDataOutputOffers(MasterDataReport report)
{
    return hasService<MasterDataOutput>() && service<MasterDataOutput>().Offers(report);
}

inline bool MasterDataOutputOffersLabels(ItemLabelKind kind)
{
    return hasService<MasterDataOutput>() && service<MasterDataOutput>().OffersLabels(kind);
}

} // namespace qm
