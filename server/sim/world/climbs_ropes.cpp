// Grabbing and letting go of a climbable raid boss and of a swing rope.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/movement/ropes_seats.h"
#include "shared/base/float_math.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Raid bosses a warrior may climb: Talos once its seal is broken, the hydra
// and the lich while exposed, stunned or staggered.
constexpr uint8_t kArchetypeTalos = 5;
constexpr uint8_t kArchetypeHydra = 6;
constexpr uint8_t kArchetypeLich = 7;
constexpr uint8_t kBossExposed = 1;        // boss phase byte: seal broken or exposed
// The reach grows only for bosses above a body scale of about 2.2, because the scaled share is
// floored at 1. Scale 2 gives 0.9 and stays at 4.6 m, while scale 4 gives 1.8 and reaches 8.28 m.
constexpr float kClimbReachBase_m = 4.6f;
constexpr float kClimbScaleShare = 0.45f;
constexpr float kClimbLowGrabAbove_m = 1.35f;
constexpr float kClimbGripLow = 0.08f;
constexpr float kClimbGripHigh = 0.12f;
constexpr uint8_t kClimbHoldLow = 5;
constexpr uint8_t kClimbHoldHigh = 1;
constexpr float kClimbFlingSide = 6.0f;
constexpr float kClimbFlingUp = 5.5f;
constexpr float kClimbFlingFall_m = 4.2f;

constexpr float kRopeReach_m = 3.8f;
constexpr float kRopeReachLift_m = 1.1f;
constexpr float kRopeSlowSwing = 1.2f;
constexpr float kRopeKickSwing = 2.0f;

// Talos is judged by its phase byte alone, so a stun or stagger does not open it to climbers. A
// dead or inactive boss is refused before its archetype is looked at.
bool climbable_boss(const ArenaSim::CombatantSlot& b) {
    if (b.active != 1 || sf::phase(b.state) == sf::kPhaseDead) return false;
    const uint8_t kind = sf::mob_archetype(b.state);
    if (kind == kArchetypeTalos) return b.state.boss_phase == kBossExposed;
    if (kind == kArchetypeHydra || kind == kArchetypeLich) {
        return b.state.boss_phase == kBossExposed || sf::phase(b.state) == combat_phase::kParryStunned ||
               b.stagger_s > 0.0f;
    }
    return false;
}

}  // namespace

// Takes the first qualifying boss in slot order, not the nearest. A dead warrior or one already
// climbing is refused, so a climb must be released before another begins.
bool ArenaSim::grab_boss_climb(uint64_t player_id) {
    const int me = slot_of_player(player_id);
    if (me < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(me)];
    CombatantState& st = s.state;
    if (sf::phase(st) == sf::kPhaseDead || sf::climbed_boss_id(st) != 0) return false;
    const Vec3 wp = combatant_world_pos(st);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& b = slots[static_cast<size_t>(i)];
        if (i == me || !climbable_boss(b)) continue;
        const float reach = kClimbReachBase_m * std::max(kClimbScaleShare * pose_fields::body_scale(b.state), 1.0f);
        const Vec3 bp = combatant_world_pos(b.state);
        // Written as a negated test so that a distance that is not a number is refused too.
        if (!(length(wp - bp) <= reach)) continue;
        // Only Talos has a low hold. With its origin at height 0, a warrior at 1.35 m or lower
        // starts at progress 0.08 in zone 5. A higher grab, or one on another boss, starts at 0.12
        // in zone 1.
        const bool low = sf::mob_archetype(b.state) == kArchetypeTalos && wp.y <= bp.y + kClimbLowGrabAbove_m;
        sf::climbed_boss_id(st) = b.state.entity_id;
        s.climb_low_flag = low ? 1 : 0;
        sf::climb_progress(st) = low ? kClimbGripLow : kClimbGripHigh;
        sf::climb_zone(st) = low ? kClimbHoldLow : kClimbHoldHigh;
        st.parent_ship_id = 0;
        st.attached_rope_id = 0;
        emit(CombatEventKind::BossClimbGrab, st.entity_id, b.state.entity_id, wp, sf::climb_zone(st), 1.0f, {});
        return true;
    }
    return false;
}

// Returns false when the warrior holds no boss, so a second release changes nothing and emits
// nothing. Without fling the hold ends silently and velocity is left as it was.
bool ArenaSim::release_boss_climb(uint64_t player_id, bool fling) {
    const int me = slot_of_player(player_id);
    if (me < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(me)];
    CombatantState& st = s.state;
    const uint64_t boss = sf::climbed_boss_id(st);
    if (boss == 0) return false;
    sf::climbed_boss_id(st) = 0;
    sf::climb_zone(st) = 0;
    sf::climb_progress(st) = 0.0f;
    if (fling) {
        // The push is added to the present velocity. At yaw 0 it points along +z, the opposite way
        // to the leap in release_rope_swing.
        st.vel = st.vel + Vec3{kClimbFlingSide * sin_f(st.yaw), kClimbFlingUp, kClimbFlingSide * cos_f(st.yaw)};
        s.was_grounded = 0;
        // Records a fall peak at least 4.2 m above the warrior but never lowers a higher one. At
        // height 10 a peak of 12 becomes 14.2, while a peak of 20 stays.
        s.fall_peak_y = std::max(s.fall_peak_y, st.pos.y + kClimbFlingFall_m);
        // The boss id comes first and the climber second, the reverse of the grab event.
        emit(CombatEventKind::BossClimbFlung, boss, st.entity_id, st.pos, 1, st.pos.y, {});
    }
    return true;
}

// A nonzero rope_id considers that rope alone, and zero searches for the nearest free one within
// reach.
bool ArenaSim::grab_rope_swing(uint64_t player_id, uint16_t rope_id) {
    const int me = slot_of_player(player_id);
    if (me < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(me)];
    CombatantState& st = s.state;
    if (sf::phase(st) == sf::kPhaseDead || st.attached_rope_id != 0) return false;
    // A rope carries one swinger at a time, and one without a runtime record counts as uncut. Id 0
    // is refused because attached_rope_id uses 0 for no rope.
    auto qualifies = [&](const ActionRopeNet& r) {
        if (r.kind != kSwingRopeKind || r.id == 0) return false;
        const auto rt = action_rope_runtime.find(r.id);
        if (rt != action_rope_runtime.end() && rt->second.cut != 0) return false;
        for (const CombatantSlot& o : slots) {
            if (o.active == 1 && o.state.attached_rope_id == r.id) return false;
        }
        return true;
    };
    ActionRopeNet* rope = nullptr;
    if (rope_id != 0) {
        for (ActionRopeNet& r : action_ropes) {
            if (r.id == rope_id && qualifies(r)) {
                rope = &r;
                break;
            }
        }
    } else {
        const Vec3 hand = combatant_world_pos(st) + Vec3{0.0f, kRopeReachLift_m, 0.0f};
        // Starting at the reach makes this both the limit and the best distance so far, so a
        // payload exactly 3.8 m from the hand still counts.
        float best = kRopeReach_m;
        for (ActionRopeNet& r : action_ropes) {
            if (!qualifies(r)) continue;
            const float d = length(action_rope_payload_world(r) - hand);
            if (d <= best) {  // at equal distance the later rope wins
                best = d;
                rope = &r;
            }
        }
    }
    if (rope == nullptr) return false;
    // Detaching needs the ship's record, so when the ship is no longer found only the link is
    // cleared.
    if (st.parent_ship_id != 0) {
        if (const ShipSlot* ship = find_ship(st.parent_ship_id)) {
            detach_from_ship_to_world(st, *ship);
        } else {
            st.parent_ship_id = 0;
        }
    }
    st.attached_rope_id = rope->id;
    cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) & ~cf::kStatusGrounded);
    // The kick is always positive: a rope at -1.0 turns round to 2.0, while one at -1.5 keeps its
    // swing.
    if (std::fabs(rope->swing_rate) < kRopeSlowSwing) rope->swing_rate = kRopeKickSwing;
    emit(CombatEventKind::RopeSwingGrab, st.entity_id, 0, st.pos, static_cast<uint8_t>(rope->id % 256), 1.0f, {});
    return true;
}

bool ArenaSim::release_rope_swing(uint64_t player_id) {
    const int me = slot_of_player(player_id);
    if (me < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(me)];
    CombatantState& st = s.state;
    const uint16_t id = st.attached_rope_id;
    if (id == 0) return false;
    // The warrior's own velocity stands in when the rope is no longer in the list.
    Vec3 v = st.vel;
    bool temporary = false;
    for (const ActionRopeNet& r : action_ropes) {
        if (r.id != id) continue;
        const float len = std::max(r.length, kPendulumMinLength_m);
        const float ct = cos_f(r.swing_angle);
        // Speed along the arc is length times swing rate. At angle 0 and yaw 0, a 5 m rope at rate
        // 2 gives 10 m/s along -z.
        v = Vec3{-ct * sin_f(r.swing_yaw), sin_f(r.swing_angle), -ct * cos_f(r.swing_yaw)} * (len * r.swing_rate);
        // On a ship's rope the swing is in the ship's axes, so it is turned into world axes before
        // the ship's own velocity is added.
        if (r.carrier_id != 0) {
            if (const ShipSlot* ship = find_ship(r.carrier_id)) {
                v = ship_world_transform(ship->net).transform_vector(v) + ship->net.vel;
            }
        }
        temporary = r.load_counter >= kFirstTemporaryRopeTag;
        break;
    }
    st.attached_rope_id = 0;
    st.vel = v + Vec3{-kSwingJumpForward * sin_f(st.yaw), kSwingJumpUp, -kSwingJumpForward * cos_f(st.yaw)};
    s.swing_fling_s = kSwingFling_s;
    // Removal waits until the loop over action_ropes has ended and the swinger no longer refers to
    // the rope.
    if (temporary) remove_action_rope(id);  // a rope tied for one swinger goes with it
    emit(CombatEventKind::RopeSwingRelease, st.entity_id, 0, st.pos, 0, length(st.vel), {});
    return true;
}

}  // namespace tw
