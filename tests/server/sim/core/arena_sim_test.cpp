/*
 * Pins down the region record from creation to destruction: its starting values, slot storage,
 * gravity, and the physics bodies that belong to it. Each test builds its own region with
 * make_region, so nothing carries over between them. The later tests compare what the region's
 * lists hold with what the physics world reports, across rebuilds and after the region is gone.
 * The two colosseum brigs are followed through the drained and flooded states, where the flood
 * level decides height and sink fade when the brigs are set up.
 */
#include "server/sim/core/arena_sim.h"

#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"
#include "server/physics/support/body_records.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

TEST(RegionRecord, NewRegionIsAnEmptyHub) {
    auto sim = make_region();
    EXPECT_EQ(sim->arena, ArenaId::GraveyardHub);
    EXPECT_EQ(sim->tick, 0u);
    EXPECT_EQ(sim->next_id, 1u);
    EXPECT_EQ(sim->next_hire_serial, 1u);
    EXPECT_TRUE(phys::world_is_valid(sim->world));
    // Building the hub's static world creates bodies without stepping physics, so a new region
    // starts at step 0 on both the region's and the world's counters.
    EXPECT_EQ(phys::world_step_count_for_test(sim->world), 0u);
    EXPECT_TRUE(sim->events.empty());
    EXPECT_EQ(sim->last_physics_ms, 0.0);
    EXPECT_EQ(sim->last_island_count, 0u);
    for (const ArenaSim::CombatantSlot& s : sim->slots) EXPECT_EQ(s.active, 0);
    EXPECT_FALSE(sim->island_nodes.empty());
    EXPECT_FALSE(sim->static_bodies.empty());
    // The two lists run in parallel: entry i of the metas describes body i, so a size mismatch
    // would break index lookups.
    EXPECT_EQ(sim->static_bodies.size(), sim->static_shape_metas.size());
    EXPECT_EQ(sim->next_mount_id, 900001u + 4u);  // the hub's four steeds took ids
    EXPECT_EQ(sim->max_mercs_per_human, 3);
    EXPECT_EQ(sim->bots_aggressive, 1);
    EXPECT_EQ(sim->respawn_ai, 1);
}

TEST(RegionRecord, SlotDefaultsAreTheDocumentedOnes) {
    auto sim = make_region();
    // Slot 96 is the scratch slot behind the 96 playable ones. Checking the first slot and this
    // one shows that the defaults also reach the slot which is not handed out to players.
    for (const ArenaSim::CombatantSlot* s : {&sim->slots[0], &sim->slots[96]}) {
        for (const CombatantState* st : {&s->state, &s->base_build, &s->pre_merchant_build}) {
            EXPECT_EQ(st->loadout, 1);
            EXPECT_EQ(st->main_weapon, 1);
            EXPECT_EQ(st->offhand, 0);
            EXPECT_EQ(st->spell_element, 2);
            EXPECT_EQ(st->belt_sidearm, 3);
            EXPECT_EQ(st->bone_reserve, 4);
            EXPECT_EQ(st->hp, 100.0f);
            EXPECT_EQ(st->stamina, 100.0f);
            EXPECT_STREQ(st->name, "Skeleton");
            for (uint8_t c : st->armor_condition) EXPECT_EQ(c, 100);
        }
        // Slot 0 is a real slot, so "no attacker" has to be -1. The hotbar request uses 255 for
        // "nothing picked" in the same way.
        EXPECT_EQ(s->last_attacker_slot, -1);
        EXPECT_EQ(s->hotbar_request, 255);
        EXPECT_EQ(s->respawn_timer_s, 0.0f);
    }
}

TEST(RegionRecord, GravityPullsAtFifteen) {
    auto sim = make_region();
    const uint64_t id = sim->spawn_prop(3, Transform{Vec3{0.0f, 200.0f, 0.0f}, Quat{}}, Vec3{0.1f, 0.1f, 0.1f},
                                        Vec3{}, Vec3{}, 0, 0, 0, kNoBone, 0, 0, 0);
    // Id 0 means the spawn failed. Stopping here keeps loose_props.back() below from reading an
    // empty list.
    ASSERT_NE(id, 0u);
    phys::world_step(sim->world, kRegionDt, kRegionPhysicsSubSteps);
    const Vec3 v = phys::body_get_linear_velocity(sim->loose_props.back().body);
    // The prop starts at rest, so one tick gives it -15 times the tick length. At 60 ticks a
    // second that is -0.25 m/s.
    EXPECT_NEAR(v.y, -15.0f * kRegionDt, 1e-3f);
}

TEST(RegionRecord, LookupByIdSeesTheScratchSlot) {
    auto sim = make_region();
    place_player(*sim, 96, Vec3{});
    // The test helper numbers entities as 1000 plus the slot index, so slot 96 answers to 1096.
    ASSERT_NE(sim->find_combatant(1096), nullptr);
    EXPECT_EQ(sim->find_combatant(1096), &sim->slots[96].state);
    // Clearing the flag is enough to hide the combatant. Its state and id stay in the slot, so a
    // lookup that ignored active would still find it.
    sim->slots[96].active = 0;
    EXPECT_EQ(sim->find_combatant(1096), nullptr);
}

TEST(RegionRecord, MovedSlotLeavesTheSourceEmpty) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& src = place_player(*sim, 3, Vec3{1.0f, 2.0f, 3.0f});
    src.strike_ids = {7, 8};
    src.swing_hits = {9};
    src.contract_id = "c-1";
    src.merc_intent.target_name = "Gate Warden";
    src.custom_classes.resize(2);
    src.pending_equip.name = "Bone Axe";
    src.reflex_brain = std::make_unique<agent::AgentReflexBrain>();
    ArenaSim::CombatantSlot& dst = sim->slots[4];
    // The standard leaves moved-from strings and containers valid but unspecified. The checks on
    // src below demand more: a vacated slot must really be empty, or its next occupant would
    // inherit strike ids, a contract or a pending equip.
    dst = std::move(src);
    EXPECT_EQ(dst.state.entity_id, 1003u);
    EXPECT_EQ(dst.strike_ids.size(), 2u);
    EXPECT_EQ(dst.contract_id, "c-1");
    EXPECT_NE(dst.reflex_brain, nullptr);
    EXPECT_TRUE(src.strike_ids.empty());
    EXPECT_TRUE(src.swing_hits.empty());
    EXPECT_TRUE(src.contract_id.empty());
    EXPECT_TRUE(src.merc_intent.target_name.empty());
    EXPECT_TRUE(src.custom_classes.empty());
    EXPECT_TRUE(src.pending_equip.name.empty());
    EXPECT_EQ(src.reflex_brain, nullptr);
}

TEST(RegionRecord, EveryLiveBodyIsOneTheRegionTracks) {
    auto sim = make_region();
    // Adds up the bodies known to the region's own lists. A body that is in the world but in none
    // of these lists would make the totals differ and could not be cleaned up by a rebuild.
    const int tracked = static_cast<int>(sim->static_bodies.size() + sim->flora_trunk_bodies.size() +
                                         sim->ships.size() + sim->loose_props.size() +
                                         sim->weak_strut_bodies.size()) +
                        (sim->starter_mine_seal_body ? 1 : 0) + static_cast<int>(region_test::building_body_count(*sim));
    EXPECT_EQ(phys::world_body_count(sim->world), tracked);
    // One rebuild could hide a leak if the first build differed from later ones. Two in a row must
    // both return to the starting total, brigs included.
    sim->rebuild_static_world();
    sim->rebuild_static_world();
    EXPECT_EQ(phys::world_body_count(sim->world), tracked);
    EXPECT_EQ(sim->ships.size(), 2u);
}

TEST(RegionRecord, DestructionTakesTheWorldAndEveryBody) {
    phys::WorldId world{};
    phys::BodyId some_static{};
    phys::BodyId brig{};
    {
        auto sim = make_region();
        // The handles are copied out of the region because the inner scope destroys it. Afterwards
        // they must read as stale rather than name something still alive.
        world = sim->world;
        some_static = sim->static_bodies.front();
        brig = sim->ships.front().body;
        ASSERT_TRUE(phys::body_is_valid(some_static));
        ASSERT_TRUE(phys::body_is_valid(brig));
    }
    EXPECT_FALSE(phys::world_is_valid(world));
    EXPECT_FALSE(phys::body_is_valid(some_static));
    EXPECT_FALSE(phys::body_is_valid(brig));
    // Asking a destroyed world for its body count gives 0, so the query tolerates a stale world
    // handle.
    EXPECT_EQ(phys::world_body_count(world), 0);
}

TEST(RegionRecord, ColosseumBrigsTakeTheirOwnIds) {
    auto sim = make_region();
    ASSERT_EQ(sim->ships.size(), 2u);
    const ArenaSim::ShipSlot& red = sim->ships[0];
    const ArenaSim::ShipSlot& blue = sim->ships[1];
    EXPECT_EQ(red.net.ship_id, 990001u);
    EXPECT_EQ(blue.net.ship_id, 990002u);
    EXPECT_EQ(sim->colosseum.red_brig_id, 990001u);
    EXPECT_EQ(sim->colosseum.blue_brig_id, 990002u);
    EXPECT_STREQ(red.net.name, "Naumachia Red Brig");
    EXPECT_STREQ(blue.net.name, "Naumachia Blue Brig");
    EXPECT_EQ(sim->next_id, 1u);  // the counter was restored around them
    // Drained colosseum: the brigs sit at the bottom, sunk.
    for (const ArenaSim::ShipSlot* s : {&red, &blue}) {
        EXPECT_EQ(s->net.pos.y, -1.6f);
        // The fade runs from 0 for a ship afloat to 255 for one fully sunk.
        EXPECT_EQ(shipf::sink_fade(s->net), 255);
        EXPECT_EQ(s->net.hull_class, 3);
        EXPECT_NE(s->net.flags & 8, 0);
        EXPECT_TRUE(phys::body_is_valid(s->body));
    }
    EXPECT_EQ(shipf::side(red.net), 1);
    EXPECT_EQ(shipf::side(blue.net), 2);
}

TEST(RegionRecord, FloodedColosseumFloatsTheBrigs) {
    auto sim = make_region();
    sim->colosseum.flood_level = 255;
    // Running the setup again replaces the brigs, so the count below stays 2 instead of growing to
    // 4. The new flood level takes effect through this call, not through the assignment above.
    sim->init_colosseum_skiffs_for_arena();
    ASSERT_EQ(sim->ships.size(), 2u);
    EXPECT_EQ(shipf::sink_fade(sim->ships[0].net), 0);
    // The brig rides 1.6 m below the flooded water height: 7.8 - 1.6 = 6.2.
    EXPECT_FLOAT_EQ(sim->ships[0].net.pos.y, 7.7999997f - 1.6f);
    sim->colosseum.flood_level = 35;  // the drained bound itself
    sim->init_colosseum_skiffs_for_arena();
    EXPECT_EQ(shipf::sink_fade(sim->ships[0].net), 255);
}

}  // namespace
}  // namespace tw
