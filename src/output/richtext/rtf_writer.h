#pragma once

#include "output/richtext/rich_document.h"

#include <QByteArray>
#include <QString>

namespace qm {

// Writes a RichDocument as RTF that common word processors read: a font and
// a colour table, a style sheet with the paragraph style names ("Normal" and
// "Empty" always), character and paragraph properties, tab stops, page
// breaks, tables (per-cent widths, cell borders and shading, header rows,
// merged and nested cells), PNG and JPEG pictures, page size and margins,
// headers and footers and merge fields as standard MERGEFIELD fields. Text
// outside ASCII is written as \'hh in Windows-1252 where the code page has
// the character, else as \uN; "\", "{" and "}" are always escaped.
//
// What RTF has no word for goes into ignorable destinations of our own,
// which other readers skip: {\*\qmkdoc...} (the writer's version) and
// {\*\qmktbl...} (column widths in hundredths of a per cent, RTF's own unit
// being two of them, and tables kept on one page).
QByteArray WriteRtf(const RichDocument& doc);

// Writes through a temporary file that replaces the target only when
// complete, so a failed save leaves the previous file as it was.
[[nodiscard]] bool WriteRtfFile(const QString& fileName, const RichDocument& doc, QString* error = nullptr);

} // namespace qm
