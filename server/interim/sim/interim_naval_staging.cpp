// Interim: the naval operations the test scenes stage ships and crates with,
// before the naval simulation provides them.
#include "server/sim/core/arena_sim.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

// Places combatants on ships and adds floating crates to the region. Attaching needs an existing
// ship and an active combatant; otherwise it returns false and changes nothing. The position and
// velocity given are in the ship's own frame.
bool ArenaSim::set_combatant_ship_attachment(uint64_t combatant_id, uint64_t ship_id, const Vec3& local_pos,
                                             const Vec3& local_vel, float yaw, float, bool) {
    if (combatant_id == 0 || find_ship(ship_id) == nullptr) return false;
    for (CombatantSlot& s : slots) {
        if (s.active != 1 || s.state.entity_id != combatant_id) continue;
        CombatantState& st = s.state;
        st.parent_ship_id = ship_id;
        st.pos = local_pos;
        st.vel = local_vel;
        st.yaw = yaw;
        s.was_grounded = (cf::status_flags(st) & cf::kStatusGrounded) != 0 ? 1 : 0;
        // The fall peak restarts at the new local height, so a height from the previous frame is
        // not carried over.
        s.fall_peak_y = local_pos.y;
        return true;
    }
    return false;
}

uint64_t ArenaSim::spawn_megafauna_flotsam_crate(const Vec3& pos, uint8_t kind, uint16_t count) {
    // At the cap the oldest crate makes room, so spawning does not fail.
    if (flotsam.size() >= kMaxFlotsam) flotsam.erase(flotsam.begin());
    FlotsamSlot f;
    f.net.id = next_id++;
    f.net.pos = pos;
    f.net.crates = count;
    f.net.variant = kind;
    f.net.flags = 1;
    f.value = 0;
    flotsam.push_back(f);
    return f.net.id;
}

}  // namespace tw
