/*
 * Turns a field name written in a style template into a number from 0 to 74, and a number back
 * into its standard name. Parsing tries the name table first and then keyword rules: a group word
 * such as "company" or "item" picks a rule function, which tests the rest of the lower-cased name
 * for further words. The field menu is cut from the same table, so a standard name parses back to
 * the number it is listed under. Rules and menu ranges name fields by bare table index and so
 * depend on the table's order.
 */
#include "output/templates/merge_fields.h"

#include "store/document_archive.h"

#include <QStringList>

#include <initializer_list>

namespace qm {

namespace {

// The position of an entry is its field number, and the rules, the separator test and the menu
// ranges use these numbers as literals. An entry put in before "Customer Name" would move that
// name to 17 while customerRule still returned 16, so a new name belongs at the end, with
// MergeFieldCount raised to match.
const QStringList& names()
{
    static const QStringList table = {
        QStringLiteral("UnKnown"),
        QStringLiteral("Company Name"),
        QStringLiteral("Company Mailing Address"),
        QStringLiteral("Company Street Address"),
        QStringLiteral("Company Contact"),
        QStringLiteral("Company Phone"),
        QStringLiteral("Company Fax"),
        QStringLiteral("Company Email"),
        QStringLiteral("Company WebSite"),
        QStringLiteral("Company Tax Number"),
        QStringLiteral("Company Tax Type"),
        QStringLiteral("Company ACN Number"),
        QStringLiteral("Company Bank Details"),
        QStringLiteral("Company Bank Account Number"),
        QStringLiteral("Company Bank Account Name"),
        QStringLiteral("Company Logo"),
        QStringLiteral("Customer Name"),
        QStringLiteral("Customer Code"),
        QStringLiteral("Customer Mailing Address"),
        QStringLiteral("Customer Street Address"),
        QStringLiteral("Document Address"),
        QStringLiteral("Customer Contact"),
        QStringLiteral("Customer Phone"),
        QStringLiteral("Customer Fax"),
        QStringLiteral("Customer Email"),
        QStringLiteral("Customer WebSite"),
        QStringLiteral("Customer Tax Ref"),
        QStringLiteral("Document Name"),
        QStringLiteral("Document Type"),
        QStringLiteral("Document Number"),
        QStringLiteral("Document Terms Text"),
        QStringLiteral("Document Terms Amount"),
        QStringLiteral("Document Terms Description"),
        QStringLiteral("Document Info"),
        QStringLiteral("Document Date"),
        QStringLiteral("Document Due"),
        QStringLiteral("Document Gross Total"),
        QStringLiteral("Document Nett Total"),
        QStringLiteral("Document Sales Total"),
        QStringLiteral("Document Tax Total"),
        QStringLiteral("Document Tax Type"),
        QStringLiteral("Document Received Total"),
        QStringLiteral("Document Total Due"),
        QStringLiteral("Document Discount Total"),
        QStringLiteral("Document Footer"),
        QStringLiteral("Document Reference"),
        QStringLiteral("Document Time of Supply"),
        QStringLiteral("Document Copy"),
        QStringLiteral("Item Code"),
        QStringLiteral("Item Description"),
        QStringLiteral("Item Quantity"),
        QStringLiteral("Item Units"),
        QStringLiteral("Item Price"),
        QStringLiteral("Item Tax Amount"),
        QStringLiteral("Item Discount"),
        QStringLiteral("Item Total"),
        QStringLiteral("Item Tax Code"),
        QStringLiteral("Item Tax Percent"),
        QStringLiteral("Item Date"),
        QStringLiteral("Item Document"),
        QStringLiteral("Items"),
        QStringLiteral("Items2"),
        QStringLiteral("Details"),
        QStringLiteral("Footer"),
        QStringLiteral("Footer Pay To"),
        QStringLiteral("Footer Pay Bank"),
        QStringLiteral("Footer Bank Full"),
        QStringLiteral("Document Message"),
        QStringLiteral("Document QMRK number"),
        QStringLiteral("Document Date Label"),
        QStringLiteral("Document TOS Label"),
        QStringLiteral("Document TOS Value"),
        QStringLiteral("Totals Text"),
        QStringLiteral("Totals Amount"),
        QStringLiteral("Document Tax Legend"),
    };
    return table;
}

// The rules below, one per group, each returning the field number.
struct Name
{
    QString text; // lower-cased
    // The word passed in must be lower case too, because contains() compares letter for letter. It
    // may match inside a longer word: "web" also finds "website".
    bool has(const char* word) const { return text.contains(QLatin1String(word)); }
    bool has(const QString& word) const { return text.contains(word); }
};

// The first test that matches wins, so the order is part of the rule: "company acn number" gives
// 11 at "acn" before "number" could give 13. 0 means that no keyword matched.
int companyRule(const Name& n, const QString& taxWord)
{
    auto typeOr = [&](int type, int other) { return n.has("type") ? type : other; };
    if (n.has("name")) return 1;
    // Tested before "mail", which it contains: "company email" stops here with 7, while "company
    // mailing address" goes on to the next line for 2.
    if (n.has("email")) return 7;
    if (n.has("mail")) return 2;
    if (n.has("phone")) return 5;
    if (n.has("fax")) return 6;
    if (n.has("contact")) return 4;
    // An empty tax word is skipped because contains() finds an empty string in every text. With
    // "gst" as the word, "company gst type" gives 10 and "company gst no" gives 9.
    if (!taxWord.isEmpty() && n.has(taxWord)) return typeOr(10, 9);
    if (n.has("tax")) return typeOr(10, 9);
    if (n.has("abn")) return typeOr(10, 9);
    if (n.has("acn")) return 11;
    if (n.has("logo")) return 15;
    if (n.has("web")) return 8;
    if (n.has("details")) return 12;
    if (n.has("number")) return 13;
    if ((n.has("bank") || n.has("account")) && n.has("name")) return 12;
    return 0;
}

// Works like companyRule. Customer WebSite and Customer Tax Ref have no keyword here, so they are
// reached only by their exact table names.
int customerRule(const Name& n)
{
    if (n.has("name")) return 16;
    if (n.has("email")) return 24;
    if (n.has("mail")) return 18;
    if (n.has("phone")) return 22;
    if (n.has("fax")) return 23;
    if (n.has("contact")) return 21;
    if (n.has("code")) return 17;
    if (n.has("street")) return 19;
    return 0;
}

// Narrow tests stand before the wider ones that would also match: "document date label" gives 69
// rather than the 34 of "date", and "document qmrk number" gives 68 rather than 29.
int documentRule(const Name& n)
{
    if (n.has("name")) return 27;
    if (n.has("[document]")) return 27;
    // Compares the whole text, since has("document") is true for every name that keywordRules
    // sends here.
    if (n.text == QLatin1String("document")) return 27;
    if (n.has("type")) return 28;
    if (n.has("date label")) return 69;
    if (n.has("tos label")) return 70;
    if (n.has("tos value")) return 71;
    if (n.has("qmrk")) return 68;
    if (n.has("number")) return 29;
    if (n.has("date")) return 34;
    if (n.has("tax")) return n.has("type") ? 40 : 39;
    if (n.has("sales")) return 38;
    if (n.has("copy")) return 47;
    if (n.has("address")) return 20;
    if (n.has("message")) return 67;
    if (n.has("info")) return 33;
    if (n.has("by")) return 30;
    if (n.has("term")) return n.has("amount") ? 31 : n.has("desc") ? 32 : 30;
    if (n.has("footer")) return 44;
    if (n.has("ref")) return 45;
    if (n.has("due")) return n.has("amount") || n.has("total") ? 42 : 35;
    return 0;
}

int itemRule(const Name& n)
{
    if (n.has("code")) return 48;
    if (n.has("desc")) return 49;
    if (n.has("q")) return 50;
    if (n.has("unit")) return 51;
    if (n.has("price") || n.has("paid")) return 52;
    if (n.has("total")) return 55;
    if (n.has("amount")) return 55;
    if (n.has("tax")) return n.has("amount") ? 53 : n.has("code") ? 56 : n.has("percent") ? 57 : 0;
    if (n.has("date")) return 58;
    if (n.has("discount")) return 54;
    if (n.has("number")) return 59;
    return 0;
}

// Takes the names without a group word, so its answers come from several groups: "gross" gives the
// document field 36, "price" the item field 52 and "phone" the company field 5. "tax total" is 39
// because "tax" is tested before "total".
int otherRule(const Name& n)
{
    if (n.has("valid")) return 35;
    if (n.has("before")) return 30;
    if (n.has("tax")) return 39;
    if (n.has("gross")) return 36;
    if (n.has("total")) return 36;
    if (n.has("nett")) return 37;
    if (n.has("sales")) return 38;
    if (n.has("type")) return 28;
    if (n.has("number")) return 29;
    if (n.has("date")) return 34;
    if (n.has("logo")) return 15;
    if (n.has("copy")) return 47;
    if (n.has("qty")) return 50;
    if (n.has("price")) return 52;
    if (n.has("units")) return 51;
    if (n.text == QLatin1String("g") || n.text == QLatin1String("t")) return 56;
    if (n.has("phone")) return 5;
    if (n.has("fax")) return 6;
    if (n.has("email")) return 7;
    if (n.has("web")) return 8;
    if (n.has("details")) return 62;
    if (n.has("footer")) {
        // The word "footer" does not itself contain "to", so a bare "footer" falls through to 63.
        // "full" is tested before "bank" so that "footer bank full" gives 66 and not 65.
        if (n.has("to")) return 64;
        if (n.has("full")) return 66;
        if (n.has("bank")) return 65;
        return 63;
    }
    return 0;
}

QString typeGroupName(int type)
{
    switch (type) {
    case dtStatement:
        return QStringLiteral("Statement");
    case dtInvoice:
        return QStringLiteral("Invoice");
    case dtReceipt:
        return QStringLiteral("Receipt");
    case dtQuote:
        return QStringLiteral("Quote");
    case dtCreditNote:
        return QStringLiteral("Credit Note");
    default:
        return QString();
    }
}

// Cuts the caption after the first blank, so field 5 shows as "Phone" under Company. A one-word
// name such as "Items" is kept whole.
MergeFieldMenuItem menuItem(int number)
{
    const QString& name = MergeFieldName(number);
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    return MergeFieldMenuItem{number, blank < 0 ? name : name.mid(blank + 1)};
}

MergeFieldMenuGroup group(const QString& caption, std::initializer_list<std::pair<int, int>> ranges)
{
    MergeFieldMenuGroup g{caption, {}};
    for (const auto& [first, last] : ranges)
        for (int n = first; n <= last; ++n)
            g.items.append(menuItem(n));
    return g;
}

// The first group word found decides, so a name with both "company" and "document" goes to
// companyRule. The tax word is lowered here because the name it is compared with is lowered too.
int keywordRules(const Name& n, const QString& taxName, bool& credit)
{
    if (n.has("company")) return companyRule(n, taxName.toLower());
    if (n.has("customer")) return customerRule(n);
    if (n.has("document")) return documentRule(n);
    // These words are tested from longest to shortest, as "items2" contains "items" and "items"
    // contains "item".
    if (n.has("items2")) return 61;
    if (n.has("items")) return 60;
    if (n.has("item") || n.has("invoice") || n.has("credit")) {
        // "credit price" gives field 52 with the flag set; "invoice price" gives the same field
        // with it clear.
        credit = n.has("credit");
        return itemRule(n);
    }
    if (n.has("totals")) return n.has("text") ? 72 : 73;
    if (n.has("due")) return n.has("before") ? 31 : n.has("total") || n.has("amount") ? 42 : 35;
    return otherRule(n);
}

} // namespace

const QString& MergeFieldName(int number)
{
    static const QString none;
    return number >= 0 && number < names().size() ? names().at(number) : none;
}

void ParseMergeField(const QString& name, const QString& taxName, TMergeField& field)
{
    field = TMergeField{};
    const Name n{name.toLower()};
    int number = 0;
    // A name of the field table, as the field menu puts it in, is that field:
    // the keyword rules alone send some of them ("Item Tax Code", "Company
    // Bank Account Name"...) to a neighbour.
    const QString trimmed = name.trimmed();
    // Starts at 1, so number 0 can serve as the sign that the table had no match and the rules
    // must be asked.
    for (int i = 1; i < MergeFieldCount && number == 0; ++i)
        if (names().at(i).compare(trimmed, Qt::CaseInsensitive) == 0) number = i;
    if (number == 0)
        number = keywordRules(n, taxName, field.credit);
    field.number = quint8(number);
    // These are the address fields, whose value can run over several lines. A comma in the written
    // name asks for them on one line: "Customer Mailing Address," misses the table, gets 18 from
    // the rules and takes ", " as its separator, while the same name without the comma takes a
    // carriage return.
    if (number == 2 || number == 3 || number == 18 || number == 19 || number == 20)
        field.separator = name.contains(QLatin1Char(',')) ? QStringLiteral(", ") : QStringLiteral("\r");
}

// Together the ranges hold each field from 1 to 74 once. A field added to the table shows in the
// menu only after it is added to a range here.
QList<MergeFieldMenuGroup> MergeFieldMenu(int documentType)
{
    const QString typeName = typeGroupName(documentType);
    if (typeName.isEmpty()) return {};
    return {
        group(QStringLiteral("Company"), {{1, 15}}),     group(QStringLiteral("Customer"), {{16, 26}}),
        group(typeName, {{27, 47}, {67, 71}, {74, 74}, {60, 62}}), group(QStringLiteral("Item"), {{48, 59}}),
        group(QStringLiteral("Totals"), {{72, 73}}),     group(QStringLiteral("Footer"), {{63, 66}}),
    };
}

} // namespace qm
