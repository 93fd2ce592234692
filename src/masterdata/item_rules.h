#pragma once

// The rules of the item screen and the item dialog, without a window.

#include "core/money.h"
#include "masterdata/master_data_rules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class TChart;
class TItems;
class TTax_Categories;
struct Company_Rec;
struct Item_Rec;
struct Tax_Rec;

enum class ItemField { Code, UnitPrice, TaxCategory, ChartCode };
using ItemCheck = FieldCheck<ItemField>;

// What the dialog holds when Save is pressed.
struct ItemInput
{
    bool addMode = true;
    QString code;
    QString priceText;      // as typed
    bool taxable = true;
    qint32 taxCategory = 0; // record number of the chosen entry, 0 for the empty one
    QString chartCode;
};

// The largest price an item may have, in cents.
inline constexpr Money MaxItemPrice = 999999999;

// The dialog's checks in order; the first that fails, or nothing. The chart
// code is tested only when the company uses the chart of accounts.
std::optional<ItemCheck> CheckItem(const ItemInput& input, const Company_Rec& company, const TItems& items,
                                   const TChart& chart);
// The typed price in cents; a text that is not a number counts as a price
// below 0 (the editor admits only numbers, so only a lone sign gets here).
Money ItemPriceOf(const QString& priceText);

// The grid's six cells: code, price as money text, unit, tax code (only for a
// taxable item with a category), chart code, description.
QStringList ItemRowTexts(const Company_Rec& company, const TTax_Categories& taxCategories,
                         const Item_Rec& item);
// The grid's column headers; column 3 is the company's tax word.
QStringList ItemColumnHeaders(const Company_Rec& company);

// The dialog's category list: an empty entry, then "%-2s  %s" of each
// category's code and description in list order.
QString TaxCategoryEntryText(const Tax_Rec& category);
// The distinct non-empty units of sale of all items, sorted.
QStringList UnitsOfSale(const TItems& items);

// The delete question for the selected items (one, or several by code).
DeleteQuestion ItemDeleteQuestion(const QList<const Item_Rec*>& items);
// The delete action's caption and state for a selection scan.
struct ActionState
{
    bool enabled = false;
    QString caption;
    friend bool operator==(const ActionState&, const ActionState&) = default;
};
ActionState ItemDeleteAction(const SelectionScan& scan);

// The items that may go: those whose code no document line names.
QList<const Item_Rec*> DeletableItems(const QList<const Item_Rec*>& items, const QSet<QByteArray>& codesInUse);

// The header-click order of the grid: the column's own order, ties by code.
// Prices compare as the exact amounts.
int CompareItemsByColumn(const TTax_Categories& taxCategories, const Item_Rec& a, const Item_Rec& b,
                         int column);

} // namespace qm
