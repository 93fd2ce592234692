#pragma once

#include "frame/master_data_entry.h"

namespace qm {

// The master-data dialogs when main has installed them, else null: the
// entry screens then simply offer no way to add a record from a document.
inline MasterDataEntry* InstalledMasterDataEntry()
{
    return hasService<MasterDataEntry>() ? &GetMasterDataEntry() : nullptr;
}

} // namespace qm
