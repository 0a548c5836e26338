// The reins on a ridden steed's controls.
#include "shared/character/mount_reins.h"

#include <gtest/gtest.h>

#include "shared/character/ladders_mounts.h"

namespace tw {
namespace {

// The steed heads along -z, so speed 5.5 gives velocity.z = -5.5. Its flags hold at most the
// grounded bit, so a rearing bit found after the call was set by the call.
SkeletalMountNet reins_steed(float speed, bool grounded, uint8_t settle = 0) {
    SkeletalMountNet m;
    m.velocity = Vec3{0.0f, 0.0f, -speed};
    m.mount_flags = grounded ? mount_fields::kGrounded : 0;
    m.motion_timer = settle;
    return m;
}

TEST(MountReinControls, PullStopAndReleaseTable) {
    struct Row {
        const char* name;
        float steer, pull;
        bool release;
        float speed;
        bool grounded;
        uint8_t settle;
        float side_in, fwd_in;
        float side, fwd;
        bool gallop, stopped;
    };
    // The steer replaces the sideways stick only when it is the larger of the two: -0.8 beats 0.3,
    // while 0.2 leaves -0.5 alone. A pull of 0.5 turns a forward stick of 1 into -0.5. At pull
    // 0.72 the short stop needs ground, a zero settle timer and enough speed: 5.5 stops, 5.4 does
    // not.
    const Row rows[] = {
        {"slack reins change nothing", 0.0f, 0.05f, false, 3.0f, true, 0, 0.3f, 0.5f, 0.3f, 0.5f, true, false},
        {"a stronger steer turns", -0.8f, 0.0f, false, 3.0f, true, 0, 0.3f, 0.5f, -0.8f, 0.5f, true, false},
        {"a weaker steer leaves the stick", 0.2f, 0.0f, false, 3.0f, true, 0, -0.5f, 0.5f, -0.5f, 0.5f, true, false},
        {"a pull holds back", 0.0f, 0.5f, false, 3.0f, true, 0, 0.0f, 1.0f, 0.0f, -0.5f, false, false},
        {"a hard pull at speed stops short", 0.0f, 0.72f, false, 5.5f, true, 0, 0.0f, 1.0f, 0.0f, -0.72f, false, true},
        {"slower, no stop", 0.0f, 0.72f, false, 5.4f, true, 0, 0.0f, 1.0f, 0.0f, -0.72f, false, false},
        {"in the air, no stop", 0.0f, 1.0f, false, 9.0f, false, 0, 0.0f, 1.0f, 0.0f, -1.0f, false, false},
        {"while settling, no second stop", 0.0f, 1.0f, false, 9.0f, true, 7, 0.0f, 1.0f, 0.0f, -1.0f, false, false},
        {"the pull beats a release", 0.0f, 0.3f, true, 3.0f, true, 0, 0.0f, 0.5f, 0.0f, -0.3f, false, false},
        {"a release gallops", 0.0f, 0.0f, true, 3.0f, true, 0, 0.0f, 0.2f, 0.0f, 1.0f, true, false},
    };
    for (const Row& r : rows) {
        SkeletalMountNet m = reins_steed(r.speed, r.grounded, r.settle);
        float side = r.side_in;
        float fwd = r.fwd_in;
        uint16_t buttons = r.release || r.gallop ? kMountBtnGallop : 0;
        // Pulled rows enter with the gallop bit set, so finding it clear shows that the pull
        // removed it.
        if (r.pull > 0.08f) buttons = kMountBtnGallop;
        apply_mount_rein_controls(m, r.steer, r.pull, r.release, side, fwd, buttons);
        EXPECT_FLOAT_EQ(side, r.side) << r.name;
        EXPECT_FLOAT_EQ(fwd, r.fwd) << r.name;
        EXPECT_EQ((buttons & kMountBtnGallop) != 0, r.gallop) << r.name;
        EXPECT_EQ((m.mount_flags & mount_fields::kRearing) != 0, r.stopped) << r.name;
        // A short stop keeps 0.35 of the speed, so -5.5 becomes -1.925; other rows must leave the
        // velocity untouched.
        EXPECT_FLOAT_EQ(m.velocity.z, r.stopped ? -r.speed * 0.35f : -r.speed) << r.name;
        if (r.stopped) {
            EXPECT_EQ(m.motion_timer, 215);
        }
    }
}

}  // namespace
}  // namespace tw
