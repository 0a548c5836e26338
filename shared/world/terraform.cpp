/*
 * Builds lists of terrain edits and answers whether a point lies in the clear space around them.
 * Each add method appends one op, and the path and arch methods also append capsule-like segments
 * to the envelope, so indices into the two lists do not correspond. The envelope query reads only
 * the segments. At the end, the fixed fjord stack is assembled from the anchors, the tunnel spline
 * and literal dimensions, then kept in a static that callers share read-only.
 */
#include "shared/world/terraform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "shared/world/graveyard_cavern.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace procgen {

namespace {

// Joins consecutive points, so n points give n - 1 segments and a single point gives none. Callers
// pass a radius they have already widened.
void add_path_segments(std::vector<ClearanceSegment>& env, const std::vector<Vec3>& pts, float radius,
                       float height) {
    for (size_t i = 1; i < pts.size(); ++i) env.push_back(ClearanceSegment{pts[i - 1], pts[i], radius, height});
}

}  // namespace

void TerraformStack::add_carve_tube(std::vector<Vec3> points, float r, float h, float v) {
    if (points.size() < 2) return;
    // The envelope must be filled before points is moved into the op below; afterwards the vector
    // no longer holds the path.
    add_path_segments(envelope, points, r + 0.4f, h);
    TerraformOp op;
    op.kind = kTerraformCarveTube;
    op.flag = 1;
    op.radius = r;
    op.outer_radius = r + 1.2f;
    op.height = h;
    op.aux_scalar = v;
    op.points = std::move(points);
    ops.push_back(std::move(op));
}

void TerraformStack::add_raise_ledge(std::vector<Vec3> points, float w, float s, bool flag, float h) {
    if (points.empty()) return;
    // The clear height is a fixed 3.2 and does not follow h, which goes only into the op.
    add_path_segments(envelope, points, w + 0.3f, 3.2f);
    TerraformOp op;
    op.kind = kTerraformRaiseLedge;
    op.flag = flag ? 1 : 0;
    op.radius = w;
    op.outer_radius = w + 0.8f;
    op.height = h;
    op.aux = {1000.0f, 6.5f, s, 0.0f};
    op.points = std::move(points);
    ops.push_back(std::move(op));
}

void TerraformStack::add_carve_arch(const Vec3& A, const Vec3& B, float r, float w, float lo, float hi,
                                    float t) {
    // The segment takes only x and z from A and B and lies flat at lo, while the op keeps both
    // points with their own y. With lo -7 and hi 16.5 the clear height is 23.5.
    envelope.push_back(ClearanceSegment{Vec3{A.x, lo, A.z}, Vec3{B.x, lo, B.z}, r + 0.5f, hi - lo});
    TerraformOp op;
    op.kind = kTerraformCarveArch;
    op.flag = 1;
    op.radius = r;
    op.outer_radius = r + 2.4f;
    op.base = lo;
    op.height = hi - lo;
    op.aux = {t, w, 0.65f, 0.0f};
    op.points = {A, B};
    ops.push_back(std::move(op));
}

void TerraformStack::add_smooth_ramp(std::vector<Vec3> points, float w, float extra, bool flag, float h,
                                     float c) {
    if (points.size() < 2) return;
    add_path_segments(envelope, points, w + 0.3f, h);
    TerraformOp op;
    op.kind = kTerraformSmoothRamp;
    op.flag = flag ? 1 : 0;
    op.radius = w;
    // Keeps the outer radius at least 0.1 beyond w even when extra is zero or negative; w 2.1 with
    // extra 0.8 gives 2.9.
    op.outer_radius = std::max(w + 0.1f, w + extra);
    op.height = h;
    op.aux = {1000.0f, 6.5f, 0.65f, clamp01(c)};
    op.points = std::move(points);
    ops.push_back(std::move(op));
}

void TerraformStack::add_flatten_box(const Vec3& centre, float hx, float hz, float blend, float level, bool flag,
                                     float depth) {
    TerraformOp op;
    op.kind = kTerraformFlattenBox;
    op.flag = flag ? 1 : 0;
    op.center = centre;
    op.extent = {hx, 1.0f, hz, 0.0f};
    // For a box this field carries the blend width, held to at least 0.1, and radius stays 0.
    op.outer_radius = std::max(blend, 0.1f);
    op.base = level;
    op.height = depth;
    ops.push_back(std::move(op));
}

bool TerraformStack::is_inside_clearance_envelope(float x, float y, float z, float margin) const {
    for (const ClearanceSegment& seg : envelope) {
        const float ex = seg.b.x - seg.a.x;
        const float ez = seg.b.z - seg.a.z;
        const float len2 = ex * ex + ez * ez;
        // Nearest point on the segment in plan, as a fraction from a to b. A segment with almost
        // no plan length would divide by nearly zero, so it counts as the point a.
        const float t = len2 > 1e-6f ? clamp01(((x - seg.a.x) * ex + (z - seg.a.z) * ez) / len2) : 0.0f;
        const float dx = x - (seg.a.x + ex * t);
        const float dz = z - (seg.a.z + ez * t);
        // Written as a negated test so that a NaN distance also skips the segment.
        if (!(std::sqrt(dx * dx + dz * dz) <= seg.radius + margin)) continue;
        const float yc = seg.a.y + t * (seg.b.y - seg.a.y);
        // With ends at y 0 and 2, t 0.5 and height 4, yc is 1 and y from 0.4 to 5.4 is accepted. A
        // miss goes on to the next segment, since clear spaces may overlap.
        if (y >= yc - 0.6f && y <= yc + seg.height + 0.4f) return true;
    }
    return false;
}

}  // namespace procgen

TwinHornFjordAnchors twin_horn_fjord_anchors() {
    TwinHornFjordAnchors a;
    a.boulder_cradle = procgen::spiral_boulder_cradle_world_pos();
    a.boulder_latch = procgen::forest_spiral_tunnel_spline().sample_at_s(58.0f).pos;
    a.boulder_alcove = procgen::spiral_boulder_alcove_world_pos(nullptr);
    a.cove_overlook = kPiratesCoveOverlookPos;
    a.grapple_cliff = kGrappleCliffPos;
    a.cove_wreck = kPiratesCoveWreckPos;
    a.cove_shore_point = Vec3{-71.5f, 0.8f, 29.5f};
    a.cove_arch_mouth = kPiratesCoveArchMouthPos;
    a.tarn_center = kHighlandTarnCenter;
    a.refuge_point = Vec3{-47.5f, 0.8f, 45.5f};
    a.mid_hill_point = Vec3{3.5f, 9.5f, 17.5f};
    return a;
}

namespace {

procgen::TerraformStack build_twin_horn_fjord_stack() {
    procgen::TerraformStack stack;
    const TwinHornFjordAnchors anchors = twin_horn_fjord_anchors();

    const procgen::CatmullRomSpline3D& tunnel = procgen::forest_spiral_tunnel_spline();
    std::vector<Vec3> path;
    path.reserve(tunnel.frames.size());
    for (const procgen::SplineFrame3D& fr : tunnel.frames) path.push_back(fr.pos);
    stack.add_carve_tube(std::move(path), 2.55f, 4.35f, 3.5f);

    Vec3 side{};
    // The call also fills side, which sets the direction of the ledge's second point, so it must
    // run before the ledge is added.
    const Vec3 alcove = procgen::spiral_boulder_alcove_world_pos(&side);
    stack.add_raise_ledge({alcove, alcove + side * 2.2f}, 2.35f, 0.55f, true, 3.6f);

    stack.add_carve_arch(Vec3{-122.0f, 0.0f, 34.0f}, Vec3{-86.0f, 0.0f, 34.0f}, 13.0f, 7.2f, -7.0f, 16.5f, 6.4f);

    stack.add_flatten_box(anchors.cove_overlook, 3.65f, 4.2f, 1.0f, 12.0f, true, 10.5f);

    stack.add_smooth_ramp(std::vector<Vec3>(kGrappleCliffRampPts.begin(), kGrappleCliffRampPts.end()), 2.1f, 0.8f,
                          true, 16.5f, 0.0f);
    return stack;
}

}  // namespace

const procgen::TerraformStack& twin_horn_fjord_terraform_stack() {
    // A function-local static: concurrent first callers wait for one build, and the spline is not
    // touched before the first call.
    static const procgen::TerraformStack stack = build_twin_horn_fjord_stack();
    return stack;
}

}  // namespace tw
