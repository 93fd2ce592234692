/*
 * Checks the parts of an entry that its screens have in common and words the refusals. Each check
 * returns the first problem it meets, or nothing, and changes neither the entry nor the records.
 * The customer lookup also serves the customer check, so both agree on which codes are acceptable.
 */
#include "sales/numbered_entry_rules.h"

#include "sales/document_line_checks.h"
#include "store/company_records.h"
#include "store/customer_list.h"
#include "store/document_rules.h"
#include "store/tax_list.h"

namespace qm {

namespace {

// The first document date allowed: 01/01/2000.
constexpr Date kFirstEntryDate = 146097;

// For problems of a whole field; CheckEntryLines builds its own because it has a cell to name.
EntryProblem entryProblem(EntryField field, const QString& message)
{
    return EntryProblem{field, message, 0, 0};
}

} // namespace

TCustomer* NumberedEntryCustomer(const TCustomers& customers, const Company_Rec& company,
                                 const NumberedEntry& entry)
{
    if (entry.customerCode.isEmpty()) return nullptr;
    TCustomer* customer = customers.FindByCode(entry.customerCode);
    // Answering null here makes CheckCustomerAndDate report the cash-sales code as one that does
    // not exist, although the list holds it.
    if (customer && customer->Rec.LRN == company.Cash_Sales_Customer_LRN) return nullptr;
    return customer;
}

std::optional<EntryProblem> CheckCustomerAndDate(const TCustomers& customers, const Company_Rec& company,
                                                 const DocumentKind& kind, const NumberedEntry& entry)
{
    if (entry.customerCode.isEmpty())
        return entryProblem(EntryField::Customer, QStringLiteral("Please select a customer"));
    if (!NumberedEntryCustomer(customers, company, entry))
        return entryProblem(EntryField::Customer, QStringLiteral("This customer code does not exist"));
    // Both limits are themselves allowed: day 146097 passes and 146096 is refused, and a date
    // equal to the kind's last date passes.
    if (entry.date < kFirstEntryDate)
        return entryProblem(EntryField::Date, QStringLiteral("The minimum date allowed is ") +
                                                  FormatJulDate(kFirstEntryDate, u"dd/mm/yyyy"));
    if (entry.date > kind.lastDate)
        return entryProblem(EntryField::Date, QStringLiteral("The maximum date allowed is ") +
                                                  FormatJulDate(kind.lastDate, u"dd/mm/yyyy"));
    return std::nullopt;
}

std::optional<EntryProblem> CheckEntryLines(const TTax_Categories& categories, const Company_Rec& company,
                                            const DocumentKind& kind, const NumberedEntry& entry)
{
    const DocumentCalculator calculator(categories);
    // The row and column found here pass on unchanged, because the screen uses them to point at
    // the cell.
    const auto line = CheckDocumentLines(kind, calculator, entry.rows, company.Use_Chart_of_Accounts);
    if (!line) return std::nullopt;
    return EntryProblem{EntryField::Grid, line->message, line->row, line->column};
}

// Supplies the wording only; the caller decides whether the total is zero. With the noun "quote"
// and the symbol $ it reads "You cannot issue a quote for $0".
QString ZeroTotalMessage(const Company_Rec& company, const DocumentKind& kind)
{
    return QStringLiteral("You cannot issue a ") + QString::fromLatin1(kind.noun) + QStringLiteral(" for ") +
           QString(CurrencySymbol(company)) + QStringLiteral("0");
}

} // namespace qm
