#pragma once

namespace qm {

// Bits per pixel of the primary screen; 24 when there is no screen to ask
// (list screens switch to plain selection colours only at 8 bits).
int ScreenColorDepth();

} // namespace qm
