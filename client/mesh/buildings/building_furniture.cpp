// The smithy's anvil and barrel, and the trestle table.
#include "client/mesh/buildings/building_furniture.h"

#include "client/mesh/batch/bevel_blocks.h"
#include "shared/base/float_math.h"

#include <algorithm>

namespace tw::procgen {

namespace {

using building_detail::emit_bevel_block;
using procgen::unit_hash;

constexpr Vec3 kDarkWood{0.28f, 0.18f, 0.11f};
constexpr Vec3 kSmithIron{0.22f, 0.24f, 0.27f};
constexpr Vec3 kBrightSteel{0.52f, 0.56f, 0.62f};
constexpr Vec3 kQuenchWater{0.09f, 0.15f, 0.19f};
constexpr Vec3 kStrapIron{0.24f, 0.26f, 0.29f};
constexpr Vec3 kPewter{0.46f, 0.49f, 0.53f};
constexpr Vec3 kWax{0.86f, 0.80f, 0.64f};
constexpr Vec3 kCandleFlame{1.0f, 0.74f, 0.28f};
constexpr float kGlowMaterial = 1.0f;
// Given in the anvil's own frame, so the barrel swings round with the anvil when the yaw changes.
constexpr Vec3 kBarrelOffset{0.78f, 0.0f, -0.26f};
// One salt per plank of the table top, so a single seed yields three separate shades.
constexpr uint32_t kPlankSalts[3] = {0x9E3779B9u, 0x3C6EF372u, 0xDAA66D2Bu};

// A quaternion for turning about y takes half the angle: a yaw of 90 degrees gives y and w of
// about 0.707 each.
Transform yaw_frame(const Vec3& p, float yaw) { return {p, Quat{0.0f, sin_f(0.5f * yaw), 0.0f, cos_f(0.5f * yaw)}}; }
// The offset is turned by the parent, and the child adds no rotation of its own.
Transform child(const Transform& t, const Vec3& offset) { return t * Transform{offset, Quat{}}; }

}  // namespace

// Both pieces are stacked from height 0 at the given position. The stump ends at 0.48, and the
// iron above it spans 0.48 to 0.57, 0.565 to 0.695 and 0.69 to 0.80. The 5 mm overlaps keep the
// joints closed, so moving one block means moving those above it.
void emit_smithy_anvil_and_barrel(MeshBatch& b, const Vec3& position, float yaw, const BuildingMatCodes& codes) {
    const float timber = codes.code[kMatCodeTimber];
    const float metal = codes.code[kMatCodeMetal];
    const Transform t = yaw_frame(position, yaw);
    b.add_local_tube(t, {0, 0, 0}, {0, 0.48f, 0}, 0.29f, 0.26f, kDarkWood, 10, timber + 0.92f, 0.0f, true);
    // The band is about 9 mm wider than the tapering stump at both of its edges, so it stands
    // proud of the wood.
    b.add_local_tube(t, {0, 0.34f, 0}, {0, 0.40f, 0}, 0.278f, 0.274f, kSmithIron, 10, metal + 0.94f, 0.0f, true);
    emit_bevel_block(b, t, {0, 0.525f, 0}, {0.22f, 0.045f, 0.15f}, 0.014f, kSmithIron, metal, 0.94f, 0.88f, Quat{}, true);
    emit_bevel_block(b, t, {0, 0.63f, 0}, {0.14f, 0.065f, 0.10f}, 0.012f, kSmithIron * 0.95f, metal, 0.92f, 0.86f,
                     Quat{}, true);
    emit_bevel_block(b, t, {-0.04f, 0.745f, 0}, {0.26f, 0.055f, 0.115f}, 0.014f, kBrightSteel, metal, 0.98f, 0.93f,
                     Quat{}, true);
    // The horn starts 0.02 m inside the anvil's end face, which is at x = 0.22, and narrows from
    // 0.072 to 0.016.
    b.add_local_tube(t, {0.2f, 0.742f, 0}, {0.48f, 0.752f, 0}, 0.072f, 0.016f, kBrightSteel * 0.96f, 8, metal + 0.96f,
                     0.0f, true);
    // The hammer lies on the anvil's top at 0.80: the handle's centre is just over one radius
    // above it.
    b.add_local_tube(t, {-0.1f, 0.815f, -0.02f}, {0.06f, 0.815f, 0.16f}, 0.014f, 0.013f, kDarkWood * 1.35f, 5,
                     timber + 0.94f, 0.0f, true);
    emit_bevel_block(b, t, {-0.1f, 0.825f, -0.02f}, {0.032f, 0.028f, 0.065f}, 0.006f, kSmithIron * 1.15f, metal, 0.96f,
                     0.92f, Quat{}, true);

    const Transform barrel = child(t, kBarrelOffset);
    const Vec3 staves = kDarkWood * 1.12f;
    // Two tapered tubes form the barrel's belly. Both must have radius 0.29 at height 0.36, or a
    // step would show where they meet.
    b.add_local_tube(barrel, {0, 0, 0}, {0, 0.36f, 0}, 0.25f, 0.29f, staves, 10, timber + 0.92f, 0.0f, true);
    b.add_local_tube(barrel, {0, 0.36f, 0}, {0, 0.72f, 0}, 0.29f, 0.26f, staves, 10, timber + 0.93f, 0.0f, true);
    // The hoops follow the taper of the staves but are 7 to 10 mm wider, so they stay visible.
    b.add_local_tube(barrel, {0, 0.16f, 0}, {0, 0.21f, 0}, 0.278f, 0.282f, kSmithIron, 10, metal + 0.94f, 0.0f, true);
    b.add_local_tube(barrel, {0, 0.54f, 0}, {0, 0.59f, 0}, 0.282f, 0.276f, kSmithIron, 10, metal + 0.94f, 0.0f, true);
    b.add_local_tube(child(barrel, {0, 0.68f, 0}), {0, -0.012f, 0}, {0, 0.012f, 0}, 0.235f, 0.235f, kQuenchWater, 10,
                     metal + 0.92f, 0.0f, true);
}

// L and W are half sizes, so the top measures 2L by 2W, with its surface at 0.78. The trestles are
// placed as fractions of these sizes, while all heights are fixed.
void emit_trestle_table(MeshBatch& b, const Vec3& position, float yaw, float L, float W, const Vec3& c,
                        const BuildingMatCodes& codes, uint32_t seed, bool laid) {
    const float timber = codes.code[kMatCodeTimber];
    const float metal = codes.code[kMatCodeMetal];
    const float accent = codes.code[kMatCodeAccent];
    const Transform t = yaw_frame(position, yaw);
    // 1. Three planks across the width.
    const float e = 2.0f * W / 3.0f;
    for (int p = 0; p < 3; ++p) {
        const Vec3 shade = c * (0.96f + 0.08f * unit_hash(seed, kPlankSalts[p]));
        // With W = 0.45 the planks are 0.3 wide and centred at -0.3, 0 and 0.3. Taking 4 mm off
        // each edge leaves 8 mm gaps.
        emit_bevel_block(b, t, {0, 0.756f, (static_cast<float>(p) + 0.5f) * e - W}, {L, 0.024f, 0.5f * e - 0.004f},
                         0.009f, shade, timber, 0.96f, 0.9f, Quat{}, true);
    }
    // 2. The two trestles.
    const float r = std::max(0.7f * L, 0.22f);
    // The trestles stand at 70 % of the half length, but never closer than 0.22 to the middle: L =
    // 1 gives 0.7, and L = 0.3 gives 0.22 instead of 0.21.
    for (const float x : {-r, r}) {
        emit_bevel_block(b, t, {x, 0.708f, 0}, {0.055f, 0.028f, 0.86f * W}, 0.008f, c * 0.9f, timber, 0.9f, 0.84f,
                         Quat{}, true);
        emit_bevel_block(b, t, {x, 0.032f, 0}, {0.068f, 0.032f, 0.88f * W}, 0.01f, c * 0.86f, timber, 0.88f, 0.8f,
                         Quat{}, true);
        // The legs spread from 0.36 W under the top to 0.68 W at the foot.
        for (const float s : {-1.0f, 1.0f})
            b.add_local_tube(t, {x, 0.055f, s * 0.68f * W}, {x, 0.705f, s * 0.36f * W}, 0.044f, 0.038f, c * 0.92f, 5,
                             timber + 0.9f, 0.0f, false);
        b.add_child_box(t, {x, 0.712f, 0}, {0.062f, 0.016f, 0.42f * W}, kStrapIron, Quat{}, metal + 0.94f);
    }
    // 3. The stretcher.
    emit_bevel_block(b, t, {0, 0.26f, 0}, {r + 0.12f, 0.036f, 0.042f}, 0.008f, c * 0.88f, timber, 0.9f, 0.84f, Quat{},
                     true);
    // Without a setting, the bare table ends here.
    if (!laid) return;
    // 4. Tankard, handle, plate, candle and its flame.
    const float tx = -0.35f * L, tz = -0.22f * W;
    // The tankard's centre is half its height above the table, so its base rests exactly at 0.78.
    b.add_local_tube(child(t, {tx, 0.855f, tz}), {0, -0.075f, 0}, {0, 0.075f, 0}, 0.058f, 0.058f, kPewter, 8,
                     metal + 0.95f, 0.0f, true);
    b.add_local_tube(t, {tx + 0.055f, 0.82f, tz}, {tx + 0.078f, 0.89f, tz}, 0.01f, 0.01f, kPewter * 0.9f, 5,
                     metal + 0.94f, 0.0f, true);
    const float px = 0.22f * L, pz = 0.12f * W;
    b.add_local_tube(child(t, {px, 0.796f, pz}), {0, -0.014f, 0}, {0, 0.014f, 0}, 0.072f, 0.072f, kPewter * 0.82f, 8,
                     metal + 0.94f, 0.0f, true);
    // The candle spans 0.80 to 0.93, standing 1 cm deep in the plate, and the flame's lower edge
    // at 0.922 dips into the wax so that no gap shows.
    b.add_local_tube(child(t, {px, 0.865f, pz}), {0, -0.065f, 0}, {0, 0.065f, 0}, 0.022f, 0.022f, kWax, 7,
                     accent + 0.95f, 0.0f, true);
    b.add_box(child(t, {px, 0.95f, pz}), {0.016f, 0.028f, 0.016f}, kCandleFlame, true, kGlowMaterial);
}

// The backrest is on local +z, so the seat faces -z. W is the timber material code here, not a
// width as in the table.
void emit_tavern_chair(MeshBatch& b, const Vec3& position, float yaw, const Vec3& c, const BuildingMatCodes& codes) {
    const float W = codes.code[kMatCodeTimber];
    const Transform t = yaw_frame(position, yaw);
    emit_bevel_block(b, t, {0, 0.44f, 0}, {0.25f, 0.032f, 0.24f}, 0.009f, c * 1.08f, W, 0.96f, 0.9f, Quat{}, true);
    for (const float s : {-1.0f, 1.0f}) {
        // The feet stand 8 % further out than the tops, and the tops end at 0.42, inside the seat
        // that begins at 0.408.
        for (const float f : {-1.0f, 1.0f})
            b.add_local_tube(t, {s * 0.216f, 0.0f, f * 0.2052f}, {s * 0.2f, 0.42f, f * 0.19f}, 0.028f, 0.024f, c * 0.88f,
                             5, W + 0.92f, 0.0f, false);
        b.add_local_tube(t, {s * 0.2f, 0.16f, -0.19f}, {s * 0.2f, 0.16f, 0.19f}, 0.016f, 0.016f, c * 0.84f, 4,
                         W + 0.9f, 0.0f, false);
    }
    // The back posts lean from z = 0.2 to 0.23. The two rails below sit at 0.225 and 0.212 to
    // follow that slope, so a change of lean has to move them as well.
    for (const float s : {-1.0f, 1.0f})
        b.add_local_tube(t, {s * 0.2f, 0.45f, 0.2f}, {s * 0.2f, 0.94f, 0.23f}, 0.026f, 0.022f, c * 0.96f, 5, W + 0.94f,
                         0.0f, false);
    emit_bevel_block(b, t, {0, 0.86f, 0.225f}, {0.22f, 0.048f, 0.018f}, 0.006f, c * 1.05f, W, 0.95f, 0.9f, Quat{}, true);
    emit_bevel_block(b, t, {0, 0.68f, 0.212f}, {0.21f, 0.04f, 0.016f}, 0.006f, c * 1.02f, W, 0.94f, 0.88f, Quat{}, true);
}

}  // namespace tw::procgen
