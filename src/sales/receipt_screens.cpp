/*
 * Makes receipt entry available by name and voiding available as a service.
 */
#include "sales/receipt_screens.h"

#include "frame/screen_registry.h"
#include "sales/receipt_entry_form.h"
#include "sales/void_reason_form.h"

namespace qm {

void RegisterReceiptScreens(ScreenRegistry& registry)
{
    registry.Register<TReceiptEntryForm>(QStringLiteral("ReceiptEntryForm"));
}

void InstallVoidEntry(QObject* mainWindow)
{
    // Both objects are built on the first call and outlive it; a later call only replaces the main
    // window.
    static SalesVoidEntry entry;
    static ServiceInstall<VoidEntry> installed(entry);
    entry.SetMainWindow(mainWindow);
}

} // namespace qm
