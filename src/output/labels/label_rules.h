#pragma once

// The rules of label printing apart from any window: where a run starts,
// what the starting-label dialog accepts, and the lines of an address label.

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

struct Customer_Rec;

// The first label of the next run: the one after the last label printed,
// back to 1 after a full sheet.
int NextStartingLabel(int lastLabelPrinted);
// The position after a label, back to 1 after the sheet's last.
int NextLabelPosition(int position);

// The starting-label dialog's check on OK: the field in question and its
// hint, or nothing when the values may be used.
enum class StartingLabelField { FirstLabel, Copies };
struct StartingLabelProblem
{
    StartingLabelField field;
    QString message;
};
std::optional<StartingLabelProblem> CheckStartingLabel(int firstLabel, int copies, bool copiesShown);

// "Print a label" for one, else "Print %d labels".
QString StartingLabelCaption(int count);

// An address label: the name, then the chosen address lines (the street
// lines when street is chosen and any is filled, else the mailing lines;
// the other way round for mailing), then the two shared lines. Empty lines
// are left out.
QStringList AddressLabelLines(const Customer_Rec& customer, bool street);

} // namespace qm
