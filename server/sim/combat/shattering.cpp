// Taking a skeleton apart when its health runs out: downed or shattered,
// bones and gear flying off, the killer credited and crows gathering.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/bone_hits.h"
#include "server/sim/combat/shatter_drops.h"
#include "server/sim/loadout/worn_items.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/fauna/wildlife.h"
#include "server/sim/quests/quest_site.h"
#include "shared/character/mount_rig.h"
#include "shared/protocol/combat_kinds.h"

namespace tw {

namespace {
// Takes a combatant from its last blow to the downed or dead phase. shatter_skeleton decides the
// outcome, captures one pose, and lets scatter_bones and the gear drops spawn props from it. Only
// then does it credit the kill, strip bloodied gear, settle the body and change phase, after which
// a second pose is built and the events go out. The order matters: the drops read oil, weapon and
// armour that later steps clear, and the events carry the corrected reassembly point.
constexpr float kCrowClearance_m = 8.0f;
constexpr float kDownedTime_s = 18.0f;
constexpr float kShatteredRespawn_s = 3.0f;
constexpr float kKillCreditAge_s = 3.5f;
constexpr float kFloorProbeLift_m = 0.25f;
constexpr float kNoFloorBelow_m = -60.0f;
constexpr float kReassemblyAboveFloor_m = 2.45f;
constexpr float kReassemblyBelowFloor_m = 1.5f;
constexpr float kReassemblyLift_m = 0.35f;
constexpr PropKind kPropBloodiedCacheShattering = 19;

// Step 4: the bones fly apart from the struck point (a downed human keeps its body); the
// skull is the reassembly point, and an oiled skull keeps burning.
void scatter_bones(ArenaSim& sim, ArenaSim::CombatantSlot& S, const SkeletonPose& pose, const Vec3& point,
                   const Vec3& u, float force, uint8_t ph, bool downed, bool human) {
    const CombatantState& st = S.state;
    // Zero means that no skull has been found yet; the fallback for downed combatants below
    // depends on this reset.
    S.bone_pile_prop_id = 0;
    // A body that stays whole throws no bones and keeps a pile id of 0; it reassembles 0.55 m
    // above its own position.
    if (downed && human) {
        S.reassembly_point = sim.combatant_world_pos(st) + Vec3{0, 0.55f, 0};
    } else {
        for (uint8_t n = 0; n < 12; ++n) {
            // A skull the pose does not show is skipped as well, which is what sends a downed
            // combatant to the search further down.
            if (pose.bone_visible[n] == 0) continue;
            const uint8_t kind = n == 1 ? 7 : n == 2 ? 1 : n == 3 ? 2 : 0;
            const Vec3 to = pose.bones[n].pos - point;
            // A bone within 5 cm of the struck point has no dependable direction away from it, so
            // it is pushed straight up instead.
            const Vec3 radial = length(to) <= 0.05f ? Vec3{0, 0.5f, 0} : to.normalized() * 0.55f;
            // For a bone lying straight along u, force 4 gives (0.55 + 0.75) * 4 = 5.2, and the
            // skull gets 1.35 times that, 7.02. The upward 2.8 is added afterwards and does not
            // grow with force.
            const Vec3 vel = (radial + u * 0.75f) * (force * (n == 2 ? 1.35f : 1.0f)) + Vec3{0, 2.8f, 0};
            const float fn = static_cast<float>(n);
            const uint64_t id = sim.spawn_prop(kind, pose.bones[n], pose.bone_half_extents[n], vel,
                                               Vec3{9.0f * std::sin(2.1f * fn), 9.0f * std::cos(1.7f * fn), 5.0f}, 0, 0,
                                               0, 12, 2, 0, 0);
            if (n == 2 && id != 0) {
                S.bone_pile_prop_id = id;
                S.reassembly_point = pose.bones[2].pos;
                // A forced shatter can arrive while the combatant is downed or reassembling; oil
                // alone does not light the skull then, but a blaze still running does.
                const bool oiled = sf::blazing_skull(st) != 0 && ph != combat_phase::kDowned &&
                                   ph != combat_phase::kReassembling;
                // The lineage's own skull-flame byte says whether the skull burns on.
                const bool skull_burns_on = !lineage_traits(sf::lineage(st)).flame_outlives_skull;
                if (skull_burns_on && (oiled || S.blazing_skull_s > 0.0f)) {
                    // A non-zero id means the skull was just appended, so back() is that prop.
                    // Spawning anything in between would set the wrong one alight.
                    ArenaSim::LooseProp& p = sim.loose_props.back();
                    p.burn_s = blazing_skull_burn_s(sf::blazing_skull(st), S.blazing_skull_s);
                    p.owner_id = st.entity_id;
                    p.brand_player_id = st.player_id;
                }
            }
        }
        // A downed combatant needs a skull to reassemble at, so the nearest valid prop of kind 1
        // within 7 m is adopted. Distances are compared squared, starting from 49.
        if (downed && S.bone_pile_prop_id == 0) {
            const Vec3 at = sim.combatant_world_pos(st);
            float best = 7.0f * 7.0f;
            for (const ArenaSim::LooseProp& p : sim.loose_props) {
                if (p.net.kind != 1 || !phys::body_is_valid(p.body)) continue;
                const float d2 = length_sq(p.net.pos - at);
                if (d2 <= best) {
                    best = d2;
                    S.bone_pile_prop_id = p.net.id;
                    S.reassembly_point = p.net.pos;
                }
            }
            if (S.bone_pile_prop_id == 0) {
                // Nothing lay within reach, so a new skull is made at the chest and the reassembly
                // point goes with it.
                S.bone_pile_prop_id = sim.spawn_prop(1, Transform{pose.chest_point, Quat{}}, Vec3{0.15f, 0.15f, 0.15f},
                                                 Vec3{0, 1.4f, 0}, Vec3{2, 3, -2}, 0, 0, 0, 12, 2, 0, 0);
                S.reassembly_point = pose.chest_point;
            }
        }
    }
}

// Step 7, an outlaw's death: the bounty claimed on a personal island, else a bloodied
// cache holding the worth of the gear at risk.
void report_outlaw_death(ArenaSim& sim, const ArenaSim::CombatantSlot& S, const Vec3& point, uint64_t killer_id,
                         uint64_t attacker_player, int gear_value, bool bloodied) {
    const CombatantState& st = S.state;
    ArenaSim::OutlawDeathEvent ev;
    ev.victim_player_id = st.player_id;
    ev.gear_value_gold = static_cast<uint32_t>(gear_value);
    ev.gear_bloodied = bloodied;
    // On an active personal island the owner is the other party, whoever struck last, and the
    // bounty event takes the place of a cache.
    if (sim.arena == ArenaId::PersonalIsland && sim.personal_island.active != 0) {
        ev.other_player_id = sim.personal_island.owner_id;
        ev.on_personal_island = true;
        ev.island_owner_id = sim.personal_island.owner_id;
        ev.island_name = sim.personal_island.name;
        sim.outlaw_deaths.push_back(std::move(ev));
        // The counter stops at 65535 rather than running on.
        sim.outlaw_death_counter = std::min<uint32_t>(sim.outlaw_death_counter + 1, 65535);
        sim.emit(CombatEventKind::BountyClaimed, killer_id, st.entity_id, point, 1,
                 static_cast<float>(S.outlaw_bounty), "");
    } else {
        ev.other_player_id = attacker_player;
        sim.outlaw_deaths.push_back(std::move(ev));
        // The cache falls here even when gear_value is 0; its brand value is then 0 too.
        const uint64_t cache = sim.spawn_prop(kPropBloodiedCacheShattering, Transform{point + Vec3{0, 0.55f, 0}, Quat{}},
                                              Vec3{0.16f, 0.16f, 0.18f}, Vec3{0, 2.2f, 0}, Vec3{1.5f, 4, 0.8f}, 0, 0,
                                              0, 12, 2, 0, 0);
        // The cache is claimed like a branded skull: its owner and its gold.
        if (cache != 0) {
            sim.loose_props.back().brand_player_id = st.player_id;
            sim.loose_props.back().brand_value = static_cast<float>(gear_value);
        }
    }
}

// Step 7, crows: a murder of crows gathers at a death unless one is near already.
void gather_crows(ArenaSim& sim, const Vec3& point) {
    // A full list blocks a new flock just as a near one does. Distances are compared squared, so a
    // flock exactly 8 m away does not block.
    bool clear = sim.crow_flocks.size() < kMaxCrowFlocks;
    for (const CrowMurderNet& c : sim.crow_flocks)
        if (length_sq(c.pos - point) < kCrowClearance_m * kCrowClearance_m) clear = false;
    if (clear) {
        CrowMurderNet c{};
        c.id = static_cast<uint16_t>(sim.crow_flocks.size() + 1);
        c.pos = point + Vec3{0.85f, 0.05f, -0.65f};
        c.state = 3;
        sim.crow_flocks.push_back(c);
    }
}

}  // namespace

void ArenaSim::shatter_skeleton(int slot, const Vec3& point, const Vec3& dir, float force) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    // 1. Entry and the downed rule.
    const bool forced = S.force_shatter != 0;
    // The request is used up here, even if the phase check below returns early.
    S.force_shatter = 0;
    // Kept as a copy because scatter_bones needs the phase held on entry.
    const uint8_t ph = sf::phase(st);
    // A shattered combatant is never taken apart again, even by force; a downed or reassembling
    // one only by force.
    if (ph == combat_phase::kShattered ||
        (!forced && (ph == combat_phase::kDowned || ph == combat_phase::kReassembling)))
        return;
    const bool thrall = S.is_necro_thrall != 0;
    const bool visitor = arena == ArenaId::PersonalIsland && personal_island.active != 0 && st.player_id != 0 &&
                         st.player_id != personal_island.owner_id;
    const bool non_player = (st.flags & cf::kStatusBot) != 0;
    // A bot without a crew dies outright and gets the 3 s respawn timer, while the same bot in a
    // crew can be downed for 18 s. Thralls and visitors to a personal island are never downed.
    const bool downed = !forced && !thrall && S.no_down == 0 && !visitor && (!non_player || st.crew_id != 0);
    // Values of 2 and above fall back to 0 to keep the table index in range.
    const uint8_t lin = sf::lineage(st) < 2 ? sf::lineage(st) : 0;
    const bool human = kLineageTraitsTable[lin].keeps_body;
    // Merchant test gear goes back before anything falls: the dead drop their own.
    if (!thrall && (S.has_pre_merchant_build & 1u) != 0) restore_slot_from_pre_merchant(slot);

    // 2. Dismount: the steed runs on riderless.
    if (st.mount_id != 0) {
        // The steed may already name another rider, so its rider is cleared only if it is still
        // this combatant.
        if (SkeletalMountNet* m = find_mount_mut(st.mount_id); m != nullptr && m->rider_id == st.entity_id)
            m->rider_id = 0;
        take_rider_off(slot);
    }

    // 3. The pose, in the world even on a deck.
    const SkeletonPose pose = combatant_world_pose(st);
    // Only the bones use the unit vector. Gear is thrown along dir itself, so the length of dir
    // scales those throws.
    const Vec3 u = dir.normalized();

    // 4. Bones and the skull.
    scatter_bones(*this, S, pose, point, u, force, ph, downed, human);
    // Cleared only after scatter_bones, which reads both values to decide whether and how long the
    // skull burns.
    S.blazing_skull_s = 0.0f;
    sf::blazing_skull(st) = 0;

    // 5. Carried things. Shot in the arms goes down with its carrier.
    drop_carried_ordnance(slot, dir * 2.5f + Vec3{0, 1.8f, 0});
    // A branded outlaw whose gear was at risk loses it
    // into a bloodied cache instead of dropping it.
    const bool losing_outlaw = !thrall && S.outlaw_state != 0 && st.player_id != 0;
    // Measured while the gear is still on, because strip_bloodied_build empties the fields it
    // reads. Gear worth nothing is not bloodied and drops as usual.
    const int gear_value = losing_outlaw && S.wears_owned_gear == 1 ? estimate_bloodied_gear_value_gold(st) : 0;
    const bool bloodied = losing_outlaw && gear_value > 0;
    const WeaponKind weapon = cf::custom_loadout(st) != 0 ? st.main_weapon : class_weapon(st.loadout);
    if (pose.weapon_attached && (st.flags & cf::kStatusEmptyHanded) == 0 && !bloodied)
        drop_shattered_weapon(*this, slot, pose, weapon, dir);
    if (pose.offhand_attached && pose.offhand_kind != 0 && !bloodied) {
        const uint8_t ok = pose.offhand_kind;
        // Kinds 1 and 2 keep the size the pose gives them; other kinds fall as a fixed small box.
        const Vec3 he = (ok == 1 || ok == 2) ? pose.offhand_half_extents : Vec3{0.14f, 0.18f, 0.08f};
        uint16_t def = 0, seed = 0;
        take_item_id(S.worn_ids, kWornOffhand, 2, ok, def, seed);
        spawn_prop(ok == 3 ? 14 : ok == 4 ? 15 : 3, pose.offhand_frame, he, dir * 4.0f + Vec3{0, 2.5f, 0},
                   Vec3{-4, 6, 3}, st.loadout, weapon, ok, 12, 2, def, seed);
    }
    if (!thrall && !non_player) spill_shattered_intake(*this, slot, point);

    // 6. Credit and reset.
    int killer = -1;
    // A hit 3 s old earns the kill and one 4 s old does not. Thralls, blows from the combatant's
    // own slot and inactive attackers give no credit.
    if (!thrall && S.last_attacker_slot >= 0 && S.last_attacker_slot != slot &&
        S.last_attacker_slot < kCombatantSlotCount && S.last_attacker_age_s <= kKillCreditAge_s &&
        slots[static_cast<size_t>(S.last_attacker_slot)].active == 1) {
        killer = S.last_attacker_slot;
        uint16_t& k = sf::kills(slots[static_cast<size_t>(killer)].state);
        // The sum is formed as an int and capped, so a count of 65535 stays there instead of
        // wrapping to 0.
        k = static_cast<uint16_t>(std::min(65535, k + 1));
    }
    sf::deaths(st) = static_cast<uint16_t>(std::min(65535, sf::deaths(st) + 1));
    if (bloodied) strip_bloodied_build(S);
    st.hp = 0.0f;
    // Clears bits 5 and 6 and leaves the others: 0xFF becomes 0x9F.
    st.flags = static_cast<uint8_t>(st.flags & ~((1u << 5) | (1u << 6)));
    S.swing_fling_s = 0.0f;
    S.latched_target_id = 0;
    S.latch_spot = 0;
    S.headless_s = 0.0f;
    // The body settles on the floor under it; a skull that flew off a ledge
    // or sank below the floor is fetched back beside the body.
    if (st.parent_ship_id == 0 && arena != ArenaId::OpenOcean) {
        const float floor = struck_floor_y(st.pos.x, st.pos.y + kFloorProbeLift_m, st.pos.z, true);
        // A height of -60 or lower counts as no floor, and both the body and the reassembly point
        // then stay where they are.
        if (floor > kNoFloorBelow_m) {
            st.pos.y = floor;
            // With the floor at 10, a point above 12.45 or below 8.5 is moved to 10.35 over the
            // body.
            if (S.reassembly_point.y > floor + kReassemblyAboveFloor_m ||
                S.reassembly_point.y < floor - kReassemblyBelowFloor_m)
                S.reassembly_point = Vec3{st.pos.x, floor + kReassemblyLift_m, st.pos.z};
        }
    }
    if (downed) {
        // The phase and the respawn timer get the same 18 s and should be changed together.
        cf::enter_phase(st, sf::kPhaseDowned, kDownedTime_s);
        S.respawn_timer_s = kDownedTime_s;
    } else {
        cf::set_phase(st, sf::kPhaseDead);
        st.phase_timer = 0.0f;
        S.respawn_timer_s = kShatteredRespawn_s;
        // The kill credit list is emptied only on a real death, so it outlasts being downed.
        S.kill_credit.clear();
        S.kill_credit_s = 0.0f;
    }
    sync_slot_hud_state(slot);
    if (alife.notify_tier1_monster_slain(st.entity_id)) S.alife_notified = 1;
    // Built again because the phase, the armour and the height may all have changed since the
    // first pose; the bone bodies must follow this one.
    const SkeletonPose after = combatant_world_pose(st);
    poses[static_cast<size_t>(slot)] = after;
    sync_bone_bodies(slot, after);

    // 7. Events.
    const uint64_t killer_id = killer >= 0 ? slots[static_cast<size_t>(killer)].state.entity_id : 0;
    emit(CombatEventKind::Shattered, killer_id, st.entity_id, point, 0, force, "");
    // The literal 18 repeats kDownedTime_s and has to be kept equal to it. The point sent is the
    // one left after the floor correction.
    if (downed) emit(CombatEventKind::Downed, killer_id, st.entity_id, S.reassembly_point, lin, 18.0f, "");
    // The last attacker's player (its owner's for a mercenary), credited or not.
    uint64_t attacker_player = 0;
    // No age limit applies here, so a blow too old for kill credit can still count for the quest
    // and the outlaw report.
    const int by = S.last_attacker_slot;
    if (by >= 0 && by != slot && by < kCombatantSlotCount && slots[static_cast<size_t>(by)].active == 1) {
        const CombatantState& A = slots[static_cast<size_t>(by)].state;
        attacker_player = A.player_id != 0 ? A.player_id : A.owner_id;
    }
    // Only the outright death of a bot counts, so being downed does not advance the quest.
    if (!downed && !thrall && non_player && S.quest_exempt == 0 && attacker_player != 0)
        quest_interactions.push_back(QuestInteractionEvent{attacker_player, st.entity_id, kQuestSkeletonShattered,
                                                              kQuestSkeletonShatteredId});
    if (losing_outlaw) report_outlaw_death(*this, S, point, killer_id, attacker_player, gear_value, bloodied);
    const uint8_t a = static_cast<uint8_t>(arena);
    // Arenas numbered 3 to 9 get no crows, and neither does a thrall's end.
    if (!thrall && !(a >= 3 && a <= 9)) gather_crows(*this, point);
}

}  // namespace tw
