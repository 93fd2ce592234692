/*
 * Turns a ledger entry into the text shown for it, looking up the document in the list that its
 * Document_Type selects. TransactionDescription does the lookup and fills the whole result;
 * TransactionDescriptionText first answers the entries whose text is known without a document and
 * hands the rest on. Both must give the same description for the same entry, so a case changed in
 * one has to be checked in the other.
 */
#include "store/ledger_description.h"

#include "core/money.h"
#include "core/text_codec.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

namespace qm {

namespace {

void addPart(QString& description, const QString& separator, const QString& part)
{
    // An empty part must add no separator either: with ", " the parts "10.00", "" and "Paid" give
    // "10.00, Paid".
    if (part.isEmpty()) return;
    if (!description.isEmpty()) description += separator;
    description += part;
}

// The notes, or the void reason of a voided entry.
template <class Header>
QString notesOrVoid(const Ledger_Rec& entry, const Header& document)
{
    // The reason comes from the document but the notes come from the entry. The prefix keeps the
    // part from being empty, so a voided entry shows "Void: " even without a reason.
    return entry.Voided ? QStringLiteral("Void: ") + FromWin1252(document.VoidReason) : FromWin1252(entry.Notes);
}

} // namespace

LedgerDescription TransactionDescription(const TTollisSystem& system, const Ledger_Rec& entry,
                                         const QString& separator)
{
    LedgerDescription out;
    // The text for kinds without a case below and for documents that are not found; information
    // and dueDate then stay empty.
    const auto otherwise = [&] {
        addPart(out.description, separator, entry.Voided ? QStringLiteral("Void") : FromWin1252(entry.Notes));
    };
    switch (entry.Document_Type) {
    case ldQuote:
        // A found document returns from within its case, while a null result breaks out of the
        // switch to reach otherwise(). Without the early return the notes would be added twice.
        if (const Quote_Header_Rec* quote = system.Quotes().FindByLRN(entry.Document_ID)) {
            out.information = FromWin1252(quote->Information);
            addPart(out.description, separator,
                    FormatMoney(system.Company(), MoneyMask, true, entry.Amount, true).trimmed());
            addPart(out.description, separator, FromWin1252(entry.Notes));
            return out;
        }
        break;
    case ldInvoice:
        if (const Invoice_Header_Rec* invoice = system.Invoices().FindByLRN(entry.Document_ID)) {
            out.information = FromWin1252(invoice->Information);
            out.dueDate = JulToStr(invoice->Due_Date, u"dd/mm/yy");
            addPart(out.description, separator, notesOrVoid(entry, *invoice));
            return out;
        }
        break;
    case ldCreditNote:
        if (const Credit_Note_Header_Rec* credit = system.CreditNotes().FindByLRN(entry.Document_ID)) {
            out.information = FromWin1252(credit->Information);
            addPart(out.description, separator, notesOrVoid(entry, *credit));
            return out;
        }
        break;
    case ldReceipt:
    case ldDiscount:
        if (const Receipt_Header_Rec* receipt = system.Receipts().FindByLRN(entry.Document_ID)) {
            out.information = FromWin1252(receipt->Information);
            addPart(out.description, separator, notesOrVoid(entry, *receipt));
            return out;
        }
        break;
    default:
        break;
    }
    otherwise();
    return out;
}

QString TransactionDescriptionText(const TTollisSystem& system, const Ledger_Rec& entry,
                                   const QString& separator)
{
    switch (entry.Document_Type) {
    case ldInvoice:
    case ldCreditNote:
    case ldReceipt:
    case ldDiscount:
        // Found or not, the document of an entry that is not voided adds
        // nothing to its notes.
        if (!entry.Voided) return FromWin1252(entry.Notes);
        break;
    default:
        break;
    }
    // Letters, opening balances and statements come here as well, at no cost: the full function
    // has no case for them and looks up no document.
    return TransactionDescription(system, entry, separator).description;
}

} // namespace qm
