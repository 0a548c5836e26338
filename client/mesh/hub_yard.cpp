// The hub's training yard on the colosseum's north terrace, the grave plots,
// the mid-hill braziers and the mid-hill pieces (see graveyard_hub_mesh.h).
// Only the quintain arms move: each is built inside a dynamic scope so the
// static rebuild leaves it out and the frame draws it at its yaw.
#include "client/mesh/graveyard_hub_mesh.h"

#include "client/mesh/bevel_blocks.h"
#include "client/mesh/hub_altar_props.h"
#include "shared/base/float_math.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/world/arena_props.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

namespace tw {
namespace hub_yard_detail {

// Several pieces scale these colours for a lighter or darker shade, such as kWood * 1.12f for the
// quintain beam, so editing one base colour also shifts the shades derived from it.
constexpr Vec3 kTopStone{0.42f, 0.41f, 0.44f};  // S4
constexpr Vec3 kIron{0.18f, 0.18f, 0.2f};       // I
constexpr Vec3 kWood{0.34f, 0.23f, 0.14f};      // D
constexpr Vec3 kDarkWood{0.24f, 0.16f, 0.11f};  // W
constexpr Vec3 kBrass{0.76f, 0.58f, 0.24f};     // B
constexpr Vec3 kRed{0.76f, 0.16f, 0.18f};       // R
constexpr Vec3 kBone{0.84f, 0.8f, 0.7f};        // N
constexpr Vec3 kSkullGlow{0.98f, 0.44f, 0.1f};  // G
constexpr Vec3 kTorso{0.6f, 0.49f, 0.32f};
constexpr Vec3 kRope{0.68f, 0.54f, 0.34f};
constexpr Vec3 kSandbag{0.42f, 0.28f, 0.16f};
constexpr Vec3 kDrumStone{0.34f, 0.33f, 0.36f};
constexpr Vec3 kEmber{0.92f, 0.28f, 0.06f};
constexpr float kStoneBand = 44.0f;
constexpr float kPostMat = 4.94f, kArmsMat = 40.94f, kTorsoMat = 38.94f, kBandMat = 2.95f, kShieldMat = 4.95f;
constexpr float kBossMat = 2.98f, kCapMat = 2.97f, kRailMat = 4.0f, kBoardMat = 4.92f, kRingMat = 2.96f;
constexpr float kBagMat = 42.92f, kDrumMat = 44.92f, kPlinthMat = 44.94f;
// Turns local +y onto +z, so a short tube built along y becomes a disc whose flat faces look along
// z.
constexpr Quat kFaceForward{0.7071068f, 0.0f, 0.0f, 0.7071068f};  // a quarter turn about x

Transform at(const Vec3& p, const Quat& q = Quat{}) { return Transform{p, q}; }
Transform at(float x, float y, float z) { return Transform{{x, y, z}, Quat{}}; }

// A quaternion holds half the angle: a yaw of pi/2 gives (0, 0.707, 0, 0.707). Positive yaw swings
// local +z toward +x, the convention that grave_plot_yaw relies on.
Quat yaw_quat(float yaw) { return Quat{0.0f, sin_f(0.5f * yaw), 0.0f, cos_f(0.5f * yaw)}; }

void rough(MeshBatch& b, const Vec3& p, const Vec3& half, uint32_t seed, float moss) {
    b.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, at(p), half, kTopStone, seed, moss, kStoneBand);
}

// A bevel block with the identity parent and rotation and a bottom face.
void bevel(MeshBatch& b, const Vec3& c, const Vec3& half, float bevel_m, const Vec3& colour, float top, float side,
           float material = kRailMat) {
    // The parent is the identity, so c is already a world position and the block stays aligned
    // with the axes. The turning quintain beam calls the emitter directly to pass its own parent.
    procgen::building_detail::emit_bevel_block(b, Transform{}, c, half, bevel_m, colour, material, top, side, Quat{},
                                               true);
}

// p is the tube's middle, not its foot: the dummy's torso at y 7.58 with half length 0.3 spans
// 7.28 to 7.88.
void tube_y(MeshBatch& b, const Vec3& p, float half_len, float radius, const Vec3& colour, int segs, float mat) {
    b.add_local_tube(at(p), {0.0f, -half_len, 0.0f}, {0.0f, half_len, 0.0f}, radius, radius, colour, segs, mat, 0.0f,
                     true);
}

// Only the cross arm follows the whole of P. The other parts take just P.x and use fixed heights
// and z 49.5, so the figure lines up only for positions on that row. m varies the stone's seed and
// alternates the shield colour, red for even and bone for odd.
void martial_dummy(MeshBatch& b, const Vec3& P, int m) {
    const float x = P.x;
    rough(b, {x, 6.49f, 49.5f}, {0.44f, 0.09f, 0.44f}, 1968u + static_cast<uint32_t>(m), 0.28f);
    b.add_local_tube(at(x, 7.38f, 49.5f), {0.0f, -0.9f, 0.0f}, {0.0f, 0.9f, 0.0f}, 0.092f, 0.092f, kWood, 10, kPostMat,
                     0.0f, true);
    b.add_local_tube(at(P), {-0.54f, 1.34f, 0.0f}, {0.54f, 1.34f, 0.0f}, 0.055f, 0.05f, kWood * 0.94f, 8, kArmsMat,
                     0.0f, true);
    tube_y(b, {x, 7.58f, 49.5f}, 0.3f, 0.22f, kTorso, 12, kTorsoMat);
    // The bands' radius of 0.232 against the torso's 0.22 leaves them 12 mm proud, so the torso
    // does not hide them.
    for (const float y : {7.82f, 7.34f}) tube_y(b, {x, y, 49.5f}, 0.024f, 0.232f, kIron, 12, kBandMat);
    // The disc spans z 49.235 to 49.285 and the torso's front is at 49.28, so its back sinks 5 mm
    // in and no gap shows. The boss then reaches out to 49.192 on the same -z side.
    b.add_local_tube(at({x, 7.6f, 49.26f}, kFaceForward), {0.0f, -0.025f, 0.0f}, {0.0f, 0.025f, 0.0f}, 0.29f, 0.29f,
                     m % 2 == 0 ? kRed : kBone, 12, kShieldMat, 0.0f, true);
    b.add_local_ellipsoid(at(x, 7.6f, 49.23f), {}, {0.075f, 0.075f, 0.038f}, kBrass, 4, 7, kBossMat);
    b.add_pedestal_skull(at(x, 8.14f, 49.5f), kBone, false, kSkullGlow, true);
}

void fence(MeshBatch& b) {
    for (int k = 0; k < kYardFencePosts; ++k) {
        const float x = 46.0f + 5.5f * static_cast<float>(k);
        bevel(b, {x, 6.49f, 55.5f}, {0.22f, 0.09f, 0.28f}, 0.018f, kTopStone, 0.94f, 0.86f, kStoneBand);
        bevel(b, {x, 7.04f, 55.5f}, {0.105f, 0.56f, 0.105f}, 0.015f, kWood, 0.95f, 0.9f);
        b.add_local_ellipsoid(at(x, 7.64f, 55.5f), {}, {0.078f, 0.095f, 0.078f}, kBrass, 4, 7, kCapMat);
    }
    // One span fewer than there are posts. Centres start at 48.75, half of the 5.5 m spacing past
    // the first post at 46, so changing the spacing means changing both loops and the rail
    // lengths.
    for (int k = 0; k + 1 < kYardFencePosts; ++k) {
        const float x = 48.75f + 5.5f * static_cast<float>(k);
        const bool even = k % 2 == 0;
        // Half the spacing less the post's half width is 2.645, so a half length of 2.68 runs each
        // rail 35 mm into the posts and hides its ends.
        bevel(b, {x, 7.48f, 55.5f}, {2.68f, 0.085f, 0.072f}, 0.014f, even ? kRed : kBone, 0.96f, 0.92f);
        bevel(b, {x, 7.08f, 55.5f}, {2.68f, 0.075f, 0.062f}, 0.012f, kWood * 1.08f, 0.95f, 0.9f);
        b.add_box(at(x, 6.74f, 55.5f), {2.64f, 0.16f, 0.032f}, even ? kWood * 0.9f : kBone * 0.92f, false, kBoardMat);
    }
}

void lance_rack(MeshBatch& b) {
    for (const float x : {45.62f, 47.38f}) {
        bevel(b, {x, 6.47f, 51.2f}, {0.14f, 0.07f, 0.42f}, 0.014f, kWood * 0.88f, 0.94f, 0.88f);
        // The two legs lean toward each other: from z 50.9 and 51.5 they rise to 51.16 and 51.24,
        // meeting closely around the rack's middle at 51.2.
        b.add_local_tube(at(x, 6.5f, 50.9f), {}, {0.0f, 1.32f, 0.26f}, 0.055f, 0.048f, kWood, 6, kPostMat, 0.0f, true);
        b.add_local_tube(at(x, 6.5f, 51.5f), {}, {0.0f, 1.32f, -0.26f}, 0.055f, 0.048f, kWood, 6, kPostMat, 0.0f, true);
    }
    bevel(b, {46.5f, 7.58f, 51.2f}, {0.98f, 0.055f, 0.075f}, 0.012f, kWood * 1.12f, 0.96f, 0.9f);
    bevel(b, {46.5f, 6.78f, 51.32f}, {0.98f, 0.05f, 0.085f}, 0.012f, kWood * 1.04f, 0.94f, 0.88f);
    constexpr WeaponKind kJoustingLance = 23;
    constexpr ElementKind kLanceElement = 2;
    constexpr uint8_t kLanceByte = 16;
    // The rotation is about -0.14 rad (8 degrees) around x, which tips local +y toward -z. The
    // three lances stand 0.46 m apart, centred on the rack at x 46.5.
    for (const float x : {46.04f, 46.5f, 46.96f})
        b.add_weapon(at({x, 7.12f, 51.24f}, Quat{-0.06994285f, 0.0f, 0.0f, 0.997551f}), kJoustingLance, 0.0f,
                     kLanceElement, 0, 0, 0, 0, kLanceByte, 0, 0, 0, AttackKind::None);
}

void ring_rail(MeshBatch& b) {
    for (const float x : {39.72f, 41.28f}) {
        b.add_local_tube(at(x, 6.4f, 51.2f), {}, {0.0f, 1.18f, 0.0f}, 0.082f, 0.075f, kWood, 8, kPostMat, 0.0f, true);
        tube_y(b, {x, 7.6f, 51.2f}, 0.03f, 0.086f, kIron, 8, kBandMat);
    }
    // Runs from x 39.58 to 41.42, so it passes each post's centre by 0.14 m.
    b.add_local_tube(at(39.58f, 7.44f, 51.2f), {}, {1.84f, 0.0f, 0.0f}, 0.058f, 0.058f, kWood * 1.1f, 8, 40.95f, 0.0f,
                     true);
    for (const float x : {40.08f, 40.92f}) tube_y(b, {x, 7.36f, 51.14f}, 0.015f, 0.068f, kIron * 1.15f, 8, kRingMat);
}

// The arm turned by its yaw: beam, target board with its cross, boss, the
// sandbag on its rope and the skull on top.
void quintain_arm(MeshBatch& b, const Vec3& Q, float yaw) {
    // The pivot height 8.4 matches the collar drawn by quintain, and Q.y is not read. Parts placed
    // through A swing with the yaw, the target at local +z and the sandbag at -z.
    const Transform A = at({Q.x, 8.4f, Q.z}, yaw_quat(yaw));
    procgen::building_detail::emit_bevel_block(b, A, {}, {0.072f, 0.072f, 0.94f}, 0.014f, kWood * 1.12f, kRailMat,
                                               0.96f, 0.9f, Quat{}, true);
    b.add_box(A * at(0.0f, 0.0f, 0.72f), {0.36f, 0.44f, 0.038f}, kRed, false, kShieldMat);
    // The board's face is at z 0.758 and the cross spans 0.748 to 0.776, so it bites into the
    // board and stands 18 mm proud instead of sharing its plane.
    b.add_box(A * at(0.0f, 0.0f, 0.762f), {0.11f, 0.38f, 0.014f}, kBone, false, kShieldMat);
    b.add_box(A * at(0.0f, 0.0f, 0.762f), {0.31f, 0.1f, 0.014f}, kBone, false, kShieldMat);
    b.add_local_ellipsoid(A, {0.0f, 0.0f, 0.785f}, {0.085f, 0.085f, 0.042f}, kBrass, 4, 7, kBossMat);
    b.add_local_tube(A, {0.0f, 0.0f, -0.78f}, {0.0f, -0.18f, -0.78f}, 0.022f, 0.022f, kRope, 6, kTorsoMat, 0.0f, true);
    // The bag's top is at -0.08 while the rope ends at -0.18, so the rope's end is buried in the
    // bag.
    b.add_local_ellipsoid(A, {0.0f, -0.34f, -0.78f}, {0.2f, 0.26f, 0.2f}, kSandbag, 4, 8, kBagMat);
    b.add_pedestal_skull(at({Q.x, 8.92f, Q.z}, A.rot), kBone, false, kSkullGlow, true);
}

// i selects both the stone's seed and the cache slot, so each quintain needs its own index within
// the arms array. The base, post and collar stay outside the dynamic scope because they do not
// depend on yaw.
void quintain(MeshBatch& b, const Vec3& Q, int i, float yaw) {
    rough(b, {Q.x, 6.62f, Q.z}, {0.52f, 0.22f, 0.52f}, 1980u + static_cast<uint32_t>(i), 0.26f);
    tube_y(b, {Q.x, 7.68f, Q.z}, 1.18f, 0.115f, kWood, 10, kPostMat);
    tube_y(b, {Q.x, 8.4f, Q.z}, 0.095f, 0.155f, kIron * 1.15f, 10, kRingMat);
    ++b.dynamic_scope_depth;
    // The arm is kept by its yaw's bits (a kept arm is drawn only at the very yaw it was built at).
    QuintainArmCache* cache = b.quintain_arm_cache;
    // Using the bits makes the match exact, with no tolerance, so even a tiny change of yaw gives
    // a new key. Without a cache on the batch, null is passed for both the slot and the cache. The
    // lambda captures by reference and must not outlive this call.
    add_kept_piece(b, cache != nullptr ? &cache->arms[static_cast<size_t>(i)] : nullptr, cache,
                   std::bit_cast<uint32_t>(yaw), [&] { quintain_arm(b, Q, yaw); });
    // Must balance the increment above, or pieces added later would also count as dynamic.
    --b.dynamic_scope_depth;
}

// The height comes from kGravePlotY_m, not from S. Local -z points at the focus, so the end bar at
// z -0.92 is on that side and the opposite end has no border.
void grave_plot(MeshBatch& b, const Vec3& S) {
    const Transform P = at({S.x, kGravePlotY_m, S.z}, yaw_quat(grave_plot_yaw(S)));
    // The soil's top is 1 mm above the plot's height and the border's 4 mm. The end bar overlaps
    // the soil by 4 cm, and the 3 mm step keeps the two top faces from flickering there.
    b.add_box(P * at(0.0f, -0.019f, 0.0f), {0.42f, 0.02f, 0.86f}, {0.132f, 0.1144f, 0.0968f}, false, 30.78f);
    constexpr Vec3 kBorder{0.28f, 0.27f, 0.29f};
    constexpr float kBorderMat = 44.88f;
    b.add_box(P * at(-0.52f, -0.016f, 0.0f), {0.1f, 0.02f, 0.92f}, kBorder, false, kBorderMat);
    b.add_box(P * at(0.52f, -0.016f, 0.0f), {0.1f, 0.02f, 0.92f}, kBorder, false, kBorderMat);
    b.add_box(P * at(0.0f, -0.016f, -0.92f), {0.62f, 0.02f, 0.1f}, kBorder, false, kBorderMat);
}

}  // namespace hub_yard_detail

// Gives the yaw that turns local -z from the spawn toward the focus, hence the negated arguments.
// A spawn straight out along +z from the focus has direction (0, -1) and yields yaw 0.
float grave_plot_yaw(const Vec3& spawn) {
    float dx = kGravePlotFocusX - spawn.x, dz = kGravePlotFocusZ - spawn.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // A spawn on the focus has no direction, and the threshold avoids dividing by a length of
    // about zero.
    if (len > 0.000001f) dx /= len, dz /= len;
    else dx = 0.0f, dz = 0.0f;
    return atan2_f(-dx, -dz);
}

void add_hub_training_yard_and_graves(MeshBatch& b) {
    namespace d = hub_yard_detail;
    for (size_t m = 0; m < kColosseumMartialDummyPos.size(); ++m)
        d::martial_dummy(b, kColosseumMartialDummyPos[m], static_cast<int>(m));
    d::fence(b);
    d::lance_rack(b);
    d::ring_rail(b);
    d::quintain(b, kQuintainPos[0], 0, b.quintain_yaw[0]);
    // The extra half turn makes the second arm point the opposite way when both stored yaws are
    // equal. It is added before the call, so it is part of the cache key too.
    d::quintain(b, kQuintainPos[1], 1, b.quintain_yaw[1] + kPi);
    for (const Vec3& s : kGraveyardHumanSpawns) d::grave_plot(b, s);
}

// A loaded library can still lack this one kit, so its index list is checked as well. Otherwise
// add_hub_braziers would draw no body under the fire.
bool hub_brazier_kit_present(const MeshBatch& b) {
    const WorldKitAssetLibrary& lib = b.kits();
    return lib.loaded && !lib.kits[static_cast<size_t>(WorldKitId::BrazierGargoyle)].indices.empty();
}

void add_hub_braziers(MeshBatch& b, float time) {
    namespace d = hub_yard_detail;
    const bool kit = hub_brazier_kit_present(b);
    int n = 0;
    for (const Vec3& P : kGraveyardBrazierPos) {
        // Scoped to one pass of the loop, so each brazier's body, embers and flames share a range
        // of their own that closes before the next begins.
        MeshBatch::ScopedShadowRange range(b, false, true);
        if (kit) {
            b.add_sculpted_kit_mesh(WorldKitId::BrazierGargoyle, d::at(P), {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
                                    false);
        } else {
            // The fallback drum spans y 9.5 to 10.4 at a fixed height, as do the embers and
            // flames, while the kit and the iron bowl follow P.y. Moving a brazier vertically
            // means changing these numbers too.
            d::tube_y(b, {P.x, 9.95f, P.z}, 0.45f, 0.32f, d::kDrumStone, 12, d::kDrumMat);
            b.add_local_tube(d::at(P), {0.0f, 0.96f, 0.0f}, {0.0f, 1.38f, 0.0f}, 0.18f, 0.34f, d::kIron, 10,
                             d::kBossMat, 0.0f, true);
        }
        b.add_ember_mound({P.x, 10.82f, P.z}, 0.27f, 0.08f, d::kEmber, 7);
        // n numbers the flames 0, 1, 2 and so on in table order, so reordering the positions
        // changes which number each flame gets.
        b.add_flame_cluster({P.x, 10.87f, P.z}, 1.35f, time, n++);
    }
}

void add_hub_midhill(MeshBatch& b, float time) {
    b.add_landmark_mesh_asset(procgen::hub_surface_landmarks(), Vec3{});
    add_hub_midhill_pieces(b, time);
}

void add_hub_midhill_pieces(MeshBatch& b, float time) {
    namespace d = hub_yard_detail;
    d::tube_y(b, {8.2f, 11.35f, -1.5f}, 1.85f, 0.14f, d::kDarkWood, 7, d::kPostMat);
    // The beam spans z -1.6 to 0.3, starting inside the post at z -1.5 and reaching out toward +z
    // just below the post's top at 13.2.
    b.add_box(d::at(8.2f, 13.15f, -0.65f), {0.1f, 0.1f, 0.95f}, d::kDarkWood, false, d::kPostMat);
    b.add_argonaut_summon_plate(kMidHillSummonPlatePos, false, time);
    vfx::add_midhill_tourney_station(b, b.tourney_station_flag != 0, time, d::kPostMat, kMidHillTourneyMetalMat);
    b.add_merchant_armory_stall(kMidHillStallPos, kMidHillStallHalf, true, kMidHillStallStripe, time,
                                kMidHillStallSeed);
    // The armour stand at (28, 9.5, 1.8).
    d::tube_y(b, {28.0f, 9.68f, 1.8f}, 0.18f, 0.52f, d::kDrumStone, 12, d::kPlinthMat);
    d::tube_y(b, {28.0f, 10.55f, 1.8f}, 0.88f, 0.08f, d::kDarkWood, 8, d::kPostMat);
    // A quarter turn about y that sends local +z to -x, so the stand faces -x. Offsets through F
    // are measured from its foot at 9.5, which puts the helmet at y 11.22.
    const Transform F = d::at({28.0f, 9.5f, 1.8f}, Quat{0.0f, -0.7071068f, 0.0f, 0.7071068f});
    constexpr LoadoutId kStandLoadout = 2;
    constexpr uint8_t kStandArmour = 4, kStandCondition = 100;
    constexpr OffhandKind kStandOffhand = 2;
    constexpr ElementKind kStandElement = 2;
    b.add_bone_armor(F * d::at(0.0f, 1.28f, 0.0f), BoneId::Spine, kStandArmour, kStandLoadout, kStandCondition);
    b.add_helmet(F * d::at(0.0f, 1.72f, 0.0f), kStandLoadout);
    // The 0.22 m along local +z holds the piece in front of the armour, at x 27.78 in the world.
    b.add_offhand(F * d::at(0.0f, 1.24f, 0.22f), kStandOffhand, kStandElement);
}

}  // namespace tw
