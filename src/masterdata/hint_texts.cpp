/*
 * Builds the rich text of the customer hints and the texts of ledger lines from the stored
 * records. Record text is escaped on its way into a customer hint, and link targets are
 * percent-encoded before they are put into the markup. The ledger functions reach the document
 * behind a line through withDocument, which hands the record to a generic visitor. Their results
 * are not escaped, so a caller that shows them as rich text has to do that itself.
 */
#include "masterdata/hint_texts.h"

#include "core/money.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

namespace qm {

namespace {

QString escaped(const QString& text)
{
    QString out = text;
    EscapeHTMLSymbols(out);
    return out;
}

// Adds "label: value" as a line, or nothing for an empty value. The break is written only when
// text is already there, so a hint without a contact name does not start with an empty line. The
// value goes in as it stands and must already be escaped or be a finished link.
void addLine(QString& text, const QString& label, const QString& value)
{
    if (value.isEmpty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    text += label + QStringLiteral(": ") + value;
}

// Escapes the shown text only; href must come from MailtoHref or WebHref, which encode it.
QString link(const QString& href, const QString& shown)
{
    return QStringLiteral("<A href=\"") + href + QStringLiteral("\">") + escaped(shown) + QStringLiteral("</A>");
}

QString encoded(const QUrl& url)
{
    // The fully encoded form is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

// The document of a ledger line, by its kind; null for any other kind or
// when the document is gone.
template <class Visit>
bool withDocument(const TTollisSystem& system, const Ledger_Rec& entry, Visit&& visit)
{
    // Each branch passes a different record type, so the visitor must compile for all four. The
    // comma expression returns true whatever the visitor returns. A discount has no record type of
    // its own here and is looked up among the receipts.
    switch (entry.Document_Type) {
    case ldQuote:
        if (const auto* q = system.Quotes().FindByLRN(entry.Document_ID))
            return visit(*q), true;
        return false;
    case ldInvoice:
        if (const auto* i = system.Invoices().FindByLRN(entry.Document_ID))
            return visit(*i), true;
        return false;
    case ldCreditNote:
        if (const auto* c = system.CreditNotes().FindByLRN(entry.Document_ID))
            return visit(*c), true;
        return false;
    case ldReceipt:
    case ldDiscount:
        if (const auto* r = system.Receipts().FindByLRN(entry.Document_ID))
            return visit(*r), true;
        return false;
    default:
        return false;
    }
}

} // namespace

QString MailtoHref(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the address literally: a "%" or "?" in it is encoded as part of the
    // address and does not start an escape or a query.
    url.setPath(address, QUrl::DecodedMode);
    return encoded(url);
}

QString WebHref(const QString& address)
{
    const bool hasScheme = address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QString full = hasScheme ? address : QStringLiteral("http://") + address;
    // TolerantMode encodes characters such as a space in a typed address where strict parsing
    // would reject them.
    return encoded(QUrl(full, QUrl::TolerantMode));
}

// Decides on the parsed URL, not on the look of the text. A mailto link needs an address and a web
// link a host, so a bare "mailto:" yields nothing, as does any other scheme.
std::optional<QUrl> OpenableHintLink(const QString& href)
{
    const QUrl url(href, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty())
            return std::nullopt;
        return url;
    }
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return std::nullopt;
}

void CustomerContactHint(const TCustomer* customer, QString& text)
{
    text.clear();
    if (!customer)
        return;
    const Customer_Rec& r = customer->Rec;
    const QString contact = JoinWithSpace(r.Contact_First_Name.text(), r.Contact_Surname.text());
    if (!contact.isEmpty())
        text = QStringLiteral("<B>") + escaped(contact) + QStringLiteral("</B>");
    addLine(text, QStringLiteral("Phone"), escaped(r.Telephone_No.text()));
    addLine(text, QStringLiteral("Mobile"), escaped(r.Mobile_No.text()));
    addLine(text, QStringLiteral("Fax"), escaped(r.Fax_No.text()));
    const QString email = r.Email_Address.text();
    // Tested before the link is built, because a link around an empty address is not an empty
    // string and addLine would print it.
    if (!email.isEmpty())
        addLine(text, QStringLiteral("Email"), link(MailtoHref(email), email));
    const QString web = r.Web_Site_Address.text();
    if (!web.isEmpty())
        addLine(text, QStringLiteral("Web"), link(WebHref(web), web));
}

void CustomerAddressHint(const TCustomer* customer, QString& text)
{
    text.clear();
    if (!customer)
        return;
    const Customer_Rec& r = customer->Rec;
    // The name is written even when it is empty, so each address line can simply start with a
    // break.
    text = QStringLiteral("<B>") + escaped(r.Name.text()) + QStringLiteral("</B>");
    for (const auto* line : {&r.Address_Mailing1, &r.Address_Mailing2, &r.Address_Mailing3, &r.Address_Street1,
                             &r.Address_Street2, &r.Address_Street3, &r.Address_Common4, &r.Address_Common5}) {
        if (!line->isEmpty())
            text += QStringLiteral("\r\n") + escaped(line->text());
    }
}

void TransactionDescription(const TTollisSystem& system, const Ledger_Rec& entry, const QString& separator,
                            QString& dueDate, QString& information, QString& description)
{
    dueDate.clear();
    information.clear();
    description.clear();
    const auto part = [&](const QString& text) { description = AppendWithSeparator(description, separator, text); };
    const QString notes = FromWin1252(entry.Notes);
    QString voidReason;
    const bool found = withDocument(system, entry, [&](const auto& document) {
        information = FromWin1252(document.Information);
        using Doc = std::decay_t<decltype(document)>;
        // The record type is tested at compile time, since an ordinary if would need these fields
        // in every record type. A due date of zero or less leaves the text empty.
        if constexpr (std::is_same_v<Doc, Invoice_Header_Rec>)
            dueDate = document.Due_Date > 0 ? JulToStr(document.Due_Date, u"dd/mm/yy") : QString();
        if constexpr (!std::is_same_v<Doc, Quote_Header_Rec>)
            voidReason = FromWin1252(document.VoidReason);
    });
    // Quotes are handled before the void test, so a quote line shows its amount and notes whatever
    // its Voided flag says. A quote whose document is gone takes one of the other branches.
    if (found && entry.Document_Type == ldQuote) {
        part(FormatMoney(system.Company(), MoneyMask, true, entry.Amount, true).trimmed());
        part(notes);
    } else if (entry.Voided) {
        // "Void: " stands even before an empty reason.
        description = found ? QStringLiteral("Void: ") + voidReason : QStringLiteral("Void");
    } else {
        part(notes);
    }
}

void DocumentInformation(const TTollisSystem& system, const Ledger_Rec& entry, QString& text)
{
    // The lookup would find the receipt for a discount, whose information would then appear here;
    // the text is left as it was instead.
    if (entry.Document_Type == ldDiscount)
        return;
    withDocument(system, entry, [&](const auto& document) { text = FromWin1252(document.Information); });
}

} // namespace qm
