/*
 * Checks the lines of an invoice, quote or credit note before they are saved, and single cells as
 * they are edited. A cell check answers with a message, or with an empty string for a good value.
 * The line check reuses the discount and tax-code checks, so both stages apply the same limits,
 * and it returns the place and text of the first problem.
 */
#include "sales/document_line_checks.h"

namespace qm {

QString DiscountRangeMessage()
{
    return QStringLiteral("Discount must be between 0% and  100%");
}

QString InvalidTaxCodeMessage()
{
    return QStringLiteral("Please enter valid Tax code");
}

QString NoValidLineMessage()
{
    return QStringLiteral("Please enter at least one valid line");
}

QString ChartCodeMissingMessage()
{
    return QStringLiteral("Please enter a Chart of Accounts code");
}

QString QuantityCellCheck(const DocumentKind& kind, qint64 quantity)
{
    return quantity < 0 ? QString::fromLatin1(kind.quantityCellMessage) : QString();
}

QString DiscountCellCheck(qint64 discount)
{
    // 100000 stands for 100%, so 17500 is 17.5% and passes, while 100001 and -1 fail.
    return discount < 0 || discount > 100000 ? DiscountRangeMessage() : QString();
}

QString TaxCodeCellCheck(const DocumentCalculator& calculator, const QString& code)
{
    // An empty code passes; only a code without a rate is refused.
    return !code.isEmpty() && !calculator.RateOf(code) ? InvalidTaxCodeMessage() : QString();
}

std::optional<GridCellProblem> CheckDocumentLines(const DocumentKind& kind,
                                                  const DocumentCalculator& calculator,
                                                  const QList<DocumentEntryLine>& rows, bool useChart)
{
    bool anyLine = false;
    for (int i = 0; i < rows.size(); ++i) {
        const DocumentEntryLine& row = rows.at(i);
        const int r = i + 1;
        if (!row.HasItemOrDescription()) {
            // When LimitedLineAmount gives no amount the row is a problem, not a blank. A skipped
            // row leaves anyLine false, so a grid of blank rows ends at NoValidLineMessage.
            const std::optional<Money> amount = LimitedLineAmount(row.unitPrice, row.quantity, row.discount);
            if (amount && *amount == 0) continue;
            return GridCellProblem{r, gcDescription, QString::fromLatin1(kind.lineWithoutItemMessage)};
        }
        if (row.quantity < 0)
            return GridCellProblem{r, gcQuantity, QString::fromLatin1(kind.negativeQuantityMessage)};
        if (!DiscountCellCheck(row.discount).isEmpty())
            return GridCellProblem{r, gcLineDiscount, DiscountRangeMessage()};
        if (!TaxCodeCellCheck(calculator, row.taxCode).isEmpty())
            return GridCellProblem{r, gcTaxCode, InvalidTaxCodeMessage()};
        if (useChart && row.accountCode.trimmed().isEmpty() && row.quantity != 0)
            return GridCellProblem{r, gcCode, ChartCodeMissingMessage()};
        anyLine = true;
    }
    if (!anyLine) return GridCellProblem{0, gcItem, NoValidLineMessage()};
    return std::nullopt;
}

} // namespace qm
