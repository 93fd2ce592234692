#pragma once

#include <functional>

namespace qm {

class TMainForm;

// Runs the import of a type (0 customers, 1 items, 2 chart entries) and
// tells whether anything was imported.
using ImportRunner = std::function<bool(int type)>;

// Puts "Import Customers", "Import Items" and "Import Chart..." into the main
// window's Set-up menu. The window announces and saves after a customer or
// item import; the runner (the master-data import) does the rest.
void RegisterImportTasks(TMainForm& window, const ImportRunner& run);

} // namespace qm
