// The ship step before physics: leaks, body upkeep, sinking, the helm and
// sails, buoyancy and the hand-written hydrodynamic model, the colosseum
// pool, and the flotsam crates bobbing on the waves.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/naval/naval_rules.h"
#include "server/sim/world/colosseum.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/ocean_waves.h"

namespace tw {

namespace {

// Must stay equal to the 1/60 s that step_ocean_ships uses to turn the tick number into time.
// kSinkPoolDropPerTick_m and kSinkPoolEase are per-tick amounts and don't scale with it, so a new
// tick rate means retuning them too.
constexpr float kMotionDt = 1.0f / 60.0f;
constexpr float kLeakHpPerSecond = 1.4f;
// Drift of the state from the last synced pose beyond 2 cm, or 0.02 rad of yaw, counts as a move
// made by game code and teleports the body.
constexpr float kTeleportDistance_m = 0.02f;
constexpr float kTeleportAngle_rad = 0.02f;

// Sinking.
constexpr float kSinkRaiseDelay_s = 2.2f;
// Newtons per kilogram of base mass at each hull point, about 0.571. Over six points that is about
// 3.43 N/kg, against roughly 9.8 for ordinary gravity, so the hull settles instead of dropping
// freely.
constexpr float kSinkLiftShare = 0.08f / 0.14f;
// At 60 ticks a second this is 1.45 m/s.
constexpr float kSinkPoolDropPerTick_m = 0.024166668f;
constexpr float kSinkPoolFloor_m = -1.6f;
constexpr float kSinkPoolRoll_rad = 0.14f;
// Share of the remaining angle closed each tick. After 60 ticks about 13 % of the gap is left, so
// the wreck leans over smoothly and never overshoots.
constexpr float kSinkPoolEase = 1.0f / 30.0f;
constexpr float kHarbourRowZ_m = 88.5f;
constexpr float kHarbourRowStep_m = 9.5f;

// Helm thresholds.
constexpr float kHelmWeighAnchor = 0.2f;
constexpr float kHelmSailThrottle = 0.25f;

// Buoyancy.
constexpr float kBuoyancyPerMetre = 17142.857f;
constexpr float kBuoyancyDamping = 2350.0f;
// Damping grows linearly with immersion and is capped at twice its base value, reached at 0.70 m.
// A point that barely touches the water is hardly damped.
constexpr float kBuoyancyDampingDepth_m = 0.35f;
constexpr float kSeaMaxImmersion_m = 1.45f;
constexpr float kPoolMaxImmersion_m = 1.85f;
// Forces and torques are multiplied by base mass over this unit, so a 4800 kg hull gets twice
// those of a 2400 kg one and hulls of different mass respond alike.
constexpr float kHullMassUnit_kg = 2400.0f;

// Torques.
constexpr float kRightingSea = 14000.0f;
constexpr float kRightingPoolWaves = 46000.0f;
constexpr float kDampRollSea = 16000.0f;
constexpr float kDampPitchSea = 12000.0f;
constexpr float kDampPoolWaves = 4200.0f;
constexpr float kHeelTurn = 420.0f;
constexpr float kHeelCrosswind = 1800.0f;
constexpr float kKrakenClampYawShare = 0.12f;

// Colosseum pool.
constexpr float kPoolFloorSlip_m = -1.6f;
constexpr float kShipPoolFloor_m = 2.6f;
constexpr float kPoolWaveFloorRise_m = 0.16f;
constexpr float kPoolHoldGain = 2.2f;
// With a gain of 2.2 the pull toward the station saturates once the ship is more than about 0.55 m
// off.
constexpr float kPoolHoldMax = 1.2f;
constexpr float kPoolHoldSway = 0.65f;       // the station sways on z by this share of the wave's amplitude,
constexpr float kPoolHoldSwaySpeed = 0.85f;  // at this share of its speed
constexpr float kPoolRedZ_m = 17.2f;
constexpr float kPoolBlueZ_m = 30.8f;
// The wave patterns 0-2: amplitude, the surface's tilt and speed.
constexpr float kPoolWaveAmp[3] = {0.035f, 0.26f, 0.48f};
constexpr float kPoolWaveSwing[3] = {0.026f, 0.14f, 0.244f};
constexpr float kPoolWaveSpeed[3] = {1.1f, 1.8f, 2.4f};
// Heave and ripple shares add up to 1, so together they never exceed the pattern's amplitude. The
// tilt comes on top.
constexpr float kPoolHeave = 0.72f, kPoolRipple = 0.28f, kPoolRippleSpan = 0.16f;

// Flotsam.
constexpr float kFlotsamLife_s = 300.0f;

// Hydrodynamics.
constexpr float kRudderMax_rad = 0.61086524f;
constexpr float kWarpSpeed = 210.0f;
constexpr float kWarpAccel = 180.0f;
constexpr float kRowOarStroke = 5.5f;
constexpr float kRowThreshold = 0.15f;

// Height is left out on purpose: a ship bobbing on the waves must not count as having been moved.
float motion_horizontal_sq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

Vec3 motion_cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Crates beyond 12 add no further drag: 4 crates divide the speed by 1.26, and 12 or more by 1.78.
float load_divisor(const ShipState& s) {
    return 1.0f + 0.065f * static_cast<float>(std::min<uint16_t>(s.cargo_crates, 12));
}
// Fire takes up to 55 % of the speed: level 50 leaves 0.725, and level 100 or more leaves 0.45.
float fire_share(const ShipState& s) {
    return 1.0f - 0.55f * std::min(static_cast<float>(shipf::fire_level(s)) / 100.0f, 1.0f);
}

}  // namespace

namespace naval {

// Decides whether waves run for one ship and with which pattern. Water below the wave level, or a
// ship lying too low, returns the default wave. The negated comparison also sends a NaN height
// down that path.
PoolWave colosseum_pool_wave(uint8_t water_byte, uint8_t pattern_counter, bool second_brig, float ship_y) {
    PoolWave w;
    if (water_byte < kColosseumPoolWavesLevel || !(ship_y >= kColosseumPoolWavesMinY_m)) return w;
    // The counter may run on freely, as it wraps here: 0, 1, 2, then 0 again. The result indexes
    // the three-entry tables.
    const uint8_t p = static_cast<uint8_t>(pattern_counter % 3);
    w.running = true;
    w.amplitude_m = kPoolWaveAmp[p];
    w.swing_rad = kPoolWaveSwing[p];
    w.speed = kPoolWaveSpeed[p];
    // Half a turn of phase flips the sign of the sine, so one brig heaves up while the other goes
    // down.
    w.phase = second_brig ? kPi : 0.0f;
    return w;
}

// Gives the water level at p for a ship whose origin is o. Because phase and tilt belong to the
// ship, two ships can get different heights at the same point.
float colosseum_pool_water_height(uint8_t water_byte, const PoolWave& wave, float t, const Vec3& p, const Vec3& o,
                                  float yaw, bool brig_in_slip) {
    float h = colosseum_pool_y(water_byte);
    if (wave.running) {
        const float a = wave.phase + wave.speed * t;
        // The ripple travels along x and carries no ship phase, so both brigs see the same one.
        const float ripple = cos_f(kPoolRippleSpan * (p.x - kColosseumX_m) - kPoolHeave * wave.speed * t);
        h += wave.amplitude_m * (kPoolHeave * sin_f(a) + kPoolRipple * ripple);
        // Tilted about the beam axis, the surface rises ahead of the bow as the swing does.
        const float tilt = wave.swing_rad * sin_f(a);
        // The tangent of the tilt is the slope along the bow. At a tilt of 0.244 rad, a point 5 m
        // ahead of the origin is raised by about 1.24 m and one 5 m astern is lowered by as much.
        const Vec3 f = bow_of(yaw);
        h += sin_f(tilt) / cos_f(tilt) * (f.x * (p.x - o.x) + f.z * (p.z - o.z));
    }
    // The level never falls below this floor, so in a drained pool the hull points float on the
    // floor height through the same buoyancy code. The slip's floor lies 4.2 m deeper than the
    // pool's.
    const float floor =
        (brig_in_slip ? kPoolFloorSlip_m : kShipPoolFloor_m) + (wave.running ? kPoolWaveFloorRise_m : 0.0f);
    return std::max(h, floor);
}

// Unit normal of the tilted plane built in colosseum_pool_water_height. Both must use the same
// tilt formula, or the righting torque would fight the buoyancy. Without waves it is straight up.
Vec3 colosseum_pool_surface_up(const PoolWave& wave, float t, float yaw) {
    if (!wave.running) return Vec3{0.0f, 1.0f, 0.0f};
    const float tilt = wave.swing_rad * sin_f(wave.phase + wave.speed * t);
    const Vec3 f = bow_of(yaw);
    const float s = sin_f(tilt);
    return Vec3{-f.x * s, cos_f(tilt), -f.z * s};
}

}  // namespace naval

// Depends on time alone, so equal times give equal wind with nothing stored. The direction swings
// 0.24 rad either side of -0.68, and the speed runs from 9 to 14.
OceanWindState ocean_wind_at(float t) {
    const float theta = 0.24f * sin_f(0.011f * t) - 0.68f;
    OceanWindState w;
    w.dir = Vec3{cos_f(theta), 0.0f, sin_f(theta)};
    w.speed = 2.5f * sin_f(0.019f * t + 1.1f) + 11.5f;
    // For those speeds the factor stays between about 0.78 and 1.22, inside the clamp.
    w.factor = clampf(w.speed / 11.5f, 0.55f, 1.45f);
    return w;
}

// Takes the cosine between bow and wind direction, where 1 means the wind blows straight from
// astern. The pieces meet at their ends: 0.96 dead astern, a best of 1.14 at 0.55, 0.82 abeam,
// 0.38 at -0.35, and a flat 0.04 from -0.65 down to head to wind.
float ship_sail_efficiency(float c) {
    c = clampf(c, -1.0f, 1.0f);
    if (c >= 0.55f) return 1.14f - 0.18f * (c - 0.55f) / 0.45f;
    if (c >= 0.0f) return 0.82f + 0.32f * c / 0.55f;
    if (c >= -0.35f) return 0.82f + 0.44f * c / 0.35f;
    if (c >= -0.65f) return 0.38f - 0.34f * (-0.35f - c) / 0.3f;
    return 0.04f;
}

// Turns the body's present velocity vb into the one wanted after dt. It also advances the rudder,
// oar phase, oar flag and yaw rate stored in the ship, so a second call in the same tick would
// move them twice. A speed_cap of zero or less means no cap, and the cap applies to wind warp
// alone.
Vec3 compute_ship_hydro_velocity(ShipState& ship, const Vec3& vb, float steer, float throttle, float dt,
                                 const OceanWindState& wind, float* heel_out, float speed_cap) {
    const ShipHullSpec& spec = ship_hull_spec(ship.hull_class);
    const uint8_t cls = ship.hull_class;
    const Vec3 f = naval::bow_of(ship.yaw);
    const Vec3 r = naval::starboard_of(ship.yaw);
    const float vf = dot(f, vb);
    const float vr = dot(r, vb);
    const bool warp = ship.sail_state == shipf::kSailWindWarp;
    const bool anchored = (ship.flags & shipf::kFlagAnchored) != 0;
    const uint8_t level = shipf::sail_level(ship);
    steer = clampf(steer, -1.0f, 1.0f);

    // 1. Rudder.
    const float rudder_rate = cls == 1 ? 4.8f : cls == 2 ? 1.85f : 2.5f;
    // Eases toward the wanted angle by a share of the gap. Class 1 closes 8 % of it per 1/60 s
    // tick. The cap of 1 stops a long dt from overshooting.
    ship.rudder += std::min(rudder_rate * dt, 1.0f) * (steer * kRudderMax_rad - ship.rudder);
    // 2. Point of sail.
    const float c = clampf(dot(f, wind.dir), -1.0f, 1.0f);
    const float e = ship_sail_efficiency(c);
    const float w = clampf(wind.factor, 0.55f, 1.45f);
    // 3. Rowing.
    bool rowing = false;
    if (!anchored && !warp && ship.helmsman_id != 0) {
        // With furled sails the oars serve both ways, and for classes other than 0 steering alone
        // brings them out. With sails set they come out to back the ship, or to push ahead when
        // the wind is too far forward for the sails.
        if (level == shipf::kLevelFurled) {
            rowing = std::fabs(throttle) > kRowThreshold || (cls != 0 && std::fabs(steer) > kRowThreshold);
        } else {
            rowing = throttle < -kRowThreshold || (c < -0.35f && throttle > kRowThreshold);
        }
    }
    if (rowing) {
        ship.flags |= shipf::kFlagOarsOut;
        ship.oar_phase += (throttle < -kRowThreshold ? -kRowOarStroke : kRowOarStroke) * dt;
    } else {
        ship.flags = static_cast<uint8_t>(ship.flags & ~shipf::kFlagOarsOut);
    }
    // 4. Yaw rate.
    float& yaw_rate = shipf::yaw_rate(ship);
    float target = 0.0f;
    const float rudder_share = ship.rudder / kRudderMax_rad;
    // Oars can turn a ship that lies still, while the rudder's part grows with speed and is full
    // at 6.5. The stronger of the two wins; they are not added.
    if (rowing && level == shipf::kLevelFurled && cls >= 1 && cls <= 3) {
        const float oar = steer * spec.oar_turn_rate;
        const float helm = rudder_share * 0.42f * std::min(std::fabs(vf) / 6.5f, 1.0f);
        target = std::fabs(oar) >= std::fabs(helm) ? oar : helm;
    } else {
        // Rudder authority grows with speed from a small base. At full rudder and speed 4.25
        // without oars it is 0.03 + 0.5 = 0.53, giving a target of about 0.30 rad/s.
        float a = clampf((rowing ? 0.45f : 0.03f) + std::fabs(vf) / 8.5f, 0.03f, 1.05f);
        if (warp) a = 1.0f;
        target = rudder_share * 0.56f * a;
    }
    // The stored rate follows the target gradually, so the turn has inertia. apply_ship_forces
    // later writes this rate into the body's angular velocity.
    yaw_rate += std::min((cls == 1 ? 4.2f : 1.75f) * dt, 1.0f) * (target - yaw_rate);
    // 5. Heel.
    if (heel_out != nullptr) *heel_out = clampf(vf * yaw_rate * 0.018f, -0.16f, 0.16f);
    // 6. Wind warp.
    if (warp) {
        float s = kWarpSpeed;
        // Fire above 24 or any cargo brings warp down to ordinary full-sail speed, before the load
        // and the cap are applied.
        if (shipf::fire_level(ship) > 24 || ship.cargo_crates > 0) s = spec.full_sail_speed * fire_share(ship);
        s /= load_divisor(ship);
        if (speed_cap > 0.0f && speed_cap < s) s = speed_cap;
        const Vec3 want = f * s;
        Vec3 dv{want.x - vb.x, 0.0f, want.z - vb.z};
        const float len = std::sqrt(dv.x * dv.x + dv.z * dv.z);
        const float step = kWarpAccel * dt;
        // Limits the change to 3 per 1/60 s tick, so reaching 210 from rest takes 70 ticks. The
        // whole horizontal vector is steered, so sideways drift is removed as well.
        if (len > step) dv = dv * (step / len);
        return Vec3{vb.x + dv.x, vb.y, vb.z + dv.z};
    }
    float v = vf;
    if (anchored) {
        // 7. The anchor drags the ship to rest.
        const float drop = std::max(2.5f * dt + (0.0038f * vf * vf + 0.42f) * dt, 9.5f * dt);
        v = vf > 0.0f ? std::max(vf - drop, 0.0f) : std::min(vf + drop, 0.0f);
    } else {
        // 8. Drive.
        float drive = 0.0f;
        if (ship.sail_state == shipf::kSailHalf || ship.sail_state == shipf::kSailFull) {
            const float speed = ship.sail_state == shipf::kSailHalf ? spec.half_sail_speed : spec.full_sail_speed;
            // A ship with nobody at the helm still sails, at 65 % of the drive.
            drive = (ship.helmsman_id != 0 ? 1.0f : 0.65f) * e * w * speed * fire_share(ship) / load_divisor(ship);
        }
        const bool astern = throttle < -kRowThreshold;
        float t = std::max(drive, 0.0f);
        if (rowing && std::fabs(throttle) > kRowThreshold) {
            // Rowing ahead never slows a ship that sails faster than its oars could take it, hence
            // the larger of the two.
            t = astern ? spec.oar_speed_astern : std::max(spec.oar_speed_ahead, drive);
        }
        // 9. Drag or acceleration toward the target speed.
        if (t <= vf || t <= 0.0f) {
            const float g = (0.0038f * vf * vf + 0.42f) * dt;
            if (rowing && astern && t < vf) {
                v = std::max(vf - 3.2f * dt - g, t);
            } else {
                v = vf > 0.0f ? std::max(vf - g, 0.0f) : std::min(vf + g, 0.0f);
            }
        } else {
            // Sail acceleration rises from 4.59 at rest to 5.4 near the target speed. The 0.1
            // guards the division against a tiny target.
            const float a = rowing ? 3.6f : 5.4f * (0.85f + 0.15f * std::min(std::fabs(vf) / std::max(t, 0.1f), 1.0f));
            v = std::min(vf + a * dt, t);
        }
    }
    // 10. Forward, damped lateral and the body's own vertical motion.
    return f * v + r * (vr * std::max(1.0f - std::min(1.55f * dt, 1.0f), 0.0f)) + Vec3{0.0f, vb.y, 0.0f};
}

// Returns the slot of the player steering this ship, or -1 if there is none, the slot is inactive
// or the player is shattered. A helmsman_id can therefore be set while no one gives input.
int ArenaSim::ship_helm_slot(const ShipState& ship) const {
    if (ship.helmsman_id == 0) return -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.entity_id != ship.helmsman_id) continue;
        return s.state.phase == CombatPhase::Shattered ? -1 : i;
    }
    return -1;
}

bool ArenaSim::ship_in_colosseum_pool(const ShipState& ship) const {
    return arena == ArenaId::GraveyardHub &&
           naval::in_ellipse(ship.pos, naval::kColosseumPoolHalfX_m, naval::kColosseumPoolHalfZ_m);
}

// Interactions run before the ships move, so each ship's step already sees their results. All
// ships and crates share one time and one wind for the tick.
void ArenaSim::step_ocean_ships() {
    step_ship_interact_pass();
    if (arena == ArenaId::OpenOcean) queue_dock_landings();
    const float t = static_cast<float>(tick) / 60.0f;
    const OceanWindState wind = ocean_wind_at(t);
    for (size_t i = 0; i < ships.size(); ++i) step_one_ship(i, t, wind);
    for (size_t i = 0; i < flotsam.size();) {
        FlotsamSlot& f = flotsam[i];
        f.age_s += kMotionDt;
        if (f.age_s > kFlotsamLife_s) {
            // After an erase the next crate slides into index i, so i must not advance.
            flotsam.erase(flotsam.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        f.net.pos.y = sample_ocean_wave(f.net.pos.x, f.net.pos.z, t, wind.dir, wind.factor).height;
        ++i;
    }
}

// The order matters: damage and kicks change the state first, then the body is brought in line
// with it, and only then are forces computed from the body. Sinking is tested again after the
// leaks because a leak can bring the hull to zero within this same tick.
void ArenaSim::step_one_ship(size_t index, float t, const OceanWindState& wind) {
    ShipSlot& s = ships[index];
    ShipState& n = s.net;
    // 1. Leaks, then the brig's cannons.
    if (!naval::is_sinking(n) && shipf::leak_rate(n) != 0) {
        const bool always = arena == ArenaId::GraveyardHub && naval::in_colosseum_damage_ellipse(n.pos);
        // Entering the ocean's safe zone stops the leak for good, but not for a crew with an
        // outlaw mark, nor inside the colosseum's damage ellipse.
        if (!always && shipf::outlaw_crew(n) == 0 && is_in_ocean_safe_zone(n.pos, naval::kOceanSeed)) {
            shipf::leak_rate(n) = 0;
        } else {
            // A leak rate of 3 costs 4.2 hull points a second, or 0.07 per tick.
            n.hull_hp = std::max(n.hull_hp - static_cast<float>(shipf::leak_rate(n)) * kLeakHpPerSecond * kMotionDt, 0.0f);
            if (n.hull_hp <= 0.0f) sink_ship(index);
        }
    }
    if (!naval::is_sinking(n) && n.hull_class == static_cast<uint8_t>(ShipHullClass::BroadsideBrig)) {
        step_brig_cannons(s);
    }
    // A shot's pending turn of the hull moves the state, which the body follows below.
    if (s.yaw_kick != 0.0f) {
        // A non-finite kick is dropped, since one NaN in the yaw would spread to the body. The
        // kick is cleared either way, so it acts once.
        if (std::isfinite(s.yaw_kick)) n.yaw = wrap_angle(n.yaw + s.yaw_kick);
        s.yaw_kick = 0.0f;
    }
    // 2. Body upkeep: a state moved by game code teleports the body.
    if (!s.body || !phys::body_is_valid(s.body)) create_ship_body(s);
    // Has to follow the kick above, which reaches the body through this test. Wrapping the
    // difference keeps a yaw crossing from +pi to -pi from looking like a full turn.
    if (motion_horizontal_sq(n.pos, s.last_sync_pos) > kTeleportDistance_m * kTeleportDistance_m ||
        std::fabs(wrap_angle(n.yaw - s.last_sync_yaw)) > kTeleportAngle_rad) {
        phys::body_set_transform(s.body, n.pos, naval::ship_rotation(n.yaw, n.pitch, n.roll));
        phys::body_set_linear_velocity(s.body, n.vel);
        s.last_sync_pos = n.pos;
        s.last_sync_yaw = n.yaw;
    }
    update_ship_mass(s);
    // 3. Sinking ships.
    if (naval::is_sinking(n)) {
        step_sinking_ship(index);
        return;
    }
    // 4. Heavy load.
    if (n.cargo_crates > 0 || (n.flags & shipf::kFlagCarriedCargo) != 0) {
        // The flag is rebuilt each tick. apply_ship_forces sets it again later for a ship the
        // kraken holds, so it lapses by itself after release unless there is cargo.
        n.flags |= shipf::kFlagHeavyLoad;
        if (n.sail_state == shipf::kSailWindWarp) disengage_ship_wind_warp(s, shipf::kSailFull, shipf::kLevelFull, kWarpNoSpeedLimit);
    } else {
        n.flags = static_cast<uint8_t>(n.flags & ~(shipf::kFlagHeavyLoad | shipf::kFlagCarriedCargo));
    }
    // 5. Helm and sails.
    HelmCommand cmd = read_helm_and_set_sails(s);
    // 6. Buoyancy, velocity and torques.
    apply_ship_forces(s, t, wind, cmd);
}

// Turns the helmsman's input into steer and throttle and works the anchor and sails. prev_throttle
// holds the last value read, so that pushing the throttle past a threshold counts once and not on
// every tick it is held.
ArenaSim::HelmCommand ArenaSim::read_helm_and_set_sails(ShipSlot& s) {
    ShipState& n = s.net;
    HelmCommand cmd;
    bool boost_button = false;
    bool anchor_press = false;
    int8_t sail_press = 0;
    const int helm = ship_helm_slot(n);
    if (helm >= 0) {
        CombatantSlot& h = slots[static_cast<size_t>(helm)];
        const float right = h.last_input.move_right;
        const float forward = h.last_input.move_forward;
        // Steering has the opposite sign to the player's rightward input. Non-finite input counts
        // as a centred stick.
        cmd.steer = std::isfinite(right) ? -clampf(right, -1.0f, 1.0f) : 0.0f;
        cmd.throttle = std::isfinite(forward) ? clampf(forward, -1.0f, 1.0f) : 0.0f;
        boost_button = (h.last_input.buttons & kButtonSprint) != 0;
        anchor_press = h.anchor_request != 0;
        sail_press = h.sail_step_request;
        // The two presses are read once.
        h.anchor_request = 0;
        h.sail_step_request = 0;
    }
    bool anchor_done = false;
    if (n.sail_state == shipf::kSailWindWarp) {
        n.flags = static_cast<uint8_t>(n.flags & ~shipf::kFlagAnchored);
        if (helm >= 0 && anchor_press) {
            n.flags |= shipf::kFlagAnchored;
            // Dropping anchor is the helmsman's way out of warp here. anchor_done then stops the
            // same press from being toggled back below, and the code goes on with furled sails.
            disengage_ship_wind_warp(s, shipf::kSailFurled, shipf::kLevelFurled, kWarpLeaveSpeedLimit);
            anchor_done = true;
        } else {
            steer_wind_warp(s, sail_press, cmd);
            s.prev_throttle = cmd.throttle;
            return cmd;
        }
    }
    if (anchor_press && !anchor_done) {
        n.flags ^= shipf::kFlagAnchored;
        anchor_done = true;
    }
    uint8_t& level = shipf::sail_level(n);
    if (helm < 0) {
        // Without a helmsman the level is derived from the sail state, so the next one starts from
        // what is actually set.
        level = n.sail_state == shipf::kSailHalf ? shipf::kLevelHalf
                : n.sail_state == shipf::kSailFull ? shipf::kLevelFull
                                                   : shipf::kLevelFurled;
        return cmd;
    }
    // Using the helm or sails weighs the anchor, except in the tick it was toggled; otherwise a
    // held throttle would cancel the drop at once.
    if (!anchor_done && (sail_press != 0 || std::fabs(cmd.throttle) > kHelmWeighAnchor ||
                         std::fabs(cmd.steer) > kHelmWeighAnchor)) {
        n.flags = static_cast<uint8_t>(n.flags & ~shipf::kFlagAnchored);
    }
    const bool boost = boost_button && cmd.throttle > kHelmSailThrottle;
    // These classes set sail by pushing the throttle forward; classes 1 and 2 need a sail press or
    // the boost.
    const bool raise_class = n.hull_class == 0 || n.hull_class >= 3;
    const uint8_t before = level;
    // Boost jumps straight to full, otherwise one step up: 0 to 1, 1 to 2, and 2 stays.
    auto raised = [&] { return boost ? shipf::kLevelFull : static_cast<uint8_t>(std::min(level + 1, 2)); };
    if (sail_press > 0) {
        level = raised();
    } else if (raise_class && cmd.throttle > kHelmSailThrottle &&
               (s.prev_throttle <= kHelmSailThrottle || level == shipf::kLevelFurled)) {
        level = raised();
    } else if (!raise_class && boost && level == shipf::kLevelFurled) {
        level = shipf::kLevelFull;
    } else if (sail_press < 0) {
        level = static_cast<uint8_t>(level > 0 ? level - 1 : 0);
    } else if (cmd.throttle < -kHelmSailThrottle && s.prev_throttle >= -kHelmSailThrottle && level > 0) {
        level = static_cast<uint8_t>(level - 1);
    } else if (boost && level < shipf::kLevelFull) {
        level = shipf::kLevelFull;
    }
    // Relies on furled, half and full being consecutive sail states in the order of the levels. A
    // sail state of 0 is left alone.
    if (level != before && n.sail_state != 0) n.sail_state = static_cast<uint8_t>(shipf::kSailFurled + level);
    s.prev_throttle = cmd.throttle;
    return cmd;
}

// Needs a valid body already in line with the state. Vertical motion, roll and pitch come from
// forces and torques, while horizontal velocity and yaw rate are set outright from the model.
void ArenaSim::apply_ship_forces(ShipSlot& s, float t, const OceanWindState& wind, const HelmCommand& cmd) {
    ShipState& n = s.net;
    const ShipHullSpec& spec = ship_hull_spec(n.hull_class);
    const float k = spec.base_mass_kg / kHullMassUnit_kg;
    const bool pool = ship_in_colosseum_pool(n);
    const uint8_t flood = colosseum.flood_level;
    // The test for 0 keeps a ship without an id from matching an unset blue brig.
    const bool second = n.ship_id != 0 && n.ship_id == colosseum.blue_brig_id;
    const naval::PoolWave wave =
        pool ? naval::colosseum_pool_wave(flood, colosseum.wave_mode, second, n.pos.y) : naval::PoolWave{};
    const bool waves = wave.running;
    const bool brig = n.hull_class == static_cast<uint8_t>(ShipHullClass::BroadsideBrig);

    // A brig in the drained pool is parked on the floor.
    if (pool && flood == 0 && brig) {
        n.pos = Vec3{naval::kColosseumX_m, kPoolFloorSlip_m, second ? kPoolBlueZ_m : kPoolRedZ_m};
        n.vel = Vec3{};
        n.roll = 0.0f;
        n.pitch = 0.0f;
        n.yaw = wrap_angle(n.yaw);
        shipf::yaw_rate(n) = 0.0f;
        n.flags = static_cast<uint8_t>(n.flags & ~shipf::kFlagOarsOut);
        phys::body_set_transform(s.body, n.pos, naval::ship_rotation(n.yaw, 0.0f, 0.0f));
        phys::body_set_linear_velocity(s.body, Vec3{});
        phys::body_set_angular_velocity(s.body, Vec3{});
        // Recording the pose as synced keeps the next tick from seeing this move as a teleport.
        s.last_sync_pos = n.pos;
        s.last_sync_yaw = n.yaw;
        return;
    }

    // Buoyancy at the six hull points.
    const naval::HullPoints hp = naval::hull_buoyancy_points(n.hull_class);
    const Vec3 origin = phys::body_get_position(s.body);
    const bool in_slip = brig && naval::in_colosseum_dock_slip(n.pos);
    for (const Vec3& local : hp.p) {
        const Vec3 wp = phys::body_get_world_point(s.body, local);
        float h = 0.0f;
        float max_d = kSeaMaxImmersion_m;
        if (pool) {
            h = naval::colosseum_pool_water_height(flood, wave, t, wp, origin, n.yaw, in_slip);
            max_d = kPoolMaxImmersion_m;
        } else {
            h = sample_ocean_wave(wp.x, wp.z, t, wind.dir, wind.factor).height;
        }
        // Depth below the surface, capped so that a deeply plunged point isn't thrown out of the
        // water. Points above the surface get no force.
        const float d = clampf(h - wp.y, 0.0f, max_d);
        if (!(d > 0.0f)) continue;
        const float v = phys::body_get_world_point_velocity(s.body, wp).y;
        float up = k * kBuoyancyPerMetre * d;
        // Damping opposes the point's own vertical speed, so it also quiets roll and pitch. With k
        // = 1, a depth of 0.35 m and a rise of 0.5 m/s, the lift of 6000 N is cut by 1175 N.
        if (d > 0.001f) up += k * (-kBuoyancyDamping * v) * std::min(d / kBuoyancyDampingDepth_m, 2.0f);
        phys::body_apply_force(s.body, Vec3{0.0f, up, 0.0f}, wp, true);
    }

    // Velocity from the hydrodynamic model.
    const Vec3 vb = phys::body_get_linear_velocity(s.body);
    Vec3 w = phys::body_get_angular_velocity(s.body);
    Vec3 vel = compute_ship_hydro_velocity(n, vb, cmd.steer, cmd.throttle, kMotionDt, wind, nullptr, cmd.speed_cap);
    const float vf = dot(naval::bow_of(n.yaw), vb);
    if (kraken.is_ship_clamped(n.ship_id)) {
        // This scales the stored rate, from which the next tick eases on, so the hold compounds
        // while the clamp lasts. The vertical velocity is untouched and the ship still rides the
        // waves.
        shipf::yaw_rate(n) *= kKrakenClampYawShare;
        n.flags |= shipf::kFlagHeavyLoad;
        if (n.sail_state == shipf::kSailWindWarp) {
            n.sail_state = shipf::kSailFull;
            s.warp_target_kind = 0;
        }
        vel.x = 0.0f;
        vel.z = 0.0f;
    }
    // The pool holds a calm ship (and an unmanned anchored one in waves) on its station.
    if (pool && (flood < naval::kColosseumPoolWavesLevel ||
                 (waves && (n.flags & shipf::kFlagAnchored) != 0 && n.helmsman_id == 0))) {
        const float tz = second ? kPoolBlueZ_m : kPoolRedZ_m;
        shipf::yaw_rate(n) = 0.0f;
        n.flags = static_cast<uint8_t>(n.flags & ~shipf::kFlagOarsOut);
        vel.x = clampf(kPoolHoldGain * (naval::kColosseumX_m - n.pos.x), -kPoolHoldMax, kPoolHoldMax);
        vel.z = clampf(kPoolHoldGain * (tz - n.pos.z), -kPoolHoldMax, kPoolHoldMax);
        if (waves) vel.z += kPoolHoldSway * wave.amplitude_m * sin_f(wave.phase + kPoolHoldSwaySpeed * wave.speed * t);
    }

    // Torques: righting, damping and heel.
    const Quat rot = phys::body_get_rotation(s.body);
    const Vec3 u = rot.rotate(Vec3{0.0f, 1.0f, 0.0f});
    const Vec3 target_up = naval::colosseum_pool_surface_up(wave, t, n.yaw);
    const float sy = sin_f(n.yaw);
    const float cy = cos_f(n.yaw);
    // The cross product points along the axis that turns the hull's up toward the target and grows
    // with the sine of the angle between them. Outside the pool's waves the target is straight up,
    // and the sea's slope acts through the buoyancy points alone.
    Vec3 torque = motion_cross(u, target_up) * (k * (waves ? kRightingPoolWaves : kRightingSea));
    torque.x += -k * (waves ? kDampPoolWaves : kDampRollSea) * w.x;
    torque.z += -k * (waves ? kDampPoolWaves : kDampPitchSea) * w.z;
    const float sail_share = n.sail_state == shipf::kSailFull ? 1.0f : n.sail_state == shipf::kSailHalf ? 0.55f : 0.0f;
    // Wind across the beam. At yaw 0 under full sail, a wind along +x gives a torque about -z,
    // which leans the mast toward +x, downwind.
    const float crosswind = cy * wind.dir.x - sy * wind.dir.z;
    // Uses the yaw rate after the kraken and the pool hold have changed it, so a held ship doesn't
    // heel for a turn it isn't making.
    const float e = k * (vf * shipf::yaw_rate(n) * kHeelTurn) + k * sail_share * crosswind * kHeelCrosswind;
    torque = torque - Vec3{sy, 0.0f, cy} * e;
    phys::body_apply_torque(s.body, torque, true);

    // A cannon's recoil rolls the hull once.
    const float recoil = std::isfinite(s.recoil_impulse) ? s.recoil_impulse : 0.0f;
    // Acts about the same fore-and-aft axis as the heel. The impulse is zeroed afterwards so that
    // one shot isn't applied again next tick.
    w.x -= sy * recoil;
    w.z -= cy * recoil;
    s.recoil_impulse = 0.0f;
    // Roll and pitch rates are carried over from the body, while yaw comes from the model alone;
    // any yaw the physics produced is replaced.
    phys::body_set_angular_velocity(s.body, Vec3{w.x, shipf::yaw_rate(n), w.z});
    phys::body_set_linear_velocity(s.body, vel);
}

void ArenaSim::step_sinking_ship(size_t index) {
    ShipSlot& s = ships[index];
    ShipState& n = s.net;
    s.sinking_time_s += kMotionDt;
    n.flags = static_cast<uint8_t>(n.flags & ~shipf::kFlagOarsOut);
    if (arena == ArenaId::GraveyardHub && naval::in_colosseum_damage_ellipse(n.pos)) {
        // From a height of 2.6 m the wreck reaches the floor at -1.6 m after 174 ticks, about 2.9
        // s. This branch returns before the harbour code, so a ship lost here isn't raised by it
        // while it lies in the ellipse.
        n.pos.y = std::max(n.pos.y - kSinkPoolDropPerTick_m, kSinkPoolFloor_m);
        n.vel = Vec3{};
        shipf::yaw_rate(n) = 0.0f;
        n.pitch += (0.0f - n.pitch) * kSinkPoolEase;
        n.roll += (kSinkPoolRoll_rad - n.roll) * kSinkPoolEase;
        phys::body_set_transform(s.body, n.pos, naval::ship_rotation(n.yaw, n.pitch, n.roll));
        phys::body_set_linear_velocity(s.body, Vec3{});
        phys::body_set_angular_velocity(s.body, Vec3{});
        s.last_sync_pos = n.pos;
        s.last_sync_yaw = n.yaw;
        return;
    }
    // For 2.2 s the body sinks under physics with reduced lift. Returning here skips the water
    // model, so neither helm nor sails act on it.
    if (s.sinking_time_s < kSinkRaiseDelay_s) {
        const float lift = kSinkLiftShare * ship_hull_spec(n.hull_class).base_mass_kg;
        const naval::HullPoints hp = naval::hull_buoyancy_points(n.hull_class);
        for (const Vec3& local : hp.p) {
            phys::body_apply_force(s.body, Vec3{0.0f, lift, 0.0f}, phys::body_get_world_point(s.body, local), true);
        }
        return;
    }
    // Raised again in the home harbour, whole and empty.
    n.pos = Vec3{(static_cast<float>(index % 4) - 1.5f) * kHarbourRowStep_m, 0.0f, kHarbourRowZ_m};
    n.yaw = kPi;
    n.vel = Vec3{};
    shipf::yaw_rate(n) = 0.0f;
    n.pitch = 0.0f;
    n.roll = 0.0f;
    n.hull_hp = n.hull_max_hp;
    n.sail_state = shipf::kSailFurled;
    shipf::sail_level(n) = shipf::kLevelFurled;
    // Assigned, not added, so anchor, oars, load and the other flags are all dropped at once.
    n.flags = shipf::kFlagProtected;
    // Must return to zero, or the next sinking would skip its 2.2 s and jump straight to the
    // harbour.
    s.sinking_time_s = 0.0f;
    phys::body_set_transform(s.body, n.pos, naval::ship_rotation(n.yaw, 0.0f, 0.0f));
    phys::body_set_linear_velocity(s.body, Vec3{});
    phys::body_set_angular_velocity(s.body, Vec3{});
    s.last_sync_pos = n.pos;
    s.last_sync_yaw = n.yaw;
}

}  // namespace tw
