/*
 * Turns entry lines into line amounts, a sum, tax and a total, all in whole cents. The constructor
 * copies the codes and rates once, and Calc works from that copy: it prices the rows in order,
 * adding each amount to the sum and to its category, then works out the tax per category and last
 * tests the total.
 */
#include "store/document_totals.h"

#include "store/tax_list.h"

#include <vector>

namespace qm {

std::optional<Money> LimitedLineAmount(Money unitPrice, qint64 quantity, qint64 discount)
{
    const __int128 amount = LineAmountWide(unitPrice, quantity, discount);
    if (amount > MaxLineAmount || amount < MinLineAmount) return std::nullopt;
    return Money(amount);
}

DocumentCalculator::DocumentCalculator(const TTax_Categories& categories)
{
    categories_.reserve(categories.Count());
    for (const Tax_Rec* tax : categories)
        categories_.append({tax->Code.text(), tax->Rate});
}

int DocumentCalculator::indexOf(const QString& code) const
{
    // An empty code never matches, even if a category has an empty code: the line counts in the
    // sum but bears no tax. An unknown code ends the same way.
    if (code.isEmpty()) return -1;
    for (int i = 0; i < categories_.size(); ++i)
        if (categories_.at(i).code == code) return i;
    return -1;
}

std::optional<qint64> DocumentCalculator::RateOf(const QString& code) const
{
    const int i = indexOf(code);
    if (i < 0) return std::nullopt;
    return categories_.at(i).rate;
}

DocumentTotals DocumentCalculator::Calc(const QList<DocumentEntryLine>& rows, bool inclusive,
                                        bool withTax) const
{
    DocumentTotals result;
    result.lineAmounts.reserve(rows.size());
    // Runs parallel to categories_, so one index serves both lists.
    std::vector<Money> categoryTotals(size_t(categories_.size()), 0);
    Money sum = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const DocumentEntryLine& row = rows.at(i);
        const std::optional<Money> amount = LimitedLineAmount(row.unitPrice, row.quantity, row.discount);
        // The running sum stays within the limits while every line does
        // (at most a hundred lines of at most 10^14 cents each).
        if (!amount || sum + *amount > MaxDocumentAmount) {
            result.ok = false;
            result.errorRow = i + 1;
            return result;
        }
        result.lineAmounts.append(*amount);
        const int category = indexOf(row.taxCode);
        if (category >= 0) categoryTotals[size_t(category)] += *amount;
        sum += *amount;
    }

    Money tax = 0;
    if (withTax) {
        for (int i = 0; i < categories_.size(); ++i) {
            const Money total = categoryTotals[size_t(i)];
            const qint64 rate = categories_.at(i).rate;
            if (total != 0 && rate != 0) tax += CalcTaxAmount(inclusive, total, rate);
        }
    }
    result.sales = sum;
    result.tax = tax;
    result.totalsKnown = true;
    // Inclusive amounts already hold their tax. With a sum of 11000 and tax of 1000 the total is
    // 11000 when inclusive, else 12000.
    const Money total = inclusive ? sum : sum + tax;
    if (total > MaxDocumentAmount) {
        result.ok = false;
        result.errorRow = 1;
        return result;
    }
    result.total = total;
    return result;
}

} // namespace qm
