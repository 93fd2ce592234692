#pragma once

// Entry lines for the sales rule tests: a line of an item, described by its
// code so that a message naming the line can be told apart.

#include "core/money.h"
#include "store/document_totals.h"

#include <QLatin1String>
#include <QString>

namespace qm::test {

inline DocumentEntryLine itemLine(const char* code, Money price, qint64 quantity, const char* tax)
{
    DocumentEntryLine l;
    l.itemCode = QLatin1String(code);
    l.description = QLatin1String(code) + QStringLiteral(" line");
    l.unitPrice = price;
    l.quantity = quantity;
    l.taxCode = QLatin1String(tax);
    return l;
}

} // namespace qm::test
