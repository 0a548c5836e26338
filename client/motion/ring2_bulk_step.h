// The lowest fidelity: distant actors held together in one bank whose single
// step only advances each actor's stride phase.
#pragma once

#include <cstdint>

namespace motion {

inline constexpr int kRing2Capacity = 512;

struct Ring2SoABank {
    uint64_t count = 0;  // live entries 0..count-1; the step handles at most 512
    // The owner's own per-actor data; the step neither reads nor writes it.
    alignas(64) float owner_a[kRing2Capacity] = {};
    alignas(64) float owner_b[kRing2Capacity] = {};
    alignas(64) float owner_c[kRing2Capacity] = {};
    alignas(64) float stride_frequency[kRing2Capacity] = {};  // cycles/s
    alignas(64) float gait_phase[kRing2Capacity] = {};        // [0, 1)
    alignas(64) float rate_scale[kRing2Capacity] = {};
};

void step_ring2_soa(Ring2SoABank& bank, float dt);

}  // namespace motion
