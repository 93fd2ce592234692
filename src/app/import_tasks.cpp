/*
 * Registers one import handler per type, each with its own copy of the runner.
 */
#include "app/import_tasks.h"

#include "app/main_window.h"

namespace qm {

void RegisterImportTasks(TMainForm& window, const ImportRunner& run)
{
    for (const int type : {0, 1, 2})
        window.RegisterImport(type, [run, type] { return run(type); });
}

} // namespace qm
