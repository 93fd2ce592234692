/*
 * Checks an invoice entry, decides when buyer details are legally needed, and turns the entry into
 * stored records. The functions work on plain values and records and show nothing themselves:
 * problems, captions and texts go back to the caller. CheckInvoice is meant to come before
 * SaveInvoiceRecords, which repeats only the customer test. Saving fills the header through
 * FillInvoiceHeader, finalises it if asked, and for a payment adds a receipt, its line and a
 * ledger entry. The new records belong to the system's lists, and the result only points to them.
 */
#include "sales/invoice_rules.h"

#include "sales/document_line_checks.h"
#include "store/customer_list.h"
#include "store/document_archive.h"
#include "store/document_entry_lines.h"
#include "store/document_rules.h"
#include "store/numbering.h"
#include "store/payment_terms_rules.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

#include <algorithm>

namespace qm {

namespace {

// Row and column stay 0 here; only a problem in the grid sets them, from the line check.
InvoiceProblem problem(InvoiceField field, const QString& message)
{
    return InvoiceProblem{field, message, 0, 0};
}

bool anyText(std::initializer_list<QByteArrayView> lines)
{
    return std::any_of(lines.begin(), lines.end(), [](QByteArrayView l) { return !l.isEmpty(); });
}

// The limit is in whole currency units and Money in hundredths, hence the factor. With a limit of
// 1000, a total of 99999 is below it and 100000 is not.
bool belowLimit(const Company_Rec& company, Money total)
{
    return total < Money(DetailsRequiredLimit(company)) * 100;
}

} // namespace

// Gives null both for an empty code and for one that is not found, so callers must test the
// result.
TCustomer* EntryCustomer(const TCustomers& customers, const InvoiceEntry& entry)
{
    if (entry.customerCode.isEmpty()) return nullptr;
    return customers.FindByCode(entry.customerCode);
}

// A null customer counts as no cash sale, so the result of EntryCustomer can be passed straight
// in.
bool IsCashSaleCustomer(const Company_Rec& company, const TCustomer* customer)
{
    return customer && customer->Rec.LRN == company.Cash_Sales_Customer_LRN;
}

// Stops at the first problem, so the order of the tests decides which message the user sees. Later
// tests lean on earlier ones: the customer is used unchecked once found. checkDates governs only
// the opening balance and statement tests at the end; the allowed date range is tested regardless.
InvoiceCheck CheckInvoice(const TTollisSystem& system, const InvoiceEntry& entry, Money total,
                          bool checkDates)
{
    InvoiceCheck check;
    if (entry.customerCode.isEmpty()) {
        check.problem = problem(InvoiceField::Customer, QStringLiteral("Please select a customer"));
        return check;
    }
    const TCustomer* customer = EntryCustomer(system.Customers(), entry);
    if (!customer) {
        check.problem = problem(InvoiceField::Customer, QStringLiteral("This customer code does not exist"));
        return check;
    }
    if (entry.date < FirstInvoiceDate) {
        check.problem = problem(InvoiceField::Date, QStringLiteral("The minimum date allowed is ") +
                                                        FormatJulDate(FirstInvoiceDate, u"dd/mm/yyyy"));
        return check;
    }
    if (entry.date > LastInvoiceDate) {
        check.problem = problem(InvoiceField::Date, QStringLiteral("The maximum date allowed is ") +
                                                        FormatJulDate(LastInvoiceDate, u"dd/mm/yyyy"));
        return check;
    }
    // A cash sale is due on its own date, so it needs no payment terms.
    if (!IsCashSaleCustomer(system.Company(), customer) && entry.terms < 1) {
        check.problem =
            problem(InvoiceField::Terms, QStringLiteral("Please choose the payment terms for this invoice"));
        return check;
    }
    // Dates are day numbers, widened so that adding 30 cannot overflow. An invoice exactly 30 days
    // after the time of supply passes, and one 31 days after it fails.
    if (system.Country() == 2 && qint64(entry.date) > qint64(entry.timeOfSupply) + 30) {
        check.problem =
            problem(InvoiceField::TimeOfSupply,
                    QStringLiteral("Your Invoice Date is more than 30 days after your Time of Supply Date"));
        return check;
    }
    if (entry.received < 0) {
        check.problem = problem(InvoiceField::Received, QStringLiteral("Please enter an amount of ") +
                                                            QString(CurrencySymbol(system.Company())) +
                                                            QStringLiteral("0 or greater"));
        return check;
    }
    if (total <= 0) {
        check.problem = problem(InvoiceField::TotalSales,
                                QStringLiteral("The the total invoice amount must be greater than 0"));
        return check;
    }
    const DocumentCalculator calculator(system.TaxCategories());
    if (const auto line =
            CheckDocumentLines(InvoiceKind, calculator, entry.rows, system.Company().Use_Chart_of_Accounts)) {
        // Row and column are passed on so that the caller can find the faulty cell.
        check.problem = InvoiceProblem{InvoiceField::Grid, line->message, line->row, line->column};
        return check;
    }
    if (!checkDates) return check;
    if (entry.date < customer->Rec.Opening_Balance_Date) {
        check.problem = problem(
            InvoiceField::Date,
            QStringLiteral("You cannot have an invoice date ealier than the opening balance date of ") +
                FormatJulDate(customer->Rec.Opening_Balance_Date, u"dd/mm/yy"));
        return check;
    }
    // Statements already run are no problem that blocks the save, only a reason to ask. The caller
    // puts the question, using the caption and text below.
    check.askStatementsQuestion = !NoStatementsFrom(system.Ledger(), *customer, entry.date);
    return check;
}

QString StatementsQuestionCaption()
{
    return QStringLiteral("Invoice Date");
}

QString StatementsQuestionText()
{
    return QStringLiteral("This invoice date is in a period for which statements have already been run.\r\r"
                          "Are you sure you wish to use this date?");
}

// Below the limit the customer's details do not matter; from the limit on they must be complete.
bool CustomerDetailsOK(const Company_Rec& company, const Customer_Rec& customer, Money total)
{
    return belowLimit(company, total) || CustomerHasLegalDetails(company, customer);
}

// A name is required in each case. Beside it, one filled line of either address is enough, or the
// ABN where Country is 0.
bool CustomerHasLegalDetails(const Company_Rec& company, const Customer_Rec& customer)
{
    if (customer.Name.isEmpty()) return false;
    const bool address = anyText({customer.Address_Mailing1.view(), customer.Address_Mailing2.view(),
                                  customer.Address_Mailing3.view(), customer.Address_Street1.view(),
                                  customer.Address_Street2.view(), customer.Address_Street3.view()});
    return address || (company.Country == 0 && !customer.ABN_Number.isEmpty());
}

// The same rule for a cash sale, read from the buyer fields of an invoice header instead of the
// customer record. One of the first three address lines is enough.
bool BuyerDetailsOK(const Company_Rec& company, const Invoice_Header_Rec& buyer, Money total)
{
    if (belowLimit(company, total)) return true;
    if (buyer.Cash_Sales_Buyer_Name.isEmpty()) return false;
    const bool address = anyText({buyer.Cash_Sales_Address_L1.view(), buyer.Cash_Sales_Address_L2.view(),
                                  buyer.Cash_Sales_Address_L3.view()});
    return address || (company.Country == 0 && !buyer.Cash_Sales_ABN.isEmpty());
}

QString LegalDetailsCaption()
{
    return QStringLiteral("Customer Details Required!");
}

// The ABN is mentioned under the same country condition by which the checks above accept it in
// place of an address.
QString LegalDetailsText(const Company_Rec& company)
{
    QString text = QStringLiteral("It is a legal requirement to include the customer's name and address");
    if (company.Country == 0) text += QStringLiteral(", or ABN");
    // The limit is a plain number of whole currency units; a picture mask
    // would show a wider number as stars.
    text += QStringLiteral(" details on an invoice for over ") + QString(CurrencySymbol(company)) +
            QString::number(DetailsRequiredLimit(company)) + QStringLiteral(".\r\r");
    text += QStringLiteral("Please click \"Enter Details\" to enter these details now or Cancel to return to "
                           "the invoice.");
    return text;
}

// Copies the entry into a header and works out totals, balances and due date. It gives no number
// and posts nothing. An unknown customer is stored as 0 rather than refused. The header should
// come without lines, which is why SaveInvoiceRecords frees the old ones first.
void FillInvoiceHeader(const TTollisSystem& system, const InvoiceEntry& entry, Invoice_Header_Rec& header)
{
    const TCustomer* customer = EntryCustomer(system.Customers(), entry);
    const bool cashSale = IsCashSaleCustomer(system.Company(), customer);
    header.GST_Registered = system.Company().GST_Registered;
    header.GST_Inclusive = entry.inclusive;
    header.Customer = customer ? customer->Rec.LRN : 0;
    header.Date = entry.date;
    header.Time_of_Supply = entry.timeOfSupply;
    header.Notes = ToWin1252(entry.notes);
    if (cashSale && entry.buyer) {
        header.Cash_Sales_Buyer_Name = entry.buyer->Cash_Sales_Buyer_Name;
        header.Cash_Sales_ABN = entry.buyer->Cash_Sales_ABN;
        header.Cash_Sales_Address_L1 = entry.buyer->Cash_Sales_Address_L1;
        header.Cash_Sales_Address_L2 = entry.buyer->Cash_Sales_Address_L2;
        header.Cash_Sales_Address_L3 = entry.buyer->Cash_Sales_Address_L3;
        header.Cash_Sales_Address_L4 = entry.buyer->Cash_Sales_Address_L4;
        header.Cash_Sales_Address_L5 = entry.buyer->Cash_Sales_Address_L5;
    }
    // The totals come from the lines as they are filled in, so the amounts below can be set only
    // after this call.
    const DocumentTotals totals = FillDocumentLines(system, entry.rows, entry.inclusive, header);
    header.Total_Sales_Amount = totals.sales;
    header.Total_Tax_Amount = totals.tax;
    header.Invoice_Total = totals.total;
    header.Payment_Received = entry.received;
    header.Total_Amount_Received = entry.received;
    // Both balances start as the total less the payment: 11000 with 3000 received leaves 8000.
    header.Balance_Payable = header.Invoice_Total - entry.received;
    header.Balance = header.Invoice_Total - entry.received;
    header.Payment_Terms = entry.terms;
    header.CustRef.setText(entry.customerRef);
    if (cashSale) {
        header.Due_Date = header.Date;
    } else if (header.Payment_Terms != 0) {
        // Terms that are gone give the date itself.
        header.Due_Date = CalcDueDate(header.Date, system.PaymentTerms().FindByLRN(header.Payment_Terms));
    } else {
        header.Due_Date = header.Date;
    }
}

// Keeps a number offered earlier as long as no receipt has taken it. If 57 was kept and is still
// free, 57 is used; if it is taken, or kept is 0 or less, the next number is worked out.
qint32 OfferedReceiptNumber(const Company_Rec& company, const TReceipts& receipts, qint32 kept)
{
    if (kept > 0 && !receipts.FindByReference(kept)) return kept;
    return NextReceiptNumber(company, receipts);
}

// The customer is looked up before anything is changed, so an unknown code throws with the records
// untouched.
SavedInvoice SaveInvoiceRecords(TTollisSystem& system, const InvoiceEntry& entry)
{
    TCustomer* customer = EntryCustomer(system.Customers(), entry);
    if (!customer) throw Exception(QStringLiteral("This customer code does not exist"));
    const bool cashSale = IsCashSaleCustomer(system.Company(), customer);

    SavedInvoice saved;
    // An LRN of 0, or one no longer in the list, leads to a new invoice. Otherwise the existing
    // header is reused and keeps its identity.
    Invoice_Header_Rec* header =
        entry.editingLRN != 0 ? system.Invoices().FindByLRN(entry.editingLRN) : nullptr;
    if (header) {
        // FillInvoiceHeader fills in the lines again from the entry, so the old ones must go
        // first.
        FreeInvoiceLines(*header);
        header->Total_Sales_Amount = 0;
        header->Total_Tax_Amount = 0;
        header->Invoice_Total = 0;
        saved.change = ckChanged;
    } else {
        auto fresh = New_Invoice_Header_Rec();
        // The pointer is taken before the move, because fresh is empty once the list owns the
        // record.
        header = fresh.get();
        system.Invoices().Add(std::move(fresh));
        saved.change = ckAdded;
    }
    saved.header = header;
    FillInvoiceHeader(system, entry, *header);
    // The terms chosen for this invoice also become the customer's own terms.
    customer->Rec.Payment_Terms = entry.terms;

    // A cash sale, or an invoice to be receipted at once, is finalised even if the entry did not
    // ask for it. Any other invoice remains a draft.
    if (cashSale || entry.finalize || entry.receiptNow) saved.number = FinalizeInvoice(system, header, true);

    // Only an invoice that got a number is receipted here; an amount entered on a draft is just
    // kept in its header.
    if (saved.number != 0 && header->Payment_Received > 0) {
        Company_Rec& company = system.Company();
        auto receipt = New_Receipt_Header_Rec();
        receipt->Customer = customer->Rec.LRN;
        // The number is settled before the receipt joins the list, so the search cannot find this
        // receipt itself.
        receipt->Reference_No =
            OfferedReceiptNumber(system.Company(), system.Receipts(), entry.payment.receiptNumber);
        receipt->Date = entry.date;
        receipt->Notes = ToWin1252(entry.payment.notes);
        receipt->Total_Amount_Received = header->Payment_Received;
        receipt->Total_Discount_Applied = 0;
        // The method is stored in one byte, so out-of-range values are held at the ends: 300
        // becomes 255 and -1 becomes 0.
        receipt->Payment_Method = quint8(std::clamp(entry.payment.method, 0, 255));
        receipt->Bank.setText(entry.payment.bank);
        receipt->Branch.setText(entry.payment.branch);
        receipt->Account_Number.setText(entry.payment.accountNumber);
        receipt->Cheque_Number.setText(entry.payment.chequeNumber);
        Receipt_Header_Rec* added = receipt.get();
        system.Receipts().Add(std::move(receipt));
        // The last number only moves up: with 120 stored, receipt 57 leaves 120, while 121
        // replaces it.
        company.Last_Refce[lrReceiptNo] = std::max(company.Last_Refce[lrReceiptNo], added->Reference_No);

        // A single line sets the whole payment against this invoice, so the line amount equals the
        // receipt total.
        auto line = New_Receipt_Detail_Rec();
        line->Receipt_Header = added->LRN;
        line->Invoice = header->LRN;
        line->Sequence_No = 1;
        line->Payment_Amount = header->Payment_Received;
        line->Discount_Amount = 0;
        AddReceiptLine(*added, std::move(line));

        customer->Rec.Last_Receipt_Date = header->Date;
        customer->Rec.Last_Receipt_Amount = added->Total_Amount_Received;

        auto ledger = New_Ledger_Rec();
        ledger->Customer = customer->Rec.LRN;
        ledger->Date = added->Date;
        ledger->Document_Type = ldReceipt;
        ledger->Document_ID = added->LRN;
        ledger->Reference = added->Reference_No;
        // Receipts are posted as negative amounts: a payment of 5000 enters the ledger as -5000.
        ledger->Amount = -added->Total_Amount_Received;
        system.Ledger().Add(std::move(ledger));
        saved.receipt = added;
        system.BroadcastMessage(WM_RECEIPTS_CHANGED, ckAdded, added);
    }

    // PDFs archived for this invoice may show its earlier contents, so they are removed after each
    // save, drafts included.
    DeleteArchivedPDFs(system, header);
    // Comes last, when the customer's record and any receipt and ledger entry are in place. The
    // invoice change itself is not broadcast here; saved.change tells the caller which kind it
    // was.
    customer->Invalidate();
    return saved;
}

} // namespace qm
