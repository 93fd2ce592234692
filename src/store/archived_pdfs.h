#pragma once

#include "store/document_archive.h"
#include "store/document_rules.h"

#include <QStringList>

namespace qm {

class TTollisSystem;

// The same header as output works on it.
OutputRecord OutputRecordOf(const DocumentRecord& document);

// The archived PDF files of a document that go stale when the document
// changes: its main file and its copy file (an invoice or credit note is
// archived twice, once marked as a copy; the other kinds once). A draft
// invoice has its own file, named by its record number. Empty while no
// company folder is known or for anything else.
QStringList StaleArchivedPDFs(const TTollisSystem& system, const DocumentRecord& document);

// Deletes those files where they exist. A file that cannot be deleted is
// left: the archive is only a cache of output, rewritten on the next output.
void DeleteStaleArchivedPDFs(const TTollisSystem& system, const DocumentRecord& document);

} // namespace qm
