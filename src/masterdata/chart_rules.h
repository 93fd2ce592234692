#pragma once

#include <QString>

namespace qm {

class TChart;

// True when the chart holds an account whose code is exactly the text
// (case-sensitive). A look-up in the sorted chart, so it costs nothing worth
// noticing on every key a dialog colours its field after. An empty code is
// never an account.
bool AccountCodeExists(const TChart& chart, const QString& code);

// The index in the chart of the first account whose code equals the text
// ignoring case (the picker's pre-selection); -1 when none does.
int AccountIndexIgnoringCase(const TChart& chart, const QString& code);

} // namespace qm
