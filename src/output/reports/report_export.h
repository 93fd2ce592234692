#pragma once

// The files a report is exported to. Each is written beside its target under
// another name and put in its place only when complete, so a failed export
// never leaves a damaged file, and never leaves an older file of the same
// name looking like this run's output: the caller checks the result.

#include <QString>

namespace qm {

class ReportPages;
class TReport;

// RFC 4180: CR LF line ends, every text field between double quotes with its
// quotes doubled, numbers bare in C-locale form ("-1234.56"). The header lines
// first (one field each), then the captions, then one line per stored row.
// UTF-8. A report without columns gives an empty file.
[[nodiscard]] bool WriteReportCsv(const TReport& report, const QString& fileName, QString* error);

// An Excel workbook (.xlsx): one bold row per header line, a row of captions,
// then one row per stored row with money, whole numbers and quantities as
// numbers (with their decimals), date cells as dates and texts as texts.
[[nodiscard]] bool WriteReportXlsx(const TReport& report, const QString& fileName, QString* error);

// The pages as a PDF file, text kept as text.
[[nodiscard]] bool WriteReportPdf(const ReportPages& pages, const QString& fileName, const QString& title,
                                  QString* error);

// A text field between double quotes, its quotes doubled and its line breaks
// made CR LF.
QString CsvField(const QString& text);

// Every line trimmed, blank lines dropped, joined by line feeds.
QString TrimBlankLines(const QString& text);

} // namespace qm
