#pragma once

// The checks of the document lines: those of one cell when its edit ends,
// and those every entry screen runs over all rows before it saves.

#include "sales/document_kind.h"
#include "store/document_totals.h"

#include <QString>

#include <optional>

namespace qm {

// The columns of the entry grid. The quote and credit-note screens keep the
// rate column hidden, so their amount column is the eighth one shown.
enum DocumentGridColumn : int {
    gcItem = 0,
    gcDescription = 1,
    gcCode = 2,
    gcQuantity = 3,
    gcUnit = 4,
    gcUnitPrice = 5,
    gcLineDiscount = 6,
    gcTaxCode = 7,
    gcTaxPercent = 8,
    gcAmount = 9,
    DocumentGridColumnCount = 10,
};

// A message for one cell of the grid; row 0 is the header row, lines are
// rows 1 to 100.
struct GridCellProblem
{
    int row = 0;
    int column = 0;
    QString message;
};

inline constexpr int DocumentLineRows = 100;

QString DiscountRangeMessage();  // "Discount must be between 0% and  100%"
QString InvalidTaxCodeMessage(); // "Please enter valid Tax code"
QString NoValidLineMessage();    // "Please enter at least one valid line"
QString ChartCodeMissingMessage();

// The cell checks (empty when the value is fine). Failing values stay in the
// grid; the line checks catch them before a save.
QString QuantityCellCheck(const DocumentKind& kind, qint64 quantity);
QString DiscountCellCheck(qint64 discount);
QString TaxCodeCellCheck(const DocumentCalculator& calculator, const QString& code);

// The line checks, row by row, the first failure returned: a row without item
// or description passes only with an amount of 0; then the quantity, the
// discount, the tax code (a code that names no category would be saved with
// no tax at all) and, with the chart of accounts in use, the account of a row
// with a quantity. At least one row must count as a line.
std::optional<GridCellProblem> CheckDocumentLines(const DocumentKind& kind,
                                                  const DocumentCalculator& calculator,
                                                  const QList<DocumentEntryLine>& rows, bool useChart);

} // namespace qm
