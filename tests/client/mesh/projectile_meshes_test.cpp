/*
 * Builds projectile, rope and barrier geometry on the CPU into a MeshBatch and checks the vertices
 * that come out, with no rendering involved. The pure helpers for heading, bolt size, bolt look
 * and rope curve are pinned first, and the later tests rely on those numbers when they read
 * positions and materials back from whole meshes. The bolt() helper supplies the common record
 * that the projectile tests alter one field at a time. Digests at the end catch changes that the
 * targeted checks do not measure.
 */
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/characters/projectile_meshes.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace tw::projectile_meshes_test {
namespace {

// The expected yaw follows atan2(-x, -z), so 0 faces -z and a right turn is negative: velocity (3,
// 0, 0) gives -pi/2. Pitch is the arcsine of the unit direction's y, with that y capped at 0.98,
// which is why straight up yields 1.3704614 rather than pi/2 while dir itself stays (0, 1, 0).
TEST(FlightHeading, DirectionYawAndClimb) {
    struct Case {
        const char* name;
        Vec3 vel, dir;
        float yaw, pitch;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"at rest flies toward -z", {0, 0, 0}, {0, 0, -1}, 0.0f, 0.0f},
             {"|v|^2 of 0.0001 is at rest", {0.01f, 0, 0}, {0, 0, -1}, 0.0f, 0.0f},
             {"toward -z", {0, 0, -8}, {0, 0, -1}, 0.0f, 0.0f},
             {"toward +x turns right", {3, 0, 0}, {1, 0, 0}, -kPi / 2, 0.0f},
             {"toward +z is behind", {0, 0, 2}, {0, 0, 1}, kPi, 0.0f},
             {"straight up: atan2(-0, -0), climbs at most asin 0.98", {0, 5, 0}, {0, 1, 0}, -kPi, 1.3704614f},
             {"diving at 45 degrees", {0, -4, -4}, {0, -0.70710677f, -0.70710677f}, 0.0f, -0.7853982f},
         }) {
        const FlightHeading h = flight_heading(c.vel);
        EXPECT_NEAR(h.dir.x, c.dir.x, 1e-6f) << c.name;
        EXPECT_NEAR(h.dir.y, c.dir.y, 1e-6f) << c.name;
        EXPECT_NEAR(h.dir.z, c.dir.z, 1e-6f) << c.name;
        EXPECT_NEAR(std::abs(h.yaw), std::abs(c.yaw), 1e-6f) << c.name;  // +-pi alike
        // Comparing magnitudes alone would let a left turn pass for a right one, so the sign is
        // checked too wherever yaw is away from the +-pi seam.
        if (std::abs(c.yaw) < 3.0f) EXPECT_NEAR(h.yaw, c.yaw, 1e-6f) << c.name;
        EXPECT_NEAR(h.pitch, c.pitch, 1e-6f) << c.name;
    }
}

TEST(PlainBolt, HalfSizeAndElementLooks) {
    // Half size is the record's size clamped to 0.08..0.55: 0.02 rises to 0.08, 2.0 drops to 0.55
    // and 0.3 passes through. NaN must land on the lower bound, so the result is usable even
    // without a finite input.
    for (const auto& [size, half] : std::initializer_list<std::pair<float, float>>{
             {0.02f, 0.08f}, {2.0f, 0.55f}, {0.3f, 0.3f}, {0.0f, 0.08f}, {std::nanf(""), 0.08f}})
        EXPECT_EQ(plain_bolt_half(size), half) << size;
    struct Case {
        uint8_t element;
        Vec3 colour;
        bool glow;
    };
    // Element 0 is the one look here without glow. Values 4 and 255 share a fallback look, so an
    // element byte outside the known range still gets a colour instead of reading past a table.
    for (const Case& c : std::initializer_list<Case>{{0, {0.72f, 0.54f, 0.30f}, false},
                                                     {1, {0.36f, 0.96f, 0.92f}, true},
                                                     {2, {1.0f, 0.52f, 0.14f}, true},
                                                     {3, {0.78f, 0.34f, 1.0f}, true},
                                                     {4, {1.0f, 0.48f, 0.14f}, true},
                                                     {255, {1.0f, 0.48f, 0.14f}, true}}) {
        const BoltLook l = plain_bolt_look(c.element);
        EXPECT_EQ(l.colour, c.colour) << int(c.element);
        EXPECT_EQ(l.glow, c.glow) << int(c.element);
    }
}

// The bolt flies straight along -z, so its boxes line up with the world axes and their extents can
// be read directly from vertex coordinates. Behind the bolt therefore means a larger z than -3.
ProjectileNet bolt(uint8_t kind, uint8_t element, float size) {
    ProjectileNet p;
    p.kind = kind;
    p.element = element;
    p.size = size;
    p.pos = {2.0f, 1.5f, -3.0f};
    p.vel = {0.0f, 0.0f, -20.0f};
    return p;
}

TEST(PlainBolt, CubeAndTheStreakOfKindThree) {
    MeshBatch b;
    b.add_projectile(bolt(0, 1, 0.02f), 0.0f, 0.0f);
    // One box is 6 faces of 2 triangles with unshared corners: 6 * 2 * 3 = 36 vertices.
    ASSERT_EQ(b.vertices.size(), 36u);
    float top = -1e9f;
    for (const GpuVertex& v : b.vertices) {
        EXPECT_EQ(v.col[3], kBoltMaterial);
        // A zero normal is how glowing geometry is marked in the vertex data; the element 0 bolt
        // further down must carry a real one.
        EXPECT_EQ(mesh_test::normal_of(v), (Vec3{0, 0, 0}));  // element 1 glows
        top = std::max(top, v.pos[1]);
    }
    EXPECT_NEAR(top, 1.5f + 0.08f, 1e-6f);  // size 0.02 draws at half size 0.08
    MeshBatch shaded;
    shaded.add_projectile(bolt(1, 0, 0.2f), 0.0f, 0.0f);
    ASSERT_EQ(shaded.vertices.size(), 36u);
    EXPECT_NE(mesh_test::normal_of(shaded.vertices[0]), (Vec3{0, 0, 0}));
    // Kind 3: a second, glowing box 0.25 m behind the bolt, 2.1 h long.
    MeshBatch streaked;
    streaked.add_projectile(bolt(3, 2, 0.2f), 0.0f, 0.0f);
    ASSERT_EQ(streaked.vertices.size(), 72u);
    float zmin = 1e9f, zmax = -1e9f;
    // The bolt's own cube fills the first 36 vertices, so the streak starts at index 36. Emitting
    // the two in the other order would break this split.
    for (size_t i = 36; i < 72; ++i) {
        const GpuVertex& v = streaked.vertices[i];
        EXPECT_EQ(v.col[3], kGlowMaterial);
        // The streak takes the element's colour brightened by 1.15; element 2 has red 1.0, so 1.15
        // is expected and the value is not clamped to 1.
        EXPECT_NEAR(v.col[0], 1.0f * 1.15f, 1e-6f);
        zmin = std::min(zmin, v.pos[2]), zmax = std::max(zmax, v.pos[2]);
    }
    EXPECT_NEAR(0.5f * (zmin + zmax), -3.0f + 0.25f, 1e-5f);
    // 2.1 h is a half length: with h = 0.2 the box spans 2 * 2.1 * 0.2 = 0.84 m along z.
    EXPECT_NEAR(zmax - zmin, 2.0f * 2.1f * 0.2f, 1e-5f);
}

TEST(CatenaryRope, SagShapeAndSegments) {
    const Vec3 a{0, 2, 0}, z{4, 1, 0};
    // With zero sag the curve must reduce to the straight chord exactly, hence EXPECT_EQ on the
    // vectors and the same a + (z - a) * u form.
    for (const float u : {0.0f, 0.25f, 1.0f / 3.0f, 1.0f}) {
        const Vec3 straight = a + (z - a) * u;
        EXPECT_EQ(catenary_point(a, z, 0.0f, u), straight) << u;
    }
    EXPECT_NEAR(catenary_point(a, z, 0.22f, 0.5f).y, 1.5f - 0.22f, 1e-6f);
    // Both ends must hit their anchors bit for bit, otherwise the rope would show a gap at the
    // hand or the hook.
    EXPECT_EQ(catenary_point(a, z, 0.22f, 0.0f), a);
    EXPECT_EQ(catenary_point(a, z, 0.22f, 1.0f), z);
    EXPECT_NEAR(rope_twist_per_metre(0.024f), 1.0f / (kTwoPi * 0.024f), 1e-3f);
    // The twist is one over the circumference, with the circumference floored at 0.012 m. A radius
    // of 0.001 has a circumference of about 0.0063, so the floor applies and the rate stays near
    // 83.3 instead of 159.
    EXPECT_NEAR(rope_twist_per_metre(0.001f), 1.0f / 0.012f, 1e-3f);
    MeshBatch none;
    // Zero and negative segment counts append nothing, so a caller may pass a computed count
    // without checking it first.
    none.add_catenary_hemp_rope(a, z, 0.22f, kHempColour, 0, 0.024f);
    none.add_catenary_hemp_rope(a, z, 0.22f, kHempColour, -3, 0.024f);
    EXPECT_TRUE(none.vertices.empty());
    MeshBatch one, six;
    one.add_catenary_hemp_rope(a, z, 0.22f, kHempColour, 1, 0.024f);
    six.add_catenary_hemp_rope(a, z, 0.22f, kHempColour, 6, 0.024f);
    ASSERT_FALSE(one.vertices.empty());
    EXPECT_EQ(six.vertices.size(), 6 * one.vertices.size());
    // Half way along, the rope hangs 0.22 m below the chord (1.5 m there).
    float low = 1e9f;
    for (const GpuVertex& v : six.vertices)
        if (std::abs(v.pos[0] - 2.0f) < 0.03f) low = std::min(low, v.pos[1]);
    // The lowest vertex sits one rope radius under the centre line: 1.5 - 0.22 - 0.024 = 1.256.
    // Six segments put a joint at the midpoint, so vertices exist near x = 2.
    EXPECT_NEAR(low, 1.5f - 0.22f - 0.024f, 0.01f);
}

TEST(HookProjectile, RopeOnlyToAThrowerStillStanding) {
    ProjectileNet hook = bolt(kProjectileKindHook, 0, 0.2f);
    hook.owner_id = 42;
    CombatantState thrower;
    thrower.entity_id = 42;
    thrower.pos = {0.0f, 0.0f, 0.0f};
    thrower.yaw = 0.0f;
    std::vector<CombatantState> list = {CombatantState{}, thrower};
    // Draws the same hook against a given combatant list and owner and returns the vertex count.
    // The hook head is constant across calls, so any surplus over the null-list count is rope.
    const auto drawn = [&](const std::vector<CombatantState>* l, uint64_t owner) {
        MeshBatch b;
        b.snapshot_combatants = l;
        ProjectileNet p = hook;
        p.owner_id = owner;
        b.add_projectile(p, 0.5f, 0.5f);
        return b.vertices.size();
    };
    const size_t head = drawn(nullptr, 42);
    ASSERT_GT(head, 0u);
    const size_t with_rope = drawn(&list, 42);
    EXPECT_GT(with_rope, head);
    // Owner 0 means no thrower even though the list starts with a default-constructed record, and
    // 41 matches nobody. Both must fall back to the bare head.
    EXPECT_EQ(drawn(&list, 0), head);
    EXPECT_EQ(drawn(&list, 41), head);
    list[1].phase = CombatPhase::Shattered;
    EXPECT_EQ(drawn(&list, 42), head);
    EXPECT_EQ(find_hook_thrower(&list, 42), nullptr);
    // The rope leaves from the hand: 0.28 m along the thrower's cos/sin yaw, 1.18 m up.
    thrower.yaw = kPi / 2;
    // The offset is (cos yaw, -sin yaw) * 0.28, so a quarter turn moves the hand from +x to -z.
    const Vec3 hand = hook_thrower_hand(thrower);
    EXPECT_NEAR(hand.x, 0.0f, 1e-6f);
    EXPECT_NEAR(hand.y, 1.18f, 1e-6f);
    EXPECT_NEAR(hand.z, -0.28f, 1e-6f);
}

// Records come off the network: a non-finite one draws nothing at all.
TEST(ProjectileMeshes, NonFiniteRecordsDrawNothing) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    // One field is spoiled per pass and the index is printed on failure, so a missing check can be
    // traced to position, velocity or size.
    for (int field = 0; field < 4; ++field) {
        ProjectileNet p = bolt(0, 1, 0.2f);
        if (field == 0) p.pos.x = nan;
        if (field == 1) p.vel.z = -inf;
        if (field == 2) p.size = inf;
        if (field == 3) p.pos.y = inf;
        MeshBatch b;
        b.add_projectile(p, 0.0f, 0.0f);
        EXPECT_TRUE(b.vertices.empty()) << field;
    }
    TempBarrierNet wall;
    wall.half_extents = {1.0f, 1.0f, 0.2f};
    MeshBatch drawn;
    drawn.add_temp_barrier(wall, 0.0f);
    // The intact wall must draw, otherwise the empty results below would prove nothing.
    EXPECT_FALSE(drawn.vertices.empty());
    for (int field = 0; field < 2; ++field) {
        TempBarrierNet w = wall;
        if (field == 0) w.pos.z = nan;
        if (field == 1) w.half_extents.y = inf;
        MeshBatch b;
        b.add_temp_barrier(w, 0.0f);
        EXPECT_TRUE(b.vertices.empty()) << field;
    }
}

// The emitted bytes are the same in every build.
TEST(ProjectileMeshes, GoldenDigests) {
    struct Case {
        const char* name;
        uint64_t digest;
    };
    CombatantState thrower;
    thrower.entity_id = 42;
    thrower.yaw = 0.4f;
    const std::vector<CombatantState> list = {thrower};
    // Each index fills a fresh batch with one piece. The bolt's velocity (3, 4, -12) has length 13
    // and leans on all three axes, so yaw and pitch both affect the bytes.
    const auto build = [&](int which) {
        MeshBatch b;
        b.snapshot_combatants = &list;
        ProjectileNet p = bolt(3, 2, 0.3f);
        p.vel = {3.0f, 4.0f, -12.0f};
        if (which == 0) b.add_projectile(p, 1.7f, 1.7f);
        if (which == 1) b.add_catenary_hemp_rope({0.5f, 2.0f, 0.0f}, {3.0f, 1.2f, -2.0f}, 0.22f, kHempColour, 6, 0.024f);
        if (which == 2) {
            p.kind = kProjectileKindHook;
            p.owner_id = 42;
            b.add_projectile(p, 1.7f, 1.7f);
        }
        return mesh_test::vertex_digest(b.vertices);
    };
    const Case cases[] = {{"streaked bolt", 0x5c9e96b9e0a441adull}, {"hemp rope", 0x768260240e65dd80ull}, {"hook and rope", 0x207d100b2b9f7fa1ull}};
    for (int i = 0; i < 3; ++i) {
        const uint64_t got = build(i);
        // The actual digest is printed in hex, ready to compare with the table when the geometry
        // is changed on purpose.
        EXPECT_EQ(got, cases[i].digest) << cases[i].name << ": 0x" << std::hex << got;
    }
}

}  // namespace
}  // namespace tw::projectile_meshes_test
