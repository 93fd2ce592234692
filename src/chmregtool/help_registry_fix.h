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
inline constexpr char DefaultHelpFileName[] = "QMARK_Guide.chm";

// Qmark's folder from the user's registry, always ending in "/"; just "/" when
// Qmark never recorded it, and the user then has to browse.
QString InstalledHelpFolder(const RegistryFolders& folders);

// The allow list with the help file and its "file://" form added, each only when
// it is not already one of the ";"-separated entries. Entries compare exactly,
// so a neighbour such as "...qmark_guide.chm.bak" does not hide the file itself.
QString AddToAllowList(const QString& list, const QString& path);

struct HelpRegistryUpdate
{
    enum class Outcome {
        FileMissing,   // nothing written; the message names the file
        KeyNotOpened,  // the machine settings may not be written; nothing written or shown
        Updated,       // the list holds the file now (it may have held it already)
    };
    Outcome outcome;
    QString message;   // empty when nothing is to be shown
};

// Adds the help file named in typedPath to the HTML Help allow list of the
// machine. The file must exist under the name as typed (file names here are
// case-sensitive); the list keeps the lower-case form, which is how the help
// viewer compares it.
[[nodiscard]] HelpRegistryUpdate UpdateHelpRegistry(const RegistryFolders& folders, const QString& typedPath);

} // namespace qm
