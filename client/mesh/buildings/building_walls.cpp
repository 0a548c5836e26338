// Wall spans in every style and condition, and windows.
#include "client/mesh/buildings/building_walls.h"

#include "client/mesh/batch/bevel_blocks.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen::building_detail {

namespace {

// Turns a wall span into mesh pieces: a tinted span goes in with a condition, and stone courses,
// logs, framed plaster, boards or rubble come out. The condition function tints the colours, adds
// the plinth and passes whole or cut-down spans to the style function, which settles the height
// and picks a builder for the style. The log and frame builders work in a frame centred on the
// span, with x along the wall and z across it, while stone runs take the span's feet in the parent
// frame. Variation comes from hashing the caller's seed with fixed salts, so the same input gives
// the same wall. The builders keep no state and only append to the batch.
constexpr float kSpanLeast_m = 0.12f;
constexpr float kSpanLowest_m = 0.15f;
// Compared with the height left after a broken span has been cut down, not with the height passed
// in.
constexpr float kWindowLowest_m = 1.45f;
constexpr float kStoneWindowSpan_m = 2.25f;
constexpr float kTimberWindowSpan_m = 2.4f;
constexpr uint32_t kBrokenSalt = 0x3DB844C3u, kBrokenHeightSalt = 0xDBEFBE7Cu;
constexpr uint32_t kLogShadeSalt = 0x5384540Fu;
// A turn of 0.04 rad about x, since the first component is sin(0.02). It leans each log slightly
// across the wall's thickness.
constexpr Quat kLogTilt{0.0199986659f, 0.0f, 0.0f, 0.999800026f};
// A turn of 0.62 rad about z, about 35 degrees, because 0.3050586 is sin(0.31).
constexpr Quat kLatticeTurn{0.0f, 0.0f, 0.305058628f, 0.95233357f};
constexpr float kShutterTurn = 0.42f;
constexpr float kWindowGlowMaterial = 1.0f;
constexpr float kDamagedGlow = 0.55f;

// One nailed-up board: its salt decides the sideways shift, y is measured from the span's
// mid-height, and turn tilts it in the plane of the wall.
struct Board {
    uint32_t salt;
    float y;
    Quat turn;
};
// The outer two boards tilt 0.12 rad in opposite directions and the middle one is level, so the
// three do not lie parallel.
constexpr Board kBoards[3] = {{0xB8AB04E8u, -0.22f, {0.0f, 0.0f, -0.0599640049f, 0.998200536f}},
                              {0x56E27EA1u, -0.06f, {}},
                              {0xF519F85Au, 0.10f, {0.0f, 0.0f, 0.0599640049f, 0.998200536f}}};
constexpr uint32_t kStakeSalts[2] = {0x1500875Cu, 0x432B4896u};
constexpr uint32_t kFallenSalts[3] = {0x715609D0u, 0x9F80CB0Au, 0xCDAB8C44u};

// Halves round away from zero, so 2.5 gives 3; the piece counts below depend on this rather than
// on truncation.
float nearest(float v) { return std::round(v); }
// Gives item i a salt of its own. Item 0 keeps the base salt, and the unsigned sum may wrap
// without harm.
uint32_t step_salt(uint32_t salt, int i) { return salt + static_cast<uint32_t>(i) * kUnitHashSaltStep; }

// The rectangle drawn on the front and back planes of the wall, proud of
// the infill.
void member_rect(MeshBatch& b, const Transform& S, float thickness, float x, float y, float hw, float hh,
                 const Vec3& c, float m) {
    // The planes lie 0.52 of the thickness from the centre and the plaster ends at 0.44. With a
    // 0.3 m wall that is 0.156 against 0.132, so the two never share a plane and cannot flicker.
    const float zf = 0.52f * thickness;
    const Vec3 n = S.transform_vector({0, 0, 1});
    auto p = [&](float px, float py, float pz) { return S.transform_point({px, py, pz}); };
    b.push_tri(p(x - hw, y - hh, zf), p(x + hw, y - hh, zf), p(x + hw, y + hh, zf), n, c, m);
    b.push_tri(p(x - hw, y - hh, zf), p(x + hw, y + hh, zf), p(x - hw, y + hh, zf), n, c, m);
    // The back face is 8 percent darker, and its corners run the other way round in x so that its
    // winding agrees with the reversed normal.
    const Vec3 cb = c * 0.92f;
    b.push_tri(p(x + hw, y - hh, -zf), p(x - hw, y - hh, -zf), p(x - hw, y + hh, -zf), n * -1.0f, cb, m);
    b.push_tri(p(x + hw, y - hh, -zf), p(x - hw, y + hh, -zf), p(x + hw, y + hh, -zf), n * -1.0f, cb, m);
}

// A quad facing local +z (or -z) in frame f.
void flat_quad(MeshBatch& b, const Transform& f, float z, float hw, float hh, float cy, bool back, const Vec3& c,
               float m) {
    const Vec3 n = f.transform_vector({0, 0, back ? -1.0f : 1.0f});
    const Vec3 p0 = f.transform_point({-hw, cy - hh, z}), p1 = f.transform_point({hw, cy - hh, z}),
               p2 = f.transform_point({hw, cy + hh, z}), p3 = f.transform_point({-hw, cy + hh, z});
    // Swapping the corner order turns the winding along with the normal. One call makes one side
    // only, so a panel seen from both sides needs two calls.
    if (back) {
        b.push_tri(p1, p0, p3, n, c, m);
        b.push_tri(p1, p3, p2, n, c, m);
    } else {
        b.push_tri(p0, p1, p2, n, c, m);
        b.push_tri(p0, p2, p3, n, c, m);
    }
}

// Length in plan: a height difference between the feet is ignored.
float span_length(const WallSpan& s) { return hypot_f(s.b.x - s.a.x, s.b.z - s.a.z); }

void styled_logs(MeshBatch& b, const Transform& S, float L, float h, const WallSpan& s, const WallColours& c,
                 const BuildingMatCodes& codes, bool window, uint32_t seed) {
    const float timber = codes.code[kMatCodeTimber];
    // Courses are near 0.56 m high, between 4 and 7 of them. A height of 2.8 gives 5 courses of
    // 0.56, while 1.2 rounds to 2 and is raised to 4 courses of 0.3.
    const int n = std::clamp(static_cast<int>(nearest(h / 0.56f)), 4, 7);
    const float ch = h / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        const float shade = 0.88f + 0.22f * unit_hash(seed, step_salt(kLogShadeSalt, i));
        // Courses are stacked from the bottom edge at -h/2. Each log is 4 mm short above and
        // below, which leaves a thin joint between neighbours.
        emit_bevel_block(b, S, {0, ch * (static_cast<float>(i) + 0.5f) - 0.5f * h, 0},
                         {std::max(0.5f * L - 0.01f, 0.04f), 0.5f * ch - 0.004f, 0.48f * s.thickness}, 0.008f,
                         c.timber * shade * 1.18f, timber, 0.94f, 0.88f, kLogTilt, false);
    }
    // Bays of about 2.1 m with a post at both ends. For L = 5 there are 2 bays and posts at -2.5,
    // 0 and 2.5; the minimum of 1 also keeps the division below from dividing by zero.
    const int m = std::max(1, static_cast<int>(nearest(L / 2.1f)));
    for (int j = 0; j <= m; ++j)
        b.add_child_box(S, {L * static_cast<float>(j) / static_cast<float>(m) - 0.5f * L, 0, 0},
                        {0.062f, 0.5f * h, 0.55f * s.thickness}, c.timber * 0.94f, Quat{}, timber + 0.94f);
    // The half-width follows the wall's length up to a cap: 0.39 at L = 3, and 0.48 from about 3.7
    // on.
    if (window && L >= kTimberWindowSpan_m)
        emit_medieval_window(b, S, {0, 0.08f * h, 0}, Quat{}, std::clamp(0.13f * L, 0.28f, 0.48f), 0.34f,
                             s.thickness, c, codes, true);
}

void styled_timber_frame(MeshBatch& b, const Transform& S, float L, float h, const WallSpan& s, const WallColours& c,
                         const BuildingMatCodes& codes, bool window, uint32_t seed) {
    const float timber = codes.code[kMatCodeTimber];
    const float t = s.thickness;
    // The lower limits matter for a broken span, whose height is not checked again after the cut.
    // A 0.15 m span cut to 0.063 would leave a half-height of 0.0115, and 0.04 is used instead.
    b.add_child_box(S, {0, 0, 0}, {std::max(0.5f * L - 0.02f, 0.04f), std::max(0.5f * h - 0.02f, 0.04f), 0.44f * t},
                    c.plaster, Quat{}, codes.code[kMatCodeMasonry] + 0.93f);
    // The offset equals the rail's half-height, so its lower edge sits exactly on the foot of the
    // wall; the top rail mirrors this at the upper edge.
    member_rect(b, S, t, 0, 0.068f - 0.5f * h, 0.5f * L + 0.02f, 0.068f, c.timber, timber + 0.94f);
    member_rect(b, S, t, 0, 0.5f * h - 0.068f, 0.5f * L + 0.04f, 0.068f, c.timber * 1.04f, timber + 0.95f);
    // The middle rail lies at 36 percent of the height, which is y = -0.35 for h = 2.5. The braces
    // start just above it.
    member_rect(b, S, t, 0, 0.36f * h - 0.5f * h, 0.5f * L, 0.052f, c.timber * 0.96f, timber + 0.93f);
    // Studs stand about 1.95 m apart, with one at each end. L = 4 gives 2 bays and studs at -2, 0
    // and 2.
    const int n = std::max(1, static_cast<int>(nearest(L / 1.95f)));
    for (int j = 0; j <= n; ++j) {
        const bool end = j == 0 || j == n;
        member_rect(b, S, t, L * static_cast<float>(j) / static_cast<float>(n) - 0.5f * L, 0, end ? 0.075f : 0.055f,
                    0.5f * h, c.timber * (j % 2 == 1 ? 0.94f : 1.0f), timber + 0.94f);
    }
    if (L >= 1.55f) {
        const float yl = (0.36f * h - 0.5f * h) + 0.06f, yu = 0.5f * h - 0.1088f;
        // The gap works out to 0.64h - 0.1688, so braces appear once the wall is higher than about
        // 0.81 m.
        if (yu - yl > 0.35f) {
            // Where the brace's top ends, measured in from the wall's end. For L = 4 the left
            // brace climbs from x = -1.92 to -1.05, and the right one mirrors it.
            const float w = std::min(0.88f * L / static_cast<float>(n), 0.95f);
            b.add_local_tube(S, {0.08f - 0.5f * L, yl, 0}, {w - 0.5f * L, yu, 0}, 0.048f, 0.044f, c.timber * 0.92f, 4,
                             timber + 0.92f, 0.0f, false);
            b.add_local_tube(S, {0.5f * L - 0.08f, yl, 0}, {0.5f * L - w, yu, 0}, 0.048f, 0.044f, c.timber * 0.92f, 4,
                             timber + 0.92f, 0.0f, false);
        }
    }
    // Shutters depend on the seed's remainder by 3: 0 and 1 have them, 2 does not. Changing the
    // seed offset passed by the caller therefore changes which walls have shutters.
    if (window && L >= kTimberWindowSpan_m)
        emit_medieval_window(b, S, {0, 0.18f * h - 0.034f, 0}, Quat{}, std::clamp(0.14f * L, 0.3f, 0.52f),
                             std::clamp(0.2304f * h, 0.28f, 0.44f), t, c, codes, seed % 3 != 2);
}

WallSpan sub_span(const WallSpan& s, const Vec3& a, const Vec3& b, float y0, float y1) {
    return {a, b, y0, y1, s.thickness, s.normal};
}

}  // namespace

// Draws one standing span, or nothing when it is too short or too low. Both foot heights and y0
// count: the wall starts at y0 above the mean of the two feet.
void emit_wall_span_styled(MeshBatch& b, const Transform& parent, const WallSpan& s, uint8_t style, bool broken,
                           const WallColours& c, const BuildingMatCodes& codes, bool window, uint32_t seed) {
    float h = s.y1 - s.y0;
    const float L = span_length(s);
    // Written as negated comparisons so that a NaN length or height is rejected too.
    if (!(h >= kSpanLowest_m) || !(L >= kSpanLeast_m)) return;
    // A broken span is not always lowered: at a hash of 0.45 or less it keeps its height.
    // Otherwise, with a hash from 0 to 1, 42 to 76 percent remains, such as 1.475 of 2.5 m at 0.5.
    if (broken && unit_hash(seed, kBrokenSalt) > 0.45f) {
        window = false;
        h *= 0.42f + 0.34f * unit_hash(seed, kBrokenHeightSalt);
    }
    window = window && !broken && h >= kWindowLowest_m;
    // Measured from +z towards +x, so a normal of (0,0,1) gives 0 and (1,0,0) a quarter turn. This
    // makes local +z the outward side, where the window's sill and shutters are put.
    const float yaw = atan2_f(s.normal.x, s.normal.z);
    const Vec3 mid{0.5f * (s.a.x + s.b.x), 0.5f * (s.a.y + s.b.y), 0.5f * (s.a.z + s.b.z)};
    if (style == kWallStyleStone) {
        // At least two courses of about 0.52 m; a height of 2.6 gives 5.
        emit_coursed_stone_run(b, parent, s.a, s.b, s.y0, h, s.thickness, std::max(2, static_cast<int>(nearest(h / 0.52f))),
                               c.masonry, codes.code[kMatCodeMasonry], seed, 1.32f);
        if (window && L >= kStoneWindowSpan_m) {
            // A copy, so the lighter masonry reaches the window's sill and leaves the caller's
            // colours alone.
            WallColours wc = c;
            wc.masonry = c.masonry * 1.08f;
            emit_medieval_window(b, parent, {mid.x, mid.y + s.y0 + 0.56f * h, mid.z}, yaw_turn(yaw),
                                 std::clamp(0.11f * L, 0.24f, 0.42f), std::clamp(0.2f * h, 0.28f, 0.48f),
                                 s.thickness + 0.02f, wc, codes, false);
        }
        return;
    }
    // Uses the height after any cut, so a lowered wall still rests on y0 rather than shrinking
    // about its old middle.
    const Transform S = parent * Transform{{mid.x, mid.y + s.y0 + 0.5f * h, mid.z}, yaw_turn(yaw)};
    if (style == kWallStyleLogs) return styled_logs(b, S, L, h, s, c, codes, window, seed);
    styled_timber_frame(b, S, L, h, s, c, codes, window, seed);
}

// Draws a span as its part's condition demands. Separate pieces get different seed offsets, so
// their random draws do not repeat one another.
void emit_wall_span_with_condition(MeshBatch& b, const Transform& parent, const WallSpan& s, float plinth_height,
                                   bool with_plinth, uint8_t style, bool broken, BuildingPartCondition condition,
                                   const BuildingDamageState& damage, uint8_t slot, float time, const WallColours& c,
                                   const BuildingMatCodes& codes, bool window, uint32_t seed) {
    // Only timber, plaster and masonry take the part's tint; metal and glow pass through
    // unchanged.
    WallColours k = c;
    k.timber = tint_for_part_slot(c.timber, damage, slot, time);
    k.plaster = tint_for_part_slot(c.plaster, damage, slot, time);
    k.masonry = tint_for_part_slot(c.masonry, damage, slot, time);
    const float L = span_length(s);
    const float h = s.y1 - s.y0;
    // Repeats the limits of the style function because the plinth, boards, stakes and rubble are
    // emitted here directly. It also keeps the direction below from being taken from a span of no
    // length.
    if (!(L >= kSpanLeast_m) || !(h >= kSpanLowest_m)) return;
    const Vec3 d = normalize_or_zero(s.b - s.a);
    const float masonry = codes.code[kMatCodeMasonry];
    const float timber = codes.code[kMatCodeTimber];
    const bool standing = condition == BuildingPartCondition::Intact || condition == BuildingPartCondition::Damaged ||
                          condition == BuildingPartCondition::Ruined;
    // The plinth starts at height 0 whatever y0 is, and runs half a thickness past each foot. A
    // destroyed wall gets none.
    if (standing && with_plinth)
        emit_coursed_stone_run(b, parent, s.a - d * (0.5f * s.thickness), s.b + d * (0.5f * s.thickness), 0.0f,
                               plinth_height, s.thickness + 0.08f, 1, k.masonry, masonry, seed + 5u, 1.65f);
    switch (condition) {
        case BuildingPartCondition::Intact:
            return emit_wall_span_styled(b, parent, s, style, broken, k, codes, window, seed + 6u);
        case BuildingPartCondition::Damaged: {
            WallColours dim = k;
            dim.glow = k.glow * kDamagedGlow;
            // Uses the same seed offset as the intact case, so log shades and shutters stay the
            // same when the wall becomes damaged.
            emit_wall_span_styled(b, parent, s, style, broken, dim, codes, window, seed + 6u);
            const float yaw = atan2_f(s.normal.x, s.normal.z);
            const Transform B = parent * Transform{{0.5f * (s.a.x + s.b.x), 0.5f * (s.a.y + s.b.y) + 0.5f * (s.y0 + s.y1),
                                                    0.5f * (s.a.z + s.b.z)},
                                                   yaw_turn(yaw)};
            // For a hash from 0 to 1 a board's centre moves at most 0.225L and its half-length is
            // at most 0.22L, so before tilting it stays inside the wall's ends. Its half-depth of
            // 0.56 thickness just clears the log posts at 0.55.
            const float spread = std::min(0.45f * L, 1.2f);
            for (const Board& bd : kBoards)
                b.add_child_box(B, {spread * (unit_hash(seed, bd.salt) - 0.5f), bd.y, 0},
                                {std::min(0.22f * L, 0.42f), 0.024f, 0.56f * s.thickness}, k.timber * 0.65f, bd.turn,
                                timber + 0.84f);
            return;
        }
        case BuildingPartCondition::Ruined: {
            // The ruin is a low base with a taller stub at each end. From y0 = 0 and y1 = 2.5, the
            // base ends at 0.9 and the stubs at 1.85 and 1.7, before the broken flag cuts any of
            // them further.
            const float p = s.y0 + 0.36f * h;
            if (p - s.y0 > 0.18f) emit_wall_span_styled(b, parent, sub_span(s, s.a, s.b, s.y0, p), style, true, k, codes, false, seed + 16u);
            // At most 24 percent of the length each, so the stubs cannot meet. Walls shorter than
            // about 0.83 m get none.
            const float q = std::min(0.24f * L, 0.65f);
            if (q >= 0.2f) {
                emit_wall_span_styled(b, parent, sub_span(s, s.a, s.a + d * q, p, s.y0 + 0.74f * h), style, true, k,
                                      codes, false, seed + 17u);
                emit_wall_span_styled(b, parent, sub_span(s, s.b - d * q, s.b, p, s.y0 + 0.68f * h), style, true, k,
                                      codes, false, seed + 18u);
            }
            // Truncated, then held between 2 and 5: L = 3 gives 3 stakes, at 1/6, 1/2 and 5/6 of
            // the length.
            const int n = std::max(2, std::min(5, static_cast<int>(L / 0.85f)));
            for (int i = 0; i < n; ++i) {
                const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
                const float u1 = unit_hash(seed, step_salt(kStakeSalts[0], i));
                const float u2 = unit_hash(seed, step_salt(kStakeSalts[1], i));
                // Stakes start 15 cm below the break so they look rooted in the base, but never
                // lower than 0.1.
                const Vec3 foot{s.a.x + d.x * L * t, std::max(p - 0.15f, 0.1f), s.a.z + d.z * L * t};
                const Vec3 tip{foot.x + (2.0f * u2 - 1.0f) * 0.06f * s.normal.x, p + 0.28f + 0.42f * u1, foot.z};
                b.add_local_tube(parent, foot, tip, 0.045f, 0.022f, k.timber * 0.78f, 4, timber + 0.86f, 0.0f, false);
            }
            return;
        }
        default: {
            // With a plinth, the rubble lies at height 0 where the plinth would have stood;
            // otherwise it lies at the span's own base.
            const float f = with_plinth ? 0.0f : s.y0;
            emit_coursed_stone_run(b, parent, s.a, s.b, f, 0.22f, s.thickness + 0.06f, 1, k.masonry * 0.86f, masonry,
                                   seed + 21u, 0.95f);
            const int n = std::max(2, std::min(6, static_cast<int>(L / 0.95f)));
            for (int i = 0; i < n; ++i) {
                const float u1 = unit_hash(seed, step_salt(kFallenSalts[0], i));
                const float u2 = unit_hash(seed, step_salt(kFallenSalts[1], i));
                const float u3 = unit_hash(seed, step_salt(kFallenSalts[2], i));
                // Each stone stays within the middle 30 percent of its own cell, so stones keep
                // their order along the wall. With 6 stones, the first can come out at 0.058 and
                // is moved to 0.08.
                const float t = std::clamp((static_cast<float>(i) + 0.35f + 0.3f * u1) / static_cast<float>(n), 0.08f, 0.92f);
                const float o = (2.0f * u2 - 1.0f) * 0.18f;
                emit_bevel_block(b, parent,
                                 {s.a.x + d.x * L * t + o * s.normal.x, f + 0.11f, s.a.z + d.z * L * t + o * s.normal.z},
                                 {0.16f, 0.09f, 0.12f}, 0.018f, k.masonry * 0.82f, masonry, 0.88f, 0.8f,
                                 yaw_turn(2.4f * u3), false);
            }
            if (L >= 1.65f) {
                const float v = std::min(0.14f * L, 0.46f);
                if (v >= 0.16f) {
                    // The end stumps start on top of the 0.22 m rubble course. With f = 0 and y1 =
                    // 2.5 the first reaches 1.05 and the second 0.945, so their tops differ.
                    const float lo = f + 0.22f, hi = f + std::min((s.y1 - f) * 0.42f, 1.35f);
                    if (hi > lo + 0.18f) {
                        emit_wall_span_styled(b, parent, sub_span(s, s.a, s.a + d * v, lo, hi), style, true, k, codes,
                                              false, seed + 25u);
                        emit_wall_span_styled(b, parent, sub_span(s, s.b - d * v, s.b, lo, 0.9f * hi), style, true, k,
                                              codes, false, seed + 26u);
                    }
                }
            }
            return;
        }
    }
}

// Sizes a and hb are half-extents, while depth is the full thickness of the wall. The extra
// rotation lets a caller place the window either in a wall's own frame or straight in the parent
// frame.
void emit_medieval_window(MeshBatch& b, const Transform& parent, const Vec3& centre, const Quat& rotation, float a,
                          float hb, float depth, const WallColours& c, const BuildingMatCodes& codes, bool shutters) {
    const float timber = codes.code[kMatCodeTimber];
    const float metal = codes.code[kMatCodeMetal];
    const Transform W = parent * Transform{centre, rotation};
    const float e = 0.5f * depth, g = std::max(0.36f * depth, 0.018f);
    // The sill's top edge meets the bottom of the opening at -hb. The lintel and jambs overlap the
    // opening by 2 to 3 mm, which closes the seams.
    emit_bevel_block(b, W, {0, -0.045f - hb, e + 0.035f}, {a + 0.1f, 0.045f, 0.085f}, 0.014f, c.masonry * 1.06f,
                     codes.code[kMatCodeMasonry], 0.95f, 0.88f, Quat{}, false);
    b.add_child_box(W, {0, hb + 0.045f, e + 0.015f}, {a + 0.09f, 0.048f, 0.065f}, c.timber, Quat{}, timber + 0.93f);
    for (const float s : {-1.0f, 1.0f})
        b.add_child_box(W, {s * (a + 0.04f), 0, e + 0.008f}, {0.042f, hb + 0.02f, 0.055f}, c.timber * 0.95f, Quat{},
                        timber + 0.92f);
    b.add_box(W, {a - 0.01f, hb - 0.01f, g}, c.glow, true, kWindowGlowMaterial);
    b.add_child_box(W, {0, 0, 0}, {0.02f, hb, g + 0.016f}, c.timber * 0.9f, Quat{}, timber + 0.9f);
    b.add_child_box(W, {0, 0.18f * hb, 0}, {a, 0.018f, g + 0.016f}, c.timber * 0.9f, Quat{}, timber + 0.9f);
    b.add_child_box(W, {0, -0.24f * hb, 0}, {0.01f, 0.62f * hb, g + 0.014f}, c.metal, kLatticeTurn, metal + 0.92f);
    if (!shutters) return;
    const float sw = 0.52f * a, sh = 0.96f * hb;
    for (const float s : {-1.0f, 1.0f}) {
        // The sign mirrors both the position and the turn, so the two shutters open symmetrically.
        // For a = 0.4 their centres lie 0.637 from the middle.
        const Transform f = W * Transform{{s * (a + 0.06f + 0.85f * sw), 0, e + 0.038f}, yaw_turn(s * kShutterTurn)};
        // Two one-sided quads 2 cm apart make the shutter's faces. The metal strap sits 4 mm in
        // front of the outer one to avoid flicker.
        flat_quad(b, f, 0.01f, sw, sh, 0.0f, false, c.timber * 1.08f, timber + 0.93f);
        flat_quad(b, f, -0.01f, sw, sh, 0.0f, true, c.timber * 0.96f, timber + 0.9f);
        flat_quad(b, f, 0.014f, 0.84f * sw, 0.024f, 0.0f, false, c.metal, metal + 0.94f);
    }
}

}  // namespace tw::procgen::building_detail
