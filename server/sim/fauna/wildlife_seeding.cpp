// Where an arena's crow flocks perch and its cave bats roost.
#include <array>

#include "server/sim/fauna/wildlife.h"
#include "shared/collision/procgen_layout.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/island_content.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// The hub's trees are generated from this fixed seed, so its perches stay the same whatever seed
// the caller passes.
constexpr uint64_t kWsHubSeed = 0x86B4AA00D00D0001ull;
constexpr float kWsPerchOnTree = 0.72f;     // of the tree's height
constexpr uint8_t kWsObstaclePerchCrows = 4;
constexpr size_t kWsHubPerchStride = 5;
constexpr size_t kWsBiomePerchStride = 4;
constexpr float kWsTrailFlockLift_m = 3.85f;
constexpr float kWsTrailFlockAhead_m = 0.25f;
// Both fjord points are worked out from a trail end at (-6, 13.6, 38): the flock is 3.85 up and
// 0.25 ahead, the roost 2.65 up and 1.2 back. Changing the trail lifts or offsets above does not
// move them, so they have to be edited along with those.
constexpr Vec3 kWsFjordTrailFlock{-6.0f, 13.6f + 3.85f, 38.25f};
constexpr float kWsTrailRoostLift_m = 2.65f;
constexpr float kWsTrailRoostBack_m = 1.2f;
constexpr Vec3 kWsFjordTrailRoost{-6.0f, 16.25f, 36.8f};
constexpr float kWsHubCeilingProbe_m = 1.2f;
constexpr float kWsHubCeilingSkin_m = 0.14f;
constexpr float kWsNoCeiling = 500.0f;       // a reported ceiling at or above this is none
constexpr float kWsChamberRoostDrop_m = 0.65f;
constexpr uint8_t kWsBridgeChamber = 2;
constexpr Vec3 kWsCellRoost{0.0f, 3.3f, -2.5f};
constexpr uint8_t kWsCellRoostBats = 7;

struct WsFlock {
    Vec3 pos;
    uint8_t crows;
};
constexpr std::array<WsFlock, 3> kWsForestFlocks{{{{-10.5f, 3.6f, -6.5f}, 4}, {{10.5f, 3.6f, -6.5f}, 4},
                                                  {{0.0f, 3.8f, 11.2f}, 4}}};
constexpr std::array<WsFlock, 5> kWsHubFlocks{{{{-80.5f, 35.35f, -32.0f}, 4}, {{-63.5f, 35.35f, -32.0f}, 4},
                                               {{-81.5f, 35.3f, -17.5f}, 3}, {{-72.0f, 38.1f, -9.5f}, 5},
                                               {{-56.0f, 38.65f, -6.2f}, 4}}};
constexpr std::array<WsFlock, 4> kWsFortressFlocks{{{{-3.0f, 4.55f, 10.0f}, 4}, {{3.0f, 4.55f, 10.0f}, 4},
                                                    {{-7.5f, 2.4f, -2.0f}, 5}, {{7.5f, 2.4f, -2.0f}, 5}}};
constexpr std::array<WsFlock, 4> kWsIslandFlocks{{{{-2.2f, 2.1f, 22.0f}, 4}, {{2.2f, 2.1f, 22.0f}, 4},
                                                  {{-6.5f, 3.6f, 2.0f}, 4}, {{0.0f, 8.2f, -10.5f}, 5}}};

// The list's size supplies the next id, so ids run 1 to 12 without gaps as long as flocks are only
// appended here. Once the list is full a flock is dropped silently, which makes the order of the
// calls decide which flocks exist.
void ws_add_flock(std::vector<CrowMurderNet>& out, const Vec3& pos, uint8_t crows) {
    if (out.size() >= kMaxCrowFlocks) return;
    CrowMurderNet c;
    c.id = static_cast<uint16_t>(out.size() + 1);
    c.pos = pos;
    c.count = crows;
    out.push_back(c);
}

// The size is a template parameter so that the lists of three, four and five flocks share one
// function; list order becomes id order.
template <size_t N>
void ws_add_flocks(std::vector<CrowMurderNet>& out, const std::array<WsFlock, N>& list) {
    for (const WsFlock& f : list) ws_add_flock(out, f.pos, f.crows);
}

// Every stride-th obstacle that is a tree carries a flock near its crown.
void ws_add_obstacle_perches(std::vector<CrowMurderNet>& out, uint64_t seed, IslandBiome biome, size_t stride) {
    const std::vector<IslandObstacle> obstacles = generate_island_obstacles(seed, biome);
    // The stride counts obstacles, not trees, and a rock on a sampled index is passed over without
    // trying its neighbour. With stride 5 the indices are 0, 5, 10 and so on; if 5 is a rock,
    // flocks land on 0 and 10.
    for (size_t i = 0; i < obstacles.size() && out.size() < kMaxCrowFlocks; i += stride) {
        const IslandObstacle& o = obstacles[i];
        if (o.is_rock != 0) continue;
        // The perch is measured from the tree's foot: a 5 m tree standing at height 2 holds its
        // flock at 2 + 0.72 * 5 = 5.6.
        ws_add_flock(out, Vec3{o.pos.x, o.pos.y + kWsPerchOnTree * o.height, o.pos.z}, kWsObstaclePerchCrows);
    }
}

// Follows the same rule as the flocks: ids from the list's size, and roosts past the eighth are
// dropped silently.
void ws_add_roost(std::vector<CaveBatRoostNet>& out, const Vec3& pos, uint8_t bats, float heading) {
    if (out.size() >= kMaxBatRoosts) return;
    CaveBatRoostNet r;
    r.id = static_cast<uint16_t>(out.size() + 1);
    r.pos = pos;
    r.heading = heading;
    r.count = bats;
    out.push_back(r);
}

// The ceiling above 1.2 m over a hub column, or the fallback height.
float ws_hub_roost_y(float x, float z, float fallback) {
    float ceiling = kOpenCeiling;
    // The returned floor is ignored; the call is made for the ceiling it writes through the
    // pointer. A ceiling at 5.0 puts the roost at 4.86, just clear of the surface.
    support_floor_y(x, z, kWsHubCeilingProbe_m, &ceiling, true);
    return ceiling < kWsNoCeiling ? ceiling - kWsHubCeilingSkin_m : fallback;
}

// The trail's landing end on a biome island other than the fjord: (0, height, z).
Vec3 ws_trail_end(uint64_t seed, IslandBiome biome) {
    const float z = island_biome_config(biome).trail_start_z;
    // The height must be sampled with the effective seed, the one the obstacles are generated
    // from, so callers convert the arena's seed before calling.
    return Vec3{0.0f, sample_island_height(seed, biome, 0.0f, z), z};
}

}  // namespace

// Builds the list afresh from the arena's kind. The layout is not used, and an arena without a
// case here gets an empty list.
std::vector<CrowMurderNet> seed_crow_murders(ArenaId arena, IslandBiome biome, uint64_t seed,
                                             const ProcgenLayout* /*layout*/) {
    std::vector<CrowMurderNet> out;
    switch (arena) {
        case ArenaId::ForestVoid: ws_add_flocks(out, kWsForestFlocks); break;
        case ArenaId::GraveyardHub:
            // The five fixed flocks go first and take ids 1 to 5, leaving at most seven places for
            // the tree perches.
            ws_add_flocks(out, kWsHubFlocks);
            ws_add_obstacle_perches(out, kWsHubSeed, IslandBiome::HomeFjord, kWsHubPerchStride);
            break;
        case ArenaId::BiomeIsland: {
            const uint64_t s = island_effective_seed(seed, biome);
            // Tree perches come before the trail flock, which therefore has the last id and is
            // added only if fewer than twelve trees were taken.
            ws_add_obstacle_perches(out, s, biome, kWsBiomePerchStride);
            if (biome == IslandBiome::HomeFjord) {
                ws_add_flock(out, kWsFjordTrailFlock, kWsObstaclePerchCrows);
            } else {
                const Vec3 t = ws_trail_end(s, biome);
                ws_add_flock(out, Vec3{t.x, t.y + kWsTrailFlockLift_m, t.z + kWsTrailFlockAhead_m},
                             kWsObstaclePerchCrows);
            }
            break;
        }
        case ArenaId::GuildFortress: ws_add_flocks(out, kWsFortressFlocks); break;
        case ArenaId::PersonalIsland: ws_add_flocks(out, kWsIslandFlocks); break;
        default: break;
    }
    return out;
}

// The biome island and the hub are decided before the layout is looked at, so a layout passed for
// either has no effect. Other arenas use their layout if they have one, and the fixed cell roost
// is considered only without one.
std::vector<CaveBatRoostNet> seed_cave_bat_roosts(ArenaId arena, IslandBiome biome, uint64_t seed,
                                                  const ProcgenLayout* layout) {
    std::vector<CaveBatRoostNet> out;
    if (arena == ArenaId::BiomeIsland) {
        if (biome == IslandBiome::HomeFjord) {
            ws_add_roost(out, kWsFjordTrailRoost, 7, 0.0f);
        } else {
            // The same effective seed and trail end as in seed_crow_murders, so the flock and the
            // roost share one spot: the roost hangs 1.2 m lower and 1.45 m further back.
            const Vec3 t = ws_trail_end(island_effective_seed(seed, biome), biome);
            ws_add_roost(out, Vec3{t.x, t.y + kWsTrailRoostLift_m, t.z - kWsTrailRoostBack_m}, 7, 0.0f);
        }
    } else if (arena == ArenaId::GraveyardHub) {
        ws_add_roost(out, Vec3{-72.0f, 37.78f, -10.35f}, 7, 0.0f);
        ws_add_roost(out, Vec3{-58.0f, ws_hub_roost_y(-58.0f, 8.6f, 4.25f), 8.6f}, 7, 0.0f);
        ws_add_roost(out, Vec3{-82.0f, ws_hub_roost_y(-82.0f, 34.0f, 12.8f), 34.0f}, 8, 1.57f);
    } else if (layout != nullptr) {
        // One roost under the ceiling of every chamber but the bridges and
        // those open to the sky, which have no ceiling to hang from.
        for (const ChamberNode& c : layout->chambers) {
            // Skipped chambers use up no id, so ids count the roosts and not the chambers. Chamber
            // order matters in a large layout, since the ninth eligible chamber gets none.
            if (c.kind == kWsBridgeChamber || (c.has_skylight & kChamberOpenToSky) != 0) continue;
            ws_add_roost(out, Vec3{c.center.x, c.ceiling_y - kWsChamberRoostDrop_m, c.center.z}, 7, 0.0f);
        }
    } else {
        const uint8_t a = static_cast<uint8_t>(arena);
        // An inclusive range test on the enumerators' values: an arena inserted between these two,
        // or a reordering, changes which arenas get the cell roost.
        if (a >= static_cast<uint8_t>(ArenaId::EmptyCryptCell) && a <= static_cast<uint8_t>(ArenaId::DungeonAether))
            ws_add_roost(out, kWsCellRoost, kWsCellRoostBats, 0.0f);
    }
    return out;
}

}  // namespace tw
