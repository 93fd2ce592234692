/*
 * Holds the dialogs' rules as free functions that work on plain values and lists, so they need no
 * window. The two Check functions answer with a message to show, or an empty string when nothing
 * is wrong. LoadAddressLookups walks the customers once and feeds four separate lists through
 * AddAddressLookup, which does the trimming and the test for duplicates.
 */
#include "sales/payment_dialog_rules.h"

#include "core/text_helpers.h"
#include "store/customer_list.h"
#include "store/receipt_list.h"

namespace qm {

QString CheckPaymentDetails(const TReceipts& receipts, const QString& numberText, qint32 receiptNumber)
{
    if (numberText.trimmed().isEmpty() || receiptNumber <= 0)
        return QStringLiteral("Please enter a reference number for the payment");
    bool ok = false;
    const qint32 shown = numberText.trimmed().toInt(&ok);
    // Either number being in use is enough to refuse. Text that does not read as a number is
    // looked up as 0.
    if (receipts.FindByReference(receiptNumber) || receipts.FindByReference(ok ? shown : 0))
        return QStringLiteral("This receipt number has already been used");
    return QString();
}

bool IsAccountNumberCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

void AddAddressLookup(QStringList& lookup, const QString& line)
{
    if (line.isEmpty()) return;
    QString text = line.trimmed();
    // "Sydney NSW 2000" becomes "Sydney NSW", while "12 Station St" stays whole because its last
    // part starts with a letter. A lone "2000" has no blank and is kept.
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    if (blank >= 0 && blank + 1 < text.size() && text.at(blank + 1) >= QLatin1Char('0') &&
        text.at(blank + 1) <= QLatin1Char('9'))
        text = text.left(blank);
    if (!lookup.contains(text, Qt::CaseInsensitive)) lookup.append(text);
}

AddressLookups LoadAddressLookups(const TCustomers& customers)
{
    AddressLookups lookups;
    for (const TCustomer* customer : customers) {
        const Customer_Rec& c = customer->Rec;
        AddAddressLookup(lookups.line2, c.Address_Mailing2.text());
        AddAddressLookup(lookups.line3, c.Address_Mailing3.text());
        AddAddressLookup(lookups.line4, c.Address_Common4.text());
        AddAddressLookup(lookups.line5, c.Address_Common5.text());
    }
    return lookups;
}

bool BuyerSaveEnabled(const QString& name, const QString& line1, const QString& line2, const QString& abn)
{
    return !name.isEmpty() && (!line1.isEmpty() || !line2.isEmpty() || !abn.isEmpty());
}

QString CheckBuyerABN(const QString& abn)
{
    return abn.isEmpty() || IsValidABN(abn) ? QString() : QStringLiteral("Invalid ABN Number");
}

} // namespace qm
