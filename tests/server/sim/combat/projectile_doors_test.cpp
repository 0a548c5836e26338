// An arrow that carries a severed limb nails it to the hinged door it passes.
#include <gtest/gtest.h>

#include "server/sim/projectile_test_support.h"
#include "server/sim/region_test_support.h"
#include "server/sim/combat/projectiles.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;
using region_test::shot_from;

// The step ends at z -0.6, which is 0.1 m from a door at z -0.5 but 0.5 m from one at -0.1, so
// crossing the door's plane is not enough to nail the limb. For height, 2.45 is 1.35 m from the
// middle at 1.1, just over 0.6 * 2.2 = 1.32.
TEST(ProjectileDoors, ACarriedLimbIsNailedToTheDoorItPasses) {
    struct Case { const char* name; Vec3 hinge; float yaw; float angle; bool limb; float y; bool pinned; };
    for (const Case& c : std::initializer_list<Case>{
             {"at the foot of a closed door", {-0.6f, 0.0f, -0.5f}, 0.0f, 0.0f, true, 1.1f, true},
             {"beyond 0.35 m of its foot", {-0.6f, 0.0f, -0.1f}, 0.0f, 0.0f, true, 1.1f, false},
             {"above 0.6 of its height from its middle", {-0.6f, 0.0f, -0.5f}, 0.0f, 0.0f, true, 2.45f, false},
             {"a door turned by its heading", {0.0f, 0.0f, 0.5f}, 1.5707964f, 0.0f, true, 1.1f, true},
             {"a door swung open out of the way", {-0.6f, 0.0f, -0.5f}, 0.0f, -1.5707964f, true, 1.1f, false},
             {"an arrow without a limb passes doors", {-0.6f, 0.0f, -0.5f}, 0.0f, 0.0f, false, 1.1f, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        // The arena's own doors go, so the one under test is the sole door that can take the limb.
        sim->hinged_doors.clear();
        place_player(*sim, 0, Vec3{30.0f, 0.0f, 30.0f});
        HingedDoorRuntime door;
        // The hinge is raised by the same 200 m as the shot, which lets the table give heights
        // from the door's foot.
        door.def.hinge = c.hinge + Vec3{0.0f, 200.0f, 0.0f};
        door.def.yaw = c.yaw;
        door.def.width = 1.2f;
        door.def.height = 2.2f;
        door.def.thickness = 0.08f;
        door.door_angle = c.angle;
        sim->hinged_doors.push_back(door);
        // Flies -z from z 0.4 to -0.6 at x 0, 200 m up (clear of the courtyard).
        ArenaSim::ProjectileSlot p =
            shot_from(*sim, 0, 12, Vec3{0.0f, 200.0f + c.y, 0.4f}, Vec3{0.0f, 0.0f, -60.0f});
        p.carries_limb = c.limb ? 1 : 0;
        p.limb_half_extents = Vec3{0.05f, 0.15f, 0.05f};
        ASSERT_TRUE(launch_projectile(*sim, p));
        // Counted after the launch and before the step, so props already in the arena do not
        // disturb the result.
        const size_t props = sim->loose_props.size();
        sim->step_projectiles_and_barriers();
        EXPECT_EQ(sim->projectiles.empty(), c.pinned);
        // This has to hold before back() is read, since back() on an empty list is undefined.
        ASSERT_EQ(sim->loose_props.size(), props + (c.pinned ? 1u : 0u));
        if (c.pinned) {
            EXPECT_EQ(sim->loose_props.back().pinned, 1);
        }
    }
}

}  // namespace
}  // namespace tw
