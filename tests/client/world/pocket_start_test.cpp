#include "client/world/pocket_start.h"

#include "client/world/pocket_schedule.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The local room opens with the hanging skull swinging as if just tapped:
// every other toy is still, and a pet in the room goes after the skull
// rather than wandering.
TEST(PocketStart, TheRoomOpensWithTheHangingSkullSwinging) {
    const std::vector<PlacedPocketToy> toys = starting_pocket_toys();
    const std::vector<PocketToyJiggleState> swings = starting_pocket_jiggles(toys);
    ASSERT_EQ(swings.size(), toys.size());
    for (size_t i = 0; i < toys.size(); ++i) {
        const PocketToyJiggleState& j = swings[i];
        EXPECT_EQ(j.toy_id, toys[i].toy_id);
        EXPECT_EQ(j.tap_count, 0u);
        if (toys[i].kind == PocketToyKind::HangingSkullPendulum) {
            EXPECT_FLOAT_EQ(j.angle, 0.24f);
            EXPECT_FLOAT_EQ(j.angular_velocity, 1.45f);
            EXPECT_FLOAT_EQ(j.tap_tone, 0.28f);
            EXPECT_FLOAT_EQ(j.attention_s, 4.5f);
        } else {
            EXPECT_EQ(j.angle, 0.0f) << "toy " << j.toy_id;
            EXPECT_EQ(j.angular_velocity, 0.0f) << "toy " << j.toy_id;
            EXPECT_EQ(j.attention_s, 0.0f) << "toy " << j.toy_id;
        }
    }
    PocketPetScheduleSample wander;
    wander.activity = kPetWander;
    const PocketPetScheduleSample s = apply_pocket_jiggle_pounce_override(wander, 101, toys, swings, 0.0f);
    EXPECT_EQ(s.activity, kPetPounce);
    EXPECT_EQ(s.target_kind, static_cast<uint8_t>(PocketToyKind::HangingSkullPendulum));
    EXPECT_EQ(s.target_toy_id, 3u);
}

}  // namespace
}  // namespace tw
