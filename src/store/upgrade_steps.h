#pragma once

#include "store/company_records.h"
#include "store/credit_note_records.h"
#include "store/customer_records.h"
#include "store/invoice_records.h"
#include "store/quote_records.h"
#include "store/receipt_records.h"

namespace qm {

// The record-by-record conversions of the data version upgrade. The upgrade
// of a whole company runs them over its lists in the order of the versions.

// The contact's full name was kept in the first-name field.
void SplitContactName(Customer_Rec& customer);

// Older files stored unit prices net of the line discount.
template <class Header> void UndoDiscountsInPrices(Header& document);

// Older files kept a four-digit postcode apart from the address lines: for
// the company in the field that now holds the letterhead height, for a
// customer in Spare1, for a cash sale in Cash_Sales_Spare1. The postcode goes
// onto the third line outside Australia and onto the fourth in Australia, and
// then gaps between the lines are closed.
void PostcodeIntoAddress(Company_Rec& company);
void PostcodeIntoAddress(Customer_Rec& customer, quint8 country);
void PostcodeIntoAddress(Invoice_Header_Rec& invoice, quint8 country);

// Quantities were kept in thousandths and are now in ten-thousandths.
template <class Header> void QuantitiesTimesTen(Header& document);

// Receipt totals of the current meaning from the older ones.
void ConvertReceiptTotals(Receipt_Header_Rec& receipt);

} // namespace qm
