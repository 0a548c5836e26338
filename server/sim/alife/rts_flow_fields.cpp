// The region's RTS flow fields toward workers' goals, its custom flow
// obstacles and their walls, and drawing buildings into a field.
#include "server/sim/alife/rts_flow_fields.h"

#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/collision/building_wings.h"
#include "shared/scene/arena_floor.h"

namespace tw {

namespace rts {

template <int N>
void rasterize_building_layout_to_flow_field(FlowFieldGrid<N>& grid, const procgen::BuildingSpec& spec,
                                             const procgen::GeneratedBuildingLayout& layout, float margin,
                                             float fire_radius, uint16_t burning_parts) {
    // 1. The solid ground-level parts a walker on the base would meet.
    const float base = spec.origin.y;
    for (const procgen::BuildingColliderBox& b : layout.boxes) {
        if (((b.post | b.walkable | b.ramp) & 1u) != 0 || b.storey != 0) continue;
        const float bottom = b.center.y - b.half.y, top = b.center.y + b.half.y;
        if (!(bottom < base + kRtsFlowBodyBandHigh_m && top > base + kRtsFlowBodyBandLow_m)) continue;
        grid.rasterize_obb(b.center, b.half, b.rotation, kFlowCostBlocked, margin);
    }
    // 2. Burning parts are costly to pass.
    for (uint8_t i = 0; i < 16; ++i) {
        if ((burning_parts & (1u << i)) == 0) continue;
        const Vec3 c = procgen::building_part_world_center(spec, i, spec.origin, spec.yaw);
        grid.rasterize_circle(FlowObstacleCircle{c.x, c.z, fire_radius, kFlowCostBurning}, 0.0f);
    }
}

template void rasterize_building_layout_to_flow_field<64>(FlowFieldGrid<64>&, const procgen::BuildingSpec&,
                                                          const procgen::GeneratedBuildingLayout&, float, float,
                                                          uint16_t);

}  // namespace rts

namespace {

constexpr uint32_t kRtsFnvBasis = 2166136261u;
constexpr uint32_t kRtsFnvPrime = 16777619u;
constexpr uint32_t kRtsCellHashX = 73856093u;
constexpr uint32_t kRtsCellHashZ = 19349663u;
// The hub's west frame serves goals west of this x.
constexpr float kRtsHubWestX = -38.0f;
// A burning ground cell's circle in an RTS field.
constexpr float kRtsBurningCellRadius_m = 1.7f;
// Level volumes that block a walker at the goal's height, and their margin.
constexpr float kRtsVolumeLow_m = 0.45f;
constexpr float kRtsVolumeHigh_m = 1.85f;
constexpr float kRtsVolumeMargin_m = 0.25f;
// A custom wall: its half height and how far its centre stands above the floor.
constexpr float kFlowWallHalfHeight_m = 2.0f;
constexpr float kFlowWallMinHalf_m = 0.25f;
constexpr float kFlowWallFriction = 0.65f;

struct RtsFrame {
    float ox, oz;
};

RtsFrame rts_frame(ArenaId arena, bool hub_west) {
    if (arena == ArenaId::PersonalIsland) return {-64.0f, -58.0f};
    if (arena == ArenaId::GraveyardHub) return hub_west ? RtsFrame{-126.0f, -26.0f} : RtsFrame{-64.0f, -16.0f};
    return {-64.0f, -62.0f};
}

uint32_t rts_fnv(uint32_t h, uint32_t v) { return (h ^ v) * kRtsFnvPrime; }

int32_t rts_goal_cell(float v) {
    const float f = std::floor(v * 0.5f);
    if (!(f >= -1.0e9f)) return std::isnan(f) ? 0 : -1000000000;
    return f > 1.0e9f ? 1000000000 : static_cast<int32_t>(f);
}

// Underground buildings have no bodies: nobody walks into them from above. A
// ruin is drawn like any other building: the stumps of its walls stand as
// bodies, and its solved plan holds just those.
bool rts_building_underground(const DestructibleBuildingNet& b) { return b.material == 2; }

void rts_rebuild_entry(const void* ctx, RtsFlowFieldCacheEntry& e, const Vec3& goal) {
    const ArenaSim& sim = *static_cast<const ArenaSim*>(ctx);
    FlowFieldGrid<64>& g = e.grid;
    // 1. The arena's frame.
    const RtsFrame f = rts_frame(sim.arena, e.hub_west != 0);
    g.reset(f.ox, f.oz);
    // 2. Buildings above ground, ruins included.
    for (const DestructibleBuildingNet& b : sim.building_nets) {
        if (rts_building_underground(b)) continue;
        const procgen::BuildingSpec spec = region_building_spec(sim, b);
        const procgen::GeneratedBuildingLayout layout = procgen::solve_building_layout(spec);
        rts::rasterize_building_layout_to_flow_field<64>(g, spec, layout, rts::kRtsFlowBuildingMargin_m,
                                                         rts::kRtsFlowFireRadius_m, b.burning_parts);
    }
    // 3. The walls and blocks of a procedural level at the goal's height.
    if (sim.layout_active == 1) {
        for (const ProcgenVolume& v : sim.layout.volumes) {
            if (v.walkable != 0) continue;
            const float top = v.center.y + v.half_extents.y, bottom = v.center.y - v.half_extents.y;
            if (!(top > goal.y + kRtsVolumeLow_m && bottom < goal.y + kRtsVolumeHigh_m)) continue;
            g.rasterize_obb(v.center, v.half_extents, v.rotation, kFlowCostBlocked, kRtsVolumeMargin_m);
        }
    }
    // 4. Burning ground.
    for (const FireCell& c : sim.fire.cells) {
        if (c.ship_id != 0 || c.state != kFireCellBurning) continue;
        g.rasterize_circle(FlowObstacleCircle{(static_cast<float>(c.x) + 0.5f) * kFlowCell_m,
                                              (static_cast<float>(c.z) + 0.5f) * kFlowCell_m,
                                              kRtsBurningCellRadius_m, kFlowCostBurning},
                           0.0f);
    }
    // 5. Custom obstacles.
    for (const FlowObstacleBox& b : sim.custom_flow_boxes) g.rasterize_box(b);
    // 6. Toward the goal that asked.
    const std::vector<Vec3> goals{goal};
    g.build(goals);
}

}  // namespace

RtsFlowFieldKey ArenaSim::rts_flow_field_key(const Vec3& goal) const {
    RtsFlowFieldKey k;
    k.goal_cell_x = rts_goal_cell(goal.x);
    k.goal_cell_z = rts_goal_cell(goal.z);
    k.hub_west = (arena == ArenaId::GraveyardHub && goal.x < kRtsHubWestX) ? 1 : 0;
    // The buildings as the last body rebuild counted them: the revision moves
    // whenever a building comes, goes or changes its solid parts.
    k.building_revision = destructible_building_revision;
    // The dynamic obstacles: burning parts, then burning ground cells.
    uint32_t h = kRtsFnvBasis;
    for (const DestructibleBuildingNet& b : building_nets) h = rts_fnv(h, b.burning_parts);
    for (const FireCell& c : fire.cells) {
        if (c.ship_id != 0 || c.state != kFireCellBurning) continue;
        const uint32_t cx = static_cast<uint32_t>(static_cast<int32_t>(c.x)) * kRtsCellHashX;
        const uint32_t cz = static_cast<uint32_t>(static_cast<int32_t>(c.z)) * kRtsCellHashZ;
        h = rts_fnv(h, cx ^ cz);
    }
    k.obstacle_hash = h;
    return k;
}

const FlowFieldGrid<64>* ArenaSim::ensure_rts_flow_field_for_goal(const Vec3& goal) {
    return rts_flow_fields.ensure(rts_flow_field_key(goal), goal, RtsFlowRebuild{this, &rts_rebuild_entry});
}

bool ArenaSim::sample_rts_flow_field_for_goal(const Vec3& goal, const Vec3& pos, Vec3& out) {
    return rts_flow_fields.sample(rts_flow_field_key(goal), goal, pos.x, pos.z, out,
                                  RtsFlowRebuild{this, &rts_rebuild_entry});
}

void ArenaSim::add_custom_flow_obstacle_box(const FlowObstacleBox& box) {
    // 1. Into the list every flow field draws.
    custom_flow_boxes.push_back(box);
    if (box.cost != kFlowCostBlocked) return;
    if (!std::isfinite(box.min_x) || !std::isfinite(box.max_x) || !std::isfinite(box.min_z) ||
        !std::isfinite(box.max_z))
        return;
    // 2. A blocking box also stands as a wall on the floor under its centre.
    const float cx = (box.min_x + box.max_x) * 0.5f, cz = (box.min_z + box.max_z) * 0.5f;
    float y = 0.0f;
    if (layout_active == 1) {
        y = layout.support_floor_y(cx, 0.0f, cz, nullptr);
    } else {
        const IslandBiome biome = arena == ArenaId::BiomeIsland
                                      ? static_cast<IslandBiome>(static_cast<uint8_t>(active_island_biome()) % 5)
                                      : static_cast<IslandBiome>(0);
        y = arena_floor_height_ext(arena, biome, world_seed(), cx, cz);
    }
    phys::BodyDef bd = phys::default_body_def();
    bd.type = phys::BodyType::Static;
    bd.position = Vec3{cx, y + kFlowWallHalfHeight_m, cz};
    bd.rotation = Quat{};
    const phys::BodyId body = phys::create_body(world, bd);
    if (!body) return;
    phys::ShapeDef sd = phys::default_shape_def();
    sd.friction = kFlowWallFriction;
    sd.filter.category = kCategoryStatic;
    sd.filter.mask = kMaskStatic;
    const float hx = std::max((box.max_x - box.min_x) * 0.5f, kFlowWallMinHalf_m);
    const float hz = std::max((box.max_z - box.min_z) * 0.5f, kFlowWallMinHalf_m);
    phys::create_hull_shape(body, sd, phys::make_box_hull(hx, kFlowWallHalfHeight_m, hz));
    static_bodies.push_back(body);
}

void ArenaSim::clear_custom_flow_obstacles() {
    custom_flow_boxes.clear();
    rebuild_static_world();
}

}  // namespace tw
