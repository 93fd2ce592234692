#pragma once

// The rules of quote entry, apart from its window: the checks before a save
// or a preview, writing the entry into a quote, and what a save records.

#include "sales/numbered_entry_rules.h"
#include "store/quote_records.h"

namespace qm {

struct Ledger_Rec;

// The days a quote is valid for: 1 to 366.
inline constexpr int MinQuoteDays = 1;
inline constexpr int MaxQuoteDays = 366;
QString ValidForRangeMessage(); // "Please choose a value between 1 and 366"

// The days a new quote starts with: the kept setting, 30 when it is 0.
int DefaultQuoteDays(int setting);

// The checks in their order: customer, date, terms, days, a negative total,
// the lines, a total of 0. The total comes from the screen's last calculation.
std::optional<EntryProblem> CheckQuote(const Company_Rec& company, const TCustomers& customers,
                                       const TTax_Categories& taxCategories, const NumberedEntry& entry,
                                       Money total);

// Writes the entry into the header and appends its lines (the header must
// have none): totals, terms, and the date it is valid until. The number is
// the caller's.
void FillQuoteHeader(const TTollisSystem& system, const NumberedEntry& entry, Quote_Header_Rec& header);

struct SavedQuote
{
    Quote_Header_Rec* header = nullptr;
    Ledger_Rec* entry = nullptr;
};

// Adds a new quote with the number shown, or the next free number when none
// was shown or another quote has taken it since; counts it in Last_Refce[0],
// keeps its terms as the customer's, and writes its ledger entry (kind 0, the
// quote's total, counted in no balance). Broadcasts the ledger change; the
// quote's own announcement and the save are the caller's.
SavedQuote SaveQuoteRecords(TTollisSystem& system, const NumberedEntry& entry);

} // namespace qm
