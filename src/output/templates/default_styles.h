#pragma once

#include "output/richtext/rich_document.h"

#include <QString>
#include <QStringList>

namespace qm {

// The styles the program ships: "Bold Left logo" and "Bold Right logo" for
// invoices, quotes, receipts, credit notes and statements. They are built
// here and written by our RTF writer into a type's style folder when that
// folder is first made, so a new data folder has a style for every document
// at once and a user's own edits are never overwritten.
//
// Each is laid out as a small business sends its papers: the logo and the
// company's details as a letterhead, the document's name, the customer's
// address beside the document details, the items with their totals, terms
// and a message, a page header that carries the document number from page 2
// on, a footer line, and, for invoices and statements, a remittance slip to
// cut off with the bank details.

// The full names of the default styles of a type.
QStringList DefaultStyleNames(int type);
// A default style; an empty document for an unknown name.
RichDocument BuildDefaultStyle(int type, const QString& fullName);
// Writes the default styles of a type into the folder, leaving any file of
// the same name (in any letter case) alone. Returns the number written.
int InstallDefaultStyles(int type, const QString& folder);

} // namespace qm
