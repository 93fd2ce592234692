#pragma once

// Telling every screen what a posting or a void changed. The broadcasts go
// out only once the company is consistent again, so a screen that reacts to
// one never sees half a change.

namespace qm {

class TTollisSystem;
struct PostedReceipt;
struct VoidOutcome;

// The receipt added, then every invoice and credit note it paid or used (so
// no list shows a stale paid state).
void AnnounceReceipt(TTollisSystem& system, const PostedReceipt& posted);

// Every record the void changed, in order; the ledger entries it took out are
// freed after their announcement, and the stale archived PDFs deleted.
void AnnounceVoid(TTollisSystem& system, VoidOutcome& outcome);

} // namespace qm
