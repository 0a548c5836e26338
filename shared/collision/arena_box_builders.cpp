#include "shared/collision/arena_box_builders.h"

#include <algorithm>

namespace tw {
namespace {

ArenaBox make_box(const Vec3& c, const Vec3& h, const Vec3& color, uint8_t is_floor = 0, uint8_t no_collide = 0,
                  const Quat& rot = Quat{}) {
    ArenaBox b;
    b.center = c;
    b.half_extents = h;
    b.color = color;
    b.rotation = rot;
    b.is_floor = is_floor;
    b.no_collide = no_collide;
    return b;
}

// The second leg's yaw: its local -z axis turned onto (0.581035, 0, -0.813878).
constexpr Quat kThroatLegRotation{0.0f, -0.3050586f, 0.0f, 0.9523336f};

// Local bounds of a prop kind's single collider and its obstacle kind.
struct PropColliderRow {
    uint8_t prop_kind;
    Vec3 lo;
    Vec3 hi;
    uint8_t kind;  // 1 for the column-like props
};

constexpr PropColliderRow kPropColliders[] = {
    {3, {-1.15f, -0.16f, -0.8f}, {1.16f, 1.16f, 0.9f}, 0},
    {4, {-0.88f, -0.16f, -0.65f}, {0.92f, 3.25f, 0.67f}, 1},
    {5, {-0.72f, 0.01f, -0.72f}, {0.74f, 0.85f, 0.81f}, 0},
    {9, {-0.46f, 0.0f, -0.24f}, {0.46f, 1.4f, 0.24f}, 0},
    {10, {-0.44f, 0.0f, -0.24f}, {0.44f, 1.32f, 0.24f}, 0},
    {12, {-0.53f, 0.0f, -0.53f}, {0.53f, 1.56f, 0.53f}, 0},
    {29, {-1.29f, -0.16f, -0.98f}, {1.27f, 1.04f, 0.98f}, 0},
    {30, {-0.98f, -0.18f, -0.73f}, {1.05f, 3.26f, 1.02f}, 1},
    {31, {-1.08f, -0.16f, -0.92f}, {1.22f, 1.82f, 0.9f}, 0},
    {32, {-0.92f, -0.16f, -0.84f}, {0.78f, 2.42f, 0.82f}, 1},
    {33, {-0.62f, 0.0f, -1.15f}, {0.62f, 0.84f, 1.15f}, 0},
    {34, {-0.55f, -0.02f, -0.55f}, {0.55f, 1.72f, 0.55f}, 0},
    {35, {-0.44f, 0.0f, -0.44f}, {0.44f, 0.76f, 0.44f}, 0},
    {36, {-0.48f, 0.0f, -0.48f}, {0.48f, 0.68f, 0.48f}, 0},
    {37, {-0.46f, 0.0f, -0.46f}, {0.46f, 0.86f, 0.46f}, 0},
    {38, {-0.76f, 0.0f, -0.76f}, {0.76f, 0.84f, 0.76f}, 0},
    {39, {-0.42f, -0.01f, -0.42f}, {0.42f, 0.58f, 0.42f}, 0},
    {40, {-0.72f, -0.04f, -0.72f}, {0.72f, 0.62f, 0.72f}, 0},
    {41, {-0.68f, -0.04f, -0.68f}, {0.72f, 1.68f, 0.68f}, 0},
    {42, {-0.76f, 0.0f, -0.76f}, {0.76f, 0.72f, 0.76f}, 0},
    {43, {-0.46f, 0.0f, -0.46f}, {0.46f, 0.64f, 0.46f}, 0},
    {44, {-0.42f, 0.0f, -0.42f}, {0.42f, 0.42f, 0.42f}, 0},
    {45, {-0.13f, -0.08f, -0.41f}, {0.13f, 0.12f, 0.17f}, 0},
    {46, {-0.3f, -0.22f, -0.6f}, {0.3f, 0.28f, 0.75f}, 0},
    {47, {-0.1f, -0.07f, -0.25f}, {0.1f, 0.1f, 0.16f}, 0},
    {48, {-0.17f, -0.17f, -0.43f}, {0.17f, 0.17f, 0.5f}, 0},
    {49, {-3.25f, 0.0f, -3.25f}, {3.25f, 5.68f, 2.86f}, 0},
    {50, {-2.75f, 0.0f, -2.55f}, {2.75f, 7.3f, 2.55f}, 0},
    {51, {-2.38f, 0.0f, -1.84f}, {2.78f, 7.28f, 1.84f}, 0},
    {52, {-2.62f, 0.0f, -2.32f}, {2.62f, 4.7f, 2.32f}, 0},
    {53, {-1.76f, 0.0f, -1.28f}, {1.76f, 2.95f, 1.28f}, 0},
};

constexpr PropColliderRow kUnitPropCollider{255, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 0};

const PropColliderRow& prop_collider_row(uint8_t prop_kind) {
    for (const PropColliderRow& r : kPropColliders) {
        if (r.prop_kind == prop_kind) return r;
    }
    return kUnitPropCollider;
}

// Upright trunk height and radius of the three tree kits.
struct TreeTrunkRow {
    float height_m;
    float radius_m;
};
constexpr TreeTrunkRow kTreeTrunks[3] = {{3.2f, 0.374f}, {4.4f, 0.323f}, {3.4f, 0.476f}};

}  // namespace

void append_dogleg_throat_boxes(std::vector<ArenaBox>& boxes, const Vec3& mouth, const Vec3& color, bool cap_mouth,
                                bool with_floor, bool cap_far_end) {
    const Vec3 ceil_color = color * 0.9f;
    const Vec3 floor_color = color * 0.85f;
    const Vec3 cap_color = color * 0.65f;
    const Quat& r = kThroatLegRotation;
    boxes.push_back(make_box(mouth + Vec3{-2.6f, 1.9f, -3.0f}, Vec3{0.45f, 1.9f, 3.4f}, color));
    boxes.push_back(make_box(mouth + Vec3{2.6f, 1.9f, -3.0f}, Vec3{0.45f, 1.9f, 3.4f}, color));
    boxes.push_back(make_box(mouth + Vec3{0.0f, 4.15f, -3.0f}, Vec3{3.05f, 0.35f, 3.4f}, ceil_color));
    if (with_floor) {
        boxes.push_back(make_box(mouth + Vec3{0.0f, -0.45f, -3.0f}, Vec3{3.05f, 0.45f, 3.4f}, floor_color, 1));
    }
    boxes.push_back(make_box(mouth + Vec3{0.2080565f, 1.9f, -10.766205f}, Vec3{0.45f, 1.9f, 4.5f}, color, 0, 0, r));
    boxes.push_back(make_box(mouth + Vec3{4.4402245f, 1.9f, -7.7448226f}, Vec3{0.45f, 1.9f, 4.5f}, color, 0, 0, r));
    boxes.push_back(
        make_box(mouth + Vec3{2.3241405f, 4.15f, -9.255514f}, Vec3{3.05f, 0.35f, 4.5f}, ceil_color, 0, 0, r));
    if (with_floor) {
        boxes.push_back(
            make_box(mouth + Vec3{2.3241405f, -0.45f, -9.255514f}, Vec3{3.05f, 0.45f, 4.5f}, floor_color, 1, 0, r));
    }
    if (cap_mouth) boxes.push_back(make_box(mouth + Vec3{0.0f, 1.9f, 0.35f}, Vec3{3.05f, 1.9f, 0.35f}, cap_color));
    if (cap_far_end) {
        boxes.push_back(
            make_box(mouth + Vec3{4.8516433f, 1.9f, -12.795885f}, Vec3{3.05f, 1.9f, 0.35f}, cap_color, 0, 0, r));
    }
}

void append_crypt_shell_boxes(std::vector<ArenaBox>& boxes, float a, float b, float c, float d, float e,
                              const Vec3& floor_color, const Vec3& wall_color, const Vec3& trim_color) {
    const Vec3& w = wall_color;
    const float half_c = c / 2.0f;
    const float s = (a + 0.4f - d) / 2.0f;
    boxes.push_back(make_box(Vec3{0.0f, -0.5f, 0.0f}, Vec3{a + 0.4f, 0.5f, b + 0.4f}, floor_color, 1));
    boxes.push_back(make_box(Vec3{0.0f, c + 0.25f, 0.0f}, Vec3{a + 0.4f, 0.25f, b + 0.4f}, w * 0.88f));
    boxes.push_back(make_box(Vec3{-(a + 0.2f), half_c, 0.0f}, Vec3{0.2f, half_c, b + 0.4f}, w));
    boxes.push_back(make_box(Vec3{a + 0.2f, half_c, 0.0f}, Vec3{0.2f, half_c, b + 0.4f}, w));
    boxes.push_back(make_box(Vec3{0.0f, half_c, -(b + 0.2f)}, Vec3{a + 0.4f, half_c, 0.2f}, w));
    boxes.push_back(make_box(Vec3{-(d + s), half_c, b + 0.2f}, Vec3{s, half_c, 0.2f}, w));
    boxes.push_back(make_box(Vec3{d + s, half_c, b + 0.2f}, Vec3{s, half_c, 0.2f}, w));
    boxes.push_back(make_box(Vec3{0.0f, (e + c) / 2.0f, b + 0.2f}, Vec3{d + 0.1f, (c - e) / 2.0f, 0.2f}, w * 0.94f));
    boxes.push_back(make_box(Vec3{-(d + 0.15f), half_c, b + 1.15f}, Vec3{0.15f, half_c, 0.95f}, w));
    boxes.push_back(make_box(Vec3{d + 0.15f, half_c, b + 1.15f}, Vec3{0.15f, half_c, 0.95f}, w));
    boxes.push_back(make_box(Vec3{0.0f, half_c, b + 1.9f}, Vec3{d + 0.3f, half_c, 0.15f}, w * 0.72f));
    boxes.push_back(make_box(Vec3{0.0f, c + 0.25f, b + 1.15f}, Vec3{d + 0.3f, 0.25f, 0.95f}, w * 0.84f));
    for (int k = 1; k <= 3; ++k) {
        const float fk = static_cast<float>(k);
        boxes.push_back(make_box(Vec3{0.0f, 0.09f * fk, b + 0.3f + 0.4f * static_cast<float>(k - 1)},
                                 Vec3{d, 0.09f * fk, 0.22f}, trim_color, 0, 1));
    }
}

void append_building_layout_to_arena_boxes(const procgen::GeneratedBuildingLayout& layout,
                                           std::vector<ArenaBox>& boxes) {
    const size_t need = boxes.size() + layout.boxes.size();
    if (boxes.capacity() < need) boxes.reserve(need);
    for (const procgen::BuildingColliderBox& p : layout.boxes) {
        ArenaBox b = make_box(p.center, p.half, p.color, p.walkable, p.ramp, p.rotation);
        b.kind = static_cast<ArenaObstacleKind>(p.post);
        boxes.push_back(b);
    }
}

void append_scatter_props_to_arena_boxes(const std::vector<PlacedWorldProp>& props, std::vector<ArenaBox>& boxes) {
    std::vector<ScatterColliderBox> scatter;
    scatter.reserve(props.size());
    for (const PlacedWorldProp& p : props) emit_prop_scatter_boxes(p, scatter);
    for (const ScatterColliderBox& s : scatter) {
        ArenaBox b = make_box(s.center, s.half_extents, s.color, 0, 0, s.rotation);
        b.kind = s.kind;
        boxes.push_back(b);
    }
}

void emit_prop_scatter_boxes(const PlacedWorldProp& prop, std::vector<ScatterColliderBox>& out) {
    if (prop.non_solid != 0) return;
    const uint8_t kind = static_cast<uint8_t>(prop.kind);
    if (kind <= 2) {
        const TreeTrunkRow& t = kTreeTrunks[kind];
        const float h = t.height_m * prop.scale.y;
        const float r = t.radius_m * std::max(prop.scale.x, prop.scale.z);
        ScatterColliderBox b;
        b.center = prop.pos + Vec3{0.0f, h / 2.0f, 0.0f};
        b.half_extents = Vec3{r, h / 2.0f, r};
        b.color = prop.tint;
        b.kind = ArenaObstacleKind::TreeTrunk;
        out.push_back(b);
        return;
    }
    if (kind == 11) {
        out.push_back(scatter_detail::make_transformed_obb_aabb(prop.pos, prop.rot, prop.scale,
                                                                Vec3{-1.85f, 0.0f, -0.4f}, Vec3{-1.05f, 2.55f, 0.4f},
                                                                prop.tint, 1));
        out.push_back(scatter_detail::make_transformed_obb_aabb(prop.pos, prop.rot, prop.scale,
                                                                Vec3{1.05f, 0.0f, -0.4f}, Vec3{1.85f, 2.55f, 0.4f},
                                                                prop.tint, 1));
        out.push_back(scatter_detail::make_transformed_obb_aabb(prop.pos, prop.rot, prop.scale,
                                                                Vec3{-1.75f, 2.55f, -0.36f},
                                                                Vec3{1.75f, 3.88f, 0.36f}, prop.tint, 0));
        return;
    }
    const PropColliderRow& row = prop_collider_row(kind);
    const Vec3 c = (row.lo + row.hi) * 0.5f;
    const Vec3 h = (row.hi - row.lo) * 0.5f * 0.88f;
    out.push_back(
        scatter_detail::make_transformed_obb_aabb(prop.pos, prop.rot, prop.scale, c - h, c + h, prop.tint, row.kind));
}

namespace scatter_detail {

ScatterColliderBox make_transformed_obb_aabb(const Vec3& position, const Quat& rotation, const Vec3& scale,
                                             const Vec3& lo, const Vec3& hi, const Vec3& color, uint8_t kind) {
    Vec3 mx{-1e9f, -1e9f, -1e9f};
    Vec3 mn{1e9f, 1e9f, 1e9f};
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z};
        const Vec3 scaled{corner.x * scale.x, corner.y * scale.y, corner.z * scale.z};
        const Vec3 p = rotation.rotate(scaled) + position;
        mx = Vec3{std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
        mn = Vec3{std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
    }
    ScatterColliderBox b;
    b.center = (mx + mn) / 2.0f;
    b.half_extents = (mx - mn) / 2.0f;
    b.color = color;
    b.rotation = Quat{};
    b.kind = static_cast<ArenaObstacleKind>(kind);
    return b;
}

}  // namespace scatter_detail
}  // namespace tw
