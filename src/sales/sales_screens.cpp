/*
 * Ties the sales entry and list screens to the names they are registered under. The receipt list
 * is among them, but the receipt entry form is registered separately by RegisterReceiptScreens.
 */
#include "sales/sales_screens.h"

#include "frame/screen_registry.h"
#include "sales/credit_note_entry_form.h"
#include "sales/credit_note_list_form.h"
#include "sales/invoice_entry_form.h"
#include "sales/invoice_list_form.h"
#include "sales/quote_entry_form.h"
#include "sales/quote_list_form.h"
#include "sales/receipt_list_form.h"

namespace qm {

void RegisterSalesScreens(ScreenRegistry& registry)
{
    registry.Register<TInvoiceEntryForm>(QStringLiteral("InvoiceEntryForm"));
    registry.Register<TQuoteEntryForm>(QStringLiteral("QuoteEntryForm"));
    registry.Register<TCreditNoteEntryForm>(QStringLiteral("CreditNoteEntryForm"));
    // The names are not uniform: invoices and quotes end in "ListForm", while credit notes and
    // receipts start with "List". Each must match the text used to look the screen up.
    registry.Register<TInvoiceListForm>(QStringLiteral("InvoiceListForm"));
    registry.Register<TQuoteListForm>(QStringLiteral("QuoteListForm"));
    registry.Register<TListCreditNotesForm>(QStringLiteral("ListCreditNotesForm"));
    registry.Register<TListReceiptsForm>(QStringLiteral("ListReceiptsForm"));
}

} // namespace qm
