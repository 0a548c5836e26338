// The per-frame world geometry and the records pass: cut kelp ageing, the
// ships' and ladders' draw rules, generated levels, traps, ropes, struts,
// the impact dust pulse, bow spray and the sea giants.
#include "client/world/world_fx.h"
#include "client/world/world_buildings.h"
#include "client/world/world_set_pieces.h"
#include "client/mesh/sea/sea_giants.h"

#include "client/mesh/underground/procgen_dungeon_mesh.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/mesh/sea/sunken_wreck_mesh.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_layout.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/ocean_waves.h"

#include "shared/scene/sea_islands.h"
#include "shared/scene/sunken_wrecks.h"
#include "tests/support/hub_test_scene.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "client/mesh/sea/dolphin_mesh.h"
#include "client/mesh/sea/great_whale_mesh.h"
#include "client/mesh/sea/manta_ray_mesh.h"
#include "client/mesh/sea/reef_fauna_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tw {
namespace {

procgen::KelpCutRecord cut_at(float base_y, float cut, float severed) {
    procgen::KelpCutRecord r;
    r.stalk_id = 9;
    r.base = {3.0f, base_y, 4.0f};
    r.cut_height = cut;
    r.severed_length = severed;
    return r;
}

TEST(CutKelp, PieceRisesToJustUnderTheSurfaceAndTheStalkRegrows) {
    procgen::CuttableKelpField f;
    f.push(cut_at(-12.0f, 3.0f, 4.0f));  // floats at -0.15 when its drift is 7.45
    f.push(cut_at(-1.0f, 0.5f, 2.0f));   // already at the surface: it never rises
    age_cut_kelp(f, 0.02f);
    EXPECT_NEAR(f.records[0].drift, 0.05f + 1.45f * 0.02f, 1e-6f);
    EXPECT_NEAR(f.records[0].age, 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(f.records[1].drift, 0.05f);
    // A long frame counts as 0.05 s; a zero or broken one as nothing.
    age_cut_kelp(f, 1.0f);
    EXPECT_NEAR(f.records[0].age, 0.07f, 1e-6f);
    age_cut_kelp(f, 0.0f);
    age_cut_kelp(f, std::nanf(""));
    EXPECT_NEAR(f.records[0].age, 0.07f, 1e-6f);
    for (int i = 0; i < 200; ++i) age_cut_kelp(f, 0.05f);
    EXPECT_NEAR(f.records[0].drift, 7.45f, 1e-4f);
    // Past 90 s both records are gone, the rest kept in order.
    f.push(cut_at(-8.0f, 1.0f, 1.0f));
    for (int i = 0; i < 1780; ++i) age_cut_kelp(f, 0.05f);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_FLOAT_EQ(f.records[0].base.y, -8.0f);
}

// A struck quintain turns by its rate times the step (at most 0.05 s), its
// angle kept within -pi..pi, and slows by max(1 - 2.4 d, 0); a rate of 0.001
// or less stops.
TEST(WorldSetPieces, StruckQuintainsTurnAndSlow) {
    struct Case {
        const char* what;
        float angle, rate, d;
        float angle_after, rate_after;
    };
    const Case cases[] = {
        {"one frame", 0.0f, 9.5f, 0.02f, 0.19f, 9.5f * (1.0f - 0.048f)},
        {"a long frame counts 0.05 s", 0.0f, 9.5f, 0.4f, 0.475f, 9.5f * 0.88f},
        {"the other way", 0.5f, -24.0f, 0.05f, 0.5f - 1.2f, -24.0f * 0.88f},
        {"past pi it wraps", 3.1f, 24.0f, 0.05f, 3.1f + 1.2f - 2.0f * kPi, 24.0f * 0.88f},
        {"at rest", 1.0f, 0.001f, 0.05f, 1.0f, 0.0f},
        {"a broken step does nothing", 1.0f, 6.5f, std::nanf(""), 1.0f, 6.5f},
    };
    for (const Case& c : cases) {
        QuintainSpin q;
        q.angle[1] = c.angle;
        q.rate[1] = c.rate;
        step_quintain_spin(q, c.d);
        EXPECT_NEAR(q.angle[1], c.angle_after, 1e-5f) << c.what;
        EXPECT_NEAR(q.rate[1], c.rate_after, 1e-4f) << c.what;
        EXPECT_EQ(q.angle[0], 0.0f) << c.what << ": the other quintain stays";
    }
    // A struck quintain comes to rest in about four seconds of 60 Hz frames.
    QuintainSpin q;
    q.rate[0] = 24.0f;
    int frames = 0;
    while (q.rate[0] != 0.0f && frames < 1000) step_quintain_spin(q, 1.0f / 60.0f), ++frames;
    EXPECT_GT(frames, 200);
    EXPECT_LT(frames, 300);
}

TEST(WorldSetPieces, LaddersDrawnByHeightAndRange) {
    struct Case {
        float height, distance;
        bool drawn;
    };
    const Case cases[] = {{0.4f, 5.0f, false}, {0.45f, 5.0f, true}, {3.0f, 67.9f, true}, {3.0f, 70.0f, false}};
    for (const Case& c : cases) {
        LadderDef l;
        l.base = {c.distance, 1.0f, 0.0f};
        l.top_y = 1.0f + c.height;
        EXPECT_EQ(ladder_drawn(l, {0.0f, 1.0f, 0.0f}), c.drawn) << c.height << " " << c.distance;
    }
}

// Only the hub's high-ground ladders (a foot above 20 m) are metal; a
// ship's ladder and every other arena's are wooden.
TEST(WorldSetPieces, OnlyTheHubsHighGroundLaddersAreMetal) {
    struct Case {
        ArenaId arena;
        float foot_y;
        uint64_t ship;
        bool metal;
    };
    for (const Case& c : {Case{ArenaId::GraveyardHub, 20.5f, 0, true}, Case{ArenaId::GraveyardHub, 20.0f, 0, false},
                          Case{ArenaId::GraveyardHub, 1.0f, 7, false}, Case{ArenaId::OpenOcean, 1.0f, 7, false},
                          Case{ArenaId::BiomeIsland, 24.0f, 0, false}}) {
        LadderDef l;
        l.base = {0.0f, c.foot_y, 0.0f};
        l.ship_id = c.ship;
        EXPECT_EQ(ladder_is_metal(c.arena, l), c.metal) << static_cast<int>(c.arena) << " " << c.foot_y;
    }
}

TEST(WorldSetPieces, ShipsLeftOutFromTheHubsHighGroundAndElsewhereWithout) {
    EXPECT_TRUE(on_hub_high_ground(ArenaId::GraveyardHub, {0.0f, 23.0f, -5.0f}));
    EXPECT_FALSE(on_hub_high_ground(ArenaId::GraveyardHub, {0.0f, 23.0f, 0.0f}));
    EXPECT_FALSE(on_hub_high_ground(ArenaId::GraveyardHub, {0.0f, 21.0f, -5.0f}));
    EXPECT_FALSE(on_hub_high_ground(ArenaId::BiomeIsland, {0.0f, 23.0f, -5.0f}));
    for (ArenaId a : {ArenaId::GraveyardHub, ArenaId::OpenOcean, ArenaId::BiomeIsland, ArenaId::GuildFortress,
                      ArenaId::PersonalIsland})
        EXPECT_TRUE(arena_has_ships(a));
    EXPECT_FALSE(arena_has_ships(ArenaId::DungeonFire));
    EXPECT_FALSE(arena_has_ships(ArenaId::TempleCourtyard));

    std::vector<ShipState> ships(1);
    ships[0].ship_id = 40;
    ships[0].pos = {30.0f, 0.0f, 60.0f};
    SetPieceInputs in;
    in.arena = ArenaId::GraveyardHub;
    in.ships = &ships;
    in.player_known = true;
    in.player = {0.0f, 2.0f, 0.0f};
    MeshBatch with_ships, high, none;
    add_frame_world_mesh(with_ships, in);
    in.player = {0.0f, 23.0f, -5.0f};
    add_frame_world_mesh(high, in);
    const std::vector<ShipState> empty;
    in.ships = &empty;
    add_frame_world_mesh(none, in);
    EXPECT_GT(with_ships.vertices.size(), none.vertices.size());
    EXPECT_EQ(high.vertices.size(), none.vertices.size());
}

TEST(WorldSetPieces, OwnShipOnlyAtItsHelm) {
    std::vector<ShipState> ships(2);
    ships[0].ship_id = 7;
    ships[0].helmsman_id = 3;
    ships[1].ship_id = 8;
    // The ship names its helmsman by the combatant's entity id, not its player id.
    CombatantState me;
    me.entity_id = 3;
    me.player_id = 41;
    me.parent_ship_id = 7;
    EXPECT_EQ(own_helm_ship(ships, &me), 7u);
    CombatantState namesake = me;
    namesake.entity_id = 9;
    namesake.player_id = 3;
    EXPECT_EQ(own_helm_ship(ships, &namesake), 0u) << "a player id equal to the helmsman's entity id steers nothing";
    me.parent_ship_id = 8;
    EXPECT_EQ(own_helm_ship(ships, &me), 0u);
    me.parent_ship_id = 0;
    EXPECT_EQ(own_helm_ship(ships, &me), 0u);
    EXPECT_EQ(own_helm_ship(ships, nullptr), 0u);
}

// Every entity id steers its own ship, the first one handed out as well; a
// warrior whose id is not yet known (0) steers nothing, not even a ship whose
// helm stands empty.
TEST(WorldSetPieces, OwnShipAtItsHelmForAnyIdAndNoneWithoutAnId) {
    std::vector<ShipState> ships(1);
    ships[0].ship_id = 7;
    CombatantState me;
    me.parent_ship_id = 7;
    for (const uint64_t id : {uint64_t{1}, uint64_t{2}, uint64_t{3}}) {
        SCOPED_TRACE(id);
        ships[0].helmsman_id = id;
        me.entity_id = id;
        EXPECT_EQ(own_helm_ship(ships, &me), 7u);
    }
    ships[0].helmsman_id = 0;
    me.entity_id = 0;
    EXPECT_EQ(own_helm_ship(ships, &me), 0u) << "an empty helm is nobody's";
}

TEST(WorldSetPieces, GeneratedLevelDrawsItsDungeonMeshAndOpenGatesLoseTheirGrates) {
    ProcgenDesc d;
    d.kind = 1;
    d.seed = 0x1234;
    const ProcgenLayout layout = generate_procgen_layout(d);
    SetPieceInputs in;
    in.arena = ArenaId::DungeonEarth;
    in.layout = &layout;
    in.in_generated_level = true;
    in.time_s = 2.0f;
    MeshBatch closed, open, direct;
    add_frame_world_mesh(closed, in);
    in.gates_open = true;
    add_frame_world_mesh(open, in);
    direct.add_procgen_dungeon(layout, ArenaId::DungeonEarth, 2.0f, false, false);
    EXPECT_EQ(closed.vertices.size(), direct.vertices.size());
    size_t grates = 0;
    for (const ProcgenVolume& v : layout.volumes) grates += v.skip_when_open != 0 && v.is_prop == 0 ? 1 : 0;
    ASSERT_GT(grates, 0u);
    EXPECT_EQ(closed.vertices.size() - open.vertices.size(), grates * (kGrateBars + 1) * 36u);
}

// The building rebuild keeps only building pieces of a crypt (it has none),
// the cached frame the rest; resource nodes stay out of the static scene.
TEST(WorldSetPieces, PassFiltersOfTheDungeonAndTheResourceNodes) {
    ProcgenDesc d;
    d.kind = 1;
    d.seed = 0x1234;
    const ProcgenLayout layout = generate_procgen_layout(d);
    SetPieceInputs in;
    in.arena = ArenaId::DungeonEarth;
    in.layout = &layout;
    const auto dungeon = [&](CachePassMode mode) {
        MeshBatch b;
        b.cache_pass_mode = mode;
        add_dungeon_for_pass(b, in);
        EXPECT_EQ(b.filter_mode, 0);
        return b.vertices.size();
    };
    EXPECT_EQ(dungeon(CachePassMode::BuildBuildings), 0u);
    EXPECT_EQ(dungeon(CachePassMode::BuildingsCached), dungeon(CachePassMode::EmitAll));
    EXPECT_GT(dungeon(CachePassMode::EmitAll), 0u);
    // The islands' and the hub's builders draw their nodes under the pass's filter.
    std::vector<ResourceNodeNet> nodes(2);
    nodes[1].remaining = 30.0f;
    const auto drawn = [&](CachePassMode mode) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(filter_for_cache_pass(mode));
        for (const ResourceNodeNet& n : nodes) b.add_resource_node(n, 1.0f);
        return b.vertices.size();
    };
    EXPECT_GT(drawn(CachePassMode::EmitAll), 0u);
    EXPECT_EQ(drawn(CachePassMode::StaticAndBuildingsCached), drawn(CachePassMode::EmitAll));
    EXPECT_EQ(drawn(CachePassMode::BuildStaticScene), 0u);
    EXPECT_EQ(drawn(CachePassMode::BuildBuildings), 0u);
}

WorldSnapshotMsg hub_record(uint8_t lift, const ColosseumSnapshotView& base = {}) {
    WorldSnapshotMsg m;
    ColosseumSnapshotView v = base;
    v.lift_level = lift;
    pack_colosseum_view(v, m.structure_values);
    return m;
}

// The lift is blended between the two records, rounded and clamped; the
// colosseum's bytes and the tourney flag come from the drawn record; no
// drawn record leaves every input at 0.
TEST(WorldSetPieces, HubInputsFromTheSnapshotPair) {
    const WorldSnapshotMsg top = hub_record(0), bottom = hub_record(255), mid = hub_record(100);
    struct Case {
        const WorldSnapshotMsg* previous;
        const WorldSnapshotMsg* drawn;
        float alpha;
        uint8_t lift;
        const char* name;
    };
    const Case cases[] = {{&top, &bottom, 0.5f, 128, "half way rounds up from 127.5"},
                          {&top, &bottom, 0.25f, 64, "a quarter (63.75)"},
                          {&bottom, &top, 0.25f, 191, "going up (191.25)"},
                          {&top, &bottom, 0.0f, 0, "alpha 0 is the previous"},
                          {&top, &bottom, 1.0f, 255, "alpha 1 is the drawn"},
                          {&top, &bottom, -3.0f, 0, "alpha below 0 counts as 0"},
                          {&top, &bottom, 7.0f, 255, "alpha above 1 counts as 1"},
                          {&top, &bottom, std::nanf(""), 255, "a broken alpha counts as 1"},
                          {&top, &bottom, INFINITY, 255, "an infinite alpha counts as 1"},
                          {nullptr, &mid, 0.0f, 100, "no previous record: the drawn one"}};
    for (const Case& c : cases) {
        MeshBatch b;
        copy_hub_inputs(b, c.previous, c.drawn, c.alpha);
        EXPECT_EQ(b.mausoleum_lift_pos, c.lift) << c.name;
    }
    ColosseumSnapshotView v;
    v.water_level = 200;
    v.floor_doors = 55;
    v.wave_pattern = 2;
    v.match_state = kColosseumMatchRunning;
    WorldSnapshotMsg running = hub_record(9, v);
    running.region_flags = kRegionTourneyStation;
    MeshBatch b;
    copy_hub_inputs(b, &top, &running, 1.0f);
    EXPECT_EQ(b.colosseum_flood_level, 200);
    EXPECT_EQ(b.colosseum_sluice_open, 200);  // the decks open as far as the floor doors do
    EXPECT_EQ(b.colosseum_wave_mode, 2);
    EXPECT_EQ(b.colosseum_gate_flag, 1);
    EXPECT_EQ(b.tourney_station_flag, 1);
    v.match_state = 2;  // red won: the gate stands up again
    running = hub_record(9, v);
    copy_hub_inputs(b, nullptr, &running, 1.0f);
    EXPECT_EQ(b.colosseum_gate_flag, 0);
    EXPECT_EQ(b.tourney_station_flag, 0);
    copy_hub_inputs(b, &top, nullptr, 1.0f);
    EXPECT_EQ(b.mausoleum_lift_pos, 0);
    EXPECT_EQ(b.colosseum_flood_level, 0);
    EXPECT_EQ(b.colosseum_sluice_open, 0);
    EXPECT_EQ(b.colosseum_wave_mode, 0);
}

// The hub in each pass: the static rebuild holds no moving piece, the frame
// with both caches only the moving ones, and the two together are the frame
// that draws everything; the building rebuild holds only the building
// bodies (the port town's three and the refuge under the graveyard intact
// without a live list). The hub as the client draws it, with the world kits
// loaded and an instance batch bound: the frame's own part stays small, its
// trees being instances.
TEST(WorldSetPieces, TheHubInEachPass) {
    const std::vector<ResourceNodeNet> no_nodes;
    static WorldKitAssetLibrary s_kits;
    if (!s_kits.loaded) ASSERT_TRUE(s_kits.load());
    InstanceBatch frame_instances;
    const auto build = [&](CachePassMode mode, uint8_t lift, const std::vector<DestructibleBuildingNet>* live) {
        MeshBatch b;
        b.kit_library = &s_kits;
        b.instance_batch = &frame_instances;
        b.cache_pass_mode = mode;
        b.destructible_buildings = live;
        b.mausoleum_lift_pos = lift;
        b.colosseum_flood_level = lift;
        add_graveyard_hub_for_pass(b, no_nodes, 0.0f);
        EXPECT_EQ(b.filter_mode, 0);
        return std::move(b.vertices);
    };
    const size_t still = build(CachePassMode::BuildStaticScene, 0, nullptr).size();
    EXPECT_GT(still, 100000u);
    EXPECT_EQ(build(CachePassMode::BuildStaticScene, 255, nullptr).size(), still);
    const std::vector<GpuVertex> moving_top = build(CachePassMode::StaticAndBuildingsCached, 0, nullptr);
    const std::vector<GpuVertex> moving_low = build(CachePassMode::StaticAndBuildingsCached, 255, nullptr);
    EXPECT_GT(moving_top.size(), 0u);
    EXPECT_LT(moving_top.size(), still / 20);
    frame_instances.clear();
    build(CachePassMode::StaticAndBuildingsCached, 0, nullptr);
    size_t trees = 0;
    for (const WorldKitId k : {WorldKitId::TreeGnarledDeadwood, WorldKitId::TreeHighlandPine, WorldKitId::TreeCragOak})
        trees += frame_instances.per_kit[static_cast<size_t>(k)].size();
    EXPECT_GT(trees, 10u);  // the home island's trees, one instance each
    ASSERT_FALSE(moving_low.empty());
    EXPECT_NE(std::memcmp(moving_top.data(), moving_low.data(), std::min(moving_top.size(), moving_low.size()) * sizeof(GpuVertex)),
              0);
    // Without a live list the port town's three fixed buildings and the
    // refuge's inn and shanty stand intact.
    const size_t intact = build(CachePassMode::BuildBuildings, 0, nullptr).size();
    EXPECT_GT(intact, 0u);
    EXPECT_EQ(build(CachePassMode::EmitAll, 0, nullptr).size(), still + moving_top.size() + intact);
    const std::vector<DestructibleBuildingNet>* live = &hub_scene::hub_buildings();
    const size_t buildings = build(CachePassMode::BuildBuildings, 0, live).size();
    EXPECT_GT(buildings, intact) << "the live list adds the hub's other buildings";
    const size_t moving_live = build(CachePassMode::StaticAndBuildingsCached, 0, live).size();
    EXPECT_EQ(build(CachePassMode::BuildStaticScene, 0, live).size(), still);
    EXPECT_EQ(build(CachePassMode::EmitAll, 0, live).size(), still + moving_live + buildings);
    EXPECT_EQ(build(CachePassMode::BuildingsCached, 0, live).size(), still + moving_live);
}

// The frame hands the drawn snapshot's warriors to the world mesh: a warrior
// bursting from the port tavern's chest lifts its lid and lights its inside.
TEST(WorldSetPieces, AWarriorBurstingFromAHubChestOpensItInTheFrame) {
    const std::vector<FriendlyVaultChestDef> chests = arena_friendly_vault_chests(ArenaId::GraveyardHub);
    ASSERT_GE(chests.size(), 2u);
    const auto inner_glow = [&](bool bursting) {
        WorldSnapshotMsg drawn;
        CombatantState c;
        c.entity_id = 41;
        c.pos = chests[1].position;
        c.phase = bursting ? CombatPhase::BurstingFromExitChest : CombatPhase::Ready;
        c.phase_timer = 0.5f;
        drawn.combatants.push_back(c);
        SetPieceInputs in;
        in.arena = ArenaId::GraveyardHub;
        in.drawn = &drawn;
        MeshBatch b;
        b.cache_pass_mode = CachePassMode::StaticAndBuildingsCached;
        add_frame_world_mesh(b, in);
        size_t n = 0;
        for (const GpuVertex& v : b.vertices)
            if (std::fabs(v.col[0] - 0.28f) < 1e-5f && std::fabs(v.col[1] - 0.96f) < 1e-5f &&
                std::fabs(v.col[2] - 0.68f) < 1e-5f)
                ++n;
        return n;
    };
    EXPECT_EQ(inner_glow(false), 0u);
    EXPECT_EQ(inner_glow(true), 36u);  // one glowing box inside the one chest
}

// The hub's live-building pass leaves the refuge's inn and shanty (records 4
// and 5) to the cavern under the graveyard, which draws them once.
TEST(WorldSetPieces, TheRefugeRecordsAreDrawnOnceInTheHub) {
    const std::vector<DestructibleBuildingNet>& all = hub_scene::hub_buildings();
    MeshBatch hub, island;
    hub.destructible_buildings = island.destructible_buildings = &all;
    EXPECT_EQ(add_live_buildings(hub, ArenaId::GraveyardHub), static_cast<int>(all.size()) - 2);
    EXPECT_EQ(add_live_buildings(island, ArenaId::BiomeIsland), static_cast<int>(all.size()));
}

// The fixed arenas (temple courtyard, forest void, the hub, both crypts
// and the dungeon rooms) come through the dispatcher under the pass's
// filter, the level flag reaching a dungeon room's portal; the open ocean
// and the biome island are left to their own passes.
TEST(WorldSetPieces, TheFixedArenasThroughTheDispatcher) {
    const std::vector<ResourceNodeNet> no_nodes;
    for (const ArenaId a : {ArenaId::TempleCourtyard, ArenaId::ForestVoid, ArenaId::GraveyardHub,
                            ArenaId::EmptyCryptCell, ArenaId::PersonalCrypt, ArenaId::DungeonEarth,
                            ArenaId::DungeonAether}) {
        const bool room = a == ArenaId::DungeonEarth || a == ArenaId::DungeonAether;
        for (const bool flag : {false, true}) {
            if (flag && !room) continue;  // the flag reaches the dungeon rooms alone
            MeshBatch b;
            b.cache_pass_mode = CachePassMode::BuildStaticScene;
            ASSERT_TRUE(add_arena_courtyard_for_pass(b, a, 0.0f, flag, no_nodes));
            EXPECT_EQ(b.filter_mode, 0);
            MeshBatch want;
            want.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
            want.add_arena_courtyard(a, 0.0f, flag, no_nodes);
            EXPECT_GT(b.vertices.size(), 1000u) << int(a);
            ASSERT_EQ(b.vertices.size(), want.vertices.size()) << int(a);
            EXPECT_EQ(std::memcmp(b.vertices.data(), want.vertices.data(), want.vertices.size() * sizeof(GpuVertex)), 0)
                << int(a);
        }
        if (a == ArenaId::GraveyardHub) continue;  // the hub's port town is a building
        MeshBatch none;
        none.cache_pass_mode = CachePassMode::BuildBuildings;
        add_arena_courtyard_for_pass(none, a, 0.0f, false, no_nodes);
        EXPECT_TRUE(none.vertices.empty()) << int(a);
    }
    for (const ArenaId a : {ArenaId::OpenOcean, ArenaId::BiomeIsland}) {
        MeshBatch b;
        EXPECT_FALSE(add_arena_courtyard_for_pass(b, a, 0.0f, false, no_nodes)) << int(a);
        EXPECT_TRUE(b.vertices.empty()) << int(a);
    }
    // The altar's pairing tablet: in the hub, in VR, not in a generated
    // level, not over the island studio's preview.
    EXPECT_TRUE(pairing_tablet_drawn(ArenaId::GraveyardHub, false, false, true));
    EXPECT_FALSE(pairing_tablet_drawn(ArenaId::GraveyardHub, false, false, false));
    EXPECT_FALSE(pairing_tablet_drawn(ArenaId::GraveyardHub, true, false, true));
    EXPECT_FALSE(pairing_tablet_drawn(ArenaId::GraveyardHub, false, true, true));
    EXPECT_FALSE(pairing_tablet_drawn(ArenaId::TempleCourtyard, false, false, true));
}

TEST(WorldSetPieces, OpenOceanDrawsSeaFloorWavesAndShips) {
    std::vector<ShipState> ships(1);
    ships[0].ship_id = 2;
    ships[0].pos = {400.0f, 0.0f, 400.0f};
    SetPieceInputs in;
    in.arena = ArenaId::OpenOcean;
    in.ships = &ships;
    in.player_known = true;
    in.player = {400.0f, 0.0f, 410.0f};
    MeshBatch b;
    b.record_shadow_ranges = 1;
    add_frame_world_mesh(b, in);
    // Floor cells, water cells (the surface ranges flagged as water) and a ship.
    size_t water = 0;
    for (const ShadowDrawRange& r : b.shadow_ranges) water += r.late_surface != 0 ? static_cast<size_t>(r.vertex_count) : 0u;
    EXPECT_GT(water, 0u);
    EXPECT_GT(b.vertices.size(), water + 6u * 40u * 40u);
    // The open ocean builder's scene and nothing else: the ocean has no fixed
    // colliders, so no box of another arena's collision list is drawn here.
    const std::vector<FlotsamCrateNet> no_crates;
    MeshBatch want;
    want.record_shadow_ranges = 1;
    add_open_ocean(want, open_ocean_inputs(ships, no_crates, in));
    ASSERT_EQ(b.vertices.size(), want.vertices.size());
    EXPECT_EQ(std::memcmp(b.vertices.data(), want.vertices.data(), want.vertices.size() * sizeof(GpuVertex)), 0);
    EXPECT_EQ(b.shadow_ranges.size(), want.shadow_ranges.size());
    // The waves move with time; the vertex count stays.
    MeshBatch later;
    in.time_s = 3.0f;
    add_frame_world_mesh(later, in);
    EXPECT_EQ(later.vertices.size(), b.vertices.size());
}

// The roaming kraken comes after the sea's ships and crates in the world
// mesh of every sea arena, in a shadow range of its own; the open ocean then
// draws the elder whale. The coastal arenas draw no whale, and the hub from
// its high ground no kraken, as it draws no ships there.
TEST(WorldSetPieces, TheKrakenAndTheElderWhaleFollowTheShipsAndCrates) {
    std::vector<ShipState> ships(1);
    ships[0].ship_id = 2;
    ships[0].pos = {400.0f, 0.0f, 400.0f};
    WorldSnapshotMsg sea;
    sea.optional_blocks = kOptKraken | kOptElderWhale;
    sea.kraken.visible = 1;
    sea.kraken.position = {420.0f, 0.0f, 380.0f};
    sea.elder_whale.position = {300.0f, 0.0f, 500.0f};
    sea.elder_whale.dive = 0.5f;
    sea.flotsam.resize(1);
    sea.flotsam[0].pos = {410.0f, 0.0f, 400.0f};
    WorldSnapshotMsg calm = sea;
    calm.optional_blocks = 0;
    const float time = 2.0f;
    MeshBatch kraken, whale;
    add_roaming_kraken(kraken, sea.kraken, ships, time);
    add_elder_whale_ocean(whale, sea.elder_whale, time);
    ASSERT_GT(kraken.vertices.size(), 0u);
    struct Case {
        ArenaId arena;
        Vec3 player;
        bool kraken, whale;
    };
    for (const Case& c : {Case{ArenaId::OpenOcean, {400.0f, 0.0f, 410.0f}, true, true},
                          Case{ArenaId::GuildFortress, {0.0f, 2.0f, 0.0f}, true, false},
                          Case{ArenaId::GraveyardHub, {0.0f, 2.0f, 0.0f}, true, false},
                          Case{ArenaId::GraveyardHub, {0.0f, 23.0f, -5.0f}, false, false}}) {
        SetPieceInputs in;
        in.arena = c.arena;
        in.ships = &ships;
        in.player_known = true;
        in.player = c.player;
        in.time_s = time;
        MeshBatch with, without;
        with.record_shadow_ranges = without.record_shadow_ranges = 1;
        in.drawn = &sea;
        add_frame_world_mesh(with, in);
        in.drawn = &calm;
        add_frame_world_mesh(without, in);
        const size_t giants = (c.kraken ? kraken.vertices.size() : 0u) + (c.whale ? whale.vertices.size() : 0u);
        EXPECT_EQ(with.vertices.size(), without.vertices.size() + giants) << static_cast<int>(c.arena);
        EXPECT_EQ(with.shadow_ranges.size(), without.shadow_ranges.size() + (c.kraken ? 1u : 0u) + (c.whale ? 1u : 0u))
            << static_cast<int>(c.arena);
    }
}

TEST(WorldRecords, TrapAndRopeStampsAndTheRopesFloorPoint) {
    TrapNet t;
    t.kind = 3;
    t.yaw = 0.5f;
    t.pos = {1, 2, 3};
    const ShadowOccluderStamp s = trap_occluder_stamp(t);
    EXPECT_EQ(s.state_hash, occluder_signature({3u, 32u}));
    EXPECT_FLOAT_EQ(s.radius, 3.5f);

    struct Case {
        ArenaId arena;
        Vec3 anchor, expected;
    };
    const Case cases[] = {
        {ArenaId::GraveyardHub, {18.5f, 9.0f, 4.5f}, {24.85f, 9.0f, 4.0f}},
        {ArenaId::GraveyardHub, {15.0f, 9.0f, 4.0f}, {17.2f, 9.0f, 4.0f}},
        {ArenaId::DungeonWind, {1.0f, 2.0f, 3.0f}, {2.55f, 2.0f, 3.0f}},
        {ArenaId::BiomeIsland, {1.0f, 2.0f, 3.0f}, {4.9f, 2.0f, 3.0f}},
        {ArenaId::RaidSanctum, {-1.0f, 2.0f, 3.0f}, {-3.2f, 2.0f, 3.0f}},
        {ArenaId::RaidSanctum, {0.0f, 2.0f, 3.0f}, {2.2f, 2.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        const Vec3 q = rope_floor_query_point(c.arena, c.anchor);
        EXPECT_NEAR(q.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-5f);
        EXPECT_FLOAT_EQ(q.y, c.expected.y);
    }

    ActionRopeNet r;
    r.id = 4;
    r.released = 1;
    r.rearming = 1;
    r.swing_angle = -0.25f;
    r.carrier_id = 99;  // not among the ships: the stored frame
    r.payload = {5, 6, 7};
    std::vector<ShipState> ships(1);
    ships[0].ship_id = 12;
    ships[0].pos = {100, 0, 0};
    EXPECT_EQ(rope_payload_world(r, ships), r.payload);
    r.carrier_id = 12;
    EXPECT_NEAR(rope_payload_world(r, ships).x, ship_world_transform(ships[0]).transform_point(r.payload).x, 1e-4f);
    EXPECT_EQ(rope_occluder_stamp(r, r.payload).state_hash, occluder_signature({3u, static_cast<uint32_t>(-16)}));
    const DynamicLight l = rope_lantern_light(r, {0, 1, 0});
    EXPECT_FLOAT_EQ(l.position.y, 1.25f);
    EXPECT_FLOAT_EQ(l.radius, 16.0f);
}

WorldSnapshotMsg records_snapshot() {
    WorldSnapshotMsg snap;
    TempBarrierNet wall;
    wall.id = 77;
    wall.kind = 0;
    wall.pos = {2, 0, 2};
    snap.barriers.push_back(wall);
    TrapNet t;
    t.id = 1;
    t.linked = 1;
    t.link_pos = {6, 1.4f, 0};
    t.trap_extra = {0.5f, 0, 0};  // slow: no dust
    snap.traps.push_back(t);
    WeakStrutNet w;
    w.shattered = 1;
    snap.weak_struts.push_back(w);
    ActionRopeNet r;
    r.kind = 0;
    r.anchor = {0, 6, 0};
    r.payload = {0, 3, 0};
    snap.action_ropes.push_back(r);
    return snap;
}

// The red light over the hub's blood lever burns while the drawn snapshot
// says the descent is blood-unsealed.
TEST(WorldRecords, TheBloodLeverGlowsRedWhileTheDescentIsUnsealed) {
    const auto red_lights = [](const WorldSnapshotMsg* drawn) {
        WorldFxState fx;
        begin_world_fx(fx, ArenaId::GraveyardHub, nullptr, {}, {}, drawn, 1);
        size_t n = 0;
        for (const DynamicLight& l : fx.lights.lights())
            n += std::fabs(l.position.x + 63.2f) < 1e-4f && std::fabs(l.position.z - 12.2f) < 1e-4f;
        return n;
    };
    WorldSnapshotMsg snap;
    EXPECT_EQ(red_lights(nullptr), 0u);
    EXPECT_EQ(red_lights(&snap), 0u);
    snap.blood_unsealed = 1;
    EXPECT_EQ(red_lights(&snap), 1u);
}

TEST(WorldRecords, RecordsDrawStampAndLightAndStartTheDustPulseOnce) {
    WorldFxState fx;
    const WorldSnapshotMsg snap = records_snapshot();
    RecordsInputs in;
    in.drawn = &snap;
    in.arena = ArenaId::DungeonEarth;
    MeshBatch b;
    begin_world_fx(fx, in.arena, nullptr, {}, {}, &snap, 1);
    add_world_records(fx, in, b);
    EXPECT_EQ(fx.records_drawn, 3);
    EXPECT_FLOAT_EQ(fx.dust_pulse.time_s, kDustPulse_s);  // the new kind-0 barrier
    EXPECT_EQ(fx.dust_pulse.position, snap.barriers[0].pos);
    ASSERT_EQ(fx.trample.size(), 1u);  // the trap's rolling stone
    EXPECT_FLOAT_EQ(fx.trample[0].radius, 1.35f);
    size_t strut_stamps = 0, part_stamps = 0;
    for (const ShadowOccluderStamp& s : fx.stamps) {
        strut_stamps += s.radius == kStrutStampRadius_m && s.state_hash == 1u;
        part_stamps += s.radius == kTrapPartStampRadius_m && s.state_hash == 1u;
    }
    EXPECT_EQ(strut_stamps, 1u);
    EXPECT_EQ(part_stamps, 1u);
    size_t lanterns = 0;  // the rope's, over its payload
    for (const DynamicLight& l : fx.lights.lights()) lanterns += l.radius == 16.0f && l.position.y == 3.25f;
    EXPECT_EQ(lanterns, 1u);
    // Seen again: no new pulse; a fast stone starts one at itself.
    fx.dust_pulse.time_s = 0.0f;
    begin_world_fx(fx, in.arena, nullptr, {}, {}, &snap, 1);
    add_world_records(fx, in, b);
    EXPECT_FLOAT_EQ(fx.dust_pulse.time_s, 0.0f);
    WorldSnapshotMsg fast = snap;
    fast.traps[0].trap_extra = {1.3f, 0, 0};
    in.drawn = &fast;
    add_world_records(fx, in, b);
    EXPECT_EQ(fx.dust_pulse.position, fast.traps[0].link_pos);
}

TEST(DustPulse, FallsEveryIntervalWhileEnclosedAndEndsAfterItsTime) {
    LightManager lights;
    ParticlePools pools;
    DustPulse p;
    start_dust_pulse(p, {0.0f, 1.0f, 0.0f});
    int added = 0;
    for (int i = 0; i < 200; ++i)
        added += step_dust_pulse(p, 0.02f, ArenaId::EmptyCryptCell, nullptr, {}, lights, pools) ? 1 : 0;
    // 1.65 s at one particle per 0.08 s (four frames of 0.02 s).
    EXPECT_GE(added, 19);
    EXPECT_LE(added, 21);
    ASSERT_FALSE(pools.soft.empty());
    EXPECT_FLOAT_EQ(pools.soft.back().velocity.y, -1.6f);
    EXPECT_FLOAT_EQ(pools.soft.back().position.y, 1.0f + 3.35f);
    EXPECT_EQ(pools.soft.back().puff, 1);
    // Under the open sky nothing falls; a full pool takes nothing.
    ParticlePools open_pools;
    start_dust_pulse(p, {0.0f, 1.0f, 0.0f});
    for (int i = 0; i < 20; ++i) step_dust_pulse(p, 0.02f, ArenaId::GraveyardHub, nullptr, {}, lights, open_pools);
    EXPECT_TRUE(open_pools.soft.empty());
    pools.soft.resize(kDustPulsePoolCap);
    start_dust_pulse(p, {0.0f, 1.0f, 0.0f});
    for (int i = 0; i < 20; ++i) step_dust_pulse(p, 0.02f, ArenaId::EmptyCryptCell, nullptr, {}, lights, pools);
    EXPECT_EQ(pools.soft.size(), kDustPulsePoolCap);
}

TEST(BowSpray, SlamAfterLiftThrowsSprayAboveTheSpeed) {
    bool lifted = false;
    EXPECT_FALSE(bow_slams(lifted, 0.05f));
    EXPECT_FALSE(bow_slams(lifted, 0.11f));
    EXPECT_TRUE(lifted);
    EXPECT_FALSE(bow_slams(lifted, 0.06f));  // still above the landing height
    EXPECT_TRUE(bow_slams(lifted, 0.04f));
    EXPECT_FALSE(lifted);
    EXPECT_FALSE(bow_slams(lifted, -1.0f));

    for (const float speed : {4.0f, 3.0f}) {
        WorldFxState fx;
        std::vector<ShipState> ships(1);
        ships[0].ship_id = 5;
        ships[0].vel = {0.0f, 0.0f, -speed};
        BowSprayInputs in;
        in.arena = ArenaId::OpenOcean;
        in.ships = &ships;
        in.world_time_s = 2.0f;
        const Transform t = ship_world_transform(ships[0]);
        const Vec3 bow = t.transform_point({0.0f, -0.25f, -ship_hull_spec(0).half_length});
        const float h = sample_ocean_wave(bow.x, bow.z, in.world_time_s, in.wind_dir, in.wind_strength).height;
        ships[0].pos.y = h - bow.y + 0.3f;  // bow 0.3 m over the wave
        EXPECT_EQ(emit_bow_spray(fx, in), 0);
        ships[0].pos.y = h - bow.y;  // back on it
        const int slot = fx.ripples.next_slot();
        EXPECT_EQ(emit_bow_spray(fx, in), speed > kBowSprayMinSpeed ? 1 : 0);
        EXPECT_EQ(fx.ripples.next_slot() != slot, speed > kBowSprayMinSpeed);
        EXPECT_EQ(fx.particles.soft.empty(), !(speed > kBowSprayMinSpeed));
    }
}

TEST(Megafauna, HubHighGroundHidesThem) {
    EXPECT_FALSE(megafauna_drawn(ArenaId::GraveyardHub, {0.0f, 30.0f, -10.0f}));
    EXPECT_TRUE(megafauna_drawn(ArenaId::GraveyardHub, {0.0f, 30.0f, 0.0f}));
    EXPECT_FALSE(megafauna_drawn(ArenaId::DungeonFire, {0.0f, 0.0f, 0.0f}));
}

// Dolphins, then the manta rays, then the great whales, each as a cached
// range of its own (2.2 x size, 0.72 x span and 0.58 x length round its centre).
TEST(Megafauna, DolphinsRaysThenWhalesAsTheirOwnRanges) {
    MegafaunaInputs in;
    in.arena = ArenaId::OpenOcean;
    in.tier = GraphicsTier::Ultra;
    in.time_s = 30.0f;
    in.camera = {36.0f, 30.0f, 150.0f};  // above 28 m: no reef life, no reef fish
    std::vector<procgen::GreatWhaleInstance> whales;
    std::vector<procgen::MantaRayInstance> rays;
    procgen::evaluate_great_whales(in.arena, IslandBiome::HomeFjord, 0, in.time_s, in.camera, in.tier, false, whales,
                                   nullptr, nullptr, false);
    procgen::evaluate_giant_manta_rays(in.arena, IslandBiome::HomeFjord, 0, in.time_s, in.camera, in.tier, false, rays);
    // A ship under way beside the camera draws a pod of bow riders.
    ShipState ship;
    ship.ship_id = 5;
    ship.pos = {36.0f, 0.0f, 170.0f};
    ship.sail_state = 3;
    const std::vector<ShipState> ships{ship};
    in.ships = &ships;
    std::vector<procgen::DolphinInstance> pod;
    IslandBiome site_biome{};
    uint64_t site_seed = 0;
    ASSERT_TRUE(underwater_site(in.arena, in.biome, in.seed, site_biome, site_seed));
    procgen::evaluate_bow_riding_dolphins(in.arena, site_biome, site_seed, in.time_s, in.camera, ships, in.tier, false,
                                          pod, nullptr, nullptr, false);
    ASSERT_FALSE(whales.empty());
    ASSERT_FALSE(pod.empty());
    MegafaunaScratch scratch;
    MeshBatch b;
    b.record_shadow_ranges = 1;
    EXPECT_EQ(add_marine_megafauna(b, in, scratch), static_cast<int>(pod.size() + rays.size() + whales.size()));
    ASSERT_EQ(b.shadow_ranges.size(), pod.size() + rays.size() + whales.size());
    for (size_t i = 0; i < pod.size(); ++i) {
        EXPECT_EQ(b.shadow_ranges[i].vertex_count, 3 * static_cast<int32_t>(kDolphinTriangles));
        EXPECT_EQ(b.shadow_ranges[i].radius, 2.2f * pod[i].size);
    }
    for (size_t i = 0; i < rays.size(); ++i) {
        const ShadowDrawRange& r = b.shadow_ranges[pod.size() + i];
        EXPECT_EQ(r.vertex_count, 3 * static_cast<int32_t>(kMantaRayTriangles));
        EXPECT_EQ(r.radius, kMantaRayBoundShare * rays[i].span);
    }
    for (size_t i = 0; i < whales.size(); ++i) {
        const ShadowDrawRange& r = b.shadow_ranges[pod.size() + rays.size() + i];
        EXPECT_EQ(r.vertex_count, 3 * static_cast<int32_t>(kGreatWhaleTriangles));
        EXPECT_EQ(r.radius, 0.58f * whales[i].length);
        EXPECT_EQ(r.center[2], whales[i].pos.z);
    }
    EXPECT_GE(scratch.verts.capacity(), 1400u);
}

// The uncommon reef fish: species 1-4 within 38 m, at most 18, as ranges
// of their own with radius 1.15 x size; none with the camera above 14 m;
// the camera below 1.2 m counts as a swimmer.
TEST(Megafauna, DistinctReefFishNearAnUnderwaterCamera) {
    std::vector<procgen::SunkenWreckSite> wrecks;
    procgen::generate_sunken_wrecks(ArenaId::OpenOcean, IslandBiome::HomeFjord, procgen::kSunkenWreckDefaultSeed, wrecks);
    ASSERT_FALSE(wrecks.empty());
    MegafaunaInputs in;
    in.arena = ArenaId::OpenOcean;
    in.tier = GraphicsTier::Ultra;
    in.time_s = 4.0f;
    MegafaunaScratch scratch;
    // In a headset the fish are those of the headset's fewer bait balls,
    // the same the instance batch draws round them.
    for (const bool vr : {false, true})
    for (const float y : {-3.0f, 13.9f, 14.0f}) {
        SCOPED_TRACE(y);
        SCOPED_TRACE(vr);
        in.vr = vr;
        in.camera = wrecks[0].position;
        in.camera.y = y;
        std::vector<procgen::ReefFishInstance> fish;
        std::vector<Vec3> swimmers;
        if (y < kReefFishCameraSwimmer_m) swimmers.push_back(in.camera);
        procgen::evaluate_reef_fish_baitballs(in.arena, IslandBiome::HomeFjord, 0, in.time_s, in.camera, swimmers,
                                              in.tier, vr, fish);
        std::vector<procgen::ReefFishInstance> want;
        for (const procgen::ReefFishInstance& f : fish)
            if (f.species != procgen::kReefFishCommon && length_sq(f.position - in.camera) <= 38.0f * 38.0f &&
                want.size() < 18)
                want.push_back(f);
        if (y >= kReefFishCameraCeiling_m) want.clear();
        MeshBatch b;
        b.record_shadow_ranges = 1;
        EXPECT_EQ(add_distinct_reef_fish(b, in, IslandBiome::HomeFjord, 0, scratch), static_cast<int>(want.size()));
        ASSERT_EQ(b.shadow_ranges.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(b.shadow_ranges[i].radius, 1.15f * want[i].size);
            EXPECT_EQ(b.shadow_ranges[i].center[0], want[i].position.x);
            EXPECT_EQ(b.shadow_ranges[i].sun_shadow_only, 1);
        }
        if (y < 0.0f) EXPECT_GT(want.size(), 0u);
    }
}

// The reef life under a camera below 28 m: clams, octopuses and jellyfish,
// then crabs and seahorses above tier Low, each its own range round its
// position; the camera below 1.2 m is a swimmer the clams shut for.
TEST(Megafauna, ReefLifeUnderALowCamera) {
    MegafaunaInputs in;
    in.arena = ArenaId::OpenOcean;
    in.time_s = 3.0f;
    IslandBiome biome{};
    uint64_t seed = 0;
    ASSERT_TRUE(underwater_site(in.arena, in.biome, in.seed, biome, seed));
    MegafaunaScratch scratch;
    struct Case { GraphicsTier tier; bool vr; float y; bool small_life; };
    for (const Case& c : {Case{GraphicsTier::Ultra, false, -3.0f, true}, Case{GraphicsTier::Balanced, false, 27.9f, true},
                          Case{GraphicsTier::Low, false, -3.0f, false}, Case{GraphicsTier::Ultra, true, -3.0f, false},
                          Case{GraphicsTier::Ultra, false, 28.0f, false}}) {
        SCOPED_TRACE(c.y + static_cast<float>(c.tier) * 100.0f + (c.vr ? 1000.0f : 0.0f));
        in.tier = c.tier;
        in.vr = c.vr;
        in.camera = {0.0f, c.y, 130.0f};
        const std::vector<Vec3> swimmers = c.y < 1.2f ? std::vector<Vec3>{in.camera} : std::vector<Vec3>{};
        std::vector<procgen::ReefBivalveInstance> clams;
        std::vector<procgen::ReefOctopusInstance> octopuses;
        std::vector<procgen::MedusaJellyInstance> jellies;
        std::vector<procgen::BenthicCrustaceanInstance> crabs;
        std::vector<procgen::SeahorseInstance> horses;
        if (c.y < 28.0f) {
            procgen::evaluate_reef_bivalves(in.arena, biome, seed, in.time_s, in.camera, swimmers, c.tier, c.vr, clams);
            procgen::evaluate_reef_octopuses(in.arena, biome, seed, in.time_s, in.camera, swimmers, c.tier, c.vr,
                                             octopuses);
            procgen::evaluate_medusa_jellyfish(in.arena, biome, seed, in.time_s, in.camera, c.tier, c.vr, jellies);
        }
        if (c.small_life) {
            procgen::evaluate_benthic_crustaceans(in.arena, biome, seed, in.time_s, in.camera, swimmers, c.tier, false,
                                                  crabs);
            procgen::evaluate_reef_seahorses(in.arena, biome, seed, in.time_s, in.camera, c.tier, false, horses);
            EXPECT_FALSE(crabs.empty());
            EXPECT_FALSE(horses.empty());
        }
        MeshBatch b;
        b.record_shadow_ranges = 1;
        const size_t n = clams.size() + octopuses.size() + jellies.size() + crabs.size() + horses.size();
        EXPECT_EQ(add_reef_life(b, in, biome, seed, scratch), static_cast<int>(n));
        ASSERT_EQ(b.shadow_ranges.size(), n);
        size_t r = 0;
        const auto check = [&](const Vec3& centre, float radius) {
            EXPECT_EQ(b.shadow_ranges[r].center[0], centre.x) << r;
            EXPECT_EQ(b.shadow_ranges[r].center[2], centre.z) << r;
            EXPECT_EQ(b.shadow_ranges[r].radius, radius) << r;
            EXPECT_EQ(b.shadow_ranges[r].sun_shadow_only, 1);
            ++r;
        };
        for (const auto& a : clams) check(a.position, 0.95f * a.size);
        for (const auto& a : octopuses) check(a.position, 2.2f * a.size);
        for (const auto& a : jellies) check(a.position, 2.2f * a.size);
        for (const auto& a : crabs) check(a.position, 0.85f * a.size);
        for (const auto& a : horses) check(a.position, 0.55f * a.size);
        if (c.y >= 28.0f) EXPECT_EQ(n, 0u);
        else EXPECT_FALSE(clams.empty());
    }
}

// In the whole sea-life pass the reef life comes after the sea giants and
// before the uncommon reef fish.
TEST(Megafauna, ReefLifeBetweenTheGiantsAndTheReefFish) {
    MegafaunaInputs in;
    in.arena = ArenaId::OpenOcean;
    in.tier = GraphicsTier::High;
    in.time_s = 5.0f;
    in.camera = {0.0f, -3.0f, 130.0f};
    IslandBiome biome{};
    uint64_t seed = 0;
    ASSERT_TRUE(underwater_site(in.arena, in.biome, in.seed, biome, seed));
    MegafaunaScratch scratch;
    MeshBatch reef, fish, all;
    reef.record_shadow_ranges = fish.record_shadow_ranges = all.record_shadow_ranges = 1;
    const int n_reef = add_reef_life(reef, in, biome, seed, scratch);
    const int n_fish = add_distinct_reef_fish(fish, in, biome, seed, scratch);
    ASSERT_GT(n_reef, 0);
    const int n_all = add_marine_megafauna(all, in, scratch);
    ASSERT_EQ(all.shadow_ranges.size(), static_cast<size_t>(n_all));
    ASSERT_GE(n_all, n_reef + n_fish);
    const size_t first = static_cast<size_t>(n_all - n_fish - n_reef);
    for (size_t i = 0; i < static_cast<size_t>(n_reef); ++i) {
        EXPECT_EQ(all.shadow_ranges[first + i].center[0], reef.shadow_ranges[i].center[0]) << i;
        EXPECT_EQ(all.shadow_ranges[first + i].radius, reef.shadow_ranges[i].radius) << i;
    }
}

// The wrecks' biome and seed per arena, and the wrecks drawn near the
// warrior only (none from the hub's high ground).
TEST(SunkenWrecks, BiomeAndSeedPerArenaAndDrawnOnlyNearby) {
    struct Case {
        ArenaId arena;
        IslandBiome region_biome;
        uint64_t region_seed;
        bool wrecks;
        IslandBiome biome;
        uint64_t seed;
    };
    const IslandBiome fjord = IslandBiome::HomeFjord, earth = IslandBiome::Earth, fire = IslandBiome::Fire;
    for (const Case& c : std::initializer_list<Case>{
             {ArenaId::GraveyardHub, fire, 42, true, fjord, 0x86B4AA00D00D0001ull},
             {ArenaId::OpenOcean, earth, 0, true, earth, 977u + 0x7E860001ull},
             {ArenaId::BiomeIsland, fire, 0, true, fire, 3u * 977u + 0x7E860001ull},
             {ArenaId::BiomeIsland, fire, 1234, true, fire, 1234},
             {ArenaId::GuildFortress, fjord, 0, true, fjord, 0x7E860001ull},
             {ArenaId::PersonalIsland, earth, 9, true, earth, 9},
             {ArenaId::PersonalCrypt, fjord, 9, false, fjord, 0},
             {ArenaId::DungeonFire, fjord, 9, false, fjord, 0},
         }) {
        IslandBiome biome{};
        uint64_t seed = 0;
        const bool got = sunken_wreck_params(c.arena, c.region_biome, c.region_seed, biome, seed);
        EXPECT_EQ(got, c.wrecks) << static_cast<int>(c.arena);
        if (!got) continue;
        EXPECT_EQ(biome, c.biome) << static_cast<int>(c.arena);
        EXPECT_EQ(seed, c.seed) << static_cast<int>(c.arena);
    }
    // The open ocean's wrecks are drawn only within reach of the warrior.
    MeshBatch b;
    SetPieceInputs in;
    in.arena = ArenaId::OpenOcean;
    in.player_known = true;
    in.player = {5000.0f, 0.0f, 5000.0f};
    EXPECT_EQ(add_sunken_wrecks(b, in), 0);
    std::vector<procgen::SunkenWreckSite> sites;
    procgen::generate_sunken_wrecks(ArenaId::OpenOcean, IslandBiome::HomeFjord, kDefaultOceanSeed, sites);
    ASSERT_FALSE(sites.empty());
    in.player = sites[0].position;
    EXPECT_GE(add_sunken_wrecks(b, in), 1);
    EXPECT_GT(b.vertices.size(), 0u);
    // From the hub's high ground no wreck is drawn.
    MeshBatch hub;
    in.arena = ArenaId::GraveyardHub;
    in.player = {0.0f, 30.0f, -10.0f};
    EXPECT_EQ(add_sunken_wrecks(hub, in), 0);
    EXPECT_TRUE(hub.vertices.empty());
    // Before the warrior is known the camera is the viewpoint: the high
    // ground leaves the wrecks out for it too, and below it they stand.
    procgen::generate_sunken_wrecks(ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHomeFjordSeed, sites);
    ASSERT_FALSE(sites.empty());
    in.player_known = false;
    in.camera = {sites[0].position.x, 30.0f, -10.0f};
    ASSERT_LE(length_sq(sites[0].position - in.camera), kWreckDrawRange_m * kWreckDrawRange_m);
    EXPECT_EQ(add_sunken_wrecks(hub, in), 0);
    EXPECT_TRUE(hub.vertices.empty());
    in.camera.y = 20.0f;
    EXPECT_GE(add_sunken_wrecks(hub, in), 1);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Outside a generated level a dungeon room is its own scene from the
// physics' boxes, its portal following the frame's unsealed flag.
TEST(WorldSetPieces, ADungeonRoomIsDrawnFromItsBoxesWithThePortalFlag) {
    for (const bool unsealed : {false, true}) {
        SetPieceInputs in;
        in.arena = ArenaId::DungeonFire;
        in.time_s = 0.5f;
        in.portal_unsealed = unsealed;
        MeshBatch frame, want;
        add_frame_world_mesh(frame, in);
        want.add_dungeon_room(ArenaId::DungeonFire, build_arena_static_boxes(ArenaId::DungeonFire, true), 0.5f, unsealed);
        EXPECT_EQ(frame.filter_mode, 0);
        ASSERT_EQ(frame.vertices.size(), want.vertices.size()) << unsealed;
        EXPECT_EQ(std::memcmp(frame.vertices.data(), want.vertices.data(), want.vertices.size() * sizeof(GpuVertex)), 0);
    }
}

// The crypts are drawn by their own builders: the frame copies the doors' angles (blended from the previous snapshot)
// and bars, and the personal crypt its lift, before it builds them.
TEST(WorldSetPieces, TheCryptsAreTheirBuildersWithTheSnapshotsDoorsAndLift) {
    WorldSnapshotMsg before, now;
    before.door_angles[0] = 0.2f, now.door_angles[0] = 1.0f;
    now.door_flags = 0x01;
    for (const ArenaId arena : {ArenaId::EmptyCryptCell, ArenaId::PersonalCrypt}) {
        SetPieceInputs in;
        in.arena = arena;
        in.time_s = 0.75f;
        in.drawn = &now;
        in.previous = &before;
        in.alpha = 0.5f;
        MeshBatch frame, want;
        add_frame_world_mesh(frame, in);
        EXPECT_FLOAT_EQ(frame.door_angles[0], 0.6f);
        EXPECT_EQ(frame.door_barred_mask, 0x01);
        want.door_angles = frame.door_angles;
        want.door_barred_mask = 0x01;
        want.mausoleum_lift_pos = frame.mausoleum_lift_pos;
        ASSERT_TRUE(want.add_arena_courtyard(arena, 0.75f, false, {}));
        ASSERT_EQ(frame.vertices.size(), want.vertices.size()) << int(arena);
        EXPECT_EQ(std::memcmp(frame.vertices.data(), want.vertices.data(), want.vertices.size() * sizeof(GpuVertex)), 0);
    }
}

// The legacy ruins (the sandbox may load them into the hub region, which
// then collides with the hub's boxes) are the dispatcher's: the hub's scene;
// so is every arena but the open ocean and the biome island.
TEST(WorldSetPieces, TheLegacyRuinsAreTheHubsScene) {
    SetPieceInputs in;
    in.arena = ArenaId::IslandRuins;
    in.time_s = 1.5f;
    MeshBatch frame, want;
    frame.cache_pass_mode = CachePassMode::StaticAndBuildingsCached;
    add_frame_world_mesh(frame, in);
    want.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    ASSERT_TRUE(want.add_arena_courtyard(ArenaId::IslandRuins, 1.5f, false, {}));
    ASSERT_GT(want.vertices.size(), 0u);
    ASSERT_EQ(frame.vertices.size(), want.vertices.size());
    EXPECT_EQ(std::memcmp(frame.vertices.data(), want.vertices.data(), want.vertices.size() * sizeof(GpuVertex)), 0);
    for (const ArenaId a : {ArenaId::IslandRuins, ArenaId::RaidSanctum, ArenaId::GuildFortress,
                            ArenaId::PersonalIsland, ArenaId::WhaleBelly, static_cast<ArenaId>(16),
                            static_cast<ArenaId>(255)})
        EXPECT_TRUE(courtyard_arena(a)) << int(a);
    for (const ArenaId a : {ArenaId::OpenOcean, ArenaId::BiomeIsland}) EXPECT_FALSE(courtyard_arena(a)) << int(a);
}

// A generated level's arena before its layout arrives (its descriptor names
// no layout yet), and an arena value no builder knows, collide with the
// hub's boxes: the frame draws the hub's scene over that list, in every
// pass, exactly as the dispatcher does; with its layout the level's builder
// draws it.
TEST(WorldSetPieces, AGeneratedLevelsArenaIsTheHubsSceneUntilItsLayoutArrives) {
    const std::vector<DestructibleBuildingNet>& live = hub_scene::hub_buildings();
    struct Row {
        ArenaId arena;
        CachePassMode mode;
        bool flagged;  // flagged as a generated level, but no layout yet
    };
    for (const Row& r : {Row{ArenaId::RaidSanctum, CachePassMode::EmitAll, false},
                         Row{ArenaId::GuildFortress, CachePassMode::BuildBuildings, true},
                         Row{ArenaId::PersonalIsland, CachePassMode::BuildingsCached, false},
                         Row{ArenaId::WhaleBelly, CachePassMode::EmitAll, true},
                         Row{static_cast<ArenaId>(200), CachePassMode::BuildStaticScene, false}}) {
        SCOPED_TRACE(static_cast<int>(r.arena) * 100 + static_cast<int>(r.mode) * 10 + (r.flagged ? 1 : 0));
        SetPieceInputs in;
        in.arena = r.arena;
        in.time_s = 1.5f;
        in.in_generated_level = r.flagged;
        MeshBatch b;
        b.record_shadow_ranges = 1;
        b.cache_pass_mode = r.mode;
        b.destructible_buildings = &live;
        add_frame_world_mesh(b, in);
        EXPECT_EQ(b.filter_mode, 0);
        MeshBatch want;
        want.record_shadow_ranges = 1;
        want.destructible_buildings = &live;
        want.filter_mode = static_cast<uint8_t>(filter_for_cache_pass(r.mode));
        ASSERT_TRUE(want.add_arena_courtyard(r.arena, 1.5f, false, {}));
        ASSERT_GT(want.vertices.size(), 1000u);
        ASSERT_EQ(b.vertices.size(), want.vertices.size());
        EXPECT_EQ(std::memcmp(b.vertices.data(), want.vertices.data(), want.vertices.size() * sizeof(GpuVertex)), 0);
        EXPECT_EQ(b.shadow_ranges.size(), want.shadow_ranges.size());
    }
    ProcgenDesc desc{};
    desc.kind = 5;
    desc.seed = 0x88u;
    const ProcgenLayout layout = generate_procgen_layout(desc);
    SetPieceInputs in;
    in.arena = ArenaId::GuildFortress;
    in.in_generated_level = true;
    in.layout = &layout;
    MeshBatch b;
    add_frame_world_mesh(b, in);
    EXPECT_GT(b.vertices.size(), 1000u);
}

TEST(WorldSetPieces, DoorInputsBlendTheAnglesAndTakeTheDrawnBars) {
    WorldSnapshotMsg a, b;
    a.door_angles[1] = -1.0f, b.door_angles[1] = 1.0f;
    a.door_angles[3] = 2.0f, b.door_angles[3] = 2.0f;
    a.door_flags = 0x0f, b.door_flags = 0x06;
    struct Row {
        const WorldSnapshotMsg *previous, *drawn;
        float alpha, door1, door3;
        uint8_t mask;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Row& r : {Row{&a, &b, 0.25f, -0.5f, 2.0f, 0x06}, Row{&a, &b, 0.0f, -1.0f, 2.0f, 0x06},
                         Row{&a, &b, 1.0f, 1.0f, 2.0f, 0x06}, Row{&a, &b, 7.0f, 1.0f, 2.0f, 0x06},
                         Row{&a, &b, -3.0f, -1.0f, 2.0f, 0x06}, Row{&a, &b, nan, 1.0f, 2.0f, 0x06},
                         Row{nullptr, &b, 0.25f, 1.0f, 2.0f, 0x06}, Row{&a, nullptr, 0.25f, 0.0f, 0.0f, 0x00}}) {
        MeshBatch m;
        m.door_angles = {9.0f, 9.0f, 9.0f, 9.0f};
        m.door_barred_mask = 0xff;
        copy_door_inputs(m, r.previous, r.drawn, r.alpha);
        EXPECT_FLOAT_EQ(m.door_angles[1], r.door1) << r.alpha;
        EXPECT_FLOAT_EQ(m.door_angles[3], r.door3) << r.alpha;
        EXPECT_EQ(m.door_angles[0], 0.0f);
        EXPECT_EQ(m.door_barred_mask, r.mask) << r.alpha;
    }
}

}  // namespace
}  // namespace tw
