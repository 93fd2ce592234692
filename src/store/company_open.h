#pragma once

#include "core/day_dates.h"

#include <QString>

namespace qm {

class CompanyFileSystem;
class TCompanyListItem;
class TTollisSystem;

// Opens a company into the system object: the given key, or with an empty key
// the company this user had open, or else the first one free. A listed
// company without a data file starts afresh; a key that is not listed makes a
// new company. An older data file is converted in memory, and a company
// without a name asks for its details (through the system's host) with the
// preset name.
//
// True when a listed company was opened, false when a new one had to be
// added. Raises TDBSystemException when nothing could be loaded or a new
// company's details were not given; the system object is then cleared, so
// nothing of the failed company can be saved over its file.
//
// While the company is open this process holds its company lock, so a second
// workstation finds it in use and opens another one instead.
[[nodiscard]] bool LoadCompany(TTollisSystem& system, const QString& companyKey, const QString& presetName);

// Saves the open company and loads another. When that fails the previous
// company is loaded again (or, failing that too, the default one) and an
// exception of the failed load is passed on.
void SwitchCompany(TTollisSystem& system, const QString& companyKey);

// The defaults of a new company in the cleared system object, with its
// cash-sales customer.
void InitNewCompany(TTollisSystem& system);

// The country's tax categories and payment terms, each only when its list is
// empty; the rates depend on the moment of the call.
void CreateDefaultTaxAndTerms(TTollisSystem& system);


// Lets go of the lock of the open company (switching, closing the program).
void ReleaseCompanyLock();

// Converts one data file of versions 1 to 8, for the start-up rescan of the
// company folders: the file is read, brought up to date as an opened company
// would be (its customer folders in its own documents folder), and written in
// the current format. The original is kept as ".OLD" once the new file is
// safely on the disk. A file that cannot be read or checked is left as it was,
// with a trace. The item's data version, name and folder follow the file.
// The file is written through the given steps (null: the real ones).
enum class OldFileOutcome { NotOld, Converted, Skipped };
[[nodiscard]] OldFileOutcome ConvertOldCompanyFile(TCompanyListItem& item,
                                                   CompanyFileSystem* fileSystem = nullptr);

} // namespace qm
