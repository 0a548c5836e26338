// Interim forms of the per-slot tick's stages whose subsystems come later
// (replaced when each is built):
//   shatter                the falls' shatter_skeleton (Dead, 5 s respawn): the
//                          kill plane and a lethal landing; a player there is
//                          not downed, and nobody is credited
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/locomotion.h"

namespace tw {

namespace {
}  // namespace

void ArenaSim::interim_shatter_skeleton(int slot, const Vec3&, const Vec3&, float) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    cf::status_flags(st) &= static_cast<uint8_t>(~(1u << 5));
    cf::enter_phase(st, sf::kPhaseDead, 0.0f);
    st.hp = 0.0f;
    s.respawn_timer_s = 5.0f;
}


}  // namespace tw
