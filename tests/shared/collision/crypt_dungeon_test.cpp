/*
 * Builds dungeon layouts from small descriptors and pins what comes out: counts, anchor points,
 * flags, graph links and, at the end, the exact bits. Most checks go through
 * generate_procgen_layout, while the karst and whale belly builders are also called directly for
 * their metadata or their seed rules. The results are read by position, since a volume's
 * chamber_id indexes the chambers and passages and nav edges are addressed by number, so the order
 * in which a builder appends things matters as much as the values. Each test builds its own
 * layouts and none depends on another having run.
 */
#include "shared/collision/crypt_dungeon.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <bit>
#include <string>

#include "procgen_digest.h"
#include "shared/collision/karst_cavern.h"
#include "shared/collision/whale_belly_layout.h"

namespace tw {
namespace {

using procgen::crypt_stream_of;

// Finds a crypt seed (at the given depth) whose stream meets a condition.
template <typename Pred>
ProcgenDesc crypt_seed_where(uint8_t depth, Pred pred) {
    // Seeds are tried in ascending order and the first match is returned, so a given condition
    // picks the same descriptor on each run for as long as the stream's draws stay the same.
    for (uint64_t s = 1; s < 10000; ++s) {
        const ProcgenDesc d{1, depth, 0, 0, 0, s};
        if (pred(crypt_stream_of(d))) return d;
    }
    // ADD_FAILURE records the failure without leaving the function, which has to return a value.
    // The caller then goes on with seed 1, so its later expectations may fail as well; this
    // message is the one to read first.
    ADD_FAILURE() << "no seed found";
    return ProcgenDesc{1, depth, 0, 0, 0, 1};
}

TEST(ProcgenGenerate, EmptyKinds) {
    for (uint8_t k : {0, 3, 8, 200}) {
        const ProcgenLayout l = generate_procgen_layout(ProcgenDesc{k, 5, 2, 0, 9, 0x1234});
        // The descriptor in the layout is not the one asked for: depth 5, the third field 2, the 9
        // and the seed 0x1234 are all reset to one common empty descriptor. The kind is cast to
        // int because a uint8_t would print as a character.
        EXPECT_EQ(l.desc, (ProcgenDesc{0, 1, 0, 0, 0, 0})) << int(k);
        EXPECT_TRUE(l.volumes.empty());
        EXPECT_TRUE(l.chambers.empty());
        EXPECT_TRUE(l.nav.nodes.empty());
    }
}

// Counts and anchors for a table of descriptors of every kind.
TEST(ProcgenGenerate, CountsAndAnchorsTable) {
    // In the rows of kinds 1, 2, 4, 5 and 6 the nav counts follow from the graph: a node per
    // chamber and two per passage, three edges per passage, plus a few extras. Row one has 11 + 2
    // * 12 + 2 = 37 nodes and 3 * 12 + 3 = 39 edges. Kind 7 does not follow this pattern. A
    // changed passage count therefore moves both nav columns.
    struct Case {
        ProcgenDesc d;
        size_t chambers, passages, volumes, nodes, nav_edges;
        Vec3 spawn, exit, boss;
    };
    const Case cases[] = {
        {{1, 1, 0, 0, 0, 1}, 11, 12, 162, 37, 39, {0, 0.347089f, 1.5619f}, {18, 0, 0}, {18, 0, 1.4f}},
        {{1, 1, 0, 0, 0, 2}, 12, 13, 178, 40, 42, {0, 0, 1.6f}, {-18, 0, 0}, {-18, 0, 1.4f}},
        {{1, 1, 0, 0, 0, 3}, 11, 12, 162, 37, 39, {0, 0, 1.6f}, {-18, 0, 0}, {-18, 0, 1.4f}},
        {{1, 2, 1, 0, 0, 5}, 12, 13, 178, 40, 42, {0, 0, 1.6f}, {18, 0, 0}, {18, 0, 1.4f}},
        {{1, 4, 3, 0, 9, 6}, 12, 13, 178, 40, 42, {0, 0, 1.6f}, {18, 0, 0}, {18, 0, 1.4f}},
        {{2, 1, 0, 0, 0, 0}, 12, 13, 192, 40, 42, {0, 0, 1.5f}, {-20.1967f, -1.2f, 5.89614f}, {-20.1967f, -1.2f, 3.49614f}},
        {{2, 3, 1, 0, 0, 77}, 12, 13, 193, 40, 42, {0, 0, 1.5f}, {-20.743f, -1.2f, 6.7948f}, {-20.743f, -1.2f, 4.3948f}},
        {{4, 1, 0, 0, 0, 0}, 6, 7, 74, 20, 21, {0, 0, 30.5f}, {0, 0, -28.5f}, {0, 0, -19}},
        {{5, 1, 0, 0, 0, 0}, 5, 4, 63, 14, 13, {0, 0, 19.5f}, {0, 0, 26.5f}, {0, 0, -4}},
        {{6, 1, 0, 0, 0, 0}, 7, 9, 104, 26, 28, {0, 0, 24}, {0, 0, 27.8f}, {0, -4.5f, -19.5f}},
        {{7, 4, 3, 0, 0, 1}, 4, 3, 17, 6, 5, {0, 2.45f, 25.5f}, {0, 10.4f, -24.2f}, {0, 8.45f, -10.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.d.kind) << " seed " << c.d.seed);
        const ProcgenLayout l = generate_procgen_layout(c.d);
        EXPECT_EQ(l.desc, c.d);
        EXPECT_EQ(l.chambers.size(), c.chambers);
        EXPECT_EQ(l.edges.size(), c.passages);
        EXPECT_EQ(l.volumes.size(), c.volumes);
        EXPECT_EQ(l.nav.nodes.size(), c.nodes);
        EXPECT_EQ(l.nav.edges.size(), c.nav_edges);
        // The anchors get a tolerance because the table holds rounded decimals; exact bits are
        // left to the digests.
        for (int i = 0; i < 3; ++i) {
            const Vec3 got = i == 0 ? l.spawn_pos : (i == 1 ? l.exit_portal_pos : l.boss_spawn_pos);
            const Vec3 want = i == 0 ? c.spawn : (i == 1 ? c.exit : c.boss);
            EXPECT_NEAR(got.x, want.x, 1e-4);
            EXPECT_NEAR(got.y, want.y, 1e-4);
            EXPECT_NEAR(got.z, want.z, 1e-4);
        }
        // A node's index has to equal its place in the vector, so inserting or reordering nodes
        // means renumbering them.
        for (size_t i = 0; i < l.nav.nodes.size(); ++i) EXPECT_EQ(l.nav.nodes[i].index, i);
    }
}

TEST(CryptDungeon, StreamRules) {
    // Depth 2 and more always keep the altar vault.
    for (uint64_t s = 1; s <= 12; ++s) {
        EXPECT_EQ(generate_procgen_layout(ProcgenDesc{1, 2, 0, 0, 0, s}).chambers.size(), 12u);
    }
    // The search runs at depth 1 because from depth 2 on this draw no longer removes the vault.
    // When draw 4 is divisible by 3, the vault goes together with its passage: 12 chambers and 13
    // passages become 11 and 12.
    const ProcgenDesc no_altar = crypt_seed_where(1, [](const procgen::CryptStream& s) { return s.draw(4) % 3 == 0; });
    const ProcgenLayout a = generate_procgen_layout(no_altar);
    EXPECT_EQ(a.chambers.size(), 11u);
    EXPECT_EQ(a.edges.size(), 12u);

    const ProcgenDesc mirrored = crypt_seed_where(2, [](const procgen::CryptStream& s) { return (s.draw(1) & 1) == 1; });
    const ProcgenLayout m = generate_procgen_layout(mirrored);
    // An odd draw 1 flips the plan in x, so chamber 3, the east one by name, lands at -18 and
    // chamber 6 at +18.
    EXPECT_EQ(m.chambers[3].center.x, -18.0f);
    EXPECT_EQ(m.chambers[6].center.x, 18.0f);
    // The bits are compared because -0.0f == 0.0f is true and a plain float comparison would let a
    // negative zero through, while the layout digests would change with it.
    EXPECT_EQ(std::bit_cast<uint32_t>(m.chambers[0].center.x), 0u);  // a negated grid x of 0 stays +0

    // The two searches may return seeds that differ in other draws too. The comparison below works
    // only because floor heights depend on draw 3 and not on the rest; sizes could not be compared
    // this way.
    const ProcgenDesc odd = crypt_seed_where(2, [](const procgen::CryptStream& s) { return (s.draw(3) & 1) == 1; });
    const ProcgenDesc even = crypt_seed_where(2, [](const procgen::CryptStream& s) { return (s.draw(3) & 1) == 0; });
    const ProcgenLayout lo = generate_procgen_layout(odd);
    const ProcgenLayout le = generate_procgen_layout(even);
    for (size_t i = 0; i < 12; ++i) {
        // An odd draw 3 lowers eight of the twelve chambers by exactly 4 m and leaves these four
        // where they are. A chamber with its floor at 0 in the even layout is at -4 in the odd
        // one, and its level must be derived again from the new floor.
        const bool fixed = i == 0 || i == 6 || i == 7 || i == 11;
        EXPECT_EQ(lo.chambers[i].floor_y, le.chambers[i].floor_y - (fixed ? 0.0f : 4.0f)) << i;
        EXPECT_EQ(lo.chambers[i].level, procgen_level_of_floor(lo.chambers[i].floor_y));
    }
    // Passage kinds follow the heights of the chambers they join. Passage 0 runs from chamber 0,
    // which keeps its floor, to chamber 1, which drops, so it is kind 0 in the even layout and 3
    // in the odd one. Passage 7 goes the other way, from 3 to 2.
    EXPECT_EQ(lo.edges[0].kind, 3);
    EXPECT_EQ(lo.edges[5].kind, 3);
    EXPECT_EQ(lo.edges[7].kind, 2);
    EXPECT_EQ(lo.edges[7].width, lo.edges[6].width);  // the level bridge takes width D
    EXPECT_EQ(le.edges[0].kind, 0);
    EXPECT_EQ(le.edges[7].kind, 3);
    EXPECT_EQ(lo.void_floor_y, -14.0f);  // chasm at -4: abyss top -12.5, void -14
    EXPECT_EQ(le.void_floor_y, -11.5f);  // chasm at 0: -10 is not lower
}

TEST(CryptDungeon, ChambersNamesAndSizes) {
    // The order is part of the contract: other tests address these chambers by number, for example
    // 4 for the skylight and 7 for the sealed passage.
    static const char* kNames[12] = {"Descent Vestibule",   "Lower Chasm Underpass", "Sunken Ossuary",
                                     "East Catacomb",       "Upper Gallery",         "Chasm Stone Bridge",
                                     "Sanctum Antechamber", "Boss Sanctum",          "South Undercroft",
                                     "Sarcophagus Linen Vault", "Relic Chest Vault", "Altar Vault"};
    static const float kHalf[12] = {4.6f, 4.5f, 4.9f, 4.7f, 4.7f, 4.5f, 4.6f, 5.2f, 4.7f, 4.1f, 4.1f, 4.1f};
    for (uint64_t s = 1; s <= 20; ++s) {
        const ProcgenLayout l = generate_procgen_layout(ProcgenDesc{1, 3, 2, 0, 0, s * 7919});
        ASSERT_EQ(l.chambers.size(), 12u);
        for (size_t i = 0; i < 12; ++i) {
            const ChamberNode& c = l.chambers[i];
            EXPECT_EQ(c.name, kNames[i]);
            // Chambers 0 and 1 have exact sizes. The others, apart from the bridge, vary per axis
            // from 0.25 m below the base size up to, but not including, 0.35 m above it: the
            // sanctum's 5.2 gives [4.95, 5.55). Chamber 5 is left out because its size comes from
            // a passage.
            if (i == 0 || i == 1) {
                EXPECT_EQ(c.half_extents.x, kHalf[i]);
                EXPECT_EQ(c.half_extents.z, kHalf[i]);
            } else if (i != 5) {
                EXPECT_GE(c.half_extents.x, kHalf[i] - 0.25f);
                EXPECT_LT(c.half_extents.x, kHalf[i] + 0.35f);
                EXPECT_GE(c.half_extents.z, kHalf[i] - 0.25f);
                EXPECT_LT(c.half_extents.z, kHalf[i] + 0.35f);
            }
        }
        // The gallery and antechamber share z = -18, so the bridge always runs along x.
        EXPECT_EQ(l.chambers[5].half_extents.x, 4.5f);
        // The bridge deck is as wide as passage 6, so a 4 m passage gives a half extent of 2 m.
        // Changing one without the other would leave a step at the deck's edge.
        EXPECT_EQ(l.chambers[5].half_extents.z, l.edges[6].width / 2.0f);
        EXPECT_EQ(l.chambers[5].half_extents.y, 2.6f);
        EXPECT_GE(l.edges[0].width, 3.85f);
        EXPECT_LT(l.edges[0].width, 4.45f);
        EXPECT_EQ(l.mob_spawn_points.size(), 4u);
        EXPECT_EQ(l.side_room_points.size(), 3u);
        EXPECT_EQ(l.torch_points.size(), 6u);
    }
}

TEST(CryptDungeon, GraphVolumes) {
    const ProcgenLayout l = generate_procgen_layout(ProcgenDesc{1, 2, 0, 0, 0, 2});
    int gates = 0, skylight_ceilings = 0, frames = 0;
    for (const ProcgenVolume& v : l.volumes) {
        const uint8_t k = l.chambers[v.chamber_id].kind;
        // Bridge and chasm get no ceilings and no chamber walls (corridor side walls of
        // passages leaving them carry their id, but no wall of full room height does).
        if (k == 2 || k == 3) {
            EXPECT_EQ(v.is_ceiling, 0) << v.chamber_id;
            // A chamber wall is recognised by its half height, which is half the room height with
            // 3.6 m as the least room height: a 3 m room still gets walls with a half extent of
            // 1.8. Corridor walls of another height pass.
            EXPECT_FALSE(v.is_wall && v.half_extents.y == std::fmax(l.chambers[v.chamber_id].ceiling_y - l.chambers[v.chamber_id].floor_y, 3.6f) / 2.0f);
        }
        // The gate is also flagged as a door frame, which is why the frame count below leaves out
        // volumes with skip_when_open set.
        if (v.skip_when_open) {
            ++gates;
            EXPECT_EQ(v.chamber_id, 7);  // the sealed passage's from chamber
            EXPECT_EQ(v.is_door_frame, 1);
        }
        // A skylight splits the ceiling into four pieces around the opening, where a closed
        // chamber has a single slab.
        if (v.is_ceiling && v.chamber_id == 4) ++skylight_ceilings;
        if (v.is_door_frame && !v.skip_when_open) ++frames;
    }
    EXPECT_EQ(gates, 1);
    EXPECT_EQ(skylight_ceilings, 4);
    EXPECT_GT(frames, 0);
    // The sealed passage's middle nav edge is a Gate; the ledge's way down is a one-way drop.
    int gate_edges = 0, drops = 0;
    for (const ProcgenNavEdge& e : l.nav.edges) {
        gate_edges += e.kind == NavEdgeKind::Gate;
        if (e.kind == NavEdgeKind::Drop) {
            ++drops;
            EXPECT_FALSE(e.bidirectional);
        }
    }
    EXPECT_EQ(gate_edges, 1);
    EXPECT_EQ(drops, 1);
    // Ports lie on the chamber walls at their floors.
    const GraphEdge& e0 = l.edges[0];
    // Passage 0 leaves chamber 0 through its -z wall. The comparison is exact, so the port must be
    // computed from the same centre and half extent as the chamber.
    EXPECT_EQ(e0.port_a.z, l.chambers[0].center.z - l.chambers[0].half_extents.z);
    EXPECT_EQ(e0.port_b.y, l.chambers[1].floor_y);
}

TEST(FixedPlans, RaidGatehouseAndSkylights) {
    const ProcgenLayout l = generate_procgen_layout(ProcgenDesc{4, 1, 0, 0, 0, 0});
    // The gatehouse's -z wall: three centred openings (4.5, 3.6, 3.6) leave one 4.5 m gap.
    const ChamberNode& g = l.chambers[2];
    // Walls are centred 0.28 m outside the chamber's face. The loop below selects them by exact
    // float equality, so this expression has to round just as the builder's does; otherwise no
    // wall is found and the lintel count is 0.
    const float plane = g.center.z - g.half_extents.z - 0.28f;
    int lintels = 0;
    float min_gap_edge = 1e9f;
    for (const ProcgenVolume& v : l.volumes) {
        if (v.chamber_id != 2 || !v.is_wall || v.center.z != plane) continue;
        if (v.color == procgen::crypt_palette(0).trim) {
            ++lintels;
        } else {
            // This is the distance from x = 0 to the near edge of a wall piece: a piece centred at
            // 5 with half width 2.75 gives 2.25. The smallest one is half the gap, and 2.25
            // matches the widest opening, 4.5 / 2. A piece left standing for a 3.6 m opening would
            // give 1.8.
            min_gap_edge = std::fmin(min_gap_edge, std::fabs(v.center.x) - v.half_extents.x);
        }
    }
    EXPECT_EQ(lintels, 3);
    EXPECT_NEAR(min_gap_edge, 2.25f, 1e-5);
    for (const ProcgenVolume& v : l.volumes) {
        // Here a chamber with a skylight has no ceiling volume at all, unlike the crypt gallery
        // with its four pieces.
        if (v.is_ceiling) { EXPECT_EQ(l.chambers[v.chamber_id].has_skylight, 0); }
    }
    static const char* kRaid[6] = {"Raid Landing Cove", "Sea-Breach Bridge", "Phalanx Gatehouse",
                                   "West Battlemage Gallery", "East Battlemage Gallery", "Grand Raid Sanctum"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(l.chambers[static_cast<size_t>(i)].name, kRaid[i]);
    EXPECT_TRUE(l.torch_points.empty());
    for (const ProcgenVolume& v : l.volumes) EXPECT_EQ(v.is_prop, 0);  // no side rooms, no torches
}

TEST(FixedPlans, FortressAndIsland) {
    const ProcgenLayout f = generate_procgen_layout(ProcgenDesc{5, 1, 0, 0, 0, 0});
    static const char* kFort[5] = {"Harbor Dock & Beach", "Keep Courtyard (War-Standard)", "Vault Sanctum",
                                   "West Curtain Rampart", "East Curtain Rampart"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.chambers[static_cast<size_t>(i)].name, kFort[i]);
    int props = 0;
    for (const ProcgenVolume& v : f.volumes) props += v.is_prop;
    EXPECT_EQ(props, 1);  // the chest vault's furniture
    // The furniture must be the last volume appended, because it is found through back().
    EXPECT_EQ(f.volumes.back().half_extents, (Vec3{0.85f, 0.36f, 0.65f}));
    const ProcgenLayout s = generate_procgen_layout(ProcgenDesc{6, 1, 0, 0, 0, 0});
    static const char* kIsle[7] = {"Harbor Dock & Landing", "Homestead Courtyard", "West Cliff & Master Forge",
                                   "East Cliff & Shroud-Loom", "Watchtower & Warning Bell", "Bunker Vestibule",
                                   "Underground Crypt Vault Bunker"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.chambers[static_cast<size_t>(i)].name, kIsle[i]);
    for (const ProcgenVolume& v : s.volumes) EXPECT_EQ(v.is_prop, 0);
    // Seven chambers and nine passages account for 7 + 2 * 9 = 25 nodes; the throat is the 26th
    // and comes last.
    EXPECT_EQ(s.nav.nodes.back().position, (Vec3{-11.0f, 3.55f, -6.6f}));  // the island's throat node
}

TEST(KarstCavern, StreamEdgeCases) {
    const procgen::KarstStream z = procgen::karst_stream_of(ProcgenDesc{2, 0, 0, 0, 0, 0});
    // Seed 0 leaves the stream's constant as the state. A seed equal to that constant would cancel
    // it to zero, and the state becomes 0x9E3779B97F4A7C15 instead. Draw 0 adds that increment
    // once before mixing, so in the second case the sum is twice the increment, which wraps in 64
    // bits to 0x3C6EF372FE94F82A.
    EXPECT_EQ(z.state0, 0xCA757129ull);
    EXPECT_EQ(z.draw(0), procgen::splitmix64_mix(0xCA757129ull + 0x9E3779B97F4A7C15ull));
    const procgen::KarstStream g = procgen::karst_stream_of(ProcgenDesc{2, 0, 0, 0, 0, 0xCA757129ull});
    EXPECT_EQ(g.state0, 0x9E3779B97F4A7C15ull);
    EXPECT_EQ(g.draw(0), procgen::splitmix64_mix(0x3C6EF372FE94F82Aull));
    // The published SplitMix64: first output from state 0 is 0xE220A8397B1DCDAF.
    EXPECT_EQ(procgen::splitmix64_mix(0x9E3779B97F4A7C15ull), 0xE220A8397B1DCDAFull);
}

TEST(KarstCavern, PlanAndMetadata) {
    for (uint8_t pal : {0, 1, 2, 3, 5}) {
        for (uint64_t seed : {0ull, 7ull, 0xDEADBEEFull}) {
            SCOPED_TRACE(::testing::Message() << "palette " << int(pal) << " seed " << seed);
            ProcgenLayout l;
            procgen::KarstCavernMetadata m;
            procgen::build_karst_mega_cavern_with_meta(ProcgenDesc{1, 2, pal, 0, 0, seed}, l, m);
            EXPECT_EQ(l.desc.kind, 1);  // the kind byte is not looked at, only copied
            // Only the low two bits choose the variant, so palette 5 acts as 1 here and must also
            // get that variant's ten decor beams.
            EXPECT_EQ(m.palette_variant, pal & 3);
            EXPECT_GE(m.max_chamber_height, 44.0f);
            EXPECT_LE(m.max_chamber_height, 58.0f);
            EXPECT_EQ(l.nav.nodes.size(), 40u);
            EXPECT_EQ(l.nav.edges.size(), 42u);
            const size_t decor = (pal & 3) == 1 ? 10u : 7u;
            EXPECT_EQ(m.crystal_beams.size(), 3u + decor);
            EXPECT_EQ(m.tubes.size(), 13u);
            EXPECT_EQ(m.river_path.size(), 5u);
            EXPECT_EQ(m.marker_points.size(), 3u);
            EXPECT_EQ(m.skylights[0].radius, 10.2f);
            const bool cath = (pal & 3) == 0 || (pal & 3) == 3;
            EXPECT_EQ(m.skylights.size(), cath ? 2u : 1u);
            EXPECT_EQ(l.chambers[2].has_skylight, cath ? 1 : 0);
            int cath_ceilings = 0;
            // With a skylight, chamber 2 counts 4 + 2 = 6 ceiling volumes, and without one 1 + 2 =
            // 3, because the passage ceilings carry its id too.
            for (const ProcgenVolume& v : l.volumes) cath_ceilings += v.is_ceiling && v.chamber_id == 2;
            EXPECT_EQ(cath_ceilings, (cath ? 4 : 1) + 2);  // plus the tilted ceilings of passages 2 and 10
            EXPECT_EQ(l.void_floor_y, -14.5f);
            // Chambers 1 and 5 are stacked: the same x and z, with floors 5.2 m apart. Anything
            // that looks up a chamber by x and z alone cannot tell them apart.
            EXPECT_EQ(l.chambers[1].center.x, l.chambers[5].center.x);
            EXPECT_EQ(l.chambers[1].center.z, l.chambers[5].center.z);
            EXPECT_FLOAT_EQ(l.chambers[5].floor_y - l.chambers[1].floor_y, 5.2f);
            // Tube bends: passage 0 by -0.14 (from the even foyer), 1 by +0.14, 5 by -0.14, crystal none.
            auto bend = [&](int i) {
                // Measures how far the middle point lies to the side of the chord's midpoint,
                // along (-cos yaw, sin yaw), which is perpendicular to the chord. For a tube
                // running along +z the yaw is 0, so a middle point shifted by +0.14 in x reads as
                // -0.14.
                const procgen::KarstSplineTube& t = m.tubes[static_cast<size_t>(i)];
                const Vec3 mid = (t.points[0] + t.points[2]) / 2.0f;
                const float yaw = atan2_f(t.points[2].x - t.points[0].x, t.points[2].z - t.points[0].z);
                return (t.points[1].x - mid.x) * -cos_f(yaw) + (t.points[1].z - mid.z) * sin_f(yaw);
            };
            EXPECT_NEAR(bend(0), -0.14f, 1e-5);
            EXPECT_NEAR(bend(1), 0.14f, 1e-5);
            EXPECT_NEAR(bend(5), -0.14f, 1e-5);
            EXPECT_EQ(m.tubes[6].points[1], (m.tubes[6].points[0] + m.tubes[6].points[2]) / 2.0f);
            // Only the sealed return has a gate; its middle nav edge is Gate, passage 6's is Slope.
            int gates = 0;
            for (const ProcgenVolume& v : l.volumes) gates += v.skip_when_open;
            EXPECT_EQ(gates, 1);
            // Each passage owns three consecutive nav edges with the middle one stored last, hence
            // passage * 3 + 2. The 13 passages fill 0 to 38, and 41 is the last of the three extra
            // edges.
            EXPECT_EQ(l.nav.edges[9 * 3 + 2].kind, NavEdgeKind::Gate);
            EXPECT_EQ(l.nav.edges[6 * 3 + 2].kind, NavEdgeKind::Slope);
            EXPECT_EQ(l.nav.edges[41].kind, NavEdgeKind::Drop);
            EXPECT_FALSE(l.nav.edges[41].bidirectional);
        }
    }
    // Palettes 1 and 5 share colours and beam count but not the cavern.
    const ProcgenLayout a = procgen::build_karst_mega_cavern(ProcgenDesc{2, 1, 1, 0, 0, 3});
    const ProcgenLayout b = procgen::build_karst_mega_cavern(ProcgenDesc{2, 1, 5, 0, 0, 3});
    // The whole palette byte has to reach the generator's draws, not just the masked variant, or
    // these two caverns would coincide.
    EXPECT_NE(a.chambers[2].center.z, b.chambers[2].center.z);
}

TEST(KarstCavern, MirrorAndMoves) {
    // Find one mirrored and one plain cavern; the throat stays put either way.
    ProcgenDesc plain{}, mirrored{};
    bool have_p = false, have_m = false;
    for (uint64_t s = 0; s < 64 && !(have_p && have_m); ++s) {
        const ProcgenDesc d{2, 1, 0, 0, 0, s};
        const bool odd = (procgen::karst_stream_of(d).draw(0) & 1) != 0;
        // The comma keeps both assignments under the one if; a semicolon there would set the flag
        // on each pass.
        if (odd && !have_m) mirrored = d, have_m = true;
        if (!odd && !have_p) plain = d, have_p = true;
    }
    ASSERT_TRUE(have_p && have_m);
    const ProcgenLayout p = generate_procgen_layout(plain);
    const ProcgenLayout m = generate_procgen_layout(mirrored);
    EXPECT_LT(p.chambers[1].center.x, 0.0f);
    EXPECT_GT(m.chambers[1].center.x, 0.0f);
    // Throat volumes come right after the shells and are identical.
    size_t shells = 0;
    // Counts the volumes ahead of the throat: a chamber with a skylight has one plus four ceiling
    // pieces, a closed one has one plus a single ceiling, and kinds 3 and 2 have two and one. The
    // sum is taken from the plain cavern and used for both, which works because mirroring does not
    // change the number of shells.
    for (const ChamberNode& c : p.chambers) shells += c.kind == 3 ? 2 : (c.kind == 2 ? 1 : (c.has_skylight ? 5 : 2));
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(p.volumes[shells + i].center, m.volumes[shells + i].center);
    ProcgenLayout moved;
    procgen::KarstCavernMetadata meta, meta2;
    procgen::build_karst_mega_cavern_with_meta(plain, moved, meta);
    meta2 = std::move(meta);
    // A member-wise copy would leave the beams behind in the source, so the empty vector shows
    // that the metadata was really moved.
    EXPECT_TRUE(meta.crystal_beams.empty());
    EXPECT_EQ(meta2.tubes.size(), 13u);
}

TEST(WhaleBelly, FixedLayout) {
    const ProcgenLayout a = build_whale_belly_procgen_layout(ProcgenDesc{7, 4, 3, 0, 0, 1});
    const ProcgenLayout b = build_whale_belly_procgen_layout(ProcgenDesc{7, 4, 3, 0, 0, 2});
    // The seed plays no part in this layout. The digest leaves the descriptor out, otherwise two
    // different seeds could not give equal digests.
    EXPECT_EQ(testing::layout_digest(a), testing::layout_digest(b));  // everything but desc is equal
    EXPECT_NE(a.desc, b.desc);
    ProcgenLayout b2 = b;
    b2.desc = a.desc;
    EXPECT_EQ(a.volumes.size(), 17u);
    ASSERT_EQ(b2.volumes.size(), a.volumes.size());
    for (size_t i = 0; i < a.volumes.size(); ++i) EXPECT_TRUE(testing::same_volume(a.volumes[i], b2.volumes[i])) << i;
    const ProcgenVolume& beam5 = a.volumes[5];
    EXPECT_EQ(beam5.is_ramp, 1);
    EXPECT_EQ(beam5.ramp_low_y, 2.4f);
    EXPECT_EQ(beam5.ramp_high_y, 4.2f);
    // ramp_length is the horizontal run, not the length along the slope: hypot(6.229, 1.8) is
    // about 6.484, and the forward vector's y is 1.8 / 6.484, about 0.278.
    EXPECT_NEAR(beam5.ramp_length, 6.229f, 1e-3);
    // The box's +z axis points from a to b.
    const Vec3 fwd = beam5.rotation.rotate(Vec3{0, 0, 1});
    EXPECT_NEAR(fwd.y, 1.8f / hypot_f(6.2289648f, 1.8f), 1e-5);
    // The ramp climbs towards -z, so swapping its two end points would turn the box around and
    // fail here even if the low and high heights were kept.
    EXPECT_LT(fwd.z, 0.0f);
    for (int i = 13; i < 17; ++i) EXPECT_TRUE(a.volumes[static_cast<size_t>(i)].is_prop && a.volumes[static_cast<size_t>(i)].is_wall);
    EXPECT_EQ(a.static_boxes(false).size(), 17u);
    EXPECT_EQ(a.nav.edges.size(), 5u);
    for (const ProcgenNavEdge& e : a.nav.edges) EXPECT_EQ(e.cost, 8.0f);
    EXPECT_EQ(a.chambers[3].level, 3);
    EXPECT_EQ(a.chambers[0].ceiling_y, 19.6f);
    // Floors come from the triangle mesh.
    EXPECT_NEAR(a.support_floor_y(2.4f, 0.6f, 0.5f, nullptr), 0.55f, 1e-5);
    EXPECT_NEAR(a.support_floor_y(0.0f, -2.0f, 0.0f, nullptr), -2.4f, 1e-5);
    EXPECT_EQ(a.support_floor_y(0.0f, -20.0f, 0.0f, nullptr), -30.0f);
}

// Golden digests: the exact bits of every chamber, passage, volume, node and
// edge. Same values in the sanitizer and the optimised builds.
TEST(ProcgenGolden, LayoutDigests) {
    struct Case {
        ProcgenDesc d;
        uint64_t digest;
    };
    const Case cases[] = {
        {{1, 1, 0, 0, 0, 1}, 0x39A87C74389EE98Cull},
        {{1, 2, 1, 0, 0, 5}, 0xE7CD31C02AE405C6ull},
        {{1, 4, 3, 0, 9, 6}, 0x751057C652428DC8ull},
        {{1, 1, 2, 0, 3, 0}, 0x9E53E48CCE969BDAull},
        {{2, 1, 0, 0, 0, 0}, 0xBB33DB09938D9899ull},
        {{2, 3, 1, 0, 0, 77}, 0xAB76683E324B7BA7ull},
        {{2, 2, 2, 0, 5, 0xABCDEF}, 0x7BB6A8323F8EEF91ull},
        {{2, 4, 3, 0, 0, 12345}, 0xB071737C2ADD8F4Full},
        {{4, 1, 2, 0, 0, 0}, 0x6A73FA771E3AF4D8ull},
        {{5, 1, 0, 0, 0, 0}, 0x499B65F7A9353386ull},
        {{6, 1, 0, 0, 0, 0}, 0x9CF9E638A4B68FC4ull},
        {{7, 4, 3, 0, 0, 0x7E127E1DE4}, 0xB51D39D6BCA194A0ull},
    };
    bool print = false;
    for (const Case& c : cases) {
        const uint64_t got = testing::layout_digest(generate_procgen_layout(c.d));
        // A digest of 0 in the table asks for fresh values. That row still fails above, and the
        // loop below then prints the digests of all rows in table order, ready to be copied in.
        if (c.digest == 0) print = true;
        EXPECT_EQ(got, c.digest) << "kind " << int(c.d.kind) << " seed " << c.d.seed;
    }
    if (print) {
        for (const Case& c : cases) {
            std::printf("0x%016" PRIx64 "\n", testing::layout_digest(generate_procgen_layout(c.d)));
        }
    }
}

}  // namespace
}  // namespace tw
