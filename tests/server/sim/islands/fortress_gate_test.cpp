// The guild fortress: its seeded buildings, configuration, blows on the gate,
// how the gate shows on its building, repair and the guild tag.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "server/sim/islands/fortress_gate.h"
#include "server/sim/region_test_support.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/world_snapshot.h"
#include "support/test_values.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;

// The guild that owns the fortress; a combatant with this guild_id counts as a defender.
constexpr uint32_t kGateKeepGuild = 0x6A7Eu;

// The arena is set before the configuration so that the gate values are applied to a fortress.
// Health comes before the maximum, and a siege is on unless a test says otherwise.
std::unique_ptr<ArenaSim> fortress(uint16_t gate_hp, uint16_t gate_max, bool siege = true) {
    auto sim = make_region();
    sim->set_arena(ArenaId::GuildFortress);
    sim->configure_guild_fortress(kGateKeepGuild, siege, gate_hp, gate_max);
    return sim;
}

// Searches building_nets, the list of net records, and not buildings. ADD_FAILURE marks the test
// as failed without leaving the function, which must still return a reference.
const DestructibleBuildingNet& gate_building(const ArenaSim& sim) {
    for (const DestructibleBuildingNet& b : sim.building_nets)
        if (b.kind == kFortressGateKindCode) return b;
    ADD_FAILURE() << "no gate building";
    return sim.buildings.front().net;
}

TEST(FortressGate, TheFortressIsSeededWithTowersKeepAndGate) {
    auto sim = fortress(500, 500);
    ASSERT_EQ(sim->buildings.size(), 4u);
    // The buildings stand on the first chamber's floor; with no chambers the expected height is 0.
    const float y0 = sim->layout.chambers.empty() ? 0.0f : sim->layout.chambers[0].floor_y;
    struct Want {
        uint16_t id;
        uint8_t kind, style, material;
        Vec3 at;
    };
    // Order matters here: the loop compares by index, and the gate comes last, at index 3.
    const Want want[] = {{1, 209, 2, 0, {-7.5f, y0, -2.0f}},
                         {2, 210, 10, 0, {7.5f, y0, -2.0f}},
                         {3, 211, 8, 1, {0.0f, y0, -15.5f}},
                         {4, 208, 9, 1, {0.0f, y0, 10.0f}}};
    for (size_t i = 0; i < 4; ++i) {
        const DestructibleBuildingNet& b = sim->buildings[i].net;
        EXPECT_EQ(b.id, want[i].id);
        EXPECT_EQ(b.kind, want[i].kind);
        EXPECT_EQ(b.spec_kind, want[i].style);
        EXPECT_EQ(b.material, want[i].material);
        EXPECT_EQ(b.position, want[i].at);
        // 1000 is the value of a whole building.
        EXPECT_EQ(b.destructible_word, 1000);
    }
    EXPECT_EQ(sim->buildings[3].net.half_extents, (Vec3{4.2f, 1.92f, 1.55f}));
}

TEST(FortressGate, TheGateShowsOnItsBuilding) {
    struct Case {
        uint16_t hp, max;
        uint8_t level;
        uint16_t integrity;
    };
    // Integrity is 100 + 900 * hp / max, so 34 of 100 gives 406 and a fallen gate still shows 100.
    // The pairs 34/35 and 67/68 sit on either side of the steps from level 1 to 2 and from 2 to 3;
    // level 0 appears at no health.
    for (const Case& c : {Case{500, 500, 3, 1000}, Case{250, 500, 2, 550}, Case{34, 100, 1, 406},
                          Case{35, 100, 2, 415}, Case{67, 100, 2, 703}, Case{68, 100, 3, 712}, Case{0, 500, 0, 100}}) {
        SCOPED_TRACE(c.hp);
        auto sim = fortress(c.hp, c.max);
        const DestructibleBuildingNet& g = gate_building(*sim);
        // Part 4 of the gate building is the one that mirrors the gate's health.
        EXPECT_EQ(building_part_level_of(g.destructible_value, 4), c.level);
        EXPECT_EQ(g.destructible_word, c.integrity);
        EXPECT_EQ(building_part_level_of(g.destructible_value, 0), 3) << "the other parts are left";
    }
}

TEST(FortressGate, ConfigurationFromTheBackend) {
    // A maximum of 0 is raised to 1, and with no health left the gate counts as fallen from the
    // start.
    auto sim = fortress(0, 0);
    EXPECT_EQ(sim->fortress_gate_max_hit_points, 1.0f);
    EXPECT_EQ(sim->fortress.gate_fallen, 1);
    EXPECT_EQ(sim->procgen_flag, 1) << "a fallen gate leaves the passage open";
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{80, 50, 30})) << "an empty stockpile is filled";

    // One resource above zero is enough for the stockpile not to be empty, so configuring again
    // must leave it alone. The same call gives the gate health and thereby closes the passage.
    sim->rts_stockpile = {0, 0, 4};
    sim->configure_guild_fortress(kGateKeepGuild, true, 300, 500);
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{0, 0, 4}));
    EXPECT_EQ(sim->fortress.gate_fallen, 0);
    EXPECT_EQ(sim->procgen_flag, 0);
}

TEST(FortressGate, BlowsDuringASiege) {
    // With 20 health left, the blow of 30 goes past zero and shows where the health stops.
    auto sim = fortress(20, 500);
    ArenaSim::CombatantSlot& attacker = place_player(*sim, 0, Vec3{0, 0, 14});
    ArenaSim::CombatantSlot& defender = place_player(*sim, 1, Vec3{0, 0, 6});
    // Only the defender is given the owning guild; the attacker keeps what place_player set.
    defender.state.guild_id = kGateKeepGuild;
    EXPECT_FALSE(sim->damage_fortress_gate(defender.state.player_id, 30.0f)) << "defenders never batter their gate";
    EXPECT_EQ(sim->fortress_gate_hit_points, 20.0f);

    ASSERT_TRUE(sim->damage_fortress_gate(attacker.state.player_id, 30.0f));
    EXPECT_EQ(sim->fortress_gate_hit_points, 0.0f);
    EXPECT_EQ(sim->fortress.gate_fallen, 1);
    EXPECT_EQ(sim->procgen_flag, 1);
    // An ASSERT, because the lines after it read events.back(), which needs at least one event.
    ASSERT_EQ(count_events(*sim, static_cast<uint8_t>(CombatEventKind::GateBreached)), 1);
    // The event reports the full strength of the blow, 30, and not the 20 health it took away.
    EXPECT_EQ(sim->events.back().value, 30.0f);
    EXPECT_EQ(sim->events.back().actor_id, attacker.state.entity_id);
    EXPECT_EQ(building_part_level_of(gate_building(*sim).destructible_value, 4), 0);
    EXPECT_FALSE(sim->damage_fortress_gate(attacker.state.player_id, 5.0f)) << "already breached";

    auto calm = fortress(200, 500, false);
    EXPECT_FALSE(calm->damage_fortress_gate(99, 10.0f)) << "outside a siege";
    // Nothing but the siege flag changes between the two identical calls, so the siege alone
    // explains the first refusal. The second takes 200 - 10 = 190.
    calm->fortress.siege_active = 1;
    EXPECT_TRUE(calm->damage_fortress_gate(99, 10.0f)) << "a player without a combatant here is not refused";
    EXPECT_EQ(calm->fortress_gate_hit_points, 190.0f);
}

TEST(FortressGate, RepairRestoresBuildingsAndGate) {
    auto sim = fortress(500, 500);
    // The result tells whether anything was mended, so a fortress with nothing to mend returns
    // false.
    EXPECT_FALSE(sim->repair_fortress_gate()) << "a whole fortress with a full gate";
    EXPECT_EQ(sim->buildings[0].net.destructible_word, 1000);

    // One part of the first tower is broken while the gate stays full, so the building alone must
    // make the repair go ahead.
    sim->buildings[0].net.destructible_value = building_with_part_level(kBuildingAllPartsIntact, 2, 0);
    sim->buildings[0].net.flags = kBuildingFlagDamaged;
    ASSERT_TRUE(sim->repair_fortress_gate());
    EXPECT_EQ(sim->buildings[0].net.destructible_value, kBuildingAllPartsIntact);
    EXPECT_EQ(sim->buildings[0].net.flags, 0);

    // A fallen gate is brought back to its maximum of 400 in one call, and the fallen state and
    // the passage flag change with it.
    auto breached = fortress(0, 400);
    ASSERT_TRUE(breached->repair_fortress_gate());
    EXPECT_EQ(breached->fortress_gate_hit_points, 400.0f);
    EXPECT_EQ(breached->fortress.gate_fallen, 0);
    EXPECT_EQ(breached->procgen_flag, 0) << "the passage closes";
    EXPECT_EQ(gate_building(*breached).destructible_word, 1000);
    EXPECT_FALSE(make_region()->repair_fortress_gate()) << "only in a fortress";
}

// With the gate whole, repair mends exactly the buildings with a broken part,
// scorch or a burning part; the on-fire flag alone is no damage to mend.
TEST(FortressGate, RepairMendsBrokenScorchedAndBurningBuildings) {
    // mended is both the expected return value and whether the building's fields are reset.
    struct Case { const char* name; uint32_t levels; uint8_t scorch; uint16_t burning; uint8_t flags; bool mended; };
    for (const Case& c : std::initializer_list<Case>{
             {"whole", kBuildingAllPartsIntact, 0, 0, 0, false},
             {"a broken part", building_with_part_level(kBuildingAllPartsIntact, 7, 1), 0, 0, 0, true},
             {"scorched", kBuildingAllPartsIntact, 40, 0, 0, true},
             {"a burning part", kBuildingAllPartsIntact, 0, 1u << 11, 0, true},
             {"the on-fire flag alone", kBuildingAllPartsIntact, 0, 0, kBuildingFlagOnFire, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = fortress(500, 500);
        DestructibleBuildingNet& b = sim->buildings[0].net;
        b.destructible_value = c.levels;
        b.layout_fraction = c.scorch;
        b.burning_parts = c.burning;
        b.flags = c.flags;
        // Set to 700 in every case as a marker: it becomes 1000 only if the building is mended.
        // The rows that expect no repair also show that a lowered value here is not in itself a
        // reason to mend.
        b.destructible_word = 700;
        EXPECT_EQ(sim->repair_fortress_gate(), c.mended);
        EXPECT_EQ(b.destructible_word, c.mended ? 1000 : 700);
        if (!c.mended) continue;
        EXPECT_EQ(b.destructible_value, kBuildingAllPartsIntact);
        EXPECT_EQ(b.layout_fraction, 0);
        EXPECT_EQ(b.burning_parts, 0);
        EXPECT_EQ(b.flags, 0);
    }
}

TEST(FortressGate, RepairPutsOutTheFireItself) {
    // A tower burning as the fire step keeps it, whole and with a full gate:
    // the repair puts its fire out and clears its char, and the fire step
    // then takes nothing more from it.
    auto sim = fortress(500, 500);
    DestructibleBuildingNet& tower = sim->buildings[0].net;
    // Bits 3 and 7 set two parts of the tower alight.
    tower.burning_parts = (1u << 3) | (1u << 7);
    tower.layout_fraction = 60;   // its char
    tower.flags = static_cast<uint8_t>(tower.flags | kBuildingFlagOnFire);
    EXPECT_TRUE(sim->repair_fortress_gate());
    EXPECT_EQ(tower.burning_parts, 0);
    EXPECT_EQ(tower.flags & kBuildingFlagOnFire, 0);
    EXPECT_EQ(tower.layout_fraction, 0);
    // 600 steps of 1/60 s make 10 s, in which a fire left over would have had time to harm the
    // tower.
    for (int i = 0; i < 600; ++i) sim->step_destructible_building_fires(1.0f / 60.0f);
    EXPECT_EQ(tower.destructible_value, kBuildingAllPartsIntact) << "no fire left to eat the tower";
    // The snapshot is checked as well, so that viewers are not shown flames or heat on a tower
    // whose fire is out.
    const WorldSnapshotMsg snap = sim->build_snapshot(0, kMaxSnapshotCombatants);
    EXPECT_EQ(snap.destructible_buildings[0].burning_parts, 0);
    EXPECT_EQ(snap.destructible_buildings[0].fire_heat, 0);
}

TEST(FortressGate, AWorkerMendingTheGateBuildingRestoresTheGate) {
    auto sim = fortress(0, 400);
    const float y0 = sim->layout.chambers.empty() ? 0.0f : sim->layout.chambers[0].floor_y;
    // The gate building is centred at z = 10, so the worker starts 4 m from it.
    ArenaSim::CombatantSlot& w = place_player(*sim, 9, Vec3{0.0f, y0, 6.0f});
    w.state.player_id = 0;
    // The status is replaced outright: a bot standing on the ground and nothing else.
    cf::status_flags(w.state) = static_cast<uint8_t>(cf::kStatusGrounded | cf::kStatusBot);
    sim->register_or_sync_rts_worker(0, w.state.entity_id, 3, w.state.pos);
    // The mending is done by the worker step alone; repair_fortress_gate is never called here, yet
    // the gate's health, its fallen state and the passage must all follow the building.
    for (int i = 0; i < 60; ++i) sim->step_rts_workers(tw::testing::kDt);
    EXPECT_EQ(sim->fortress.gate_fallen, 0);
    EXPECT_EQ(sim->fortress_gate_hit_points, 400.0f);
    EXPECT_EQ(sim->procgen_flag, 0);
    EXPECT_EQ(gate_building(*sim).destructible_word, 1000);
    // The configuration filled the empty stockpile with 30 iron, so 29 means that the whole mend
    // cost one.
    EXPECT_EQ(sim->rts_stockpile.iron, 29u) << "the gate's doorway is mended with Iron";
}

TEST(FortressGate, AGuildTagKeepsFiveCharacters) {
    auto sim = fortress(500, 500);
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{0, 0, 0});
    // Seven letters go in and the first five are kept.
    sim->set_player_guild(s.state.player_id, 42, "SEVENCH");
    EXPECT_EQ(s.state.guild_id, 42u);
    EXPECT_STREQ(s.state.guild_tag, "SEVEN");
    sim->set_player_guild(777, 9, "X");   // nobody: nothing happens
    EXPECT_EQ(s.state.guild_id, 42u);
}

// The carried plunder crates go to the player's own combatant (a bot with the
// same player id is passed over; nobody: nothing happens).
TEST(FortressGate, PlunderCratesGoToThePlayersCombatant) {
    auto sim = fortress(500, 500);
    // The bot takes the earlier slot on purpose: a search that stopped at the first matching
    // player id would hand it the crates.
    ArenaSim::CombatantSlot& bot = place_player(*sim, 0, Vec3{0, 0, 0});
    cf::status_flags(bot.state) = static_cast<uint8_t>(cf::status_flags(bot.state) | cf::kStatusBot);
    ArenaSim::CombatantSlot& s = place_player(*sim, 1, Vec3{1, 0, 0});
    bot.state.player_id = s.state.player_id;
    sim->set_player_plunder_crates(s.state.player_id, 7);
    EXPECT_EQ(cf::carried_cargo(s.state), 7);
    EXPECT_EQ(cf::carried_cargo(bot.state), 0);
    // No combatant has this id, so the 7 crates given before must remain unchanged.
    sim->set_player_plunder_crates(777, 3);
    EXPECT_EQ(cf::carried_cargo(s.state), 7);
}

// Whoever takes the war standard from the breached keep carries it on its
// back where every viewer sees it, until it falls and rises again or the
// capture is reset.
TEST(FortressGate, TheCapturerCarriesTheWarStandard) {
    // The gate starts with no health, so the keep is already open to the raider.
    auto sim = fortress(0, 500);
    ArenaSim::CombatantSlot& raider = place_player(*sim, 0, Vec3{0.0f, 0.0f, -4.0f});
    ArenaSim::CombatantSlot& watcher = place_player(*sim, 1, Vec3{2.0f, 0.0f, 0.0f});
    EXPECT_FALSE(cf::carries_war_standard(raider.state));
    // The key press is set by hand, and press_guild_fortress then acts on it without a full region
    // tick.
    raider.interact_pressed = 1;
    sim->press_guild_fortress();
    ASSERT_EQ(sim->fortress.standard_captured, 1);
    EXPECT_TRUE(cf::carries_war_standard(raider.state));
    EXPECT_FALSE(cf::carries_war_standard(watcher.state));
    std::vector<uint8_t> bytes;
    // The snapshot is built for the watcher, encoded and decoded again, so the check covers what
    // reaches another player and not just the server's own state. n is the encoded length and is
    // what the decoder is given.
    const size_t n = encode_snapshot(sim->build_snapshot(watcher.state.player_id, kMaxSnapshotCombatants), bytes);
    WorldSnapshotMsg seen;
    ASSERT_TRUE(deserialize_snapshot(bytes.data(), n, seen));
    // Starts false, so the test also fails if the raider is absent from the watcher's snapshot.
    bool shown = false;
    for (const CombatantState& c : seen.combatants)
        if (c.entity_id == raider.state.entity_id) shown = cf::carries_war_standard(c);
    EXPECT_TRUE(shown) << "the watcher sees the standard on the raider";
    sim->reset_fortress_siege_capture();
    EXPECT_FALSE(cf::carries_war_standard(raider.state)) << "a reset capture takes the standard back";
    // The reset above has just taken the standard, so it is given back directly to test the
    // respawn on its own.
    cf::set_war_standard(raider.state, true);
    sim->reset_combatant(0, Vec3{5.0f, 0.0f, 5.0f});
    EXPECT_FALSE(cf::carries_war_standard(raider.state)) << "not carried into a new life";
}

// The snapshot's fortress flags: bit 0 while the gate is broken, bit 2 while
// the fortress is under siege.
TEST(FortressGate, TheSnapshotFlagsTheBrokenGateAndTheSiege) {
    struct Case {
        uint16_t hp;
        bool siege;
        uint8_t flags;
    };
    // The bits add up independently: siege alone gives 4, a broken gate alone 1, both together 5.
    for (const Case& c : {Case{500, false, 0}, Case{500, true, 4}, Case{0, false, 1}, Case{0, true, 5}}) {
        auto sim = fortress(c.hp, 500, c.siege);
        const WorldSnapshotMsg snap = sim->build_snapshot(0, kMaxSnapshotCombatants);
        EXPECT_EQ(snap.fortress_flags, c.flags) << c.hp << " " << c.siege;
        EXPECT_EQ(snap.fortress_gate_hp, c.hp);
    }
    auto sim = fortress(20, 500);
    // Player 99 has no combatant here, but the blow counts; 30 against 20 health breaches the
    // gate.
    ASSERT_TRUE(sim->damage_fortress_gate(99, 30.0f));
    EXPECT_EQ(sim->build_snapshot(0, kMaxSnapshotCombatants).fortress_flags, 5) << "breached by a blow";
    // The repair clears the bit for the broken gate and leaves the siege running, so 5 becomes 4.
    ASSERT_TRUE(sim->repair_fortress_gate());
    EXPECT_EQ(sim->build_snapshot(0, kMaxSnapshotCombatants).fortress_flags, 4) << "repaired";
}

}  // namespace
}  // namespace tw
