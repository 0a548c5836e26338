// Gathering living flora by hand: the nearest ready plant's yields, the
// charcoal of stumps, and the refusals.
#include <cmath>

#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"
#include "server/sim/support/region_hooks.h"
#include "shared/ecology/flora_plant_state.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;

constexpr uint8_t kEventHarvest = 18;

// The first living, ready plant without a node (trees_only off) of the region's flora, or null.
const FloraPlantSlot* ready_plant(const ArenaSim& sim) {
    for (const FloraPlantSlot& p : sim.flora.plants) {
        if (p.alive == 0 || p.node_id != 0) continue;
        const FloraPlantState ps =
            evaluate_flora_plant_state(p, sim.flora_now_sec(), sim.flora.fast_growth != 0, sim.flora.time_scale);
        if (ps.harvestable) return &p;
    }
    return nullptr;
}

int intake_count(const ArenaSim::CombatantSlot& s, uint16_t def) {
    int n = 0;
    for (const InventoryItem& it : s.intake) n += it.itemDefId == def ? it.count : 0;
    return n;
}

TEST(FloraHarvest, TheNearestReadyPlant) {
    auto sim = make_region();
    ASSERT_EQ(sim->arena, ArenaId::GraveyardHub);
    advance_flora_clock_for_test(*sim, 200000);   // everything grown
    const FloraPlantSlot* p = ready_plant(*sim);
    ASSERT_NE(p, nullptr);
    const uint16_t id = p->id;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, p->position + Vec3{0.5f, 0.0f, 0.0f});
    const int32_t before_changes = sim->flora.change_counter;
    ASSERT_TRUE(sim->harvest_living_flora_or_charcoal(s.state.player_id));
    ASSERT_EQ(sim->harvests.size(), 1u);
    const auto& h = sim->harvests[0];
    EXPECT_EQ(h.player_id, s.state.player_id);
    EXPECT_EQ(h.resource_kind, flora_harvest_kind(h.flora));
    EXPECT_EQ(h.amount, flora_harvest_count(h.flora));
    EXPECT_GE(h.amount, 1);
    EXPECT_EQ(count_events(*sim, kEventHarvest), 1);
    EXPECT_GT(sim->flora.change_counter, before_changes);
    const FloraPlantSlot* after = sim->flora.slot_for_id(id);
    EXPECT_TRUE(after->alive == 0 || after->generation >= 1) << "replaced by its daughter, or dead";
    // What the plant gave lands with the warrior.
    if (h.flora.timber > 0) { EXPECT_EQ(s.resource_counts.timber, h.flora.timber); }
    if (h.flora.arrow_shafts > 0) { EXPECT_EQ(intake_count(s, 0xF032), h.flora.arrow_shafts); }
    if (h.flora.dry_kindling > 0) { EXPECT_EQ(intake_count(s, 0xF033), h.flora.dry_kindling); }
    if (h.flora.botanical_herbs > 0) { EXPECT_EQ(intake_count(s, 0xF034), h.flora.botanical_herbs); }
}

// The flora's time scale speeds its growth: a daughter born of a harvest is
// still a seedling ten seconds on, but at the highest scale (a larger one is
// held there) it has grown up by then. A scale that is not a number changes
// nothing; one below the least is held at 0.01.
TEST(FloraHarvest, TheTimeScaleHookSpeedsGrowthWithinItsLimits) {
    auto sim = make_region();
    advance_flora_clock_for_test(*sim, 200000);
    const FloraPlantSlot* p = ready_plant(*sim);
    ASSERT_NE(p, nullptr);
    const uint16_t id = p->id;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, p->position + Vec3{0.5f, 0.0f, 0.0f});
    ASSERT_TRUE(sim->harvest_living_flora_or_charcoal(s.state.player_id));
    const FloraPlantSlot* d = sim->flora.slot_for_id(id);
    ASSERT_TRUE(d != nullptr && d->alive == 1) << "a daughter took the slot";
    advance_flora_clock_for_test(*sim, 10);
    const auto stage = [&] {
        return evaluate_flora_plant_state(*d, sim->flora_now_sec(), sim->flora.fast_growth != 0,
                                          sim->flora.time_scale)
            .stage;
    };
    EXPECT_EQ(stage(), 0) << "a seedling at scale 1";
    set_flora_time_scale(*sim, 1.0e9f);
    EXPECT_EQ(sim->flora.time_scale, 100000.0f);
    EXPECT_GT(stage(), 0) << "grown at the highest scale";
    set_flora_time_scale(*sim, std::nanf(""));
    EXPECT_EQ(sim->flora.time_scale, 100000.0f);
    set_flora_time_scale(*sim, 0.0f);
    EXPECT_EQ(sim->flora.time_scale, 0.01f);
}

TEST(FloraHarvest, CharcoalOncePerStump) {
    auto sim = make_region();
    for (FloraPlantSlot& p : sim->flora.plants) p.alive = 0;
    for (FloraPlantSlot& p : sim->flora.daughters) p.alive = 0;
    const uint32_t now = sim->flora_now_sec();
    const Vec3 spot{10.0f, 0.0f, 30.0f};
    FloraRemnant burnt;
    burnt.position = spot + Vec3{1.0f, 0.0f, 0.0f};
    burnt.kind = 0;
    burnt.created_time = now;
    burnt.burnt = 1;
    FloraRemnant felled = burnt;
    felled.position = spot + Vec3{-2.5f, 0.0f, 0.0f};
    felled.kind = 1;
    felled.burnt = 0;
    sim->flora.remnants = {burnt, felled};
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, spot);
    // The nearer burnt stump first (3), then the felled one (1), then nothing.
    ASSERT_TRUE(sim->harvest_living_flora_or_charcoal(s.state.player_id));
    EXPECT_EQ(intake_count(s, 0xF031), 3);
    ASSERT_TRUE(sim->harvest_living_flora_or_charcoal(s.state.player_id));
    EXPECT_EQ(intake_count(s, 0xF031), 4);
    EXPECT_FALSE(sim->harvest_living_flora_or_charcoal(s.state.player_id));
    ASSERT_EQ(sim->harvests.size(), 2u);
    EXPECT_EQ(sim->harvests[0].resource_kind, 8);
    EXPECT_EQ(sim->harvests[0].amount, 3);
    EXPECT_EQ(count_events(*sim, kEventHarvest), 2);
    // In the hub a stump's charcoal lasts a quarter of 21,600 s.
    FloraRemnant old = burnt;
    old.created_time = now - 5401;
    sim->flora.remnants = {old};
    EXPECT_FALSE(sim->harvest_living_flora_or_charcoal(s.state.player_id));
    old.created_time = now - 5399;
    sim->flora.remnants = {old};
    EXPECT_TRUE(sim->harvest_living_flora_or_charcoal(s.state.player_id));
}

TEST(FloraHarvest, Refusals) {
    auto sim = make_region();
    advance_flora_clock_for_test(*sim, 200000);
    const FloraPlantSlot* p = ready_plant(*sim);
    ASSERT_NE(p, nullptr);
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, p->position);
    const uint64_t pid = s.state.player_id;
    EXPECT_FALSE(sim->harvest_living_flora_or_charcoal(pid + 1)) << "no such player";
    s.state.parent_ship_id = 77;
    EXPECT_FALSE(sim->harvest_living_flora_or_charcoal(pid)) << "aboard a ship";
    s.state.parent_ship_id = 0;
    cf::set_phase(s.state, sf::kPhaseDead);
    EXPECT_FALSE(sim->harvest_living_flora_or_charcoal(pid)) << "shattered";
    cf::set_phase(s.state, sf::kPhaseRising);
    EXPECT_FALSE(sim->harvest_living_flora_or_charcoal(pid)) << "rising";
    cf::set_phase(s.state, sf::kPhaseIdle);
    sim->arena = ArenaId::TempleCourtyard;
    EXPECT_FALSE(sim->harvest_living_flora_or_charcoal(pid)) << "no flora in this arena";
    sim->arena = ArenaId::GraveyardHub;
    EXPECT_TRUE(sim->harvest_living_flora_or_charcoal(pid));
    EXPECT_TRUE(sim->harvests.size() == 1u);
}

}  // namespace
}  // namespace tw
