/*
 * Checks a quote entry, writes it into a header and records a save. The screen runs CheckQuote
 * first; SaveQuoteRecords does not repeat those checks and tests just the customer and the number.
 * FillQuoteHeader serves both the preview and the save, so both get the same lines, totals and
 * dates. A save adds the header to the quotes, fills it, and then builds the ledger entry from the
 * filled header.
 */
#include "sales/quote_rules.h"

#include "core/checks.h"
#include "store/document_entry_lines.h"
#include "store/numbering.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

namespace qm {

QString ValidForRangeMessage()
{
    return QStringLiteral("Please choose a value between 1 and 366");
}

int DefaultQuoteDays(int setting)
{
    // Just 0 is replaced; a setting out of range, such as 400, comes through and is left for
    // CheckQuote to refuse.
    return setting != 0 ? setting : 30;
}

std::optional<EntryProblem> CheckQuote(const Company_Rec& company, const TCustomers& customers,
                                       const TTax_Categories& taxCategories, const NumberedEntry& entry,
                                       Money total)
{
    if (auto problem = CheckCustomerAndDate(customers, company, QuoteKind, entry))
        return problem;
    if (entry.terms < 1)
        return EntryProblem{EntryField::Terms, QStringLiteral("Please choose the payment terms for this quote")};
    if (entry.validFor < MinQuoteDays || entry.validFor > MaxQuoteDays)
        return EntryProblem{EntryField::ValidFor, ValidForRangeMessage()};
    if (total < 0)
        return EntryProblem{EntryField::Total, QStringLiteral("You cannot issue a quote for a negative amount")};
    if (auto problem = CheckEntryLines(taxCategories, company, QuoteKind, entry))
        return problem;
    // Tested after the lines, so a faulty line is reported before the zero total it may have
    // caused.
    if (total == 0) return EntryProblem{EntryField::Total, ZeroTotalMessage(company, QuoteKind)};
    return std::nullopt;
}

void FillQuoteHeader(const TTollisSystem& system, const NumberedEntry& entry, Quote_Header_Rec& header)
{
    const TCustomer* customer = NumberedEntryCustomer(system.Customers(), system.Company(), entry);
    header.GST_Registered = system.Company().GST_Registered;
    header.GST_Inclusive = entry.inclusive;
    // A preview can be made without a known customer; the header then carries 0.
    header.Customer = customer ? customer->Rec.LRN : 0;
    header.Date = entry.date;
    header.Notes = ToWin1252(entry.notes);
    header.Payment_Terms = entry.terms;
    const DocumentTotals totals = FillDocumentLines(system, entry.rows, entry.inclusive, header);
    header.Total_Sales_Amount = totals.sales;
    header.Total_Tax_Amount = totals.tax;
    header.Quote_Total = totals.total;
    // Dates count in days, so a quote of 1 March with 30 days is valid until 31 March.
    header.Valid_Until = entry.date + entry.validFor;
}

SavedQuote SaveQuoteRecords(TTollisSystem& system, const NumberedEntry& entry)
{
    TCustomer* customer = NumberedEntryCustomer(system.Customers(), system.Company(), entry);
    // Comes before the first change to the system, as the customer is used without a test further
    // down.
    TmtCheck::IsAssigned(customer, QStringLiteral("Customer Header Record"), QStringLiteral("PostQuote"));

    // Two screens may show the same next number; the second save takes the
    // next free one rather than write a quote number twice.
    qint32 number = entry.number;
    if (number <= 0 || system.Quotes().FindByReference(number))
        number = NextQuoteNumber(system.Company(), system.Quotes());

    // Numbered before it joins the list, which keeps its quotes by number.
    SavedQuote saved;
    auto fresh = New_Quote_Header_Rec();
    fresh->Reference_No = number;
    // The bare pointer is taken before the move, because fresh is empty afterwards. The list then
    // owns the quote and SavedQuote merely points to it.
    saved.header = fresh.get();
    system.Quotes().Add(std::move(fresh));
    system.Company().Last_Refce[lrQuoteNo] = number;
    FillQuoteHeader(system, entry, *saved.header);
    // The terms become the customer's, so CustomerChanged offers them on the next quote.
    customer->Rec.Payment_Terms = entry.terms;

    // Built after FillQuoteHeader, since the date and amount are copied from the finished header.
    auto ledger = New_Ledger_Rec();
    ledger->Customer = customer->Rec.LRN;
    ledger->Date = saved.header->Date;
    ledger->Document_Type = ldQuote;
    ledger->Document_ID = saved.header->LRN;
    ledger->Reference = number;
    ledger->Amount = saved.header->Quote_Total;
    saved.entry = ledger.get();
    system.Ledger().Add(std::move(ledger));
    system.BroadcastMessage(WM_LEDGER_CHANGED, ckAdded, saved.entry);
    customer->Invalidate();
    return saved;
}

} // namespace qm
