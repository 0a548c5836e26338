// Interim form of the composite box builders used by the generated levels;
// replaced when the composite box builders are built.
#include "shared/collision/interim_composite_boxes.h"

#include <cmath>

namespace tw {
namespace {

ArenaBox box(const Vec3& c, const Vec3& h, const Vec3& color, const Quat& r, uint8_t floor) {
    ArenaBox b;
    b.center = c;
    b.half_extents = h;
    b.color = color;
    b.rotation = r;
    b.is_floor = floor;
    return b;
}

// Unscaled bounds in the prop's own frame, relative to its foot point.
struct PropBound {
    uint8_t prop_kind;
    Vec3 lo;
    Vec3 hi;
};

// Kinds 0 to 2 and 11 are handled before this table is searched; a kind found nowhere gets the
// default unit box in emit_prop_scatter_boxes.
constexpr PropBound kPropBounds[] = {
    {3, {-1.15f, -0.16f, -0.8f}, {1.16f, 1.16f, 0.9f}},
    {4, {-0.88f, -0.16f, -0.65f}, {0.92f, 3.25f, 0.67f}},
    {5, {-0.72f, 0.01f, -0.72f}, {0.74f, 0.85f, 0.81f}},
    {9, {-0.46f, 0.0f, -0.24f}, {0.46f, 1.4f, 0.24f}},
    {10, {-0.44f, 0.0f, -0.24f}, {0.44f, 1.32f, 0.24f}},
    {12, {-0.53f, 0.0f, -0.53f}, {0.53f, 1.56f, 0.53f}},
    {29, {-1.29f, -0.16f, -0.98f}, {1.27f, 1.04f, 0.98f}},
    {30, {-0.98f, -0.18f, -0.73f}, {1.05f, 3.26f, 1.02f}},
    {31, {-1.08f, -0.16f, -0.92f}, {1.22f, 1.82f, 0.9f}},
    {32, {-0.92f, -0.16f, -0.84f}, {0.78f, 2.42f, 0.82f}},
    {33, {-0.62f, 0.0f, -1.15f}, {0.62f, 0.84f, 1.15f}},
    {34, {-0.55f, -0.02f, -0.55f}, {0.55f, 1.72f, 0.55f}},
    {35, {-0.44f, 0.0f, -0.44f}, {0.44f, 0.76f, 0.44f}},
    {36, {-0.48f, 0.0f, -0.48f}, {0.48f, 0.68f, 0.48f}},
    {37, {-0.46f, 0.0f, -0.46f}, {0.46f, 0.86f, 0.46f}},
    {38, {-0.76f, 0.0f, -0.76f}, {0.76f, 0.84f, 0.76f}},
    {39, {-0.42f, -0.01f, -0.42f}, {0.42f, 0.58f, 0.42f}},
    {40, {-0.72f, -0.04f, -0.72f}, {0.72f, 0.62f, 0.72f}},
    {41, {-0.68f, -0.04f, -0.68f}, {0.72f, 1.68f, 0.68f}},
    {42, {-0.76f, 0.0f, -0.76f}, {0.76f, 0.72f, 0.76f}},
    {43, {-0.46f, 0.0f, -0.46f}, {0.46f, 0.64f, 0.46f}},
    {44, {-0.42f, 0.0f, -0.42f}, {0.42f, 0.42f, 0.42f}},
    {45, {-0.13f, -0.08f, -0.41f}, {0.13f, 0.12f, 0.17f}},
    {46, {-0.3f, -0.22f, -0.6f}, {0.3f, 0.28f, 0.75f}},
    {47, {-0.1f, -0.07f, -0.25f}, {0.1f, 0.1f, 0.16f}},
    {48, {-0.17f, -0.17f, -0.43f}, {0.17f, 0.17f, 0.5f}},
    {49, {-3.25f, 0.0f, -3.25f}, {3.25f, 5.68f, 2.86f}},
    {50, {-2.75f, 0.0f, -2.55f}, {2.75f, 7.3f, 2.55f}},
    {51, {-2.38f, 0.0f, -1.84f}, {2.78f, 7.28f, 1.84f}},
    {52, {-2.62f, 0.0f, -2.32f}, {2.62f, 4.7f, 2.32f}},
    {53, {-1.76f, 0.0f, -1.28f}, {1.76f, 2.95f, 1.28f}},
};

}  // namespace

// Each of the two legs gives two walls and a ceiling, which makes six boxes; the floor adds two
// and each cap one. All positions are offsets from the mouth at floor level, and the tunnel's
// heading is fixed.
void append_dogleg_throat_boxes(std::vector<ArenaBox>& out, const Vec3& m, const Vec3& c, bool cap_mouth,
                                bool with_floor, bool cap_far_end) {
    const Quat id{};
    // A turn of -35.52 degrees about +y: the half angle is 17.76 degrees, with cosine 0.9523. It
    // carries -z to about (0.581, 0, -0.814).
    const Quat leg{0.0f, -0.3050586f, 0.0f, 0.9523336f};
    // The 5.2 m is measured between wall centres; with 0.45 half thickness the clear width is 4.3
    // m. The boxes run from z = 0.4 to -6.4, overlapping the bend so that no seam opens there.
    out.push_back(box(m + Vec3{-2.6f, 1.9f, -3.0f}, {0.45f, 1.9f, 3.4f}, c, id, 0));
    out.push_back(box(m + Vec3{2.6f, 1.9f, -3.0f}, {0.45f, 1.9f, 3.4f}, c, id, 0));
    out.push_back(box(m + Vec3{0.0f, 4.15f, -3.0f}, {3.05f, 0.35f, 3.4f}, c * 0.9f, id, 0));
    if (with_floor) out.push_back(box(m + Vec3{0.0f, -0.45f, -3.0f}, {3.05f, 0.45f, 3.4f}, c * 0.85f, id, 1));
    // The far leg's centres are worked out by hand from the bend at (0, -6). The middle lies 4 m
    // along the turned heading, at (2.324, -9.256), and each wall 2.6 m to the side of it.
    // Changing the angle or a length means recomputing all of them together with the far cap. The
    // half length of 4.5 overruns the 8 m leg by 0.5 m at both ends.
    out.push_back(box(m + Vec3{0.2080565f, 1.9f, -10.766205f}, {0.45f, 1.9f, 4.5f}, c, leg, 0));
    out.push_back(box(m + Vec3{4.4402245f, 1.9f, -7.7448226f}, {0.45f, 1.9f, 4.5f}, c, leg, 0));
    out.push_back(box(m + Vec3{2.3241405f, 4.15f, -9.255514f}, {3.05f, 0.35f, 4.5f}, c * 0.9f, leg, 0));
    if (with_floor) {
        out.push_back(box(m + Vec3{2.3241405f, -0.45f, -9.255514f}, {3.05f, 0.45f, 4.5f}, c * 0.85f, leg, 1));
    }
    if (cap_mouth) out.push_back(box(m + Vec3{0.0f, 1.9f, 0.35f}, {3.05f, 1.9f, 0.35f}, c * 0.65f, id, 0));
    if (cap_far_end) {
        // The centre is 8.35 m past the bend, so with 0.35 half thickness the inner face closes
        // the leg at exactly 8 m.
        out.push_back(box(m + Vec3{4.8516433f, 1.9f, -12.795885f}, {3.05f, 1.9f, 0.35f}, c * 0.65f, leg, 0));
    }
}

namespace scatter_detail {

// All eight corners are scaled, then turned, then moved, and the result encloses them. Taking both
// minimum and maximum keeps the half extents positive even under a negative scale. The box grows
// with rotation: a unit square turned 45 degrees about y has half extents of 0.707 instead of 0.5.
ScatterColliderBox make_transformed_obb_aabb(const Vec3& position, const Quat& rotation, const Vec3& scale,
                                             const Vec3& lo, const Vec3& hi, const Vec3& color, uint8_t kind) {
    Vec3 mx{-1e9f, -1e9f, -1e9f};
    Vec3 mn{1e9f, 1e9f, 1e9f};
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const Vec3 p = rotation.rotate(Vec3{corner.x * scale.x, corner.y * scale.y, corner.z * scale.z}) + position;
        mx = Vec3{std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z)};
        mn = Vec3{std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z)};
    }
    ScatterColliderBox b;
    b.center = (mx + mn) / 2.0f;
    b.half_extents = (mx - mn) / 2.0f;
    b.color = color;
    b.kind = static_cast<ArenaObstacleKind>(kind);
    return b;
}

}  // namespace scatter_detail

void emit_prop_scatter_boxes(const PlacedWorldProp& p, std::vector<ScatterColliderBox>& out) {
    if (p.non_solid != 0) return;
    const uint8_t pk = static_cast<uint8_t>(p.kind);
    // Trunks ignore the rotation and stand upright on the foot point. The wider horizontal scale
    // sets both sides: kind 1 at scale 2 is 8.8 m high with half width 0.646. The test also keeps
    // pk inside the two arrays.
    if (pk <= 2) {
        static constexpr float kH[3] = {3.2f, 4.4f, 3.4f};
        static constexpr float kR[3] = {0.374f, 0.323f, 0.476f};
        const float h = kH[pk] * p.scale.y;
        const float r = kR[pk] * std::fmax(p.scale.x, p.scale.z);
        ScatterColliderBox b;
        b.center = p.pos + Vec3{0.0f, h / 2.0f, 0.0f};
        b.half_extents = Vec3{r, h / 2.0f, r};
        b.color = p.tint;
        b.kind = ArenaObstacleKind::TreeTrunk;
        out.push_back(b);
        return;
    }
    // Two uprights and a crosspiece are kept as separate boxes so the 2.1 m gap between x = -1.05
    // and 1.05 stays open below 2.55; a single bound would block it.
    if (pk == 11) {
        using scatter_detail::make_transformed_obb_aabb;
        out.push_back(make_transformed_obb_aabb(p.pos, p.rot, p.scale, {-1.85f, 0.0f, -0.4f},
                                                {-1.05f, 2.55f, 0.4f}, p.tint, 1));
        out.push_back(make_transformed_obb_aabb(p.pos, p.rot, p.scale, {1.05f, 0.0f, -0.4f},
                                                {1.85f, 2.55f, 0.4f}, p.tint, 1));
        out.push_back(make_transformed_obb_aabb(p.pos, p.rot, p.scale, {-1.75f, 2.55f, -0.36f},
                                                {1.75f, 3.88f, 0.36f}, p.tint, 0));
        return;
    }
    Vec3 lo{-0.5f, 0.0f, -0.5f};
    Vec3 hi{0.5f, 1.0f, 0.5f};
    for (const PropBound& b : kPropBounds) {
        if (b.prop_kind == pk) {
            lo = b.lo;
            hi = b.hi;
            break;
        }
    }
    // Shrinking about the middle also lifts the base: the default box, 0 to 1 high, becomes 0.06
    // to 0.94 before scaling.
    const Vec3 mid = (lo + hi) / 2.0f;
    const Vec3 half = (hi - lo) / 2.0f * 0.88f;
    const uint8_t kind = (pk == 4 || pk == 30 || pk == 32) ? 1 : 0;
    out.push_back(
        scatter_detail::make_transformed_obb_aabb(p.pos, p.rot, p.scale, mid - half, mid + half, p.tint, kind));
}

}  // namespace tw
