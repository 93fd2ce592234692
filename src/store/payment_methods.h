#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// How a receipt was paid: the Payment_Method byte of a receipt indexes these
// names. Cheque is the one method with behaviour of its own (its details are
// asked for, and a receipt paid by it passes them on to the customer).
inline constexpr int PaymentMethodCount = 10;
inline constexpr int pmCheque = 4;

// The ten names, each at most 20 characters, in the order of their values.
const QStringList& PaymentMethodNames();

// The name of a method value; empty for a value outside the table.
QString PaymentMethodName(int method);

} // namespace qm
