#pragma once
// Palette and geometric primitives of the hub's colosseum monument. Every
// primitive hands its triangles to one callback:
//   emit(p0, p1, p2, normal, color, material, collide)
// so the collision build and the hub mesh builder see the same faces in the
// same order. Angles are measured in the x-z plane from +x towards +z about
// the monument centre (68, 24).
#include <cmath>

#include "shared/base/math.h"

namespace tw::procgen::colosseum_detail {

inline constexpr float kCentreX = 68.0f;
inline constexpr float kCentreZ = 24.0f;

inline constexpr Vec3 kStone{0.9f, 0.85f, 0.75f};
inline constexpr Vec3 kDarkStone{0.77f, 0.71f, 0.61f};
inline constexpr Vec3 kMarble{0.95f, 0.93f, 0.88f};
inline constexpr Vec3 kSand{0.84f, 0.74f, 0.54f};
inline constexpr Vec3 kTerracotta{0.74f, 0.48f, 0.35f};
inline constexpr Vec3 kWood{0.58f, 0.45f, 0.25f};
inline constexpr Vec3 kWoodDark{0.42f, 0.29f, 0.17f};
inline constexpr Vec3 kIron{0.08f, 0.08f, 0.09f};
inline constexpr Vec3 kRedCanvas{0.78f, 0.22f, 0.18f};
inline constexpr Vec3 kCreamCanvas{0.94f, 0.9f, 0.8f};

inline constexpr float kMatStone = 44.94f;
inline constexpr float kMatDark = 44.84f;
inline constexpr float kMatSand = 30.94f;
inline constexpr float kMatWood = 2.95f;
inline constexpr float kMatMast = 4.92f;
inline constexpr float kMatCanvas = 8.96f;

inline Vec3 tint(const Vec3& c, float k) { return Vec3{c.x * k, c.y * k, c.z * k}; }

// Point of angle theta on the ellipse (rx, rz) about the monument centre.
inline Vec3 ellipse_point(float rx, float rz, float theta, float y) {
    return Vec3{kCentreX + rx * cos_f(theta), y, kCentreZ + rz * sin_f(theta)};
}

// One triangle with its own normal; dropped when degenerate.
template <class Emit>
void emit_tri(Emit& emit, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& color, float material,
              bool collide) {
    const Vec3 n = cross(b - a, c - a);
    const float len_sq = dot(n, n);
    if (!(len_sq >= 1e-10f)) return;
    emit(a, b, c, n / std::sqrt(len_sq), color, material, collide);
}

// (a, b, c) then (a, c, d): seen from the side where a, b, c, d run counter-clockwise.
template <class Emit>
void emit_quad(Emit& emit, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& color,
               float material, bool collide) {
    emit_tri(emit, a, b, c, color, material, collide);
    emit_tri(emit, a, c, d, color, material, collide);
}

// Six outward faces in the order +x, -x, +y, -y, +z, -z.
template <class Emit>
void emit_box(Emit& emit, const Transform& t, const Vec3& half, const Vec3& color, float material, bool collide) {
    auto c = [&](float sx, float sy, float sz) {
        return t.transform_point(Vec3{sx * half.x, sy * half.y, sz * half.z});
    };
    emit_quad(emit, c(1, -1, -1), c(1, 1, -1), c(1, 1, 1), c(1, -1, 1), color, material, collide);
    emit_quad(emit, c(-1, -1, 1), c(-1, 1, 1), c(-1, 1, -1), c(-1, -1, -1), color, material, collide);
    emit_quad(emit, c(-1, 1, -1), c(-1, 1, 1), c(1, 1, 1), c(1, 1, -1), color, material, collide);
    emit_quad(emit, c(-1, -1, 1), c(-1, -1, -1), c(1, -1, -1), c(1, -1, 1), color, material, collide);
    emit_quad(emit, c(-1, -1, 1), c(1, -1, 1), c(1, 1, 1), c(-1, 1, 1), color, material, collide);
    emit_quad(emit, c(1, -1, -1), c(-1, -1, -1), c(-1, 1, -1), c(1, 1, -1), color, material, collide);
}

template <class Emit>
void emit_box_at(Emit& emit, const Vec3& centre, const Vec3& half, const Vec3& color, float material, bool collide) {
    emit_box(emit, Transform{centre, Quat{}}, half, color, material, collide);
}

struct RingBandFlags {
    bool cap_start = false;
    bool cap_end = false;
    bool bottom = false;
    bool wall2 = false;
};

// A flat prism between two concentric ellipses, angles theta0..theta1 and
// heights y0..y1; its sides are straight chords.
template <class Emit>
void emit_ring_band(Emit& emit, float rx1, float rz1, float rx2, float rz2, float th0, float th1, float y0,
                      float y1, const Vec3& color, float material, bool collide, RingBandFlags f) {
    if (th1 <= th0 + 1e-4f || y1 <= y0 + 0.001f) return;
    const Vec3 f0b = ellipse_point(rx1, rz1, th0, y0), f0t = ellipse_point(rx1, rz1, th0, y1);
    const Vec3 f1b = ellipse_point(rx1, rz1, th1, y0), f1t = ellipse_point(rx1, rz1, th1, y1);
    const Vec3 s0b = ellipse_point(rx2, rz2, th0, y0), s0t = ellipse_point(rx2, rz2, th0, y1);
    const Vec3 s1b = ellipse_point(rx2, rz2, th1, y0), s1t = ellipse_point(rx2, rz2, th1, y1);
    emit_quad(emit, f0t, f1t, s1t, s0t, tint(color, 1.0f), material, collide);
    if (f.bottom) emit_quad(emit, s0b, s1b, f1b, f0b, tint(color, 0.85f), material, collide);
    if (f.wall2) emit_quad(emit, s0b, s0t, s1t, s1b, tint(color, 0.94f), material, collide);
    emit_quad(emit, f1b, f1t, f0t, f0b, tint(color, 0.9f), material, collide);
    if (f.cap_start) emit_quad(emit, f0b, f0t, s0t, s0b, tint(color, 0.88f), material, collide);
    if (f.cap_end) emit_quad(emit, s1b, s1t, f1t, f1b, tint(color, 0.88f), material, collide);
}

// Brazier standing on base: a wooden post under a bowl, and the glowing coal
// square 1.05 above the base; none of it collides. The coals are self-lit:
// zero normal, handed on as they are.
inline constexpr Vec3 kEmber{1.0f, 0.58f, 0.18f};
inline constexpr float kMatEmber = 1.0f;
inline constexpr float kBrazierPostHalf_m = 0.42f, kBrazierBowlLift_m = 0.92f, kBrazierCoalLift_m = 1.05f,
                       kBrazierCoalHalf_m = 0.26f;

template <class Emit>
void emit_brazier(Emit& emit, const Vec3& base) {
    const float x = base.x, z = base.z;
    emit_box_at(emit, Vec3{x, base.y + kBrazierPostHalf_m, z}, Vec3{0.2f, kBrazierPostHalf_m, 0.2f},
                tint(kWood, 0.86f), kMatWood, false);
    emit_box_at(emit, Vec3{x, base.y + kBrazierBowlLift_m, z}, Vec3{0.36f, 0.1f, 0.36f}, kWood, kMatWood, false);
    const float cy = base.y + kBrazierCoalLift_m, h = kBrazierCoalHalf_m;
    const Vec3 mm{x - h, cy, z - h}, mp{x - h, cy, z + h}, pp{x + h, cy, z + h}, pm{x + h, cy, z - h};
    const Vec3 unlit{};
    emit(mm, mp, pp, unlit, kEmber, kMatEmber, false);
    emit(mm, pp, pm, unlit, kEmber, kMatEmber, false);
}

}  // namespace tw::procgen::colosseum_detail
