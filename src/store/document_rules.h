#pragma once

#include "core/day_dates.h"
#include "core/money.h"

#include <QByteArray>
#include <QChar>
#include <QSet>
#include <QString>

#include <variant>

namespace qm {

class TCustomer;
class TCustomers;
class TInvoices;
class TPayment_Terms;
class TQuotes;
class TReceipts;
class TTax_Categories;
class TTollisSystem;
struct Company_Rec;
struct Credit_Note_Header_Rec;
struct Invoice_Header_Rec;
struct Ledger_Rec;
struct Quote_Header_Rec;
struct Receipt_Header_Rec;

// The document a record stands for, or nothing.
using DocumentRecord = std::variant<std::monostate, Invoice_Header_Rec*, Receipt_Header_Rec*,
                                    Quote_Header_Rec*, Credit_Note_Header_Rec*>;

// The customer of a ledger entry or a document header; null for none or when
// the customer is not found.
TCustomer* CustomerOfRecord(const TCustomers& customers, const Ledger_Rec* record);
TCustomer* CustomerOfRecord(const TCustomers& customers, const Invoice_Header_Rec* record);
TCustomer* CustomerOfRecord(const TCustomers& customers, const Receipt_Header_Rec* record);
TCustomer* CustomerOfRecord(const TCustomers& customers, const Quote_Header_Rec* record);
TCustomer* CustomerOfRecord(const TCustomers& customers, const Credit_Note_Header_Rec* record);

// The document behind a record. A cash sale is always its invoice, never the
// receipt that paid it.
DocumentRecord DocumentOfRecord(const TTollisSystem& system, const Ledger_Rec* entry);
DocumentRecord DocumentOfRecord(const TTollisSystem& system, Receipt_Header_Rec* receipt);
DocumentRecord DocumentOfRecord(const TTollisSystem& system, Invoice_Header_Rec* invoice);
DocumentRecord DocumentOfRecord(const TTollisSystem& system, Quote_Header_Rec* quote);
DocumentRecord DocumentOfRecord(const TTollisSystem& system, Credit_Note_Header_Rec* creditNote);

// The first cash-sales receipt (by record number) whose first line pays the
// invoice; null otherwise.
Receipt_Header_Rec* CashSaleReceiptOfInvoice(const Company_Rec& company, const TReceipts& receipts,
                                             const Invoice_Header_Rec* invoice);

// The invoice's line amounts in categories that exist and have rate 0.
Money ZeroRatedAmount(const TTax_Categories& taxCategories, const Invoice_Header_Rec& invoice);

void ClearCustomerSelection(TCustomers& customers);

// The running tax totals of the document being entered.
void ClearTaxTotals(TTax_Categories& taxCategories);
void AddToTaxTotal(TTax_Categories& taxCategories, const QString& code, Money amount);
Money TaxOnTaxTotals(const TTax_Categories& taxCategories, bool taxInclusive);

// The settlement discount of an invoice paid on the date: the invoice total at
// the terms' discount percentage when paid on or before the last discount
// date, else 0. lastDiscountDate receives that date (0 without terms or a
// positive total).
Money SettlementDiscount(const TPayment_Terms& paymentTerms, const Invoice_Header_Rec& invoice,
                         Date paymentDate, Date& lastDiscountDate);
bool TermsHaveDiscount(const TPayment_Terms& paymentTerms, const Invoice_Header_Rec& invoice);

// Records in use are never deleted. Terms count as used by every invoice
// and quote that names them, paid or not: terms deleted under a paid invoice
// would leave its number free for the next terms record, which the invoice
// would then silently name.
bool ItemCodeInUse(const TTollisSystem& system, const QString& code);
bool TaxCategoryInUse(const TTollisSystem& system, qint32 lrn);
bool PaymentTermsInUse(const TInvoices& invoices, const TQuotes& quotes, qint32 lrn);
// Accounts of the chart may always be deleted: no account is ever in use.
bool AccountInUse(const QString& code);

// Everything in use at once, in one pass over the documents, for screens that
// test many records: a scan of every document per grid row would not do on a
// large company. Each set agrees with the single test above for every member
// of its list.
QSet<QByteArray> ItemCodesInUse(const TTollisSystem& system); // Windows-1252 codes
QSet<qint32> TaxCategoriesInUse(const TTollisSystem& system);
QSet<qint32> PaymentTermsUsed(const TInvoices& invoices, const TQuotes& quotes);

// Values that follow the company's country.
int DetailsRequiredLimit(const Company_Rec& company); // whole currency units
QChar CurrencySymbol(const Company_Rec& company);
QString TaxName(const Company_Rec& company); // "VAT" in the United Kingdom, "GST" elsewhere
QString CurrencyFormat(const Company_Rec& company);
QString FormatMoney(const Company_Rec& company, QStringView picture, bool showZero, Money amount,
                    bool withSymbol);
bool IsGSTRegistered(const Company_Rec& company);

} // namespace qm
