#include "client/mesh/procgen_dungeon_mesh.h"

#include "mesh_test_support.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/karst_cavern.h"
#include "shared/collision/procgen_layout.h"
#include "shared/scene/karst_metadata_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tw {
namespace {

using mesh_test::tube_verts;
using mesh_test::vertex_digest;

ChamberNode chamber(uint16_t id, uint8_t kind, uint8_t overgrown) {
    ChamberNode c;
    c.id = id;
    c.kind = kind;
    c.center = {4.0f, 0.0f, -3.0f};
    c.half_extents = {5.0f, 3.0f, 4.0f};
    c.floor_y = 0.0f;
    c.ceiling_y = 6.0f;
    c.overgrown = overgrown;
    return c;
}

size_t dressing_verts(const ProcgenLayout& l) {
    MeshBatch b;
    add_dungeon_dressing(b, l, 0.5f);
    return b.vertices.size();
}

size_t throat_verts() {
    MeshBatch b;
    b.add_dogleg_cave_throat(kCaveThroatMouth, kDungeonStone * 0.92f, 0.5f, false);
    return b.vertices.size();
}

size_t chain_verts() {
    MeshBatch b;
    b.add_hanging_chain({0, 4.4f, 0}, {0, 2.9f, 0}, 6, kDungeonIron);
    return b.vertices.size();
}

size_t river_verts(const ProcgenDesc& desc) {
    procgen::KarstMetadataCache cache;
    MeshBatch b;
    const procgen::KarstCavernMetadata& m = procgen::cached_karst_cavern_metadata(cache, desc);
    add_karst_river_ribbon(b, m.river_path, m.palette_variant);
    return b.vertices.size();
}

// The karst cavern's crystal beams, each as its own builder draws it.
std::vector<GpuVertex> beam_vertices(const ProcgenDesc& desc, float time) {
    procgen::KarstMetadataCache cache;
    MeshBatch b;
    for (const procgen::GiantCrystalBeam& beam : procgen::cached_karst_cavern_metadata(cache, desc).crystal_beams)
        b.add_giant_hexagonal_crystal_beam(beam, time);
    return std::move(b.vertices);
}

// What each chamber gets by layout kind, chamber kind and overgrowth: a
// chamber of kind 2 (a bridge) scatters no props, so the counts are exact.
TEST(DungeonDressing, ChamberPiecesByLayoutAndChamberKind) {
    const size_t stalactites = 4 * tube_verts(6), roots = 6 * tube_verts(5), strip = 6, chains = 2 * chain_verts();
    struct Case { const char* name; uint8_t layout, chamber, overgrown; size_t pieces; };
    for (const Case& c : std::initializer_list<Case>{
             {"crypt: no stalactites", kDungeonLayoutCrypt, 2, 0, 0},
             {"crypt overgrown: roots", kDungeonLayoutCrypt, 2, 1, roots},
             {"karst: stalactites", kDungeonLayoutKarst, 2, 0, stalactites},
             {"karst overgrown: roots instead", kDungeonLayoutKarst, 2, 1, roots},
             {"crypt chasm: water strip", kDungeonLayoutCrypt, kChamberChasm, 0, strip},
             {"fortress chasm: water strip only", 5, kChamberChasm, 1, strip},
             {"fortress boss hall: chains only", 5, kChamberBossSanctum, 1, chains},
             {"whale belly bridge: nothing", 7, 2, 1, 0}}) {
        ProcgenLayout l;
        l.desc.kind = c.layout;
        l.chambers = {chamber(3, c.chamber, c.overgrown)};
        const bool cave = c.layout == kDungeonLayoutCrypt || c.layout == kDungeonLayoutKarst;
        const bool karst = c.layout == kDungeonLayoutKarst;
        const size_t fixed =
            (cave ? throat_verts() : 0) + (karst ? river_verts(l.desc) + beam_vertices(l.desc, 0.5f).size() : 0);
        EXPECT_EQ(dressing_verts(l), fixed + c.pieces) << c.name;
    }
}

// A karst cavern draws every crystal beam of its metadata, in order,
// before its river; no other layout draws any.
TEST(DungeonDressing, AKarstCavernDrawsItsCrystalBeams) {
    for (const uint8_t palette : {0, 1, 2}) {
        ProcgenDesc desc{};
        desc.kind = kDungeonLayoutKarst;
        desc.palette = palette;
        desc.seed = 0xBEA0u + palette;
        const ProcgenLayout karst = generate_procgen_layout(desc);
        const std::vector<GpuVertex> beams = beam_vertices(desc, 0.5f);
        ASSERT_FALSE(beams.empty()) << int(palette);
        MeshBatch b;
        add_dungeon_dressing(b, karst, 0.5f);
        const auto same = [](const GpuVertex& x, const GpuVertex& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
        const auto at = std::search(b.vertices.begin(), b.vertices.end(), beams.begin(), beams.end(), same);
        ASSERT_NE(at, b.vertices.end()) << int(palette);
        // The river follows the beams.
        const size_t river = river_verts(desc);
        EXPECT_EQ(static_cast<size_t>(b.vertices.end() - (at + static_cast<std::ptrdiff_t>(beams.size()))), river)
            << int(palette);
        ProcgenLayout crypt = karst;
        crypt.desc.kind = kDungeonLayoutCrypt;
        MeshBatch c;
        add_dungeon_dressing(c, crypt, 0.5f);
        EXPECT_EQ(std::search(c.vertices.begin(), c.vertices.end(), beams.begin(), beams.end(), same), c.vertices.end());
    }
}

// Narrow doors and gate passages get an arch, at least 0.95 m half span.
TEST(DungeonDressing, ArchesOverNarrowDoorsAndGates) {
    MeshBatch arch;
    arch.add_gothic_arch({1, 0, 2}, 0.0f, 0.95f, 2.35f, 0.9f, 0.24f, 0.44f, kDungeonStone * 1.04f, 4, 0.32f);
    ProcgenLayout l;
    l.desc.kind = 5;
    for (uint8_t kind = 0; kind <= 4; ++kind) {
        GraphEdge e;
        e.kind = kind;
        e.width = 1.2f;
        e.port_a = {1, 0, 1};  // a doorway across z: no turn
        e.port_b = {1, 0, 3};
        l.edges.push_back(e);
    }
    MeshBatch b;
    add_dungeon_dressing(b, l, 0.0f);
    ASSERT_EQ(b.vertices.size(), 2 * arch.vertices.size());
    // Half of 1.2 is below the least span, so the first arch is exactly the one above.
    const std::vector<GpuVertex> first(b.vertices.begin(), b.vertices.begin() + static_cast<long>(arch.vertices.size()));
    EXPECT_EQ(vertex_digest(first), vertex_digest(arch.vertices));
}

TEST(DungeonDressing, RiverRibbon) {
    const std::vector<Vec3> river = {{0, 1, 0}, {0, 1, 0.1f}, {0, 0.5f, 6}, {4, 0, 9}};
    struct Case { const char* name; std::vector<Vec3> points; uint8_t palette; size_t verts; size_t ranges; };
    for (const Case& c : std::initializer_list<Case>{{"one point", {{0, 1, 0}}, 0, 0, 0},
                                                     {"short step only", {{0, 1, 0}, {0.1f, 1, 0.1f}}, 0, 0, 0},
                                                     {"water, short step skipped", river, 0, 12, 1},
                                                     {"lava", river, kKarstLavaPalette, 12, 1}}) {
        MeshBatch b;
        b.record_shadow_ranges = 1;
        b.push_tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1}, 3.0f);  // something open before
        b.open_sun_shadow_only = 1;
        add_karst_river_ribbon(b, c.points, c.palette);
        EXPECT_EQ(b.vertices.size() - 3, c.verts) << c.name;
        // The ribbon is a range of its own; the flags open before come back.
        size_t ribbon_ranges = 0;
        for (const ShadowDrawRange& r : b.shadow_ranges) ribbon_ranges += r.first_vertex == 3 ? 1 : 0;
        EXPECT_EQ(ribbon_ranges, c.ranges) << c.name;
        EXPECT_EQ(b.open_sun_shadow_only, 1) << c.name;
        if (c.verts == 0) continue;
        const GpuVertex& v = b.vertices[3];
        const bool lava = c.palette == kKarstLavaPalette;
        EXPECT_EQ(v.normal[1], lava ? 0.0f : 1.0f) << c.name;
        EXPECT_FLOAT_EQ(v.col[0], lava ? 1.15f : 0.06f) << c.name;
        EXPECT_NEAR(v.pos[1], 1.18f, 1e-6f) << c.name;  // raised 18 cm
    }
}

// Below the High preset the builder leaves every piece of the dressing out.
TEST(DungeonDressing, OnlyOnHighDetail) {
    ProcgenLayout l;
    l.desc.kind = kDungeonLayoutCrypt;
    l.chambers = {chamber(1, kChamberChasm, 1), chamber(2, kChamberBossSanctum, 0)};
    MeshBatch low, high;
    high.high_detail = true;
    low.add_procgen_dungeon(l, ArenaId::DungeonEarth, 0.5f, false, false);
    high.add_procgen_dungeon(l, ArenaId::DungeonEarth, 0.5f, false, false);
    EXPECT_EQ(high.vertices.size(), low.vertices.size() + dressing_verts(l));
    EXPECT_GT(dressing_verts(l), throat_verts());
}

TEST(DungeonDressing, Goldens) {
    ProcgenLayout l;
    l.desc.kind = kDungeonLayoutCrypt;
    l.desc.seed = 0xD0C5;
    l.chambers = {chamber(1, 1, 0), chamber(2, kChamberOssuary, 1), chamber(3, kChamberBossSanctum, 0)};
    MeshBatch crypt;
    add_dungeon_dressing(crypt, l, 0.25f);
    MeshBatch lava;
    add_karst_river_ribbon(lava, {{0, 0, 0}, {3, 0.2f, 4}, {5, -1, 9}}, kKarstLavaPalette);
    EXPECT_EQ(vertex_digest(crypt.vertices), 0x277edd19ea69f9b1u) << std::hex << vertex_digest(crypt.vertices);
    EXPECT_EQ(vertex_digest(lava.vertices), 0x34a0e78396e64d5u) << std::hex << vertex_digest(lava.vertices);
}

}  // namespace
}  // namespace tw
