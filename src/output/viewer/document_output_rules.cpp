/*
 * Answers the small questions that arise when a list of documents is shown or sent: how it splits
 * by customer, what typed entries mean and what an email is called. The functions keep no state
 * and do not call each other; each works from its arguments alone.
 */
#include "output/viewer/document_output_rules.h"

#include "output/pages/page_source.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "store/customer.h"

namespace qm {

// Walks the list once from the start index, wrapping at the end, so the group of the starting
// document comes first. For customers A, B, A, C and start 2 the order is 2, 3, 0, 1 and the
// groups are {2, 0}, {3}, {1}.
QList<QList<int>> GroupByCustomer(const TDocumentList& list, int start)
{
    QList<QList<int>> groups;
    QList<const TCustomer*> owners;
    const int count = list.Count();
    if (count == 0) return groups;
    // A start outside the list becomes 0. The empty list has to be gone by now, since the
    // remainder below divides by the count.
    start = (start >= 0 && start < count) ? start : 0;
    for (int step = 0; step < count; ++step) {
        const int index = (start + step) % count;
        const TCustomer* customer = list.At(index)->Customer();
        // Both lists grow together, so a position in one fits the other. Customers are compared by
        // pointer, and documents without a customer form one group.
        const qsizetype at = owners.indexOf(customer);
        if (at < 0) {
            owners.append(customer);
            groups.append(QList<int>{index});
        } else {
            groups[at].append(index);
        }
    }
    return groups;
}

// Keep these in step with ParseZoomText, which has to recognise every entry by its wording.
QStringList ZoomEntries()
{
    return {QStringLiteral("200%"),       QStringLiteral("150%"),      QStringLiteral("100%"),
            QStringLiteral("75%"),        QStringLiteral("50%"),       QStringLiteral("Page Width"),
            QStringLiteral("Full Page"),  QStringLiteral("Two Pages"), QStringLiteral("All Pages")};
}

std::optional<ZoomChoice> ParseZoomText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("Page Width"), Qt::CaseInsensitive) == 0) return ZoomChoice{ZoomChoice::Kind::PageWidth, 100};
    // The view shows one page at a time, so two pages and all pages show
    // the whole page as "Full Page" does.
    if (t.compare(QLatin1String("Full Page"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("Two Pages"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("All Pages"), Qt::CaseInsensitive) == 0)
        return ZoomChoice{ZoomChoice::Kind::FullPage, 100};
    QString number = t;
    // The percent sign is optional and may follow a space: "75", "75%" and "75 %" all give 75.
    if (number.endsWith(u'%')) number.chop(1);
    bool ok = false;
    const int percent = number.trimmed().toInt(&ok);
    if (!ok || percent < 1) return std::nullopt;
    // Values from 1 to 10 select the full page and keep the number; 11 and above are percentages,
    // held within the zoom limits.
    if (percent <= 10) return ZoomChoice{ZoomChoice::Kind::FullPage, percent};
    return ZoomChoice{ZoomChoice::Kind::Percent, qBound(MinPageZoom, percent, MaxPageZoom)};
}

// Empty text passes, as there is no character to reject. Spaces and hyphens fail, while letters of
// any alphabet are accepted.
bool IsValidQmrkNumber(const QString& text)
{
    for (const QChar c : text)
        if (!c.isLetterOrNumber()) return false;
    return true;
}

QString QmrkNumberError()
{
    return QStringLiteral("QMRK number must only contain letters and numbers");
}

QString DefaultEmailSubject(const TDocumentList& list)
{
    // No type seen yet. An empty list keeps this value and ends at the general subject below, as
    // do mixed types, for which the loop returns at the first difference.
    int type = -1;
    for (int i = 0; i < list.Count(); ++i) {
        const int t = list.At(i)->Type();
        if (type >= 0 && t != type) return QStringLiteral("Documents");
        type = t;
    }
    switch (type) {
    case dtInvoice:
        return QStringLiteral("Invoices");
    case dtCreditNote:
        return QStringLiteral("Credit Notes");
    case dtQuote:
        return QStringLiteral("Quotes");
    case dtReceipt:
        return QStringLiteral("Receipts");
    case dtStatement:
        return QStringLiteral("Statements");
    case dtLetter:
        return QStringLiteral("Letter");
    default:
        return QStringLiteral("Documents");
    }
}

} // namespace qm
