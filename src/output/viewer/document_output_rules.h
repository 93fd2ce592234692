#pragma once

// The plain rules of the document viewer and of the output of many
// documents: grouping a run by customer, what the zoom box accepts, which
// QMRK numbers are taken, the subject of a run's messages.

#include "output/templates/document.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// The documents of an e-mail or fax run, one group per customer in the order
// the customers first appear, starting at `start` and going on from the
// first after the last. Each group lists indexes into the list.
QList<QList<int>> GroupByCustomer(const TDocumentList& list, int start);

// What the zoom box asks for.
struct ZoomChoice
{
    enum class Kind { Percent, PageWidth, FullPage };
    Kind kind = Kind::PageWidth;
    int percent = 100;
};
// The entries of the box ("200%"... "All Pages") and typed numbers: 1 to 10
// show the whole page, a larger number is that percentage (within the
// view's limits). nullopt for any other text.
std::optional<ZoomChoice> ParseZoomText(const QString& text);
QStringList ZoomEntries();

// Letters and digits only, or nothing at all.
bool IsValidQmrkNumber(const QString& text);
QString QmrkNumberError();

// The subject of the messages of a run when its caller gives none: the
// kind of its documents ("Invoices", "Quotes"...), or "Documents" for a
// mixed run.
QString DefaultEmailSubject(const TDocumentList& list);


} // namespace qm
