// The RTS command card: blueprints and their prices, purse and vault, unit
// orders, training, masonry upgrades and salvage, and the refusal texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/sim/islands/personal_island.h"
#include "server/sim/islands/rts_placement.h"
#include "server/sim/region_test_support.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/ground_queries.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Runs the command card end to end: each test builds a sim, fills an IslandRtsCommandMsg, passes
// it to handle_island_rts_command and then reads the sim's state, the refusal text and the
// caller's purse. Steps within a test share one sim, so stock, gold, buildings and workers left by
// one command are the starting point of the next, and reordering steps changes the expected
// numbers. Personal island tests start from card_island and take their building ground from
// good_spots. Fortress tests use FortressCard, which commands as a guild leader, and the hub test
// sets up its own region.
constexpr uint64_t kCardOwner = 9090;

// Gives each test an island of its own with kCardOwner as the commander. No player is placed for
// the owner here, so these commands are accepted or refused without the test giving the owner a
// position.
std::unique_ptr<ArenaSim> card_island() {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    sim->configure_personal_island(kCardOwner, "Card", 0, 0);
    return sim;
}

// Material 0 is timber and 1 is cut stone. The default leaves the choice to the blueprint, which
// matters for blueprint 10: it is sent with 0 and still comes out as 1.
IslandRtsCommandMsg build_msg(uint8_t blueprint, Vec3 pos, uint8_t material = 0) {
    IslandRtsCommandMsg m;
    m.command = static_cast<uint8_t>(IslandRtsCommand::Build);
    m.blueprint = blueprint;
    m.material = material;
    m.pos = pos;
    return m;
}

// Spots the island's own ground accepts for a foundation of the blueprint.
std::vector<Vec3> good_spots(const ArenaSim& sim, uint8_t blueprint, size_t want) {
    // Walks a grid 8 m apart, x from -24 to 24 and z from -20 to 28, so at most 49 points are
    // tried. Both loops stop once enough are found. The result can be shorter than asked for, so
    // callers must check its size before indexing.
    std::vector<Vec3> out;
    for (int x = -24; x <= 24 && out.size() < want; x += 8) {
        for (int z = -20; z <= 28 && out.size() < want; z += 8) {
            const Vec3 p{static_cast<float>(x), 0, static_cast<float>(z)};
            // The spec is made for the blueprint passed in. The tests ask for spots that suit
            // blueprint 3 and then put other blueprints on them as well, so a change to footprints
            // or placement rules can break a build far from this helper.
            const procgen::BuildingSpec spec = make_foundation_preview_spec(blueprint, 1, p, 0.0f, 255, 0.0f);
            // Uses the same personal island rules and terrain heights by name, with empty lists
            // for the two arguments after the rules. Buildings raised later in a test are
            // therefore not weighed here; the grid step is what keeps the spots apart.
            const auto v = rts::validate_building_placement_fn(
                spec, rts::placement_rules_for(ArenaId::PersonalIsland), {}, {},
                [](float px, float pz) { return sample_island_rts_terrain_height(nullptr, ArenaId::PersonalIsland, px, pz); });
            if (v.accepted) out.push_back(p);
        }
    }
    (void)sim;
    return out;
}

// One long ledger: every expected stock and gold figure follows from the commands before it, so a
// step added in the middle shifts the figures after it.
TEST(RtsCommands, BlueprintsPricesPurseAndVault) {
    auto sim = card_island();
    const std::vector<Vec3> spots = good_spots(*sim, 3, 6);
    ASSERT_GE(spots.size(), 6u) << "the island has buildable ground";
    std::string why;
    uint32_t purse = 100;
    // Blueprint 10 is blueprint 3, the Stone Watchtower, always in cut stone.
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, build_msg(10, spots[0]), &why, &purse)) << why;
    // This reference is used only until the next build, because adding to the list may move its
    // elements. Later steps keep the id instead.
    const IslandBuildingNet& tower = sim->personal_island.buildings.back();
    EXPECT_EQ(tower.kind, 3);
    EXPECT_EQ(tower.material, 1);
    EXPECT_EQ(tower.building_level, 3);
    // Hit points run on a scale of 1000, so a foundation laid in calm starts at 350 and its
    // integrity reads 35.
    EXPECT_EQ(tower.hit_points, 350) << "calm: 35 %";
    EXPECT_EQ(tower.integrity_pct, 35);
    // The island starts with 60 Timber, 36 Cut Stone and 20 Iron. The tower takes 8, 14 and 4,
    // which leaves 52, 22 and 16, and its 60 gold brings the purse from 100 to 40.
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{52, 22, 16}));
    EXPECT_EQ(purse, 40u);
    EXPECT_EQ(sim->paid_building_costs.at(tower.id), (IslandCost{8, 14, 4, 60}));

    // A Harbor Store in masonry costs 6 Cut Stone more; salvage gives half back, no gold.
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, build_msg(0, spots[1], 1), &why, &purse)) << why;
    const uint16_t store = sim->personal_island.buildings.back().id;
    // The recorded price includes the masonry extra: 2 Cut Stone for the timber store plus 6 makes
    // 8. Salvage works from this record, so the extra is partly refunded too.
    EXPECT_EQ(sim->paid_building_costs.at(store), (IslandCost{10, 8, 2, 25}));
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{42, 14, 14}));
    IslandRtsCommandMsg salvage;
    salvage.command = static_cast<uint8_t>(IslandRtsCommand::Salvage);
    salvage.building_id = store;
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, salvage, &why, &purse)) << why;
    // Half of 10, 8 and 2 is 5, 4 and 1, so the stock goes from 42, 14, 14 to 47, 18, 15. The
    // purse stays at the 15 left after the store's 25 gold.
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{47, 18, 15}));
    EXPECT_EQ(purse, 15u);
    // The paid entry goes with the building, so it cannot be refunded again or be picked up by
    // another building under the same id.
    EXPECT_EQ(sim->paid_building_costs.count(store), 0u);

    // Gold: the purse first, then the vault; short of both is refused.
    purse = 25;
    sim->personal_island.vault_gold = 20;
    // Blueprint 1 costs 40 gold: the purse gives its 25 and the vault the other 15, leaving 5 of
    // its 20.
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, build_msg(1, spots[2]), &why, &purse)) << why;
    EXPECT_EQ(purse, 0u);
    EXPECT_EQ(sim->personal_island.vault_gold, 5u);
    purse = 25;
    sim->personal_island.vault_gold = 10;
    // 25 in the purse and 10 in the vault make 35, which is 5 short of the 40 needed.
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, build_msg(1, spots[3]), &why, &purse));
    EXPECT_EQ(why, "Insufficient Gold for command");
    // Without a purse gold is not asked: the vault gives what it holds, and an
    // empty vault still builds.
    sim->personal_island.vault_gold = 15;
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, build_msg(1, spots[4]), &why, nullptr)) << why;
    EXPECT_EQ(sim->personal_island.vault_gold, 0u);
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, build_msg(1, spots[5]), &why, nullptr)) << why;
    EXPECT_EQ(sim->personal_island.vault_gold, 0u);
    // Short of stock.
    sim->rts_stockpile = rts::RtsResourceStockpile{};
    // The vault is empty and the purse is below 40, so gold is short here as well. The stockpile
    // text shows that materials are checked before gold.
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, build_msg(1, spots[3]), &why, &purse));
    EXPECT_EQ(why, "Insufficient island stockpile (Timber / Cut Stone / Iron)");
    // Off the grounds: the placement label.
    sim->rts_stockpile = rts::RtsResourceStockpile{100, 100, 100};
    // Stock and gold are now ample, so the refusals that follow can only come from the position or
    // from who is asking.
    purse = 1000;
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, build_msg(1, Vec3{150, 0, 0}), &why, &purse));
    EXPECT_EQ(why, "Outside Buildable Island Grounds");
    // A NaN coordinate compares false with everything, so a plain range check could let it
    // through. The command has to refuse it, whatever text it gives.
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, build_msg(1, Vec3{NAN, 0, 0}), &why, &purse));
    // A stranger is told who commands here.
    EXPECT_FALSE(sim->handle_island_rts_command(31, build_msg(1, spots[3]), &why, &purse));
    EXPECT_EQ(why, "Only the island owner may issue RTS commands");
}

// A foundation from the card after a salvage takes the largest id + 1: the
// count + 1 would be the id of a building still standing.
TEST(RtsCommands, AFoundationAfterASalvageTakesAFreshId) {
    auto sim = card_island();
    sim->rts_stockpile = rts::RtsResourceStockpile{500, 500, 500};
    // Three spots for three foundations: the third goes on fresh ground, not on the salvaged one,
    // so only the choice of id is tested.
    const std::vector<Vec3> spots = good_spots(*sim, 3, 3);
    ASSERT_GE(spots.size(), 3u);
    std::string why;
    uint32_t purse = 1000;
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, build_msg(4, spots[0]), &why, &purse)) << why;
    const uint16_t first = sim->personal_island.buildings.back().id;
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, build_msg(4, spots[1]), &why, &purse)) << why;
    const uint16_t second = sim->personal_island.buildings.back().id;
    IslandRtsCommandMsg salvage;
    salvage.command = static_cast<uint8_t>(IslandRtsCommand::Salvage);
    // The older of the two is removed, so the largest id stays in use. With ids 1 and 2, removing
    // 1 leaves a count of 1, and count + 1 would give 2 again, while largest + 1 gives 3.
    salvage.building_id = first;
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, salvage, &why, &purse)) << why;
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, build_msg(4, spots[2]), &why, &purse)) << why;
    const uint16_t third = sim->personal_island.buildings.back().id;
    EXPECT_EQ(third, second + 1);
    // Counts owners of the new id in building_nets, a separate list from
    // personal_island.buildings, so a clash there would show as 2.
    int sharing = 0;
    for (const DestructibleBuildingNet& d : sim->building_nets) sharing += d.id == third;
    EXPECT_EQ(sharing, 1);
    // Three builds and one salvage leave two entries. Had the third build reused the second's id,
    // both payments would have landed on one key and the size would be 1.
    EXPECT_EQ(sim->paid_building_costs.size(), 2u) << "each paid entry under its own building";
}

// Follows one foundation through the refusals in turn, clearing each cause before the next is
// tried, so that each text can be tied to a single reason.
TEST(RtsCommands, RaidedFoundationsUpgradesAndSalvageRefusals) {
    auto sim = card_island();
    const std::vector<Vec3> spots = good_spots(*sim, 3, 2);
    ASSERT_GE(spots.size(), 2u);
    std::string why;
    uint32_t purse = 1000;
    place_player(*sim, 6, Vec3{30, 0, 30});  // a stranger ashore (no guild on the island: not under attack)
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, build_msg(0, spots[0]), &why, &purse)) << why;
    const uint16_t id = sim->personal_island.buildings.back().id;
    // With a stranger ashore the same kind of foundation starts at 40 of 1000 instead of the 350
    // it gets in calm.
    EXPECT_EQ(sim->personal_island.buildings.back().hit_points, 40);
    EXPECT_EQ(sim->personal_island.buildings.back().integrity_pct, 10) << "4 % shows as the floor of 10";
    IslandRtsCommandMsg salvage;
    salvage.command = static_cast<uint8_t>(IslandRtsCommand::Salvage);
    salvage.building_id = id;
    // The stranger does not stop building, as the command above succeeded, but does stop salvage.
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, salvage, &why, &purse));
    EXPECT_EQ(why, "Salvage blocked while raiders or siege window are active");
    // Takes the stranger off the island. Without this the salvages further down would be refused
    // for raiders before their own rules were reached.
    sim->slots[6].active = 0;

    IslandRtsCommandMsg up;
    up.command = static_cast<uint8_t>(IslandRtsCommand::UpgradeToMasonry);
    up.building_id = 999;
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, up, &why, &purse));
    EXPECT_EQ(why, "Target building not found");
    up.building_id = id;
    // The flag is set on the simulation's own building slot, then refresh_building_nets is called
    // so that the lists made from the slots agree with it. Follow any hand edit of a slot with the
    // same call.
    sim->buildings.back().net.flags |= kIslandFlagOnFire;
    sim->refresh_building_nets();
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, up, &why, &purse));
    EXPECT_EQ(why, "Extinguish active fire before upgrading to Cut Stone");
    // The complement is computed as an int, so the cast brings it back to the width of the flags
    // byte. Only the fire bit is cleared.
    sim->buildings.back().net.flags &= static_cast<uint8_t>(~kIslandFlagOnFire);
    sim->refresh_building_nets();
    // Taken after the refused attempts and just before the one that pays, so the difference is the
    // price of the upgrade alone.
    const rts::RtsResourceStockpile before = sim->rts_stockpile;
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, up, &why, &purse)) << why;
    EXPECT_EQ(sim->personal_island.buildings.back().material, 1);
    EXPECT_EQ(sim->rts_stockpile.cut_stone, before.cut_stone - 12);
    // The upgrade adds to the building's paid entry instead of replacing it: 2 from the timber
    // foundation plus 12 makes 14, which later counts towards a salvage refund.
    EXPECT_EQ(sim->paid_building_costs.at(id).cut_stone, 2u + 12u);
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, up, &why, &purse));
    EXPECT_EQ(why, "Building is already masonry stone");

    // A building the card never paid for refunds half its kind's blueprint
    // price: a Warning Bell (blueprint 4) 3 / 2 / 2, a Tavern past the
    // blueprints the fallback's 5 / 2 / 1.
    struct Unpaid {
        uint8_t kind;
        rts::RtsResourceStockpile gain;
    };
    for (const Unpaid& u : {Unpaid{4, {3, 2, 2}}, Unpaid{17, {5, 2, 1}}}) {
        IslandBuildingNet b;
        b.kind = u.kind;
        b.construction_stage = 1;
        b.position = Vec3{-30, 0, -30};
        b.half_extents = Vec3{2, 2, 2};
        // Adding the building directly skips the card, so no paid entry exists and salvage must
        // fall back on the kind's price. Both kinds use one position, which works because the
        // first is salvaged before the second is added.
        ASSERT_TRUE(sim->add_island_building(b));
        salvage.building_id = sim->personal_island.buildings.back().id;
        const rts::RtsResourceStockpile had = sim->rts_stockpile;
        ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, salvage, &why, &purse)) << why;
        EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{had.timber + u.gain.timber, had.cut_stone + u.gain.cut_stone,
                                                                 had.iron + u.gain.iron}))
            << int{u.kind};
    }

    // The bunker is never salvaged.
    IslandBuildingNet bunker;
    // Kind 7 is refused by its kind alone: the stranger is gone and no alarm is raised yet, so the
    // raider rule cannot be what stops it.
    bunker.kind = 7;
    bunker.construction_stage = 1;
    bunker.position = Vec3{0, -4, -19};
    bunker.half_extents = Vec3{3, 2, 3};
    ASSERT_TRUE(sim->add_island_building(bunker));
    salvage.building_id = sim->personal_island.buildings.back().id;
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, salvage, &why, &purse));
    EXPECT_EQ(why, "Structure cannot be salvaged");

    // Under attack only from the table.
    sim->fortress.guild_id = 5;
    // The alarm counts here together with the guild id set above; the island had no guild while
    // the stranger was ashore. It must come last, since it blocks even a plain build for an owner
    // who is not at the table.
    sim->personal_island.alarm_raised = 1;
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, build_msg(0, spots[1]), &why, &purse));
    EXPECT_EQ(why, "Under attack: reach the War-Room Command Table [E] to issue RTS orders");
}

// Uses one worker registry throughout: first the supply cap, then the registry cap, then orders to
// the worker trained at the start.
TEST(RtsCommands, TrainingAndOrders) {
    auto sim = card_island();
    std::string why;
    uint32_t purse = 1000;
    IslandRtsCommandMsg train;
    train.command = static_cast<uint8_t>(IslandRtsCommand::TrainWorker);
    train.worker_role = 5;
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, train, &why, &purse)) << why;
    // One worker of role 5 costs 25 gold and 4 Timber, from 1000 and the island's starting 60.
    EXPECT_EQ(purse, 975u);
    EXPECT_EQ(sim->rts_stockpile.timber, 56u);
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, train, &why, &purse));
    EXPECT_EQ(why, "Worker supply cap reached (construct or repair Ossuary Pit)");
    // Another role is refused too while supply is used up. Only the refusal is checked here, not
    // its text.
    train.worker_role = 4;
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, train, &why, &purse));
    // Registry full: the 33rd is refused before any supply check.
    for (uint16_t i = 0; i < 31; ++i) sim->register_or_sync_rts_worker(0, 70000u + i, 5, Vec3{});
    // The trained worker plus 31 registered under distinct ids from 70000 up make 32. A repeated
    // id could sync an existing entry instead of adding one, so the loop must keep them distinct.
    ASSERT_EQ(sim->rts_workers.size(), 32u);
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, train, &why, &purse));
    EXPECT_EQ(why, "Island worker/guard cap reached");

    IslandRtsCommandMsg order;
    order.command = static_cast<uint8_t>(IslandRtsCommand::UnitOrder);
    order.order_kind = 3;
    order.pos = Vec3{4, 0, 4};
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, order, &why, &purse));
    EXPECT_EQ(why, "No units specified for order");
    // One registered id is enough for the order to be taken; the 999 beside it does not make it
    // fail.
    order.unit_ids = {sim->rts_workers[0].id, 999};
    ASSERT_TRUE(sim->handle_island_rts_command(kCardOwner, order, &why, &purse));
    EXPECT_EQ(sim->rts_workers[0].task, 3);
    // The order kind has to reach both the worker's networked task and its runtime gather_task,
    // since the two are stored apart, the second under the worker's id.
    EXPECT_EQ(sim->rts_worker_runtime[sim->rts_workers[0].id].gather_task, 3);
    // An order kind outside the accepted ones is refused even though the unit list is still valid.
    order.order_kind = 12;
    EXPECT_FALSE(sim->handle_island_rts_command(kCardOwner, order, &why, &purse));
}

// A guild fortress whose leader stands in its yard, commanding it.
struct FortressCard {
    static constexpr uint32_t kGuild = 0x5EA1u;
    std::unique_ptr<ArenaSim> sim = make_region();
    uint64_t leader = 0;
    uint32_t purse = 1000;
    std::string why;
    // The commander must match the fortress in two ways: the placed player's guild id equals the
    // one configured, and its id is entered in guild_ranks with rank 0, the leader's. The id is
    // read from the slot because place_player assigns it.
    FortressCard() {
        sim->set_arena(ArenaId::GuildFortress);
        sim->configure_guild_fortress(kGuild, false, 500, 500);
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{0, 0, 4});
        s.state.guild_id = kGuild;
        leader = s.state.player_id;
        sim->guild_ranks[leader] = 0;
    }
    // Writes the refusal text and any payment into the fixture, so they carry over between calls
    // on the same instance.
    bool command(const IslandRtsCommandMsg& m) { return sim->handle_island_rts_command(leader, m, &why, &purse); }
};

// A fortress guard musters in front of the first watchtower or barracks
// (style 8 or 10) in the building list, 0.05 m up and 1 m past its front; a
// peon, or a guard with no guard house, takes the yard's row.
// In the hub a trained worker rises beside its commander on the floor there,
// never below the sea, whatever the commander stands on.
TEST(RtsCommands, AHubWorkerRisesOnTheFloorBesideItsCommander) {
    struct Case {
        const char* name;
        Vec3 commander;
    };
    // Both commanders share x and z and differ only in height, so both must produce the same
    // worker position. A worker placed from the commander's own y would fail the roof case.
    for (const Case& c : {Case{"on the ground", Vec3{20.0f, 0.0f, 30.0f}},
                          Case{"up on a roof", Vec3{20.0f, 6.5f, 30.0f}}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->arena = ArenaId::GraveyardHub;
        sim->local_sandbox = 1;
        sim->rts_stockpile = rts::RtsResourceStockpile{50, 50, 50};
        ArenaSim::CombatantSlot& me = place_player(*sim, 2, c.commander);
        const uint64_t commander = me.state.player_id;
        IslandRtsCommandMsg train;
        train.command = static_cast<uint8_t>(IslandRtsCommand::TrainWorker);
        train.worker_role = 5;
        std::string why;
        uint32_t purse = 100;
        ASSERT_TRUE(sim->handle_island_rts_command(commander, train, &why, &purse)) << why;
        ASSERT_EQ(sim->rts_workers.size(), 1u);
        // The worker stands 1.8 m along x and 1.4 m along z from the commander, here at 21.8 and
        // 31.4. The floor is sampled at that point, not under the commander.
        const float x = c.commander.x + 1.8f, z = c.commander.z + 1.4f;
        // Clamping at 0 keeps the expected height at sea level where the ground dips below it. The
        // 0.05 m lift is added after the clamp, so the lowest possible spawn is 0.05.
        const float floor = std::max(arena_floor_height_ext(ArenaId::GraveyardHub, IslandBiome{}, kHubSeed, x, z), 0.0f);
        EXPECT_EQ(sim->rts_workers[0].position, (Vec3{x, floor + 0.05f, z}));
    }
}

TEST(RtsCommands, AFortressGuardMustersAtTheFirstGuardHouse) {
    struct Case { const char* name; uint8_t role; bool barracks, tower; int house; };  // house: list index, -1 none
    // With both houses standing, the barracks wins by its place in the list, index 1 before index
    // 2, not by its kind.
    for (const Case& c : std::initializer_list<Case>{
             {"the barracks comes first", 4, true, true, 1},
             {"the watchtower once the barracks is gone", 4, false, true, 2},
             {"no guard house: the yard's row", 4, false, false, -1},
             {"a peon keeps the yard's row", 0, true, true, -1},
         }) {
        SCOPED_TRACE(c.name);
        // A fresh fortress for each case, since the changed building kinds and the trained worker
        // would otherwise leak into the next one.
        FortressCard f;
        std::vector<ArenaSim::DestructibleBuildingSlot>& b = f.sim->buildings;
        // The indices in the case table rest on this layout. If the fortress is ever arranged
        // differently, these stop the test before it compares against the wrong house.
        ASSERT_EQ(b[1].net.spec_kind, 10);
        ASSERT_EQ(b[2].net.spec_kind, 8);
        // Changing the kind to 3 hides a house from the guard house search while leaving every
        // list index as it was, so the table's indices stay valid.
        if (!c.barracks) b[1].net.spec_kind = 3;
        if (!c.tower) b[2].net.spec_kind = 3;
        f.sim->refresh_building_nets();
        IslandRtsCommandMsg train;
        train.command = static_cast<uint8_t>(IslandRtsCommand::TrainWorker);
        train.worker_role = c.role;
        ASSERT_TRUE(f.command(train)) << f.why;
        ASSERT_EQ(f.sim->rts_workers.size(), 1u);
        const float floor = f.sim->layout.chambers.empty() ? 0.0f : f.sim->layout.chambers[0].floor_y;
        // The front is the +z face: centre plus half depth plus 1 m. A house centred at z = 10
        // with a half depth of 4 would muster its guard at z = 15. Without a house, the yard's
        // fixed point is used at the first chamber's floor height.
        const Vec3 want = c.house < 0 ? Vec3{-2.5f, floor + 0.05f, -3.5f}
                                      : Vec3{b[c.house].net.position.x, b[c.house].net.position.y + 0.05f,
                                             b[c.house].net.position.z + b[c.house].net.half_extents.z + 1.0f};
        EXPECT_EQ(f.sim->rts_workers[0].position, want);
        // A trained unit exists both as a worker entry and as a combatant slot, joined by
        // entity_id. The slot has to be found before its respawn point can be checked.
        const ArenaSim::CombatantSlot* bot = nullptr;
        for (const ArenaSim::CombatantSlot& s : f.sim->slots)
            if (s.active == 1 && s.state.entity_id == f.sim->rts_workers[0].entity_id) bot = &s;
        ASSERT_NE(bot, nullptr);
        EXPECT_EQ(bot->fixed_respawn_pos, want) << "tethered where it musters";
    }
}

// Any burning part, or the on-fire flag, stops a masonry upgrade; a cold
// timber building becomes cut stone, whole.
TEST(RtsCommands, AMasonryUpgradeWaitsForEveryFireToGoOut) {
    struct Case { const char* name; uint16_t burning_parts; uint8_t flags; bool ok; };
    for (const Case& c : std::initializer_list<Case>{
             {"a burning wall", 1u << 6, 0, false},
             {"a burning ground wall", 1u << 2, 0, false},
             {"the on-fire flag", 0, kIslandFlagOnFire, false},
             {"cold", 0, 0, true},
         }) {
        SCOPED_TRACE(c.name);
        FortressCard f;
        // A reference into the live building, so the upgrade's changes can be read through it
        // afterwards. The copies taken below are what they are compared with.
        DestructibleBuildingNet& d = f.sim->buildings[0].net;
        ASSERT_EQ(d.material, kIslandMaterialTimber);
        d.burning_parts = c.burning_parts;
        d.flags = c.flags;
        // Starts the building damaged, so the cold case shows that the upgrade restores every part
        // and does not merely change the material.
        d.destructible_value = building_with_part_level(kBuildingAllPartsIntact, 2, 1);
        f.sim->refresh_building_nets();
        IslandRtsCommandMsg up;
        up.command = static_cast<uint8_t>(IslandRtsCommand::UpgradeToMasonry);
        up.building_id = d.id;
        // Both are captured after the setup and before the command, so the refused cases can show
        // that nothing was spent.
        const rts::RtsResourceStockpile before = f.sim->rts_stockpile;
        const uint32_t revision = f.sim->destructible_building_revision;
        EXPECT_EQ(f.command(up), c.ok) << f.why;
        // A refused upgrade must name the fire whether it came from a burning part or from the
        // flag. The checks after this branch hold only for the upgrade that went through.
        if (!c.ok) {
            EXPECT_EQ(f.why, "Extinguish active fire before upgrading to Cut Stone");
            EXPECT_EQ(f.sim->rts_stockpile, before) << "nothing paid";
            continue;
        }
        EXPECT_EQ(d.material, kIslandMaterialCutStone);
        EXPECT_EQ(d.destructible_value, kBuildingAllPartsIntact);
        EXPECT_EQ(d.destructible_word, 1000);
        EXPECT_NE(f.sim->destructible_building_revision, revision) << "its solid parts are rebuilt in stone";
        // The same 12 Cut Stone as on a personal island, and 4 Iron with it.
        EXPECT_EQ(f.sim->rts_stockpile.cut_stone, before.cut_stone - 12);
        EXPECT_EQ(f.sim->rts_stockpile.iron, before.iron - 4);
    }
}

}  // namespace
}  // namespace tw
