// The kraken and the elder whale: arms on the shared joint chain, cut and
// skipped arms, free sway without a ship, the hidden record, the whale's
// maw, and golden digests.
#include "client/mesh/sea/sea_giants.h"

#include "mesh_test_support.h"
#include "shared/scene/kraken_tentacles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

// Gives every arm zero joints and then fills in just one, so the vertices a test sees beyond the
// body come from that arm. The index is used unchecked and must lie within the tentacle array.
RoamingKrakenNet kraken_with_arm(int index, uint8_t joints, uint8_t mode, uint64_t ship) {
    RoamingKrakenNet k;
    k.visible = 1;
    k.position = {40.0f, 0.0f, -25.0f};
    k.heading = 0.4f;
    k.depth = -1.5f;
    // Clearing all arms first keeps the result independent of whatever joint count a default
    // record carries.
    for (KrakenTentacleNet& t : k.tentacles) t.joints = 0;
    KrakenTentacleNet& t = k.tentacles[static_cast<size_t>(index)];
    t.joints = joints;
    t.tentacle_state = mode;
    t.reach = 0.4f;
    t.target_ship_id = ship;
    return k;
}

// Ship id 31 is the one that the arm cases below look up. An arm that names 99 finds no ship in
// this list.
std::vector<ShipState> one_ship() {
    ShipState s;
    s.ship_id = 31;
    s.pos = {52.0f, 0.2f, -20.0f};
    s.yaw = 1.1f;
    s.hull_class = 2;
    return {s};
}

// Draws the same kraken twice, once with the arm and once with zero joints, and subtracts, so the
// body cancels out. Mode 0 and an empty ship list leave the arm in free sway. The subtraction is
// unsigned, so it relies on the arm never removing vertices.
size_t arm_verts(int index, uint8_t joints) {
    const std::vector<ShipState> ships;
    MeshBatch with, none;
    add_roaming_kraken(with, kraken_with_arm(index, joints, 0, 0), ships, 3.0f);
    add_roaming_kraken(none, kraken_with_arm(index, 0, 0, 0), ships, 3.0f);
    return with.vertices.size() - none.vertices.size();
}

// The limit is on the squared distance: 1e-8 means within 1e-4 of the point.
bool has_vertex_at(const MeshBatch& b, const Vec3& p) {
    for (const GpuVertex& v : b.vertices)
        if (length_sq(mesh_test::pos_of(v) - p) < 1e-8f) return true;
    return false;
}

TEST(RoamingKraken, ArmsBySegmentCount) {
    const size_t whole = arm_verts(2, 8);
    // The segment size below is a plain division by 8, so the test stops here if a whole arm does
    // not split evenly.
    ASSERT_EQ(whole % 8, 0u);
    const size_t segment = whole / 8;
    const size_t stump = arm_verts(2, 1) - segment;  // a cut arm ends in a stump and a wound
    EXPECT_GT(stump, 0u);
    // Counts above 8 are held to 8 and count as uncut, so 12 joints give the same arm as 8, with
    // no stump. Three joints give three segments plus the stump. Zero joints add nothing at all,
    // not even the stump.
    struct Case {
        uint8_t joints;
        size_t verts;
    } const cases[] = {{8, 8 * segment}, {12, 8 * segment}, {3, 3 * segment + stump}, {7, 7 * segment + stump}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(arm_verts(2, c.joints), c.verts) << int(c.joints);
}

TEST(RoamingKraken, ArmsLieOnTheSharedJointChain) {
    const std::vector<ShipState> ships = one_ship();
    struct Case {
        const char* name;
        int index;
        uint8_t joints, mode;
        uint64_t ship;
    } const cases[] = {
        {"free sway", 1, 8, 0, 0},      {"hull clamp", 4, 8, 2, 31},   {"cut deck sweep", 0, 5, 1, 31},
        {"snatch, no such ship", 3, 6, 3, 99}, {"mode 0 with a ship", 6, 8, 0, 31},
    };
    // Each arm is worked out twice, by the mesh builder and by the shared joint function, from the
    // same record, ship list and time. The time of 2.5 must match in both calls, or the two poses
    // could differ.
    for (const Case& c : cases) {
        const RoamingKrakenNet k = kraken_with_arm(c.index, c.joints, c.mode, c.ship);
        MeshBatch b;
        add_roaming_kraken(b, k, ships, 2.5f);
        const KrakenTentacleNet& arm = k.tentacles[static_cast<size_t>(c.index)];
        std::array<Vec3, kKrakenMaxJoints> joints{};
        int count = 0;
        // Gives no ship for id 0 or 99, and the joint function then gets that result as its ship
        // argument.
        const ShipState* ship = find_ship(&ships, c.ship);
        compute_kraken_tentacle_joints(k.position, k.heading, k.depth, c.index, arm, ship, 2.5f, joints, count);
        // A chain has one more point than it has segments: 5 joints give 6 points, 8 give 9. A
        // wrong count stops the test before the loop below indexes the array with it.
        ASSERT_EQ(count, std::min<int>(c.joints, 8) + 1) << c.name;
        // The root, from its anchor ring.
        const float theta = kTwoPi * static_cast<float>(c.index) / 8.0f + k.heading + 0.34f;
        // Even arms are rooted on a ring of radius 6.8 and odd arms on one of 5.8. Arm 4 has theta
        // = pi + 0.4 + 0.34, about 3.88, at radius 6.8.
        const float a = c.index % 2 == 0 ? 6.8f : 5.8f;
        EXPECT_NEAR(joints[0].x, k.position.x + a * std::cos(theta), 1e-4f) << c.name;
        // With depth -1.5 the root sits at y = -2.35, whatever the arm's index or mode.
        EXPECT_NEAR(joints[0].y, k.depth - 0.85f, 1e-6f) << c.name;
        // The skin tubes are capped on every joint of the chain.
        for (int j = 0; j < count; ++j) EXPECT_TRUE(has_vertex_at(b, joints[static_cast<size_t>(j)])) << c.name << j;
    }
    // A ship-bound mode whose ship is missing sways as mode 0 does.
    MeshBatch missing, free;
    // The two krakens differ only in the arm's mode and ship id, so equal digests mean that
    // neither reaches the vertices when no ship is found.
    add_roaming_kraken(missing, kraken_with_arm(3, 6, 3, 99), ships, 2.5f);
    add_roaming_kraken(free, kraken_with_arm(3, 6, 0, 0), ships, 2.5f);
    EXPECT_EQ(mesh_test::vertex_digest(missing.vertices), mesh_test::vertex_digest(free.vertices));
}

TEST(RoamingKraken, HiddenRecordAddsNothingAndTaper) {
    RoamingKrakenNet k = kraken_with_arm(0, 8, 0, 0);
    // The arm keeps its 8 joints, so an empty batch can only be due to the visible flag.
    k.visible = 0;
    MeshBatch b;
    add_roaming_kraken(b, k, {}, 1.0f);
    EXPECT_TRUE(b.vertices.empty());
    EXPECT_FLOAT_EQ(kraken_arm_radius(0.0f), 0.68f);
    EXPECT_NEAR(kraken_arm_radius(1.0f), 0.1428f, 1e-4f);
    // The taper stops at 1: a parameter of 3 gives the tip radius again, 0.68 * 0.21 = 0.1428.
    EXPECT_NEAR(kraken_arm_radius(3.0f), 0.1428f, 1e-4f);
}

TEST(ElderWhale, MawShowsBaleenAndThroatOnlyWhenOpen) {
    ElderWhaleOceanNet w;
    w.position = {100.0f, 0.0f, 50.0f};
    w.heading = 0.8f;
    // Works on a copy of the whale, so calls differ only in the dive value, which is what opens
    // the maw.
    const auto verts = [&](float maw) {
        ElderWhaleOceanNet c = w;
        c.dive = maw;
        MeshBatch b;
        add_elder_whale_ocean(b, c, 1.0f);
        return b.vertices.size();
    };
    // Eleven tubes with the sides and caps expected of the baleen plates. Only their vertex count
    // is read, so where they lie does not matter.
    MeshBatch plates;
    for (int k = 0; k < 11; ++k)
        plates.add_local_tube(Transform{}, {float(k), 0, 0}, {float(k), -1, 0}, 0.16f, 0.08f, {1, 1, 1}, 5, -0.9f, 0.0f, true);
    // A dive of 0.12 still counts as shut. At 0.5 the mesh gains exactly the eleven plates and one
    // box for the throat.
    EXPECT_EQ(verts(0.12f), verts(0.0f));
    EXPECT_EQ(verts(0.5f), verts(0.0f) + plates.vertices.size() + mesh_test::kBoxVerts);
}

TEST(SeaGiants, GoldenDigests) {
    const std::vector<ShipState> ships = one_ship();
    RoamingKrakenNet k = kraken_with_arm(0, 8, 0, 0);
    // Varies the arms so that one digest covers cut arms and the different modes: arm 1 gets 2
    // joints and mode 1, arm 4 gets 5 joints and mode 0. Arm 0 stays whole and free.
    for (size_t i = 1; i < k.tentacles.size(); ++i) {
        k.tentacles[i].joints = static_cast<uint8_t>(i + 1);
        k.tentacles[i].tentacle_state = static_cast<uint8_t>(i % 4);
        k.tentacles[i].target_ship_id = 31;
        k.tentacles[i].sweep = 0.3f;
    }
    MeshBatch kraken, whale;
    add_roaming_kraken(kraken, k, ships, 4.25f);
    ElderWhaleOceanNet w;
    w.position = {-30.0f, 0.0f, 80.0f};
    w.heading = -0.6f;
    w.dive = 0.7f;
    w.dive_offset = 0.9f;
    add_elder_whale_ocean(whale, w, 4.25f);
    // The digest depends on every input above, the time included. After an intended change of
    // shape, the new constant can be read from the hex in the failure message.
    EXPECT_EQ(mesh_test::vertex_digest(kraken.vertices), 0xbfd89ed7c90191a5ull) << "kraken 0x" << std::hex << mesh_test::vertex_digest(kraken.vertices);
    EXPECT_EQ(mesh_test::vertex_digest(whale.vertices), 0x4feaa7456cde7199ull) << "whale 0x" << std::hex << mesh_test::vertex_digest(whale.vertices);
}

}  // namespace
}  // namespace tw
