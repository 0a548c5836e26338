// The fire grid: ignition, spread, weather, dousing, groves and export.
#include "server/sim/fire/fire_grid.h"

#include <algorithm>
#include <cmath>

#include "server/sim/core/region_zones.h"
#include "shared/base/float_math.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// Simulates fire on a square grid of cells, on the ground and on ship decks, beside a list of
// burnable structures. Ignition calls test sanctuaries, walls, fuel and regrowing groves, then set
// a cell alight. Once per tick, step ages the cells, queues heat for their neighbours, lands that
// heat, steps the structures and drops what has expired. A cell is known by its x, z and ship id,
// with ship id 0 for the world. The cells, the structures and the felled groves are the shared
// state that dousing changes and the snapshot export reads.
constexpr uint64_t kFireOceanSafeZoneSeed = 0x7E5EA1420001ull;
// No fire within this of a biome island's exit portal, which stands at x = 0
// on the trail's +z end (the biome row's trail_end_z).
constexpr float kFirePortalSanctuary_m = 18.0f;
// No steeper than 38 degrees: the least up component of a normal that burns or is not rock.
constexpr float kFireFlatNormalY = 0.7880108f;
// A tar patch lights the cells whose centres lie within its radius plus this.
constexpr float kFireTarCellReach_m = 0.9f;
// Caps the search square of a tar patch at 3 cells each way, so one patch tests at most 7 x 7 = 49
// cells however large its radius.
constexpr int kFireTarMaxCellSpan = 3;
constexpr float kFireFanStep_m = 2.0f;
// Walls are tested with this margin at the target and, for fanning and spread, at the midpoint
// too, so fire does not jump a thin wall lying between two cell centres.
constexpr float kFireBarrierMargin_m = 0.85f;
// A point counts as inside a structure's box grown by these.
constexpr float kFireStructReachXZ_m = 1.4f;
constexpr float kFireStructReachY_m = 1.6f;
constexpr float kFireStructRefuseWetness = 0.72f;
// Heat of a cell and when it changes state.
constexpr float kFireIgniteHeat = 0.55f;
// A heating cell that cools to this turns cold and leaves the list in the same step's cleanup,
// unless queued heat revives it first.
constexpr float kFireColdHeat = 0.02f;
// A burning cell that rain has cooled to this goes out and leaves a scorch.
constexpr float kFireQuenchHeat = 0.2f;
// A cold cell still in the list must pass this before queued heat counts as heating again; a cell
// newly made by spread starts out heating whatever its heat.
constexpr float kFireWarmHeat = 0.1f;
constexpr float kFireMaxHeat = 1.4f;
constexpr float kFireMaxQueuedHeat = 1.2f;
// The weather that lets fire spread: storm below this and wetness below that.
constexpr float kFireDryStorm = 0.35f;
// Between this and kFireRefuseWetness lies a middle range in which nothing spreads, yet a
// structure already alight cools without going out.
constexpr float kFireDryWetness = 0.45f;
// queue_spread multiplies its heat by the same 6 to make up for the ticks between spreads, so the
// two numbers have to change together.
constexpr uint32_t kFireSpreadEveryTicks = 6;
// Weaker contacts are dropped before any lookup. With dt 0.05 a straight contact against the wind
// gives 0.05 * 6 * 0.48 * 0.15 = 0.0216 and is dropped, while one across the wind gives 0.0648 and
// passes.
constexpr float kFireSpreadFloor = 0.03f;
// A deck fire stays within cells x -1..1 and z -3..3.
constexpr float kFireDeckHalfWidth_m = 2.35f;
constexpr float kFireDeckHalfLength_m = 6.0f;
constexpr float kFireDeckHeatShare = 0.85f;
constexpr int16_t kFireDirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

float fg_horizontal(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }

bool fg_finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Share of the fuel used per second. A full load of 1.0 lasts about 18 s in a grove, 13 s in tar
// and 7 s in any other fuel.
float fg_burn_rate_per_s(FireFuelKind fuel) {
    if (fuel == FireFuelKind::Grove) return 0.055f;
    if (fuel == FireFuelKind::Tar) return 0.075f;
    return 0.14f;
}

// The obstacle test of the fuel rule: the first tree or rock in reach decides.
FireFuelKind fg_obstacle_fuel(float x, float z, const std::vector<IslandObstacle>& obstacles, int16_t& grove) {
    // List order matters where reaches overlap: a tree listed before a rock gives Grove, the other
    // way round gives None. The index found becomes the grove's identity in felled_groves, so the
    // obstacle list must keep its order while such records live.
    for (size_t i = 0; i < obstacles.size(); ++i) {
        const IslandObstacle& o = obstacles[i];
        const float d = fg_horizontal(x - o.pos.x, z - o.pos.z);
        if (o.is_rock == 0 && d <= o.radius + 2.15f) {
            grove = static_cast<int16_t>(std::min<size_t>(i, 32767));
            return FireFuelKind::Grove;
        }
        if (o.is_rock == 1 && d <= o.radius + 1.15f) return FireFuelKind::None;
    }
    return FireFuelKind::Grass;
}

bool fg_on_starter_island(float x, float z) { return z < -42.0f && x > -36.0f; }

// The height a lit cell burns at: the classified terrain where the arena reads one, else the given height.
float fg_surface_height(ArenaId arena, float cx, float cz, float classified, float fallback) {
    // In the other arenas classify_terrain_fire_fuel leaves the height at 0, so the caller's own
    // height has to be used there.
    if (arena == ArenaId::BiomeIsland || (arena == ArenaId::GraveyardHub && fg_on_starter_island(cx, cz)))
        return classified;
    return fallback;
}

}  // namespace

// True means fire is refused at the point. The hub works the other way round from the rest:
// everything is refused except four pockets.
bool is_fire_sanctuary_blocked(ArenaId arena, IslandBiome biome, uint64_t, const Vec3& p) {
    switch (arena) {
        case ArenaId::EmptyCryptCell:
        case ArenaId::PersonalCrypt:
            return true;
        case ArenaId::BiomeIsland: {
            const IslandBiomeConfig& row = island_biome_config(biome);
            if (row.id == static_cast<uint8_t>(IslandBiome::HomeFjord)) return true;
            // Measured in the horizontal plane, so a point high above the portal is refused as
            // well.
            return fg_horizontal(p.x, p.z - row.trail_end_z) <= kFirePortalSanctuary_m;
        }
        case ArenaId::OpenOcean:
            return is_in_ocean_safe_zone(p, kFireOceanSafeZoneSeed);
        case ArenaId::GraveyardHub: {
            // Two upright cylinders where fire is allowed, each bounded in height to 3.2 m above
            // and below its middle.
            if (fg_horizontal(p.x - 16.0f, p.z - 4.0f) <= 8.5f && std::fabs(p.y - 9.5f) <= 3.2f) return false;
            if (fg_horizontal(p.x + 59.0f, p.z - 31.5f) <= 7.5f && std::fabs(p.y - 0.8f) <= 3.2f) return false;
            // An upright elliptic column with half axes 23.6 and 13.6. The point (80, 3, 30) gives
            // 0.508 and 0.441, whose squares add up to about 0.45, so it lies inside and may burn.
            const float ex = (p.x - 68.0f) / 23.6f, ez = (p.z - 24.0f) / 13.6f;
            if (p.y >= -2.0f && p.y <= 8.2f && ex * ex + ez * ez <= 1.0f) return false;
            // The same bounds as fg_on_starter_island, with no limit on height. Keep the two
            // alike, or ground that has fuel would be refused as sanctuary.
            if (p.x > -36.0f && p.z < -42.0f) return false;
            return true;
        }
        default:
            return false;
    }
}

// Returns 1 for steep ground, 3 for the trail, 2 for low ground and 0 for the rest, and the fuel
// rule burns nothing but 0. The tests run in that order, so a steep piece of trail counts as 1.
// The normal need not have unit length.
uint8_t classify_terrain_material(IslandBiome biome, float x, float height, float z, const Vec3& n) {
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Written as a negated comparison so that a zero or NaN length also ends here, before the
    // division.
    if (!(len > 1e-6f) || n.y / len < kFireFlatNormalY) return 1;
    if (island_trail_path_weight(biome, x, z) > 0.45f) return 3;
    if (height < 1.35f) return 2;
    return 0;
}

// Names the fuel under a point, or None where nothing burns. The grove is -1 unless a tree was in
// reach. The height is set to 0 at once and replaced by the terrain height in just the two arenas
// that sample one, so a value the caller put there beforehand is lost.
FireFuelKind classify_terrain_fire_fuel(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z,
                                        const std::vector<IslandObstacle>& obstacles, int16_t& grove, float* height) {
    grove = -1;
    if (height != nullptr) *height = 0.0f;
    if (!std::isfinite(x) || !std::isfinite(z)) return FireFuelKind::None;
    switch (arena) {
        case ArenaId::ForestVoid:
            return fg_horizontal(x, z) <= 15.5f ? FireFuelKind::Grass : FireFuelKind::None;
        case ArenaId::GuildFortress:
            return fg_horizontal(x, z) <= 36.0f ? FireFuelKind::Grass : FireFuelKind::None;
        case ArenaId::GraveyardHub: {
            if (!fg_on_starter_island(x, z)) return FireFuelKind::None;
            // An ellipse about (34, -118), grown by 4 percent: due east it ends at 34 + 68 * 1.04
            // = 104.7.
            if (hypot_f((x - 34.0f) / 68.0f, (z + 118.0f) / 78.0f) > 1.04f) return FireFuelKind::None;
            if (starter_island_road_or_plaza_weight(x, z) > 0.25f) return FireFuelKind::None;
            const float h = sample_starter_island_height(x, z);
            if (height != nullptr) *height = h;
            // The negated form also refuses a NaN height, which a plain h <= 0.65f would let
            // through.
            if (!(h > 0.65f)) return FireFuelKind::None;
            if (!(sample_starter_island_normal(x, z).y >= kFireFlatNormalY)) return FireFuelKind::None;
            return fg_obstacle_fuel(x, z, obstacles, grove);
        }
        case ArenaId::BiomeIsland: {
            if (fg_horizontal(x, z) > island_biome_config(biome).radius + 2.0f) return FireFuelKind::None;
            // The cheap radius and trail tests come before the height and normal samples, which
            // most rejected points then do not need.
            if (island_trail_path_weight(biome, x, z) > 0.35f) return FireFuelKind::None;
            const float h = sample_island_height(seed, biome, x, z);
            if (height != nullptr) *height = h;
            if (!(h > 1.45f)) return FireFuelKind::None;
            const Vec3 n = sample_island_normal(seed, biome, x, z);
            if (!(n.y >= kFireFlatNormalY)) return FireFuelKind::None;
            if (classify_terrain_material(biome, x, h, z, n) != 0) return FireFuelKind::None;
            return fg_obstacle_fuel(x, z, obstacles, grove);
        }
        default:
            return FireFuelKind::None;
    }
}

// Empties the fire state but leaves spread_limit_mode and on_arson as they were set. The queue
// needs no clearing here, since step clears it before filling it.
void FireGridSim::reset() {
    cells.clear();
    structures.clear();
    felled_groves.clear();
    arson_events.clear();
}

// A linear search. The pointer goes into the vector, so it must not be kept across anything that
// adds or erases cells.
FireCell* FireGridSim::find_cell(int16_t x, int16_t z, uint64_t ship_id) {
    for (FireCell& c : cells)
        if (c.x == x && c.z == z && c.ship_id == ship_id) return &c;
    return nullptr;
}

// A negative mode leaves the choice to the arena, which limits the hub alone; 0 switches the limit
// off and a positive mode switches it on everywhere.
bool FireGridSim::spread_limited(ArenaId arena) const {
    return spread_limit_mode < 0 ? arena == ArenaId::GraveyardHub : spread_limit_mode != 0;
}

// Sets one cell burning at full heat without looking at terrain, walls or sanctuaries, which are
// the caller's to test. Returns false when the cell was not lit: too wet, already burnt out, or no
// room. Force overrides the first two but not the last.
bool FireGridSim::ignite_cell_direct(int16_t x, int16_t z, uint64_t ship_id, FireFuelKind fuel, float surface_y,
                                     uint32_t tick, float wetness, bool force, int16_t grove, uint64_t igniter,
                                     uint64_t player) {
    if (!force && wetness >= kFireRefuseWetness) return false;
    // Relighting refuels the cell but keeps its first fuel kind, surface height and grove. It also
    // becomes its own origin, which restarts the spread limit from here unless the caller puts
    // another origin back.
    if (FireCell* c = find_cell(x, z, ship_id)) {
        if (!force && c->state == kFireCellBurntOut) return false;
        c->origin_x = x;
        c->origin_z = z;
        c->state = kFireCellBurning;
        c->heat = 1.0f;
        c->flame = std::max(c->flame, 0.25f);
        c->fuel_left = 1.0f;
        // Once forced, a cell stays forced, so a later ordinary ignition does not make it open to
        // rain again.
        c->forced = static_cast<uint8_t>(c->forced != 0 || force);
        c->flora_scorched = 0;
        c->state_tick = tick;
        c->player_id = player;
        c->igniter_id = igniter;
        return true;
    }
    if (cells.size() >= kMaxFireCells) {
        // Room is made only by forgetting the oldest scorch mark.
        auto oldest = cells.end();
        for (auto it = cells.begin(); it != cells.end(); ++it)
            if (it->state == kFireCellBurntOut && (oldest == cells.end() || it->state_tick < oldest->state_tick))
                oldest = it;
        // With every cell cold, heating or burning there is no mark to give up, so the new fire is
        // refused rather than a live one dropped.
        if (oldest == cells.end()) return false;
        cells.erase(oldest);
    }
    // Reserves the whole cap once, so the push below does not move the list.
    cells.reserve(kMaxFireCells);
    FireCell c;
    c.x = c.origin_x = x;
    c.z = c.origin_z = z;
    c.ship_id = ship_id;
    c.state = kFireCellBurning;
    c.fuel = fuel;
    c.heat = 1.0f;
    c.flame = 0.2f;
    c.fuel_left = 1.0f;
    c.surface_y = surface_y;
    c.state_tick = tick;
    c.grove = grove;
    c.player_id = player;
    c.igniter_id = igniter;
    c.forced = force ? 1 : 0;
    cells.push_back(c);
    return true;
}

// Lights whatever is at a point: first the structures whose grown box holds it, then the ground
// cell under it. Returns true if either caught, which is why the later refusals return lit and not
// false.
bool FireGridSim::ignite_world_point(const FireLocation& at, const Vec3& p, uint32_t tick, float wetness,
                                     uint64_t igniter, uint64_t player, bool force, bool may_ignite_structures) {
    if (!fg_finite(p)) return false;
    if (is_fire_sanctuary_blocked(at.arena, at.biome, at.seed, p)) return false;
    bool lit = false;
    if (!structures.empty()) {
        auto inside = [&p](const FlammableStructure& s) {
            return std::fabs(p.x - s.center.x) <= s.half_extents.x + kFireStructReachXZ_m &&
                   std::fabs(p.z - s.center.z) <= s.half_extents.z + kFireStructReachXZ_m &&
                   std::fabs(p.y - s.center.y) <= s.half_extents.y + kFireStructReachY_m;
        };
        // When structures may not catch, a point inside one fails altogether, so the ground cell
        // beneath is not lit either.
        if ((wetness >= kFireStructRefuseWetness && !force) || !may_ignite_structures) {
            for (const FlammableStructure& s : structures)
                if (inside(s)) return false;
        } else {
            for (FlammableStructure& s : structures) {
                if (!inside(s)) continue;
                if (s.material != 0) return false;   // stone stops fire at its box
                // Read before the flag is set, so that feeding a structure already alight raises
                // no second arson event.
                const bool was_burning = s.burning != 0;
                s.burning = 1;
                s.scorched = 1;
                s.heat = std::max(s.heat, 0.28f);
                s.arsonist_id = player;
                lit = true;
                // Fires with no player behind them and fires in a player's own structure are not
                // arson.
                if (player != 0 && !was_burning && s.owner_id != player) {
                    arson_events.push_back(ArsonEvent{player, s.owner_id, s.owner_guild, s.id, s.center});
                    // The callback gets a reference into arson_events, which holds only until that
                    // list next changes.
                    if (on_arson) on_arson(arson_events.back());
                }
            }
        }
    }
    // From here on the cell's centre is tested, not the point itself, so every point within one
    // cell gets the same answer about walls and fuel.
    const int16_t i = fire_cell_of(p.x), k = fire_cell_of(p.z);
    const float cx = fire_cell_centre(i), cz = fire_cell_centre(k);
    if (at.barriers(cx, cz, kFireBarrierMargin_m)) return lit;
    static const std::vector<IslandObstacle> kNoObstacles;
    int16_t grove = -1;
    float height = p.y;
    const FireFuelKind fuel = classify_terrain_fire_fuel(at.arena, at.biome, at.seed, cx, cz,
                                                         at.obstacles != nullptr ? *at.obstacles : kNoObstacles,
                                                         grove, &height);
    if (fuel == FireFuelKind::None) return lit;
    if (fuel == FireFuelKind::Grove && grove >= 0) {
        for (const FelledGroveNet& g : felled_groves) {
            if (g.cell != static_cast<uint16_t>(grove) || g.cell_state == 0) continue;
            // The first half guards the unsigned subtraction: a felling tick later than the
            // present one would wrap to a huge age and make the grove look regrown.
            if (tick <= g.cell_state ||
                static_cast<float>(tick - g.cell_state) / static_cast<float>(kGroveRegrowTicks) <
                    kGroveBurnableGrowth)
                return lit;
            break;
        }
    }
    // Flames sit on the sampled terrain where there is one, else at the height of the igniting
    // point.
    const float y = fg_surface_height(at.arena, cx, cz, height, p.y);
    // A forced ignition only skips the rain's refusal; the cell itself is not forced.
    return ignite_cell_direct(i, k, 0, fuel, y, tick, force ? 0.0f : wetness, false, grove, igniter, player) || lit;
}

// Tar carries its own fuel, so neither the terrain's fuel nor walls nor structures are asked. The
// cells are forced: they light in the wet and over old scorch marks, and rain does not cool them.
bool FireGridSim::ignite_tar_patch(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& centre, float radius,
                                   uint32_t tick, float wetness, uint64_t igniter, uint64_t player) {
    if (!fg_finite(centre) || !std::isfinite(radius)) return false;
    if (is_fire_sanctuary_blocked(arena, biome, seed, centre)) return false;
    // Half the radius in metres, rounded up, because a cell is 2 m wide. A radius of 3 gives 2, so
    // 25 cells are tried and those with centres within 3.9 m are lit.
    const int m = std::clamp(static_cast<int>(std::ceil(radius * 0.5f)), 0, kFireTarMaxCellSpan);
    const int ci = fire_cell_of(centre.x), ck = fire_cell_of(centre.z);
    bool lit = false;
    for (int dk = -m; dk <= m; ++dk) {
        for (int di = -m; di <= m; ++di) {
            const auto i = static_cast<int16_t>(ci + di), k = static_cast<int16_t>(ck + dk);
            if (fg_horizontal(fire_cell_centre(i) - centre.x, fire_cell_centre(k) - centre.z) >
                radius + kFireTarCellReach_m)
                continue;
            // The call stands before || lit on purpose; the other way round, the first success
            // would skip lighting all the later cells.
            lit = ignite_cell_direct(i, k, 0, FireFuelKind::Tar, centre.y, tick, wetness, true, -1, igniter, player) ||
                  lit;
        }
    }
    return lit;
}

// Pushes burning world cells downwind by lighting points 2 m and 4 m ahead of each. The result
// counts successful ignitions, so a cell reached from two seeds counts twice.
int FireGridSim::fan_flames_with_wind(const FireLocation& at, const Vec3& origin, const Vec3& wind, float radius,
                                      uint32_t tick, float wetness, uint64_t igniter, uint64_t player,
                                      bool may_ignite_structures) {
    const float wl = fg_horizontal(wind.x, wind.z);
    // A calm wind has no direction to push in, and the negated test catches a NaN length as well.
    if (!(wl > 1e-6f) || !std::isfinite(radius) || !fg_finite(origin)) return 0;
    const float dx = wind.x / wl, dz = wind.z / wl;
    const bool limited = spread_limited(at.arena);
    // The burning world cells in reach, taken before any new cell is added.
    struct SeedCellInfo {
        float cx, cz, ox, oz;
        int16_t origin_x, origin_z;
    };
    // Copies rather than pointers, because igniting may grow the list or erase a scorch mark and
    // shift the cells behind it.
    SeedCellInfo seeds[kMaxFireCells];
    size_t n = 0;
    for (const FireCell& c : cells) {
        if (c.ship_id != 0 || c.state != kFireCellBurning || n >= kMaxFireCells) continue;
        const float cx = fire_cell_centre(c.x), cz = fire_cell_centre(c.z);
        if (fg_horizontal(cx - origin.x, cz - origin.z) > radius) continue;
        seeds[n++] = SeedCellInfo{cx, cz, fire_cell_centre(c.origin_x), fire_cell_centre(c.origin_z), c.origin_x,
                                  c.origin_z};
    }
    int count = 0;
    for (size_t s = 0; s < n; ++s) {
        const SeedCellInfo& sd = seeds[s];
        for (int step = 1; step <= 2; ++step) {
            const float reach = kFireFanStep_m * static_cast<float>(step);
            const Vec3 t{sd.cx + dx * reach, origin.y, sd.cz + dz * reach};
            // Measured from where the seed's fire began, not from the seed, so repeated gusts
            // cannot walk a limited fire across the map.
            if (limited && fg_horizontal(t.x - sd.ox, t.z - sd.oz) > kFireSpreadLimit_m) break;
            if (at.barriers(t.x, t.z, kFireBarrierMargin_m) ||
                at.barriers(0.5f * (sd.cx + t.x), 0.5f * (sd.cz + t.z), kFireBarrierMargin_m))
                break;
            // A point that will not catch does not stop the gust: the one at 4 m is still tried. A
            // wall or the spread limit ends this seed's reach with a break instead.
            if (!ignite_world_point(at, t, tick, wetness, igniter, player, false, may_ignite_structures)) continue;
            // Igniting made the cell its own origin, so the seed's origin is put back to keep the
            // limit above working. The cell can be missing when just a structure caught.
            if (FireCell* c = find_cell(fire_cell_of(t.x), fire_cell_of(t.z), 0)) {
                c->origin_x = sd.origin_x;
                c->origin_z = sd.origin_z;
            }
            ++count;
        }
    }
    return count;
}

// Queues heat for the eight neighbours of one burning cell. It writes to pending_ and leaves the
// cells alone, so the result does not depend on which neighbours were walked first.
void FireGridSim::queue_spread(const FireLocation& at, const FireCell& src, float dir_x, float dir_z, float gust,
                               float dt, bool limited) {
    static const std::vector<IslandObstacle> kNoObstacles;
    const std::vector<IslandObstacle>& obstacles = at.obstacles != nullptr ? *at.obstacles : kNoObstacles;
    const float sx = fire_cell_centre(src.x), sz = fire_cell_centre(src.z);
    for (const auto& d : kFireDirs) {
        const auto nx = static_cast<int16_t>(src.x + d[0]), nz = static_cast<int16_t>(src.z + d[1]);
        const bool diagonal = d[0] != 0 && d[1] != 0;
        // Deck cells are counted in the ship's own grid, so the edge of the deck is a fixed range
        // of indices and needs no world position.
        if (src.ship_id != 0 && (std::fabs(2.0f * static_cast<float>(nx)) > kFireDeckHalfWidth_m ||
                                 std::fabs(2.0f * static_cast<float>(nz)) > kFireDeckHalfLength_m))
            continue;
        const float inv = diagonal ? 0.70710678f : 1.0f;
        // The cosine between the wind and the direction: 1 straight downwind, -1 straight upwind,
        // and 0 everywhere when there is no wind, which then gives all directions the 0.45 weight.
        const float align = dir_x * static_cast<float>(d[0]) * inv + dir_z * static_cast<float>(d[1]) * inv;
        const float weight = align > 0.15f ? 1.25f + 2.15f * align * gust : (align < -0.25f ? 0.15f : 0.45f);
        // Heat handed over for the whole spread interval. With dt 0.05, gust 1 and a straight
        // downwind neighbour the weight is 3.4 and the heat 0.49, just short of igniting; gust 1.8
        // gives 5.12 and 0.74, which lights the cell in one go.
        const float h = (diagonal ? 0.65f : 1.0f) * dt * 6.0f * 0.48f * weight;
        if (h < kFireSpreadFloor) continue;
        if (const FireCell* n = find_cell(nx, nz, src.ship_id))
            if (n->state == kFireCellBurning || n->state == kFireCellBurntOut) continue;
        PendingHeat e;
        e.x = nx;
        e.z = nz;
        e.origin_x = src.origin_x;
        e.origin_z = src.origin_z;
        e.ship_id = src.ship_id;
        e.player_id = src.player_id;
        e.igniter_id = src.igniter_id;
        // Decks skip the terrain, wall and sanctuary tests below, which work in world coordinates.
        if (src.ship_id != 0) {
            e.heat = h * kFireDeckHeatShare;
            e.surface_y = src.surface_y;
            e.fuel = FireFuelKind::ShipDeck;
            pending_.push_back(e);
            continue;
        }
        const float cx = fire_cell_centre(nx), cz = fire_cell_centre(nz);
        if (limited && fg_horizontal(cx - fire_cell_centre(src.origin_x), cz - fire_cell_centre(src.origin_z)) >
                           kFireSpreadLimit_m)
            continue;
        // The height of 0 does not matter in the hub: its starter island pocket has no height
        // test, and its other pockets hold no terrain fuel.
        if (is_fire_sanctuary_blocked(at.arena, at.biome, at.seed, Vec3{cx, 0.0f, cz})) continue;
        if (at.barriers(cx, cz, kFireBarrierMargin_m) ||
            at.barriers(0.5f * (sx + cx), 0.5f * (sz + cz), kFireBarrierMargin_m))
            continue;
        float height = src.surface_y;
        int16_t grove = -1;
        const FireFuelKind fuel =
            classify_terrain_fire_fuel(at.arena, at.biome, at.seed, cx, cz, obstacles, grove, &height);
        if (fuel == FireFuelKind::None) continue;
        // The source's state_tick stands for the present tick, since step refreshes it just before
        // calling here.
        if (fuel == FireFuelKind::Grove && grove >= 0 &&
            grove_growth(static_cast<uint16_t>(grove), src.state_tick) < kGroveBurnableGrowth)
            continue;
        e.heat = h;
        e.surface_y = fg_surface_height(at.arena, cx, cz, height, src.surface_y);
        e.fuel = fuel;
        e.grove = grove;
        pending_.push_back(e);
    }
}

// Lands the queued heat in order. Several sources can heat one cell: the first entry creates it
// and later ones find it and add to it, so two contacts of 0.3 light a cell that neither would
// light alone.
void FireGridSim::apply_pending(uint32_t tick, StepResult& r) {
    for (const PendingHeat& e : pending_) {
        if (FireCell* c = find_cell(e.x, e.z, e.ship_id)) {
            if (c->state == kFireCellBurntOut) continue;
            c->heat = std::min(c->heat + e.heat, kFireMaxQueuedHeat);
            // These two tests run in this order so that a cold cell given enough heat can pass
            // through heating to burning in one go.
            if (c->state == kFireCellCold && c->heat > kFireWarmHeat) {
                c->state = kFireCellHeating;
                c->state_tick = tick;
            }
            if (c->state == kFireCellHeating && c->heat >= kFireIgniteHeat) {
                c->state = kFireCellBurning;
                c->state_tick = tick;
                ++r.ignited;
            }
            continue;
        }
        const size_t active = static_cast<size_t>(std::count_if(cells.begin(), cells.end(), [](const FireCell& c) {
            return c.state == kFireCellHeating || c.state == kFireCellBurning;
        }));
        // A full list drops the heat. Unlike a direct ignition, spread does not push out an old
        // scorch mark to make room.
        if (cells.size() >= kMaxFireCells || active >= kMaxFireCells) continue;
        FireCell c;
        c.x = e.x;
        c.z = e.z;
        c.origin_x = e.origin_x;
        c.origin_z = e.origin_z;
        c.ship_id = e.ship_id;
        c.state = e.heat >= kFireIgniteHeat ? kFireCellBurning : kFireCellHeating;
        c.fuel = e.fuel;
        c.heat = e.heat;
        // A cell lit by spread starts without flame and needs about 0.7 s of burning to pass the
        // 0.15 above which douse_area leaves a scorch.
        c.flame = 0.0f;
        c.fuel_left = 1.0f;
        c.surface_y = e.surface_y;
        c.state_tick = tick;
        c.grove = e.grove;
        c.player_id = e.player_id;
        c.igniter_id = e.igniter_id;
        if (c.state == kFireCellBurning) ++r.ignited;
        cells.push_back(c);
    }
}

// Handles three kinds of weather: dry feeds the fire, wetness from kFireRefuseWetness up puts it
// out, and anything between cools it while it goes on burning. Stone loses its burning flag in all
// three.
void FireGridSim::step_structures(bool dry, float wetness, float dt, StepResult& r) {
    for (FlammableStructure& s : structures) {
        if (s.burning == 0) continue;
        if (dry) {
            if (s.material != 0) {
                s.burning = 0;
                continue;
            }
            s.heat = std::min(s.heat + 0.08f * dt, 1.0f);
            // Integrity falls from 1 to its floor of 0.1 in 22.5 s, so fire alone does not bring
            // it to zero.
            s.integrity = std::max(s.integrity - 0.04f * dt, 0.1f);
            s.scorched = 1;
            s.burn_time += dt;
            r.burning = true;
        } else if (wetness >= kFireRefuseWetness) {
            s.burning = 0;
            if (s.material == 0) {
                s.heat = std::max(s.heat - 0.1f * dt, 0.0f);
                // Counted once per fire, since the cleared flag skips the structure from the next
                // step on.
                ++r.quenched;
            }
        } else if (s.material != 0) {
            s.burning = 0;
        } else {
            s.heat = std::max(s.heat - 0.1f * dt, 0.0f);
        }
    }
}

// Advances the fire by one tick and reports the cells ignited, the fires quenched and whether a
// grove or a structure is burning. The order counts: the spread is queued during the walk and
// lands after it, so a cell lit this tick does not spread until a later one.
FireGridSim::StepResult FireGridSim::step(const FireLocation& at, uint32_t tick, float dt, const FireWind& wind,
                                          float wetness, float storm_intensity) {
    StepResult r;
    if (cells.empty() && structures.empty()) return r;
    // 1. The weather, the wind and whether this step spreads.
    const bool dry = storm_intensity < kFireDryStorm && wetness < kFireDryWetness;
    // A strength that is not finite counts as 1, and the clamp keeps the spread heat within a
    // known range.
    const float gust = std::clamp(std::isfinite(wind.strength) ? wind.strength : 1.0f, 0.4f, 1.8f);
    float dir_x = 0.0f, dir_z = 0.0f;
    const float wl = fg_horizontal(wind.dir_x, wind.dir_z);
    if (wl > 1e-6f && std::isfinite(wl)) {
        dir_x = wind.dir_x / wl;
        dir_z = wind.dir_z / wl;
    }
    const bool limited = spread_limited(at.arena);
    const bool spreading = dry && tick % kFireSpreadEveryTicks == 0;
    // Counted once before the walk; with the growing queue it bounds how much more spread may be
    // queued.
    const size_t active = static_cast<size_t>(std::count_if(cells.begin(), cells.end(), [](const FireCell& c) {
        return c.state == kFireCellHeating || c.state == kFireCellBurning;
    }));
    pending_.clear();
    pending_.reserve(64);
    // 2. Walk the cells; the spread queue is built whole before any heat lands.
    auto burn_out = [&](FireCell& c) {
        c.state = kFireCellBurntOut;
        c.heat = 0.0f;
        // At least 1, because the cleanup reads 0 as a cell with no burn-out tick and would keep
        // its scorch for good.
        c.burnt_tick = std::max<uint32_t>(tick, 1);
        if (c.grove >= 0) mark_grove_felled(static_cast<uint16_t>(c.grove), tick);
    };
    for (size_t idx = 0; idx < cells.size(); ++idx) {
        FireCell& c = cells[idx];
        if (c.state == kFireCellHeating) {
            // Without new heat a cell at 0.5 cools to 0.02 in 6 s when dry, but in about 0.7 s
            // otherwise.
            c.heat = std::max(c.heat - (dry ? 0.08f : 0.65f) * dt, 0.0f);
            if (dry && c.heat >= kFireIgniteHeat) {
                c.state = kFireCellBurning;
                c.state_tick = tick;
                ++r.ignited;
            } else if (c.heat <= kFireColdHeat) {
                c.state = kFireCellCold;
            }
            continue;
        }
        if (c.state != kFireCellBurning) continue;
        c.flame = std::min(c.flame + 0.22f * dt, 1.0f);
        c.fuel_left = std::max(c.fuel_left - fg_burn_rate_per_s(c.fuel) * dt, 0.0f);
        // Refreshed on every burning tick, before the copy for queue_spread is made, which reads
        // it as the present tick. After burn-out it stays at the last burning tick, by which
        // ignite_cell_direct finds the oldest scorch.
        c.state_tick = tick;
        if (c.fuel == FireFuelKind::Grove) r.burning = true;
        // A forced cell keeps heating in any weather until its fuel is gone, but it too spreads in
        // dry weather only.
        if (dry || c.forced != 0) {
            c.heat = std::min(c.heat + 0.15f * dt, kFireMaxHeat);
            if (c.fuel_left <= 0.0f) {
                burn_out(c);
            } else if (dry && spreading && active + pending_.size() <= kMaxFireCells - 1) {
                const FireCell src = c;   // queue_spread may not touch the list, but keep a copy for clarity
                queue_spread(at, src, dir_x, dir_z, gust, dt, limited);
            }
            continue;
        }
        // With wetness 1 and storm 1 the loss is 1.95 per second, so a cell at heat 1 reaches the
        // quench line in about 0.4 s.
        c.heat -= (0.45f + 0.85f * wetness + 0.65f * storm_intensity) * dt;
        if (c.heat <= kFireQuenchHeat) {
            // A rain-quenched grove is not recorded as felled.
            c.state = kFireCellBurntOut;
            c.heat = 0.0f;
            c.burnt_tick = std::max<uint32_t>(tick, 1);
            ++r.quenched;
        } else if (c.fuel_left <= 0.0f) {
            burn_out(c);
        }
    }
    // 3. Apply the queued heat, in order.
    apply_pending(tick, r);
    // 4. Burning structures.
    step_structures(dry, wetness, dt, r);
    // 5. Clean up cold cells, old scorch marks and regrown groves.
    std::erase_if(cells, [tick](const FireCell& c) {
        return c.state == kFireCellCold ||
               (c.state == kFireCellBurntOut && c.burnt_tick != 0 && tick > c.burnt_tick &&
                tick - c.burnt_tick >= kFireScorchTicks);
    });
    std::erase_if(felled_groves, [tick](const FelledGroveNet& g) {
        return g.cell_state == 0 || (tick > g.cell_state && tick - g.cell_state >= kGroveRegrowTicks);
    });
    return r;
}

// Puts out heating and burning cells around a point on one ship, or in the world and its
// structures for ship id 0, and returns how many went out. Distance is horizontal. A doused grove
// is not recorded as felled, so it can burn again once its scorch is gone.
uint32_t FireGridSim::douse_area(const Vec3& p, float radius, uint64_t ship_id, uint32_t tick) {
    if (!fg_finite(p) || !std::isfinite(radius)) return 0;
    uint32_t count = 0;
    for (FireCell& c : cells) {
        if (c.ship_id != ship_id || (c.state != kFireCellHeating && c.state != kFireCellBurning)) continue;
        if (fg_horizontal(fire_cell_centre(c.x) - p.x, fire_cell_centre(c.z) - p.z) > radius) continue;
        // A cell that had barely caught goes cold and leaves no mark; one with a real flame leaves
        // a scorch that blocks unforced relighting until it expires.
        c.state = c.flame > 0.15f ? kFireCellBurntOut : kFireCellCold;
        c.heat = 0.0f;
        c.burnt_tick = std::max<uint32_t>(tick, 1);
        c.state_tick = tick;
        ++count;
    }
    if (ship_id == 0) {
        for (FlammableStructure& s : structures) {
            if (s.burning == 0) continue;
            // The structure is taken as a circle of its longer half side, so a long, narrow one
            // can be doused from a little beyond its short side.
            if (fg_horizontal(s.center.x - p.x, s.center.z - p.z) >
                std::max(s.half_extents.x, s.half_extents.z) + radius)
                continue;
            s.burning = 0;
            ++count;
        }
    }
    return count;
}

// Share of regrowth from 0 at the felling to 1, also 1 for a grove with no record. Halfway through
// kGroveRegrowTicks it gives 0.5.
float FireGridSim::grove_growth(uint16_t grove, uint32_t tick) const {
    for (const FelledGroveNet& g : felled_groves) {
        if (g.cell != grove) continue;
        if (g.cell_state == 0) return 1.0f;
        if (tick <= g.cell_state) return 0.0f;
        return std::min(static_cast<float>(tick - g.cell_state) / static_cast<float>(kGroveRegrowTicks), 1.0f);
    }
    return 1.0f;
}

// Starts or restarts the regrowth of a grove. The tick is raised to at least 1, since 0 means no
// record.
void FireGridSim::mark_grove_felled(uint16_t grove, uint32_t tick) {
    const uint32_t t = std::max<uint32_t>(tick, 1);
    for (FelledGroveNet& g : felled_groves) {
        if (g.cell == grove) {
            g.cell_state = t;
            return;
        }
    }
    // With the list full the felling goes unrecorded, and grove_growth then reports the grove as
    // fully grown.
    if (felled_groves.size() >= kMaxFelledGroves) return;
    felled_groves.reserve(kMaxFelledGroves);
    felled_groves.push_back(FelledGroveNet{grove, t});
}

size_t FireGridSim::burning_cells_on_ship(uint64_t ship_id) const {
    return static_cast<size_t>(std::count_if(cells.begin(), cells.end(), [ship_id](const FireCell& c) {
        return c.ship_id == ship_id && c.state == kFireCellBurning;
    }));
}

// Rebuilds all three output lists from scratch, so nothing from an earlier snapshot stays in them.
void FireGridSim::export_snapshot_data(const std::vector<ShipState>& ships, std::vector<FireCellNet>& cells_out,
                                       std::vector<FelledGroveNet>& groves_out,
                                       std::vector<StructureFireNet>& structures_out) const {
    cells_out.clear();
    groves_out.clear();
    structures_out.clear();
    // Deck cells are sent with their ship's place in the list instead of its id. Cells whose ship
    // is not among the first 254 are left out.
    const size_t ship_span = std::min<size_t>(ships.size(), 254);
    for (const FireCell& c : cells) {
        if (cells_out.size() >= kMaxFireCells) break;
        size_t index = 0;
        if (c.ship_id != 0) {
            while (index < ship_span && ships[index].ship_id != c.ship_id) ++index;
            if (index >= ship_span) continue;
        }
        FireCellNet n;
        n.cell_x = c.x;
        n.cell_z = c.z;
        n.fire_bits = fire_cell_bits(c.state, c.flame, c.ship_id != 0, c.fuel == FireFuelKind::Grove);
        n.ship_slot = fire_cell_ship_slot(c.ship_id != 0, index);
        n.cell_value = c.burnt_tick;
        cells_out.push_back(n);
    }
    groves_out.assign(felled_groves.begin(), felled_groves.end());
    for (const FlammableStructure& s : structures) {
        StructureFireNet n;
        n.structure_id = s.id;
        n.kind = s.material;
        // Bit 0 is burning and bit 1 scorched: 3 for a structure alight, 2 for one that has gone
        // out.
        n.fire_flags = static_cast<uint8_t>((s.burning != 0 ? 1u : 0u) | (s.scorched != 0 ? 2u : 0u));
        n.share_pct = structure_fire_share_pct(s.heat);
        n.level_pct = structure_fire_level_pct(s.integrity);
        structures_out.push_back(n);
    }
}

}  // namespace tw
