#pragma once

#include "frame/frame_host.h"

namespace qm {

class TTollisSystem;

// Finds a record of the open company by its kind (the begin token of its
// record type) and number, for the posted messages' record references.
const void* FindSystemRecord(const TTollisSystem& system, quint8 recordType, qint32 lrn);

// The lookup to hand TFrameHost::setRecordLookup.
TFrameHost::RecordLookup SystemRecordLookup(const TTollisSystem& system);

} // namespace qm
