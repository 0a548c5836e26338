#include "client/motion/ring2_bulk_step.h"

#include <algorithm>
#include <cmath>

namespace motion {

namespace {

// Four lanes at a time with the scalar path's arithmetic, so an actor gets
// the same bits whichever path handles it.
typedef float Lanes __attribute__((vector_size(16)));

inline float advance_one(float phase, float frequency, float scale, float dt) {
    const float x = phase + (frequency * scale) * dt;
    return x - std::floor(x);
}

inline Lanes load(const float* p) {
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void step_ring2_soa(Ring2SoABank& bank, float dt) {
    const int n = static_cast<int>(std::min<uint64_t>(bank.count, kRing2Capacity));
    const int blocks = n / 16 * 16;
    const Lanes dtv = {dt, dt, dt, dt};
    for (int i = 0; i < blocks; i += 4) {
        const Lanes x = load(bank.gait_phase + i) + (load(bank.stride_frequency + i) * load(bank.rate_scale + i)) * dtv;
        Lanes fl;
        for (int l = 0; l < 4; ++l) fl[l] = std::floor(x[l]);
        const Lanes r = x - fl;
        __builtin_memcpy(bank.gait_phase + i, &r, sizeof r);
    }
    for (int i = blocks; i < n; ++i)
        bank.gait_phase[i] = advance_one(bank.gait_phase[i], bank.stride_frequency[i], bank.rate_scale[i], dt);
}

}  // namespace motion
