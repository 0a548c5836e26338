// The later drains of the region loop: kill rewards, first rise, harvests,
// loot notices, tomb claims, island law, mine breaches, siege windows and
// plunder. Records are put into the region's queues by hand and one hub tick
// consumes them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"

namespace tw {
namespace {

// Every hub tick in these tests gets this same time, so a difference between two ticks comes from
// the state and the queues, not from a moving clock.
constexpr long long kDrainNow = 1700000000;
// Three distinct players. Tests that need an id without a session use 9999 instead.
constexpr uint64_t kDrainA = 31, kDrainB = 32, kIsleOwner = 33;

// Each test builds its own hub with the three players already added, so queues, wallets and
// rosters start fresh and no test depends on another.
struct DrainFixture {
    RegionManager hub{0};
    DrainFixture() {
        for (uint64_t p : {kDrainA, kDrainB, kIsleOwner}) hub.add_player(p, 1, "Drainer", false);
    }
    // The result is dereferenced unchecked, so p has to be one of the fixture's three players.
    RegionManager::PlayerSession& s(uint64_t p) { return *hub.find_session(p); }
    // Gives a session the backend identity that sync events carry. A session without it still gets
    // its notices but yields no sync event; the harvest test relies on that for kDrainB.
    RegionManager::PlayerSession& back(uint64_t p, const char* key) {
        s(p).vesk_backed = true;
        s(p).warrior_key = key;
        return s(p);
    }
    ArenaSim& home() { return *hub.region_sim(kHubRegionId); }
    // Takes the queued events and leaves the queue empty, so a second call returns only what later
    // ticks add. Call it once after the ticks under test and keep the result.
    std::vector<VeskSyncEvent> syncs() { return std::exchange(hub.sync_events, {}); }
};

TEST(RegionDrains, KillCreditsTheMercenaryOwnerAndPlacesTheCorpse) {
    DrainFixture f;
    f.back(kDrainA, "w-a");
    ArenaSim& r = f.home();
    const uint64_t mob = r.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 0, Vec3{3.0f, 0.0f, 4.0f}, "Mob");
    const uint64_t merc = r.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 0, Vec3{5.0f, 0.0f, 4.0f}, "Merc");
    ASSERT_NE(mob, 0u);
    ASSERT_NE(merc, 0u);
    // The killer is the mercenary, not a player, so this owner id is the only link from the kill
    // to kDrainA's session.
    r.find_combatant(merc)->owner_id = kDrainA;
    ASSERT_NE(r.combatant_disposition(mob), 0) << "a hostile monster";
    CombatEventMsg kill{};
    kill.kind = CombatEventKind::Shattered;
    kill.actor_id = merc;
    kill.target_id = mob;  // at the origin: the corpse goes to the target
    r.events.push_back(kill);
    // Same kill with the roles swapped. The victim now has a player owner and the killer has none,
    // so it must add neither a sync event nor a container to the first kill's.
    CombatEventMsg own = kill;  // killing an owned combatant leaves nothing
    own.target_id = merc;
    own.actor_id = mob;
    r.events.push_back(own);
    f.hub.step(kDrainNow);
    // Read after the tick, not from the spawn position, because the simulation may move the mob
    // before the drain places the corpse.
    const Vec3 at = r.combatant_world_pos(*r.find_combatant(mob));  // where it stood when the drain ran
    const auto sync = f.syncs();
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_EQ(sync[0].warrior_id, "w-a");
    EXPECT_EQ(sync[0].kills, 1);
    EXPECT_TRUE(sync[0].mark_equipped_bloodied);
    ASSERT_EQ(f.hub.loot_containers.size(), 1u);
    EXPECT_EQ(f.hub.loot_containers[0].position.x, at.x);
    EXPECT_EQ(f.hub.loot_containers[0].position.z, at.z);
    // Counts both kills, including the unrewarded one: withholding a reward must not withhold the
    // event from clients.
    size_t forwarded = 0;
    for (const RegionEvent& e : f.hub.drain_events()) forwarded += e.event.kind == CombatEventKind::Shattered ? 1 : 0;
    EXPECT_EQ(forwarded, 2u) << "every event is forwarded";
}

// Who counts as a monster and who is credited follows the non-player marker:
// a slain combatant without it leaves no corpse, and a killer without it is
// credited under its own player id, never under an owner it happens to name.
TEST(RegionDrains, KillRewardsFollowTheNonPlayerMarker) {
    // containers is the number of corpses expected after one kill. Only the row with both markers
    // set expects one.
    struct Case { const char* name; bool mob_marked, merc_marked; size_t containers; };
    const Case cases[] = {
        {"a marked monster, a marked mercenary", true, true, 1},
        {"the slain one carries no marker", false, true, 0},
        {"the killer carries no marker", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrainFixture f;
        ArenaSim& r = f.home();
        const uint64_t mob = r.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 0, Vec3{3.0f, 0.0f, 4.0f}, "Mob");
        const uint64_t merc = r.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 0, Vec3{5.0f, 0.0f, 4.0f}, "Merc");
        ASSERT_NE(mob, 0u);
        ASSERT_NE(merc, 0u);
        r.find_combatant(merc)->owner_id = kDrainA;
        // Clears just the marker bit and keeps the other flags. The cast is needed because ~
        // promotes its operand to int.
        if (!c.mob_marked) cf::status_flags(*r.find_combatant(mob)) &= static_cast<uint8_t>(~cf::kStatusBot);
        // Without the marker the owner set above is ignored and the kill is credited to the
        // mercenary's own id, which is why the third row expects no container.
        if (!c.merc_marked) cf::status_flags(*r.find_combatant(merc)) &= static_cast<uint8_t>(~cf::kStatusBot);
        CombatEventMsg kill{};
        kill.kind = CombatEventKind::Shattered;
        kill.actor_id = merc;
        kill.target_id = mob;
        r.events.push_back(kill);
        f.hub.step(kDrainNow);
        EXPECT_EQ(f.hub.loot_containers.size(), c.containers);
    }
}

TEST(RegionDrains, FirstRiseIsSentOnceUnderItsFixedKey) {
    DrainFixture f;
    f.back(kDrainA, "w-a").hydrated = true;
    f.back(kDrainB, "w-b").hydrated = false;  // not hydrated yet: waits
    // Both players reach the same stage, so hydration is the only difference that can explain why
    // one is sent and the other is not.
    for (uint64_t p : {kDrainA, kDrainB}) sf::first_rise_stage(*f.home().find_player_combatant_mut(p)) = 5;
    f.hub.step(kDrainNow);
    // The second tick sees the same stage again; first_rise_done has to stop it from queueing a
    // second event.
    f.hub.step(kDrainNow);
    const auto sync = f.syncs();
    ASSERT_EQ(sync.size(), 1u);
    // The key is made from the warrior key alone, with no time or counter, so a repeated send
    // would carry the same key.
    EXPECT_EQ(sync[0].idempotency_key, "first-rise:w-a");
    EXPECT_TRUE(sync[0].first_rise_completed);
    EXPECT_TRUE(f.s(kDrainA).first_rise_done);
    EXPECT_FALSE(f.s(kDrainB).first_rise_done);
}

TEST(RegionDrains, HarvestsNoticesAndTombClaims) {
    DrainFixture f;
    f.back(kDrainA, "w-a");
    ArenaSim& r = f.home();
    // The first two fields go into the event, the rest are what its notice must show. For kind 12
    // the amount 5 comes back as cut_stone, while for kind 13 the amount 9 shows up in none of the
    // fields compared here.
    struct Case { uint8_t kind; int32_t amount; uint16_t gold, iron, timber, cut_stone, earth; };
    const Case cases[] = {{7, 0, 4, 0, 1, 0, 0}, {13, 9, 4, 0, 0, 0, 0}, {1, 0, 6, 2, 0, 0, 0}, {12, 5, 4, 0, 0, 5, 1}};
    for (const Case& c : cases) r.harvests.push_back(ArenaSim::ResourceHarvestEvent{kDrainA, c.kind, {}, c.amount, {}});
    r.harvests.push_back(ArenaSim::ResourceHarvestEvent{9999, 1, {}, 0, {}});  // nobody's
    r.harvests.push_back(ArenaSim::ResourceHarvestEvent{kDrainB, 0, {}, 0, {}});    // unbacked: notice only
    f.s(kDrainA).wallet_gold = 10;
    // A notice without gold is still passed on to the player but produces no sync event, unlike
    // the paid one.
    LootNoticeMsg zero{};
    LootNoticeMsg paid{};
    paid.gold = 50;
    r.loot_notices.push_back({kDrainA, zero});
    r.loot_notices.push_back({kDrainA, paid});
    r.tomb_claims.push_back(ArenaSim::RelicTombClaimEvent{kDrainA, "tomb-9", "", ""});
    f.hub.step(kDrainNow);

    const auto notices = f.hub.drain_loot_notices();
    // Four harvests of kDrainA, one of kDrainB, two loot notices and one tomb claim make 8. The
    // harvest of player 9999 adds nothing. The index checks below rely on this order.
    ASSERT_EQ(notices.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
        const LootNoticeMsg& m = notices[i].notice;
        EXPECT_EQ(m.region_id, kHubRegionId);
        EXPECT_EQ(m.gold, cases[i].gold) << "kind " << int(cases[i].kind);
        EXPECT_EQ(m.iron, cases[i].iron);
        EXPECT_EQ(m.timber, cases[i].timber);
        EXPECT_EQ(m.cut_stone, cases[i].cut_stone);
        EXPECT_EQ(m.earth, cases[i].earth);
    }
    EXPECT_EQ(notices[4].player_id, kDrainB);
    EXPECT_EQ(notices[7].notice.relic_name, " #0");
    // 10 to start with plus the 50 paid gives 60. The four harvest notices show 4 + 4 + 6 + 4 = 18
    // gold, which would make 78 if they were credited here too.
    EXPECT_EQ(f.s(kDrainA).wallet_gold, 60u) << "notices credit the wallet, harvests do not";
    // The simulation keeps its own view of the wallet, which has to agree with the session after
    // the drain.
    EXPECT_EQ(r.player_wallet_gold(kDrainA), 60u);

    const auto sync = f.syncs();
    // Sync events keep the drain order: indexes 0 to 3 are the harvests, 4 the paid notice, 5 the
    // tomb. kDrainB's harvest and the zero notice are absent.
    ASSERT_EQ(sync.size(), 6u) << "four harvests, one paid turn-in, one tomb";
    EXPECT_EQ(sync[2].iron, 2);
    EXPECT_EQ(sync[4].gold, 50);
    EXPECT_NE(sync[4].idempotency_key.find("turnin"), std::string::npos);
    EXPECT_EQ(sync[5].relic_tomb_id, "tomb-9");
}

TEST(RegionDrains, CrimesBrandOnceAndRaiseTheBounty) {
    DrainFixture f;
    f.back(kDrainA, "w-a");
    ArenaSim& r = f.home();
    // The third field picks the brand reason: 2 gives the arson text, 0 the attack text checked
    // below.
    r.island_crimes.push_back(ArenaSim::PersonalIslandCrimeEvent{kDrainA, kIsleOwner, 2, Vec3{1, 0, 2}});
    r.island_crimes.push_back(ArenaSim::PersonalIslandCrimeEvent{kIsleOwner, kIsleOwner, 0, {}});  // its own island
    f.hub.step(kDrainNow);
    // A second crime in a later tick meets an offender who is already branded. It adds another 200
    // to the bounty, 400 in all, but leaves the level at 1 and is not announced again.
    r.island_crimes.push_back(ArenaSim::PersonalIslandCrimeEvent{kDrainA, kIsleOwner, 0, {}});
    f.hub.step(kDrainNow);
    EXPECT_EQ(f.s(kDrainA).outlaw_level, 1);
    EXPECT_EQ(f.s(kDrainA).outlaw_bounty, 400u);
    EXPECT_EQ(f.s(kIsleOwner).outlaw_level, 0);
    size_t announced = 0;
    for (const RegionEvent& e : f.hub.drain_events()) announced += e.event.kind == CombatEventKind::OutlawBranded;
    EXPECT_EQ(announced, 1u);
    const auto req = f.hub.drain_outlaw_sync_requests();
    // Both crimes are reported to the backend, even though only the first one is announced.
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].brand_reason, "personal_island_arson");
    EXPECT_EQ(req[1].brand_reason, "personal_island_attack");
    EXPECT_EQ(req[0].fine_gold, 200u);
    ASSERT_FALSE(f.hub.outlaw_roster.empty()) << "the roster is rebuilt in the same tick";
    EXPECT_EQ(f.hub.outlaw_roster[0].player_id, kDrainA);
    EXPECT_EQ(f.hub.outlaw_roster[0].bounty_gold, 400u);
}

// Island settlements: the outlaw's wallet covers what it can, the owner's
// vault takes 80 % of it. When the island is not hosted right now the share
// is credited to nobody: neither the owner's purse nor the killer's.
TEST(RegionDrains, OutlawSlainOnAnIslandPaysTheOwnersVault) {
    // Each row starts from a bounty of 200. A wallet of 500 pays all 200, so the vault gets 160
    // and the outlaw level drops to 0. A wallet of 50 pays 50, so the vault gets 40, and 150 of
    // bounty and the level remain.
    struct Case { uint32_t wallet; uint32_t bounty_after; uint8_t level_after; uint32_t share; bool hosted; };
    for (const Case c : {Case{500, 0, 0, 160, true}, Case{50, 150, 1, 40, true}, Case{500, 0, 0, 160, false}}) {
        DrainFixture f;
        f.back(kDrainA, "w-a");
        f.back(kIsleOwner, "w-owner");
        f.s(kDrainA).outlaw_level = 1;
        f.s(kDrainA).outlaw_bounty = 200;
        f.s(kDrainA).wallet_gold = c.wallet;
        ArenaSim* island = f.hub.ensure_personal_island_region(kIsleOwner, "Isle");
        ASSERT_NE(island, nullptr);
        // Removing the region after it was created stands for an island that is not hosted. The
        // vault check below looks the region up by id again and does not reuse the island pointer.
        if (!c.hosted) f.hub.regions.erase(f.hub.personal_island_region_id(kIsleOwner));
        ArenaSim::OutlawDeathEvent d{};
        d.victim_player_id = kDrainA;
        d.other_player_id = kDrainB;  // a hunter without a warrior key
        d.on_personal_island = true;
        d.island_owner_id = kIsleOwner;
        f.home().outlaw_deaths.push_back(d);
        // The same victim dying elsewhere must settle nothing. In the second row 150 of bounty is
        // still open, yet only one request may be queued.
        f.home().outlaw_deaths.push_back(ArenaSim::OutlawDeathEvent{kDrainA, kDrainB, false, 0, 0, "", false});  // off an island
        f.hub.step(kDrainNow);
        EXPECT_EQ(f.s(kDrainA).wallet_gold, c.wallet - std::min(c.wallet, 200u));
        EXPECT_EQ(f.s(kDrainA).outlaw_bounty, c.bounty_after);
        EXPECT_EQ(f.s(kDrainA).outlaw_level, c.level_after);
        if (c.hosted) {
            EXPECT_EQ(f.hub.region_sim(f.hub.personal_island_region_id(kIsleOwner))->personal_island.vault_gold, c.share);
        }
        EXPECT_EQ(f.s(kIsleOwner).wallet_gold, 0u) << "an island share never goes to a purse";
        EXPECT_EQ(f.s(kDrainB).wallet_gold, 0u) << "nor to the hunter's";
        const auto req = f.hub.drain_outlaw_sync_requests();
        ASSERT_EQ(req.size(), 1u);
        EXPECT_EQ(req[0].collection_mode, "honeypot_island_vault");
        // The island owner is named as the hunter, not the player who made the kill, and this
        // holds for the row without a hosted island too.
        EXPECT_EQ(req[0].hunter_warrior_id, "w-owner");
    }
}

// A skull turned in at the magistrate: the first of the holder's skulls
// leaves its list and its intake, and its worth with the outlaw's wallet
// settles the bounty; the hunter takes the share and is named to the backend.
TEST(RegionDrains, SkullTurnInSettlesItsOutlaw) {
    DrainFixture f;
    f.back(kDrainA, "w-a");  // the outlaw
    f.back(kDrainB, "w-b");  // the hunter
    f.s(kDrainA).outlaw_level = 1;
    f.s(kDrainA).outlaw_bounty = 200;
    f.s(kDrainA).wallet_gold = 50;
    // The payout is checked as a difference from this starting amount.
    const uint32_t purse = f.s(kDrainB).wallet_gold;
    ArenaSim& r = f.home();
    // Order matters: the first entry is the one turned in. Its worth of 150 plus the outlaw's 50
    // gold exactly meets the bounty of 200.
    r.held_skulls.emplace_back(kDrainB, ArenaSim::HeldBrandedSkull{kDrainA, 150});
    r.held_skulls.emplace_back(kDrainB, ArenaSim::HeldBrandedSkull{kIsleOwner, 40});
    std::array<InventoryItem, 10>* intake = r.find_player_intake_mut(kDrainB);
    ASSERT_NE(intake, nullptr);
    // Both slots get an identical item, so the checks below can tell by position alone that one
    // skull was taken, and that it was the one in the lower slot.
    const InventoryItem skull{4, 2, 0, 1, 0, 0};
    (*intake)[3] = skull;
    (*intake)[5] = skull;
    EXPECT_FALSE(r.turn_in_branded_skull(kDrainA)) << "holds no skull";
    EXPECT_FALSE(r.turn_in_branded_skull(0));
    // The turn-in changes the held list and the intake at once but only queues the settlement.
    // Wallets and bounty move in the next hub tick, so those checks come after step.
    ASSERT_TRUE(r.turn_in_branded_skull(kDrainB));
    ASSERT_EQ(r.held_skulls.size(), 1u);
    EXPECT_EQ(r.held_skulls[0].second.outlaw_id, kIsleOwner) << "the first skull goes, the other stays";
    EXPECT_EQ((*intake)[3], InventoryItem{});
    EXPECT_EQ((*intake)[5], skull);
    f.hub.step(kDrainNow);
    EXPECT_TRUE(r.skull_turnins.empty());
    EXPECT_EQ(f.s(kDrainA).wallet_gold, 0u);
    EXPECT_EQ(f.s(kDrainA).outlaw_bounty, 0u);
    EXPECT_EQ(f.s(kDrainA).outlaw_level, 0);
    EXPECT_EQ(f.s(kDrainB).wallet_gold, purse + 160u) << "80 % of the wallet's 50 and the skull's 150";
    const auto req = f.hub.drain_outlaw_sync_requests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].collection_mode, "magistrate_turnin");
    EXPECT_EQ(req[0].hunter_warrior_id, "w-b");
    EXPECT_EQ(req[0].destroyed_gear_value_gold, 150u);
}

TEST(RegionDrains, MineBreachWithoutIdentityIsKeyedByRegion) {
    DrainFixture f;
    ArenaSim::StarterMineBreachEvent b{};
    // A harvest from this id is dropped, but a breach must still unseal the dungeon, so its
    // request is queued with an empty actor.
    b.player_id = 9999;  // no session: no actor key, still queued
    f.home().starter_mine_breaches.push_back(b);
    f.hub.step(kDrainNow);
    const auto req = f.hub.drain_landmass_dungeon_unseals();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].idempotency_key, "breach-v1:1");
    EXPECT_TRUE(req[0].actor_warrior_id.empty());
}

TEST(RegionDrains, SiegeWindowResetsOnceAndPlunderAccumulates) {
    DrainFixture f;
    f.hub.siege_settings.window_mode = 2;  // always open: window id 1
    // The deed ties the fortress region to its guild and hex. The region id is built from the same
    // hex 2, 3 that q and r carry, and guild_id is what later names the defender.
    RegionManager::DeededLandmassEntry deed{};
    deed.region_id = f.hub.guild_fortress_region_id(77, 2, 3);
    deed.fortress = 1;
    deed.guild_id = "g-def";
    deed.q = 2;
    deed.r = 3;
    f.hub.deeded_landmasses.push_back(deed);
    ArenaSim& fort = f.hub.ensure_deeded_landmass_region(deed.region_id);
    // at() throws when no state is stored under this id, so the calls above must already have
    // created it.
    RegionManager::GuildFortressState& state = f.hub.guild_fortresses.at(deed.region_id);
    // Differs from the open window's id 1, so the next tick treats the window as new and resets
    // the capture.
    state.last_window_id = 0;
    fort.fortress.standard_captured = 1;
    fort.fortress.vault_plundered = 1;
    fort.fortress.gate_fallen = 1;
    f.hub.step(kDrainNow);
    EXPECT_EQ(state.last_window_id, 1u);
    EXPECT_EQ(fort.fortress.standard_captured, 0) << "a new window starts with a fresh capture";
    EXPECT_EQ(fort.fortress.vault_plundered, 0);
    EXPECT_EQ(fort.fortress.gate_fallen, 1) << "the capture reset leaves the gate as it stands";
    EXPECT_EQ(fort.fortress.siege_active, 1);
    // Set again while last_window_id is already 1, which shows that the reset follows the change
    // of window and does not run on each tick.
    fort.fortress.standard_captured = 1;
    f.hub.step(kDrainNow);
    EXPECT_EQ(fort.fortress.standard_captured, 1) << "the same window resets nothing";

    f.back(kDrainA, "w-a");  // not in the fortress, no guild
    // Just below the limit: two hauls of 4 would make 258, and the count must stop at 255.
    // Wrapping in eight bits would leave 2.
    f.s(kDrainA).carried_plunder_crates = 250;
    fort.fortress_plunders.push_back(ArenaSim::FortressPlunderEvent{kDrainA, 0, 0, 4});
    fort.fortress_plunders.push_back(ArenaSim::FortressPlunderEvent{kDrainA, 0, 0, 4});
    f.hub.step(kDrainNow);
    EXPECT_EQ(f.s(kDrainA).carried_plunder_crates, 255);
    EXPECT_EQ(f.hub.siege_window_marks.at(deed.region_id), 1u);
    const auto req = f.hub.drain_siege_plunder_requests();
    // Each haul gets its own request, even though the second one meets the cap on carried crates.
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].defender_guild_id, "g-def");
    EXPECT_TRUE(req[0].attacker_guild_id.empty());
    EXPECT_EQ(req[0].attacker_warrior_key, "w-a");
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The chart-giver hands out the parchment only when the player holds none in
// any store: one carried in the backpack is found.
TEST(RegionDrains, ParchmentIsFoundInTheBackpack) {
    DrainFixture f;
    ArenaSim& r = f.home();
    auto* pack = r.find_player_backpack_mut(kDrainA);
    ASSERT_NE(pack, nullptr);
    (*pack)[3] = InventoryItem{4, 1, 0, 1, 61528, 0};
    // Both players send the same interaction in the same tick, so the parchment in kDrainA's
    // backpack is the only difference between them.
    r.quest_interactions.push_back(ArenaSim::QuestInteractionEvent{kDrainA, 0, 1, 1001});
    r.quest_interactions.push_back(ArenaSim::QuestInteractionEvent{kDrainB, 0, 1, 1001});
    f.hub.step(kDrainNow);
    // Counts only the intake and the vault. The backpack is left out on purpose: kDrainA's own
    // parchment there would count as 1 and look like a newly given one.
    auto parchments = [&](uint64_t p) {
        size_t n = 0;
        for (const InventoryItem& it : *r.find_player_intake(p)) n += it.itemDefId == 61528;
        for (const InventoryItem& it : f.s(p).vault) n += it.itemDefId == 61528;
        return n;
    };
    EXPECT_EQ(parchments(kDrainA), 0u) << "the backpack's parchment counts";
    EXPECT_EQ(parchments(kDrainB), 1u);
}

}  // namespace
}  // namespace tw
