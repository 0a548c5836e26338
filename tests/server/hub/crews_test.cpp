// Crews as the regions see them: the crew id each combatant carries from
// create, join and leave; following a leader aboard its ship, into a raid
// sanctum, to a sealed bunker's door; the ships and runs nobody follows from.
#include <gtest/gtest.h>

#include <string>

#include "server/hub/travel/region_manager.h"
#include "shared/protocol/ship_fields.h"

namespace tw {
namespace {

// Drives a RegionManager directly: crew actions go in through handle_crew_action, and the checks
// read region ids, combatants and ships back out of the same hub. The fixture seats three players,
// has the leader create a crew and keeps its invite code; a test then arranges where the leader
// stands and calls join(). Crew entry and the follow happen inside that one call, so the ship,
// sanctum, bunker or satchel must be set up before it. A refused follow shows as join() returning
// false. Players keep their crew and region between steps, so a test that joins the same player
// again after a success calls leave() first.
constexpr uint64_t kLeader = 1, kFollower = 2, kThird = 3;

struct CrewFixture : ::testing::Test {
    RegionManager hub{0};
    std::string code;
    void SetUp() override {
        for (uint64_t p : {kLeader, kFollower, kThird}) hub.add_player(p, 1, nullptr, true);
        // Runs after add_player, since it can reset just the slots that exist by then.
        ready();
        CrewActionMsg create{};
        create.action = CrewActionKind::CreateInvite;
        // The invite code comes back through the last argument. Later actions pass a throwaway
        // string there, so `code` keeps the leader's invite for every join.
        ASSERT_TRUE(hub.handle_crew_action(kLeader, create, code));
    }
    // Everyone out of combat and standing, in every region.
    void ready() {
        for (auto& [id, r] : hub.regions) {
            for (auto& slot : r->slots) {
                slot.since_combat_s = 100.0f;
                // The combat timer is set on every slot, the phase just on slots in use.
                if (slot.active) slot.state.phase = CombatPhase::Ready;
            }
        }
    }
    // Returns the hub's verdict on the whole action: false can mean that the crew could not be
    // entered or that the leader could not be followed. Standing is reset in every region first,
    // because leader and joiner may be in different ones.
    bool join(uint64_t p) {
        ready();
        // Forgets the player's earlier join attempts, so that a test joining the same player
        // several times in a row gets an answer about the case at hand.
        hub.crew_join_rates.erase(p);
        CrewActionMsg msg{};
        msg.action = CrewActionKind::JoinByCode;
        msg.code = code;
        std::string reply;
        return hub.handle_crew_action(p, msg, reply);
    }
    // The result is dropped on purpose: the table tests call this at the top of each pass,
    // including the first, when the follower has no crew to leave.
    void leave(uint64_t p) {
        std::string reply;
        hub.handle_crew_action(p, CrewActionMsg{CrewActionKind::Leave, {}, {}}, reply);
    }
    // Looked up afresh on each call, because a join can move the player to another region. The
    // player must be in a live region, as the pointer is dereferenced directly.
    ArenaSim& region_of(uint64_t p) { return *hub.region_sim(hub.player_region(p)); }
    CombatantState& warrior(uint64_t p) { return *region_of(p).find_player_combatant_mut(p); }
    uint32_t crew_id_of(uint64_t p) { return warrior(p).crew_id; }
    // The leader moved into a region of its own, standing at `at`.
    void lead_into(uint64_t region, ArenaId arena, const Vec3& at) {
        ASSERT_TRUE(hub.transfer_player(kLeader, region, arena, "", true, at, 0.0f, false));
        // Written again after the transfer, so the leader stands exactly at `at` whatever spot the
        // transfer chose.
        warrior(kLeader).pos = at;
    }
    // Spawns a new ship in the player's current region at each call and puts the player aboard.
    // From then on the player's `pos` is measured on the deck. EXPECT is used because ASSERT
    // cannot return from a function with a result.
    ArenaSim::ShipSlot& ship_under(uint64_t p) {
        ArenaSim& r = region_of(p);
        const uint64_t id = r.spawn_ship_of_class(0, Vec3{30.0f, 0.0f, 120.0f}, 0.0f, ShipHullClass::ArgonautGalley, "Deck");
        EXPECT_TRUE(r.board_ship(p, id));
        return *r.find_ship(id);
    }
};

// Two players who form a crew are allies in their region at once; leaving
// ends it, and a leader who leaves ends it for everyone.
TEST_F(CrewFixture, TheCrewIdFollowsCreateJoinAndLeave) {
    const uint32_t crew = hub.player_crew_id(kLeader);
    ASSERT_NE(crew, 0u);
    EXPECT_EQ(crew_id_of(kLeader), crew) << "set at create";
    // Asks the region of `a` about both, so the two players must share a region; here they all
    // stay in the hub.
    auto allies = [&](uint64_t a, uint64_t b) { return region_of(a).is_allied_combatant(warrior(a), warrior(b)); };
    EXPECT_FALSE(allies(kLeader, kFollower));
    ASSERT_TRUE(join(kFollower));
    EXPECT_TRUE(allies(kLeader, kFollower)) << "allies at once, by the region's own rule";
    EXPECT_TRUE(allies(kFollower, kLeader));
    ASSERT_TRUE(join(kThird));
    EXPECT_EQ(hub.player_region(kFollower), kHubRegionId) << "no region change";
    EXPECT_EQ(crew_id_of(kFollower), crew) << "set at join, in the same tick";
    EXPECT_EQ(crew_id_of(kThird), crew);

    // The ordinary member goes first: once the leader leaves there is no crew left to show that
    // the others stay.
    leave(kThird);
    EXPECT_EQ(crew_id_of(kThird), 0u) << "a member who leaves";
    EXPECT_FALSE(allies(kThird, kFollower));
    EXPECT_EQ(crew_id_of(kFollower), crew) << "the others stay";
    leave(kLeader);
    EXPECT_EQ(crew_id_of(kLeader), 0u);
    EXPECT_EQ(crew_id_of(kFollower), 0u) << "disbanded with its leader";
}

// The backend vouches for a code of a crew registered elsewhere whose leader
// plays here: the local copy makes the leader and the joiner allies at once.
TEST_F(CrewFixture, ABackendVouchedCrewMakesAlliesOfLeaderAndJoiner) {
    leave(kLeader);
    hub.vesk_sync_enabled = true;
    hub.sessions.at(kThird).vesk_backed = true;
    // The third player stands in for the leader: this key equals the one handed to
    // apply_resolved_crew_invite below, which is how the hub finds whom to put at the head of the
    // local copy.
    hub.sessions.at(kThird).warrior_key = "w-lead";
    // Called by hand, because this path does not go through join().
    ready();
    ASSERT_TRUE(hub.apply_resolved_crew_invite(kFollower, "abc-234", true, true, "w-lead", 9));
    const uint32_t crew = hub.player_crew_id(kThird);
    ASSERT_NE(crew, 0u);
    EXPECT_EQ(hub.crews.at(crew).max_members, 4);
    EXPECT_EQ(crew_id_of(kThird), crew) << "the copy's leader";
    EXPECT_EQ(crew_id_of(kFollower), crew);
}

TEST_F(CrewFixture, FollowingALeaderAboardBoardsBesideTheLeader) {
    ArenaSim::ShipSlot& ship = ship_under(kLeader);
    warrior(kLeader).pos = Vec3{1.0f, 4.05f, -2.0f};  // deck metres
    warrior(kLeader).yaw = 0.5f;
    ASSERT_TRUE(join(kFollower));
    const CombatantState& me = warrior(kFollower);
    EXPECT_EQ(me.parent_ship_id, ship.net.ship_id);
    // The follower lands 0.9 along x and 0.35 along z from the leader: 1.0 + 0.9 = 1.9 and -2.0 +
    // 0.35 = -1.65. Height and yaw are the leader's own.
    EXPECT_FLOAT_EQ(me.pos.x, 1.9f);
    EXPECT_FLOAT_EQ(me.pos.y, 4.05f);
    EXPECT_FLOAT_EQ(me.pos.z, -1.65f);
    EXPECT_FLOAT_EQ(me.yaw, 0.5f);
    EXPECT_EQ(me.crew_id, hub.player_crew_id(kLeader));
}

// Nobody follows onto, or off, a ship with plunder aboard or burning at 25.
TEST_F(CrewFixture, ShipsWithPlunderOrAHotFireTakeNoFollowers) {
    // `leader_ship` picks who stands on the ship: the leader, to test following onto it, or the
    // follower, to test being taken off it. Fire 24 and 25 sit on either side of the limit.
    struct Case { const char* name; bool leader_ship; uint8_t flags; uint8_t fire; bool ok; };
    for (const Case& c : std::initializer_list<Case>{
             {"leader's ship with plunder", true, shipf::kFlagCarriedCargo, 0, false},
             {"leader's ship burning at 25", true, 0, 25, false},
             {"leader's ship burning at 24", true, 0, 24, true},
             {"follower's ship with plunder", false, shipf::kFlagCarriedCargo, 0, false},
             {"follower's ship burning at 25", false, 0, 25, false},
         }) {
        // Undoes the join of the case that succeeds, so the next one starts outside the crew.
        leave(kFollower);
        const uint64_t on = c.leader_ship ? kLeader : kFollower;
        ArenaSim::ShipSlot& ship = ship_under(on);
        ship.net.flags = c.flags;
        shipf::fire_level(ship.net) = c.fire;
        EXPECT_EQ(join(kFollower), c.ok) << c.name;
        ship.net.flags = 0;
        shipf::fire_level(ship.net) = 0;
        // Puts the player back in the world, ready to board the new ship of the next pass.
        region_of(on).detach_from_ship_to_world(warrior(on), ship);
    }
}

TEST_F(CrewFixture, ARaidSanctumAdmitsFollowersByItsOwnRule) {
    ASSERT_TRUE(hub.disembark_to_raid_sanctum(kLeader, 1, 0, 5, 5, "crew-raid", RaidBossKind{}, 10, true, "", 0, ""));
    const uint64_t raid = hub.player_region(kLeader);
    // A reference to the live record, so the edits below change the rule for the same sanctum
    // between joins. There is no leave() between the tries: a refused follower must be able to use
    // the code again.
    RegionManager::RaidSanctumState& rec = hub.raid_sanctums.at(raid);
    EXPECT_FALSE(join(kFollower)) << "not on the lists, sealed, no shared guild";
    EXPECT_EQ(hub.player_region(kFollower), kHubRegionId);

    hub.sessions.at(kLeader).guild_id_hash = 77;
    hub.sessions.at(kFollower).guild_id_hash = 77;
    // The leader already fills the single place.
    rec.max_players = 1;
    EXPECT_FALSE(join(kFollower)) << "admitted by the guild, but the sanctum is full";
    rec.max_players = 10;
    ASSERT_TRUE(join(kFollower)) << "the leader's guild";
    EXPECT_EQ(hub.player_region(kFollower), raid);

    // With no guild to share, `open` is what lets the third player in.
    hub.sessions.at(kThird).guild_id_hash = 0;
    rec.open = 1;
    EXPECT_TRUE(join(kThird)) << "an open sanctum";
    EXPECT_EQ(hub.player_region(kThird), raid);
}

TEST_F(CrewFixture, BelowASealedBunkerFollowersComeToTheDoor) {
    ArenaSim* isle = hub.ensure_personal_island_region(4242, "Isle");
    ASSERT_NE(isle, nullptr);
    uint64_t id = 0;
    // The region is handed back without its id, so the map is searched for the same object.
    for (const auto& [rid, r] : hub.regions) id = r.get() == isle ? rid : id;
    lead_into(id, ArenaId::PersonalIsland, Vec3{0.0f, -3.0f, -18.0f});
    isle->personal_island.bunker_sealed = 1;
    ASSERT_TRUE(join(kFollower));
    // Taken after the join, which moves the follower into the island's region and so to another
    // combatant.
    const CombatantState& me = warrior(kFollower);
    EXPECT_EQ(hub.player_region(kFollower), id);
    EXPECT_NEAR(me.pos.x, 0.0f, 0.01f);
    // The door is at z = 12, thirty metres from the leader at z = -18.
    EXPECT_NEAR(me.pos.z, 12.0f, 0.01f);

    // An open bunker: beside the leader, underground.
    leave(kFollower);
    // Leaving the crew does not change region, so the follower is sent back to the hub to make the
    // second join a fresh trip.
    ASSERT_TRUE(hub.transfer_player(kFollower, kHubRegionId, ArenaId::GraveyardHub, "", false, Vec3{}, 0.0f, false));
    isle->personal_island.bunker_sealed = 0;
    warrior(kLeader).pos = Vec3{0.0f, -3.0f, -18.0f};
    warrior(kLeader).yaw = 0.0f;
    ASSERT_TRUE(join(kFollower));
    EXPECT_NEAR(warrior(kFollower).pos.z, -18.0f, 0.01f);
}

// A leader on a run entered through a hillside cave or a mine tunnel, or
// whose dungeon returns to island ruins, cannot be followed.
TEST_F(CrewFixture, CaveMineAndRuinsRunsCannotBeFollowed) {
    const uint64_t dungeon = hub.allocate_dungeon_region(ArenaId::DungeonEarth, ProcgenKind::CryptDungeon);
    ASSERT_NE(dungeon, 0u);
    lead_into(dungeon, ArenaId::DungeonEarth, Vec3{0.0f, 0.0f, 7.2f});
    // The satchel belongs to the leader's session, not to a region, so this reference still serves
    // after the leader moves to the wild island.
    RegionManager::DungeonSatchel& sat = hub.sessions.at(kLeader).satchel;
    struct Case { const char* name; uint8_t cave, mine; uint64_t return_region; bool ok; };
    for (const Case& c : std::initializer_list<Case>{
             {"hillside cave run", 1, 0, kHubRegionId, false},
             {"mine tunnel run", 0, 1, kHubRegionId, false},
             {"returns to island ruins", 0, 0, 250000, false},
             {"a plain dungeon: to the hub", 0, 0, kHubRegionId, true},
         }) {
        leave(kFollower);
        // Starts each case from a blank satchel, so no flag carries over from the one before.
        sat = {};
        sat.active = 1;
        sat.hillside_cave = c.cave;
        sat.mine_tunnel = c.mine;
        sat.return_region = c.return_region;
        EXPECT_EQ(join(kFollower), c.ok) << c.name;
    }
    // Reads where the last case left the follower, so the case that succeeds must stay last in the
    // table. The leader stands at x = 0 in the dungeon; the follower arrives at x = -58 instead of
    // beside it.
    EXPECT_NEAR(warrior(kFollower).pos.x, -58.0f, 0.01f) << "followed to the hub's point";

    // The same flags on a leader in any other arena.
    const ArenaSim& wild = hub.ensure_biome_island_region(IslandBiome::Wind);
    uint64_t wild_id = 0;
    for (const auto& [rid, r] : hub.regions) wild_id = r.get() == &wild ? rid : wild_id;
    lead_into(wild_id, ArenaId::BiomeIsland, Vec3{0.0f, 1.0f, 0.0f});
    leave(kFollower);
    // `active` is left at its default this time: the cave flag alone must refuse the follow, and
    // clearing that one flag must allow it.
    sat = {};
    sat.hillside_cave = 1;
    EXPECT_FALSE(join(kFollower));
    sat.hillside_cave = 0;
    EXPECT_TRUE(join(kFollower));
    EXPECT_EQ(hub.player_region(kFollower), wild_id);
}

}  // namespace
}  // namespace tw
