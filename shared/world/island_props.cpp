/*
 * Fills a list with an island's props in three phases: one solid prop on each obstacle, a seeded
 * scatter of trees, rocks, tombstones and arches up to a target count, then non-solid ground
 * cover. A ScatterContext carries the seed, biome, nodes and buildings through the phases, and its
 * nodes and buildings must be set before the second phase tests clearance. Candidates are hashed
 * from their own index, so a rejected one disturbs no later draw. Solid props also keep their
 * distance from the solid props already in the list, which makes the order of the phases part of
 * the result.
 */
#include "shared/world/island_props.h"

#include <cmath>
#include <limits>

#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/building_settlement.h"
#include "shared/world/terraform.h"
#include "shared/world/terrain_noise.h"

namespace tw {

using namespace island_detail;

// ---------------------------------------------------------------------------
// Fractured rock variant

namespace {

// One band of the kit roll g (0-99): g up to g_max takes kit.
struct KitBand {
    // Inclusive, so a band's share is its g_max less the previous one; the last band of a table
    // ends at 99.
    uint8_t g_max;
    WorldKitId kit;
};
// Shares of 36, 26, 22 and 16 percent in table order.
constexpr KitBand kCaveRockMix[] = {{35, WorldKitId::RockStalagmite},
                                    {61, WorldKitId::RockKarstCrag},
                                    {83, WorldKitId::RockStrataSlab},
                                    {99, WorldKitId::RockCliffBoulder}};
// Shares of 34, 30, 22 and 14 percent.
constexpr KitBand kCoastalRockMix[] = {{33, WorldKitId::RockSeaStack},
                                       {63, WorldKitId::RockStrataSlab},
                                       {85, WorldKitId::RockKarstCrag},
                                       {99, WorldKitId::RockCliffBoulder}};
// Shares of 26, 26, 24, 14 and 10 percent.
constexpr KitBand kInlandRockMix[] = {{25, WorldKitId::RockCliffBoulder},
                                      {51, WorldKitId::RockStrataSlab},
                                      {75, WorldKitId::RockKarstCrag},
                                      {89, WorldKitId::RockMonolith},
                                      {99, WorldKitId::RockSeaStack}};

// Takes the first band that reaches g, so the bands must stand in rising order of g_max. A g
// beyond the last band falls back to that band.
template <size_t N>
WorldKitId pick_band(const KitBand (&bands)[N], uint32_t g) {
    for (const KitBand& band : bands)
        if (g <= band.g_max) return band.kit;
    return bands[N - 1].kit;
}

}  // namespace

// The flags choose only the table, with cave going before coastal; the scale depends on seed and
// index alone. Whatever scale held before is overwritten.
WorldKitId select_fractured_rock_variant(uint64_t seed, uint32_t index, bool coastal, bool cave, Vec3& scale) {
    const uint64_t iu = index;
    const uint64_t hb = fin(seed ^ 0x99775533u ^ (41u * iu + 11u) * kP1 ^ (59u * iu + 17u) * kP2);
    const uint32_t ha = low32(fin(seed ^ 0x0B001DE4u ^ (13u * iu + 3u) * kP1 ^ (29u * iu + 7u) * kP2));
    const uint32_t b = low32(hb);
    // The kit roll uses bits 16 to 31 of hb, apart from the low 16 bits that feed the y scale.
    const uint32_t g = static_cast<uint32_t>((hb >> 16) & 0xFFFFu) % 100u;
    const WorldKitId kit =
        cave ? pick_band(kCaveRockMix, g) : (coastal ? pick_band(kCoastalRockMix, g) : pick_band(kInlandRockMix, g));
    // The overall size u lies between 0.78 and 1.34. With the side factor of 0.82 to 1.24, x and z
    // range from about 0.64 to 1.66.
    const float u = unit_lo(ha) * 0.56f + 0.78f;
    scale = Vec3{u * (unit_hi(ha) * 0.42f + 0.82f), (unit_lo(b) * 0.5f + 0.76f) * u,
                 (unit_lo(b ^ ha) * 0.42f + 0.82f) * u};
    return kit;
}

namespace island_detail {

// Biomes 0 and 1 and every value above 4 share the default tint.
Vec3 base_rock_tint(IslandBiome biome) {
    switch (static_cast<uint8_t>(biome)) {
        case 2: return {2.05f, 2.22f, 2.28f};
        case 3: return {1.48f, 1.3f, 1.28f};
        case 4: return {1.52f, 1.38f, 2.08f};
        default: return {1.95f, 1.98f, 1.92f};
    }
}

// Gives 1 minus the y part of the unit normal: 0 on flat ground, rising towards 1 on a cliff. On
// the home island a drop of 2 m across the 2 m span gives 1 - 2 / sqrt(8) = 0.293, which is a
// slope of 45 degrees.
float terrain_steepness(uint64_t s, IslandBiome biome, float x, float z) {
    const float d = is_home(biome) ? 1.0f : 0.85f;
    const float dx = vertex_height(s, biome, x - d, z) - vertex_height(s, biome, x + d, z);
    const float dz = vertex_height(s, biome, x, z - d) - vertex_height(s, biome, x, z + d);
    const float d2 = 2.0f * d;
    const float root = std::sqrt((dx * dx + d2 * d2) + dz * dz);
    // A NaN height fails this comparison and counts as fully steep.
    float ny = root > 1e-6f ? d2 / root : 0.0f;
    if (ny > 1.0f) ny = 1.0f;
    return 1.0f - ny;
}

}  // namespace island_detail

// ---------------------------------------------------------------------------
// Island scatter

namespace {

// Both targets count the obstacle props of phase 1, so the seeded scatter adds only the remainder.
constexpr int32_t kHomeScatterTarget = 208;
constexpr int32_t kIslandScatterTarget = 148;
// Solid props at exactly this plan distance still count as too close.
constexpr float kSolidSpacing = 2.35f;
constexpr float kScatterMargin = 0.8f;

// Trees standing on obstacles, by biome: kit for k mod 3 = 0, 1, 2 and tint.
struct ObstacleTreeRow {
    WorldKitId kit[3];
    Vec3 tint;
};
constexpr ObstacleTreeRow kObstacleTreeRows[5] = {
    /* 0 and others */ {{WorldKitId::TreeCragOak, WorldKitId::TreeHighlandPine, WorldKitId::TreeGnarledDeadwood},
                        {0.92f, 0.98f, 0.88f}},
    /* 1 */ {{WorldKitId::TreeHighlandPine, WorldKitId::TreeCragOak, WorldKitId::TreeCragOak}, {0.96f, 1.04f, 0.86f}},
    /* 2 */ {{WorldKitId::TreeHighlandPine, WorldKitId::TreeHighlandPine, WorldKitId::TreeHighlandPine},
             {0.85f, 1.04f, 1.02f}},
    /* 3 */ {{WorldKitId::TreeGnarledDeadwood, WorldKitId::TreeGnarledDeadwood, WorldKitId::TreeGnarledDeadwood},
             {0.52f, 0.42f, 0.38f}},
    /* 4 */ {{WorldKitId::TreeGnarledDeadwood, WorldKitId::TreeGnarledDeadwood, WorldKitId::TreeGnarledDeadwood},
             {0.72f, 0.62f, 0.88f}},
};
// Biome values above 4 take row 0 here, while land_band gives them the table of biome 4.
const ObstacleTreeRow& obstacle_tree_row(IslandBiome biome) {
    const uint8_t b = static_cast<uint8_t>(biome);
    return kObstacleTreeRows[b <= 4 ? b : 0];
}

// One band of a biome's land table (g up to g_max). A rock band takes the
// fractured rock variant with its own scale; others scale uniformly by
// s = s0 + st t, with y scaled by (y0 + yb b) when y0 is not 0.
constexpr float kNever = -std::numeric_limits<float>::infinity();
struct LandBand {
    uint8_t g_max;
    bool rock;
    WorldKitId kit;       // for tombstone bands: even j
    WorldKitId kit_odd;   // odd j (equal to kit elsewhere)
    float s0, st;         // uniform base scale
    float y0, yb;         // y scale factor; y0 = 0 keeps the uniform scale
    bool base_tint;       // tint = base rock tint * (c0 + ct t); else fixed
    Vec3 tint;            // fixed tint, or (c0, ct, unused)
    // kNever is minus infinity, so h is never below it and the rock band draws from the inland
    // mix.
    float coastal_below;  // rock bands: coastal when h is below this
    float y_offset;
};

constexpr WorldKitId T0 = WorldKitId::TreeGnarledDeadwood;
constexpr WorldKitId T1 = WorldKitId::TreeHighlandPine;
constexpr WorldKitId T2 = WorldKitId::TreeCragOak;
constexpr WorldKitId TG = WorldKitId::TombstoneGothic;
constexpr WorldKitId TC = WorldKitId::TombstoneCross;
constexpr WorldKitId AR = WorldKitId::RuinedArch;
constexpr WorldKitId RK = WorldKitId::RockCliffBoulder;  // placeholder: rock bands take the variant's kit

// Shares: pine 22, oak 20, deadwood 16, tombstones 16, rock 21, arch 5. In the first band t = b =
// 0.5 gives a base scale of 0.86 + 0.21 = 1.07 and a y scale of 1.07 * 1.02 = 1.09.
constexpr LandBand kLand0[] = {
    {21, false, T1, T1, 0.86f, 0.42f, 0.94f, 0.16f, false, {0.86f, 0.94f, 0.9f}, kNever, -0.06f},
    {41, false, T2, T2, 0.88f, 0.42f, 0.94f, 0.16f, false, {0.96f, 1.02f, 0.88f}, kNever, -0.06f},
    {57, false, T0, T0, 0.84f, 0.4f, 0.0f, 0.0f, false, {0.92f, 0.88f, 0.84f}, kNever, -0.06f},
    {73, false, TG, TC, 0.88f, 0.28f, 0.0f, 0.0f, true, {1.15f, 0.0f, 0.0f}, kNever, -0.03f},
    {94, true, RK, RK, 0.0f, 0.0f, 0.0f, 0.0f, true, {0.88f, 0.24f, 0.0f}, kNever, -0.08f},
    {99, false, AR, AR, 0.82f, 0.22f, 0.0f, 0.0f, true, {1.12f, 0.0f, 0.0f}, kNever, -0.04f},
};
// Shares: oak 42, pine 18, rock 34, arch 6. Rocks below a ground height of 1.8 use the coastal
// mix.
constexpr LandBand kLand1[] = {
    {41, false, T2, T2, 0.85f, 0.44f, 0.92f, 0.18f, false, {0.96f, 1.04f, 0.86f}, kNever, -0.06f},
    {59, false, T1, T1, 0.86f, 0.36f, 0.0f, 0.0f, false, {0.94f, 1.02f, 0.9f}, kNever, -0.06f},
    {93, true, RK, RK, 0.0f, 0.0f, 0.0f, 0.0f, true, {0.9f, 0.22f, 0.0f}, 1.8f, -0.08f},
    {99, false, AR, AR, 0.85f, 0.24f, 0.0f, 0.0f, true, {1.08f, 0.0f, 0.0f}, kNever, -0.04f},
};
// Shares: pine 26, rock 66, arch 8.
constexpr LandBand kLand2[] = {
    {25, false, T1, T1, 0.8f, 0.38f, 0.0f, 0.0f, false, {0.85f, 1.04f, 1.02f}, kNever, -0.06f},
    {91, true, RK, RK, 0.0f, 0.0f, 0.0f, 0.0f, true, {0.9f, 0.24f, 0.0f}, 2.0f, -0.08f},
    {99, false, AR, AR, 0.86f, 0.26f, 0.0f, 0.0f, true, {1.12f, 0.0f, 0.0f}, kNever, -0.04f},
};
// Shares: deadwood 30, rock 64, arch 6.
constexpr LandBand kLand3[] = {
    {29, false, T0, T0, 0.84f, 0.42f, 0.0f, 0.0f, false, {0.52f, 0.42f, 0.38f}, kNever, -0.06f},
    {93, true, RK, RK, 0.0f, 0.0f, 0.0f, 0.0f, true, {0.86f, 0.26f, 0.0f}, 2.0f, -0.08f},
    {99, false, AR, AR, 0.85f, 0.24f, 0.0f, 0.0f, true, {1.06f, 0.0f, 0.0f}, kNever, -0.04f},
};
// Shares: deadwood 32, rock 56, arch 12.
constexpr LandBand kLand4[] = {
    {31, false, T0, T0, 0.86f, 0.42f, 0.0f, 0.0f, false, {0.72f, 0.62f, 0.88f}, kNever, -0.06f},
    {87, true, RK, RK, 0.0f, 0.0f, 0.0f, 0.0f, true, {0.9f, 0.28f, 0.0f}, 2.0f, -0.08f},
    {99, false, AR, AR, 0.86f, 0.26f, 0.0f, 0.0f, true, {1.15f, 0.0f, 0.0f}, kNever, -0.04f},
};

const LandBand& land_band(IslandBiome biome, uint32_t g) {
    const LandBand* bands = kLand4;
    size_t n = std::size(kLand4);
    switch (static_cast<uint8_t>(biome)) {
        case 0: bands = kLand0; n = std::size(kLand0); break;
        case 1: bands = kLand1; n = std::size(kLand1); break;
        case 2: bands = kLand2; n = std::size(kLand2); break;
        case 3: bands = kLand3; n = std::size(kLand3); break;
        default: break;
    }
    // The loop leaves out the last band, which then serves as the catch-all. Like pick_band it
    // needs g_max in rising order.
    for (size_t i = 0; i + 1 < n; ++i)
        if (g <= bands[i].g_max) return bands[i];
    return bands[n - 1];
}

// Home-island areas that the scatter never fills, whatever the margin.
struct PlanBox {
    float x0, x1, z0, z1;
};
constexpr PlanBox kHomeKeepOutBoxes[] = {
    {-96.0f, -48.0f, -50.0f, 4.0f}, {-2.0f, 34.0f, -13.0f, 21.0f}, {36.0f, 68.0f, -28.0f, -12.0f},
    {-32.0f, 28.0f, 46.0f, 120.0f}};
constexpr PlanPoint kIslandKeepOutPoints[] = {{-24.0f, 12.0f}, {26.0f, -8.0f}, {-14.0f, -32.0f}};

// Plan distance from (x, z) to the segment a-b.
float segment_distance(float x, float z, float ax, float az, float bx, float bz) {
    const float ex = bx - ax;
    const float ez = bz - az;
    const float len_sq = ex * ex + ez * ez;
    // t is the position of the nearest point along a-b, 0 at a and 1 at b. A segment of zero
    // length takes t = 0, which makes the result the distance to a and avoids a division by zero.
    float t = len_sq > 0.0f ? ((x - ax) * ex + (z - az) * ez) / len_sq : 0.0f;
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    return hypot_f(x - (ax + ex * t), z - (az + ez * t));
}

bool home_ellipse_holds(float x, float z) {
    return hypot_f((x - 34.0f) / 68.0f, (z + 118.0f) / 78.0f) <= 1.04f;
}

// Everything a scatter call asks repeatedly, generated once per call.
struct ScatterContext {
    uint64_t s = 0;
    IslandBiome biome = IslandBiome::HomeFjord;
    bool home = true;
    // Not owned: points at the biome's configuration row. clearance_ok reads it without a null
    // check on biome islands.
    const IslandBiomeConfig* row = nullptr;
    PlanPoint land{};
    std::vector<ResourceNodeNet> nodes;
    // Stays empty on the home island, which has no generated settlement.
    std::vector<procgen::BuildingSpec> buildings;
};

// The clearance test of the scatter with margin m; true when (x, z) is clear.
bool clearance_ok(const ScatterContext& c, float x, float z, float m) {
    // Many tests here are written as a negated "far enough", so a NaN distance counts as blocked.
    // With the scatter's margin of 0.8 this first one asks for 10.3 m from the landing point.
    if (!(hypot_f(x - c.land.x, z - c.land.z) >= m + 9.5f)) return false;
    // The half width is 6.75 at a margin of 0.8, against 6.15 for nodes and obstacles.
    if (in_landing_corridor(x, z, c.land.x, c.land.z, m + 3.8f + 2.15f)) return false;
    if (c.home) {
        if (!(starter_island_road_or_plaza_weight(x, z) <= 0.08f)) return false;
        if (is_in_highland_tarn_or_stream(x, z, m + 3.5f)) return false;
        if (!(hypot_f(x + 56.0f, z + 6.5f) >= m + 8.5f)) return false;
        // The envelope is tested in three dimensions, so the ground height goes in as the middle
        // argument.
        if (twin_horn_fjord_terraform_stack().is_inside_clearance_envelope(x, sample_starter_island_height(x, z), z, m))
            return false;
        // An ellipse round (68, 24) whose half axes grow with the margin: at 0.8 they are 39.3 and
        // 27.5.
        const float ex = (x - 68.0f) / (m + 2.5f + 36.0f);
        const float ez = (z - 24.0f) / (m + 2.5f + 24.2f);
        if (!(ex * ex + ez * ez > 1.0f)) return false;
        // A strip round a straight line at z = 55.5; at a margin of 0.8 it reaches 7.3 m to each
        // side and round both ends.
        if (!(segment_distance(x, z, 46.0f, 55.5f, 90.0f, 55.5f) > m + 1.5f + 5.0f)) return false;
        for (const PlanBox& b : kHomeKeepOutBoxes)
            if (x >= b.x0 && x <= b.x1 && z >= b.z0 && z <= b.z1) return false;
    } else {
        if (!(hypot_f(x, z - c.row->trail_end_z) >= m + 15.5f)) return false;
        if (is_in_waterfall_cavern_footprint(c.biome, x, z, m + 5.5f)) return false;
        for (const PlanPoint& p : kIslandKeepOutPoints)
            if (!(hypot_f(x - p.x, z - p.z) >= m + 4.5f)) return false;
        if (!(std::fabs(x - detail::trail_center_x(c.biome, z)) >= m + 4.8f)) return false;
    }
    for (const ResourceNodeNet& n : c.nodes)
        if (!(hypot_f(x - n.pos.x, z - n.pos.z) >= m + 2.8f)) return false;
    // The half diagonal makes a circle that holds the footprint at any yaw. Half sides of 3 and 4
    // give 5 + 1.8 + 0.8 = 7.6 m at the scatter's margin.
    for (const procgen::BuildingSpec& b : c.buildings)
        if (!(hypot_f(x - b.origin.x, z - b.origin.z) >= hypot_f(b.half_width, b.half_depth) + 1.8f + m))
            return false;
    return true;
}

// Plan positions of the solid props of the list, for the spacing test.
struct SolidSpacing {
    std::vector<PlanPoint> pts;

    // Takes in the whole list, including solid props that the caller had put there before this
    // island's scatter began.
    explicit SolidSpacing(const std::vector<PlacedWorldProp>& list) {
        pts.reserve(list.size() + kHomeScatterTarget);
        for (const PlacedWorldProp& p : list)
            if (p.non_solid == 0) pts.push_back({p.pos.x, p.pos.z});
    }
    bool crowded(float x, float z) const {
        for (const PlanPoint& p : pts) {
            const float dx = x - p.x;
            const float dz = z - p.z;
            // Cheap box test first, so that the distance is computed only for close pairs.
            if (std::fabs(dx) > kSolidSpacing || std::fabs(dz) > kSolidSpacing) continue;
            if (hypot_f(dx, dz) <= kSolidSpacing) return true;
        }
        return false;
    }
};

// Phase 1: one solid prop per obstacle.
void scatter_obstacle_props(const ScatterContext& c, const std::vector<IslandObstacle>& obstacles,
                            std::vector<PlacedWorldProp>& out) {
    const uint64_t bv = biome_u64(c.biome);
    const Vec3 base = base_rock_tint(c.biome);
    const ObstacleTreeRow& trees = obstacle_tree_row(c.biome);
    for (size_t k = 0; k < obstacles.size(); ++k) {
        const IslandObstacle& o = obstacles[k];
        const uint64_t ku = k;
        // The draw hangs on the obstacle's index, so adding or removing an obstacle changes the
        // look of those after it.
        const uint32_t h = low32(fin(c.s ^ (7u * ku + 1u) * kP1 ^ (bv + 3u) * kP2 ^ 0x6A07Eu));
        PlacedWorldProp p;
        p.non_solid = 0;
        // A full turn about y, with a lean of at most 0.03 rad about x.
        p.rot = quat_mul(quat_about_y(unit_lo(h) * kTwoPi), quat_about_x((unit_hi(h) - 0.5f) * 0.06f));
        p.variation = o.pos.x * 0.07f + unit_lo(h) * 6.28318f;
        if (o.is_rock != 0) {
            // Ground below 2 m switches an obstacle rock to the coastal mix.
            p.kind = select_fractured_rock_variant(c.s, 500u + static_cast<uint32_t>(k), o.pos.y < 2.0f, false,
                                                   p.scale);
            p.tint = base * (unit_hi(h) * 0.22f + 0.9f);
            // Sunk 0.08 into the ground, and trees 0.06, so the base does not rest exactly on the
            // sampled surface.
            p.pos = Vec3{o.pos.x, o.pos.y - 0.08f, o.pos.z};
        } else {
            const float f = unit_hi(h) * 0.32f + 0.92f;
            // k counts rocks as well, so the three kits do not strictly alternate among the trees.
            p.kind = trees.kit[k % 3];
            p.scale = Vec3{f, f, f};
            p.tint = trees.tint;
            p.pos = Vec3{o.pos.x, o.pos.y - 0.06f, o.pos.z};
        }
        out.push_back(p);
    }
}

// Phase 2: the seeded scatter up to the target count.
void scatter_land_props(const ScatterContext& c, int32_t produced, std::vector<PlacedWorldProp>& out) {
    const int32_t target = c.home ? kHomeScatterTarget : kIslandScatterTarget;
    // With at most 40 obstacles, phase 1 leaves room for at least 168 more props on the home
    // island and 108 on a biome island.
    if (produced >= target) return;
    const uint64_t bv = biome_u64(c.biome);
    const Vec3 base = base_rock_tint(c.biome);
    const float R = c.row->radius;
    // Built after phase 1 so that the obstacle props already hold their places.
    SolidSpacing spacing(out);
    // Five tries per wanted prop bound the work: 1040 on the home island, 740 elsewhere. A crowded
    // island may therefore end below its target.
    for (int32_t j = 0; j < 5 * target && produced < target; ++j) {
        const uint64_t ju = static_cast<uint64_t>(j);
        const uint32_t A = low32(fin(c.s ^ (5u * ju + 3u) * kP1 ^ 0xA11CE5EEDull ^ (97u * bv + 11u) * kP2));
        const uint64_t B = fin(c.s ^ (13u * ju + 7u) * kP1 ^ (53u * bv + 29u) * kP2 ^ 0x5EC0ADu);
        const float a = unit_lo(A);
        const float b = unit_lo(low32(B));
        const float t = unit_hi(A);
        const uint32_t g = static_cast<uint32_t>((B >> 16) & 0xFFFFu) % 100u;

        float x = 0.0f;
        float z = 0.0f;
        if (!c.home) {
            const float theta = a * kTwoPi;
            // The square root offsets the growth of area with radius, which keeps candidates from
            // bunching at the centre. b = 0.25 gives r = 0.48 R + 14.
            const float r = std::sqrt(b) * (R * 0.96f) + 14.0f;
            x = cos_f(theta) * r;
            z = sin_f(theta) * r;
        } else {
            // Half of the candidates go to the rectangle x -52 to 38, z -40 to 48; a quarter go to
            // the ring round (34, -118), and a quarter to the wide rectangle x -145 to 145, z -175
            // to 145.
            switch (j % 4) {
                case 0:
                case 1:
                    x = a * 90.0f - 52.0f;
                    z = b * 88.0f - 40.0f;
                    break;
                case 2: {
                    const float theta = a * kTwoPi;
                    const float r = std::sqrt(b) * 66.0f + 10.0f;
                    x = r * cos_f(theta) + 34.0f;
                    z = (r * sin_f(theta)) * 1.1f - 118.0f;
                    if (!(x >= -38.0f && z <= -40.0f && home_ellipse_holds(x, z))) continue;
                    break;
                }
                default:
                    x = a * 290.0f - 145.0f;
                    z = b * 320.0f - 175.0f;
                    break;
            }
        }
        // Tested before the terrain height is sampled, since most of it needs the plan position
        // only.
        if (!clearance_ok(c, x, z, kScatterMargin)) continue;

        const float h = ground_height(c.s, c.biome, x, z);
        // Two height ranges are accepted, the shore from -1.25 up to 0.35 and land from 0.45 up.
        // Ground between 0.35 and 0.45 stays empty.
        const bool shore = h >= -1.25f && h < 0.35f;
        if (!(h >= 0.45f || shore)) continue;

        PlacedWorldProp p;
        p.non_solid = 0;
        p.rot = quat_mul(quat_mul(quat_about_y(t * kTwoPi), quat_about_x((b - 0.5f) * 0.1f)),
                         quat_about_z((a - 0.5f) * 0.08f));
        p.variation = a * 6.28318f + x * 0.07f;
        float y_offset = -0.08f;
        // The band table serves only land up to a steepness of 0.3, about 45.6 degrees. Shore and
        // steeper ground take a rock in the else branch, so no tree or tombstone stands there.
        if (!shore && terrain_steepness(c.s, c.biome, x, z) <= 0.3f) {
            const LandBand& band = land_band(c.biome, g);
            y_offset = band.y_offset;
            if (band.rock) {
                p.kind = select_fractured_rock_variant(c.s, static_cast<uint32_t>(j), h < band.coastal_below, false,
                                                       p.scale);
            } else {
                // Only the tombstone band has two different kits; there even j gives the gothic
                // stone and odd j the cross.
                p.kind = (j % 2 == 0) ? band.kit : band.kit_odd;
                const float su = band.s0 + band.st * t;
                // y0 = 0 works as a flag for uniform scale, not as a factor, which would flatten
                // the prop to nothing.
                p.scale = Vec3{su, band.y0 != 0.0f ? su * (band.y0 + band.yb * b) : su, su};
            }
            // For a base-tinted band x and y of tint are coefficients: 0.88 and 0.24 with t = 0.5
            // multiply the base rock tint by 1.0.
            p.tint = band.base_tint ? base * (band.tint.x + band.tint.y * t) : band.tint;
        } else {
            p.kind = select_fractured_rock_variant(c.s, static_cast<uint32_t>(j), h < 2.2f || shore, false, p.scale);
            p.tint = base * (0.86f + 0.26f * t);
        }
        // Skipping here costs only the attempt; the next j has its own hashes.
        if (spacing.crowded(x, z)) continue;
        p.pos = Vec3{x, h + y_offset, z};
        out.push_back(p);
        // Must go along with every push to out, or later candidates could land on this prop.
        spacing.pts.push_back({x, z});
        ++produced;
    }
}

// Ground-cover kit of phase 3.
WorldKitId ground_cover_kit(IslandBiome biome, float h, uint32_t g) {
    // Low ground gives reeds 52 percent of the rolls. The rest fall through with g of 52 or more,
    // so in biome 0 no fern or bramble grows below 1.35.
    if (h < 1.35f && g < 52) return WorldKitId::FloraArrowReed;
    switch (static_cast<uint8_t>(biome)) {
        case 0:
            if (g < 28) return WorldKitId::FloraBrackenFern;
            if (g < 50) return WorldKitId::FloraThornBramble;
            if (g < 68) return WorldKitId::FloraCryptMushroom;
            if (g < 84) return WorldKitId::FloraNightshade;
            return WorldKitId::FernShrubClump;
        case 3:
            if (g < 42) return WorldKitId::FloraThornBramble;
            if (g < 72) return WorldKitId::FloraSunHerb;
            return WorldKitId::FernShrubClump;
        case 4:
            if (g < 34) return WorldKitId::FloraShroudFlax;
            if (g < 66) return WorldKitId::FloraCryptMushroom;
            if (g < 86) return WorldKitId::FloraNightshade;
            return WorldKitId::FernShrubClump;
        // Serves biomes 1 and 2 as well as values above 4.
        default:
            if (g < 24) return WorldKitId::FloraBrackenFern;
            if (g < 46) return WorldKitId::FloraWildflower;
            if (g < 64) return WorldKitId::FloraSunHerb;
            if (g < 80) return WorldKitId::FloraShroudFlax;
            if (g < 90) return WorldKitId::FloraThornBramble;
            return WorldKitId::FernShrubClump;
    }
}

// Used only for bracken and fern clumps; the other plants keep a white tint.
Vec3 plant_tint(IslandBiome biome) {
    switch (static_cast<uint8_t>(biome)) {
        case 0: return {0.72f, 0.88f, 0.78f};
        case 1: return {0.95f, 1.08f, 0.84f};
        case 2: return {0.82f, 1.04f, 0.98f};
        case 3: return {0.62f, 0.46f, 0.36f};
        default: return {0.78f, 0.58f, 0.96f};
    }
}

// Phase 3: non-solid ground cover; no spacing test.
void scatter_ground_cover(const ScatterContext& c, int32_t target, std::vector<PlacedWorldProp>& out) {
    const uint64_t bv = biome_u64(c.biome);
    const float R = c.row->radius;
    int32_t produced = 0;
    // Three tries per wanted plant, so strict ground can leave the result short of the target.
    for (int32_t j = 0; j < 3 * target && produced < target; ++j) {
        const uint64_t ju = static_cast<uint64_t>(j);
        const uint32_t A = low32(fin(c.s ^ (11u * ju + 101u) * kP1 ^ (71u * bv + 5u) * kP2 ^ 0xF011A6Eu));
        const uint64_t B = fin(c.s ^ (19u * ju + 211u) * kP1 ^ (37u * bv + 9u) * kP2 ^ 0x773311u);
        const float a = unit_lo(A);
        const float b = unit_lo(low32(B));
        const float t = unit_hi(A);
        const uint32_t g = static_cast<uint32_t>((B >> 16) & 0xFFFFu) % 100u;

        float x = 0.0f;
        float z = 0.0f;
        if (!c.home) {
            const float theta = a * kTwoPi;
            const float r = std::sqrt(b) * (R * 0.9f) + 8.0f;
            x = cos_f(theta) * r;
            z = sin_f(theta) * r;
            // Ground cover may come closer than solid props, which keep 5.6 m from the trail
            // centre. Nodes and the landing corridor are not tested, so plants can grow there.
            if (std::fabs(x - detail::trail_center_x(c.biome, z)) < 3.4f) continue;
            if (is_in_waterfall_cavern_footprint(c.biome, x, z, 3.0f)) continue;
            bool near_building = false;
            // A circle round the half diagonal again, with 1.6 m to spare.
            for (const procgen::BuildingSpec& bs : c.buildings)
                near_building = near_building || hypot_f(x - bs.origin.x, z - bs.origin.z) <
                                                     hypot_f(bs.half_width, bs.half_depth) + 1.6f;
            if (near_building) continue;
        } else {
            // Even j fill the ring round (34, -118); odd j spread over x -135 to 135 and z -175 to
            // 135.
            if (j % 2 == 0) {
                const float theta = a * kTwoPi;
                const float r = std::sqrt(b) * 68.0f + 8.0f;
                x = cos_f(theta) * r + 34.0f;
                z = (sin_f(theta) * r) * 1.1f - 118.0f;
                if (!(x >= -38.0f && z <= -40.0f && home_ellipse_holds(x, z))) continue;
            } else {
                x = a * 270.0f - 135.0f;
                z = b * 310.0f - 175.0f;
            }
            if (starter_island_road_or_plaza_weight(x, z) > 0.12f) continue;
            if (is_in_highland_tarn_or_stream(x, z, 2.5f)) continue;
            if (hypot_f(x + 56.0f, z + 6.5f) < 6.5f) continue;
            // Keeps plants out of the rectangle x -30 to 26, z 48 to 120.
            if (x >= -30.0f && x <= 26.0f && z >= 48.0f && z <= 120.0f) continue;
        }
        const float h = ground_height(c.s, c.biome, x, z);
        // There is no shore case here: ground below 0.55 stays bare. The steepness limit of 0.34
        // allows slopes up to about 48.7 degrees.
        if (h < 0.55f || terrain_steepness(c.s, c.biome, x, z) > 0.34f) continue;

        PlacedWorldProp p;
        p.kind = ground_cover_kit(c.biome, h, g);
        // SolidSpacing skips props with this flag, so plants never push a solid prop away.
        p.non_solid = 1;
        p.rot = quat_about_y(t * kTwoPi);
        const float f = t * 0.52f + 0.72f;
        // The width f runs from 0.72 to 1.24, and the height varies by a further 0.85 to 1.15.
        p.scale = Vec3{f, f * (b * 0.3f + 0.85f), f};
        p.pos = Vec3{x, h - 0.03f, z};
        p.variation = a * 6.28318f + z * 0.09f;
        p.tint = (p.kind == WorldKitId::FloraBrackenFern || p.kind == WorldKitId::FernShrubClump) ? plant_tint(c.biome)
                                                                                                 : Vec3{1.0f, 1.0f, 1.0f};
        out.push_back(p);
        ++produced;
    }
}

}  // namespace

// A negative level means no ground cover, and levels of 3 and above share the highest target.
int32_t island_ground_cover_target(int32_t ground_cover_level) {
    if (ground_cover_level < 0) return 0;
    constexpr int32_t kTargets[4] = {90, 340, 960, 1280};
    return kTargets[ground_cover_level < 3 ? ground_cover_level : 3];
}

// Appends to out and leaves existing entries alone. The ground-cover level touches only the last
// phase, so for the same incoming list the solid props are identical at every level.
void scatter_island_props(uint64_t seed, IslandBiome biome, int32_t ground_cover_level,
                          std::vector<PlacedWorldProp>& out) {
    ScatterContext c;
    c.s = island_effective_seed(seed, biome);
    c.biome = biome;
    c.home = is_home(biome);
    c.row = &island_biome_config(biome);
    c.land = landing_point(biome);

    const std::vector<IslandObstacle> obstacles = generate_island_obstacles(c.s, biome);
    // Marks where this island's props begin, so earlier entries do not count towards the target,
    // although they do take part in the spacing test.
    const size_t start = out.size();
    out.reserve(start + obstacles.size() + (c.home ? kHomeScatterTarget : kIslandScatterTarget) +
                static_cast<size_t>(island_ground_cover_target(ground_cover_level)));
    scatter_obstacle_props(c, obstacles, out);

    // Has to precede scatter_land_props, whose clearance test reads both nodes and buildings.
    // Phase 1 needs neither, as its props stand on obstacles already placed.
    c.nodes = generate_island_nodes(c.s, biome);
    // The scatter reads only each building's origin and half sides, so the animation time is
    // passed as 0.
    if (!c.home) c.buildings = generate_biome_island_buildings(c.s, biome, 0.0f);
    scatter_land_props(c, static_cast<int32_t>(out.size() - start), out);

    if (ground_cover_level >= 0) scatter_ground_cover(c, island_ground_cover_target(ground_cover_level), out);
}

}  // namespace tw
