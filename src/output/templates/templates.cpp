/*
 * Turns numbered merge fields into the text printed on a document. A field name is parsed into a
 * number, and MergeFieldValue routes it to the company record, the customer, a stored text or the
 * table row under a cursor. The tables and texts are shared state: Clear drops the last document's
 * data, the accessors make tables for the new one, and ResetMergeTables rewinds the cursors before
 * each run. Separately, the printed flags are kept here, where marking one half of a cash sale
 * also marks the other.
 */
#include "output/templates/templates.h"

#include "core/text_helpers.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/dir_manager.h"
#include "store/document_rules.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

#include <QFile>

#include <initializer_list>

namespace qm {

namespace {

// The parts in order, empty ones left out, the separator between two.
QString joined(std::initializer_list<QString> parts, const QString& separator)
{
    // A field with an empty separator gets its parts on separate lines, so address lines never run
    // together.
    const QString between = separator.isEmpty() ? QStringLiteral("\n") : separator;
    QString out;
    for (const QString& part : parts)
        out = AppendWithSeparator(out, between, part);
    return out;
}

const TApplicationSettings* appSettings()
{
    // Null while the settings service is not installed. Callers must test for it; they then leave
    // the text empty or keep to the mailing address.
    return hasService<TApplicationSettings>() ? &GetApplicationSettings() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Merge tables

int TMergeTable::RowCount() const
{
    // Columns take precedence over totals, and the first column alone gives the count. Columns may
    // differ in length, so MergeFieldValue checks the cursor again against the column it reads.
    if (!columns.empty()) return int(columns.front().rows.size());
    return int(totals.size());
}

// The first column with the number wins if two share it. The pointer leads into the vector and
// holds only until a column is added or the table is destroyed.
const TMergeColumn* TMergeTable::ColumnOfField(quint8 field) const
{
    for (const TMergeColumn& column : columns)
        if (column.fieldNumber == field) return &column;
    return nullptr;
}

const TMergeTotal* TMergeTable::CurrentTotal() const
{
    // A cursor of -1 means that the repeated row has not started, so there is no current total
    // yet.
    if (rowCursor < 0 || rowCursor >= int(totals.size())) return nullptr;
    return &totals[size_t(rowCursor)];
}

TMergeColumn& AddMergeColumn(TMergeTable& table, const QString& caption, quint8 fieldNumber, int minimumWidth)
{
    // The reference points into the vector, which may move when it grows. Fill the rows of one
    // column before adding the next, or the earlier reference dangles.
    table.columns.emplace_back(caption, minimumWidth, fieldNumber);
    return table.columns.back();
}

// ---------------------------------------------------------------------------
// The merge context

TTemplates::TTemplates() = default;

// The tables are destroyed, not emptied, so a reference taken earlier from ItemsTable or its
// siblings is invalid afterwards. The copy and void marks go too, otherwise field 47 would carry
// them over to the next document. The date picture is kept, as the masks are.
void TTemplates::Clear()
{
    items_.reset();
    items2_.reset();
    details_.reset();
    totals_.reset();
    footer_.reset();
    linesHaveCodes = linesHaveQuantities = linesHavePrices = linesHaveDiscounts = false;
    severalTaxCategories = unitedKingdom = false;
    remittance = paidCashSale = false;
    SetCopy(false);
    SetVoid(false);
    letterhead = false;
    for (QString& text : texts_)
        text.clear();
    amountColumnWidth = 0;
    copyText.clear();
}

void TTemplates::ResetMergeTables()
{
    // Rows and captions stay, so the same data can be merged again. Tables never asked for are
    // null and are skipped.
    for (TMergeTable* table : {items_.get(), items2_.get(), details_.get(), totals_.get(), footer_.get()})
        if (table) table->ResetCursor();
    letterhead = false;
}

TMergeTable& TTemplates::ItemsTable()
{
    if (!items_) {
        items_ = std::make_unique<TMergeTable>();
        // Set only when the table is made; a later call returns the table with whatever flag it
        // has by then. After Clear the next call starts again from 1.
        items_->cellFlag = 1;
    }
    return *items_;
}

// The counterpart of the items table that MergeFieldValue reads when a field has its credit mark
// set. Unlike ItemsTable it leaves the cell flag at 0.
TMergeTable& TTemplates::Items2Table()
{
    if (!items2_) items2_ = std::make_unique<TMergeTable>();
    return *items2_;
}

TMergeTable& TTemplates::DetailsTable()
{
    if (!details_) {
        details_ = std::make_unique<TMergeTable>();
        details_->tableFlag = true;
    }
    return *details_;
}

TMergeTable& TTemplates::TotalsTable()
{
    if (!totals_) {
        totals_ = std::make_unique<TMergeTable>();
        totals_->tableFlag = true;
    }
    return *totals_;
}

TMergeTable& TTemplates::FooterTable()
{
    if (!footer_) footer_ = std::make_unique<TMergeTable>();
    return *footer_;
}

bool TTemplates::HasItemLines() const
{
    // HasItemCodes rests on this test, so a receipt or statement reports no item codes even if
    // linesHaveCodes is set.
    return Type() == dtInvoice || Type() == dtQuote || Type() == dtCreditNote;
}

bool TTemplates::LogoAvailable() const
{
    // Asking for the manager comes first because the file name can only be had from it. The file
    // is looked up on disk at each call, so a logo deleted meanwhile counts as absent.
    if (!hasService<TDirManager>()) return false;
    const QString name = GetDirManager().GetLogoFileName();
    return !name.isEmpty() && QFile::exists(name);
}

void TTemplates::ParseMergeField(const QString& name, TMergeField& field) const
{
    // The qualification is needed: inside the class the member of the same name hides the free
    // function.
    qm::ParseMergeField(name, system().TaxName(), field);
}

bool TTemplates::isCashSaleCustomer() const
{
    const TCustomer* customer = Customer();
    if (!customer) return false;
    // Either sign is enough: the record number set in the company data, or the exact code
    // CASHSALE.
    return customer->Rec.LRN == system().Company().Cash_Sales_Customer_LRN ||
           customer->Rec.Code.view() == QByteArrayView("CASHSALE");
}

bool TTemplates::streetAddressChosen() const
{
    const TApplicationSettings* settings = appSettings();
    if (!settings) return false;
    // Each document type has its own remembered choice. Types without one, such as letters, leave
    // this empty, which does not match "Street" and so means the mailing address.
    QString choice;
    switch (Type()) {
    case dtInvoice:
        choice = settings->Last_Invoice_Address;
        break;
    case dtReceipt:
        choice = settings->Last_Receipt_Address;
        break;
    case dtQuote:
        choice = settings->Last_Quote_Address;
        break;
    case dtCreditNote:
        choice = settings->Last_CreditNote_Address;
        break;
    case dtStatement:
        choice = settings->Last_Statement_Address;
        break;
    default:
        break;
    }
    return choice.compare(QLatin1String("Street"), Qt::CaseInsensitive) == 0;
}

QString TTemplates::companyField(int number, const QString& separator) const
{
    const TTollisSystem& sys = system();
    const Company_Rec& c = sys.Company();
    const quint8 country = sys.Country();
    // The tax number and its caption choose the same source.
    auto taxNumber = [&]() -> std::pair<QString, QString> {
        // In Australia the ABN goes before the ACN, and a company with neither gets an empty
        // number and an empty caption.
        if (country == 0) {
            if (!c.ABN_Number.isEmpty()) return {c.ABN_Number.text(), QStringLiteral("ABN")};
            if (!c.ACN_Number.isEmpty()) return {c.ACN_Number.text(), QStringLiteral("ACN")};
            return {};
        }
        // A number alone is not enough outside Australia: an unregistered company shows neither
        // number nor caption.
        if (!c.GST_Number.isEmpty() && c.GST_Registered) {
            // With the tax name "GST", country 1 gives "GST No"; with "VAT", country 2 gives "VAT
            // Reg No".
            const QString type =
                sys.TaxName() + (country == 1 ? QStringLiteral(" No") : QStringLiteral(" Reg No"));
            return {c.GST_Number.text(), type};
        }
        return {};
    };
    switch (number) {
    case 1:
        return c.Company_Name.text();
    case 2:
        return joined(
            {c.Address_Mail_1.text(), c.Address_Mail_2.text(), c.Address_Mail_3.text(), c.Address_L4.text()},
            separator);
    case 3:
        return joined({c.Address_Street_1.text(), c.Address_Street_2.text(), c.Address_Street_3.text(),
                       c.Address_L4.text()},
                      separator);
    case 5:
        return c.Telephone_No.text();
    case 6:
        return c.Fax_No.text();
    case 7:
        return c.Email_Address.text();
    case 8:
        return c.Web_Site_Address.text();
    case 9:
        return taxNumber().first;
    case 10:
        return taxNumber().second;
    case 12:
        // Bank and branch share the first part, joined by a comma whatever separator the field
        // asks for; the separator applies between that part and the address lines.
        return joined(
            {AppendWithSeparator(c.My_Bank_Name.text(), QStringLiteral(", "), c.My_Bank_Branch_Name.text()),
             c.My_Bank_Address1.text(), c.My_Bank_Address2.text()},
            separator);
    case 13:
        // The layout depends on the country. For country 1 the parts 12, 3456, 0012345 and 00 give
        // 12-3456-0012345-00; for country 2 branch and account are parted by a space.
        switch (country) {
        case 0:
            return c.My_Bank_Account_Number.text();
        case 1:
            return c.My_Bank_Code.text() + QLatin1Char('-') + c.My_Bank_Branch.text() + QLatin1Char('-') +
                   c.My_Bank_Account_Number.text() + QLatin1Char('-') + c.My_Bank_Suffix.text();
        case 2:
            return c.My_Bank_Branch.text() + QLatin1Char(' ') + c.My_Bank_Account_Number.text();
        default:
            return QString();
        }
    case 14:
        return c.My_Bank_Account_Name.text();
    default:
        return QString(); // 4, 11 and the logo (15) have no text of their own
    }
}

QString TTemplates::mailingAddress(const QString& separator) const
{
    const TCustomer* customer = Customer();
    if (!customer) return QString();
    const Customer_Rec& c = customer->Rec;
    const bool australia = system().Country() == 0;
    QString text;
    // The cash sale customer's own record is bypassed only on invoices and receipts, where the
    // real buyer matters. A quote to that customer still takes the mailing lines from the record.
    if (!isCashSaleCustomer() || (Type() != dtInvoice && Type() != dtReceipt)) {
        text = joined({c.Address_Mailing1.text(), c.Address_Mailing2.text(), c.Address_Mailing3.text(),
                       c.Address_Common4.text(), c.Address_Common5.text()},
                      separator);
        // The ABN takes the place of an address only when all five lines are blank. It makes the
        // text non-empty, so the street address below is then not tried.
        if (text.isEmpty() && australia && !c.ABN_Number.isEmpty())
            text = QStringLiteral("ABN ") + c.ABN_Number.text();
    } else if (const auto* invoice = std::get_if<Invoice_Header_Rec*>(&Record()); invoice && *invoice) {
        // Only an invoice carries the buyer of a cash sale.
        const Invoice_Header_Rec& h = **invoice;
        text = joined({h.Cash_Sales_Address_L1.text(), h.Cash_Sales_Address_L2.text(),
                       h.Cash_Sales_Address_L3.text(), h.Cash_Sales_Address_L4.text(),
                       h.Cash_Sales_Address_L5.text()},
                      separator);
        if (text.isEmpty() && australia && !h.Cash_Sales_ABN.isEmpty())
            text = QStringLiteral("ABN ") + h.Cash_Sales_ABN.text();
    }
    // Last resort for both branches. A cash sale receipt comes straight here, since its record is
    // not an invoice and the text is still empty.
    if (text.isEmpty())
        text = joined({c.Address_Street1.text(), c.Address_Street2.text(), c.Address_Street3.text(),
                       c.Address_Common4.text(), c.Address_Common5.text()},
                      separator);
    return text;
}

QString TTemplates::streetAddress(const QString& separator) const
{
    const TCustomer* customer = Customer();
    if (!customer) return QString();
    const Customer_Rec& c = customer->Rec;
    // Only the three street lines decide; the two common lines belong to both addresses and prove
    // nothing. The fallback cannot loop, because mailingAddress reads the street lines itself and
    // does not call back.
    if (c.Address_Street1.isEmpty() && c.Address_Street2.isEmpty() && c.Address_Street3.isEmpty())
        return mailingAddress(separator);
    return joined({c.Address_Street1.text(), c.Address_Street2.text(), c.Address_Street3.text(),
                   c.Address_Common4.text(), c.Address_Common5.text()},
                  separator);
}

QString TTemplates::customerField(int number, const QString& separator) const
{
    const TCustomer* customer = Customer();
    if (!customer) return QString();
    const Customer_Rec& c = customer->Rec;
    // Two tests are needed wherever this is used: the record may be of another kind, and an
    // invoice pointer in it may still be null.
    const auto* invoice = std::get_if<Invoice_Header_Rec*>(&Record());
    switch (number) {
    case 16:
        // For a cash sale the buyer named on the invoice wins; without one, or on another kind of
        // document, the fixed words stand in for the customer's name.
        if (!isCashSaleCustomer()) return c.Name.text();
        if (invoice && *invoice && !(*invoice)->Cash_Sales_Buyer_Name.isEmpty())
            return (*invoice)->Cash_Sales_Buyer_Name.text();
        return QStringLiteral("CASH SALE");
    case 17:
        return isCashSaleCustomer() ? QStringLiteral("CASH SALE") : c.Code.text();
    case 18:
        return mailingAddress(separator);
    case 19:
        return streetAddress(separator);
    case 20:
        return streetAddressChosen() ? streetAddress(separator) : mailingAddress(separator);
    case 21: {
        QString text;
        if (!c.Salutation.isEmpty()) text += c.Salutation.text() + QLatin1Char(' ');
        if (!c.Contact_First_Name.isEmpty()) text += c.Contact_First_Name.text() + QLatin1Char(' ');
        if (!c.Contact_Surname.isEmpty()) text += c.Contact_Surname.text();
        return text;
    }
    case 22:
        return c.Telephone_No.text();
    case 23:
        return c.Fax_No.text();
    case 24:
        return c.Email_Address.text();
    case 25:
        return c.Web_Site_Address.text();
    case 26: {
        if (system().Country() != 0) return QString();
        // On a cash sale the number must be the buyer's, not that of the shared customer record. A
        // receipt holds no buyer, so it gives an empty text.
        const bool buyer = isCashSaleCustomer() && (Type() == dtInvoice || Type() == dtReceipt);
        QString abn;
        if (!buyer)
            abn = c.ABN_Number.text();
        else if (invoice && *invoice)
            abn = (*invoice)->Cash_Sales_ABN.text();
        return abn.isEmpty() ? QString() : QStringLiteral("ABN ") + abn;
    }
    default:
        return QString();
    }
}

// The text is emptied first, so an unknown number, a missing service or a table not yet built
// gives an empty field and not the caller's old value. Numbers 60 to 66 have no branch and stay
// empty.
void TTemplates::MergeFieldValue(const TMergeField& field, QString& text) const
{
    text.clear();
    const int n = field.number;
    const bool uk = system().Country() == 2;
    if (n >= 1 && n <= 15) {
        text = companyField(n, field.separator);
    } else if (n >= 16 && n <= 26) {
        text = customerField(n, field.separator);
    } else if (n == 46) {
        // Fields 46 and 71 both read stored text 46, and only for the United Kingdom.
        if (uk) text = MergeText(46);
    } else if (n >= 27 && n <= 45) {
        text = MergeText(n);
    } else if (n == 47) {
        // Void outranks copy, so a voided copy says only that it is void.
        if (Void())
            text = QStringLiteral("*** VOID ***");
        else if (Copy())
            text = copyText.isEmpty() ? QStringLiteral("*** COPY ONLY ***") : copyText;
    } else if (n >= 48 && n <= 59) {
        const TMergeTable* table = field.credit ? items2_.get() : items_.get();
        const TMergeColumn* column = table ? table->ColumnOfField(quint8(n)) : nullptr;
        // The cursor is -1 until the repeated row starts, and this column may be shorter than the
        // first, so both ends are checked.
        if (column && table->rowCursor >= 0 && table->rowCursor < column->rows.size())
            text = column->rows.at(table->rowCursor);
    } else if (n == 67) {
        if (const TApplicationSettings* s = appSettings()) text = s->Last_Message;
    } else if (n == 68) {
        if (const TApplicationSettings* s = appSettings()) text = s->Last_QMRK_Number;
    } else if (n == 69) {
        text = uk ? QStringLiteral("Date of Issue") : QStringLiteral("Date");
    } else if (n == 70) {
        if (uk) text = QStringLiteral("Time of Supply");
    } else if (n == 71) {
        if (uk) text = MergeText(46);
    } else if (n == 72 || n == 73) {
        if (const TMergeTotal* total = totals_ ? totals_->CurrentTotal() : nullptr)
            text = n == 72 ? total->caption : total->value;
    }
}

void TTemplates::FieldTextByName(const QString& name, QString& text) const
{
    TMergeField field;
    ParseMergeField(name, field);
    MergeFieldValue(field, text);
}

void TTemplates::FieldTextByNumber(int number, QString& text) const
{
    TMergeField field;
    // Callers must pass 0 to 255: the number is cut to one byte, so 257 would arrive as field 1.
    // The other members of the field keep their defaults.
    field.number = quint8(number);
    MergeFieldValue(field, text);
}

bool TTemplates::IsPrinted(const OutputRecord& record) const
{
    // An invoice without a reference number is a draft and does not count as printed, whatever its
    // flag says.
    if (const auto* invoice = std::get_if<Invoice_Header_Rec*>(&record); invoice && *invoice)
        return (*invoice)->Reference_No != 0 && (*invoice)->Printed;
    if (const auto* receipt = std::get_if<Receipt_Header_Rec*>(&record); receipt && *receipt)
        return (*receipt)->Printed;
    if (const auto* note = std::get_if<Credit_Note_Header_Rec*>(&record); note && *note)
        return (*note)->Printed;
    return false;
}

qint32 TTemplates::DocumentNumber(const OutputRecord& record) const
{
    // Zero means that there is no number. The branches are chosen at compile time, so a new record
    // type must be a pointer to something with a Reference_No or be given its own branch.
    return std::visit(
        [](auto r) -> qint32 {
            using T = decltype(r);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<T, Ledger_Rec*>) {
                if (!r) return 0;
                const quint8 kind = r->Document_Type;
                // Ledger entries give a number only for these three kinds; any other kind yields
                // 0.
                return kind == ldQuote || kind == ldLetter || kind == ldStatement ? r->Document_ID : 0;
            } else {
                return r ? r->Reference_No : 0;
            }
        },
        record);
}

// Invoice and receipt of a cash sale mark each other by recursion. Each sets its flag before
// calling on, and the check for that flag ends the cycle. Printing an invoice marks its receipt,
// which finds the invoice flagged already and returns; the receipt is then announced first and the
// invoice second. Records of other kinds have no flag here and are left alone.
void TTemplates::MarkPrinted(const OutputRecord& record)
{
    TTollisSystem& sys = system();
    const qint32 cashSales = sys.Company().Cash_Sales_Customer_LRN;
    if (const auto* pInvoice = std::get_if<Invoice_Header_Rec*>(&record); pInvoice && *pInvoice) {
        Invoice_Header_Rec* invoice = *pInvoice;
        if (invoice->Reference_No == 0 || invoice->Printed) return;
        invoice->Printed = true;
        if (invoice->Customer == cashSales) {
            for (Receipt_Header_Rec* receipt : sys.Receipts()) {
                if (receipt->Customer != invoice->Customer) continue;
                // A receipt counts as paying when one of its lines has a positive amount against
                // this invoice; the search stops at the first such line.
                bool pays = false;
                for (const Receipt_Detail_Rec* line = receipt->First_Line.get(); line && !pays;
                     line = line->Next.get())
                    pays = line->Payment_Amount > 0 && line->Invoice == invoice->LRN;
                if (pays) {
                    MarkPrinted(receipt);
                    // One receipt is enough. Leaving at once also means that the list is not
                    // walked further after the broadcast's listeners have run.
                    break;
                }
            }
        }
        sys.BroadcastMessage(WM_INVOICES_CHANGED, ckRefresh, invoice);
    } else if (const auto* pReceipt = std::get_if<Receipt_Header_Rec*>(&record); pReceipt && *pReceipt) {
        Receipt_Header_Rec* receipt = *pReceipt;
        if (receipt->Printed) return;
        receipt->Printed = true;
        // Only the first line is followed to an invoice, by way of its ledger entry. Either lookup
        // may find nothing, and then the receipt alone is marked.
        if (receipt->Customer == cashSales && receipt->First_Line) {
            if (const Ledger_Rec* entry = sys.Ledger().FindLRN(ldInvoice, receipt->First_Line->Invoice))
                if (Invoice_Header_Rec* invoice = sys.Invoices().FindByLRN(entry->Document_ID))
                    MarkPrinted(invoice);
        }
        sys.BroadcastMessage(WM_RECEIPTS_CHANGED, ckRefresh, receipt);
    } else if (const auto* pNote = std::get_if<Credit_Note_Header_Rec*>(&record); pNote && *pNote) {
        Credit_Note_Header_Rec* note = *pNote;
        if (note->Printed) return;
        note->Printed = true;
        sys.BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckRefresh, note);
    }
}

TTemplates& GetTemplates()
{
    TTemplates& templates = service<TTemplates>();
    // Stays false while the directory service is missing, so a later call tries again; after one
    // success the folder is not asked for any more.
    static bool folderMade = false;
    if (!folderMade && hasService<TDirManager>()) {
        (void)GetDirManager().GetTemplatesFolder();
        folderMade = true;
    }
    return templates;
}

} // namespace qm
