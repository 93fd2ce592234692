#include "sales/sales_screens.h"

#include "frame/screen_registry.h"
#include "sales/credit_note_entry_form.h"
#include "sales/invoice_entry_form.h"
#include "sales/quote_entry_form.h"

namespace qm {

void RegisterSalesScreens(ScreenRegistry& registry)
{
    registry.Register<TInvoiceEntryForm>(QStringLiteral("InvoiceEntryForm"));
    registry.Register<TQuoteEntryForm>(QStringLiteral("QuoteEntryForm"));
    registry.Register<TCreditNoteEntryForm>(QStringLiteral("CreditNoteEntryForm"));
}

} // namespace qm
