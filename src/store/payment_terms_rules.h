#pragma once

#include "core/day_dates.h"
#include "store/payment_terms_records.h"

#include <QString>
#include <QtGlobal>

namespace qm {

// The parts of a payment-terms record that its wording and dates depend on.
// Kept apart from the record so that the rules can be used for terms that
// are still being edited in a dialog.
struct TermsValues
{
    int type = 0;                // 0 standard, 1 date driven, 2 next month; other values: no terms
    qint32 dueDay = 0;           // days after the date (type 0) or day of month (types 1, 2)
    qint32 dueNextMonthDays = 0; // type 1: issued this close to the due day moves it a month on
    qint64 discountPercent = 0;  // thousandths of a per cent; 0 = no settlement discount
    qint32 discountDay = 0;      // days after the date (types 0, 2) or day of month (type 1)
};

TermsValues TermsValuesOf(const Payment_Terms_Rec& terms);

// "st", "nd", "rd" or "th" for 1..31; empty for any other number.
QString OrdinalSuffix(int n);

// The sentence that describes the terms, and the settlement-discount clause
// alone (empty without a discount). Both are empty for an unknown type.
QString PaymentTermsDesc(const TermsValues& terms);
QString PaymentTermsDiscountDesc(const TermsValues& terms);
// The same for a record; a null record fails the pointer check.
QString PaymentTermsDesc(const Payment_Terms_Rec* terms);
QString PaymentTermsDiscountDesc(const Payment_Terms_Rec* terms);

// Day numbers (day 0 = 1 January 1600). Without terms, or for an unknown
// type, the document date comes back unchanged.
Date CalcDueDate(Date date, const TermsValues* terms);
Date CalcDiscountDate(Date date, const TermsValues* terms);
Date CalcDueDate(Date date, const Payment_Terms_Rec* terms);
Date CalcDiscountDate(Date date, const Payment_Terms_Rec* terms);

// The day component of a (years, months, days) difference between two
// dates, where the last day of a month counts as day 0 of the next.
int CalendarDayPart(Date a, Date b);

} // namespace qm
