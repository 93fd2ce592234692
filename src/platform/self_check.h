#pragma once

namespace qm {

// The test programs turn this on: every save then also runs the slow whole
// check and writes the whole file a second time, and a difference between the
// quick way and the whole way ends the program at once with what differed.
// The program itself never turns it on.
void SetCheckEverySave(bool on);
bool CheckEverySave();

} // namespace qm
