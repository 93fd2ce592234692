#pragma once

// The file dialogs of the program's own: where the PDF printer writes a job,
// and the folder a dialog starts in when the program has none of its own.

#include <QString>

namespace qm {

struct PrintJob;

// Where a job for the PDF printer goes. For the PDF printer it asks for the
// file's name, starting in the folder last used for one in this run or else
// in the user's documents folder, with the suggested name; for any
// other printer it asks nothing. True when the job can be printed
// (job.fileName is set for the PDF printer); false when the user cancelled.
[[nodiscard]] bool AskPdfPrinterFile(PrintJob& job, const QString& suggestedName);

// The folder a file dialog starts in when the program has no folder of its
// own for it: the user's documents folder, else the home folder.
QString UserDocumentsFolder();

} // namespace qm
