#pragma once

namespace qm {

// The test programs turn this on: every save then also runs the slow whole
// check and writes the whole file a second time, and a difference between the
// quick way and the whole way ends the program at once with what differed.
// The program itself never turns it on.
void SetCheckEverySave(bool on);
bool CheckEverySave();

// The test programs set this too: every company file opened is then read in
// this many pieces at once, however small, so that reading in pieces is
// proved against every company the tests open. 0, as in the program: as many
// as the file's size and the machine call for.
void SetPiecesForEveryOpen(int pieces);
int PiecesForEveryOpen();

} // namespace qm
