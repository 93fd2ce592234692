/*
 * Works out label numbers, input checks and address text as plain functions of their arguments,
 * with no window and no stored state. The wrap back to 1 follows LabelSheetGeometry, while the
 * hint for a wrong first label carries its limit as literal text, so the two have to change
 * together.
 */
#include "output/labels/label_rules.h"

#include "output/labels/label_sheet.h"
#include "store/customer_records.h"

#include <algorithm>

namespace qm {

int NextStartingLabel(int lastLabelPrinted)
{
    const int next = lastLabelPrinted + 1;
    return next >= 1 && next <= LabelSheetGeometry::LabelsPerSheet ? next : 1;
}

int NextLabelPosition(int position)
{
    return position >= LabelSheetGeometry::LabelsPerSheet || position < 1 ? 1 : position + 1;
}

std::optional<StartingLabelProblem> CheckStartingLabel(int firstLabel, int copies, bool copiesShown)
{
    if (firstLabel < 1 || firstLabel > LabelSheetGeometry::LabelsPerSheet)
        return StartingLabelProblem{StartingLabelField::FirstLabel, QStringLiteral("Please enter a value between 1 and 21")};
    // A hidden copies row drops only the lower bound: 0 copies then passes, but 1001 is refused
    // either way.
    if ((copiesShown && copies < 1) || copies > 1000)
        return StartingLabelProblem{StartingLabelField::Copies, QStringLiteral("Please enter a value between 1 and 1000")};
    return std::nullopt;
}

QString StartingLabelCaption(int count)
{
    return count == 1 ? QStringLiteral("Print a label") : QStringLiteral("Print %1 labels").arg(count);
}

QStringList AddressLabelLines(const Customer_Rec& customer, bool street)
{
    const QStringList streetLines{customer.Address_Street1.text(), customer.Address_Street2.text(),
                                  customer.Address_Street3.text()};
    const QStringList mailingLines{customer.Address_Mailing1.text(), customer.Address_Mailing2.text(),
                                   customer.Address_Mailing3.text()};
    const auto anyFilled = [](const QStringList& lines) {
        return std::any_of(lines.begin(), lines.end(), [](const QString& l) { return !l.trimmed().isEmpty(); });
    };
    const QStringList& chosen = street ? streetLines : mailingLines;
    const QStringList& other = street ? mailingLines : streetLines;

    QStringList lines{customer.Name.text()};
    // The three lines go in as a block, blanks included, and the filter below closes the gaps. If
    // both addresses are blank, the other one adds only lines that are dropped again.
    lines << (anyFilled(chosen) ? chosen : other);
    lines << customer.Address_Common4.text() << customer.Address_Common5.text();
    lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
    return lines;
}

} // namespace qm
