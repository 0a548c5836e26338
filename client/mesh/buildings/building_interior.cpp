// The first wing's furnishing: ceiling beams and a chandelier, then a
// forge, a loom or a hearth, and an inn's furnished upper floor.
#include "client/mesh/buildings/building_furniture.h"
#include "client/mesh/buildings/building_mesh_parts.h"

#include "shared/base/float_math.h"

#include <algorithm>

namespace tw::procgen::building_detail {

namespace {

// Furnishes wing 0 by appending boxes, tubes and bevelled blocks to the batch, with emit_interior
// as the way in from other sources. That function picks the helpers to run from the style, the
// stair and the building's state, and they read the rest from the shared context, whose wings must
// be resolved beforehand. Pieces are placed in the building frame or a child of it, while the
// anvil and the tables are given a world position and the building's yaw. No state is kept between
// calls.
constexpr Vec3 kCandle{1.0f, 0.74f, 0.28f};
constexpr Vec3 kLeather{0.32f, 0.19f, 0.11f};
constexpr Vec3 kWarp{0.72f, 0.66f, 0.82f};
constexpr Vec3 kLinen{0.84f, 0.80f, 0.70f};
constexpr Vec3 kRefugeBlankets[2] = {{0.56f, 0.18f, 0.16f}, {0.22f, 0.42f, 0.38f}};
constexpr Vec3 kInnBlankets[2] = {{0.24f, 0.38f, 0.54f}, {0.58f, 0.30f, 0.18f}};
constexpr float kLoomLegs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// The ring is a hexagon of straight tubes: segment q spans (q - 1) * 60 to q * 60 degrees, so the
// sixth closes on the first. Callers must keep ring_y + rope_gap below rope_top. With a 3.15 m
// storey the ground floor passes 3.07, 2.68 and 0.24, so the hanging tube runs from 3.07 down to
// 2.92.
void chandelier(const BuildingContext& ctx, float cx, float cz, float rope_top, float ring_y, float rope_gap,
                float radius, float tube_radius, float candle_lift) {
    const BuildingPalette& p = ctx.pal;
    ctx.tube({cx, rope_top, cz}, {cx, ring_y + rope_gap, cz}, 0.016f, 0.016f, p.iron, 4, ctx.metal() + 0.94f, false);
    for (int q = 1; q <= 6; ++q) {
        float s0 = 0, c0 = 0, s1 = 0, c1 = 0;
        sincos_f(static_cast<float>(q - 1) * (kPi / 3.0f), s0, c0);
        sincos_f(static_cast<float>(q) * (kPi / 3.0f), s1, c1);
        const Vec3 a{cx + radius * c0, ring_y, cz + radius * s0};
        ctx.tube(a, {cx + radius * c1, ring_y, cz + radius * s1}, tube_radius, tube_radius, p.iron, 4,
                 ctx.metal() + 0.95f, false);
        // Odd segments carry a candle at their starting corner, giving three at 0, 120 and 240
        // degrees.
        if (q % 2 == 1) ctx.glow_box(a + Vec3{0, candle_lift, 0}, {0.016f, 0.028f, 0.016f}, kCandle);
    }
}

// The position is in building coordinates and yaw adds to the building's own turn; a world
// position here would be transformed twice. The head is at local +z, so a yaw of pi points it
// towards -z.
void bed(const BuildingContext& ctx, const Vec3& at, float yaw, const Vec3& blanket) {
    const BuildingPalette& p = ctx.pal;
    const Transform f = ctx.frame * Transform{at, Quat{0.0f, sin_f(0.5f * yaw), 0.0f, cos_f(0.5f * yaw)}};
    // The posts at +z are taller because the headboard between them reaches 0.62 + 0.16 = 0.78.
    for (const float x : {-0.46f, 0.46f})
        for (const float z : {-0.92f, 0.92f})
            ctx.batch.add_local_tube(f, {x, 0, z}, {x, z > 0.0f ? 0.82f : 0.56f, z}, 0.042f, 0.038f, p.beam, 4,
                                     ctx.timber() + 0.94f, 0.0f, false);
    emit_bevel_block(ctx.batch, f, {0, 0.28f, 0}, {0.48f, 0.06f, 0.94f}, 0.012f, p.timber * 0.96f, ctx.timber(), 0.94f,
                     0.88f, Quat{}, true);
    emit_bevel_block(ctx.batch, f, {0, 0.62f, 0.91f}, {0.46f, 0.16f, 0.03f}, 0.008f, p.beam * 1.05f, ctx.timber(), 0.95f,
                     0.9f, Quat{}, true);
    // The underside, at 0.39 - 0.065 = 0.325, sinks below the slab's top at 0.34, so the two faces
    // do not coincide. The far end at z = 0.52 overlaps the pillow, which starts at 0.50.
    emit_bevel_block(ctx.batch, f, {0, 0.39f, -0.16f}, {0.44f, 0.065f, 0.68f}, 0.018f, blanket, ctx.accent(), 0.96f,
                     0.9f, Quat{}, true);
    emit_bevel_block(ctx.batch, f, {0, 0.42f, 0.68f}, {0.36f, 0.055f, 0.18f}, 0.016f, kLinen, ctx.accent(), 0.97f, 0.92f,
                     Quat{}, true);
}

// Stands in the wing's -x, +z corner. The lower block ends at 0.72 and the iron rim starts at
// 1.738, leaving about a metre open between. The upper block stops at 2.52 + 0.48 = 3.00, under
// the least storey height of 3.15.
void forge(const BuildingContext& ctx, const ResolvedBuildingWing& w) {
    const BuildingPalette& p = ctx.pal;
    const float fx = w.center_x - w.half_x + 1.15f, fz = w.center_z + w.half_z - 1.05f;
    ctx.block({fx, 0.36f, fz}, {0.82f, 0.36f, 0.68f}, 0.024f, p.stone * 0.92f, ctx.masonry(), 0.94f, 0.86f, true);
    ctx.block({fx, 1.92f, fz + 0.05f}, {0.84f, 0.16f, 0.68f}, 0.02f, p.stone * 0.88f, ctx.masonry(), 0.92f, 0.84f, true);
    ctx.box({fx, 1.77f, fz + 0.05f}, {0.86f, 0.032f, 0.7f}, p.iron, ctx.metal() + 0.95f);
    ctx.block({fx, 2.52f, fz + 0.14f}, {0.52f, 0.48f, 0.46f}, 0.02f, p.stone * 0.86f, ctx.masonry(), 0.9f, 0.82f, true);
    // The tube narrows from 0.16 to 0.035 towards the forge, and its tip ends 0.10 inside the
    // block's edge, 0.08 above its top.
    ctx.tube({fx + 1.15f, 0.88f, fz + 0.08f}, {fx + 0.72f, 0.8f, fz + 0.05f}, 0.16f, 0.035f, kLeather, 6,
             ctx.leather() + 0.92f, true);
    if (ctx.spec.style == kStyleMasterForge)
        emit_smithy_anvil_and_barrel(ctx.batch, ctx.frame.transform_point({w.center_x + 0.85f, 0, w.center_z + 0.35f}),
                                     ctx.spec.yaw, ctx.codes);
}

// The leg table holds signs, scaled here: feet stand at z = 0.38 and tops at 0.18, so each pair
// leans together. The cross beam runs 0.04 past the legs on both sides.
void loom(const BuildingContext& ctx, const ResolvedBuildingWing& w) {
    const BuildingPalette& p = ctx.pal;
    const Transform f = ctx.frame * Transform{{w.center_x - 0.65f, 0, w.center_z + 0.35f}, Quat{}};
    for (const auto& l : kLoomLegs) {
        const float x = l[0] * 0.58f, z = l[1];
        ctx.batch.add_local_tube(f, {x, 0, z * 0.38f}, {x, 1.65f, z * 0.18f}, 0.045f, 0.042f, p.beam, 4,
                                 ctx.timber() + 0.94f, 0.0f, true);
    }
    ctx.batch.add_local_tube(f, {-0.62f, 1.52f, 0}, {0.62f, 1.52f, 0}, 0.055f, 0.055f, p.timber * 1.1f, 6,
                             ctx.timber() + 0.95f, 0.0f, true);
    // The top edge at 1.05 + 0.42 = 1.47 just enters the beam, whose underside is at 1.465.
    ctx.batch.add_child_box(f, {0, 1.05f, 0}, {0.48f, 0.42f, 0.018f}, kWarp, Quat{}, ctx.accent() + 0.95f);
}

// The hearth's five pieces, in a frame of their own.
struct HearthPiece {
    Vec3 centre, half;
};
// The index fixes the colour and material: 0 is the base slab, 1 and 2 the side piers, 3 the
// lintel, 4 the timber shelf and 5 the block above it. Both tables in hearth must keep this order.
void hearth_pieces(const BuildingContext& ctx, const Transform& f, const HearthPiece (&pc)[6]) {
    const BuildingPalette& p = ctx.pal;
    emit_bevel_block(ctx.batch, f, pc[0].centre, pc[0].half, 0.02f, p.stone * 0.94f, ctx.masonry(), 0.94f, 0.86f, Quat{},
                     true);
    for (int j = 1; j <= 2; ++j)
        emit_bevel_block(ctx.batch, f, pc[j].centre, pc[j].half, 0.02f, p.stone, ctx.masonry(), 0.93f, 0.85f, Quat{},
                         true);
    emit_bevel_block(ctx.batch, f, pc[3].centre, pc[3].half, 0.02f, p.stone * 1.06f, ctx.masonry(), 0.95f, 0.88f, Quat{},
                     true);
    emit_bevel_block(ctx.batch, f, pc[4].centre, pc[4].half, 0.014f, p.beam * 1.12f, ctx.timber(), 0.96f, 0.9f, Quat{},
                     true);
    emit_bevel_block(ctx.batch, f, pc[5].centre, pc[5].half, 0.02f, p.stone * 0.96f, ctx.masonry(), 0.92f, 0.84f, Quat{},
                     true);
}

void hearth(const BuildingContext& ctx, const ResolvedBuildingWing& w, bool stair_along_x) {
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    if (stair_along_x) {
        // Neighbouring pieces overlap slightly in height: the slab ends at 0.20 and the piers
        // start at 0.18, they end at 1.26 and the lintel starts at 1.24. The last block ends at
        // 3.12, just under the least storey height. The z offsets have the opposite sign to the
        // other table's, since here local -z faces the wall.
        const HearthPiece pc[6] = {{{0, 0.1f, 0}, {0.78f, 0.1f, 0.56f}},         {{-0.58f, 0.72f, -0.06f}, {0.18f, 0.54f, 0.44f}},
                                   {{0.58f, 0.72f, -0.06f}, {0.18f, 0.54f, 0.44f}}, {{0, 1.4f, -0.04f}, {0.82f, 0.16f, 0.48f}},
                                   {{0, 1.6f, 0.02f}, {0.9f, 0.055f, 0.54f}},     {{0, 2.38f, -0.1f}, {0.56f, 0.74f, 0.38f}}};
        const float turn = -0.5f * kPi;
        hearth_pieces(ctx, ctx.frame * Transform{{cx + hx - 0.54f, 0, cz - 0.42f},
                                                 Quat{0.0f, sin_f(0.5f * turn), 0.0f, cos_f(0.5f * turn)}},
                      pc);
        return;
    }
    const float bx = cx + hx - (ctx.spec.style == kStyleRefugeInn ? 1.25f : 0.88f), bz = cz + hz - 0.85f;
    const HearthPiece pc[6] = {{{bx, 0.1f, bz}, {0.78f, 0.1f, 0.62f}},
                               {{bx - 0.58f, 0.72f, bz + 0.08f}, {0.18f, 0.54f, 0.46f}},
                               {{bx + 0.58f, 0.72f, bz + 0.08f}, {0.18f, 0.54f, 0.46f}},
                               {{bx, 1.4f, bz + 0.06f}, {0.82f, 0.16f, 0.5f}},
                               {{bx, 1.6f, bz - 0.02f}, {0.9f, 0.055f, 0.56f}},
                               {{bx, 2.38f, bz + 0.14f}, {0.56f, 0.74f, 0.4f}}};
    hearth_pieces(ctx, ctx.frame, pc);
}

void upper_floor(const BuildingContext& ctx, const ResolvedBuildingWing& w, bool stair_valid, bool stair_along_x) {
    const float H = ctx.m.storey_height, t = ctx.m.wall_thickness;
    const float cx = w.center_x, cz = w.center_z;
    // For storeys under 3.27 m the 2.55 minimum wins and keeps the ring clear of heads: at 3.15 it
    // hangs at 3.15 + 2.55 = 5.70.
    const float hu = H + std::max(H - 0.72f, 2.55f);
    chandelier(ctx, cx, cz, 2.0f * H - 0.08f, hu, 0.22f, 0.38f, 0.02f, 0.08f);
    const float j = std::clamp(ctx.spec.jetty, 0.0f, 0.42f);
    // The upper floor gains the jetty on each side, then loses the wall thickness and a 0.18
    // margin.
    const float ix = w.half_x + j - t - 0.18f, iz = w.half_z + j - t - 0.18f;
    const Vec3* blankets = ctx.spec.style == kStyleRefugeInn ? kRefugeBlankets : kInnBlankets;
    const Vec3 table_colour = ctx.pal.timber * 1.05f;
    if (!stair_valid || stair_along_x) {
        bed(ctx, {cx - ix + 0.62f, H, cz - iz + 1.08f}, kPi, blankets[0]);
        bed(ctx, {cx + ix - 0.62f, H, cz - iz + 1.08f}, kPi, blankets[1]);
        // Tables take a world position, unlike the beds above, so the point goes through the frame
        // first.
        emit_trestle_table(ctx.batch, ctx.frame.transform_point({cx, H, cz - iz + 0.95f}), ctx.spec.yaw, 0.62f, 0.42f,
                           table_colour, ctx.codes, ctx.seed(79), true);
        return;
    }
    bed(ctx, {cx + ix - 0.62f, H, cz - iz + 1.15f}, -0.5f * kPi, blankets[0]);
    bed(ctx, {cx + ix - 0.62f, H, cz + iz - 1.15f}, -0.5f * kPi, blankets[1]);
    emit_trestle_table(ctx.batch, ctx.frame.transform_point({cx - 0.35f, H, cz - iz + 0.95f}), ctx.spec.yaw, 0.68f, 0.44f,
                       table_colour, ctx.codes, ctx.seed(77), true);
}

}  // namespace

// Wing 0 is left empty if bit 0 of interior_stairs is clear or a gate passage runs through it.
// Derelict buildings keep the beams and the ground-floor fittings but get no chandelier.
void emit_interior(const BuildingContext& ctx) {
    const ResolvedBuildingWing& w = ctx.wings.wings[0];
    if ((ctx.spec.interior_stairs & 1u) == 0 || w.gate_passage) return;
    const float H = ctx.m.storey_height;
    const float cx = w.center_x, cz = w.center_z;
    for (const float z : {cz - 0.42f * w.half_z, cz + 0.42f * w.half_z})
        ctx.box({cx, H - 0.12f, z}, {w.half_x - 0.14f, 0.085f, 0.085f}, ctx.pal.beam * 0.96f, ctx.timber() + 0.88f);
    if (!ctx.derelict)
        chandelier(ctx, cx, cz, H - 0.08f, std::max(H - 0.68f, 2.68f), 0.24f, 0.42f, 0.022f, 0.085f);
    const uint8_t kind = ctx.spec.style;
    if (kind == kStyleForge || kind == kStyleMasterForge) return forge(ctx, w);
    if (kind == kStyleLoom) return loom(ctx, w);
    const WingStair st = compute_wing_stair(w, H, 0, ctx.m.wall_thickness);
    const bool along_x = w.has_stair && st.valid && st.along_x;
    hearth(ctx, w, along_x);
    // The stage test matters because this also runs while the building is at the Walls stage.
    if ((kind == kStyleInn || kind == kStyleRefugeInn) && !ctx.derelict && ctx.stage == BuildingStage::Finished &&
        !ctx.destroyed(kPartFloors) && w.storeys >= 2)
        upper_floor(ctx, w, st.valid != 0, st.valid && st.along_x);
}

}  // namespace tw::procgen::building_detail
