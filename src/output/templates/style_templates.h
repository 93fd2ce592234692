#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// Style templates: one folder per document type under the templates root of
// the data folder, each style an RTF file named after its full style name
// (a style and an optional variant joined by one blank: "Bold Left logo" is
// the style Bold with the variant Left logo) with the extension ".hyt".
//
// Folder and file names are looked up without regard to letter case and the
// name found is kept, so a folder made as "Invoices" by hand or a file saved
// as "PLAIN.HYT" is found where the program would make "invoices" and
// "Plain.hyt".

inline constexpr int kStatementType = 9;
inline constexpr int kInvoiceType = 70;
inline constexpr int kReceiptType = 80;
inline constexpr int kQuoteType = 100;
inline constexpr int kCreditNoteType = 110;

inline constexpr const char* kStyleExtension = ".hyt";
inline constexpr const char* kDefaultStyleName = "Bold Left logo";

struct StyleTypeItem
{
    QString name;
    int type = 0;
};

// "Invoice" 70, "Quote" 100, "Receipt" 80, "Credit Note" 110, "Statement" 9.
QList<StyleTypeItem> ListStyleTypes();
// The name of a type as ListStyleTypes gives it; empty for other types.
QString StyleTypeName(int type);

// The folder of a type's styles, ending in "/" (the templates root itself
// for other types). A type folder that does not exist yet is made and filled
// with the default styles shipped with the program; when that fails nothing
// is left behind, the notice below tells the user why, and the next call
// tries again.
QString StyleFolder(int type);

// Who tells the user that a type's default styles could not be written. The
// rules cannot show a dialog themselves, so the program sets the shared
// error message here; with none set the text goes to the log.
using StyleProblemNotice = void (*)(const QString& text);
void SetStyleProblemNotice(StyleProblemNotice notice);
// The file of a full style name of the type: an existing file of that name
// in any letter case, else the folder + name + ".hyt".
QString StyleFileName(int type, const QString& fullName);

// The styles of a type (file names without extension, cut before their first
// blank unless that blank is the first character), each once; true when one
// was listed.
bool ListStyles(int type, QStringList& list);
// The variants of a style: for every file whose name begins with the style,
// the rest of its name after the style and one further character; a file
// named exactly after the style gives the empty variant.
bool ListStyleVariants(int type, const QString& style, QStringList& list);

// The last style used for a type: from the settings object or from the
// company INI (section "Application Settings"); "Bold Left logo" when none was
// stored. Types without styles leave the name as it was.
void LoadLastStyle(int type, bool fromSettings, QString& name);
// Stores the style in the settings object and at once in the company INI.
void SaveLastStyle(int type, const QString& name);

// Why a style name typed for Save As cannot be used; nullopt when it can. A
// name must not be empty, hold "/" or "\" (it would reach another folder) or
// start with "." (a hidden file or a way up the folders).
std::optional<QString> CheckStyleName(const QString& name);

// The entry of a folder (a file or a folder) whose name equals `name` in
// any letter case, as it is spelt on disk; empty when there is none.
QString FindEntryIgnoringCase(const QString& folder, const QString& name);

// Splits a full style name at its first blank when that blank is not the
// first character.
QString StyleOfFullName(const QString& fullName);
QString VariantOfFullName(const QString& fullName);

} // namespace qm
