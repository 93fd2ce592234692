#pragma once

// The arithmetic of a document's lines, shared by the invoice, quote and
// credit-note entry screens and by the documents they save: line amounts,
// the tax worked out per category on the summed amounts of its lines (never
// per line), the totals and the limits every amount must keep. Everything is
// whole numbers: cents, ten-thousandths of a unit, thousandths of a per cent.

#include "core/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

class TTax_Categories;

// One line of a document being entered, in the units the document stores.
struct DocumentEntryLine
{
    QString itemCode;
    QString description;
    QString accountCode;
    QString unit;
    QString taxCode;
    qint64 quantity = 0; // ten-thousandths
    Money unitPrice = 0; // cents
    qint64 discount = 0; // thousandths of a per cent

    bool HasItemOrDescription() const { return !itemCode.isEmpty() || !description.isEmpty(); }
    friend bool operator==(const DocumentEntryLine&, const DocumentEntryLine&) = default;
};

// The limits of a line amount and of the document's sum and total, in cents.
inline constexpr Money MaxLineAmount = 99'999'999'999'999;
inline constexpr Money MinLineAmount = -9'999'999'999'999;
inline constexpr Money MaxDocumentAmount = 99'999'999'999'999;

// The amount of a line in cents (CalcLineAmount), or nothing when it lies
// outside the line limits. The value is held against the limits before it
// is narrowed, so no price or quantity can make it wrap.
std::optional<Money> LimitedLineAmount(Money unitPrice, qint64 quantity, qint64 discount);

// What one pass over the lines found. On the amount error, ok is false and
// errorRow names the row (from 1) whose line or running sum broke a limit,
// or 1 when the document total did; only what was worked out before the
// error is filled: lineAmounts holds the rows before it, and sales and tax
// are known only when the error came from the document total.
struct DocumentTotals
{
    bool ok = true;
    int errorRow = 0;
    bool totalsKnown = false;
    QList<Money> lineAmounts; // by row, from row 1
    Money sales = 0;
    Money tax = 0;
    Money total = 0;
};

// The calculator. It takes the categories' codes and rates once and holds
// the per-category sums of one pass itself, so the company's records are
// not touched by a recalculation.
class DocumentCalculator
{
  public:
    explicit DocumentCalculator(const TTax_Categories& categories);

    // The rate of the category with exactly this code, or nothing.
    std::optional<qint64> RateOf(const QString& code) const;

    // Every row takes part, also rows without item or description (their
    // amount is 0 unless they carry a price and a quantity). withTax: the
    // tax is worked out (a tax-registered company's screen, and every saved
    // document); otherwise it is 0. The total is the sum for a tax-inclusive
    // document, else sum plus tax.
    DocumentTotals Calc(const QList<DocumentEntryLine>& rows, bool inclusive, bool withTax) const;

  private:
    struct Category
    {
        QString code;
        qint64 rate = 0;
    };
    int indexOf(const QString& code) const;

    QList<Category> categories_; // in the collection's order: the first of equal codes counts
};

} // namespace qm
