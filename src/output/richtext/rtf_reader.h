#pragma once

#include "output/richtext/rich_document.h"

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
// \listtext, \shppict is taken over \nonshppict, PAGE and NUMPAGES become
// page fields, other fields keep their result.
//
// Pictures in formats Qt cannot draw (metafiles) keep their place as a
// grey box of their size, and are written back as they were read; floating
// pictures are set in line with the text where they are anchored. HYPERLINK
// fields become anchors on their text; hidden text is kept, marked hidden.
// The notes count what is shown otherwise or cannot be kept, so that an
// editor can tell the user before the document is printed or saved.
//
// Returns false with a message when the data is not RTF; a damaged tail
// (groups left open) reads as far as it goes.
struct RtfReadNotes
{
    int placeholders = 0; // pictures shown as a grey box
    int floating = 0;     // floating pictures set in line
    int linksLost = 0;    // links whose target could not be kept
    // What to tell the user; empty when there is nothing to tell.
    QString message() const;
};
[[nodiscard]] bool ReadRtf(const QByteArray& data, RichDocument& out, QString* error = nullptr,
                           RtfReadNotes* notes = nullptr);
[[nodiscard]] bool ReadRtfFile(const QString& fileName, RichDocument& out, QString* error = nullptr,
                               RtfReadNotes* notes = nullptr);

} // namespace qm
