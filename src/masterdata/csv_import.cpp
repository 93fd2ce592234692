/*
 * Runs the import dialog for one kind of record and, once it reports the rows saved, announces the
 * change to the rest of the program.
 */
#include "masterdata/csv_import.h"

#include "frame/messages.h"
#include "masterdata/csv_import_form.h"
#include "store/tollis_system.h"

namespace qm {

bool RunCSVImport(int importType, TTollisSystem& system, QWidget* parent)
{
    bool committed = false;
    try {
        TFrmCSVImport form(parent);
        // The system goes in before the type, because SetImportType takes the column titles from
        // the company.
        form.SetSystem(system);
        form.SetImportType(importType);
        form.Execute();
        committed = form.Committed();
    } catch (...) {
        ReportCurrentException();
    }
    if (committed && importType == itChart)
        Guarded([&system] { system.BroadcastMessage(WM_CHART_CHANGED, ckRefresh, nullptr); });
    return committed;
}

bool ImportCustomersFromCsv(TTollisSystem& system, QWidget* parent)
{
    if (!RunCSVImport(itCustomers, system, parent))
        return false;
    Guarded([&system] { system.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckRefresh, nullptr); });
    return true;
}

} // namespace qm
