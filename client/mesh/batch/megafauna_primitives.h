// The three writers every sea-life mesh is made of, appending plain
// triangles to a caller-owned vertex list (no batch, no index buffer): one
// flat triangle, a tapered many-sided tube, and a closed spindle lofted
// through elliptical cross-sections.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/base/math.h"

#include <span>
#include <vector>

namespace tw::detail_megafauna {

// The lofted body's material is the caller's plus this.
constexpr float kFusiformMaterialAdd = 0.86f;

// One triangle with its face normal ((0, 1, 0) when degenerate), corner
// colours and local positions; always three vertices.
void emit_tri(std::vector<GpuVertex>& out, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c0,
              const Vec3& c1, const Vec3& c2, float material, const Vec3& l0, const Vec3& l1, const Vec3& l2);
// A tube from a to b (nothing for 2 sides or fewer, or ends closer than
// 1e-5); cap_b closes the b end with a cone 0.45 of its radius high.
void emit_tapered_prism(std::vector<GpuVertex>& out, const Vec3& a, const Vec3& b, float radius_a, float radius_b,
                        int segments, const Vec3& colour_a, const Vec3& colour_b, float material, bool cap_b,
                        const Vec3& local_a, const Vec3& local_b);
// A closed body through one ellipse per station (at least one), placed by
// frame; dorsal colour on top, ventral beneath; 2 x stations x segments
// triangles.
void emit_lofted_fusiform(std::vector<GpuVertex>& out, const Transform& frame, std::span<const Vec3> centres,
                          std::span<const float> half_widths, std::span<const float> half_heights, int segments,
                          const Vec3& dorsal_colour, const Vec3& ventral_colour, float material);

}  // namespace tw::detail_megafauna
