// The pirates' cove on the hub island's west side: seen from the sea, a
// masonry sea gate with the waterfall and the wreck of the galley in the
// shallows; inside the hub, the cavern shell, the spring grotto with its
// pool and rill, the docks and hoist, and then the cavern under the
// graveyard (sub_graveyard_cavern.cpp).
#include "client/mesh/batch/mesh_batch.h"

#include "client/mesh/underground/island_subterranean.h"
#include "client/mesh/underground/pirates_cove.h"
#include "client/mesh/sea/ship_assembly.h"
#include "client/shapes/masonry_stones.h"
#include "shared/base/float_math.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/collision/landmark.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/graveyard_cavern.h"

#include <algorithm>
#include <array>

namespace tw {

namespace cove_detail {

// Draws one cove scene for two views, and a single flag, hub_interior, decides which pieces each
// view gets. The entry point at the end of the file runs the step helpers in order, and they
// append to the batch at absolute positions. Stones that never change are built once into
// function-local caches and copied in from there, while the pieces that take the time are made
// again on each call. The wreck is not a live ship: a fixed ship record is filled in and handed to
// the ordinary galley builder with a wind computed from the time.
constexpr Vec3 kWater{0.06f, 0.32f, 0.38f};
constexpr float kGlowMaterial = 1.0f;
constexpr float kStoneBand = 28.0f;

// The waterfall meets the water at a different height in each view; the entry point picks the
// level together with the matching arena.
constexpr float kHubFallWater_m = -0.35f, kSeaFallWater_m = 0.0f;

Transform cove_at(const Vec3& p) { return Transform{p, Quat{}}; }

// Step 1 (exterior): two crag pillars and an arch of seven lintels.
void add_sea_gate(MeshBatch& b) {
    using procgen::MasonryStoneKind;
    const Vec3 pillar{4.2f, 13.5f, 3.2f};
    b.add_masonry_stone(MasonryStoneKind::Crag, cove_at({-116.5f, 12.5f, 18.6f}), pillar, {0.2288f, 0.22f, 0.2112f}, 880,
                        0.48f, kStoneBand);
    b.add_masonry_stone(MasonryStoneKind::Crag, cove_at({-116.5f, 12.5f, 49.4f}), pillar, {0.2288f, 0.22f, 0.2112f}, 881,
                        0.48f, kStoneBand);
    for (int i = 0; i < kCoveArchStones; ++i) {
        // Runs from -1 at the first stone through 0 at the crown to 1 at the last. The divisor 6
        // is the stone count less one, so it has to change with kCoveArchStones. The end stones
        // sit at z 20 and 48, 2.6 m below the crown, and the tilt of up to 0.42 rad follows the
        // fall of the curve on either side.
        const float l = 2.0f * static_cast<float>(i) / 6.0f - 1.0f;
        const Transform f{{-116.5f, 21.5f - 2.6f * l * l, 34.0f + 14.0f * l},
                          Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, 0.42f * l)};
        b.add_masonry_stone(MasonryStoneKind::DressedBlock, f, {4.8f, 2.8f, 3.2f},
                            Vec3{0.26f, 0.25f, 0.24f} * (0.94f + 0.08f * (1.0f - std::fabs(l))),
                            static_cast<uint32_t>(885 + i), 0.52f, kStoneBand);
    }
}

// Step 3.3: the pool's three rings of water, a fan in the middle.
void add_pool(MeshBatch& b) {
    const Vec3 C = kPiratesCoveSpringGrottoPos, up{0.0f, 1.0f, 0.0f};
    constexpr float D = 2.4f, R = 4.4f, kRimOut = 0.35f;
    // Gives a corner at the fraction t of the way out to 4.75 m. The depth g falls with the square
    // of t, so the bowl is flat in the middle and steep at the rim: 2.4 at the centre, 2.14 at a
    // third, 1.36 at two thirds and 0.06 at the edge. The calls below pass C.y - g as well, the
    // height of the bed under that corner.
    const auto corner = [&](float t, float angle, Vec3& p, float& g, float& s) {
        const float r = t * (R + kRimOut);
        p = Vec3{C.x + r * cos_f(angle), C.y, C.z + r * sin_f(angle)};
        g = D + (0.06f - D) * t * t;
        s = 2.0f - 1.94f * t;
    };
    for (int k = 0; k < kCovePoolRings; ++k) {
        const float t0 = static_cast<float>(k) / kCovePoolRings, t1 = static_cast<float>(k + 1) / kCovePoolRings;
        for (int j = 1; j <= kCovePoolSegments; ++j) {
            const float a0 = kTwoPi * static_cast<float>(j - 1) / kCovePoolSegments;
            const float a1 = kTwoPi * static_cast<float>(j) / kCovePoolSegments;
            Vec3 o0, o1, i0, i1;
            float go0, so0, go1, so1, gi0, si0, gi1, si1;
            corner(t1, a0, o0, go0, so0);
            corner(t1, a1, o1, go1, so1);
            corner(t0, a0, i0, gi0, si0);
            corner(t0, a1, i1, gi1, si1);
            // In the innermost ring both inner corners fall on the centre, so the second triangle
            // of the quad would have no area and is left out.
            if (k == 0) {
                b.push_ocean_tri(i0, up, kWater, gi0, C.y - gi0, si0, o0, up, kWater, go0, C.y - go0, so0, o1, up,
                                 kWater, go1, C.y - go1, so1);
                continue;
            }
            b.push_ocean_tri(i0, up, kWater, gi0, C.y - gi0, si0, o0, up, kWater, go0, C.y - go0, so0, o1, up, kWater,
                             go1, C.y - go1, so1);
            b.push_ocean_tri(i0, up, kWater, gi0, C.y - gi0, si0, o1, up, kWater, go1, C.y - go1, so1, i1, up, kWater,
                             gi1, C.y - gi1, si1);
        }
    }
}

// A point of the rill's two legs at t in [0, 1].
Vec3 rill_point(float t) {
    const auto& P = kPiratesCoveSpringRillPts;
    // Each leg takes half of the range of t, whatever its length. With 14 segments the joint after
    // segment 7 has t = 0.5 and lands exactly on the bend P[1]; an odd count would cut that
    // corner.
    if (t < 0.5f) return P[0] + (P[1] - P[0]) * (2.0f * t);
    return P[1] + (P[2] - P[1]) * (2.0f * t - 1.0f);
}

// Step 3.5: the rill from the pool's outlet to the sea, widening as it goes.
void add_rill(MeshBatch& b) {
    constexpr float kEdgeDepth = 0.0648f, kMidDepth = 0.36f, kThird = 0.35f;
    for (int i = 1; i <= kCoveRillSegments; ++i) {
        const Vec3 A = rill_point(static_cast<float>(i - 1) / kCoveRillSegments);
        const Vec3 B = rill_point(static_cast<float>(i) / kCoveRillSegments);
        const Vec3 d = normalize_or_zero(B - A);
        // The side vector is kept level, so both banks have the height of the middle line even
        // where the rill runs downhill. A vertical segment would have a zero side vector and no
        // width.
        const Vec3 s = normalize_or_zero(Vec3{-d.z, 0.0f, d.x});
        Vec3 n = normalize_or_zero(cross(d, s));
        // With s built this way the cross product points down on a sloping or level run: d = (1,
        // 0, 0) gives s = (0, 0, 1) and n = (0, -1, 0). Without the flip the water's normals would
        // face the ground.
        if (n.y < 0.0f) n = n * -1.0f;
        // One half width serves both ends of a segment, so the banks move out by 0.6 / 14, about
        // 0.04 m, from one segment to the next.
        const float w = cove_rill_half_width(i);
        const Vec3 LA = A - s * w, RA = A + s * w, LB = B - s * w, RB = B + s * w;
        // The flags mark which corners lie on a bank. Those get the shallow depth and the middle
        // line the deep one, which gives the bed a V shape across the four triangles below.
        const auto edge = [&](const Vec3& p, const Vec3& q, const Vec3& r, bool pe, bool qe, bool re) {
            const float dp = pe ? kEdgeDepth : kMidDepth, dq = qe ? kEdgeDepth : kMidDepth,
                        dr = re ? kEdgeDepth : kMidDepth;
            b.push_ocean_tri(p, n, kWater, dp, p.y - dp, kThird, q, n, kWater, dq, q.y - dq, kThird, r, n, kWater, dr,
                             r.y - dr, kThird);
        };
        edge(LA, LB, B, true, true, false);
        edge(LA, B, A, true, false, false);
        edge(A, B, RB, false, false, true);
        edge(A, RB, RA, false, true, true);
    }
}

// Step 3: sconces, then the pool, boil and rill in one range casting no shadow.
void add_spring_grotto(MeshBatch& b, float time) {
    // The two sconces hang 6.2 m apart at the same height, and the direction given to each points
    // at the other.
    b.add_crypt_sconce({-71.656563f, 2.8f, 17.131954f}, {-0.92498845f, 0.0f, 0.37999523f}, time, 294);
    b.add_crypt_sconce({-77.391489f, 2.8f, 19.487925f}, {0.92498845f, 0.0f, -0.37999523f}, time, 295);
    // The range runs from here to the end of the function. The sconces have to stay above it, and
    // new water pieces belong below it.
    const MeshBatch::ScopedShadowRange water(b, true, false);
    add_pool(b);
    b.emit_water_boil_dome(kPiratesCoveSpringGrottoPos + Vec3{0.0f, 0.02f, 0.0f}, 1.75f, 1.75f, 0.16f, true, 16, 3);
    add_rill(b);
}

// Step 4: three crag stones around the wreck.
void add_wreck_stones(MeshBatch& b) {
    // Only x and z follow the wreck; the heights are absolute. If the wreck is raised or lowered,
    // the stones have to be adjusted by hand.
    const Vec3 W = kVivudorReefWreck.pos;
    struct Stone {
        Vec3 at;
        Quat rot;
        Vec3 size, colour;
        uint32_t seed;
    };
    const std::array<Stone, 3> stones{{
        {{W.x - 3.2f, -0.4f, W.z - 8.5f}, {0.028929f, 0.20232f, -0.107601f, 0.97296f}, {3.8f, 2.4f, 4.5f},
         {0.2392f, 0.23f, 0.2208f}, 895},
        {{W.x + 3.4f, 0.2f, W.z + 4.2f}, {0.056765f, -0.297899f, 0.069728f, 0.950354f}, {4.2f, 2.8f, 5.2f},
         {0.2496f, 0.24f, 0.2304f}, 896},
        {{W.x - 1.5f, -0.2f, W.z + 11.5f}, {}, {3.6f, 2.2f, 3.8f}, {0.234f, 0.225f, 0.216f}, 897},
    }};
    for (const Stone& s : stones)
        b.add_masonry_stone(procgen::MasonryStoneKind::Crag, Transform{s.at, s.rot}, s.size, s.colour, s.seed, 0.54f,
                            kStoneBand);
}

// Steps 5-6: the galley as a weathered wreck and its lanterns.
void add_wreck(MeshBatch& b, float time) {
    const VivudorReefWreckAnchors& a = kVivudorReefWreck;
    const ShipState wreck = cove_wreck_record();
    add_true_scale_argonaut_galley(b, wreck, time, cove_wind_dir(time), false, true);
    Vec3 ya, yb;
    vivudor_reef_wreck_yardarm_world(ya, yb, a);
    for (const Vec3& e : {ya, yb})
        b.add_box(cove_at(e - Vec3{0.0f, 0.28f, 0.0f}), {0.15f, 0.22f, 0.15f}, {1.0f, 0.68f, 0.22f}, true, kGlowMaterial);
    // The masthead offset is turned by the wreck's angles before the position is added, so the
    // lantern stays on the leaning mast. The last 1.05 m is added after the turn and goes straight
    // up.
    const Vec3 mast = vivudor_reef_wreck_rotation(a).rotate({0.0f, 18.5f, -4.4f}) + a.pos + Vec3{0.0f, 1.05f, 0.0f};
    b.add_box(cove_at(mast), {0.18f, 0.24f, 0.18f}, {1.0f, 0.72f, 0.24f}, true, kGlowMaterial);
}

// Step 7: the cove's docks, the gangway torch and disc, and the hoist frame.
void add_docks_and_hoist(MeshBatch& b, float time) {
    b.add_landmark_mesh_asset(procgen::hub_cove_landmarks(), {});
    const Vec3 G = kVivudorReefWreck.landing, H = kVivudorReefWreck.far_marker;
    b.add_cresset_torch(G + Vec3{-2.25f, 0.0f, 1.55f}, time, 241);
    b.add_local_tube(cove_at(G + Vec3{1.55f, 0.05f, -0.95f}), {0.0f, -0.05f, 0.0f}, {0.0f, 0.05f, 0.0f}, 0.34f, 0.34f,
                     {0.6f, 0.46f, 0.28f}, 10, 8.94f, 0.0f, true);
    // Box sizes are half extents: the posts reach from H.y to H.y + 9.6, and the beam's underside
    // at 9.51 overlaps their tops, leaving no gap.
    for (const float sx : {-1.05f, 1.05f})
        b.add_box(cove_at({H.x + sx, H.y + 4.8f, H.z}), {0.16f, 4.8f, 0.16f}, kCoveDarkWood, false, 4.94f);
    b.add_box(cove_at({H.x, H.y + 9.65f, H.z}), {1.25f, 0.14f, 0.22f}, kCoveDarkWood * 1.08f, false, 4.95f);
    // The quarter turn about z lays the tube's axis along x, so the wheel stands upright beneath
    // the beam.
    b.add_local_tube(Transform{{H.x, H.y + 9.42f, H.z}, Quat{0.0f, 0.0f, 0.70710677f, 0.70710677f}},
                     {0.0f, -0.045f, 0.0f}, {0.0f, 0.045f, 0.0f}, 0.26f, 0.26f, kCoveIron, 12, 2.95f, 0.0f, true);
    b.add_box(cove_at({H.x, H.y - 0.02f, H.z}), {0.95f, 0.04f, 0.95f}, kCoveWood, false, 4.95f);
    b.add_climbable_ladder({H.x, H.y + 0.05f, H.z - 0.85f}, {H.x, H.y + 9.1f, H.z - 0.85f}, {0.0f, 0.0f, -1.0f}, 0.72f,
                           false);
    b.add_local_tube(Transform{}, {H.x, H.y + 3.2f, H.z}, {H.x, H.y + 9.4f, H.z}, 0.036f, 0.036f,
                     {0.56f, 0.43f, 0.25f}, 8, 38.94f, 0.0f, true);
}

// Step 8: the yard over the wreck, lantern to lantern.
void add_yard(MeshBatch& b) {
    // The bar's half length of 2.8 around x = -82 puts its ends at -84.8 and -79.2, the lantern
    // positions below. The lantern tops at 7.73 reach just into the bar, whose underside is at
    // 7.7. Move them together, since nothing here is derived from the wreck's anchors.
    b.add_box(cove_at({-82.0f, 7.8f, 52.6f}), {2.8f, 0.1f, 0.1f}, kCoveWood * 1.12f, false, 4.95f);
    for (const float x : {-84.8f, -79.2f})
        b.add_box(cove_at({x, 7.58f, 52.6f}), {0.11f, 0.15f, 0.11f}, {1.0f, 0.66f, 0.2f}, true, kGlowMaterial);
}

}  // namespace cove_detail

float cove_rill_half_width(int segment) {
    // The last segment gets 1.45 + 0.6 * 13 / 14, about 2.01 m. The factor counts from segment -
    // 1, so numbering from 0 would start the rill too narrow.
    return 1.45f + 0.6f * static_cast<float>(segment - 1) / kCoveRillSegments;
}

ShipState cove_wreck_record() {
    const VivudorReefWreckAnchors& a = kVivudorReefWreck;
    // Fields not set below stay zeroed. The record is made afresh on each call, so nothing carries
    // over from frame to frame.
    ShipState s{};
    s.ship_id = kCoveWreckShipId;
    s.pos = a.pos;
    s.yaw = a.yaw, s.pitch = a.pitch, s.roll = a.roll;
    s.hull_hp = 300.0f, s.hull_max_hp = 520.0f;
    s.sail_state = 2;
    shipf::fire_level(s) = 28;  // the sail's burn
    s.hull_class = kArgonautGalleyClass;
    return s;
}

Vec3 cove_wind_dir(float time) {
    // The heading swings 0.24 rad to either side of -0.68, from -0.92 to -0.44, and takes about
    // 571 seconds for a full swing. The result is level and of unit length; at time 0 it is about
    // (0.78, 0, -0.63).
    const float phi = 0.24f * sin_f(0.011f * time) - 0.68f;
    return {cos_f(phi), 0.0f, sin_f(phi)};
}

// Generates the cave again on every call and keeps no copy, so the caller should hold on to the
// result.
std::vector<GpuVertex> build_pirates_cove_shell_vertices() {
    std::vector<GpuVertex> v;
    MeshBatch::convert_subterranean_cave_verts(
        generate_island_subterranean_mesh(kHomeIslandSeed, IslandBiome::HomeFjord, kSubterraneanCacheScale), v, {});
    return v;
}

namespace {

// Stones that never move (the sea gate, the wreck's crags): built once, with
// their bounding sphere.
struct CoveStoneCache {
    std::vector<GpuVertex> vertices;
    Vec3 centre{};
    float radius = 0.0f;
};

// Runs the given step on a private batch and takes over its vertices. Anything else the step
// records in that batch is dropped with it, so the step may produce nothing but vertices. The
// radius is half the box diagonal plus a 0.5 m margin: a box of 4 by 4 by 2 has a diagonal of 6
// and gets 3.5. With no vertices the sphere is 0.5 m at the origin.
CoveStoneCache build_cove_stones(void (*add)(MeshBatch&)) {
    MeshBatch b;
    add(b);
    CoveStoneCache c;
    c.vertices = std::move(b.vertices);
    Vec3 lo{}, hi{};
    for (size_t i = 0; i < c.vertices.size(); ++i) {
        const Vec3 p{c.vertices[i].pos[0], c.vertices[i].pos[1], c.vertices[i].pos[2]};
        // The first vertex starts both corners. Starting from zero would stretch the box to the
        // origin, over a hundred metres from the sea gate, and swell the sphere.
        lo = i == 0 ? p : Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = i == 0 ? p : Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    c.centre = (lo + hi) * 0.5f;
    c.radius = length(hi - lo) * 0.5f + 0.5f;
    return c;
}

const CoveStoneCache& sea_gate_cache() {
    // Built on the first call, and C++ makes other threads wait until it is finished. Later calls
    // return the same object, so changes to the stones' inputs after that have no effect.
    static const CoveStoneCache cache = build_cove_stones(cove_detail::add_sea_gate);
    return cache;
}

const CoveStoneCache& wreck_stones_cache() {
    // Kept apart from the gate's cache because both views draw these stones, while the gate is
    // drawn only from the sea.
    static const CoveStoneCache cache = build_cove_stones(cove_detail::add_wreck_stones);
    return cache;
}

void append_cove_stones(MeshBatch& b, const CoveStoneCache& c) {
    b.append_cached_range(c.vertices, c.centre, c.radius, false, false);
}

}  // namespace

void MeshBatch::add_pirates_cove_cavern(float time, bool hub_interior) {
    using namespace cove_detail;
    if (!hub_interior) append_cove_stones(*this, sea_gate_cache());
    // Arena, water level and the final flag depend on the same condition and have to agree, or the
    // fall would be built for one view at the other's water level.
    emit_volumetric_3d_waterfall(hub_interior ? ArenaId::GraveyardHub : ArenaId::OpenOcean, IslandBiome::HomeFjord, {},
                                 hub_interior ? kHubFallWater_m : kSeaFallWater_m, time, hub_interior);
    if (hub_interior) add_spring_grotto(*this, time);
    append_cove_stones(*this, wreck_stones_cache());
    add_wreck(*this, time);
    if (hub_interior) add_docks_and_hoist(*this, time);
    add_yard(*this);
    // Hub only, like the grotto and the docks; the sea view ends with the yard.
    if (hub_interior) add_sub_graveyard_cavern(time);
}

}  // namespace tw
