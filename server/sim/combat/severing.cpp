// Severing bones: the lost bones fly off as props, the off-hand falls with
// the shield arm, the armour they wore follows, and the skeleton is re-posed.
#include <algorithm>

#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/bone_hits.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

// Turns a mask of bones into loose props and brings the combatant's state into line with the loss.
// The incoming pose dates from before the cut, so each prop starts where its part was; only at the
// end is a new pose built from the changed state, stored in poses and passed to sync_bone_bodies.
// Bones, off-hand and armour are handled in that order, driven by the bits that were not already
// missing.
void ArenaSim::sever_bones(int slot, uint16_t mask, const Vec3& dir, float force, const SkeletonPose& pose) {
    if (slot < 0 || slot >= kRegionSlotCount) return;
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    // Bits above 11 and bones already gone are masked out, so a repeated cut spawns nothing twice:
    // mask 0x0030 with 0x0010 already missing leaves 0x0020, bone 5 alone.
    const uint16_t fresh = static_cast<uint16_t>(mask & 0x0FFFu & ~st.missing_bones);
    if (fresh == 0) return;
    st.missing_bones = static_cast<uint16_t>(st.missing_bones | fresh);
    const Vec3 u = dir.normalized();
    const WeaponKind weapon = cf::custom_loadout(st) != 0 ? st.main_weapon : class_weapon(st.loadout);
    // The lineage's own byte says whether a severed skull burns on: a
    // skeleton's blazing skull does, a human's flame never sat in the skull.
    const bool skull_burns_on = !lineage_traits(sf::lineage(st)).flame_outlives_skull;
    for (uint8_t n = 0; n < 12; ++n) {
        if ((fresh >> n & 1u) == 0) continue;
        st.armor_condition[n] = 0;
        const uint8_t kind = n == 2 ? 1 : n == 3 ? 2 : n == 1 ? 7 : 0;
        const size_t before = loose_props.size();
        const uint64_t id = spawn_prop(kind, pose.bones[n], pose.bone_half_extents[n], u * force + Vec3{0, 3.2f, 0},
                                       Vec3{4.5f, 1.1f * static_cast<float>(n) - 7.0f, 5.5f}, st.loadout, weapon,
                                       0, n, 2, 0, 0);
        if (n == 2 && skull_burns_on && S.blazing_skull_s > 0.0f) {
            const uint8_t oil = std::min<uint8_t>(sf::blazing_skull(st), 127);
            const float oil_s = oil == 0 ? 0.0f : static_cast<float>(oil) / 127.0f * 180.0f;
            // Oil 20 gives 20 / 127 * 180 = 28.3 s, which beats a 10 s blaze and lies inside the
            // 18 to 45 s limits.
            const float burn = std::clamp(std::max(S.blazing_skull_s, oil_s), 18.0f, 45.0f);
            S.blazing_skull_s = 0.0f;
            sf::blazing_skull(st) = 0;
            if (id != 0 && loose_props.size() > 0 && loose_props.size() >= before) {
                LooseProp& p = loose_props.back();
                p.burn_s = burn;
                p.owner_id = st.entity_id;
                p.brand_player_id = st.player_id;
            }
        }
        emit(CombatEventKind::Severed, 0, st.entity_id, pose.bones[n].pos, n, force, "");
    }
    if ((fresh & 0x0030u) != 0 && pose.offhand_attached && pose.offhand_kind != 0) {
        const uint8_t ok = pose.offhand_kind;
        if (S.has_pre_merchant_build == 0) {
            const uint8_t kind = ok == 3 ? 14 : ok == 4 ? 15 : 3;
            const Vec3 he = (ok == 3 || ok == 4) ? Vec3{0.14f, 0.18f, 0.08f} : pose.offhand_half_extents;
            spawn_prop(kind, pose.offhand_frame, he, dir * 4.5f + Vec3{0, 2.5f, 0}, Vec3{3, 5, -4}, st.loadout,
                       weapon, ok, 12, 2, 0, 0);
        }
        // Once custom_loadout is set, main_weapon is the field that gets read, so the class weapon
        // is copied into it first; otherwise losing the off-hand could change the weapon in hand.
        if (cf::custom_loadout(st) == 0) st.main_weapon = weapon;
        st.offhand = 0;
        cf::custom_loadout(st) = 1;
    }
    // Worked out before worn_armor is cleared on the next line, since afterwards no bit would tell
    // which armour has to fall.
    const uint16_t lost = static_cast<uint16_t>(fresh & st.worn_armor);
    st.worn_armor = static_cast<uint16_t>(st.worn_armor & ~fresh);
    for (uint8_t n = 0; n < 12; ++n)
        if ((fresh >> n & 1u) != 0) st.bone_armor[n] = 0;
    for (uint8_t n = 0; n < 12; ++n) {
        if ((lost >> n & 1u) == 0) continue;
        spawn_prop(n == 2 ? 8 : 9, pose.bones[n], Vec3{0.12f, 0.1f, 0.12f}, dir * 4.8f + Vec3{0, 3.6f, 0},
                   Vec3{-6, 7, 4}, 0, 0, 0, 12, 2, 0, 0);
    }
    const SkeletonPose fresh_pose = combatant_world_pose(st);
    poses[static_cast<size_t>(slot)] = fresh_pose;
    sync_bone_bodies(slot, fresh_pose);
}

}  // namespace tw
