#include "client/session/level_sync.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

ProcgenDesc crypt_desc() {
    ProcgenDesc d;
    d.kind = 1;
    d.depth = 2;
    d.seed = 0x1234;
    return d;
}

TEST(LevelSync, LayoutKinds) {
    for (uint8_t k = 0; k < 12; ++k) {
        const bool want = k == 1 || k == 2 || (k >= 4 && k <= 7);
        EXPECT_EQ(descriptor_has_layout(k), want) << int(k);
    }
}

TEST(LevelSync, TheSameDescriptorGeneratesOnce) {
    LevelState level;
    sync_procgen_layout(level, crypt_desc(), false);
    ASSERT_TRUE(level.layout_present);
    ASSERT_FALSE(level.layout.chambers.empty());
    EXPECT_EQ(level.chambers_seen.size(), level.layout.chambers.size());
    EXPECT_EQ(level.links_seen.size(), level.layout.edges.size());
    EXPECT_EQ(level.chambers_seen[0], 1);
    // Mark the layout: a regeneration would wipe the mark.
    level.layout.spawn_pos = Vec3{99.0f, 99.0f, 99.0f};
    for (int i = 0; i < 60; ++i) sync_procgen_layout(level, crypt_desc(), false);
    EXPECT_EQ(level.layout.spawn_pos.x, 99.0f);
    // Another seed regenerates.
    ProcgenDesc other = crypt_desc();
    other.seed = 0x9999;
    sync_procgen_layout(level, other, false);
    EXPECT_NE(level.layout.spawn_pos.x, 99.0f);
}

TEST(LevelSync, AKindWithoutLayoutClearsItAndTheMapFlag) {
    LevelState level;
    sync_procgen_layout(level, crypt_desc(), false);
    level.map_opened_in_ocean = true;
    ProcgenDesc none;
    none.kind = 3;
    sync_procgen_layout(level, none, true);
    EXPECT_FALSE(level.layout_present);
    EXPECT_TRUE(level.layout.chambers.empty());
    EXPECT_TRUE(level.chambers_seen.empty());
    EXPECT_TRUE(level.links_seen.empty());
    EXPECT_TRUE(level.map_opened_in_ocean);  // kept in the open ocean
    none.seed = 5;
    sync_procgen_layout(level, none, false);
    EXPECT_FALSE(level.map_opened_in_ocean);
}

TEST(LevelSync, FloraFollowsTheIsland) {
    LevelState level;
    FloraState flora;
    // Biome island, descriptor seed 0, biome byte 3.
    level.desc.palette = 3;
    sync_client_flora_state(flora, level, ArenaId::BiomeIsland, false, nullptr);
    EXPECT_EQ(flora.island_arena, static_cast<uint8_t>(ArenaId::BiomeIsland));
    EXPECT_EQ(flora.island_biome, 3);
    EXPECT_EQ(flora.island_seed, 3ull * 977ull + 0x7E860001ull);
    EXPECT_EQ(flora.sim.seed, 3ull * 977ull + 0x7E860001ull);
    EXPECT_TRUE(flora.changed);
    // A snapshot with the applied revision decodes nothing, even a bad blob.
    flora.changed = false;
    WorldSnapshotMsg snap;
    snap.flora_revision = 0;
    snap.flora_blob = {1, 2, 3};
    sync_client_flora_state(flora, level, ArenaId::BiomeIsland, false, &snap);
    EXPECT_FALSE(flora.changed);
    // A higher revision whose blob fails to decode leaves the flora alone.
    snap.flora_revision = 4;
    sync_client_flora_state(flora, level, ArenaId::BiomeIsland, false, &snap);
    EXPECT_EQ(flora.revision, 0u);
    EXPECT_FALSE(flora.changed);
    // A real blob of a higher revision is applied.
    snap.flora_blob = flora.sim.serialize_binary(10);
    sync_client_flora_state(flora, level, ArenaId::BiomeIsland, false, &snap);
    EXPECT_EQ(flora.revision, 4u);
    EXPECT_TRUE(flora.changed);
    // Into a generated dungeon: no island, although the arena still reads BiomeIsland.
    sync_procgen_layout(level, crypt_desc(), false);
    sync_client_flora_state(flora, level, ArenaId::BiomeIsland, false, nullptr);
    EXPECT_EQ(flora.island_arena, kNoIslandArena);
    EXPECT_EQ(flora.island_biome, kNoIslandBiome);
    EXPECT_EQ(flora.revision, 0u);
    EXPECT_TRUE(flora.sim.plants.empty());
}

TEST(LevelSync, HubFloraAndTheStudioPreview) {
    LevelState level;
    FloraState flora;
    sync_client_flora_state(flora, level, ArenaId::GraveyardHub, false, nullptr);
    EXPECT_EQ(flora.island_seed, kHubIslandSeed);
    EXPECT_FALSE(flora.sim.seeded_plants.empty());
    sync_client_flora_state(flora, level, ArenaId::GraveyardHub, true, nullptr);
    EXPECT_EQ(flora.island_arena, kNoIslandArena);
    EXPECT_TRUE(flora.sim.seeded_plants.empty());
    // A revision-0 snapshot after a higher revision goes back to the base island.
    sync_client_flora_state(flora, level, ArenaId::GraveyardHub, false, nullptr);
    flora.revision = 7;
    flora.changed = false;
    WorldSnapshotMsg snap;
    sync_client_flora_state(flora, level, ArenaId::GraveyardHub, false, &snap);
    EXPECT_EQ(flora.revision, 0u);
    EXPECT_TRUE(flora.changed);
    EXPECT_EQ(client_current_arena(true, true, 11, 0), ArenaId::PersonalCrypt);
    EXPECT_EQ(client_current_arena(false, true, 11, 0), ArenaId::BiomeIsland);
    EXPECT_EQ(client_current_arena(false, false, 11, 9), ArenaId::GraveyardHub);
}

}  // namespace
}  // namespace tw
