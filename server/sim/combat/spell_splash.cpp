// A spell's splash on one combatant: chest armour and a ward sigil soften it,
// a bone ward charge and ward points soak what they can, the caster is
// remembered, a Bone Hydra with a head left stands on, and the blow can
// interrupt a channel or shatter the target. Also the count of a player's
// standing risen thralls.
#include <algorithm>
#include <cmath>

#include "server/sim/combat/bone_hits.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

constexpr uint8_t kSplashChestBone = 1;
constexpr float kSplashLinenShare = 0.9f;
constexpr float kSplashIronShare = 0.72f;
constexpr float kSplashWardSigilShare = 0.78f;
constexpr uint8_t kSplashHitByte = 1;
constexpr float kSplashLastStandHealth = 1.0f;

// A Bone Hydra still holding a head is never finished by a splash: only its
// last head's loss brings it down, as with a blade or a missile.
bool splash_last_stand(const CombatantState& s) {
    return sf::mob_archetype(s) == static_cast<uint8_t>(MobArchetype::BoneHydra) && cf::hydra_heads(s) > 0;
}

}  // namespace

float ArenaSim::apply_spell_splash_damage(int caster_slot, uint64_t caster_id, int target_slot, float damage,
                                          const Vec3& hit_point, const Vec3& impulse_dir, float shatter_force) {
    if (target_slot < 0 || target_slot >= kCombatantSlotCount || !std::isfinite(damage) || damage <= 0.0f) return 0.0f;
    CombatantSlot& t = slots[static_cast<size_t>(target_slot)];
    CombatantState& st = t.state;
    if (t.active != 1) return 0.0f;
    const uint8_t ph0 = sf::phase(st);
    if (ph0 == sf::kPhaseDead || ph0 == sf::kPhaseRising) return 0.0f;
    // 1. Chest armour.
    const BoneArmorKind chest = effective_bone_armor(st, kSplashChestBone);
    if (chest == 1) damage *= kSplashLinenShare;
    else if (chest == 2) damage *= kSplashIronShare;
    // 2. A ward sigil over the target.
    if (inside_ward_barrier(combatant_world_pos(st))) damage *= kSplashWardSigilShare;
    // 3. A charge of the bone ward soaks its share.
    if (bone_ward_soaks(t.bone_ward)) {
        t.bone_ward = spend_bone_ward_charge(t.bone_ward);
        damage -= std::min(damage, kBoneWardSoak);
    }
    // 4. Ward points soak what they can.
    const float soaked = std::min(std::max(st.ward_points, 0.0f), damage);
    st.ward_points -= soaked;
    damage -= soaked;
    // 5. The caster is remembered.
    const bool caster_here = caster_slot >= 0 && caster_slot < kCombatantSlotCount &&
                             slots[static_cast<size_t>(caster_slot)].active == 1 &&
                             slots[static_cast<size_t>(caster_slot)].state.entity_id == caster_id;
    if (caster_here) {
        CombatantSlot& c = slots[static_cast<size_t>(caster_slot)];
        t.last_attacker_slot = caster_slot;
        t.last_attacker_age_s = 0.0f;
        c.since_combat_s = 0.0f;
        if (arena == ArenaId::PersonalIsland && st.player_id != 0 && st.player_id == personal_island.owner_id &&
            c.state.player_id != 0 && c.state.player_id != st.player_id) {
            record_personal_island_crime(c.state.player_id, personal_island.owner_id, 0, hit_point);
        }
    }
    // 6. Health and the ribcage's condition.
    st.hp = std::max(st.hp - damage, 0.0f);
    if (st.hp <= 0.0f && splash_last_stand(st)) st.hp = kSplashLastStandHealth;
    const int wear = static_cast<int>(damage);
    st.armor_condition[kSplashChestBone] =
        static_cast<uint8_t>(std::max(static_cast<int>(st.armor_condition[kSplashChestBone]) - wear, 0));
    // 7. Interruption.
    if (damage > 0.0f) {
        if (ph0 == sf::kPhaseEquipChannel && t.equip_pending != 0) {
            t.equip_pending = 0;
            emit(CombatEventKind::ChannelInterrupted, caster_id, st.entity_id, hit_point, 0, 0.0f, {});
        } else if (ph0 == combat_phase::kCommandingWarTable && st.hp > 0.0f) {
            interrupt_active_channels(target_slot, caster_id, hit_point);
        }
    }
    // 8. The hit, 9. the shatter.
    emit(CombatEventKind::Hit, caster_id, st.entity_id, hit_point, kSplashHitByte, damage, {});
    if (st.hp <= 0.0f) shatter_skeleton(target_slot, combatant_world_pos(st), impulse_dir, shatter_force);
    return damage;
}

uint32_t ArenaSim::count_active_risen_thralls(uint64_t player_id) const {
    if (player_id == 0) return 0;
    uint32_t n = 0;
    for (const CombatantSlot& t : slots) {
        if (t.active != 1 || t.is_necro_thrall != 1 || sf::phase(t.state) == sf::kPhaseDead) continue;
        // The thrall keeps its raiser's player id, so it counts for that
        // player even while the raiser's combatant is away or rose anew.
        if (sf::owner_player_id(t.state) == player_id) ++n;
    }
    return n;
}

}  // namespace tw
