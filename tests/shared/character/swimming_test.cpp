/*
 * Checks how a body moves in water: the velocity rule, the vertical bounds applied after the move,
 * and the pressure that deep water puts on a body. The velocity tests sample a hand-built still
 * column and either run tick, which integrates, moves and then bounds the body, or call the rule
 * alone so that the depth stays fixed while the speed converges. Expected walking and diving
 * speeds are computed from the body's own weapon stats and carried weight, so the tests pin the
 * factors and not the item data. The pressure tests take the surface height from a sampled island
 * column and place the body at a chosen depth below it.
 */
#include "shared/character/swimming.h"

#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"
#include "shared/character/locomotion.h"
#include "shared/character/pose_state_fields.h"
#include "support/test_values.h"

namespace tw {
namespace {

using ::tw::testing::kDt;

// Fixes the class and weapon so that bodies from this helper start with the same kit; only the
// race differs until a test changes something.
CombatantState swimmer(uint8_t race) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = kWeaponArmingSword;
    s.belt_sidearm = kNoWeapon;
    s.skull_variant = race;  // 0 skeleton, 1 human
    s.flags = 0;
    return s;
}

ReraTuning temple() {
    ReraTuning t;
    t.arena = ArenaId::TempleCourtyard;  // no water column: no pressure
    return t;
}

// A still water column: surface 0, floor at floor_y, optional ceiling.
AquaticEnvSample column_at(const CombatantState& s, float floor_y, float ceiling_y = 1000.0f, bool swims = true) {
    AquaticEnvSample a;
    a.medium = 1;
    a.surface_y = 0.0f;
    a.floor_y = floor_y;
    a.ceiling_y = ceiling_y;
    // With the surface at 0, depth and immersion are just the negated heights: floor -0.6 and feet
    // at -0.3 give depth 0.6 and immersion 0.3.
    a.depth = -floor_y;
    a.immersion = -s.pos.y;
    a.mode = 0;
    // The mode needs both enough water in the column and enough of the body under it. Depth 0.6
    // with immersion 0.3 stays at 1 (wading), because 0.6 is short of 0.92.
    if (a.depth > 0.15f && a.immersion > 0.12f) {
        a.mode = 1;
        if (a.depth >= 0.92f && a.immersion >= 0.52f) {
            const bool near_floor = s.pos.y <= floor_y + 0.12f && s.vel.y <= 0.35f;
            // Below 0.92 m of depth this line is not reached. Otherwise immersion under 1.75 gives
            // 2 (near the surface) and deeper gives 3, except that a body that can't swim, is
            // within 0.12 m of the floor and isn't rising faster than 0.35 m/s gets 4 (sea floor).
            a.mode = a.immersion < 1.75f ? 2 : ((!swims && near_floor) ? 4 : 3);
        }
    }
    return a;
}

using ::tw::testing::hspeed;
float move_speed(const CombatantState& s) { return effective_weapon_stats(s).swing_speed; }
// Speed factor for carried weight: 12 kg gives 1.0, and from 40 kg up it stays at 0.72.
float wf(const CombatantState& s) { return std::clamp(1.12f - 0.01f * compute_carried_weight_kg(s, nullptr), 0.72f, 1.12f); }

// Steps the rule and moves the body as the mover would.
void tick(CombatantState& s, float floor_y, float strafe, float forward, uint16_t buttons, bool aid = false,
          float ceiling = 1000.0f) {
    const bool swims = pose_fields::race(s) == 1;
    const AquaticEnvSample a = column_at(s, floor_y, ceiling, swims);
    // When the rule declines the body, tick leaves the position alone, since land movement would
    // take over.
    if (!integrate_aquatic_velocity(s, a, strafe, forward, buttons, aid, kDt, temple(), nullptr, 0)) return;
    s.pos = s.pos + s.vel * kDt;
    // The column is sampled again because the move changed the height, and with it immersion and
    // mode.
    resolve_aquatic_vertical_bounds(s, column_at(s, floor_y, ceiling, swims), buttons);
}

TEST(AquaticVelocity, HandsBackToLandOutOfDeepWater) {
    CombatantState s = swimmer(1);
    // Two water stances and one that has nothing to do with water: leaving the water must clear
    // the first two and keep the spear brace.
    cf::stance_flags(s) = cf::kStanceSwimming | cf::kStanceMarrowCrush | cf::kStanceSpearBrace;
    AquaticEnvSample dry;
    EXPECT_FALSE(integrate_aquatic_velocity(s, dry, 0, 1, 0, false, kDt, temple(), nullptr, 0));
    EXPECT_EQ(cf::stance_flags(s), cf::kStanceSpearBrace);
    s.pos.y = -0.3f;
    AquaticEnvSample wading = column_at(s, -0.6f);
    // Guards the premise: if the helper's thresholds change, the test stops here instead of
    // passing for another reason.
    ASSERT_EQ(wading.mode, 1);
    EXPECT_FALSE(integrate_aquatic_velocity(s, wading, 0, 1, 0, false, kDt, temple(), nullptr, 0));
}

TEST(AquaticVelocity, SkeletonWalksTheSeaFloor) {
    CombatantState s = swimmer(0);
    s.pos = {0.0f, -10.0f, 0.0f};
    // Starts on the floor while still falling, so the bounds must hold the body at exactly -10
    // through all ticks.
    s.vel = {0.0f, -5.0f, 0.0f};
    for (int i = 0; i < 120; ++i) tick(s, -10.0f, 0.0f, 1.0f, 0);
    EXPECT_EQ(s.pos.y, -10.0f);
    EXPECT_NEAR(hspeed(s.vel), move_speed(s) * wf(s) * 0.64f, 1e-4f);
    EXPECT_NE(cf::status_flags(s) & cf::kStatusGrounded, 0);
    // The mask compares the whole upper half of the low byte, so a swimming bit left beside the
    // sea-floor bit would fail too.
    EXPECT_EQ(cf::stance_flags(s) & 0xF0, cf::kStanceSeaFloor);
    // Falling onto the floor: never faster than 3.2 m/s down.
    CombatantState f = swimmer(0);
    // 0.05 m above the floor is inside the 0.12 m band, so the mode is already 4 before the body
    // touches down.
    f.pos = {0.0f, -9.95f, 0.0f};
    f.vel = {0.0f, -3.19f, 0.0f};
    const AquaticEnvSample a = column_at(f, -10.0f, 1000.0f, false);
    ASSERT_EQ(a.mode, 4);
    ASSERT_TRUE(integrate_aquatic_velocity(f, a, 0, 0, 0, false, kDt, temple(), nullptr, 0));
    // Starting at -3.19, one step of sinking would pass the limit, so the exact result shows the
    // clamp and not a gradual approach.
    EXPECT_EQ(f.vel.y, -3.2f);
    // Jump kicks off the floor at 4.25 m/s or more, climbing aid 4.95.
    struct Case { bool aid; float want; };
    for (const Case& c : {Case{false, 4.25f}, Case{true, 4.95f}}) {
        CombatantState k = swimmer(0);
        k.pos = {0.0f, -10.0f, 0.0f};
        // Sampled before the kick, while the body is at rest on the floor; a body already rising
        // faster than 0.35 m/s would be given mode 3.
        const AquaticEnvSample fl = column_at(k, -10.0f, 1000.0f, false);
        ASSERT_TRUE(integrate_aquatic_velocity(k, fl, 0, 0, kBtnJump, c.aid, kDt, temple(), nullptr, 0));
        EXPECT_GE(k.vel.y, c.want);
        EXPECT_EQ((cf::stance_flags(k) & cf::kStanceClimbing) != 0, c.aid);
        // The kick changes the stance to swimming in the same call, before the body has moved.
        EXPECT_NE(cf::stance_flags(k) & cf::kStanceSwimming, 0);
    }
}

// On the sea floor crouching walks at 0.68 of the floor pace and sets the
// crouched flag; sprinting (stamina above 5, pushing forward more than 0.35)
// walks at 1.24 of it; crouch wins over sprint.
TEST(AquaticVelocity, CrouchAndSprintOnTheSeaFloor) {
    // The factor multiplies the plain floor pace, so crouching gives 0.64 * 0.68 = 0.4352 of the
    // weighted move speed. The nextafter rows use the closest float above a limit to show that
    // both limits are strict.
    struct Case { const char* name; uint16_t buttons; float stamina; float forward; float factor; bool crouched; };
    for (const Case& c : std::initializer_list<Case>{
             {"walk", 0, 50.0f, 1.0f, 1.0f, false},
             {"crouch", kBtnCrouch, 50.0f, 1.0f, 0.68f, true},
             {"sprint", kBtnSprint, 50.0f, 1.0f, 1.24f, false},
             {"crouch wins over sprint", kBtnCrouch | kBtnSprint, 50.0f, 1.0f, 0.68f, true},
             {"sprint at stamina exactly 5: walk", kBtnSprint, 5.0f, 1.0f, 1.0f, false},
             {"sprint one step above 5", kBtnSprint, std::nextafter(5.0f, 6.0f), 1.0f, 1.24f, false},
             {"sprint pushing exactly 0.35: walk", kBtnSprint, 50.0f, 0.35f, 1.0f, false},
             {"sprint pushing one step over 0.35", kBtnSprint, 50.0f, std::nextafter(0.35f, 1.0f), 1.24f, false},
         }) {
        CombatantState s = swimmer(0);
        s.pos = {0.0f, -10.0f, 0.0f};
        cf::status_flags(s) |= cf::kStatusCrouched;  // cleared again when not crouching
        for (int i = 0; i < 120; ++i) {
            // Reset before each tick so that nothing a tick does to stamina can carry a row across
            // the limit of 5.
            s.stamina = c.stamina;
            tick(s, -10.0f, 0.0f, c.forward, c.buttons);
        }
        EXPECT_EQ(cf::stance_flags(s) & 0xF0, cf::kStanceSeaFloor) << c.name;
        EXPECT_EQ(s.pos.y, -10.0f) << c.name;
        // Pace also scales with the push. At 0.35 the walk is 0.64 * 0.35 = 0.224 of the weighted
        // speed, while one float step more gives about 0.278 through the sprint factor, far
        // outside the tolerance.
        EXPECT_NEAR(hspeed(s.vel), move_speed(s) * wf(s) * 0.64f * std::fabs(c.forward) * c.factor, 1e-4f) << c.name;
        EXPECT_EQ((cf::status_flags(s) & cf::kStatusCrouched) != 0, c.crouched) << c.name;
        EXPECT_NE(cf::status_flags(s) & cf::kStatusGrounded, 0) << c.name;
    }
}

TEST(AquaticVelocity, HumanDriftsUpAndSettlesUnderTheSurface) {
    CombatantState s = swimmer(1);
    s.pos = {0.0f, -8.0f, 0.0f};
    // With the floor at -20 and no input, only the body's own buoyancy moves it.
    for (int i = 0; i < 90; ++i) tick(s, -20.0f, 0.0f, 0.0f, 0);
    EXPECT_NEAR(s.vel.y, 0.88f, 1e-5f);  // deep: drifts up
    // Iron plate everywhere: slower, but never below 0.15 m/s.
    CombatantState heavy = swimmer(1);
    for (uint8_t& k : heavy.bone_armor) k = 2;
    heavy.pos = {0.0f, -8.0f, 0.0f};
    for (int i = 0; i < 90; ++i) tick(heavy, -20.0f, 0.0f, 0.0f, 0);
    float metal = 0, cloth = 0;
    count_armor_materials_weighted(heavy, metal, cloth);
    // Metal slows the drift by 0.1 m/s per weighted unit: 5 units would leave 0.38, and from 7.3
    // units the minimum of 0.15 applies. The cloth count is needed only as an output argument.
    EXPECT_NEAR(heavy.vel.y, std::max(0.88f - 0.1f * metal, 0.15f), 1e-5f);
    // Carries on with the first, unarmoured body, giving it time to rise from the depths and come
    // to rest.
    for (int i = 0; i < 900; ++i) tick(s, -20.0f, 0.0f, 0.0f, 0);
    EXPECT_NEAR(s.pos.y, -0.68f, 2e-3f);  // settled 0.68 m under
    EXPECT_NE(cf::stance_flags(s) & cf::kStanceSwimming, 0);
}

TEST(AquaticVelocity, DiveAlongTheView) {
    CombatantState s = swimmer(1);
    s.pos = {0.0f, -5.0f, 0.0f};
    s.pitch = -40.0f * kPi / 180.0f;
    // The position is never advanced, so each sample sees 5 m of immersion and only the velocity
    // converges.
    for (int i = 0; i < 60; ++i) {
        const AquaticEnvSample a = column_at(s, -40.0f);
        integrate_aquatic_velocity(s, a, 0.0f, 1.0f, 0, false, kDt, temple(), nullptr, 0);
    }
    // The weight factor is applied after the minimum of 3.9, so a heavy body can dive slower than
    // 3.9 m/s. The minimum decides whenever the move speed is below about 4.64.
    const float want = std::max(move_speed(s) * 0.84f, 3.9f) * wf(s);
    EXPECT_NEAR(length(s.vel), want, 1e-4f);
    // The vertical share of the speed equals the sine of the pitch: about -0.643 at 40 degrees
    // down.
    EXPECT_NEAR(s.vel.y / length(s.vel), sin_f(s.pitch), 1e-4f);  // along the view
}

TEST(AquaticVelocity, ClimbAidSurgesUp) {
    CombatantState s = swimmer(1);
    s.pos = {0.0f, -3.0f, 0.0f};
    // The body stays at 3 m of immersion, so it can't reach the surface and lose the surge before
    // the check.
    for (int i = 0; i < 30; ++i) {
        const AquaticEnvSample a = column_at(s, -20.0f);
        integrate_aquatic_velocity(s, a, 0.0f, 0.0f, kBtnJump, true, kDt, temple(), nullptr, 0);
    }
    EXPECT_GE(s.vel.y, 4.95f - 1e-4f);
    EXPECT_NE(cf::stance_flags(s) & cf::kStanceClimbing, 0);
}

TEST(AquaticVelocity, SoaksKitAndCountsGaitTo1000) {
    CombatantState s = swimmer(1);
    s.pos = {0.0f, -3.0f, 0.0f};
    cf::douse_level(s) = 9;
    cf::driver_flags(s) = cf::kDriverDoused | cf::kDriverDrawnOrLoaded;
    // Just short of the wrap, so one tick of swimming crosses 1000. The checks below want the
    // remainder kept: a reset to exactly 0 would fail, and so would a phase left above 1000.
    cf::gait_phase(s) = 999.99f;
    const AquaticEnvSample a = column_at(s, -20.0f);
    ASSERT_TRUE(integrate_aquatic_velocity(s, a, 0, 1, 0, false, kDt, temple(), nullptr, 0));
    EXPECT_EQ(cf::douse_level(s), 0);
    // Only the doused bit goes; the drawn-or-loaded bit beside it must survive.
    EXPECT_EQ(cf::driver_flags(s), cf::kDriverDrawnOrLoaded);
    EXPECT_GT(cf::gait_phase(s), 0.0f);
    EXPECT_LT(cf::gait_phase(s), 1.0f);
}

TEST(AquaticBounds, Table) {
    struct Case {
        const char* name; uint8_t race; uint16_t stance; uint8_t status; Vec3 pos; float vy; float floor; float ceiling;
        uint16_t buttons; uint64_t ship; float want_y; float want_vy; bool grounded; uint16_t want_stance;
    };
    constexpr uint16_t kSwim = cf::kStanceSwimming, kFloor = cf::kStanceSeaFloor, kCrush = cf::kStanceMarrowCrush;
    // The surface band pulls a body down to -0.62 even though immersion 0.3 counts as wading. At
    // the floor, race decides between standing and floating, but a 0.8 m column grounds a human as
    // well and clears the water stances. A grounded body 0.15 m above the floor is snapped down,
    // while one 0.5 m above loses the grounded flag. Under a ceiling 1.5 m over the floor the body
    // ends on the floor, not below it.
    const Case cases[] = {
        {"surface band", 1, kSwim, 0, {0, -0.3f, 0}, 1.0f, -5, 1000, 0, 0, -0.62f, 0.0f, false, kSwim},
        {"band skipped holding jump", 1, kSwim, 0, {0, -0.3f, 0}, 1.0f, -5, 1000, kBtnJump, 0, -0.3f, 1.0f, false, kSwim},
        {"band skipped rising fast", 1, kSwim, 0, {0, -0.3f, 0}, 4.0f, -5, 1000, 0, 0, -0.3f, 4.0f, false, kSwim},
        {"skeleton lands on the floor", 0, kSwim | kCrush, 0, {0, -5.1f, 0}, -2.0f, -5, 1000, 0, 0, -5.0f, 0.0f, true, kFloor | kCrush},
        {"human on the floor floats", 1, kSwim, 1, {0, -5.1f, 0}, -2.0f, -5, 1000, 0, 0, -5.0f, 0.0f, false, kSwim},
        {"shallow column stands", 1, kSwim | kCrush, 0, {0, -0.9f, 0}, -1.0f, -0.8f, 1000, 0, 0, -0.8f, 0.0f, true, 0},
        {"kick off keeps speed", 0, kSwim, 1, {0, -5.1f, 0}, 2.0f, -5, 1000, 0, 0, -5.0f, 2.0f, true, kSwim},
        {"just above while grounded", 0, kFloor, 1, {0, -4.85f, 0}, 0.0f, -5, 1000, 0, 0, -5.0f, 0.0f, true, kFloor},
        {"above the floor clears grounded", 0, kFloor, 1, {0, -4.5f, 0}, 0.0f, -5, 1000, 0, 0, -4.5f, 0.0f, false, kFloor},
        {"cave ceiling 1.5 m up", 1, kSwim, 0, {0, -4.5f, 0}, 1.0f, -5, -3.5f, 0, 0, -5.0f, 0.0f, false, kSwim},
        {"on a ship: untouched", 1, kSwim, 0, {0, -9.0f, 0}, -1.0f, -5, 1000, 0, 7, -9.0f, -1.0f, false, kSwim},
    };
    for (const Case& c : cases) {
        CombatantState s = swimmer(c.race);
        cf::stance_flags(s) = c.stance;
        cf::status_flags(s) = c.status;
        s.pos = c.pos;
        s.vel = {0.0f, c.vy, 0.0f};
        cf::ship_id(s) = c.ship;
        // Sampled as a swimmer for both races, so mode 4 never occurs here; the skeleton rows land
        // through the body's own race.
        AquaticEnvSample a = column_at(s, c.floor, c.ceiling);
        resolve_aquatic_vertical_bounds(s, a, c.buttons);
        EXPECT_FLOAT_EQ(s.pos.y, c.want_y) << c.name;
        EXPECT_FLOAT_EQ(s.vel.y, c.want_vy) << c.name;
        EXPECT_EQ((cf::status_flags(s) & cf::kStatusGrounded) != 0, c.grounded) << c.name;
        EXPECT_EQ(cf::stance_flags(s), c.want_stance) << c.name;
    }
    // Rope and ride skip the bounds too.
    CombatantState r = swimmer(1);
    r.pos = {0, -9, 0};
    cf::swing_rope(r) = 3;
    resolve_aquatic_vertical_bounds(r, column_at(r, -5), 0);
    EXPECT_EQ(r.pos.y, -9.0f);
    // The rope is cleared before the ride is set, so each one is shown to skip the bounds by
    // itself. At -9 the body is far under the floor at -5 and would otherwise be lifted.
    cf::swing_rope(r) = 0;
    cf::riding_object_id(r) = 4;
    resolve_aquatic_vertical_bounds(r, column_at(r, -5), 0);
    EXPECT_EQ(r.pos.y, -9.0f);
}

TEST(MarrowPressure, LevelsAndDamageRates) {
    const Vec3 at{300.0f, 0.0f, 300.0f};
    // Only the surface height is taken from this column; the rows then set depth relative to it.
    const IslandWaterColumn col = sample_island_water_column(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, at, 0);
    ASSERT_TRUE(col.in_water);
    struct Case { const char* name; float depth; uint8_t ward; float level; float rate; uint8_t warded; uint8_t below; };
    // ward: 0 none, 1 soul lantern, 2 ribcage plate, 3 ward charm in the bag
    const Case cases[] = {
        {"shallow", 10.0f, 0, 0.0f, 0.0f, 0, 0},
        {"35 m bare", 35.0f, 0, 0.5f, 14.5f, 0, 1},
        {"45 m bare", 45.0f, 0, 1.0f, 32.5f, 0, 1},
        {"shallow warded", 10.0f, 1, 0.0f, 0.0f, 1, 0},
        {"50 m lantern", 50.0f, 1, 0.18f, 0.0f, 1, 1},
        {"32 m plate", 32.0f, 2, 4.0f / 36.0f, 0.0f, 1, 1},
        {"60 m ward", 60.0f, 3, 0.42f, 4.5f * 0.42f, 0, 1},
        {"80 m ward", 80.0f, 1, 1.0f, 4.5f, 0, 1},
    };
    for (const Case& c : cases) {
        CombatantState s = swimmer(0);
        s.pos = {at.x, col.surface_y - c.depth, at.z};
        CombatantBag bag{};
        if (c.ward == 1) s.offhand = 4;
        if (c.ward == 2) s.bone_armor[1] = 4;
        // The three protections sit in different places: the offhand, the armour entry for bone 1,
        // and a bag slot that must match in both category and item.
        if (c.ward == 3) { bag[5].category = 4; bag[5].itemDefId = kAbyssalWardDefId; }
        const MarrowPressure p = evaluate_hydrostatic_marrow_pressure(ArenaId::OpenOcean, s, &bag);
        EXPECT_NEAR(p.depth, c.depth, 1e-3f) << c.name;
        EXPECT_EQ(p.depth, p.depth_copy) << c.name;
        EXPECT_NEAR(p.crush_level, c.level, 1e-4f) << c.name;
        EXPECT_EQ(p.crush_level, p.crush_level_copy) << c.name;
        EXPECT_NEAR(p.crush_damage_rate, c.rate, 1e-3f) << c.name;
        EXPECT_EQ(p.crush_depth, c.ward != 0 ? 58.0f : 28.0f) << c.name;
        EXPECT_EQ(p.shielded, c.ward != 0 ? 1 : 0) << c.name;
        // Shielded means that a ward is carried; warded also needs the ward to be holding, so it
        // drops to 0 at 60 and 80 m.
        EXPECT_EQ(p.warded, c.warded) << c.name;
        // This flag goes by the bare limit of 28 m even when crush_depth reads 58: the 32 m plate
        // row expects 1.
        EXPECT_EQ(p.below_crush_depth, c.below) << c.name;
        EXPECT_EQ(p.crush_warning, c.below) << c.name;
    }
    // Aboard, shattered or downed: the empty result.
    CombatantState s = swimmer(0);
    // At 40 m bare bones would be well past the limit, so a zero result can only come from the
    // state set below.
    s.pos = {at.x, col.surface_y - 40.0f, at.z};
    cf::ship_id(s) = 3;
    const MarrowPressure none = evaluate_hydrostatic_marrow_pressure(ArenaId::OpenOcean, s, nullptr);
    EXPECT_EQ(none.depth, 0.0f);
    EXPECT_EQ(none.crush_depth, 28.0f);
    // Taken off the ship first, so that the phase alone must produce the empty result.
    cf::ship_id(s) = 0;
    cf::set_phase(s, 20);
    EXPECT_EQ(evaluate_hydrostatic_marrow_pressure(ArenaId::OpenOcean, s, nullptr).crush_level, 0.0f);
}

TEST(MarrowPressure, WardRules) {
    struct Case { const char* name; uint8_t custom; uint8_t loadout; uint8_t offhand; uint8_t weapon; uint16_t severed;
                  uint8_t flags; uint16_t worn; uint8_t rib; bool want; };
    // A custom class is judged by its own offhand and rib entry, a preset by its loadout. The
    // lantern needs its arm and a hand that isn't flagged empty. Rib entries 2 and 4 protect and 3
    // does not. A preset's default iron counts only with worn bit 1 set, while an explicit entry
    // replaces the default, as in the gothic row over linen.
    const Case cases[] = {
        {"lantern", 1, 1, 4, kWeaponArmingSword, 0, 0, 0, 0, true},
        {"lantern arm severed", 1, 1, 4, kWeaponArmingSword, 1u << 5, 0, 0, 0, false},
        {"lantern empty-handed", 1, 1, 4, kWeaponArmingSword, 0, cf::kStatusEmptyHanded, 0, 0, false},
        {"preset lantern loadout", 0, 4, 0, 0, 0, 0, 0, 0, true},
        {"custom iron rib", 1, 1, 0, kWeaponArmingSword, 0, 0, 0, 2, true},
        {"custom bronze rib", 1, 1, 0, kWeaponArmingSword, 0, 0, 0, 3, false},
        {"preset default iron, worn", 0, 1, 0, 0, 0, 0, 1u << 1, 0, true},
        {"preset default iron, not worn", 0, 1, 0, 0, 0, 0, 0, 0, false},
        {"preset default linen", 0, 3, 0, 0, 0, 0, 1u << 1, 0, false},
        {"preset gothic entry", 0, 3, 0, 0, 0, 0, 1u << 1, 4, true},
    };
    for (const Case& c : cases) {
        CombatantState s;
        s.custom_class = c.custom;
        s.loadout = c.loadout;
        s.offhand = c.offhand;
        s.main_weapon = c.weapon;
        s.missing_bones = c.severed;
        s.flags = c.flags;
        s.worn_armor = c.worn;
        s.bone_armor[1] = c.rib;
        EXPECT_EQ(has_abyssal_pressure_shield(s, nullptr, nullptr), c.want) << c.name;
    }
    CombatantState s;
    s.loadout = 1;
    VaultPressureItems vault{};
    // The vault marks the charm with category 1, whereas the bag rows above use 4.
    vault[9].category = 1;
    vault[9].itemDefId = kAbyssalWardDefId;
    EXPECT_TRUE(has_abyssal_pressure_shield(s, nullptr, &vault));
    // The item id stays in the slot, so this shows that the category must match too, and that the
    // body has no other protection.
    vault[9].category = 0;
    EXPECT_FALSE(has_abyssal_pressure_shield(s, nullptr, &vault));
}

}  // namespace
}  // namespace tw
