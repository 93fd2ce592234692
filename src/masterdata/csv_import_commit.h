#pragma once

namespace qm {

class TTollisSystem;
struct CsvImportPreview;

// Writes the rows of an import into the company and saves it, all or nothing:
//  1. every change is worked out from the rows first (new records made,
//     changed records prepared on copies) while the company stays as it is;
//  2. the changes go in, the changed customers' balances are refreshed at
//     the processing date, and the company is checked as a save checks it;
//  3. the company is saved (TTollisSystem::SaveCurrentCompany).
// A failure in 2 or 3 puts every record back as it was and raises the
// failure; the data file is then as it was too, since a save that fails
// leaves the previous file in place. A save that failed after the new file
// took the company's name (ESavedWithFault) keeps the import in memory, as
// the file holds it, and raises that.
//
// Customers and items: a row changes the record with its code or adds one.
// On a changed record an empty value keeps what is stored; the opening
// balance (date and all four parts) changes only on a row with a valid date.
// Chart entries: the file's entries replace the whole chart.
void CommitCsvImport(TTollisSystem& system, const CsvImportPreview& preview);

} // namespace qm
