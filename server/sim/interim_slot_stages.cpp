// Interim forms of the per-slot tick's stages whose subsystems come later
// (replaced when each is built):
//   open-ocean step        swimming subsystem (walk, gravity, the ocean floor)
//   downed branch          downed state (bleeds out into Dead after 20 s)
//   shatter                subsystem 7, shatter_skeleton (Dead, 5 s respawn)
//   mounted step           mounts (declines: the tick goes on)
//   Verlet grapple         the grapple rope (stowed; never ends the tick)
//   rope swing and seat    rope swings and seats (a missing rope is cleared; else held still)
#include <algorithm>
#include <cmath>

#include "server/sim/arena_sim.h"
#include "server/sim/slot_fields.h"
#include "shared/character/locomotion.h"

namespace tw {

namespace {
constexpr float kDt = kRegionDt;
constexpr float kFallShatterDrop = 1000.0f;  // interim: falls do no harm
}  // namespace

void ArenaSim::interim_step_open_ocean(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const ClientInputMsg& in = s.last_input;
    integrate_character_velocity(st, in.move_right, in.move_forward, in.buttons, kDt, tuning, &s.backpack,
                                 pure_tourney_law);
    const bool grounded = (cf::status_flags(st) & cf::kStatusGrounded) != 0;
    if (!grounded) st.vel.y += kRegionGravity.y * kDt;
    Vec3 p = st.pos + st.vel * kDt;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        p = st.pos;
        st.vel = Vec3{};
    }
    const float floor = eval_support_floor_y(p.x, p.y + 0.55f, p.z);
    if (p.y <= floor + 0.02f && st.vel.y <= 0.0f) {
        p.y = floor;
        st.vel.y = 0.0f;
        cf::status_flags(st) |= cf::kStatusGrounded;
        s.fall_peak_y = p.y;
        s.was_grounded = 1;
    } else {
        cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusGrounded);
        s.fall_peak_y = std::max(s.fall_peak_y, p.y);
        s.was_grounded = 0;
    }
    (void)kFallShatterDrop;
    st.pos = p;
    if ((cf::status_flags(st) & cf::kStatusGrounded) != 0) sf::last_safe_pos(st) = p;
}

void ArenaSim::interim_step_downed(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    st.phase_timer += kDt;
    if (st.phase_timer >= 20.0f) {
        cf::enter_phase(st, sf::kPhaseDead, 0.0f);
        st.hp = 0.0f;
        s.respawn_timer_s = 5.0f;
    }
}

void ArenaSim::interim_shatter_skeleton(int slot, const Vec3&, const Vec3&, float) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    cf::status_flags(st) &= static_cast<uint8_t>(~(1u << 5));
    cf::enter_phase(st, sf::kPhaseDead, 0.0f);
    st.hp = 0.0f;
    s.respawn_timer_s = 5.0f;
}

bool ArenaSim::interim_step_mounted(int) { return false; }

bool ArenaSim::interim_step_grapple(int slot, bool) {
    slots[static_cast<size_t>(slot)].verlet_grapple = martial::VerletGrappleRuntime{};
    return false;
}

bool ArenaSim::interim_step_ropes_and_seats(int slot) {
    CombatantState& st = slots[static_cast<size_t>(slot)].state;
    if (st.attached_rope_id >= 1 && st.attached_rope_id <= 8999) {
        for (const ActionRopeNet& r : action_ropes) {
            if (r.id == st.attached_rope_id) return true;  // hangs on: the swing is later work's
        }
        st.attached_rope_id = 0;
    }
    return false;
}


}  // namespace tw
