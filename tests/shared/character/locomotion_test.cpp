/*
 * Pins the numbers of the locomotion step: walking, braking, slides, jumps, ground friction and
 * the rise from the grave. Most tests take a combatant from walker(), set a few fields, run
 * integrate_character_velocity for one or more 1/60 s ticks and check the velocity, stamina and 0
 * to 255 counters left in that same state. Where the shape of the ground matters, hooks of a
 * default LocomotionWorld are replaced first. Several slide tests take friction from the function
 * that the friction table checks, so a change there can show up in more than one test. The last
 * test hashes 240 ticks of state to catch small drifts.
 */
#include "shared/character/locomotion.h"

#include <bit>
#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"
#include "support/test_values.h"

namespace tw {
namespace {

using ::tw::testing::kDt;
// Changes with any bit of the hashed floats, so a deliberate tuning change needs a new value here;
// GoldenRun records the hash it computed as a test property.
constexpr uint32_t kGoldenLocomotionHash = 3722800706u;  // FNV-1a over 240 ticks of state bits

// Light, grounded fighter at y 5. Stamina keeps its default, which the jump test takes to be 100.
// The flags are assigned whole, so crouched is clear and a crouch press counts as a new one.
CombatantState walker() {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = kWeaponArmingSword;
    s.belt_sidearm = kNoWeapon;
    s.flags = cf::kStatusGrounded;
    s.pos = {0.0f, 5.0f, 0.0f};
    return s;
}

ReraTuning open_arena() {
    ReraTuning t;
    t.arena = ArenaId::TempleCourtyard;
    return t;
}

// Horizontal speed; vel.y is left out so that vertical motion cannot keep a slide loop running.
float state_hspeed(const CombatantState& s) { return std::sqrt(s.vel.x * s.vel.x + s.vel.z * s.vel.z); }

TEST(Locomotion, DecayCountdown) {
    // At 1/60 s a full 255 drains by 4.25 divided by the duration: 4.25 / 0.5 = 8.5, which becomes
    // 9. The 3 below would go to -6 with that step and has to stop at 0 instead of wrapping.
    EXPECT_EQ(decay_countdown(255, kDt, 0.5f), 255 - 9);   // 8.5 rounds away from zero
    EXPECT_EQ(decay_countdown(255, kDt, 0.32f), 255 - 13); // 13.28
    EXPECT_EQ(decay_countdown(255, kDt, 0.65f), 255 - 7);  // 6.54
    EXPECT_EQ(decay_countdown(3, kDt, 0.5f), 0);
    EXPECT_EQ(decay_countdown(5, 0.0f, 0.5f), 4);          // at least 1
}

TEST(Locomotion, WalkSpeedByWeight) {
    CombatantState s = walker();
    // 120 ticks, two seconds, give the speed time to settle. Full forward at yaw 0 runs toward -z,
    // hence the negative expectations.
    for (int i = 0; i < 120; ++i) integrate_character_velocity(s, 0.0f, 1.0f, 0, kDt, open_arena(), nullptr, 0);
    EXPECT_NEAR(s.vel.z, -(1.12f - 0.013f) * 5.4f, 1e-4f);
    EXPECT_NEAR(s.vel.x, 0.0f, 1e-6f);
    CombatantState h = walker();
    h.carry_kind = 1;          // +10 kg
    h.custom_class = 0;        // preset 0 in iron: 32.6 kg
    h.loadout = 0;
    h.worn_armor = 0xFFF;
    for (int i = 0; i < 120; ++i) integrate_character_velocity(h, 0.0f, 1.0f, 0, kDt, open_arena(), nullptr, 0);
    // The jump test puts the same sword kit at 1.3 kg, so the 0.013 above fits 0.01 per kg. At
    // that rate 42.6 kg would give 1.12 - 0.426 = 0.694, so 0.72 pins a lower limit on the factor.
    EXPECT_NEAR(h.vel.z, -0.72f * 5.4f, 1e-4f);
}

TEST(Locomotion, LockedPhasesBrakeAt28) {
    for (CombatPhase p : {CombatPhase::RisingFromGrave, CombatPhase::BurstingFromExitChest, CombatPhase::SackShift}) {
        CombatantState s = walker();
        s.phase = p;
        s.vel = {3.0f, 0.0f, 0.0f};
        // Both sticks are fully pushed, yet the phase must ignore them and just brake: 3.0 - 28 /
        // 60 = 2.533 m/s after one tick.
        integrate_character_velocity(s, 1.0f, 1.0f, 0, kDt, open_arena(), nullptr, 0);
        EXPECT_NEAR(s.vel.x, 3.0f - 28.0f * kDt, 1e-5f);
    }
}

TEST(Locomotion, SlideStart) {
    // start_v is the speed right after the start and before friction. Slow starts are lifted to
    // 6.35 and a 9 m/s one is cut to 8.4. The nextafter rows prove that both limits are inclusive:
    // exactly 3.85 m/s starts, one float step less does not.
    struct Case { const char* name; float speed; float stamina; bool already_crouched; bool starts; float start_v = 6.35f; };
    const Case cases[] = {
        {"at 4 m/s", 4.0f, 8.0f, false, true},
        {"at 3.84 m/s", 3.84f, 50.0f, false, false},
        {"already crouched", 6.0f, 50.0f, true, false},
        {"short of stamina", 6.0f, 7.9f, false, false},
        {"at exactly 3.85 m/s", 3.85f, 50.0f, false, true},
        {"one step under 3.85 m/s", std::nextafter(3.85f, 0.0f), 50.0f, false, false},
        {"one step short of 8 stamina", 6.0f, std::nextafter(8.0f, 0.0f), false, false},
        {"fast start held to 8.4", 9.0f, 50.0f, false, true, 8.4f},
    };
    // Sampled at the origin although the walker stands at y 5, so the expected speeds need this
    // arena to give the same friction at both places.
    const float fr = compute_terrain_slide_friction_mps2(ArenaId::TempleCourtyard, IslandBiome::HomeFjord, {}, 0, 0);
    for (const Case& c : cases) {
        CombatantState s = walker();
        s.vel = {0.0f, 0.0f, -c.speed};
        s.stamina = c.stamina;
        // A slide needs a fresh crouch, and the state's own crouched flag tells whether it is
        // fresh, not the button alone.
        if (c.already_crouched) s.flags |= cf::kStatusCrouched;
        integrate_character_velocity(s, 0.0f, 1.0f, kBtnCrouch, kDt, open_arena(), nullptr, 0);
        EXPECT_EQ(cf::slide_level(s) != 0, c.starts) << c.name;
        if (c.starts) {
            // Exact equality also shows that no stamina comes back during the tick that pays the 8
            // points.
            EXPECT_EQ(s.stamina, c.stamina - 8.0f) << c.name;
            EXPECT_FLOAT_EQ(-s.vel.z, c.start_v - fr * kDt) << c.name;
            EXPECT_EQ(cf::slide_cooldown(s), 255);
        }
    }
}

// A slide never runs faster than 10.8 m/s: a speed that would land exactly on
// the cap keeps it, one float step above it (or far above) is held to it.
TEST(Locomotion, SlideSpeedCap) {
    LocomotionWorld flat = default_locomotion_world();
    // Without a continuous heightmap the slope term is zero, which leaves friction alone to change
    // the speed.
    flat.is_continuous_heightmap_terrain = [](ArenaId, IslandBiome, float, float, float) { return false; };
    const float fr = compute_terrain_slide_friction_mps2(ArenaId::TempleCourtyard, IslandBiome::HomeFjord, {}, 0, 0);
    // The speed that this tick's friction takes to exactly `v`.
    auto entering = [&](float v) {
        float h = v + fr * kDt;
        for (int i = 0; i < 16 && h + (0.0f - fr) * kDt != v; ++i)
            h = std::nextafter(h, h + (0.0f - fr) * kDt < v ? 100.0f : 0.0f);
        return h;
    };
    struct Case { const char* name; float target; float want; };
    for (const Case& c : std::initializer_list<Case>{
             {"lands exactly on the cap", 10.8f, 10.8f},
             {"one step above the cap is held", std::nextafter(10.8f, 100.0f), 10.8f},
             {"just under the cap passes", std::nextafter(10.8f, 0.0f), std::nextafter(10.8f, 0.0f)},
         }) {
        const float h = entering(c.target);
        // Checks that the search succeeded; otherwise the exact comparisons below would test a
        // different speed than the row names.
        ASSERT_EQ(h + (0.0f - fr) * kDt, c.target) << c.name;
        CombatantState s = walker();
        // Crouched plus a non-zero level puts the fighter mid-slide, so the tick runs no slide
        // start and its speed limits stay out of the result.
        s.flags |= cf::kStatusCrouched;
        cf::slide_level(s) = 200;  // already sliding
        s.vel = {0.0f, 0.0f, -h};
        integrate_character_velocity(s, 0.0f, 0.0f, kBtnCrouch, kDt, open_arena(), nullptr, 0, flat);
        ASSERT_NE(cf::slide_level(s), 0) << c.name;
        EXPECT_EQ(-s.vel.z, c.want) << c.name;
        EXPECT_EQ(cf::slide_level(s), 255) << c.name;  // level 255 from 2.8 m/s on
    }
    CombatantState fast = walker();
    fast.flags |= cf::kStatusCrouched;
    cf::slide_level(fast) = 200;
    fast.vel = {0.0f, 0.0f, -20.0f};
    integrate_character_velocity(fast, 0.0f, 0.0f, kBtnCrouch, kDt, open_arena(), nullptr, 0, flat);
    EXPECT_EQ(-fast.vel.z, 10.8f);
}

TEST(Locomotion, SlideStopsAndHoldsLevelOne) {
    CombatantState s = walker();
    s.vel = {0.0f, 0.0f, -5.0f};
    ReraTuning t;  // hub at y 5: friction 5.65 ... use the low plaza height for 7.2
    t.arena = ArenaId::GraveyardHub;
    s.pos = {-30.0f, 1.0f, -40.0f};  // off the roads and plazas
    // The tick limit below rests on this value: 7.2 takes 0.12 m/s per tick, so a slide from 6.35
    // m/s needs about 53 ticks and 60 leaves little room.
    ASSERT_EQ(compute_terrain_slide_friction_mps2(t.arena, t.biome, s.pos, 0, 0), 7.2f);
    // Level ground: friction alone stops the slide.
    LocomotionWorld flat = default_locomotion_world();
    flat.is_continuous_heightmap_terrain = [](ArenaId, IslandBiome, float, float, float) { return false; };
    int ticks = 0;
    integrate_character_velocity(s, 0.0f, 0.0f, kBtnCrouch, kDt, t, nullptr, 0, flat);
    ASSERT_NE(cf::slide_level(s), 0);
    // The 600 bound ends the loop if friction never brings the slide to rest, so the test fails
    // rather than hangs.
    while (state_hspeed(s) > 0.0f && ticks < 600) {
        integrate_character_velocity(s, 0.0f, 0.0f, kBtnCrouch, kDt, t, nullptr, 0, flat);
        ++ticks;
    }
    EXPECT_LT(ticks, 60);
    // A non-zero level marks the slide as active, so at zero speed it stays at 1 while crouch is
    // held. Releasing the button clears it on the next tick.
    EXPECT_EQ(cf::slide_level(s), 1);
    integrate_character_velocity(s, 0.0f, 0.0f, 0, kDt, t, nullptr, 0);
    EXPECT_EQ(cf::slide_level(s), 0);
}

TEST(Locomotion, JumpCoilAndWeight) {
    struct Case { uint8_t coil; float carry_kg_extra; float want_vy; float want_cost; };
    // Launch speed is 6.2 times a weight factor: at 1.3 kg, 1.06 - 0.00845 = 1.05155, so about
    // 6.52 m/s. A full coil multiplies that by 1.45 and costs 13 stamina instead of 10.
    const float plain = 6.2f * (1.06f - 0.0065f * 1.3f);
    const Case cases[] = {
        {12, 0, plain, 10.0f},
        {255, 0, plain * 1.45f, 13.0f},
    };
    for (const Case& c : cases) {
        CombatantState s = walker();
        cf::jump_coil(s) = c.coil;
        // No button is held while the coil is charged, which reads as a release and fires the jump
        // in this tick.
        integrate_character_velocity(s, 0.0f, 0.0f, 0, kDt, open_arena(), nullptr, 0);
        EXPECT_FLOAT_EQ(s.vel.y, c.want_vy);
        EXPECT_FLOAT_EQ(100.0f - s.stamina, c.want_cost);
        EXPECT_EQ(s.flags & cf::kStatusGrounded, 0);
    }
    CombatantState h = walker();  // about 42.9 kg: jf below 0.8
    h.carry_kind = 1;
    h.bone_armor[1] = 2; h.bone_armor[0] = 2; h.bone_armor[2] = 2; h.bone_armor[3] = 2;  // 13.1
    for (int b = 4; b < 12; ++b) h.bone_armor[b] = 2;                                     // +15 = 28.1
    h.bone_armor[1] = 4;  // ribcage gothic 8.192 instead of 6.4: 29.892
    CombatantBag bag{};
    bag[0] = InventoryItem{1, kWeaponHalberd, 0, 0x81, 0, 0};  // +1.7
    cf::jump_coil(h) = 5;
    integrate_character_velocity(h, 0.0f, 0.0f, 0, kDt, open_arena(), &bag, 0);
    // The load is 29.892 armour + 10 carried + 1.3 sword + 1.7 in the bag = 42.892 kg. The factor
    // would be 1.06 - 0.279 = 0.781, so the 0.8 floor applies and 6.2 x 0.8 = 4.96.
    EXPECT_EQ(h.vel.y, 4.96f);
    CombatantState hold = walker();
    integrate_character_velocity(hold, 0.0f, 0.0f, kBtnJump, kDt, open_arena(), nullptr, 0);
    EXPECT_EQ(cf::jump_coil(hold), 11);  // round(1/60 / 0.4 x 255) = round(10.625)
}

TEST(Locomotion, FrictionTable) {
    // The ship and slick columns change the result at one and the same spot: at {0, 5, 0} on the
    // hub, slick 1 gives 1.15, slick 2 gives 1.55 and a non-zero ship 4.85. The pair at y 1.85 and
    // 1.9 brackets the height where 7.2 turns into 5.65.
    struct Case { ArenaId a; IslandBiome b; Vec3 p; uint64_t ship; uint8_t slick; float want; };
    const Case cases[] = {
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, {0, 5, 0}, 0, 1, 1.15f},
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, {0, 5, 0}, 0, 2, 1.55f},
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, {0, 5, 0}, 7, 0, 4.85f},
        {ArenaId::ForestVoid, IslandBiome::HomeFjord, {0, -5, 0}, 0, 0, 5.65f},
        {ArenaId::OpenOcean, IslandBiome::HomeFjord, {0, -0.2f, 0}, 0, 0, 3.45f},
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, {1.48f, 5, 65}, 0, 0, 4.85f},
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, {-77, 5, 34.2f}, 0, 0, 4.85f},
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, {-30, 1.85f, -40}, 0, 0, 7.2f},
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, {-30, 1.9f, -40}, 0, 0, 5.65f},
        {ArenaId::BiomeIsland, IslandBiome::Fire, {0, -0.11f, 0}, 0, 0, 3.45f},
        {ArenaId::BiomeIsland, IslandBiome::Fire, {0, 1.0f, 0}, 0, 0, 7.2f},
        {ArenaId::BiomeIsland, IslandBiome::Fire, {0, 3.0f, 0}, 0, 0, 6.2f},
        {ArenaId::BiomeIsland, IslandBiome::Wind, {0, 3.0f, 0}, 0, 0, 5.65f},
        {ArenaId::WhaleBelly, IslandBiome::HomeFjord, {0, 3.0f, 0}, 0, 0, 4.55f},
    };
    for (const Case& c : cases) EXPECT_EQ(compute_terrain_slide_friction_mps2(c.a, c.b, c.p, c.ship, c.slick), c.want);
    LocomotionWorld plaza = default_locomotion_world();
    // Half weight is enough to leave the low-ground value: at y 1 the result is 4.55, not 7.2.
    plaza.starter_island_road_or_plaza_weight = [](float, float) { return 0.5f; };
    EXPECT_EQ(compute_terrain_slide_friction_mps2(ArenaId::GraveyardHub, IslandBiome::HomeFjord, {0, 1, 0}, 0, 0, plaza), 4.55f);
}

TEST(Locomotion, SlopeAcceleratesSlide) {
    LocomotionWorld hill = default_locomotion_world();
    hill.is_continuous_heightmap_terrain = [](ArenaId, IslandBiome, float, float, float) { return true; };
    hill.support_floor_y = [](ArenaId, IslandBiome, float, float, float z) { return z * 0.5f; };  // downhill toward -z
    CombatantState s = walker();
    s.vel = {0.0f, 0.0f, -4.0f};
    integrate_character_velocity(s, 0.0f, 0.0f, kBtnCrouch, kDt, open_arena(), nullptr, 0, hill);
    const float fr = 4.55f;
    // Slope pull is 9.81 x 1.05 x 0.5 = 5.15 m/s², more than the 4.55 of friction, so the slide
    // gains 0.6 / 60 = 0.01 m/s and ends near 6.36. The start boost and the slope act in the same
    // tick.
    const float a = -9.81f * 1.05f * -0.5f;
    EXPECT_NEAR(-s.vel.z, 6.35f + (a - fr) * kDt, 1e-5f);
}

TEST(Locomotion, RisingExit) {
    struct Case { float t0; float strafe; float duration; bool leaves; };
    // Timers start one tick early so that the step itself reaches the limit. Stick input does not
    // end the rise at 0.5 s but does at 0.8 s. Without input it runs for phase_duration, and a
    // duration of 0 means 3 s.
    const Case cases[] = {
        {0.5f - kDt, 0.5f, 3.0f, false},
        {0.8f - kDt, 0.5f, 3.0f, true},
        {2.9f, 0.0f, 0.0f, false},
        {3.0f - kDt, 0.0f, 0.0f, true},
        {1.5f - kDt, 0.0f, 1.5f, true},
    };
    for (const Case& c : cases) {
        CombatantState s;
        s.phase = CombatPhase::RisingFromGrave;
        s.phase_timer = c.t0;
        s.phase_duration = c.duration;
        cf::rise_flags(s) = 0x80;
        // Returns true even on the tick that switches to Ready, so the result says the step
        // handled a rising fighter, not that it is still rising.
        EXPECT_TRUE(step_rising_phase(s, c.strafe, 0.0f, 0, false, kDt));
        EXPECT_EQ(s.phase == CombatPhase::Ready, c.leaves) << c.t0;
        if (c.leaves) { EXPECT_EQ(cf::rise_flags(s), 0); }
    }
    CombatantState bot;
    bot.phase = CombatPhase::RisingFromGrave;
    bot.phase_timer = 1.0f;
    bot.flags |= cf::kStatusBot;
    cf::rise_flags(bot) = 0x80;
    // Past 0.8 s with the stick fully over, a fighter without the bot flag would leave here.
    step_rising_phase(bot, 1.0f, 0.0f, 1, true, kDt);
    EXPECT_EQ(bot.phase, CombatPhase::RisingFromGrave);  // a long-rising bot holds
    CombatantState ready;
    EXPECT_FALSE(step_rising_phase(ready, 1.0f, 0.0f, 0, false, kDt));
}

// Golden run: a fixed input stream pins velocity, stamina and gait bit for bit.
TEST(Locomotion, GoldenRun) {
    CombatantState s = walker();
    ReraTuning t = open_arena();
    uint32_t h = 2166136261u;
    for (int i = 0; i < 240; ++i) {
        // Each 60-tick cycle sprints for 20 ticks, crouches for 10, holds jump for 20 and lets go
        // for 10, so the release at tick 50 fires the coiled jump.
        const uint16_t b = (i % 60 < 20) ? kBtnSprint : (i % 60 < 30 ? kBtnCrouch : (i % 60 < 50 ? kBtnJump : 0));
        s.yaw = 0.01f * static_cast<float>(i);
        integrate_character_velocity(s, 0.3f, 1.0f, b, kDt, t, nullptr, 0);
        // The step sets vel.y but does not move the fighter, so without this block the run would
        // stay airborne after the first jump. It comes before the hashing, so a landing tick is
        // hashed with vel.y already 0.
        if ((s.flags & cf::kStatusGrounded) == 0) {  // a stand-in mover: land after the jump arc
            s.pos.y += s.vel.y * kDt;
            if (s.pos.y <= 5.0f) { s.pos.y = 5.0f; s.vel.y = 0.0f; s.flags |= cf::kStatusGrounded; }
        }
        for (float f : {s.vel.x, s.vel.y, s.vel.z, s.stamina, cf::gait_phase(s)}) {
            // Mixes in a whole 32-bit word per round instead of single bytes. Working on raw bits
            // tells even 0.0 from -0.0, and the order of the fields is part of the result.
            h = (h ^ std::bit_cast<uint32_t>(f)) * 16777619u;
        }
    }
    RecordProperty("golden_hash", std::to_string(h));
    EXPECT_EQ(h, kGoldenLocomotionHash);
}

}  // namespace
}  // namespace tw
