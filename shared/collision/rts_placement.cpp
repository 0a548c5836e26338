// The shared RTS foundation rules (see rts_placement.h).
#include "shared/collision/rts_placement.h"

#include <algorithm>
#include <cmath>

#include "shared/collision/building_layout.h"

namespace tw {

namespace {

// Applied after the margin, so a zero size or a negative margin cannot give a rectangle a negative
// half extent.
constexpr float kRpMinHalf_m = 0.05f;
constexpr float kMinFootprintHalf_m = 0.5f, kMaxFootprintHalf_m = 40.0f;
// A ground height below this counts as no ground at all.
constexpr float kLowestSample_m = -500.0f;
constexpr float kDegenerateFloor_m = 1.5f;
// A solved body at most this wide (half extent) in x or z counts as thin.
constexpr float kSolvedBodyMinHalf_m = 0.25f;
constexpr uint32_t kRpAllPartsIntact = 0xFFFFFFFFu;
constexpr uint8_t kRpConstructionComplete = 255;
constexpr uint16_t kRpWholeIntegrityHp = 1000;
constexpr float kBandBelow_m = 0.5f, kMinBandAbove_m = 3.2f;
constexpr float kCircleExtra_m = 0.25f, kCircleMin_m = 0.15f;
// Sample points of the footprint: corners, then edge midpoints.
constexpr float kRpSamples[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};

// Local x of a yaw along (cos, -sin), local z along (sin, cos).
void rp_to_world(float yaw, float lx, float lz, float& wx, float& wz) {
    // The same turn as yaw_quat makes: at a quarter turn local (1, 0) lands on (0, -1).
    const float c = std::cos(yaw), s = std::sin(yaw);
    wx = lx * c + lz * s;
    wz = -lx * s + lz * c;
}

}  // namespace

namespace rts {

PlacementRules placement_rules_for(ArenaId arena) {
    // The values are positional and must keep the order in which PlacementRules takes them. Arenas
    // without a branch of their own get the last set.
    if (arena == ArenaId::PersonalIsland) return PlacementRules{0.0f, 4.0f, 34.0f, -1.5f, 1.25f, 0.40f, 0.45f};
    if (arena == ArenaId::GraveyardHub) return PlacementRules{0.0f, 0.0f, 185.0f, -0.35f, 1.45f, 0.44f, 0.45f};
    return PlacementRules{0.0f, 2.0f, 34.0f, -1.5f, 1.25f, 0.40f, 0.45f};
}

const char* placement_reject_reason_label(PlacementRejectReason reason) {
    switch (reason) {
        case PlacementRejectReason::Accepted: return "Ready to Place Foundation";
        case PlacementRejectReason::OutsideGrounds: return "Outside Buildable Island Grounds";
        case PlacementRejectReason::Waterline: return "Too Close to Waterline";
        case PlacementRejectReason::TooSteep: return "Ground Too Steep for Foundation";
        case PlacementRejectReason::OverlapsStructure: return "Overlaps Existing Structure";
        case PlacementRejectReason::Blocked: return "Blocked by Rock, Tree, or Prop";
        case PlacementRejectReason::InvalidFootprint: return "Invalid Structure Footprint";
    }
    // Reached only by a value outside the enumerators listed above.
    return "Blocked Placement";
}

bool obb_xz_overlaps(float ax, float az, float ahx, float ahz, float ayaw, float bx, float bz, float bhx, float bhz,
                     float byaw, float margin) {
    // The margin is the gap kept between the two: each gives half of it.
    const float grow = 0.5f * margin;
    // For two squares of half extent 1 and a margin of 0.45, each grows to 1.225, so side by side
    // they overlap while their centres are less than 2.45 apart.
    ahx = std::max(ahx + grow, kRpMinHalf_m);
    ahz = std::max(ahz + grow, kRpMinHalf_m);
    bhx = std::max(bhx + grow, kRpMinHalf_m);
    bhz = std::max(bhz + grow, kRpMinHalf_m);
    // Separating axes: the two axes of each rectangle.
    float axes[4][2];
    rp_to_world(ayaw, 1, 0, axes[0][0], axes[0][1]);
    rp_to_world(ayaw, 0, 1, axes[1][0], axes[1][1]);
    rp_to_world(byaw, 1, 0, axes[2][0], axes[2][1]);
    rp_to_world(byaw, 0, 1, axes[3][0], axes[3][1]);
    const float dx = bx - ax, dz = bz - az;
    // Two rectangles are apart as soon as their projections on one of these axes are. ra and rb
    // are half the lengths of those projections.
    for (const auto& n : axes) {
        const float ra = ahx * std::fabs(axes[0][0] * n[0] + axes[0][1] * n[1]) +
                         ahz * std::fabs(axes[1][0] * n[0] + axes[1][1] * n[1]);
        const float rb = bhx * std::fabs(axes[2][0] * n[0] + axes[2][1] * n[1]) +
                         bhz * std::fabs(axes[3][0] * n[0] + axes[3][1] * n[1]);
        // Merely touching counts as apart. A NaN distance never separates, so it reads as an
        // overlap.
        if (std::fabs(dx * n[0] + dz * n[1]) >= ra + rb) return false;
    }
    return true;
}

void measure_building_local_footprint(const procgen::BuildingSpec& spec, float& centre_x, float& centre_z,
                                      float& half_x, float& half_z) {
    // The building as it will stand: a foundation or a ruin claims the
    // ground of its finished body.
    procgen::BuildingSpec local = spec;
    // Solved unturned at the origin, the bounds lie along the building's own axes; a yaw left in
    // would inflate them.
    local.origin = Vec3{};
    local.yaw = 0.0f;
    local.damage.part_levels = kRpAllPartsIntact;
    local.damage.burning_mask = 0;
    local.damage.build_progress = kRpConstructionComplete;
    local.damage.integrity_hp = kRpWholeIntegrityHp;
    const procgen::GeneratedBuildingLayout lay = procgen::solve_building_layout(local);
    const float hx = (lay.bounds_max.x - lay.bounds_min.x) * 0.5f;
    const float hz = (lay.bounds_max.z - lay.bounds_min.z) * 0.5f;
    // Bounds with max below min give negative halves and fall through to the spec's footprint as
    // well.
    if (hx > kSolvedBodyMinHalf_m && hz > kSolvedBodyMinHalf_m) {
        // The body need not be centred on its origin: bounds from -3 to 5 in x give centre 1 and
        // half extent 4.
        centre_x = (lay.bounds_min.x + lay.bounds_max.x) * 0.5f;
        centre_z = (lay.bounds_min.z + lay.bounds_max.z) * 0.5f;
        half_x = std::max(spec.half_width, hx);
        half_z = std::max(spec.half_depth, hz);
        return;
    }
    // A body solved thin or empty claims its spec's footprint about its origin.
    centre_x = 0.0f;
    centre_z = 0.0f;
    half_x = std::max(spec.half_width, kDegenerateFloor_m);
    half_z = std::max(spec.half_depth, kDegenerateFloor_m);
}

// The checks run in a fixed order and the first one to fail gives the reason. height_at must hold
// a callable function and bear points outside the grounds, since it is asked before the radius is
// tested.
PlacementValidationResult validate_building_placement_fn(const procgen::BuildingSpec& spec,
                                                         const PlacementRules& rules,
                                                         const std::vector<PlacementObstacle2D>& obstacles,
                                                         const std::vector<PlacementCircle>& circles,
                                                         const std::function<float(float, float)>& height_at) {
    PlacementValidationResult r;
    auto reject = [&](PlacementRejectReason why) {
        // Values measured before the failure stay in the returned copy.
        r.accepted = false;
        r.reason = why;
        return r;
    };
    // 1.
    if (!finite3(spec.origin) || !std::isfinite(spec.yaw)) return reject(PlacementRejectReason::InvalidFootprint);
    // 2. The solved footprint about the local origin.
    float lcx = 0.0f, lcz = 0.0f;
    measure_building_local_footprint(spec, lcx, lcz, r.half_x, r.half_z);
    // Written as a negated range test so that a NaN extent is refused too.
    if (!(r.half_x >= kMinFootprintHalf_m && r.half_x <= kMaxFootprintHalf_m && r.half_z >= kMinFootprintHalf_m &&
          r.half_z <= kMaxFootprintHalf_m))
        return reject(PlacementRejectReason::InvalidFootprint);
    // 3. The centre within the grounds.
    float ox = 0.0f, oz = 0.0f;
    // The footprint's centre is an offset in the building's axes; it must be turned by the yaw
    // before it is added to the origin.
    rp_to_world(spec.yaw, lcx, lcz, ox, oz);
    const float cx = spec.origin.x + ox, cz = spec.origin.z + oz;
    auto inside = [&](float x, float z) {
        const float dx = x - rules.center_x, dz = z - rules.center_z;
        return std::sqrt(dx * dx + dz * dz) <= rules.radius;
    };
    const float centre_h = height_at(cx, cz);
    if (!inside(cx, cz) || !std::isfinite(centre_h) || centre_h < kLowestSample_m)
        return reject(PlacementRejectReason::OutsideGrounds);
    // 4. Eight samples round the footprint.
    float lo = centre_h, hi = centre_h;
    for (const auto& f : kRpSamples) {
        float wx = 0.0f, wz = 0.0f;
        rp_to_world(spec.yaw, f[0] * r.half_x, f[1] * r.half_z, wx, wz);
        const float x = cx + wx, z = cz + wz;
        const float h = height_at(x, z);
        // The whole outline has to stay within the radius, not just the centre: with half extents
        // 3 and 4 the corners lie 5 m out, so a centre 30 m from the middle fails a radius of 34
        // if a corner points straight outwards.
        if (!inside(x, z) || !std::isfinite(h) || h < kLowestSample_m) return reject(PlacementRejectReason::OutsideGrounds);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    r.lowest = lo;
    r.highest = hi;
    r.centre_height = centre_h;
    // 5-6.
    if (lo <= rules.lowest_ground) return reject(PlacementRejectReason::Waterline);
    const float range = hi - lo;
    // Two limits: the height range itself, and the range over the shorter side, taken as at least
    // 2 m. Half extents 4 and 3 with a range of 1.2 give 1.2 / 6 = 0.2.
    if (range > rules.max_height_range ||
        range / std::max(2.0f * std::min(r.half_x, r.half_z), 2.0f) > rules.max_slope)
        return reject(PlacementRejectReason::TooSteep);
    // 7. Structures whose band meets ours.
    const float band_lo = centre_h - kBandBelow_m;
    // A storey height of 3 gives a band up to 6 m above the centre's ground; one of 1.5 would give
    // 3, so the minimum of 3.2 applies.
    const float band_hi = centre_h + std::max(2.0f * spec.storey_height, kMinBandAbove_m);
    for (const PlacementObstacle2D& o : obstacles) {
        // Structures wholly above or below the band do not count; bands that just touch do.
        if (o.max_y < band_lo || o.min_y > band_hi) continue;
        if (obb_xz_overlaps(cx, cz, r.half_x, r.half_z, spec.yaw, o.center.x, o.center.z, o.half_x, o.half_z, o.yaw,
                            rules.obstacle_margin))
            return reject(PlacementRejectReason::OverlapsStructure);
    }
    // 8. Flow circles.
    for (const PlacementCircle& c : circles) {
        const float c0 = std::cos(spec.yaw), s0 = std::sin(spec.yaw);
        const float dx = c.x - cx, dz = c.z - cz;
        // The inverse of rp_to_world: it brings the circle's centre into the footprint's axes,
        // where the rectangle is upright.
        const float lx = dx * c0 - dz * s0, lz = dx * s0 + dz * c0;
        // Distance from the circle's centre to the rectangle, zero inside it. With half_x 3, a
        // circle of radius 1 at lx = 4, lz = 0 is 1 m away, less than 1.25, and blocks. The
        // minimum reach is above zero, so a centre inside the footprint blocks whatever its
        // radius. Circles have no height and skip the band test.
        const float qx = std::max(std::fabs(lx) - r.half_x, 0.0f), qz = std::max(std::fabs(lz) - r.half_z, 0.0f);
        if (std::sqrt(qx * qx + qz * qz) < std::max(c.radius + kCircleExtra_m, kCircleMin_m))
            return reject(PlacementRejectReason::Blocked);
    }
    r.accepted = true;
    r.reason = PlacementRejectReason::Accepted;
    return r;
}

}  // namespace rts
}  // namespace tw
