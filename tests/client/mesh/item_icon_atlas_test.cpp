#include "client/mesh/characters/item_icon_atlas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>

#include "client/assets/armor_sculpt_library.h"
#include "client/assets/skeleton_library.h"
#include "client/mesh/characters/icon_tile_meshes.h"
#include "mesh_test_support.h"

namespace tw {
namespace {

uint64_t fnv(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

bool cell_is_empty(const std::vector<uint8_t>& px, int cell) {
    const size_t at = icon_tile_offset(static_cast<IconTileId>(cell));
    for (int y = 0; y < kIconCellPx; ++y)
        for (int x = 0; x < kIconCellPx * 4; ++x)
            if (px[at + static_cast<size_t>(y) * kIconAtlasStride + static_cast<size_t>(x)] != 0) return false;
    return true;
}

// The bytes of every build and every thread count: any changed tile model,
// light term or resolve rule changes the digest.
constexpr uint64_t kAtlasDigest = 0xda12dfab36539bceull;

TEST(IconAtlasBake, GoldenBytesForAnyThreadCount) {
    const IconAtlasBake four = bake_item_icon_atlas_cpu(nullptr, nullptr);
    ASSERT_EQ(four.pixels.size(), kIconAtlasBytes);
    EXPECT_EQ(fnv(four.pixels), kAtlasDigest) << std::hex << fnv(four.pixels);
    EXPECT_GT(four.ms, 0.0);
    std::printf("[icon-bake] 4 threads %.1f ms\n", four.ms);
    for (const int threads : {1, 7}) {
        const IconAtlasBake other = bake_item_icon_atlas_cpu(nullptr, nullptr, threads);
        std::printf("[icon-bake] %d threads %.1f ms\n", threads, other.ms);
        EXPECT_TRUE(other.pixels == four.pixels) << threads;
    }
    // Every tile drew something; the seven cells after the last stay empty.
    for (int t = 0; t < kIconTileCount; ++t) EXPECT_FALSE(cell_is_empty(four.pixels, t)) << t;
    for (int c = kIconTileCount; c < kIconAtlasColumns * kIconAtlasRows; ++c)
        EXPECT_TRUE(cell_is_empty(four.pixels, c)) << c;
}

TEST(IconAtlasBake, TileOffsets) {
    EXPECT_EQ(icon_tile_offset(0), 0u);
    EXPECT_EQ(icon_tile_offset(9), 294'912u + 384u);
    // The last crest: column 0 of row 13.
    EXPECT_EQ(icon_tile_offset(kIconTileLastCrest), 13u * 294'912u);
}

TEST(IconTileMeshes, CatalogueRules) {
    MeshBatch a, b;
    Quat ra{}, rb{};
    // The armour tiles: slot (t - 29) div 4, kind (t - 29) mod 4 + 1.
    const procgen::ArmorSculptLibrary& lib = procgen::ArmorSculptLibrary::instance();
    for (const auto& [tile, slot, kind] : {std::tuple{29, 0, 1}, std::tuple{32, 0, 4}, std::tuple{52, 5, 4}}) {
        detail_icon::build_tile_3d_mesh(static_cast<IconTileId>(tile), a, ra, false);
        b.reset();
        b.add_sculpted_armor_template(lib.build_standalone_slot_mesh(static_cast<ArmorSlotId>(slot),
                                                                     static_cast<BoneArmorKind>(kind)),
                                      Transform{}, 1.0f);
        EXPECT_EQ(mesh_test::vertex_digest(a.vertices), mesh_test::vertex_digest(b.vertices)) << tile;
    }
    // Above 104 builds the fire crystal; a second build replaces the first.
    detail_icon::build_tile_3d_mesh(200, a, ra, false);
    detail_icon::build_tile_3d_mesh(0, b, rb, false);
    detail_icon::build_tile_3d_mesh(kIconTileFireCrystal, b, rb, false);
    EXPECT_EQ(mesh_test::vertex_digest(a.vertices), mesh_test::vertex_digest(b.vertices));
    EXPECT_EQ(ra, rb);
    // The pets differ between icon and turntable only by the sculpt chosen.
    detail_icon::build_tile_3d_mesh(kIconTilePets, a, ra, false);
    detail_icon::build_tile_3d_mesh(kIconTilePets, b, rb, true);
    EXPECT_NE(a.vertices.size(), b.vertices.size());
}

// The crimson skull of tile 55 on the turntable (a loaded skeleton library
// attached): the sculpted skull bone at its reduced level when that level
// has triangles, else the full one, crimson, with the two glowing eyes.
TEST(IconTileMeshes, CrimsonSkullTakesTheReducedSculptedBone) {
    const auto vert = [](float x, float y) {
        BoneMeshVert v;
        v.pos[0] = x;
        v.pos[1] = y;
        v.rgba[3] = 0.5f;
        return v;
    };
    SkeletonAssetLibrary lib;
    lib.loaded = 1;
    auto& soups = lib.bones[static_cast<size_t>(BoneId::Skull)].lod_soups;
    soups[0] = {vert(0, 0), vert(0.1f, 0), vert(0, 0.1f), vert(0, 0), vert(0, 0.1f), vert(-0.1f, 0)};
    soups[1] = {vert(0, 0), vert(0.2f, 0), vert(0, 0.2f)};
    const auto bone_vertices = [](const MeshBatch& b) {
        size_t n = 0;
        for (const GpuVertex& v : b.vertices) n += v.col[3] < 0.0f ? 1u : 0u;  // bone material is negative
        return n;
    };
    MeshBatch b;
    b.skeleton_library = &lib;
    Quat r{};
    detail_icon::build_tile_3d_mesh(kIconTileCrimsonSkull, b, r, true);
    EXPECT_EQ(bone_vertices(b), soups[1].size());
    ASSERT_FALSE(b.vertices.empty());
    EXPECT_NEAR(b.vertices.front().col[0], 0.92f, 1e-6f);
    EXPECT_NEAR(b.vertices.front().col[1], 0.26f, 1e-6f);
    EXPECT_EQ(b.vertices.size(), soups[1].size() + 2 * 36u);  // and the two eye boxes
    // Without triangles at the reduced level the full bone stands in.
    soups[1].clear();
    detail_icon::build_tile_3d_mesh(kIconTileCrimsonSkull, b, r, true);
    EXPECT_EQ(bone_vertices(b), soups[0].size());
}

TEST(ItemPreviews, TurntableRendersOnlyWhenItsViewMoves) {
    ItemIconGpuAtlas atlas;
    const auto call = [&](IconTileId t, float yaw, float pitch, float zoom) {
        atlas.update_and_get_turntable_tex(t, yaw, pitch, zoom, nullptr, nullptr);
        return atlas.turntable_renders;
    };
    EXPECT_EQ(call(3, 0.5f, -0.2f, 1.0f), 1u);
    EXPECT_EQ(atlas.turntable_pixels.size(), size_t{kTurntableSidePx} * kTurntableSidePx * 4);
    EXPECT_EQ(call(3, 0.503f, -0.2f, 1.0f), 1u);  // within the tolerance of the cached view
    EXPECT_EQ(call(3, 0.5f, -0.197f, 0.997f), 1u);
    EXPECT_EQ(call(3, 0.5041f, -0.2f, 1.0f), 2u);
    EXPECT_EQ(call(3, 0.5041f, -0.1959f, 1.0f), 3u);
    EXPECT_EQ(call(3, 0.5041f, -0.1959f, 1.0041f), 4u);
    EXPECT_EQ(call(4, 0.5041f, -0.1959f, 1.0041f), 5u);
    // Pitch past the limit draws as the limit but still counts as a change.
    const std::vector<uint8_t> at_limit = (call(4, 0.5f, 1.35f, 1.0f), atlas.turntable_pixels);
    EXPECT_EQ(call(4, 0.5f, 2.0f, 1.0f), 7u);
    EXPECT_EQ(atlas.turntable_pixels, at_limit);
}

TEST(ItemPreviews, PaperdollKeyFollowsTheLookOnly) {
    CombatantState w;
    w.custom_class = 1;
    w.main_weapon = 0;  // one-handed
    w.offhand = 1;
    const uint64_t base = paperdoll_cache_key(w, 0.3f);
    struct Case { const char* name; void (*change)(CombatantState&); bool changes; };
    for (const Case& c : std::initializer_list<Case>{
             {"position", [](CombatantState& s) { s.pos = {4, 5, 6}; }, false},
             {"health", [](CombatantState& s) { s.hp = 12.0f; }, false},
             {"wear 46 to 60", [](CombatantState& s) { s.armor_condition[3] = 60; }, false},
             // The byte right after the twelve armour kinds: read as a thirteenth kind, it would change the key.
             {"first bone's wear 100 to 60", [](CombatantState& s) { s.armor_condition[0] = 60; }, false},
             {"wear 100 to 45", [](CombatantState& s) { s.armor_condition[3] = 45; }, true},
             {"off-hand", [](CombatantState& s) { s.offhand = 2; }, true},
             {"element", [](CombatantState& s) { s.spell_element = 1; }, true},
             {"severed", [](CombatantState& s) { s.missing_bones = 1u << 5; }, true},
             {"pet", [](CombatantState& s) { s.companion_bytes[6] = 2; }, true},
         }) {
        CombatantState s = w;
        c.change(s);
        EXPECT_EQ(paperdoll_cache_key(s, 0.3f) != base, c.changes) << c.name;
    }
    // Wear crossing 46: 46 shows intact, 45 battered.
    CombatantState a = w, b = w;
    a.armor_condition[2] = 46;
    b.armor_condition[2] = 45;
    EXPECT_NE(paperdoll_cache_key(a, 0.3f), paperdoll_cache_key(b, 0.3f));
    // A two-handed weapon shows no off-hand, whatever is stored.
    a = w;
    a.main_weapon = 1;
    b = a;
    b.offhand = 3;
    EXPECT_TRUE(weapon_row(1).two_handed != 0);
    EXPECT_EQ(paperdoll_cache_key(a, 0.3f), paperdoll_cache_key(b, 0.3f));
    // The yaw in steps of 1/120 rad.
    EXPECT_EQ(paperdoll_cache_key(w, 0.3f), paperdoll_cache_key(w, 0.3f + 0.002f));
    EXPECT_NE(paperdoll_cache_key(w, 0.3f), paperdoll_cache_key(w, 0.3f + 1.0f / 120.0f));
    EXPECT_EQ(paperdoll_cache_key(w, NAN), paperdoll_cache_key(w, 0.0f));
}

TEST(ItemPreviews, PaperdollRendersOnKeyChangeOnly) {
    ItemIconGpuAtlas atlas;
    CombatantState w;
    atlas.update_and_get_paperdoll_tex(w, 0.28f, nullptr, nullptr);
    ASSERT_EQ(atlas.paperdoll_pixels.size(), size_t{kPaperdollWidthPx} * kPaperdollHeightPx * 4);
    // The warrior stands in front of the backdrop: the middle is not backdrop.
    const std::vector<uint8_t> first = atlas.paperdoll_pixels;
    w.pos = {30, 0, 2};
    w.hp = 5.0f;
    atlas.update_and_get_paperdoll_tex(w, 0.28f, nullptr, nullptr);
    EXPECT_EQ(atlas.paperdoll_renders, 1u);
    atlas.update_and_get_paperdoll_tex(w, 0.28f + 0.05f, nullptr, nullptr);
    EXPECT_EQ(atlas.paperdoll_renders, 2u);
    EXPECT_NE(atlas.paperdoll_pixels, first);
}

// A shattered or rising warrior's doll is the warrior standing ready; other
// phases keep their pose.
TEST(ItemPreviews, PaperdollOfAShatteredOrRisingWarriorStandsReady) {
    const auto doll = [](CombatPhase phase) {
        CombatantState w;
        w.phase = phase;
        w.phase_timer = 0.3f;
        std::vector<uint8_t> px;
        render_skeleton_paperdoll_cpu(w, 0.28f, kPaperdollWidthPx, kPaperdollHeightPx, px, nullptr, nullptr, nullptr);
        return px;
    };
    const std::vector<uint8_t> ready = doll(CombatPhase::Ready);
    EXPECT_EQ(doll(CombatPhase::Shattered), ready);
    EXPECT_EQ(doll(CombatPhase::RisingFromGrave), ready);
    EXPECT_NE(doll(CombatPhase::Kick), ready);
}

TEST(ItemIconAtlas, InitOnceAndShutdownToDefaults) {
    ItemIconGpuAtlas atlas;
    atlas.shutdown();  // never initialised: nothing
    EXPECT_FALSE(atlas.initialized);
    atlas.update_and_get_turntable_tex(5, 0.1f, 0.1f, 1.0f, nullptr, nullptr);
    atlas.init(nullptr, nullptr);
    EXPECT_TRUE(atlas.initialized);
    const double ms = atlas.bake_ms;
    EXPECT_GT(ms, 0.0);
    atlas.init(nullptr, nullptr);  // no second bake
    EXPECT_EQ(atlas.bake_ms, ms);
    atlas.shutdown();
    EXPECT_FALSE(atlas.initialized);
    EXPECT_EQ(atlas.turntable_tile, kIconTileNone);
    EXPECT_EQ(atlas.turntable_yaw, kTurntableNoView);
    EXPECT_EQ(atlas.turntable_pitch, kTurntableNoView);
    EXPECT_EQ(atlas.turntable_zoom, kTurntableNoView);
    EXPECT_EQ(atlas.paperdoll_key, 0u);
    EXPECT_TRUE(atlas.turntable_pixels.empty());
}

}  // namespace
}  // namespace tw
