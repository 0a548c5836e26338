// The bricks every stone or timber structure is made of: the bevel block (a
// slab with an inset top and sloping sides), the coursed stone run (a wall of
// stones laid in staggered courses with hashed variation) and the colour of
// a building part from its damage level and fire. The two emitters are
// templates over a batch with push_tri; the same arguments give the same
// triangles in the same order on every client.
#pragma once

#include "shared/base/float_math.h"
#include "shared/base/math.h"
#include "shared/world/building_spec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tw::procgen {

// The shared per-piece draw in [0, 1): a 32-bit integer mix of seed ^ salt.
float unit_hash(uint32_t seed, uint32_t salt);

namespace building_detail {

// Occlusion fractions stay within these before the band is added.
constexpr float kMinOcclusion = 0.08f, kMaxOcclusion = 0.99f;
// The top inset is at most this share of a half extent.
constexpr float kBevelMaxInset = 0.36f;
// The block's side normals, tilted 13.5 degrees upward whatever the taper.
constexpr float kBevelSideOut = 0.97238725f, kBevelSideUp = 0.23337294f;
constexpr float kBevelBottomOcclusion = 0.72f;
// Per-face brightness of the block: top, +x, -x, +z, -z, bottom.
constexpr float kBevelTopShade = 1.05f, kBevelPosXShade = 1.01f, kBevelNegXShade = 0.97f, kBevelPosZShade = 0.99f,
                kBevelNegZShade = 1.01f, kBevelBottomShade = 0.78f;

template <typename Batch>
void emit_bevel_block(Batch& batch, const Transform& parent, const Vec3& centre, const Vec3& half_extents, float bevel,
                      const Vec3& colour, float material_base, float top_occlusion, float side_occlusion,
                      const Quat& rotation, bool with_bottom) {
    const Transform f = parent * Transform{centre, rotation};
    const float hx = half_extents.x, hy = half_extents.y, hz = half_extents.z;
    const float ax = hx - std::min(kBevelMaxInset * hx, bevel), az = hz - std::min(kBevelMaxInset * hz, bevel);
    const Vec3 t0 = f.transform_point({-ax, hy, -az}), t1 = f.transform_point({ax, hy, -az}),
               t2 = f.transform_point({ax, hy, az}), t3 = f.transform_point({-ax, hy, az});
    const Vec3 b0 = f.transform_point({-hx, -hy, -hz}), b1 = f.transform_point({hx, -hy, -hz}),
               b2 = f.transform_point({hx, -hy, hz}), b3 = f.transform_point({-hx, -hy, hz});
    const float top = clampf(top_occlusion, kMinOcclusion, kMaxOcclusion) + material_base;
    const float side = clampf(side_occlusion, kMinOcclusion, kMaxOcclusion) + material_base;
    const float bottom = clampf(side_occlusion * kBevelBottomOcclusion, kMinOcclusion, kMaxOcclusion) + material_base;
    const auto face = [&](const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& local_normal,
                          float shade, float material) {
        const Vec3 n = f.transform_vector(local_normal);
        const Vec3 c = colour * shade;
        batch.push_tri(p0, p1, p2, n, c, material);
        batch.push_tri(p0, p2, p3, n, c, material);
    };
    face(t0, t3, t2, t1, {0.0f, 1.0f, 0.0f}, kBevelTopShade, top);
    face(b1, t1, t2, b2, {kBevelSideOut, kBevelSideUp, 0.0f}, kBevelPosXShade, side);
    face(b3, t3, t0, b0, {-kBevelSideOut, kBevelSideUp, 0.0f}, kBevelNegXShade, side);
    face(b3, b2, t2, t3, {0.0f, kBevelSideUp, kBevelSideOut}, kBevelPosZShade, side);
    face(b1, b0, t0, t1, {0.0f, kBevelSideUp, -kBevelSideOut}, kBevelNegZShade, side);
    if (with_bottom) face(b3, b0, b1, b2, {0.0f, -1.0f, 0.0f}, kBevelBottomShade, bottom);
}

// The coursed run's limits and variation.
constexpr float kRunMinHeight_m = 0.04f, kRunMinLength_m = 0.08f;
constexpr float kRunMinStone_m = 0.45f, kRunMinSlot_m = 0.06f;
constexpr float kRunJoint_m = 0.007f, kRunMinHalf_m = 0.02f;
constexpr uint32_t kCourseSeedStep = 97, kStoneSeedStep = 13;
constexpr uint32_t kShadeSalt = 0x9E3779B9u, kHueSalt = 0x3C6EF372u, kDepthSalt = 0xDAA66D2Bu;
constexpr float kRunTopShade = 1.04f, kRunNegXShade = 0.97f, kRunEndShade = 0.98f;

// One stone of a run: a box in frame `f`, its faces chosen by its place.
template <typename Batch>
void emit_run_stone(Batch& batch, const Transform& f, const Vec3& h, const Vec3& colour, float side, float top,
                    bool top_course, bool first, bool last) {
    const auto P = [&](float x, float y, float z) { return f.transform_point({x * h.x, y * h.y, z * h.z}); };
    const auto face = [&](const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& local_normal,
                          float shade, float material) {
        const Vec3 n = f.transform_vector(local_normal);
        batch.push_tri(p0, p1, p2, n, colour * shade, material);
        batch.push_tri(p0, p2, p3, n, colour * shade, material);
    };
    if (top_course) face(P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), {0, 1, 0}, kRunTopShade, top);
    face(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), {1, 0, 0}, 1.0f, side);
    face(P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), P(-1, -1, -1), {-1, 0, 0}, kRunNegXShade, side);
    if (last) face(P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), P(-1, -1, 1), {0, 0, 1}, kRunEndShade, side);
    if (first) face(P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1), {0, 0, -1}, 1.0f, side);
}

template <typename Batch>
void emit_coursed_stone_run(Batch& batch, const Transform& parent, const Vec3& start, const Vec3& end, float base_y,
                            float height, float depth, int courses, const Vec3& colour, float material_base,
                            uint32_t seed, float stone_length) {
    const float ex = end.x - start.x, ez = end.z - start.z;
    const float len = hypot_f(ex, ez);
    if (!(height >= kRunMinHeight_m) || !(len >= kRunMinLength_m)) return;
    const float dx = ex / len, dz = ez / len, slope = (end.y - start.y) / len;
    const float yaw = atan2_f(dx, dz);
    const Quat q{0.0f, sin_f(0.5f * yaw), 0.0f, cos_f(0.5f * yaw)};
    Quat rot = parent.rot * q;
    const float rl = std::sqrt(rot.x * rot.x + rot.y * rot.y + rot.z * rot.z + rot.w * rot.w);
    rot = rl > 1e-6f ? Quat{rot.x / rl, rot.y / rl, rot.z / rl, rot.w / rl} : Quat{};
    const int c_count = std::max(1, courses);
    const float ch = height / static_cast<float>(c_count);
    const float hh = std::max(0.5f * ch - kRunJoint_m, kRunMinHalf_m), hd = 0.5f * depth;
    const int n = std::max(1, static_cast<int>(std::ceil(len / std::max(stone_length, kRunMinStone_m))));
    const float g = len / static_cast<float>(n);
    for (int k = 0; k < c_count; ++k) {
        const uint32_t sk = seed + kCourseSeedStep * static_cast<uint32_t>(k);
        const float lk = clampf(0.76f + 0.18f * static_cast<float>(k) / static_cast<float>(c_count), 0.72f, 0.96f);
        const float side = lk + material_base, top = clampf(lk + 0.03f, 0.12f, kMaxOcclusion) + material_base;
        const bool stagger = k % 2 == 1 && len > 0.9f * stone_length;
        const int slots = stagger ? n + 1 : n;
        float a = 0.0f;
        for (int i = 0; i < slots; ++i) {
            const bool last = i == slots - 1;
            const float width = stagger && (i == 0 || last) ? 0.5f * g : g;
            const float b = last ? len : std::min(a + width, len);
            const uint32_t si = sk + kStoneSeedStep * static_cast<uint32_t>(i);
            if (b - a >= kRunMinSlot_m) {
                const float r = 0.92f + 0.16f * unit_hash(si, kShadeSalt);
                const float j = (2.0f * unit_hash(si, kHueSalt) - 1.0f) * 0.018f;
                const float dj = (2.0f * unit_hash(si, kDepthSalt) - 1.0f) * 0.01f;
                const Vec3 c{clampf(colour.x * r + j, 0.04f, 1.0f), clampf(colour.y * r + 0.6f * j, 0.04f, 1.0f),
                             clampf(colour.z * r - 0.5f * j, 0.04f, 1.0f)};
                const float m = 0.5f * (a + b);
                const Vec3 local{start.x + dx * m, start.y + slope * m + base_y + ch * (static_cast<float>(k) + 0.5f),
                                 start.z + dz * m};
                const Transform f{parent.transform_point(local), rot};
                const Vec3 h{hd + dj, hh, std::max(0.5f * (b - a) - kRunJoint_m, kRunMinHalf_m)};
                emit_run_stone(batch, f, h, c, side, top, k == c_count - 1, i == 0, last);
            }
            a = b;
        }
    }
}

// The colour of building part `slot` from its damage level and fire; slots
// above 15 and whole parts not burning keep their colour.
Vec3 tint_for_part_slot(const Vec3& colour, const BuildingDamageState& damage, uint8_t slot, float time);

}  // namespace building_detail
}  // namespace tw::procgen
