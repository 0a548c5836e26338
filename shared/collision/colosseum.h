#pragma once
// The graveyard hub's colosseum monument: one generator over a triangle
// callback, emit(p0, p1, p2, normal, color, material, collide). The collision
// side keeps the colliding triangles in a grid; the hub mesh builder draws
// every triangle. The pit covers are moving state and are not part of it.
#include "shared/collision/colosseum_ring.h"
#include "shared/collision/tri_collider_grid.h"

namespace tw::procgen {

inline constexpr float kGateRampRun_m = 9.5f, kGateRampRise_m = 3.8f, kGateRampOverlap_m = 0.08f;
// The small gateways just outside the outer wall (24 -/+ (24.2 + 0.45)).
inline constexpr float kSouthGatewayZ = -0.65f, kNorthGatewayZ = 48.65f;

template <class Emit>
void emit_colosseum_monument_geometry(Emit&& emit_fn) {
    using namespace colosseum_detail;
    auto& emit = emit_fn;

    // 1. Sand floor around the two pit openings; tops at 2.6.
    constexpr Vec3 kSandBoxes[5][2] = {
        {{49.65f, 2.42f, 24.0f}, {6.85f, 0.18f, 15.2f}}, {{86.35f, 2.42f, 24.0f}, {6.85f, 0.18f, 15.2f}},
        {{68.0f, 2.42f, 11.3f}, {11.5f, 0.18f, 2.5f}},   {{68.0f, 2.42f, 24.0f}, {11.5f, 0.18f, 3.4f}},
        {{68.0f, 2.42f, 36.7f}, {11.5f, 0.18f, 2.5f}},
    };
    for (const auto& b : kSandBoxes) emit_box_at(emit, b[0], b[1], kSand, kMatSand, true);

    // 2. The two pits.
    for (const float z : {17.2f, 30.8f}) {
        emit_box_at(emit, Vec3{68.0f, -1.78f, z}, Vec3{12.1f, 0.18f, 4.0f}, kDarkStone, kMatDark, true);
        for (const float x : {61.5f, 68.0f, 74.5f}) {
            emit_box_at(emit, Vec3{x, -1.52f, z}, Vec3{0.35f, 0.08f, 1.35f}, kWoodDark, kMatDark, true);
        }
        for (const float x : {56.28f, 79.72f}) {
            emit_box_at(emit, Vec3{x, 0.42f, z}, Vec3{0.22f, 2.02f, 3.8f}, kDarkStone, kMatDark, true);
        }
        for (const float ze : {z - 3.62f, z + 3.62f}) {
            emit_box_at(emit, Vec3{68.0f, 0.42f, ze}, Vec3{11.9f, 2.02f, 0.22f}, kDarkStone, kMatDark, true);
        }
    }

    // 3. Floor grates.
    for (int i = -1; i <= 1; ++i) {
        const float z = 24.0f + 1.9f * static_cast<float>(i);
        emit_box_at(emit, Vec3{68.0f, 2.59f, z}, Vec3{1.35f, 0.02f, 0.75f}, kIron, kMatDark, false);
        for (int k = -4; k <= 4; ++k) {
            emit_box_at(emit, Vec3{68.0f + 0.28f * static_cast<float>(k), 2.612f, z}, Vec3{0.035f, 0.018f, 0.72f},
                        kWood, kMatWood, false);
        }
    }

    // 4. Gate houses, west then east, each mirrored in x about the centre
    // line (the west side's places are given; side -1 is west). The ramp slab
    // climbs 3.8 m over a 9.5 m run and reaches 0.08 m past either end.
    const float ramp_roll = atan_f(kGateRampRise_m / kGateRampRun_m);
    const float ramp_half_length = hypot_f(kGateRampRun_m, kGateRampRise_m) / 2.0f + kGateRampOverlap_m;
    for (const float m : {-1.0f, 1.0f}) {
        auto X = [&](float west_x) { return kCentreX + m * std::fabs(west_x - kCentreX); };
        emit_box(emit,
                 Transform{Vec3{X(40.646f), 4.24f, 24.0f},
                           Quat::from_axis_angle(Vec3{0.0f, 0.0f, 1.0f}, m * ramp_roll)},
                 Vec3{ramp_half_length, 0.28f, 3.61f}, kStone, kMatStone, true);
        emit_box_at(emit, Vec3{X(33.625f), 5.2f, 24.0f}, Vec3{2.425f, 1.2f, 4.75f}, kStone, kMatStone, true);
        emit_box_at(emit, Vec3{X(38.825f), 4.3744f, 19.29f}, Vec3{5.925f, 2.0244f, 1.14f}, kStone, kMatStone, true);
        emit_box_at(emit, Vec3{X(37.3f), 8.79f, 19.83f}, Vec3{4.5f, 2.37f, 0.58f}, kDarkStone, kMatDark, true);
        emit_brazier(emit, Vec3{X(31.4f), 6.28f, 19.65f});
        emit_brazier(emit, Vec3{X(43.9f), 6.4f, 19.75f});
        emit_box_at(emit, Vec3{X(38.825f), 4.3744f, 28.71f}, Vec3{5.925f, 2.0244f, 1.14f}, kStone, kMatStone, true);
        emit_box_at(emit, Vec3{X(37.3f), 8.79f, 28.17f}, Vec3{4.5f, 2.37f, 0.58f}, kDarkStone, kMatDark, true);
        emit_brazier(emit, Vec3{X(31.4f), 6.28f, 28.35f});
        emit_brazier(emit, Vec3{X(43.9f), 6.4f, 28.25f});
        emit_box_at(emit, Vec3{X(37.3f), 11.38f, 24.0f}, Vec3{4.5f, 0.2f, 4.75f}, kDarkStone, kMatDark, false);
    }

    // 5. Tribune on the +z side.
    emit_box_at(emit, Vec3{68.0f, 5.2f, 43.45f}, Vec3{14.2f, 1.2f, 5.3f}, kStone, kMatStone, true);
    emit_box_at(emit, Vec3{68.0f, 5.13f, 49.105f}, Vec3{14.2f, 1.13f, 0.345f}, tint(kStone, 0.94f), kMatStone, true);
    for (const float x : {55.5f, 80.5f}) {
        emit_box_at(emit, Vec3{x, 8.7f, 42.0f}, Vec3{0.42f, 2.3f, 0.42f}, kMarble, kMatStone, true);
        emit_box_at(emit, Vec3{x, 11.15f, 42.0f}, Vec3{0.62f, 0.25f, 0.62f}, kStone, kMatStone, false);
        emit_brazier(emit, Vec3{x, 6.4f, 39.2f});
    }

    // 6. Ladder rungs on the podium's -z face (climbing is the ladder rule's).
    for (int k = 0; k <= 9; ++k) {
        emit_box_at(emit, Vec3{68.0f, 2.94f + 0.36f * static_cast<float>(k), 10.08f}, Vec3{0.34f, 0.025f, 0.04f},
                    kWood, kMatWood, false);
    }

    for (int v = 0; v < kBays; ++v) emit_colosseum_ring_bay(emit, v);

    // 7. South and north gateways.
    for (int side = 0; side < 2; ++side) {
        const float z = side == 0 ? kSouthGatewayZ : kNorthGatewayZ;
        const float post_y = side == 0 ? 3.8f : 3.3f;
        const float lintel_y = side == 0 ? 5.4f : 4.9f;
        emit_box_at(emit, Vec3{64.85f, post_y, z}, Vec3{0.65f, 1.35f, 1.25f}, kDarkStone, kMatDark, true);
        emit_box_at(emit, Vec3{71.15f, post_y, z}, Vec3{0.65f, 1.35f, 1.25f}, kDarkStone, kMatDark, true);
        emit_box_at(emit, Vec3{68.0f, lintel_y, z}, Vec3{3.8f, 0.55f, 1.25f}, kStone, kMatStone, true);
    }
}

// The monument's collider, built once on first use (2 m cells).
const TriColliderGrid& colosseum_tri_collider();

}  // namespace tw::procgen
