#pragma once
// Terraform stacks: ordered terrain edits (tubes, arches, ledges, ramps and
// flattened boxes) with a clearance envelope of capsule-like segments that
// placement asks whether a point lies in an edit's clear space; and the home
// island's fixed twin-horn fjord stack.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/base/math.h"

namespace tw {
namespace procgen {

// Clear space: within radius (plan) of segment a-b, from 0.6 below its
// interpolated height up to height + 0.4 above it.
struct ClearanceSegment {
    Vec3 a{};
    Vec3 b{};
    float radius = 0.0f;  // plan radius, metres
    float height = 0.0f;  // clear height above the segment, metres
};

// Kinds of terrain edit.
enum : uint8_t {
    kTerraformFlattenBox = 0,
    kTerraformCarveTube = 1,
    kTerraformCarveArch = 2,
    kTerraformRaiseLedge = 3,
    kTerraformSmoothRamp = 4,
};

// One terrain edit. Its height effect is applied by the region simulation's
// island terrain; this subsystem stores the fields for that consumer.
struct TerraformOp {
    uint8_t kind = 0;                                   // kTerraform*
    uint8_t flag = 0;                                   // caller's switch; 1 for tubes and arches
    Vec3 center{};                                      // box centre; zero for the other kinds
    std::array<float, 4> extent{8.0f, 2.0f, 8.0f, 0.0f};    // box (half x, 1, half z, 0)
    float radius = 0.0f;
    float outer_radius = 0.0f;
    float base = 0.0f;
    float height = 0.0f;
    std::array<float, 4> aux{1000.0f, 6.5f, 0.65f, 0.0f};
    float aux_scalar = 0.0f;
    std::vector<Vec3> points;                           // the edit's path, moved in from the caller
};

struct TerraformStack {
    std::vector<TerraformOp> ops;                // insertion order
    std::vector<ClearanceSegment> envelope;      // insertion order

    // Each array-taking operation moves the caller's array into the new op.
    // Tube along a path (ignored below two points); envelope r + 0.4, height h.
    void add_carve_tube(std::vector<Vec3> points, float r, float h, float v);
    // Ledge along a path (ignored when empty; one point adds no segment);
    // envelope w + 0.3, height 3.2.
    void add_raise_ledge(std::vector<Vec3> points, float w, float s, bool flag, float h);
    // Arch between A and B; one segment on the floor line lo, radius r + 0.5.
    void add_carve_arch(const Vec3& A, const Vec3& B, float r, float w, float lo, float hi, float t);
    // Ramp along a path (ignored below two points); envelope w + 0.3, height h.
    void add_smooth_ramp(std::vector<Vec3> points, float w, float extra, bool flag, float h, float c);
    // Flattened box at level with the given depth; no envelope segment.
    void add_flatten_box(const Vec3& centre, float hx, float hz, float blend, float level, bool flag,
                         float depth);

    // True at the first segment whose clear space, widened in plan by margin,
    // holds (x, y, z).
    bool is_inside_clearance_envelope(float x, float y, float z, float margin) const;
};

}  // namespace procgen

// Fixed anchor points of the twin-horn fjord, in this order.
struct TwinHornFjordAnchors {
    Vec3 boulder_cradle{};
    Vec3 boulder_latch{};
    Vec3 boulder_alcove{};
    Vec3 cove_overlook{};
    Vec3 grapple_cliff{};
    Vec3 cove_wreck{};
    Vec3 cove_shore_point{};
    Vec3 cove_arch_mouth{};
    Vec3 tarn_center{};
    Vec3 refuge_point{};
    Vec3 mid_hill_point{};

    bool operator==(const TwinHornFjordAnchors&) const = default;
};

// Computed on every call.
TwinHornFjordAnchors twin_horn_fjord_anchors();

// Built once on first use, read-only afterwards, kept until exit.
const procgen::TerraformStack& twin_horn_fjord_terraform_stack();

}  // namespace tw
