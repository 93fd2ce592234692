/*
 * Keeps the table of payment method names and looks a name up by its position.
 */
#include "store/payment_methods.h"

namespace qm {

const QStringList& PaymentMethodNames()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QStringList names = {
        QStringLiteral("Not Specified"),  QStringLiteral("American Express"), QStringLiteral("Bartercard"),
        QStringLiteral("Cash"),           QStringLiteral("Cheque"),           QStringLiteral("Diners Club"),
        QStringLiteral("Direct Deposit"), QStringLiteral("EFTPOS"),           QStringLiteral("MasterCard"),
        QStringLiteral("Visa"),
    };
    return names;
}

QString PaymentMethodName(int method)
{
    const QStringList& names = PaymentMethodNames();
    // Both ends are tested before at(), which requires a valid index.
    return method >= 0 && method < names.size() ? names.at(method) : QString();
}

} // namespace qm
