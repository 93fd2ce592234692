#pragma once

#include "platform/registry.h"

#include <QString>

namespace qm {

// Where Qmark records its folder, and where the HTML Help viewer looks for the
// places it may open help files from.
inline constexpr char QuillmarkUserKey[] = "\\Software\\Harrowby\\Quillmark";
inline constexpr char InstallPathValue[] = "Installpath";
inline constexpr char ItssRestrictionsKey[] = "SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions\\";
inline constexpr char UrlAllowListValue[] = "URLAllowList";
// The guide shipped beside Qmark is a web page; a compiled help file of the
// program's name, where someone put one there, comes first, as in Qmark.
inline constexpr char CompiledHelpFileName[] = "QMARK_Guide.chm";
inline constexpr char ShippedHelpFileName[] = "Qmark_Guide.html";

// Qmark's folder from the user's registry, always ending in "/". When Qmark
// never recorded it, this program's own folder (programFolder), as the tool
// is installed beside Qmark.
QString InstalledHelpFolder(const RegistryFolders& folders, const QString& programFolder);

// The help file the window proposes in that folder: the compiled help file
// there, else the shipped guide there (each found by its name in any case),
// else the shipped guide's name in that folder.
QString ProposedHelpFile(const QString& folder);

// The allow list with the help file and its "file://" form added, each only when
// it is not already one of the ";"-separated entries. Entries compare exactly,
// so a neighbour such as "...qmark_guide.chm.bak" does not hide the file itself.
QString AddToAllowList(const QString& list, const QString& path);

struct HelpRegistryUpdate
{
    enum class Outcome {
        FileMissing,   // nothing written; the message names the file
        KeyNotOpened,  // the machine settings may not be written; nothing written, the message says so
        Updated,       // the list holds the file now (it may have held it already)
    };
    Outcome outcome;
    QString message;   // what the window shows
};

// Adds the help file named in typedPath to the HTML Help allow list of the
// machine. The file must exist under the name as typed, and the list keeps
// that name as it is: file names here have case, so another spelling would
// name another file.
[[nodiscard]] HelpRegistryUpdate UpdateHelpRegistry(const RegistryFolders& folders, const QString& typedPath);

} // namespace qm
