// Water in the region: marrow pressure and its pulses, breath by lineage,
// the open ocean's step (safe zones, cargo turned flotsam, the edge, the
// sea-floor mantle), and a player who walks into the hub's sea.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "server/sim/region_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/movement/swimming.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/water_column.h"
#include "shared/scene/sea_islands.h"
#include "support/test_values.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

using ::tw::testing::kDt;

// Swimmable water this far under its surface.
AquaticEnvSample under_water(float immersion) {
    // Only immersion varies between callers: 3.0 makes a body hold its breath, while 1.0 and 1.34
    // let it breathe. Depth stays at 40 either way, so it can't be what separates those cases.
    AquaticEnvSample e;
    e.medium = 1;
    e.submerged = 1;
    e.surface_y = 0.0f;
    e.immersion = immersion;
    e.depth = 40.0f;
    e.mode = 3;
    return e;
}

// Puts the ward in slot 4, not at the front of the backpack, so a test using it passes only if the
// ward is found there. Category and item id are set together, as in the depth table's own bag.
void give_ward(ArenaSim::CombatantSlot& s) {
    s.backpack[4].category = 4;
    s.backpack[4].itemDefId = kAbyssalWardDefId;
}

// Takes the kind as a plain int so callers can pass a raw 13 or a cast enumerator. Events pile up
// across direct per-tick calls, so the result covers everything since the region was made.
int count_events_swimming(const ArenaSim& sim, int kind) {
    int n = 0;
    for (const CombatEventMsg& e : sim.events) n += static_cast<int>(e.kind) == kind ? 1 : 0;
    return n;
}

// Open sea whose bed lies 8 to 26 m deep (short of the crushing depth),
// outside every safe zone.
Vec3 find_ocean_safe_spot();

// Searches outward from the harbour along 32 bearings (0.19634954 rad is a 32nd of a turn), every
// 5 m from 20 m to 2 km. The result has y = 0, so callers choose their own height. If nothing
// fits, x comes back as 1e9, which callers detect by comparing with 1e8.
Vec3 find_deep_ocean_spot() {
    const Vec3 harbour = find_ocean_safe_spot();
    for (int a = 0; a < 32; ++a) {
        const Vec3 out{std::cos(a * 0.19634954f), 0.0f, std::sin(a * 0.19634954f)};
        for (float r = 20.0f; r < 2000.0f; r += 5.0f) {
            const Vec3 p = harbour + out * r;
            const float bed = ocean_bathymetry_height(p.x, p.z, kOpenOceanSeed);
            // The bed must stay above -26 so that the 28 m pressure threshold can't be reached
            // here: tests at this spot see drowning or landing effects alone. The second height
            // function must agree that the place is under water.
            if (bed < -8.0f && bed > -26.0f && ocean_floor_height(p.x, p.z, kOpenOceanSeed) < -0.6f &&
                !is_in_ocean_safe_zone(p, kOpenOceanSeed))
                return Vec3{p.x, 0.0f, p.z};
        }
    }
    return Vec3{1e9f, 0.0f, 0.0f};
}

// Scans a 25 m grid over 1 km each way and returns the first hit, so the same seed gives the same
// spot. The probe height of -35 lies below the bare crush depth of 28 m, so a body placed there
// would be hurt were it not for the zone.
Vec3 find_ocean_safe_spot() {
    for (int gx = -40; gx <= 40; ++gx)
        for (int gz = -40; gz <= 40; ++gz) {
            const Vec3 p{gx * 25.0f, -35.0f, gz * 25.0f};
            if (is_in_ocean_safe_zone(p, kOpenOceanSeed)) return p;
        }
    return Vec3{1e9f, 0.0f, 0.0f};
}

// Checks the pure pressure evaluation, without a region. Bare severity grows from 0 at 28 m to 1
// at 42 m and then stays there; damage is 24 times severity squared plus 8.5. At 30 m that is 2/14
// = 0.143, giving 0.49 + 8.5 = 8.99 per second; at 90 m it is the full 32.5.
TEST(MarrowPressure, DepthTable) {
    struct Case {
        const char* name;
        float depth;
        bool shielded;
        float damage_per_s;
        float severity;
        bool crushing;
        // True while the ward is holding: already in the shallows and still at 58 m, but no longer
        // at 63 m.
        bool in_band;
    };
    const Case cases[] = {
        {"at the crush depth", 28.0f, false, 0.0f, 0.0f, false, false},
        {"30 m bare", 30.0f, false, 24.0f * (2.0f / 14.0f) * (2.0f / 14.0f) + 8.5f, 2.0f / 14.0f, true, false},
        {"deepest bare", 90.0f, false, 32.5f, 1.0f, true, false},
        {"30 m shielded", 30.0f, true, 0.0f, 2.0f / 36.0f, true, true},
        {"58 m shielded", 58.0f, true, 0.0f, 0.18f, true, true},
        {"63 m shielded", 63.0f, true, 3.24f, 0.72f, true, false},
        {"above the surface", -4.0f, false, 0.0f, 0.0f, false, false},
        {"shielded in the shallows", 10.0f, true, 0.0f, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatantState st;
        CombatantBag bag{};
        // An unshielded row still passes a bag, only an empty one, so these rows show that the
        // item makes the difference and not the presence of a bag.
        if (c.shielded) {
            bag[0].category = 4;
            bag[0].itemDefId = kAbyssalWardDefId;
        }
        const MarrowPressure m = evaluate_hydrostatic_marrow_pressure(st, c.depth, &bag, nullptr);
        EXPECT_NEAR(m.crush_damage_rate, c.damage_per_s, 1e-4f);
        EXPECT_NEAR(m.crush_level, c.severity, 1e-5f);
        // This flag follows the bare 28 m threshold even for a warded body: the 30 m shielded row
        // expects it set although the reported crush depth is 58 and no damage is due. Exactly 28
        // m doesn't count as below.
        EXPECT_EQ(m.below_crush_depth != 0, c.crushing);
        EXPECT_EQ(m.warded != 0, c.in_band);
        EXPECT_EQ(m.crush_depth, c.shielded ? 58.0f : 28.0f);
        // Matters for the row at -4: a height above the surface must be reported as zero depth or
        // more, not as a negative one.
        EXPECT_GE(m.depth, 0.0f);
    }
    // Ties the formula in the table to the rounded 8.99 that the ten-second pulse test uses.
    EXPECT_NEAR(24.0f * (2.0f / 14.0f) * (2.0f / 14.0f) + 8.5f, 8.99f, 0.005f);
}

// At 50 m a bare living body would take the full rate, so a zero here can only come from the phase
// or the ship. The phase loop checks the damage, the ship case the threshold flag.
TEST(MarrowPressure, NoPressureOnShipsDownedOrDead) {
    for (const uint8_t phase : {11, 20, 21}) {
        CombatantState st;
        cf::set_phase(st, phase);
        EXPECT_EQ(evaluate_hydrostatic_marrow_pressure(st, 50.0f, nullptr, nullptr).crush_damage_rate, 0.0f);
    }
    CombatantState aboard;
    aboard.parent_ship_id = 7;
    EXPECT_EQ(evaluate_hydrostatic_marrow_pressure(aboard, 50.0f, nullptr, nullptr).below_crush_depth, 0);
    // A broken sample is the surface, not a crushing depth.
    EXPECT_EQ(evaluate_hydrostatic_marrow_pressure(CombatantState{}, NAN, nullptr, nullptr).below_crush_depth, 0);
}

// Drives one slot by hand, one call per tick, with the depth passed in as an argument instead of
// read from the body's position.
TEST(MarrowPressure, ThirtyMetresPulsesEveryOnePointThreeOneSeconds) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{200.0f, -30.0f, 0.0f});
    s.state.hp = 100.0f;
    // The first tick of an exposure pulses at once.
    EXPECT_FALSE(sim->apply_marrow_pressure(0, 30.0f, false));
    EXPECT_EQ(count_events_swimming(*sim, 13), 1);
    EXPECT_EQ(sim->events.back().detail, 1);
    EXPECT_EQ(sim->events.back().value, 30.0f);
    // The wait between pulses shrinks with severity: 1.45 s at the threshold, 0.5 s at full
    // severity. At 30 m it is 1.45 - 0.95 * 0.143 = 1.314 s.
    EXPECT_NEAR(s.marrow_pulse_s, 1.45f - 0.95f * (2.0f / 14.0f), 1e-5f);
    EXPECT_NEAR(s.marrow_pulse_s, 1.31f, 0.005f);
    EXPECT_NE(cf::stance_flags(s.state) & cf::kStanceMarrowCrush, 0);
    // Starts at 1 because the call above was the first tick, making 600 in all. Pulses fall at 0,
    // 1.31, 2.63 and so on up to 9.2 s, which is eight; the ninth would come at about 10.5 s.
    // About 10 health is left, so the body lives through the whole run.
    for (int i = 1; i < 600; ++i) sim->apply_marrow_pressure(0, 30.0f, false);
    // Ten seconds: 8.99 health per second and a pulse every 1.31 s.
    EXPECT_NEAR(s.state.hp, 100.0f - 8.99f * 10.0f, 0.2f);
    EXPECT_EQ(count_events_swimming(*sim, 13), 8);
    // Back above the crush depth: the warning clears and the clock restarts.
    sim->apply_marrow_pressure(0, 20.0f, false);
    EXPECT_EQ(cf::stance_flags(s.state) & cf::kStanceMarrowCrush, 0);
    // A zero clock is what lets the next descent pulse on its first tick, as the first exposure
    // did.
    EXPECT_EQ(s.marrow_pulse_s, 0.0f);
}

// Pins both sides of the ward's limit. At exactly 58 m there is no damage, warning or pulse, even
// though the evaluation already reports a non-zero severity there.
TEST(MarrowPressure, ShieldHoldsToFiftyEightThenThreePointTwoFourAtSixtyThree) {
    struct Case {
        float depth;
        float hp_after_1s;
        bool warning;
    };
    for (const Case& c : {Case{58.0f, 100.0f, false}, Case{63.0f, 100.0f - 3.24f, true}}) {
        SCOPED_TRACE(c.depth);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{200.0f, -c.depth, 0.0f});
        give_ward(s);
        s.state.hp = 100.0f;
        // Sixty ticks make one second, so the health lost equals the per-second rate directly.
        for (int i = 0; i < 60; ++i) sim->apply_marrow_pressure(0, c.depth, false);
        EXPECT_NEAR(s.state.hp, c.hp_after_1s, 1e-3f);
        EXPECT_EQ((cf::stance_flags(s.state) & cf::kStanceMarrowCrush) != 0, c.warning);
        EXPECT_EQ(count_events_swimming(*sim, 13) > 0, c.warning);
    }
}

TEST(MarrowPressure, DeathShattersAndCreditsTheLastAttacker) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{200.0f, -60.0f, 0.0f});
    place_player(*sim, 1, Vec3{200.0f, -50.0f, 0.0f});
    // At 60 m severity is full, so one tick takes 32.5 / 60 = 0.54 health. That is more than the
    // 0.1 left, which is why a single call must return true for a death.
    s.state.hp = 0.1f;
    s.last_attacker_slot = 1;
    s.last_attacker_age_s = 5.0f;  // too old to credit on its own
    EXPECT_TRUE(sim->apply_marrow_pressure(0, 60.0f, false));
    EXPECT_EQ(sf::kills(sim->slots[1].state), 1);
    const uint8_t ph = cf::phase_u8(s.state);
    // Either phase is accepted, so the test doesn't depend on which of the two the death path
    // picks.
    EXPECT_TRUE(ph == 11 || ph == 20) << int(ph);
}

// Steps the breath function tick by tick for the given time. A human holds 35 s: after 10 s, 25
// remain, and the byte reads 255 * 25 / 35 = 182. Lineage 0 keeps a full byte and takes no damage
// although its breath value is 0.
TEST(Breath, LineageTable) {
    struct Case {
        const char* name;
        uint8_t lineage;
        float seconds_under;
        float breath_after;
        uint8_t o2_after;
        float damage_after;
    };
    const Case cases[] = {
        {"human, 10 s under", 1, 10.0f, 25.0f, 182, 0.0f},
        {"human, breath gone", 1, 35.05f, 0.0f, 0, 14.0f},
        {"human, long gone", 1, 50.0f, 0.0f, 0, 14.0f},
        {"skeleton", 0, 50.0f, 0.0f, 255, 0.0f},
        {"lineage past the table reads the skeleton", 7, 50.0f, 0.0f, 255, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatantState st;
        sf::lineage(st) = c.lineage;
        sf::o2_u8(st) = 255;
        // A negative breath means not yet set; the first step fills it from the oxygen byte, here
        // the full 255.
        float breath = -1.0f;
        float dmg = 0.0f;
        const int n = static_cast<int>(std::lround(c.seconds_under * 60.0f));
        // The return value is a rate in health per second, not the loss for this tick, so only the
        // last one is kept. That is why 35.05 s and 50 s under both expect 14.
        for (int i = 0; i < n; ++i) dmg = step_aquatic_lineage_o2(st, under_water(3.0f), breath, kDt);
        EXPECT_NEAR(breath, c.breath_after, 0.01f);
        EXPECT_NEAR(sf::o2_u8(st), c.o2_after, 1);
        EXPECT_EQ(dmg, c.damage_after);
    }
}

TEST(Breath, SurfacingRefillsInTwoAndAHalfSeconds) {
    CombatantState st;
    sf::lineage(st) = 1;
    float breath = 0.0f;
    int ticks = 0;
    // The tick cap only ends the loop if breath never refills; a correct refill of 35 s of breath
    // in 2.5 s takes about 150 ticks.
    while (breath < 35.0f && ticks < 1000) {
        step_aquatic_lineage_o2(st, under_water(1.0f), breath, kDt);  // at the surface: breathing
        ++ticks;
    }
    EXPECT_NEAR(ticks * kDt, 2.5f, 2.0f * kDt);
    EXPECT_EQ(sf::o2_u8(st), 255);
}

// One body passes through three states in order, and each check builds on the breath left by the
// one before.
TEST(Breath, UnsetBreathTakesTheCarriedShareAndDownedFreezes) {
    CombatantState st;
    sf::lineage(st) = 1;
    sf::o2_u8(st) = 51;  // a fifth
    float breath = -1.0f;
    step_aquatic_lineage_o2(st, under_water(3.0f), breath, kDt);
    // The byte 51 of 255 is a fifth of 35 s, so breath starts at 7 s, and the same step already
    // spends one tick of it.
    EXPECT_NEAR(breath, 7.0f - kDt, 1e-4f);
    cf::set_phase(st, 20);
    const float held = breath;
    EXPECT_EQ(step_aquatic_lineage_o2(st, under_water(3.0f), breath, kDt), 0.0f);
    EXPECT_EQ(breath, held);
    // Just short of the holding depth the body breathes.
    cf::set_phase(st, 0);
    step_aquatic_lineage_o2(st, under_water(1.34f), breath, kDt);
    EXPECT_GT(breath, held);
}

// At 14 health per second, 14 health last one second.
TEST(Breath, DrowningShattersAHuman) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{200.0f, -5.0f, 0.0f});
    sf::lineage(s.state) = 1;
    // Zero and not negative: a negative value would count as unset and be refilled from the oxygen
    // byte, delaying the drowning.
    s.breath_s = 0.0f;
    s.state.hp = 14.0f;
    int ticks = 0;
    while (!sim->apply_breath(0, under_water(3.0f), false) && ticks < 200) ++ticks;
    // The killing call returns true and isn't counted, so 59 or 60 is expected, with one tick of
    // slack for rounding.
    EXPECT_NEAR(ticks, 60, 1);
    EXPECT_LE(s.state.hp, 0.0f);
}

// ---------------------------------------------------------------- the open ocean

struct OceanSwimming {
    std::unique_ptr<ArenaSim> sim = make_region();
    OceanSwimming() { sim->set_arena(ArenaId::OpenOcean); }
    ArenaSim::CombatantSlot& body(const Vec3& p, uint8_t lineage) {
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, p);
        sf::lineage(s.state) = lineage;
        s.breath_s = sf::lineage_breath_s(lineage);
        sf::o2_u8(s.state) = 255;
        // Sets the fall peak to the spawn height, so that no earlier peak can turn the placement
        // itself into a fall.
        s.fall_peak_y = p.y;
        return s;
    }
};

// Runs the same two hazards on the same kind of body inside and outside a zone, so the place is
// the only difference.
TEST(OpenOcean, SafeZoneSparesPressureAndDrowning) {
    const Vec3 safe = find_ocean_safe_spot();
    ASSERT_LT(safe.x, 1e8f);
    struct Case {
        const char* name;
        Vec3 at;
        bool hurt;
    };
    const Case cases[] = {{"inside a safe zone", safe, false}, {"open sea", Vec3{7000.0f, -35.0f, 7000.0f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the setup first: if the seed's zones moved, the test stops here instead of
        // blaming pressure or breath.
        ASSERT_EQ(is_in_ocean_safe_zone(c.at, kOpenOceanSeed), !c.hurt);
        OceanSwimming o;
        ArenaSim::CombatantSlot& s = o.body(c.at, 1);
        // With no breath left, drowning damage is due on the first tick, so one call of each
        // function is enough to show harm.
        s.breath_s = 0.0f;
        const float hp0 = s.state.hp;
        EXPECT_FALSE(o.sim->apply_marrow_pressure(0, 35.0f, true));
        EXPECT_FALSE(o.sim->apply_breath(0, under_water(3.0f), true));
        EXPECT_EQ(s.state.hp < hp0, c.hurt);
        EXPECT_EQ((cf::stance_flags(s.state) & cf::kStanceMarrowCrush) != 0, c.hurt);
    }
}

// A swimmer meets a great whale where the whale swims at the tick's own
// time (tick / 60 s), where the client draws it, not where it was at the
// start of that second.
TEST(OpenOcean, AGreatWhaleMeetsASwimmerWhereItSwimsNow) {
    OceanSwimming o;
    o.sim->tick = 655;  // 10.92 s: most of a second past the whole one
    const float now = 655.0f / 60.0f;
    const float whole = 10.0f;
    // Whales are evaluated around a viewer, so each query below passes the position it asks about
    // instead of reusing one list for all places.
    auto whales_at = [&](float t, const Vec3& viewer) {
        std::vector<procgen::GreatWhaleInstance> w;
        procgen::evaluate_great_whales(ArenaId::OpenOcean, IslandBiome::HomeFjord, o.sim->procgen_desc.seed, t, viewer,
                                       GraphicsTier::Ultra, false, w, nullptr, nullptr, false);
        return w;
    };
    auto inside = [](const std::vector<procgen::GreatWhaleInstance>& w, Vec3 p) {
        return procgen::collide_sphere_against_great_whales(p, 0.45f, w, nullptr);
    };
    const std::vector<procgen::GreatWhaleInstance> seen = whales_at(now, Vec3{});
    ASSERT_FALSE(seen.empty());
    // The whale that swam farthest since the whole second (the wide orbit's).
    const procgen::GreatWhaleInstance* whale = nullptr;
    Vec3 way{};
    // Pairs each whale with itself at the whole second by id and keeps the one with the longest
    // way travelled. The pointer refers into `seen`, which has to stay alive and unchanged until
    // the end of the test.
    for (const procgen::GreatWhaleInstance& w : seen) {
        for (const procgen::GreatWhaleInstance& b : whales_at(whole, w.pos)) {
            if (b.id != w.id || (whale != nullptr && !(length(w.pos - b.pos) > length(way)))) continue;
            whale = &w;
            way = w.pos - b.pos;
        }
    }
    ASSERT_NE(whale, nullptr);
    ASSERT_GT(length(way), 1.5f) << "it swims";
    const Vec3 ahead = way / length(way);
    // Along the whale's way: inside its body now, clear of where it was.
    Vec3 P{1e9f, 0.0f, 0.0f};
    // Searches forward from the whale's centre in 25 cm steps for a point its body covers now but
    // didn't at the whole second. Only such a point tells the two times apart: stepping with the
    // older time would find nothing to push against.
    for (float d = 0.0f; d < 30.0f && P.x > 1e8f; d += 0.25f) {
        const Vec3 q = whale->pos + ahead * d;
        if (inside(whales_at(now, q), q) && !inside(whales_at(whole, q), q)) P = q;
    }
    ASSERT_LT(P.x, 1e8f) << "a spot the whale has swum into since the whole second";
    ArenaSim::CombatantSlot& s = o.body(P, 1);
    o.sim->step_mover_and_combat(0);
    EXPECT_GT(length(s.state.pos - P), 0.2f) << "pushed out of the whale's body as it swims now";
}

// Tries an empty list, the last free place and a full list. With 64 crates afloat no new one is
// added, but the carried cargo is still cleared.
TEST(OpenOcean, CargoBecomesFlotsamUntilSixtyFour) {
    for (const size_t before : {size_t{0}, size_t{63}, size_t{64}}) {
        SCOPED_TRACE(before);
        OceanSwimming o;
        o.sim->flotsam.resize(before);
        const Vec3 deep = find_deep_ocean_spot();
        ArenaSim::CombatantSlot& s = o.body(Vec3{deep.x, -3.0f, deep.z}, 0);
        // Yaw is set in the state and in the input, so the crate's 0.7 holds whichever of them the
        // step reads.
        s.state.yaw = 0.7f;
        s.last_input.yaw = 0.7f;
        cf::carried_cargo(s.state) = 3;
        o.sim->step_mover_and_combat(0);
        EXPECT_EQ(cf::carried_cargo(s.state), 0);
        ASSERT_EQ(o.sim->flotsam.size(), before < 64 ? before + 1 : 64u);
        if (before == 64) continue;
        const FlotsamCrateNet& f = o.sim->flotsam.back().net;
        // The whole load of three goes into a single flotsam entry, so the list grows by one and
        // not by three.
        EXPECT_EQ(f.crates, 3);
        EXPECT_EQ(f.yaw, 0.7f);
        EXPECT_EQ(f.variant, 4);
    }
}

// Each axis is clamped on its own, so the limit is a square: the second body ends at the corner
// (-12000, -12000), about 16,970 m from the centre. A coordinate already in range stays exactly as
// it was.
TEST(OpenOcean, BodiesStayInsideTwelveThousandMetres) {
    struct Case {
        Vec3 at;
        float want_x, want_z;
    };
    for (const Case& c : {Case{{12010.0f, -3.0f, 0.0f}, 12000.0f, 0.0f},
                          Case{{-12500.0f, -3.0f, -12001.0f}, -12000.0f, -12000.0f}}) {
        OceanSwimming o;
        ArenaSim::CombatantSlot& s = o.body(c.at, 1);
        o.sim->step_mover_and_combat(0);
        EXPECT_EQ(s.state.pos.x, c.want_x);
        EXPECT_EQ(s.state.pos.z, c.want_z);
    }
}

TEST(OpenOcean, SeaFloorMantleFourthProbeIsOnePointFiveTwo) {
    // Walk out from an island's safe harbour until, facing the shore, only the
    // fourth probe finds a step between 0.18 and 1.65 over the surface.
    const Vec3 harbour = find_ocean_safe_spot();
    ASSERT_LT(harbour.x, 1e8f);
    const auto step_ok = [](float f) { return f >= 0.18f && f <= 1.65f; };
    bool found = false;
    Vec3 start{};
    float yaw = 0.0f;
    for (int a = 0; a < 16 && !found; ++a) {
        const float ang = static_cast<float>(a) * 0.3926991f;
        const Vec3 out{std::cos(ang), 0.0f, std::sin(ang)};
        // The 5 cm stride is needed because the third and fourth probes are only 0.27 m apart, and
        // a coarse walk could jump over the narrow stretch where the fourth alone succeeds.
        for (float r = 0.0f; r < 400.0f && !found; r += 0.05f) {
            const Vec3 q = harbour + out * r;
            const Vec3 u = out * -1.0f;  // facing back toward the shore
            const auto f = [&](float d) { return ocean_floor_height(q.x + u.x * d, q.z + u.z * d, kOpenOceanSeed); };
            // The three nearer probes must fail; if one of them found a step, the mantle could end
            // there and the 1.52 m reach would go untested.
            if (step_ok(f(1.52f)) && !step_ok(f(0.65f)) && !step_ok(f(0.95f)) && !step_ok(f(1.25f)) &&
                ocean_floor_height(q.x, q.z, kOpenOceanSeed) < -0.2f) {
                start = Vec3{q.x, -1.0f, q.z};
                // Inverts the facing rule used further down, where forward is (-sin yaw, -cos
                // yaw). For forward = (1, 0, 0) this gives -pi/2, and -sin(-pi/2) is 1 again.
                yaw = std::atan2(-u.x, -u.z);
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    OceanSwimming o;
    ArenaSim::CombatantSlot& s = o.body(start, 1);
    s.state.yaw = yaw;
    ASSERT_TRUE(o.sim->try_sea_floor_mantle(0, 0.0f, 0.0f, 0.0f));
    const Vec3 u{-std::sin(yaw), 0.0f, -std::cos(yaw)};
    // The body lands exactly at the fourth probe's distance, 2 cm above the floor there, and
    // leaves with 2.95 forward and 1.2 upward. It counts as airborne and not grounded.
    EXPECT_NEAR(s.state.pos.x, start.x + u.x * 1.52f, 1e-3f);
    EXPECT_NEAR(s.state.pos.z, start.z + u.z * 1.52f, 1e-3f);
    EXPECT_FLOAT_EQ(s.state.pos.y, ocean_floor_height(s.state.pos.x, s.state.pos.z, kOpenOceanSeed) + 0.02f);
    EXPECT_NEAR(s.state.vel.x, u.x * 2.95f, 1e-4f);
    EXPECT_EQ(s.state.vel.y, 1.2f);
    EXPECT_NEAR(s.state.vel.z, u.z * 2.95f, 1e-4f);
    EXPECT_EQ(s.was_grounded, 0);
    EXPECT_EQ(cf::stance_flags(s.state) & 0xF0, 0);
}

// The chosen bed is shallower than the crush depth, so pressure plays no part and lineage alone
// decides the outcome.
TEST(OpenOcean, HumanDrownsSkeletonWalksTheFloor) {
    struct Case {
        uint8_t lineage;
        bool drowns;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(int(c.lineage));
        OceanSwimming o;
        const Vec3 deep = find_deep_ocean_spot();
        ASSERT_LT(deep.x, 1e8f);
        const float bed = ocean_bathymetry_height(deep.x, deep.z, kOpenOceanSeed);
        ArenaSim::CombatantSlot& s = o.body(Vec3{deep.x, bed + 0.5f, deep.z}, c.lineage);
        // Looking steeply down while moving forward keeps the body near the bed, so it doesn't
        // surface and breathe.
        s.state.pitch = -1.2f;
        s.last_input.pitch = -1.2f;
        s.last_input.move_forward = 1.0f;
        // One second of breath shortens the run: the other 11 of the 12 s can cost a human up to
        // 11 * 14 = 154 health.
        s.breath_s = 1.0f;
        for (int i = 0; i < 60 * 12; ++i) o.sim->step_mover_and_combat(0);
        const uint8_t ph = cf::phase_u8(s.state);
        EXPECT_EQ(ph == 20 || ph == 11, c.drowns) << int(ph);
        EXPECT_EQ(sf::o2_u8(s.state), c.drowns ? 0 : 255);
    }
}

// ---------------------------------------------------------------- the hub's sea

// A dry spot on the hub's east coast (on the line z = 0) with open water
// deeper than 4 m within 30 m to the east.
float hub_water_depth(const Vec3& p) {
    return evaluate_aquatic_environment(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, nullptr, p, 0.0f, 1, 0).depth;
}

// Walks from x = 200 toward the centre in half-metre steps until the ground is no longer wet, then
// requires deep water offshore. Returns false if that first dry point has none, without trying
// further inland. Needs only the region's floor heights and places no body.
bool find_hub_shore(const ArenaSim& sim, Vec3& out) {
    for (float x = 200.0f; x > 60.0f; x -= 0.5f) {
        const float floor = sim.eval_support_floor_y(x, 60.0f, 0.0f);
        float surface = 0.0f;
        // Water must stand more than 5 cm over the floor to count as wet, so a thin film at the
        // edge is treated as shore.
        const bool wet = aquatic_water_surface_y(ArenaId::GraveyardHub, x, 0.0f, floor + 0.1f, surface, 0) &&
                         surface > floor + 0.05f;
        if (wet) continue;
        bool deep = false;
        for (float d = 2.0f; d < 30.0f; d += 1.0f) deep |= hub_water_depth(Vec3{x + d, -1.0f, 0.0f}) > 4.0f;
        if (!deep) return false;
        // Steps one metre further inland, so the walker starts clearly on dry ground, and takes
        // the floor height again at that point.
        out = Vec3{x - 1.0f, sim.eval_support_floor_y(x - 1.0f, 60.0f, 0.0f), 0.0f};
        return true;
    }
    return false;
}

// Runs the full simulation step and judges by the snapshot sent to the player, not by the slot, so
// the flags, oxygen and phase must also reach the client.
TEST(HubSea, WalkerSwimsInAndDrownsAsAHumanButNotAsASkeleton) {
    struct Case {
        uint8_t lineage;
        bool drowns;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(int(c.lineage));
        auto sim = make_region();
        Vec3 shore{};
        ASSERT_TRUE(find_hub_shore(*sim, shore));
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, shore);
        sf::lineage(s.state) = c.lineage;
        s.breath_s = sf::lineage_breath_s(c.lineage);
        sf::o2_u8(s.state) = 255;
        s.was_grounded = 1;
        s.fall_peak_y = shore.y;
        constexpr float kFaceEast = -1.5707964f;
        s.state.yaw = kFaceEast;
        s.last_input.yaw = kFaceEast;
        s.last_input.pitch = -0.9f;  // diving once in the water
        s.last_input.move_forward = 1.0f;
        const uint64_t viewer = s.state.player_id;
        bool dry_at_first = false;
        bool seen_in_water = false;
        bool seen_short_of_breath = false;
        bool seen_downed = false;
        uint8_t lowest_o2 = 255;
        // The limit must cover the walk into the sea, a human's 35 s of breath and the drowning
        // after it. The loop stops early once the body is down; for lineage 0 it runs the full 48
        // s.
        for (int second = 0; second < 48 && !seen_downed; ++second) {
            for (int t = 0; t < 60; ++t) sim->step();
            const WorldSnapshotMsg m = sim->build_snapshot(viewer, 64);
            ASSERT_FALSE(m.combatants.empty());
            const CombatantState& me = m.combatants[0];
            ASSERT_EQ(me.player_id, viewer);
            if (second == 0) dry_at_first = (cf::stance_flags(me) & (cf::kStanceSwimming | cf::kStanceSeaFloor)) == 0;
            // Either flag counts as being in the water, since a body may swim or walk along the
            // bottom.
            seen_in_water |= (cf::stance_flags(me) & (cf::kStanceSwimming | cf::kStanceSeaFloor)) != 0;
            lowest_o2 = std::min(lowest_o2, sf::o2_u8(me));
            seen_short_of_breath |= sf::o2_u8(me) < 255;
            seen_downed |= cf::phase_u8(me) == 20 || cf::phase_u8(me) == 11;
        }
        EXPECT_TRUE(dry_at_first);
        EXPECT_TRUE(seen_in_water);
        EXPECT_EQ(seen_short_of_breath, c.drowns);
        EXPECT_EQ(seen_downed, c.drowns);
        EXPECT_EQ(lowest_o2, c.drowns ? 0 : 255);
    }
}

// A warrior dropped 30 m into deep water lands in it: a splash and no hard
// landing, no health lost, in the open ocean and in the hub's sea alike.
// What a skeleton then meets on a sea floor below 28 m is the deep's
// pressure: its pulses are event 13 with byte 1 and the depth as value.
int hard_landings_swimming(const ArenaSim& sim) {
    // Pressure pulses share the hard-landing kind, so the detail byte has to be compared as well;
    // otherwise a pulse would be counted as a fall.
    int n = 0;
    for (const CombatEventMsg& e : sim.events)
        n += e.kind == CombatEventKind::HardLanding && e.detail != kMarrowPulseDetail ? 1 : 0;
    return n;
}

TEST(WaterLanding, ThirtyMetresIntoTheOpenOceanCostsNothing) {
    for (uint8_t lineage : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(lineage));
        OceanSwimming o;
        const Vec3 deep = find_deep_ocean_spot();
        ASSERT_LT(deep.x, 1e8f);
        ArenaSim::CombatantSlot& s = o.body(Vec3{deep.x, 8.0f, deep.z}, lineage);
        s.state.hp = 100.0f;
        ASSERT_TRUE(o.sim->admin_teleport(s.state.player_id, Vec3{deep.x, 30.0f, deep.z}, 0.0f));
        // Eight seconds are far less than a human's 35 s of breath, so for both lineages any
        // health lost would have to come from the landing.
        for (int i = 0; i < 60 * 8; ++i) o.sim->step_mover_and_combat(0);
        EXPECT_EQ(hard_landings_swimming(*o.sim), 0);
        EXPECT_EQ(count_events_swimming(*o.sim, static_cast<int>(CombatEventKind::HardLanding)), 0)
            << "the bed lies short of the crushing depth";
        EXPECT_FLOAT_EQ(s.state.hp, 100.0f);
    }
}

TEST(WaterLanding, ThirtyMetresIntoTheHubSeaCostsNothing) {
    for (uint8_t lineage : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(lineage));
        auto sim = make_region();
        Vec3 shore{};
        ASSERT_TRUE(find_hub_shore(*sim, shore));
        Vec3 sea = shore;
        // Moves east from the shore a metre at a time until the water is deeper than 4 m. The loop
        // can also end without finding any, hence the check after it.
        for (float d = 2.0f; d < 30.0f && hub_water_depth(sea) <= 4.0f; d += 1.0f) sea = Vec3{shore.x + d, -1.0f, shore.z};
        ASSERT_GT(hub_water_depth(sea), 4.0f);
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, shore);
        sf::lineage(s.state) = lineage;
        s.breath_s = sf::lineage_breath_s(lineage);
        sf::o2_u8(s.state) = 255;
        s.state.hp = 100.0f;
        ASSERT_TRUE(sim->admin_teleport(s.state.player_id, Vec3{sea.x, 30.0f, sea.z}, 0.0f));
        for (int i = 0; i < 60 * 5; ++i) sim->step_mover_and_combat(0);
        EXPECT_EQ(hard_landings_swimming(*sim), 0);
        // Proves that the body really reached the water; without it, a drop onto land or one still
        // falling could pass the zero-landing check.
        EXPECT_GE(count_events_swimming(*sim, static_cast<int>(CombatEventKind::WaterSplash)), 1);
        EXPECT_FLOAT_EQ(s.state.hp, 100.0f);
    }
}

TEST(WaterLanding, ASkeletonSunkBelowTwentyEightMetresFeelsPressureNotAFall) {
    Vec3 abyss{1e9f, 0.0f, 0.0f};
    // Looks along the diagonal x = z for a bed below -36 m outside the safe zones. Starting at
    // -29, the body is already a metre past the threshold and has at least 7 m left to sink.
    for (float x = 500.0f; x < 12000.0f && abyss.x > 1e8f; x += 250.0f)
        if (ocean_bathymetry_height(x, x, kOpenOceanSeed) < -36.0f && !is_in_ocean_safe_zone(Vec3{x, -29.0f, x}, kOpenOceanSeed))
            abyss = Vec3{x, -29.0f, x};
    ASSERT_LT(abyss.x, 1e8f);
    OceanSwimming o;
    ArenaSim::CombatantSlot& s = o.body(abyss, 0);
    s.state.hp = 100.0f;
    // Even at the full 32.5 per second, two seconds cost at most 65 of the 100 health, so the body
    // survives. Lineage 0 doesn't drown, which leaves pressure as the cause of the loss.
    for (int i = 0; i < 60 * 2; ++i) o.sim->step_mover_and_combat(0);
    EXPECT_EQ(hard_landings_swimming(*o.sim), 0);
    int pulses = 0;
    for (const CombatEventMsg& e : o.sim->events) {
        if (e.kind != CombatEventKind::HardLanding) continue;
        ++pulses;
        EXPECT_EQ(e.detail, kMarrowPulseDetail);
        EXPECT_GE(e.value, 28.0f) << "the value is the depth, not a fall";
    }
    EXPECT_GE(pulses, 1);
    EXPECT_LT(s.state.hp, 100.0f);
}

}  // namespace
}  // namespace tw
