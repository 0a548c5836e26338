/*
 * Lays out one arm as a chain of points that starts on a ring around the body and follows one of
 * two curves. With a ship and a working mode, the chain follows a cubic curve over the rail, built
 * in the ship's local frame and then moved to world space. Otherwise it follows a sum of sines
 * driven by time. Nothing is kept between calls, so equal arguments give equal joints.
 */
#include "shared/scene/kraken_tentacles.h"

#include "shared/base/float_math.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr float kRootRadiusEven_m = 6.8f;
constexpr float kRootRadiusOdd_m = 5.8f;
constexpr float kRootTurn_rad = 0.34f;
constexpr float kRootBelowBody_m = 0.85f;
// Gates recoil on the ship curve only; the free sway applies even the smallest recoil.
constexpr float kRecoilBendMin = 0.01f;

// The four weights sum to 1, so t 0 gives exactly p0 and t 1 exactly p3; c1 and c2 only pull the
// curve.
Vec3 bezier(const Vec3& p0, const Vec3& c1, const Vec3& c2, const Vec3& p3, float t) {
    const float u = 1.0f - t;
    const float b0 = u * u * u;
    const float b1 = 3.0f * t * u * u;
    const float b2 = 3.0f * t * t * u;
    const float b3 = t * t * t;
    return Vec3{b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p3.x, b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p3.y,
                b0 * p0.z + b1 * c1.z + b2 * c2.z + b3 * p3.z};
}

}  // namespace

void compute_kraken_tentacle_joints(const Vec3& kraken_pos, float heading, float depth, int tentacle,
                                    const KrakenTentacleNet& arm, const ShipState* ship, float time,
                                    std::array<Vec3, kKrakenMaxJoints>& joints, int& count) {
    // Limiting to 1..8 segments keeps count within 2..9, so the writes below stay inside the
    // nine-element array.
    int n = arm.joints > kKrakenWholeSegments ? kKrakenWholeSegments : static_cast<int>(arm.joints);
    if (n == 0) n = 1;
    count = n + 1;
    const float fi = static_cast<float>(tentacle);
    const float theta = kTwoPi * fi / 8.0f + heading + kRootTurn_rad;
    const float ct = cos_f(theta);
    const float st = sin_f(theta);
    const float a = (tentacle % 2 == 0) ? kRootRadiusEven_m : kRootRadiusOdd_m;
    const float x = kraken_pos.x;
    const float z = kraken_pos.z;
    const Vec3 j0{x + a * ct, depth - kRootBelowBody_m, z + a * st};
    joints[0] = j0;
    const float r = arm.sweep;   // the recoil the arm flinches by
    const uint8_t mode = arm.tentacle_state;

    if (ship != nullptr && mode >= kKrakenArmDeckSweep && mode <= kKrakenArmCrewSnatch) {
        const ShipHullSpec& hull = ship_hull_spec(ship->hull_class);
        const float len = 2.0f * hull.half_length;
        const float h = hull.half_width;
        const float d = hull.deck_height;
        const float rail_h = hull.rail_height;
        const Transform xf = ship_world_transform(*ship);
        const float side = dot(kraken_pos - ship->pos, xf.transform_vector(Vec3{1.0f, 0.0f, 0.0f})) >= 0.0f ? 1.0f : -1.0f;
        // The second modulo keeps a negative index in 0..2. Arms then spread along the hull at
        // -0.16, 0 and +0.16 of its length: arm 5 gives 2, which on a 20 m ship is p = 3.2.
        const int third = ((tentacle % 3) + 3) % 3;
        const float p = len * 0.16f * static_cast<float>(third - 1);
        const Vec3 rail = xf.transform_point(Vec3{side * (h + 0.18f), d + rail_h + 0.25f, p});
        Vec3 c1{j0.x + 0.42f * (rail.x - j0.x), 0.0f, j0.z + 0.42f * (rail.z - j0.z)};
        const float c1_low = depth + 1.6f;
        const float c1_rail = rail.y * 0.55f + 1.2f;
        c1.y = c1_low > c1_rail ? c1_low : c1_rail;
        Vec3 c2_local{};
        Vec3 tip_local{};
        if (mode == kKrakenArmDeckSweep) {
            // A reach of 0..1 slides the tip from -0.26 to +0.26 of the ship's length, and 0.5 is
            // amidships. The tip lies across the deck, on the side away from the body.
            const float m = -0.26f * len + 0.52f * len * clamp01(arm.reach);
            c2_local = Vec3{0.85f * h * side, d + 1.08f, 0.65f * m};
            tip_local = Vec3{-0.78f * h * side, d + 0.98f, m};
        } else if (mode == kKrakenArmHullClamp) {
            c2_local = Vec3{(h + 0.65f) * side, d + rail_h + 2.15f + 0.12f * sin_f(4.5f * time + fi), p};
            tip_local = Vec3{0.35f * h * side, d + 0.36f, 0.85f * p};
        } else {
            const float w = 0.45f * sin_f(5.2f * time + fi);
            c2_local = Vec3{(h + 0.4f) * side, d + 1.65f, p + 0.5f * w};
            tip_local = Vec3{(h + 0.95f) * side, d + 2.65f, p + w};
        }
        const Vec3 c2 = xf.transform_point(c2_local);
        const Vec3 tip = xf.transform_point(tip_local);
        for (int i = 1; i <= n; ++i) {
            // Divides by 8 and not by n, so a shortened arm keeps its place on the whole curve:
            // with n = 4 the last joint sits at t = 0.5.
            const float t = static_cast<float>(i) / 8.0f;
            Vec3 jp = bezier(j0, c1, c2, tip, t);
            if (r > kRecoilBendMin) jp = jp + Vec3{ct * 1.8f * t * r, 1.2f * t * r, st * 1.8f * t * r};
            joints[static_cast<size_t>(i)] = jp;
        }
        return;
    }

    // Free sway: the arm arches up and falls back as it reaches out; recoil droops it.
    const float f = 0.95f * fi + 2.15f * time;
    const float lift = sin_f(0.7f * f);
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / 8.0f;
        const float u = sin_f(f - 2.7f * t);
        const float v = cos_f(0.85f * f + 3.1f * t);
        // Only joints 6 to 8 pass 0.65 (joint 5 is at 0.625), so this extra curl moves the tip end
        // alone.
        const float e = t > 0.65f ? 1.45f * sin_f(f + 5.2f * (t - 0.65f)) : 0.0f;
        // rho runs outward along the arm's bearing and q sideways across it. Both offsets scale
        // with t, which keeps the motion small near the root.
        const float rho = a + 9.8f * t + 1.35f * t * u - 0.6f * e;
        const float q = 1.65f * t * v;
        joints[static_cast<size_t>(i)] =
            Vec3{x + ct * rho - st * q, depth - 0.6f + (8.4f + 1.4f * lift) * sin_f(0.82f * kPi * t) + 0.55f * e - 2.6f * t * r,
                 z + st * rho + ct * q};
    }
}

}  // namespace tw
