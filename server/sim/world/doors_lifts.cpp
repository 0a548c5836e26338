// Hinged doors opened and closed by hand (and by bots walking into them),
// the free-swinging gates that walkers push, and the graveyard hub's
// mausoleum lift: called from the interact press, and stepped once a tick.
#include "server/sim/world/doors_lifts.h"

#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

// Swings doors and gates and runs the lift, in fixed steps of a sixtieth of a second for the
// hinges and with the caller's dt for the lift. A press picks the nearest door and only sets where
// it should go; the tick step moves the panel there with a damped spring. Gates have no open state
// and answer to whoever stands near them. The lift keeps one travel value from 0 at the top to 1
// at the bottom, which presses and waiting people set in motion and the step carries to an end.
constexpr float kDoorDt = 1.0f / 60.0f;
constexpr float kQuarterTurn = 0.5f * kPi;

// A swing of 0 counts as positive, so the sign is never 0 and a door always has a side to open to.
float door_sign(const HingedDoorDef& d) { return d.swing >= 0.0f ? 1.0f : -1.0f; }

float door_plan_dist_sq(float ax, float az, float bx, float bz) {
    const float dx = ax - bx;
    const float dz = az - bz;
    return dx * dx + dz * dz;
}

// The panel's centre on the ground plane at its current angle.
Vec3 door_panel_centre(const HingedDoorRuntime& d) {
    // The angle is subtracted from the yaw. For a 1 m door with yaw 0, the centre lies at hinge +
    // (0.5, 0, 0) when shut, and at hinge + (0, 0, 0.5) at an angle of +90 degrees. A positive
    // angle thus swings such a door toward +z.
    const float phi = d.def.yaw - d.door_angle;
    const float hw = 0.5f * d.def.width;
    return d.def.hinge + Vec3{hw * cos_f(phi), 0.0f, -hw * sin_f(phi)};
}

// A combatant the door and gate step tests: occupied, on the ground of the
// world (not a deck), not dead or rising, and at the door's height.
bool door_walker(const ArenaSim::CombatantSlot& s, const HingedDoorRuntime& d) {
    // Positions aboard a ship are not compared with doors of the world.
    if (s.active != 1 || s.state.parent_ship_id != 0) return false;
    const uint8_t ph = sf::phase(s.state);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) return false;
    return std::fabs(s.state.pos.y - d.def.hinge.y) <= d.def.height + kDoorWalkerHeightSlack_m;
}

// The rate is updated first and the angle then uses the new rate, which keeps the spring steady at
// this step length. Once open is 0 the target is 0, whatever target_angle still holds.
void spring_toggle_door(HingedDoorRuntime& d) {
    const float target = d.open != 0 ? d.target_angle : 0.0f;
    d.swing_rate += ((target - d.door_angle) * kDoorSpringStiffness - kDoorSpringDamping * d.swing_rate) / 60.0f;
    d.door_angle = std::clamp(d.door_angle + d.swing_rate / 60.0f, -kDoorMaxAngle, kDoorMaxAngle);
    // Both the distance and the speed must be small. Testing the distance alone would stop a door
    // that is swinging fast through its target.
    if (std::fabs(target - d.door_angle) < kDoorSnapAngle && std::fabs(d.swing_rate) < kDoorSnapRate) {
        d.door_angle = target;
        d.swing_rate = 0.0f;
    }
}

void advance_gate(HingedDoorRuntime& d) {
    // Only the angle is limited. The rate is left to the branches of step_swing_gate, which set or
    // damp it.
    d.door_angle = std::clamp(d.door_angle + d.swing_rate / 60.0f, -kGateMaxAngle, kGateMaxAngle);
}

}  // namespace

// ------------------------------------------------------------------- doors

bool ArenaSim::try_toggle_hinged_door_interact(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount || hinged_doors.empty()) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    // Riders and those on a ship cannot work doors.
    if (st.parent_ship_id != 0 || st.mount_id != 0) return false;
    const Vec3 wp = combatant_world_pos(st);
    HingedDoorRuntime* best = nullptr;
    // Starting at the reach squared makes the one comparison below serve as both the range limit
    // and the search for the nearest.
    float best_d2 = kDoorToggleReachSq_m2;
    for (HingedDoorRuntime& d : hinged_doors) {
        if ((d.flags & kDoorFlagGate) != 0) continue;
        if (std::fabs(d.def.hinge.y - wp.y) > d.def.height + kDoorToggleHeightSlack_m) continue;
        const Vec3 c = door_panel_centre(d);
        // Two points count and the nearer one decides: the middle of the opening, taken along x
        // from the hinge, and the panel where it is now. An open door can therefore be shut from
        // the doorway or from beside the panel.
        const float d2 = std::min(door_plan_dist_sq(wp.x, wp.z, d.def.hinge.x + 0.5f * d.def.width, d.def.hinge.z),
                                  door_plan_dist_sq(wp.x, wp.z, c.x, c.z));
        if (d2 <= best_d2) {  // at equal distance the later door wins
            best_d2 = d2;
            best = &d;
        }
    }
    if (best == nullptr) return false;
    HingedDoorRuntime& d = *best;
    // A door still well ajar counts as open even when its flag is already 0, so a press while it
    // swings shut lets it go on closing instead of opening it again.
    if (d.open != 0 || std::fabs(d.door_angle) > kDoorClosesAbove) {
        d.open = 0;
        d.target_angle = 0.0f;
    } else {
        const float sign = door_sign(d.def);
        // The side of the person decides the direction. With a positive swing, someone at a larger
        // z than the hinge gets -90 degrees, which takes the panel to -z, away from them.
        d.target_angle = (wp.z > d.def.hinge.z ? -sign : sign) * kQuarterTurn;
        d.open = 1;
    }
    // The spring starts from rest, so speed left over from an earlier swing does not carry into
    // this one.
    d.swing_rate = 0.0f;
    d.hold_s = 0.0f;  // a door moved by hand stays as it was left
    emit(CombatEventKind::WorldImpact, st.entity_id, 0, hinged_door_test_point(d.def, d.door_angle), 0, 0.0f, {});
    return true;
}

// One tick of a hand-worked door. Walkers are handled first and the panel moves last, so whether
// it is solid is judged by its angle at the start of the tick.
void ArenaSim::step_toggle_door(HingedDoorRuntime& d) {
    const float hw = 0.5f * d.def.width;
    const float sign = door_sign(d.def);
    const float h = 0.5f * d.def.thickness + kDoorBodyPad_m;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (!door_walker(s, d)) continue;
        CombatantState& st = s.state;
        const float dx = st.pos.x - (d.def.hinge.x + hw);
        const float dz = st.pos.z - d.def.hinge.z;
        // 1. A bot walking into a closed door opens it.
        if (sf::is_ai(st) && d.open == 0) {
            if (std::fabs(dx) <= hw + kDoorBotReachX_m && std::fabs(dz) <= kDoorBotReachZ_m) {
                // Takes effect at once: walkers in later slots find the door open in the same tick
                // and are not pushed back.
                d.open = 1;
                d.target_angle = (dz > 0.0f ? -sign : sign) * kQuarterTurn;
            }
            continue;
        }
        // 2. An open door stops nobody; 3. a nearly closed one is solid.
        if (d.open != 0 || std::fabs(d.door_angle) >= kDoorSolidBelow) continue;
        // The test reaches to h + 0.06, but a stopped walker is set at h + 0.03. Someone leaning
        // on the door therefore stays inside the test and has their speed cut again next tick,
        // instead of jittering in and out.
        if (std::fabs(dx) >= hw + kDoorBodyPad_m || std::fabs(dz) >= h + 0.06f) continue;
        // Only the speed toward the door is removed, so stepping away is free. Someone exactly on
        // the line counts as being on the +z side.
        if (dz >= 0.0f) {
            st.pos.z = d.def.hinge.z + (h + 0.03f);
            st.vel.z = std::max(st.vel.z, 0.0f);
        } else {
            st.pos.z = d.def.hinge.z - (h + 0.03f);
            st.vel.z = std::min(st.vel.z, 0.0f);
        }
    }
    // A blade or a kick holds the door open for a while; an opening by hand
    // (hold 0) stays until it is closed by hand.
    if (d.hold_s > 0.0f) {
        // The door is let go only on the tick when the time reaches 0. A hold of 0.5 s lasts about
        // 30 ticks, and after that the spring pulls the panel shut.
        d.hold_s = std::max(d.hold_s - kDoorDt, 0.0f);
        if (d.hold_s == 0.0f) d.open = 0;
    }
    // 4. The panel springs toward its target.
    spring_toggle_door(d);
}

// First sorts the walkers into those held back, those waiting and those pushing, then moves the
// gate by one of four rules. A push outranks waiting, waiting outranks the coast after a push, and
// otherwise the gate falls shut.
void ArenaSim::step_swing_gate(HingedDoorRuntime& d) {
    const float hw = 0.5f * d.def.width;
    const float sign = door_sign(d.def);
    const float keep = 0.5f * d.def.thickness + kDoorBodyPad_m;
    const bool hub = arena == ArenaId::GraveyardHub;
    bool waited = false;
    bool pushed = false;
    float push_angle = 0.0f;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (!door_walker(s, d)) continue;
        CombatantState& st = s.state;
        const float dx = st.pos.x - (d.def.hinge.x + hw);
        const float dz = st.pos.z - d.def.hinge.z;
        if (hub && hinged_door_spares_striker(i, d)) {
            // Outlaws and fighters stay on the near side and push nothing.
            if (std::fabs(dx) < hw + kDoorBodyPad_m && std::fabs(dz) < keep + kGateKeepBackSlack_m) {
                // They are set on the -z side whichever side of the panel they were on.
                st.pos.z = d.def.hinge.z - (keep + 0.04f);
                st.vel.z = std::min(st.vel.z, 0.0f);
            }
            continue;
        }
        // Someone in the hub's waiting area does not push, and the gate closes for them, unless
        // another walker is pushing it.
        if (hub && std::fabs(dx) < kGateWaitHalfX_m && dz >= kGateWaitNearZ_m && dz <= kGateWaitFarZ_m) {
            waited = true;
            continue;
        }
        if (std::fabs(dx) <= hw + kDoorBotReachX_m && std::fabs(dz) <= kGatePushReachZ_m) {
            pushed = true;
            // With several pushers the one in the highest slot sets the direction, since each
            // overwrites the last.
            push_angle = (dz > kGatePushSideZ_m ? -sign : sign) * kGatePushAngle;
        }
    }
    if (waited && !pushed) {
        d.push_timer_s = 0.0f;
        // Closes more firmly than the idle rule below. From 0.5 rad at rest, one tick adds -16 *
        // 0.5 / 60, about -0.13 rad/s, against about -0.08 there.
        d.swing_rate += (-16.0f * d.door_angle - 6.5f * d.swing_rate) / 60.0f;
        advance_gate(d);
        if (std::fabs(d.swing_rate) < 0.05f && std::fabs(d.door_angle) < 0.02f) d.door_angle = d.swing_rate = 0.0f;
    } else if (pushed) {
        d.push_timer_s = std::max(d.push_timer_s, kGatePushHold_s);
        // The rate is set from the remaining angle, not added to, so the gate follows the pusher
        // at once and slows as it nears the push angle.
        d.swing_rate = (push_angle - d.door_angle) * kGatePushGain;
        advance_gate(d);
    } else if (d.push_timer_s > 0.0f) {
        // After the last push the gate coasts for the hold time, losing a fixed share of its speed
        // each tick, before the closing spring takes over.
        d.push_timer_s = std::max(d.push_timer_s - kDoorDt, 0.0f);
        d.swing_rate *= kGateCoastDamping;
        advance_gate(d);
    } else {
        d.swing_rate += (-9.5f * d.door_angle - 5.2f * d.swing_rate) / 60.0f;
        advance_gate(d);
        if (std::fabs(d.door_angle) < 0.015f && std::fabs(d.swing_rate) < 0.04f) d.door_angle = d.swing_rate = 0.0f;
    }
}

// Each call moves the hinges by a sixtieth of a second, so it has to be called once a tick at that
// rate. A second call in a tick would double the speed.
void ArenaSim::step_hinged_doors() {
    for (HingedDoorRuntime& d : hinged_doors) {
        if ((d.flags & kDoorFlagGate) != 0) {
            step_swing_gate(d);
        } else {
            step_toggle_door(d);
        }
    }
}

// ---------------------------------------------------------------- the lift

bool ArenaSim::trigger_mausoleum_kinematic_lift_interact(int slot) {
    if (arena != ArenaId::GraveyardHub || slot < 0 || slot >= kCombatantSlotCount) return false;
    MausoleumLiftState& L = mausoleum_lift;
    // While the hold count runs, presses are refused; step_mausoleum_kinematic_lift counts it
    // down.
    if (L.hold != 0) return false;
    const CombatantState& st = slots[static_cast<size_t>(slot)].state;
    const Vec3 wp = combatant_world_pos(st);
    const Vec3& c = kMausoleumLiftCenter;
    if (std::fabs(wp.x - c.x) > kMausoleumLiftCallReach_m || std::fabs(wp.z - c.z) > kMausoleumLiftCallReach_m ||
        wp.y < kMausoleumLiftMinY || wp.y > kMausoleumLiftMaxY) {
        return false;
    }
    // A press skips both the cooldown and the waiting time that people standing there must sit
    // out.
    L.cooldown_s = 0.0f;
    L.dwell_s = 0.0f;
    if (L.moving != 0) {
        // A press during the ride turns the lift round where it is. The travel value is kept, so
        // there is no jump.
        L.descending = L.descending != 0 ? 0 : 1;
    } else {
        const float floor = mausoleum_lift_floor_y(colosseum.lift_level);
        const bool aboard = std::fabs(wp.x - c.x) <= kMausoleumLiftPlatformHalf_m &&
                            std::fabs(wp.z - c.z) <= kMausoleumLiftPlatformHalf_m &&
                            std::fabs(wp.y - floor) <= kMausoleumLiftOnFloor_m;
        // Travel is 1 at the bottom and 0 at the top, so 0.5 or more counts as down.
        const bool down = L.travel >= 0.5f;
        bool descend = !down;  // the other way, as from the platform
        if (!aboard) {
            if (down && std::fabs(wp.y - kMausoleumLiftTopY) <= kMausoleumLiftLanding_m) descend = false;
            else if (!down && std::fabs(wp.y - kMausoleumLiftBottomY) <= kMausoleumLiftLanding_m) descend = true;
        }
        L.descending = descend ? 1 : 0;
        L.moving = 1;
    }
    emit(CombatEventKind::WorldImpact, st.entity_id, 0, c, kMausoleumLiftEventByte, kMausoleumLiftEventValue,
         L.descending != 0 ? kMausoleumLiftDownText : kMausoleumLiftUpText);
    return true;
}

void ArenaSim::step_mausoleum_kinematic_lift(float dt) {
    if (arena != ArenaId::GraveyardHub) return;
    MausoleumLiftState& L = mausoleum_lift;
    // Saved before the early returns below, so on a tick without movement the previous level
    // equals the present one.
    colosseum.lift_level_prev = colosseum.lift_level;
    if (L.hold > 0) {
        // The hold is counted in ticks, not seconds. The cooldown does not run down meanwhile.
        L.hold -= 1;
        return;
    }
    L.cooldown_s = std::max(L.cooldown_s - dt, 0.0f);
    if (L.moving != 0) {
        bool arrived = false;
        if (L.descending != 0) {
            L.travel += dt / kMausoleumLiftTravel_s;
            // Adding dt over and over rarely lands exactly on 1, so the last ten-thousandth is
            // closed by hand. Later tests then find the lift exactly at its end.
            if (L.travel >= 0.9999f) {
                L.travel = 1.0f;
                arrived = true;
            }
        } else {
            L.travel -= dt / kMausoleumLiftTravel_s;
            if (L.travel <= 1e-4f) {
                L.travel = 0.0f;
                arrived = true;
            }
        }
        if (arrived) {
            L.moving = 0;
            L.cooldown_s = kMausoleumLiftCooldown_s;
            L.dwell_s = 0.0f;
        }
        // The level is derived from the travel value on the arrival tick too, so the platform ends
        // exactly on the landing.
        colosseum.lift_level = mausoleum_lift_level(L.travel);
        return;
    }
    // Still: riders on the platform and callers at a landing start it once
    // they have waited the dwell and the cooldown is over.
    const Vec3& c = kMausoleumLiftCenter;
    const float floor = mausoleum_lift_floor_y(colosseum.lift_level);
    const bool up = L.travel < 0.5f;
    bool rider = false;
    bool caller_above = false;
    bool caller_below = false;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        const CombatantState& st = s.state;
        // Bots, the fallen, riders and those on a ship cannot start the lift by standing there.
        if (sf::is_ai(st) || is_out_of_fight_phase(sf::phase(st)) || st.parent_ship_id != 0 || st.mount_id != 0) {
            continue;
        }
        const float ax = std::fabs(st.pos.x - c.x);
        const float az = std::fabs(st.pos.z - c.z);
        // A rider must be near the platform's present floor. Someone in the shaft at the other
        // landing fails this and may count as a caller instead.
        if (ax <= kMausoleumLiftRiderHalf_m && az <= kMausoleumLiftRiderHalf_m &&
            std::fabs(st.pos.y - floor) <= kMausoleumLiftRiderFloor_m) {
            rider = true;
        } else if (ax <= kMausoleumLiftCallerHalf_m && az <= kMausoleumLiftCallerHalf_m) {
            // Only the landing the lift is not at has callers: with the lift up, only people at
            // the bottom count.
            if (up && std::fabs(st.pos.y - kMausoleumLiftBottomY) <= kMausoleumLiftCallerLanding_m) caller_below = true;
            if (!up && std::fabs(st.pos.y - kMausoleumLiftTopY) <= kMausoleumLiftCallerLanding_m) caller_above = true;
        }
    }
    if (!rider && !caller_above && !caller_below) {
        // The wait has to be unbroken. One tick with nobody there starts it from 0 again.
        L.dwell_s = 0.0f;
        return;
    }
    // Waiting is not counted during the cooldown, so the full wait is what remains of the cooldown
    // plus the dwell. The timer is shared, and one person taking another's place does not restart
    // it.
    if (L.cooldown_s > 0.0f) return;
    L.dwell_s += dt;
    if (L.dwell_s < kMausoleumLiftDwell_s) return;
    L.dwell_s = 0.0f;
    // A rider outranks a caller. With someone aboard the lift goes to its other end: travel 0
    // gives down, travel 1 gives up.
    if (caller_above && !rider) L.descending = 0;
    else if (caller_below && !rider) L.descending = 1;
    else L.descending = L.travel < 0.5f ? 1 : 0;
    L.moving = 1;
    // The entity id is 0 because the lift started by itself, while a press sends the id of whoever
    // pressed.
    emit(CombatEventKind::WorldImpact, 0, 0, c, kMausoleumLiftEventByte, kMausoleumLiftEventValue,
         L.descending != 0 ? kMausoleumLiftDownText : kMausoleumLiftUpText);
}

}  // namespace tw
