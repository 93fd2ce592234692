#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// Looks through the data root at start, before the company list is built:
//  - a restore that was stopped after its files were unpacked is finished;
//  - a company folder that holds no data file but a copy of one (the file a
//    save was writing, the copy a save keeps, a copy a restore unpacked or
//    put aside) gets the newest complete copy back as its data file;
//  - what a restore stopped while unpacking left behind is removed, and so
//    are the files of writes that did not end (".$$$") and the copy a save
//    keeps while it runs.
// Companies another workstation has open are left alone. Gives the texts
// that tell the user what was found and what was done.
QStringList RecoverCompanyFolders(const QString& dataRoot, const QString& dataFileName);

// True when the file is a whole company data file this program can open:
// its head, version and CRC are right.
bool IsCompleteCompanyFile(const QString& fileName);

} // namespace qm
