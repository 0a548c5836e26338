/*
 * Checks how a RegionManager creates, finds, names and fills its regions. Each test builds a
 * manager, whose constructor argument is the number of hub bots, then calls a maker or setter and
 * reads the outcome from the region's ArenaSim or from the manager's public maps and counters.
 * Makers return a reference, a pointer or a region id, and region_sim turns an id into the
 * simulation. The spawns and spawn_names helpers scan a region's combatant slots, so monster
 * rosters are judged by what was really placed. Managers are not shared between tests, which
 * matters because dungeon ids and dungeon seeds depend on counters that advance with each
 * allocation.
 */
#include "server/hub/travel/region_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "server/sim/world/destructible_buildings.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

// One non-player combatant a maker placed, read back from the region's slots.
struct SpawnRecord {
    // Sort key of the list: tests that index the result, such as the boss at position 0, depend on
    // its ascending order.
    uint64_t entity_id = 0;
    uint8_t kind = 0;          // 0 bot, 1 dungeon mob, 2 raid boss, 3 town NPC
    uint8_t archetype = 0;
    LoadoutId loadout = 0;
    std::string name;
    Vec3 pos{};
};

// The region's ownerless AI combatants in spawn order (ascending ids).
std::vector<SpawnRecord> spawns(RegionManager& hub, uint64_t id) {
    // Bots are told from dungeon mobs by name alone. The comparison uses the text read back from
    // the combatant record, so a name added here must fit the record's capacity uncut or its bot
    // would be counted as a mob.
    static const std::set<std::string> kBotNames = {"Deadite Hoplite", "Deadite Vanguard", "Crypt Executioner",
                                                    "Ossuary Warlock", "Crypt Bone-Mender"};
    std::vector<SpawnRecord> out;
    const ArenaSim* sim = hub.region_sim(id);
    // An absent region gives the same empty list as a region without spawns. A test that expects
    // emptiness must therefore establish separately that the region exists.
    if (sim == nullptr) return out;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(i)];
        // All three conditions must hold: the slot is in use, flag bit 0x80 is set and there is no
        // owner. Without the owner test, combatants belonging to somebody would enter the roster
        // and upset the exact counts below.
        if (s.active != 1 || (s.state.flags & 0x80) == 0 || s.state.owner_id != 0) continue;
        SpawnRecord r;
        r.entity_id = s.state.entity_id;
        r.archetype = s.state.body_kind;  // mob_archetype
        r.loadout = s.state.loadout;
        r.name = s.state.name;
        r.pos = s.state.pos;
        // The order of the choices matters. Disposition 0 wins first and gives 3 whatever the
        // name; then a listed bot name gives 0; then archetypes 5 to 7 give 2; what remains is 1.
        // A hostile archetype 6 with an unlisted name thus becomes 2, and a hostile archetype 3
        // becomes 1.
        r.kind = s.disposition == 0 ? 3 : kBotNames.count(r.name) != 0 ? 0 : r.archetype >= 5 && r.archetype <= 7 ? 2 : 1;
        out.push_back(r);
    }
    // Slots are scanned by index, which need not be the order of spawning when a slot is reused,
    // so the records are put in id order before tests look at positions.
    std::sort(out.begin(), out.end(), [](const SpawnRecord& a, const SpawnRecord& b) { return a.entity_id < b.entity_id; });
    return out;
}

// A name as the combatant record keeps it (cut to its capacity).
std::string stored(const std::string& name) { return name.substr(0, kCombatantNameCapacity - 1); }
// Takes the list by value and cuts the copy, so a table of expected names keeps its full text. Use
// it on expected lists that may hold names longer than the record, because spawn_names returns
// them already cut.
std::vector<std::string> stored(std::vector<std::string> names) {
    for (std::string& n : names) n = stored(n);
    return names;
}

// Names come back in spawn order and in stored form, so comparing against a list checks order,
// count and cut text at once.
std::vector<std::string> spawn_names(RegionManager& hub, uint64_t id) {
    std::vector<std::string> names;
    for (const SpawnRecord& s : spawns(hub, id)) names.push_back(s.name);
    return names;
}

TEST(RegionManagerConstruction, HubRegionWithBotsAndTownNpcs) {
    RegionManager none(0);
    ASSERT_EQ(none.regions.size(), 1u);
    const ArenaSim* hub = none.region_sim(kHubRegionId);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->arena, ArenaId::GraveyardHub);
    for (const SpawnRecord& s : spawns(none, kHubRegionId)) EXPECT_EQ(s.kind, 3) << "only town NPCs, no bots";
    // The loop above passes without checking anything when the list is empty, so the presence of
    // town NPCs is asserted on its own.
    EXPECT_FALSE(spawns(none, kHubRegionId).empty());

    RegionManager seven(7);
    std::vector<int> bot_loadouts;
    for (const SpawnRecord& s : spawns(seven, kHubRegionId)) {
        if (s.kind == 0) bot_loadouts.push_back(s.loadout);
    }
    // Loadouts go round in fives by bot index: bots 0 to 4 get 0 to 4, then bots 5 and 6 start
    // again with 0 and 1. The list's length also proves that seven bots were made.
    EXPECT_EQ(bot_loadouts, (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));

    // A negative count acts like zero: the hub is still built and no bot is placed in it.
    RegionManager negative(-3);
    for (const SpawnRecord& s : spawns(negative, kHubRegionId)) EXPECT_NE(s.kind, 0);
}

TEST(RegionManagerConstruction, DefaultsAndInstanceIds) {
    RegionManager a(0);
    RegionManager b(0);
    // Two managers alive in the same process must still get different ids. The id also feeds
    // make_dungeon_seed, which is why later tests compute expected seeds from it instead of
    // writing constants.
    EXPECT_NE(a.server_instance_id, b.server_instance_id);
    for (const std::string& id : {a.server_instance_id, b.server_instance_id}) {
        ASSERT_EQ(id.size(), 16u);
        for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    }
    // First id of the dungeon range. Tests that expect 100000 from the first allocation on a new
    // manager rest on this start value.
    EXPECT_EQ(a.next_dungeon_region_id, 100000u);
    EXPECT_EQ(a.next_loot_container_id, 1u);
    EXPECT_EQ(a.next_trade_id, 1u);
    EXPECT_EQ(a.max_mercs_per_human, 3u);
    EXPECT_TRUE(a.world_chat_enabled);
    EXPECT_FALSE(a.local_sandbox);
    EXPECT_EQ(a.siege_settings.max_attackers, 20);
    EXPECT_EQ(a.siege_settings.vault_plunder_pct, 25);
    EXPECT_EQ(a.siege_settings.window_start_hour, 18);
    EXPECT_EQ(a.siege_settings.window_duration_min, 120);
    // The hub region is the source of the tuning copy and of nothing else.
    EXPECT_EQ(a.region_sim(kHubRegionId)->local_sandbox, 0);
    // The expected value is read from a default-constructed ReraTuning, so a changed default does
    // not break the test, while a hub that starts with different tuning does.
    EXPECT_EQ(a.region_sim(kHubRegionId)->tuning.defence_cone_cos, ReraTuning{}.defence_cone_cos);
}

// The start-up limit reaches the regions that already exist, not only the
// regions made later.
TEST(RegionManager, MercenaryLimitReachesExistingRegions) {
    RegionManager hub(0);
    ASSERT_NE(hub.region_sim(kHubRegionId), nullptr);
    hub.set_max_mercs_per_human(7);
    EXPECT_EQ(hub.max_mercs_per_human, 7u);
    // The region holds its own copy of the limit. If the setter changed only the manager's field,
    // the check above would still pass and this one would fail.
    EXPECT_EQ(hub.region_sim(kHubRegionId)->max_mercs_per_human, 7);
}

TEST(RegionManagerConstruction, RegionSimOfAnAbsentIdCreatesNothing) {
    RegionManager hub(0);
    EXPECT_EQ(hub.region_sim(3), nullptr);
    // The cast selects the const overload of the lookup, so both versions are shown to return null
    // for an unknown id.
    EXPECT_EQ(static_cast<const RegionManager&>(hub).region_sim(700000), nullptr);
    // The count shows that neither lookup inserted an entry, as indexing a map with a missing key
    // would. Helpers can therefore call region_sim while they iterate over the regions.
    EXPECT_EQ(hub.regions.size(), 1u);
}

TEST(RegionManagerConstruction, SandboxModeReachesEveryRegion) {
    RegionManager hub(0);
    hub.ensure_ocean_region();
    EXPECT_EQ(hub.region_sim(kOceanRegionId)->local_sandbox, 0);
    hub.set_local_sandbox_mode(true);
    EXPECT_EQ(hub.region_sim(kHubRegionId)->local_sandbox, 1);
    EXPECT_EQ(hub.region_sim(kOceanRegionId)->local_sandbox, 1);
    // This island is made after the switch, so it covers inheritance at creation, whereas the two
    // checks above cover regions that were already there.
    EXPECT_EQ(hub.ensure_biome_island_region(IslandBiome::Fire).local_sandbox, 1);
    hub.set_local_sandbox_mode(false);
    EXPECT_EQ(hub.region_sim(kHubRegionId)->local_sandbox, 0);
}

// Newcomers are guided by a Ferryman only on a real world: outside the
// sandbox and with the backend sync running.
TEST(RegionManagerConstruction, FirstRiseOnboardingOnlyOnARealWorld) {
    struct Case { bool sandbox, sync; uint8_t want; };
    // All four combinations are tried, and only sandbox off with sync on wants 1. Swapping or
    // dropping either condition in the rule would fail at least one row.
    for (const Case& c : {Case{false, true, 1}, Case{true, true, 0}, Case{false, false, 0}, Case{true, false, 0}}) {
        RegionManager hub(0);
        hub.set_local_sandbox_mode(c.sandbox);
        hub.vesk_sync_enabled = c.sync;
        // The sync flag is a plain field assignment, so the rule is applied explicitly once both
        // inputs have their final values.
        hub.apply_first_rise_rule();
        EXPECT_EQ(hub.region_sim(kHubRegionId)->first_rise_onboarding, c.want) << c.sandbox << c.sync;
    }
}

// A burst of risen newcomers on a real world: every join brings a Ferryman
// guide while there is room, but a guide gives way to a player as the town
// NPCs do, so joins up to the region's cap are all admitted.
TEST(RegionManagerConstruction, ABurstOfJoinsToTheCapIsAllAdmitted) {
    RegionManager hub(0);
    hub.vesk_sync_enabled = true;
    hub.apply_first_rise_rule();
    ArenaSim& h = *hub.region_sim(kHubRegionId);
    // Places the extra hub combatants before the capacity is measured, because some of them may
    // hold slots that players cannot take.
    h.spawn_gloaming_barrows_bots();
    int keepers = 0;  // combatants no player may displace
    // Each comparison adds 0 or 1. Slots with reclaim_any set are left out since a joining player
    // can take them over, so only the immovable ones reduce the cap.
    for (const ArenaSim::CombatantSlot& s : h.slots) keepers += s.active == 1 && s.reclaim_any == 0;
    const int cap = kCombatantSlotCount - keepers;
    // Keeps the test meaningful: a small cap would make the loop too short to be a burst and could
    // hide guides crowding out players.
    ASSERT_GT(cap, 80);
    int guides_seen = 0;
    for (int p = 1; p <= cap; ++p) {
        // Player ids run from 1 to the cap without repeats, so each call is a new join. A zero
        // skeleton_id in the welcome message is how a refusal is recognised.
        const WelcomeMsg w = hub.add_player(static_cast<uint64_t>(p), 1, nullptr, true);
        ASSERT_NE(w.skeleton_id, 0u) << "join " << p << " of " << cap << " refused";
        // Adds up the guides present after each join, so one guide standing through ten joins
        // counts ten times. The total says only whether guides appeared, and is compared with zero
        // for that reason.
        for (const ArenaSim::CombatantSlot& s : h.slots) guides_seen += s.active == 1 && std::strcmp(s.state.name, "Risen Ferryman") == 0;
        // One step runs between joins, with the time moving from 1001 upwards, so the region's own
        // logic gets a turn while it fills.
        hub.step(1000 + p);
    }
    EXPECT_GT(guides_seen, 0) << "newcomers were met by guides";
    // Counted after the last step, so it also shows that no admitted player lost a slot to a guide
    // later on.
    EXPECT_EQ(h.player_count(), cap);
    EXPECT_EQ(hub.add_player(static_cast<uint64_t>(cap + 1), 1, nullptr, true).skeleton_id, 0u) << "then it is full";
}

// What the hub admits as the server starts it: the two Barrow Thralls keep
// their slots, so 94 players get in and the 95th is told the region is full.
// A ring duelist a player summons from a plate takes a town NPC's slot and
// keeps it while it lives: with both plates stood on, 92 players fill the hub.
TEST(RegionManagerConstruction, ThrallsAndLivingDuelistsHoldHubSlots) {
    struct Case { const char* name; int players; bool plates; };
    // Both rows account for the same 96 slots: 94 players plus 2 thralls, and 92 players plus 2
    // thralls plus 2 living duelists.
    for (const Case& c : {Case{"as started", 94, false}, Case{"two duelists risen", 92, true}}) {
        RegionManager hub(0);
        hub.set_local_sandbox_mode(true);
        ArenaSim& h = *hub.region_sim(kHubRegionId);
        h.spawn_gloaming_barrows_bots();
        for (int p = 1; p <= c.players; ++p)
            ASSERT_NE(hub.add_player(static_cast<uint64_t>(p), 1, nullptr, false).skeleton_id, 0u) << c.name << " " << p;
        if (c.plates) {
            // The graveyard pit's plate and the pirate cove's.
            for (ArenaSim::CombatantSlot& s : h.slots) {
                // Players 1 and 2 are put on the plates by writing their positions directly, so no
                // movement has to be simulated. They must have joined first, which the loop above
                // guarantees.
                if (s.active == 1 && s.state.player_id == 1) s.state.pos = Vec3{8.4f, 9.5f, 1.5f};
                if (s.active == 1 && s.state.player_id == 2) s.state.pos = Vec3{-65.4f, 0.8f, 31.5f};
            }
            // Sixty steps at times 1000 to 1944, 16 apart, give the plates time to react and the
            // duelists time to appear.
            for (int k = 0; k < 60; ++k) hub.step(1000 + 16 * k);
            int duelists = 0;
            for (const ArenaSim::CombatantSlot& s : h.slots) duelists += s.active == 1 && s.ring_duelist == 1;
            EXPECT_EQ(duelists, 2) << c.name;
        }
        // Checked before the refused join: the duelists must have displaced other combatants and
        // not one of the players.
        EXPECT_EQ(h.player_count(), c.players) << c.name;
        // Id 1000 lies outside the ids used above, so this is a genuine extra join and not a
        // repeat by somebody already inside.
        EXPECT_EQ(hub.add_player(1000, 1, nullptr, false).skeleton_id, 0u) << c.name << ": then the hub is full";
    }
}

TEST(RegionMakers, NewRegionsCopyTheHubTuning) {
    RegionManager hub(0);
    ArenaSim& h = *hub.region_sim(kHubRegionId);
    // The hub's values are changed before the makers run, since a maker takes the tuning over when
    // it creates the region. Both the tuning and the anatomy settings are covered, and exact
    // equality is right because the numbers are copied, not computed.
    h.tuning.defence_cone_cos = 0.5f;
    h.tuning.stamina_regen_per_s = 3.0f;
    h.tuning.cftp_enabled = false;
    h.tuning.tuning_flag_b = false;
    h.tuning.tuning_flag_c = false;
    h.tuning.ruleset = 1;
    h.anatomy.fall_break_fraction = 0.9f;
    ArenaSim& crypt = hub.ensure_crypt_region(12345, ArenaId::PersonalCrypt, "", nullptr);
    EXPECT_EQ(crypt.tuning.defence_cone_cos, 0.5f);
    EXPECT_EQ(crypt.tuning.stamina_regen_per_s, 3.0f);
    EXPECT_FALSE(crypt.tuning.cftp_enabled);
    EXPECT_FALSE(crypt.tuning.tuning_flag_b);
    EXPECT_TRUE(crypt.tuning.tuning_flag_c);  // the third mode byte stays the region's own
    EXPECT_EQ(crypt.tuning.ruleset, 1);
    EXPECT_EQ(crypt.anatomy.fall_break_fraction, 0.9f);
    const ArenaSim& ocean = hub.ensure_ocean_region();
    EXPECT_EQ(ocean.tuning.defence_cone_cos, 0.5f);
    EXPECT_EQ(ocean.arena, ArenaId::OpenOcean);
    EXPECT_EQ(ocean.bots_aggressive, 1);
    EXPECT_EQ(ocean.respawn_ai, 0);
    // The id lookup must reach the very object the maker returned, not an equal second region.
    EXPECT_EQ(&ocean, hub.region_sim(kOceanRegionId));
}

TEST(RegionMakers, CryptOwnersAreRecordedOnlyForKeyedPersonalCrypts) {
    RegionManager hub(0);
    hub.ensure_crypt_region(20000, ArenaId::PersonalCrypt, "", nullptr);
    // The only one of the three calls that meets both conditions, a personal crypt and a non-empty
    // key. The call before it lacks the key and the one after it has a key but a different arena.
    hub.ensure_crypt_region(20001, ArenaId::PersonalCrypt, "wk-1", nullptr);
    hub.ensure_crypt_region(20002, ArenaId::WhaleBelly, "whale_belly", nullptr);
    EXPECT_EQ(hub.personal_crypt_owners.count(20000), 0u);
    EXPECT_EQ(hub.personal_crypt_owners.at(20001), "wk-1");
    EXPECT_EQ(hub.personal_crypt_owners.count(20002), 0u);
    EXPECT_EQ(hub.region_sim(20001)->arena, ArenaId::PersonalCrypt);
    EXPECT_EQ(hub.region_sim(20001)->layout_active, 0);
}

TEST(RegionMakers, EveryMakerIsIdempotent) {
    RegionManager hub(0);
    // Three deeds for the three branches of the deed maker: a guild fortress, a homestead with an
    // owner, and one with neither. Id 640000 in the table below has no deed at all, which makes a
    // fourth.
    hub.deeded_landmasses.push_back({});
    hub.deeded_landmasses.back().region_id = 611206;
    hub.deeded_landmasses.back().fortress = 1;
    hub.deeded_landmasses.back().guild_id = "g-1";
    hub.deeded_landmasses.push_back({});
    hub.deeded_landmasses.back().region_id = 623063;
    hub.deeded_landmasses.back().owner_key = 99;
    hub.deeded_landmasses.back().landmass_id = "lm-2";
    hub.deeded_landmasses.push_back({});
    hub.deeded_landmasses.back().region_id = 602646;
    // Makers return different types, so each is wrapped to yield the region's address as an
    // untyped pointer that can be compared. A null result would mean that no region was made.
    struct Maker { const char* name; std::function<const void*()> call; };
    const Maker makers[] = {
        {"crypt", [&] { return static_cast<const void*>(&hub.ensure_crypt_region(30000, ArenaId::PersonalCrypt, "k", nullptr)); }},
        {"ocean", [&] { return static_cast<const void*>(&hub.ensure_ocean_region()); }},
        {"whale belly", [&] { return static_cast<const void*>(&hub.ensure_whale_belly_region()); }},
        {"island dungeon", [&] { return hub.region_sim(hub.ensure_island_dungeon_region(300002, 77, 2)); }},
        {"ruins", [&] { return static_cast<const void*>(&hub.ensure_island_ruins_region(249384, 1, 2, 3, -2, "s7")); }},
        {"biome island", [&] { return static_cast<const void*>(&hub.ensure_biome_island_region(IslandBiome::Wind)); }},
        {"sea ring 5", [&] { return static_cast<const void*>(&hub.ensure_sea_ring_island_region(5)); }},
        {"sea ring 1", [&] { return static_cast<const void*>(&hub.ensure_sea_ring_island_region(1)); }},
        {"quest island", [&] { return static_cast<const void*>(&hub.ensure_quest_island_region(4)); }},
        {"fortress deed", [&] { return static_cast<const void*>(&hub.ensure_deeded_landmass_region(611206)); }},
        {"homestead deed", [&] { return static_cast<const void*>(&hub.ensure_deeded_landmass_region(623063)); }},
        {"ownerless deed", [&] { return static_cast<const void*>(&hub.ensure_deeded_landmass_region(602646)); }},
        {"no deed", [&] { return static_cast<const void*>(&hub.ensure_deeded_landmass_region(640000)); }},
    };
    // The makers share one manager, so each is repeated while the regions of those before it are
    // still live.
    for (const Maker& m : makers) {
        const void* first = m.call();
        ASSERT_NE(first, nullptr) << m.name;
        // The snapshot is taken after the first call, which is free to create things. Only what
        // the second call changes counts against the maker.
        const size_t regions = hub.regions.size();
        const uint32_t next_dungeon = hub.next_dungeon_region_id;
        const uint64_t seeds = hub.dungeon_seed_counter;
        size_t spawned = 0;
        // Spawns are summed over all regions, not just the maker's own, so a repeated call that
        // populated some other region would be noticed too.
        for (auto& [id, sim] : hub.regions) spawned += spawns(hub, id).size();
        // Comparing addresses shows that the region was neither rebuilt elsewhere nor duplicated.
        // It relies on regions keeping their place in memory when others are added.
        EXPECT_EQ(m.call(), first) << m.name;
        EXPECT_EQ(hub.regions.size(), regions) << m.name;
        EXPECT_EQ(hub.next_dungeon_region_id, next_dungeon) << m.name;
        EXPECT_EQ(hub.dungeon_seed_counter, seeds) << m.name;
        // A second call could return the same region and still place its monsters again; only this
        // recount would reveal that.
        size_t spawned_again = 0;
        for (auto& [id, sim] : hub.regions) spawned_again += spawns(hub, id).size();
        EXPECT_EQ(spawned_again, spawned) << m.name;
    }
}

TEST(RegionMakers, IslandDungeonDepthZeroIsDepthOne) {
    RegionManager hub(0);
    const uint64_t a = hub.ensure_island_dungeon_region(300003, 0, 0);
    const uint64_t b = hub.ensure_island_dungeon_region(300003, 0, 1);
    const uint64_t c = hub.ensure_island_dungeon_region(300003, 0, 2);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The key packs the island id above an 8-bit depth: 300003 * 256 + 1 = 76800769. Depth 0 is
    // stored under 1, so both spellings find one entry.
    EXPECT_EQ(hub.island_dungeons.at((300003ull << 8) | 1), a);
    // Depth 1 of seedless island 300003: g = 300003 ^ 0x7E330D00, h = 0.
    const uint64_t g = 300003ull ^ 0x7E330D00ull;
    // 300003 ends in binary 11 and the constant ends in 00, so p is 3. The arena value is then 5 +
    // 3 = 8, and the second monster's archetype is 3 + 1 = 4.
    const uint8_t p = static_cast<uint8_t>(g & 3);
    const ArenaSim& sim = *hub.region_sim(a);
    EXPECT_EQ(sim.arena, static_cast<ArenaId>(5 + p));
    EXPECT_EQ(sim.procgen_desc, (ProcgenDesc{2, 1, p, 0, 1, g}));
    EXPECT_EQ(spawn_names(hub, a), (std::vector<std::string>{"Deep-Vein Shambler", "Subterranean Delver", "Stratum Overseer"}));
    EXPECT_EQ(spawns(hub, a)[1].archetype, p + 1);
    // A reclaimed island dungeon is made afresh under a new id.
    hub.regions.erase(a);
    // The map entry still names the erased region at this point. The maker has to notice that the
    // id no longer leads to a simulation and replace the entry instead of returning a dead id.
    const uint64_t again = hub.ensure_island_dungeon_region(300003, 0, 1);
    EXPECT_NE(again, a);
    EXPECT_EQ(hub.island_dungeons.at((300003ull << 8) | 1), again);
}

TEST(RegionMakers, MegadungeonDepths) {
    struct Case {
        uint8_t depth, variant;
        ArenaId arena;
        uint8_t kind, depth_byte, palette;
        std::vector<std::string> names;
    };
    // The depth byte rises in bands: 1 through depth 2, 2 for depths 3 to 5, 3 for depths 6 to 8.
    // The palette follows the arena, with earth 0, wind 1, fire 2 and aether 3. At depth 4 all
    // three variants are listed because each gives a different roster.
    const Case cases[] = {
        {0, 0, ArenaId::DungeonEarth, 1, 1, 0, {"Labyrinth Shambler", "Crypt Shambler"}},
        {1, 2, ArenaId::DungeonEarth, 1, 1, 0, {"Labyrinth Shambler", "Crypt Shambler"}},
        {2, 1, ArenaId::DungeonWind, 1, 1, 1, {"Labyrinth Shambler", "Crypt Shambler"}},
        {3, 1, ArenaId::DungeonFire, 2, 2, 2, {"Karst Brute", "Flooded Bone-Mender"}},
        {3, 2, ArenaId::DungeonWind, 2, 2, 1, {"Karst Brute", "Flooded Bone-Mender"}},
        {4, 1, ArenaId::DungeonAether, 2, 2, 3, {"Void Archon"}},
        {4, 0, ArenaId::DungeonFire, 2, 2, 2, {"Karst Brute", "Flooded Bone-Mender"}},
        {4, 2, ArenaId::DungeonFire, 2, 2, 2, {"Karst Brute", "Flooded Bone-Mender", "Cenote Stalker"}},
        {5, 0, ArenaId::DungeonAether, 2, 2, 3, {"Void Archon"}},
        {6, 0, ArenaId::DungeonFire, 2, 3, 2, {"Magma Phalanx", "Crystal Elementalist", "Obsidian Sentinel"}},
        {7, 1, ArenaId::DungeonFire, 2, 3, 2, {"Magma Phalanx", "Crystal Elementalist", "Obsidian Sentinel"}},
        {8, 1, ArenaId::DungeonAether, 2, 3, 3, {"Void Archon", "Crystal Elementalist"}},
    };
    for (const Case& c : cases) {
        // A new manager per row makes each allocation the first one, which fixes the id at 100000
        // and the seed counter at 1.
        RegionManager hub(0);
        // Output argument of the call below. It starts at an arena that no row expects, so a maker
        // that forgot to write it would fail.
        ArenaId arena = ArenaId::TempleCourtyard;
        const uint64_t id = hub.allocate_megadungeon_depth_region(c.depth, arena, c.variant);
        const std::string label = "depth " + std::to_string(c.depth) + " variant " + std::to_string(c.variant);
        ASSERT_EQ(id, 100000u) << label;
        EXPECT_EQ(hub.next_dungeon_region_id, 100001u) << label;
        EXPECT_EQ(arena, c.arena) << label;
        const ArenaSim& sim = *hub.region_sim(id);
        EXPECT_EQ(sim.arena, c.arena) << label;
        EXPECT_EQ(sim.procgen_desc.kind, c.kind) << label;
        EXPECT_EQ(sim.procgen_desc.depth, c.depth_byte) << label;
        EXPECT_EQ(sim.procgen_desc.palette, c.palette) << label;
        // This descriptor field carries the depth, raised to at least 1, and not the variant
        // passed to the call: depth 0 gives 1 and depth 6 gives 6.
        EXPECT_EQ(sim.procgen_desc.variant, std::max<uint8_t>(c.depth, 1)) << label;
        // The expected seed is recomputed because the instance id differs between managers. The 1
        // is the seed counter's value for a first allocation.
        EXPECT_EQ(sim.procgen_desc.seed, make_dungeon_seed(hub.server_instance_id, 1, c.arena, id)) << label;
        EXPECT_EQ(spawn_names(hub, id), stored(c.names)) << label;
        EXPECT_EQ(sim.bots_aggressive, 1) << label;
        EXPECT_EQ(sim.respawn_ai, 0) << label;
    }
}

TEST(RegionMakers, MegadungeonMonsterArchetypesAndLoadouts) {
    RegionManager hub(0);
    ArenaId arena{};
    const uint64_t id = hub.allocate_megadungeon_depth_region(6, arena, 0);
    // The returned vector is a temporary kept alive by the const reference. It is a snapshot, so
    // later changes in the region would not show in it.
    const std::vector<SpawnRecord>& s = spawns(hub, id);
    ASSERT_EQ(s.size(), 3u);
    const int want[3][2] = {{3, 1}, {3, 3}, {1, 2}};  // archetype, loadout
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s[i].archetype, want[i][0]) << i;
        EXPECT_EQ(s[i].loadout, want[i][1]) << i;
    }
    const ArenaSim& sim = *hub.region_sim(id);
    // The third monster stands on the layout's third spawn point, or on a fixed spot when the
    // level offers fewer than three. Only x and z are compared below, leaving the height open.
    const Vec3 third = sim.layout.mob_spawn_points.size() >= 3 ? sim.layout.mob_spawn_points[2] : Vec3{0.0f, 0.05f, -7.2f};
    EXPECT_EQ(s[2].pos.x, third.x);
    EXPECT_EQ(s[2].pos.z, third.z);
}

TEST(RegionMakers, RaidDepthsCycleTheBosses) {
    // Both cycles count from depth 9, bosses in threes and palettes in fours. Depth 13 is 4 steps
    // on, giving boss 1 and palette 0; depth 255 is 246 steps on, giving boss 0 and palette 2, and
    // tests the top of the byte.
    const struct { uint8_t depth; uint8_t boss; uint8_t palette; } cases[] = {
        {9, 0, 0}, {10, 1, 1}, {11, 2, 2}, {12, 0, 3}, {13, 1, 0}, {255, 0, 2}};
    for (const auto& c : cases) {
        RegionManager hub(0);
        ArenaId arena{};
        const uint64_t id = hub.allocate_megadungeon_depth_region(c.depth, arena, 1);
        EXPECT_EQ(arena, ArenaId::RaidSanctum);
        const ArenaSim& sim = *hub.region_sim(id);
        EXPECT_EQ(sim.procgen_desc, (ProcgenDesc{4, 4, c.palette, 0, c.depth,
                                                 make_dungeon_seed(hub.server_instance_id, 1, ArenaId::RaidSanctum, id)}));
        const std::vector<SpawnRecord>& s = spawns(hub, id);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s[0].kind, 2) << "boss first";
        // Bosses take archetypes 5 to 7, the same range spawns() uses to report kind 2, so the two
        // must be changed together.
        EXPECT_EQ(s[0].archetype, 5 + c.boss) << int(c.depth);  // Talos, hydra, lich
        // The escort needs two layout spawn points; with fewer only the boss stands.
        const size_t points = sim.layout_active ? sim.layout.mob_spawn_points.size() : 0;
        EXPECT_EQ(s.size(), points >= 2 ? 3u : 1u);
    }
}

TEST(RegionMakers, ElementDungeons) {
    const struct { ArenaId arena; std::vector<std::string> names; } cases[] = {
        {ArenaId::DungeonEarth, {"Basalt Warden", "Granite Sentinel"}},
        {ArenaId::DungeonWind, {"Gale Wraith", "Tempest Stalker"}},
        {ArenaId::DungeonFire, {"Cinder Templar", "Ember Executioner"}},
        {ArenaId::DungeonAether, {"Void Archon"}},
    };
    // One manager serves all four arenas, so the ids must come out consecutively from 100000 to
    // 100003.
    RegionManager hub(0);
    uint64_t want_id = 100000;
    for (const auto& c : cases) {
        const uint64_t id = hub.allocate_dungeon_region(c.arena, ProcgenKind::KarstCavern);
        EXPECT_EQ(id, want_id++);
        EXPECT_EQ(hub.region_sim(id)->procgen_desc.kind, 2);
        // The expected names are compared without stored(), so they have to fit the record uncut.
        EXPECT_EQ(spawn_names(hub, id), c.names);
    }
}

TEST(RegionMakers, DungeonIdsWrapAndSkipLiveRegions) {
    RegionManager hub(0);
    // Starts at the last id of the dungeon range, so the next allocation has to wrap to 100000.
    // That id is live and 100001 is still referenced, so 100002 is handed out and the counter
    // moves on to 100003.
    hub.next_dungeon_region_id = 199999;
    EXPECT_EQ(hub.allocate_dungeon_region(ArenaId::DungeonEarth, ProcgenKind::CryptDungeon), 199999u);
    hub.ensure_crypt_region(100000, ArenaId::DungeonEarth, "", nullptr);  // still live
    hub.depth_regions[3] = 100001;                                      // still named by the megadungeon
    EXPECT_EQ(hub.allocate_dungeon_region(ArenaId::DungeonEarth, ProcgenKind::CryptDungeon), 100002u);
    EXPECT_EQ(hub.next_dungeon_region_id, 100003u);
    EXPECT_EQ(hub.region_sim(200000), nullptr);  // never the ruins range
}

TEST(RegionMakers, IslandRuins) {
    RegionManager hub(0);
    // The island's own seed comes from its chart position, 3 and -2, and forms the base of both
    // expected ruin seeds.
    const uint64_t isle_seed = procedural_sea_island(kDefaultOceanSeed, 3, -2).seed;
    const ArenaSim& plain = hub.ensure_island_ruins_region(244499, 0, 0, 3, -2, "");
    EXPECT_EQ(plain.procgen_desc, (ProcgenDesc{3, 1, 1, 0, 0, isle_seed}));
    EXPECT_EQ(spawn_names(hub, 244499), (std::vector<std::string>{"Aqueduct Raider", "GrottoCorsair", "Citadel Captain"}));
    // Here 7 and 3 become 4 and 4 in the descriptor, while 0 and 0 became 1 and 1 above, so the
    // large value is held to 4. The seed text is hashed together with the position and mixed into
    // the island seed by XOR.
    const ArenaSim& seeded = hub.ensure_island_ruins_region(249384, 7, 3, 3, -2, "s7");
    EXPECT_EQ(seeded.procgen_desc, (ProcgenDesc{3, 4, 4, 0, 0, isle_seed ^ fnv1a64("3,-2:s7")}));
    EXPECT_EQ(spawn_names(hub, 249384).back(), "Aether Archon");
    EXPECT_EQ(spawns(hub, 249384)[0].archetype, 4);
    EXPECT_EQ(seeded.respawn_ai, 0);
}

TEST(RegionMakers, CoastalIslandsAndCentres) {
    RegionManager hub(0);
    const ChartedSeaIslands islands = charted_sea_islands(kDefaultOceanSeed);
    ArenaSim& wind = hub.ensure_biome_island_region(IslandBiome::Wind);
    EXPECT_EQ(&wind, hub.region_sim(300002));
    EXPECT_EQ(wind.procgen_desc, (ProcgenDesc{3, 2, 2, 0, 0, islands[1].seed}));
    // Coastal guardians come back after they die, unlike the monsters of the ruins and megadungeon
    // regions, which expect 0 here.
    EXPECT_EQ(wind.respawn_ai, 1);
    const std::vector<SpawnRecord>& guards = spawns(hub, 300002);
    // The exact count comes first because the name loop after it would accept an empty list.
    ASSERT_EQ(guards.size(), 3u);
    for (const SpawnRecord& g : guards) EXPECT_EQ(g.name, stored(island_biome_config(IslandBiome::Wind).guardian));
    ASSERT_EQ(wind.ships.size(), 2u);
    EXPECT_EQ(wind.ships[0].net.hull_class, 1);
    EXPECT_EQ(wind.ships[1].net.pos.z, island_biome_config(IslandBiome::Wind).trail_end_z + 16.5f);
    // Both guard ships ride anchored in safe water, as the harbour's ships do.
    for (const ArenaSim::ShipSlot& ship : wind.ships)
        EXPECT_EQ(ship.net.flags & (shipf::kFlagProtected | shipf::kFlagAnchored), shipf::kFlagProtected | shipf::kFlagAnchored);
    EXPECT_EQ(&hub.ensure_sea_ring_island_region(7), &wind);  // ring 7 is island 1
    ArenaSim& ring4 = hub.ensure_sea_ring_island_region(4);
    EXPECT_EQ(&ring4, hub.region_sim(300020));
    Vec3 c{};
    ASSERT_TRUE(hub.lookup_coastal_region_ocean_center(300020, c));
    EXPECT_EQ(c.x, islands[4].pos.x);
    ASSERT_TRUE(hub.lookup_coastal_region_ocean_center(kHubRegionId, c));
    EXPECT_EQ(c.x, 0.0f);
    // Marker values: a failed lookup must return false and leave the caller's vector as it was,
    // which the unchanged 5 confirms.
    c = Vec3{5.0f, 5.0f, 5.0f};
    EXPECT_FALSE(hub.lookup_coastal_region_ocean_center(300000, c));
    EXPECT_EQ(c.x, 5.0f);
    hub.ensure_biome_island_region(IslandBiome::HomeFjord);
    EXPECT_FALSE(hub.lookup_coastal_region_ocean_center(300000, c));  // no centre for biome 0
    // The home fjord uses a fixed seed instead of one taken from the charted islands.
    EXPECT_EQ(hub.region_sim(300000)->procgen_desc.seed, 0x7E860001ull);
}

TEST(RegionMakers, GuildFortressDeed) {
    RegionManager hub(0);
    // Zero attackers is below the permitted range and comes out as a cap of 1. The second fortress
    // below uses 90 and gets 64, so both ends of the clamp are covered.
    hub.siege_settings.max_attackers = 0;
    hub.siege_settings.window_mode = 2;  // always open: window id 1
    RegionManager::DeededLandmassEntry deed;
    deed.region_id = 611206;
    deed.fortress = 1;
    deed.guild_id = "guild-abc";
    deed.guild_name = "Ossuary";
    deed.q = 2;
    deed.r = -4;
    deed.tier = 0;
    deed.landmass_id = "lm-9";
    deed.starter_mine_iron_remaining = 40;
    deed.dungeon_cleared_stratum = 2;
    deed.owner_key = 4411;
    // The list stores a copy, so the same variable can be edited further down for a second
    // fortress without touching this deed.
    hub.deeded_landmasses.push_back(deed);
    const ArenaSim& fort = hub.ensure_deeded_landmass_region(611206);
    // The deed's holder owns the fortress island (its builds, vault and traps).
    EXPECT_EQ(fort.personal_island.owner_id, 4411u);
    EXPECT_EQ(fort.arena, ArenaId::GuildFortress);
    EXPECT_EQ(fort.procgen_desc, (ProcgenDesc{5, 4, 0, 0, 0, 0xF0270001ull}));
    EXPECT_STREQ(fort.personal_island.name, "Ossuary Bastion");
    // Tier 0 is raised to stage 1, while its stores stay at zero. Tier 5 below passes through
    // unchanged as stage 5.
    EXPECT_EQ(fort.personal_island.tech_stage, 1);
    EXPECT_EQ(fort.island_attacker_cap, 1);
    EXPECT_EQ(fort.personal_island.timber, 0);
    EXPECT_EQ(fort.fortress_gate_hit_points, 500.0f);
    EXPECT_EQ(fort.fortress_gate_max_hit_points, 500.0f);
    EXPECT_EQ(fort.landmass_id, "lm-9");
    EXPECT_EQ(fort.starter_mine_iron_remaining(), 40);
    EXPECT_EQ(fort.cleared_stratum, 2);
    const RegionManager::GuildFortressState& state = hub.guild_fortresses.at(611206);
    EXPECT_EQ(state.guild_hash, guild_id_hash32("guild-abc"));
    EXPECT_EQ(state.last_window_id, 1u);
    EXPECT_EQ(fort.fortress.guild_id, state.guild_hash);
    for (const SpawnRecord& s : spawns(hub, 611206)) {
        EXPECT_EQ(s.name, "Fortress Garrison");
        // The lookup is a non-const method and fort is a const reference. The maker returns a
        // mutable simulation, so the cast is legal, and the result is only read.
        const CombatantState* c = const_cast<ArenaSim&>(fort).find_combatant(s.entity_id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->guild_id, state.guild_hash);
    }
    // One guard stands on each spawn point of the layout, and none without a layout. The count is
    // needed because the loop above would accept an empty garrison.
    EXPECT_EQ(spawns(hub, 611206).size(), fort.layout_active ? fort.layout.mob_spawn_points.size() : 0u);
    Vec3 c{};
    ASSERT_TRUE(hub.lookup_coastal_region_ocean_center(611206, c));
    EXPECT_EQ(c.x, 0.0f);  // 1000 * (2 + -4 / 2)
    // The hex row sets z at 1000 * -4 * 0.866, about -3464. The column has no part in z, and in x
    // it is cancelled by half the row.
    EXPECT_EQ(c.z, static_cast<float>(1000.0 * -4 * 0.8660254037844386));

    // The second deed reuses the first one's remaining fields and changes the id, the tier and the
    // guild name. With the name cleared, the island falls back to "Guild Bastion".
    deed.region_id = 611207;
    deed.tier = 5;
    deed.guild_name.clear();
    hub.siege_settings.max_attackers = 90;
    hub.deeded_landmasses.push_back(deed);
    // The fortress keeps its towers, keep and gate (and their fire structures)
    // through its island configuration; the gate shows the gate's 500 of 500.
    ASSERT_EQ(fort.buildings.size(), 4u);
    EXPECT_EQ(fort.buildings[3].net.kind, kFortressGateKindCode);
    // A full gate reads 1000 here although it has 500 hit points, so this word must not be taken
    // for the hit points themselves.
    EXPECT_EQ(fort.buildings[3].net.destructible_word, 1000);
    ASSERT_EQ(fort.fire.structures.size(), 3u);
    EXPECT_STREQ(fort.fire.structures[2].name, "Cut-Stone Keep");
    EXPECT_EQ(fort.fire.structures[0].owner_guild, state.guild_hash);

    const PersonalIslandNet& big = hub.ensure_deeded_landmass_region(611207).personal_island;
    EXPECT_STREQ(big.name, "Guild Bastion");
    EXPECT_EQ(big.tech_stage, 5);
    EXPECT_EQ(hub.region_sim(611207)->island_attacker_cap, 64);
    EXPECT_EQ(big.timber, 200);
    EXPECT_EQ(big.cut_stone, 200);
    EXPECT_EQ(big.iron, 80);
    EXPECT_EQ(big.worker_supply_cap, 6);
}

TEST(RegionMakers, HomesteadDeeds) {
    RegionManager hub(0);
    RegionManager::DeededLandmassEntry owned;
    owned.region_id = 623063;
    owned.owner_key = 772;
    owned.landmass_id = "lm-1";
    owned.owner_warrior_key = "wk-772";
    hub.deeded_landmasses.push_back(owned);
    ArenaSim& island = hub.ensure_deeded_landmass_region(623063);
    // A deed with an owner leads to the island kept under the owner's id, so the simulation is not
    // found under the deed's own 623063. The deed's names and keys are then written onto that
    // island.
    EXPECT_EQ(&island, hub.region_sim(609105));  // the owner's personal island
    EXPECT_STREQ(island.personal_island.name, "Outer Homestead");
    EXPECT_EQ(island.island_id, "lm-1");
    EXPECT_EQ(island.owner_warrior_id, "wk-772");
    EXPECT_EQ(island.landmass_id, "lm-1");
    EXPECT_EQ(island.personal_island.owner_id, 772u);
    EXPECT_TRUE(island.identity_known);

    // No owner key is set, so this deed takes the wild branch: a fixed seed, the deed's own island
    // name and trees placed as obstacles.
    RegionManager::DeededLandmassEntry wild;
    wild.region_id = 623064;
    wild.island_name = "Saltmarsh";
    hub.deeded_landmasses.push_back(wild);
    const ArenaSim& w = hub.ensure_deeded_landmass_region(623064);
    EXPECT_EQ(w.procgen_desc, (ProcgenDesc{6, 2, 0, 0, 0, 0x7E810001ull}));
    EXPECT_STREQ(w.personal_island.name, "Saltmarsh");
    EXPECT_EQ(w.island_obstacles.size(), 12u) << "the wild ecology's trees";
    // A deed names its landmass even without a holder: the island's identity is known.
    EXPECT_TRUE(w.identity_known);

    // An id without a deed still yields a usable region, a plain personal island with no generated
    // layout, so the caller receives a reference in this case too.
    const ArenaSim& bare = hub.ensure_deeded_landmass_region(640001);
    EXPECT_EQ(bare.arena, ArenaId::PersonalIsland);
    EXPECT_EQ(bare.layout_active, 0);
}

TEST(RegionMakers, CollidingOwnersGetTheirOwnIslands) {
    RegionManager hub(0);
    // Keys "personal_island:772" and "personal_island:800" hash to one id.
    ArenaSim* first = hub.ensure_personal_island_region(772, "First");
    // The hashed id is already held by owner 772, so this island moves on to the next free one,
    // 609106.
    ArenaSim* second = hub.ensure_personal_island_region(800, "Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, hub.region_sim(609105));
    EXPECT_EQ(second, hub.region_sim(609106));
    EXPECT_EQ(first->personal_island.owner_id, 772u);
    EXPECT_EQ(second->personal_island.owner_id, 800u);
    // A repeat call must recognise owner 800 at the moved id. Looking only at the hashed id would
    // find the wrong owner's island and might claim a third one.
    EXPECT_EQ(hub.ensure_personal_island_region(800, "Second"), second);
    EXPECT_EQ(hub.personal_island_region_id(772), 609105u);
    // A deed whose key meets an island's id ("deeded_hex:-296,171" hashes to 609105 too)
    // goes past both; keys that meet nothing keep their hashed ids.
    EXPECT_EQ(hub.deeded_landmass_region_id(-296, 171), 609107u);
    // These ids are fixed results of hashing each key. A change to the key text or to an id range
    // would give existing places new ids, and these constants would expose it.
    EXPECT_EQ(hub.deeded_landmass_region_id(5, -3), 623063u);
    EXPECT_EQ(hub.island_ruins_region_id(3, -2, 1, 2, "s7"), 249384u);
    EXPECT_EQ(hub.raid_sanctum_region_id(3, -2, 1, 2, "s7"), 424404u);
    EXPECT_EQ(hub.guild_fortress_region_id(77, -1, 4), 547655u);
    // Once the first island's region is gone its id is free again; the others keep theirs.
    hub.regions.erase(609105);
    // Two steps are needed: erasing drops the simulation, and this call gives up the id's claim.
    // Owner 800 must not slide down into the gap, or its live island would no longer be found.
    hub.release_place_region_id(609105);
    EXPECT_EQ(hub.personal_island_region_id(800), 609106u);
    EXPECT_EQ(hub.deeded_landmass_region_id(-296, 171), 609107u);
    // The expected id is computed with the hash helper, showing that a key without a collision
    // gets exactly its hashed id.
    EXPECT_EQ(hub.personal_island_region_id(4242), hashed_region_id(kHomesteadIds, "personal_island:4242"));
}

TEST(RegionMakers, WhaleBellyAndQuestIsland) {
    RegionManager hub(0);
    ArenaSim& belly = hub.ensure_whale_belly_region();
    EXPECT_EQ(&belly, hub.region_sim(kWhaleBellyRegionId));
    EXPECT_EQ(belly.arena, ArenaId::WhaleBelly);
    EXPECT_EQ(hub.personal_crypt_owners.count(kWhaleBellyRegionId), 0u);
    EXPECT_EQ(belly.layout_active, 1) << "the belly is a generated level";
    // Marks the belly as finished while no player is in it, the state in which the next call
    // regenerates it. The address stays the same, so references to the region remain valid across
    // the reset.
    belly.whale_belly.reaction_done = 1;
    EXPECT_EQ(&hub.ensure_whale_belly_region(), &belly);
    EXPECT_EQ(belly.whale_belly.reaction_done, 0) << "an empty, finished belly is generated afresh";

    ArenaSim& quest = hub.ensure_quest_island_region(12);
    // The region id is 800000 plus the number passed in, here 12.
    EXPECT_EQ(&quest, hub.region_sim(800012));
    EXPECT_EQ(quest.quest_site.contraption, 1);  // fitted out from the package
    EXPECT_EQ(quest.quest_site.basecamp, 1);
    const QuestIslandSpec& spec = weavers_crag_quest_package().island;
    Vec3 c{};
    ASSERT_TRUE(hub.lookup_coastal_region_ocean_center(800012, c));
    // The ocean centre comes from the chart position in the quest package, not from the island
    // number in the call.
    EXPECT_EQ(c.x, seachart_island_pos(spec.chart_q, spec.chart_r).x);
}

}  // namespace
}  // namespace tw
