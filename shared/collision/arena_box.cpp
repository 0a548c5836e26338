#include "shared/collision/arena_box.h"

#include <algorithm>
#include <cmath>

#include "shared/world/arena_stations.h"
#include "shared/world/sea_islands.h"

namespace tw {
namespace {

// Offset v turned into the frame of rotation q (conjugate rotation, q taken as
// unit): with u = -(q.xyz), t = 2 (u x v), v' = v + w t + u x t.
Vec3 to_box_frame(const Quat& q, const Vec3& v) {
    const Vec3 u{-q.x, -q.y, -q.z};
    Vec3 t = cross(u, v);
    t = Vec3{t.x * 2.0f, t.y * 2.0f, t.z * 2.0f};
    const Vec3 ut = cross(u, t);
    return Vec3{v.x + q.w * t.x + ut.x, v.y + q.w * t.y + ut.y, v.z + q.w * t.z + ut.z};
}

float axis(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// One slab of the window test; false when the window empties or a parallel
// segment lies outside the slab.
bool slab_step(float s, float e, float h, float eps, float& t0, float& t1) {
    if (std::fabs(e - s) < eps) return !(s < -h || s > h);
    const float k = 1.0f / (e - s);
    const float ta = k * (-h - s);
    const float tb = k * (h - s);
    t0 = std::max(t0, std::min(ta, tb));
    t1 = std::min(t1, std::max(ta, tb));
    return !(t0 > t1);
}

// Oriented box window test with the x axis clamped to [lo, hi]; fills t0 and
// returns false on a miss.
bool oriented_window(const Vec3& a, const Vec3& b, const Vec3& center, const Quat& rot, const Vec3& half,
                     float eps, float lo, float hi, float& t0_out) {
    const Vec3 la = to_box_frame(rot, a - center);
    const Vec3 lb = to_box_frame(rot, b - center);
    float t0 = lo;
    float t1 = hi;
    for (int i = 0; i < 3; ++i) {
        if (!slab_step(axis(la, i), axis(lb, i), axis(half, i), eps, t0, t1)) return false;
    }
    t0_out = t0;
    return true;
}

bool within_plan(const Vec3& p, float cx, float cz, float r) {
    const float dx = p.x - cx;
    const float dz = p.z - cz;
    return dx * dx + dz * dz <= r * r;
}

}  // namespace

bool segment_intersects_arena_box(const Vec3& a, const Vec3& b, const ArenaBox& box) {
    float t0 = 0.0f;
    return oriented_window(a, b, box.center, box.rotation, box.half_extents, 1e-6f, 0.02f, 0.98f, t0);
}

bool raycast_segment_aabb(const Vec3& a, const Vec3& b, const Vec3& center, const Vec3& half_extents,
                          float& t, Vec3* normal) {
    constexpr float kEps = 1e-8f;
    float t0 = 0.0f;
    float t1 = 1.0f;
    int entry_axis = -1;
    float entry_sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float s = axis(a, i) - axis(center, i);
        const float e = axis(b, i) - axis(center, i);
        const float h = axis(half_extents, i);
        if (std::fabs(e - s) < kEps) {
            if (s < -h || s > h) return false;
            continue;
        }
        const float k = 1.0f / (e - s);
        const float ta = k * (-h - s);
        const float tb = k * (h - s);
        const float near_t = std::min(ta, tb);
        const float far_t = std::max(ta, tb);
        if (i == 0) {
            if (near_t <= 0.0f) {
                t0 = 0.0f;
            } else {
                t0 = near_t;
                entry_axis = 0;
                entry_sign = ta > tb ? 1.0f : -1.0f;
            }
        } else if (near_t > t0) {
            t0 = near_t;
            entry_axis = i;
            entry_sign = ta > tb ? 1.0f : -1.0f;
        }
        t1 = std::min(t1, far_t);
        if (t0 > t1) return false;
    }
    if (t0 < 0.0f || t0 > 1.0f) return false;
    if (entry_axis < 0) {
        t = 0.0f;
        if (normal != nullptr) *normal = Vec3{0.0f, 1.0f, 0.0f};
        return true;
    }
    t = t0;
    if (normal != nullptr) {
        Vec3 n{};
        if (entry_axis == 0) n.x = entry_sign;
        if (entry_axis == 1) n.y = entry_sign;
        if (entry_axis == 2) n.z = entry_sign;
        *normal = n;
    }
    return true;
}

float raycast_arena_box_t(const Vec3& a, const Vec3& b, const ArenaBox& box, float radius) {
    const Vec3 half{box.half_extents.x + radius, box.half_extents.y + radius, box.half_extents.z + radius};
    float t0 = 0.0f;
    if (!oriented_window(a, b, box.center, box.rotation, half, 1e-6f, 0.0f, 1.0f, t0)) return 1.0f;
    return t0 > 0.015f ? t0 : 1.0f;
}

bool is_in_graveyard_pit(const Vec3& p) {
    if (std::fabs(p.y - 9.5f) <= 3.2f && within_plan(p, 16.0f, 4.0f, 8.5f)) return true;
    if (std::fabs(p.y - 0.8f) <= 3.2f && within_plan(p, -59.0f, 31.5f, 7.5f)) return true;
    if (p.y >= -2.0f && p.y <= 8.2f) {
        const float ex = (p.x - 68.0f) / 23.6f;
        const float ez = (p.z - 24.0f) / 13.6f;
        if (ex * ex + ez * ez <= 1.0f) return true;
    }
    return false;
}

bool is_near_any_friendly_vault_or_stand(ArenaId arena, const Vec3& p, bool outlaw,
                                         const std::vector<ShipState>* ships, uint64_t seed) {
    if (arena == ArenaId::PersonalCrypt) return true;
    HearthBindKind kind{};
    bool bindable = false;
    if (nearest_friendly_vault_chest(arena, p, ships, seed, kind, bindable, nullptr, nullptr, 2.85f)) return true;
    if (is_near_armor_stand(arena, p, ships, 2.85f)) return true;
    if (arena != ArenaId::GraveyardHub) return false;
    return nearest_home_isle_merchant(arena, p, outlaw, 3.6f) != nullptr;
}

bool is_in_ocean_safe_zone(const Vec3& p, uint64_t ocean_seed) {
    if (within_plan(p, 0.0f, 0.0f, 96.0f) || within_plan(p, 0.0f, 78.5f, 52.0f)) return true;
    const ChartedSeaIslands isles = charted_sea_islands(ocean_seed);
    for (const SeaIsland& s : isles) {
        if (within_plan(p, s.pos.x, s.pos.z, s.radius + 32.0f)) return true;
        if (within_plan(p, s.dock.x, s.dock.z, 46.0f)) return true;
    }
    return false;
}

}  // namespace tw
