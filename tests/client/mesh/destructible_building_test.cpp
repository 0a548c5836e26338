// The destructible building: flames and plumes per burning slot and hit
// points, the body's scope, filter and shadow range, and the record's state.
#include "client/mesh/buildings/destructible_building.h"

#include "client/mesh/buildings/building_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/render/fx_batch.h"
#include "shared/collision/building_wings.h"
#include "tests/client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

using mesh_test::vertex_digest;

// Shares its position with hub_tavern_record(), so the spec and the record describe a building at
// the same place.
procgen::BuildingSpec hub_tavern_spec() { return procgen::make_starter_tavern_spec({4.0f, 1.0f, -3.0f}, 0.5f); }

// The planned effects split by kind, in the order they were planned. Each size list runs parallel
// to its slot list.
struct Planned {
    std::vector<uint8_t> flames, plumes;
    std::vector<float> flame_sizes, plume_sizes;
};

// Runs the planner for a building with id 3 and sorts its effects by kind. It asks
// building_shows_fire first and returns empty lists when that says no, so an empty result can come
// from the gate or from the planner. Each effect's x position and seed are checked on the way.
Planned plan(uint16_t burning, uint8_t heat, uint16_t hp, bool plumes = true) {
    BuildingFireState f;
    f.id = 3;
    f.burning_parts = burning;
    f.fire_heat = heat;
    f.hit_points = hp;
    Planned p;
    if (!building_shows_fire(f)) return p;
    BuildingFireEffect out[kMaxBuildingFireEffects];
    const procgen::BuildingSpec s = hub_tavern_spec();
    const int n = plan_building_fire_effects(s, s.origin, s.yaw, f, plumes, out);
    for (int i = 0; i < n; ++i) {
        const bool flame = out[i].kind == BuildingFireEffect::Kind::Flames;
        (flame ? p.flames : p.plumes).push_back(out[i].slot);
        (flame ? p.flame_sizes : p.plume_sizes).push_back(out[i].size);
        EXPECT_EQ(out[i].at.x, procgen::building_part_world_center(s, out[i].slot, s.origin, s.yaw).x);
        int j = 0;
        while (j < 3 && kPlumeSlots[j] != out[i].slot) ++j;
        // Flames are seeded by slot and plumes by their index j in kPlumeSlots, both offset by the
        // id. For id 3, a flame on slot 9 gets 3 + 99 + 111 = 213 and a plume at j = 1 gets 17 +
        // 159 = 176. A plume slot missing from the table leaves j at 3.
        EXPECT_EQ(out[i].seed, flame ? 3 + 11 * out[i].slot + 37 * 3 : 17 * j + 53 * 3);
    }
    return p;
}

TEST(DestructibleBuilding, FlamesAndPlumesPerBurningSlot) {
    struct Row {
        const char* what;
        uint16_t burning;
        uint8_t heat;
        uint16_t hp;
        bool plumes;
        std::vector<uint8_t> flames, plume_slots;
    };
    // Burning slots get flames at any heat shown here, even 16 at full hit points. Plumes need
    // damage and heat: 700 points smoulder at 30 but not at 24, and 800 points show nothing even
    // at 200. A plume slot that already burns is skipped, so with 10 and 11 alight only 9 is left.
    // Slot 15 covers the highest bit of the mask.
    const Row rows[] = {
        {"300 hp, 9 and 10 burning", (1u << 9) | (1u << 10), 40, 300, true, {9, 10}, {11}},
        {"800 hp, cold", 0, 200, 800, true, {}, {}},
        {"700 hp smouldering", 0, 30, 700, true, {}, {10}},
        {"700 hp, too cool", 0, 24, 700, true, {}, {}},
        {"wrecked, smouldering", 0, 30, 100, true, {}, {10, 11, 9}},
        {"wrecked, roof burning", (1u << 10) | (1u << 11), 60, 100, true, {10, 11}, {9}},
        {"no effect batch", (1u << 4) | (1u << 15), 60, 100, false, {4, 15}, {}},
        {"whole but burning", 1u << 2, 16, 1000, true, {2}, {}},
    };
    for (const Row& r : rows) {
        // The lists are compared in order, so the plume sequence 10, 11, 9 is part of what is
        // tested.
        const Planned p = plan(r.burning, r.heat, r.hp, r.plumes);
        EXPECT_EQ(p.flames, r.flames) << r.what;
        EXPECT_EQ(p.plumes, r.plume_slots) << r.what;
    }
    // Flame sizes by hit points; plume sizes 0.52 + 0.24 j.
    EXPECT_EQ(plan(1, 0, 249).flame_sizes.front(), 1.45f);
    // The lower bounds are inclusive: 249 gives the largest flame, 250 already the middle one and
    // 500 the smallest. Bit 0 is set in these calls, so slot 0 burns although the heat is 0.
    EXPECT_EQ(plan(1, 0, 250).flame_sizes.front(), 1.22f);
    EXPECT_EQ(plan(1, 0, 500).flame_sizes.front(), 0.96f);
    EXPECT_EQ(plan(0, 30, 100).plume_sizes, (std::vector<float>{0.52f, 0.76f, 1.0f}));
}

// An undamaged record. Both destructible_word and hit_points hold 1000, but the fire state reads
// its hit points from destructible_word.
DestructibleBuildingNet hub_tavern_record() {
    DestructibleBuildingNet rec;
    rec.id = 1;
    rec.kind = 240;
    rec.position = {4.0f, 1.0f, -3.0f};
    rec.half_extents = {3.5f, 3.0f, 2.8f};
    rec.destructible_value = 0xFFFFFFFFu;
    rec.destructible_word = 1000;
    rec.destructible_byte = 255;
    rec.hit_points = 1000;
    return rec;
}

TEST(DestructibleBuilding, BodyScopeFilterAndShadowRange) {
    const procgen::BuildingSpec s = hub_tavern_spec();
    const DestructibleBuildingNet rec = hub_tavern_record();
    // The swinging sign alone, as the dynamic-only pass draws it.
    MeshBatch sign_only;
    sign_only.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    // Built from the record with the same arena, biome and trailing arguments as the calls below;
    // otherwise the vertex counts could not be subtracted from each other.
    procgen::emit_building(sign_only, make_destructible_building_spec(rec, ArenaId::GraveyardHub,
                                                                      IslandBiome::HomeFjord, 0, 0.5f));
    ASSERT_FALSE(sign_only.vertices.empty());
    MeshBatch whole;
    // Drawn with the default filter mode, so it holds body and sign together, and the body's share
    // is this count less the sign's.
    whole.emit_destructible_building_with_vfx(s, &rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0.5f);
    struct Row {
        MeshFilterMode mode;
        size_t vertices;
    };
    // Mode 1 keeps nothing of it, 3 the body; 2 and 4 drop the body and keep
    // only the dynamic sign.
    for (const Row& r : {Row{MeshFilterMode::StaticOnly, 0}, Row{MeshFilterMode::DestructibleOnly, whole.vertices.size() - sign_only.vertices.size()},
                         Row{MeshFilterMode::DynamicOnly, sign_only.vertices.size()},
                         Row{MeshFilterMode::NoDestructible, sign_only.vertices.size()}}) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(r.mode);
        b.emit_destructible_building_with_vfx(s, &rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0.5f);
        EXPECT_EQ(b.vertices.size(), r.vertices) << int(r.mode);
        // Both scope depths must be back at zero in every mode, even when the filter dropped the
        // geometry; a scope left open would affect whatever the batch draws next.
        EXPECT_EQ(b.destructible_scope_depth, 0);
        EXPECT_EQ(b.dynamic_scope_depth, 0);
    }
    // Without a record the spec is drawn as given.
    MeshBatch plain, direct;
    plain.emit_destructible_building_with_vfx(s, nullptr, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0.5f);
    procgen::emit_building(direct, s);
    EXPECT_EQ(vertex_digest(plain.vertices), vertex_digest(direct.vertices));

    // The body is a range of its own with both flags clear; the caller's
    // flags are open again afterwards.
    MeshBatch b;
    // The flush after the first box closes range 0 and leaves sun_shadow_only open, so the second
    // box falls into range 1. The building must close that range before its first vertex and put
    // the flag back after its last.
    b.record_shadow_ranges = 1;
    b.add_box(Transform{}, {1, 1, 1}, {1, 1, 1}, false, 1.0f);
    b.flush_shadow_range(false, true);
    b.add_box(Transform{}, {1, 1, 1}, {1, 1, 1}, false, 1.0f);
    const size_t before = b.vertices.size();
    b.emit_destructible_building_with_vfx(s, nullptr, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0.5f);
    // Stops the test here because ranges 1 and 2 are indexed below.
    ASSERT_EQ(b.shadow_ranges.size(), 3u);
    EXPECT_EQ(b.shadow_ranges[1].sun_shadow_only, 1);
    EXPECT_EQ(b.shadow_ranges[2].first_vertex, static_cast<int32_t>(before));
    EXPECT_EQ(b.shadow_ranges[2].vertex_count, static_cast<int32_t>(b.vertices.size() - before));
    EXPECT_EQ(b.shadow_ranges[2].sun_shadow_only, 0);
    EXPECT_EQ(b.shadow_ranges[2].late_surface, 0);
    EXPECT_EQ(b.open_sun_shadow_only, 1);
}

// The record's burning parts and heat are the fire the effects read; its
// integrity hit points are the fire's hit points.
TEST(DestructibleBuilding, TheRecordsBurningPartsFeedTheFlamesPerPart) {
    DestructibleBuildingNet rec = hub_tavern_record();
    // Only destructible_word is lowered; hit_points stays at 1000, so reading 300 back shows which
    // field the fire state takes.
    rec.destructible_word = 300;
    rec.burning_parts = (1u << 9) | (1u << 10);
    rec.fire_heat = 40;
    const BuildingFireState f = building_fire_state(rec);
    EXPECT_EQ(f.id, 1);
    EXPECT_EQ(f.hit_points, 300);
    EXPECT_EQ(f.burning_parts, (1u << 9) | (1u << 10));
    EXPECT_EQ(f.fire_heat, 40);
    // With no part burning, damage and heat alone decide: at 300 points a heat of 30 still shows
    // fire and 24 does not.
    rec.burning_parts = 0;
    rec.fire_heat = 30;
    EXPECT_TRUE(building_shows_fire(building_fire_state(rec))) << "battered and hot: it smoulders";
    rec.fire_heat = 24;
    EXPECT_FALSE(building_shows_fire(building_fire_state(rec)));

    // In the dynamic pass a burning record draws its body's moving pieces
    // and then one flame cluster on each burning part, nothing more.
    const procgen::BuildingSpec s = hub_tavern_spec();
    // Sets the burning parts and heat again, since the checks above cleared and cooled them.
    rec.burning_parts = (1u << 9) | (1u << 10);
    rec.fire_heat = 40;
    MeshBatch drawn;
    drawn.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    drawn.emit_destructible_building_with_vfx(s, &rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0.5f);
    // The part centres come from the spec made out of the record, while origin and yaw are those
    // of the spec passed in.
    const procgen::BuildingSpec effective =
        make_destructible_building_spec(rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0.5f);
    MeshBatch want;
    want.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    procgen::emit_building(want, effective);
    const size_t body = want.vertices.size();
    // Opens the dynamic scope by hand so the expected flames count as dynamic under the
    // DynamicOnly filter, and closes it after the loop. At 300 points the flame size is 1.22, and
    // with id 1 the seeds are 139 for slot 9 and 150 for slot 10. The plume that plan() gives on
    // slot 11 for these values is not expected among the vertices.
    ++want.dynamic_scope_depth;
    for (uint8_t slot : {uint8_t{9}, uint8_t{10}})
        want.add_flame_cluster(procgen::building_part_world_center(effective, slot, s.origin, s.yaw), 1.22f, 0.5f,
                               3 + 11 * slot + 37 * 1);
    --want.dynamic_scope_depth;
    // Makes sure the flames added vertices; without it the digests could agree on the moving
    // pieces alone.
    ASSERT_GT(want.vertices.size(), body);
    EXPECT_EQ(vertex_digest(drawn.vertices), vertex_digest(want.vertices));
}

// Pins the whole undamaged tavern under the default filter. Unlike the tests above, it passes a
// non-zero fifth argument, so the digest also covers what that value changes.
TEST(DestructibleBuilding, HubTavernGolden) {
    const DestructibleBuildingNet rec = hub_tavern_record();
    MeshBatch b;
    b.emit_destructible_building_with_vfx(hub_tavern_spec(), &rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord,
                                          0x86B4AA00D00D0001ull, 0.5f);
    EXPECT_EQ(vertex_digest(b.vertices), 17462904629264785569u);
}

}  // namespace
}  // namespace tw
