/*
 * Turns boxes, tubes and whole docks into a flat triangle list, then into a finished mesh with a
 * collision grid. The shapes all end in the eight-argument push_tri, which drops degenerate
 * triangles and settles the stored normal. Finalising moves the list out of the collector, so it
 * comes after the last shape has been added.
 */
#include "shared/collision/landmark.h"

#include <utility>

namespace tw::procgen::landmark_detail {
namespace {

// Has no zero check: callers must rule out a zero-length vector first.
Vec3 unit(const Vec3& v) { return v / std::sqrt(dot(v, v)); }

}  // namespace

void LandmarkBatchCollector::push_tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal,
                                      const Vec3& color, float material, bool collide_flag, bool visible_flag) {
    const Vec3 n = cross(p1 - p0, p2 - p0);
    // The squared cross product is four times the squared area, so this drops areas under about
    // 5e-6. The negated test also rejects NaN corners.
    if (!(dot(n, n) >= 1e-10f)) return;
    LandmarkTri t;
    t.p0 = p0;
    t.p1 = p1;
    t.p2 = p2;
    // A supplied normal shorter than about 0.001 gives way to the winding normal, so corner order
    // matters.
    t.normal = dot(normal, normal) > 1e-6f ? unit(normal) : unit(n);
    t.color = color;
    t.material = material;
    t.collide = collide_flag;
    t.visible = visible_flag;
    tris.push_back(t);
}

void LandmarkBatchCollector::add_box_opts(const Transform& t, const Vec3& half, const Vec3& color, float material,
                                          bool collide_flag, bool gable, bool bottom, bool visible_flag) {
    auto c = [&](float sx, float sy, float sz) {
        return t.transform_point(Vec3{sx * half.x, sy * half.y, sz * half.z});
    };
    auto face = [&](const Vec3& a, const Vec3& b, const Vec3& cc, const Vec3& d, const Vec3& local_n) {
        const Vec3 n = t.transform_vector(local_n);
        // Corners must run round the perimeter, since the quad is split along a-cc; the calls
        // below wind them so that the cross product points outward.
        push_tri(a, b, cc, n, color, material, collide_flag, visible_flag);
        push_tri(a, cc, d, n, color, material, collide_flag, visible_flag);
    };
    face(c(1, -1, -1), c(1, 1, -1), c(1, 1, 1), c(1, -1, 1), Vec3{1, 0, 0});
    face(c(-1, -1, 1), c(-1, 1, 1), c(-1, 1, -1), c(-1, -1, -1), Vec3{-1, 0, 0});
    face(c(-1, -1, 1), c(1, -1, 1), c(1, 1, 1), c(-1, 1, 1), Vec3{0, 0, 1});
    face(c(1, -1, -1), c(-1, -1, -1), c(-1, 1, -1), c(1, 1, -1), Vec3{0, 0, -1});
    if (gable) {
        // The ridge runs along local z above the box top. With half.x and half.z of 0.11 it rises
        // 0.154, above the 0.08 minimum.
        const float ridge = half.y + std::max(1.4f * std::min(half.x, half.z), 0.08f);
        const Vec3 rm = t.transform_point(Vec3{0.0f, ridge, -half.z});
        const Vec3 rp = t.transform_point(Vec3{0.0f, ridge, half.z});
        const Vec3 nl = t.transform_vector(Vec3{-0.92467815f, 0.3807498f, 0.0f});
        const Vec3 nr = t.transform_vector(Vec3{0.92467815f, 0.3807498f, 0.0f});
        push_tri(c(-1, 1, -1), c(-1, 1, 1), rp, nl, color, material, collide_flag, visible_flag);
        push_tri(c(-1, 1, -1), rp, rm, nl, color, material, collide_flag, visible_flag);
        push_tri(rm, rp, c(1, 1, 1), nr, color, material, collide_flag, visible_flag);
        push_tri(rm, c(1, 1, 1), c(1, 1, -1), nr, color, material, collide_flag, visible_flag);
    } else {
        face(c(-1, 1, -1), c(-1, 1, 1), c(1, 1, 1), c(1, 1, -1), Vec3{0, 1, 0});
    }
    if (bottom) face(c(-1, -1, 1), c(-1, -1, -1), c(1, -1, -1), c(1, -1, 1), Vec3{0, -1, 0});
}

void LandmarkBatchCollector::add_local_tube(const Transform& t, const Vec3& a, const Vec3& b, float radius_a,
                                            float radius_b, const Vec3& color, int segments, float material,
                                            float /*ignored*/, bool /*cap*/) {
    if (segments <= 2) return;
    const Vec3 ab = b - a;
    const float len = length(ab);
    if (!(len >= 1e-4f)) return;
    const Vec3 d = ab / len;
    // Within about 23 degrees of vertical, crossing with the y axis would approach zero length, so
    // the x axis is used instead.
    const Vec3 ref = std::fabs(d.y) < 0.92f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 u = unit(cross(d, ref));
    const Vec3 v = unit(cross(d, u));
    auto offset = [&](int k) {
        const float th = kTwoPi * static_cast<float>(k) / static_cast<float>(segments);
        return u * cos_f(th) + v * sin_f(th);
    };
    for (int k = 0; k < segments; ++k) {
        const Vec3 o0 = offset(k);
        const Vec3 o1 = offset(k + 1);
        const Vec3 p0 = t.transform_point(a + o0 * radius_a);
        const Vec3 p1 = t.transform_point(a + o1 * radius_a);
        const Vec3 p2 = t.transform_point(b + o1 * radius_b);
        const Vec3 p3 = t.transform_point(b + o0 * radius_b);
        const Vec3 sum = o0 + o1;
        const float sl = length(sum);
        // One normal per side, taken midway between its two edges and square to the axis even when
        // the radii differ.
        const Vec3 n = t.transform_vector(sl >= 1e-6f ? sum / sl : Vec3{});
        // If one radius is zero, one triangle of each side collapses and push_tri drops it.
        push_tri(p0, p1, p2, n, color, material, collide, visible);
        push_tri(p0, p2, p3, n, color, material, collide, visible);
    }
}

void LandmarkBatchCollector::emit_dock_unified(PlankDockSpec spec) {
    using namespace dock_detail;
    const bool saved = collide;
    // The generic batch calls in emit_plank_dock read this member, so it must be set before that
    // call.
    collide = true;
    // Clearing the flags ends emit_plank_dock after the planks, before its tube uprights; spec is
    // a copy, so the caller's stays unchanged.
    spec.piles = 0;
    spec.posts = 0;
    emit_plank_dock(*this, spec);
    const DockFrame f = dock_frame(spec);
    if (f.ok) {
        // Gives 2 to 7 rows, so n - 1 below is never zero. A length of 10 rounds to 3 and makes 4
        // rows, at 0.45, 3.48, 6.52 and 9.55 from za.
        int n = round_clamped(f.L / 3.4f, 0, 1000);
        if (n <= 0) {
            n = 2;
        } else if (n < 6) {
            n = n + 1;
        } else {
            n = 7;
        }
        const Vec3 C = spec.wood;
        const float m1 = spec.mat[kDockMatTimber];
        for (int i = 0; i < n; ++i) {
            const float fi = static_cast<float>(i) / static_cast<float>(n - 1);
            const float z = f.za + 0.45f + (f.L - 0.9f) * fi;
            const float h = f.ya + f.rise * fi;
            for (const float x : {f.xa + 0.1f, f.xb - 0.1f}) {
                // The pile spans pile_base to 0.1 above the deck line: base -4.5 and h 1 give
                // centre -1.7 and half height 2.8. Piles and bollards pass visible as true,
                // whatever the collector's flag.
                add_box_opts(placed(f, Vec3{x, (f.pile_base + h + 0.1f) / 2.0f, z}, Quat{}),
                             Vec3{0.12f, std::max(h + 0.1f - f.pile_base, 0.35f) / 2.0f, 0.12f}, scaled(C, 0.64f),
                             m1 + 0.78f, false, false, false, true);
                if (i == 0 || i == n - 1) {
                    add_box_opts(placed(f, Vec3{x, h + 0.24f, z}, Quat{}), Vec3{0.11f, 0.24f, 0.11f},
                                 scaled(C, 0.76f), m1 + 0.88f, true, true, false, true);
                }
            }
        }
    }
    collide = saved;
}

LandmarkMeshAsset finalize_landmark_asset(LandmarkBatchCollector& collector, float cell_size) {
    LandmarkMeshAsset asset;
    asset.tris = std::move(collector.tris);
    // A moved-from vector has an unspecified state; clearing it makes the collector reusable.
    collector.tris.clear();
    std::vector<ColliderTriangle> colliders;
    colliders.reserve(asset.tris.size());
    for (const LandmarkTri& t : asset.tris) {
        // Only collide decides here, so invisible triangles can still block.
        if (t.collide) colliders.push_back(make_collider_triangle(t.p0, t.p1, t.p2));
    }
    asset.grid.build(std::move(colliders), cell_size);
    return asset;
}

}  // namespace tw::procgen::landmark_detail
