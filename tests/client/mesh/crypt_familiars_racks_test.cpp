#include "client/mesh/underground/crypt_familiars_racks.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using mesh_test::vertex_digest;

TEST(StarterFamiliars, ArenasAndStaticPass) {
    MeshBatch none;
    none.add_starter_familiars_for_arena(ArenaId::DungeonEarth, 1.0f);
    EXPECT_TRUE(none.vertices.empty());
    // The open ocean shows the hub's pair at the hub's coordinates.
    MeshBatch hub, ocean;
    hub.add_starter_familiars_for_arena(ArenaId::GraveyardHub, 1.0f);
    ocean.add_starter_familiars_for_arena(ArenaId::OpenOcean, 1.0f);
    ASSERT_FALSE(hub.vertices.empty());
    EXPECT_EQ(hub.vertices.size(), ocean.vertices.size());
    EXPECT_NEAR(hub.vertices.front().pos[0], ocean.vertices.front().pos[0], 1.0f);
    EXPECT_NEAR(mesh_test::pos_of(hub.vertices.front()).x, -75.65f, 0.6f);
    // The static pass keeps perches and dishes, the dynamic pass only the pets.
    const auto count = [](MeshFilterMode mode) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(mode);
        b.add_starter_familiars_for_arena(ArenaId::PersonalCrypt, 1.0f);
        EXPECT_EQ(b.dynamic_scope_depth, 0);
        return b.vertices.size();
    };
    const size_t fixed = count(MeshFilterMode::StaticOnly), pets = count(MeshFilterMode::DynamicOnly);
    EXPECT_GT(fixed, 0u);
    EXPECT_GT(pets, 0u);
    EXPECT_EQ(fixed + pets, count(MeshFilterMode::All));
}

// Loadouts above the last rack as it, but the base stone follows the number.
TEST(LoadoutRack, LoadoutsAboveFourRackAsFour) {
    const auto stone_verts = [](LoadoutId loadout) {
        MeshBatch stone;
        stone.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, Transform{{2, 0.1f, 1}, {}},
                                {0.66f, 0.1f, 0.36f}, {0.34f, 0.33f, 0.36f}, loadout + 850u, 0.12f, 44.0f);
        return stone.vertices;
    };
    // The rack without its base stone, after checking the stone is the
    // loadout's own.
    const auto rack = [&](LoadoutId loadout) {
        MeshBatch b;
        b.add_loadout_rack({2, 0, 1}, loadout);
        const std::vector<GpuVertex> stone = stone_verts(loadout);
        const auto split = b.vertices.begin() + static_cast<long>(stone.size());
        EXPECT_EQ(vertex_digest({b.vertices.begin(), split}), vertex_digest(stone)) << int(loadout);
        return vertex_digest({split, b.vertices.end()});
    };
    // A loadout above 4 whose stone seed picks another bank variant than 4's.
    LoadoutId other = 5;
    while (masonry_variant_of(other + 850u) == masonry_variant_of(854u)) ++other;
    EXPECT_EQ(rack(other), rack(4));
    EXPECT_NE(rack(3), rack(4));
    EXPECT_NE(vertex_digest(stone_verts(other)), vertex_digest(stone_verts(4)));
    MeshBatch all;
    for (LoadoutId l = 0; l <= kLastRackLoadout; ++l) all.add_loadout_rack({static_cast<float>(l) * 2.0f, 0, 0}, l);
    EXPECT_EQ(vertex_digest(all.vertices), 0x09669da4acc955c2u) << std::hex << vertex_digest(all.vertices);
}

}  // namespace
}  // namespace tw
