/*
 * Drives the ladder and steed movement rules one tick at a time with hand-made state and compares
 * the results with worked-out speeds and positions. A ladder step takes the climber's position as
 * input and writes the new position and velocity to out parameters, which are checked only when it
 * returns true. A steed step changes the mount record in place, so speed, height, timers and flags
 * carry from tick to tick. Steed tests therefore either loop until a value settles or start close
 * to the expected value and take a single tick.
 */
#include "shared/character/ladders_mounts.h"

#include <cmath>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"
#include "shared/character/locomotion.h"
#include "shared/world/home_island.h"
#include "support/test_values.h"

namespace tw {
namespace {

using ::tw::testing::kDt;

// A ladder on a wall facing +z at the origin, 3 m high.
LadderDef wall_ladder(uint64_t ship = 0) {
    LadderDef l;
    l.base = {0.0f, 0.0f, 0.0f};
    l.top_y = 3.0f;
    // Points out of the wall toward the climber; the stand-off pull and the step inward at the top
    // both run along it.
    l.normal = {0.0f, 0.0f, 1.0f};
    l.half_width = 0.3f;
    l.ship_id = ship;
    // Highest point at which a new climb may start. At 1.5 m a fresh latch is refused, while
    // someone already climbing carries on.
    l.max_mount_y = 1.0f;
    return l;
}

using ::tw::testing::hspeed;

TEST(LadderClimb, LatchSpeedsAndRefusals) {
    // Yaw 0 faces -z: it looks at a face whose normal is +z.
    struct Case { const char* name; Vec3 p; float yaw; float forward; uint8_t buttons; float climb; bool was;
                  uint8_t phase; uint64_t mount; bool on; float v; };
    // Forward, back and jump act as switches: a stick of -0.5 descends at the full 2.6 m/s and
    // -0.2 does nothing. The separate climb input is itself a speed, so 1.2 gives 1.2 m/s and 5 is
    // cut to 3.4.
    const Case cases[] = {
        {"idle at the foot", {0, 0, 0.3f}, 0.0f, 0.0f, 0, 0.0f, false, 0, 0, false, 0},
        {"forward climbs", {0, 0, 0.3f}, 0.0f, 1.0f, 0, 0.0f, false, 0, 0, true, 2.6f},
        {"jump climbs", {0, 0, 0.3f}, 0.0f, 0.0f, kBtnJump, 0.0f, false, 0, 0, true, 2.6f},
        {"climb input 5 clamps", {0, 0, 0.3f}, 0.0f, 0.0f, 0, 5.0f, false, 0, 0, true, 3.4f},
        {"climb input 1.2", {0, 0, 0.3f}, 0.0f, 0.0f, 0, 1.2f, false, 0, 0, true, 1.2f},
        {"back descends", {0, 2, 0.3f}, 0.0f, -0.5f, 0, 0.0f, true, 0, 0, true, -2.6f},
        {"back at the foot", {0, 0.1f, 0.3f}, 0.0f, -0.5f, 0, 0.0f, true, 0, 0, false, 0},
        {"weak back is no request", {0, 2, 0.3f}, 0.0f, -0.2f, 0, 0.0f, true, 0, 0, false, 0},
        {"looking away", {0, 0, 0.3f}, kPi, 1.0f, 0, 0.0f, false, 0, 0, false, 0},
        {"looking sideways", {0, 0, 0.3f}, 1.4f, 1.0f, 0, 0.0f, false, 0, 0, false, 0},
        {"too high to latch", {0, 1.5f, 0.3f}, 0.0f, 1.0f, 0, 0.0f, false, 0, 0, false, 0},
        {"high while climbing", {0, 1.5f, 0.3f}, 0.0f, 1.0f, 0, 0.0f, true, 0, 0, true, 2.6f},
        {"too far out", {0, 0, 0.9f}, 0.0f, 1.0f, 0, 0.0f, false, 0, 0, false, 0},
        {"too far aside", {0.66f, 0, 0.3f}, 0.0f, 1.0f, 0, 0.0f, false, 0, 0, false, 0},
        {"shattered", {0, 0, 0.3f}, 0.0f, 1.0f, 0, 0.0f, false, 11, 0, false, 0},
        {"downed", {0, 0, 0.3f}, 0.0f, 1.0f, 0, 0.0f, false, 20, 0, false, 0},
        {"mounted", {0, 0, 0.3f}, 0.0f, 1.0f, 0, 0.0f, false, 0, 9, false, 0},
    };
    const std::vector<LadderDef> ladders{wall_ladder()};
    for (const Case& c : cases) {
        CombatantState s;
        cf::set_phase(s, c.phase);
        s.mount_id = c.mount;
        // Two stance bits are set beforehand to show that latching drops swimming but leaves the
        // unrelated bit alone.
        cf::stance_flags(s) = cf::kStanceSwimming | cf::kStanceMarrowCrush;
        Vec3 op{9, 9, 9}, ov{9, 9, 9};
        // A marker that must be overwritten with 0 on a refusal as well as on a climb, so a caller
        // never keeps an old ship id.
        uint64_t ship = 77;
        const bool on = step_ladder_climb(s, c.p, c.yaw, c.forward, c.buttons, ladders, kDt, op, ov, &ship, c.climb,
                                          c.was);
        EXPECT_EQ(on, c.on) << c.name;
        EXPECT_EQ(ship, 0u) << c.name;
        if (!on) continue;
        EXPECT_EQ(ov.y, c.v) << c.name;
        // For the forward case, y goes from 0 to 2.6 / 60 = 0.043 and z from 0.3 to 0.3 + 0.06 x
        // 0.35 = 0.321.
        EXPECT_FLOAT_EQ(op.y, c.p.y + c.v * kDt) << c.name;
        EXPECT_FLOAT_EQ(op.z, c.p.z + (0.36f - c.p.z) * 0.35f) << c.name;  // pulled toward the stand-off
        EXPECT_EQ(cf::stance_flags(s), cf::kStanceClimbing | cf::kStanceMarrowCrush) << c.name;
        EXPECT_EQ(cf::status_flags(s) & cf::kStatusGrounded, 0) << c.name;
    }
}

TEST(LadderClimb, FirstLadderInListOrderWins) {
    LadderDef slow = wall_ladder();
    slow.base.x = 0.2f;
    LadderDef near = wall_ladder();
    CombatantState s;
    Vec3 op, ov;
    ASSERT_TRUE(step_ladder_climb(s, {0, 0, 0.3f}, 0.0f, 1.0f, 0, {slow, near}, kDt, op, ov, nullptr, 0.0f, false));
    EXPECT_FLOAT_EQ(op.x, 0.0f);  // x is only pulled along the normal, which has no x
}

TEST(LadderClimb, StepsOffTheTopOntoTheShip) {
    const std::vector<LadderDef> ladders{wall_ladder(42)};
    CombatantState s;
    // Starts with no status bits, so the grounded bit checked below can only come from stepping
    // off.
    s.flags = 0;
    Vec3 op, ov;
    uint64_t ship = 0;
    // Just below the top, 0.1 m aside: the step reaches top - 0.1.
    ASSERT_TRUE(step_ladder_climb(s, {0.1f, 2.88f, 0.3f}, 0.0f, 1.0f, 0, ladders, kDt, op, ov, &ship, 0.0f, true));
    EXPECT_FLOAT_EQ(op.x, 0.1f);
    // The climb reaches 2.88 + 0.043 = 2.923, past 2.9, so the climber is set 0.02 m above the 3 m
    // top instead of continuing up.
    EXPECT_FLOAT_EQ(op.y, 3.02f);
    EXPECT_FLOAT_EQ(op.z, -0.52f);  // 0.52 m behind the ladder face
    EXPECT_EQ(ov.x, 0.0f);
    EXPECT_EQ(ov.y, 0.0f);
    EXPECT_FLOAT_EQ(ov.z, -1.35f);  // walking inward
    EXPECT_EQ(ship, 42u);
    EXPECT_NE(cf::status_flags(s) & cf::kStatusGrounded, 0);
    EXPECT_EQ(cf::stance_flags(s) & (cf::kStanceSwimming | cf::kStanceSeaFloor | cf::kStanceClimbing), 0);

    // Far aside the landing point is held within the ladder's width.
    ASSERT_TRUE(step_ladder_climb(s, {0.6f, 2.9f, 0.3f}, 0.0f, 1.0f, 0, ladders, kDt, op, ov, nullptr, 0.0f, true));
    EXPECT_FLOAT_EQ(op.x, 0.3f);
}

// Steed on flat ground of an arena without its own steed ground.
SkeletalMountNet steed_on_ground() {
    SkeletalMountNet m;
    m.mount_id = 5;
    m.mount_flags = mount_fields::kGrounded;
    return m;
}
constexpr ArenaId kFlat = ArenaId::TempleCourtyard;

// Passes the steed's own yaw as the rider's and no sideways stick, so it runs straight and only
// throttle, buttons and water affect it. Ground height is an argument and must match the steed's
// starting height when a test wants it standing.
void run(SkeletalMountNet& m, int ticks, float throttle, uint16_t buttons, bool in_water = false, float surface = 0,
         float ground = 0.0f) {
    for (int i = 0; i < ticks; ++i)
        step_skeletal_mount_kinematics(m, true, m.yaw, 0.0f, throttle, buttons, kDt, kFlat, IslandBiome::HomeFjord,
                                       ground, in_water, surface, 0);
}

TEST(SteedStep, GaitSpeeds) {
    // Below a trot, speed follows throttle / 0.62 x 4.8: 0.31 gives 2.4 m/s. Backing is listed as
    // a positive number because the horizontal speed has no sign.
    struct Case { const char* name; float throttle; uint16_t buttons; float want; bool galloping; };
    const Case cases[] = {
        {"full throttle trots at 7.8", 1.0f, 0, 7.8f, false},
        {"throttle 0.62 walks at 4.8", 0.62f, 0, 4.8f, false},
        {"throttle 0.31", 0.31f, 0, 2.4f, false},
        {"gallop at full throttle", 1.0f, kMountBtnGallop, 11.8f, true},
        {"gallop needs throttle above 0.2", 0.2f, kMountBtnGallop, 0.2f / 0.62f * 4.8f, false},
        {"backing", -1.0f, 0, 2.65f, false},
        {"dead zone", 0.05f, 0, 0.0f, false},
    };
    for (const Case& c : cases) {
        SkeletalMountNet m = steed_on_ground();
        // Speed changes by a limited amount per tick, so two seconds are run to let it settle
        // before the tight comparison.
        run(m, 120, c.throttle, c.buttons);
        EXPECT_NEAR(hspeed(m.velocity), c.want, 1e-4f) << c.name;
        EXPECT_EQ((m.mount_flags & mount_fields::kGalloping) != 0, c.galloping) << c.name;
        EXPECT_EQ(m.position.y, 0.0f) << c.name;
        EXPECT_NE(m.mount_flags & mount_fields::kGrounded, 0) << c.name;
    }
    // Unridden and unsteered: no throttle reaches it.
    SkeletalMountNet idle = steed_on_ground();
    for (int i = 0; i < 60; ++i)
        step_skeletal_mount_kinematics(idle, false, 0, 1, 1, kMountBtnGallop, kDt, kFlat, IslandBiome::HomeFjord, 0,
                                       false, 0, 0);
    // Both conditions matter: a riderless steed with flag bit 5 set does respond, as the reins
    // test shows.
    EXPECT_EQ(hspeed(idle.velocity), 0.0f);
}

TEST(SteedStep, GallopOnARoadOfWeightOne) {
    // The port town square of the hub has road weight 1.
    SkeletalMountNet m = steed_on_ground();
    m.position = {-2.0f, 0.8f, 58.0f};
    // Guards the premise: if the map gave this spot another weight, the speed expected below would
    // no longer apply.
    ASSERT_EQ(overland_road_sprint_weight(ArenaId::GraveyardHub, IslandBiome::HomeFjord, m.position), 1.0f);
    // Starts 0.13 m/s above the expected 13.57, so one tick is enough to settle and the steed has
    // no time to leave the square.
    m.velocity = {0.0f, 0.0f, -13.7f};  // heading yaw 0 is -z
    step_skeletal_mount_kinematics(m, true, 0, 0, 1, kMountBtnGallop, kDt, ArenaId::GraveyardHub,
                                   IslandBiome::HomeFjord, 0.8f, false, 0, 0);
    EXPECT_FLOAT_EQ(-m.velocity.z, 11.8f * 1.15f);  // 13.57
}

TEST(SteedStep, WadingSlowsAndStopsTheGallop) {
    SkeletalMountNet m = steed_on_ground();
    // 0.78 m deep: q = 0.75, too deep to gallop, w = 1 - 0.46 q.
    run(m, 180, 1.0f, kMountBtnGallop, true, 0.78f);
    // 1 - 0.46 x 0.75 = 0.655, and 7.8 x 0.655 = 5.11 m/s. The base is the trot speed although
    // gallop is held.
    EXPECT_NEAR(hspeed(m.velocity), 7.8f * (1.0f - 0.46f * 0.75f), 1e-4f);
    EXPECT_EQ(m.mount_flags & mount_fields::kGalloping, 0);
}

TEST(SteedStep, SwimsInDeepWater) {
    struct Case { uint16_t buttons; float want; };
    for (const Case& c : {Case{0, 3.1f}, Case{kMountBtnGallop, 3.95f}}) {
        SkeletalMountNet m = steed_on_ground();
        m.position.y = -2.0f;
        // Ten seconds let both the rise from the sea bed and the swimming speed settle.
        run(m, 600, 1.0f, c.buttons, true, 0.0f, -2.0f);  // water 2 m deep
        EXPECT_NEAR(hspeed(m.velocity), c.want, 1e-3f);
        EXPECT_NEAR(m.position.y, -1.16f, 1e-3f);  // floats 1.16 m under the surface
        EXPECT_NE(m.mount_flags & mount_fields::kSwimming, 0);
        // Gallop raises the swimming speed from 3.1 to 3.95 without setting the galloping flag, so
        // that flag can't be used to detect a fast swimmer.
        EXPECT_EQ(m.mount_flags & (mount_fields::kGrounded | mount_fields::kGalloping), 0);
        EXPECT_NEAR(m.lean, 0.12f, 1e-3f);
    }
    // Water just too shallow to start swimming (1.15 m deep) is waded.
    SkeletalMountNet w = steed_on_ground();
    w.position.y = -1.15f;
    // A single tick, because only the choice between wading and swimming is of interest here.
    run(w, 1, 1.0f, 0, true, 0.0f, -1.15f);
    EXPECT_EQ(w.mount_flags & mount_fields::kSwimming, 0);
}

TEST(SteedStep, LeapCoilAndRelease) {
    SkeletalMountNet m = steed_on_ground();
    m.velocity = {0.0f, 0.0f, -7.8f};
    int ticks = 0;
    // The charge grows only while the button is held; the tick limit ends the loop if it never
    // fills.
    while (m.jump_charge < 255 && ticks < 100) { run(m, 1, 1.0f, kMountBtnLeap); ++ticks; }
    EXPECT_NEAR(ticks, 23, 1);  // 0.38 s at 60 ticks a second (the byte rounds each tick)
    // Coiling slows the target to 92%: the speed falls toward 7.176.
    const float before = -m.velocity.z;
    // Letting go of the button is what launches the steed.
    run(m, 1, 1.0f, 0);
    EXPECT_FLOAT_EQ(m.velocity.y, 9.35f);  // the air step starts next tick
    EXPECT_EQ(m.jump_charge, 0);
    EXPECT_EQ(m.mount_flags & mount_fields::kGrounded, 0);
    // The release tick still aims for 7.8 x 0.92 = 7.176, slowing by at most 18.5 / 60 = 0.31 m/s,
    // and then adds a 2.6 m/s push forward. A steed already down to 7.176 leaves at 9.776.
    EXPECT_NEAR(-m.velocity.z, std::max(7.176f, before - 18.5f * kDt) + 2.6f, 1e-4f);
    EXPECT_GT(m.lean, 0.0f);
}

TEST(SteedStep, RearTimerRunsOut) {
    SkeletalMountNet m = steed_on_ground();
    m.motion_timer = kMountRearStart;
    m.mount_flags |= mount_fields::kRearing;
    int ticks = 0;
    while (m.motion_timer != 0) {
        run(m, 1, 0.0f, 0);
        ++ticks;
        // The rearing flag lasts exactly as long as the timer: set after each tick that leaves
        // time on it, gone after the tick that empties it.
        if (m.motion_timer != 0) { EXPECT_NE(m.mount_flags & mount_fields::kRearing, 0); }
    }
    EXPECT_EQ(ticks, 31);
    EXPECT_EQ(m.mount_flags & mount_fields::kRearing, 0);
}

TEST(SteedStep, ReinsTurnAndHeadTowardTheRider) {
    SkeletalMountNet m = steed_on_ground();
    step_skeletal_mount_kinematics(m, true, 0.0f, 1.0f, 0.0f, 0, kDt, kFlat, IslandBiome::HomeFjord, 0, false, 0, 0);
    // Sideways stick to the right lowers yaw. Rider and steed both face yaw 0, so the reins alone
    // cause this turn.
    EXPECT_FLOAT_EQ(m.yaw, -2.45f * kDt);
    SkeletalMountNet h = steed_on_ground();
    step_skeletal_mount_kinematics(h, true, 1.0f, 0.0f, 0.5f, 0, kDt, kFlat, IslandBiome::HomeFjord, 0, false, 0, 0);
    // The rider looks 1 rad away but the steed turns at most 2.1 / 60 = 0.035 rad in a tick; the
    // riderless case below may turn by 0.087.
    EXPECT_FLOAT_EQ(h.yaw, 2.1f * kDt);
    SkeletalMountNet r = steed_on_ground();
    r.mount_flags |= 1u << 5;  // steered without a rider
    step_skeletal_mount_kinematics(r, false, 1.0f, 0.0f, 0.5f, 0, kDt, kFlat, IslandBiome::HomeFjord, 0, false, 0,
                                   0);
    EXPECT_FLOAT_EQ(r.yaw, 5.2f * kDt);
}

TEST(SteedStep, FallsAndLands) {
    SkeletalMountNet m = steed_on_ground();
    // Without the grounded flag the steed counts as airborne and falls from 1 m.
    m.mount_flags = 0;
    m.position.y = 1.0f;
    int ticks = 0;
    while ((m.mount_flags & mount_fields::kGrounded) == 0 && ticks < 200) { run(m, 1, 0, 0); ++ticks; }
    EXPECT_EQ(m.position.y, 0.0f);
    EXPECT_EQ(m.velocity.y, 0.0f);
    // At 9.81 m/s² a 1 m fall would take about 0.45 s, or 27 ticks, so this bound asks for a
    // quicker landing than that.
    EXPECT_LT(ticks, 25);
    // Gait wraps by 1000.
    m.gait_phase = 999.999f;
    run(m, 1, 0, 0);
    // The phase must advance even at a standstill: about 0.001 more carries it past 1000 and back
    // to near 0.
    EXPECT_LT(m.gait_phase, 1.0f);
}

}  // namespace
}  // namespace tw
