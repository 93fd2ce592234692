#pragma once

// The vocabulary of the style templates: the 75 merge-field names, the
// keyword rules that turn a name written in a template into a field number,
// and the field menu of the style editor.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace qm {

inline constexpr int MergeFieldCount = 75;
// The last field: what the tax codes of an invoice's lines mean, when it has
// lines of more than one tax category ("GST codes: F = GST free, G = GST
// 10%"); empty otherwise.
inline constexpr int TaxLegendField = 74;

// The field names, index = field number ("UnKnown", "Company Name", ...).
const QString& MergeFieldName(int number);

// A parsed field: its number, the separator between the lines of an
// address field, and whether an item field reads the second items table.
struct TMergeField
{
    quint8 number = 0;
    QString separator;
    bool credit = false;
};

// The keyword rules. taxName is the company's tax word ("GST" or "VAT"); a
// company field naming it in any case means the tax number. A name no rule
// knows gives field 0.
void ParseMergeField(const QString& name, const QString& taxName, TMergeField& field);

// The merge-field menu, as data: groups in order, each with its items (the
// field number and the field name after its first blank).
struct MergeFieldMenuItem
{
    int tag = 0;
    QString caption;
};
struct MergeFieldMenuGroup
{
    QString caption;
    QList<MergeFieldMenuItem> items;
};
// Empty for a type without merge data (anything but 9, 70, 80, 100, 110).
QList<MergeFieldMenuGroup> MergeFieldMenu(int documentType);

} // namespace qm
