// The personal island: configuration, vault, who may command it, the war-room
// table, and the island's own actions with their prices and refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/sim/core/slot_fields.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/region_test_support.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/collision/building_layout.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Many tests command under this id with no combatant placed for it, because ownership is checked
// against the island record. Where the owner has to stand somewhere, the test writes this id into
// a placed combatant.
constexpr uint64_t kIslandOwner = 777;
constexpr uint32_t kIslandGuild = 0xABCDu;
using IK = IslandBuildingKind;
constexpr uint8_t kb(IK k) { return static_cast<uint8_t>(k); }

// Gives the same stock of Timber, Cut Stone and Iron, written after the configuration because
// configuring sets all three to zero. The gold goes in through the configuration itself. The tech
// stage starts at 1 and no building stands.
std::unique_ptr<ArenaSim> owned_island(uint16_t stock = 0, uint32_t gold = 0) {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    sim->configure_personal_island(kIslandOwner, "Cay", gold, 0);
    sim->personal_island.timber = stock;
    sim->personal_island.cut_stone = stock;
    sim->personal_island.iron = stock;
    return sim;
}

// A finished building of the kind entered straight into the island.
uint16_t stand(ArenaSim& sim, IK kind, Vec3 pos, uint8_t integrity_pct = 100) {
    // Skips the placement action, so no price, tech stage, prerequisite or overlap is looked at.
    // The id is left unset for add_island_building to choose, and is read back from the end of the
    // list, where the new record lands.
    IslandBuildingNet b;
    b.kind = kb(kind);
    b.construction_stage = kIslandStageConstructed;
    b.position = pos;
    b.half_extents = island_rts_building_rule(kb(kind)).half_extents;
    b.integrity_pct = integrity_pct;
    b.destructible_value = 0xFFFFFFFFu;
    // 255 is the value a finished building shows; a foundation under delivery shows less, as the
    // crate test at the end works out.
    b.destructible_byte = 255;
    EXPECT_TRUE(sim.add_island_building(b));
    return sim.personal_island.buildings.back().id;
}

TEST(PersonalIsland, ConfigurationResetsTheIslandForItsOwner) {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    // Everything from here to the configure call dirties the simulation with values that differ
    // from the expected ones, so that the checks below can tell a real reset from state that was
    // never touched.
    sim->rts_stockpile = rts::RtsResourceStockpile{1, 2, 3};
    sim->personal_island.tech_stage = 3;
    sim->paid_building_costs[4] = IslandCost{1, 1, 1, 1};
    // A cached flow field has to exist first, or the later check for zero fields would pass
    // without proving that configuring drops them.
    ASSERT_NE(sim->ensure_rts_flow_field_for_goal(Vec3{2.0f, 0.0f, 4.0f}), nullptr);
    sim->flora.arena = ArenaId::PersonalIsland;
    sim->flora.biome = IslandBiome::Fire;
    sim->flora.seed = 99;
    sim->flora.fast_growth = 0;
    sim->flora.time_scale = 40.0f;
    sim->configure_personal_island(kIslandOwner, "Abcdefghijklmnopqrstuvwxy", 120, 7);
    const PersonalIslandNet& p = sim->personal_island;
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.owner_id, kIslandOwner);
    // The 25 letters handed in are cut to the first 19; a longer name is shortened, not refused.
    EXPECT_STREQ(p.name, "Abcdefghijklmnopqrs");
    EXPECT_EQ(p.vault_gold, 120u);
    EXPECT_EQ(p.dock_skull_trophies, 7);
    EXPECT_EQ(p.tech_stage, 1);
    EXPECT_EQ(p.worker_supply_cap, 1);
    EXPECT_EQ(p.starter_mine_iron, 25);
    EXPECT_EQ(p.status, 4);
    EXPECT_EQ(p.dueling_ring_law, 1);
    // The island's own stores start empty although the RTS stockpile on the next line starts at
    // 60, 36 and 20. The two are separate and configuring sets each on its own.
    EXPECT_EQ(p.timber + p.cut_stone + p.iron, 0);
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{60, 36, 20}));
    EXPECT_TRUE(sim->paid_building_costs.empty());
    EXPECT_EQ(sim->rts_flow_fields.size(), 0u) << "no field of the old island survives";
    // The flora header is back at its defaults until the ecology seeds the island.
    EXPECT_EQ(sim->flora.arena, ArenaId::GraveyardHub);
    EXPECT_EQ(sim->flora.biome, IslandBiome::HomeFjord);
    EXPECT_EQ(sim->flora.seed, 0x86B4AA00D00D0001ull);
    EXPECT_EQ(sim->flora.fast_growth, 1);
    EXPECT_EQ(sim->flora.time_scale, 1.0f);
    EXPECT_TRUE(sim->identity_known);
    // -1 means that no countdown to the bunker's seal is running; ringing the bell replaces it
    // with the seconds left.
    EXPECT_EQ(sim->bunker_seal_countdown, -1.0f);
    EXPECT_EQ(sim->procgen_flag, 1) << "the island's doors stand open";

    // The snapshot carries the record whole.
    sim->personal_island.timber = 11;
    WorldSnapshotMsg snap;
    // The Timber was changed after the configuration, so the 11 found below shows that the
    // snapshot reads the live record at the time of the call.
    sim->build_snapshot_into(kIslandOwner, 8, snap);
    EXPECT_EQ(snap.has_personal_island, 1);
    EXPECT_EQ(snap.personal_island, sim->personal_island);
    EXPECT_STREQ(snap.personal_island.name, "Abcdefghijklmnopqrs");
    EXPECT_EQ(snap.personal_island.starter_mine_iron, 25);
    EXPECT_EQ(snap.personal_island.timber, 11);
}

// Each snapshot copies the island record whole into the message's own room:
// a warm message keeps its lists where they are.
TEST(PersonalIsland, TheSnapshotCopiesTheIslandIntoTheRoomItHas) {
    auto sim = owned_island(5);
    stand(*sim, IK::DriftwoodShack, {6.0f, 0.0f, 2.0f});
    stand(*sim, IK::WarningBell, {-6.0f, 0.0f, 2.0f});
    WorldSnapshotMsg snap;
    sim->build_snapshot_into(kIslandOwner, 1, snap);
    ASSERT_EQ(snap.personal_island.buildings.size(), 2u);
    // Remembers where the message keeps its list. The second build has one building fewer, so it
    // fits the room already there, and the same address afterwards shows that the list was
    // overwritten in place instead of being allocated again.
    const IslandBuildingNet* room = snap.personal_island.buildings.data();
    sim->personal_island.alarm_raised = 1;
    sim->personal_island.buildings.pop_back();
    sim->build_snapshot_into(kIslandOwner, 2, snap);
    EXPECT_EQ(snap.personal_island, sim->personal_island);
    EXPECT_EQ(snap.personal_island.buildings.data(), room);
}

TEST(PersonalIsland, VaultSettersSaturateAndNeedAnActiveIsland) {
    auto sim = owned_island();
    // One below the top of a 16-bit counter: the first credit reaches 65535 and the second must
    // stay there instead of wrapping to 0. The gold of both credits is still banked, 10 + 10 = 20.
    sim->personal_island.dock_skull_trophies = 65534;
    sim->credit_personal_island_vault(10, true);
    EXPECT_EQ(sim->personal_island.dock_skull_trophies, 65535);
    sim->credit_personal_island_vault(10, true);
    EXPECT_EQ(sim->personal_island.dock_skull_trophies, 65535);
    EXPECT_EQ(sim->personal_island.vault_gold, 20u);
    // With 20 in the vault this sum would wrap round to 19 in 32 bits. The false keeps the trophy
    // count out of it.
    sim->credit_personal_island_vault(UINT32_MAX, false);
    EXPECT_EQ(sim->personal_island.vault_gold, UINT32_MAX) << "the vault saturates";
    // The last argument decides whether the trophy count is written as well. With false the 9 is
    // ignored and the count stays at 65535.
    sim->set_personal_island_vault_gold(5, 9, false);
    EXPECT_EQ(sim->personal_island.vault_gold, 5u);
    EXPECT_EQ(sim->personal_island.dock_skull_trophies, 65535);
    // On an inactive island both setters do nothing: the vault keeps its 5 through a credit of 10
    // and through an attempt to set it to 0.
    sim->personal_island.active = 0;
    sim->credit_personal_island_vault(10, false);
    sim->set_personal_island_vault_gold(0, 0, true);
    EXPECT_EQ(sim->personal_island.vault_gold, 5u);
}

TEST(PersonalIsland, WhoMayCommand) {
    auto sim = owned_island();
    sim->fortress.guild_id = kIslandGuild;
    ArenaSim::CombatantSlot& member = place_player(*sim, 3, Vec3{5, 0, 5});
    member.state.guild_id = kIslandGuild;
    const uint64_t m = member.state.player_id;
    EXPECT_TRUE(sim->can_issue_overhead_rts_command(kIslandOwner, 0, false, false));
    // Player id 0 is refused even with both permissive flags set, so the flags widen who may
    // command but never replace a valid player.
    EXPECT_FALSE(sim->can_issue_overhead_rts_command(0, 0, true, true));
    EXPECT_FALSE(sim->can_issue_overhead_rts_command(m, 0, false, false)) << "no steward right";
    EXPECT_TRUE(sim->can_issue_overhead_rts_command(m, 0, false, true)) << "unit orders and the gate allow members";
    EXPECT_TRUE(sim->can_issue_overhead_rts_command(m, 0, true, false));
    // A guild id that isn't the island's is refused although both flags are true and the combatant
    // itself belongs to the right guild.
    EXPECT_FALSE(sim->can_issue_overhead_rts_command(m, 0x1234, true, true)) << "another guild";
    // For a member the steward check rests on its last argument alone here: the same player and
    // guild pass with true and fail with false.
    EXPECT_TRUE(sim->is_island_steward_authorized(m, 0, true));
    EXPECT_FALSE(sim->is_island_steward_authorized(m, 0, false));

    // Under attack only from the war-room table.
    sim->personal_island.alarm_raised = 1;
    EXPECT_TRUE(sim->is_island_under_active_attack());
    // Even the owner is refused now, since he isn't at the war-room table. The same call succeeded
    // a few lines above, before the alarm was raised.
    EXPECT_FALSE(sim->can_issue_overhead_rts_command(kIslandOwner, 0, false, false));
    // An island without a guild never asks for the table.
    sim->fortress.guild_id = 0;
    // The alarm is still raised at this point. An attack on the island needs both the alarm and a
    // guild, so clearing the guild alone ends it and gives the owner his command back.
    EXPECT_FALSE(sim->is_island_under_active_attack());
    EXPECT_TRUE(sim->can_issue_overhead_rts_command(kIslandOwner, 0, false, false));

    // No Dueling Ring: the law stays.
    EXPECT_FALSE(sim->toggle_island_dueling_ring(kIslandOwner, 0, false));
    EXPECT_EQ(sim->personal_island.dueling_ring_law, 1);
    stand(*sim, IK::DuelingRing, Vec3{20, 0, 0});
    // Toggling flips the law from 1 to 0, and needs a standing Dueling Ring to do so; the refused
    // call above left the value alone.
    EXPECT_TRUE(sim->toggle_island_dueling_ring(kIslandOwner, 0, false));
    EXPECT_EQ(sim->personal_island.dueling_ring_law, 0);
}

TEST(PersonalIsland, RtsAuthorisationTexts) {
    // The expected text doubles as the expected result: null means the player is authorised and
    // the reason stays empty.
    struct Case {
        const char* name;
        ArenaId arena;
        bool present;
        uint32_t fortress_guild, player_guild;
        int rank;  // -1: not in the rank map
        bool sandbox;
        const char* text;  // null: authorised
    };
    // The cases follow one check after another: arena, presence, guild ownership, same guild,
    // rank. The sandbox flag lifts the arena check, the missing fortress guild and a missing rank
    // entry, but a player whose rank is known to be 2 is refused even there. Rank 1 is enough to
    // command.
    for (const Case& c : {
             Case{"island, not the owner", ArenaId::PersonalIsland, true, 0, 0, -1, false,
                  "Only the island owner may issue RTS commands"},
             Case{"the hub", ArenaId::GraveyardHub, true, 0, 0, -1, false,
                  "RTS commands require PersonalIsland or GuildFortress"},
             Case{"the hub in sandbox", ArenaId::GraveyardHub, true, 0, 0, -1, true, nullptr},
             Case{"fortress, absent", ArenaId::GuildFortress, false, kIslandGuild, kIslandGuild, 0, false,
                  "Commander not present in fortress"},
             Case{"fortress, no guild", ArenaId::GuildFortress, true, 0, kIslandGuild, 0, false,
                  "Fortress guild ownership uninitialized"},
             Case{"fortress, no guild, sandbox", ArenaId::GuildFortress, true, 0, kIslandGuild, 0, true, nullptr},
             Case{"fortress, other guild", ArenaId::GuildFortress, true, kIslandGuild, 7, 0, false,
                  "Only defending guild leaders & officers may command this fortress"},
             Case{"fortress, member", ArenaId::GuildFortress, true, kIslandGuild, kIslandGuild, 2, false,
                  "Guild Leader or Officer rank required for fortress RTS commands"},
             Case{"fortress, member in sandbox", ArenaId::GuildFortress, true, kIslandGuild, kIslandGuild, 2, true,
                  "Guild Leader or Officer rank required for fortress RTS commands"},
             Case{"fortress, unranked", ArenaId::GuildFortress, true, kIslandGuild, kIslandGuild, -1, false,
                  "Guild Leader or Officer rank required for fortress RTS commands"},
             Case{"fortress, unranked in sandbox", ArenaId::GuildFortress, true, kIslandGuild, kIslandGuild, -1, true, nullptr},
             Case{"fortress, officer", ArenaId::GuildFortress, true, kIslandGuild, kIslandGuild, 1, false, nullptr},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = owned_island();
        sim->arena = c.arena;
        sim->local_sandbox = c.sandbox ? 1 : 0;
        sim->fortress.guild_id = c.fortress_guild;
        ArenaSim::CombatantSlot& p = place_player(*sim, 2, Vec3{});
        p.state.guild_id = c.player_guild;
        // The slot is only switched off and keeps its player id, so the refusal comes from the
        // player's absence and not from an invalid id.
        if (!c.present) p.active = 0;
        // A negative rank leaves the map without an entry, which is not the same as a low rank: in
        // the sandbox the first passes and the second does not.
        if (c.rank >= 0) sim->guild_ranks[p.state.player_id] = static_cast<uint8_t>(c.rank);
        std::string why;
        EXPECT_EQ(sim->is_player_authorized_for_island_rts(p.state.player_id, &why), c.text == nullptr);
        EXPECT_EQ(why, c.text == nullptr ? "" : c.text);
    }
    auto sim = owned_island();
    std::string why;
    EXPECT_FALSE(sim->is_player_authorized_for_island_rts(0, &why));
    EXPECT_EQ(why, "Invalid player session");
    // The owner is authorised without a combatant on the island. The reason still holds the
    // refusal text from the call above, so only the result is checked here.
    EXPECT_TRUE(sim->is_player_authorized_for_island_rts(kIslandOwner, &why));
}

TEST(PersonalIsland, WarRoomTableIsTakenAndLeft) {
    auto sim = owned_island();
    ArenaSim::CombatantSlot& s = place_player(*sim, 1, Vec3{10, 0, 2});
    // The placed combatant comes with an id of its own; giving it the owner's lets the table find
    // the owner's body, 2 m from where the table will stand.
    s.state.player_id = kIslandOwner;
    EXPECT_FALSE(sim->release_war_room_command(kIslandOwner)) << "not at the table";
    EXPECT_FALSE(sim->assume_war_room_command(kIslandOwner, 0, false)) << "no table";
    stand(*sim, IK::WarRoomTable, Vec3{10, 0, 0});
    // Taking the table needs a standing one and moves the combatant into the commanding phase.
    // That phase is what the command check looks for while the island is under attack.
    ASSERT_TRUE(sim->assume_war_room_command(kIslandOwner, 0, false));
    EXPECT_EQ(s.state.phase, CombatPhase::CommandingWarTable);
    EXPECT_TRUE(sim->is_player_commanding_war_room_table(kIslandOwner));
    // Under attack the table's commander still commands.
    sim->fortress.guild_id = kIslandGuild;
    sim->personal_island.alarm_raised = 1;
    EXPECT_TRUE(sim->can_issue_overhead_rts_command(kIslandOwner, 0, false, false));
    EXPECT_TRUE(sim->release_war_room_command(kIslandOwner));
    EXPECT_EQ(s.state.phase, CombatPhase::Ready);
    // The attack is still on, so leaving the table takes the owner's right to command away at
    // once.
    EXPECT_FALSE(sim->can_issue_overhead_rts_command(kIslandOwner, 0, false, false));
}

// A guild fortress is laid out as the hub makes it, its island record
// configured too: under siege its officer still takes the fortress's
// built-in strategy table and commands from it.
TEST(PersonalIsland, AFortressOfficerCommandsFromTheStrategyTableUnderSiege) {
    auto sim = make_region();
    sim->arena = ArenaId::GuildFortress;
    // The record is owned by kIslandOwner, who is never placed in the fortress. That lets the
    // checks further down tell the fortress's rules from the island owner's rights.
    sim->configure_personal_island(kIslandOwner, "Bastion", 0, 0);
    sim->seed_destructible_buildings_for_arena();
    sim->configure_guild_fortress(kIslandGuild, true, 500, 500);
    ASSERT_EQ(sim->personal_island.active, 1) << "the hub's fortress carries an active island record";
    ArenaSim::CombatantSlot& officer = place_player(*sim, 2, Vec3{3.4f, 0.0f, -7.0f});
    officer.state.guild_id = kIslandGuild;
    const uint64_t id = officer.state.player_id;
    sim->guild_ranks[id] = 1;
    // No alarm was raised by this test. In the fortress it is the running siege that counts as the
    // attack, and clearing siege_active below ends it.
    ASSERT_TRUE(sim->is_island_under_active_attack());
    // The officer already stands within reach, but nearness is not enough: the table has to be
    // taken first.
    EXPECT_FALSE(sim->is_player_commanding_war_room_table(id));
    ASSERT_TRUE(sim->assume_war_room_command(id, 0, false));
    EXPECT_EQ(officer.state.phase, CombatPhase::CommandingWarTable);
    EXPECT_TRUE(sim->is_player_commanding_war_room_table(id));
    IslandRtsCommandMsg order;
    order.command = static_cast<uint8_t>(IslandRtsCommand::UnitOrder);
    order.order_kind = 1;
    order.unit_ids = {1};
    std::string why;
    (void)sim->handle_island_rts_command(id, order, &why, nullptr);
    // The result of the order is discarded because it doesn't matter whether unit 1 exists. What
    // counts is that no refusal text was written.
    EXPECT_EQ(why, "") << "not sent away to a table it stands at";
    // Away from the table it is not the commander.
    officer.state.pos = Vec3{3.4f, 0.0f, 2.0f};
    // The officer was moved 9 m along z while his phase was left as it was, so commanding takes
    // both the phase and a place near the table.
    EXPECT_FALSE(sim->is_player_commanding_war_room_table(id));

    // Between sieges the fortress's own command check decides, not the
    // island record's owner: a plain member commands only where members may.
    sim->fortress.siege_active = 0;
    ASSERT_FALSE(sim->is_island_under_active_attack());
    ArenaSim::CombatantSlot& member = place_player(*sim, 3, Vec3{0.0f, 0.0f, 0.0f});
    member.state.guild_id = kIslandGuild;
    sim->guild_ranks[member.state.player_id] = 2;
    // With the siege over the officer commands from anywhere; he is still standing away from the
    // table.
    EXPECT_TRUE(sim->can_issue_overhead_rts_command(id, 0, false, false));
    // On a personal island this same third argument let a guild member through. In the fortress it
    // doesn't help a member of rank 2, and only the last argument, the one for actions open to
    // members, does.
    EXPECT_FALSE(sim->can_issue_overhead_rts_command(member.state.player_id, 0, true, false));
    EXPECT_TRUE(sim->can_issue_overhead_rts_command(member.state.player_id, 0, false, true));
    EXPECT_FALSE(sim->can_issue_overhead_rts_command(kIslandOwner, 0, false, false)) << "not present in the fortress";

    // The card's masonry upgrade works on the fortress's own timber tower.
    IslandRtsCommandMsg upgrade;
    upgrade.command = static_cast<uint8_t>(IslandRtsCommand::UpgradeToMasonry);
    upgrade.building_id = 1;
    // Makes sure the tower starts as timber, material 0, so that the 1 below is a change made by
    // the upgrade and not how it was laid out.
    ASSERT_EQ(sim->buildings[0].net.material, 0);
    EXPECT_TRUE(sim->handle_island_rts_command(id, upgrade, &why, nullptr)) << why;
    EXPECT_EQ(sim->buildings[0].net.material, 1);
}

TEST(IslandActions, PlacingPaysTheRulePriceAndLaysPadAndRoad) {
    auto sim = owned_island(200, 500);
    // The mill is both the Smithy's prerequisite and the end point of the road that the placement
    // lays.
    const uint16_t mill = stand(*sim, IK::LumberMill, Vec3{15, 0, 0});
    std::string why;
    ASSERT_TRUE(sim->place_rts_building(kIslandOwner, kb(IK::Smithy), Vec3{15, 0, 12}, 0.3f, &why, true, 0, false)) << why;
    const PersonalIslandNet& p = sim->personal_island;
    const IslandBuildingNet& b = p.buildings.back();
    // The new id follows the highest one in use, which here is the mill's.
    EXPECT_EQ(b.id, mill + 1);
    EXPECT_EQ(b.construction_stage, kIslandStageFoundation);
    EXPECT_EQ(b.building_level, 5) << "units to deliver";
    EXPECT_EQ(b.material, 0);
    // From 200 of each the Smithy's rule price of 40 Timber, 25 Cut Stone and 12 Iron leaves 160,
    // 175 and 188. Its gold price is 0, so the vault keeps its 500.
    EXPECT_EQ(p.timber, 160);
    EXPECT_EQ(p.cut_stone, 175);
    EXPECT_EQ(p.iron, 188);
    EXPECT_EQ(p.vault_gold, 500u);
    ASSERT_EQ(p.terraform_pads.size(), 1u);
    // The pad reaches 0.75 m past the building's half extent, 3.1 + 0.75 = 3.85.
    EXPECT_FLOAT_EQ(p.terraform_pads[0].half_size_x, 3.1f + 0.75f);
    EXPECT_FLOAT_EQ(p.terraform_pads[0].blend_depth, 1.8f);
    ASSERT_EQ(p.slate_roads.size(), 1u);
    EXPECT_FLOAT_EQ(p.slate_roads[0].width, 2.0f);
    EXPECT_FLOAT_EQ(p.slate_roads[0].to.z, 0.0f) << "to the mill";
    // The mill and the new foundation each have a live destructible record beside the island's
    // own, and the foundation also enters the fire's list of structures under its display name.
    ASSERT_EQ(sim->buildings.size(), 2u);
    EXPECT_EQ(sim->buildings.back().net.destructible_byte, 40) << "a foundation's rebuild starts at 40";
    EXPECT_STREQ(sim->fire.structures.back().name, "Smithy");

    struct Refusal {
        const char* name;
        uint64_t player;
        uint8_t kind;
        Vec3 pos;
        const char* text;
    };
    // Each case is meant to fail at one particular check, and the text tells which one it was. The
    // loop runs on the same island, so the Smithy foundation placed above is what the overlap case
    // runs into.
    for (const Refusal& r : {
             Refusal{"a stranger", 42, kb(IK::Smithy), Vec3{-15, 0, 12},
                     "Unauthorized: only island steward or guild officer may place buildings"},
             Refusal{"non-finite", kIslandOwner, kb(IK::Smithy), Vec3{NAN, 0, 0}, "Invalid non-finite building coordinates"},
             Refusal{"the validator", kIslandOwner, kb(IK::Smithy), Vec3{15, 0, 12}, "Overlaps an existing building"},
             Refusal{"stage 2", kIslandOwner, kb(IK::MasterForge), Vec3{-15, 0, 12}, "Requires higher Island Tech Stage"},
             Refusal{"prerequisite", kIslandOwner, kb(IK::OssuaryPit), Vec3{-15, 0, 12}, "Missing prerequisite structure"},
             Refusal{"price", kIslandOwner, kb(IK::StoneKeep), Vec3{-15, 0, 12}, nullptr},
         }) {
        SCOPED_TRACE(r.name);
        const PersonalIslandNet before = sim->personal_island;
        // A null text marks the price case, which first needs the keep's prerequisite built. The
        // Timber, Cut Stone and Iron left, 160, 175 and 188, cover the 110, 120 and 30 a keep
        // costs, so the gold alone is short.
        if (r.text == nullptr) {
            // With the keep's Quarry Shed standing, one gold short of its 200.
            stand(*sim, IK::QuarryShed, Vec3{-25, 0, -25});
            sim->personal_island.vault_gold = 199;
        }
        why.clear();
        EXPECT_FALSE(sim->place_rts_building(r.player, r.kind, r.pos, 0.0f, &why, true, 0, false));
        EXPECT_EQ(why, r.text != nullptr ? r.text : "Insufficient island Timber, Cut Stone, Iron, or Vault Gold");
        // A refusal has to leave the stores as they were. In the price case the vault is compared
        // with 199, because the test itself changed it after taking the copy.
        EXPECT_EQ(sim->personal_island.timber, before.timber);
        EXPECT_EQ(sim->personal_island.vault_gold, r.text != nullptr ? before.vault_gold : 199u);
    }
    // With stage 2 and no Smithy standing, the Forge lacks its prerequisite.
    auto other = owned_island(500, 5000);
    // Raising the stage by hand gets the Forge past the stage check to the next one. In the loop
    // above the Smithy was still a foundation and the refusal named the stage, so the stage is
    // judged before the prerequisite.
    other->personal_island.tech_stage = 2;
    EXPECT_FALSE(other->place_rts_building(kIslandOwner, kb(IK::MasterForge), Vec3{-15, 0, 12}, 0, &why, true, 0, false));
    EXPECT_EQ(why, "Missing prerequisite structure");
}

TEST(IslandActions, DemolishRefundsHalfOfTheKindsPrice) {
    auto sim = owned_island(500, 5000);
    stand(*sim, IK::QuarryShed, Vec3{-25, 0, -25});
    std::string why;
    ASSERT_TRUE(sim->place_rts_building(kIslandOwner, kb(IK::StoneKeep), Vec3{20, 0, 0}, 0, &why, true, 0, false)) << why;
    const uint16_t keep = sim->personal_island.buildings.back().id;
    // Eight units are what a Stone Keep's rule asks for, so this one delivery finishes it. An
    // unfinished keep would not count as the standing one in the refusal below.
    ASSERT_TRUE(sim->deliver_island_crate(keep, 8, false));
    // Copied after the price was paid, so the differences below are the refund alone.
    const PersonalIslandNet paid = sim->personal_island;
    EXPECT_FALSE(sim->demolish_rts_building(kIslandOwner, keep, 0, false)) << "the only standing keep";
    // A Driftwood Shack counts as a keep as well. With it standing, the Stone Keep is no longer
    // the last one and may be torn down.
    stand(*sim, IK::DriftwoodShack, Vec3{-20, 0, 10});
    ASSERT_TRUE(sim->demolish_rts_building(kIslandOwner, keep, 0, false));
    // Half of the keep's price of 110 Timber and 120 Cut Stone, so 55 and 60.
    EXPECT_EQ(sim->personal_island.timber, paid.timber + 55);
    EXPECT_EQ(sim->personal_island.cut_stone, paid.cut_stone + 60);
    EXPECT_EQ(sim->personal_island.iron, paid.iron) << "iron is not refunded";
    EXPECT_EQ(sim->personal_island.vault_gold, paid.vault_gold) << "nor gold";
    // The building has to leave the live destructible records too, not just the island's list.
    for (const DestructibleBuildingNet& d : sim->building_nets) EXPECT_NE(d.id, keep);
    // A building placed without paying here (restored from the backend, say)
    // refunds half its kind's price all the same: a shack's 20 Timber gives 10.
    const uint16_t shack2 = stand(*sim, IK::DriftwoodShack, Vec3{-20, 0, -8});
    const PersonalIslandNet now = sim->personal_island;
    // The first shack still stands as a keep, so this second one can go without meeting the
    // last-keep refusal.
    ASSERT_TRUE(sim->demolish_rts_building(kIslandOwner, shack2, 0, false));
    EXPECT_EQ(sim->personal_island.timber, now.timber + 10);
    EXPECT_EQ(sim->personal_island.cut_stone, now.cut_stone);
    EXPECT_FALSE(sim->demolish_rts_building(kIslandOwner, 999, 0, false));
}

// After a demolition the building count + 1 names a building that still
// stands; a new building must never share its id (the fire, the live record
// and the snapshot all find a building by it).
TEST(IslandActions, ANewBuildingNeverTakesTheIdOfOneStillStanding) {
    auto sim = owned_island(500, 5000);
    const uint16_t first = stand(*sim, IK::DriftwoodShack, Vec3{-20, 0, 10});
    const uint16_t second = stand(*sim, IK::DriftwoodShack, Vec3{-20, 0, -8});
    const uint16_t third = stand(*sim, IK::LumberMill, Vec3{20, 0, 0});
    // With ids 1, 2 and 3 given out, removing 2 leaves two buildings. Count + 1 would then be 3,
    // the id of the mill that still stands.
    ASSERT_TRUE(sim->demolish_rts_building(kIslandOwner, second, 0, false));
    ASSERT_EQ(sim->personal_island.buildings.size(), 2u);

    struct Case {
        const char* name;
        uint16_t asked;  // the id handed in (0 = none yet)
    };
    // Both rounds add to the same island, so the second one also has to avoid the id handed out in
    // the first. A record that asks for a taken id is still accepted, but under a new one.
    for (const Case& c : {Case{"a new record", 0}, Case{"a record with an id taken", first}}) {
        SCOPED_TRACE(c.name);
        IslandBuildingNet b;
        b.id = c.asked;
        b.kind = kb(IK::Storehouse);
        b.construction_stage = kIslandStageConstructed;
        // Both storehouses go to the same spot. add_island_building accepts that, since the
        // overlap check belongs to the placement action.
        b.position = Vec3{0, 0, -30};
        b.half_extents = island_rts_building_rule(b.kind).half_extents;
        b.destructible_value = 0xFFFFFFFFu;
        b.destructible_byte = 255;
        ASSERT_TRUE(sim->add_island_building(b));
        const uint16_t got = sim->personal_island.buildings.back().id;
        int sharing = 0;
        // Adds 1 for each record with this id, so a total of 1 means the new building shares it
        // with no other.
        for (const IslandBuildingNet& o : sim->personal_island.buildings) sharing += o.id == got;
        EXPECT_EQ(sharing, 1) << "id " << got;
        EXPECT_GT(got, third) << "the largest id + 1";
        sharing = 0;
        for (const DestructibleBuildingNet& d : sim->building_nets) sharing += d.id == got;
        EXPECT_EQ(sharing, 1);
    }
    // The placement action names its foundation the same way: with the mill
    // gone the count + 1 would be the first storehouse's id.
    std::string why;
    // The ids left are 1, 4 and 5. Three buildings make count + 1 equal to 4, which is in use,
    // while the largest id + 1 gives 6.
    ASSERT_TRUE(sim->demolish_rts_building(kIslandOwner, third, 0, false));
    const uint16_t top = sim->personal_island.buildings.back().id;
    ASSERT_TRUE(sim->place_rts_building(kIslandOwner, kb(IK::DriftwoodShack), Vec3{20, 0, 14}, 0, &why, true, 0, false))
        << why;
    EXPECT_EQ(sim->personal_island.buildings.back().id, top + 1);
    int sharing = 0;
    for (const IslandBuildingNet& o : sim->personal_island.buildings) sharing += o.id == top + 1;
    EXPECT_EQ(sharing, 1);

    // A record restored with the last id a u16 holds: the next is no 0 (no
    // building) but the lowest id free.
    auto restored = owned_island(500, 5000);
    IslandBuildingNet last;
    // The largest id a 16-bit field holds: adding 1 to it would wrap to 0, the value that stands
    // for no id yet.
    last.id = UINT16_MAX;
    last.kind = kb(IK::DriftwoodShack);
    last.construction_stage = kIslandStageConstructed;
    last.position = Vec3{-20, 0, 10};
    last.half_extents = island_rts_building_rule(last.kind).half_extents;
    last.destructible_value = 0xFFFFFFFFu;
    last.destructible_byte = 255;
    ASSERT_TRUE(restored->add_island_building(last));
    // An id that is free is kept as asked, even this one; it is only replaced when it is already
    // taken.
    ASSERT_EQ(restored->personal_island.buildings.back().id, UINT16_MAX);
    const uint16_t after = stand(*restored, IK::LumberMill, Vec3{20, 0, 0});
    EXPECT_EQ(after, 1);
    // While the building with the highest id still stands, the search for a free id goes on from
    // the bottom: after 1 comes 2.
    EXPECT_EQ(stand(*restored, IK::Storehouse, Vec3{0, 0, -30}), 2);
}

// A worker with no home to rise at stands on the island's fixed spots: a
// guard by the gate, 5 cm up, any other worker on the ground by the dock road.
TEST(PersonalIsland, AHomelessHireRisesAtItsFixedSpot) {
    struct Case {
        const char* name;
        uint8_t role;
        Vec3 at;
    };
    for (const Case& c : {Case{"a peon", 5, Vec3{0.0f, 0.0f, 8.5f}}, Case{"a dockhand", 3, Vec3{0.0f, 0.0f, 8.5f}},
                          Case{"a guard", 4, Vec3{-3.5f, 0.05f, 7.5f}}}) {
        SCOPED_TRACE(c.name);
        auto sim = owned_island();
        // Hiring directly skips the checks and the price of training. This island has no Timber
        // and is at stage 1, where training a guard would be refused, and the hire still works.
        ASSERT_NE(sim->hire_island_worker(c.role, nullptr), 0u);
        const IslandWorkerNet& w = sim->personal_island.workers.back();
        EXPECT_EQ(w.position, c.at);
        EXPECT_EQ(w.order_target, c.at);
        EXPECT_EQ(w.worker_word_18, 0) << "no home";
        const ArenaSim::CombatantSlot* bot = nullptr;
        // The worker's record and its body in the combatant slots are separate and joined by the
        // entity id, so the slot has to be searched for.
        for (const ArenaSim::CombatantSlot& s : sim->slots)
            if (s.active == 1 && s.state.entity_id == w.entity_id) bot = &s;
        ASSERT_NE(bot, nullptr);
        // The respawn position must match the post as well, or the worker would come back
        // somewhere else than where it was hired to stand.
        EXPECT_EQ(bot->fixed_respawn_pos, c.at) << "tethered there";
    }
}

// Who may not take the table: a crawler among them; one who takes it leaves
// no swing pending to land from it.
TEST(PersonalIsland, TheWarRoomTableIsRefusedToTheUnableAndQuietsASwing) {
    struct Case {
        const char* name;
        bool crawling;
        CombatPhase phase;
        bool takes;
    };
    for (const Case& c : {Case{"standing", false, CombatPhase::Ready, true},
                          Case{"crawling on broken legs", true, CombatPhase::Ready, false},
                          Case{"downed", false, CombatPhase::Downed, false},
                          Case{"reassembling", false, CombatPhase::Reassembling, false}}) {
        SCOPED_TRACE(c.name);
        auto sim = owned_island();
        stand(*sim, IK::WarRoomTable, Vec3{10, 0, 0});
        ArenaSim::CombatantSlot& s = place_player(*sim, 1, Vec3{10, 0, 2});
        s.state.player_id = kIslandOwner;
        s.state.phase = c.phase;
        // Crawling is a status bit beside the phase. This combatant is still in the Ready phase,
        // so a check of the phase alone would let it take the table.
        if (c.crawling) cf::status_flags(s.state) |= cf::kStatusCrawling;
        // Both a swing under way and a queued one are set up front: taking the table must clear
        // the two, and a refusal must keep them.
        s.pending_attack = 1;
        s.queued_attack = 1;
        EXPECT_EQ(sim->assume_war_room_command(kIslandOwner, 0, false), c.takes);
        if (c.takes) {
            EXPECT_EQ(s.state.phase, CombatPhase::CommandingWarTable);
            EXPECT_EQ(s.pending_attack, 0);
            EXPECT_EQ(s.queued_attack, 0);
        } else {
            EXPECT_EQ(s.state.phase, c.phase);
            EXPECT_EQ(s.pending_attack, 1) << "a refusal changes nothing";
        }
    }
}

// A crate changes the live building at once: the delivery that finishes a
// foundation, and a masonry upgrade, which also leaves no part burning.
TEST(IslandActions, ACrateChangesTheLiveBuildingAtOnce) {
    auto sim = owned_island(500, 5000);
    std::string why;
    ASSERT_TRUE(sim->place_rts_building(kIslandOwner, kb(IK::DriftwoodShack), Vec3{-20, 0, 10}, 0, &why, true, 0,
                                        false))
        << why;
    const uint16_t id = sim->personal_island.buildings.back().id;
    // The revision is compared before and after each delivery. A rise shows that the destructible
    // parts were rebuilt within the call, without a tick in between.
    const uint32_t before = sim->destructible_building_revision;
    // Three units are the shack's whole requirement, so this delivery finishes the foundation.
    ASSERT_TRUE(sim->deliver_island_crate(id, 3, false));
    EXPECT_GT(sim->destructible_building_revision, before) << "the finished shack's parts are rebuilt now";
    const DestructibleBuildingNet* live = nullptr;
    for (const DestructibleBuildingNet& d : sim->building_nets)
        if (d.id == id) live = &d;
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->destructible_byte, 255);
    EXPECT_EQ(live->flags & kIslandFlagScaffolding, 0);

    // The fire is set on the live slot, while the checks read the records in building_nets. The
    // zero found there later therefore also shows that the delivery carried the slot's state over.
    for (ArenaSim::DestructibleBuildingSlot& d : sim->buildings)
        if (d.net.id == id) d.net.burning_parts = 0x0003;
    const uint32_t mid = sim->destructible_building_revision;
    // With true the crate is a masonry upgrade: it turns the finished timber shack to cut stone
    // instead of adding to a foundation.
    ASSERT_TRUE(sim->deliver_island_crate(id, 1, true));
    // Looked up again instead of using the old pointer, because the delivery may have rebuilt the
    // list it points into.
    for (const DestructibleBuildingNet& d : sim->building_nets)
        if (d.id == id) live = &d;
    EXPECT_EQ(live->material, kIslandMaterialCutStone);
    EXPECT_EQ(live->burning_parts, 0) << "no burning parts";
    EXPECT_GT(sim->destructible_building_revision, mid) << "the stone walls stand now";
}

// A foundation's fire footprint is the building as the island records it:
// its solved body at the island's own build progress, at least its half
// extents; the live record's rebuild scaffold stands some 0.2 m wider.
TEST(IslandActions, AFoundationBurnsWithinItsRecordedFootprint) {
    auto sim = owned_island(500, 5000);
    stand(*sim, IK::LumberMill, Vec3{15, 0, 0});
    std::string why;
    ASSERT_TRUE(sim->place_rts_building(kIslandOwner, kb(IK::Smithy), Vec3{15, 0, 12}, 0.0f, &why, true, 0, false))
        << why;
    const IslandBuildingNet& b = sim->personal_island.buildings.back();
    ASSERT_EQ(b.destructible_byte, 255) << "the island's own record";
    DestructibleBuildingNet as_recorded = destructible_record_of_island_building(b);
    // The conversion to a live record starts a foundation at 40, while the island's own record
    // holds 255. That difference is what would make the solved body wider.
    ASSERT_EQ(as_recorded.destructible_byte, 40) << "the live rebuild starts at 40";
    // Puts the island's own progress back before solving, so the layout below is that of the
    // recorded building and not of the rebuild scaffold.
    as_recorded.destructible_byte = b.destructible_byte;
    const procgen::GeneratedBuildingLayout lay = procgen::solve_building_layout(region_building_spec(*sim, as_recorded));
    const Vec3 half = (lay.bounds_max - lay.bounds_min) * 0.5f;
    const FlammableStructure& f = sim->fire.structures.back();
    ASSERT_EQ(f.id, b.id);
    // The larger of the solved half size and the recorded half extent is taken on each axis, so
    // the footprint never shrinks below what the island records.
    EXPECT_FLOAT_EQ(f.half_extents.x, std::max(half.x, b.half_extents.x));
    EXPECT_FLOAT_EQ(f.half_extents.z, std::max(half.z, b.half_extents.z));
}

TEST(IslandActions, RoadsOrdersTrainingStagesAndGates) {
    auto sim = owned_island(100, 5000);
    // Roads: free, within 48 m, at least 0.5 m long.
    EXPECT_FALSE(sim->pave_island_slate_road(kIslandOwner, Vec3{0, 0, 0}, Vec3{49, 0, 0}, 0, false));
    // 0.4 m is under the shortest length and 49 m just over the reach; the infinite end on the
    // next line is refused as well.
    EXPECT_FALSE(sim->pave_island_slate_road(kIslandOwner, Vec3{0, 0, 0}, Vec3{0.4f, 0, 0}, 0, false));
    EXPECT_FALSE(sim->pave_island_slate_road(kIslandOwner, Vec3{0, 0, 0}, Vec3{INFINITY, 0, 0}, 0, false));
    ASSERT_TRUE(sim->pave_island_slate_road(kIslandOwner, Vec3{0, 0, 0}, Vec3{10, 0, 0}, 0, false));
    // A road paved by hand is 2.2 m wide, where the one laid by placing a building is 2.0.
    EXPECT_FLOAT_EQ(sim->personal_island.slate_roads.back().width, 2.2f);

    // Training: the supply cap of 1, then more with an Ossuary Pit; Timber per head.
    const uint64_t peon = sim->train_rts_worker(kIslandOwner, 5, 0, false);
    ASSERT_NE(peon, 0u);
    // A peon costs 10 Timber and a guard 15, so the stock goes from 100 to 90 here and to 75 once
    // the guard is trained. The refusals between them cost nothing.
    EXPECT_EQ(sim->personal_island.timber, 90);
    EXPECT_EQ(sim->train_rts_worker(kIslandOwner, 5, 0, false), 0u) << "supply cap 1";
    // The pit lifts the supply cap, so the refusals that follow come from the stage and the role
    // and not from a full island.
    stand(*sim, IK::OssuaryPit, Vec3{20, 0, 0});
    EXPECT_EQ(sim->train_rts_worker(kIslandOwner, 4, 0, false), 0u) << "a guard needs stage 2";
    EXPECT_EQ(sim->train_rts_worker(kIslandOwner, 0, 0, false), 0u) << "only guards and peons";
    sim->personal_island.tech_stage = 2;
    ASSERT_NE(sim->train_rts_worker(kIslandOwner, 4, 0, false), 0u);
    EXPECT_EQ(sim->personal_island.timber, 75);
    EXPECT_EQ(sim->personal_island.worker_count, 2);
    ASSERT_EQ(sim->rts_workers.size(), 2u);
    // A hire that finds no slot gives the Timber back.
    for (ArenaSim::CombatantSlot& s : sim->slots) s.active = 1;
    // There is still room under the supply cap, so only the lack of a free combatant slot can stop
    // this hire. The stock ends at 75 as before.
    EXPECT_EQ(sim->train_rts_worker(kIslandOwner, 5, 0, false), 0u);
    EXPECT_EQ(sim->personal_island.timber, 75);
    // Frees only the slots that hold no entity. The two workers' slots stay active, because the
    // orders below still need their bodies.
    for (ArenaSim::CombatantSlot& s : sim->slots)
        if (s.state.entity_id == 0) s.active = 0;

    // Orders: kind 1 (chop) reaches peons only; kind 5 both; fleeing workers are skipped.
    auto& w = sim->personal_island.workers;
    // An empty unit list addresses every worker the order suits. The guard keeps guarding, yet the
    // order counts as given because the peon took it.
    ASSERT_TRUE(sim->issue_rts_unit_order(kIslandOwner, 1, Vec3{5, 0, 5}, 0, {}, 0, false));
    EXPECT_EQ(w[0].state, kWorkerChopping);
    EXPECT_EQ(w[1].state, kWorkerGuarding);
    w[1].state = kWorkerFleeing;
    ASSERT_TRUE(sim->issue_rts_unit_order(kIslandOwner, 5, Vec3{5, 0, 5}, 0, {}, 0, false));
    EXPECT_EQ(w[0].state, kWorkerWalking);
    EXPECT_EQ(w[1].state, kWorkerFleeing);
    EXPECT_FALSE(sim->issue_rts_unit_order(kIslandOwner, 5, Vec3{65, 0, 0}, 0, {}, 0, false));
    // A list that names only an unknown unit reaches nobody, so the order fails. An empty list, in
    // contrast, means everyone.
    EXPECT_FALSE(sim->issue_rts_unit_order(kIslandOwner, 5, Vec3{5, 0, 5}, 0, {77}, 0, false));

    // Tech stage 3 needs a shipyard and a keep, and the price.
    auto up = owned_island(500, 600);
    stand(*up, IK::StoneKeep, Vec3{20, 0, 0});
    // The keep stands but the shipyard doesn't, and the stores would cover the price of 140, 160,
    // 50 and 500 gold, so it is the missing building that refuses this.
    EXPECT_FALSE(up->upgrade_island_tech_stage(kIslandOwner, 3, 0, false));
    stand(*up, IK::DeepWaterShipyard, Vec3{-20, 0, 10});
    // The stored stage is still 1, but the standing keep makes the effective stage 2, and that is
    // the one compared.
    EXPECT_FALSE(up->upgrade_island_tech_stage(kIslandOwner, 2, 0, false)) << "already at 2";
    ASSERT_TRUE(up->upgrade_island_tech_stage(kIslandOwner, 3, 0, false));
    EXPECT_EQ(up->personal_island.tech_stage, 3);
    // 500 - 140 Timber leaves 360, and 600 - 500 gold leaves 100.
    EXPECT_EQ(up->personal_island.timber, 360);
    EXPECT_EQ(up->personal_island.vault_gold, 100u);
    EXPECT_FALSE(up->upgrade_island_tech_stage(kIslandOwner, 4, 0, false)) << "no guild, no stage 4";

    // Gatehouse: at 25 % it does not move; at 26 % it opens and the passage follows.
    const uint16_t gate = stand(*sim, IK::Gatehouse, Vec3{-20, 0, -5}, 25);
    EXPECT_FALSE(sim->operate_rts_gatehouse(kIslandOwner, gate, 0, false));
    sim->personal_island.buildings.back().integrity_pct = 26;
    sim->personal_island.buildings.back().status_flags = kIslandFlagHalted;  // shut
    // The passage is set shut to match the halted flag, since operating the gate has to change
    // both together.
    sim->procgen_flag = 0;
    ASSERT_TRUE(sim->operate_rts_gatehouse(kIslandOwner, gate, 0, false));
    EXPECT_EQ(sim->procgen_flag, 1);
    EXPECT_EQ(sim->personal_island.buildings.back().status_flags & kIslandFlagHalted, 0);
    // Building id 0 names no gate in particular, and the island's gatehouse is still found and
    // worked. As it was open, this call shuts it.
    ASSERT_TRUE(sim->operate_rts_gatehouse(kIslandOwner, 0, 0, false));
    EXPECT_EQ(sim->procgen_flag, 0);
}

// The bell scatters every settled crow flock, each told as any scattering
// is: frightened by the ringer, with the flock's bird count and heading.
TEST(IslandActions, TheBellScattersTheCrowsAsAnyFrightDoes) {
    auto sim = owned_island();
    ArenaSim::CombatantSlot& ringer = place_player(*sim, 1, Vec3{0, 6, -8});
    ringer.state.player_id = kIslandOwner;
    CrowMurderNet settled;
    settled.id = 5;
    settled.pos = Vec3{4, 3, 2};
    settled.count = 6;
    settled.heading = 1.3f;
    // A copy that differs only in its id and in being in the air already, so its state alone must
    // keep it from being scattered again.
    CrowMurderNet flying = settled;
    flying.id = 6;
    flying.state = 1;
    sim->crow_flocks = {settled, flying};
    ASSERT_TRUE(sim->ring_warning_bell(kIslandOwner));
    EXPECT_EQ(sim->crow_flocks[0].state, 1);
    ASSERT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::CrowsStartled)), 1)
        << "a flock already in the air is not scattered again";
    for (const CombatEventMsg& e : sim->events) {
        if (e.kind != CombatEventKind::CrowsStartled) continue;
        // The event names the ringer by entity id, not by the player id the bell was rung with.
        EXPECT_EQ(e.actor_id, ringer.state.entity_id);
        EXPECT_EQ(e.target_id, 0u);
        EXPECT_EQ(e.pos, settled.pos);
        // The detail carries the bird count of 6 and the value carries the heading, both copied
        // from the flock; there is no target.
        EXPECT_EQ(e.detail, 6);
        EXPECT_FLOAT_EQ(e.value, 1.3f);
    }
}

TEST(IslandActions, BellBunkerBatchesAndCrates) {
    auto sim = owned_island();
    ASSERT_TRUE(sim->ring_warning_bell(kIslandOwner));
    EXPECT_EQ(sim->personal_island.alarm_raised, 1);
    EXPECT_FLOAT_EQ(sim->bunker_seal_countdown, 6.5f);
    // Sealing by hand ends the running countdown early and puts it back to -1, so the bunker isn't
    // sealed a second time when the 6.5 s would have run out.
    ASSERT_TRUE(sim->seal_underground_bunker());
    EXPECT_EQ(sim->bunker_seal_countdown, -1.0f);
    ASSERT_TRUE(sim->ring_warning_bell(kIslandOwner));
    EXPECT_EQ(sim->bunker_seal_countdown, -1.0f) << "a sealed bunker starts no countdown";
    // Each ring is reported, even the second one with the alarm already raised, while the single
    // seal is reported once.
    EXPECT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::WarningBell)), 2);
    EXPECT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::BunkerSealed)), 1);

    // Batches: the owner banks them; a guest who takes them up leaves the
    // buildings empty and the vault as it was, and is reported.
    const uint16_t forge = stand(*sim, IK::Smithy, Vec3{10, 0, 0});
    // This word is what the owner's vault gains when he collects: 30 here becomes 30 gold below.
    // The word set on the next line is emptied along with it.
    sim->personal_island.buildings.back().building_word_10 = 30;
    sim->personal_island.buildings.back().building_word_12 = 2;
    ArenaSim::CombatantSlot& guest = place_player(*sim, 4, Vec3{12, 0, 0});
    // The call succeeds for the guest because something was taken; it returns false only when
    // there is nothing to collect, as the repeated call shows.
    ASSERT_TRUE(sim->collect_island_batches(guest.state.player_id));
    EXPECT_EQ(sim->personal_island.buildings.back().building_word_10, 0);
    EXPECT_EQ(sim->personal_island.buildings.back().building_word_12, 0);
    EXPECT_EQ(sim->personal_island.vault_gold, 0u);
    ASSERT_EQ(sim->island_crimes.size(), 1u);
    EXPECT_EQ(sim->island_crimes[0].kind, 1);
    EXPECT_FALSE(sim->collect_island_batches(guest.state.player_id)) << "nothing left to take";
    // Filled again because the guest's visit emptied the building; the owner's collection below
    // needs a batch of its own.
    sim->personal_island.buildings.back().building_word_10 = 30;
    sim->personal_island.buildings.back().building_word_12 = 2;
    ArenaSim::CombatantSlot& owner = place_player(*sim, 5, Vec3{11, 0, 1});
    owner.state.player_id = kIslandOwner;
    ASSERT_TRUE(sim->collect_island_batches(kIslandOwner));
    EXPECT_EQ(sim->personal_island.vault_gold, 30u);
    EXPECT_EQ(sim->personal_island.buildings.back().building_word_12, 0);
    EXPECT_FALSE(sim->collect_island_batches(kIslandOwner)) << "nothing left";
    (void)forge;

    // Crates: one unit of three shows 85 (the 0.15 floor is 38); the third finishes it.
    IslandBuildingNet f;
    f.kind = kb(IK::WarningBell);
    f.construction_stage = kIslandStageFoundation;
    f.building_level = 3;
    // The scaffolding flag is set by hand, as this foundation doesn't come from the placement
    // action, so that its removal at the finish can be checked.
    f.status_flags = kIslandFlagScaffolding;
    f.position = Vec3{-10, 0, 10};
    f.half_extents = Vec3{2, 2, 2};
    f.destructible_value = 0xFFFFFFFFu;
    f.destructible_byte = 255;
    ASSERT_TRUE(sim->add_island_building(f));
    const uint16_t id = sim->personal_island.buildings.back().id;
    ASSERT_TRUE(sim->deliver_island_crate(id, 1, false));
    // One unit of three is a third of 255, which is 85. The floor of 0.15 would give 38 and so
    // doesn't come into play.
    EXPECT_EQ(sim->personal_island.buildings.back().destructible_byte, 85);
    // The live record has to show the same progress as the island's own straight after the
    // delivery.
    EXPECT_EQ(sim->buildings.back().net.destructible_byte, 85);
    // The two units here add to the one already delivered and reach the three needed, which turns
    // the foundation into a constructed building.
    ASSERT_TRUE(sim->deliver_island_crate(id, 2, false));
    EXPECT_EQ(sim->personal_island.buildings.back().construction_stage, kIslandStageConstructed);
    EXPECT_EQ(sim->personal_island.buildings.back().destructible_byte, 255);
    EXPECT_EQ(sim->personal_island.buildings.back().status_flags & kIslandFlagScaffolding, 0);
    EXPECT_FALSE(sim->deliver_island_crate(999, 1, false));
}

}  // namespace
}  // namespace tw
