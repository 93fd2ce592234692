/*
 * Checks the values typed for an item, turns items into grid texts, orders them, and decides which
 * may be deleted. The functions keep no state: company, lists and scan results come in as
 * arguments, and the caller shows or acts on the answer. Cell texts and sort order share
 * taxCodeText, so the tax column sorts by what it shows. For a delete, ItemDeleteAction judges the
 * selection, ItemDeleteQuestion words the question, and DeletableItems leaves out items whose
 * codes are in use.
 */
#include "masterdata/item_rules.h"

#include "core/compare.h"
#include "masterdata/chart_rules.h"
#include "store/company_records.h"
#include "store/document_rules.h"
#include "store/item_list.h"
#include "store/tax_list.h"

namespace qm {

// "12.34" gives 1234 and an empty text gives 0. The -1 for unreadable text falls below the lower
// limit in CheckItem, so it needs no check of its own.
Money ItemPriceOf(const QString& priceText)
{
    return ParseScaledText(priceText, 2).value_or(-1);
}

std::optional<ItemCheck> CheckItem(const ItemInput& input, const Company_Rec& company, const TItems& items,
                                   const TChart& chart)
{
    // Tested only when adding: in change mode the search would find the item being changed.
    if (input.addMode && items.FindByCode(input.code))
        return ItemCheck{ItemField::Code, QStringLiteral("There is already an item with this code")};
    const QString symbol(CurrencySymbol(company));
    const Money price = ItemPriceOf(input.priceText);
    if (price < 0)
        return ItemCheck{ItemField::UnitPrice, QStringLiteral("Please enter a price of ") + symbol + QStringLiteral("0 or greater")};
    // The amount in the message is written out by hand: 999999999 cents is 9999999.99. It has to
    // change together with MaxItemPrice.
    if (price > MaxItemPrice)
        return ItemCheck{ItemField::UnitPrice,
                         QStringLiteral("Please enter a price of ") + symbol + QStringLiteral("9999999.99 or less")};
    // Category 0 is the empty entry, which is allowed as long as the item is not taxable.
    if (input.taxable && input.taxCategory == 0)
        return ItemCheck{ItemField::TaxCategory, QStringLiteral("You must enter a ") + TaxName(company) +
                                                     QStringLiteral(" category for taxable items")};
    if (company.Use_Chart_of_Accounts) {
        // Tested before the lookup, so that a missing code gets its own message instead of being
        // called invalid.
        if (input.chartCode.isEmpty())
            return ItemCheck{ItemField::ChartCode, QStringLiteral("You must enter a chart of accounts code")};
        if (!AccountCodeExists(chart, input.chartCode))
            return ItemCheck{ItemField::ChartCode, QStringLiteral("You must enter a valid chart of accounts code")};
    }
    return std::nullopt;
}

namespace {

// The grid's tax code cell: only a taxable item with a category has one.
QString taxCodeText(const TTax_Categories& taxCategories, const Item_Rec& item)
{
    return item.Is_Taxable && item.Tax_Category > 0 ? taxCategories.CodeByLRN(item.Tax_Category) : QString();
}

} // namespace

QStringList ItemRowTexts(const Company_Rec& company, const TTax_Categories& taxCategories,
                         const Item_Rec& item)
{
    // The order has to match ItemColumnHeaders, the cases of CompareItemsByColumn and the column
    // numbers the form uses. The description is held as Windows-1252 bytes and is converted here.
    return {item.Code.text(),
            FormatMoney(company, MoneyMask, true, item.Unit_Price, true).trimmed(),
            item.Unit_of_Sale.text(),
            taxCodeText(taxCategories, item),
            item.Account_Code.text(),
            FromWin1252(item.Description)};
}

QStringList ItemColumnHeaders(const Company_Rec& company)
{
    return {QStringLiteral("Code"), QStringLiteral("Unit Price"), QStringLiteral("Unit"), TaxName(company),
            QStringLiteral("Chart Code"), QStringLiteral("Description")};
}

QString TaxCategoryEntryText(const Tax_Rec& category)
{
    // A one-letter code is padded to two places, so the descriptions line up in a fixed-width
    // font. A longer code is not cut.
    return category.Code.text().leftJustified(2, u' ') + QStringLiteral("  ") + category.Description.text();
}

QStringList UnitsOfSale(const TItems& items)
{
    QSet<QString> seen;
    QStringList units;
    for (const Item_Rec* item : items) {
        const QString unit = item->Unit_of_Sale.text();
        // The set answers whether a unit was seen, and the list collects the result. Units are
        // compared exactly, so "Each" and "each" both stay.
        if (!unit.isEmpty() && !seen.contains(unit)) {
            seen.insert(unit);
            units << unit;
        }
    }
    std::sort(units.begin(), units.end(), [](const QString& a, const QString& b) { return CompareStr(a, b) < 0; });
    return units;
}

DeleteQuestion ItemDeleteQuestion(const QList<const Item_Rec*>& items)
{
    // A single item is named by its description, cut after 100 characters; several are named by
    // their codes. An empty list would ask about 0 items, so DeleteItemExecute returns before
    // calling this.
    if (items.size() == 1) {
        const QString description = Shortened(FromWin1252(items.first()->Description), 100);
        return {QStringLiteral("Delete item?"),
                QStringLiteral("Are you sure you want to delete \"") + description + u'"', QStringLiteral("Delete Item")};
    }
    QStringList codes;
    for (const Item_Rec* item : items)
        codes << item->Code.text();
    return {QStringLiteral("Delete %1 items?").arg(items.size()),
            QStringLiteral("Are you sure you want to delete items ") + codes.join(QStringLiteral(", ")) + u'?',
            QStringLiteral("Delete items")};
}

ActionState ItemDeleteAction(const SelectionScan& scan)
{
    // Tested before free, because a scan of nothing finds no item in use and would otherwise
    // enable the action.
    if (scan.state == 0)
        return {false, QStringLiteral("Delete item(s)")};
    if (scan.free)
        return {true, QStringLiteral("Delete item(s)")};
    return {false, QStringLiteral("Can't delete item(s) (Active)")};
}

QList<const Item_Rec*> DeletableItems(const QList<const Item_Rec*>& items, const QSet<QByteArray>& codesInUse)
{
    QList<const Item_Rec*> free;
    // Compares the raw code bytes, as the form does in SelectionChanged. The order of the items is
    // kept.
    for (const Item_Rec* item : items)
        if (!codesInUse.contains(item->Code.bytes()))
            free << item;
    return free;
}

int CompareItemsByColumn(const TTax_Categories& taxCategories, const Item_Rec& a, const Item_Rec& b,
                         int column)
{
    int c = 0;
    switch (column) {
    case 1:
        // Compared as amounts, since as text "10.00" would sort before "9.00".
        c = CompareInt64(a.Unit_Price, b.Unit_Price);
        break;
    case 2:
        c = CompareShortStr(a.Unit_of_Sale, b.Unit_of_Sale);
        break;
    case 3:
        c = CompareStr(taxCodeText(taxCategories, a), taxCodeText(taxCategories, b));
        break;
    case 5:
        c = CompareStr(QByteArrayView(a.Description), QByteArrayView(b.Description));
        break;
    default:
        break;
    }
    // Column 0 needs no case, because this tie-break already orders by code.
    return c != 0 ? c : CompareShortStr(a.Code, b.Code);
}

} // namespace qm
