#pragma once

#include "output/rich_document.h"

#include <QByteArray>
#include <QString>

namespace qm {

// Reads RTF into a RichDocument: fonts, colours, paragraph style names,
// character and paragraph properties, tab stops, page breaks, tables (widths
// in per cent or twips, cell borders and shading, header rows, merged cells,
// nested tables), PNG and JPEG pictures, page size and margins, headers and
// footers, \uN and \'hh text in the document's code page, merge fields, and
// our own {\*\qmk...} destinations.
//
// What other word processors write is read on a best-effort basis: unknown
// {\*...} destinations and \info are skipped, list numbers come from their
// \listtext, \shppict is taken over \nonshppict, other fields keep their
// result, pictures in other formats are left out.
//
// Returns false with a message when the data is not RTF; a damaged tail
// (groups left open) reads as far as it goes.
[[nodiscard]] bool ReadRtf(const QByteArray& data, RichDocument& out, QString* error = nullptr);
[[nodiscard]] bool ReadRtfFile(const QString& fileName, RichDocument& out, QString* error = nullptr);

} // namespace qm
