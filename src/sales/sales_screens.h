#pragma once

namespace qm {

class ScreenRegistry;

// Registers the screens of the sales documents under the names the main
// window knows them by ("InvoiceEntryForm").
void RegisterSalesScreens(ScreenRegistry& registry);

} // namespace qm
