#pragma once

// The small HTML texts the grids show for customers (bold with "<B>", links
// with "<A href=...>", lines separated by "\r\n") and the description texts
// of ledger lines. Plain functions without state.

#include <QString>
#include <QUrl>

#include <optional>

namespace qm {

class TCustomer;
class TTollisSystem;
struct Ledger_Rec;

// The contact name in bold, then the phone, mobile, fax, e-mail and web
// lines that are filled. Empty for null.
void CustomerContactHint(const TCustomer* customer, QString& text);
// The name in bold, then every filled address line. Empty for null.
void CustomerAddressHint(const TCustomer* customer, QString& text);

// The due date ("dd/mm/yy", invoices only), the document's information text
// and the description of a ledger line; the description's parts are joined
// with the separator.
void TransactionDescription(const TTollisSystem& system, const Ledger_Rec& entry, const QString& separator,
                            QString& dueDate, QString& information, QString& description);
// The information text of the entry's document; left as it was when there is
// no such document.
void DocumentInformation(const TTollisSystem& system, const Ledger_Rec& entry, QString& text);

// The link targets of the contact hint. The address is percent-encoded, so
// nothing in it can end the attribute or add a scheme: "mailto:" + the
// e-mail address; the web address as it stands when it begins with
// "http://" or "https://", else with "http://" in front.
QString MailtoHref(const QString& address);
QString WebHref(const QString& address);
// The URL a clicked hint link may open: mailto, http and https only.
std::optional<QUrl> OpenableHintLink(const QString& href);

} // namespace qm
