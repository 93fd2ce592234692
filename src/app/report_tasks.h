#pragma once

#include "frame/master_data_output.h"

namespace qm {

class TMainForm;

// The reports of the item, tax-category and payment-terms screens, started
// through the installed ReportLaunchers. Labels are offered once a label
// printer is given (see SetLabels).
class MasterDataReports : public MasterDataOutput
{
public:
    bool Offers(MasterDataReport report) const override;
    bool OffersLabels(ItemLabelKind kind) const override;
    void Print(MasterDataReport report) override;
    void PrintLabels(ItemLabelKind kind, const TItemView& items) override;

    // Where item and bar-code labels go; none until set.
    void SetLabels(MasterDataOutput* labels) { labels_ = labels; }

private:
    MasterDataOutput* labels_ = nullptr;
};

// The Reports menu of the main window: each report action starts its
// launcher through the installed ReportLaunchers (frame/report_launchers.h).
void RegisterReportTasks(TMainForm& window);

} // namespace qm
