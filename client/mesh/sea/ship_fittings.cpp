// Ship fittings (see ship_fittings.h).
#include "client/mesh/sea/ship_fittings.h"

#include "client/mesh/batch/axis_turns.h"
#include "client/mesh/batch/bevel_blocks.h"
#include "shared/base/float_math.h"
#include "shared/collision/ship_structural.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Oar pieces: the banded shaft, the leather sleeve at the oarlock.
constexpr float kOarShaftMaterial = 40.94f;
constexpr float kOarSleeveMaterial = 42.94f;
// The sleeve keeps this colour on every oar, while shaft and blade colours come from the caller.
constexpr Vec3 kOarSleeveColour{0.26f, 0.16f, 0.09f};
constexpr int kOarSides = 6;
constexpr float kOarBladeBevel_m = 0.008f;

// Wheel pieces: spokes and handles take the banded pattern.
constexpr int kWheelRimSegments = 16;
// The spoke loop steps by a fixed pi / 4, which closes the circle for eight spokes; another count
// needs another step.
constexpr int kWheelSpokes = 8;
constexpr float kWheelBandMaterial = 40.96f;
constexpr float kWheelHubHalfDepth_m = 0.048f;

// The back of the cloth is a little darker, odd columns a little darker still.
constexpr float kSailBackShade = 0.94f;
constexpr float kSailOddColumnShade = 0.965f;
// Compared with the squared length of the cross product, so it catches points where neighbouring
// cloth points nearly coincide and no direction can be trusted.
constexpr float kSailMinNormalSq = 1e-6f;

// Lays a tube built along y over onto z; the wheel hub, the anchor's ring and the stock's bands
// use it.
const Quat kFittingQuarterTurnX = pitch_turn(0.5f * kPi);

// A triangle with one normal and colour per corner that keeps the object
// frame's local positions (push_tri_n writes world positions there).
void push_smooth_tri(MeshBatch& b, const Vec3& p0, const Vec3& n0, const Vec3& p1, const Vec3& n1, const Vec3& p2,
                     const Vec3& n2, const Vec3& colour, float material) {
    // The vertices are written straight into the batch below, so the bounds have to be extended by
    // hand here.
    b.track_bounds(p0);
    b.track_bounds(p1);
    b.track_bounds(p2);
    GpuVertex* v = b.append_vertices(3);
    // Callers pass world points. The vertex position stays in world space either way; with an
    // object frame active just the extra copy is carried through that frame.
    const bool local = b.object_frame_active == 1;
    v[0] = make_gpu_vertex(p0, n0, colour, material, local ? b.object_frame.transform_point(p0) : p0);
    v[1] = make_gpu_vertex(p1, n1, colour, material, local ? b.object_frame.transform_point(p1) : p1);
    v[2] = make_gpu_vertex(p2, n2, colour, material, local ? b.object_frame.transform_point(p2) : p2);
}

void split_block(MeshBatch& b, const Transform& frame, const Vec3& centre, const Vec3& half, float bevel,
                 const Vec3& colour, float material, const Quat& rot) {
    // One material number is split into the three values the bevel block takes, so callers can
    // treat blocks and tubes alike.
    const BevelMaterialSplit m = bevel_material_split(material);
    procgen::building_detail::emit_bevel_block(b, frame, centre, half, bevel, colour, m.base, m.top, m.side, rot, true);
}

bool torn(int row, int column) {
    // A tear starts at its row and runs on down to the foot, because every later row of that
    // column matches too.
    for (const SailTear& t : kSailTears)
        if (column == t.column && row >= t.from_row) return true;
    return false;
}

}  // namespace

BevelMaterialSplit bevel_material_split(float m) {
    const float base = std::floor(m);
    // The whole part picks the base and the fraction becomes the top value: 38.95 gives base 38,
    // top 0.95 and side 0.89. A whole number such as 7.0 has no fraction, so top is raised to 0.12
    // and side to 0.10.
    const float top = clampf(m - base, 0.12f, 0.99f);
    return {base, top, std::max(top - 0.06f, 0.10f)};
}

void add_sculpted_oar_sweep(MeshBatch& b, const Transform& frame, float side, float inboard, float outboard,
                            float shaft_radius, float blade_length, float blade_half_width, const Vec3& shaft_colour,
                            const Vec3& blade_colour, float material) {
    // The frame's origin is the oarlock and the oar lies along x. Multiplying each x by side
    // mirrors it, so side must be -1 or +1; any other value would also stretch the oar.
    const float s = side, r = shaft_radius, lb = blade_length, w = blade_half_width;
    // For the cutter's oar, with outboard 2.58 and blade length 0.36, the shaft ends at 2.076,
    // just inside the first blade block, which begins near 2.07.
    b.add_local_tube(frame, {-s * inboard, 0.0f, 0.0f}, {s * (outboard - 1.4f * lb), 0.0f, 0.0f}, r, 0.72f * r,
                     shaft_colour, kOarSides, kOarShaftMaterial, 0.0f, true);
    // The sleeve is over a fifth thicker than the shaft, so it covers it where it crosses the
    // oarlock. Its length is fixed and does not follow the oar's size.
    b.add_local_tube(frame, {-0.14f * s, 0.0f, 0.0f}, {0.18f * s, 0.0f, 0.0f}, 1.22f * r, 1.2f * r, kOarSleeveColour,
                     kOarSides, kOarSleeveMaterial, 0.0f, true);
    split_block(b, frame, {s * (outboard - 0.9f * lb), 0.008f, 0.0f}, {0.52f * lb, 0.48f * r, 0.82f * w},
                kOarBladeBevel_m, blade_colour, material, roll_turn(-0.06f * s));
    // outboard is not the tip: this block reaches about 0.81 blade lengths beyond it, to 2.87 on
    // the cutter. Its small tilt is opposite to that of the inner block, which gives the blade a
    // slight bend.
    split_block(b, frame, {s * (outboard + 0.25f * lb), -0.012f, 0.0f}, {0.56f * lb, 0.40f * r, w}, kOarBladeBevel_m,
                blade_colour * 0.96f, material, roll_turn(0.08f * s));
}

void add_forged_ship_anchor(MeshBatch& b, const Transform& frame, float size, const Vec3& iron_colour,
                            const Vec3& stock_colour, float iron_material, float stock_material) {
    // Every length and radius below is multiplied by size, so the anchor keeps its proportions.
    // The origin lies near the middle of the shank.
    const float s = size;
    b.add_local_tube(frame, {0.0f, -0.82f * s, 0.0f}, {0.0f, 0.78f * s, 0.0f}, 0.058f * s, 0.048f * s, iron_colour, 7,
                     iron_material, 0.0f, true);
    // The ring is a short, wide tube turned to face along z. Its lower edge at 0.75 reaches below
    // the shank's top at 0.78, so the two join.
    b.add_local_tube(frame * Transform{{0.0f, 0.88f * s, 0.0f}, kFittingQuarterTurnX}, {0.0f, -0.025f * s, 0.0f},
                     {0.0f, 0.025f * s, 0.0f}, 0.13f * s, 0.13f * s, iron_colour * 1.08f, 10, iron_material, 0.0f,
                     true);
    // The stock lies along z while the arms spread along x, at right angles to each other.
    b.add_local_tube(frame, {0.0f, 0.58f * s, -0.56f * s}, {0.0f, 0.58f * s, 0.56f * s}, 0.068f * s, 0.052f * s,
                     stock_colour, 6, stock_material, 0.0f, true);
    for (const float z : {-0.24f, 0.24f})
        b.add_local_tube(frame * Transform{{0.0f, 0.58f * s, z * s}, kFittingQuarterTurnX}, {0.0f, -0.022f * s, 0.0f},
                         {0.0f, 0.022f * s, 0.0f}, 0.074f * s, 0.074f * s, iron_colour, 8, iron_material, 0.0f, true);
    for (const float m : {-1.0f, 1.0f}) {
        // The two arm pieces share the elbow point and its radius of 0.048, so a change to one end
        // must be made in both.
        b.add_local_tube(frame, {0.0f, -0.80f * s, 0.0f}, {m * 0.34f * s, -0.74f * s, 0.0f}, 0.056f * s, 0.048f * s,
                         iron_colour, 6, iron_material, 0.0f, true);
        b.add_local_tube(frame, {m * 0.34f * s, -0.74f * s, 0.0f}, {m * 0.58f * s, -0.44f * s, 0.0f}, 0.048f * s,
                         0.034f * s, iron_colour, 6, iron_material, 0.0f, true);
        split_block(b, frame, {m * 0.54f * s, -0.48f * s, 0.0f}, {0.15f * s, 0.024f * s, 0.13f * s}, 0.015f * s,
                    iron_colour * 1.06f, iron_material, roll_turn(m * 0.72f));
    }
}

void add_turned_ship_wheel(MeshBatch& b, const Transform& frame, float radius, const Vec3& wood_colour,
                           const Vec3& dark_colour, float wood_material, float dark_material) {
    const float R = radius;
    b.add_local_tube(frame * Transform{{}, kFittingQuarterTurnX}, {0.0f, -kWheelHubHalfDepth_m, 0.0f},
                     {0.0f, kWheelHubHalfDepth_m, 0.0f}, 0.18f * R, 0.18f * R, dark_colour, 10, dark_material, 0.0f,
                     true);
    // Unit directions in the frame's x-y plane; the axle is z, so callers turn the wheel with a
    // roll.
    const auto dir = [](float a) {
        float s = 0.0f, c = 1.0f;
        sincos_f(a, s, c);
        return Vec3{c, s, 0.0f};
    };
    for (int i = 0; i < kWheelRimSegments; ++i) {
        const float step = kTwoPi / static_cast<float>(kWheelRimSegments);
        // Both ends come from the same angle formula, so neighbouring segments meet, and the last
        // one ends at a full turn on the first one's start.
        const Vec3 d0 = dir(step * static_cast<float>(i)), d1 = dir(step * static_cast<float>(i + 1));
        // Rim thickness is fixed while the ring sizes follow the radius, so a very small wheel
        // would look heavy.
        b.add_local_tube(frame, d0 * R, d1 * R, 0.034f, 0.034f, wood_colour, 6, wood_material, 0.0f, true);
        b.add_local_tube(frame, d0 * (0.78f * R), d1 * (0.78f * R), 0.016f, 0.016f, dark_colour * 0.92f, 5,
                         dark_material, 0.0f, true);
    }
    for (int j = 0; j < kWheelSpokes; ++j) {
        const Vec3 d = dir(static_cast<float>(j) * kPi / 4.0f);
        // Spokes start at 0.16 R, inside the hub's 0.18 R. They end at 0.98 R and the handles
        // begin at 1.01 R; at a radius of 0.4 that gap is 0.012 wide and lies hidden inside the
        // rim.
        b.add_local_tube(frame, d * (0.16f * R), d * (0.98f * R), 0.022f, 0.017f, wood_colour * 1.08f, 6,
                         kWheelBandMaterial, 0.0f, true);
        b.add_local_tube(frame, d * (1.01f * R), d * (1.28f * R), 0.020f, 0.025f, wood_colour * 1.15f, 6,
                         kWheelBandMaterial, 0.0f, true);
        b.add_local_ellipsoid(frame, d * (1.3f * R), {0.022f, 0.022f, 0.022f}, dark_colour, 3, 6, dark_material);
    }
}

Vec3 sail_local_point(const SailShape& s, int row, int column, float tatter) {
    const float v = static_cast<float>(row) / static_cast<float>(kSailRows - 1);
    // u runs from -1 to 1 over columns 0 to 10, so the 5 is half the column span and must change
    // with the number of columns.
    const float u = static_cast<float>(column) / 5.0f - 1.0f;
    const float w = 1.0f - u * u;
    // w is 1 at the middle and 0 at the edges, so the foot arches up by foot_rise in the centre.
    // The least drop is applied before the tatter factor, so a tattered column may still end up
    // shorter than it.
    const float d = std::max(s.drop - w * s.foot_rise, kSailMinDrop_m) * tatter;
    // The sine is zero at head and foot, so the cloth bellies between them. Side edges take 0.36
    // of the depth and the middle all of it; halfway down the centre that is 1.09 times the belly.
    // The stand-off then shifts the whole sail toward -z.
    return {u * s.half_width * (1.0f - 0.035f * v), s.head_y - v * d,
            sin_f(kPi * v) * (1.0f + 0.18f * v) * (0.36f + 0.64f * w) * s.belly - kSailStandOff_m};
}

void add_catenary_billowed_sail(MeshBatch& b, const Transform& frame, const SailShape& shape) {
    // Leaves before the grids are worked out, so a filtered sail costs nearly nothing.
    if (!b.filter_accepts()) return;
    Vec3 local[kSailRows][kSailColumns];
    Vec3 world[kSailRows][kSailColumns];
    Vec3 normal[kSailRows][kSailColumns];
    for (int j = 0; j < kSailColumns; ++j) {
        // One factor per column, between 0.20 and 0.92, scales the whole column's drop and makes
        // the foot ragged without creasing the rows.
        const float tatter = shape.tattered ? 0.56f + 0.36f * sin_f(2.1f * static_cast<float>(j) + 0.7f) : 1.0f;
        for (int i = 0; i < kSailRows; ++i) {
            local[i][j] = sail_local_point(shape, i, j, tatter);
            world[i][j] = frame.transform_point(local[i][j]);
        }
    }
    const Vec3 face = frame.transform_vector({0.0f, 0.0f, 1.0f});
    for (int i = 0; i < kSailRows; ++i)
        for (int j = 0; j < kSailColumns; ++j) {
            // The slope is taken between the neighbours on either side; at an edge the index is
            // clamped and the point itself stands in for the missing one.
            const Vec3 vc = world[std::min(i + 1, kSailRows - 1)][j] - world[std::max(i - 1, 0)][j];
            const Vec3 hr = world[i][std::min(j + 1, kSailColumns - 1)] - world[i][std::max(j - 1, 0)];
            // Down crossed with right points to the frame's +z. Swapping the operands would turn
            // the lighting inside out.
            const Vec3 n = cross(vc, hr);
            normal[i][j] = length_sq(n) > kSailMinNormalSq ? n.normalized() : face;
        }
    const Vec3 zero{};
    for (int i = 0; i + 1 < kSailRows; ++i)
        for (int j = 0; j + 1 < kSailColumns; ++j) {
            // The hole is made by leaving out the cell; the points and normals around it are still
            // those of the whole cloth.
            if (shape.tattered && torn(i, j)) continue;
            const Vec3 front = (j % 2 == 0) ? shape.colour : shape.colour * kSailOddColumnShade;
            const Vec3 back = front * kSailBackShade;
            // An unlit sail gets zero normals on both of its faces.
            const auto n = [&](int r, int c) { return shape.unlit ? zero : normal[r][c]; };
            const auto nb = [&](int r, int c) { return shape.unlit ? zero : normal[r][c] * -1.0f; };
            const Vec3 &a = world[i][j], &bl = world[i + 1][j], &br = world[i + 1][j + 1], &ar = world[i][j + 1];
            push_smooth_tri(b, a, n(i, j), bl, n(i + 1, j), br, n(i + 1, j + 1), front, shape.material);
            push_smooth_tri(b, a, n(i, j), br, n(i + 1, j + 1), ar, n(i, j + 1), front, shape.material);
            // The back is drawn as its own pair of triangles, with the corner order reversed and
            // the normals negated, so each face has its own shade and lighting.
            push_smooth_tri(b, a, nb(i, j), br, nb(i + 1, j + 1), bl, nb(i + 1, j), back, shape.material);
            push_smooth_tri(b, a, nb(i, j), ar, nb(i, j + 1), br, nb(i + 1, j + 1), back, shape.material);
        }
    // Bolt ropes down both side edges; a tattered sail keeps only the upper
    // part of each, above the tears.
    constexpr int kRopeSplitRow = 5;
    // The ropes take local points together with the frame, unlike the cloth triangles, which were
    // already moved to world space. Sharing the grid keeps them on the cloth's edge.
    const auto rope = [&](int column, int from, int to) {
        for (int i = from; i < to; ++i)
            b.add_local_tube(frame, local[i][column], local[i + 1][column], 0.022f, 0.020f, kBoltRopeColour, 4,
                             kBoltRopeMaterial, 0.0f, true);
    };
    constexpr int kLast = kSailColumns - 1, kFoot = kSailRows - 1;
    // The upper part of the first edge is drawn in both cases; the branches below add what
    // remains.
    rope(0, 0, kRopeSplitRow);
    if (shape.tattered) {
        rope(kLast, 0, kRopeSplitRow);
    } else {
        rope(0, kRopeSplitRow, kFoot);
        rope(kLast, 0, kFoot);
    }
}

void add_ship_structural_hull(MeshBatch& b, const Transform& frame, uint8_t hull_class, const HullToneColours& tones,
                              float material) {
    const procgen::ShipStructuralAsset& asset = procgen::ship_structural_asset(hull_class);
    for (const procgen::ShipStructuralTri& t : asset.tris) {
        // A tone number beyond the palette takes the last colour instead of reading past the
        // array.
        const size_t tone = std::min<size_t>(static_cast<size_t>(t.tone), tones.size() - 1);
        // Points get the full transform, the normal just its direction part, since adding the
        // ship's position would spoil it.
        b.push_tri(frame.transform_point(t.p0), frame.transform_point(t.p1), frame.transform_point(t.p2),
                   frame.transform_vector(t.normal), tones[tone], material);
    }
}

}  // namespace tw
