// The headset's ritual pairing at the account altar: a six-digit code the
// headset shows, and whether the pairing was confirmed. The account altar
// window writes it; the world frame's pairing tablet on the altar reads it.
// Lasts for the run.
#pragma once

#include <cstdint>

namespace tw {

struct VrAltarPairingState {
    char ritual_code[7] = {};         // six digits and the terminator
    uint8_t ritual_code_len = 0;      // 6 once a code is written
    bool ritual_code_generated = false;
    bool ritual_paired = false;
};

}  // namespace tw
