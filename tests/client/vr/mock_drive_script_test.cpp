// The mock runtime's driven-input script: head and hand steps read in file
// order with every value; a bad line, a number out of range, an overlong
// script or too many steps refuse the whole script and leave the steps
// already held alone.
#include "client/vr/mock_drive_script.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tw::vr {
namespace {

// One hand line in field order: frame, hand, valid flag, position (3), orientation (4, w last),
// linear velocity (3), angular velocity (3), trigger, grip, thumbstick (2), then primary,
// secondary and thumb click. The closing newline matters, since both tests append another line
// straight after it.
constexpr const char* kRightHand =
    "hand 5 right 1  0.3 1.2 -0.4  0 0 0 1  0.5 0 -1  0 2 0  0.75 0.25  -0.5 1  1 0 1\n";

TEST(MockDriveScript, ReadsHeadAndHandStepsInOrder) {
    // The comment line and the blank line must add no step, so five lines of text give three
    // steps.
    const std::string text = std::string("# the head turns, then the right hand grips\n\n") +
                             "head 0 0 1.62 0  0 0.7071 0 0.7071\n" + kRightHand +
                             "hand 9 left 0 -0.2 1.1 -0.3 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    std::vector<MockDriveStep> steps;
    std::string why;
    ASSERT_TRUE(parse_mock_drive_script(text, steps, &why)) << why;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].target, DriveTarget::Head);
    EXPECT_EQ(steps[0].frame, 0u);
    EXPECT_EQ(steps[0].head_position, (Vec3{0.0f, 1.62f, 0.0f}));
    EXPECT_EQ(steps[0].head_orientation, (Quat{0.0f, 0.7071f, 0.0f, 0.7071f}));
    const MockDriveStep& r = steps[1];
    EXPECT_EQ(r.target, DriveTarget::Hand);
    EXPECT_EQ(r.frame, 5u);
    EXPECT_EQ(r.hand, VrHand::Right);
    const VrControllerSample& c = r.sample;
    EXPECT_EQ(c.valid, 1);
    // These comparisons are exact, so each number must parse to the very float its literal gives,
    // with no tolerance for rounding.
    EXPECT_EQ(c.position[0], 0.3f);
    EXPECT_EQ(c.position[2], -0.4f);
    EXPECT_EQ(c.orientation[3], 1.0f);
    EXPECT_EQ(c.linear_velocity[0], 0.5f);
    EXPECT_EQ(c.linear_velocity[2], -1.0f);
    EXPECT_EQ(c.angular_velocity[1], 2.0f);
    EXPECT_EQ(c.trigger, 0.75f);
    EXPECT_EQ(c.grip, 0.25f);
    EXPECT_EQ(c.thumbstick[0], -0.5f);
    EXPECT_EQ(c.thumbstick[1], 1.0f);
    EXPECT_EQ(c.primary, 1);
    EXPECT_EQ(c.secondary, 0);
    EXPECT_EQ(c.thumb_click, 1);
    EXPECT_EQ(steps[2].hand, VrHand::Left);
    // A sample whose valid flag is 0 is still kept as a step rather than dropped.
    EXPECT_EQ(steps[2].sample.valid, 0);
}

TEST(MockDriveScript, RefusesTheWholeScriptForOneBadLine) {
    std::string many;
    for (size_t i = 0; i <= kMaxDriveScriptSteps; ++i) many += "head 1 0 1.6 0 0 0 0 1\n";
    // One byte over the limit and all a single comment, so nothing but its size can refuse it;
    // that message carries no line number.
    const std::string huge(kMaxDriveScriptBytes + 1, '#');
    std::string overlong = "hand 0 left";
    for (int i = 0; i < 30; ++i) overlong += " 1";
    struct Case {
        const char* name;
        std::string text;
        const char* why;
    };
    // The first case puts a good line before the bad one, which shows that a step already read is
    // not handed out when a later line fails. A NaN or a number with trailing junk is reported as
    // a pose out of range, not as a wrong count of values.
    for (const Case& c : std::initializer_list<Case>{
             {"unknown step", std::string(kRightHand) + "fly 3\n", "line 2: unknown step"},
             {"unknown hand", "hand 5 middle 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0\n", "line 1: unknown hand"},
             {"a value short", "head 0 0 1.62 0 0 0 0\n",
              "line 1: a head step takes a frame, a position and an orientation"},
             {"trailing value", "head 0 0 1.62 0 0 0 0 1 7\n",
              "line 1: a head step takes a frame, a position and an orientation"},
             {"NaN position", "head 0 nan 1.62 0 0 0 0 1\n", "line 1: head pose out of range"},
             {"zero orientation", "head 0 0 1.62 0 0 0 0 0\n", "line 1: head pose out of range"},
             {"far away", "head 0 0 1001 0 0 0 0 1\n", "line 1: head pose out of range"},
             {"trigger above 1", "hand 0 left 1 0 1 0 0 0 0 1 0 0 0 0 0 0 1.5 0 0 0 0 0 0\n",
              "line 1: hand sample out of range"},
             {"button 2", "hand 0 left 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 2 0 0\n",
              "line 1: hand sample out of range"},
             {"infinite velocity", "hand 0 left 1 0 1 0 0 0 0 1 inf 0 0 0 0 0 0 0 0 0 0 0 0\n",
              "line 1: hand sample out of range"},
             {"negative frame", "head -1 0 1.6 0 0 0 0 1\n", "line 1: bad frame number"},
             {"frame past the cap", "head 1000001 0 1.6 0 0 0 0 1\n", "line 1: bad frame number"},
             {"number with junk", "head 0 0 1.6x 0 0 0 0 1\n", "line 1: head pose out of range"},
             {"too many values", overlong, "line 1: too many values"},
             {"too many steps", many, "line 257: more than 256 steps"},
             {"too large", huge, "script larger than 64 KiB"},
         }) {
        SCOPED_TRACE(c.name);
        // A marker step with frame 77 goes in, so a parser that cleared, appended to or overwrote
        // the caller's list on failure would be caught below.
        std::vector<MockDriveStep> steps(1);
        steps[0].frame = 77;
        std::string why;
        EXPECT_FALSE(parse_mock_drive_script(c.text, steps, &why));
        EXPECT_EQ(why, c.why);
        ASSERT_EQ(steps.size(), 1u);  // untouched
        EXPECT_EQ(steps[0].frame, 77u);
        // The reason is optional: a null pointer for it must still give a plain refusal.
        EXPECT_FALSE(parse_mock_drive_script(c.text, steps, nullptr));
    }
}

}  // namespace
}  // namespace tw::vr
