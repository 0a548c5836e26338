// Temporary barriers: counted down each tick, removed with their bodies when
// they run out; a ward charges the absorb pools of those inside it.
#include <algorithm>
#include <bit>
#include <cmath>

#include "server/sim/combat/projectiles.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combat_kinds.h"

namespace tw {

namespace {
constexpr float kWardCharge = 0.13333334f;  // 8 per second
constexpr float kWardPoolCap = 38.0f;
constexpr float kWardReach_m = 2.2f;
}  // namespace

// The barrier's own record (what every viewer's snapshot sends) carries the
// seconds left in its 32-bit value, as the float's bits.
void carry_barrier_seconds(ArenaSim::TempBarrierSlot& b) { b.net.extra = std::bit_cast<uint32_t>(b.ttl_s); }

void ArenaSim::step_temp_barriers() {
    for (size_t i = 0; i < barriers.size();) {
        TempBarrierSlot& b = barriers[i];
        b.ttl_s -= 1.0f / 60.0f;
        if (!(b.ttl_s > 0.0f)) {
            if (phys::body_is_valid(b.body)) phys::destroy_body(b.body);
            barriers.erase(barriers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        carry_barrier_seconds(b);
        if (b.net.kind == kBarrierWard) {
            for (int s = 0; s < kCombatantSlotCount; ++s) {
                CombatantSlot& c = slots[static_cast<size_t>(s)];
                if (c.active != 1) continue;
                const uint8_t ph = sf::phase(c.state);
                if (ph == combat_phase::kShattered || ph == combat_phase::kRisingFromGrave) continue;
                const Vec3 p = combatant_world_pos(c.state);
                if (std::hypot(p.x - b.net.pos.x, p.z - b.net.pos.z) > b.net.half_extents.x) continue;
                if (std::fabs(p.y - b.net.pos.y) > kWardReach_m) continue;
                c.state.ward_points = std::min(kWardPoolCap, c.state.ward_points + kWardCharge);
                c.plating_age_s = 0.0f;
            }
        }
        ++i;
    }
}

}  // namespace tw
