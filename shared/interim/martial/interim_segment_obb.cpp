/*
 * Clips a segment, taken into the box's own frame, against the three pairs of faces of the grown
 * box. The range t0..t1 shrinks axis by axis, and an empty range is a miss that leaves the outputs
 * unwritten.
 */
#include "shared/interim/martial/interim_segment_obb.h"

#include <algorithm>
#include <cmath>

namespace tw::martial {

bool segment_intersects_expanded_obb(const Vec3& a, const Vec3& b, const Transform& box, const Vec3& half_extents,
                                     float expand, float* t, Vec3* local_point) {
    const Quat inv = box.rot.conjugate();
    const Vec3 o = inv.rotate(a - box.pos);
    const Vec3 v = inv.rotate(b - a);
    const Vec3 h = half_extents + Vec3{expand, expand, expand};
    float t0 = 0.0f;
    float t1 = 1.0f;
    const float oo[3] = {o.x, o.y, o.z};
    const float vv[3] = {v.x, v.y, v.z};
    const float hh[3] = {h.x, h.y, h.z};
    for (int k = 0; k < 3; ++k) {
        // Parallel to these faces, the division would blow up; the start point alone decides.
        if (std::fabs(vv[k]) < 1e-9f) {
            if (std::fabs(oo[k]) > hh[k]) return false;
            continue;
        }
        float lo = (-hh[k] - oo[k]) / vv[k];
        float hi = (hh[k] - oo[k]) / vv[k];
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1) return false;
    }
    // The entry fraction, 0 when a starts inside. From x -3 to 1 against half extent 1, it is 0.5.
    if (t != nullptr) *t = t0;
    if (local_point != nullptr) *local_point = o + v * t0;
    return true;
}

}  // namespace tw::martial
