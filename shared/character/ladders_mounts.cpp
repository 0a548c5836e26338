/*
 * Moves a warrior along a ladder and a steed across ground or water, one tick per call, writing
 * the result into the record passed in. The ladder step looks for a ladder within grip, climbs it
 * and either keeps the warrior on its face or puts them down behind the top. The steed step
 * settles turning first, because swimming, land speed and leaps push along the new heading. It
 * then takes either the swimming or the land branch, and both return a gait rate to one phase
 * counter. Flags, leap coil and tilt live in the steed's record, so each tick continues from the
 * contact state the last one left.
 */
#include "shared/character/ladders_mounts.h"

#include <algorithm>
#include <cmath>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/locomotion.h"
#include "shared/scene/ground_queries.h"
#include "shared/world/home_island.h"

namespace tw {
namespace {

// These stances exclude one another here, so they are cleared together before climbing is set and
// again on stepping off.
constexpr uint16_t kLadderStanceBits = cf::kStanceSwimming | cf::kStanceSeaFloor | cf::kStanceClimbing;

// The query takes z before y, and y is the height to probe from. In other arenas the caller's
// ground_y stands in, even after the steed has moved within the tick.
float mount_ground(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float y, float z, float ground_y) {
    return mount_samples_ground(arena) ? sample_mount_ground_y(arena, biome, seed, x, z, y) : ground_y;
}

}  // namespace

// On false, out_position and out_velocity are left unwritten, so read them only on true.
// out_ship_id is reset in both cases.
bool step_ladder_climb(CombatantState& s, const Vec3& p, float yaw, float forward, uint8_t buttons,
                       const std::vector<LadderDef>& ladders, float dt, Vec3& out_position,
                       Vec3& out_velocity, uint64_t* out_ship_id, float climb_input, bool was_climbing) {
    if (out_ship_id != nullptr) *out_ship_id = 0;
    // 1. Bodies that cannot hold on, and riders.
    if (is_out_of_fight_phase(cf::phase_u8(s)) || s.mount_id != 0) return false;

    // 2. Going down needs an explicit request.
    const bool jump = (buttons & kBtnJump) != 0;
    // Not pushing up counts as descending, and the next test then wants a real downward request.
    // With forward 0 and climb_input 0 the warrior lets go; forward -0.5 climbs down; jump climbs
    // up whatever the stick says.
    const bool descending = !jump && std::max(forward, climb_input) <= 0.15f;
    if (descending && !(forward < -0.25f || climb_input < -0.15f)) return false;

    // 3. The first ladder in list order that the warrior can hold.
    float sy, cy;
    sincos_f(yaw, sy, cy);
    const LadderDef* hit = nullptr;
    float o = 0.0f;
    float side = 0.0f;
    for (const LadderDef& l : ladders) {
        // The negated comparisons also reject NaN coordinates, which a plain out-of-range test
        // would let through.
        if (!(p.y >= l.base.y - 0.55f && p.y <= l.top_y + 0.2f)) continue;
        // Within 0.15 m of the base a descent no longer finds the ladder, so the warrior is
        // released at the foot.
        if (descending && !(p.y > l.base.y + 0.15f)) continue;
        // The mount height limits only a fresh grab; someone already climbing keeps hold above it.
        if (!was_climbing && !(p.y <= l.max_mount_y)) continue;
        const float dx = p.x - l.base.x;
        const float dz = p.z - l.base.z;
        // Offset along the face normal, positive in front of the ladder. The lateral offset below
        // runs along (-normal.z, normal.x), the same axis the step over the top uses.
        const float depth = l.normal.x * dx + l.normal.z * dz;
        if (!(depth >= -0.38f && depth <= 0.85f)) continue;
        const float lateral = l.normal.x * dz - l.normal.z * dx;
        if (!(std::fabs(lateral) <= l.half_width + 0.35f)) continue;
        if (!(sy * l.normal.x + cy * l.normal.z >= 0.2f)) continue;  // looks at the face
        hit = &l;
        o = depth;
        side = lateral;
        break;
    }
    if (hit == nullptr) return false;
    const LadderDef& l = *hit;

    // 4-5. Climb speed and the pull toward a 0.36 m stand-off.
    float v;
    // A requested speed is used as given, up to 3.4 m/s; without one the climb runs at a fixed 2.6
    // m/s up or down.
    if (std::fabs(climb_input) > 0.15f) v = std::clamp(climb_input, -3.4f, 3.4f);
    else v = descending ? -2.6f : 2.6f;
    out_velocity = Vec3{0.0f, v, 0.0f};
    // Each call closes 35% of the remaining gap. From a depth of 0.85 the pull is -0.49, which
    // brings the warrior about 0.17 m nearer the face.
    const float pull = 0.36f - o;
    out_position = p;
    out_position.y += v * dt;
    out_position.x += l.normal.x * pull * 0.35f;
    out_position.z += l.normal.z * pull * 0.35f;

    // 6. On the ladder.
    uint16_t& stance = cf::stance_flags(s);
    stance = static_cast<uint16_t>((stance & ~kLadderStanceBits) | cf::kStanceClimbing);
    cf::status_flags(s) &= static_cast<uint8_t>(~cf::kStatusGrounded);
    // Leaving here keeps a warrior who starts down from the top from being put straight back on it
    // by the next step.
    if (descending) return true;

    // 7. Over the top: 0.52 m behind the face, walking inward.
    if (out_position.y >= l.top_y - 0.1f) {
        // The grip reaches 0.35 m past the ladder's sides; the clamp brings the exit point back
        // within its width.
        const float a = std::clamp(side, -l.half_width, l.half_width);
        out_position = Vec3{l.base.x - l.normal.z * a - l.normal.x * 0.52f, l.top_y + 0.02f,
                            l.base.z + l.normal.x * a - l.normal.z * 0.52f};
        out_velocity = Vec3{-1.35f * l.normal.x, 0.0f, -1.35f * l.normal.z};
        // Grounded again and out of the climbing stance, the warrior can walk on next tick, though
        // this tick still reports true.
        cf::status_flags(s) |= cf::kStatusGrounded;
        stance = static_cast<uint16_t>(stance & ~kLadderStanceBits);
        if (out_ship_id != nullptr && l.ship_id != 0) *out_ship_id = l.ship_id;
    }
    return true;
}

namespace {

// Step 5: a steed swims at the surface, paddling toward its heading, and climbs out
// where the water gets shallow; returns its gait rate.
float swim_mount(SkeletalMountNet& m, float D, bool gallop_intent, bool leap_held, const Vec3& f, float dt,
                 ArenaId arena, IslandBiome biome, float ground_y, float surface_y, uint64_t seed) {
    using namespace mount_fields;
    uint8_t& fl = flags(m);
    uint8_t& coil = leap_coil(m);
    float& tl = tilt(m);
    // Swimming excludes standing and galloping, and dropping the coil discards a leap charged on
    // land.
    fl = static_cast<uint8_t>((fl & ~(kGrounded | kGalloping)) | kSwimming);
    coil = 0;
    const float speed = D * (D < 0.0f ? 1.55f : (gallop_intent ? 3.95f : 3.1f));
    // Capped at 1 so that a long tick reaches the target speed without overshooting it.
    const float k = std::min(4.8f * dt, 1.0f);
    m.velocity.x += k * (speed * f.x - m.velocity.x);
    m.velocity.z += k * (speed * f.z - m.velocity.z);
    const float below = surface_y - m.position.y;
    // A leap out of the water works only near the surface and over a bottom less than 1.85 m down.
    if (leap_held && below < 1.32f && surface_y - ground_y < 1.85f) {
        m.velocity.y = 4.4f;
    } else {
        // A spring toward floating 1.16 m under the surface: 0.2 m too deep gives 1 m/s upward.
        // The clamp limits how fast a deep steed rises.
        m.velocity.y = std::clamp((surface_y - 1.16f - m.position.y) * 5.0f, -2.2f, 3.2f);
    }
    m.position = m.position + m.velocity * dt;
    const float g = mount_ground(arena, biome, seed, m.position.x, m.position.y + 0.9f, m.position.z, ground_y);
    if (m.position.y <= g) {
        m.position.y = g;
        // Touching bottom ends the swim only where the water is under 1.12 m, the depth at which
        // the caller stops swimming too. In deeper water the steed just rests on the bottom, still
        // swimming.
        if (surface_y - g < 1.12f) {
            m.velocity.y = 0.0f;
            fl = static_cast<uint8_t>((fl & ~kSwimming) | kGrounded);
        }
    }
    tl += std::min(5.0f * dt, 1.0f) * (0.12f - tl);
    const float H2 = std::sqrt(m.velocity.x * m.velocity.x + m.velocity.z * m.velocity.z);
    return 1.25f * H2 + 2.2f;
}

// Step 6, tilt: a grounded steed leans along the slope under it, an airborne one with its
// vertical speed.
float mount_tilt_target(const SkeletalMountNet& m, const Vec3& f, ArenaId arena, IslandBiome biome, uint64_t seed) {
    // Read straight from the record because the flags() accessor needs a non-const steed.
    const uint8_t fl = m.mount_flags;  // the steed's flags byte
    using mount_fields::kGrounded;
    float tilt_target = 0.0f;
    if ((fl & kGrounded) != 0) {
        if (mount_samples_ground(arena)) {
            const float py = m.position.y + 0.9f;
            const float ahead = sample_mount_ground_y(arena, biome, seed, m.position.x + f.x * 0.65f,
                                                               m.position.z + f.z * 0.65f, py);
            const float behind = sample_mount_ground_y(arena, biome, seed, m.position.x - f.x * 0.65f,
                                                                m.position.z - f.z * 0.65f, py);
            const float d = ahead - behind;
            // The samples lie 1.3 m apart, so a 0.4 m rise tilts by about 0.30 rad. A difference
            // over 1.25 m is taken as an edge, not a slope, and leaves the body level.
            if (std::fabs(d) <= 1.25f) tilt_target = std::clamp(atan2_f(d, 1.3f), -0.44f, 0.44f);
        }
    } else {
        tilt_target = std::clamp(0.042f * m.velocity.y, -0.38f, 0.38f);
    }
    return tilt_target;
}

}  // namespace

void step_skeletal_mount_kinematics(SkeletalMountNet& m, bool ridden, float target_yaw, float turn, float throttle,
                                    uint16_t buttons, float dt, ArenaId arena, IslandBiome biome, float ground_y,
                                    bool in_water, float surface_y, uint64_t seed) {
    using namespace mount_fields;
    uint8_t& fl = flags(m);
    uint8_t& coil = leap_coil(m);
    uint8_t& rear = rear_timer(m);
    float& tl = tilt(m);

    // 1. Rearing runs out.
    if (rear != 0) {
        // The rearing flag falls on the tick the timer reaches zero; a timer already at zero
        // leaves the flag alone.
        rear = decay_countdown(rear, dt, 0.65f);
        if (rear == 0) fl &= static_cast<uint8_t>(~kRearing);
    }

    // 2. Inputs.
    const bool riderless_steer = (fl & kSteeredRiderless) != 0;
    // Either of the two riderless bits is enough. Such a steed follows throttle and target_yaw,
    // but reins and leaps need a rider.
    const bool steered = ridden || riderless_steer;
    const float throttle_c = std::clamp(throttle, -1.0f, 1.0f);
    const float D = steered ? throttle_c : 0.0f;
    const float turn_c = ridden ? std::clamp(turn, -1.0f, 1.0f) : 0.0f;
    const bool gallop_intent = steered && (buttons & kMountBtnGallop) != 0 && D > 0.2f;
    const bool leap_held = ridden && (buttons & kMountBtnLeap) != 0;
    const float H = std::sqrt(m.velocity.x * m.velocity.x + m.velocity.z * m.velocity.z);
    const bool was_swimming = (fl & kSwimming) != 0;

    // 3. Turning.
    if (steered) {
        // The faster it runs, the wider it turns: 2.45 rad/s at rest, 1.55 at 11.8 m/s and beyond.
        const float C = was_swimming ? 1.65f : 2.45f - 0.9f * std::clamp(H / 11.8f, 0.0f, 1.0f);
        // Reins past the dead zone override target_yaw, and a positive turn lowers yaw. Without
        // them the steed seeks target_yaw only under forward throttle, so a standing one keeps its
        // heading.
        if (ridden && std::fabs(turn_c) > 0.08f) {
            m.yaw = wrap_angle(m.yaw - turn_c * C * dt);
        } else if (throttle_c > 0.15f) {
            const float rate = riderless_steer ? 5.2f : (was_swimming ? 1.65f : 2.1f);
            const float step = rate * dt;
            const float delta = std::clamp(wrap_angle(target_yaw - m.yaw), -step, step);
            m.yaw = wrap_angle(m.yaw + delta);
        }
    }

    // 4. Heading.
    const Vec3 f{-sin_f(m.yaw), 0.0f, -cos_f(m.yaw)};

    float rate;
    // Entering needs deeper water than staying in, which stops flicker at the edge. In water 1.15
    // m deep a swimmer may go on swimming while a wader keeps walking.
    const bool swim = in_water && surface_y - ground_y >= (was_swimming ? 1.12f : 1.18f) &&
                      surface_y - m.position.y >= (was_swimming ? 0.55f : 0.96f);
    if (swim) {
        // 5. Swimming.
        rate = swim_mount(m, D, gallop_intent, leap_held, f, dt, arena, biome, ground_y, surface_y, seed);
    } else {
        // 6. On land.
        fl &= static_cast<uint8_t>(~kSwimming);
        float w = 1.0f;
        bool may_gallop = true;
        const float depth = surface_y - m.position.y;
        if (in_water && depth > 0.18f) {
            // Wading drag grows with depth: at 0.58 m q is 0.5, speed falls to 77% and galloping
            // is already ruled out, its limit being 0.54 m.
            const float q = std::clamp((depth - 0.18f) / 0.8f, 0.0f, 1.0f);
            w = 1.0f - 0.46f * q;
            may_gallop = q <= 0.45f;
        }
        float K = 0.0f;
        bool galloping = false;
        if (D > 0.05f && gallop_intent && may_gallop) {
            const float road = overland_road_sprint_weight(arena, biome, m.position);
            K = D * 11.8f;
            if (road > 0.0f) K = K * (1.0f + 0.15f * road);
            galloping = true;
        } else if (D > 0.05f) {
            // Two straight pieces that meet at 4.8 m/s: throttle 0.31 gives 2.4 m/s, 0.81 gives
            // 6.3 and full throttle 7.8.
            K = D < 0.62f ? D / 0.62f * 4.8f : 4.8f + (D - 0.62f) / 0.38f * 3.0f;
        } else if (D < -0.05f) {
            K = 2.65f * D;
        }
        if (galloping) fl |= kGalloping;
        else fl &= static_cast<uint8_t>(~kGalloping);
        float target = K * w;
        if (coil != 0) target = target * 0.92f;

        const bool grounded = (fl & kGrounded) != 0;
        const float limit = grounded ? (ridden ? 18.5f : 14.0f) : 4.5f;
        float dx = target * f.x - m.velocity.x;
        float dz = target * f.z - m.velocity.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        const float cap = limit * dt;
        // The velocity change is shortened as a vector, so its direction survives the limit. The
        // second test keeps a tiny length out of the division.
        if (len > cap && len > 1e-5f) {
            dx = dx / len * cap;
            dz = dz / len * cap;
        }
        m.velocity.x += dx;
        m.velocity.z += dz;

        // Vertical: gravity, coiling the leap, the leap itself.
        if (!grounded) {
            coil = 0;
            m.velocity.y -= 19.0f * dt;
        } else if (leap_held) {
            const float held = std::min(static_cast<float>(coil) / 255.0f * 0.38f + dt, 0.38f);
            // At least 1, since 0 means no leap is charging and the release below would be missed.
            coil = static_cast<uint8_t>(std::max(1.0f, std::round(held / 0.38f * 255.0f)));
            m.velocity.y = std::max(m.velocity.y, 0.0f);
        } else if (coil != 0) {
            // A tap (coil under 13) leaps at 6.8 m/s; a full coil reaches 9.35 and, under forward
            // throttle, adds 2.6 m/s along the heading.
            const float R = coil < 13 ? 0.0f : std::clamp((static_cast<float>(coil) - 12.0f) / 243.0f, 0.0f, 1.0f);
            m.velocity.y = 6.8f + 2.55f * R;
            if (D > 0.1f) {
                const float push = 0.8f + 1.8f * R;
                m.velocity.x += f.x * push;
                m.velocity.z += f.z * push;
            }
            coil = 0;
            fl &= static_cast<uint8_t>(~kGrounded);
        } else {
            m.velocity.y = std::max(m.velocity.y, 0.0f);
        }

        m.position = m.position + m.velocity * dt;
        const float g = mount_ground(arena, biome, seed, m.position.x, m.position.y + 0.9f, m.position.z, ground_y);

        // Ground contact.
        if (m.position.y <= g) {
            m.position.y = g;
            // A steed rising faster than this is lifted to the ground but not marked grounded, so
            // a leap that starts on rising terrain is not cancelled.
            if (m.velocity.y <= 0.35f) {
                m.velocity.y = 0.0f;
                fl |= kGrounded;
            }
        } else if ((fl & kGrounded) != 0 && m.position.y <= g + 0.32f && m.velocity.y <= 0.0f) {
            // A steed that was grounded is pulled down across gaps of up to 0.32 m, so walking
            // downhill does not turn into a string of short falls.
            m.position.y = g;
            m.velocity.y = 0.0f;
        } else {
            fl &= static_cast<uint8_t>(~kGrounded);
        }

        // Body tilt along the slope, or with the vertical speed in the air.
        const float tilt_target = mount_tilt_target(m, f, arena, biome, seed);
        tl += std::min(10.0f * dt, 1.0f) * (tilt_target - tl);

        const float H2 = std::sqrt(m.velocity.x * m.velocity.x + m.velocity.z * m.velocity.z);
        // A standing steed still advances its gait at 0.55, a share that fades out by 0.8 m/s.
        rate = 1.18f * H2 + 0.55f * (1.0f - std::min(H2 / 0.8f, 1.0f));
    }

    // 7. Gait.
    m.gait_phase += rate * dt;
    // Wrapping keeps the phase small enough for a float to hold fine steps.
    if (m.gait_phase > 1000.0f) m.gait_phase -= 1000.0f;
}

}  // namespace tw
