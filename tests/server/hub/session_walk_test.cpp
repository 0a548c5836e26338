// The hub step's session walk and the tail of the tick: dungeon runs that end
// by death, extraction or a deeper portal, the crypt lift and cell exits,
// hearth recalls, and reclaiming the regions a tick's moves left empty.
#include <gtest/gtest.h>

#include <cmath>

#include "server/hub/economy/crews.h"
#include "server/hub/travel/dungeon_throat.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/travel/region_ids.h"
#include "server/sim/naval/sea_docks.h"
#include "server/sim/world/doors_lifts.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/graveyard_cavern.h"

namespace tw {
namespace {

constexpr uint64_t kA = 11, kB = 12;

struct WalkFixture {
    RegionManager hub{0};
    WalkFixture() {
        hub.set_local_sandbox_mode(true);
        hub.add_player(kA, 1, "Ash", false);
        hub.add_player(kB, 1, "Birch", false);
        hub.step(0);
        hub.drain_transfers();
    }
    RegionManager::PlayerSession& s(uint64_t p) { return *hub.find_session(p); }
    ArenaSim& region_of(uint64_t p) { return *hub.region_sim(s(p).region_id); }
    CombatantState& combatant(uint64_t p) { return *region_of(p).find_player_combatant_mut(p); }
    // Out of combat long enough for the lift.
    void calm(uint64_t p) {
        for (ArenaSim::CombatantSlot& slot : region_of(p).slots)
            if (slot.active == 1 && slot.state.player_id == p) slot.since_combat_s = 100.0f;
    }
    // Below the floor a player goes down; it gives up (jump) and the fall
    // ends in death, as every fall does in a dungeon.
    void fall_and_give_up(uint64_t p) {
        combatant(p).pos.y = -200.0f;  // into the void below the depth
        hub.step(0);
        EXPECT_EQ(combatant(p).phase, CombatPhase::Downed);
        for (ArenaSim::CombatantSlot& slot : region_of(p).slots)
            if (slot.active == 1 && slot.state.player_id == p) slot.last_input.buttons |= kButtonJump;
    }
    // A megadungeon run at depth d in a new depth region, entered from the hub.
    uint64_t start_depth_run(uint64_t p, uint8_t depth) {
        ArenaId arena = ArenaId::DungeonEarth;
        const uint64_t id = hub.allocate_megadungeon_depth_region(depth, arena, depth);
        EXPECT_TRUE(hub.transfer_player(p, id, arena, "", false, Vec3{}, 0.0f, false));
        RegionManager::DungeonSatchel sat{};
        sat.active = 1;
        sat.megadungeon = 1;
        sat.depth = sat.entry_depth = depth;
        sat.chamber = std::min<uint8_t>(depth, 4);
        sat.return_region = kHubRegionId;
        sat.return_arena = static_cast<uint8_t>(ArenaId::GraveyardHub);
        sat.has_return_pose = 1;
        sat.return_pos = Vec3{-58.0f, 2.0f, 15.2f};
        s(p).satchel = sat;
        hub.drain_transfers();
        return id;
    }
};

// Death in a depth ends the run: spoils lost, home to the run's return point,
// the satchel reset only once the move happened, and the empty depth reclaimed.
TEST(SessionWalk, DeathInADungeonReturnsHomeAndTheDepthIsReclaimed) {
    WalkFixture f;
    const size_t regions = f.hub.regions.size();
    const uint64_t depth = f.start_depth_run(kA, 1);
    f.s(kA).satchel.loot[0] = 40;
    f.fall_and_give_up(kA);
    EXPECT_EQ(f.s(kA).region_id, depth) << "downed, not yet dead";
    f.hub.step(0);
    EXPECT_EQ(f.s(kA).region_id, kHubRegionId);
    EXPECT_EQ(f.s(kA).satchel.active, 0);
    EXPECT_EQ(f.s(kA).satchel.return_region, 2u) << "a fresh satchel";
    const std::vector<RegionManager::PlayerLootNotice> n = f.hub.drain_loot_notices();
    ASSERT_FALSE(n.empty());
    EXPECT_TRUE(n.back().notice.spoils_lost);
    EXPECT_EQ(n.back().notice.region_id, depth);
    EXPECT_EQ(f.hub.region_sim(depth), nullptr) << "reclaimed in the tick of the move";
    EXPECT_EQ(f.hub.regions.size(), regions);
    const std::vector<RegionTransfer> t = f.hub.drain_transfers();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].to_region, kHubRegionId);
}

// A death in a run tells the backend of the named hires it booked, never of
// a companion hired on the spot, whatever id that companion carries.
TEST(SessionWalk, DeathReportsOnlyBookedMercenaries) {
    WalkFixture f;
    f.hub.vesk_sync_enabled = true;
    f.s(kA).vesk_backed = true;
    f.s(kA).warrior_key = "wk-ash";
    const uint64_t depth = f.start_depth_run(kA, 1);
    ArenaSim& region = *f.hub.region_sim(depth);
    ASSERT_NE(region.hire_mercenary(kA, static_cast<uint8_t>(MercenaryClass::Companion), 0, nullptr, 0, 0, "c-comp", nullptr), 0u);
    ASSERT_NE(region.hire_mercenary(kA, static_cast<uint8_t>(MercenaryClass::NamedHire), 0, nullptr, 0, 0, "c-named", nullptr), 0u);
    f.hub.drain_merc_lifecycle_requests();
    f.fall_and_give_up(kA);
    f.hub.step(0);
    std::vector<std::string> told;
    for (const auto& r : f.hub.drain_merc_lifecycle_requests()) {
        if (r.boss_wiped) told.push_back(r.contract_id);
    }
    EXPECT_EQ(told, std::vector<std::string>{"c-named"});
}

// The Pirate's Cove cave takes a player 8.5 m or more down its throat and no
// more than 2.5 m from the throat's centre line: a step past that wall, or
// short of that depth, stays in the hub.
TEST(SessionWalk, PiratesCoveCaveAdmitsWithinTheThroatsWidth) {
    const struct { const char* name; float depth, across; bool enters; } cases[] = {
        {"on the centre line", 10.0f, 0.0f, true},
        {"just inside the wall", 10.0f, 2.45f, true},
        {"just inside the other wall", 10.0f, -2.45f, true},
        {"just past the wall", 10.0f, 2.56f, false},
        {"just past the other wall", 10.0f, -2.56f, false},
        {"short of the entry depth", 8.3f, 0.0f, false},
        {"at the entry depth", 8.6f, 0.0f, true},
    };
    for (const auto& c : cases) {
        const float u = c.depth - 6.0f;  // along the second leg
        const Vec3 at{kPiratesCoveCaveMouthPos.x + u * kLegBx - c.across * kLegBz, kPiratesCoveCaveMouthPos.y + 1.0f,
                      kPiratesCoveCaveMouthPos.z - 6.0f + u * kLegBz + c.across * kLegBx};
        float along = 0.0f;
        Vec3 offset{};
        EXPECT_EQ(pirates_cove_cave_entered(at, along, offset), c.enters) << c.name;
        if (c.enters) EXPECT_NEAR(along, c.depth, 1e-3f) << c.name;
    }
    // And through the hub's own step: a player down the cave starts a megadungeon run.
    WalkFixture f;
    const Vec3 at{kPiratesCoveCaveMouthPos.x + 4.0f * kLegBx, 0.0f, kPiratesCoveCaveMouthPos.z - 6.0f + 4.0f * kLegBz};
    const float floor =
        f.hub.region_sim(kHubRegionId)->eval_support_floor_y(at.x, kPiratesCoveCaveMouthPos.y + 2.0f, at.z);
    f.combatant(kA).pos = Vec3{at.x, floor + 0.05f, at.z};
    f.combatant(kA).vel = Vec3{};
    f.hub.step(0);
    EXPECT_NE(f.s(kA).region_id, kHubRegionId);
    EXPECT_EQ(f.s(kA).satchel.megadungeon, 1);
}

// A player going down the cove cave joins the crew mate whose depth it is
// taken to, and takes that mate's depth: not the depth of an earlier mate
// whose own way down led nowhere this tick.
TEST(SessionWalk, CoveCaveJoinsTheMateWhoseDepthItEnters) {
    WalkFixture f;
    constexpr uint64_t kC = 13;
    f.hub.add_player(kC, 1, "Cedar", false);
    f.hub.step(0);
    f.hub.drain_transfers();
    const uint64_t depth3 = f.start_depth_run(kC, 3);
    // Birch is on a run from the hub at depth 5 but still stands in the hub,
    // with no move queued: it leads nowhere.
    RegionManager::DungeonSatchel waiting = f.s(kC).satchel;
    waiting.depth = waiting.entry_depth = 5;
    waiting.chamber = 4;
    f.s(kB).satchel = waiting;
    hub::CrewGroup crew;
    crew.id = 7;
    crew.leader = kA;
    crew.members = {kA, kB, kC};
    f.hub.crews[7] = crew;
    for (uint64_t p : {kA, kB, kC}) f.hub.player_crews[p] = 7;
    const Vec3 at{kPiratesCoveCaveMouthPos.x + 4.0f * kLegBx, 0.0f, kPiratesCoveCaveMouthPos.z - 6.0f + 4.0f * kLegBz};
    const float floor =
        f.hub.region_sim(kHubRegionId)->eval_support_floor_y(at.x, kPiratesCoveCaveMouthPos.y + 2.0f, at.z);
    f.combatant(kA).pos = Vec3{at.x, floor + 0.05f, at.z};
    f.combatant(kA).vel = Vec3{};
    f.hub.step(0);
    ASSERT_EQ(f.s(kA).region_id, depth3);
    EXPECT_EQ(f.s(kA).satchel.depth, 3);
    EXPECT_EQ(f.s(kA).satchel.entry_depth, 3);
    EXPECT_EQ(f.s(kA).satchel.chamber, 3);
}

// A return that cannot happen (the return region is full) leaves the player
// and its run as they were; the run ends only with the move.
TEST(SessionWalk, RefusedReturnKeepsTheRun) {
    WalkFixture f;
    const uint64_t cell = 100999;
    ArenaSim& full = f.hub.ensure_crypt_region(cell, ArenaId::EmptyCryptCell, "", nullptr);
    for (int guard = 0; guard < 2 * kCombatantSlotCount && full.spawn_bot(0) != 0; ++guard) {}
    const uint64_t depth = f.start_depth_run(kA, 1);
    f.s(kA).satchel.return_region = cell;
    f.s(kA).satchel.return_arena = static_cast<uint8_t>(ArenaId::EmptyCryptCell);
    f.fall_and_give_up(kA);
    f.hub.step(0);
    EXPECT_EQ(f.s(kA).region_id, depth);
    EXPECT_EQ(f.s(kA).satchel.active, 1);
    EXPECT_EQ(f.s(kA).satchel.return_region, cell);
    EXPECT_NE(f.hub.region_sim(cell), nullptr) << "the run's return region stays";
    EXPECT_TRUE(f.hub.drain_transfers().empty());
}

// Guardians slain open the portal with the element reward; an element run in
// the last chamber extracts at the portal with its spoils and a local chart.
TEST(SessionWalk, ExtractionFromTheAetherChamberCarriesTheSpoilsHome) {
    WalkFixture f;
    const uint64_t id = f.hub.allocate_dungeon_region(ArenaId::DungeonAether, ProcgenKind::CryptDungeon);
    ASSERT_TRUE(f.hub.transfer_player(kA, id, ArenaId::DungeonAether, "", false, Vec3{}, 0.0f, false));
    RegionManager::DungeonSatchel sat{};
    sat.active = 1;
    sat.chamber = 4;
    sat.return_region = kHubRegionId;
    sat.return_arena = static_cast<uint8_t>(ArenaId::GraveyardHub);
    f.s(kA).satchel = sat;
    ArenaSim& d = *f.hub.region_sim(id);
    d.remove_all_bots();
    f.hub.step(0);  // guardians slain: the reward
    EXPECT_EQ(f.s(kA).satchel.cleared_again, 1);
    EXPECT_EQ(f.s(kA).satchel.loot[0], 55);
    EXPECT_EQ(f.s(kA).satchel.tier_text, "aether");
    EXPECT_EQ(f.s(kA).satchel.relic_name, "Void Archon's Edge");
    EXPECT_EQ(f.s(kA).region_id, id) << "not at the portal yet";
    f.hub.drain_loot_notices();

    f.combatant(kA).pos = d.exit_portal_pos();
    f.combatant(kA).vel = Vec3{};
    f.hub.step(0);
    ASSERT_EQ(f.s(kA).region_id, kHubRegionId);
    const std::vector<RegionManager::PlayerLootNotice> n = f.hub.drain_loot_notices();
    ASSERT_FALSE(n.empty());
    EXPECT_TRUE(n.back().notice.extracted);
    EXPECT_EQ(n.back().notice.gold, 55);
    EXPECT_EQ(f.s(kA).sea_chart_pin.tier, 3);
    EXPECT_EQ(f.s(kA).sea_chart_pin.island_q, 14);
    EXPECT_EQ(f.s(kA).sea_chart_pin.island_r, -18);
    EXPECT_EQ(f.s(kA).held_charts.size(), 1u);
    EXPECT_EQ(f.s(kA).satchel.active, 0);
    EXPECT_EQ(f.hub.region_sim(id), nullptr);
}

// A cleared depth's portal leads one depth deeper until the run's band ends:
// a run begun at depth 1 goes on to 2 with its satchel, and the descent is kept.
TEST(SessionWalk, PortalOfAClearedDepthLeadsDeeper) {
    WalkFixture f;
    const uint64_t first = f.start_depth_run(kA, 1);
    ArenaSim& d = *f.hub.region_sim(first);
    d.remove_all_bots();
    f.hub.step(0);
    ASSERT_EQ(f.s(kA).satchel.cleared_again, 1);
    f.combatant(kA).pos = d.exit_portal_pos();
    f.combatant(kA).vel = Vec3{};
    f.hub.step(0);
    ASSERT_NE(f.s(kA).region_id, first);
    EXPECT_EQ(f.s(kA).satchel.depth, 2);
    EXPECT_EQ(f.s(kA).satchel.chamber, 2);
    EXPECT_EQ(f.s(kA).satchel.entry_depth, 1);
    EXPECT_GE(f.s(kA).megadungeon_max_depth, 2);
    EXPECT_EQ(f.hub.region_sim(first), nullptr) << "the left depth is reclaimed with its descent entry";
    EXPECT_TRUE(f.hub.descent_regions.empty());
}

// A blood-lever run's deeper depth is shared by such runs and its players are
// rivals: the region's rivalry flag is set; an ordinary descent's is not.
TEST(SessionWalk, BloodLeverDepthMakesRivals) {
    for (uint8_t lever : {uint8_t{0}, uint8_t{1}}) {
        WalkFixture f;
        const uint64_t first = f.start_depth_run(kA, 1);
        f.s(kA).satchel.blood_lever = lever;
        ArenaSim& d = *f.hub.region_sim(first);
        d.remove_all_bots();
        f.hub.step(0);
        f.combatant(kA).pos = d.exit_portal_pos();
        f.combatant(kA).vel = Vec3{};
        f.hub.step(0);
        ASSERT_NE(f.s(kA).region_id, first);
        EXPECT_EQ(f.region_of(kA).raid_rivalry, lever);
        EXPECT_EQ(f.hub.depth_regions.count(2), lever);
    }
}

// The crypt lift takes the player who asked and one merely standing on its
// box, both into the asker's crypt. The ride takes 96 ticks counting the one
// that called it.
TEST(SessionWalk, CryptLiftTakesTheAskerAndTheBoxAfterNinetySixTicks) {
    WalkFixture f;
    for (uint64_t p : {kA, kB}) {
        f.combatant(p).pos = Vec3{-72.0f, 31.0f, -9.5f};
        f.calm(p);
    }
    f.s(kA).interact_latch = true;
    const LiftAnimation& ride = f.hub.region_sim(kHubRegionId)->lift_animation;
    int ticks = 0;
    while (f.s(kA).region_id == kHubRegionId && ticks < 200) {
        for (uint64_t p : {kA, kB}) {
            f.combatant(p).pos = Vec3{-72.0f, 31.0f, -9.5f};
            f.combatant(p).vel = Vec3{};
            f.calm(p);
        }
        f.hub.step(0);
        ++ticks;
        // The ride written into the hub: progress byte (at least 1), its fraction, mode 4.
        if (ticks == 1 || ticks == 24) {
            const uint8_t want = ticks == 1 ? 3 : 64;  // round(t / 1.6 x 255)
            EXPECT_EQ(ride.progress, want) << ticks;
            EXPECT_EQ(ride.fraction, static_cast<float>(want) / 255.0f) << ticks;
            EXPECT_EQ(ride.mode, kLiftAnimationModeCrypt) << ticks;
        }
    }
    EXPECT_EQ(ticks, 96);
    EXPECT_EQ(ride.progress, 0) << "zeroed on arrival";
    EXPECT_EQ(ride.fraction, 0.0f);
    EXPECT_EQ(ride.mode, kLiftAnimationModeCrypt);
    EXPECT_EQ(f.region_of(kA).arena, ArenaId::PersonalCrypt);
    EXPECT_EQ(f.s(kB).region_id, f.s(kA).region_id) << "the box takes its rider into the asker's crypt";
    EXPECT_FALSE(f.hub.crypt_lift_active);
    EXPECT_TRUE(f.hub.crypt_lift_riders.empty());

    // The crypt's return lift rides the same 1.6 s, written into the crypt.
    const uint64_t crypt = f.s(kA).region_id;
    const LiftAnimation& back = f.region_of(kA).lift_animation;
    f.hub.return_lifts[crypt] = 0.0f;
    ticks = 0;
    while (f.s(kA).region_id == crypt && ticks < 200) {
        f.combatant(kA).pos = Vec3{0.0f, 0.0f, 2.0f};
        f.combatant(kA).vel = Vec3{};
        f.hub.step(0);
        ++ticks;
        if (ticks == 1) {
            EXPECT_EQ(back.progress, 3);
            EXPECT_EQ(back.mode, kLiftAnimationModeCrypt);
        }
        if (ticks == 95) {
            EXPECT_EQ(back.progress, 252);
        }
    }
    EXPECT_EQ(ticks, 96);
    EXPECT_EQ(f.s(kA).region_id, kHubRegionId);
}

// The lift's setting off is told where the lift's box stands, at the height
// of its centre, so the client sounds it from the box.
TEST(SessionWalk, CryptLiftCallIsToldAtTheLiftCentre) {
    WalkFixture f;
    f.hub.drain_events();
    f.combatant(kA).pos = Vec3{-72.0f, 31.0f, -9.5f};
    f.calm(kA);
    f.s(kA).interact_latch = true;
    f.hub.step(0);
    int told = 0;
    for (const RegionEvent& e : f.hub.drain_events()) {
        if (e.event.text != "Mausoleum Crypt Lift Descending...") continue;
        ++told;
        EXPECT_EQ(e.region_id, kHubRegionId);
        EXPECT_EQ(e.event.pos.x, kMausoleumLiftCenter.x);
        EXPECT_EQ(e.event.pos.y, kMausoleumLiftCenter.y);
        EXPECT_EQ(e.event.pos.z, -9.5f);
    }
    EXPECT_EQ(told, 1);
}

// With two askers each rides into its own crypt; one who only stands on the
// box rides into the caller's, and one who neither asked nor stands on it stays.
TEST(SessionWalk, CryptLiftWithTwoAskersSendsEachToItsOwnCrypt) {
    constexpr uint64_t kC = 13, kD = 14;
    WalkFixture f;
    for (uint64_t p : {kC, kD}) f.hub.add_player(p, 1, p == kC ? "Cedar" : "Dogwood", false);
    f.hub.step(0);
    f.hub.drain_transfers();
    const Vec3 box{-72.0f, 31.0f, -9.5f};
    f.hub.crypt_lift_active = true;
    f.hub.crypt_lift_caller = kA;
    f.hub.crypt_lift_riders = {kA, kB};
    f.hub.crypt_lift_timer = 1.6f - 1.5f * kRegionDt;  // arrives on the next tick
    int ticks = 0;
    while (f.hub.crypt_lift_active && ticks < 5) {
        for (uint64_t p : {kA, kB, kC, kD}) {
            f.combatant(p).pos = p == kD ? Vec3{-72.0f, 31.0f, -13.0f} : box;
            f.combatant(p).vel = Vec3{};
            f.calm(p);
        }
        f.hub.step(0);
        ++ticks;
    }
    ASSERT_EQ(ticks, 1);
    const uint64_t crypt_a = f.s(kA).region_id;
    EXPECT_EQ(f.region_of(kA).arena, ArenaId::PersonalCrypt);
    EXPECT_EQ(f.region_of(kB).arena, ArenaId::PersonalCrypt);
    EXPECT_NE(f.s(kB).region_id, crypt_a) << "the second asker rides into its own crypt";
    EXPECT_EQ(f.s(kC).region_id, crypt_a) << "the box alone rides into the caller's crypt";
    EXPECT_EQ(f.s(kD).region_id, kHubRegionId) << "beside the box without asking";
}

// Leaving an empty crypt cell by its door lands at the top of the lift shaft.
TEST(SessionWalk, CryptCellExitLandsAtTheLiftTop) {
    WalkFixture f;
    ASSERT_TRUE(f.hub.transfer_player(kA, 100777, ArenaId::EmptyCryptCell, "", false, Vec3{}, 0.0f, false));
    f.combatant(kA).pos = Vec3{0.5f, 0.0f, 3.5f};
    f.hub.step(0);
    ASSERT_EQ(f.s(kA).region_id, kHubRegionId);
    EXPECT_EQ(f.hub.region_sim(100777), nullptr);
}

// A finished hearth channel takes the player to its bound chest, pops it out
// there and announces the chest on the hub's own event list in the same tick
// (never through the region's queue); the player's pets dream of it there;
// the region it left is reclaimed.
TEST(SessionWalk, HearthRecallTravelsToTheBoundChest) {
    WalkFixture f;
    const uint64_t id = f.start_depth_run(kA, 1);
    f.s(kA).hearth_bind = HearthBindKind::PortTavern;
    f.hub.drain_events();
    f.region_of(kA).completed_hearths.push_back({kA});
    f.hub.step(0);
    ASSERT_EQ(f.s(kA).region_id, kHubRegionId);
    EXPECT_EQ(f.s(kA).satchel.active, 0) << "a recall ends the run";
    const CombatantState& c = f.combatant(kA);
    EXPECT_EQ(c.phase, CombatPhase::BurstingFromExitChest);
    EXPECT_NEAR(c.pos.x, -6.2f, 0.5f);
    EXPECT_NEAR(c.pos.z, 53.2f, 0.5f);
    for (const CombatEventMsg& e : f.region_of(kA).events) EXPECT_NE(e.kind, CombatEventKind::ExitChestPopped);
    int announced = 0;
    for (const RegionEvent& e : f.hub.drain_events()) {
        if (e.event.kind != CombatEventKind::ExitChestPopped) continue;
        ++announced;
        EXPECT_EQ(e.region_id, kHubRegionId);
        EXPECT_EQ(e.event.tick, f.region_of(kA).tick);
        EXPECT_EQ(e.event.actor_id, c.entity_id);
        EXPECT_EQ(e.event.target_id, c.entity_id);
        EXPECT_EQ(e.event.detail, static_cast<uint8_t>(HearthBindKind::PortTavern));
        EXPECT_EQ(e.event.value, 1.0f);
        EXPECT_EQ(e.event.text, "Fjord Port Inn Chest");
        EXPECT_NEAR(e.event.pos.x, c.pos.x, 1e-4f);
    }
    EXPECT_EQ(announced, 1);
    // The pets remember the escape and dream on arrival, told straight by the
    // hub (the region's queue never sees the arrival).
    const PlayerPetMenagerieState* pets = f.region_of(kA).find_player_menagerie(kA);
    ASSERT_NE(pets, nullptr);
    EXPECT_EQ(pets->dream.consolidations, 1u);
    EXPECT_TRUE(pets->episodes.empty());
    ASSERT_FALSE(pets->dream.kept.empty());
    const AdventureEpisode& hearth = pets->dream.kept.front();
    EXPECT_EQ(hearth.kind, adventure_episode_kind::kEscapedIntoSack);
    EXPECT_EQ(hearth.who, "hearth");
    EXPECT_EQ(hearth.place, "Fjord Isle");
    EXPECT_EQ(hearth.time_s, static_cast<int64_t>(f.region_of(kA).tick / 60u));
    EXPECT_EQ(pets->dream.text.rfind("Consolidated Crypt-Dream (", 0), 0u) << pets->dream.text;
    EXPECT_NE(pets->dream.text.find("escaped into Burlap Sack from Fjord Isle (x1)"), std::string::npos)
        << pets->dream.text;
    f.hub.step(0);
    for (const RegionEvent& e : f.hub.drain_events()) EXPECT_NE(e.event.kind, CombatEventKind::ExitChestPopped);
    EXPECT_EQ(f.hub.region_sim(id), nullptr);
}

// A recall whose chest's region cannot take the player leaves the run as it was.
TEST(SessionWalk, RefusedHearthRecallKeepsTheRun) {
    WalkFixture f;
    const uint64_t id = f.start_depth_run(kA, 1);
    f.s(kA).hearth_bind = HearthBindKind::PortTavern;
    ArenaSim& home = *f.hub.region_sim(kHubRegionId);
    for (int guard = 0; guard < 2 * kCombatantSlotCount && home.spawn_bot(0) != 0; ++guard) {}
    f.region_of(kA).completed_hearths.push_back({kA});
    f.hub.step(0);
    EXPECT_EQ(f.s(kA).region_id, id);
    EXPECT_EQ(f.s(kA).satchel.active, 1);
    EXPECT_EQ(f.s(kA).satchel.megadungeon, 1);
}

// Reclaiming runs only in a tick that moved somebody.
TEST(SessionWalk, ReclaimOnlyInATickWithAMove) {
    WalkFixture f;
    f.hub.ensure_crypt_region(100555, ArenaId::EmptyCryptCell, "", nullptr);
    f.hub.step(0);
    EXPECT_NE(f.hub.region_sim(100555), nullptr) << "no move this tick";
    ASSERT_TRUE(f.hub.transfer_player(kA, 100556, ArenaId::EmptyCryptCell, "", false, Vec3{}, 0.0f, false));
    f.combatant(kA).pos = Vec3{0.0f, 0.0f, 3.5f};
    f.hub.step(0);
    EXPECT_EQ(f.hub.region_sim(100555), nullptr);
    EXPECT_EQ(f.hub.region_sim(100556), nullptr);
}

// Sailing in to a dock of the open ocean lands everyone aboard there through
// the real tick: the home pier puts them on the hub's harbour landing, an
// island's dock on that sea-ring island. A ship put to sea beside the pier,
// or one that stays at a dock, lands nobody.
TEST(SessionWalk, AShipSailingInToAnOceanDockLandsItsPlayers) {
    const ChartedSeaIslands isles = charted_sea_islands(0);
    struct Case { const char* name; Vec3 dock; uint64_t region; float want_x, want_z; };
    for (const Case& c : std::initializer_list<Case>{
             {"home pier", Vec3{0.0f, 0.0f, 78.5f}, kHubRegionId, 4.4f, 62.0f},
             {"dock of charted island 0", isles[0].dock, sea_ring_region_id(0), 0.0f, 0.0f},
             {"dock of charted island 5", isles[5].dock, sea_ring_region_id(5), 0.0f, 0.0f},
         }) {
        WalkFixture f;
        ASSERT_TRUE(f.hub.embark_to_ocean(kA)) << c.name;
        ASSERT_TRUE(f.hub.embark_to_ocean(kB)) << c.name;
        ArenaSim& ocean = f.region_of(kA);
        ArenaSim::ShipSlot* ship = ocean.find_player_ship(kA);
        ASSERT_NE(ship, nullptr);
        ASSERT_EQ(f.combatant(kA).parent_ship_id, ship->net.ship_id);
        ASSERT_TRUE(ocean.board_ship(kB, ship->net.ship_id)) << "a shipmate aboard";
        for (int i = 0; i < 3; ++i) f.hub.step(0);
        EXPECT_EQ(f.s(kA).region_id, kOceanRegionId) << c.name << ": put to sea beside the pier, no landing";

        // Moved by hand, not sailed across an island's ring: no coastal hand-off.
        auto put = [&](const Vec3& p) {
            ship->net.pos = p;
            f.hub.coastal_ship_positions[ship->net.ship_id] = p;
        };
        put(Vec3{c.dock.x + 40.0f, 0.0f, c.dock.z});  // out in the roads
        f.hub.step(0);
        ASSERT_EQ(f.s(kA).region_id, kOceanRegionId) << c.name;
        ship = ocean.find_player_ship(kA);
        put(Vec3{c.dock.x + 3.0f, 0.0f, c.dock.z});  // in at the dock
        f.hub.step(0);
        for (uint64_t p : {kA, kB}) {
            EXPECT_EQ(f.s(p).region_id, c.region) << c.name << " player " << p;
            if (c.region == kHubRegionId) {
                EXPECT_NEAR(f.combatant(p).pos.x, c.want_x, 0.5f) << c.name;
                EXPECT_NEAR(f.combatant(p).pos.z, c.want_z, 0.5f) << c.name;
            }
        }
    }
}

TEST(SessionWalk, AShipFirstSeenAtADockOrStayingThereLandsNobody) {
    WalkFixture f;
    ASSERT_TRUE(f.hub.embark_to_ocean(kA));
    ArenaSim& ocean = f.region_of(kA);
    ArenaSim::ShipSlot* ship = ocean.find_player_ship(kA);
    ASSERT_NE(ship, nullptr);
    ship->dock_at = ArenaSim::kDockNotSeen;  // as a ship carried in this tick
    ship->net.pos = Vec3{1.0f, 0.0f, 80.0f};
    f.hub.step(0);
    f.hub.step(0);
    EXPECT_EQ(f.s(kA).region_id, kOceanRegionId);
    // Records the ocean hands over beyond the last dock are dropped.
    ocean.dock_disembarks.push_back(ArenaSim::DockDisembarkRequest{kA, static_cast<uint32_t>(kLastIslandDock) + 1});
    f.hub.step(0);
    EXPECT_EQ(f.s(kA).region_id, kOceanRegionId);
}

}  // namespace
}  // namespace tw
