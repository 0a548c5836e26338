// The kraken's sea limits: lighthouse zones and sea-floor clearance.
#include "server/sim/fauna/kraken_sea_limits.h"

#include <cmath>

#include "shared/base/float_math.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Three limits keep the kraken off the islands and out of the shallows. The first returns a soft
// push that grows toward a zone's centre and leaves the position alone; the other two edit
// position and velocity directly, one at the hard zone rims and one by floor depth. The zones are
// rebuilt from the seed on each enabled call, and a disabled call changes neither position nor
// velocity.
struct LighthouseZone {
    float x, z;
    float soft_radius, soft_scale, soft_gain, hard_radius;
};

constexpr float kRepulsionCap = 2.2f;
constexpr float kDegenerate_m = 0.0001f;
constexpr float kClearance_m = 7.5f;
constexpr float kLookAhead_m = 22.0f;
constexpr float kLookAheadDepth_m = 10.0f;
constexpr float kLookAheadSpeed = 0.25f;
constexpr float kLookAheadStep_m = 8.0f;
constexpr float kLookAheadSteer = 1.35f;
constexpr float kNudgeStep_m = 9.0f;
constexpr float kNudgeMove_m = 8.5f;
constexpr int kNudges = 6;
constexpr float kRingRadii_m[5] = {12.0f, 24.0f, 40.0f, 64.0f, 96.0f};
// Twelve points of 30 degrees close the circle, so this count and the step below must change
// together.
constexpr int kRingPoints = 12;
constexpr float kRingStep_rad = kPi / 6.0f;

// Home island, home pier, then each charted island's dock and shore, in list order.
int lighthouse_zones(uint64_t seed, LighthouseZone (&out)[14]) {
    int n = 0;
    out[n++] = {0.0f, 0.0f, 156.0f, 38.0f, 28.0f, 118.0f};
    out[n++] = {0.0f, 78.5f, 110.0f, 36.0f, 24.0f, 74.0f};
    for (const SeaIsland& isle : charted_sea_islands(seed)) {
        out[n++] = {isle.dock.x, isle.dock.z, 90.0f, 26.0f, 22.0f, 64.0f};
        // In every zone soft_radius - soft_scale equals hard_radius, so the push is exactly
        // soft_gain at the hard rim. Keep that relation when changing a radius.
        out[n++] = {isle.pos.x, isle.pos.z, isle.radius + 36.0f, 22.0f, 26.0f, isle.radius + 14.0f};
    }
    return n;
}

// Positive below the surface at height 0, so larger means deeper.
float depth_at(float x, float z, uint64_t seed) { return -ocean_bathymetry_height(x, z, seed); }

// Central-difference gradient of the floor toward deeper water, offsets of `step`.
void deeper_gradient(float x, float z, float step, uint64_t seed, float& gx, float& gz) {
    // Positive when the floor falls toward +x. The difference is not divided by the distance,
    // since callers want a direction and normalise it.
    gx = ocean_bathymetry_height(x - step, z, seed) - ocean_bathymetry_height(x + step, z, seed);
    gz = ocean_bathymetry_height(x, z - step, seed) - ocean_bathymetry_height(x, z + step, seed);
}

}  // namespace

Vec3 evaluate_kraken_lighthouse_repulsion(const Vec3& pos, uint64_t seed, bool* inside, bool disabled) {
    if (inside != nullptr) *inside = false;
    if (disabled) return Vec3{};
    LighthouseZone zones[14];
    const int n = lighthouse_zones(seed, zones);
    Vec3 push{};
    for (int i = 0; i < n; ++i) {
        const LighthouseZone& zn = zones[i];
        const float dx = pos.x - zn.x;
        const float dz = pos.z - zn.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (!(d < zn.soft_radius)) continue;
        if (inside != nullptr) *inside = true;
        // For the home island, 137 m out gives k = 0.5 and a push of 7, and 118 m gives k = 1 and
        // 28. The cap limits the push to 4.84 times the gain.
        const float k = clampf((zn.soft_radius - d) / zn.soft_scale, 0.0f, kRepulsionCap);
        // At the centre there is no outward direction, so -z is used and the division by zero
        // avoided.
        const float ux = d <= kDegenerate_m ? 0.0f : dx / d;
        const float uz = d <= kDegenerate_m ? -1.0f : dz / d;
        // Pushes of overlapping zones add up.
        push.x += k * k * zn.soft_gain * ux;
        push.z += k * k * zn.soft_gain * uz;
    }
    return push;
}

void enforce_kraken_lighthouse_hard_boundary(Vec3& pos, Vec3& vel, uint64_t seed, bool disabled) {
    if (disabled) return;
    LighthouseZone zones[14];
    const int n = lighthouse_zones(seed, zones);
    for (int i = 0; i < n; ++i) {
        const LighthouseZone& zn = zones[i];
        const float dx = pos.x - zn.x;
        const float dz = pos.z - zn.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (!(d < zn.hard_radius)) continue;
        const float nx = d <= kDegenerate_m ? 0.0f : dx / d;
        const float nz = d <= kDegenerate_m ? -1.0f : dz / d;
        // Zones are taken in list order, and a later one measures from the position an earlier one
        // has set.
        pos.x = zn.x + nx * zn.hard_radius;
        pos.z = zn.z + nz * zn.hard_radius;
        const float into = vel.x * nx + vel.z * nz;
        // Just the inward part of the velocity is removed, so the kraken slides along the rim:
        // (-3, 2) against normal (1, 0) becomes (0, 2).
        if (into < 0.0f) {
            vel.x -= nx * into;
            vel.z -= nz * into;
        }
    }
}

void enforce_kraken_bathymetry_clearance(Vec3& pos, Vec3& vel, uint64_t seed, bool disabled) {
    if (disabled) return;
    // Look ahead along the course.
    const float speed = std::sqrt(vel.x * vel.x + vel.z * vel.z);
    // Also guards the divisions by speed below.
    if (speed > kLookAheadSpeed) {
        const float px = pos.x + vel.x / speed * kLookAhead_m;
        const float pz = pos.z + vel.z / speed * kLookAhead_m;
        if (depth_at(px, pz, seed) < kLookAheadDepth_m) {
            float gx = 0.0f, gz = 0.0f;
            deeper_gradient(px, pz, kLookAheadStep_m, seed, gx, gz);
            const float gl = std::sqrt(gx * gx + gz * gz);
            if (gl > kDegenerate_m) {
                gx /= gl;
                gz /= gl;
            }
            const float vg = vel.x * gx + vel.z * gz;
            if (vg < 0.0f) {
                // Removing 1.35 times the shoreward part turns it around: 4 m/s toward the
                // shallows becomes 1.4 m/s toward deeper water.
                vel.x -= kLookAheadSteer * vg * gx;
                vel.z -= kLookAheadSteer * vg * gz;
            }
        }
    }
    float depth = depth_at(pos.x, pos.z, seed);
    if (depth >= kClearance_m) return;
    // Nudge toward deeper water.
    for (int k = 0; k < kNudges; ++k) {
        float gx = 0.0f, gz = 0.0f;
        deeper_gradient(pos.x, pos.z, kNudgeStep_m, seed, gx, gz);
        const float gl = std::sqrt(gx * gx + gz * gz);
        // A flat floor gives no direction to follow, so the ring search takes over from here.
        if (!(gl > kDegenerate_m)) break;
        gx /= gl;
        gz /= gl;
        pos.x += gx * kNudgeMove_m;
        pos.z += gz * kNudgeMove_m;
        const float vg = vel.x * gx + vel.z * gz;
        if (vg < 0.0f) {
            vel.x -= vg * gx;
            vel.z -= vg * gz;
        }
        depth = depth_at(pos.x, pos.z, seed);
        if (depth >= kClearance_m) return;
    }
    // Search rings for the deepest point.
    for (float r : kRingRadii_m) {
        int best = -1;
        // Starts from the depth at the present spot, so a ring point must beat it to count.
        float best_depth = depth;
        float bx = 0.0f, bz = 0.0f;
        for (int k = 0; k < kRingPoints; ++k) {
            const float a = static_cast<float>(k) * kRingStep_rad;
            const float x = pos.x + r * cos_f(a);
            const float z = pos.z + r * sin_f(a);
            const float dd = depth_at(x, z, seed);
            if (dd > best_depth) {  // strictly deeper; the lower k wins a tie
                best = k;
                best_depth = dd;
                bx = x;
                bz = z;
            }
        }
        // The nearest ring with enough depth wins, even if a wider one is deeper. If none
        // qualifies, pos stays where the nudges left it.
        if (best >= 0 && best_depth >= kClearance_m) {
            pos.x = bx;
            pos.z = bz;
            return;
        }
    }
}

}  // namespace tw
