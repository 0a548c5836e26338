// Buildings without finished walls: the bell frame, the market stall, the
// bare timber frame and the construction sites; and the scaffolding of a
// wing under construction.
#include "client/mesh/building_mesh_parts.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen::building_detail {

namespace {

constexpr Vec3 kBronze{0.82f, 0.62f, 0.24f};
constexpr Vec3 kAwningCream{0.84f, 0.79f, 0.68f};
// A yaw of about 12.6 degrees: the y part is the sine and the w part the cosine of half that
// angle, so the two must be changed together.
constexpr Quat kStallCrateTurn{0.0f, 0.10977830f, 0.0f, 0.99395609f};
// In radians, equal to 18 degrees.
constexpr float kStallRoofPitch = 0.31415927f;
constexpr float kStallStripWidth_m = 0.95f;
constexpr int kStallMinStrips = 3;
constexpr int kStallMaxStrips = 6;
constexpr float kScaffoldLeast_m = 0.8f;

// The stall's corners and the bell frame's posts, in this order.
constexpr float kBuildingCornerSigns[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

}  // namespace

// A half width of 2 gives 4 / 0.95, or 4.21, so 4 strips. The limits keep a tiny stall striped and
// a wide one from being cut into many narrow bands.
int market_stall_strips(float half_width) {
    return std::clamp(static_cast<int>(std::round(2.0f * half_width / kStallStripWidth_m)), kStallMinStrips,
                      kStallMaxStrips);
}

namespace {

// Two triangles of a building-frame quad, wound and lit to face up or down.
void sloped_quad(const BuildingContext& ctx, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                 const Vec3& colour, float material, bool up) {
    // The corners must go round the quad in order, since both triangles share the edge from p0 to
    // p2. They should lie in one plane, because the normal of the first triangle lights both.
    const Vec3 w0 = ctx.frame.transform_point(p0), w1 = ctx.frame.transform_point(p1),
               w2 = ctx.frame.transform_point(p2), w3 = ctx.frame.transform_point(p3);
    Vec3 n = normalize_or_zero(cross(w1 - w0, w2 - w0));
    // True when the normal points the wrong way for the face asked for. The second and third
    // corners of each triangle are then swapped along with the sign of the normal. A vertical quad
    // is kept for up and flipped for down, so the pair still faces opposite ways.
    if ((n.y < 0.0f) == up) {
        n = n * -1.0f;
        ctx.batch.push_tri(w0, w2, w1, n, colour, material);
        ctx.batch.push_tri(w0, w3, w2, n, colour, material);
        return;
    }
    ctx.batch.push_tri(w0, w1, w2, n, colour, material);
    ctx.batch.push_tri(w0, w2, w3, n, colour, material);
}

}  // namespace

void sloped_quad_up(const BuildingContext& ctx, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                    const Vec3& colour, float material) {
    sloped_quad(ctx, p0, p1, p2, p3, colour, material, true);
}

void sloped_quad_down(const BuildingContext& ctx, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                      const Vec3& colour, float material) {
    sloped_quad(ctx, p0, p1, p2, p3, colour, material, false);
}

// Everything is sized from the smaller half extent, so the frame is square on any plot. Heights
// are fixed and do not follow the storey height.
void emit_bell_frame(const BuildingContext& ctx) {
    const BuildingSpec& s = ctx.spec;
    const BuildingPalette& p = ctx.pal;
    const float L = std::min(s.half_width, s.half_depth);
    ctx.stones({-L, 0, -L}, {L, 0, -L}, 0.0f, 0.62f, 0.36f, 2, p.stone, ctx.seed(1), 0.95f);
    ctx.stones({-L, 0, L}, {L, 0, L}, 0.0f, 0.62f, 0.36f, 2, p.stone, ctx.seed(9), 0.95f);
    const float a = 0.72f * L;
    for (const auto& c : kBuildingCornerSigns) {
        const float x = c[0] * a, z = c[1] * a;
        ctx.tube({x, 0.55f, z}, {x, 3.35f, z}, 0.10f, 0.085f, p.beam, 6, ctx.timber() + 0.94f, true);
        // Subtracting the corner's own sign leans the brace towards the middle along x, under the
        // cross rod.
        ctx.tube({x, 2.55f, z}, {x - c[0] * 0.42f, 3.25f, z}, 0.052f, 0.045f, p.beam * 0.92f, 4, ctx.timber() + 0.92f,
                 true);
    }
    ctx.tube({-0.85f * L, 3.22f, 0}, {0.85f * L, 3.22f, 0}, 0.075f, 0.075f, p.iron, 6, ctx.metal() + 0.95f, true);
    // Centred at 2.82 with a half height of 0.4, the bell's upper rim reaches 3.22, the height of
    // the rod it hangs from.
    ctx.batch.add_local_tube(ctx.frame * Transform{{0, 2.82f, 0}, Quat{}}, {0, -0.4f, 0}, {0, 0.4f, 0}, 0.36f, 0.36f,
                             kBronze, 10, ctx.metal() + 0.96f, 0.0f, true);
    if (s.ruin_state != kRuinRoofless)
        ctx.tube({0, 3.32f, 0}, {0, 4.65f, 0}, 1.15f * L, 0.08f, p.roof, 8, ctx.roof_material() + 0.94f, true);
}

void emit_market_stall(const BuildingContext& ctx) {
    const BuildingSpec& s = ctx.spec;
    const BuildingPalette& p = ctx.pal;
    const float hx = s.half_width, hz = s.half_depth;
    const float x0 = hx - 0.1f, z0 = hz - 0.1f;
    // The posts, beams, awning and lantern all hang on this height, so the floor of 2.35 keeps
    // headroom under a stall with a low storey.
    const float T = std::max(s.storey_height, 2.35f);
    // 1. Corners: footing, post, brace.
    for (const auto& c : kBuildingCornerSigns) {
        const float x = c[0] * x0, z = c[1] * z0;
        ctx.block({x, 0.16f, z}, {0.18f, 0.16f, 0.18f}, 0.02f, p.stone, ctx.masonry(), 0.94f, 0.86f, true);
        // Starts at 0.3, inside the footing that ends at 0.32, so no gap shows at the joint.
        ctx.tube({x, 0.3f, z}, {x, T, z}, 0.075f, 0.068f, p.beam, 6, ctx.timber() + 0.94f, true);
        ctx.tube({x, T - 0.55f, z}, {x - c[0] * 0.42f, T - 0.08f, z}, 0.042f, 0.038f, p.beam * 0.92f, 4,
                 ctx.timber() + 0.92f, true);
    }
    // 2. The counter.
    ctx.stones({0.15f - hx, 0, 0.26f - hz}, {hx - 0.15f, 0, 0.26f - hz}, 0.0f, 0.48f, 0.44f, 2, p.stone, ctx.seed(11),
               1.1f);
    // The counter stacks up from the ground: stone to 0.48, the box from 0.48 to 0.92, then these
    // boards from 0.925. Changing one height opens a gap or an overlap at the next.
    ctx.block({0, 0.96f, 0.12f - hz}, {hx + 0.06f, 0.035f, 0.135f}, 0.01f, p.timber * 1.08f, ctx.timber(), 0.96f, 0.9f,
              true);
    ctx.block({0, 0.96f, 0.40f - hz}, {hx + 0.06f, 0.035f, 0.135f}, 0.01f, p.timber * 1.13f, ctx.timber(), 0.96f, 0.9f,
              true);
    ctx.box({0, 0.7f, 0.26f - hz}, {hx - 0.16f, 0.22f, 0.2f}, p.timber * 0.94f, ctx.timber() + 0.9f);
    // 3. Beams, the striped awning and its valances.
    if (s.ruin_state != kRuinRoofless) {
        // Ridge height from the 18 degree pitch over the half depth plus overhang. A half depth of
        // 1.5 gives 0.325 * 1.85, so the ridge is 0.60 above T.
        const float R = T + tan_f(kStallRoofPitch) * (hz + 0.35f);
        ctx.box({0, T - 0.05f, 0.1f - hz}, {hx + 0.18f, 0.055f, 0.065f}, p.beam, ctx.timber() + 0.94f);
        ctx.box({0, T - 0.05f, z0}, {hx + 0.18f, 0.055f, 0.065f}, p.beam, ctx.timber() + 0.94f);
        ctx.box({0, R - 0.04f, 0}, {hx + 0.28f, 0.055f, 0.065f}, p.beam, ctx.timber() + 0.95f);
        const int n = market_stall_strips(hx);
        const float span = 2.0f * (hx + 0.26f);
        // The strips share the whole span with no remainder. A half width of 2 gives a span of
        // 4.52 and 4 strips of 1.13.
        const float w = span / static_cast<float>(n);
        const float ze = hz + 0.38f, ye = T - 0.06f;
        for (int i = 0; i < n; ++i) {
            const float xa = static_cast<float>(i) * w - (hx + 0.26f), xb = xa + w;
            // Strips alternate from the accent colour at the -x end, so an odd count ends in the
            // accent colour too and an even one in cream.
            const Vec3 c = i % 2 == 0 ? s.accent_color : kAwningCream;
            // Both slopes use the same corner order, which mirrors the winding on one side; the
            // sloped_quad functions put that right.
            for (const float side : {-1.0f, 1.0f}) {
                const Vec3 q0{xa, ye, side * ze}, q1{xb, ye, side * ze}, q2{xb, R, 0}, q3{xa, R, 0};
                sloped_quad_up(ctx, q0, q1, q2, q3, c, ctx.accent() + ctx.cloth_wind() + 0.95f);
                sloped_quad_down(ctx, q0, q1, q2, q3, c * 0.85f, ctx.accent() + 0.88f);
            }
        }
        // One long valance along each eaves, centred just below the edge of the awning so that it
        // covers it.
        for (const float side : {-1.0f, 1.0f})
            ctx.box({0, T - 0.14f, side * ze}, {hx + 0.24f, 0.08f, 0.012f}, s.accent_color * 0.94f,
                    ctx.accent() + ctx.cloth_wind() + 0.92f);
    }
    // 4. The lantern.
    ctx.tube({0.32f - hx, T, 0.05f - hz}, {0.32f - hx, T - 0.28f, 0.05f - hz}, 0.012f, 0.012f, p.iron, 5,
             ctx.metal() + 0.94f, true);
    // The box reaches up to T - 0.25 and the rod down to T - 0.28, so the lantern overlaps its
    // hanger by 3 cm. It hangs from the post height and is drawn without an awning too.
    ctx.glow_box({0.32f - hx, T - 0.38f, 0.05f - hz}, {0.09f, 0.13f, 0.09f}, p.glow * 1.12f);
    // 5. A crate.
    emit_harbor_crate(ctx.batch, ctx.frame * Transform{{hx - 0.52f, 0.26f, hz - 0.45f}, kStallCrateTurn},
                      {0.28f, 0.26f, 0.28f}, p.timber, ctx.codes, true);
}

// Posts grow with the number of storeys at a fixed 2.95 each, while the rails, braces and platform
// stay at the bottom level however tall the wing is.
void emit_bare_frame(const BuildingContext& ctx) {
    const BuildingPalette& p = ctx.pal;
    for (int i = 0; i < ctx.wings.count; ++i) {
        const ResolvedBuildingWing& w = ctx.wings.wings[i];
        const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
        const float top = 2.95f * static_cast<float>(w.storeys);
        ctx.stones({cx - hx, 0, cz - hz}, {cx + hx, 0, cz - hz}, 0.0f, 0.44f, 0.32f, 1, p.stone, ctx.seed(5), 1.4f);
        ctx.stones({cx - hx, 0, cz + hz}, {cx + hx, 0, cz + hz}, 0.0f, 0.44f, 0.32f, 1, p.stone, ctx.seed(15), 1.4f);
        ctx.box({cx, 0.04f, cz}, {hx - 0.18f, 0.04f, hz - 0.18f}, p.timber * 0.92f, ctx.timber() + 0.9f);
        // One sign serves two axes: each pass sets the two posts of one x side, then the rail,
        // braces and boards of one z side. After both passes all four corners stand, but the x
        // sides have no rails.
        for (const float s : {-1.0f, 1.0f}) {
            const float px = cx + s * (hx - 0.12f);
            for (const float pz : {cz - (hz - 0.12f), cz + (hz - 0.12f)}) {
                ctx.tube({px, 0, pz}, {px, top, pz}, 0.072f, 0.064f, p.timber * 1.08f, 5, ctx.timber() + 0.94f, true);
                // A short, thicker ring of rope around the post, centred at 1.85 where the rail
                // meets it. Move the rail and the lashing has to follow.
                ctx.tube({px, 1.85f - 0.045f, pz}, {px, 1.85f + 0.045f, pz}, 0.088f, 0.088f, kRopeColour, 6,
                         ctx.rope() + 0.94f, true);
            }
            const float z = cz + s * (hz - 0.12f);
            ctx.tube({cx - hx, 1.85f, z}, {cx + hx, 1.85f, z}, 0.052f, 0.052f, p.timber, 4, ctx.timber() + 0.92f, true);
            // This brace and the next cross each other, from 0.35 up to 1.82, just under the rail.
            ctx.tube({cx - hx + 0.15f, 0.35f, z}, {cx + hx - 0.15f, 1.82f, z}, 0.04f, 0.04f, p.timber * 0.94f, 4,
                     ctx.timber() + 0.9f, true);
            ctx.tube({cx + hx - 0.15f, 0.35f, z}, {cx - hx + 0.15f, 1.82f, z}, 0.04f, 0.04f, p.timber * 0.94f, 4,
                     ctx.timber() + 0.9f, true);
            // The boards' underside is at 1.888 and the rail's top at about 1.902, so they sink
            // slightly into it and no light shows between.
            ctx.box({cx, 1.92f, z}, {hx - 0.12f, 0.032f, 0.28f}, p.timber * 1.12f, ctx.timber() + 0.94f);
        }
        // One crate for the building, not one for every wing.
        if (i == 0)
            emit_harbor_crate(ctx.batch, ctx.frame * Transform{{cx - 0.55f, 0.3f, cz}, Quat{}}, {0.32f, 0.26f, 0.32f},
                              p.timber, ctx.codes, true);
    }
}

// Draws one wing at one of two stages. The footing and foundation are common to both; then either
// the timber frame with scaffolding or the staked-out plot follows, never the two together.
void emit_construction_site(const BuildingContext& ctx, int j) {
    const BuildingSpec& s = ctx.spec;
    const BuildingPalette& p = ctx.pal;
    const ResolvedBuildingWing& w = ctx.wings.wings[j];
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    const float t = ctx.m.wall_thickness, H = ctx.m.storey_height, F = ctx.m.foundation_height;
    const float construction = static_cast<float>(s.damage.build_progress);
    // 1. Footing.
    const float pd = s.plinth_height;
    // The footing lies wholly below ground, from 0 down to -pd, and is left out when the plinth is
    // next to nothing. It runs along the two z sides.
    if (pd > 0.04f) {
        const float e = 0.5f * t + 0.07f;
        for (const float z : {cz - hz, cz + hz})
            ctx.block({cx, -0.5f * pd, z}, {hx + e, 0.5f * pd, e}, 0.02f, p.stone * 0.86f, ctx.masonry(), 0.9f, 0.82f,
                      false);
    }
    // 2. Foundation.
    const bool frame = ctx.stage == BuildingStage::Frame;
    // The share of the foundation height laid so far. Progress 25 gives 0.49, and anything under
    // about 15 is held at 0.28 so that some stone shows from the start. At the Frame stage it is
    // complete.
    const float b = frame ? 1.0f : std::clamp(construction / 51.0f, 0.28f, 1.0f);
    // Offsets the seeds by wing, so the foundations of two wings do not repeat the same stones.
    const uint32_t js = 19u * static_cast<uint32_t>(j);
    const float fh = b * F, fd = t + 0.08f;
    // All four sides use the same height and thickness and differ by seed, so they rise evenly as
    // the work goes on.
    ctx.stones({cx - hx, 0, cz - hz}, {cx + hx, 0, cz - hz}, 0.0f, fh, fd, 1, p.stone, ctx.seed(js + 5), 1.5f);
    ctx.stones({cx - hx, 0, cz + hz}, {cx + hx, 0, cz + hz}, 0.0f, fh, fd, 1, p.stone, ctx.seed(js + 15), 1.5f);
    ctx.stones({cx - hx, 0, cz - hz}, {cx - hx, 0, cz + hz}, 0.0f, fh, fd, 1, p.stone, ctx.seed(js + 25), 1.5f);
    ctx.stones({cx + hx, 0, cz - hz}, {cx + hx, 0, cz + hz}, 0.0f, fh, fd, 1, p.stone, ctx.seed(js + 35), 1.5f);
    if (frame) {
        // 3. The rising frame.
        ctx.box({cx, 0.02f, cz}, {hx - 0.22f, 0.02f, hz - 0.22f}, p.timber * 0.88f, ctx.timber() + 0.88f);
        // Frame progress, 0 at 52 and held at 1 from 140 on.
        const float f = std::min((construction - 52.0f) / 88.0f, 1.0f);
        // Posts start at 62 % of the way from foundation to storey height. With F 0.4 and H 3.0,
        // progress 96 gives f 0.5 and h 2.506; at f 1 they reach H.
        const float h = F + (H - F) * (0.62f + 0.38f * f);
        for (const float k : {-1.0f, 1.0f}) {
            for (const float z : {cz - hz, cz + hz})
                ctx.tube({cx + k * hx, F, z}, {cx + k * hx, h, z}, 0.088f, 0.082f, p.beam * 1.06f, 4,
                         ctx.timber() + 0.94f, false);
            // A thinner post in the middle of each z side, between the corner posts.
            ctx.tube({cx, F, cz + k * hz}, {cx, h, cz + k * hz}, 0.072f, 0.068f, p.beam, 4, ctx.timber() + 0.93f,
                     false);
            // The top beams are laid once the posts have risen far enough, from progress 83. They
            // are placed from h and so keep rising with the posts.
            if (f > 0.35f) {
                ctx.box({cx, h - 0.06f, cz + k * hz}, {hx + 0.06f, 0.065f, 0.075f}, p.beam * 1.04f,
                        ctx.timber() + 0.95f);
                ctx.box({cx + k * hx, h - 0.06f, cz}, {0.075f, 0.065f, hz + 0.06f}, p.beam * 1.04f,
                        ctx.timber() + 0.95f);
            }
        }
        // The extra 0.35 matches what the scaffolding takes off again for its deck, so a low deck
        // lies level with the post tops h.
        emit_wing_construction_scaffolding(ctx.batch, ctx.frame, w, h + 0.35f, false, p.timber, ctx.codes);
        // The stakes and lines belong to the earlier stage; without this return they would stand
        // around the frame as well.
        return;
    }
    // 4. The staked-out plot.
    const float top = b * F + 0.42f, line = b * F + 0.34f;
    // Stakes stand 0.24 outside the wall lines, clear of the foundation stones.
    const float ex = hx + 0.24f, ez = hz + 0.24f;
    for (const auto& c : kBuildingCornerSigns)
        ctx.tube({cx + c[0] * ex, 0, cz + c[1] * ez}, {cx + c[0] * ex, top, cz + c[1] * ez}, 0.036f, 0.028f,
                 p.timber * 1.1f, 4, ctx.timber() + 0.92f, false);
    // The rope runs 0.08 below the stake tops, and both are measured from the foundation, so the
    // string stays above the stonework as it grows.
    for (const float z : {cz - ez, cz + ez})
        ctx.tube({cx - ex, line, z}, {cx + ex, line, z}, 0.012f, 0.012f, kRopeColour, 4, ctx.rope() + 0.94f, false);
    for (const float x : {cx - ex, cx + ex})
        ctx.tube({x, line, cz - ez}, {x, line, cz + ez}, 0.012f, 0.012f, kRopeColour, 4, ctx.rope() + 0.94f, false);
}

// Takes the batch, colour and material codes one by one instead of a building context. It stands
// along the two z sides of the wing, or along -z alone when one_side is set.
void emit_wing_construction_scaffolding(MeshBatch& b, const Transform& parent, const ResolvedBuildingWing& w,
                                        float H, bool one_side, const Vec3& colour, const BuildingMatCodes& codes) {
    // Negated so that a NaN height is turned away as well as a low one.
    if (!(H >= kScaffoldLeast_m)) return;
    const float timber = codes.code[kMatCodeTimber];
    const float rope = codes.code[kMatCodeRope];
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    // The deck stays 0.35 below the pole tops, up to a working height of 1.92. H 1.5 gives 1.15, H
    // 2.5 gives 1.92.
    const float y = std::min(H - 0.35f, 1.92f);
    const float y2 = std::min(H - 0.45f, 4.65f);
    // The second deck needs H above 4.2, which puts it at 3.75 or more, at least 1.83 over the
    // first one. One-sided scaffolding does without it.
    const bool upper = H > 4.2f && !one_side;
    // Height of the rope lashings: 72 % of the pole, held at 1.88 so that on tall poles they stay
    // close under the first deck.
    const float yc = std::min(0.72f * H, 1.88f);
    for (const float s : {-1.0f, 1.0f}) {
        // The -z side comes first in the loop, so stopping here leaves exactly that side built.
        if (one_side && s > 0.0f) break;
        // The poles stand 0.34 out from the wing edge and the decks reach 0.24 back from them,
        // which leaves a gap of 0.10 to that edge.
        const float z = cz + s * (hz + 0.34f);
        for (const float x : {cx - hx - 0.14f, cx + hx + 0.14f}) {
            b.add_local_tube(parent, {x, 0, z}, {x, H, z}, 0.064f, 0.056f, colour * 1.08f, 5, timber + 0.94f, 0.0f,
                             false);
            b.add_local_tube(parent * Transform{{x, yc, z}, Quat{}}, {0, -0.042f, 0}, {0, 0.042f, 0}, 0.082f, 0.082f,
                             kRopeColour, 6, rope + 0.94f, 0.0f, true);
        }
        // Low scaffolding, with H up to about 1.2, is poles and lashings alone. The braces are
        // inside this test because they end just below the deck.
        if (y > 0.85f) {
            b.add_local_tube(parent, {cx - hx - 0.18f, y - 0.06f, z}, {cx + hx + 0.18f, y - 0.06f, z}, 0.048f, 0.048f,
                             colour, 4, timber + 0.92f, 0.0f, false);
            // The deck is as long as the wing, and the rail just below it runs 0.18 further at
            // both ends, past the poles, which stand 0.14 out.
            b.add_child_box(parent, {cx, y, z}, {hx, 0.03f, 0.24f}, colour * 1.12f, Quat{}, timber + 0.94f);
            if (!one_side) {
                b.add_local_tube(parent, {cx - hx, 0.28f, z}, {cx + hx, y - 0.08f, z}, 0.036f, 0.036f, colour * 0.94f,
                                 4, timber + 0.9f, 0.0f, false);
                b.add_local_tube(parent, {cx + hx, 0.28f, z}, {cx - hx, y - 0.08f, z}, 0.036f, 0.036f, colour * 0.94f,
                                 4, timber + 0.9f, 0.0f, false);
            }
        }
        // The upper level repeats the rail and deck at y2 without braces of its own.
        if (upper) {
            b.add_local_tube(parent, {cx - hx - 0.18f, y2 - 0.06f, z}, {cx + hx + 0.18f, y2 - 0.06f, z}, 0.048f,
                             0.048f, colour, 4, timber + 0.92f, 0.0f, false);
            b.add_child_box(parent, {cx, y2, z}, {hx, 0.03f, 0.24f}, colour * 1.10f, Quat{}, timber + 0.94f);
        }
    }
}

}  // namespace tw::procgen::building_detail
