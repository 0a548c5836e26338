#include "client/mesh/underground/procgen_dungeon_mesh.h"
#include "client/mesh/support/mesh_build_counts.h"

#include "client/mesh/batch/mesh_pieces.h"
#include "client/mesh/underground/mine_breach_mesh.h"
#include "shared/base/float_math.h"
#include "shared/scene/arena_stations.h"
#include "mesh_test_support.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/snapshot_island.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw {
namespace {

using mesh_test::kBoxVerts;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

constexpr Vec3 kWallColour{0.4f, 0.4f, 0.45f};

ProcgenLayout empty_layout(uint8_t kind) {
    ProcgenLayout l;
    l.desc.kind = kind;
    l.exit_portal_pos = {3.0f, 0.0f, -9.0f};
    return l;
}

ProcgenVolume box_volume(const Vec3& centre, const Vec3& half) {
    ProcgenVolume v;
    v.center = centre;
    v.half_extents = half;
    v.color = kWallColour;
    return v;
}

size_t build_count(const ProcgenLayout& l, ArenaId arena, bool unsealed = false, bool gates_open = false,
                   bool cave = false) {
    MeshBatch b;
    b.cave_surface_active = cave;
    b.add_procgen_dungeon(l, arena, 0.5f, unsealed, gates_open);
    return b.vertices.size();
}

// What the layout's volumes add over the empty layout in the same arena.
size_t volume_verts(const ProcgenLayout& l, ArenaId arena, bool gates_open = false, bool cave = false) {
    ProcgenLayout bare = l;
    bare.volumes.clear();
    return build_count(l, arena, false, gates_open, cave) - build_count(bare, arena, false, gates_open, cave);
}

TEST(ProcgenDungeonMesh, TreadCounts) {
    struct Case { float run_m; int treads; };
    for (const Case& c : std::initializer_list<Case>{{0.5f, 0},
                                                     {0.51f, 6},
                                                     {3.0f, 6},
                                                     {5.0f, 7},
                                                     {10.0f, 14},
                                                     {20.0f, 16},
                                                     {1e30f, 16},
                                                     {std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ(dungeon_tread_count(c.run_m), c.treads) << c.run_m;
}

TEST(ProcgenDungeonMesh, ElementTintByArenaThenPalette) {
    struct Case { ArenaId arena; uint8_t palette; Vec3 want; };
    const Vec3 aether{0.72f, 0.30f, 1.00f}, fire{1.00f, 0.36f, 0.10f}, wind{0.28f, 0.88f, 0.86f},
        earth{0.92f, 0.56f, 0.18f};
    for (const Case& c : std::initializer_list<Case>{{ArenaId::DungeonAether, 0, aether},
                                                     {ArenaId::DungeonEarth, 3, aether},
                                                     {ArenaId::DungeonFire, 1, fire},
                                                     {ArenaId::DungeonEarth, 2, fire},
                                                     {ArenaId::DungeonWind, 0, wind},
                                                     {ArenaId::GuildFortress, 1, wind},
                                                     {ArenaId::DungeonEarth, 0, earth}}) {
        const Vec3 t = dungeon_element_tint(c.arena, c.palette);
        EXPECT_TRUE(t.x == c.want.x && t.y == c.want.y && t.z == c.want.z)
            << static_cast<int>(c.arena) << " palette " << int(c.palette);
    }
}

// The ordinary portal is two columns, an arch and a membrane; the aether
// dungeon's is a plinth, a drum and a glow, with a beam once unsealed, and
// nothing after it.
TEST(ProcgenDungeonMesh, EmptyLayoutStillDrawsThePortal) {
    MeshBatch parts;
    const Vec3 p{3.0f, 0.0f, -9.0f};
    parts.add_column_with_capital(p + Vec3{-1.25f, 1.45f, 0.0f}, 0.24f, 1.45f, kDungeonStone, 8, 0.28f);
    parts.add_column_with_capital(p + Vec3{1.25f, 1.45f, 0.0f}, 0.24f, 1.45f, kDungeonStone, 8, 0.28f);
    parts.add_gothic_arch(p, 0.0f, 1.25f, 2.75f, 0.85f, 0.24f, 0.44f, kDungeonStone * 1.08f, 5, 0.32f);
    const ProcgenLayout crypt = empty_layout(kDungeonLayoutCrypt);
    EXPECT_EQ(build_count(crypt, ArenaId::DungeonEarth), parts.vertices.size() + kBoxVerts);

    MeshBatch sealed, open;
    sealed.add_procgen_dungeon(crypt, ArenaId::DungeonAether, 0.0f, false, false);
    open.add_procgen_dungeon(crypt, ArenaId::DungeonAether, 0.0f, true, false);
    EXPECT_EQ(open.vertices.size(), sealed.vertices.size() + kBoxVerts);
    // The glow is the last box: its colour is the pulse at time 0 (0.78) times red or green.
    const GpuVertex& glow = sealed.vertices.back();
    EXPECT_FLOAT_EQ(glow.col[0], 0.78f * 0.72f);
    EXPECT_FLOAT_EQ(glow.col[1], 0.78f * 0.16f);
    EXPECT_FLOAT_EQ(glow.normal[1], 0.0f);
    EXPECT_FLOAT_EQ(open.vertices.back().col[1], 0.7f * 0.78f * 0.96f);
}

TEST(ProcgenDungeonMesh, GrateBarsAndGates) {
    ProcgenLayout l = empty_layout(kDungeonLayoutCrypt);
    ProcgenVolume grate = box_volume({2.0f, 1.5f, 0.0f}, {1.0f, 1.5f, 0.1f});
    grate.skip_when_open = 1;
    l.volumes = {grate};
    EXPECT_EQ(volume_verts(l, ArenaId::DungeonEarth), (kGrateBars + 1) * kBoxVerts);
    EXPECT_EQ(volume_verts(l, ArenaId::DungeonFire, true), 0u);  // every arena drops grates when open

    // Bars run along the longer side, ends at +-0.85 of it; the crossbar spans it.
    MeshBatch b;
    b.add_procgen_dungeon(l, ArenaId::DungeonEarth, 0.0f, false, false);
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = 0; i < kGrateBars * kBoxVerts; ++i) {
        lo = std::min(lo, pos_of(b.vertices[i]).x);
        hi = std::max(hi, pos_of(b.vertices[i]).x);
        EXPECT_NEAR(pos_of(b.vertices[i]).z, 0.0f, kGrateBarHalf_m + 1e-5f);
    }
    EXPECT_NEAR(lo, 2.0f - 0.85f - kGrateBarHalf_m, 1e-5f);
    EXPECT_NEAR(hi, 2.0f + 0.85f + kGrateBarHalf_m, 1e-5f);
    float cross_hi = -1e9f;
    for (size_t i = kGrateBars * kBoxVerts; i < (kGrateBars + 1) * kBoxVerts; ++i)
        cross_hi = std::max(cross_hi, pos_of(b.vertices[i]).x);
    EXPECT_NEAR(cross_hi, 3.0f, 1e-5f);

    // The whale belly keeps grates and drops every other volume; hidden volumes never draw.
    ProcgenVolume wall = box_volume({0.0f, 1.0f, 4.0f}, {3.0f, 1.0f, 0.3f});
    ProcgenVolume hidden = wall;
    hidden.is_prop = 1;
    l.volumes = {wall, grate, hidden};
    EXPECT_EQ(volume_verts(l, ArenaId::WhaleBelly), (kGrateBars + 1) * kBoxVerts);
    EXPECT_EQ(volume_verts(l, ArenaId::DungeonEarth), (kGrateBars + 2) * kBoxVerts);
}

TEST(ProcgenDungeonMesh, CaveSurfaceLeavesOutKarstShellsOnly) {
    struct Case { const char* name; uint8_t kind; bool cave; uint8_t wall, keep, shell; bool drawn; };
    for (const Case& c : std::initializer_list<Case>{
             {"karst wall under the cave", kDungeonLayoutKarst, true, 1, 0, 0, false},
             {"karst wall kept", kDungeonLayoutKarst, true, 1, 1, 0, true},
             {"karst shell", kDungeonLayoutKarst, true, 0, 0, 1, false},
             {"karst floor", kDungeonLayoutKarst, true, 0, 0, 0, true},
             {"karst wall without the cave", kDungeonLayoutKarst, false, 1, 0, 1, true},
             {"crypt ignores the flag", kDungeonLayoutCrypt, true, 1, 0, 1, true}}) {
        ProcgenLayout l = empty_layout(c.kind);
        ProcgenVolume v = box_volume({0.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.3f});
        v.is_wall = c.wall, v.keep_with_cave = c.keep, v.cave_shell = c.shell;
        l.volumes = {v};
        EXPECT_EQ(volume_verts(l, ArenaId::DungeonEarth, false, c.cave), c.drawn ? kBoxVerts : 0u) << c.name;
    }
    // The box's material tells karst from crypt stone.
    ProcgenLayout l = empty_layout(kDungeonLayoutKarst);
    l.volumes = {box_volume({0.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.3f})};
    MeshBatch b;
    b.add_procgen_dungeon(l, ArenaId::DungeonEarth, 0.0f, false, false);
    EXPECT_FLOAT_EQ(b.vertices.front().col[3], kDungeonKarstBoxMaterial);
}

// One tread stone per step, evenly up the ramp and 2 cm above it; none on
// a bare karst ramp; coping only on volumes that are not ramps.
TEST(ProcgenDungeonMesh, TreadsAndCoping) {
    ProcgenVolume ramp = box_volume({0.0f, 1.0f, 0.0f}, {1.0f, 0.1f, 1.5f});
    ramp.is_ramp = 1;
    ramp.ramp_low_y = 0.0f, ramp.ramp_high_y = 2.0f;
    ramp.ramp_dir = {0.0f, 0.0f, 1.0f};
    ramp.ramp_length = 3.0f;
    ramp.coping = 1;  // ignored on a ramp
    MeshBatch stones;
    const int n = dungeon_tread_count(3.0f);
    for (int i = 0; i < n; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const Vec3 p = Vec3{0.0f, 0.0f, -1.5f} + (Vec3{0.0f, 2.0f, 1.5f} - Vec3{0.0f, 0.0f, -1.5f}) * t;
        stones.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock,
                                 Transform{p + Vec3{0.0f, 0.02f, 0.0f}, Quat::from_axis_angle({0, 1, 0}, 0.0f)},
                                 {0.94f, 0.055f, 0.52f * 3.0f / static_cast<float>(n)}, kWallColour * 1.09f,
                                 kTreadFirstId + static_cast<uint32_t>(i), 0.24f, 0.0f);
    }
    ProcgenLayout l = empty_layout(kDungeonLayoutCrypt);
    l.volumes = {ramp};
    MeshBatch b;
    b.add_procgen_dungeon(l, ArenaId::DungeonEarth, 0.0f, false, false);
    ASSERT_GE(b.vertices.size(), kBoxVerts + stones.vertices.size());
    const std::vector<GpuVertex> treads(b.vertices.begin() + kBoxVerts,
                                        b.vertices.begin() + kBoxVerts + stones.vertices.size());
    EXPECT_EQ(vertex_digest(treads), vertex_digest(stones.vertices));
    EXPECT_EQ(volume_verts(l, ArenaId::DungeonEarth), kBoxVerts + stones.vertices.size());

    l.desc.kind = kDungeonLayoutKarst;
    l.volumes[0].bare_in_karst = 1;
    EXPECT_EQ(volume_verts(l, ArenaId::DungeonEarth), kBoxVerts);
    l.volumes[0].ramp_length = 0.5f;
    l.volumes[0].bare_in_karst = 0;
    EXPECT_EQ(volume_verts(l, ArenaId::DungeonEarth), kBoxVerts);

    // Coping: two stones along the long sides, lying on the top face.
    ProcgenVolume wall = box_volume({0.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.4f});
    wall.coping = 1;
    l = empty_layout(kDungeonLayoutCrypt);
    l.volumes = {wall};
    MeshBatch c;
    c.add_procgen_dungeon(l, ArenaId::DungeonEarth, 0.0f, false, false);
    const size_t coping = volume_verts(l, ArenaId::DungeonEarth) - kBoxVerts;
    ASSERT_GT(coping, 0u);
    float lo_y = 1e9f, lo_z = 1e9f, hi_z = -1e9f;
    for (size_t i = kBoxVerts; i < kBoxVerts + coping; ++i) {
        lo_y = std::min(lo_y, pos_of(c.vertices[i]).y);
        lo_z = std::min(lo_z, pos_of(c.vertices[i]).z);
        hi_z = std::max(hi_z, pos_of(c.vertices[i]).z);
    }
    EXPECT_NEAR(lo_y, 2.0f, 0.02f);
    EXPECT_NEAR(lo_z, -0.4f, 0.02f);
    EXPECT_NEAR(hi_z, 0.4f, 0.02f);
}

// The fortress and homestead sea is built once, 36 x 36 wet cells, and then
// appended whole as one range with its bounding sphere; other arenas get none.
TEST(ProcgenDungeonMesh, FortressWaterBuiltOnce) {
    EXPECT_FLOAT_EQ(fortress_water_seabed(0.0f, 4.0f), -2.0f);
    EXPECT_FLOAT_EQ(fortress_water_seabed(0.0f, 46.0f), -2.0f - 26.0f * 0.5f);
    EXPECT_FLOAT_EQ(fortress_water_seabed(100.0f, 4.0f), -28.0f);
    // The slope reads the distance as hypot(x, z - 4), to the last bit,
    // also where the sum of squares is not exact in single precision.
    for (const float z : {1.39130402f, 1.48260498f, 2.76080322f})
        EXPECT_EQ(fortress_water_seabed(-59.9224014f, z),
                  -2.0f - 26.0f * std::min(1.0f, (hypot_f(-59.9224014f, z - 4.0f) - 24.0f) / 36.0f))
            << z;
    const ProcgenLayout l = empty_layout(5);
    const size_t water = static_cast<size_t>(kFortressWaterCells * kFortressWaterCells * 6);
    struct Case { ArenaId arena; bool ranges; size_t water; };
    for (const Case& c : std::initializer_list<Case>{{ArenaId::GuildFortress, true, water},
                                                     {ArenaId::PersonalIsland, true, water},
                                                     {ArenaId::GuildFortress, false, water},
                                                     {ArenaId::DungeonEarth, true, 0}}) {
        MeshBatch b;
        b.record_shadow_ranges = c.ranges ? 1 : 0;
        b.add_procgen_dungeon(l, c.arena, 0.0f, false, false);
        size_t in_range = 0;
        for (const ShadowDrawRange& r : b.shadow_ranges)
            if (r.radius == kFortressWaterRadius_m && r.center[1] == kFortressWaterLevel_m)
                in_range += static_cast<size_t>(r.vertex_count);
        EXPECT_EQ(in_range, c.ranges ? c.water : 0u) << static_cast<int>(c.arena);
        size_t wet = 0;
        for (const GpuVertex& v : b.vertices) wet += v.pos[1] == kFortressWaterLevel_m ? 1 : 0;
        EXPECT_EQ(wet, c.water) << static_cast<int>(c.arena);
    }
    EXPECT_EQ(fortress_water_builds_for_test(), 1);
    EXPECT_EQ(fortress_water_cache().size(), water);
}

TEST(ProcgenDungeonMesh, FortressGateBarsOnlyGoWithOpenGates) {
    const ProcgenLayout l = empty_layout(5);
    const size_t shut = build_count(l, ArenaId::GuildFortress, false, false);
    const size_t open = build_count(l, ArenaId::GuildFortress, false, true);
    EXPECT_EQ(shut - open, std::size(kFortressGateBarX) * kBoxVerts);
    // Elsewhere the flag changes nothing without grates.
    EXPECT_EQ(build_count(l, ArenaId::PersonalIsland, false, false), build_count(l, ArenaId::PersonalIsland, false, true));
}

// A crypt with braziers and an altar: the static rebuild keeps the stone,
// the dynamic pass only the flames, the building pass nothing, and the two
// parts make up the whole.
TEST(ProcgenDungeonMesh, FilterModesReceiveTheirSets) {
    ProcgenLayout l = empty_layout(kDungeonLayoutCrypt);
    l.volumes = {box_volume({0.0f, -0.2f, 0.0f}, {5.0f, 0.2f, 5.0f})};
    l.torch_points = {{2.0f, 0.0f, 2.0f}, {-2.0f, 0.0f, 2.0f}};
    ChamberNode altar;
    altar.id = 3, altar.kind = 8;
    l.chambers = {altar};
    const auto count = [&](MeshFilterMode mode) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(mode);
        b.add_procgen_dungeon(l, ArenaId::DungeonEarth, 1.0f, false, false);
        EXPECT_EQ(b.dynamic_scope_depth, 0);
        return b.vertices.size();
    };
    MeshBatch flames;
    for (const Vec3& p : l.torch_points) flames.add_flame_cluster(p + Vec3{0.0f, 1.13f, 0.0f}, 0.95f, 1.0f, 40);
    flames.add_flame_cluster({0.0f, 1.08f, 0.0f}, 0.72f, 1.0f, 77);
    const size_t all = count(MeshFilterMode::All);
    EXPECT_EQ(count(MeshFilterMode::DynamicOnly), flames.vertices.size());
    EXPECT_EQ(count(MeshFilterMode::StaticOnly) + count(MeshFilterMode::DynamicOnly), all);
    EXPECT_EQ(count(MeshFilterMode::DestructibleOnly), 0u);
    EXPECT_EQ(count(MeshFilterMode::NoDestructible), all);
}

TEST(ProcgenDungeonMesh, Goldens) {
    ProcgenDesc desc{};
    desc.kind = kDungeonLayoutCrypt;
    desc.palette = 2;
    desc.seed = 0x5EED0086ull;
    const ProcgenLayout crypt = generate_procgen_layout(desc);
    ASSERT_FALSE(crypt.volumes.empty());
    ProcgenLayout vaults = empty_layout(kDungeonLayoutCrypt);
    for (uint8_t kind : {6, 7, 8}) {
        ChamberNode c;
        c.id = kind;
        c.kind = kind;
        c.center = {static_cast<float>(kind) * 6.0f, 0.0f, 1.0f};
        vaults.chambers.push_back(c);
    }
    const auto digest = [](const ProcgenLayout& l, ArenaId arena, bool unsealed) {
        MeshBatch b;
        b.add_procgen_dungeon(l, arena, 0.75f, unsealed, false);
        return vertex_digest(b.vertices);
    };
    struct Golden { const char* name; uint64_t got; };
    const Golden goldens[] = {
        {"crypt", digest(crypt, ArenaId::DungeonFire, false)},
        {"vaults", digest(vaults, ArenaId::DungeonEarth, true)},
        {"aether", digest(vaults, ArenaId::DungeonAether, true)},
        {"fortress", digest(vaults, ArenaId::GuildFortress, false)},
        {"homestead", digest(vaults, ArenaId::PersonalIsland, false)},
    };
    const uint64_t want[] = {0xef9c986ebf50cc71, 0xc73a78771beebf42, 0x0515e1f442339dbd, 0xaf7f08e7ddea61e7,
                             0x2cbbb89c04187548};
    for (size_t i = 0; i < std::size(goldens); ++i)
        EXPECT_EQ(goldens[i].got, want[i]) << goldens[i].name << std::hex << " 0x" << goldens[i].got;
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The first vertex of the given colour and material, or the vertex count.
size_t first_vertex_of(const MeshBatch& b, const Vec3& colour, float material) {
    for (size_t i = 0; i < b.vertices.size(); ++i) {
        const Vec3 c = mesh_test::colour_of(b.vertices[i]);
        if (b.vertices[i].col[3] == material && c.x == colour.x && c.y == colour.y && c.z == colour.z) return i;
    }
    return b.vertices.size();
}
constexpr Vec3 kHomesteadForgeColour{0.289f, 0.187f, 0.1105f};
constexpr float kHomesteadForgeMaterial = 4.95f;

// The homestead draws one pike with a skull per dock trophy, at most eight,
// alternating sides two to a step; pads and roads come from the record too.
TEST(DungeonSetPieces, HomesteadTrophiesPadsAndRoads) {
    const ProcgenLayout l = empty_layout(6);
    const size_t bare = build_count(l, ArenaId::PersonalIsland);
    // The pikes follow the dock and its ladder, before the forge block.
    MeshBatch bare_batch;
    bare_batch.add_procgen_dungeon(l, ArenaId::PersonalIsland, 0.5f, false, false);
    const size_t first_pike = first_vertex_of(bare_batch, kHomesteadForgeColour, kHomesteadForgeMaterial);
    MeshBatch piece;
    piece.add_local_tube(Transform{}, {}, {0.0f, 1.35f, 0.0f}, 0.035f, 0.02f, kDungeonIron, 5, 2.94f, 0.0f, true);
    piece.add_pedestal_skull(Transform{}, {0.84f, 0.78f, 0.66f}, true, {0.96f, 0.22f, 0.18f}, true);
    const size_t pike = piece.vertices.size();
    struct Case { uint16_t trophies; size_t pikes; };
    for (const Case& c : std::initializer_list<Case>{{0, 0}, {1, 1}, {3, 3}, {8, 8}, {12, 8}, {65535, 8}}) {
        PersonalIslandNet island;
        island.dock_skull_trophies = c.trophies;
        island.starter_mine_iron = 25;  // a new island's mine, sealed
        MeshBatch b;
        b.personal_island = &island;
        b.add_procgen_dungeon(l, ArenaId::PersonalIsland, 0.5f, false, false);
        EXPECT_EQ(b.vertices.size(), bare + c.pikes * pike) << c.trophies;
        if (c.pikes != 3) continue;
        // The third pike stands on the left, one step along the dock.
        const Vec3 foot = mesh_test::pos_of(b.vertices[first_pike + 2 * pike]);
        EXPECT_NEAR(foot.x, -kDockTrophySideX_m, 0.04f);
        EXPECT_NEAR(foot.z, kDockTrophyFirstZ_m + kDockTrophyStep_m, 0.04f);
    }
    PersonalIslandNet island;
    island.starter_mine_iron = 25;
    island.terraform_pads.resize(2);
    island.slate_roads = {{{0, 0, 0}, {0.25f, 0, 0}, 2.2f}, {{0, 0, 0}, {0.26f, 0, 0}, 2.2f}, {{0, 0, 0}, {0, 3, 0}, 2.2f}};
    MeshBatch b;
    b.personal_island = &island;
    b.add_procgen_dungeon(l, ArenaId::PersonalIsland, 0.5f, false, false);
    EXPECT_EQ(b.vertices.size(), bare + 3 * kBoxVerts);  // two pads and the one road long enough
}

// The homestead's record pieces take their places in its order: the dock's
// skull pikes right after the dock and its ladder (before the forge block),
// the pads, roads and buildings after the forge and before the mine mouth.
TEST(DungeonSetPieces, HomesteadRecordPiecesComeInTheirOrder) {
    const ProcgenLayout l = empty_layout(6);
    const auto first_of = first_vertex_of;
    const Vec3 forge = kHomesteadForgeColour, mine_post{0.2652f, 0.1716f, 0.1014f};
    MeshBatch bare;
    bare.add_procgen_dungeon(l, ArenaId::PersonalIsland, 0.5f, false, false);
    MeshBatch piece;
    piece.add_local_tube(Transform{}, {}, {0.0f, 1.35f, 0.0f}, 0.035f, 0.02f, kDungeonIron, 5, 2.94f, 0.0f, true);
    piece.add_pedestal_skull(Transform{}, {0.84f, 0.78f, 0.66f}, true, {0.96f, 0.22f, 0.18f}, true);
    const size_t pike = piece.vertices.size();
    PersonalIslandNet island;
    island.dock_skull_trophies = 1;
    island.starter_mine_iron = 25;
    island.terraform_pads.resize(1);
    MeshBatch b;
    b.personal_island = &island;
    b.add_procgen_dungeon(l, ArenaId::PersonalIsland, 0.5f, false, false);
    ASSERT_LT(first_of(bare, forge, kHomesteadForgeMaterial), bare.vertices.size());
    ASSERT_LT(first_of(bare, mine_post, 4.94f), bare.vertices.size());
    EXPECT_EQ(first_of(b, forge, kHomesteadForgeMaterial), first_of(bare, forge, kHomesteadForgeMaterial) + pike);
    EXPECT_EQ(first_of(b, mine_post, 4.94f), first_of(bare, mine_post, 4.94f) + pike + kBoxVerts);
    EXPECT_EQ(b.vertices.size(), bare.vertices.size() + pike + kBoxVerts);
}

// The mine behind the homestead's frame is sealed while iron remains or no
// record is bound, open once the record's count reaches 0, and obeys the filter.
TEST(DungeonSetPieces, MineBreachFollowsTheIslandRecord) {
    const ProcgenLayout l = empty_layout(6);
    const size_t absent = build_count(l, ArenaId::PersonalIsland);
    const uint64_t seed = l.desc.seed;
    const size_t sealed = cached_starter_mine_breach_mesh(kPersonalIslandMineMouthPos, 1, seed).vertices.size();
    const size_t open = cached_starter_mine_breach_mesh(kPersonalIslandMineMouthPos, 0, seed).vertices.size();
    ASSERT_NE(sealed, open);
    struct Case { uint16_t iron; size_t breach; };
    for (const Case& c : std::initializer_list<Case>{{25, sealed}, {1, sealed}, {0, open}}) {
        PersonalIslandNet island;
        island.starter_mine_iron = c.iron;
        MeshBatch b;
        b.personal_island = &island;
        b.add_procgen_dungeon(l, ArenaId::PersonalIsland, 0.5f, false, false);
        EXPECT_EQ(b.vertices.size(), absent - sealed + c.breach) << c.iron;
    }
    // The dynamic pass (the lit and moving parts) never receives the rock.
    size_t dynamic_counts[2] = {};
    for (const uint16_t iron : {0, 25}) {
        PersonalIslandNet island;
        island.starter_mine_iron = iron;
        MeshBatch b;
        b.personal_island = &island;
        b.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
        b.add_procgen_dungeon(l, ArenaId::PersonalIsland, 0.5f, false, false);
        dynamic_counts[iron == 0 ? 0 : 1] = b.vertices.size();
    }
    EXPECT_EQ(dynamic_counts[0], dynamic_counts[1]);
    EXPECT_LT(dynamic_counts[0], std::min(sealed, open));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

struct Extent {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};
Extent extent_of(const std::vector<GpuVertex>& v, size_t first, size_t count) {
    Extent e;
    for (size_t i = first; i < first + count; ++i) {
        const Vec3 p = pos_of(v[i]);
        e.lo = {std::min(e.lo.x, p.x), std::min(e.lo.y, p.y), std::min(e.lo.z, p.z)};
        e.hi = {std::max(e.hi.x, p.x), std::max(e.hi.y, p.y), std::max(e.hi.z, p.z)};
    }
    return e;
}

// The raid sanctum's two pillars stand 7.5 m either side of the boss's
// place and 2 m behind it, left first, each crowned by a box that glows in
// the palette's element with the portal's pulse; the level's last pieces,
// and in no other arena.
TEST(DungeonSetPieces, RaidSanctumPillarsBesideTheBoss) {
    MeshBatch stone;
    stone.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, upright_at({}), {0.75f, 3.2f, 0.75f}, kDungeonStone,
                            kSanctumPillarIdLeft, 0.22f, kDungeonStoneBand);
    const size_t pillar = stone.vertices.size();
    ASSERT_GT(pillar, 0u);
    struct Case { uint8_t palette; float time; Vec3 tint; };
    for (const Case& c : std::initializer_list<Case>{{0, 0.0f, {0.92f, 0.56f, 0.18f}},
                                                     {2, 0.3f, {1.00f, 0.36f, 0.10f}},
                                                     {1, 1.1f, {0.28f, 0.88f, 0.86f}},
                                                     {5, 0.7f, {0.92f, 0.56f, 0.18f}}}) {
        ProcgenDesc desc{};
        desc.kind = 4;  // the raid sanctum's plan
        desc.palette = c.palette;
        const ProcgenLayout l = generate_procgen_layout(desc);
        const Vec3 a = l.boss_spawn_pos;
        MeshBatch b;
        add_raid_sanctum_pillars(b, l, c.time);
        ASSERT_EQ(b.vertices.size(), 2 * (pillar + kBoxVerts)) << int(c.palette);
        const float k = dungeon_portal_pulse(c.time);
        for (int s = 0; s < 2; ++s) {
            const float x = a.x + (s == 0 ? -7.5f : 7.5f), z = a.z - 2.0f;
            const size_t first = static_cast<size_t>(s) * (pillar + kBoxVerts);
            const Extent p = extent_of(b.vertices, first, pillar);
            EXPECT_NEAR(0.5f * (p.lo.x + p.hi.x), x, 0.2f) << s;
            EXPECT_NEAR(0.5f * (p.lo.z + p.hi.z), z, 0.2f) << s;
            EXPECT_NEAR(p.lo.y, a.y, 0.2f) << s;
            EXPECT_NEAR(p.hi.y, a.y + 6.4f, 0.2f) << s;
            const Extent g = extent_of(b.vertices, first + pillar, kBoxVerts);
            EXPECT_NEAR(g.lo.x, x - 0.48f, 1e-4f) << s;
            EXPECT_NEAR(g.hi.z, z + 0.48f, 1e-4f) << s;
            EXPECT_NEAR(g.lo.y, a.y + 6.8f - 0.55f, 1e-4f) << s;
            EXPECT_NEAR(g.hi.y, a.y + 6.8f + 0.55f, 1e-4f) << s;
            const GpuVertex& v = b.vertices[first + pillar];
            EXPECT_EQ(v.normal[0], 0.0f);
            EXPECT_EQ(v.normal[1], 0.0f);
            EXPECT_FLOAT_EQ(v.col[0], c.tint.x * k) << int(c.palette);
            EXPECT_FLOAT_EQ(v.col[2], c.tint.z * k) << int(c.palette);
        }
        // The level's last pieces in the sanctum; another arena's level has none.
        MeshBatch level, earth;
        level.add_procgen_dungeon(l, ArenaId::RaidSanctum, c.time, false, false);
        earth.add_procgen_dungeon(l, ArenaId::DungeonEarth, c.time, false, false);
        ASSERT_EQ(level.vertices.size(), earth.vertices.size() + b.vertices.size());
        const std::vector<GpuVertex> tail(level.vertices.end() - static_cast<long>(b.vertices.size()), level.vertices.end());
        EXPECT_EQ(vertex_digest(tail), vertex_digest(b.vertices));
    }
}

}  // namespace
}  // namespace tw
