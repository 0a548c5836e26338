// Interim form of the loadout's carried-ordnance drop.
#include "server/sim/interim_ordnance_drop.h"

#include <cmath>

#include "shared/protocol/combatant_fields.h"

namespace tw::interim {

namespace {
constexpr PropKind kPropOrdnanceLoad = 40;
constexpr float kOrdnanceHalf_m = 0.13f;
}  // namespace

void drop_carried_ordnance(ArenaSim& sim, int slot, const Vec3& velocity) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantState& st = sim.slots[static_cast<size_t>(slot)].state;
    const uint8_t kind = cf::carried_ordnance(st);
    if (kind == 0) return;
    // The load is cleared before the spawn, so a repeated call drops nothing, even if no prop was
    // made.
    cf::carried_ordnance(st) = 0;
    // Yaw 0 faces -z in the combatant's own frame; direction and position are both converted to
    // world before being added.
    const Vec3 facing = sim.combatant_world_dir(st, Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)});
    const Vec3 at = sim.combatant_world_pos(st) + Vec3{0, 0.95f, 0} + facing * 0.55f;
    const uint64_t id = sim.spawn_prop(kPropOrdnanceLoad, Transform{at, Quat{}}, Vec3{kOrdnanceHalf_m, kOrdnanceHalf_m, kOrdnanceHalf_m},
                                       velocity, Vec3{1.5f, 2.0f, -1.2f}, 0, 0, 0, kNoBone, 0, 0, 0);
    // The ordnance kind is written after the spawn onto the last prop in the list; the id and kind
    // checks guard against marking another prop.
    if (id != 0 && !sim.loose_props.empty() && sim.loose_props.back().net.kind == kPropOrdnanceLoad)
        sim.loose_props.back().ordnance_kind = kind;
}

}  // namespace tw::interim
