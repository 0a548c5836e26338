// Skeletal steeds: culling, blending, the jaw and tail rules, the proxy
// cross and range, hoof dust, and a golden digest.
#include <gtest/gtest.h>

#include <cmath>

#include "client/mesh/characters/skeletal_mounts.h"
#include "client/render/fx_batch.h"
#include "shared/character/mount_rig.h"
#include "tests/client/mesh/mesh_test_support.h"

namespace tw {
namespace {

SkeletalMountNet steed(uint64_t id, Vec3 pos) {
    SkeletalMountNet m;
    m.mount_id = id;
    m.position = pos;
    m.mount_flags = 1;
    return m;
}

size_t drawn_vertices(const std::vector<SkeletalMountNet>& list, Vec3 camera) {
    MeshBatch b;
    SkeletalMountFrameInputs in;
    in.current = &list;
    in.camera = camera;
    emit_sculpted_skeletal_mounts(b, in);
    return b.vertices.size();
}

TEST(SkeletalMounts, CullAt165Metres) {
    const std::vector<SkeletalMountNet> one = {steed(1, {0, 0, 0})};
    const size_t near = drawn_vertices(one, {164.9f, 0, 0});
    EXPECT_GT(near, 3000u);  // about two hundred pieces
    EXPECT_EQ(drawn_vertices(one, {165.1f, 0, 0}), 0u);
    EXPECT_EQ(drawn_vertices({}, {0, 0, 0}), 0u);
}

TEST(SkeletalMounts, BlendRules) {
    SkeletalMountNet prev = steed(5, {0, 0, 0});
    prev.yaw = 3.0f;
    prev.gait_phase = 0.5f;
    prev.lean = 0.1f;
    struct Case { const char* name; Vec3 cur_pos; float cur_yaw, cur_phase; uint64_t local; Vec3 want_pos; float want_yaw, want_phase; };
    const Case cases[] = {
        {"3.9 m blends", {3.9f, 0, 0}, 3.0f, 1.5f, 0, {1.95f, 0, 0}, 3.0f, 1.0f},
        {"4.1 m snaps", {4.1f, 0, 0}, 3.0f, 1.5f, 0, {4.1f, 0, 0}, 3.0f, 1.5f},
        {"phases 20 apart keep the current", {1, 0, 0}, 3.0f, 25.0f, 0, {0.5f, 0, 0}, 3.0f, 25.0f},
        {"yaw blends across the wrap", {1, 0, 0}, -3.0f, 0.5f, 0, {0.5f, 0, 0}, wrap_angle(3.0f + 0.5f * wrap_angle(-6.0f)), 0.5f},
        {"own steed unblended", {1, 0, 0}, 2.0f, 1.5f, 5, {1, 0, 0}, 2.0f, 1.5f},
    };
    for (const Case& c : cases) {
        SkeletalMountNet cur = steed(5, c.cur_pos);
        cur.yaw = c.cur_yaw;
        cur.gait_phase = c.cur_phase;
        cur.lean = 0.3f;
        const SkeletalMountNet w = blend_skeletal_mount(&prev, cur, 0.5f, c.local);
        EXPECT_NEAR(length(w.position - c.want_pos), 0.0f, 1e-6f) << c.name;
        EXPECT_NEAR(w.yaw, c.want_yaw, 1e-5f) << c.name;
        EXPECT_NEAR(w.gait_phase, c.want_phase, 1e-5f) << c.name;
    }
    EXPECT_NEAR(blend_skeletal_mount(&prev, steed(5, {1, 0, 0}), 0.5f, 0).lean, 0.05f, 1e-6f);
    EXPECT_EQ(blend_skeletal_mount(nullptr, steed(5, {9, 0, 0}), 0.5f, 0).position.x, 9.0f);
    // The blend is held to 0..1.
    EXPECT_NEAR(blend_skeletal_mount(&prev, steed(5, {2, 0, 0}), 3.0f, 0).position.x, 2.0f, 1e-6f);
}

TEST(SkeletalMounts, JawAndTail) {
    struct Jaw { const char* name; float bump, speed, phase, want; };
    const float b128 = std::sin(kPi * 128.0f / 255.0f);
    const Jaw jaws[] = {
        {"rest", 0, 0, 0.3f, -6.0f},
        {"leap byte 128 gapes", b128, 0, 0.3f, -6.0f - 18.0f * b128},
        {"chomp at full speed", 0, 12.0f, kPi / 4.0f, -9.5f},
        {"chomp clipped below zero", 0, 12.0f, 3.0f * kPi / 4.0f, -6.0f},
        {"half speed", 0, 4.5f, kPi / 4.0f, -7.75f},
    };
    for (const Jaw& j : jaws) EXPECT_NEAR(skeletal_mount_jaw_deg(j.bump, j.speed, j.phase), j.want, 1e-4f) << j.name;
    EXPECT_NEAR(skeletal_mount_jaw_deg(b128, 0, 0), -24.0f, 0.01f);
    struct Tail { float speed, amplitude, drop, back; };
    for (const Tail& t : {Tail{10.0f, 0.13f, 0.28f, 0.54f}, Tail{14.0f, 0.13f, 0.28f, 0.54f}, Tail{0.0f, 0.045f, 0.5f, 0.28f}}) {
        const Vec3 tip = skeletal_mount_tail_point(6, t.speed, 0.0f);
        EXPECT_NEAR(0.125f - tip.y, t.drop, 1e-5f) << t.speed;
        EXPECT_NEAR(tip.z - 0.72f, t.back, 1e-5f) << t.speed;
        // The swing's amplitude: the largest sideways reach over the gait.
        EXPECT_NEAR(skeletal_mount_tail_point(6, t.speed, (kPi / 2.0f + 1.6f) / 1.5f).x, t.amplitude, 1e-5f) << t.speed;
    }
}

TEST(SkeletalMounts, ProxyCrossRangeAndFrames) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.object_frame_active = 1;
    b.object_frame = mesh_test::test_frame();
    b.push_tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1}, 2.0f);
    const std::vector<SkeletalMountNet> list = {steed(1, {0, 0, 0}), steed(2, {5, 0, 0})};
    SkeletalMountFrameInputs in;
    in.current = &list;
    emit_sculpted_skeletal_mounts(b, in);
    ASSERT_EQ(b.shadow_proxy_ranges.size(), 2u);
    EXPECT_EQ(b.shadow_proxy_vertices.size(), 24u);
    EXPECT_EQ(b.shadow_proxy_ranges[1].first_vertex, 12);
    EXPECT_EQ(b.shadow_proxy_ranges[0].vertex_count, 12);
    EXPECT_FLOAT_EQ(b.shadow_proxy_ranges[0].radius, 1.85f);
    // The caller's range, then one sun-shadow-only range per steed.
    ASSERT_EQ(b.shadow_ranges.size(), 3u);
    EXPECT_EQ(b.shadow_ranges[1].sun_shadow_only, 1);
    EXPECT_EQ(b.shadow_ranges[2].sun_shadow_only, 1);
    EXPECT_EQ(b.open_sun_shadow_only, 0);
    EXPECT_TRUE(b.object_frame == mesh_test::test_frame());
}

TEST(SkeletalMounts, HoofDust) {
    struct Case { const char* name; float speed; uint8_t flags; bool fx; bool want; };
    const Case cases[] = {
        {"galloping with the flag", 8.0f, 1, true, true},
        {"at 6.5 m/s", 6.5f, 1, true, false},
        {"no flag", 8.0f, 0, true, false},
        {"no effect batch", 8.0f, 1, false, false},
    };
    for (const Case& c : cases) {
        SkeletalMountNet m = steed(1, {0, 0, 0});
        m.velocity = {0, 0, -c.speed};
        m.mount_flags = c.flags;
        const std::vector<SkeletalMountNet> list = {m};
        FxBatch fx;
        MeshBatch b;
        SkeletalMountFrameInputs in;
        in.current = &list;
        in.fx = c.fx ? &fx : nullptr;
        emit_sculpted_skeletal_mounts(b, in);
        EXPECT_EQ(fx.quad_count() > 0, c.want) << c.name;
        EXPECT_LE(fx.quad_count(), 4u) << c.name;
    }
}

// Without a rider the reins sag 0.05456 m and end 0.09 m either side of the
// anchor; with one, the hands follow the rider's turn (held to 0.14 m) and
// the leap, the own steed by the local heading, an unknown rider as straight.
TEST(SkeletalMounts, ReinHands) {
    SkeletalMountNet m = steed(3, {0, 0, 0});
    m.yaw = 0.5f;
    const SkeletalMountRigAnchors rig = evaluate_skeletal_mount_rig(m, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0);
    const Vec3 x = rig.body_rotation.rotate({1, 0, 0});
    SkeletalMountFrameInputs in;
    const SkeletalMountReins none = skeletal_mount_reins(m, rig, in);
    EXPECT_FALSE(none.rider);
    EXPECT_FLOAT_EQ(none.sag, 0.05456f);
    EXPECT_NEAR(length(none.hand[0] - (rig.rein_point + x * 0.09f)), 0.0f, 1e-6f);
    EXPECT_NEAR(length(none.hand[1] - (rig.rein_point - x * 0.09f)), 0.0f, 1e-6f);
    std::vector<CombatantState> riders(1);
    riders[0].entity_id = 9;
    riders[0].yaw = 0.3f;
    in.combatants = &riders;
    struct Case { const char* name; uint64_t rider; uint8_t coil; bool local; float heading; float sigma; };
    const Case cases[] = {
        {"rider turned 0.2", 9, 0, false, 0, 0.35f * 0.2f},
        {"rider unknown", 8, 0, false, 0, 0.0f},
        {"own steed by the local heading", 9, 0, true, -1.5f, 0.14f},
        {"own steed the other way", 9, 0, true, 2.5f, -0.14f},
        {"leap fully coiled", 9, 255, false, 0, 0.35f * 0.2f},
    };
    for (const Case& c : cases) {
        SkeletalMountNet r = m;
        r.rider_id = c.rider;
        r.jump_charge = c.coil;
        SkeletalMountFrameInputs li = in;
        li.local_rider = c.local;
        li.local_mount_id = c.local ? 3 : 0;
        li.local_heading = c.heading;
        const SkeletalMountReins h = skeletal_mount_reins(r, rig, li);
        const float lambda = c.coil / 255.0f;
        EXPECT_TRUE(h.rider) << c.name;
        EXPECT_NEAR(h.sag, 0.034f * 0.88f * (1.0f - 0.5f * lambda), 1e-6f) << c.name;
        const Vec3 want = rig.rein_point + rig.body_rotation.rotate({c.sigma - 0.05f, 0.06f * lambda, 0.12f * lambda});
        EXPECT_NEAR(length(h.centre - want), 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(length(h.hand[0] - h.hand[1]), 0.064f, 1e-5f) << c.name;
    }
}

// The leap is the one the rider coils by holding the leap control (the
// record's jump charge): the jaw gapes and the hands lift with it, while a
// rear or a rein stop's settling countdown leaves both at rest.
TEST(SkeletalMounts, TheJawAndReinsFollowTheLeapTheRiderCoils) {
    struct Case { const char* name; uint8_t coil, countdown; float want; };
    const Case cases[] = {
        {"standing", 0, 0, 0.0f},
        {"half coiled", 128, 0, 128.0f / 255.0f},
        {"fully coiled", 255, 0, 1.0f},
        {"rearing, no coil", 0, 200, 0.0f},
        {"settling after a rein stop", 0, 255, 0.0f},
    };
    for (const Case& c : cases) {
        SkeletalMountNet m = steed(3, {0, 0, 0});
        m.jump_charge = c.coil;
        m.motion_timer = c.countdown;
        EXPECT_FLOAT_EQ(skeletal_mount_leap_fraction(m), c.want) << c.name;
    }
    // A rearing steed's rider keeps the resting hands; a coiling one lifts them.
    SkeletalMountNet m = steed(3, {0, 0, 0});
    m.rider_id = 9;
    m.motion_timer = 128;
    const SkeletalMountRigAnchors rig = evaluate_skeletal_mount_rig(m, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0);
    SkeletalMountFrameInputs in;
    EXPECT_FLOAT_EQ(skeletal_mount_reins(m, rig, in).sag, 0.034f * 0.88f);
    m.motion_timer = 0;
    m.jump_charge = 255;
    EXPECT_FLOAT_EQ(skeletal_mount_reins(m, rig, in).sag, 0.034f * 0.88f * 0.5f);
    EXPECT_NEAR(skeletal_mount_jaw_deg(std::sin(kPi * skeletal_mount_leap_fraction(m)), 0, 0), -6.0f, 1e-4f)
        << "a full coil closes the gape again";
}

// A batch with no shared kit library loads its own on the first steed and
// draws the sculpted torso and skull; a shared library that is attached but
// not loaded is left alone and the ellipsoid stand-ins are drawn.
TEST(SkeletalMounts, OwnKitLibraryLoadsOnDemand) {
    const std::vector<SkeletalMountNet> one = {steed(1, {0, 0, 0})};
    SkeletalMountFrameInputs in;
    in.current = &one;
    MeshBatch own;
    ASSERT_FALSE(own.own_kit_library.loaded);
    emit_sculpted_skeletal_mounts(own, in);
    EXPECT_TRUE(own.own_kit_library.loaded);

    MeshBatch shared;
    const WorldKitAssetLibrary no_kits;
    shared.kit_library = &no_kits;
    emit_sculpted_skeletal_mounts(shared, in);
    EXPECT_FALSE(shared.own_kit_library.loaded);
    // The kit torso and skull are not the two stand-in ellipsoids.
    EXPECT_NE(own.vertices.size(), shared.vertices.size());
}

TEST(SkeletalMounts, GoldenDigest) {
    SkeletalMountNet a = steed(1, {1, 0.2f, -3});
    a.velocity = {3.0f, 0, -7.5f};
    a.yaw = 0.8f;
    a.lean = 0.05f;
    a.gait_phase = 2.3f;
    a.motion_timer = 90;
    a.jump_charge = 90;
    a.rider_id = 42;
    SkeletalMountNet b = steed(2, {-4, 0, 2});
    b.yaw = -1.9f;
    const std::vector<SkeletalMountNet> list = {a, b};
    std::vector<CombatantState> riders(1);
    riders[0].entity_id = 42;
    riders[0].yaw = 0.5f;
    MeshBatch batch;
    // The ellipsoid stand-ins: a shared kit library that never loaded.
    const WorldKitAssetLibrary no_kits;
    batch.kit_library = &no_kits;
    SkeletalMountFrameInputs in;
    in.current = &list;
    in.combatants = &riders;
    emit_sculpted_skeletal_mounts(batch, in);
    EXPECT_EQ(mesh_test::vertex_digest(batch.vertices), 0x350d3c4d11a1d53dull) << std::hex << mesh_test::vertex_digest(batch.vertices);
}

}  // namespace
}  // namespace tw
