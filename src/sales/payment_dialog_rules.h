#pragma once

// The checks and look-ups of the payment details and cash-sale buyer
// dialogs, apart from their windows.

#include <QString>
#include <QStringList>

namespace qm {

class TCustomers;
class TReceipts;

// Empty when the receipt number may be used: it must be above 0 and carried
// by no receipt (neither the number held nor the text shown read as one).
QString CheckPaymentDetails(const TReceipts& receipts, const QString& numberText, qint32 receiptNumber);

// The account and cheque numbers take digits and "-" only.
bool IsAccountNumberCharacter(QChar c);

// One address line into a look-up list: trimmed, a trailing postcode (the
// part after the last blank when it starts with a digit) cut off, and added
// when the list does not hold it yet in any case. An empty line adds nothing.
void AddAddressLookup(QStringList& lookup, const QString& line);

// The look-ups of the buyer's second to fifth address lines, from every
// customer in list order.
struct AddressLookups
{
    QStringList line2;
    QStringList line3;
    QStringList line4;
    QStringList line5;
};
AddressLookups LoadAddressLookups(const TCustomers& customers);

// The buyer can be saved with a name and one of the first two address lines
// or an ABN.
bool BuyerSaveEnabled(const QString& name, const QString& line1, const QString& line2, const QString& abn);
// Empty when the ABN is empty or valid.
QString CheckBuyerABN(const QString& abn);

} // namespace qm
