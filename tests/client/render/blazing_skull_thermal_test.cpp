/*
 * Checks evaluate_blazing_skull_thermal against values worked out by hand: heat, velocity, time
 * and seed go in; colours, intensity, lean and stretch come out. The tests split the inputs, so a
 * failure points to heat, to motion or to flicker. The expected numbers repeat the formula's
 * constants, so retuning one of those means updating the cases here too.
 */
#include "client/render/blazing_skull_thermal.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tw::blazing_skull_thermal_test {
namespace {

using martial::BlazingSkullThermal;
using martial::evaluate_blazing_skull_thermal;

void expect_vec_near(const Vec3& got, const Vec3& want, const char* name) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << name;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << name;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << name;
}

TEST(BlazingSkullThermal, HeatSetsTheIntensityAndColours) {
    // At time 0 with seed 0 the flicker is 0.88 + 0.06 = 0.94 of the base.
    struct Case {
        const char* name;
        uint8_t heat;
        // Intensity before the flicker is applied.
        float base;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"cold: as just lit", 0, 0.813f},
             {"heat 19 is below 0.15 of full", 19, 0.813f},
             {"heat 20 follows the heat", 20, 0.78f + 0.22f * 20.0f / 127.0f},
             {"half heat", 64, 0.78f + 0.22f * 64.0f / 127.0f},
             {"full heat", 127, 1.0f},
             {"above full counts as full", 255, 1.0f},
         }) {
        const BlazingSkullThermal t = evaluate_blazing_skull_thermal(c.heat, {}, 0.0f, 0);
        // The heat share is held between 0.15 and 1: 19/127 = 0.1496 is raised to 0.15, giving
        // 0.78 + 0.22 x 0.15 = 0.813, while 20/127 = 0.1575 counts as it is.
        const float I = c.base * 0.94f;
        EXPECT_NEAR(t.intensity, I, 1e-5f) << c.name;
        expect_vec_near(t.flame_colour, Vec3{1.42f, 0.52f, 0.10f} * I, c.name);
        expect_vec_near(t.ember_colour, Vec3{1.48f, 0.56f, 0.11f} * I, c.name);
        // The core follows the flicker but not the heat, and the char colour follows neither.
        expect_vec_near(t.core_colour, Vec3{1.92f, 1.58f, 0.82f} * 0.94f, c.name);
        EXPECT_EQ(t.char_colour, (Vec3{0.08f, 0.035f, 0.02f})) << c.name;
    }
}

TEST(BlazingSkullThermal, LeansAgainstTheMotionAndStretchesWithSpeed) {
    struct Case {
        const char* name;
        Vec3 velocity;
        Vec3 lean;
        float stretch;
    };
    // Lean is up minus 0.11 x velocity, normalized, with only 0.35 of that on the vertical part:
    // climbing at 8 m/s takes 0.308 off the 1. Stretch is 1 + 0.065 x speed. Both stop growing at
    // 12 m/s.
    for (const Case& c : std::initializer_list<Case>{
             {"at rest: straight up", {0, 0, 0}, {0, 1, 0}, 1.0f},
             {"below the still threshold", {0.0005f, 0, 0}, {0, 1, 0}, 1.0000325f},
             {"5 m/s along +x leans back", {5, 0, 0}, Vec3{-0.55f, 1, 0}.normalized(), 1.325f},
             {"along -z leans toward +z", {0, 0, -4}, Vec3{0, 1, 0.44f}.normalized(), 1.26f},
             {"24 m/s leans as 12", {24, 0, 0}, Vec3{-1.32f, 1, 0}.normalized(), 1.78f},
             {"rising shortens the upward part", {0, 10, 0}, {0, 1, 0}, 1.65f},
             {"climbing sideways", {6, 8, 0}, Vec3{-0.66f, 1 - 0.308f, 0}.normalized(), 1.65f},
         }) {
        // A nonzero time and seed show that the flicker leaves lean and stretch alone.
        const BlazingSkullThermal t = evaluate_blazing_skull_thermal(127, c.velocity, 1.3f, 5);
        expect_vec_near(t.lean, c.lean, c.name);
        EXPECT_NEAR(t.stretch, c.stretch, 1e-5f) << c.name;
    }
}

TEST(BlazingSkullThermal, FlickersWithTimeAndOnlyTheSeedsLowByte) {
    const Vec3 v{1, 2, 3};
    const BlazingSkullThermal a = evaluate_blazing_skull_thermal(90, v, 2.75f, 0x34u);
    const BlazingSkullThermal b = evaluate_blazing_skull_thermal(90, v, 2.75f, 0xABCD0034u);
    EXPECT_EQ(a.flame_colour, b.flame_colour);
    EXPECT_EQ(a.core_colour, b.core_colour);
    EXPECT_EQ(a.intensity, b.intensity);
    // Another low byte, or another moment, flickers differently.
    EXPECT_NE(evaluate_blazing_skull_thermal(90, v, 2.75f, 0x35u).intensity, a.intensity);
    // Heat cannot move the core colour, so a difference here comes from the time.
    EXPECT_NE(evaluate_blazing_skull_thermal(90, v, 2.8f, 0x34u).core_colour, a.core_colour);
}

}  // namespace
}  // namespace tw::blazing_skull_thermal_test
