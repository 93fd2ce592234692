#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace qm {

// A restore unpacks into a staging folder ".restore-XXXXXX" inside the folder
// it restores into, then swaps the files in. The names the swap keeps in the
// staging folder begin like the folder itself, so no archive entry can ever
// take them (run-time files never come out of an archive).
inline constexpr char RestorePrefix[] = ".restore-";
// Written once the staging is complete: from then on the restore goes ahead,
// also at the next start when the program is stopped half-way. It lists the
// folders whose old content goes (relative to the destination) and the file
// that stays although it lies in one of them (the archive itself).
inline constexpr char RestoreReadyName[] = ".restore-ready";
// Every new file is in place; what remains is to delete the old ones.
inline constexpr char RestoreDoneName[] = ".restore-done";
// The old files and folders, kept until the new ones are in place.
inline constexpr char RestoreAsideName[] = ".restore-aside";

// Called with the name of each step of a swap just before the step runs, so
// a test can stop the swap at any step as a kill would. Empty in the program.
using RestoreStepHook = std::function<void(const QString& step)>;
void SetRestoreStepHook(RestoreStepHook hook);

// Marks a complete staging folder as one to go ahead with.
void MarkRestoreStaged(const QString& dest, const QString& staging, const QStringList& clearedFolders,
                       const QString& keep);

// Swaps the staged files into dest: each old file and each cleared folder is
// moved aside (a file is linked aside where the file system allows, so it is
// replaced in one step and never missing), each new file is renamed into
// place, and only then is the old content deleted. New files take the mode
// and group of the file they replace, or else of the folder they go into.
//
// A failure undoes every step and throws the user's text, naming the file
// and the system's reason: the files are as they were. Runs again over a
// swap that was stopped half-way and finishes it.
void CommitRestore(const QString& dest, const QString& staging);

// What the start finds of a restore that was stopped: a marked staging
// folder is finished, an unmarked one (stopped while unpacking) is removed
// and the files stay as they were. Gives the texts that tell the user of a
// restore finished or one that could not be; an empty list when nothing the
// user needs to know happened.
QStringList FinishInterruptedRestore(const QString& dest, const QString& staging);

// A staging folder's marker, if any.
bool IsMarkedRestore(const QString& staging);

} // namespace qm
