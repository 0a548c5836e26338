// The climbable ladder: wooden for docks, caves and crypts, metal on ships.
// Every piece is a tube in world coordinates.
#include "client/mesh/batch/mesh_batch.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Builds a ladder from two rails and a row of rungs, adding a hook and two brackets to each rail.
// The direction from bottom to top and the facing give three axes: along the ladder, out from it
// and sideways. Everything is placed from these, so the ladder may lean. The ship flag changes
// colours and materials, not the shape.
struct LadderStyle {
    Vec3 rail_colour;
    float rail_material;
    Vec3 rung_colour;
    float rung_material;
};

constexpr LadderStyle kWoodenLadder{{0.31f, 0.21f, 0.13f}, 4.94f, {0.39f, 0.27f, 0.16f}, 40.95f};
constexpr LadderStyle kShipLadder{{0.23f, 0.25f, 0.28f}, 2.95f, {0.30f, 0.32f, 0.36f}, 2.96f};
constexpr Vec3 kLadderIronColour{0.20f, 0.22f, 0.25f};
constexpr float kHookMaterial = 2.95f;
constexpr float kBracketMaterial = 2.92f;

constexpr float kLadderMinLength_m = 0.25f;
constexpr float kLadderNarrowest_m = 0.28f;
constexpr float kRailOvershoot_m = 0.22f;
constexpr float kHookReach_m = 0.18f;
constexpr float kBracketReach_m = 0.16f;
constexpr float kBracketAt[2] = {0.15f, 0.85f};
constexpr float kRungSpacing_m = 0.36f;
constexpr int kMinRungs = 2;
constexpr int kMaxRungs = 30;
constexpr float kDegenerateFacingSq = 1e-5f;
constexpr Vec3 kFallbackFacing{0.0f, 0.0f, -1.0f};

}  // namespace

void MeshBatch::add_climbable_ladder(const Vec3& bottom, const Vec3& top, const Vec3& facing, float width, bool ship) {
    const LadderStyle& style = ship ? kShipLadder : kWoodenLadder;
    const Vec3 d = top - bottom;
    const float len = length(d);
    // Too short a ladder, or a NaN length, draws nothing; this also guards the division by the
    // length below.
    if (!(len >= kLadderMinLength_m)) return;
    const Vec3 a = d * (1.0f / len);
    // Removes the part of the facing that runs along the ladder, leaving a direction square to the
    // rails. A facing parallel to the ladder leaves almost nothing, and the fixed fallback is
    // used.
    Vec3 f = facing - a * dot(a, facing);
    if (!(length_sq(f) >= kDegenerateFacingSq)) f = kFallbackFacing;
    else f = normalize_or_zero(f);
    const Vec3 s = normalize_or_zero(cross(a, f));
    // The width is the full distance between the rails, never under 0.28.
    const float h = std::max(width, kLadderNarrowest_m) * 0.5f;
    const Transform world{};

    for (const float sign : {-1.0f, 1.0f}) {
        const Vec3 foot = bottom + s * (sign * h);
        const Vec3 rail_top = top + s * (sign * h) + a * kRailOvershoot_m;
        add_local_tube(world, foot, rail_top, 0.034f, 0.03f, style.rail_colour, 12, style.rail_material, 0.0f, false);
        // Hooks and brackets run against the facing, towards what the ladder leans on.
        add_local_tube(world, rail_top, rail_top - f * kHookReach_m, 0.028f, 0.026f, kLadderIronColour, 6,
                       kHookMaterial, 0.0f, false);
        for (const float at : kBracketAt) {
            // Measured on the bottom-to-top distance, without the overshoot at the rail's top.
            const Vec3 p = foot + d * at;
            add_local_tube(world, p, p - f * kBracketReach_m, 0.02f, 0.022f, kLadderIronColour, 5, kBracketMaterial,
                           0.0f, false);
        }
    }
    // Capped before the conversion, so a runaway length keeps the 30.
    const float per_length = std::min(std::round(len / kRungSpacing_m), static_cast<float>(kMaxRungs));
    // A 3 m ladder gives 8 rungs, and one of 0.25 m rounds to 1 and is raised to 2.
    const int rungs = std::clamp(static_cast<int>(per_length), kMinRungs, kMaxRungs);
    for (int i = 0; i < rungs; ++i) {
        // Rungs sit in the middle of equal cells, so none lies at either end; 8 rungs run from
        // 1/16 to 15/16.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(rungs);
        const Vec3 c = bottom + d * t;
        add_local_tube(world, c - s * h, c + s * h, 0.02f, 0.02f, style.rung_colour, 12, style.rung_material, 0.0f,
                       false);
    }
}

}  // namespace tw
