// Bevel blocks, coursed stone runs and part tints.
#include "client/mesh/building_blocks.h"

#include "shared/base/float_math.h"
#include "shared/collision/building_wings.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen::building_detail {

namespace {

// Block sides lean 13.5 degrees up whatever the taper.
constexpr float kLeanC = 0.97238725f;
// The squares of this and kLeanC sum to one, so the side normals built from the pair are unit
// length and need no normalising.
constexpr float kLeanS = 0.23337294f;
constexpr float kBevelMaxInset = 0.36f;
// Occlusion is added to the material base inside one float. A range that ends below one keeps the
// sum short of the next whole number when the base is whole.
constexpr float kOcclusionMin = 0.08f;
constexpr float kOcclusionMax = 0.99f;
constexpr float kBottomOcclusionScale = 0.72f;

// Face shades of a block: top, +x, -x, +z, -z, bottom.
constexpr float kBlockTopShade = 1.05f, kBlockPosXShade = 1.01f, kBlockNegXShade = 0.97f,
                kBlockPosZShade = 0.99f, kBlockNegZShade = 1.01f, kBlockBottomShade = 0.78f;

constexpr float kStoneMinHeight_m = 0.04f;
constexpr float kStoneMinRun_m = 0.08f;
constexpr float kStoneJoint_m = 0.007f;
constexpr float kStoneMinHalf_m = 0.02f;
constexpr float kStoneLeast_m = 0.45f;
constexpr float kStoneStaggerRatio = 0.9f;
constexpr float kStoneMinSlot_m = 0.06f;
constexpr uint32_t kCourseSeedStep = 97u;
constexpr uint32_t kStoneSeedStep = 13u;
constexpr uint32_t kStoneShadeSalt = 0x9E3779B9u, kStoneWarmSalt = 0x3C6EF372u, kStoneDepthSalt = 0xDAA66D2Bu;
constexpr float kStoneTopShade = 1.04f, kStonePosXShade = 1.0f, kStoneNegXShade = 0.97f, kStoneEndShade = 0.98f,
                kStoneStartShade = 1.0f;

struct TintStep {
    Vec3 target;
    float amount;
};
// Levels 0 (destroyed), 1 and 2; level 3 keeps the colour.
constexpr TintStep kLevelTint[3] = {
    {{0.09f, 0.07f, 0.06f}, 0.44f}, {{0.11f, 0.09f, 0.08f}, 0.30f}, {{0.14f, 0.12f, 0.10f}, 0.14f}};
constexpr TintStep kBurnChar{{0.07f, 0.05f, 0.04f}, 0.55f};
constexpr float kBurnGlowAmount = 0.42f;
constexpr uint8_t kLevelIntact = 3;
constexpr uint8_t kLastPartSlot = 15;

Vec3 lerp3(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

float clamp_occ(float v) { return std::clamp(v, kOcclusionMin, kOcclusionMax); }

// Two triangles of a quad in frame f with a local normal.
void quad(MeshBatch& b, const Transform& f, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
          const Vec3& n, const Vec3& c, float m) {
    // The normal is passed in, not worked out from the corners, so the caller must list the
    // corners in an order whose winding agrees with it.
    const Vec3 w0 = f.transform_point(p0), w1 = f.transform_point(p1), w2 = f.transform_point(p2),
               w3 = f.transform_point(p3);
    const Vec3 wn = f.transform_vector(n);
    b.push_tri(w0, w1, w2, wn, c, m);
    b.push_tri(w0, w2, w3, wn, c, m);
}

// An axis box of half extents h centred in frame f: the chosen faces, two
// triangles each, counter-clockwise from outside.
struct StoneFaces {
    bool top, end_pos_z, end_neg_z;
};
// Local x is the stone's depth, y its height and z its length along the run. Both long sides are
// drawn whatever the flags say; there is no underside.
void stone(MeshBatch& b, const Transform& f, const Vec3& h, const Vec3& c, float side_m, float top_m,
           const StoneFaces& faces) {
    const Vec3 p000{-h.x, -h.y, -h.z}, p100{h.x, -h.y, -h.z}, p110{h.x, h.y, -h.z}, p010{-h.x, h.y, -h.z};
    const Vec3 p001{-h.x, -h.y, h.z}, p101{h.x, -h.y, h.z}, p111{h.x, h.y, h.z}, p011{-h.x, h.y, h.z};
    if (faces.top) quad(b, f, p010, p011, p111, p110, {0, 1, 0}, c * kStoneTopShade, top_m);
    quad(b, f, p100, p110, p111, p101, {1, 0, 0}, c * kStonePosXShade, side_m);
    quad(b, f, p001, p011, p010, p000, {-1, 0, 0}, c * kStoneNegXShade, side_m);
    if (faces.end_pos_z) quad(b, f, p001, p101, p111, p011, {0, 0, 1}, c * kStoneEndShade, side_m);
    if (faces.end_neg_z) quad(b, f, p100, p000, p010, p110, {0, 0, -1}, c * kStoneStartShade, side_m);
}

}  // namespace

Quat yaw_turn(float yaw) { return {0.0f, sin_f(0.5f * yaw), 0.0f, cos_f(0.5f * yaw)}; }

void emit_bevel_block(MeshBatch& b, const Transform& parent, const Vec3& centre, const Vec3& h, float bevel,
                      const Vec3& c, float base, float top_occ, float side_occ, const Quat& rotation,
                      bool with_bottom) {
    const Transform f = parent * Transform{centre, rotation};
    // The cap leaves at least 64 % of the half extent at the top, so a thin block cannot close to
    // a ridge or turn inside out. With bevel 0.018 a half extent of 0.16 is inset by 0.018, one of
    // 0.04 by 0.0144.
    const float ix = std::min(kBevelMaxInset * h.x, bevel);
    const float iz = std::min(kBevelMaxInset * h.z, bevel);
    const float ax = h.x - ix, az = h.z - iz;
    const Vec3 t0{-ax, h.y, -az}, t1{ax, h.y, -az}, t2{ax, h.y, az}, t3{-ax, h.y, az};
    const Vec3 b0{-h.x, -h.y, -h.z}, b1{h.x, -h.y, -h.z}, b2{h.x, -h.y, h.z}, b3{-h.x, -h.y, h.z};
    const float top_m = clamp_occ(top_occ) + base;
    const float side_m = clamp_occ(side_occ) + base;
    // Scaled before the clamp, so a dark side still gives a bottom of at least 0.08: 0.9 becomes
    // 0.648, while 0.1 becomes 0.072 and is raised to 0.08.
    const float bottom_m = clamp_occ(side_occ * kBottomOcclusionScale) + base;
    auto tri2 = [&](const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& n, float shade,
                    float m) {
        // (p0, p1, p2) and (p0, p2, p3).
        quad(b, f, p0, p1, p2, p3, n, c * shade, m);
    };
    tri2(t0, t3, t2, t1, {0, 1, 0}, kBlockTopShade, top_m);
    tri2(b1, t1, t2, b2, {kLeanC, kLeanS, 0}, kBlockPosXShade, side_m);
    tri2(b3, t3, t0, b0, {-kLeanC, kLeanS, 0}, kBlockNegXShade, side_m);
    tri2(b3, b2, t2, t3, {0, kLeanS, kLeanC}, kBlockPosZShade, side_m);
    tri2(b1, b0, t0, t1, {0, kLeanS, -kLeanC}, kBlockNegZShade, side_m);
    if (with_bottom) tri2(b3, b0, b1, b2, {0, -1, 0}, kBlockBottomShade, bottom_m);
}

void emit_coursed_stone_run(MeshBatch& b, const Transform& parent, const Vec3& start, const Vec3& end, float base_y,
                            float height, float depth, int courses, const Vec3& colour, float base, uint32_t seed,
                            float stone_length) {
    const float dx = end.x - start.x, dz = end.z - start.z;
    const float run = hypot_f(dx, dz);
    // Written as negated comparisons so that a NaN height or run also returns here. The run test
    // must come before the divisions by run below.
    if (!(height >= kStoneMinHeight_m) || !(run >= kStoneMinRun_m)) return;
    const Vec3 d{dx / run, 0.0f, dz / run};
    // Rise per metre of horizontal run. It lifts the stone centres one by one; the rotation is yaw
    // alone, so a sloping run steps instead of tilting its stones.
    const float slope = (end.y - start.y) / run;
    // This order of arguments turns local +z onto the run direction, which is why a stone's length
    // goes into h.z and its depth into h.x.
    const float yaw = atan2_f(d.x, d.z);
    const Quat q{0.0f, sin_f(0.5f * yaw), 0.0f, cos_f(0.5f * yaw)};
    Quat rot = parent.rot * q;
    const float qlen = std::sqrt(rot.x * rot.x + rot.y * rot.y + rot.z * rot.z + rot.w * rot.w);
    // The product is brought back to unit length so stones are not scaled by a drifting parent
    // rotation; a near-zero one falls back to the default Quat instead of dividing by almost
    // nothing.
    rot = qlen > 1e-6f ? Quat{rot.x / qlen, rot.y / qlen, rot.z / qlen, rot.w / qlen} : Quat{};

    const int count = std::max(1, courses);
    const float ch = height / static_cast<float>(count);
    // The joint is taken off both halves, leaving a 14 mm gap between courses. A height of 0.62 in
    // 2 courses gives ch 0.31 and hh 0.148. The floor of 0.02 wins over the joint for very low
    // courses.
    const float hh = std::max(0.5f * ch - kStoneJoint_m, kStoneMinHalf_m);
    const float hd = 0.5f * depth;
    // Rounding up keeps a stone no longer than asked, apart from the 0.45 m floor. A run of 4.0 at
    // length 1.3 gives 3.08, so n is 4 and g is 1.0.
    const int n = std::max(1, static_cast<int>(std::ceil(run / std::max(stone_length, kStoneLeast_m))));
    const float g = run / static_cast<float>(n);
    for (int k = 0; k < count; ++k) {
        const uint32_t sk = seed + kCourseSeedStep * static_cast<uint32_t>(k);
        const float lk = std::clamp(0.76f + 0.18f * static_cast<float>(k) / static_cast<float>(count), 0.72f, 0.96f);
        const float side_m = lk + base;
        const float top_m = std::clamp(lk + 0.03f, 0.12f, 0.99f) + base;
        // Odd courses get one slot more, with half stones at both ends: with n 4 and g 1.0 the
        // widths are 0.5, 1, 1, 1, 0.5, so joints fall over the middle of the stones below.
        const bool staggered = (k % 2) == 1 && run > kStoneStaggerRatio * stone_length;
        const int slots = staggered ? n + 1 : n;
        float a = 0.0f;
        for (int i = 0; i < slots; ++i) {
            const bool last = i == slots - 1;
            const float width = staggered && (i == 0 || last) ? 0.5f * g : g;
            // The last stone ends exactly on the run, so rounding built up in a cannot leave a gap
            // or an overhang.
            const float e = last ? run : std::min(a + width, run);
            const uint32_t si = sk + kStoneSeedStep * static_cast<uint32_t>(i);
            // Hashes are keyed by slot index, so leaving out a sliver does not change the look of
            // the other stones.
            if (e - a >= kStoneMinSlot_m) {
                const float r = 0.92f + 0.16f * unit_hash(si, kStoneShadeSalt);
                // A shift of up to 0.018 either way: positive j raises red and green and lowers
                // blue, which warms the stone, and negative j cools it.
                const float j = (2.0f * unit_hash(si, kStoneWarmSalt) - 1.0f) * 0.018f;
                const float dj = (2.0f * unit_hash(si, kStoneDepthSalt) - 1.0f) * 0.01f;
                const Vec3 c{std::clamp(colour.x * r + j, 0.04f, 1.0f), std::clamp(colour.y * r + 0.6f * j, 0.04f, 1.0f),
                             std::clamp(colour.z * r - 0.5f * j, 0.04f, 1.0f)};
                const float m = 0.5f * (a + e);
                const Vec3 local{start.x + d.x * m, start.y + slope * m + base_y + ch * (static_cast<float>(k) + 0.5f),
                                 start.z + d.z * m};
                const Transform f{parent.transform_point(local), rot};
                const Vec3 h{hd + dj, hh, std::max(0.5f * (e - a) - kStoneJoint_m, kStoneMinHalf_m)};
                stone(b, f, h, c, side_m, top_m, StoneFaces{k == count - 1, last, i == 0});
            }
            // Kept outside the width test so that a skipped slot still uses up its length.
            a = e;
        }
    }
}

Vec3 tint_for_part_slot(const Vec3& colour, const BuildingDamageState& damage, uint8_t slot, float time) {
    if (slot > kLastPartSlot) return colour;
    const uint8_t level = building_part_level(damage.part_levels, slot);
    Vec3 c = colour;
    // Tints stack in the order damage, char, glow. Burning leaves 0.45 * 0.58, about 26 %, of the
    // colour that came in, and it applies to an intact part too.
    if (level != kLevelIntact) c = lerp3(c, kLevelTint[level].target, kLevelTint[level].amount);
    if ((damage.burning_mask >> slot) & 1u) {
        c = lerp3(c, kBurnChar.target, kBurnChar.amount);
        // Swings between 0.56 and 1.0. The slot shifts the phase by 1.3 radians, so neighbouring
        // parts do not pulse together.
        const float e = 0.78f + 0.22f * sin_f(6.4f * time + 1.3f * static_cast<float>(slot));
        c = lerp3(c, Vec3{0.46f * e, 0.16f * e, 0.05f}, kBurnGlowAmount);
    }
    return c;
}

}  // namespace tw::procgen::building_detail
