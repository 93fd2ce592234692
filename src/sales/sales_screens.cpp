#include "sales/sales_screens.h"

#include "frame/screen_registry.h"
#include "sales/invoice_entry_form.h"

namespace qm {

void RegisterSalesScreens(ScreenRegistry& registry)
{
    registry.Register<TInvoiceEntryForm>(QStringLiteral("InvoiceEntryForm"));
}

} // namespace qm
