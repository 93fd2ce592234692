/*
 * Holds the one set of hooks, shared by reference with every caller.
 */
#include "sales/sales_output_hooks.h"

namespace qm {

SalesOutputHooks& GetSalesOutputHooks()
{
    static SalesOutputHooks hooks;
    return hooks;
}

} // namespace qm
