#pragma once

class QObject;

namespace qm {

class ScreenRegistry;

// Puts "ReceiptEntryForm" into the program's screen registry.
void RegisterReceiptScreens(ScreenRegistry& registry);

// Installs the sales layer's VoidEntry for the rest of the run; the void
// posts its save to the given main window.
void InstallVoidEntry(QObject* mainWindow);

} // namespace qm
