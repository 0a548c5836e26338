#include "client/mesh/underground/procgen_dungeon_mesh.h"

#include "mesh_test_support.h"
#include "shared/base/float_math.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/karst_cavern.h"
#include "shared/collision/procgen_layout.h"
#include "shared/scene/karst_metadata_cache.h"
#include "shared/world/arena_props.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tw {
namespace {

using mesh_test::tube_verts;
using mesh_test::vertex_digest;

// A chamber; `overgrown` is its skylight byte (a cave chamber open to the sky).
ChamberNode chamber(uint16_t id, uint8_t kind, uint8_t overgrown) {
    ChamberNode c;
    c.id = id;
    c.kind = kind;
    c.center = {4.0f, 0.0f, -3.0f};
    c.half_extents = {5.0f, 3.0f, 4.0f};
    c.floor_y = 0.0f;
    c.ceiling_y = 6.0f;
    c.has_skylight = overgrown;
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

// The karst cavern's pool rings and geode clusters, as their builders draw them.
size_t pool_and_geode_verts(const ProcgenDesc& desc) {
    procgen::KarstMetadataCache cache;
    MeshBatch b;
    const procgen::KarstCavernMetadata& m = procgen::cached_karst_cavern_metadata(cache, desc);
    for (const procgen::DolineSkylightDef& pool : m.skylights) add_karst_pool_ring(b, pool);
    for (size_t i = 0; i < m.marker_points.size(); ++i)
        add_karst_geode_cluster(b, m.marker_points[i], static_cast<int>(i));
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
        const size_t fixed = (cave ? throat_verts() : 0) +
                             (karst ? river_verts(l.desc) + beam_vertices(l.desc, 0.5f).size() +
                                          pool_and_geode_verts(l.desc)
                                    : 0);
        EXPECT_EQ(dressing_verts(l), fixed + c.pieces) << c.name;
    }
}

// A karst cavern draws every crystal beam of its metadata, in order,
// before its river, its pools and its geodes; no other layout draws any.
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
        // The river, the pools and the geodes follow the beams.
        const size_t rest = river_verts(desc) + pool_and_geode_verts(desc);
        EXPECT_EQ(static_cast<size_t>(b.vertices.end() - (at + static_cast<std::ptrdiff_t>(beams.size()))), rest)
            << int(palette);
        ProcgenLayout crypt = karst;
        crypt.desc.kind = kDungeonLayoutCrypt;
        MeshBatch c;
        add_dungeon_dressing(c, crypt, 0.5f);
        EXPECT_EQ(std::search(c.vertices.begin(), c.vertices.end(), beams.begin(), beams.end(), same), c.vertices.end());
    }
}

std::vector<GpuVertex> with_colour(const std::vector<GpuVertex>& v, const Vec3& c) {
    std::vector<GpuVertex> out;
    for (const GpuVertex& g : v)
        if (g.col[0] == c.x && g.col[1] == c.y && g.col[2] == c.z) out.push_back(g);
    return out;
}

// Round a sunlit pool: fourteen ferns at the water's height on rings of
// 2.6 to 7.55 m, then eight strands from a metre under the opening's rim at
// 0.88 of its radius, 6.5, 9.7 or 12.9 m long by strand.
TEST(DungeonDressing, KarstPoolRingFernsAndStrands) {
    procgen::DolineSkylightDef pool;
    pool.center = {4.0f, 1.0f, -3.0f};
    pool.radius = 10.0f;
    pool.floor_y = 2.0f;
    pool.ceiling_y = 30.0f;
    MeshBatch b;
    add_karst_pool_ring(b, pool);
    const size_t strand = tube_verts(6);
    ASSERT_GT(b.vertices.size(), kPoolStrands * strand);
    const size_t ferns = b.vertices.size() - kPoolStrands * strand;
    MeshBatch want;
    for (int i = 0; i < kPoolFerns; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 14.0f + 0.2f;
        const float d = 2.6f + 1.65f * static_cast<float>(i % 4), k = 0.92f + 0.24f * static_cast<float>(i % 3);
        PlacedWorldProp p;
        p.kind = WorldKitId::FernShrubClump;
        p.non_solid = 1;
        p.pos = {4.0f + d * cos_f(a), pool.floor_y - 0.02f, -3.0f + d * sin_f(a)};
        p.rot = Quat::from_axis_angle({0, 1, 0}, 1.7f * a);
        p.scale = {k, k, k};
        p.tint = {0.82f, 1.12f, 0.78f};
        p.variation = static_cast<float>(i);
        want.emit_placed_world_prop(p);
    }
    ASSERT_EQ(ferns, want.vertices.size());
    EXPECT_EQ(vertex_digest(std::vector<GpuVertex>(b.vertices.begin(), b.vertices.begin() + static_cast<long>(ferns))),
              vertex_digest(want.vertices));
    const float lengths[3] = {6.5f, 9.7f, 12.9f};
    for (int j = 0; j < kPoolStrands; ++j) {
        const float a = 2.0f * kPi * static_cast<float>(j) / 8.0f + 0.35f;
        float lo = 1e9f, hi = -1e9f, sx = 0.0f, sz = 0.0f;
        for (size_t i = ferns + static_cast<size_t>(j) * strand; i < ferns + static_cast<size_t>(j + 1) * strand; ++i) {
            const GpuVertex& v = b.vertices[i];
            lo = std::min(lo, v.pos[1]), hi = std::max(hi, v.pos[1]);
            sx += v.pos[0], sz += v.pos[2];
            ASSERT_FLOAT_EQ(v.col[1], 0.26f) << j;
        }
        EXPECT_NEAR(hi, 29.0f, 1e-4f) << j;
        EXPECT_NEAR(hi - lo, lengths[j % 3], 1e-4f) << j;
        EXPECT_NEAR(sx / static_cast<float>(strand), 4.0f + 8.8f * cos_f(a), 0.15f) << j;
        EXPECT_NEAR(sz / static_cast<float>(strand), -3.0f + 8.8f * sin_f(a), 0.15f) << j;
    }
}

// A geode cluster: a crag, three crystals (shaft and tip) and a glowing core
// half a metre over its foot. A karst cavern puts one at each of its marker
// points and a ring round each sunlit pool (the doline's, and the
// cathedral's in palettes 0 and 3); a crypt with the same chambers, none.
TEST(DungeonDressing, KarstGeodeClustersAndPoolsFromTheCavernMetadata) {
    const Vec3 core{0.72f, 0.88f, 0.98f}, shaft{0.68f, 0.86f, 0.98f}, tip{0.82f, 0.94f, 1.00f};
    MeshBatch one;
    add_karst_geode_cluster(one, {1.0f, 2.0f, 3.0f}, 4);
    const std::vector<GpuVertex> glow = with_colour(one.vertices, core);
    ASSERT_EQ(glow.size(), mesh_test::kBoxVerts);
    Vec3 mid{};
    for (const GpuVertex& g : glow) {
        mid = mid + mesh_test::pos_of(g) * (1.0f / static_cast<float>(glow.size()));
        ASSERT_EQ(g.normal[1], 0.0f);
    }
    EXPECT_NEAR(mid.x, 1.0f, 1e-4f);
    EXPECT_NEAR(mid.y, 2.5f, 1e-4f);
    EXPECT_NEAR(mid.z, 3.0f, 1e-4f);
    EXPECT_EQ(with_colour(one.vertices, shaft).size(), 3 * tube_verts(6));
    EXPECT_EQ(with_colour(one.vertices, tip).size(), 3 * tube_verts(6));
    struct Case { uint8_t palette; size_t pools; };
    for (const Case& c : std::initializer_list<Case>{{0, 2}, {1, 1}, {3, 2}}) {
        ProcgenDesc desc{};
        desc.kind = kDungeonLayoutKarst;
        desc.palette = c.palette;
        desc.seed = 0x9E0D0u + c.palette;
        procgen::KarstMetadataCache cache;
        const procgen::KarstCavernMetadata& m = procgen::cached_karst_cavern_metadata(cache, desc);
        ASSERT_EQ(m.skylights.size(), c.pools) << int(c.palette);
        ASSERT_EQ(m.marker_points.size(), 3u);
        const ProcgenLayout karst = generate_procgen_layout(desc);
        MeshBatch b;
        add_dungeon_dressing(b, karst, 0.5f);
        const std::vector<GpuVertex> cores = with_colour(b.vertices, core);
        ASSERT_EQ(cores.size(), 3 * mesh_test::kBoxVerts) << int(c.palette);
        for (size_t i = 0; i < 3; ++i) {
            Vec3 at{};
            for (size_t k = 0; k < mesh_test::kBoxVerts; ++k)
                at = at + mesh_test::pos_of(cores[i * mesh_test::kBoxVerts + k]) * (1.0f / mesh_test::kBoxVerts);
            EXPECT_NEAR(at.y, m.marker_points[i].y + 0.5f, 1e-3f) << i;
            EXPECT_NEAR(at.x, m.marker_points[i].x, 1e-3f) << i;
        }
        // Eight strands a pool, in the strands' colour.
        const Vec3 strand{0.22f, 0.26f, 0.16f};
        EXPECT_EQ(with_colour(b.vertices, strand).size(), c.pools * kPoolStrands * tube_verts(6)) << int(c.palette);
        ProcgenLayout crypt = karst;
        crypt.desc.kind = kDungeonLayoutCrypt;
        MeshBatch none;
        add_dungeon_dressing(none, crypt, 0.5f);
        EXPECT_TRUE(with_colour(none.vertices, core).empty());
        EXPECT_TRUE(with_colour(none.vertices, strand).empty());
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

// The ribbon's corners, bit for bit: each pair widened sideways by
// 1.85 (-(q.z - p.z), q.x - p.x) / L with L = hypot(q.x - p.x, q.z - p.z),
// raised 18 cm; the triangles (p-, q-, q+) and (p-, q+, p+).
TEST(DungeonDressing, RiverRibbonCornersAsWritten) {
    const std::vector<Vec3> river = {{0.3f, 0.0f, 0.7f}, {2.9f, 0.4f, 5.3f}, {-1.7f, 0.1f, 8.9f}, {-2.3f, 0.2f, 14.1f}};
    MeshBatch b;
    add_karst_river_ribbon(b, river, 0);
    ASSERT_EQ(b.vertices.size(), 6 * (river.size() - 1));
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    for (size_t i = 0; i + 1 < river.size(); ++i) {
        const Vec3& p = river[i];
        const Vec3& q = river[i + 1];
        const float L = hypot_f(q.x - p.x, q.z - p.z);
        const float sx = 1.85f * -(q.z - p.z) / L, sz = 1.85f * (q.x - p.x) / L;
        const Vec3 pm{p.x - sx, p.y + 0.18f, p.z - sz}, qm{q.x - sx, q.y + 0.18f, q.z - sz},
            qp{q.x + sx, q.y + 0.18f, q.z + sz}, pp{p.x + sx, p.y + 0.18f, p.z + sz};
        const Vec3 want[6] = {pm, qm, qp, pm, qp, pp};
        for (int k = 0; k < 6; ++k) {
            const GpuVertex& v = b.vertices[6 * i + static_cast<size_t>(k)];
            EXPECT_EQ(bits(v.pos[0]), bits(want[k].x)) << i << " " << k;
            EXPECT_EQ(bits(v.pos[2]), bits(want[k].z)) << i << " " << k;
        }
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

// A cave chamber open to the sky is the overgrown one: roots hang from the
// rim of its opening in place of stalactites, and its props take the
// skylight's ring, as the collision world places and blocks them (the
// chamber's skylight byte is what both read).
TEST(DungeonDressing, ASkylitCaveChamberIsOvergrownAsTheCollisionWorldSeesIt) {
    const size_t stalactites = 4 * tube_verts(6), roots = 6 * tube_verts(5);
    const auto prop_verts = [](const ProcgenLayout& l, const ChamberNode& c, bool skylight) {
        std::vector<PlacedWorldProp> props;
        scatter_procgen_cave_chamber_props(l.desc.seed, l.desc.palette, l.desc.kind == kDungeonLayoutKarst, c.id,
                                           c.center, c.half_extents, skylight, c.kind == kChamberBossSanctum, props);
        MeshBatch b;
        for (const PlacedWorldProp& p : props) b.emit_placed_world_prop(p);
        return b.vertices.size();
    };
    for (const uint8_t layout_kind : {kDungeonLayoutCrypt, kDungeonLayoutKarst}) {
        ProcgenLayout l;
        l.desc.kind = layout_kind;
        l.desc.seed = 0x5C71u;
        ChamberNode hall = chamber(5, 1, 0);
        hall.has_skylight = 0;
        l.chambers = {hall};
        const size_t closed = dressing_verts(l);
        hall.has_skylight = 1;
        l.chambers = {hall};
        const size_t open = dressing_verts(l);
        const bool karst = layout_kind == kDungeonLayoutKarst;
        const size_t ring = prop_verts(l, hall, true) - prop_verts(l, hall, false);
        if (karst) EXPECT_GT(ring, 0u);  // a crypt scatters no props at all
        EXPECT_EQ(open, closed + roots + ring - (karst ? stalactites : 0)) << int(layout_kind);
        // Another value of the byte: stalactites need the byte clear and
        // roots need it at 1, so such a chamber gets neither; its props
        // still take the ring.
        hall.has_skylight = 2;
        l.chambers = {hall};
        EXPECT_EQ(dressing_verts(l), closed + ring - (karst ? stalactites : 0)) << int(layout_kind);
    }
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
    EXPECT_EQ(vertex_digest(crypt.vertices), 0x809f2e09cec7d2dcu) << std::hex << vertex_digest(crypt.vertices);
    EXPECT_EQ(vertex_digest(lava.vertices), 0x34a0e78396e64d5u) << std::hex << vertex_digest(lava.vertices);
}

}  // namespace
}  // namespace tw
