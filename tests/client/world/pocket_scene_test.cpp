// The pocket crypt scene: the schedule's fixed epoch, the toy layout hash at
// hundredths, the two
// lights of the crypt, and the pocket view's camera.
#include "client/world/pocket_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tw {
namespace {

// The ids 1, 3 and 7 differ from the list positions. The hash test relies on the order, since it
// nudges the first toy, whose x is -2.0, and turns the last.
std::vector<PlacedPocketToy> pocket_test_toys() {
    return {{1, PocketToyKind{0}, 0, {-2.0f, 0.0f, 1.0f}, 0.0f}, {3, PocketToyKind::HangingSkullPendulum, 2, {-0.85f, 3.16f, -0.75f}, 0.0f},
            {7, PocketToyKind{6}, 6, {2.3f, 0.0f, 0.9f}, -0.35f}};
}

TEST(PocketScene, TheScheduleClockStartsAtItsEpoch) {
    EXPECT_EQ(pocket_schedule_unix_ms(0.0), 1763926800000);
    EXPECT_EQ(pocket_schedule_unix_ms(2.5), 1763926802500);
    // NaN has no defined conversion to an integer, so the clock is expected to answer with the
    // epoch, as for zero.
    EXPECT_EQ(pocket_schedule_unix_ms(std::nan("")), 1763926800000);
}

TEST(PocketScene, TheLayoutHashSeesHundredthsAndNothingFiner) {
    const std::vector<PlacedPocketToy> toys = pocket_test_toys();
    const uint64_t h = compute_pocket_layout_hash(toys);
    std::vector<PlacedPocketToy> nudged = toys, moved = toys, fewer = toys, turned = toys;
    nudged[0].pos.x += 0.002f;  // rounds to the same hundredth
    // From -2.0, adding 0.002 gives -1.998, still -200 hundredths, while adding 0.01 gives -1.99,
    // or -199, and must change the hash.
    moved[0].pos.x += 0.01f;
    fewer.pop_back();
    turned[2].yaw += 0.02f;
    EXPECT_EQ(compute_pocket_layout_hash(nudged), h);
    EXPECT_NE(compute_pocket_layout_hash(moved), h);
    EXPECT_NE(compute_pocket_layout_hash(fewer), h);
    EXPECT_EQ(compute_pocket_layout_hash(turned), h) << "the yaw is not hashed";
    EXPECT_NE(compute_pocket_layout_hash({}), h);
}

TEST(PocketScene, TheCryptSceneAddsItsRoomCompanionsAndTwoLights) {
    const std::vector<PlacedPocketToy> toys = pocket_test_toys();
    std::vector<PocketToyJiggleState> jiggles(toys.size());
    const std::vector<PocketPetRef> pets = {{101, 3, true}, {105, 1, false}};
    // The inputs hold pointers to the three lists, so these locals must stay alive until the scene
    // has been added.
    PocketSceneInputs in{&toys, &jiggles, &pets, 0.0f};
    PocketSceneState st;
    MeshBatch batch;
    LightManager lights;
    add_pocket_crypt_scene(st, in, 12.0, batch, lights);
    EXPECT_EQ(st.pets.size(), 2u);
    EXPECT_EQ(st.layout_hash, compute_pocket_layout_hash(toys));
    EXPECT_FALSE(st.grate_open) << "both pets are fed and none walks in";
    // A box is 12 triangles, or 36 vertices. The bound is 2 boxes, plus 3 for the toys and 4 for
    // the two pets: 9 boxes, or 324 vertices.
    EXPECT_GE(batch.vertices.size(), 36u * (2 + toys.size() + 2 * pets.size()));
    // Both counts are asserted because the references below index the list directly.
    ASSERT_EQ(st.lights_added, 2);
    ASSERT_EQ(lights.lights().size(), 2u);
    const DynamicLight& warm = lights.lights()[0];
    const DynamicLight& green = lights.lights()[1];
    EXPECT_FLOAT_EQ(warm.position.x, -1.56f);
    EXPECT_FLOAT_EQ(warm.radius, 8.5f);
    EXPECT_FLOAT_EQ(warm.intensity, 2.8f);
    EXPECT_FLOAT_EQ(warm.flicker_phase, 1.47f);
    EXPECT_FLOAT_EQ(warm.shadow_weight, 1.2f);
    EXPECT_FLOAT_EQ(green.position.y, 1.85f);
    EXPECT_FLOAT_EQ(green.color.y, 0.96f);
    EXPECT_FLOAT_EQ(green.radius, 9.5f);
    EXPECT_FLOAT_EQ(green.y_min, -100000.0f);
    EXPECT_FLOAT_EQ(green.y_max, 100000.0f);
}

TEST(PocketScene, ThePocketViewSwaysAndTurnsWithItsYaw) {
    const CameraPose rest = pocket_camera_pose(0.0, 0.0f);
    EXPECT_FLOAT_EQ(rest.eye.x, 0.0f);
    EXPECT_FLOAT_EQ(rest.eye.y, 2.38f);
    EXPECT_FLOAT_EQ(rest.eye.z, 4.82f);
    EXPECT_FLOAT_EQ(rest.target.z, -0.82f);
    EXPECT_TRUE(rest.focus_valid);
    EXPECT_FLOAT_EQ(rest.focus.z, 0.35f);
    const CameraPose turned = pocket_camera_pose(10.0, 0.5f);
    // At time 10 the sway gives 0.16 × sin 2.8 = 0.054 and the yaw adds 0.85 × sin 0.5 = 0.408, so
    // the eye stands near x = 0.461.
    EXPECT_NEAR(turned.eye.x, 0.16f * std::sin(2.8f) + 0.85f * std::sin(0.5f), 1e-5f);
}

}  // namespace
}  // namespace tw
