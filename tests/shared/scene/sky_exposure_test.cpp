/*
 * Checks how open to the sky a point is and which torch lights an arena gets, both chosen by arena
 * id, optional generated layout and position. The first tests set the yes-or-no exposure query
 * beside the graded openness value, which can disagree for the same arena. The torch tests compare
 * collected lights bit for bit with tables pulled in from .inc files, then use small hand-built
 * layouts to pin offsets, order and the cap of eight. A null layout selects the arena's built-in
 * behaviour, while a layout with torch anchors overrides it.
 */
#include "shared/scene/sky_exposure.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_layout.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

// An all-zero descriptor for calls where the arena or the layout settles the answer. The island
// test copies it and changes single fields.
constexpr ProcgenDesc kNoDesc{0, 0, 0, 0, 0, 0};

// ---------------------------------------------------------------------------
// Exposure and openness

TEST(SkyExposure, CryptsAndDungeons) {
    ProcgenLayout open;
    open.desc.kind = 6;
    // One open chamber, 10 m to each side of the origin, so the probe at (1, 1, 1) lies well
    // inside it in plan.
    ChamberNode c;
    c.kind = 1;
    c.half_extents = Vec3{10, 4, 10};
    c.ceiling_y = 10;
    c.has_skylight = 1;
    open.chambers.push_back(c);
    // Arena ids 3 to 8 are covered without a layout wherever the point is, so a point at the
    // origin and one far off must give the same answer.
    for (uint8_t a = 3; a <= 8; ++a) {
        const ArenaId arena = static_cast<ArenaId>(a);
        for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{500, 300, -200}}) {
            EXPECT_FALSE(is_arena_point_exposed_to_sky_cpu(arena, nullptr, kNoDesc, p));
            EXPECT_EQ(eval_subterranean_sky_openness(arena, nullptr, kNoDesc, p), 0.0f);
        }
        // With a layout the layout decides; openness 0.85 where exposed.
        EXPECT_TRUE(is_arena_point_exposed_to_sky_cpu(arena, &open, kNoDesc, {1, 1, 1}));
        EXPECT_EQ(eval_subterranean_sky_openness(arena, &open, kNoDesc, {1, 1, 1}), 0.85f);
    }
    ProcgenLayout covered = open;
    // The roof spans y 11.5 to 12.5 and reaches 20 m out in plan, so it lies above the probe at y
    // 1. It carries no ceiling flag; its width alone makes it count as cover.
    ProcgenVolume roof;
    roof.center = Vec3{0, 12, 0};
    roof.half_extents = Vec3{20, 0.5f, 20};
    covered.volumes.push_back(roof);
    EXPECT_EQ(eval_subterranean_sky_openness(ArenaId::PersonalCrypt, &covered, kNoDesc, {1, 1, 1}), 0.0f);
    // A layout decides exposure in any arena, even the open ocean.
    EXPECT_FALSE(is_arena_point_exposed_to_sky_cpu(ArenaId::OpenOcean, &covered, kNoDesc, {1, 1, 1}));
    // Arenas without covered places.
    EXPECT_TRUE(is_arena_point_exposed_to_sky_cpu(ArenaId::OpenOcean, nullptr, kNoDesc, {0, -50, 0}));
    EXPECT_EQ(eval_subterranean_sky_openness(ArenaId::TempleCourtyard, nullptr, kNoDesc, {0, 0, 0}), 1.0f);
    // Openness ignores the layout here: the roof that brings the crypt down to 0 leaves the
    // courtyard at 1. The exposure query does follow the layout in any arena, so the two functions
    // must not be derived from each other.
    EXPECT_EQ(eval_subterranean_sky_openness(ArenaId::TempleCourtyard, &covered, kNoDesc, {1, 1, 1}), 1.0f);
}

TEST(SkyExposure, GraveyardHub) {
    const ArenaId hub = ArenaId::GraveyardHub;
    struct Case {
        const char* name;
        Vec3 p;
        bool exposed;
    };
    // Cases come in pairs around a boundary where possible. At (-100, y, 30) height 5 is covered
    // while 22.5 and 25 are not, so the cavern's upper bound is exclusive; over cover box 2, y 3
    // is covered and y 7.9 is open.
    for (const Case& c : std::initializer_list<Case>{
             {"cove cavern", {-100, 5, 30}, false},
             {"above the cove cavern", {-100, 25, 30}, true},
             {"cove cavern y 22.5 is out", {-100, 22.5f, 30}, true},
             {"under cover box 2", {-10, 3, 58}, false},
             {"under cover box 1 (mausoleum)", {-72, 34, -9.35f}, false},
             {"on top of cover box 2", {-10, 7.9f, 58}, true},
             {"open hill", {16, 9.5f, 4}, true},
             {"spiral tunnel entrance region", {-14.0f, 13.0f, 37.6f}, false},
             {"cave throat mouth", {-58.0f, 1.5f, 9.0f}, false},
         }) {
        EXPECT_EQ(is_arena_point_exposed_to_sky_cpu(hub, nullptr, kNoDesc, c.p), c.exposed) << c.name;
    }
    // The boulder alcove, at its recorded place.
    const Vec3 al = procgen::spiral_boulder_alcove_world_pos(nullptr);
    // The probe is 1.5 m above the alcove's recorded position, so that it stands inside the space
    // and not on its floor point.
    EXPECT_FALSE(is_arena_point_exposed_to_sky_cpu(hub, nullptr, kNoDesc, {al.x, al.y + 1.5f, al.z}));
    // Openness values of the edge cases.
    EXPECT_EQ(eval_subterranean_sky_openness(hub, nullptr, kNoDesc, {-70, 5, 30}), 0.0f);
    // Openness is graded inside the hub: with the same y and z it is exactly 0 at x -70 but about
    // 0.08 at x -103. A tolerance is used because the value comes out of a blend.
    EXPECT_NEAR(eval_subterranean_sky_openness(hub, nullptr, kNoDesc, {-103, 5, 30}), 0.08f, 1e-6f);
    EXPECT_LE(eval_subterranean_sky_openness(hub, nullptr, kNoDesc, {-10, 3, 58}), 0.06f);
    EXPECT_EQ(eval_subterranean_sky_openness(hub, nullptr, kNoDesc, {16, 9.5f, 4}), 1.0f);
    EXPECT_EQ(eval_subterranean_sky_openness(hub, nullptr, kNoDesc, {-100, 25, 30}), 1.0f);
    EXPECT_LT(eval_subterranean_sky_openness(hub, nullptr, kNoDesc, {al.x, al.y + 1.5f, al.z}), 0.01f);
    // The hub's openness ignores the layout.
    ProcgenLayout any;
    // An empty layout is enough to show this, since a non-null pointer is what would switch a
    // layout-driven arena away from its built-in places.
    EXPECT_EQ(eval_subterranean_sky_openness(hub, &any, kNoDesc, {-70, 5, 30}), 0.0f);
    // Openness stays in [0, 1] everywhere on a coarse sweep.
    for (float x = -130.0f; x <= 90.0f; x += 7.3f) {
        // The odd steps of 7.3 and 6.1 keep the samples off round coordinates. The sweep takes
        // about 31 x 22 x 5 points, some 3400 in all.
        for (float z = -40.0f; z <= 90.0f; z += 6.1f) {
            for (float y : {-1.0f, 2.0f, 8.0f, 14.0f, 24.0f}) {
                const float o = eval_subterranean_sky_openness(hub, nullptr, kNoDesc, {x, y, z});
                // The fatal form stops at the first bad point instead of printing thousands of
                // failures. A NaN fails too, because comparisons with NaN are false.
                ASSERT_GE(o, 0.0f);
                ASSERT_LE(o, 1.0f);
            }
        }
    }
}

TEST(SkyExposure, BiomeIslandLandingMouth) {
    const ArenaId isle = ArenaId::BiomeIsland;
    ProcgenDesc fjord = kNoDesc;  // palette byte 0
    EXPECT_FALSE(is_arena_point_exposed_to_sky_cpu(isle, nullptr, fjord, {-6, 14, 37}));
    // The last argument is z - L, here 37 - 38 = -1. The edges run downwards from 1.2 outside to
    // -3.6 inside: t = 2.2 / 4.8 = 0.458, smoothed to 0.438, so openness is 1 - 0.96 x 0.438 =
    // 0.58.
    const float want = 1.0f - 0.96f * smoothstep(1.2f, -3.6f, -1.0f);
    EXPECT_EQ(eval_subterranean_sky_openness(isle, nullptr, fjord, {-6, 14, 37}), want);
    // The expected value is built with the same smoothstep as the code under test, so this
    // separate number catches a change in smoothstep itself.
    EXPECT_NEAR(want, 0.58f, 0.005f);
    // z 39.5 is 1.5 m outside the mouth line, past the 1.2 m where the fade starts, so the blend
    // clamps to 0 and openness is exactly 1.
    EXPECT_TRUE(is_arena_point_exposed_to_sky_cpu(isle, nullptr, fjord, {-6, 14, 39.5f}));
    EXPECT_EQ(eval_subterranean_sky_openness(isle, nullptr, fjord, {-6, 14, 39.5f}), 1.0f);
    // From 4.8 m inwards the openness stays at its floor, 1 - 0.96.
    EXPECT_EQ(eval_subterranean_sky_openness(isle, nullptr, fjord, {-6, 14, 38 - 4.1f}), 1.0f - 0.96f);
    // At the inner edge itself rounding may leave the blend just short of 1, hence the tolerance.
    // At 4.1 m inwards, above, it is clamped and can be compared exactly.
    EXPECT_NEAR(eval_subterranean_sky_openness(isle, nullptr, fjord, {-6, 14, 38 - 3.6f}), 0.04f, 1e-6f);
    // Mouth bounds: |x - A| <= 2.4, y - Y in [-0.5, 4).
    EXPECT_FALSE(is_arena_point_exposed_to_sky_cpu(isle, nullptr, fjord, {-6 + 2.39f, 13.6f, 37}));
    // 2.39 and 2.41 straddle the 2.4 bound, because adding exactly 2.4 to -6 in floats could land
    // on either side.
    EXPECT_TRUE(is_arena_point_exposed_to_sky_cpu(isle, nullptr, fjord, {-6 + 2.41f, 13.6f, 37}));
    // The lower height bound is inclusive and the upper one exclusive: 13.6 - 0.5 is still in the
    // mouth, 13.6 + 4 is already out.
    EXPECT_FALSE(is_arena_point_exposed_to_sky_cpu(isle, nullptr, fjord, {-6, 13.6f - 0.5f, 37}));
    EXPECT_TRUE(is_arena_point_exposed_to_sky_cpu(isle, nullptr, fjord, {-6, 13.6f + 4.0f, 37}));
    // Palette 1 (Earth) with seed 0: A 0, L the trail start, Y the terrain there.
    ProcgenDesc earth = kNoDesc;
    earth.palette = 6;  // mod 5 -> 1
    const LandingMouth m = biome_island_landing_mouth(earth);
    EXPECT_EQ(m.a, 0.0f);
    EXPECT_EQ(m.l, island_biome_config(IslandBiome::Earth).trail_start_z);
    // Seed 0 is replaced by a seed derived from the biome index, here 1 x 977 plus a constant. The
    // terrain must be sampled with that same derived seed or the mouth would not sit on the
    // ground.
    EXPECT_EQ(m.y, sample_island_height(1u * 977u + 0x7E860001ull, IslandBiome::Earth, 0.0f, m.l));
    EXPECT_FALSE(is_arena_point_exposed_to_sky_cpu(isle, nullptr, earth, {0, m.y + 1.0f, m.l}));
    earth.seed = 99;
    const LandingMouth m2 = biome_island_landing_mouth(earth);
    // A non-zero seed goes to the terrain unchanged.
    EXPECT_EQ(m2.y, sample_island_height(99, IslandBiome::Earth, 0.0f, m2.l));
}

TEST(SkyExposure, WhaleBellyOpenness) {
    const ArenaId belly = ArenaId::WhaleBelly;
    EXPECT_EQ(eval_subterranean_sky_openness(belly, nullptr, kNoDesc, {0, 0, -24.2f}), 0.52f);
    // Same value at y 0 and y 55: height plays no part under the opening.
    EXPECT_EQ(eval_subterranean_sky_openness(belly, nullptr, kNoDesc, {0, 55, -24.2f}), 0.52f);
    EXPECT_EQ(eval_subterranean_sky_openness(belly, nullptr, kNoDesc, {8.5f, 3, -24.2f}), 0.02f);
    EXPECT_EQ(eval_subterranean_sky_openness(belly, nullptr, kNoDesc, {0, 3, 20}), 0.02f);
    // Sideways the openness falls from 0.52 on the axis to a floor of 0.02 at x 8.5; x 5 must lie
    // strictly between, which shows a fade and not a step.
    const float mid = eval_subterranean_sky_openness(belly, nullptr, kNoDesc, {5.0f, 3, -24.2f});
    EXPECT_GT(mid, 0.02f);
    EXPECT_LT(mid, 0.52f);
    // Exposure is true here although openness never reaches 1 in the samples above.
    EXPECT_TRUE(is_arena_point_exposed_to_sky_cpu(belly, nullptr, kNoDesc, {0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Torches, pinned bit for bit

struct GoldenTorch {
    // Floats held as their bit patterns, so a change in the last bit or in the sign of zero counts
    // as a difference.
    uint32_t x, y, z, intensity;
};

// Prints each light as a GoldenTorch initialiser, so a failure message has the form of a table
// row. A row takes 58 characters, well within the buffer.
std::string dump(const std::vector<DungeonTorchLight>& t) {
    std::string s;
    char buf[128];
    for (const DungeonTorchLight& l : t) {
        std::snprintf(buf, sizeof buf, "    {0x%08" PRIX32 "u, 0x%08" PRIX32 "u, 0x%08" PRIX32 "u, 0x%08" PRIX32 "u},\n",
                      std::bit_cast<uint32_t>(l.pos.x), std::bit_cast<uint32_t>(l.pos.y),
                      std::bit_cast<uint32_t>(l.pos.z), std::bit_cast<uint32_t>(l.intensity));
        s += buf;
    }
    return s;
}

template <size_t N>
void expect_torches(const std::vector<DungeonTorchLight>& got, const GoldenTorch (&want)[N], const char* name) {
    // The size is compared first and gates the loop, so a short list is never indexed past its
    // end.
    bool same = got.size() == N;
    for (size_t i = 0; same && i < N; ++i) {
        same = std::bit_cast<uint32_t>(got[i].pos.x) == want[i].x && std::bit_cast<uint32_t>(got[i].pos.y) == want[i].y &&
               std::bit_cast<uint32_t>(got[i].pos.z) == want[i].z &&
               std::bit_cast<uint32_t>(got[i].intensity) == want[i].intensity;
    }
    // One non-fatal check carries the whole list. Callers that index the lights afterwards assert
    // the size themselves.
    EXPECT_TRUE(same) << name << " differs; actual:\n" << dump(got);
}

// All 31 hub torches in table order (the cove ring from float cos and sin).
constexpr GoldenTorch kGoldenHubTable[] = {
#include "torch_golden_hub_table.inc"
};
// The eight nearest to the Mid-Hill ring's centre (focus null).
constexpr GoldenTorch kGoldenHubDefaultFocus[] = {
#include "torch_golden_hub_default.inc"
};
// The eight nearest to the cove pit's centre.
constexpr GoldenTorch kGoldenHubCoveFocus[] = {
#include "torch_golden_hub_cove.inc"
};
// Arena 12 with the generated raid sanctum (portal torches, then chambers).
constexpr GoldenTorch kGoldenRaidSanctum[] = {
#include "torch_golden_raid.inc"
};
// Torch anchors of a crypt dungeon, a karst cavern and the whale belly.
constexpr GoldenTorch kGoldenCrypt[] = {
#include "torch_golden_crypt.inc"
};
constexpr GoldenTorch kGoldenKarst[] = {
#include "torch_golden_karst.inc"
};
constexpr GoldenTorch kGoldenWhaleBelly[] = {
#include "torch_golden_belly.inc"
};

TEST(Torches, FixedArenasGolden) {
    expect_torches(std::vector<DungeonTorchLight>(kHubTorches.begin(), kHubTorches.end()), kGoldenHubTable,
                   "hub table");
    // With no layout and no focus, the hub picks its lights by distance from the Mid-Hill ring's
    // centre.
    const std::vector<DungeonTorchLight> def = collect_dungeon_torch_lights(ArenaId::GraveyardHub, nullptr, nullptr);
    expect_torches(def, kGoldenHubDefaultFocus, "hub, default focus");
    ASSERT_EQ(def.size(), 8u);
    // The first is torch 5, 4.1 m above the ring's centre.
    EXPECT_EQ(def[0].pos, (Vec3{16.0f, 13.6f, 4.0f}));
    EXPECT_EQ(def[0].pos.y - kMidHillRingCenter.y, 13.6f - 9.5f);
    const Vec3 cove{-59.0f, 3.0f, 31.5f};
    expect_torches(collect_dungeon_torch_lights(ArenaId::GraveyardHub, nullptr, &cove), kGoldenHubCoveFocus,
                   "hub, cove focus");
    // The ring's height is the float just below 3.15; its first angle is 0.22.
    EXPECT_EQ(kHubTorches[10].pos.y, std::nextafter(3.15f, 0.0f));
    // Index 10 is torch 11, the ring's first: x = -59 + 7.5 x cos 0.22 = about -51.68. The
    // comparison is exact, so the table must use the same float cosine.
    EXPECT_EQ(kHubTorches[10].pos.x, -59.0f + 7.5f * cos_f(0.22f));
    // Dungeons and an arena-12 region without a layout: the five defaults.
    for (ArenaId a : {ArenaId::DungeonEarth, ArenaId::DungeonWind, ArenaId::DungeonFire, ArenaId::DungeonAether,
                      ArenaId::RaidSanctum}) {
        const std::vector<DungeonTorchLight> t = collect_dungeon_torch_lights(a, nullptr, nullptr);
        ASSERT_EQ(t.size(), 5u);
        EXPECT_EQ(t[4].pos, (Vec3{0.0f, 2.2f, -8.2f}));
        EXPECT_EQ(t[4].intensity, 2.15f);
        EXPECT_EQ(t[0].intensity, 1.25f);
    }
    // These arenas have no fallback torches. The whale belly gets its lights from a layout alone,
    // as the generated case shows.
    for (ArenaId a : {ArenaId::TempleCourtyard, ArenaId::PersonalCrypt, ArenaId::OpenOcean, ArenaId::WhaleBelly}) {
        EXPECT_TRUE(collect_dungeon_torch_lights(a, nullptr, nullptr).empty());
    }
}

TEST(Torches, GeneratedLevelsGolden) {
    const ProcgenLayout raid = generate_procgen_layout(ProcgenDesc{4, 1, 0, 0, 0, 0x5A17C7u});
    // A precondition: anchors take priority over the portal and chamber torches, so with any
    // present the checks below would test the wrong path.
    ASSERT_TRUE(raid.torch_points.empty());
    const std::vector<DungeonTorchLight> rt = collect_dungeon_torch_lights(ArenaId::RaidSanctum, &raid, nullptr);
    expect_torches(rt, kGoldenRaidSanctum, "raid sanctum");
    ASSERT_GE(rt.size(), 2u);
    // The pair flanks the point in front of the portal where the boss
    // stands, not the portal's centre.
    ASSERT_NE(raid.boss_spawn_pos, raid.exit_portal_pos);
    EXPECT_EQ(rt[0].pos, (Vec3{raid.boss_spawn_pos.x - 7.5f, raid.boss_spawn_pos.y + 6.8f, raid.boss_spawn_pos.z - 2.0f}));
    EXPECT_EQ(rt[1].pos, (Vec3{raid.boss_spawn_pos.x + 7.5f, raid.boss_spawn_pos.y + 6.8f, raid.boss_spawn_pos.z - 2.0f}));

    // These tables depend on the generator as well as on the collector, so a change in where
    // generated levels place their anchors shows up here too.
    const ProcgenLayout crypt = generate_procgen_layout(ProcgenDesc{1, 2, 1, 0, 7, 0xC0FFEEu});
    expect_torches(collect_dungeon_torch_lights(ArenaId::DungeonEarth, &crypt, nullptr), kGoldenCrypt, "crypt");
    const ProcgenLayout karst = generate_procgen_layout(ProcgenDesc{2, 1, 2, 0, 3, 0xCAFE5u});
    expect_torches(collect_dungeon_torch_lights(ArenaId::DungeonFire, &karst, nullptr), kGoldenKarst, "karst");
    const ProcgenLayout belly = generate_procgen_layout(ProcgenDesc{7, 1, 0, 0, 0, 0x8E11u});
    expect_torches(collect_dungeon_torch_lights(ArenaId::WhaleBelly, &belly, nullptr), kGoldenWhaleBelly,
                   "whale belly");
}

TEST(Torches, AnchorsAndChamberCap) {
    // Twelve anchors: the first eight, raised 1.35, in order, in any arena.
    ProcgenLayout l;
    // Each anchor has its own x and z, so a swapped or skipped one is noticed. Height goes from
    // 0.5 to 1.85.
    for (int i = 0; i < 12; ++i) l.torch_points.push_back(Vec3{static_cast<float>(i), 0.5f, -static_cast<float>(i)});
    for (ArenaId a : {ArenaId::GraveyardHub, ArenaId::TempleCourtyard, ArenaId::RaidSanctum}) {
        const std::vector<DungeonTorchLight> t = collect_dungeon_torch_lights(a, &l, nullptr);
        ASSERT_EQ(t.size(), 8u);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(t[i].pos, (Vec3{static_cast<float>(i), 0.5f + 1.35f, -static_cast<float>(i)}));
            EXPECT_EQ(t[i].intensity, 2.15f);
        }
    }
    // Arena 12: two portal torches, then chambers of kinds 0, 1, 7, 9 until 8.
    ProcgenLayout r;
    // Boss point and portal lie far apart, so using the wrong one for the pair cannot pass.
    r.boss_spawn_pos = Vec3{1.0f, 2.0f, 3.0f};
    r.exit_portal_pos = Vec3{-40.0f, -9.0f, 70.0f};
    // Nine of the eleven chambers have a lit kind; with the two portal torches that makes eleven
    // candidates for eight places.
    const uint8_t kinds[] = {2, 0, 1, 4, 7, 9, 1, 0, 9, 1, 0};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        ChamberNode c;
        c.kind = kinds[i];
        c.center = Vec3{10.0f * static_cast<float>(i), 0.0f, 0.0f};
        // The floor differs from the centre's y of 0, which proves the torch height is taken from
        // the floor: chamber 4 gives (40, 6.35, 0).
        c.floor_y = static_cast<float>(i);
        r.chambers.push_back(c);
    }
    const std::vector<DungeonTorchLight> t = collect_dungeon_torch_lights(ArenaId::RaidSanctum, &r, nullptr);
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0].pos, (Vec3{1.0f - 7.5f, 2.0f + 6.8f, 3.0f - 2.0f}));
    EXPECT_EQ(t[1].pos, (Vec3{1.0f + 7.5f, 2.0f + 6.8f, 3.0f - 2.0f}));
    EXPECT_EQ(t[0].intensity, 2.45f);
    // Chambers 1, 2, 4, 5, 6, 7 (kind 2 and 4 skipped); chamber 8 would be the ninth torch.
    const int want_chambers[] = {1, 2, 4, 5, 6, 7};
    for (int i = 0; i < 6; ++i) {
        const float ci = static_cast<float>(want_chambers[i]);
        EXPECT_EQ(t[2 + i].pos, (Vec3{10.0f * ci, ci + 2.35f, 0.0f}));
        EXPECT_EQ(t[2 + i].intensity, 1.55f);
    }
}

TEST(Torches, HubFocusTieAndNonFinite) {
    // Ring torches 11-18 are all 7.5 m from the pit's centre in plan; at
    // the ring's height, eight near-equal distances must still come out as
    // the ring, in a fixed order on every call.
    const Vec3 centre{-59.0f, 3.1499999f, 31.5f};
    const std::vector<DungeonTorchLight> a = collect_dungeon_torch_lights(ArenaId::GraveyardHub, nullptr, &centre);
    const std::vector<DungeonTorchLight> b = collect_dungeon_torch_lights(ArenaId::GraveyardHub, nullptr, &centre);
    ASSERT_EQ(a.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(a[i].pos, b[i].pos);
        // Intensity 2.75 is what identifies the ring here. The order itself is not pinned, only
        // that both calls agree.
        EXPECT_EQ(a[i].intensity, 2.75f);
    }
    // A non-finite focus still yields eight torches of the table.
    const Vec3 nan_focus{NAN, 0.0f, INFINITY};
    // NaN distances compare false with everything, which can upset a nearest-first selection, so
    // only the count is checked.
    EXPECT_EQ(collect_dungeon_torch_lights(ArenaId::GraveyardHub, nullptr, &nan_focus).size(), 8u);
}

}  // namespace
}  // namespace tw
