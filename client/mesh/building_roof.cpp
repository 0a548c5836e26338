// Roofs of every kind, with the first wing's dormers and chimneys. Roof
// pieces follow the construction stage (rafters before covering) and the
// damage of the roof part slots.
#include "client/mesh/building_mesh_parts.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen::building_detail {

namespace {

constexpr float kLeastPitch = 0.20943952f;  // 12 degrees
constexpr float kDegToRad = kPi / 180.0f;
constexpr Vec3 kTerracotta{0.52f, 0.31f, 0.22f};
constexpr int kMaxDormers = 4;
constexpr int kMaxChimneys = 2;


// What the roof builders need of one wing, filled by emit_wing_roof. hx and hz are the wing's own
// half sizes, sx and sz add the jetty, W is the height of the wall tops and p the pitch in
// radians.
struct RoofFrame {
    int wing;
    float cx, cz, hx, hz, sx, sz, W, p;
    uint8_t kind;
    bool along_x;
};

// The first wing's roof is damaged in two halves, split by the sign of sigma across the ridge.
// Other wings share a single slot, so they lose their roofs together.
uint8_t roof_slot(int wing, float sigma) {
    if (wing != 0) return kPartOtherRoofs;
    return sigma < 0.0f ? kPartRoofFirstHalf : kPartRoofSecondHalf;
}

bool all_roof_destroyed(const BuildingContext& ctx, int wing) {
    if (wing != 0) return ctx.destroyed(kPartOtherRoofs);
    return ctx.destroyed(kPartRoofFirstHalf) && ctx.destroyed(kPartRoofSecondHalf);
}

// How many of the three covering courses are laid. Integer division steps every 17 units of
// progress: 204 to 220 gives 1, 221 to 237 gives 2, and 238 upwards gives 3.
int covering_courses(const BuildingContext& ctx) {
    if (ctx.stage != BuildingStage::Finished) return 0;
    const int c = ctx.spec.damage.build_progress;
    if (c == kFullyBuilt) return 3;
    return std::min(1 + (c - 204) / 17, 3);
}

// One plane rising towards +z, whatever the ridge direction of the wing. Without a covering,
// because the building is unfinished or the slot destroyed, five bare poles stand in for it. On
// the first wing the first-half slot alone decides.
void lean_to(const BuildingContext& ctx, const RoofFrame& r) {
    const float u = tan_f(0.65f * r.p) * (2.0f * r.sz + 0.6f);
    const uint8_t slot = r.wing == 0 ? kPartRoofFirstHalf : kPartOtherRoofs;
    const float cx = r.cx, cz = r.cz, sx = r.sx, sz = r.sz, W = r.W;
    if (ctx.stage == BuildingStage::Finished && !ctx.destroyed(slot)) {
        const Vec3 k = tint_for_part_slot(ctx.pal.roof, ctx.spec.damage, slot, ctx.spec.anim_time);
        const Vec3 p0{cx - sx - 0.32f, W + u, cz + sz + 0.32f}, p1{cx + sx + 0.32f, W + u, cz + sz + 0.32f},
            p2{cx + sx + 0.32f, W - 0.06f, cz - sz - 0.36f}, p3{cx - sx - 0.32f, W - 0.06f, cz - sz - 0.36f};
        // The same four corners serve both faces, since the sloped_quad functions choose the
        // winding themselves. The underside is needed because the roof has no thickness.
        sloped_quad_up(ctx, p0, p1, p2, p3, k, ctx.roof_material() + 0.94f);
        sloped_quad_down(ctx, p0, p1, p2, p3, ctx.pal.beam * 0.78f, ctx.timber() + 0.8f);
        return;
    }
    // Spaced by 0.44 of the half width, so the outer poles stand at 0.88 of it, just inside the
    // corners.
    for (const float q : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
        const float x = cx + 0.44f * sx * q;
        ctx.tube({x, W - 0.06f, cz - sz - 0.28f}, {x, W + u, cz + sz + 0.25f}, 0.045f, 0.038f, ctx.pal.beam * 0.85f, 4,
                 ctx.timber() + 0.88f, false);
    }
}

void cone(const BuildingContext& ctx, const RoofFrame& r) {
    const float rad = 0.82f * hypot_f(r.sx, r.sz) + 0.32f;
    // The height follows the radius but does not fall below 2.6, which takes over for a radius
    // under about 2.26. With sx and sz both 2 the radius is 2.64 and the height 3.04.
    const float v = std::max(1.15f * rad, 2.6f);
    const uint8_t slot = r.wing == 0 ? kPartRoofFirstHalf : kPartOtherRoofs;
    if (ctx.stage == BuildingStage::Finished && !ctx.destroyed(slot)) {
        const Vec3 k = tint_for_part_slot(ctx.pal.roof, ctx.spec.damage, slot, ctx.spec.anim_time);
        ctx.tube({r.cx, r.W - 0.12f, r.cz}, {r.cx, r.W + v, r.cz}, rad, 0.08f, k, 8, ctx.roof_material() + 0.95f, true);
        ctx.tube({r.cx, r.W + v - 0.05f, r.cz}, {r.cx, r.W + v + 0.65f, r.cz}, 0.05f, 0.015f, ctx.pal.iron, 5,
                 ctx.metal() + 0.96f, true);
        return;
    }
    // Six rafters 60 degrees apart. They lean in to 0.18 from the axis at 68 % of the full height
    // and so stop short of a point.
    for (int q = 0; q < 6; ++q) {
        float s = 0.0f, c = 0.0f;
        sincos_f(static_cast<float>(q) * (kPi / 3.0f), s, c);
        ctx.tube({r.cx + 0.92f * rad * c, r.W - 0.08f, r.cz + 0.92f * rad * s},
                 {r.cx + 0.18f * c, r.W + 0.68f * v, r.cz + 0.18f * s}, 0.048f, 0.032f, ctx.pal.beam * 0.82f, 4,
                 ctx.timber() + 0.88f, false);
    }
}

// Edges a and b are given at height 0 and lifted by r.W. A finished edge that is not destroyed
// gets a wall with merlons; otherwise just a low course of stones marks it.
void parapet(const BuildingContext& ctx, const RoofFrame& r, const Vec3& a, const Vec3& b, uint8_t slot) {
    const uint8_t level = ctx.level(slot);
    const Vec3 k = tint_for_part_slot(ctx.pal.stone, ctx.spec.damage, slot, ctx.spec.anim_time);
    if (level != kPartDestroyed && ctx.stage == BuildingStage::Finished) {
        ctx.stones(a, b, r.W, 0.48f, 0.28f, 1, k, ctx.seed(88), 1.3f);
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float e = hypot_f(dx, dz);
        const int m = parapet_merlons(e);
        // Turns local +z along the edge, so the merlon's 0.36 half extent runs with the parapet
        // and its 0.16 goes across.
        const Quat turn = yaw_turn(atan2_f(dx, dz));
        for (int q = 0; q < m; ++q) {
            // Skipping by index keeps the remaining merlons where they were: of 4, a ruined edge
            // keeps numbers 0 and 2.
            if (level == kPartRuined && q % 2 == 1) continue;
            // Centres of m equal parts, so the ends get half a spacing. An edge of 6.2 m has 4
            // merlons at 0.775, 2.325, 3.875 and 5.425.
            const float f = (static_cast<float>(q) + 0.5f) / static_cast<float>(m);
            // The centre at 0.76 less the half height of 0.28 puts the foot at 0.48, on top of the
            // parapet wall. Change the wall height and this has to move with it.
            ctx.block({a.x + dx * f, r.W + 0.76f, a.z + dz * f}, {0.16f, 0.28f, 0.36f}, 0.018f, k * 1.06f, ctx.masonry(),
                      0.96f, 0.9f, false, turn);
        }
        return;
    }
    ctx.stones(a, b, r.W, 0.16f, 0.24f, 1, k * 0.85f, ctx.seed(89), 1.3f);
}

// Draws the four edges and no deck. On the first wing the -x and -z edges belong to the first
// half, the +x and +z edges to the second.
void flat_roof(const BuildingContext& ctx, const RoofFrame& r) {
    const float x0 = r.cx - r.sx, x1 = r.cx + r.sx, z0 = r.cz - r.sz, z1 = r.cz + r.sz;
    const bool first = r.wing == 0;
    parapet(ctx, r, {x0, 0, z0}, {x1, 0, z0}, first ? kPartRoofFirstHalf : kPartOtherRoofs);
    parapet(ctx, r, {x0, 0, z1}, {x1, 0, z1}, first ? kPartRoofSecondHalf : kPartOtherRoofs);
    parapet(ctx, r, {x0, 0, z0}, {x0, 0, z1}, first ? kPartRoofFirstHalf : kPartOtherRoofs);
    parapet(ctx, r, {x1, 0, z0}, {x1, 0, z1}, first ? kPartRoofSecondHalf : kPartOtherRoofs);
}

// The pitched roofs: plain, hipped, bell-cast and broken gables.
struct Pitch {
    // Half sizes and heights in the roof frame: a and L are the eaves across and along the ridge
    // with overhang, aw and lw the same without it. ye and yr are eaves and ridge heights, rise is
    // their difference, and Lr is half the ridge length.
    float a, L, rise, ye, yr, Lr, aw, lw;
};

// Works in a frame of its own, along and across the ridge, and leaves the choice of axis to at().
// On a slope f runs from 0 at the ridge to 1 at the eaves, sigma picks the side and eps the end.
// It keeps references to the context and roof frame, so both must outlive it.
class PitchedRoof {
public:
    PitchedRoof(const BuildingContext& ctx, const RoofFrame& r) : ctx_(ctx), r_(r) {
        const float aw = r.along_x ? r.sz : r.sx;
        const float lw = r.along_x ? r.sx : r.sz;
        const bool hipped = r.kind == kRoofHipped;
        m_.aw = aw;
        m_.lw = lw;
        m_.a = aw + 0.44f;
        m_.L = lw + (hipped ? 0.44f : 0.42f);
        m_.rise = tan_f(r.p) * m_.a * (r.kind == kRoofBellCast ? 1.16f : 1.0f);
        m_.ye = r.W - 0.08f;
        m_.yr = m_.ye + m_.rise;
        // A hip shortens the ridge by the smaller of two limits, so at least 35 % of L remains.
        // With a 3.44 and L 4.44 the limits are 2.924 and 2.886, which leaves Lr at 1.554. Other
        // kinds keep Lr equal to L.
        const float inset = hipped ? std::min(0.85f * m_.a, 0.65f * m_.L) : 0.0f;
        m_.Lr = std::max(m_.L - inset, 0.18f);
    }

    // A point of the roof frame (along the ridge, across it, height) in the building frame.
    Vec3 at(float along, float across, float y) const {
        return r_.along_x ? Vec3{r_.cx + along, y, r_.cz + across} : Vec3{r_.cx + across, y, r_.cz + along};
    }
    float height(float f) const {
        float y = m_.yr - m_.rise * f;
        // A sine bulge, zero at ridge and eaves and 0.24 of the rise halfway down. Without the
        // limit on f the sine would turn negative past the eaves and pull the edge down.
        if (r_.kind == kRoofBellCast) y += 0.24f * m_.rise * sin_f(kPi * std::min(f, 1.0f));
        return y;
    }
    // Grows from the ridge length to the eaves length. The limit lets the covering run past f 1
    // down the slope without also growing sideways.
    float half_length(float f) const { return m_.Lr + (m_.L - m_.Lr) * std::min(f, 1.0f); }
    // Lift is a purely vertical offset. It keeps the covering above the surface and the underside
    // below it, so the two do not share a plane.
    Vec3 slope(float sigma, float f, float along_sign, float lift) const {
        return at(along_sign * half_length(f), sigma * m_.a * f, height(f) + lift);
    }

    // Damage and progress are tested piece by piece, so bare timber can stand where the covering
    // is gone. The ridge beam has no condition at all. Dormers wait for all three courses,
    // chimneys for the Finished stage alone.
    void emit() const {
        const int c3 = covering_courses(ctx_);
        if (r_.kind != kRoofHipped)
            for (const float eps : {-1.0f, 1.0f}) gable_end(eps);
        for (const float sigma : {-1.0f, 1.0f}) slope_pieces(sigma, c3);
        // A hip end is one triangle for the whole slope: it appears with the first course and goes
        // when the entire roof of the wing is destroyed.
        if (r_.kind == kRoofHipped && c3 > 0 && !all_roof_destroyed(ctx_, r_.wing))
            for (const float eps : {-1.0f, 1.0f}) {
                const float ye = m_.ye + 0.045f;
                up_tri(at(eps * m_.L, -m_.a, ye), at(eps * m_.L, m_.a, ye), at(eps * m_.Lr, 0.0f, m_.yr + 0.045f),
                       ctx_.pal.roof * 0.96f, ctx_.roof_material() + 0.93f);
            }
        if (r_.wing == 0 && c3 == 3 && !ctx_.derelict && ctx_.spec.dormers > 0) dormers();
        ctx_.tube(at(-m_.Lr, 0.0f, m_.yr + 0.06f), at(m_.Lr, 0.0f, m_.yr + 0.06f), 0.074f, 0.074f, ctx_.pal.beam * 1.1f,
                  4, ctx_.timber() + 0.96f, false);
        if (r_.wing == 0 && ctx_.stage == BuildingStage::Finished && ctx_.spec.chimneys > 0) chimneys();
    }

private:
    // One triangle of the building frame wound and lit to face up.
    void up_tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& colour, float material) const {
        const Vec3 p0 = ctx_.frame.transform_point(a), p1 = ctx_.frame.transform_point(b),
                   p2 = ctx_.frame.transform_point(c);
        Vec3 n = normalize_or_zero(cross(p1 - p0, p2 - p0));
        // Swapping two corners reverses the winding, so the normal is negated with it and the two
        // stay in agreement.
        if (n.y < 0.0f) ctx_.batch.push_tri(p0, p2, p1, n * -1.0f, colour, material);
        else ctx_.batch.push_tri(p0, p1, p2, n, colour, material);
    }

    void gable_end(float eps) const {
        const float W = r_.W, aw = m_.aw, lw = m_.lw;
        // Built from the plain pitch and the wall half width, so it stays below the ridge, which
        // is measured from the wider eaves.
        const float apex = W + tan_f(r_.p) * aw;
        // A broken gable leaves its +eps end open. The post and braces further down are drawn in
        // either case.
        const bool show = ctx_.stage == BuildingStage::Finished && !all_roof_destroyed(ctx_, r_.wing) &&
                          !(r_.kind == kRoofBrokenGable && eps > 0.0f);
        if (show) {
            const float along = eps * (lw + 0.42f * ctx_.m.wall_thickness);
            const Vec3 p0 = ctx_.frame.transform_point(at(along, -aw, W));
            const Vec3 p1 = ctx_.frame.transform_point(at(along, aw, W));
            const Vec3 p2 = ctx_.frame.transform_point(at(along, 0.0f, apex));
            const Vec3 out = ctx_.frame.transform_vector(r_.along_x ? Vec3{eps, 0, 0} : Vec3{0, 0, eps});
            const Vec3 c = (ctx_.wall_style == kWallStone ? ctx_.pal.stone : ctx_.pal.wall) * 0.98f;
            // Both eps and the choice of ridge axis can mirror the triangle, so the winding is
            // measured against the outward normal instead of being fixed.
            const bool ccw = dot(cross(p1 - p0, p2 - p0), out) > 0.0f;
            if (ccw) ctx_.batch.push_tri(p0, p1, p2, out, c, ctx_.masonry() + 0.92f);
            else ctx_.batch.push_tri(p0, p2, p1, out, c, ctx_.masonry() + 0.92f);
            // The same triangle again with reversed winding and normal, darker, so the gable is
            // also visible from inside.
            if (ccw) ctx_.batch.push_tri(p0, p2, p1, out * -1.0f, c * 0.8f, ctx_.masonry() + 0.82f);
            else ctx_.batch.push_tri(p0, p1, p2, out * -1.0f, c * 0.8f, ctx_.masonry() + 0.82f);
        }
        const Vec3 base = at(eps * lw, 0.0f, W);
        ctx_.tube(base, at(eps * lw, 0.0f, apex), 0.068f, 0.062f, ctx_.pal.beam, 4, ctx_.timber() + 0.94f, false);
        // The braces end at half the width and half the height, which is the midpoint of each
        // sloping gable edge.
        for (const float side : {-1.0f, 1.0f})
            ctx_.tube(base, at(eps * lw, side * 0.5f * aw, 0.5f * (W + apex)), 0.048f, 0.044f, ctx_.pal.beam * 0.94f, 4,
                      ctx_.timber() + 0.92f, false);
    }

    void slope_pieces(float sigma, int c3) const {
        const uint8_t slot = roof_slot(r_.wing, sigma);
        const uint8_t lv = ctx_.level(slot);
        const Vec3 k = tint_for_part_slot(ctx_.pal.roof, ctx_.spec.damage, slot, ctx_.spec.anim_time);
        const Vec3 kb = tint_for_part_slot(ctx_.pal.beam, ctx_.spec.damage, slot, ctx_.spec.anim_time);
        const bool broken = r_.kind == kRoofBrokenGable;
        // The underside is a single sheet, so it is drawn just for a complete covering that is at
        // worst damaged. Otherwise the rafters are left open to view.
        if (c3 == 3 && lv >= kPartDamaged && !(broken && sigma > 0.0f))
            sloped_quad_down(ctx_, slope(sigma, 0.0f, -1.0f, -0.02f), slope(sigma, 0.0f, 1.0f, -0.02f),
                             slope(sigma, 1.0f, 1.0f, -0.02f), slope(sigma, 1.0f, -1.0f, -0.02f), kb * 0.78f,
                             ctx_.timber() + 0.8f);
        if (lv != kPartDestroyed) {
            for (int q = 0; q < 3; ++q) {
                // q counts down from the ridge, so covering starts at the eaves: with c3 at 1 just
                // q 2 is laid, with 2 also q 1.
                if (q < 3 - c3) continue;
                // On a broken gable the two sides complement each other: the positive side keeps
                // the middle course, the negative side the upper and lower ones.
                if (broken && (sigma > 0.0f) != (q % 2 == 1)) continue;
                if (q == 1 && lv == kPartRuined) continue;
                const float f0 = static_cast<float>(q) / 3.0f;
                // Each course runs 0.025 past the start of the next: the first covers 0 to 0.358
                // and the second starts at 0.333. The larger lift at its lower edge carries it
                // over the course below.
                const float f1 = std::min(static_cast<float>(q + 1) / 3.0f + 0.025f, 1.03f);
                const float shade = 0.92f + 0.14f * (1.0f - static_cast<float>(q) / 3.0f) + (q % 2 == 0 ? 0.04f : -0.04f);
                sloped_quad_up(ctx_, slope(sigma, f0, -1.0f, 0.042f), slope(sigma, f0, 1.0f, 0.042f),
                               slope(sigma, f1, 1.0f, 0.058f), slope(sigma, f1, -1.0f, 0.058f), k * shade,
                               ctx_.roof_material() + 0.94f);
            }
        }
        // The number of gaps, so there is one rafter more. With L 4.42 the sum is 4.78, which
        // gives 5 gaps and 6 rafters.
        const int g = std::clamp(static_cast<int>(std::round(2.0f * m_.L / 1.85f)), 3, 6);
        const bool sound = r_.kind != kRoofBrokenGable && lv >= kPartDamaged && c3 == 3;
        // Under a sound roof just the rafter tails from 0.72 outwards are built, as the covering
        // and its underside hide the rest.
        const float f0 = sound ? 0.72f : 0.02f;
        for (int idx = 0; idx <= g; ++idx) {
            const float P = (0.14f - m_.L) + (2.0f * m_.L - 0.28f) * static_cast<float>(idx) / static_cast<float>(g);
            // A destroyed slope snaps its odd rafters at 0.62. That length works because such a
            // slope is never sound, so its rafters start at 0.02.
            const float f1 = lv == kPartDestroyed && idx % 2 == 1 ? 0.62f : 1.03f;
            // Scaling the upper end by Lr / L fans the rafters of a hipped roof in to the shorter
            // ridge. Elsewhere the ratio is normally 1 and they run parallel.
            ctx_.tube(at(P * m_.Lr / m_.L, sigma * m_.a * f0, height(f0) - 0.045f),
                      at(P, sigma * m_.a * f1, height(f1) - 0.055f), 0.044f, 0.038f, kb * 0.94f, 4,
                      ctx_.timber() + 0.88f, false);
        }
    }

    void dormers() const {
        const int count = std::min<int>(ctx_.spec.dormers, kMaxDormers);
        for (int d = 0; d < count; ++d) {
            const float sigma = d % 2 == 0 ? -1.0f : 1.0f;
            // A dormer on a destroyed half is dropped without moving the others, since side and
            // place come from d alone.
            if (ctx_.destroyed(sigma < 0.0f ? kPartRoofFirstHalf : kPartRoofSecondHalf)) continue;
            // One or two dormers sit at mid-length, on opposite slopes. From three on, the first
            // two move to -0.36 of L and the rest go to +0.36.
            const float along = count < 3 ? 0.0f : (d < 2 ? -0.36f : 0.36f) * m_.L;
            // Turns the dormer's local +z, where its window is, away from the ridge and out over
            // the eaves.
            const float yaw = r_.along_x ? (sigma < 0.0f ? kPi : 0.0f) : (sigma < 0.0f ? -0.5f * kPi : 0.5f * kPi);
            // On a straight slope the point 0.56 of the way out lies 0.44 of the rise above the
            // eaves, so the two factors belong together.
            const Transform f = ctx_.frame * Transform{at(along, sigma * 0.56f * m_.a, m_.ye + 0.44f * m_.rise), yaw_turn(yaw)};
            ctx_.batch.add_child_box(f, {0, 0, 0}, {0.46f, 0.44f, 0.52f}, ctx_.pal.wall, Quat{}, ctx_.masonry() + 0.93f);
            emit_bevel_block(ctx_.batch, f, {0, 0.52f, 0}, {0.56f, 0.14f, 0.62f}, 0.02f, ctx_.pal.roof * 1.04f,
                             ctx_.roof_material(), 0.95f, 0.9f, Quat{}, true);
            ctx_.batch.add_box(f * Transform{{0, 0.02f, 0.53f}, Quat{}}, {0.26f, 0.28f, 0.02f}, ctx_.pal.glow, true,
                               kGlowMaterial);
        }
    }

    void chimneys() const {
        const BuildingSpec& spec = ctx_.spec;
        const ResolvedBuildingWing& w = ctx_.wings.wings[0];
        const uint8_t lc = ctx_.level(kPartChimney);
        const Vec3 k = tint_for_part_slot(ctx_.pal.stone, spec.damage, kPartChimney, spec.anim_time);
        // Height above the ground, not above the roof: the stack is built from y 0 up through the
        // house and ends 1.05 over the ridge.
        float hc = m_.yr + 1.05f;
        if (lc == kPartRuined) hc *= 0.62f;
        // A destroyed chimney leaves a stump. With hc 7.05 the 28 % would be 1.97, so the limit of
        // 1.45 applies.
        const float stack = lc == kPartDestroyed ? std::min(0.28f * hc, 1.45f) : hc;
        const int steps = static_cast<int>(std::ceil(stack / 0.82f));
        // Blocks are at most 0.82 high, and there are at least two. The taper is divided by at
        // least 4, so a two-block stump narrows by just 3.5 % at its upper block.
        const int b = std::max(steps, 2), zdiv = std::max(steps, 4);
        const float bh = stack / static_cast<float>(b);
        const bool forge = spec.style == kStyleForge || spec.style == kStyleMasterForge;
        const float cx = r_.cx, cz = r_.cz, hx = r_.hx, hz = r_.hz;
        Vec3 spots[kMaxChimneys] = {{forge ? cx - (hx - 0.68f) : cx + (hx - 0.68f), 0, cz + hz - 0.68f},
                                    {cx - (hx - 0.68f), 0, cz - hz + 0.78f}};
        // A valid stair running along x moves the first chimney out of its corner to near the
        // middle of the +x side. Forges keep their own corner.
        if (w.has_stair && !forge) {
            const WingStair st = compute_wing_stair(w, ctx_.m.storey_height, 0, ctx_.m.wall_thickness);
            if (st.valid && st.along_x) spots[0] = {cx + r_.sx - 0.56f, 0, cz - 0.42f};
        }
        const int count = std::min<int>(ctx_.spec.chimneys, kMaxChimneys);
        for (int ci = 0; ci < count; ++ci) {
            const Vec3 s = spots[ci];
            const uint32_t seed = spec.variant_seed + 500u + 37u * static_cast<uint32_t>(ci);
            uint32_t salt = 0;
            // The salt restarts at 0 for each chimney and wraps freely. The seed differs by
            // chimney, so two stacks do not repeat the same shades.
            for (int q = 0; q < b; ++q, salt += kUnitHashSaltStep) {
                const float wq = 1.0f - 0.14f * static_cast<float>(q) / static_cast<float>(zdiv);
                ctx_.block({s.x, bh * (static_cast<float>(q) + 0.5f), s.z}, {0.46f * wq, 0.5f * bh - 0.008f, 0.42f * wq},
                           0.018f, k * (0.92f + 0.15f * unit_hash(seed, salt)), ctx_.masonry(), 0.94f, 0.86f, false);
            }
            // Ruined and destroyed stacks end in bare blocks. From here on hc equals the built
            // height, so the cap and pots can be placed from it.
            if (lc < kPartDamaged) continue;
            ctx_.block({s.x, hc + 0.09f, s.z}, {0.48f, 0.09f, 0.44f}, 0.022f, k * 1.1f, ctx_.masonry(), 0.96f, 0.9f, false);
            ctx_.tube({s.x - 0.16f, hc + 0.16f, s.z}, {s.x - 0.16f, hc + 0.48f, s.z}, 0.11f, 0.095f, kTerracotta, 6,
                      ctx_.masonry() + 0.92f, false);
            if (lc == kPartIntact)
                ctx_.tube({s.x + 0.16f, hc + 0.16f, s.z}, {s.x + 0.16f, hc + 0.48f, s.z}, 0.11f, 0.095f, kTerracotta, 6,
                          ctx_.masonry() + 0.92f, false);
        }
    }

    const BuildingContext& ctx_;
    const RoofFrame& r_;
    Pitch m_{};
};

}  // namespace

// One merlon for about 1.55 m of edge, but never fewer than two, so callers can divide by the
// result.
int parapet_merlons(float edge_length) { return std::max(static_cast<int>(std::round(edge_length / 1.55f)), 2); }

void emit_wing_roof(const BuildingContext& ctx, int i) {
    const ResolvedBuildingWing& w = ctx.wings.wings[i];
    // The jetty widens the roof just where there is an upper storey to overhang; a single-storey
    // wing keeps its wall size.
    const float j = w.storeys >= 2 ? std::clamp(ctx.spec.jetty, 0.0f, 0.42f) : 0.0f;
    const float pitch = std::clamp(ctx.spec.roof_pitch_deg, 12.0f, 42.0f);
    const RoofFrame r{i,
                      w.center_x,
                      w.center_z,
                      w.half_x,
                      w.half_z,
                      w.half_x + j,
                      w.half_z + j,
                      ctx.m.storey_height * static_cast<float>(w.storeys),
                      pitch <= 12.0f ? kLeastPitch : pitch * kDegToRad,
                      w.roof_style,
                      w.ridge_along_x != 0};
    switch (w.roof_style) {
        case kRoofLeanTo: return lean_to(ctx, r);
        case kRoofCone: return cone(ctx, r);
        case kRoofFlatParapets: return flat_roof(ctx, r);
        // Plain, hipped, bell-cast and broken gables, and any unlisted style, end up here. The
        // temporary refers to r and is finished with before r goes out of scope.
        default: return PitchedRoof(ctx, r).emit();
    }
}

}  // namespace tw::procgen::building_detail
