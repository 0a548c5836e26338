// The hinged door step: a door burst open holds, then swings shut; one opened
// by hand stays open; the swing never passes its stop.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;

// The door starts as a burst leaves it: its angle of 1.95 is already beyond the target of
// 1.5707964 and its rate of 16 still carries it outward, so the step has to bring it back before
// it can settle.
HingedDoorRuntime dh_burst_door(float hold_s) {
    HingedDoorRuntime d;
    d.def.hinge = Vec3{0, 0, 2};
    d.def.width = 1.2f;
    d.def.height = 2.2f;
    d.def.swing = 1.0f;
    d.target_angle = 1.5707964f;
    d.door_angle = 1.95f;
    d.swing_rate = 16.0f;
    d.hold_s = hold_s;
    d.open = 1;
    return d;
}

void dh_step_ticks(ArenaSim& sim, int n) {
    for (int i = 0; i < n; ++i) sim.step_hinged_doors();
}

TEST(HingedDoorStep, ABurstDoorHoldsOpenForItsHoldTimeThenSwingsShut) {
    struct Case { const char* name; float hold_s; int open_ticks; };
    // At 60 ticks a second, 5 s is 300 ticks and 4 s is 240. The checks fall 2 ticks either side
    // of that, at 298 and 302 for the first case, which leaves room for rounding in the countdown.
    for (const Case& c : std::initializer_list<Case>{{"axe, 5 s", 5.0f, 300}, {"kick, 4 s", 4.0f, 240}}) {
        auto sim = make_region();
        sim->hinged_doors = {dh_burst_door(c.hold_s)};
        dh_step_ticks(*sim, c.open_ticks - 2);
        const HingedDoorRuntime& d = sim->hinged_doors[0];
        EXPECT_EQ(d.open, 1) << c.name << ": still held";
        EXPECT_NEAR(d.door_angle, 1.5707964f, 0.02f) << c.name << ": settled on its target";
        dh_step_ticks(*sim, 4);
        EXPECT_EQ(d.open, 0) << c.name << ": the hold ran out";
        EXPECT_EQ(d.hold_s, 0.0f) << c.name;
        dh_step_ticks(*sim, 300);
        EXPECT_EQ(d.door_angle, 0.0f) << c.name << ": shut and at rest";
        EXPECT_EQ(d.swing_rate, 0.0f) << c.name;
    }
}

TEST(HingedDoorStep, AnOpeningByHandHasNoHoldAndStaysOpen) {
    auto sim = make_region();
    HingedDoorRuntime d = dh_burst_door(0.0f);
    d.door_angle = 0.0f;
    d.swing_rate = 0.0f;
    sim->hinged_doors = {d};
    // 900 ticks are 15 s, three times the longest hold used above, so a hold of 0 must mean no
    // timed closing rather than one that has already run out.
    dh_step_ticks(*sim, 900);
    EXPECT_EQ(sim->hinged_doors[0].open, 1);
    EXPECT_EQ(sim->hinged_doors[0].door_angle, 1.5707964f) << "snapped onto its target";
}

TEST(HingedDoorStep, TheSwingNeverPassesTheStop) {
    auto sim = make_region();
    HingedDoorRuntime d = dh_burst_door(5.0f);
    d.target_angle = -1.5707964f;
    d.door_angle = -1.95f;
    d.swing_rate = -400.0f;   // flung far past the stop
    sim->hinged_doors = {d};
    for (int i = 0; i < 60; ++i) {
        sim->step_hinged_doors();
        // At a rate of -400 one tick would add about -6.7 to the angle, so the limit has to act
        // within the tick itself. The absolute value is checked because this door opens to the
        // negative side.
        ASSERT_LE(std::fabs(sim->hinged_doors[0].door_angle), 1.95f) << "tick " << i;
    }
}

}  // namespace
}  // namespace tw
