// A combatant that has gone down: its body settles on the floor, a crewmate
// standing over it or a perched companion brings it back, and otherwise it
// bleeds out into a respawn (or, in dungeons and raids, a death).
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/movement/swimming.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/support_floor.h"

namespace tw {

namespace {

// Distances ending in Sq are compared with squared lengths, so a changed reach must be squared
// too: 3.15 m becomes 9.9225. The pile reach is the exception and is squared where it is used.
constexpr float kPileReach_m = 8.5f;         // the anchor follows a bone pile this close
constexpr float kAnchorAbove_m = 2.45f;      // an anchor outside this band falls back under the body
constexpr float kAnchorBelow_m = 1.5f;
constexpr float kWholeBodyAnchor_m = 0.55f;
constexpr float kFallbackAnchor_m = 0.35f;
constexpr float kNoFloor_y = -60.0f;         // floors this low are ignored
constexpr float kReviverReachSq = 9.9225f;   // 3.15 m
constexpr float kThreatReachSq = 30.25f;     // 5.5 m
constexpr float kGatherReachSq = 30.25f;     // 5.5 m around the anchor
constexpr float kGatherMinSq = 0.0004f;
constexpr float kMinBleed_s = 1.0f;
constexpr float kRevivedMinStamina = 65.0f;

using cf::kReviveAssisted;
using cf::kReviveCompanion;

// Attacking, staggered, dead, down or rising: no hands free to help.
bool busy_for_revive(uint8_t ph) {
    return ph == combat_phase::kWindup || ph == combat_phase::kRelease || ph == combat_phase::kFlinched ||
           ph == combat_phase::kParryStunned || ph == combat_phase::kShattered ||
           ph == combat_phase::kRisingFromGrave || ph == combat_phase::kChannellingAether ||
           ph == combat_phase::kDowned || ph == combat_phase::kReassembling;
}

// Winding up or releasing a blow, a kick or a cast.
bool armed_phase(uint8_t ph) {
    return ph == combat_phase::kWindup || ph == combat_phase::kRelease || ph == combat_phase::kKick ||
           ph == combat_phase::kKickAlt || ph == combat_phase::kChannellingAether;
}

// Reads the low byte of four two-byte entries. An entry counts when bit 3 is set and bits 1 and 2
// are not both set: 0x0A passes, 0x0E does not.
bool holds_companion(const CombatantState& st) {
    for (int i = 0; i < 4; ++i) {
        const uint8_t lo = st.companion_bytes[2 * i];
        if ((lo & 0x08u) != 0 && (lo & 0x06u) != 0x06u) return true;
    }
    return false;
}

// The kind alone does not identify whose weapon it is; take_back_scattered_props also compares the
// prop's weapon with the slot's build.
bool is_weapon_prop_downed(uint8_t k) {
    return (k >= 4 && k <= 6) || (k >= 10 && k <= 13) || (k >= 21 && k <= 26) || (k >= 28 && k <= 30) ||
           (k >= 32 && k <= 36) || k == 38 || k == 39;
}

uint8_t offhand_prop_kind(uint8_t offhand) { return offhand == 0 ? 255 : offhand == 3 ? 14 : offhand == 4 ? 15 : 3; }

// The fall is over one way or another: nothing of a revive or a bone pile remains.
void forget_revive(ArenaSim::CombatantSlot& S) {
    // Clears the replicated progress and kind together with the slot's own bookkeeping, so the two
    // cannot disagree. The phase and the anchor stay untouched, and a caller that still needs the
    // reviver or pile id must read it first.
    cf::set_revive_progress(S.state, 0);
    cf::set_revive_kind(S.state, cf::kReviveNone);
    S.bone_pile_prop_id = 0;
    S.revive_progress_s = 0.0f;
    S.reviver_id = 0;
}

bool ends_in_death(ArenaId a) {
    const uint8_t n = static_cast<uint8_t>(a);
    return (n >= 5 && n <= 8) || n == 12 || n == 13 || n == 15;
}

}  // namespace

// The y argument is the probe height for layout and arena floors; the open ocean ignores it. The
// colosseum's current lift level is passed on, so the arena floor is queried with it.
float ArenaSim::downed_floor_y(float x, float y, float z) const {
    if (arena == ArenaId::OpenOcean) return ocean_floor_height(x, z, kOpenOceanSeed);
    if (layout_active == 1) return layout.support_floor_y(x, y, z, nullptr);
    return arena_support_floor_y_raw_ext(arena, active_island_biome(), procgen_desc.seed, x, z, y, nullptr,
                                         colosseum.lift_level, nullptr, 0, 0);
}

bool ArenaSim::downed_companion_threatened(int slot) const {
    const CombatantState& st = slots[static_cast<size_t>(slot)].state;
    const Vec3 at = combatant_world_pos(st);
    const bool ring = arena == ArenaId::GraveyardHub && st.parent_ship_id == 0 && is_in_midhill_dueling_ring(at);
    if (ring && pure_tourney_law == 1) return true;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (i == slot) continue;
        const CombatantSlot& o = slots[static_cast<size_t>(i)];
        if (o.active != 1 || sf::is_ai(o.state) || is_out_of_fight_phase(sf::phase(o.state))) continue;
        if (is_allied_combatant(st, o.state)) continue;
        const Vec3 op = combatant_world_pos(o.state);
        if (ring && is_in_midhill_dueling_ring(op)) return true;
        if (armed_phase(sf::phase(o.state)) && can_combatants_engage(st, o.state) && length_sq(op - at) <= kThreatReachSq)
            return true;
    }
    return false;
}

// Rebuilds the pose from the current state and moves the bone bodies to match, so it must run
// after position, phase and equipment have been written for the tick.
void ArenaSim::repose_downed(int slot) {
    const SkeletonPose pose = combatant_world_pose(slots[static_cast<size_t>(slot)].state);
    poses[static_cast<size_t>(slot)] = pose;
    sync_bone_bodies(slot, pose);
}

void ArenaSim::clear_downed_state(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    forget_revive(slots[static_cast<size_t>(slot)]);
}

// Ends the fall without a revive. Revive fields are not cleared on the death path, so step_downed
// calls forget_revive first.
void ArenaSim::end_of_fall(int slot) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const bool ai = sf::is_ai(st);
    if (ends_in_death(arena) || (ai && respawn_ai == 0)) {
        cf::set_phase(st, sf::kPhaseDead);
        st.hp = 0.0f;
        // Only the arenas listed in ends_in_death get the one-second timer; an AI that dies
        // elsewhere because AI respawn is off keeps the timer value it had.
        if (ends_in_death(arena)) S.respawn_timer_s = 1.0f;
        return;
    }
    const Vec3 p = S.fixed_respawn == 1 ? S.fixed_respawn_pos : pick_spawn_point(slot, ai);
    reset_combatant(slot, p);
}

// Pulls loose bones toward the anchor while a revive runs. The pile is skipped because the anchor
// follows it, and pulling it would make the two chase each other.
void ArenaSim::gather_scattered_bones(const CombatantSlot& S) {
    const Vec3 anchor = S.reassembly_point;
    for (LooseProp& p : loose_props) {
        if (p.net.id == S.bone_pile_prop_id || !phys::body_is_valid(p.body)) continue;
        const uint8_t k = p.net.kind;
        if (k != 0 && k != 2 && k != 7) continue;
        const Vec3 to = anchor - phys::body_get_position(p.body);
        const float d2 = length_sq(to);
        // The 0.02 m lower limit keeps the division by d below away from zero, and the negated
        // test also rejects a NaN distance.
        if (!(d2 > kGatherMinSq && d2 <= kGatherReachSq)) continue;
        const float d = std::sqrt(d2);
        // Replaces the velocity instead of adding to it, so repeated ticks cannot build up speed.
        // A bone 1 m away moves at 3 m/s; from 2.125 m outward the 4.8 m/s cap applies.
        phys::body_set_linear_velocity(p.body, to * (std::min(1.6f * d + 1.4f, 4.8f) / d));
    }
}

// Removes the props that go back into the body. The pile goes at any distance, while the rest must
// lie within 5.5 m of the anchor. Loose bones are taken only for a body that scatters, and at most
// one weapon and one offhand are claimed, so further matching props stay on the ground.
void ArenaSim::take_back_scattered_props(const CombatantSlot& S, bool scatters) {
    const Vec3 anchor = S.reassembly_point;
    const uint8_t weapon = S.base_build.main_weapon;
    const uint8_t offhand_kind = offhand_prop_kind(S.base_build.offhand);
    bool weapon_taken = false;
    bool offhand_taken = false;
    // The index advances only past a kept prop, since erasing shifts the next one into the current
    // place.
    for (size_t i = 0; i < loose_props.size();) {
        LooseProp& p = loose_props[i];
        bool take = false;
        if (phys::body_is_valid(p.body)) {
            const uint8_t k = p.net.kind;
            const bool near = length_sq(phys::body_get_position(p.body) - anchor) <= kGatherReachSq;
            if (p.net.id == S.bone_pile_prop_id) {
                take = true;
            } else if (scatters && near && (k == 0 || k == 1 || k == 2 || k == 7)) {
                take = true;
            } else if (!weapon_taken && near && is_weapon_prop_downed(k) && p.weapon == weapon) {
                take = weapon_taken = true;
            } else if (!offhand_taken && near && k == offhand_kind) {
                take = offhand_taken = true;
            }
        }
        if (!take) {
            ++i;
            continue;
        }
        // The physics body is destroyed before the erase, while its handle is still held by the
        // entry.
        destroy_body(p.body);
        loose_props.erase(loose_props.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ArenaSim::finish_reassembly(int slot, uint8_t kind, const LineageTraits& row, bool scatters) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    // Must run before forget_revive, because it needs the pile id that forget_revive zeroes.
    take_back_scattered_props(S, scatters);
    cf::set_phase(st, sf::kPhaseIdle);
    st.attack_kind = AttackKind::None;
    st.phase_timer = 0.0f;
    st.phase_duration = 0.0f;
    st.missing_bones = 0;
    for (uint8_t& c : st.armor_condition) c = 100;
    // Weapon and offhand come from the base build, so whatever was lost or dropped in the fall is
    // held again.
    st.main_weapon = S.base_build.main_weapon;
    st.offhand = S.base_build.offhand;
    uint8_t& status = cf::status_flags(st);
    status = static_cast<uint8_t>((status & ~((1u << 3) | (1u << 4) | (1u << 5))) | cf::kStatusGrounded);
    const float frac = kind == kReviveAssisted ? row.assisted_revive_hp_frac : row.companion_revive_hp_frac;
    const float max_hp = S.max_hp > 0.0f ? S.max_hp : anatomy.anatomy_scalar_a;
    // At least 1 hp remains even when the lineage fraction is tiny: 0.3 of 100 gives 30, 0.001 of
    // 100 gives 1.
    st.hp = std::max(frac * max_hp, 1.0f);
    st.stamina = std::max(st.stamina, kRevivedMinStamina);
    // Copied out first because forget_revive zeroes the id and the assisted event below names the
    // reviver as its source.
    const uint64_t reviver = S.reviver_id;
    forget_revive(S);
    sync_slot_pet_perches(S);
    repose_downed(slot);
    const Vec3 at = combatant_world_pos(st) + Vec3{0.0f, 1.0f, 0.0f};
    if (kind == kReviveCompanion)
        emit(CombatEventKind::Reassembled, st.entity_id, st.entity_id, at, 1, st.hp,
             "Your loyal companion gathered your bones!");
    else
        emit(CombatEventKind::Reassembled, reviver, st.entity_id, at, 2, st.hp, "Reassembled by crewmate!");
}

// Runs one tick for a fallen combatant: fix the anchor and the body's height, read a give-up,
// choose a helper, then either advance the revive or the bleeding. A crewmate takes precedence
// over a companion. The anchor must be settled first, since the reviver's reach and the bone
// gathering both measure from it.
void ArenaSim::step_downed(int slot) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const LineageTraits& row = lineage_traits(sf::lineage(st));
    const bool scatters = !row.keeps_body;

    // 2. The bone pile holds the anchor while it lies near the body.
    if (scatters && S.bone_pile_prop_id != 0) {
        LooseProp* pile = nullptr;
        for (LooseProp& p : loose_props) {
            if (p.net.id == S.bone_pile_prop_id && phys::body_is_valid(p.body)) pile = &p;
        }
        if (pile != nullptr) {
            // Resetting the age every tick keeps the pile from growing old while its owner is
            // still down.
            pile->age_s = 0.0f;
            const Vec3 bp = phys::body_get_position(pile->body);
            // A pile that has travelled beyond 8.5 m leaves the anchor at its last accepted place.
            if (length_sq(bp - combatant_world_pos(st)) <= kPileReach_m * kPileReach_m) S.reassembly_point = bp;
        } else {
            S.bone_pile_prop_id = 0;
        }
    }
    // 3. The body settles on the floor under it.
    if (st.parent_ship_id == 0) {
        // Probes from 0.25 m above the feet, so a body sunk slightly into the floor still finds
        // it. Aboard a ship this whole step is skipped.
        float g = downed_floor_y(st.pos.x, st.pos.y + 0.25f, st.pos.z);
        if (g > kNoFloor_y && std::isfinite(g)) {
            st.pos.y = g;
        } else {
            // Without a usable floor the body keeps its height, and that height stands in for the
            // floor in the anchor checks below.
            g = st.pos.y;
        }
        const float ay = S.reassembly_point.y;
        // With the floor at 2.0, an anchor between 0.5 and 4.45 is kept; one at 5.0 is reset to
        // 2.35 under the body. The negated form also resets a NaN height.
        if (!(ay <= g + kAnchorAbove_m && ay >= g - kAnchorBelow_m))
            S.reassembly_point = Vec3{st.pos.x, g + kFallbackAnchor_m, st.pos.z};
        if (!scatters) S.reassembly_point = Vec3{st.pos.x, g + kWholeBodyAnchor_m, st.pos.z};
    }
    // 4.
    st.vel = Vec3{};
    // 5. Input: a player may give up and rise at once.
    const bool gives_up =
        !sf::is_ai(st) && ((S.last_input.buttons & kButtonJump) != 0 || S.special_action == 4);
    // The give-up was read above, so the requests can now be wiped; otherwise a press made while
    // down could take effect after rising.
    S.pending_attack = 0;
    S.queued_attack = 0;
    S.parry_request = 0;
    S.feint_request = 0;
    S.kick_request = 0;
    S.interact_pressed = 0;
    S.special_action = 0;
    S.hearth_request = 0;
    if (gives_up) {
        forget_revive(S);
        end_of_fall(slot);
        return;
    }
    // 6. A crewmate standing over the body.
    uint8_t kind = 0;
    // The claim is checked again every tick. The helper must still be active, have free hands, be
    // an ally or at least unable to engage the body, and stand within 3.15 m of either the body or
    // the anchor, whichever is nearer.
    if (S.reviver_id != 0) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const CombatantSlot& o = slots[static_cast<size_t>(i)];
            if (i == slot || o.active != 1 || o.state.entity_id != S.reviver_id) continue;
            if (busy_for_revive(sf::phase(o.state))) break;
            if (!is_allied_combatant(st, o.state) && can_combatants_engage(st, o.state)) break;
            const Vec3 rp = combatant_world_pos(o.state);
            const float d2 =
                std::min(length_sq(rp - combatant_world_pos(st)), length_sq(rp - S.reassembly_point));
            if (d2 <= kReviverReachSq) kind = kReviveAssisted;
            break;
        }
        if (kind == 0) {
            S.reviver_id = 0;
            // Only assisted progress is lost with the reviver; a companion's revive already under
            // way keeps its time.
            if (cf::revive_kind(st) == kReviveAssisted) S.revive_progress_s = 0.0f;
        }
    }
    // 7. A perched companion, while nobody threatens.
    if (kind == 0 && holds_companion(st) && !downed_companion_threatened(slot)) kind = kReviveCompanion;

    if (kind != 0) {
        // 8. Reviving.
        if (cf::revive_kind(st) != kind) S.revive_progress_s = 0.0f;
        // The two kinds share one progress counter, which is why a change of kind restarts it
        // before the new kind is stored.
        cf::set_revive_kind(st, kind);
        cf::set_phase(st, sf::kPhaseReviving);
        const float need = kind == kReviveAssisted ? row.assisted_revive_s : row.companion_revive_s;
        S.revive_progress_s += kRegionDt;
        // Maps progress to a byte: 2 s of a 4 s revive gives 127.5, rounded to 128. The clamp
        // keeps an overshoot from wrapping in the cast.
        const uint8_t share =
            static_cast<uint8_t>(std::clamp(std::round(S.revive_progress_s / need * 255.0f), 0.0f, 255.0f));
        cf::set_revive_progress(st, share);
        if (scatters) gather_scattered_bones(S);
        // Done when the shown share is full: summed ticks fall a hair short of
        // the time, and the byte must not read full on an unfinished revive.
        if (S.revive_progress_s < need && share < 255) {
            // The timer that measures bleeding also advances here, so a revive does not pause it.
            st.phase_timer += kRegionDt;
            repose_downed(slot);
            return;
        }
        finish_reassembly(slot, kind, row, scatters);
        return;
    }
    // 9. Bleeding.
    cf::set_phase(st, sf::kPhaseDowned);
    // Bleeding wipes partial progress, so a companion interrupted by a threat starts again from
    // zero.
    S.revive_progress_s = 0.0f;
    cf::set_revive_progress(st, 0);
    cf::set_revive_kind(st, cf::kReviveNone);
    st.phase_timer += kRegionDt;
    // A phase duration of zero still leaves one second before the fall ends.
    if (st.phase_timer >= std::max(st.phase_duration, kMinBleed_s)) {
        forget_revive(S);
        end_of_fall(slot);
        return;
    }
    repose_downed(slot);
}

}  // namespace tw
