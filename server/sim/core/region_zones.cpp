#include "server/sim/core/region_zones.h"

#include <algorithm>
#include <cmath>

#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// Half the central-difference span of the island normal, metres; the normal's
// y is the whole span.
constexpr float kNormalHalfStep_m = 0.85f;
constexpr float kNormalSpan_m = 1.7f;

constexpr float kCoveRingX_m = -59.0f;
constexpr float kCoveRingZ_m = 31.5f;
constexpr float kCoveRingRadius_m = 7.5f;
constexpr float kCoveRingY_m = 0.8f;
constexpr float kCoveRingHalfHeight_m = 3.2f;

constexpr float kSanctuaryX_m = -72.0f;
constexpr float kSanctuaryZ_m = -24.0f;
constexpr float kSanctuaryRadius_m = 24.0f;
constexpr float kSanctuaryY_m = 34.0f;
constexpr float kSanctuaryHalfHeight_m = 6.5f;

// The tunnel is searched as if raised this far, so a body standing in it
// matches the stretch it stands in rather than one passing under it.
constexpr float kTunnelSearchLift_m = 1.8f;
constexpr float kFloorSpanMargin_m = 0.01f;
constexpr float kTunnelEndSlack_m = 0.5f;
constexpr float kTunnelHalfWidth_m = 2.8f;
// Where the tunnel widens on its inner (negative lateral) side towards the
// boulder alcove.
constexpr float kTunnelWideCentre_s = 70.5f;
constexpr float kTunnelWideHalfSpan_s = 2.65f;
constexpr float kTunnelWideHalfWidth_m = 5.1f;
constexpr float kTunnelBelowFloor_m = 1.25f;
constexpr float kTunnelClearance_m = 4.35f;
constexpr float kTunnelHeadroom_m = 1.85f;
constexpr float kAlcoveRadius_m = 2.6999998f;
constexpr float kAlcoveBelow_m = 1.0f;
constexpr float kAlcoveAbove_m = 3.8f;

constexpr float kTripStone_s = 58.0f;

float plan_distance(const Vec3& p, float cx, float cz) { return hypot_f(p.x - cx, p.z - cz); }


}  // namespace

float terrain_height_at(float x, float z) { return sample_starter_island_height(x, z); }

Vec3 sample_island_normal(uint64_t seed, IslandBiome biome, float x, float z) {
    const float dx = sample_island_height(seed, biome, x - kNormalHalfStep_m, z) -
                     sample_island_height(seed, biome, x + kNormalHalfStep_m, z);
    const float dz = sample_island_height(seed, biome, x, z - kNormalHalfStep_m) -
                     sample_island_height(seed, biome, x, z + kNormalHalfStep_m);
    // A NaN length fails the threshold inside and gives (0, 0, 0).
    return normalize_or_zero(Vec3{dx, kNormalSpan_m, dz});
}

bool is_in_pirates_cove_torch_ring(const Vec3& p) {
    return std::fabs(p.y - kCoveRingY_m) <= kCoveRingHalfHeight_m &&
           plan_distance(p, kCoveRingX_m, kCoveRingZ_m) <= kCoveRingRadius_m;
}

bool is_in_graveyard_wake_sanctuary(ArenaId arena, const Vec3& p, float margin) {
    if (arena != ArenaId::GraveyardHub || !std::isfinite(margin) || !finite3(p)) return false;
    return std::fabs(p.y - kSanctuaryY_m) <= kSanctuaryHalfHeight_m &&
           plan_distance(p, kSanctuaryX_m, kSanctuaryZ_m) <= kSanctuaryRadius_m + margin;
}

namespace procgen {

bool project_onto_sub_graveyard_tunnel(const Vec3& p, float& arc_length, float& lateral, float& floor_y) {
    // The one tunnel spline of the process (built once, thread-safe).
    const CatmullRomSpline3D& tunnel = forest_spiral_tunnel_spline();
    const SplineProjection3D pr = tunnel.project_point_3d(p, kTunnelSearchLift_m);
    arc_length = pr.frame.s;
    lateral = pr.lateral;
    floor_y = pr.frame.pos.y;
    if (!finite3(p)) return false;

    const Vec3 alcove = spiral_boulder_alcove_world_pos(nullptr);
    if (plan_distance(p, alcove.x, alcove.z) <= kAlcoveRadius_m && alcove.y - kAlcoveBelow_m <= p.y &&
        p.y <= alcove.y + kAlcoveAbove_m) {
        return true;
    }
    if (arc_length < -kTunnelEndSlack_m || arc_length > tunnel.length + kTunnelEndSlack_m) return false;
    const bool widened = std::fabs(arc_length - kTunnelWideCentre_s) <= kTunnelWideHalfSpan_s && lateral < 0.0f;
    const float half_width = widened ? kTunnelWideHalfWidth_m : kTunnelHalfWidth_m;
    if (std::fabs(lateral) > half_width) return false;
    return floor_y - kTunnelBelowFloor_m <= p.y && p.y <= floor_y + kTunnelClearance_m + kTunnelHeadroom_m;
}

bool sub_graveyard_tunnel_arc_may_fall_in(const Vec3& p, float s_lo, float s_hi) {
    return forest_spiral_tunnel_spline().projection_may_reach(p, kTunnelSearchLift_m, s_lo, s_hi);
}

TunnelFloorSpan sub_graveyard_tunnel_floor_span(float s_lo, float s_hi) {
    const CatmullRomSpline3D& tunnel = forest_spiral_tunnel_spline();
    const size_t n = tunnel.frames.size();
    if (n < 2 || !(s_lo <= s_hi)) return {-INFINITY, INFINITY};
    // The floor is the frame at the arc length, a blend of frames
    // floor(s / step) and the next; a frame more each way covers the rounding
    // of the index, and the centimetre that of the blend.
    const float first = std::floor(std::max(s_lo, 0.0f) / tunnel.step) - 1.0f;
    const float last = std::floor(std::min(s_hi, tunnel.length) / tunnel.step) + 2.0f;
    const size_t i0 = first > 0.0f ? static_cast<size_t>(first) : 0;
    const size_t i1 = last < static_cast<float>(n - 1) ? static_cast<size_t>(std::max(last, 0.0f)) : n - 1;
    TunnelFloorSpan span{INFINITY, -INFINITY};
    for (size_t i = std::min(i0, i1); i <= i1; ++i) {
        span.lo = std::min(span.lo, tunnel.frames[i].pos.y);
        span.hi = std::max(span.hi, tunnel.frames[i].pos.y);
    }
    return {span.lo - kFloorSpanMargin_m, span.hi + kFloorSpanMargin_m};
}

Vec3 sub_graveyard_trip_stone_world_pos(float* heading_out) {
    const SplineFrame3D f = forest_spiral_tunnel_spline().sample_at_s(kTripStone_s);
    // The frame's second axis, after the tangent, is its horizontal forward.
    if (heading_out != nullptr) *heading_out = std::atan2(-f.flat_forward.x, -f.flat_forward.z);
    return f.pos;
}

SubGraveyardTunnelSample sample_sub_graveyard_tunnel_at_s(float s) {
    const SplineFrame3D f = forest_spiral_tunnel_spline().sample_at_s(s);
    return SubGraveyardTunnelSample{f.pos, f.flat_forward, f.right};
}

}  // namespace procgen
}  // namespace tw
