/*
 * Turns one temporary barrier record into boxes and masonry stones added to a mesh batch. The
 * entry point at the end switches on the barrier's kind and hands over to one builder per look;
 * the ward and the sigil also take the age, which drives their motion. No state is kept between
 * calls, so the shape follows from the record and the age alone. The ward, the sigil and the fence
 * treat the barrier's position as a point on the floor, while the stone wall treats it as its own
 * centre.
 */
#include "client/mesh/characters/martial_barrier_mesh.h"

#include "shared/base/float_math.h"

#include <algorithm>

namespace tw::vfx {

namespace {

constexpr float kGlow = 1.0f;
constexpr float kBarrierBoneMaterial = -0.9f;
constexpr int kRingSectors = 8;
// Eight sectors of this angle close the circle, so kRingSectors and this value have to change
// together.
constexpr float kSector_rad = kPi / 4.0f;
constexpr float kRightAngle_rad = kPi / 2.0f;
const Vec3 kUp{0.0f, 1.0f, 0.0f};

Quat about_y(float angle) { return Quat::from_axis_angle(kUp, angle); }
// Angles run from +x towards +z, the opposite sense to a positive turn about y; callers therefore
// subtract the angle in what they pass to about_y.
Vec3 flat_dir(float angle) {
    float s, c;
    sincos_f(angle, s, c);
    return {c, 0.0f, s};
}

// A box lying along the chord between angles a0 and a1 on a circle of
// radius r about p, `lift` above it.
void chord_box(MeshBatch& b, const Vec3& p, float r, float a0, float a1, float lift, const Vec3& half_across,
               const Vec3& colour, bool glow, float material) {
    const Vec3 q0 = p + flat_dir(a0) * r, q1 = p + flat_dir(a1) * r;
    const Vec3 mid = (q0 + q1) * 0.5f + Vec3{0.0f, lift, 0.0f};
    // Only x and y of half_across are used. The half length comes from the chord itself: radius
    // 1.2 over 45 degrees gives 1.2 * sin(22.5 degrees) = 0.459.
    const Vec3 half{half_across.x, half_across.y, 0.5f * length(q1 - q0)};
    // Turning by minus the mean angle carries the box's z axis onto the chord: for angles 0 and 90
    // degrees it becomes (-0.707, 0, 0.707), the direction from q0 to q1.
    b.add_box({mid, about_y(-0.5f * (a0 + a1))}, half, colour, glow, material);
}

void ring_ward(MeshBatch& b, const TempBarrierNet& w, float age) {
    const Vec3 p = w.pos;
    const float R = std::max(w.half_extents.x, kRingWardMinRadius_m);
    // The pulse swings between 0.874 and 1.15 about every 1.26 seconds and scales the colour of
    // the chords alone.
    const float x = 1.15f * (0.88f + 0.12f * sin_f(5.0f * age));
    for (int k = 0; k < kRingSectors; ++k) {
        const float a = static_cast<float>(k) * kSector_rad, a1 = static_cast<float>(k + 1) * kSector_rad;
        chord_box(b, p, R, a, a1, 0.03f, {0.055f, 0.022f, 0.0f}, Vec3{0.18f, 0.96f, 0.64f} * x, true, kGlow);
        // A spoke centred at 0.52 R with half length 0.46 R runs from 0.06 R to 0.98 R, stopping
        // just short of the post.
        b.add_box({p + flat_dir(a) * (0.52f * R) + Vec3{0.0f, 0.025f, 0.0f}, about_y(kRightAngle_rad - a)},
                  {0.035f, 0.018f, 0.46f * R}, {0.153f, 0.816f, 0.544f}, true, kGlow);
        b.add_box({p + flat_dir(a) * R + Vec3{0.0f, 0.15f, 0.0f}, Quat{}}, {0.065f, 0.14f, 0.065f},
                  {0.84f, 0.80f, 0.72f}, false, kBarrierBoneMaterial);
    }
    b.add_box({p + Vec3{0.0f, 0.035f, 0.0f}, about_y(0.8f * age)}, {0.42f, 0.024f, 0.42f}, {0.225f, 1.2f, 0.8f}, true,
              kGlow);
}

constexpr int kSigilShards = 6;
const Quat kShardRoll{0.0f, 0.0f, 0.0899f, 0.99595f};  // 10.3 degrees about z

void floor_sigil(MeshBatch& b, const TempBarrierNet& w, float age) {
    const Vec3 p = w.pos;
    const float e0 = w.half_extents.x, e2 = w.half_extents.z;
    b.add_box({p + Vec3{0.0f, 0.02f, 0.0f}, Quat{}}, {0.88f * e0, 0.025f, 0.88f * e2}, {0.722f, 0.285f, 0.931f}, true,
              kGlow);
    for (int i = 0; i < kSigilShards; ++i) {
        const float fi = static_cast<float>(i);
        const float a = 0.35f + fi * (kPi / 3.0f);
        // Even shards stand on the inner circle and odd ones on the outer. Both radii use the x
        // extent, so the shards keep to circles even where the plate is oblong.
        const float r = (i % 2 == 0 ? 0.45f : 0.70f) * e0;
        const float tilt = 0.22f * sin_f(7.0f * age + 1.3f * fi);
        // Read right to left: the fixed roll, then the sway about x, then the turn to the shard's
        // own angle. The 1.3 rad phase step keeps neighbours from swaying together.
        const Quat rot = about_y(a) * Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, tilt) * kShardRoll;
        b.add_box({p + flat_dir(a) * r + Vec3{0.0f, 0.26f, 0.0f}, rot}, {0.045f, 0.28f, 0.045f},
                  {0.82f, 0.78f, 0.68f}, false, kBarrierBoneMaterial);
    }
}

constexpr float kFenceStart_rad = 0.12f;
constexpr float kRailMaterial = 0.95f;
constexpr float kBarMaterial = 0.92f;
constexpr float kCapMaterial = 0.96f;

void bone_fence(MeshBatch& b, const TempBarrierNet& w) {
    const Vec3 p = w.pos;
    // The mean of the two extents, each raised to the minimum first: 0.5 and 1.45 give (0.95 +
    // 1.45) / 2 = 1.2.
    const float span = 0.5f * (std::max(w.half_extents.x, kBoneFenceMinExtent_m) +
                               std::max(w.half_extents.z, kBoneFenceMinExtent_m));
    // Used both as the rail's centre distance and as its half length, so a rail reaches from the
    // middle out to span.
    const float r = 0.5f * span;
    const Vec3 C{0.92f, 0.94f, 0.89f};
    for (int k = 0; k < kRingSectors; ++k) {
        const float a = kFenceStart_rad + static_cast<float>(k) * kSector_rad;
        b.add_box({p + flat_dir(a) * r + Vec3{0.0f, 0.028f, 0.0f}, about_y(kRightAngle_rad - a)},
                  {0.018f, 0.012f, r}, C, false, kRailMaterial);
    }
    constexpr float kRingShares[3] = {0.34f, 0.66f, 0.94f};
    constexpr int kGlowingRing = 1;
    for (int ring = 0; ring < 3; ++ring) {
        const bool glow = ring == kGlowingRing;
        for (int k = 0; k < kRingSectors; ++k) {
            const float a = kFenceStart_rad + static_cast<float>(k) * kSector_rad;
            // Rails, rings and cap are lifted 0.028, 0.032 and 0.036, which keeps their
            // overlapping top faces at different heights.
            chord_box(b, p, kRingShares[ring] * span, a, a + kSector_rad, 0.032f, {0.015f, 0.01f, 0.0f},
                      glow ? Vec3{0.58f, 0.92f, 0.76f} : C * 0.94f, glow, glow ? kGlow : kBarMaterial);
        }
    }
    b.add_box({p + Vec3{0.0f, 0.036f, 0.0f}, Quat{}}, {0.18f, 0.02f, 0.18f}, C, false, kCapMaterial);
}

constexpr float kWallStoneBand = 32.0f;  // the rock material band
const Vec3 kWallStone{0.38f, 0.34f, 0.29f};
const Vec3 kWallSeam{0.94f, 0.66f, 0.20f};

void stone_wall(MeshBatch& b, const TempBarrierNet& w) {
    using procgen::MasonryStoneKind;
    const Vec3 p = w.pos;
    const Vec3 e = w.half_extents;
    // Seeding from the id gives a barrier the same stones on every rebuild; id 3 yields 22, 24 and
    // 26 for the three pieces.
    const uint32_t seed = 7u * static_cast<uint32_t>(w.id);
    b.add_masonry_stone(MasonryStoneKind::Crag, {p, Quat{}}, e, kWallStone, seed + 1u, 0.18f, kWallStoneBand);
    // The offset and the smaller height share a base with the crag: -0.22 - 0.78 = -1 times e.y.
    b.add_masonry_stone(MasonryStoneKind::RoughBlock,
                        {p + Vec3{-0.28f * e.x, -0.22f * e.y, 0.24f * e.z}, Quat{0.0f, 0.159318f, 0.0f, 0.987227f}},
                        {0.82f * e.x, 0.78f * e.y, 0.82f * e.z}, kWallStone * 0.92f, seed + 3u, 0.22f, kWallStoneBand);
    // Lowering the centre by the slab's own half height puts its top exactly at e.y.
    b.add_masonry_stone(MasonryStoneKind::DressedBlock, {p + Vec3{0.0f, e.y - 0.08f, 0.0f}, Quat{}},
                        {1.03f * e.x, 0.08f, 1.03f * e.z}, {0.48f, 0.43f, 0.36f}, seed + 5u, 0.28f, kWallStoneBand);
    // The seams are slightly wider than the extents so that they stand out from the stone instead
    // of being buried in it.
    b.add_box({p + Vec3{0.0f, 0.28f * e.y, 0.0f}, Quat{}}, {1.04f * e.x, 0.065f, 1.04f * e.z}, kWallSeam, true, kGlow);
    b.add_box({p + Vec3{0.0f, -0.32f * e.y, 0.0f}, Quat{}}, {1.03f * e.x, 0.045f, 1.03f * e.z}, kWallSeam * 0.85f,
              true, kGlow);
}

}  // namespace

bool add_martial_barrier_vfx(MeshBatch& batch, const TempBarrierNet& barrier, float age) {
    switch (barrier.kind) {
        case kBarrierRingWard: ring_ward(batch, barrier, age); break;
        case kBarrierFloorSigil: floor_sigil(batch, barrier, age); break;
        case kBarrierBoneFence: bone_fence(batch, barrier); break;
        default: stone_wall(batch, barrier); break;
    }
    return true;
}

}  // namespace tw::vfx
