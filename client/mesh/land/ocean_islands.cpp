// The islands seen from the open ocean (see ocean_islands.h).
#include "client/mesh/land/ocean_islands.h"

#include "client/mesh/land/biome_island_mesh.h"
#include "client/mesh/buildings/building_mesh.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/shapes/masonry_stones.h"
#include "shared/base/float_math.h"
#include "shared/base/hashing.h"
#include "shared/collision/landmark.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/building_settlement.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/island_content.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {
namespace {

// --- Terrain -------------------------------------------------------------

// The home island's shore, market square and grass-to-rock colours.
constexpr float kHomeShoreTop_m = 0.55f;
constexpr Vec3 kHomeMarketColour{0.28f, 0.28f, 0.27f};
constexpr float kHomeNormalStep_m = 1.5f;
// Equal to twice the normal step, the distance between the two sampled heights, so the normal has
// the true slope. A change to the step needs the same change here.
constexpr float kHomeNormalRise = 3.0f;

constexpr float kChartedNormalStep_m = 0.85f;

// One terrain vertex: its world position, normal and colour.
struct IsleTerrainVertex {
    Vec3 p, n, c;
};

// Two triangles per cell, corners in the order (x, z), (x, z + s),
// (x + s, z + s), then (x, z), (x + s, z + s), (x + s, z).
void push_isle_cell(MeshBatch& b, const IsleTerrainVertex& v00, const IsleTerrainVertex& v01, const IsleTerrainVertex& v11,
               const IsleTerrainVertex& v10) {
    b.push_tri_n(v00.p, v00.n, v00.c, v01.p, v01.n, v01.c, v11.p, v11.n, v11.c, kOceanIslandTerrainMaterial);
    b.push_tri_n(v00.p, v00.n, v00.c, v11.p, v11.n, v11.c, v10.p, v10.n, v10.c, kOceanIslandTerrainMaterial);
}

// A grid of corner vertices computed once each, then the kept cells.
template <class Corner, class KeepCell>
void emit_isle_terrain_grid(MeshBatch& b, int cells_x, int cells_z, Corner&& corner, KeepCell&& keep) {
    // There is one more corner than cells along each axis. Corners are stored row by row with x
    // running fastest, the layout the at lambda below relies on.
    const int nx = cells_x + 1;
    std::vector<IsleTerrainVertex> grid(static_cast<size_t>(nx) * static_cast<size_t>(cells_z + 1));
    for (int j = 0; j <= cells_z; ++j)
        for (int i = 0; i < nx; ++i) grid[static_cast<size_t>(j * nx + i)] = corner(i, j);
    const auto at = [&](int i, int j) -> const IsleTerrainVertex& { return grid[static_cast<size_t>(j * nx + i)]; };
    for (int j = 0; j < cells_z; ++j)
        for (int i = 0; i < cells_x; ++i) {
            const IsleTerrainVertex &v00 = at(i, j), &v01 = at(i, j + 1), &v11 = at(i + 1, j + 1), &v10 = at(i + 1, j);
            // A cell goes only when all four corners are under the limit. One higher corner keeps
            // it, so the ground carries on below the waterline without a gap at the shore.
            const bool drowned = v00.p.y < kOceanIslandDrownedCorner_m && v01.p.y < kOceanIslandDrownedCorner_m &&
                                 v11.p.y < kOceanIslandDrownedCorner_m && v10.p.y < kOceanIslandDrownedCorner_m;
            if (drowned || !keep(i, j)) continue;
            push_isle_cell(b, v00, v01, v11, v10);
        }
}

// Corners are already in world coordinates, so no island centre is added. The keep test accepts
// each cell, leaving the drowned test as the only one that drops any.
void add_home_terrain(MeshBatch& b) {
    const auto corner = [](int i, int j) {
        const float x = kHomeIslandX0_m + kHomeIslandCell_m * static_cast<float>(i);
        const float z = kHomeIslandZ0_m + kHomeIslandCell_m * static_cast<float>(j);
        const float h = home_island_corner_height(x, z);
        const float gx = home_island_corner_height(x + kHomeNormalStep_m, z) -
                         home_island_corner_height(x - kHomeNormalStep_m, z);
        const float gz = home_island_corner_height(x, z + kHomeNormalStep_m) -
                         home_island_corner_height(x, z - kHomeNormalStep_m);
        return IsleTerrainVertex{{x, h, z}, normalize_or_zero({-gx, kHomeNormalRise, -gz}), home_island_terrain_colour(x, z, h)};
    };
    emit_isle_terrain_grid(b, kHomeIslandCellsX, kHomeIslandCellsZ, corner, [](int, int) { return true; });
}

// Lays a square grid over the island and trims it to a disc. Heights, slopes and colours are
// worked out in coordinates local to the island, and the centre is added only to the final
// position.
void add_charted_terrain(MeshBatch& b, const SeaIsland& isle) {
    const float R = isle.radius + kChartedIslandTerrainMargin_m;
    const float span = 2.0f * R / kChartedIslandCell_m;
    if (!(span >= 1.0f)) return;  // no whole cell (also a NaN radius)
    // The cap comes before the cast because a huge float does not fit an int. The fraction is
    // dropped: a span of 40.7 gives 40 cells, counted from -R, so the far edge stops less than one
    // cell short of +R.
    const int n = static_cast<int>(std::min(span, 4096.0f));
    const Vec3 C = isle.pos;
    const auto h = [&](float x, float z) { return sample_island_height(isle.seed, isle.biome, x, z); };
    const auto local = [&](int i) { return -R + kChartedIslandCell_m * static_cast<float>(i); };
    const auto corner = [&](int i, int j) {
        const float x = local(i), z = local(j);
        const float y = h(x, z);
        // Left minus right and near minus far give the negated slope directly, over a distance of
        // two steps that also serves as the vertical part.
        const Vec3 nrm = normalize_or_zero({h(x - kChartedNormalStep_m, z) - h(x + kChartedNormalStep_m, z),
                                            2.0f * kChartedNormalStep_m,
                                            h(x, z - kChartedNormalStep_m) - h(x, z + kChartedNormalStep_m)});
        return IsleTerrainVertex{C + Vec3{x, y, z}, nrm, biome_island_ground_colour(isle.biome, x, y, z)};
    };
    const float keep_r = isle.radius + kChartedIslandKeepMargin_m;
    const auto keep = [&](int i, int j) {
        // The cell's centre is tested, not its corners, so the rim is stepped and a kept cell can
        // reach a little past keep_r.
        const float cx = local(i) + 0.5f * kChartedIslandCell_m, cz = local(j) + 0.5f * kChartedIslandCell_m;
        return !(cx * cx + cz * cz > keep_r * keep_r);
    };
    emit_isle_terrain_grid(b, n, n, corner, keep);
}

// --- Docks -----------------------------------------------------------------

struct IsleDockRow {
    // The values that differ between docks; add_isle_dock fills in the rest. The rows are
    // initialised by position, so a reordered field silently changes each of them.
    float half_width, half_length, plank_pitch, pile_foot;
    uint32_t seed_base, seed_per_biome;
};
constexpr IsleDockRow kHomeDock{2.45f, 10.0f, 0.68f, -2.4f, 1801, 0};
constexpr IsleDockRow kTrailDock{2.4f, 11.5f, 0.72f, -2.2f, 1820, 13};
constexpr IsleDockRow kRimDock{2.5f, 6.0f, 0.68f, -2.2f, 1860, 17};
constexpr Vec3 kHomeDockCentre{4.4f, 0.2f, 75.0f};
// These lifts are added to the island's own height, whereas kHomeDockCentre is a full world
// position.
constexpr float kTrailDockLift_m = 0.67f;
constexpr float kRimDockLift_m = 0.3f;
constexpr float kRimDockOut_m = 1.0f;  // beyond the island's radius
constexpr Vec3 kDockWood{0.29f, 0.20f, 0.13f};

void add_isle_dock(MeshBatch& b, const IsleDockRow& row, uint8_t biome, const Vec3& centre, float yaw) {
    procgen::PlankDockSpec d;
    d.x0 = -2.4f, d.x1 = 2.4f, d.z0 = 0.0f, d.z1 = 10.0f;
    d.y0 = d.y1 = 0.02f;
    d.center_x = centre.x, d.deck_y = centre.y, d.center_z = centre.z, d.yaw = yaw;
    d.half_width = row.half_width, d.half_length = row.half_length;
    d.plank_pitch = row.plank_pitch;
    d.seabed_y = row.pile_foot;
    d.bed_thickness = 0.11f, d.stringer_depth = 0.26f, d.fallback_seabed_y = -4.5f, d.water_y = 0.0f;
    d.piles = 1, d.posts = 1;
    // Gives each biome its own dock variant: for biome 3 the trail dock's seed is 1820 + 39 = 1859
    // and the rim dock's is 1860 + 51 = 1911. The home dock's factor is 0, so its seed stays 1801.
    d.seed = row.seed_base + row.seed_per_biome * biome;
    d.wood = kDockWood;
    procgen::emit_plank_dock(b, d);
}

// --- Buildings, stones, trees and props --------------------------------------

struct HomeBuildingRow {
    // One home building's differing values, listed by position in kHomeBuildings, so the field
    // order here must match the rows there.
    uint8_t style;
    Vec3 origin;
    float half_width, half_depth, storey_height, roof_pitch_deg;
    uint8_t open_front, wall_style, storeys;
    float jetty;
    uint8_t dormers, chimneys, porch;
    uint32_t variant_seed;
};
constexpr HomeBuildingRow kHomeBuildings[] = {
    /* mausoleum */ {13, kGraveyardMausoleumPos, 2.45f, 2.45f, 3.75f, 26.0f, 1, 2, 1, 0.0f, 0, 0, 0, 1802},
    /* tavern    */ {0, kStarterTavernPos, 3.5f, 2.8f, 3.3f, 32.0f, 0, 0, 2, 0.24f, 2, 1, 1, 970},
    /* smithy    */ {2, kStarterSmithyPos, 3.0f, 2.6f, 3.55f, 28.0f, 0, 0, 1, 0.0f, 0, 2, 0, 980},
    /* townhouse */ {3, kStarterTownhousePos, 3.2f, 2.6f, 3.25f, 33.0f, 0, 0, 2, 0.22f, 0, 1, 0, 990},
};
constexpr float kHomeFoundation_m = 0.72f;
constexpr uint16_t kIntactIntegrity = 1000;

// Combines a row with the settings the four home buildings share. The origins are world positions
// and are used unchanged.
procgen::BuildingSpec home_building_spec(const HomeBuildingRow& r) {
    procgen::BuildingSpec s;
    s.style = r.style;
    s.origin = r.origin;
    s.yaw = 0.0f;
    s.half_width = r.half_width, s.half_depth = r.half_depth;
    s.wall_half_thickness = 0.25f;
    s.storey_height = r.storey_height;
    s.foundation_height = kHomeFoundation_m;
    s.roof_pitch_deg = r.roof_pitch_deg;
    s.door_half_width = 0.8f, s.door_height = 2.44f;
    s.open_front = r.open_front;
    s.interior_stairs = 0, s.signboard = 0;
    s.accent_color = {0.54f, 0.36f, 0.18f};
    s.weathering = 0.0f, s.anim_time = 0.0f;
    s.variant_seed = r.variant_seed;
    s.wing_layout = 0, s.roof_style = 0, s.wall_style = r.wall_style;
    s.condition = 1, s.storeys = r.storeys, s.jetty = r.jetty, s.plinth_height = 0.0f;
    s.porch_style = r.porch;
    s.dormers = r.dormers, s.chimneys = r.chimneys, s.ruin_state = procgen::kRuinRoofed;
    s.wing_count = 0;
    // The whole damage state is reset before the integrity is set; in the other order the reset
    // would wipe it.
    s.damage = procgen::BuildingDamageState{};
    s.damage.integrity_hp = kIntactIntegrity;
    return s;
}

struct StandingStoneRow {
    Vec3 offset;  // y above h(0, -12)
    Quat rot;
    Vec3 half;
    float tint_factor;
    // The biome number is added to this. The bases lie 10 apart, so no two stones share a seed
    // while biome numbers stay below 10.
    uint32_t seed_base;
};
constexpr StandingStoneRow kStandingStones[] = {
    {{0.0f, 4.8f, -12.0f}, {0.0341426f, 0.175072f, -0.0364731f, 0.983287f}, {3.8f, 6.2f, 3.4f}, 1.08f, 1410},
    {{-2.6f, 2.8f, -10.2f}, {-0.0201882f, 0.544398f, 0.0606755f, 0.836386f}, {2.6f, 3.8f, 2.4f}, 0.98f, 1420},
    {{2.5f, 3.1f, -13.6f}, {0.0649009f, -0.410085f, 0.00198406f, 0.909733f}, {2.4f, 4.1f, 2.5f}, 1.02f, 1430},
};
constexpr float kStoneGroundZ_m = -12.0f;
constexpr float kStoneMoss = 0.42f;
constexpr float kStoneMossFire = 0.04f;
constexpr float kIslandStoneBand = 28.0f;

constexpr float kHomeTreeScale = 1.05f;
// Tree seeds go up by 2 from their base, so home trees use odd seeds (5, 7, 9) and charted trees
// even ones (30, 32, 34), and the two sets never meet.
constexpr int kHomeTreeSeedBase = 5;
constexpr float kChartedTreeScale = 1.15f;
constexpr int kChartedTreeSeedBase = 30;

// The prop hashes' counters and salts.
constexpr uint64_t kPropSaltA = 0x99775533ull;
constexpr uint64_t kPropSaltB = 0x0B001DE4ull;
constexpr float kPropSink_m = 0.08f;
constexpr float kPropTintGain = 2.4f;
// The limits are running totals out of 100 and must ascend, because the first one above the draw
// wins. The shares are about 26, 26, 24 and 14 percent, with the last 10 going to kPropKindRest.
struct PropKindStep {
    uint32_t below;
    WorldKitId kind;
};
constexpr PropKindStep kPropKinds[] = {{26, WorldKitId::RockCliffBoulder},
                                       {52, WorldKitId::RockStrataSlab},
                                       {76, WorldKitId::RockKarstCrag},
                                       {90, WorldKitId::RockMonolith}};
constexpr WorldKitId kPropKindRest = WorldKitId::RockSeaStack;

// splitmix64's finaliser with a salt mixed in after its first shift step.
constexpr uint64_t isle_salted_mix(uint64_t z, uint64_t salt) {
    z ^= z >> 30;
    // A salt of zero would leave the plain finaliser. The salt has to go in before the first
    // multiplication so that the later steps spread it over the whole word.
    z ^= salt;
    z *= detail::kSplitmix64Mul1;
    z ^= z >> 27;
    z *= detail::kSplitmix64Mul2;
    return z ^ (z >> 31);
}

// Uses the low 16 bits only and includes both ends: 0 gives 0 and 0xFFFF gives exactly 1.
float isle_unit16(uint64_t v) { return static_cast<float>(v & 0xFFFFu) / 65535.0f; }

void add_standing_stones(MeshBatch& b, const SeaIsland& isle, const Vec3& high) {
    // One ground height serves all three stones. They keep their heights relative to each other,
    // so the group holds together on uneven ground.
    const float h0 = sample_island_height(isle.seed, isle.biome, 0.0f, kStoneGroundZ_m);
    const uint32_t biome = static_cast<uint32_t>(isle.biome);
    const float moss = isle.biome == IslandBiome::Fire ? kStoneMossFire : kStoneMoss;
    for (const StandingStoneRow& s : kStandingStones) {
        const Vec3 at = isle.pos + Vec3{s.offset.x, h0 + s.offset.y, s.offset.z};
        b.add_masonry_stone(procgen::MasonryStoneKind::Crag, Transform{at, s.rot}, s.half, high * s.tint_factor,
                            s.seed_base + biome, moss, kIslandStoneBand);
    }
}

}  // namespace

float home_island_corner_height(float x, float z) { return sample_starter_island_height(x, z); }

Vec3 home_island_terrain_colour(float x, float z, float h) {
    if (h < kHomeShoreTop_m) {
        // Runs from 0 at a height of -0.5 to 1 at 0.55, darkening the sand towards a colour close
        // to the lowest grass.
        const float s = clamp01((h + 0.5f) / 1.05f);
        return {0.34f - 0.16f * s, 0.30f - 0.08f * s, 0.23f - 0.07f * s};
    }
    // The market is an ellipse with half-axes 28.5 and 9.1 whose centre line bends with x. At x =
    // -2 the cosine is 1, so the centre is at z = 59.4 and the paving runs from 50.3 to 68.5.
    const float ex = (x + 2.0f) / 28.5f;
    const float ez = (z - 58.0f - 1.4f * cos_f(0.055f * (x + 2.0f))) / 9.1f;
    if (ex * ex + ez * ez <= 1.0f) return kHomeMarketColour;
    // Grass turns to rock between heights 4 and 22; at 13 the mix is half and half.
    const float s = clamp01((h - 4.0f) / 18.0f);
    return {0.15f + 0.15f * s, 0.20f + 0.10f * s, 0.14f + 0.18f * s};
}

// The kind and scale depend only on the seed and n, while at sets the position and high the tint.
// The caller passes the index in the full obstacle list, trees included, so inserting or removing
// an obstacle changes the look of the props after it.
PlacedWorldProp charted_island_prop(uint64_t island_seed, uint32_t n, const Vec3& at, const Vec3& high) {
    constexpr uint64_t G = detail::kXxPrime1, P = detail::kXxPrime2;
    // n is widened to 64 bits before the multiplications so that a large index cannot wrap at 32
    // bits. The products with G and P may wrap, which is well defined for unsigned values.
    const uint64_t a = 11u + 82u * uint64_t{n}, bb = 17u + 118u * uint64_t{n};
    const uint64_t c = 3u + 26u * uint64_t{n}, d = 7u + 58u * uint64_t{n};
    const uint64_t h1 = detail::splitmix64_mix((a * G) ^ (bb * P) ^ (island_seed ^ kPropSaltA));
    const uint64_t h2 = isle_salted_mix((c * G) ^ (d * P) ^ island_seed, kPropSaltB);
    const uint32_t v = static_cast<uint32_t>(h2);
    // Takes bits 16 to 31 of h1, while the height scale below uses bits 0 to 15, so a prop's kind
    // is not tied to its height. A draw of 60 passes the limits 26 and 52 and stops at 76, giving
    // RockKarstCrag.
    const uint32_t q = static_cast<uint32_t>((h1 >> 16) & 0xFFFFu) % 100u;
    PlacedWorldProp p;
    p.kind = kPropKindRest;
    for (const PropKindStep& k : kPropKinds)
        if (q < k.below) {
            p.kind = k.kind;
            break;
        }
    // Lowered by 8 cm so that the base sits in the ground and not exactly on it.
    p.pos = {at.x, at.y - kPropSink_m, at.z};
    p.rot = Quat{};
    // The common size runs from 0.78 to 1.34, and each axis then gets a stretch of its own. The
    // width therefore ranges from about 0.64 to 1.66 and the height from about 0.59 to 1.69.
    const float s = 0.78f + 0.56f * isle_unit16(v);
    p.scale = {s * (0.82f + 0.42f * static_cast<float>(v >> 16) / 65535.0f), s * (0.76f + 0.50f * isle_unit16(h1)),
               s * (0.82f + 0.42f * isle_unit16(h1 ^ v))};
    p.tint = high * kPropTintGain;
    p.variation = 0.0f;
    return p;
}

namespace {

// The home island's detail: its dock, buildings and trees.
void add_home_island_detail(MeshBatch& b) {
    add_isle_dock(b, kHomeDock, 0, kHomeDockCentre, 0.0f);
    for (const HomeBuildingRow& r : kHomeBuildings) procgen::emit_building(b, home_building_spec(r));
    const std::vector<IslandObstacle> trees = generate_island_obstacles(kHomeFjordSeed, IslandBiome::HomeFjord);
    // Each obstacle becomes a tree here, and one marked as rock gets false for the leafy argument.
    // On charted islands the rocks become props instead.
    for (size_t n = 0; n < trees.size(); ++n)
        b.add_gnarled_tree(trees[n].pos, kHomeTreeScale, kHomeTreeSeedBase + 2 * static_cast<int>(n),
                           trees[n].is_rock == 0);
}

// A charted island's detail: docks, standing stones, settlement, trees and props.
void add_charted_island_detail(MeshBatch& b, const SeaIsland& isle) {
    const Vec3 C = isle.pos;
    const uint8_t biome = static_cast<uint8_t>(isle.biome);
    const IslandBiomeConfig& cfg = island_biome_config(isle.biome);
    const Vec3 high = biome_island_high_ground(isle.biome);
    // 1. The trail dock, and the rim dock facing the world origin.
    add_isle_dock(b, kTrailDock, biome, C + Vec3{0.0f, kTrailDockLift_m, cfg.trail_end_z}, 0.0f);
    const float plan = length(C);
    // Unit direction from the island to the world origin, or zero for an island at the origin,
    // where dividing by the length would fail. For C = (300, 0, 400) the length is 500 and d is
    // (-0.6, 0, -0.8).
    const Vec3 d = plan > 1e-6f ? C * (-1.0f / plan) : Vec3{};
    // Stands one metre outside the radius on the side facing the origin. The yaw is taken from -d,
    // so with the d above it is atan2(0.6, 0.8), about 37 degrees.
    add_isle_dock(b, kRimDock, biome, C + d * (isle.radius + kRimDockOut_m) + Vec3{0.0f, kRimDockLift_m, 0.0f},
             atan2_f(-d.x, -d.z));
    // 2. The standing stones.
    add_standing_stones(b, isle, high);
    // 3. The settlement.
    for (procgen::BuildingSpec s : generate_biome_island_buildings(isle.seed, isle.biome, 0.0f)) {
        s.origin = s.origin + C;
        s.interior_stairs = 0;
        procgen::emit_building(b, s);
    }
    // 4. Trees (leafless on the fire and aether islands) and props.
    const bool leafy = isle.biome != IslandBiome::Fire && isle.biome != IslandBiome::Aether;
    // Positions are local to the island. The index n seeds both trees and props, so the order of
    // this list is part of how the island looks.
    const std::vector<IslandObstacle> obstacles = generate_island_obstacles(isle.seed, isle.biome);
    for (size_t n = 0; n < obstacles.size(); ++n) {
        const Vec3 at = C + obstacles[n].pos;
        if (obstacles[n].is_rock == 0)
            b.add_gnarled_tree(at, kChartedTreeScale, kChartedTreeSeedBase + 2 * static_cast<int>(n), leafy);
        else
            b.emit_placed_world_prop(charted_island_prop(isle.seed, static_cast<uint32_t>(n), at, high));
    }
    // 5. The still pieces of its sea cavern (the open ocean draws the
    // moving ones each frame).
    b.add_sea_cavern_still_pieces(isle.biome, C);
}

}  // namespace

namespace {

// One entry: its terrain into a batch of its own, then its detail.
template <class Ground, class Detail>
OceanIslandCacheEntry build_entry(const WorldKitAssetLibrary& kits, const Vec3& centre, float radius, Ground&& ground,
                                  Detail&& detail) {
    // Building into a private batch keeps each island's vertices apart from any frame's batch. The
    // settings below are made before ground and detail run, since those write straight into this
    // batch.
    MeshBatch local;
    local.filter_mode = static_cast<uint8_t>(MeshFilterMode::All);
    local.dynamic_scope_depth = 0, local.destructible_scope_depth = 0;
    local.record_shadow_ranges = 0;
    local.detail_tier = kOceanIslandDetailTier;
    local.vertex_budget = kOceanIslandVertexBudget;
    // With no loaded kits the batch keeps its default library pointer. The pointer is used only
    // while this function runs, because just the vertices leave it.
    if (kits.loaded) local.kit_library = &kits;
    ground(local);
    // Must be read between the two calls. It marks the end of the terrain, so the terrain is
    // always the first part of an entry and the detail follows.
    const size_t ground_vertices = local.vertices.size();
    detail(local);
    return OceanIslandCacheEntry{centre, radius, std::move(local.vertices), ground_vertices};
}

}  // namespace

// The bounding radius comes from the biome's configuration, while the terrain grid is sized from
// the island itself. The lambdas may hold isle by reference because build_entry calls them before
// it returns.
OceanIslandCacheEntry build_charted_island_entry(const SeaIsland& isle, const WorldKitAssetLibrary& kits) {
    return build_entry(kits, isle.pos + Vec3{0.0f, kChartedIslandCentreLift_m, 0.0f},
                       island_biome_config(isle.biome).radius + kChartedIslandRadiusMargin_m,
                       [&isle](MeshBatch& b) { add_charted_terrain(b, isle); },
                       [&isle](MeshBatch& b) { add_charted_island_detail(b, isle); });
}

std::vector<OceanIslandCacheEntry> build_ocean_island_cache(const WorldKitAssetLibrary& kits) {
    std::vector<OceanIslandCacheEntry> out;
    out.reserve(kOceanIslandCount);
    // The home island goes in first, so it is entry 0, and the charted islands follow in the order
    // charted_sea_islands gives them. pack_ocean_islands keeps that order.
    out.push_back(build_entry(kits, kHomeIslandCentre, kHomeIslandRadius_m, add_home_terrain, add_home_island_detail));
    for (const SeaIsland& isle : charted_sea_islands(kDefaultOceanSeed)) out.push_back(build_charted_island_entry(isle, kits));
    return out;
}

// Joins the entries into one vertex array and records where each one lies in it. The entries are
// taken by value since they are emptied on the way; a caller moves them in to avoid a copy.
OceanIslandMesh pack_ocean_islands(std::vector<OceanIslandCacheEntry> entries) {
    OceanIslandMesh m;
    size_t total = 0;
    for (const OceanIslandCacheEntry& e : entries) total += e.vertices.size();
    // Reserving the full total keeps the array from being reallocated, and briefly held twice,
    // while it grows.
    m.vertices.reserve(total);
    m.spans.reserve(entries.size());
    for (OceanIslandCacheEntry& e : entries) {
        const size_t ground = std::min(e.ground_vertices, e.vertices.size());
        // The span has to be recorded before the insert, while the array's size is still this
        // entry's first index. Entries of 300 and 500 vertices get first values 0 and 300.
        m.spans.push_back(OceanIslandSpan{e.centre, e.radius, static_cast<uint32_t>(m.vertices.size()),
                                          static_cast<uint32_t>(ground), static_cast<uint32_t>(e.vertices.size())});
        m.vertices.insert(m.vertices.end(), e.vertices.begin(), e.vertices.end());
        // Swapping with an empty vector releases the memory at once, which clear would not do, so
        // the loose copies do not all stay alive beside the packed one.
        std::vector<GpuVertex>().swap(e.vertices);
    }
    return m;
}

const OceanIslandMesh& ocean_island_mesh(const WorldKitAssetLibrary& kits) {
    // Built once, on the first open-ocean frame; never rebuilt or cleared.
    static const OceanIslandMesh s_ocean_island_mesh = pack_ocean_islands(build_ocean_island_cache(kits));
    return s_ocean_island_mesh;
}

// Replaces the contents of out with one range per island, covering terrain and detail together.
void ocean_island_draw_ranges(const OceanIslandMesh& mesh, std::vector<ShadowDrawRange>& out) {
    out.clear();
    for (const OceanIslandSpan& s : mesh.spans) {
        ShadowDrawRange r;
        r.first_vertex = static_cast<int32_t>(s.first);
        r.vertex_count = static_cast<int32_t>(s.count);
        r.center[0] = s.centre.x;
        r.center[1] = s.centre.y;
        r.center[2] = s.centre.z;
        r.radius = s.radius;
        // Empty spans are left out, so a position in out need not match the same position in
        // mesh.spans.
        if (r.vertex_count > 0) out.push_back(r);
    }
}

void append_ocean_islands(MeshBatch& b) {
    const OceanIslandMesh& m = ocean_island_mesh(b.kits());
    for (const OceanIslandSpan& s : m.spans) {
        // The pointer stays valid after this call because the mesh is a static that is never
        // changed. Each island goes in whole, with its own bounding sphere.
        b.append_cached_range(m.vertices.data() + s.first, s.count, s.centre, s.radius, false, false);
    }
}

}  // namespace tw
