// Wing bodies below the roof: footing, floorboards, the gatehouse body or
// the storeys (corner posts, jetty brackets, the four wall sides with their
// doors, the floors with their stairs or charred joists), the scaffolding of
// an unfinished building and the porch canopy.
#include "client/mesh/buildings/building_mesh_parts.h"
#include "client/mesh/buildings/building_walls.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen::building_detail {

namespace {

constexpr float kSpanMargin_m = 0.32f;
// Spans below this length are skipped in emit_wall_side, so slivers left between neighbouring
// wings get no wall pieces.
constexpr float kShortestSpan_m = 0.16f;
// This is a half width, compared with G in emit_wall_side, so the narrowest opening is 1.3 m
// across. Because G also keeps 0.25 m back from each end, a span must be at least 1.8 m long to
// receive a door.
constexpr float kNarrowestDoor_m = 0.65f;
// Front faces -z, back +z, left -x and right +x. The values double as bit numbers in door_mask, as
// offsets into the part slots and as the loop range in emit_wing_body, so they must stay
// consecutive from 0.
constexpr int kSideFront = 0, kSideBack = 1, kSideLeft = 2, kSideRight = 3;
constexpr float kMaxJetty_m = 0.42f;
constexpr Vec3 kJoistChar{0.09f, 0.07f, 0.06f};
constexpr Vec3 kJoistBurnt{0.07f, 0.05f, 0.04f};
constexpr uint8_t kInteriorFloorboards = 1;
constexpr uint8_t kPorchCanopy = 1;
constexpr int kStoreyCap = 3;

// Storeys a wing is drawn with: a cut-down ruin keeps one or two.
int storeys_drawn(const BuildingContext& ctx, const ResolvedBuildingWing& w) {
    // The smaller of cap and real storey count wins: a three storey wing cut to one draws 1, while
    // a one storey wing cut to two still draws 1. Callers compare the result with w.storeys, which
    // stays uncut.
    int cap = kStoreyCap;
    if (ctx.spec.ruin_state == kRuinCutToOneStorey) cap = 1;
    else if (ctx.spec.ruin_state == kRuinCutToTwoStoreys) cap = 2;
    return std::min<int>(w.storeys, cap);
}

// Every reader of the overhang goes through this clamp, so walls, brackets and floors agree on the
// same value between 0 and 0.42 m.
float jetty(const BuildingContext& ctx) { return std::clamp(ctx.spec.jetty, 0.0f, kMaxJetty_m); }
// Only the low bit is tested, so any odd value of the field counts as furnished.
bool furnished(const BuildingContext& ctx) { return (ctx.spec.interior_stairs & 1u) != 0; }

// The values are filled in by position, so this order has to follow the member order of
// WallColours.
WallColours wall_colours(const BuildingContext& ctx) {
    return {ctx.pal.beam, ctx.pal.wall, ctx.pal.stone, ctx.pal.iron, ctx.pal.glow};
}

// Maps a wall to the part slot that holds its damage level. Wing 0 has a slot per side on the
// ground and another set shared by all its upper storeys, so storeys 1 and 2 take damage together.
// Every other wing shares two slots across all storeys: front with left, and back with right.
uint8_t side_slot(int wing, int storey, int side) {
    if (wing == 0) return static_cast<uint8_t>(storey == 0 ? side : side + kPartUpperWall0);
    return side == kSideFront || side == kSideLeft ? kPartOtherWalls02 : kPartOtherWalls13;
}

// The half sizes already include this storey's overhang, so users must not add the jetty again. On
// the ground storey y0 is the foundation height rather than 0, because the stone footing fills the
// part below.
struct StoreyFrame {
    int wing, storey;
    float y0, y1, hxj, hzj;  // storey base and top, jettied half sizes
};

// The door frame of an opening of half width G on the side's midpoint.
void door_frame(const BuildingContext& ctx, const Transform& f, float G, uint8_t c, bool main_door, float y1) {
    // The frame f sits at the middle of the wall at height 0, with local x along the wall and
    // local z through it. That lets one set of offsets serve all four sides.
    const BuildingPalette& p = ctx.pal;
    const float t = ctx.m.wall_thickness, Hd = ctx.m.door_height;
    // A ruined side keeps stumps of the jambs, a little under half the door height, and the lintel
    // further down is left out to match.
    const float Hc = c == kPartRuined ? 0.48f * Hd : Hd;
    for (const float x : {-1.0f, 1.0f}) {
        // Each jamb covers G to G + 0.15, while the wall pieces beside the door start at G + 0.12.
        // The 0.03 m overlap hides the seam, so the two offsets have to change together.
        emit_bevel_block(ctx.batch, f, {x * (G + 0.075f), 0.5f * Hc, 0}, {0.075f, 0.5f * Hc, 0.5f * t + 0.03f}, 0.015f,
                         p.beam * 1.06f, ctx.timber(), 0.95f, 0.9f, Quat{}, true);
        // The stone foot is slightly wider and deeper than the jamb, so it encloses the post's
        // lower 0.44 m instead of sharing faces with it.
        emit_bevel_block(ctx.batch, f, {x * (G + 0.085f), 0.22f, 0}, {0.085f, 0.22f, 0.5f * t + 0.045f}, 0.018f,
                         p.stone * 1.08f, ctx.masonry(), 0.94f, 0.88f, Quat{}, true);
    }
    // Hinge irons appear once the main door is no longer intact, and a destroyed door adds a
    // splintered stub at each hinge. An intact main door adds nothing in this block.
    if (main_door && ctx.level(kPartMainDoor) != kPartIntact) {
        const Vec3 k = tint_for_part_slot(p.timber, ctx.spec.damage, kPartMainDoor, ctx.spec.anim_time);
        const bool gone = ctx.destroyed(kPartMainDoor);
        for (const float y : {0.55f, 1.75f}) {
            ctx.batch.add_child_box(f, {0.14f - G, y, 0}, {0.16f, 0.028f, 0.085f}, p.iron, Quat{}, ctx.metal() + 0.94f);
            if (gone)
                ctx.batch.add_local_tube(f, {0.06f - G, y - 0.12f, 0}, {0.34f - G, y + 0.08f, 0.12f}, 0.042f, 0.016f, k,
                                         4, ctx.timber() + 0.88f, 0.0f, false);
        }
    }
    if (c != kPartRuined && !ctx.derelict) {
        // The lintel reaches G + 0.18, which is 0.03 m past the outer faces of the jambs, and
        // fills the 0.17 m above the door height.
        emit_bevel_block(ctx.batch, f, {0, Hd + 0.085f, 0}, {G + 0.18f, 0.085f, 0.5f * t + 0.04f}, 0.016f,
                         p.beam * 1.08f, ctx.timber(), 0.96f, 0.9f, Quat{}, true);
        // The wall pieces stop at the jambs, so the gap over the lintel has to be filled here.
        // With a 2.1 m door and a storey top at 2.8 m, r is 2.8 - 2.27 = 0.53 m; a remainder of
        // 0.12 m or less is left unfilled.
        const float r = y1 - (Hd + 0.17f);
        if (r > 0.12f) {
            ctx.batch.add_child_box(f, {0, Hd + 0.17f + 0.5f * r, 0}, {G + 0.04f, 0.5f * r, 0.44f * t},
                                    ctx.wall_style == kWallStone ? p.stone : p.wall, Quat{}, ctx.masonry() + 0.92f);
            for (const float x : {-G, G})
                ctx.batch.add_local_tube(f, {x, Hd + 0.18f, 0}, {0, y1 - 0.1f, 0}, 0.042f, 0.042f, p.beam, 4,
                                         ctx.timber() + 0.92f, 0.0f, true);
        }
    }
}

// Stands in for the whole ground front of an open-fronted wing. Only the destroyed level changes
// its shape, leaving a single low row of stones; a merely ruined front still gets its posts and
// beam.
void open_portal(const BuildingContext& ctx, const StoreyFrame& sf, float wall_z, uint8_t c) {
    const BuildingPalette& p = ctx.pal;
    const ResolvedBuildingWing& w = ctx.wings.wings[sf.wing];
    const float cx = w.center_x, t = ctx.m.wall_thickness, F = ctx.m.foundation_height;
    if (c == kPartDestroyed) {
        ctx.stones({cx - sf.hxj, 0, wall_z}, {cx + sf.hxj, 0, wall_z}, 0.0f, 0.22f, t + 0.08f, 1, p.stone * 0.84f,
                   ctx.seed(71), 0.95f);
        return;
    }
    for (const float k : {-1.0f, 1.0f}) {
        ctx.stones({cx + k * (sf.hxj - 0.45f), 0, wall_z}, {cx + k * (sf.hxj + 0.45f), 0, wall_z}, 0.0f, F, t + 0.08f,
                   2, p.stone, ctx.seed(71), 0.95f);
        const float x = cx + k * 0.46f * sf.hxj;
        ctx.block({x, 0.2f, wall_z}, {0.16f, 0.2f, 0.16f}, 0.018f, p.stone, ctx.masonry(), 0.94f, 0.86f, true);
        // The post starts at 0.38, inside the pad that tops out at 0.4, and ends 0.06 m inside the
        // beam, whose underside is at y1 - 0.24. These overlaps keep the joints closed.
        ctx.tube({x, 0.38f, wall_z}, {x, sf.y1 - 0.18f, wall_z}, 0.095f, 0.088f, p.beam, 6, ctx.timber() + 0.94f, true);
    }
    ctx.block({cx, sf.y1 - 0.12f, wall_z}, {sf.hxj + 0.1f, 0.12f, 0.5f * t + 0.03f}, 0.018f, p.beam * 1.06f,
              ctx.timber(), 0.95f, 0.9f, true);
}

}  // namespace

// Draws one side of one storey. The side's slot gives its damage level, then exposed_edge_spans
// gives the stretches to build, and each stretch becomes rubble, a door with wall on both sides,
// or plain wall. An undamaged building takes a direct path for the walls beside a door; everything
// else goes through the conditioned lambda, which passes on the damage, the burn state and the
// animation time.
static void emit_wall_side(const BuildingContext& ctx, const StoreyFrame& sf, int m, const MainDoorChoice& main_door) {
    const BuildingSpec& spec = ctx.spec;
    const ResolvedBuildingWing& w = ctx.wings.wings[sf.wing];
    const float cx = w.center_x, cz = w.center_z, t = ctx.m.wall_thickness;
    const uint8_t slot = side_slot(sf.wing, sf.storey, m);
    const uint8_t c = ctx.level(slot);
    const bool along_x = m == kSideFront || m == kSideBack;
    const float line = m == kSideFront ? cz - sf.hzj : m == kSideBack ? cz + sf.hzj : m == kSideLeft ? cx - sf.hxj
                                                                                                     : cx + sf.hxj;
    const Vec3 normal = m == kSideFront ? Vec3{0, 0, -1} : m == kSideBack ? Vec3{0, 0, 1} : m == kSideLeft ? Vec3{-1, 0, 0}
                                                                                                           : Vec3{1, 0, 0};
    const float mid = along_x ? cx : cz;
    // Turns a distance along the side into a point on the wall line. The height is always 0 here,
    // because the vertical range travels separately in y0 and y1.
    auto at = [&](float a) { return along_x ? Vec3{a, 0, line} : Vec3{line, 0, a}; };
    const bool ground = sf.storey == 0;
    // Doors exist on the ground storey only, with bit m of door_mask standing for side m.
    const bool door = ground && ((w.door_mask >> m) & 1u) != 0;
    // The portal replaces the entire side, so this must return before any spans are worked out.
    if (ground && m == kSideFront && w.open_front) return open_portal(ctx, sf, line, c);

    const WallColours colours = wall_colours(ctx);
    const bool clean = building_pristine(spec);
    // Captures the side's slot and level, so the calls below differ only in extent, window flag
    // and seed.
    auto conditioned = [&](float u, float v, bool window, uint32_t seed) {
        emit_wall_span_with_condition(ctx.batch, ctx.frame, WallSpan{at(u), at(v), sf.y0, sf.y1, t, normal},
                                      ctx.m.foundation_height, ground, ctx.wall_style, ctx.derelict,
                                      static_cast<BuildingPartCondition>(c), spec.damage, slot, spec.anim_time, colours,
                                      ctx.codes, window, seed);
    };
    const std::vector<Span1D> spans =
        exposed_edge_spans(ctx.wings, sf.wing, static_cast<uint8_t>(sf.storey), m, kSpanMargin_m);
    for (size_t k = 0; k < spans.size(); ++k) {
        const float u = spans[k].begin, v = spans[k].end;
        if (v - u < kShortestSpan_m) continue;
        // The seed depends only on the building, wing, storey, side and span index, so a wall
        // looks the same on each rebuild. Wing 1, ground storey, right side, first span adds 101 +
        // 0 + 51 + 0 = 152. Skipped short spans still use up their index, and unsigned arithmetic
        // wraps harmlessly.
        const uint32_t d = spec.variant_seed + 101u * static_cast<uint32_t>(sf.wing) +
                           53u * static_cast<uint32_t>(sf.storey) + 17u * static_cast<uint32_t>(m) +
                           7u * static_cast<uint32_t>(k);
        // This comes before the door test, so a destroyed span is handed over whole, with no
        // opening, frame or window.
        if (c == kPartDestroyed) {
            conditioned(u, v, false, d);
            continue;
        }
        const float G = std::min(0.5f * (v - u) - 0.25f, ctx.m.door_half_width);
        // The opening must lie inside this span with 0.12 m to spare at both ends, so when a side
        // is split only the span around its midpoint can hold the door. For a span from 0 to 3
        // with a half width of 0.7, G is 0.7 and the walls run 0 to 0.68 and 2.32 to 3. If the
        // test fails, the span becomes plain wall below.
        if (door && G >= kNarrowestDoor_m && mid - G > u + 0.12f && mid + G < v - 0.12f) {
            if (clean) {
                if (ground) {
                    // The footing runs right up to the opening, not 0.12 m short like the wall
                    // above it, and extends half a wall thickness past the outer end to cover the
                    // corner.
                    ctx.stones(at(u - 0.5f * t), at(mid - G), 0.0f, ctx.m.foundation_height, t + 0.08f, 1, ctx.pal.stone,
                               d + 1u, 1.55f);
                    ctx.stones(at(mid + G), at(v + 0.5f * t), 0.0f, ctx.m.foundation_height, t + 0.08f, 1, ctx.pal.stone,
                               d + 2u, 1.55f);
                }
                emit_wall_span_styled(ctx.batch, ctx.frame, WallSpan{at(u), at(mid - G - 0.12f), sf.y0, sf.y1, t, normal},
                                      ctx.wall_style, ctx.derelict, colours, ctx.codes, true, d + 3u);
                emit_wall_span_styled(ctx.batch, ctx.frame, WallSpan{at(mid + G + 0.12f), at(v), sf.y0, sf.y1, t, normal},
                                      ctx.wall_style, ctx.derelict, colours, ctx.codes, true, d + 4u);
            } else {
                conditioned(u, mid - G - 0.12f, true, d + 3u);
                conditioned(mid + G + 0.12f, v, true, d + 4u);
            }
            // Turns the door frame so that its local -z points out of the building. The front side
            // gives a yaw of 0, and the left side gives atan2(1, 0), a quarter turn. The
            // quaternion is a pure rotation about y, hence the half angles.
            const float yaw = atan2_f(-normal.x, -normal.z);
            const Transform f = ctx.frame * Transform{at(mid), Quat{0.0f, sin_f(0.5f * yaw), 0.0f, cos_f(0.5f * yaw)}};
            const bool is_main = main_door.wing == sf.wing && main_door.side == m;
            door_frame(ctx, f, G, c, is_main, sf.y1);
            continue;
        }
        // The back wall of the ground storey is the one standing wall that asks for no window.
        conditioned(u, v, !(ground && m == kSideBack), d);
    }
}

namespace {

// Lays four blocks from -pd up to 0 under the wall lines, using the wing's plain half sizes
// without jetty. Each block extends e beyond the corners, so the pairs overlap there and leave no
// notch.
void footing(const BuildingContext& ctx, const ResolvedBuildingWing& w) {
    const float pd = ctx.spec.plinth_height;
    // Written as a negated comparison so that a NaN height also returns, along with plinths of
    // 0.04 m or less.
    if (!(pd > 0.04f)) return;
    const float e = 0.5f * ctx.m.wall_thickness + 0.07f;
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    const Vec3& s = ctx.pal.stone;
    ctx.block({cx - hx, -0.5f * pd, cz}, {e, 0.5f * pd, e + hz}, 0.02f, s * 0.88f, ctx.masonry(), 0.9f, 0.82f, false);
    ctx.block({cx + hx, -0.5f * pd, cz}, {e, 0.5f * pd, e + hz}, 0.02f, s * 0.88f, ctx.masonry(), 0.9f, 0.82f, false);
    ctx.block({cx, -0.5f * pd, cz - hz}, {e + hx, 0.5f * pd, e}, 0.02f, s * 0.86f, ctx.masonry(), 0.9f, 0.82f, false);
    ctx.block({cx, -0.5f * pd, cz + hz}, {e + hx, 0.5f * pd, e}, 0.02f, s * 0.86f, ctx.masonry(), 0.9f, 0.82f, false);
}

void floorboards(const BuildingContext& ctx, const ResolvedBuildingWing& w, int i) {
    const float t = ctx.m.wall_thickness;
    const float u = w.half_x - 0.45f * t, wz = w.half_z - 0.45f * t;
    const float cx = w.center_x, cz = w.center_z;
    // A dark slab whose top lies at -0.002 sits 4 mm below the planks. It shows through the gaps
    // between them, and the height difference keeps the surfaces from flickering against each
    // other.
    ctx.box({cx, -0.022f, cz}, {u, 0.02f, wz}, ctx.pal.timber * 0.55f, ctx.timber() + 0.72f);
    const int k = floor_plank_count(u);
    const float q = 2.0f * u / static_cast<float>(k);
    uint32_t salt = 0x6902A4CCu;
    const uint32_t seed = ctx.seed(41u * static_cast<uint32_t>(i));
    // Stepping the salt gives each plank its own hash from the same seed, and so its own shade.
    for (int j = 0; j < k; ++j, salt += kUnitHashSaltStep) {
        const float c = cx - u + q * (static_cast<float>(j) + 0.5f);
        // Each plank is trimmed by 7 mm on both long edges, which leaves a 14 mm gap between
        // neighbours.
        const float x0 = c - (0.5f * q - 0.007f), x1 = c + (0.5f * q - 0.007f);
        const float z0 = cz - (wz - 0.01f), z1 = cz + (wz - 0.01f);
        const Vec3 col = ctx.pal.timber * (0.9f + 0.18f * unit_hash(seed, salt));
        sloped_quad_up(ctx, {x0, 0.002f, z0}, {x1, 0.002f, z0}, {x1, 0.002f, z1}, {x0, 0.002f, z1}, col,
                       ctx.timber() + 0.92f);
    }
}

// Builds two stone blocks on either side of a passage that runs through in z, then bridges them if
// the body is tall enough. The height comes from the drawn storeys, so a cut ruin is lower. This
// path replaces the storey loop, so gatehouses get no doors, corner posts or stairs from it.
void gatehouse(const BuildingContext& ctx, const ResolvedBuildingWing& w, int n) {
    const BuildingPalette& p = ctx.pal;
    const float H = ctx.m.storey_height, t = ctx.m.wall_thickness;
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    const float a = H * static_cast<float>(n);
    // g is half the passage width. A half width of 5 m gives g = 1.7 and side blocks of 3.3 m,
    // while 3 m would give 1.02 and is raised to 1.35.
    const float g = std::clamp(0.34f * hx, 1.35f, 2.1f), bw = hx - g;
    const int courses = std::max(static_cast<int>(std::round(a / 0.56f)), 4);
    for (const float s : {-1.0f, 1.0f}) {
        const bool left = s < 0.0f;
        ctx.stones({cx + s * g, 0, cz - hz}, {cx + s * hx, 0, cz - hz}, 0.0f, a, t + 0.08f, courses, p.stone,
                   ctx.seed(left ? 21 : 29), 1.2f);
        ctx.stones({cx + s * g, 0, cz + hz}, {cx + s * hx, 0, cz + hz}, 0.0f, a, t + 0.08f, courses, p.stone,
                   ctx.seed(left ? 31 : 39), 1.2f);
        ctx.stones({cx + s * hx, 0, cz - hz}, {cx + s * hx, 0, cz + hz}, 0.0f, a, t + 0.08f, courses, p.stone,
                   ctx.seed(left ? 41 : 49), 1.2f);
        // The passage walls stop at 3.15 m, the height at which the bridging stonework begins.
        ctx.stones({cx + s * g, 0, cz - hz}, {cx + s * g, 0, cz + hz}, 0.0f, 3.15f, t, 5, p.stone * 0.92f, ctx.seed(55),
                   1.2f);
        ctx.box({cx + s * (g + 0.5f * bw), a - 0.08f, cz}, {0.5f * bw, 0.08f, hz}, p.stone * 0.95f, ctx.masonry() + 0.94f);
    }
    // At 3.25 m or lower there is no room for a bridge, so the passage stays open above. For a
    // height of 5.6 m, 2.45 / 0.52 is cut down to 4 courses, and 2 is the minimum.
    if (a > 3.25f) {
        const int m = std::max(static_cast<int>((a - 3.15f) / 0.52f), 2);
        const float v = 0.36f * g;
        for (const float s : {-1.0f, 1.0f}) {
            ctx.stones({cx - g, 0, cz + s * hz}, {cx + g, 0, cz + s * hz}, 3.15f, a - 3.15f, t + 0.06f, m,
                       p.stone * 1.04f, ctx.seed(61), 1.1f);
            // Five iron bars hang 0.43 m below the bridge at each end and narrow to a point. The
            // outermost sit at 0.72 g, clear of the passage walls.
            for (const float q : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f})
                ctx.tube({cx + v * q, 3.15f, cz + s * (hz - 0.08f)}, {cx + v * q, 2.72f, cz + s * (hz - 0.08f)}, 0.036f,
                         0.014f, p.iron, 5, ctx.metal() + 0.95f, true);
        }
        // Both slabs are 0.12 m wider than the passage on each side, so they bite into the side
        // blocks instead of meeting them edge to edge.
        ctx.box({cx, 3.18f, cz}, {g + 0.12f, 0.08f, hz}, p.stone * 0.88f, ctx.masonry() + 0.9f);
        ctx.box({cx, a - 0.08f, cz}, {g + 0.12f, 0.08f, hz}, p.stone * 0.96f, ctx.masonry() + 0.94f);
    }
    // Battlements belong to a roofed gatehouse only; in any other ruin state the top stays bare.
    if (ctx.spec.ruin_state != kRuinRoofed) return;
    for (const float z : {cz - (hz - 0.12f), cz + (hz - 0.12f)})
        for (const float x : {cx - 0.54f * hx, cx, cx + 0.54f * hx})
            ctx.block({x, a + 0.36f, z}, {0.36f, 0.36f, 0.18f}, 0.02f, p.stone * 1.05f, ctx.masonry(), 0.96f, 0.9f, true);
}

// Takes the place of a destroyed floor: five pairs of stubs reach 0.58 m in from the front and
// back walls and sag 0.06 m, leaving the middle open.
void charred_joists(const BuildingContext& ctx, const ResolvedBuildingWing& w, int s) {
    const float H = ctx.m.storey_height, t = ctx.m.wall_thickness;
    Vec3 c = ctx.pal.beam + (kJoistChar - ctx.pal.beam) * 0.44f;
    if ((ctx.spec.damage.burning_mask >> kPartFloors) & 1u) {
        c = c + (kJoistBurnt - c) * 0.55f;
        // While the floors burn, e swings between 0.56 and 1.0 with the animation time, which
        // makes the ember tint pulse.
        const float e = 0.78f + 0.22f * sin_f(6.4f * ctx.spec.anim_time + 11.7f);
        c = c + (Vec3{0.46f * e, 0.16f * e, 0.05f} - c) * 0.42f;
    }
    const float y = H * static_cast<float>(s + 1);
    const float front = w.center_z - w.half_z + 0.45f * t, back = w.center_z + w.half_z - 0.45f * t;
    for (const float q : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
        const float x = w.center_x + 0.36f * w.half_x * q;
        ctx.tube({x, y - 0.08f, front}, {x, y - 0.14f, front + 0.58f}, 0.055f, 0.028f, c, 4, ctx.timber() + 0.86f, false);
        ctx.tube({x, y - 0.08f, back}, {x, y - 0.14f, back - 0.58f}, 0.055f, 0.028f, c, 4, ctx.timber() + 0.86f, false);
    }
}

// Draws the flight from storey s and then the floor above it with a hole for the stairs.
// Everything on the flight is expressed as run, height and cross position, and P and half swap x
// and z, so one body serves both directions. The caller must pass a stair marked valid.
void stair_and_well(const BuildingContext& ctx, const ResolvedBuildingWing& w, const WingStair& st, int s, float fx,
                    float fz, const Vec3& floor_colour, float floor_mat) {
    const float H = ctx.m.storey_height;
    const int m = stair_tread_count(H);
    const float r0 = st.run_begin, r1 = st.run_end, yb = st.base_y, yt = st.top_y, hw = st.half_width;
    const bool ax = st.along_x != 0;
    const float c0 = ax ? st.center_z : st.center_x;
    auto P = [&](float run, float y, float cross) { return ax ? Vec3{run, y, cross} : Vec3{cross, y, run}; };
    auto half = [&](float run_h, float y_h, float cross_h) { return ax ? Vec3{run_h, y_h, cross_h} : Vec3{cross_h, y_h, run_h}; };
    for (int j = 0; j < m; ++j) {
        // The signed difference lets the flight run either way along its axis; only the tread
        // length needs the absolute value.
        const float run = r0 + (r1 - r0) * (static_cast<float>(j) + 0.5f) / static_cast<float>(m);
        // Subtracting the half thickness puts each tread's top exactly on its step. With H = 2.8
        // there are 10 treads rising 0.28 each, and the last one is level with the top of the
        // storey.
        ctx.block(P(run, yb + (H / static_cast<float>(m)) * static_cast<float>(j + 1) - 0.025f, c0),
                  half(std::abs(r1 - r0) / (2.0f * static_cast<float>(m)) + 0.015f, 0.025f, hw - 0.03f), 0.008f,
                  ctx.pal.timber * 1.06f, ctx.timber(), 0.95f, 0.88f, false);
    }
    for (const float side : {-1.0f, 1.0f})
        ctx.tube(P(r0, yb + 0.08f, c0 + side * (hw - 0.02f)), P(r1, yt - 0.08f, c0 + side * (hw - 0.02f)), 0.048f,
                 0.048f, ctx.pal.beam, 4, ctx.timber() + 0.92f, false);
    const float centre_cross = ax ? w.center_z : w.center_x;
    // The handrail goes on the edge facing the wing's centre, since the stair's other edge is the
    // one further from the room.
    const float rail = c0 < centre_cross ? c0 + hw : c0 - hw;
    ctx.tube(P(r0, yb + 0.88f, rail), P(r1, yt + 0.88f, rail), 0.032f, 0.032f, ctx.pal.timber * 1.08f, 4,
             ctx.timber() + 0.94f, false);
    ctx.tube(P(r0, yb, rail), P(r0, yb + 0.94f, rail), 0.045f, 0.042f, ctx.pal.timber * 1.08f, 4, ctx.timber() + 0.94f,
             false);
    // The floor around the well.
    const float y = H * static_cast<float>(s + 1) - 0.07f;
    const float x0 = w.center_x - fx, x1 = w.center_x + fx, z0 = w.center_z - fz, z1 = w.center_z + fz;
    auto slab = [&](float ax0, float ax1, float az0, float az1) {
        // Pieces thinner than 0.1 m are dropped, including negative sizes that arise when the well
        // reaches past the floor's edge.
        if (ax1 - ax0 < 0.1f || az1 - az0 < 0.1f) return;
        ctx.box({0.5f * (ax0 + ax1), y, 0.5f * (az0 + az1)}, {0.5f * (ax1 - ax0), 0.07f, 0.5f * (az1 - az0)},
                floor_colour, floor_mat);
    };
    // The first two pieces run the full depth on either side of the well. The next two cover only
    // the well's own width in front and behind, so no two pieces overlap.
    slab(x0, st.well_min_x, z0, z1);
    slab(st.well_max_x, x1, z0, z1);
    if (st.well_max_x - st.well_min_x >= 0.1f) {
        slab(st.well_min_x, st.well_max_x, z0, st.well_min_z);
        slab(st.well_min_x, st.well_max_x, st.well_max_z, z1);
    }
    // The guard rail and trim are for a real storey above; a stair that leads to a flat roof deck
    // gets neither.
    if (s + 1 < w.storeys) {
        const float yf = H * static_cast<float>(s + 1);
        const Vec3 rc = ctx.pal.timber * 1.08f;
        if (ax) {
            // The rail stands on the edge of the well that faces the wing's centre, where the open
            // floor is.
            const float z = st.center_z < w.center_z ? st.well_max_z : st.well_min_z;
            ctx.tube({st.well_min_x, yf, z}, {st.well_min_x, yf + 0.94f, z}, 0.044f, 0.042f, rc, 4, ctx.timber() + 0.94f, false);
            ctx.tube({st.well_min_x, yf + 0.88f, z}, {st.well_max_x, yf + 0.88f, z}, 0.032f, 0.032f, rc, 4,
                     ctx.timber() + 0.94f, false);
            ctx.tube({st.well_min_x, yf, st.well_min_z}, {st.well_min_x, yf, st.well_max_z}, 0.036f, 0.036f, ctx.pal.beam,
                     4, ctx.timber() + 0.92f, false);
        } else {
            const float x = st.center_x < w.center_x ? st.well_max_x : st.well_min_x;
            ctx.tube({x, yf, st.well_min_z}, {x, yf + 0.94f, st.well_min_z}, 0.044f, 0.042f, rc, 4, ctx.timber() + 0.94f, false);
            ctx.tube({x, yf + 0.88f, st.well_min_z}, {x, yf + 0.88f, st.well_max_z}, 0.032f, 0.032f, rc, 4,
                     ctx.timber() + 0.94f, false);
            ctx.tube({st.well_min_x, yf, st.well_min_z}, {st.well_max_x, yf, st.well_min_z}, 0.036f, 0.036f, ctx.pal.beam,
                     4, ctx.timber() + 0.92f, false);
        }
    }
}

// Chooses what covers storey s: charred stubs if the floors are destroyed, a floor with a
// stairwell if a valid stair fits, otherwise a plain slab. The argument j is the overhang of
// storey s itself.
void floor_above(const BuildingContext& ctx, const ResolvedBuildingWing& w, int s, float j) {
    const float H = ctx.m.storey_height, t = ctx.m.wall_thickness;
    const bool flat_deck = s + 1 >= w.storeys;
    if (ctx.destroyed(kPartFloors)) return charred_joists(ctx, w, s);
    // A floor between storeys must reach the walls above it, so it uses the jetty even over the
    // ground storey, where j is 0. A roof deck has no storey above and keeps j.
    const float j2 = !flat_deck ? jetty(ctx) : j;
    const float fx = w.half_x + j2 - 0.4f * t, fz = w.half_z + j2 - 0.4f * t;
    const Vec3 colour = flat_deck ? ctx.pal.stone * 0.96f : ctx.pal.timber;
    // The floor keeps one material with or without a stairwell cut into it.
    const float mat = (flat_deck ? ctx.masonry() : ctx.timber()) + 0.9f;
    if (w.has_stair && furnished(ctx)) {
        const WingStair st = compute_wing_stair(w, H, static_cast<uint8_t>(s), t);
        // A stair that cannot be placed falls through to the solid floor below, so the storey is
        // never left open for that reason.
        if (st.valid) return stair_and_well(ctx, w, st, s, fx, fz, colour, mat);
    }
    // An unfurnished building skips its hidden floors between storeys, but the roof deck can be
    // seen from outside and is always laid.
    if (furnished(ctx) || flat_deck)
        ctx.box({w.center_x, H * static_cast<float>(s + 1) - 0.07f, w.center_z}, {fx, 0.07f, fz}, colour, mat);
}

void corner_blocks(const BuildingContext& ctx, const StoreyFrame& sf) {
    const float t = ctx.m.wall_thickness;
    const ResolvedBuildingWing& w = ctx.wings.wings[sf.wing];
    for (const float k : {-1.0f, 1.0f}) {
        const int side = k < 0.0f ? kSideLeft : kSideRight;
        for (const float e : {-1.0f, 1.0f}) {
            const int end = e < 0.0f ? kSideFront : kSideBack;
            // A corner keeps its full height while either of the two walls meeting there survives.
            // If both are destroyed, a stump of 35 % remains, for instance 0.91 m of 2.6 m.
            const bool standing = !ctx.destroyed(side_slot(sf.wing, sf.storey, end)) ||
                                  !ctx.destroyed(side_slot(sf.wing, sf.storey, side));
            const float height = (sf.y1 - sf.y0) * (standing ? 1.0f : 0.35f);
            if (!(height > 0.12f) || ctx.derelict) continue;
            const bool stone = ctx.wall_style == kWallStone;
            ctx.block({w.center_x + k * sf.hxj, sf.y0 + 0.5f * height, w.center_z + e * sf.hzj},
                      {0.5f * t + 0.035f, 0.5f * height, 0.5f * t + 0.035f}, 0.018f,
                      stone ? ctx.pal.stone * 1.08f : ctx.pal.beam * 1.04f, stone ? ctx.masonry() : ctx.timber(), 0.95f,
                      0.9f, false);
        }
    }
}

void porch(const BuildingContext& ctx, const ResolvedBuildingWing& w, int i, const Vec3& roof, float roof_mat) {
    const float D = ctx.m.door_half_width;
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    // The posts stand 1.05 m outside the door's half width, but on a narrow wing they are pulled
    // in to 65 % of its half width.
    const float x = std::min(D + 1.05f, 0.65f * hx), zp = cz - hz - 1.35f;
    for (const float s : {-1.0f, 1.0f}) {
        ctx.block({cx + s * x, 0.16f, zp}, {0.16f, 0.16f, 0.16f}, 0.018f, ctx.pal.stone, ctx.masonry(), 0.94f, 0.86f, true);
        ctx.tube({cx + s * x, 0.3f, zp}, {cx + s * x, 2.38f, zp}, 0.068f, 0.062f, ctx.pal.beam, 6, ctx.timber() + 0.94f,
                 true);
    }
    (void)i;
    const Vec3 p0{cx - x - 0.18f, 2.86f, cz - hz}, p1{cx + x + 0.18f, 2.86f, cz - hz}, p2{cx + x + 0.18f, 2.36f, zp - 0.15f},
        p3{cx - x - 0.18f, 2.36f, zp - 0.15f};
    // The same four corners are drawn twice, as roof colour facing up and as darker timber facing
    // down, so the canopy has a surface from both sides.
    sloped_quad_up(ctx, p0, p1, p2, p3, roof * 1.04f, roof_mat + 0.94f);
    sloped_quad_down(ctx, p0, p1, p2, p3, ctx.pal.beam * 0.82f, ctx.timber() + 0.82f);
}

}  // namespace

// True only when every bit of the part levels is set and there is no fire, unfinished work or
// weathering. emit_wall_side uses it to choose the direct wall path, so any new kind of wear has
// to be tested here too.
bool building_pristine(const BuildingSpec& s) {
    return s.damage.part_levels == 0xFFFFFFFFu && s.damage.burning_mask == 0 && s.damage.build_progress == kFullyBuilt &&
           s.damage.weathering_byte == 0;
}

// Planks aim at 0.78 m: an inner half width of 2.7 gives 5.4 / 0.78, rounded to 7. The lower limit
// of 4 also keeps the division in floorboards away from zero.
int floor_plank_count(float inner_half_width) {
    return std::clamp(static_cast<int>(std::round(2.0f * inner_half_width / 0.78f)), 4, 10);
}

// Steps aim at a rise of 0.28 m. A 2.8 m storey gives 10 treads, and a 3.9 m storey would give 14
// but is held at 13.
int stair_tread_count(float storey_height) {
    return std::clamp(static_cast<int>(std::round(storey_height / 0.28f)), 9, 13);
}

// Builds one wing from the footing up: floorboards, then either the gatehouse or the storeys one
// by one, and lastly scaffolding and porch. Each storey makes a StoreyFrame that the corner, wall
// and portal code share, so the overhang and heights are decided in one place.
void emit_wing_body(const BuildingContext& ctx, int i, const MainDoorChoice& main_door) {
    const BuildingSpec& spec = ctx.spec;
    const ResolvedBuildingWing& w = ctx.wings.wings[i];
    const float H = ctx.m.storey_height, F = ctx.m.foundation_height;
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    const int n = storeys_drawn(ctx, w);
    footing(ctx, w);
    if (spec.interior_stairs == kInteriorFloorboards && !w.gate_passage) floorboards(ctx, w, i);
    if (w.gate_passage) {
        gatehouse(ctx, w, n);
    } else {
        for (int s = 0; s < n; ++s) {
            const float j = s >= 1 ? jetty(ctx) : 0.0f;
            // With H = 2.8 and a foundation of 0.4, storey 0 runs from 0.4 to 2.8 and storey 1
            // from 2.8 to 5.6.
            const StoreyFrame sf{i, s, s == 0 ? F : H * static_cast<float>(s), H * static_cast<float>(s + 1), hx + j, hz + j};
            if (s >= 1 && j > 0.02f) {
                for (const float side : {-1.0f, 1.0f})
                    for (const float q : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
                        const float x = cx + 0.38f * hx * q;
                        // Each bracket leans from the plain wall line, 0.42 m below the floor, out
                        // to the overhanging wall. Only the front and back have them, and an
                        // overhang of 0.02 m or less has none.
                        ctx.tube({x, H * static_cast<float>(s) - 0.42f, cz + side * hz},
                                 {x, H * static_cast<float>(s) + 0.02f, cz + side * (hz + j)}, 0.055f, 0.068f,
                                 ctx.pal.beam * 1.06f, 4, ctx.timber() + 0.94f, false);
                    }
            }
            // During the wall stage the upper storeys show a bare frame of posts and top beams in
            // place of the corner blocks. The ground storey keeps its normal corners.
            if (spec.damage.build_progress < kFullyBuilt && ctx.stage == BuildingStage::Walls && s >= 1) {
                for (const float k : {-1.0f, 1.0f}) {
                    for (const float z : {cz - sf.hzj, cz + sf.hzj})
                        ctx.tube({cx + k * sf.hxj, sf.y0, z}, {cx + k * sf.hxj, sf.y1, z}, 0.082f, 0.076f,
                                 ctx.pal.beam * 1.05f, 4, ctx.timber() + 0.94f, false);
                    ctx.box({cx, sf.y1 - 0.06f, cz + k * sf.hzj}, {sf.hxj + 0.05f, 0.06f, 0.07f}, ctx.pal.beam * 1.04f,
                            ctx.timber() + 0.95f);
                    ctx.box({cx + k * sf.hxj, sf.y1 - 0.06f, cz}, {0.07f, 0.06f, sf.hzj + 0.05f}, ctx.pal.beam * 1.04f,
                            ctx.timber() + 0.95f);
                }
            } else {
                corner_blocks(ctx, sf);
            }
            for (int m = kSideFront; m <= kSideRight; ++m) emit_wall_side(ctx, sf, m, main_door);
            const bool deck = s + 1 == w.storeys && w.roof_style == kRoofFlatParapets && !ctx.derelict;
            // The test uses the full storey count, so a three storey wing cut to one still has a
            // floor on top of its remaining storey. The roof deck, in contrast, needs the real top
            // storey to be drawn.
            if (s + 1 < w.storeys || deck) floor_above(ctx, w, s, j);
        }
    }
    if (spec.damage.build_progress != kFullyBuilt)
        emit_wing_construction_scaffolding(ctx.batch, ctx.frame, w, H * static_cast<float>(n) + 0.35f,
                                           ctx.stage == BuildingStage::Finished, ctx.pal.timber, ctx.codes);
    // Has to name the same slot that side_slot gives for the ground front of this wing, so that
    // the porch disappears together with the wall it leans on.
    const uint8_t front_slot = i == 0 ? kPartGroundWall0 : kPartOtherWalls02;
    if (spec.porch_style == kPorchCanopy && ctx.stage == BuildingStage::Finished && !ctx.destroyed(front_slot) &&
        ((w.door_mask & 1u) != 0 || w.open_front))
        porch(ctx, w, i, ctx.pal.roof, ctx.roof_material());
}

}  // namespace tw::procgen::building_detail
