// The trap step: walkers set traps off, each kind does its work and moves its
// part, sprung traps run out, and the graveyard's spiral tunnel boulder runs
// its drop, roll and return on its own.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/region_zones.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/islands/traps.h"
#include "shared/base/float_math.h"
#include "shared/character/pose_state_fields.h"
#include "shared/collision/procgen_layout.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/spline.h"

namespace tw {

namespace {

// Walkers.
constexpr float kTsWalkerHeight_m = 1.65f;
constexpr float kTsBoulderBats_m = 11.25f;   // roosts a sprung boulder startles
constexpr float kTsCradleBats_m = 15.0f;     // roosts the spiral latch startles round the cradle
// The pendulum.
constexpr float kTsSwingRate = 2.65f;
constexpr float kTsBladeReach_m = 1.65f;
constexpr float kTsBladeRadius_m = 0.85f;
constexpr float kTsBladeBandLow_m = 1.26f;
constexpr float kTsBladeBandHigh_m = 1.72f;
constexpr float kTsBladeCooldown_s = 0.45f;
constexpr float kTsBladeDamage = 55.0f;
constexpr float kTsBladeShatterImpulse = 7.5f;
constexpr float kTsBladeSeverImpulse = 4.5f;
constexpr uint16_t kTsSkullMask = 4;
constexpr float kTsCrawlTop = 0.62f;
constexpr float kTsStandTop = 1.74f, kTsCrouchTop = 1.24f;
constexpr float kTsStandLean = 0.18f, kTsCrouchLean = 0.24f;
constexpr float kTsMinTop = 0.75f;
constexpr float kTsScaleMin = 0.8f, kTsScaleMax = 2.8f;
// The rolling boulder.
constexpr float kTsBoulderWalkerSpeed = 5.5f;
constexpr float kTsBoulderAccel = 9.5f;
constexpr float kTsBoulderMaxSpeed = 15.5f;
// Ground at or below this height counts as no ground, and the boulder falls instead of being set
// on it.
constexpr float kTsNoGround = -20.0f;
constexpr float kTsBoulderFallAccel = 15.0f;
constexpr float kTsBoulderCrushRaise_m = 0.85f;
constexpr float kTsBoulderCrushRadius_m = 1.35f;
constexpr float kTsBoulderShatterImpulse = 11.5f;
constexpr float kTsBoulderBuildingDamage = 140.0f;
constexpr float kTsBoulderPlantRadius_m = 1.85f;
constexpr float kTsBoulderSpentDepth = -12.0f;
constexpr float kTsBoulderSpentRange_m = 42.0f;
constexpr float kTsGroundCell_m = 2.0f;
// Sprung traps.
constexpr float kTsPortcullisDeployRate = 5.0f;
constexpr float kTsDeployRate = 3.0f;
// The trapdoor.
constexpr float kTsTrapdoorDrop_m = 5.0f;
constexpr float kTsTrapdoorFallSpeed = -8.5f;
constexpr float kTsTrapdoorDamage = 48.0f;
constexpr uint16_t kTsLegBonesMask = 0xF00;
constexpr float kTsLegSeverImpulse = 3.5f;
constexpr float kTsTrapdoorShatterImpulse = 8.5f;
constexpr float kTsVoidFallValue = 5.0f;
// The wall bumper.
constexpr float kTsBumperPush = 12.5f;
constexpr float kTsBumperLift = 3.6f;
constexpr float kTsBumperFlinch_s = 0.48f;
// The tar grate.
constexpr float kTsTarRadius_m = 2.8f;
constexpr float kTsTarProgress = 0.3f;
constexpr float kTsTarCooldown_s = 1.5f;
// The spiral tunnel boulder.
constexpr float kTsSpiralRest_s = 15.0f;
constexpr float kTsSpiralTripArc = 58.0f;
constexpr float kTsSpiralTripReach = 1.3f;
constexpr float kTsSpiralTripHeight = 1.25f;
constexpr float kTsSpiralLatchValue = 2.8f;
constexpr float kTsSpiralDrop_s = 0.42f;
constexpr float kTsSpiralCradleRaise = 4.15f;
constexpr float kTsSpiralRideRaise = 1.4f;
constexpr float kTsSpiralDropForward = 4.5f;
// This is the cradle raise minus the ride raise, 4.15 - 1.4 = 2.75. The drop's speed and the rise
// back both use it, so the three must change together.
constexpr float kTsSpiralDropSink = 2.75f;
constexpr float kTsSpiralStartSpeed = 11.2f;
constexpr float kTsSpiralAccel = 4.8f;
constexpr float kTsSpiralMaxSpeed = 16.8f;
constexpr float kTsSpiralRollRadius = 1.4f;
constexpr float kTsSpiralTurnLookBack = 2.0f;
constexpr float kTsSpiralSwing = 1.6f, kTsSpiralSwingMax = 0.38f;
constexpr float kTsSpiralSink = 2.0f;
constexpr float kTsSpiralFallDelay = 24.0f, kTsSpiralFallRate = 8.0f, kTsSpiralFallSpeed = 16.0f;
constexpr float kTsSpiralEndRun = 29.5f, kTsSpiralEndDepth = -1.5f;
constexpr float kTsSpiralCrushRaise = 0.9f, kTsSpiralCrushRadius = 1.68f;
constexpr float kTsSpiralCrushLift = 0.28f, kTsSpiralShatterImpulse = 12.5f;
constexpr float kTsSpiralHitValue = 100.0f;
constexpr float kTsAlcoveReach = 2.15f, kTsAlcoveHeight = 1.85f;
constexpr float kTsAlcoveArc = 70.5f, kTsAlcoveArcReach = 2.35f, kTsAlcoveLateral = -1.72f;
// The rise lasts 60 - 56 = 4 s. The two values below follow from that: a rate of 1/4 per second,
// and a speed of 2.75 / 4 = 0.6875 m/s. Changing either time means changing them too.
constexpr float kTsSpiralWait_s = 56.0f, kTsSpiralBack_s = 60.0f;
constexpr float kTsSpiralRiseRate = 0.25f;
constexpr float kTsSpiralRiseSpeed = 0.6875f;
constexpr float kTsSpiralPlayerArcMin = 2.0f;

constexpr float kTsPi = 3.14159265358979323846f;

// Takes off or adds whole turns until the angle is within half a turn. Its input here is the
// difference of two atan2 results, at most one turn in size, so one pass is enough: 3.1 - (-3.1) =
// 6.2 becomes about -0.083.
float ts_wrap_pi(float a) {
    while (a > kTsPi) a -= 2.0f * kTsPi;
    while (a < -kTsPi) a += 2.0f * kTsPi;
    return a;
}

// Height of a vertex field over 2 m cells, each split along its diagonal.
template <typename F>
float ts_cell_height(float x, float z, F&& h) {
    // floor, not a cast to int, keeps cells right on the negative side: x = -0.5 belongs to the
    // cell from -2 to 0, with fx = 0.75.
    const float x0 = std::floor(x / kTsGroundCell_m) * kTsGroundCell_m;
    const float z0 = std::floor(z / kTsGroundCell_m) * kTsGroundCell_m;
    const float fx = std::clamp((x - x0) / kTsGroundCell_m, 0.0f, 1.0f);
    const float fz = std::clamp((z - z0) / kTsGroundCell_m, 0.0f, 1.0f);
    const float h00 = h(x0, z0), h10 = h(x0 + kTsGroundCell_m, z0);
    const float h01 = h(x0, z0 + kTsGroundCell_m), h11 = h(x0 + kTsGroundCell_m, z0 + kTsGroundCell_m);
    // The cell's two triangles share the edge from h00 to h11, and on that edge both formulas give
    // the same height, so there is no step. With h00 = 0, h10 = 2, h11 = 4, fx = 0.75 and fz =
    // 0.25, the result is 0 + 1.5 + 0.5 = 2.
    if (fx > fz) return h00 + fx * (h10 - h00) + fz * (h11 - h10);
    return h00 + fz * (h01 - h00) + fx * (h11 - h01);
}

}  // namespace

// Decides whom the pendulum, the rolling boulder and the walker-fired traps can touch. The spiral
// boulder makes its own checks and does not ask about worker shelter. The index is used unchecked,
// so it must be a valid slot.
bool ArenaSim::trap_eligible(int i) const {
    const CombatantSlot& s = slots[static_cast<size_t>(i)];
    if (s.active != 1) return false;
    const uint8_t ph = sf::phase(s.state);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) return false;
    return !is_worker_sheltered(s.state.entity_id);
}

// Runs one tick for the region's traps. A trap goes through at most one branch per tick, picked by
// its kind and the state it had at the start, so one that is sprung now begins to deploy on the
// next tick. The record's net part is copied out last, so the mirror shows this tick's result at
// the same index.
void ArenaSim::step_traps(float dt) {
    if (traps.empty()) return;
    trap_nets.resize(traps.size());
    for (size_t k = 0; k < traps.size(); ++k) {
        TrapSlotRecord& t = traps[k];
        // 1. The cooldown.
        if (t.cooldown_s > 0.0f) t.cooldown_s = std::max(t.cooldown_s - dt, 0.0f);
        // 2. The kind's work.
        const TrapKind kind = t.kind();
        const TrapState state = t.state();
        if (kind == TrapKind::SpiralTunnelBoulder) {
            step_spiral_tunnel_boulder(t, dt);
        } else if (kind == TrapKind::PendulumScythe && state == TrapState::Armed) {
            swing_trap_pendulum(t, dt);
        } else if (kind == TrapKind::RollingBoulder && trapf::part_state(t.net) == kTrapPartMoving) {
            roll_trap_boulder(t, dt);
        } else if (kind == TrapKind::DropPortcullis && state == TrapState::Sprung) {
            // At 5 per second a full deploy from 0 would take 0.2 s; min keeps progress from
            // passing 1 while the gate is held.
            trapf::progress(t.net) = std::min(trapf::progress(t.net) + kTsPortcullisDeployRate * dt, 1.0f);
            // The gate's end hangs on the hold timer, not on the cooldown. Its body is destroyed
            // once and the id cleared, so later code doesn't find a body that is gone.
            t.hold_timer_s -= dt;
            if (t.hold_timer_s <= 0.0f) {
                t.hold_timer_s = 0.0f;
                if (t.barrier_body) destroy_body(t.barrier_body);
                t.barrier_body = phys::BodyId{};
                t.set_state(TrapState::Spent);
            }
        } else if ((state == TrapState::Sprung && kind != TrapKind::RollingBoulder) ||
                   (kind == TrapKind::PendulumScythe && state != TrapState::Armed)) {
            // The rolling boulder is kept out of this branch because roll_trap_boulder decides
            // when it is spent. For the other kinds the cooldown is the time they stay sprung, and
            // as it was lowered above, a trap turns Spent on the very tick it reaches 0.
            trapf::progress(t.net) = std::min(trapf::progress(t.net) + kTsDeployRate * dt, 1.0f);
            if (t.cooldown_s <= 0.0f) t.set_state(TrapState::Spent);
        } else if (state == TrapState::Armed && kind != TrapKind::PendulumScythe) {
            fire_trap_on_walker(t);
        }
        // 3. The mirror.
        trap_nets[k] = t.net;
    }
}

// Treats the blade as a point that sweeps sideways through the trap's centre, and strikes bodies
// near it on the level whose height reaches into the blade's band. Progress serves as the swing's
// angle in radians; at 2.65 per second one full swing there and back takes about 2.4 s.
void ArenaSim::swing_trap_pendulum(TrapSlotRecord& t, float dt) {
    float& phase = trapf::progress(t.net);
    phase += kTsSwingRate * dt;
    const float s = sin_f(phase);
    float sy, cy;
    sincos_f(t.net.yaw, sy, cy);
    const Vec3 base = t.net.pos;
    // The sweep runs along (cy, -sy): with yaw 0 and s = 1 the blade is 1.65 m along +x. Its y
    // stays at the trap's base, since the height is judged by the band test below.
    const Vec3 blade{base.x + kTsBladeReach_m * s * cy, base.y, base.z - kTsBladeReach_m * s * sy};
    const float k = tuning.spine_pitch;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!trap_eligible(i)) continue;
        CombatantSlot& c = slots[static_cast<size_t>(i)];
        CombatantState& st = c.state;
        const Vec3 p = combatant_world_pos(st);
        if (hypot_f(p.x - blade.x, p.z - blade.z) > kTsBladeRadius_m) continue;
        const float scale = pose_fields::body_scale(st);
        // A scale of 0.1 or less is read as not set and becomes 1, while a small but real one is
        // only clamped: 0.05 gives 1.0, 0.5 gives 0.8.
        const float h = std::clamp(scale > 0.1f ? scale : 1.0f, kTsScaleMin, kTsScaleMax);
        const uint8_t flags = cf::status_flags(st);
        float top;
        if ((flags & cf::kStatusCrawling) != 0) {
            top = p.y + kTsCrawlTop * h;
        } else {
            const bool crouch = (flags & cf::kStatusCrouched) != 0;
            const float S = crouch ? kTsCrouchTop : kTsStandTop;
            const float L = crouch ? kTsCrouchLean : kTsStandLean;
            // Leaning forward or back lowers the top. Standing at scale 1 with k * |pitch| = 1
            // gives 1.74 - 0.18 = 1.56 above the feet; the floor of 0.75 stops a strong lean from
            // flattening the body further.
            top = p.y + h * std::max(S - L * std::max(k * std::fabs(st.pitch), 0.0f), kTsMinTop);
        }
        // On level ground at scale 1, a standing top of 1.74 is over 1.26 and is hit, while a
        // crouched 1.24 passes just under. At scale 1.1 crouching no longer helps: 1.364. Feet at
        // 1.72 or more above the base are over the blade.
        if (!(top > base.y + kTsBladeBandLow_m && p.y < base.y + kTsBladeBandHigh_m)) continue;
        // The cooldown spares only the body struck last, so that one pass of the blade doesn't hit
        // it on tick after tick. Another body in the blade's path can still be struck while it
        // runs.
        if (t.cooldown_s > 0.0f && t.last_struck_slot == static_cast<uint32_t>(i)) continue;
        t.cooldown_s = kTsBladeCooldown_s;
        t.last_struck_slot = static_cast<uint32_t>(i);
        interrupt_active_channels(i, 0, blade);
        cf::health(st) = std::max(cf::health(st) - kTsBladeDamage, 0.0f);
        emit(CombatEventKind::TrapSprung, 0, st.entity_id, blade, t.net.kind, kTsBladeDamage, "");
        if (cf::health(st) <= 0.0f) {
            // The sign turns the push toward the side of the centre the blade is on; at s = 0 it
            // counts as positive.
            const float sign = s >= 0.0f ? 1.0f : -1.0f;
            shatter_skeleton(i, blade, Vec3{sign * cy, 0.0f, -sign * sy}, kTsBladeShatterImpulse);
        } else {
            sever_bones(i, kTsSkullMask, Vec3{cy, 0.0f, -sy}, kTsBladeSeverImpulse, poses[static_cast<size_t>(i)]);
        }
    }
}

// Island ground is interpolated from the corners of 2 m cells rather than sampled at the point
// itself. Only the layout lookup uses y. Without an island or an active layout the ground is flat
// at 0.
float ArenaSim::trap_boulder_ground(float x, float y, float z) const {
    if (arena == ArenaId::BiomeIsland) {
        const uint64_t seed = world_seed();
        const IslandBiome biome = active_island_biome();
        return ts_cell_height(x, z, [&](float vx, float vz) { return sample_island_height(seed, biome, vx, vz); });
    }
    if (layout_active != 0) return layout.support_floor_y(x, y, z, nullptr);
    return 0.0f;
}

// Moves the boulder first and then applies crushing, building damage and plants at its new place,
// so the effects match the position that is mirrored this tick. It is called while the part is
// moving, and the last step here ends that.
void ArenaSim::roll_trap_boulder(TrapSlotRecord& t, float dt) {
    float sy, cy;
    sincos_f(t.net.yaw, sy, cy);
    const Vec3 fwd{-sy, 0.0f, -cy};
    Vec3& pos = trapf::part_pos(t.net);
    Vec3& vel = trapf::part_vel(t.net);
    // 1-2. Speed along the facing, capped, and the move.
    vel.x += fwd.x * kTsBoulderAccel * dt;
    vel.z += fwd.z * kTsBoulderAccel * dt;
    const float speed = hypot_f(vel.x, vel.z);
    // Scaling both parts by the same factor caps the speed without turning the boulder. From rest
    // the cap is reached after about 15.5 / 9.5 = 1.6 s.
    if (speed > kTsBoulderMaxSpeed) {
        vel.x *= kTsBoulderMaxSpeed / speed;
        vel.z *= kTsBoulderMaxSpeed / speed;
    }
    pos.x += vel.x * dt;
    pos.z += vel.z * dt;
    trapf::progress(t.net) += speed * dt;
    // 3-4. Ride the ground, or fall where there is none.
    const float ground = trap_boulder_ground(pos.x, pos.y, pos.z);
    if (ground > kTsNoGround) {
        // The height is set outright, so the boulder follows dips and rises at once, without
        // bouncing.
        pos.y = ground + kTrapBoulderRideHeight_m;
    } else {
        vel.y -= kTsBoulderFallAccel * dt;
        pos.y += vel.y * dt;
    }
    // 5. Everyone it touches, the owner included.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!trap_eligible(i)) continue;
        CombatantState& st = slots[static_cast<size_t>(i)].state;
        // The distance is taken to a point 0.85 m above the feet, and in three dimensions, so a
        // body on a floor well above or below is not crushed.
        const Vec3 p = combatant_world_pos(st) + Vec3{0.0f, kTsBoulderCrushRaise_m, 0.0f};
        if (length(p - pos) > kTsBoulderCrushRadius_m) continue;
        cf::health(st) = 0.0f;
        shatter_skeleton(i, pos, fwd, kTsBoulderShatterImpulse);
    }
    // 6. The building part in its way.
    if (!building_nets.empty())
        (void)damage_building_at_point(pos, kTsBoulderBuildingDamage, true, false, true, false, 0, t.owner);
    // 7. Plants under it.
    if (arena == ArenaId::BiomeIsland || arena == ArenaId::GraveyardHub) {
        const float secs = static_cast<float>(tick) / 60.0f;
        // The angle drifts slowly between -0.92 and -0.44 radians and depends on the tick alone,
        // so the same tick gives the same direction.
        const float w = sin_f(secs * 0.011f) * 0.24f - 0.68f;
        float sw, cw;
        sincos_f(w, sw, cw);
        // The trunk bodies are brought up to date only when a plant was crushed, which spares that
        // work on the other ticks.
        if (flora.crush_plants_in_radius(pos, kTsBoulderPlantRadius_m, flora_now_sec(), Vec3{cw, 0.0f, sw}) > 0)
            sync_flora_trunk_bodies();
    }
    // 8. Spent far away or deep down.
    const Vec3 d = pos - t.net.pos;
    // The range is measured from the trap's own position, which stays put while the part rolls. At
    // rest and Spent, the boulder matches neither the rolling nor the firing branch of step_traps.
    if (pos.y < kTsBoulderSpentDepth || length(d) > kTsBoulderSpentRange_m) {
        trapf::part_state(t.net) = kTrapPartAtRest;
        t.set_state(TrapState::Spent);
    }
}

// Looks for a walker in the trap's box and, on finding one, does what the kind does. One firing
// has one victim, the lowest slot in the box, though the tar fire and the rolling boulder can
// reach others afterwards. With nobody inside, nothing changes.
void ArenaSim::fire_trap_on_walker(TrapSlotRecord& t) {
    const TrapKind kind = t.kind();
    if (kind == TrapKind::RollingBoulder) {
        if (trapf::part_state(t.net) != kTrapPartAtRest) return;
        // While contraption is 1, the quest site's own boulder does not answer to walkers.
        if (quest_site.contraption == 1 && t.net.id == quest_site.trap_id) return;
    }
    const Vec3 h = trapf::half_extents(t.net);
    int victim = -1;
    for (int i = 0; i < kCombatantSlotCount && victim < 0; ++i) {
        if (!trap_eligible(i)) continue;
        const Vec3 p = combatant_world_pos(slots[static_cast<size_t>(i)].state);
        // The box is aligned with the world axes: the trap's yaw does not turn it. Height is
        // tested against the fixed 1.65 m, not against the half extents.
        if (std::fabs(p.x - t.net.pos.x) <= h.x && std::fabs(p.z - t.net.pos.z) <= h.z &&
            std::fabs(p.y - t.net.pos.y) <= kTsWalkerHeight_m)
            victim = i;
    }
    if (victim < 0) return;
    CombatantState& st = slots[static_cast<size_t>(victim)].state;
    const uint64_t vid = st.entity_id;
    const Vec3 at = t.net.pos;
    switch (kind) {
        case TrapKind::RollingBoulder:
            start_rolling_boulder(t, kTsBoulderWalkerSpeed);
            emit(CombatEventKind::TrapSprung, 0, vid, at, t.net.kind, 1.0f, "");
            trigger_bat_disturbance(at, kTsBoulderBats_m, vid);
            break;
        case TrapKind::HingedTrapdoor: {
            spring_trap(t, kTrapdoorProgress, kTrapdoorCooldown_s);
            interrupt_active_channels(victim, 0, at);
            // The victim is moved 5 m down in a single step. TrapSprung still reports the trap's
            // place, while VoidFall, emitted after the move, reports where the victim is now.
            st.pos.y -= kTsTrapdoorDrop_m;
            st.vel.y = kTsTrapdoorFallSpeed;
            cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) & ~cf::kStatusGrounded);
            cf::health(st) = std::max(cf::health(st) - kTsTrapdoorDamage, 0.0f);
            emit(CombatEventKind::TrapSprung, 0, vid, at, t.net.kind, kTsTrapdoorDamage, "");
            emit(CombatEventKind::VoidFall, 0, vid, combatant_world_pos(st), 0, kTsVoidFallValue, "");
            // Health decides between losing leg bones and falling apart: 60 becomes 12 and the
            // legs are severed, 40 is clamped to 0 and the skeleton shatters.
            if (cf::health(st) > 0.0f)
                sever_bones(victim, kTsLegBonesMask, Vec3{0.0f, 1.0f, 0.0f}, kTsLegSeverImpulse,
                            poses[static_cast<size_t>(victim)]);
            else
                shatter_skeleton(victim, combatant_world_pos(st), Vec3{0.0f, -1.0f, 0.0f}, kTsTrapdoorShatterImpulse);
            break;
        }
        case TrapKind::WallBumper: {
            spring_trap(t, kTrapBumperProgress, kTrapBumperCooldown_s);
            interrupt_active_channels(victim, 0, at);
            float sy, cy;
            sincos_f(t.net.yaw, sy, cy);
            // The sideways push adds to the speed the victim already has, but the lift is only a
            // minimum: rising at 1 becomes 3.6, rising at 5 stays 5.
            st.vel.x += kTsBumperPush * cy;
            st.vel.z -= kTsBumperPush * sy;
            st.vel.y = std::max(st.vel.y, kTsBumperLift);
            cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) & ~cf::kStatusGrounded);
            cf::enter_phase(st, combat_phase::kFlinched, kTsBumperFlinch_s);
            emit(CombatEventKind::TrapSprung, 0, vid, at, t.net.kind, kTsBumperPush, "");
            break;
        }
        case TrapKind::DropPortcullis:
            spring_trap(t, kTrapPortcullisProgress, kTrapPortcullisHold_s);
            // step_traps counts this down and removes the barrier at 0, so without it the gate
            // would go on the next tick.
            t.hold_timer_s = kTrapPortcullisHold_s;
            drop_trap_portcullis(t);
            emit(CombatEventKind::TrapSprung, 0, vid, at, t.net.kind, 1.0f, "");
            break;
        // A new kind without a case of its own would land here and light tar.
        default:  // the tar grate
            spring_trap(t, kTsTarProgress, kTsTarCooldown_s);
            if (light_trap_tar(t, kTsTarRadius_m, 0, t.owner))
                emit(CombatEventKind::FireIgnited, 0, 0, at, 1, kTsTarRadius_m, "");
            emit(CombatEventKind::TrapSprung, 0, vid, at, t.net.kind, 1.0f, "");
            break;
    }
    // Reached only when a trap has fired, since the checks above return early otherwise.
    if (arena == ArenaId::PersonalIsland)
        trap_triggers.push_back(PersonalIslandTrapTriggerEvent{t.backend_id, t.net.kind, t.net.pos});
}

// ---- The spiral tunnel boulder ----

void ArenaSim::reset_spiral_tunnel_boulder(TrapSlotRecord& t) {
    // The record holds two places: net.pos is the trip stone, where the latch is, and part_pos is
    // the cradle, where the boulder waits.
    float yaw = 0.0f;
    const Vec3 stone = procgen::sub_graveyard_trip_stone_world_pos(&yaw);
    t.net.id = kSpiralBoulderTrapId;
    t.net.kind = static_cast<uint8_t>(TrapKind::SpiralTunnelBoulder);
    t.set_state(TrapState::Armed);
    t.net.pos = stone;
    t.net.yaw = yaw;
    trapf::set_half_extents(t.net, trap_half_extents(TrapKind::SpiralTunnelBoulder));
    trapf::progress(t.net) = 0.0f;
    trapf::part_pos(t.net) = procgen::spiral_boulder_cradle_world_pos();
    trapf::part_vel(t.net) = Vec3{};
    trapf::part_state(t.net) = kTrapPartAtRest;
    // Despite its ending, kTsSpiralRest_s is not a time: it is a position 15 m along the spline,
    // below which the drop starts and above which the return ends.
    t.spline_pos_m = kTsSpiralRest_s;
    t.drop_time_s = 0.0f;
    t.roll_speed_mps = 0.0f;
    t.rearm_timer_s = 0.0f;
}

// Can be called again without making a second boulder: a record with the spiral id is reset in
// place, whatever it was doing. When the region already holds kMaxRegionTraps and has no such
// record, nothing is added.
void ArenaSim::arm_spiral_tunnel_boulder() {
    for (size_t k = 0; k < traps.size(); ++k) {
        if (traps[k].net.id != kSpiralBoulderTrapId) continue;
        // The body must go before the reset, which does not touch barrier_body.
        if (traps[k].barrier_body) destroy_body(traps[k].barrier_body);
        traps[k].barrier_body = phys::BodyId{};
        reset_spiral_tunnel_boulder(traps[k]);
        sync_trap_net(k);
        return;
    }
    if (traps.size() >= kMaxRegionTraps) return;
    TrapSlotRecord t{};
    reset_spiral_tunnel_boulder(t);
    // The mirror is first brought to the old trap count, so that the new entry gets the same index
    // in both lists. With 3 traps and a mirror of 2, it grows to 3 and then both reach 4.
    trap_nets.resize(traps.size());
    trap_nets.push_back(t.net);
    traps.push_back(std::move(t));
}

// Drives the boulder through its cycle. Armed waits for someone on the trip stone; Sprung covers
// the drop and then the roll, told apart by drop_time_s; the other states go to
// step_spiral_boulder_return, which arms it again. During the roll spline_pos_m is the real
// position, and part_pos and part_vel are worked out from it.
void ArenaSim::step_spiral_tunnel_boulder(TrapSlotRecord& t, float dt) {
    const procgen::CatmullRomSpline3D& spline = procgen::forest_spiral_tunnel_spline();
    switch (t.state()) {
        case TrapState::Armed: {
            // 1. The trip stone.
            for (int i = 0; i < kCombatantSlotCount; ++i) {
                if (slots[static_cast<size_t>(i)].active != 1) continue;
                const CombatantState& st = slots[static_cast<size_t>(i)].state;
                const uint8_t ph = sf::phase(st);
                if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) continue;
                const Vec3 p = combatant_world_pos(st);
                // Most bodies are nowhere near the stone, and the test below
                // would fail: farther above or below the tunnel floor within
                // reach of the stone than the trip height, or with a
                // projection whose coarse pass alone shows that its arc length
                // cannot come within reach of the stone's.
                static const procgen::TunnelFloorSpan kTripFloor = procgen::sub_graveyard_tunnel_floor_span(
                    kTsSpiralTripArc - kTsSpiralTripReach, kTsSpiralTripArc + kTsSpiralTripReach);
                if (p.y < kTripFloor.lo - kTsSpiralTripHeight || p.y > kTripFloor.hi + kTsSpiralTripHeight) continue;
                if (!procgen::sub_graveyard_tunnel_arc_may_fall_in(p, kTsSpiralTripArc - kTsSpiralTripReach,
                                                                   kTsSpiralTripArc + kTsSpiralTripReach))
                    continue;
                float arc = 0.0f, lateral = 0.0f, floor_y = 0.0f;
                (void)procgen::project_onto_sub_graveyard_tunnel(p, arc, lateral, floor_y);
                // The trigger is a stretch of tunnel, from arc 56.7 to 59.3 and 1.3 to either side
                // of the middle line, so it follows the tunnel's curve.
                if (std::fabs(arc - kTsSpiralTripArc) > kTsSpiralTripReach || std::fabs(lateral) > kTsSpiralTripReach ||
                    std::fabs(p.y - floor_y) > kTsSpiralTripHeight)
                    continue;
                t.set_state(TrapState::Sprung);
                trapf::part_state(t.net) = kTrapPartMoving;
                trapf::part_pos(t.net) = procgen::spiral_boulder_cradle_world_pos();
                trapf::part_vel(t.net) = Vec3{};
                t.drop_time_s = 0.0f;
                t.roll_speed_mps = 0.0f;
                t.rearm_timer_s = 0.0f;
                t.spline_pos_m = kTsSpiralRest_s;
                emit(CombatEventKind::TrapSprung, 0, st.entity_id, t.net.pos, t.net.kind, kTsSpiralLatchValue,
                     "Spiral Tunnel Boulder Latch Sprung!");
                trigger_bat_disturbance(procgen::spiral_boulder_cradle_world_pos(), kTsCradleBats_m, st.entity_id);
                // The first body found springs the latch; stopping here keeps a second one from
                // emitting the event again.
                break;
            }
            // Tripped or not, the tick ends here, so the drop begins on the next one.
            return;
        }
        case TrapState::Sprung: break;
        default: step_spiral_boulder_return(t, dt); return;
    }
    Vec3& pos = trapf::part_pos(t.net);
    Vec3& vel = trapf::part_vel(t.net);
    if (t.drop_time_s < kTsSpiralDrop_s) {
        // 2. Dropping out of the cradle.
        t.drop_time_s = std::min(t.drop_time_s + dt, kTsSpiralDrop_s);
        // The share of the drop done, squared below so that the fall starts slowly and gathers
        // speed: at u = 0.5 the raise is 4.15 - 2.75 * 0.25 = 3.46, at u = 1 it is the ride raise
        // of 1.4.
        const float u = t.drop_time_s / kTsSpiralDrop_s;
        const procgen::SplineFrame3D f = spline.sample_at_s(t.spline_pos_m);
        pos = Vec3{f.pos.x, f.pos.y + kTsSpiralCradleRaise + (kTsSpiralRideRaise - kTsSpiralCradleRaise) * u * u, f.pos.z};
        // The downward speed is the rate of change of that height, 2 * 2.75 * u / 0.42, about 13.1
        // m/s at the end of the drop.
        vel = Vec3{kTsSpiralDropForward * f.tangent.x, -2.0f * kTsSpiralDropSink * u / kTsSpiralDrop_s,
                   kTsSpiralDropForward * f.tangent.z};
        t.roll_speed_mps = kTsSpiralStartSpeed;
        // The return comes before the crush call, so nobody is crushed while the boulder drops.
        return;
    }
    // 3. Rolling.
    const float speed = std::min(t.roll_speed_mps + kTsSpiralAccel * dt, kTsSpiralMaxSpeed);
    t.roll_speed_mps = speed;
    t.spline_pos_m += speed * dt;
    // Progress is now the rolling angle in radians, distance over radius, so one turn takes about
    // 8.8 m.
    trapf::progress(t.net) += speed / kTsSpiralRollRadius * dt;
    const float L = spline.length;
    Vec3 dir{};
    if (t.spline_pos_m <= L) {
        const procgen::SplineFrame3D f = spline.sample_at_s(t.spline_pos_m);
        // Near the start, looking 2 m back could go below 0, so the position is clamped to the
        // spline's beginning.
        const procgen::SplineFrame3D b = spline.sample_at_s(std::max(t.spline_pos_m - kTsSpiralTurnLookBack, 0.0f));
        // The change of heading over the last 2 m. Without the wrap, a heading crossing from 3.1
        // to -3.1 would look like almost a full turn and throw the boulder to the limit of its
        // swing.
        const float turn = ts_wrap_pi(atan2_f(f.tangent.z, f.tangent.x) - atan2_f(b.tangent.z, b.tangent.x));
        // The boulder leaves the middle line in bends: a turn of 0.1 shifts it by -0.16 along the
        // frame's right, and from about 0.24 radians on the shift stays at 0.38.
        const float offset = std::clamp(-kTsSpiralSwing * turn, -kTsSpiralSwingMax, kTsSpiralSwingMax);
        pos = f.pos + f.right * offset + Vec3{0.0f, kTsSpiralRideRaise, 0.0f};
        vel = Vec3{f.tangent.x * speed, f.tangent.y * speed - kTsSpiralSink, f.tangent.z * speed};
        dir = f.tangent;
    } else {
        const procgen::SplineFrame3D e = spline.sample_at_s(L);
        // Past the spline's end the boulder runs straight on along the last tangent, and o is how
        // far it has gone.
        const float o = t.spline_pos_m - L;
        pos.x = e.pos.x + e.tangent.x * o;
        pos.z = e.pos.z + e.tangent.z * o;
        const float ground =
            ts_cell_height(pos.x, pos.z, [](float vx, float vz) { return sample_sub_graveyard_cavern_vertex_y(vx, vz); });
        // The seconds since it passed 24 m beyond the end, judged at the present speed: o = 28 at
        // speed 16 gives 0.25. The lower limit of 1 on the speed keeps the division sound.
        const float fall = std::max((o - kTsSpiralFallDelay) / std::max(speed, 1.0f), 0.0f);
        // The fall is 8 * fall * fall, so 0.25 s lowers it by 0.5 m, and the speed below is the
        // matching 16 * fall. The cavern floor plus the ride height stays the lower limit.
        pos.y = std::max(ground + kTsSpiralRideRaise, e.pos.y + kTsSpiralRideRaise - kTsSpiralFallRate * fall * fall);
        vel = Vec3{e.tangent.x * speed, e.tangent.y * speed - kTsSpiralFallSpeed * fall, e.tangent.z * speed};
        dir = e.tangent;
        // Ends the run by distance or by depth, whichever comes first. The crush call below still
        // runs for this last position.
        if (o >= kTsSpiralEndRun || pos.y < kTsSpiralEndDepth) {
            trapf::part_state(t.net) = kTrapPartAtRest;
            t.set_state(TrapState::Resetting);
            t.rearm_timer_s = 0.0f;
        }
    }
    crush_under_spiral_boulder(t, dir);
}

// Kills those the boulder touches at its present place, unless they stand in the alcove. The
// alcove tests come before the distance test, so shelter wins even when the boulder is within
// reach. dir is the rolling direction and only steers the scattered bones.
void ArenaSim::crush_under_spiral_boulder(TrapSlotRecord& t, const Vec3& dir) {
    const Vec3 pos = trapf::part_pos(t.net);
    const Vec3 alcove = procgen::spiral_boulder_alcove_world_pos(nullptr);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& c = slots[static_cast<size_t>(i)];
        if (c.active != 1 || c.reclaim_any != 0) continue;
        CombatantState& st = c.state;
        const uint8_t ph = sf::phase(st);
        if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) continue;
        const Vec3 p = combatant_world_pos(st);
        // Sheltered in the alcove.
        if (hypot_f(p.x - alcove.x, p.z - alcove.z) <= kTsAlcoveReach && std::fabs(p.y - alcove.y) <= kTsAlcoveHeight)
            continue;
        float arc = 0.0f, lateral = 0.0f, floor_y = 0.0f;
        (void)procgen::project_onto_sub_graveyard_tunnel(p, arc, lateral, floor_y);
        // A second test of shelter in tunnel terms: between arc 68.15 and 72.85, anyone at least
        // 1.72 to the negative side of the middle line is spared, even outside the circle tested
        // above.
        if (std::fabs(arc - kTsAlcoveArc) <= kTsAlcoveArcReach && lateral <= kTsAlcoveLateral) continue;
        if (length(p + Vec3{0.0f, kTsSpiralCrushRaise, 0.0f} - pos) > kTsSpiralCrushRadius) continue;
        cf::health(st) = 0.0f;
        emit(CombatEventKind::Hit, 0, st.entity_id, pos, 1, kTsSpiralHitValue, "");
        shatter_skeleton(i, pos, dir + Vec3{0.0f, kTsSpiralCrushLift, 0.0f}, kTsSpiralShatterImpulse);
    }
    if (!building_nets.empty())
        (void)damage_building_at_point(pos, kTsBoulderBuildingDamage, true, false, true, false, 0, 0);
}

void ArenaSim::step_spiral_boulder_return(TrapSlotRecord& t, float dt) {
    const procgen::CatmullRomSpline3D& spline = procgen::forest_spiral_tunnel_spline();
    // 4. Resetting: wait, hold while a player is in the tunnel, rise, re-arm.
    if (t.state() == TrapState::Spent) t.set_state(TrapState::Resetting);
    t.rearm_timer_s += dt;
    if (t.rearm_timer_s < kTsSpiralWait_s) {
        trapf::part_state(t.net) = kTrapPartAtRest;
        return;
    }
    for (const CombatantSlot& c : slots) {
        // Fighters run by the AI don't hold the boulder back; only living players do.
        if (c.active != 1 || sf::is_ai(c.state)) continue;
        const uint8_t ph = sf::phase(c.state);
        if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) continue;
        // Only a player down in the tunnel holds the boulder back: everyone
        // in the hub has a nearest point on the tunnel's line, but one in
        // the town above stands nowhere in it.
        float arc = 0.0f, lateral = 0.0f, floor_y = 0.0f;
        const bool in_tunnel =
            procgen::project_onto_sub_graveyard_tunnel(combatant_world_pos(c.state), arc, lateral, floor_y);
        if (in_tunnel && arc >= kTsSpiralPlayerArcMin && arc <= spline.length) {
            // Set back to 56 rather than paused: a player who enters at 58.5 stops the rise, and
            // once the tunnel is clear the full 4 s rise starts from the bottom.
            t.rearm_timer_s = kTsSpiralWait_s;
            trapf::part_state(t.net) = kTrapPartAtRest;
            return;
        }
    }
    if (t.rearm_timer_s < kTsSpiralBack_s) {
        trapf::part_state(t.net) = kTrapPartRising;
        // At 58 s u is 0.5 and the boulder is 1.4 + 1.375 = 2.775 above the spline; at 60 s it
        // would be at 4.15, the height from which the next drop starts.
        const float u = std::clamp((t.rearm_timer_s - kTsSpiralWait_s) * kTsSpiralRiseRate, 0.0f, 1.0f);
        trapf::part_pos(t.net) =
            spline.sample_at_s(kTsSpiralRest_s).pos + Vec3{0.0f, kTsSpiralRideRaise + kTsSpiralDropSink * u, 0.0f};
        trapf::part_vel(t.net) = Vec3{0.0f, kTsSpiralRiseSpeed, 0.0f};
        // During the rise progress is the share completed, not the rolling angle; the reset puts
        // it back to 0.
        trapf::progress(t.net) = u;
        return;
    }
    // The reset arms the trap and clears the timer, so TrapRearmed is emitted once per cycle.
    reset_spiral_tunnel_boulder(t);
    emit(CombatEventKind::TrapRearmed, 0, 0, t.net.pos, t.net.kind, 1.0f, "");
}

}  // namespace tw
