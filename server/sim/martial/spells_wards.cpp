// Spells, wards and mending released from their channels: the sanctifying
// pulse, the earth pillar and bone decoy wards, the wind gust, the elemental
// bolt, the mend and the revive, and where a sanctuary may stand.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/world/fire_lighting.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/combat_modifiers.h"
#include "shared/character/equipment.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/martial_driver.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Turns a finished casting channel into its effect on the arena and answers two permission
// questions about casting. A release runs through a fixed order of cases picked by focus, channel
// kind and element; the first that matches spends stamina, changes combatants or spawns something,
// emits its event and returns. A finished mend channel instead spends a charge, to raise a fallen
// ally or to heal one living patient. These paths share the combatant slot table, the sanctuary
// test that gates the pillar and the decoy, and a potency figure drawn from armour and offhand.
// Positions are compared in world space, because a combatant aboard a ship stores its own relative
// to the deck.
constexpr uint64_t kOceanSafeSeed = 0x7E5EA1420001ull;
constexpr float kQuestCircleRadiusM = 11.5f;
constexpr float kPulseReach_m = 4.5f;
constexpr float kPlatingCapSpellsWards = 38.0f;
constexpr float kMendReach_m = 3.2f;
constexpr float kGustReach_m = 5.5f;

// Elemental bolt per element: type byte, speed, lift, damage, radius.
struct ElementBolt { uint8_t kind; float speed_mps; float lift_mps; float damage; float radius_m; float life_s; };
// Indexed directly by the caster's element, so the order of the rows matters: moving one gives its
// speed, damage and lifetime to another element.
constexpr ElementBolt kElementBolts[4] = {
    {0, 24.0f, 1.5f, 28.0f, 0.24f, 1.8f},
    {1, 26.0f, 0.0f, 14.0f, 0.34f, 0.7f},
    {2, 28.0f, 0.0f, 30.0f, 0.22f, 1.8f},
    {3, 32.0f, 0.0f, 34.0f, 0.2f, 1.6f},
};

// Rules out only the dead and the rising, so a downed combatant still passes and can receive a
// pulse or a mend.
bool live(const CombatantState& s) {
    const uint8_t p = sf::phase(s);
    return p != sf::kPhaseDead && p != sf::kPhaseRising;
}

bool has_ward_focus(const CombatantState& s) {
    return effective_weapon_stats(s).ward_focus != 0 || effective_offhand(s) == 4;
}

// Potency of pulses and mends: light armour helps, heavy armour hinders.
float ward_potency(const CombatantState& s) {
    float heavy = 0.0f;
    float light = 0.0f;
    count_armor_materials_weighted(s, heavy, light);
    // The offhand bonus is withheld while the weapon is two-handed, even though has_ward_focus
    // still accepts that offhand.
    const float b = effective_offhand(s) == 4 && effective_weapon_stats(s).two_handed == 0 ? 0.15f : 0.0f;
    return std::clamp(1.0f + b + 0.05f * light - 0.03f * heavy, 0.62f, 1.65f);
}

}  // namespace

// The tests run from most to least permissive. The personal crypt and a nearby merchant allow the
// change at once, even with foes close by; after that, one living foe within 14 m refuses it, and
// so does combat within the last 4 seconds.
bool ArenaSim::element_cycle_allowed(int slot) const {
    constexpr float kMerchantReach_m = 3.6f;
    constexpr float kFoeNear_m = 14.0f;
    constexpr float kRecentFight_s = 4.0f;
    const CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    if (arena == ArenaId::PersonalCrypt) return true;
    const Vec3 p = combatant_world_pos(st);
    if (nearest_home_isle_merchant(arena, p, s.outlaw_state != 0, kMerchantReach_m) != nullptr) return true;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& o = slots[static_cast<size_t>(i)];
        if (i == slot || o.active != 1) continue;
        const uint8_t ph = sf::phase(o.state);
        if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) continue;
        // Allies and combatants that cannot be fought are passed over, so a crowd of friends never
        // blocks the change.
        if (!can_combatants_engage(st, o.state) || is_allied_combatant(st, o.state)) continue;
        // Squared lengths are compared to spare a square root: a foe 13 m away gives 169 against
        // 196 and refuses.
        if (length_sq(combatant_world_pos(o.state) - p) <= kFoeNear_m * kFoeNear_m) return false;
    }
    return !is_player_in_recent_combat(st.player_id, kRecentFight_s);
}

// Answers for the caster's present position, not for the spot where the pillar or decoy will
// appear. The quest circle is tested first and overrides whatever the arena would allow.
bool ArenaSim::can_cast_sanctuary_safe(const CombatantState& st) const {
    const Vec3 p = combatant_world_pos(st);
    // Never inside an active quest-island combat circle.
    if (quest_circle_active[0] == 1 && quest_circle_active[1] == 1 &&
        std::hypot(p.x - quest_circle_centre.x, p.z - quest_circle_centre.z) <= kQuestCircleRadiusM) {
        return false;
    }
    switch (arena) {
        case ArenaId::EmptyCryptCell:
            return false;
        // The hub refuses unless the caster stands in one of four areas: the tourney ground, an
        // upright cylinder of radius 7.5 m, an ellipse with half-axes 23.6 m and 13.6 m, or the
        // corner past both limits on the last line. The cylinder and the ellipse also bound
        // height; the corner does not.
        case ArenaId::GraveyardHub: {
            if (martial::in_tourney_ground(arena, p)) return true;
            if (std::hypot(p.x + 59.0f, p.z - 31.5f) <= 7.5f && std::fabs(p.y - 0.8f) <= 3.2f) return true;
            const float ex = (p.x - 68.0f) / 23.6f;
            const float ez = (p.z - 24.0f) / 13.6f;
            if (ex * ex + ez * ez <= 1.0f && p.y >= -2.0f && p.y <= 8.2f) return true;
            return p.x > -36.0f && p.z < -42.0f;
        }
        case ArenaId::OpenOcean:
            return !is_in_ocean_safe_zone(p, kOceanSafeSeed);
        case ArenaId::BiomeIsland: {
            // Only a player's combatant is kept off the home biome and the guardians.
            if (sf::is_ai(st) || st.player_id == 0) return true;
            // The remainder keeps the biome inside the five-entry table below. Biome 0 returns
            // before the lookup, so its entry is never read.
            const uint8_t biome = static_cast<uint8_t>(active_island_biome()) % 5;
            if (biome == 0) return false;
            static constexpr float kGuardianZ[5] = {0.0f, 116.0f, 111.0f, 126.0f, 136.0f};
            // A guardian is taken to stand at x = 0 and the listed z. For biome 1, a caster at x =
            // 10, z = 130 is about 17.2 m from (0, 116) and is refused.
            return std::hypot(p.x, p.z - kGuardianZ[biome]) > 18.0f;
        }
        default:
            return true;
    }
}

// The order of the cases is part of the rules. The pulse returns before the shared cost is taken,
// wind is handled before the bolt, and what reaches the end is a bolt. Channel kind 2 selects the
// ward form of earth and aether and carries the higher price.
void ArenaSim::release_spell_or_ward(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint8_t cast_kind = cf::channel_kind(st);
    const bool spell_focus = effective_weapon_stats(st).spell_focus != 0;
    const Vec3 me = combatant_world_pos(st);
    // 1. Sanctifying pulse of a censer or lantern without a spell focus.
    if (has_ward_focus(st) && !spell_focus && cast_kind != 2) {
        // Too little stamina ends the release with no event and nothing spent.
        if (st.stamina < 16.0f) return;
        st.stamina -= 16.0f;
        const float p = ward_potency(st);
        const Vec3 centre = me + Vec3{0.0f, 1.15f, 0.0f};
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            CombatantSlot& t = slots[static_cast<size_t>(i)];
            if (t.active != 1 || !live(t.state)) continue;
            // The caster skips the alliance test and so receives its own pulse. At potency 1 it
            // regains the 16 stamina just paid; at 0.62 it regains 9.92.
            if (i != slot && !is_allied_combatant(st, t.state)) continue;
            // Both ends are raised by the same 1.15 m, so this measures the plain distance between
            // the two positions.
            if (length(combatant_world_pos(t.state) + Vec3{0.0f, 1.15f, 0.0f} - centre) > kPulseReach_m) continue;
            t.state.stamina = std::min(t.state.stamina + 16.0f * p, 100.0f);
            // Pulses stack only up to the cap: at potency 1 the first gives 25 plating and a
            // second stops at 38, not 50. The age is reset even when the cap leaves nothing to
            // add.
            sf::bone_plating(t.state) = std::min(sf::bone_plating(t.state) + 25.0f * p, kPlatingCapSpellsWards);
            t.plating_age_s = 0.0f;
        }
        emit(CombatEventKind::BoneWardRaised, st.entity_id, 0, centre, 0, 25.0f * p, {});
        return;
    }
    // 2. The cost; a windup that finds too little stamina is lost.
    const float cost = (cast_kind == 2 ? 22.0f : 18.0f) * compute_aether_cost_scale(st);
    if (st.stamina < cost) return;
    st.stamina -= cost;
    // 3. Aim.
    const Quat q = Quat::from_axis_angle({0, 1, 0}, st.yaw) * Quat::from_axis_angle({1, 0, 0}, st.pitch);
    Vec3 d = combatant_world_dir(st, q.rotate({0.0f, 0.0f, -1.0f}));
    // The length test avoids dividing by zero. A degenerate aim leaves d zero, and the origin then
    // sits straight above the caster.
    d = length(d) > 1e-6f ? d / length(d) : Vec3{};
    const Vec3 O = me + Vec3{0.0f, 1.38f, 0.0f} + d * 0.72f;
    // The mask keeps the element within 0 to 3, which the bolt table lookup relies on.
    const uint8_t element = cf::element(st) & 3u;
    // Behind the caster as it stands in the world: on a deck its position and
    // yaw are the ship's own, but a pillar or a decoy stands in the world.
    const ShipSlot* deck = st.parent_ship_id != 0 ? find_ship(st.parent_ship_id) : nullptr;
    const float world_yaw = deck != nullptr ? wrap_angle(st.yaw + deck->net.yaw) : st.yaw;
    const Vec3 back{std::sin(world_yaw), 0.0f, std::cos(world_yaw)};
    // 4. Earth ward: a pillar behind the caster.
    if (cast_kind == 2 && element == 0) {
        // The cost has already been paid here. A refusal emits the discharge with strength 0 at
        // the casting point, while success sends strength 1 at the pillar, so a listener can tell
        // the two apart.
        if (!can_cast_sanctuary_safe(st)) {
            emit(CombatEventKind::SpellDischarge, st.entity_id, 0, O, 0, 0.0f, {});
            return;
        }
        const Vec3 half{0.65f, 1.35f, 0.65f};
        TempBarrierSlot b;
        b.net.id = next_id++;
        b.net.kind = 0;
        b.net.variant = 0;
        // The 1.35 m lift equals the box's half height, so the pillar's foot is level with the
        // caster's position.
        b.net.pos = me - back * 2.4f + Vec3{0.0f, 1.35f, 0.0f};
        b.net.half_extents = half;
        b.ttl_s = 5.0f;
        const Vec3 at = b.net.pos;
        raise_pillar_barrier(b);
        emit(CombatEventKind::SpellDischarge, st.entity_id, 0, at, 0, 1.0f, {});
        return;
    }
    // 5. Aether ward: one bone decoy per caster.
    if (cast_kind == 2 && element == 3) {
        if (!can_cast_sanctuary_safe(st)) {
            emit(CombatEventKind::SpellDischarge, st.entity_id, 0, O, 3, 0.0f, {});
            return;
        }
        // Earlier decoys are cleared before the new one is spawned, which keeps the limit of one
        // and leaves their slots free for it. The match is by owner and reclaim flag, the same two
        // marks the new decoy gets below. Bone bodies go first, while the slot still describes
        // them.
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            CombatantSlot& t = slots[static_cast<size_t>(i)];
            if (i == slot || t.active != 1 || t.reclaim_when_dead != 1 || t.state.owner_id != st.entity_id) continue;
            destroy_bone_bodies(i);
            free_slot(i);
        }
        const Vec3 spot = me - back * 2.0f;
        const uint64_t decoy_id = spawn_bot(0);
        uint64_t shown_id = 0;
        // A zero id from the spawn skips this search, and the event then carries no entity.
        for (int i = 0; i < kCombatantSlotCount && decoy_id != 0; ++i) {
            CombatantSlot& t = slots[static_cast<size_t>(i)];
            if (t.active != 1 || t.state.entity_id != decoy_id) continue;
            t.fixed_respawn = 1;
            t.fixed_respawn_pos = spot;
            t.leash_radius = 4.5f;
            t.max_hp = 1.0f;
            std::snprintf(t.state.name, sizeof t.state.name, "%s", "Bone Decoy");
            // Health, team and owner are written after the reset, so these values stand whatever
            // the reset puts there. The id is also read back afterwards, so the event names the
            // decoy as it ends up.
            reset_combatant(i, spot);
            t.state.hp = 1.0f;
            t.state.team = st.team;
            t.reclaim_when_dead = 1;
            t.state.owner_id = st.entity_id;
            t.summon_lifetime_s = 12.0f;
            shown_id = t.state.entity_id;
            break;
        }
        emit(CombatEventKind::SpellDischarge, st.entity_id, shown_id, spot, 3, 1.0f, {});
        return;
    }
    // 6. Wind: a gust in front that also fans fires and beats down the deck fire underfoot.
    if (element == 1) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            CombatantSlot& t = slots[static_cast<size_t>(i)];
            if (i == slot || t.active != 1) continue;
            const uint8_t ph = sf::phase(t.state);
            if (is_out_of_fight_phase(ph)) continue;
            if (!can_combatants_engage(st, t.state)) continue;
            const Vec3 tp = combatant_world_pos(t.state);
            const Vec3 to = tp + Vec3{0.0f, 1.0f, 0.0f} - O;
            const float dist = length(to);
            // Writing the first test as a negation also rejects a NaN distance, and it guards the
            // division that follows. The limit of 0.55 on the dot product admits targets within
            // about 57 degrees of the aim.
            if (!(dist > 0.05f) || dist > kGustReach_m || dot(to / dist, d) < 0.55f) continue;
            // A parrying, shielded or crouched target gets only the weak push and keeps its
            // channel. Others are interrupted and thrown at 11.5 m/s along the aim plus 3.2 m/s
            // upwards.
            const bool soft = ph == combat_phase::kParryActive || ph == combat_phase::kShieldGuard ||
                              (cf::status_flags(t.state) & cf::kStatusCrouched) != 0;
            Vec3 push = d * 4.0f + Vec3{0.0f, 1.0f, 0.0f};
            if (!soft) {
                interrupt_active_channels(i, st.entity_id, tp);
                // Tests the phase read before the interrupt, so the flinch still applies if the
                // interrupt has already changed the phase.
                if (ph == combat_phase::kSackShift || ph == combat_phase::kEnteringWormholeSack)
                    cf::enter_phase(t.state, combat_phase::kFlinched, 0.36f);
                push = d * 11.5f + Vec3{0.0f, 3.2f, 0.0f};
            }
            // The push is built in world space and must be turned into the target's own frame,
            // since its velocity may be relative to a deck.
            t.state.vel = t.state.vel + world_to_combatant_dir(t.state, push);
            t.last_attacker_slot = slot;
            t.last_attacker_age_s = 0.0f;
            s.since_combat_s = 0.0f;
        }
        // Fires are fanned whether or not the gust struck anyone.
        fan_flames_from_gust(*this, st.entity_id, st.player_id, O, d);
        if (ShipSlot* deck = st.parent_ship_id != 0 ? find_ship(st.parent_ship_id) : nullptr)
            quench_ship_fire(*this, *deck, st.entity_id, deck->net.pos + Vec3{0.0f, 3.0f, 0.0f});
        return;
    }
    // 7. The elemental bolt.
    const ElementBolt& e = kElementBolts[element];
    ArenaSim::ProjectileSlot p;
    p.net.id = next_id++;
    p.net.owner_id = st.entity_id;
    p.net.element = element;
    p.net.kind = e.kind;
    p.net.pos = O;
    // Lift is added along world up, whatever the aim: a level shot of element 0 leaves at 24 m/s
    // forward and 1.5 m/s up.
    p.net.vel = d * e.speed_mps + Vec3{0.0f, e.lift_mps, 0.0f};
    p.net.size = e.radius_m;
    // Kind 2 with elements 0, 1 and 3 has returned above, so this flag is set only on a bolt of
    // element 2.
    p.net.flags = cast_kind == 2 ? 1 : 0;
    p.damage = e.damage;
    p.life = e.life_s;
    p.owner_slot = slot;
    // A bolt carries no limb; the box a severed limb would ride in starts at
    // the projectile record's resting size, as a chain bolt's does.
    p.limb_half_extents = kRestingLimbHalfExtents_m;
    p.owner_state = st;
    launch_projectile(*this, p);
    emit(CombatEventKind::SpellDischarge, st.entity_id, 0, O, element, e.damage, {});
}

// Channel kind 4 revives and returns; other kinds mend. A revive spends its charge only once a
// valid target is found, while a mend spends it up front, since the caster serves as patient when
// nobody else qualifies.
void ArenaSim::finish_mend_channel(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const Vec3 me = combatant_world_pos(st);
    if (cf::channel_kind(st) == 4) {
        // The target is taken and cleared before any check, so a failed revive cannot leave it
        // behind for the next channel.
        const uint64_t target = s.revive_target_id;
        s.revive_target_id = 0;
        if (cf::mend_charges(st) == 0) return;
        for (int i = 0; i < kCombatantSlotCount && target != 0; ++i) {
            CombatantSlot& t = slots[static_cast<size_t>(i)];
            if (t.active != 1 || t.state.entity_id != target) continue;
            const uint8_t ph = sf::phase(t.state);
            // A target that has already got up, or is no longer an ally, ends the search with the
            // charge unspent.
            if ((ph != sf::kPhaseDead && ph != sf::kPhaseDowned && ph != sf::kPhaseReviving) ||
                !is_allied_combatant(st, t.state)) {
                break;
            }
            cf::mend_charges(st) = static_cast<uint8_t>(cf::mend_charges(st) - 1);
            clear_downed_state(i);
            cf::enter_phase(t.state, sf::kPhaseRising, 3.0f);
            // Must follow enter_phase, which is given 3.0; written earlier, the 1.8 could be
            // overwritten.
            t.state.phase_timer = 1.8f;
            t.state.missing_bones = 0;
            // Clears bits 3, 4 and 5 of the status flags and leaves the rest as they were.
            cf::status_flags(t.state) &= static_cast<uint8_t>(~0x38u);
            // Gives back 65 percent of full health, so 65 for a maximum of 100. A slot with no
            // maximum of its own falls back to the anatomy value, as in the mend below.
            t.state.hp = 0.65f * (t.max_hp > 0.0f ? t.max_hp : anatomy.anatomy_scalar_a);
            t.state.stamina = 80.0f;
            for (uint8_t& c : t.state.armor_condition) c = 80;
            // The pose is taken after the phase and missing bones are restored, so the physical
            // bones are synced to the revived state.
            const SkeletonPose pose = combatant_world_pose(t.state);
            sync_bone_bodies(i, pose);
            emit(CombatEventKind::NecroMiracle, st.entity_id, target,
                 combatant_world_pos(t.state) + Vec3{0.0f, 1.1f, 0.0f}, 4, t.state.hp, {});
            break;
        }
        return;
    }
    if (cf::mend_charges(st) == 0) return;
    cf::mend_charges(st) = static_cast<uint8_t>(cf::mend_charges(st) - 1);
    const float heal = 36.0f * ward_potency(st);
    auto max_hp_of = [&](const CombatantSlot& c) { return c.max_hp > 0.0f ? c.max_hp : anatomy.anatomy_scalar_a; };
    int patient = -1;
    // An owned combatant under callout 4 tries its named target first. If that target is gone, no
    // longer allied, out of reach or already at full health, patient stays -1 and the general
    // search takes over.
    if (st.owner_id != 0 && sf::merc_callout(st) == 4 && s.mend_target_id != 0) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const CombatantSlot& t = slots[static_cast<size_t>(i)];
            if (t.active != 1 || t.state.entity_id != s.mend_target_id || !live(t.state)) continue;
            if (!is_allied_combatant(st, t.state)) break;
            if (length(combatant_world_pos(t.state) - me) > kMendReach_m || t.state.hp >= max_hp_of(t)) break;
            patient = i;
            break;
        }
    }
    if (patient < 0) {
        patient = slot;
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const CombatantSlot& t = slots[static_cast<size_t>(i)];
            if (i == slot || t.active != 1 || !live(t.state) || !is_allied_combatant(st, t.state)) continue;
            if (length(combatant_world_pos(t.state) - me) > kMendReach_m) continue;
            // Compares raw health, not the share of the maximum. The strict test leaves ties with
            // the earlier choice: with the caster at 70 and two allies at 50, the ally in the
            // lower slot is mended.
            if (t.state.hp < slots[static_cast<size_t>(patient)].state.hp) patient = i;
        }
    }
    CombatantSlot& t = slots[static_cast<size_t>(patient)];
    t.state.hp = std::min(t.state.hp + heal, max_hp_of(t));
    for (int b = 0; b < kBoneSlotCount; ++b) {
        // Armour over a missing bone is not repaired; bit b of the mask stands for bone slot b.
        if ((t.state.missing_bones >> b & 1u) != 0) continue;
        // The sum is formed as an int and capped before narrowing, so 70 + 45 becomes 100 and
        // nothing wraps in the byte.
        t.state.armor_condition[b] = static_cast<uint8_t>(std::min(t.state.armor_condition[b] + 45, 100));
    }
    // Reports the full heal, even when the maximum cut short what the patient gained.
    emit(CombatEventKind::RibsMended, st.entity_id, t.state.entity_id,
         combatant_world_pos(t.state) + Vec3{0.0f, 1.1f, 0.0f}, 0, heal, {});
}

}  // namespace tw
