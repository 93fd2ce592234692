#pragma once

class QWidget;

namespace qm {

class TTollisSystem;

// Imports customers (0), items (1) or chart-of-accounts entries (2) from a
// comma-separated file into the company through the import dialog. True when
// rows were imported and the company saved. The caller announces imported
// customers and items (WM_CUSTOMERS_CHANGED, WM_ITEMS_CHANGED); a chart
// import announces WM_CHART_CHANGED itself, since the chart has no other
// caller to do it. An error is shown and gives false.
bool RunCSVImport(int importType, TTollisSystem& system, QWidget* parent = nullptr);

// The customer screen's "CSV import": imports customers into the company and,
// when any were imported, announces them (WM_CUSTOMERS_CHANGED). The company
// is saved by the import itself.
bool ImportCustomersFromCsv(TTollisSystem& system, QWidget* parent = nullptr);

} // namespace qm
