#include "server/hub/travel/region_ids.h"
#include "server/hub/travel/region_manager.h"

#include <gtest/gtest.h>

#include <set>

namespace tw {
namespace {

// Expected ids computed outside this code base with a plain FNV-1a-64 over the
// literal key texts below.
TEST(RegionIds, PlaceKeysHashAsTheirTexts) {
    struct Case { const char* name; std::string key; uint64_t got; uint64_t want; };
    const Case cases[] = {
        {"ruins", "3,-2:1:2:s7", island_ruins_region_id(3, -2, 1, 2, "s7"), 249384},
        {"ruins without seed text", "0,0:0:0:", island_ruins_region_id(0, 0, 0, 0, ""), 244499},
        {"ruins, ring and tier unsigned", "-7,12:200:255:chart-9", island_ruins_region_id(-7, 12, 200, 255, "chart-9"), 251626},
        {"raid", "raid:3,-2:1:2:s7", raid_sanctum_region_id(3, -2, 1, 2, "s7"), 424404},
        {"raid, ring unsigned", "raid:-1,-1:255:3:x", raid_sanctum_region_id(-1, -1, 255, 3, "x"), 431508},
        {"fortress", "fortress:77:-1,4", guild_fortress_region_id(77, -1, 4), 547655},
        {"fortress extremes", "fortress:4294967295:-2147483648,2147483647",
         guild_fortress_region_id(4294967295u, INT32_MIN, INT32_MAX), 533872},
        {"personal island 0", "personal_island:0", personal_island_region_id(0), 608801},
        {"personal island", "personal_island:123456789", personal_island_region_id(123456789), 602646},
        {"personal island max key", "personal_island:18446744073709551615", personal_island_region_id(UINT64_MAX), 624482},
        {"deed", "deeded_hex:5,-3", deeded_landmass_region_id(5, -3), 623063},
        {"deed origin", "deeded_hex:0,0", deeded_landmass_region_id(0, 0), 611206},
        {"crypt", std::string("alice\x1F") + "crypt", personal_crypt_region_id("alice", "crypt"), 26044},
        {"crypt of empty texts", "\x1F", personal_crypt_region_id("", ""), 19886},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name << " key " << c.key;
    EXPECT_EQ(island_ruins_key(3, -2, 1, 2, "s7"), "3,-2:1:2:s7");
    EXPECT_EQ(guild_fortress_key(77, -1, 4), "fortress:77:-1,4");
    EXPECT_EQ(personal_crypt_key("a", "b"), std::string("a\x1F" "b"));
    EXPECT_EQ(fnv1a64("") % 50000, kEmptyCryptKeyHash);
}

TEST(RegionIds, FixedIdsAndRings) {
    EXPECT_EQ(biome_island_region_id(IslandBiome::Earth), 300001u);
    EXPECT_EQ(biome_island_region_id(IslandBiome::Aether), 300004u);
    EXPECT_EQ(quest_island_region_id(7), 800007u);
    const uint64_t ring_want[] = {300001, 300002, 300003, 300004, 300020, 300021, 300001, 300020};
    const uint64_t rings[] = {0, 1, 2, 3, 4, 5, 6, 10};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sea_ring_region_id(rings[i]), ring_want[i]) << "ring " << rings[i];
    EXPECT_EQ(sea_ring_region_id(UINT64_MAX), 300004u);  // UINT64_MAX mod 6 is 3
}

TEST(RegionIds, GuildHash) {
    EXPECT_EQ(guild_id_hash32(""), 0u);
    EXPECT_EQ(guild_id_hash32("guild-abc"), 3867966905u);
    // "ppkttia" is an FNV-1a-32 zero: it must not read as "no guild".
    EXPECT_EQ(fnv1a32("ppkttia"), 0u);
    EXPECT_EQ(guild_id_hash32("ppkttia"), 1u);
}

TEST(RegionIds, HomesteadIdsStayInTheirRange) {
    for (uint64_t k = 0; k < 3000; k += 7) EXPECT_TRUE(kHomesteadIds.contains(personal_island_region_id(k * 2654435761u)));
    for (int q = -40; q <= 40; q += 3) EXPECT_TRUE(kHomesteadIds.contains(deeded_landmass_region_id(q, -q * 5)));
}

TEST(RegionIds, KeyedClaimsProbePastAnotherOwnersId) {
    // "personal_island:772" and "personal_island:800" both hash to 609105.
    ASSERT_EQ(personal_island_region_id(772), 609105u);
    ASSERT_EQ(personal_island_region_id(800), 609105u);
    RegionKeyBook book;
    EXPECT_EQ(claim_keyed_region_id(book, kHomesteadIds, personal_island_key(772), personal_island_region_id(772)), 609105u);
    EXPECT_EQ(claim_keyed_region_id(book, kHomesteadIds, personal_island_key(800), personal_island_region_id(800)), 609106u);
    // Each owner gets its own id back; a key without a collision keeps its hash.
    EXPECT_EQ(claim_keyed_region_id(book, kHomesteadIds, personal_island_key(772), personal_island_region_id(772)), 609105u);
    EXPECT_EQ(claim_keyed_region_id(book, kHomesteadIds, personal_island_key(800), personal_island_region_id(800)), 609106u);
    EXPECT_EQ(claim_keyed_region_id(book, kHomesteadIds, deeded_landmass_key(5, -3), deeded_landmass_region_id(5, -3)), 623063u);
    // Releasing the first frees its id for others but leaves the second where it is.
    release_keyed_region_id(book, 609105);
    EXPECT_EQ(claim_keyed_region_id(book, kHomesteadIds, personal_island_key(800), personal_island_region_id(800)), 609106u);
    EXPECT_EQ(claim_keyed_region_id(book, kHomesteadIds, personal_island_key(772), personal_island_region_id(772)), 609105u);
    release_keyed_region_id(book, 123);  // not held: nothing
    EXPECT_EQ(book.key_of_id.size(), 3u);
}

// The hub hands a place its key's own id whenever no other key holds it, so a
// fresh hub's ids are exactly the id functions' results.
TEST(RegionIds, HubPlaceIdsAreTheKeysOwnIds) {
    RegionManager hub(0);
    struct Case { const char* name; uint64_t got; uint64_t want; };
    const Case cases[] = {
        {"ruins", hub.island_ruins_region_id(3, -2, 1, 2, "s7"), island_ruins_region_id(3, -2, 1, 2, "s7")},
        {"raid", hub.raid_sanctum_region_id(-1, -1, 255, 3, "x"), raid_sanctum_region_id(-1, -1, 255, 3, "x")},
        {"fortress", hub.guild_fortress_region_id(77, -1, 4), guild_fortress_region_id(77, -1, 4)},
        {"personal island", hub.personal_island_region_id(772), personal_island_region_id(772)},
        {"deed", hub.deeded_landmass_region_id(5, -3), deeded_landmass_region_id(5, -3)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    // A second key on a held id probes on from that id.
    EXPECT_EQ(hub.personal_island_region_id(800), personal_island_region_id(800) + 1);
}

TEST(RegionIds, KeyedClaimsWrapAndRefuseWhenFull) {
    const RegionIdRange tiny{900, 3};
    RegionKeyBook book;
    std::set<uint64_t> ids;
    for (const char* k : {"a", "b", "c"}) ids.insert(claim_keyed_region_id(book, tiny, k, hashed_region_id(tiny, k)));
    EXPECT_EQ(ids, (std::set<uint64_t>{900, 901, 902}));
    EXPECT_EQ(claim_keyed_region_id(book, tiny, "d", hashed_region_id(tiny, "d")), 0u);
    EXPECT_EQ(book.key_of_id.size(), 3u);
}

TEST(RegionIds, PersonalCryptAllocation) {
    std::unordered_map<uint64_t, std::string> owners;
    const uint64_t home = 10000 + fnv1a64("wk-1") % 50000;
    ASSERT_EQ(home, 46957u);
    EXPECT_EQ(allocate_personal_crypt_region_id(owners, "wk-1"), home);
    EXPECT_EQ(allocate_personal_crypt_region_id(owners, ""), 10000 + kEmptyCryptKeyHash);
    owners[home] = "other";
    owners[home + 1] = "third";
    EXPECT_EQ(allocate_personal_crypt_region_id(owners, "wk-1"), home + 2);
    owners[home] = "wk-1";
    EXPECT_EQ(allocate_personal_crypt_region_id(owners, "wk-1"), home);
    // Probing wraps from 59999 to 10000.
    std::unordered_map<uint64_t, std::string> edge{{59999, "x"}};
    const uint64_t at_end = 10000 + fnv1a64("warrior-7f3a") % 50000;
    ASSERT_EQ(at_end, 17881u);
    EXPECT_EQ(allocate_personal_crypt_region_id(edge, "warrior-7f3a"), at_end);
}

TEST(RegionIds, PersonalCryptOverflowAndExhaustion) {
    std::unordered_map<uint64_t, std::string> owners;
    for (uint64_t id = 10000; id < 60000; ++id) owners[id] = "someone";
    EXPECT_EQ(allocate_personal_crypt_region_id(owners, "wk-1"), 60000u);
    for (uint64_t id = 60000; id < 100000; ++id) owners[id] = "someone";
    owners[99999] = "wk-1";
    EXPECT_EQ(allocate_personal_crypt_region_id(owners, "wk-1"), 99999u);
    owners[99999] = "someone";
    // Every crypt belongs to another owner: no id, never someone else's crypt.
    EXPECT_EQ(allocate_personal_crypt_region_id(owners, "wk-1"), 0u);
}

TEST(RegionIds, DungeonCounterWrapsWithinItsRange) {
    uint32_t next = 100000;
    auto none = [](uint64_t) { return false; };
    EXPECT_EQ(take_dungeon_region_id(next, none), 100000u);
    EXPECT_EQ(next, 100001u);
    next = 199999;
    EXPECT_EQ(take_dungeon_region_id(next, none), 199999u);
    EXPECT_EQ(next, 100000u);
    // Live ids are skipped, across the wrap too.
    std::set<uint64_t> live{199998, 199999, 100000};
    next = 199998;
    EXPECT_EQ(take_dungeon_region_id(next, [&](uint64_t id) { return live.count(id) != 0; }), 100001u);
    EXPECT_EQ(next, 100002u);
    // Everything live: no id, counter unchanged.
    next = 150000;
    EXPECT_EQ(take_dungeon_region_id(next, [](uint64_t) { return true; }), 0u);
    EXPECT_EQ(next, 150000u);
}

TEST(RegionIds, DungeonSeed) {
    // Instance id "0123456789abcdef", counter 1, arena 5, salt 100000; and
    // counter 2, arena 12, salt 100001.
    EXPECT_EQ(make_dungeon_seed("0123456789abcdef", 1, ArenaId::DungeonEarth, 100000), 0xf773d5a0fedc09e4ull);
    EXPECT_EQ(make_dungeon_seed("0123456789abcdef", 2, ArenaId::RaidSanctum, 100001), 0x54d392515a84ab3aull);
    // A mix that equals the arena word would make seed 0: it takes the fixed stand-in.
    // Salt 0xfac74cf37bdefed1 with counter 0 and the empty instance id mixes to exactly 5 << 32.
    EXPECT_EQ(make_dungeon_seed("", 0, ArenaId::DungeonEarth, 0xfac74cf37bdefed1ull), 0x7E707070ull);
    EXPECT_EQ(make_dungeon_seed("", 0, ArenaId::DungeonWind, 0xfac74cf37bdefed1ull), (5ull << 32) ^ (6ull << 32));
}

}  // namespace
}  // namespace tw
