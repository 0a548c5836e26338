// Interim rope hanging for a caught hook; see the header.
#include "server/interim/sim/interim_hook_latch.h"

#include <algorithm>

#include "server/sim/combat/melee_passes.h"

namespace tw::interim {

namespace {
constexpr size_t kMaxActionRopes = 64;
}  // namespace

uint16_t spawn_action_rope(ArenaSim& sim, uint8_t kind, const Vec3& point, float length, uint64_t ship_id,
                           float heading, uint16_t key) {
    if (sim.action_ropes.size() >= kMaxActionRopes) return 0;
    // The lowest id not in use; at most 64 ropes, so one is found among the first 65.
    uint16_t id = 1;
    for (bool taken = true; taken;) {
        taken = std::any_of(sim.action_ropes.begin(), sim.action_ropes.end(),
                            [&](const ActionRopeNet& r) { return r.id == id; });
        if (taken) ++id;
    }
    ActionRopeNet r;
    r.id = id;
    r.kind = kind;
    r.carrier_id = ship_id;
    r.anchor = point;
    r.payload = point - Vec3{0.0f, length, 0.0f};
    r.length = length;
    r.swing_yaw = heading;
    r.load_counter = key;
    sim.action_ropes.push_back(r);
    return id;
}

}  // namespace tw::interim
