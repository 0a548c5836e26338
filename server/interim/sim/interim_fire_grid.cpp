// Interim fire grid cells; see interim_fire_grid.h.
#include <algorithm>
#include <cmath>

#include "server/interim/sim/interim_naval.h"
#include "shared/base/float_math.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr uint64_t kOceanSafeZoneSeed = 0x7E5EA1420001ull;
// The exit portal's z on each biome island (biomes 1-4); no fire within 18 m of it.
constexpr float kBiomePortalZ_m[5] = {0.0f, 116.0f, 111.0f, 126.0f, 136.0f};
constexpr float kPortalSanctuary_m = 18.0f;
// A tar patch lights the cells whose centres lie within its radius plus this.
constexpr float kTarCellReach_m = 0.9f;
constexpr int kTarMaxCellSpan = 3;
// Fanned flames leap two and four metres downwind; in the hub no farther than
// this from where the fire started.
constexpr float kFanStep_m = 2.0f;
constexpr float kHubSpreadLimit_m = 9.5f;
constexpr float kBarrierMargin_m = 0.85f;
constexpr float kRefuseWetness = 0.65f;

float horizontal(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }

// Share of a full load burnt per second. Starting from 1, a grove lasts about 18 s, tar about 13 s
// and other fuels about 7 s.
float burn_rate_per_s(FireFuelKind fuel) {
    if (fuel == FireFuelKind::Grove) return 0.055f;
    if (fuel == FireFuelKind::Tar) return 0.075f;
    return 0.14f;
}

}  // namespace

// The seed argument is ignored: the ocean test uses the fixed constant above. In the hub the logic
// is inverted, with a few grounds returning false and everything else blocked.
bool is_fire_sanctuary_blocked(ArenaId arena, IslandBiome biome, uint64_t, const Vec3& p) {
    switch (arena) {
        case ArenaId::EmptyCryptCell:
        case ArenaId::PersonalCrypt:
            return true;
        case ArenaId::BiomeIsland: {
            // The remainder keeps the index inside the five-entry portal table. Entry 0 is a
            // placeholder, since biome 0 is blocked outright.
            const int b = static_cast<int>(biome) % 5;
            if (b == 0) return true;
            return horizontal(p.x, p.z - kBiomePortalZ_m[b]) <= kPortalSanctuary_m;
        }
        case ArenaId::OpenOcean:
            return is_in_ocean_safe_zone(p, kOceanSafeZoneSeed);
        case ArenaId::GraveyardHub: {
            if (horizontal(p.x - 16.0f, p.z - 4.0f) <= 8.5f && std::fabs(p.y - 9.5f) <= 3.2f) return false;
            if (horizontal(p.x + 59.0f, p.z - 31.5f) <= 7.5f && std::fabs(p.y - 0.8f) <= 3.2f) return false;
            // An ellipse with half-axes of 23.6 m and 13.6 m around x 68, z 24. At x 80, z 24 the
            // sum is about 0.26, so fire is allowed there.
            const float ex = (p.x - 68.0f) / 23.6f, ez = (p.z - 24.0f) / 13.6f;
            if (p.y >= -2.0f && p.y <= 8.2f && ex * ex + ez * ez <= 1.0f) return false;
            // The same corner that classify_terrain_fire_fuel tests for grass. The three grounds
            // above have no ground fuel, so ignite_world_point lights nothing there, while a tar
            // patch can.
            if (p.x > -36.0f && p.z < -42.0f) return false;
            return true;
        }
        default:
            return false;
    }
}

FireFuelKind classify_terrain_fire_fuel(ArenaId arena, float x, float z) {
    switch (arena) {
        case ArenaId::ForestVoid:
            return horizontal(x, z) <= 15.5f ? FireFuelKind::Grass : FireFuelKind::None;
        case ArenaId::GuildFortress:
            return horizontal(x, z) <= 36.0f ? FireFuelKind::Grass : FireFuelKind::None;
        case ArenaId::GraveyardHub:
            // The starter island's meadow; its roads, shore and slopes are not told apart yet.
            if (!(x > -36.0f && z < -42.0f)) return FireFuelKind::None;
            // The 1.04 stretches the ellipse slightly, to half-axes of about 70.7 m in x and 81.1
            // m in z.
            return hypot_f((x - 34.0f) / 68.0f, (z + 118.0f) / 78.0f) <= 1.04f ? FireFuelKind::Grass
                                                                                : FireFuelKind::None;
        default:
            return FireFuelKind::None;
    }
}

// Relights the cell with this position and ship, or adds one, so a position never gets a second
// record here. A relit cell keeps its fuel kind, surface height and grove; the arguments for those
// count only for a new cell.
bool FireGridSim::ignite_cell_direct(int16_t x, int16_t z, uint64_t ship_id, FireFuelKind fuel, float surface_y,
                                     uint32_t tick, float wetness, bool force, int16_t grove, uint64_t igniter,
                                     uint64_t player) {
    if (!force && wetness >= kRefuseWetness) return false;
    for (FireCell& c : cells) {
        if (c.x != x || c.z != z || c.ship_id != ship_id) continue;
        // A scorched cell refuses ordinary fire until step_cells forgets it; a forced ignition
        // such as tar burns it again.
        if (!force && c.state == kFireCellBurntOut) return false;
        // Relighting makes the cell its own starting point; fan_flames_with_wind puts the
        // inherited origin back afterwards.
        c.origin_x = x;
        c.origin_z = z;
        c.state = kFireCellBurning;
        c.heat = 1.0f;
        // A flame already taller than 0.25 is not cut down, though the fuel below is refilled in
        // full.
        c.flame = std::max(c.flame, 0.25f);
        c.fuel_left = 1.0f;
        // Once forced, a cell stays so, even when an ordinary ignition relights it.
        c.forced = static_cast<uint8_t>(c.forced != 0 || force);
        c.state_tick = tick;
        c.player_id = player;
        c.igniter_id = igniter;
        return true;
    }
    if (cells.size() >= kMaxFireCells) {
        // Room is made only by forgetting the oldest scorch mark.
        auto oldest = cells.end();
        for (auto it = cells.begin(); it != cells.end(); ++it)
            if (it->state == kFireCellBurntOut && (oldest == cells.end() || it->state_tick < oldest->state_tick))
                oldest = it;
        // With no scorch mark to forget, the new fire is refused rather than a live one dropped.
        // This holds the list to kMaxFireCells, which the fixed seed array in fan_flames_with_wind
        // relies on.
        if (oldest == cells.end()) return false;
        cells.erase(oldest);
    }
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

bool FireGridSim::ignite_world_point(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p,
                                     const FireBarrierTest& barriers, uint32_t tick, float wetness, uint64_t igniter,
                                     uint64_t player, bool force) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    // The sanctuary is judged at the point itself, but barriers and fuel at the centre of its
    // cell: x 5.3 falls in cell 2, whose centre is 5.0.
    if (is_fire_sanctuary_blocked(arena, biome, seed, p)) return false;
    const int16_t i = fire_cell_of(p.x), k = fire_cell_of(p.z);
    const float cx = fire_cell_centre(i), cz = fire_cell_centre(k);
    if (barriers(cx, cz, kBarrierMargin_m)) return false;
    const FireFuelKind fuel = classify_terrain_fire_fuel(arena, cx, cz);
    if (fuel == FireFuelKind::None) return false;
    // A forced ignition only skips the rain's refusal; the cell itself is not forced.
    return ignite_cell_direct(i, k, 0, fuel, p.y, tick, force ? 0.0f : wetness, false, -1, igniter, player);
}

bool FireGridSim::ignite_tar_patch(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& centre, float radius,
                                   uint32_t tick, float wetness, uint64_t igniter, uint64_t player) {
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z) || !std::isfinite(radius))
        return false;
    if (is_fire_sanctuary_blocked(arena, biome, seed, centre)) return false;
    // Cells to search each way from the centre cell: a radius of 3 m gives 2. The cap of 3 means
    // at most 49 cells are tried, whatever the radius.
    const int m = std::clamp(static_cast<int>(std::ceil(radius * 0.5f)), 0, kTarMaxCellSpan);
    const int ci = fire_cell_of(centre.x), ck = fire_cell_of(centre.z);
    bool lit = false;
    for (int dk = -m; dk <= m; ++dk) {
        for (int di = -m; di <= m; ++di) {
            const auto i = static_cast<int16_t>(ci + di), k = static_cast<int16_t>(ck + dk);
            if (horizontal(fire_cell_centre(i) - centre.x, fire_cell_centre(k) - centre.z) > radius + kTarCellReach_m)
                continue;
            // The call stands left of the || so that it runs for each cell; with lit first, the
            // patch would stop spreading after its first success.
            lit = ignite_cell_direct(i, k, 0, FireFuelKind::Tar, centre.y, tick, wetness, true, -1, igniter, player) ||
                  lit;
        }
    }
    return lit;
}

// Returns the number of successful ignitions, which includes cells that were already burning and
// got relit, so it can exceed the number of new cells.
int FireGridSim::fan_flames_with_wind(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& origin,
                                      const Vec3& wind, float radius, const FireBarrierTest& barriers, uint32_t tick,
                                      float wetness, uint64_t igniter, uint64_t player) {
    const float wl = horizontal(wind.x, wind.z);
    // Calm air has no direction to normalise; the negated form also turns away a NaN wind.
    if (!(wl > 1e-6f) || !std::isfinite(radius)) return 0;
    const float dx = wind.x / wl, dz = wind.z / wl;
    const bool limited = arena == ArenaId::GraveyardHub;
    // The burning world cells in reach, taken before any new cell is added.
    struct Seed {
        float cx, cz, ox, oz;
        int16_t origin_x, origin_z;
    };
    // Igniting can add to or erase from cells, which would break a loop over it. The copy also
    // stops fire lit by this gust from leaping again within the same call.
    Seed seeds[kMaxFireCells];
    size_t n = 0;
    for (const FireCell& c : cells) {
        if (c.ship_id != 0 || c.state != kFireCellBurning) continue;
        const float cx = fire_cell_centre(c.x), cz = fire_cell_centre(c.z);
        if (horizontal(cx - origin.x, cz - origin.z) > radius) continue;
        seeds[n++] = Seed{cx, cz, fire_cell_centre(c.origin_x), fire_cell_centre(c.origin_z), c.origin_x, c.origin_z};
    }
    int count = 0;
    for (size_t s = 0; s < n; ++s) {
        const Seed& sd = seeds[s];
        for (int step = 1; step <= 2; ++step) {
            const float reach = kFanStep_m * static_cast<float>(step);
            const Vec3 t{sd.cx + dx * reach, origin.y, sd.cz + dz * reach};
            // Measured from where the fire began, not from the seed, so repeated gusts cannot
            // creep on. With the wind along x, cells 2, 4, 6 and 8 m from the origin may light,
            // but 10 m is refused. The break gives up the longer leap too.
            if (limited && horizontal(t.x - sd.ox, t.z - sd.oz) > kHubSpreadLimit_m) break;
            // The midpoint is tested as well, so that flames do not jump a barrier standing
            // between the seed and the target.
            if (barriers(t.x, t.z, kBarrierMargin_m) ||
                barriers(0.5f * (sd.cx + t.x), 0.5f * (sd.cz + t.z), kBarrierMargin_m))
                break;
            // A failed ignition, say on scorched or bare ground, does not end the leap: the
            // four-metre step is still tried.
            if (!ignite_world_point(arena, biome, seed, t, barriers, tick, wetness, igniter, player, false)) continue;
            const int16_t ti = fire_cell_of(t.x), tk = fire_cell_of(t.z);
            // The ignition reports only success, so the cell is looked up again to hand it the
            // seed's origin. Without this the hub's spread limit would start afresh at each leap.
            for (FireCell& c : cells) {
                if (c.ship_id == 0 && c.x == ti && c.z == tk) {
                    c.origin_x = sd.origin_x;
                    c.origin_z = sd.origin_z;
                    break;
                }
            }
            ++count;
        }
    }
    return count;
}

void FireGridSim::step_cells(uint32_t tick, float dt) {
    for (FireCell& c : cells) {
        if (c.state != kFireCellBurning) continue;
        c.flame = std::min(c.flame + 0.22f * dt, 1.0f);
        c.fuel_left = std::max(c.fuel_left - burn_rate_per_s(c.fuel) * dt, 0.0f);
        // Refreshed only while burning, so it freezes at the burn-out tick. That is how
        // ignite_cell_direct tells which scorch mark is oldest.
        c.state_tick = tick;
        if (c.fuel_left <= 0.0f) {
            c.state = kFireCellBurntOut;
            c.heat = 0.0f;
            // Zero counts as unset in the clean-up below, so a cell burnt out at tick 0 is
            // recorded as 1.
            c.burnt_tick = std::max<uint32_t>(tick, 1);
            if (c.grove >= 0) mark_grove_felled(static_cast<uint16_t>(c.grove), tick);
        }
    }
    // Removal waits until the loop is done, because erasing inside it would invalidate the
    // iteration. Testing tick > burnt_tick first keeps the unsigned subtraction from wrapping. A
    // cell burnt out at tick 100 goes at tick 36100.
    std::erase_if(cells, [tick](const FireCell& c) {
        return c.state == kFireCellCold ||
               (c.state == kFireCellBurntOut && c.burnt_tick != 0 && tick > c.burnt_tick &&
                tick - c.burnt_tick >= kFireScorchTicks);
    });
}

// Passing 0 counts the burning world cells.
size_t FireGridSim::burning_cells_on_ship(uint64_t ship_id) const {
    return static_cast<size_t>(std::count_if(cells.begin(), cells.end(), [ship_id](const FireCell& c) {
        return c.ship_id == ship_id && c.state == kFireCellBurning;
    }));
}

void FireGridSim::export_cells(const std::vector<ShipState>& ships, std::vector<FireCellNet>& out) const {
    out.clear();
    for (const FireCell& c : cells) {
        if (out.size() >= kMaxFireCells) break;
        size_t index = 0;
        if (c.ship_id != 0) {
            while (index < ships.size() && ships[index].ship_id != c.ship_id) ++index;
            // A cell whose ship is not in the list is left out, as it has no index to send. World
            // cells skip the search and keep index 0.
            if (index >= ships.size()) continue;
        }
        FireCellNet n;
        n.cell_x = c.x;
        n.cell_z = c.z;
        n.fire_bits = fire_cell_bits(c.state, c.flame, c.ship_id != 0, false);
        n.ship_slot = fire_cell_ship_slot(c.ship_id != 0, index);
        out.push_back(n);
    }
}

}  // namespace tw
