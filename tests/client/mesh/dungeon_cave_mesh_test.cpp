#include "client/mesh/underground/dungeon_cave_mesh.h"

#include "shared/collision/crypt_dungeon.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace tw {
namespace {

using mesh_test::cave_digest;


bool same(const CaveMesh& a, const CaveMesh& b) {
    return a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(CaveVertex)) == 0;
}

const procgen::KarstCavernMetadata kNoKarst;

ProcgenLayout crypt(uint64_t seed) { return generate_procgen_layout(ProcgenDesc{1, 1, 2, 0, 0, seed}); }

TEST(DungeonCave, KarstAndCryptGoldens) {
    ProcgenLayout karst;
    procgen::KarstCavernMetadata meta;
    procgen::build_karst_mega_cavern_with_meta(ProcgenDesc{2, 1, 1, 0, 0, 0x5EED}, karst, meta);
    const CaveMesh k = generate_procgen_cave_mesh(karst, kDungeonCaveFrameQuality, meta);
    ASSERT_GT(k.vertices.size(), 3000u);
    EXPECT_EQ(k.vertices.size() % 3, 0u);
    // The karst cells never go below 1.42 m.
    EXPECT_TRUE(same(k, generate_procgen_cave_mesh(karst, 1.42f, meta)));
    EXPECT_EQ(k.vertices.size(), 75411u);
    EXPECT_EQ(cave_digest(k), 10140563663919892279ull);
    const CaveMesh c = generate_procgen_cave_mesh(crypt(42), 0.7f, kNoKarst);
    ASSERT_GT(c.vertices.size(), 300u);
    EXPECT_EQ(c.vertices.size(), 59886u);
    EXPECT_EQ(cave_digest(c), 16716728533339497807ull);
    for (const CaveVertex& v : c.vertices) {
        ASSERT_GE(v.occlusion, 0.18f);
        ASSERT_LE(v.occlusion, 1.0f);
    }
}

// One karst hall south of the entrance passage, nothing else.
ProcgenLayout lone_karst_hall() {
    ProcgenLayout l;
    l.desc = ProcgenDesc{static_cast<uint8_t>(ProcgenKind::KarstCavern), 0, 1, 0, 0, 0x77};
    ChamberNode c;
    c.kind = 4;
    c.center = {0.0f, 0.0f, -30.0f};
    c.half_extents = {8.0f, 6.0f, 8.0f};
    c.floor_y = 0.0f;
    c.ceiling_y = 12.0f;
    l.chambers.push_back(c);
    return l;
}

procgen::KarstSplineTube tube(const Vec3& a, const Vec3& b, const Vec3& c, bool crystal) {
    procgen::KarstSplineTube t;
    t.width = 3.0f;
    t.wall_height = 4.4f;
    t.crystal = crystal ? 1 : 0;
    t.points = {a, b, c};
    return t;
}

// A crystal bridge's tube lists no shell blocks of its own: far from the
// hall it adds no rock, where a tunnel tube there would.
TEST(DungeonCave, CrystalBridgeTubeListsNoBlocksOfItsOwn) {
    const ProcgenLayout hall = lone_karst_hall();
    const procgen::KarstCavernMetadata none;
    procgen::KarstCavernMetadata bridge, tunnel;
    bridge.tubes.push_back(tube({200, 0, 200}, {210, 0, 200}, {220, 0, 200}, true));
    tunnel.tubes.push_back(tube({200, 0, 200}, {210, 0, 200}, {220, 0, 200}, false));
    const CaveMesh alone = generate_procgen_cave_mesh(hall, kDungeonCaveFrameQuality, none);
    ASSERT_FALSE(alone.vertices.empty());
    EXPECT_TRUE(same(generate_procgen_cave_mesh(hall, kDungeonCaveFrameQuality, bridge), alone));
    EXPECT_GT(generate_procgen_cave_mesh(hall, kDungeonCaveFrameQuality, tunnel).vertices.size(),
              alone.vertices.size());
}

// Where a crystal bridge meets the hall's wall it opens the wall 9.5 m high;
// a tunnel tube opens it only to its own wall height.
TEST(DungeonCave, CrystalBridgeOpensTheWallHallHigh) {
    const ProcgenLayout hall = lone_karst_hall();
    procgen::KarstCavernMetadata bridge, tunnel;
    bridge.tubes.push_back(tube({0, 0, -30}, {0, 0, -45}, {0, 0, -60}, true));
    tunnel.tubes.push_back(tube({0, 0, -30}, {0, 0, -45}, {0, 0, -60}, false));
    // Surface in the wall's thickness beside the passage, well above a tunnel's roof.
    auto high_in_wall = [](const CaveMesh& m) {
        size_t n = 0;
        for (const CaveVertex& v : m.vertices)
            if (std::fabs(v.pos.x) < 3.0f && v.pos.z < -39.0f && v.pos.z > -40.5f && v.pos.y > 6.5f && v.pos.y < 8.5f)
                ++n;
        return n;
    };
    EXPECT_GT(high_in_wall(generate_procgen_cave_mesh(hall, kDungeonCaveFrameQuality, bridge)), 0u);
    EXPECT_EQ(high_in_wall(generate_procgen_cave_mesh(hall, kDungeonCaveFrameQuality, tunnel)), 0u);
}

// Edges of the mesh used by one triangle only, with both ends inside the
// box: the rim of a hole in the surface there.
size_t open_edges_within(const CaveMesh& m, const Vec3& lo, const Vec3& hi) {
    const auto inside = [&](const Vec3& p) {
        return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z;
    };
    // Ends quantised to a millimetre: the mesher places a shared edge's
    // crossing once, so both triangles carry the same point.
    const auto key = [](const Vec3& p) {
        return std::array<long, 3>{std::lround(p.x * 1000.0f), std::lround(p.y * 1000.0f), std::lround(p.z * 1000.0f)};
    };
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> uses;
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            const Vec3& a = m.vertices[i + e].pos;
            const Vec3& b = m.vertices[i + (e + 1) % 3].pos;
            if (!inside(a) || !inside(b)) continue;
            auto ka = key(a), kb = key(b);
            if (kb < ka) std::swap(ka, kb);
            ++uses[{ka, kb}];
        }
    size_t open = 0;
    for (const auto& [edge, n] : uses) open += n == 1 ? 1 : 0;
    return open;
}

// A karst hall's rock shell is closed all round its walls: where the round
// hall's wall comes in at a corner of its square footprint, between the
// wall strips and under the ceiling, the shell has no hole.
TEST(DungeonCave, AKarstHallsShellIsClosedAtItsCorners) {
    const CaveMesh m = generate_procgen_cave_mesh(lone_karst_hall(), kDungeonCaveFrameQuality, kNoKarst);
    ASSERT_FALSE(m.vertices.empty());
    // The hall's walls from 1 m over its floor to 1 m under its ceiling.
    EXPECT_EQ(open_edges_within(m, {-12.0f, 1.0f, -42.0f}, {12.0f, 11.0f, -18.0f}), 0u);
}

TEST(DungeonCave, FiltersSeedsAndQualityClamps) {
    const ProcgenLayout base = crypt(0xCAFEF00D);
    ProcgenLayout zero = base;
    zero.desc.seed = 0;
    const CaveMesh m = generate_procgen_cave_mesh(base, 1.0f, kNoKarst);
    EXPECT_TRUE(same(generate_procgen_cave_mesh(zero, 1.0f, kNoKarst), m));  // seed 0 stands for 0xCAFEF00D
    const CaveMesh finest = generate_procgen_cave_mesh(base, 0.35f, kNoKarst);
    EXPECT_TRUE(same(generate_procgen_cave_mesh(base, 0.1f, kNoKarst), finest));
    EXPECT_TRUE(same(generate_procgen_cave_mesh(base, 7.0f, kNoKarst), m));
    EXPECT_TRUE(same(generate_procgen_cave_mesh(base, NAN, kNoKarst), finest));

    ProcgenLayout none = base;
    none.chambers.clear();
    EXPECT_TRUE(generate_procgen_cave_mesh(none, 1.0f, kNoKarst).vertices.empty());
    ProcgenLayout spans = base;  // bridges and, outside a karst, chasms are never carved
    for (size_t i = 0; i < spans.chambers.size(); ++i) spans.chambers[i].kind = i % 2 ? 2 : 3;
    ASSERT_FALSE(spans.edges.empty());
    EXPECT_TRUE(generate_procgen_cave_mesh(spans, 1.0f, kNoKarst).vertices.empty());
    ProcgenLayout fortress = base;  // no entrance, open-sky rooms skipped
    fortress.desc.kind = static_cast<uint8_t>(ProcgenKind::GuildFortress);
    for (ChamberNode& c : fortress.chambers) c.has_skylight = 1;
    EXPECT_TRUE(generate_procgen_cave_mesh(fortress, 1.0f, kNoKarst).vertices.empty());
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// One square room of a raid sanctum (no entrance passage), 8 m across and
// 4 m high, with whatever skylight byte and passages a case gives it.
ProcgenLayout sanctum_room(uint8_t skylight) {
    ProcgenLayout l;
    l.desc = ProcgenDesc{static_cast<uint8_t>(ProcgenKind::RaidSanctum), 0, 1, 0, 0, 0x99};
    ChamberNode c;
    c.kind = 1;
    c.half_extents = {4.0f, 2.0f, 4.0f};
    c.floor_y = 0.0f;
    c.ceiling_y = 4.0f;
    c.has_skylight = skylight;
    l.chambers.push_back(c);
    return l;
}

// Only bit 0 of the chamber's skylight byte opens it to the sky: a room with
// that bit clear keeps its shell whatever the byte's other bits hold.
TEST(DungeonCave, OnlyTheSkylightBitOpensARoomToTheSky) {
    EXPECT_FALSE(generate_procgen_cave_mesh(sanctum_room(0), 1.0f, kNoKarst).vertices.empty());
    EXPECT_TRUE(generate_procgen_cave_mesh(sanctum_room(1), 1.0f, kNoKarst).vertices.empty());
    EXPECT_FALSE(generate_procgen_cave_mesh(sanctum_room(2), 1.0f, kNoKarst).vertices.empty());
    ProcgenLayout two = sanctum_room(2);
    two.chambers.push_back(two.chambers[0]);
    two.chambers[1].center = {20.0f, 0.0f, 0.0f};
    GraphEdge e;
    e.from = 0;
    e.to = 1;
    e.width = 2.0f;
    e.port_a = {4.0f, 0.0f, 0.0f};
    e.port_b = {16.0f, 0.0f, 0.0f};
    two.edges.push_back(e);
    // The passage between two rooms whose bit 0 is clear is carved.
    const Vec3 mid{10.0f, 1.5f, 0.0f};
    EXPECT_LT(ProcgenCaveShell(two, kNoKarst).field(mid), 0.0f);
}

// A passage of no length in plan (its two ends one above the other) carves a
// square shaft that blends smoothly into the room it stands beside: what
// the passage adds to the rock's distance changes steadily from point to
// point, with no step where the passage would be left out.
TEST(DungeonCave, APointPassageBlendsIntoItsRoomWithoutASeam) {
    const ProcgenLayout room = sanctum_room(0);
    ProcgenLayout shaft = room;
    GraphEdge e;
    e.width = 2.0f;
    e.port_a = e.port_b = {4.358f, 0.0f, 0.0f};
    shaft.edges.push_back(e);
    // Above the walkways' clearance and below the ceiling formations, where
    // the passage's carve is all that differs.
    const float y = 2.95f;
    const ProcgenCaveShell with(shaft, kNoKarst), without(room, kNoKarst);
    float worst = 0.0f;
    for (float z = 0.0f; z <= 2.0f; z += 0.04f) {
        float last = 0.0f;
        for (int i = 0; i <= 1500; ++i) {
            const Vec3 p{2.5f + 0.002f * static_cast<float>(i), y, z};
            const float added = with.field(p) - without.field(p);
            if (i > 0) worst = std::max(worst, std::fabs(added - last));
            last = added;
        }
    }
    EXPECT_LT(worst, 0.03f);
}

}  // namespace
}  // namespace tw
