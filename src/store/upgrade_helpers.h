#pragma once

#include "store/short_string.h"

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>

namespace qm {

// The small value conversions the data version upgrade applies record by
// record. They work on the stored Windows-1252 bytes, so no character is
// touched on the way.

// "John Henry Smith" -> first "John Henry", surname "Smith". The name is
// trimmed of blanks first; a name without a blank gives false and the caller
// leaves both fields as they were.
bool SplitContactName(QByteArrayView name, QByteArray& first, QByteArray& surname);

// A unit price stored net of its line discount (thousandths of a per cent),
// as the price before the discount; halves go to the even cent.
qint64 UndoLineDiscount(qint64 unitPrice, qint64 lineDiscount);

// Appends a postcode of old files as four digits ("0800"), two blanks after
// any text already on the line. A zero postcode, or a line longer than 54
// characters, is left alone.
void AppendPostcode(ShortString<60>& line, qint32 postcode);

// Closes gaps in address lines: for each line but the last, in order, when it
// is empty every later line moves up by one and the last becomes empty. Each
// line is looked at once, so two empty lines in a row leave one behind.
void MoveAddressLinesUp(std::initializer_list<ShortString<60>*> lines);

// The receipt totals of the current format from those of older files, given
// the sum of the payment amounts of all lines and the sum of the magnitudes
// of the negative ones.
struct ReceiptTotals
{
    qint64 totalAmountReceived = 0;
    qint64 totalUnallocated = 0;
    qint64 unallocatedBalance = 0;
    qint64 unallocatedReceipted = 0;
};
void ConvertReceiptTotals(ReceiptTotals& totals, qint64 paymentSum, qint64 negativeSum);

} // namespace qm
