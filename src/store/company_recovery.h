#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// Looks through the data root at start, before the company list is built:
//  - a company deletion that stopped after the folder was put aside is
//    finished: the backups are kept in the data root's Backups folder and
//    the rest goes;
//  - a restore that was stopped after its files were unpacked is finished;
//  - a company folder that holds no data file but a copy of one (the file a
//    save was writing, the copy a save keeps, a copy a restore unpacked or
//    put aside) gets the newest complete copy back as its data file;
//  - what a restore stopped while unpacking left behind is removed, and so
//    are the files of writes that did not end (".$$$") and the copy a save
//    keeps while it runs;
//  - a company folder left empty (by an add that stopped) is removed.
// Companies another workstation has open are left alone. Gives the texts
// that tell the user what was found and what was done.
QStringList RecoverCompanyFolders(const QString& dataRoot, const QString& dataFileName);

// True when the file is a whole company data file this program can open:
// its head, version and CRC are right.
bool IsCompleteCompanyFile(const QString& fileName);

} // namespace qm
