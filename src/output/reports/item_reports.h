#pragma once

// The item reports: price list, item details and item sales.

#include "output/reports/report.h"

namespace qm {

// "Price List (incl GST)" or "(excl GST)" by the company's tax-inclusive
// setting: every item with its tax code and unit price.
class TRptPriceList : public TReport
{
public:
    explicit TRptPriceList(const ReportContext& context);
};

// "Item Details": every item's code, description and unit price.
class TRptItemDetails : public TReport
{
public:
    explicit TRptItemDetails(const ReportContext& context);
};

// "Item Sales (incl GST)" or "(excl GST)": per item, the quantities and
// amounts sold on finalized invoices in the as-at month, each of the two
// months before it and the last twelve months (the as-at month and the
// eleven before it), less credit notes; amounts follow the company's
// tax-inclusive setting.
class TRptItemSales : public TReport
{
public:
    TRptItemSales(const ReportContext& context, Date asAt);
};

// A line amount entered with the other tax setting than the company's, as
// the company shows amounts: rate in thousandths of a per cent, rounded to
// the cent with halves away from zero.
Money AmountForCompany(Money amount, qint64 rate, bool documentInclusive, bool companyInclusive);

} // namespace qm
