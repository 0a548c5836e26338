// The hub's account altar, the mausoleum with its lift and the four column
// braziers on the high ground (see graveyard_hub_mesh.h). The lift's
// platform, hoist and call post follow the server's lift record inside one
// dynamic scope; everything else is static.
#include "client/mesh/buildings/graveyard_hub_mesh.h"

#include "client/mesh/batch/bevel_blocks.h"
#include "shared/base/float_math.h"

#include <algorithm>

namespace tw {
namespace hub_lift_detail {

using procgen::building_detail::emit_bevel_block;
using procgen::building_detail::emit_coursed_stone_run;

constexpr Vec3 kDarkStoneS1{0.34f, 0.33f, 0.36f};
constexpr Vec3 kStoneS2{0.36f, 0.35f, 0.37f};
constexpr Vec3 kPaleStoneS3{0.44f, 0.43f, 0.47f};
constexpr Vec3 kTopStoneS4{0.42f, 0.41f, 0.44f};
constexpr Vec3 kLiftIron{0.18f, 0.18f, 0.2f};
constexpr Vec3 kLiftBrass{0.74f, 0.56f, 0.24f};
constexpr float kBand = 44.0f;
constexpr float kIronMat = 2.95f, kBrassMat = 2.96f, kKnobMat = 2.98f, kBeamMat = 2.94f, kCableMat = 2.88f;

// The lift's shaft: cables from 20 m to the head beams at 37.6 m, the
// pulleys at 37.5 m; the ropes stop at 37.48 m.
constexpr float kCableFoot_m = 20.0f, kCableTop_m = 37.6f;
constexpr float kPulleyY_m = 37.5f, kRopeTop_m = 37.48f;
// The four hoists stand at the corners of a square centred on x -72.0, z -9.5, each 1.42 m off in
// x and z. The head beams in add_mausoleum read the x values too, so static beams and moving
// hoists shift together.
constexpr float kHoistX[2] = {-73.42f, -70.58f};
constexpr float kHoistZ[2] = {-10.92f, -8.08f};
constexpr Vec3 kLampIdle{0.94f, 0.72f, 0.24f}, kLampMoving{0.96f, 0.22f, 0.22f};

Transform hub_at(const Vec3& p, const Quat& q = Quat{}) { return Transform{p, q}; }

void stone(MeshBatch& b, procgen::MasonryStoneKind kind, const Vec3& p, const Vec3& half, const Vec3& colour,
           uint32_t seed, float moss, float band) {
    b.add_masonry_stone(kind, hub_at(p), half, colour, seed, moss, band);
}

void bevel(MeshBatch& b, const Vec3& centre, const Vec3& half, float edge, const Vec3& colour, float material,
           float top, float side) {
    emit_bevel_block(b, Transform{}, centre, half, edge, colour, material, top, side, Quat{}, true);
}

// The closed tome and the four candles on the altar's table.
constexpr Transform kAltarTome{{-85.94f, 35.24f, -24.0f}, {-0.1349223f, 0.6941152f, 0.1349223f, 0.6941152f}};
// The candles' feet sit at the top of the table slab in add_altar, 35.12 + 0.06 = 35.18 m. A
// change to that slab's height has to be carried over here by hand.
constexpr float kAltarCandleY_m = 35.18f;
constexpr float kAltarCandleXZ[4][2] = {{-86.56f, -24.92f}, {-85.44f, -24.92f}, {-86.56f, -23.08f}, {-85.44f, -23.08f}};

void add_altar(MeshBatch& b, float time) {
    using procgen::MasonryStoneKind;
    stone(b, MasonryStoneKind::RoughBlock, {-86.0f, 34.14f, -24.0f}, {0.96f, 0.14f, 1.28f}, {0.3128f, 0.3036f, 0.3312f},
          910, 0.46f, 0.0f);
    // The body starts at 34.22 m, 6 cm inside the foot block that ends at 34.28 m, so no gap
    // shows. Its top at 35.06 m is exactly where the slab begins.
    stone(b, MasonryStoneKind::RoughBlock, {-86.0f, 34.64f, -24.0f}, {0.84f, 0.42f, 1.14f}, kDarkStoneS1, 911, 0.42f, kBand);
    stone(b, MasonryStoneKind::DressedBlock, {-86.0f, 35.12f, -24.0f}, {0.92f, 0.06f, 1.22f}, kTopStoneS4, 912, 0.3f, kBand);
    b.add_shadowed_devevivuzavi_tome(kAltarTome);
    for (int i = 0; i < 4; ++i)
        b.add_altar_tallow_candle({kAltarCandleXZ[i][0], kAltarCandleY_m, kAltarCandleXZ[i][1]}, 1.0f, time, i);
}

// The mausoleum's walls: 3.7 m of five courses on the 34 m ground, 0.7 m deep.
constexpr float kWallBase_m = 34.0f, kWallHeight_m = 3.7f, kWallDepth_m = 0.7f, kWallStone_m = 1.55f;
constexpr int kWallCourses = 5;
// A coursed run leaves a 14 mm joint between its stones and between its
// courses and draws no faces inside it, so on its own a wall is see-through
// at every joint: from outside one looks through it at the sconce-lit inner
// faces. A dark mortar core stands inside each run, set back behind the
// stones' faces by more than their depth jitter, and closes the joints.
constexpr float kCoreSetBack_m = 0.02f;  // behind the shallowest stone face (half depth less 1 cm)
constexpr Vec3 kMortar{0.1f, 0.095f, 0.1f};
constexpr float kMortarMaterial = 44.9f;

// Builds one box whose local z axis runs along the wall; the y of both ends is ignored. For the
// rear wall dx is 5.3 and dz is 0, so yaw is a quarter turn and local z becomes world x. A run
// must be longer than 0.06 m, or the half length goes negative.
void add_wall_core(MeshBatch& b, const Vec3& from, const Vec3& to) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float len = hypot_f(dx, dz);
    const float yaw = atan2_f(dx, dz);
    const Vec3 centre{0.5f * (from.x + to.x), kWallBase_m + 0.5f * kWallHeight_m, 0.5f * (from.z + to.z)};
    const Quat q{0.0f, sin_f(0.5f * yaw), 0.0f, cos_f(0.5f * yaw)};
    // The 1 cm is the shallowest face's allowance and the rest is the set-back behind it. The 0.03
    // m total leaves half extents of 0.32 m across and 1.82 m up.
    const float set_back = 0.01f + kCoreSetBack_m;
    b.add_box(hub_at(centre, q), {0.5f * kWallDepth_m - set_back, 0.5f * kWallHeight_m - set_back, 0.5f * len - set_back},
              kMortar, false, kMortarMaterial);
}

void add_mausoleum(MeshBatch& b) {
    using procgen::MasonryStoneKind;
    const struct {
        Vec3 from, to;
        uint32_t seed;
    } walls[3] = {{{-74.35f, 0, -11.7f}, {-74.35f, 0, -7.0f}, 920},
                  {{-69.65f, 0, -11.7f}, {-69.65f, 0, -7.0f}, 940},
                  {{-74.65f, 0, -7.05f}, {-69.35f, 0, -7.05f}, 960}};
    // The runs close both sides and the +z end; the -z end stays open for the arch. Core and
    // stones share the same end points, so a moved wall keeps its backing.
    for (const auto& w : walls) {
        emit_coursed_stone_run(b, Transform{}, w.from, w.to, kWallBase_m, kWallHeight_m, kWallDepth_m, kWallCourses,
                               kStoneS2, kBand, w.seed, kWallStone_m);
        add_wall_core(b, w.from, w.to);
    }
    for (float z : {-11.45f, -7.55f}) {
        const float r = z < -10.0f ? 0.3f : 0.28f;
        for (float x : {-73.95f, -70.05f}) b.add_column_with_capital({x, 35.8f, z}, r, 1.8f, kPaleStoneS3, 16, 0.28f);
    }
    b.add_gothic_arch({-72.0f, 34.0f, -11.45f}, 0.0f, 1.95f, 2.95f, 1.05f, 0.3f, 0.52f, kPaleStoneS3 * 1.06f, 6, 0.32f);
    // Seeds are handed out in loop order, 970 to 978, so swapping or extending the loops changes
    // which stone gets which seed.
    uint32_t seed = 970;
    for (float x : {-73.9f, -72.0f, -70.1f})
        for (float z : {-11.25f, -9.35f, -7.45f})
            stone(b, MasonryStoneKind::RoughBlock, {x, 37.85f, z}, {0.96f, 0.34f, 0.96f}, kStoneS2, seed++, 0.5f, kBand);
    // The second tier starts at 38.16 m, 3 cm inside the stones that end at 38.19 m. Neighbours
    // overlap by 2 cm: a spacing of 1.5 m in x against a width of 1.52 m.
    for (float x : {-73.5f, -72.0f, -70.5f})
        for (float z : {-11.05f, -9.35f, -7.65f})
            bevel(b, {x, 38.38f, z}, {0.76f, 0.22f, 0.86f}, 0.025f, kPaleStoneS3, kBand, 0.95f, 0.88f);
    // Restarting at a fixed seed keeps the ridge stones unchanged if the count of roof stones
    // below them changes.
    seed = 985;
    for (float z : {-10.95f, -9.35f, -7.75f})
        stone(b, MasonryStoneKind::DressedBlock, {-72.0f, 38.78f, z}, {1.35f, 0.2f, 0.81f}, kPaleStoneS3 * 0.96f, seed++,
              0.58f, kBand);
    // The fixed cables stand about 0.1 m further out than the hoists in both x and z, which keeps
    // them clear of the moving ropes.
    const float cable_x[2][2] = {{-73.5194f, -73.5194f}, {-70.4806f, -70.4806f}};
    const float cable_z[2] = {-11.0194f, -7.9806f};
    for (int k = 0; k < 2; ++k) {
        b.add_box(hub_at({kHoistX[k], 37.64f, -9.5f}), {0.08f, 0.09f, 1.68f}, kLiftIron * 0.92f, false, kBeamMat);
        for (int c = 0; c < 2; ++c) {
            const Vec3 foot{cable_x[k][c], kCableFoot_m, cable_z[c]};
            b.add_local_tube(Transform{}, foot, {foot.x, kCableTop_m, foot.z}, 0.035f, 0.035f, kLiftIron * 0.82f, 6,
                             kCableMat, 0.0f, true);
        }
    }
    b.add_climbable_ladder({-71.05f, 22.0f, -7.58f}, {-71.05f, 34.1f, -7.58f}, {0.0f, 0.0f, -1.0f}, 0.5f, true);
}

// The lift at floor height yf, inside the caller's dynamic scope.
void add_lift(MeshBatch& b, float offset, bool at_top) {
    // Platform, posts and call post are measured from this floor height. The pulleys and the
    // ropes' upper ends stay at fixed heights, so the ropes lengthen as the floor sinks.
    const float yf = kMausoleumLiftTop_m + offset;
    // Four slabs with their tops at yf and a 4 cm gap between them: one ends at x -72.02, the next
    // begins at -71.98.
    for (float x : {-72.8f, -71.2f})
        for (float z : {-10.3f, -8.7f})
            bevel(b, {x, yf - 0.11f, z}, {0.78f, 0.11f, 0.78f}, 0.016f, kPaleStoneS3 * 1.04f, kBand, 0.96f, 0.88f);
    const struct {
        float x, z;
        Vec3 half;
    } rails[4] = {{-72.0f, -11.1f, {1.64f, 0.12f, 0.045f}},
                  {-73.6f, -9.5f, {0.045f, 0.12f, 1.6f}},
                  {-72.0f, -7.9f, {1.64f, 0.12f, 0.045f}},
                  {-70.4f, -9.5f, {0.045f, 0.12f, 1.6f}}};
    // The iron frame reaches yf + 0.01, a lip 1 cm above the slabs.
    for (const auto& r : rails) b.add_box(hub_at({r.x, yf - 0.11f, r.z}), r.half, kLiftIron, false, kIronMat);
    // The angle comes from the offset and not from elapsed time, so a given lift position gives
    // the same pulley pose in whatever order positions are visited. At offset 0 the spin is the
    // identity.
    const float a = kMausoleumLiftSpin * offset;
    const float s = sin_f(a / 2.0f), c = cos_f(a / 2.0f);
    constexpr float kHalfRoot2 = 0.70710677f;
    const Quat spin{s, 0.0f, 0.0f, c};
    // This is spin multiplied by a quarter turn about z, written out. The quarter turn lays the
    // tube's y axis along x, and the spin then turns the wheel about that axle.
    const Quat pulley{kHalfRoot2 * s, -kHalfRoot2 * s, kHalfRoot2 * c, kHalfRoot2 * c};
    for (float x : kHoistX) {
        for (float z : kHoistZ) {
            b.add_local_tube(Transform{}, {x, yf, z}, {x, yf + 1.12f, z}, 0.042f, 0.038f, kLiftIron, 8, kIronMat, 0.0f, true);
            b.add_local_ellipsoid(Transform{}, {x, yf + 1.14f, z}, {0.058f, 0.058f, 0.058f}, kLiftBrass, 4, 7, kKnobMat);
            b.add_local_tube(hub_at({x, kPulleyY_m, z}, pulley), {0.0f, -0.038f, 0.0f}, {0.0f, 0.038f, 0.0f}, 0.24f, 0.24f,
                             kLiftBrass, 12, kBrassMat, 0.0f, true);
            // The spokes already lie in the wheel's y-z plane, so they take spin alone. Their
            // reach of 0.22 m stays inside the 0.24 m rim.
            b.add_box(hub_at({x, kPulleyY_m, z}, spin), {0.028f, 0.22f, 0.028f}, kLiftIron, false, kIronMat);
            b.add_box(hub_at({x, kPulleyY_m, z}, spin), {0.028f, 0.028f, 0.22f}, kLiftIron, false, kIronMat);
            // The rope is skipped once less than 5 cm would remain, which avoids a tube of zero or
            // reversed length. With the floor at 34.0 m it runs from 35.14 to 37.48 m.
            if (yf + 1.19f < kRopeTop_m)
                b.add_local_tube(Transform{}, {x, yf + 1.14f, z}, {x, kRopeTop_m, z}, 0.028f, 0.028f, kLiftIron * 1.15f,
                                 6, kBrassMat, 0.0f, true);
        }
        // The handrail's 2.84 m is the distance between the two kHoistZ values, so it has to
        // change with them.
        b.add_local_tube(Transform{}, {x, yf + 0.96f, kHoistZ[0]}, {x, yf + 0.96f, kHoistZ[0] + 2.84f}, 0.028f, 0.028f,
                         kLiftIron, 6, kBeamMat, 0.0f, true);
    }
    // The call post is stacked from the floor: plinth to yf + 0.24, shaft to yf + 0.96, then a cap
    // and lamp that each sink 1 cm into the part below.
    bevel(b, {-70.65f, yf + 0.12f, -9.5f}, {0.3f, 0.12f, 0.3f}, 0.02f, kPaleStoneS3, kBand, 0.95f, 0.88f);
    b.add_local_tube(hub_at({-70.65f, yf + 0.6f, -9.5f}), {0.0f, -0.36f, 0.0f}, {0.0f, 0.36f, 0.0f}, 0.16f, 0.16f,
                     kPaleStoneS3 * 1.1f, 12, 44.96f, 0.0f, true);
    bevel(b, {-70.65f, yf + 1.0f, -9.5f}, {0.24f, 0.05f, 0.24f}, 0.015f, kLiftBrass, 2.0f, 0.97f, 0.92f);
    b.add_box(hub_at({-70.65f, yf + 1.08f, -9.5f}), {0.11f, 0.04f, 0.11f}, at_top ? kLampIdle : kLampMoving, true,
              kGlowMaterial);
}

void add_column_braziers(MeshBatch& b, float time) {
    const float spots[4][2] = {{-86.0f, -26.4f}, {-86.0f, -21.6f}, {-74.6f, -12.0f}, {-69.4f, -12.0f}};
    // Each flame cluster gets its own number, 10 to 13, in the order of spots.
    int seed = 10;
    for (const auto& p : spots) {
        b.add_column_with_capital({p[0], 35.65f, p[1]}, 0.38f, 1.65f, kStoneS2, 10, 0.28f);
        b.add_ember_mound({p[0], 37.32f, p[1]}, 0.24f, 0.07f, {0.88f, 0.26f, 0.06f}, 7);
        b.add_flame_cluster({p[0], 37.37f, p[1]}, 1.05f, time, seed++);
    }
}

}  // namespace hub_lift_detail

// Position 0 is the top stop with no offset, and 255 is the full travel downwards; 51 gives a
// fifth of it. The cast to float comes before the division, so no step is lost to integer
// rounding.
float mausoleum_lift_offset_m(uint8_t lift_pos) { return -kMausoleumLiftTravel_m * static_cast<float>(lift_pos) / 255.0f; }

void add_hub_altar_and_lift(MeshBatch& b, float time) {
    hub_lift_detail::add_altar(b, time);
    hub_lift_detail::add_mausoleum(b);
    ++b.dynamic_scope_depth;
    // The offset and the top flag both derive from this one byte, so it is enough to identify a
    // kept copy of the lift. A further input to add_lift, such as time, would break that.
    const uint8_t stop = b.mausoleum_lift_pos;
    HubKeptPieces* kept = b.hub_kept_pieces;
    add_kept_piece(b, kept != nullptr ? &kept->mausoleum_lift : nullptr, kept, stop,
                   [&] { hub_lift_detail::add_lift(b, mausoleum_lift_offset_m(stop), stop == 0); });
    // The clamp keeps the depth from going below zero. The scope closes here so that the sconces
    // and braziers are not counted as moving parts.
    b.dynamic_scope_depth = std::max(b.dynamic_scope_depth - 1, 0);
    b.add_crypt_sconce({-73.95f, 36.25f, -9.1f}, {1.0f, 0.0f, 0.0f}, time, 57);
    b.add_crypt_sconce({-70.05f, 36.25f, -9.1f}, {-1.0f, 0.0f, 0.0f}, time, 58);
    hub_lift_detail::add_column_braziers(b, time);
}

}  // namespace tw
