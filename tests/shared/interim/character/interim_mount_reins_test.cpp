// What the reins do to a ridden steed's controls: the turn, a pull that drops
// the gallop and rears a fast steed, and a spur.
#include <gtest/gtest.h>

#include <cmath>

#include "shared/interim/character/interim_mount_reins.h"
#include "shared/character/ladders_mounts.h"

namespace tw {
namespace {

// The steed runs along -z, so a loss of speed shows as a smaller negative velocity.z.
SkeletalMountNet running_steed(float speed_mps) {
    SkeletalMountNet m;
    m.velocity = Vec3{0.0f, 0.0f, -speed_mps};
    m.mount_flags = mount_fields::kGrounded;
    return m;
}

TEST(MountReins, PullTurnAndSpurRewriteTheControls) {
    struct Case {
        const char* name;
        float pull, turn;
        bool spur;
        float move_z;
        float speed_mps;
        uint8_t rear_timer;
        bool rears;
        bool gallop_kept;
        float want_z;
    };
    // The rows stand on both sides of each limit. The gallop survives a pull of 0.08 but not 0.09;
    // a rear needs a pull of 0.72, not 0.71, and 5.5 m/s, not 5.4. A spur lifts move_z to 1 only
    // with slack reins and more than a slight forward input: 0.5 becomes 1, while 0.15 stays.
    const Case cases[] = {
        {"slack reins", 0.0f, 0.3f, false, 0.5f, 8.0f, 0, false, true, 0.5f},
        {"pull at the slack limit", 0.08f, 0.0f, false, 0.5f, 8.0f, 0, false, true, 0.5f},
        {"light pull drops the gallop", 0.09f, 0.0f, false, 0.5f, 8.0f, 0, false, false, 0.5f},
        {"hard pull at speed rears", 0.72f, 0.0f, false, -0.72f, 5.5f, 0, true, false, -0.72f},
        {"hard pull too slow", 0.72f, 0.0f, false, -0.72f, 5.4f, 0, false, false, -0.72f},
        {"hard pull while already rearing", 1.0f, 0.0f, false, -1.0f, 9.0f, 30, false, false, -1.0f},
        {"nearly hard pull", 0.71f, 0.0f, false, -0.71f, 9.0f, 0, false, false, -0.71f},
        {"spur going forward", 0.0f, 0.0f, true, 0.5f, 3.0f, 0, false, true, 1.0f},
        {"spur barely forward", 0.0f, 0.0f, true, 0.15f, 3.0f, 0, false, true, 0.15f},
        {"spur while pulling", 0.5f, 0.0f, true, 0.5f, 3.0f, 0, false, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletalMountNet m = running_steed(c.speed_mps);
        // Only the timer is set here, not the rearing flag, so in the row with 30 it is the
        // running timer alone that holds back a second rear.
        m.motion_timer = c.rear_timer;
        float mx = 0.9f;
        float mz = c.move_z;
        uint16_t buttons = kMountBtnGallop | kMountBtnLeap;
        apply_mount_rein_controls(m, c.pull, c.turn, c.spur, mx, mz, buttons);
        // mx went in as 0.9, a value no row uses for its turn, so a match proves that the rein
        // replaces the stick input rather than adding to it.
        EXPECT_EQ(mx, c.turn) << "the rein turn steers";
        EXPECT_EQ(mz, c.want_z);
        EXPECT_EQ((buttons & kMountBtnGallop) != 0, c.gallop_kept);
        EXPECT_NE(buttons & kMountBtnLeap, 0) << "other buttons pass";
        EXPECT_EQ((m.mount_flags & mount_fields::kRearing) != 0, c.rears);
        if (c.rears) {
            EXPECT_EQ(m.motion_timer, kMountRearStart);
            // Rearing keeps 35 % of the speed: 5.5 m/s falls to 1.925 m/s.
            EXPECT_FLOAT_EQ(m.velocity.z, -c.speed_mps * 0.35f);
        } else {
            EXPECT_EQ(m.velocity.z, -c.speed_mps);
        }
    }
}

// A full pull at 9 m/s would rear a grounded steed with no timer running; without the grounded
// flag it must not.
TEST(MountReins, AnAirborneSteedDoesNotRear) {
    SkeletalMountNet m = running_steed(9.0f);
    m.mount_flags = 0;
    float mx = 0.0f, mz = -1.0f;
    uint16_t b = 0;
    apply_mount_rein_controls(m, 1.0f, 0.0f, false, mx, mz, b);
    EXPECT_EQ(m.mount_flags & mount_fields::kRearing, 0);
}

// A pull that is no number counts as slack, so the gallop stays and nothing rears. The infinite
// turn becomes 0 instead of being clamped to 1, and the spur does not lift the unreadable move_z
// to 1.
TEST(MountReins, NonFiniteValuesReadZero) {
    SkeletalMountNet m = running_steed(9.0f);
    float mx = 0.4f, mz = NAN;
    uint16_t b = kMountBtnGallop;
    apply_mount_rein_controls(m, NAN, INFINITY, true, mx, mz, b);
    EXPECT_EQ(mx, 0.0f);
    EXPECT_EQ(mz, 0.0f);
    EXPECT_NE(b & kMountBtnGallop, 0);
    EXPECT_EQ(m.mount_flags & mount_fields::kRearing, 0);
}

}  // namespace
}  // namespace tw
