/*
 * Answers whether a point has open sky above it, for one box or for a whole generated level. The
 * level test works in stages, and the first stage that decides ends it: solid volumes, then
 * chambers, then corridors. Volumes come first so that a ceiling above an open chamber still
 * covers. No state is kept between calls.
 */
#include "shared/scene/sky_visibility.h"

#include <algorithm>
#include <cmath>

#include "shared/collision/arena_box.h"
#include "shared/collision/procgen_layout.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

// Slab test in the box's own frame: point and up direction are turned by the inverse rotation,
// then the ray is clipped against one pair of faces per axis. t_in starts at 0, so parts of the
// box below p never count.
bool upward_ray_hits(const Vec3& center, const Vec3& half, const Quat& rotation, const Vec3& p) {
    Quat q = rotation;
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = len <= 1e-6f ? Quat{} : Quat{q.x / len, q.y / len, q.z / len, q.w / len};
    const Quat inv = q.conjugate();
    const Vec3 o = inv.rotate(p - center);
    const Vec3 u = inv.rotate(Vec3{0.0f, 1.0f, 0.0f});
    const float os[3] = {o.x, o.y, o.z};
    const float us[3] = {u.x, u.y, u.z};
    const float hs[3] = {half.x, half.y, half.z};
    float t_in = 0.0f;
    float t_out = 1000000.0f;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to these faces can't be clipped by division; it misses unless p already
        // lies between them.
        if (std::fabs(us[a]) < 1e-6f) {
            if (!(std::fabs(os[a]) <= hs[a])) return false;
            continue;
        }
        float t0 = (-hs[a] - os[a]) / us[a];
        float t1 = (hs[a] - os[a]) / us[a];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > t_in) t_in = t0;
        if (t1 < t_out) t_out = t1;
        if (t_in > t_out) return false;
    }
    return t_out > 0.01f;
}

// There is no lower bound on y: a point beneath the chamber still counts as inside.
bool chamber_contains(const ChamberNode& c, const Vec3& p) {
    return std::fabs(p.x - c.center.x) <= c.half_extents.x && std::fabs(p.z - c.center.z) <= c.half_extents.z &&
           p.y < c.ceiling_y;
}

}  // namespace

bool upward_ray_hits_obb(const ArenaBox& box, const Vec3& p) {
    return upward_ray_hits(box.center, box.half_extents, box.rotation, p);
}

bool is_point_exposed_to_sky_cpu(const ProcgenLayout& layout, const Vec3& p) {
    // 1. Ceilings and ramps always cover; other volumes only when wide in
    //    both plan axes, so thin walls and posts never do.
    for (const ProcgenVolume& v : layout.volumes) {
        const bool cover = v.is_ceiling != 0 || v.is_ramp != 0 ||
                           (v.half_extents.x >= 0.45f && v.half_extents.z >= 0.45f);
        if (cover && upward_ray_hits(v.center, v.half_extents, v.rotation, p)) return false;
    }
    const uint8_t kind = layout.desc.kind;
    const bool cave = kind == 1 || kind == 2;
    // 2. Chambers (bridges and chasms are passed over).
    for (const ChamberNode& c : layout.chambers) {
        if (c.kind == 2 || c.kind == 3) continue;
        if (!chamber_contains(c, p)) continue;
        const bool open = (c.has_skylight & kChamberOpenToSky) != 0;
        if (!cave) {
            if (open) return true;
            continue;
        }
        if (!open) return false;
        const float m = std::fmin(c.half_extents.x, c.half_extents.z);
        const float dx = p.x - c.center.x;
        const float dz = p.z - c.center.z;
        // The opening grows with the smaller half extent m. With m = 10, kind 1 has a square
        // reaching 4.5 m from the centre, while kind 2's radius of 8.6 m is raised to 9.8 m.
        if (kind == 1) return std::fmax(std::fabs(dx), std::fabs(dz)) <= 0.45f * m;
        return hypot_f(dx, dz) <= std::clamp(0.86f * m, 9.8f, 13.8f);
    }
    if (!cave) return true;
    // 3. Corridors between two chambers; open deck bridges do not cover.
    const size_t n = layout.chambers.size();
    for (const GraphEdge& e : layout.edges) {
        if (e.bridge != 0 || e.from >= n || e.to >= n) continue;
        const Vec3& a = e.port_a;
        const Vec3& b = e.port_b;
        const float abx = b.x - a.x;
        const float abz = b.z - a.z;
        const float len_sq = abx * abx + abz * abz;
        float s = 0.0f;
        // s is the share of the way from port a to port b; ports that coincide in plan keep s = 0,
        // which avoids a division by zero.
        if (len_sq > 1e-6f) s = std::clamp(((p.x - a.x) * abx + (p.z - a.z) * abz) / len_sq, 0.0f, 1.0f);
        const float qx = a.x + s * abx;
        const float qz = a.z + s * abz;
        if (hypot_f(p.x - qx, p.z - qz) <= e.width * 0.5f + 0.35f && p.y < a.y + s * (b.y - a.y) + 4.2f) {
            return false;
        }
    }
    return true;
}

}  // namespace tw
