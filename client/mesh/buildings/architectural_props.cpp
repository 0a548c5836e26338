// Columns, pointed arches, cave mouths and throats, sconces, cresset torches
// and hanging chains (see mesh_batch.h).
#include "client/mesh/batch/bevel_blocks.h"
#include "client/mesh/batch/mesh_batch.h"

#include "shared/base/float_math.h"
#include "shared/collision/arena_box_builders.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw {

using procgen::MasonryStoneKind;

// Builds stone, iron and wood props from bevelled blocks, tubes, masonry stones and raw triangles,
// and adds them to the MeshBatch it is called on. Larger props are made of smaller ones: a cave
// mouth away from x = 0 sets up one sculpted mesh or two columns and an arch, then runs the
// throat, whose stations use columns, arches and sconces again. Placement and stone variants
// follow from the arguments, and this code keeps no state between calls. The batch's own settings
// matter too: detail_tier thins the pieces, and the loaded kits and cave_surface_active choose
// between forms.
uint32_t truncate_to_u32(float v) {
    // The sign goes first, because converting a float of -1 or below to an unsigned type is
    // undefined. So -580.6 gives 580, the same as +580.6.
    const float a = std::fabs(v);
    // Out of range (or NaN) has no integer value: the conversion would be undefined.
    if (!(a < 4294967296.0f)) return 0;
    return static_cast<uint32_t>(a);
}

namespace {

constexpr Vec3 kPropUp{0.0f, 1.0f, 0.0f};
constexpr float kPropMasonryBand = 44.0f;
constexpr float kThroatRockBand = 28.0f;

// Column: flutes, the height units' caps and the capital's pieces.
constexpr int kMinFlutes = 16;
constexpr int kTorusSegments = 16;
constexpr float kFluteHigh = 1.02f, kFluteLow = 0.95f, kFluteTwist = 0.18f, kFluteTilt = 0.04f;
constexpr float kFluteEvenShade = 1.02f, kFluteOddShade = 0.94f, kFluteOddOcclusion = 0.93f;
// The fraction of a masonry material carries the occlusion, on top of the whole-number band. The
// upper clamp keeps it below 1, so that it can't spill over into band 45.
constexpr float kFluteMinOcclusion = 0.12f, kFluteMaxOcclusion = 0.99f;
constexpr float kAstragalMinShaft_m = 0.9f;

// Arch: stones per side at tier 0 and the fewest above it.
constexpr int kArchLowTierStones = 3, kArchMinStones = 6;
constexpr float kArchCurvePower = 1.08f;
// Offsets added to an arch's base number to pick stone variants. Each side starts at its own
// offset and moves on by the step per stone, so with a base of 580 the left side takes 583, 590,
// 597 and so on.
constexpr uint32_t kArchLeftFirst = 3, kArchRightFirst = 17, kArchStoneStep = 7, kArchBackingOffset = 11;
constexpr uint32_t kKeystoneOffset = 91, kCrownCapOffset = 97;

// Cave mouth.
constexpr float kCaveMouthArchFrom_m = 5.0f;
constexpr Vec3 kCaveStone[5] = {{0.31f, 0.3f, 0.33f}, {0.3f, 0.28f, 0.24f}, {0.34f, 0.37f, 0.4f},
                                {0.24f, 0.2f, 0.2f},  {0.22f, 0.2f, 0.28f}};

// Throat: the turn after the first leg and the stations.
constexpr float kThroatFirstLeg_m = 6.0f, kThroatLength_m = 14.0f;
constexpr float kThroatTurnX = 0.58103514f, kThroatTurnZ = -0.8138785f;
constexpr uint32_t kThroatRockVariant = 1510;
constexpr int kThroatStations = 3;
constexpr float kThroatStationAt_m[kThroatStations] = {2.5f, 6.2f, 10.6f};
constexpr float kThroatStationSide[kThroatStations] = {1.0f, -1.0f, 1.0f};
constexpr int kThroatSconceSeed = 140;

// Sconce and torch metals, woods and embers.
constexpr Vec3 kSconceIron{0.2f, 0.19f, 0.21f}, kSconceBronze{0.28f, 0.19f, 0.13f}, kSconceEmbers{0.92f, 0.3f, 0.08f};
constexpr Vec3 kTorchIron{0.22f, 0.23f, 0.26f}, kTorchWood{0.28f, 0.18f, 0.11f}, kTorchRope{0.58f, 0.46f, 0.28f};
constexpr Vec3 kTorchEmbers{0.88f, 0.26f, 0.07f};

// Chain links.
constexpr Vec3 kChainLinkHalf{0.032f, 0.052f, 0.022f};
constexpr float kChainEndMaterial = 2.92f, kChainSwayMaterial = 302.92f;

Quat yaw_rotation(float yaw) { return Quat::from_axis_angle(kPropUp, yaw); }

// A point of the arch curve on side s (-1 or +1) at angle t.
Vec3 arch_point(float s, float half_span, float spring, float rise, float t) {
    // At the crown, cos of a rounded quarter turn can come out slightly negative, and a negative
    // base with a fractional power gives NaN. The clamp makes x exactly 0 there, so both sides
    // meet at the same point.
    return {s * half_span * pow_f(std::max(cos_f(t), 0.0f), kArchCurvePower), spring + rise * sin_f(t), 0.0f};
}

// The throat's path point at distance s (clamped to its length).
Vec3 throat_point(const Vec3& mouth, float s) {
    // The clamp holds at both ends. Samples taken wholly past 14 m would coincide, and a direction
    // worked out from two of them would be zero.
    const float d = clampf(s, 0.0f, kThroatLength_m);
    if (d <= kThroatFirstLeg_m) return mouth + Vec3{0.0f, 0.0f, -d};
    const float t = d - kThroatFirstLeg_m;
    return mouth + Vec3{kThroatTurnX * t, 0.0f, -kThroatFirstLeg_m + kThroatTurnZ * t};
}

// One fluted stage of the column shaft from y0 (radius r0) to y1 (radius r1).
void add_flute_stage(MeshBatch& b, float cx, float cz, float y0, float y1, float r0, float r1, int n,
                     const Vec3& colour, float occlusion_lo, float occlusion_hi) {
    const float mean = 0.5f * (occlusion_lo + occlusion_hi);
    const float fn = static_cast<float>(n);
    // Rim radii alternate between 1.02 and 0.95 of the stage radius, and each facet ends on the
    // factor its neighbour starts with. This closes the ring only for an even n: with an odd one
    // the last facet would end low where the first begins high.
    for (int k = 0; k < n; ++k) {
        const bool even = k % 2 == 0;
        const float a0 = kTwoPi * static_cast<float>(k) / fn, a1 = kTwoPi * static_cast<float>(k + 1) / fn;
        const float f0 = even ? kFluteHigh : kFluteLow, f1 = even ? kFluteLow : kFluteHigh;
        const float c0 = cos_f(a0), s0 = sin_f(a0), c1 = cos_f(a1), s1 = sin_f(a1);
        const Vec3 b0{cx + r0 * f0 * c0, y0, cz + r0 * f0 * s0}, b1{cx + r0 * f1 * c1, y0, cz + r0 * f1 * s1};
        const Vec3 t0{cx + r1 * f0 * c0, y1, cz + r1 * f0 * s0}, t1{cx + r1 * f1 * c1, y1, cz + r1 * f1 * s1};
        // An even facet falls from high to low as the angle grows, so its normal leans toward the
        // larger angle, and an odd one leans back. The fixed 0.18 rad fits 16 facets: a drop of
        // 0.07 over a width of about 0.39 is a slope of about 0.18.
        const float phi = 0.5f * (a0 + a1) + (even ? kFluteTwist : -kFluteTwist);
        const Vec3 normal = normalize_or_zero({cos_f(phi), kFluteTilt, sin_f(phi)});
        const Vec3 c = colour * (even ? kFluteEvenShade : kFluteOddShade);
        const float o = mean * (even ? 1.0f : kFluteOddOcclusion);
        // With the lower stage's mean of 0.94, even facets get 44.94 and odd ones about 44.87.
        const float material = o < kFluteMinOcclusion ? kPropMasonryBand + kFluteMinOcclusion
                                                      : kPropMasonryBand + std::min(o, kFluteMaxOcclusion);
        b.push_tri(b1, b0, t0, normal, c, material);
        b.push_tri(b1, t0, t1, normal, c, material);
    }
}

}  // namespace

void MeshBatch::add_column_with_capital(const Vec3& centre, float radius, float half_height, const Vec3& colour,
                                        int segments, float /*unused*/) {
    const float r = radius, H = half_height, cx = centre.x, cz = centre.z;
    const float yb = centre.y - H, yt = centre.y + H;
    // Base and capital scale with the height until their caps, reached at half heights of about
    // 1.33 and 1.38. At H = 1.8 they are 0.2 and 0.18, so the shaft takes about 3.03 of the 3.6
    // total. All the pieces below are placed in these two units, and neighbours overlap slightly
    // (the plinth ends at 0.84d, the next slab starts at 0.80d) so that no gap shows.
    const float d = std::min(0.15f * H, 0.2f), e = std::min(0.13f * H, 0.18f);
    // Callers that pass 7, 8 or 12 segments all get 16 flutes. The echinus uses the same count.
    const int n = std::max(segments, kMinFlutes);
    const Transform world{};
    using procgen::building_detail::emit_bevel_block;
    // 1-2: the plinth and its top.
    emit_bevel_block(*this, world, {cx, yb + 0.42f * d, cz}, {1.44f * r, 0.42f * d, 1.44f * r}, 0.022f,
                     colour * 0.82f, kPropMasonryBand, 0.9f, 0.82f, Quat{}, false);
    emit_bevel_block(*this, world, {cx, yb + 1.06f * d, cz}, {1.24f * r, 0.26f * d, 1.24f * r}, 0.018f,
                     colour * 0.9f, kPropMasonryBand, 0.94f, 0.86f, Quat{}, false);
    // 3: the base torus.
    add_local_tube(Transform{{cx, yb + 1.44f * d, cz}, Quat{}}, {0.0f, -0.14f * d, 0.0f}, {0.0f, 0.14f * d, 0.0f},
                   1.1f * r, 1.1f * r, colour * 0.95f, kTorusSegments, 44.94f, 0.0f, true);
    // 4: the fluted shaft in two stages.
    const float ys = yb + 1.56f * d, ye = yt - 1.45f * e, ym = 0.5f * (ys + ye);
    // Both stages meet at ym with radius 0.95r and the same n, so their rims coincide. Changing
    // one of these values alone would open a step at mid height.
    add_flute_stage(*this, cx, cz, ys, ym, r, 0.95f * r, n, colour, 0.92f, 0.96f);
    add_flute_stage(*this, cx, cz, ym, ye, 0.95f * r, 0.86f * r, n, colour, 0.96f, 0.98f);
    // 5: the astragal ring at mid height.
    if (ye - ys > kAstragalMinShaft_m && detail_tier >= 1)
        add_local_tube(Transform{{cx, ym, cz}, Quat{}}, {0.0f, -0.032f, 0.0f}, {0.0f, 0.032f, 0.0f}, 1.03f * r,
                       1.03f * r, colour * 1.04f, kTorusSegments, 44.96f, 0.0f, true);
    // 6: the echinus flaring out under the abacus.
    add_local_tube(world, {cx, ye, cz}, {cx, yt - 0.58f * e, cz}, 0.88f * r, 1.24f * r, colour * 1.04f, n, 44.98f,
                   0.0f, true);
    // 7: the abacus, two slabs.
    emit_bevel_block(*this, world, {cx, yt - 0.44f * e, cz}, {1.3f * r, 0.16f * e, 1.3f * r}, 0.018f,
                     colour * 1.06f, kPropMasonryBand, 0.96f, 0.9f, Quat{}, true);
    // Centre and half height are both 0.16e from the top, so the slab ends exactly at yt and the
    // column fills centre.y ± half_height. The plinth does the same at the bottom.
    emit_bevel_block(*this, world, {cx, yt - 0.16f * e, cz}, {1.4f * r, 0.16f * e, 1.4f * r}, 0.02f, colour * 1.1f,
                     kPropMasonryBand, 0.98f, 0.92f, Quat{}, true);
}

void MeshBatch::add_gothic_arch(const Vec3& base, float yaw, float half_span, float spring_height, float rise,
                                float thickness, float depth, const Vec3& colour, int segments, float moss) {
    // At tier 0 the segments argument has no effect and each side has three stones. Above it, a
    // request for 5 is raised to 6.
    const int g = detail_tier <= 0 ? kArchLowTierStones : std::max(segments, kArchMinStones);
    // The base number comes from the position and spring height alone, so an arch that stays put
    // keeps its stones from frame to frame. A spring height of 3.45 at x = 0, z = -14.75 gives
    // 24.15 - 604.75 = -580.6, hence 580.
    const uint32_t S = truncate_to_u32(7.0f * spring_height + 23.0f * base.x + 41.0f * base.z);
    const Quat qy = yaw_rotation(yaw);
    const float quarter = 0.5f * kPi / static_cast<float>(g);
    for (const float s : {-1.0f, 1.0f}) {
        uint32_t variant = S + (s < 0.0f ? kArchLeftFirst : kArchRightFirst);
        for (int k = 0; k < g; ++k, variant += kArchStoneStep) {
            const Vec3 p0 = arch_point(s, half_span, spring_height, rise, static_cast<float>(k) * quarter);
            const Vec3 p1 = arch_point(s, half_span, spring_height, rise, static_cast<float>(k + 1) * quarter);
            const Vec3 c = p1 - p0, mid = (p0 + p1) * 0.5f;
            const float chord = length(c);
            // Taking absolute values gives the chord's slope as 0 to 90 degrees, and the side's
            // sign then leans it the right way. A block looks along a line, not a direction, so
            // the half turn lost on the right side doesn't matter.
            const float tilt = -s * atan2_f(std::fabs(c.y), std::fabs(c.x));
            const Quat rot = qy * Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, tilt);
            const float shade = k % 2 == 0 ? 1.04f : 0.93f;
            const float deep = k % 3 == 1 ? 0.48f : 0.51f;
            // The half length of 0.54 chord reaches 4 % of the chord past either end, which covers
            // the wedge-shaped gaps where the chords change direction.
            add_masonry_stone(MasonryStoneKind::DressedBlock, Transform{base + qy.rotate(mid), rot},
                              {0.54f * chord, 0.5f * thickness, depth * deep}, colour * shade, variant, moss,
                              kPropMasonryBand);
            if (detail_tier >= 1) {
                // The backing stone sits toward the arch's inside, square to the chord.
                const Vec3 inward = normalize_or_zero(Vec3{c.y, -c.x, 0.0f} * -s);
                // Centred 0.3 thickness inward with a half height of 0.25, the backing spans 0.05
                // to 0.55 and so shows 0.05 past the facing stone's inner edge at 0.5. It is
                // shallower than that stone, 0.37 against at least 0.48 of the depth, so the front
                // faces never share a plane.
                add_masonry_stone(MasonryStoneKind::DressedBlock,
                                  Transform{base + qy.rotate(mid + inward * (0.3f * thickness)), rot},
                                  {0.52f * chord, 0.25f * thickness, 0.37f * depth}, colour * 0.86f * shade,
                                  variant + kArchBackingOffset, 0.45f * moss, kPropMasonryBand);
            }
        }
    }
    const float crown = spring_height + rise;
    // The keystone reaches from 0.64 thickness below the crown to 0.92 above it and covers the
    // joint where the two sides meet. The cap added above tier 0 lies within that height but is
    // wider and deeper, so it shows as a band around the keystone.
    add_masonry_stone(MasonryStoneKind::DressedBlock, Transform{base + qy.rotate({0.0f, crown + 0.14f * thickness, 0.0f}), qy},
                      {0.62f * thickness, 0.78f * thickness, 0.59f * depth}, colour * 1.12f, S + kKeystoneOffset,
                      1.15f * moss, kPropMasonryBand);
    if (detail_tier >= 1)
        add_masonry_stone(MasonryStoneKind::RoughBlock,
                          Transform{base + qy.rotate({0.0f, crown + 0.58f * thickness, 0.0f}), qy},
                          {0.76f * thickness, 0.17f * thickness, 0.63f * depth}, colour * 1.16f, S + kCrownCapOffset,
                          1.35f * moss, kPropMasonryBand);
}

void MeshBatch::add_hillside_cave_mouth(const Vec3& pos, IslandBiome biome, float time) {
    const size_t bi = static_cast<size_t>(biome);
    // A biome value past the table's end falls back to the first stone colour instead of reading
    // outside the array.
    const Vec3 stone = bi < std::size(kCaveStone) ? kCaveStone[bi] : kCaveStone[0];
    if (std::fabs(pos.x) > kCaveMouthArchFrom_m) {
        if (kits().loaded == 1) {
            add_sculpted_kit_mesh(WorldKitId::RuinedArch, Transform{pos + Vec3{0.0f, 0.0f, 0.15f}, Quat{}},
                                  {1.45f, 1.05f, 1.45f}, stone * 2.25f, false);
        } else {
            // The columns stand at the arch's half span of 2.15 and rise to 3.6, while the arch
            // springs at 3.25, so its lowest stones start inside the column heads. Change offset
            // and span, or height and spring, together.
            add_column_with_capital(pos + Vec3{-2.15f, 1.8f, 0.0f}, 0.52f, 1.8f, stone, 8, 0.0f);
            add_column_with_capital(pos + Vec3{2.15f, 1.8f, 0.0f}, 0.52f, 1.8f, stone, 8, 0.0f);
            add_gothic_arch(pos, 0.0f, 2.15f, 3.25f, 1.25f, 0.46f, 1.15f, stone * 1.06f, 6, 0.32f);
        }
        // While cave_surface_active is set, the throat gets its stations and sconces but no rock
        // of its own.
        add_dogleg_cave_throat(pos, stone, time, !cave_surface_active);
    } else {
        // A mouth on the island's axis opens into the shaft: only the
        // throat's two sconces are lit.
        add_crypt_sconce(pos + Vec3{1.91f, 2.0f, -4.2f}, {-1.0f, 0.0f, 0.0f}, time, 145);
        // This is 3.8 m along the second leg, 9.8 m along the path, and 1.91 m to its side. The
        // facing is square to that leg and points back to the path.
        add_crypt_sconce(pos + Vec3{0.65343f, 2.0f, -10.20252f}, {0.81388f, 0.0f, 0.58104f}, time, 146);
    }
    // These two flank the entrance in both cases, so they stay outside the branches.
    add_crypt_sconce(pos + Vec3{-2.45f, 2.25f, 0.45f}, {0.0f, 0.0f, 1.0f}, time, 91);
    add_crypt_sconce(pos + Vec3{2.45f, 2.25f, 0.45f}, {0.0f, 0.0f, 1.0f}, time, 92);
}

void MeshBatch::add_dogleg_cave_throat(const Vec3& mouth, const Vec3& colour, float time, bool solid_walls) {
    // 1: the rock walls, one crag per box of the throat's colliders.
    if (solid_walls) {
        std::vector<ArenaBox> boxes;
        append_dogleg_throat_boxes(boxes, mouth, colour * 0.86f, false, true, false);
        // The variant follows the box's index, so a change in the order in which the boxes are
        // appended also changes which rock each wall shows.
        for (size_t i = 0; i < boxes.size(); ++i)
            add_masonry_stone(MasonryStoneKind::Crag, Transform{boxes[i].center, boxes[i].rotation},
                              boxes[i].half_extents, boxes[i].color, kThroatRockVariant + static_cast<uint32_t>(i),
                              0.36f, kThroatRockBand);
    }
    // 2: three arched stations along the path.
    for (int i = 0; i < kThroatStations; ++i) {
        const float at = kThroatStationAt_m[i], sigma = kThroatStationSide[i];
        // Sampling 0.3 m to either side gives the path's local direction. The station at 6.2 m
        // samples 5.9 and 6.5, across the bend at 6 m, and so turns by about 30 of the 35.5
        // degrees instead of snapping to one leg.
        const Vec3 a = throat_point(mouth, at - 0.3f), b = throat_point(mouth, at + 0.3f);
        const Vec3 m = (a + b) * 0.5f;
        const Vec3 u = normalize_or_zero({b.x - a.x, 0.0f, b.z - a.z});
        // The yaw that carries local +z onto the path, so the arch's depth runs along the way and
        // its span across it. The columns use the same 2.03 half span to stand under its feet.
        const float heading = atan2_f(u.x, u.z);
        const Vec3 across{u.z, 0.0f, -u.x};
        for (const float side : {1.0f, -1.0f}) {
            const Vec3 p = m + across * (side * 2.03f);
            add_column_with_capital({p.x, mouth.y + 1.55f, p.z}, 0.26f, 1.55f, colour * 1.05f, 7, 0.0f);
        }
        add_gothic_arch({m.x, mouth.y, m.z}, heading, 2.03f, 2.85f, 0.85f, 0.26f, 0.42f, colour * 1.08f, 5, 0.32f);
        const Vec3 wall{-u.z, 0.0f, u.x};
        // The sconce sits 1.95 m off the path, on the side that sigma names, and faces back across
        // it. At the first station u is -z, so wall is +x and the flame looks toward -x.
        add_crypt_sconce(m + wall * (sigma * 1.95f) + Vec3{0.0f, 2.05f, 0.0f}, wall * -sigma, time,
                         kThroatSconceSeed + i);
    }
}

void MeshBatch::add_crypt_sconce(const Vec3& pos, const Vec3& facing, float time, int seed) {
    const Transform world{};
    // facing should be a horizontal unit vector pointing away from the wall. The arm then rises
    // 0.22 and reaches out 0.22, a slope of 45 degrees, and the cup, embers and flame are all
    // stacked on its tip.
    const Vec3 a = pos + facing * 0.22f;
    add_local_tube(world, {pos.x, pos.y - 0.22f, pos.z}, a, 0.025f, 0.022f, kSconceIron, 5, 2.9f, 0.0f, true);
    add_local_tube(world, a - Vec3{0.0f, 0.16f, 0.0f}, a + Vec3{0.0f, 0.04f, 0.0f}, 0.042f, 0.065f, kSconceBronze, 6,
                   4.9f, 0.0f, true);
    add_ember_mound(a + Vec3{0.0f, 0.03f, 0.0f}, 0.055f, 0.035f, kSconceEmbers, 7);
    add_flame_cluster(a + Vec3{0.0f, 0.06f, 0.0f}, 0.62f, time, seed);
}

void MeshBatch::add_cresset_torch(const Vec3& foot, float time, int seed) {
    // 1: sun shadows only; the range closes with the caller's flags on return.
    const ScopedShadowRange range(*this, false, true);
    const Transform at{foot, Quat{}};
    // The seed turns the tripod by half a radian per step, so torches in a row don't stand with
    // their legs aligned.
    const float e = 0.5f * static_cast<float>(seed);
    // 2-4: tripod, pole and binding.
    for (int k = 0; k < 3; ++k) {
        const float t = e + kTwoPi * static_cast<float>(k) / 3.0f;
        add_local_tube(at, {0.28f * cos_f(t), 0.0f, 0.28f * sin_f(t)}, {0.0f, 0.54f, 0.0f}, 0.028f, 0.022f,
                       kTorchIron, 6, 2.92f, 0.0f, true);
    }
    add_local_tube(at, {0.0f, 0.0f, 0.0f}, {0.0f, 2.08f, 0.0f}, 0.068f, 0.05f, kTorchWood, 8, 4.95f, 0.0f, true);
    add_local_tube(at, {0.0f, 1.88f, 0.0f}, {0.0f, 2.04f, 0.0f}, 0.062f, 0.062f, kTorchRope, 8, 38.94f, 0.0f, true);
    // 5-7: the basket's rings and staves.
    add_local_tube(Transform{foot + Vec3{0.0f, 2.09f, 0.0f}, Quat{}}, {0.0f, -0.025f, 0.0f}, {0.0f, 0.025f, 0.0f},
                   0.085f, 0.085f, kTorchIron, 8, 2.95f, 0.0f, true);
    add_local_tube(Transform{foot + Vec3{0.0f, 2.36f, 0.0f}, Quat{}}, {0.0f, -0.02f, 0.0f}, {0.0f, 0.02f, 0.0f},
                   0.175f, 0.175f, kTorchIron, 10, 2.96f, 0.0f, true);
    for (int k = 0; k < 6; ++k) {
        const float t = kPi * static_cast<float>(k) / 3.0f;
        const float c = cos_f(t), s = sin_f(t);
        // The staves lean out from radius 0.075 to 0.172, close to the rings' 0.085 and 0.175, and
        // end level with the upper ring's top at 2.38. At the ember height of 2.28 they are about
        // 0.139 out, just enough for the mound's 0.135; resize them together.
        add_local_tube(at, {0.075f * c, 2.09f, 0.075f * s}, {0.172f * c, 2.38f, 0.172f * s}, 0.014f, 0.014f,
                       kTorchIron * 1.08f, 5, 2.96f, 0.0f, true);
    }
    // 8-9: embers and flame.
    add_ember_mound(foot + Vec3{0.0f, 2.28f, 0.0f}, 0.135f, 0.065f, kTorchEmbers, 7);
    add_flame_cluster(foot + Vec3{0.0f, 2.34f, 0.0f}, 1.0f, time, seed);
}

void MeshBatch::add_hanging_chain(const Vec3& a, const Vec3& b, int links, const Vec3& colour) {
    // Tier 0 halves the links but keeps at least three, so 5 becomes 3. The test below can
    // therefore only act at higher tiers, where a count of zero would otherwise be divided by.
    const int n = detail_tier >= 1 ? links : std::max(links / 2, 3);
    if (n < 1) return;
    // The sag grows with the span and stops at 0.45, which is reached at about 2.05 m. A span of
    // 1.3 m sags 0.286.
    const float h = std::min(0.22f * length(b - a), 0.45f);
    const float fn = static_cast<float>(n);
    for (int k = 0; k < n; ++k) {
        // Links sit at the middle of equal steps, none right on a or b. Five links give t = 0.1,
        // 0.3, 0.5, 0.7 and 0.9, so the first drops 0.31 of the sag and the middle one all of it.
        const float t = (static_cast<float>(k) + 0.5f) / fn;
        const Vec3 p = a + (b - a) * t - Vec3{0.0f, h * sin_f(kPi * t), 0.0f};
        const Quat rot = Quat::from_yaw_pitch_roll(0.45f * static_cast<float>(k), k % 2 == 0 ? 0.35f : -0.35f, 0.0f);
        // With one or two links, every link counts as an end.
        const bool end = k == 0 || k == n - 1;
        add_box(Transform{p, rot}, kChainLinkHalf, colour, false, end ? kChainEndMaterial : kChainSwayMaterial);
    }
}

}  // namespace tw
