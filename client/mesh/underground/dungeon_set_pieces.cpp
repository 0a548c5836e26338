// The fixed furniture of the arenas that carry a generated layout: the
// homestead's dock, ladder, forge and mine mouth, the whale belly's interior,
// the raid sanctum's pillars and the guild fortress's gate, banner and
// treasury. Positions are in the layout's frame, y up; the floor height J is
// the first chamber's floor.
#include "client/mesh/underground/procgen_dungeon_mesh.h"

#include "client/mesh/buildings/fortress_buildings.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/mesh/underground/mine_breach_mesh.h"

#include "shared/collision/landmark.h"
#include "shared/collision/procgen_layout.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/base/float_math.h"
#include "shared/character/walker_world.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/scene/arena_stations.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

float floor_height(const ProcgenLayout& layout) {
    return layout.chambers.empty() ? 0.0f : layout.chambers.front().floor_y;
}

constexpr Vec3 kHomesteadWood{0.34f, 0.22f, 0.13f};
constexpr Vec3 kTreasureGlow{0.96f, 0.78f, 0.24f};

// The starter mine's rock mass behind its frame: sealed while the bound
// island record says iron remains (or no record is bound), else the tunnel
// its collapse opened.
constexpr uint16_t kMineIronUnknown = 25;

// The homestead's armour stand wears gothic knight plate.
constexpr uint8_t kHomesteadStandArmour = 4;
// An island building's record: material 1 is cut stone; stage 0 not
// started, 2 a ruin (as the spec's condition).
constexpr uint8_t kIslandMaterialStone = 1;
constexpr uint8_t kIslandStageNotStarted = 0;
constexpr uint8_t kIslandStageRuin = 2;
constexpr float kByteScale = 255.0f;

void add_mine_breach(MeshBatch& b, uint64_t layout_seed) {
    if (!b.filter_accepts()) return;
    const uint16_t iron =
        b.personal_island != nullptr ? b.personal_island->starter_mine_iron : kMineIronUnknown;
    MeshBatch::convert_subterranean_cave_verts(
        cached_starter_mine_breach_mesh(kPersonalIslandMineMouthPos, iron, layout_seed), b.vertices, Vec3{});
}

// The spec of an island building as its island record describes it,
// charred by its fire and its burn.
procgen::BuildingSpec island_building_spec(const IslandBuildingNet& building, float fire, float time) {
    procgen::BuildingSpec s = procgen::make_personal_island_building_spec(
        building.kind, building.material == kIslandMaterialStone, building.construction_stage == kIslandStageNotStarted,
        building.position, building.half_extents, fire, time, building.id, building.yaw);
    if (building.construction_stage == kIslandStageRuin) s.condition = kIslandStageRuin;
    // The island record keeps its integrity as its hit points; its word is
    // the burning parts, which the live record beside it carries as well.
    s.damage.part_levels = building.destructible_value;
    s.damage.integrity_hp = building.hit_points;
    s.damage.build_progress = building.destructible_byte;
    s.damage.weathering_byte = building.layout_fraction;
    s.weathering = std::max(s.weathering, static_cast<float>(building.layout_fraction) / kByteScale);
    return s;
}

// What a finished island building shows beside its body: the shack's and
// keep's chopping block, the dueling ring's floor in its law's colour, the
// lighthouse's beacon and, while the alarm rings, the swinging bell.
void add_island_building_extras(MeshBatch& b, const PersonalIslandNet& island, const IslandBuildingNet& building,
                                float k, float time) {
    const Vec3& p = building.position;
    const auto kind = static_cast<IslandBuildingKind>(building.kind);
    if (kind == IslandBuildingKind::DriftwoodShack || kind == IslandBuildingKind::StoneKeep) {
        const Quat turn = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, building.yaw);
        const Vec3 block = p + turn.rotate({0.0f, 0.44f, building.half_extents.z + 0.55f});
        b.add_box(Transform{block, turn}, {0.68f, 0.42f, 0.46f}, {0.3128f, 0.2024f, 0.1196f}, false, 4.94f);
        b.add_box(Transform{block + Vec3{0.0f, 0.44f, 0.0f}, turn}, {0.54f, 0.02f, 0.34f}, {0.88f, 0.82f, 0.66f}, true,
                  kGlowMaterial);
    } else if (kind == IslandBuildingKind::DuelingRing) {
        const bool law = island.dueling_ring_law != 0;
        b.add_local_tube(upright_at(p + Vec3{0.0f, 0.04f, 0.0f}), {0.0f, -0.03f, 0.0f}, {0.0f, 0.03f, 0.0f}, 3.6f, 3.6f,
                         law ? Vec3{0.117f, 0.396f, 0.261f} : Vec3{0.414f, 0.099f, 0.099f}, 20, 44.0f, 0.0f, true);
    } else if (kind == IslandBuildingKind::SoulFireLighthouse) {
        b.add_box(upright_at(p + Vec3{0.0f, 7.6f, 0.0f}), {0.46f, 0.62f, 0.46f}, Vec3{0.24f, 0.96f, 0.84f} * k, true,
                  kGlowMaterial);
    } else if (kind == IslandBuildingKind::WarningBell && island.alarm_raised != 0) {
        const Quat swing = Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, 0.28f * sin_f(18.0f * time));
        b.add_local_tube(Transform{p + Vec3{0.0f, 2.82f, 0.0f}, swing}, {0.0f, -0.42f, 0.0f}, {0.0f, 0.42f, 0.0f}, 0.38f,
                         0.38f, {0.92f, 0.72f, 0.28f}, 10, 2.96f, 0.0f, true);
    }
}

// The island's buildings from its record, each through the destructible
// emitter with its live record; those underground stay out, as the
// floor and collision queries leave them out.
void add_island_buildings(MeshBatch& b, const PersonalIslandNet& island, float k, float time, uint64_t layout_seed) {
    for (const IslandBuildingNet& building : island.buildings) {
        if (building.material == kBuildingUndergroundMaterial) continue;
        const procgen::BuildingSpec spec =
            island_building_spec(building, structure_fire_fraction(b.structure_fires, building.id), time);
        // Its live record: the one with its id, or for an id of 0 the first of its kind.
        const DestructibleBuildingNet* record =
            b.destructible_buildings != nullptr ? find_hub_port_record(*b.destructible_buildings, building.id, building.kind) : nullptr;
        b.emit_destructible_building_with_vfx(spec, record, ArenaId::PersonalIsland, IslandBiome::HomeFjord,
                                              layout_seed, time);
        if (building.construction_stage != kIslandStageNotStarted) add_island_building_extras(b, island, building, k, time);
        // A batch waiting to be collected (its gold or its units) lights a
        // marker before the building's front, whatever its stage.
        if (building.building_word_10 != 0 || building.building_word_12 != 0)
            b.add_box(upright_at(building.position + Vec3{0.0f, 0.28f, building.half_extents.z + 0.35f}),
                      {0.32f, 0.22f, 0.32f}, kTreasureGlow * k, true, kGlowMaterial);
    }
}

// The dock's trophy pikes, one skull each, from the bound island record.
void add_homestead_trophies(MeshBatch& b, const PersonalIslandNet& island, float j) {
    const int pikes = std::min<int>(island.dock_skull_trophies, kDockTrophyPikesMax);
    for (int i = 0; i < pikes; ++i) {
        const float x = i % 2 == 0 ? -kDockTrophySideX_m : kDockTrophySideX_m;
        const float z = kDockTrophyFirstZ_m + kDockTrophyStep_m * static_cast<float>(i / 2);
        b.add_local_tube(upright_at({x, j + 0.02f, z}), {}, {0.0f, 1.35f, 0.0f}, 0.035f, 0.02f, kDungeonIron, 5, 2.94f,
                         0.0f, true);
        b.add_pedestal_skull(upright_at({x, j + 1.44f, z}), {0.84f, 0.78f, 0.66f}, true, {0.96f, 0.22f, 0.18f}, true);
    }
}

// The homestead's levelled pads, slate roads and buildings, from the bound
// island record.
void add_homestead_records(MeshBatch& b, const PersonalIslandNet& island, float k, float time, uint64_t layout_seed) {
    const Vec3 up{0.0f, 1.0f, 0.0f};
    for (const IslandTerraformPadNet& pad : island.terraform_pads)
        b.add_box(Transform{pad.center - Vec3{0.0f, 0.14f, 0.0f}, Quat::from_axis_angle(up, pad.yaw)},
                  {pad.half_size_x, 0.15f, pad.half_size_z}, kDungeonStone * 0.92f, false, kDungeonStoneBand);
    for (const IslandSlateRoadNet& road : island.slate_roads) {
        const float dx = road.to.x - road.from.x, dz = road.to.z - road.from.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        if (!(length > kSlateRoadMin_m)) continue;
        b.add_box(Transform{(road.from + road.to) * 0.5f + Vec3{0.0f, 0.03f, 0.0f},
                            Quat::from_axis_angle(up, atan2_f(dx, dz))},
                  {0.5f * road.width, 0.04f, 0.5f * length}, kDungeonStone * 0.78f, false, 36.0f);
    }
    add_island_buildings(b, island, k, time, layout_seed);
}

// The homestead in its order: dock, ladder, the record's trophy pikes,
// forge block, the record's pads, roads and buildings, mine mouth frame and
// breach, vault chest, armour stand and war table. Without a bound island
// record the record's pieces are left out.
void add_homestead(MeshBatch& b, const PersonalIslandNet* island, float j, float k, float time, uint64_t layout_seed) {
    procgen::PlankDockSpec dock;
    dock.x0 = -2.6f, dock.x1 = 2.6f, dock.z0 = 17.9f, dock.z1 = 25.1f;
    dock.y0 = dock.y1 = j + 0.03f;
    dock.plank_pitch = 0.44f;
    dock.seabed_y = 1e9f;
    dock.fallback_seabed_y = j - 2.6f;
    dock.bed_thickness = 0.11f;
    dock.stringer_depth = 0.26f;
    dock.water_y = kFortressWaterLevel_m;
    dock.piles = 1, dock.posts = 1;
    dock.seed = 881;
    dock.wood = kHomesteadWood;
    procgen::emit_plank_dock(b, dock);
    b.add_climbable_ladder({2.65f, j - 1.75f, 23.2f}, {2.65f, j + 0.03f, 23.2f}, {1.0f, 0.0f, 0.0f}, 0.5f, false);
    if (island != nullptr) add_homestead_trophies(b, *island, j);
    b.add_box(upright_at({0.0f, -3.55f, -15.5f}), {1.25f, 0.45f, 0.78f}, {0.289f, 0.187f, 0.1105f}, false, 4.95f);
    b.add_box(upright_at({0.0f, -3.07f, -15.5f}), {1.3f, 0.12f, 0.82f}, kTreasureGlow * k, true, kGlowMaterial);
    if (island != nullptr) add_homestead_records(b, *island, k, time, layout_seed);
    const Vec3 post{0.2652f, 0.1716f, 0.1014f};
    b.add_box(upright_at({-13.33f, 5.2f, -7.32f}), {0.2f, 1.7f, 0.22f}, post, false, 4.94f);
    b.add_box(upright_at({-8.67f, 5.2f, -7.32f}), {0.2f, 1.7f, 0.22f}, post, false, 4.94f);
    b.add_box(upright_at({-11.0f, 7.46f, -7.32f}), {2.59f, 0.2f, 0.26f}, {0.255f, 0.165f, 0.0975f}, false, 4.94f);
    add_mine_breach(b, layout_seed);
    FriendlyVaultChestDef vault;
    vault.bind_kind = HearthBindKind::Homestead;
    vault.bindable = true;
    vault.position = {3.4f, 0.0f, 8.5f};
    vault.yaw = -0.5f * kPi;
    vault.label = "Homestead Vault Chest";
    b.add_friendly_vault_chest(vault, time, nullptr);
    b.add_armory_stand_prop(kPersonalIslandArmorStandPos, 0.5f * kPi, kHomesteadStandArmour);
    b.add_rts_war_table_prop(kHomesteadWarTable + Vec3{0.0f, j, 0.0f}, time);
}

// The guild fortress: the gatehouse, its bars (unless open), banner post,
// treasury, the numbered buildings and the region's other live buildings,
// and the war table.
void add_fortress(MeshBatch& b, float j, float k, float time, uint64_t layout_seed, bool gates_open) {
    add_fortress_gatehouse(b, j, layout_seed, time);
    if (!gates_open)
        for (const float x : kFortressGateBarX)
            b.add_box(upright_at({x, j + 1.55f, kFortressGateZ_m}), {0.065f, 1.55f, 0.08f}, {0.30f, 0.31f, 0.35f}, false,
                      2.95f);
    b.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, upright_at({0.0f, j + 0.3f, -4.0f}), {1.1f, 0.3f, 1.1f},
                        kDungeonStone, 839, 0.3f, kDungeonStoneBand);
    b.add_box(upright_at({0.0f, j + 1.85f, -4.0f}), {0.06f, 1.45f, 0.06f}, {0.82f, 0.68f, 0.24f}, false, 2.95f);
    b.add_box(upright_at({0.0f, j + 2.65f, -3.58f}), {0.04f, 0.55f, 0.42f}, {0.84f, 0.16f, 0.16f}, false, 8.95f);
    b.add_box(upright_at({0.0f, j + 0.6f, -17.0f}), {1.4f, 0.6f, 0.9f}, {0.26f, 0.20f, 0.14f}, false, 4.95f);
    b.add_box(upright_at({0.0f, j + 1.05f, -17.0f}), {1.45f, 0.14f, 0.95f}, kTreasureGlow * k, true, kGlowMaterial);
    add_fortress_slot_and_live_buildings(b, j, layout_seed, time);
    b.add_rts_war_table_prop(kFortressWarTable + Vec3{0.0f, j, 0.0f}, time);
}

}  // namespace

void add_raid_sanctum_pillars(MeshBatch& b, const ProcgenLayout& layout, float time) {
    const Vec3& a = layout.boss_spawn_pos;
    const Vec3 glow = dungeon_element_tint(ArenaId::RaidSanctum, layout.desc.palette) * dungeon_portal_pulse(time);
    for (const float s : {-1.0f, 1.0f}) {
        const float x = a.x + kSanctumPillarSide_m * s, z = a.z + kSanctumPillarBack_m;
        const uint32_t id = s < 0.0f ? kSanctumPillarIdLeft : kSanctumPillarIdRight;
        b.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, upright_at({x, a.y + 3.2f, z}), {0.75f, 3.2f, 0.75f},
                            kDungeonStone, id, 0.22f, kDungeonStoneBand);
        b.add_box(upright_at({x, a.y + 6.8f, z}), {0.48f, 0.55f, 0.48f}, glow, true, kGlowMaterial);
    }
}

void add_dungeon_arena_tail(MeshBatch& b, const ProcgenLayout& layout, ArenaId arena, float time, bool gates_open) {
    const float j = floor_height(layout);
    const float k = dungeon_portal_pulse(time);
    switch (arena) {
        case ArenaId::PersonalIsland:
            add_homestead(b, b.personal_island, j, k, time, layout.desc.seed);
            break;
        case ArenaId::WhaleBelly:
            b.add_whale_belly_cathedral(layout, b.whale_belly_state, time);
            break;
        case ArenaId::RaidSanctum:
            add_raid_sanctum_pillars(b, layout, time);
            break;
        case ArenaId::GuildFortress:
            add_fortress(b, j, k, time, layout.desc.seed, gates_open);
            break;
        default:
            break;
    }
}

}  // namespace tw
