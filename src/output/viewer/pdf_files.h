#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// The number of pages of a PDF file; -1 when the file cannot be read as one.
int PdfPageCount(const QString& fileName);

// Writes every page of the files, in their order, into one PDF file. The
// target appears whole or not at all: on any failure an earlier file of that
// name stays as it was. Raises the program's exception with "Error loading "
// and the file for a source that cannot be read as a PDF, and "Error saving "
// and the target, ": " and the system's reason when it cannot be written.
void CombinePdfFiles(const QStringList& files, const QString& target);

// "Combined.pdf" in this run's private temporary folder, where a batch print
// for the outside PDF program is put together: in the company's folder two
// workstations would write over each other's file.
QString CombinedPdfFileName();

} // namespace qm
