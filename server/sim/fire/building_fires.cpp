// Fire in the parts of destructible buildings: catching from a burning
// structure or a flame at a part, spreading part to part, costing parts
// their health, going out in rain or under a bucket; and the rules of who
// may set structures and buildings alight.
#include "server/sim/fire/building_fires.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/building_hit_test.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/collision/building_layout.h"
#include "shared/collision/building_wings.h"

namespace tw {

namespace {

constexpr uint8_t kBfOnFireFlags = kBuildingFlagOnFire | kBuildingFlagDamaged;
constexpr uint8_t kBfCaughtFromStructureScorch = 18;
constexpr uint8_t kBfCaughtAtPartScorch = 16;
constexpr uint8_t kBfMaxScorchBeforeRise = 244;
constexpr uint8_t kBfScorchRiseFrom = 243;   // a rise from higher starts here, so the top is 245
constexpr uint8_t kBfScorchRise = 2;
constexpr uint32_t kBfScorchEveryTicks = 6;
constexpr uint32_t kBfDamageSlotTicks = 8;
constexpr uint8_t kBfArsonCrime = 2;
// How far beyond its footprint a flame still reaches a building (horizontal
// screening, then the footprint box grown by these).
constexpr float kBfReachPad_m = 4.2f;
constexpr float kBfBoxGrowXZ_m = 1.55f;
constexpr float kBfBoxBelow_m = 1.0f;
constexpr float kBfBoxAbove_m = 1.75f;
// Within the footprint plus this a douse puts the whole building out.
constexpr float kBfWholeDouse_m = 2.6f;

float bf_size(const DestructibleBuildingNet& b) { return std::max(b.half_extents.x, b.half_extents.z); }

// The mask of the part slots that may keep burning on this building.
uint16_t bf_flammable_mask(const ArenaSim& sim, const DestructibleBuildingNet& b, const procgen::BuildingSpec& spec) {
    uint16_t m = 0;
    for (uint8_t s = 0; s < 16; ++s)
        if (sim.is_building_slot_flammable(b, spec, s)) m = static_cast<uint16_t>(m | (1u << s));
    return m;
}

void bf_put_out(DestructibleBuildingNet& b, BuildingFireState& f) {
    b.burning_parts = 0;
    f.spread_s = 0.0f;
    f.damage_s = 0.0f;
    b.flags = static_cast<uint8_t>(b.flags & ~kBuildingFlagOnFire);
}

}  // namespace

bool ArenaSim::can_ignite_structure_for(uint64_t player) const {
    if (arena != ArenaId::GuildFortress) return true;
    if (fortress.siege_active == 0) return false;
    if (player == 0 || fortress.guild_id == 0) return true;
    const int slot = slot_of_player(player);
    return slot < 0 || slots[static_cast<size_t>(slot)].state.guild_id != fortress.guild_id;
}

bool ArenaSim::can_damage_or_ignite_building(const DestructibleBuildingNet& b, uint64_t player) const {
    if (b.material == kUndergroundMaterial) return false;
    if (arena == ArenaId::GraveyardHub) return hub_building_damage == 1;
    if (arena == ArenaId::GuildFortress) return can_ignite_structure_for(player);
    return true;
}

void ArenaSim::step_destructible_building_fires(float dt) {
    if (buildings.empty()) return;
    // 1. Timber buildings catch from their burning structures.
    for (const FlammableStructure& s : fire.structures) {
        if (s.burning == 0) continue;
        for (DestructibleBuildingSlot& slot : buildings) {
            DestructibleBuildingNet& b = slot.net;
            if (b.id != s.id || b.material != 0) continue;
            if (b.burning_parts != 0) continue;
            b.burning_parts = 1;
            b.layout_fraction = std::max(b.layout_fraction, kBfCaughtFromStructureScorch);
            slot.fire.player_id = s.arsonist_id;
            b.flags = static_cast<uint8_t>(b.flags | kBfOnFireFlags);
            sync_personal_island_from_destructible_slot(b);
        }
    }
    // 2. Every burning building in turn. `seen` says whether anything a
    // client reads changed here (a fire put out by rain or gone out, a
    // scorch rise, a spread); a catch from a structure alone does not count.
    bool seen = false;
    for (size_t i = 0; i < buildings.size(); ++i) {
        if (buildings[i].net.burning_parts == 0) continue;
        const uint16_t id = buildings[i].net.id;
        DestructibleBuildingNet& b = buildings[i].net;
        BuildingFireState& f = buildings[i].fire;
        if (fire.weather >= kBuildingFireRainOut) {
            bf_put_out(b, f);
            sync_personal_island_from_destructible_slot(b);
            seen = true;
            continue;
        }
        const procgen::BuildingSpec spec = region_building_spec(*this, b);
        const uint16_t may_burn = bf_flammable_mask(*this, b, spec);
        b.burning_parts = static_cast<uint16_t>(b.burning_parts & may_burn);
        if (b.burning_parts == 0) {
            // Nothing left that may burn: the fire is out, but only rain or
            // water sets its timers back.
            b.flags = static_cast<uint8_t>(b.flags & ~kBuildingFlagOnFire);
            sync_personal_island_from_destructible_slot(b);
            seen = true;
            continue;
        }
        // The char is the record's own: the repairs lower it and the look reads it.
        if (tick % kBfScorchEveryTicks == 0 && b.layout_fraction <= kBfMaxScorchBeforeRise) {
            b.layout_fraction = static_cast<uint8_t>(std::min(b.layout_fraction, kBfScorchRiseFrom) + kBfScorchRise);
            seen = true;
        }
        f.spread_s += dt;
        f.damage_s += dt;
        if (f.spread_s >= kBuildingFireSpread_s) {
            f.spread_s = 0.0f;
            uint16_t candidates = 0;
            for (uint8_t s = 0; s < 16; ++s)
                if ((b.burning_parts & (1u << s)) != 0) candidates = static_cast<uint16_t>(candidates | kBuildingFireNeighbours[s]);
            candidates = static_cast<uint16_t>(candidates & ~b.burning_parts & may_burn);
            for (uint32_t k = 0; k < 16; ++k) {
                const uint32_t s = (tick + k) % 16u;
                if ((candidates & (1u << s)) == 0) continue;
                b.burning_parts = static_cast<uint16_t>(b.burning_parts | (1u << s));
                seen = true;
                break;
            }
        }
        if (f.damage_s >= kBuildingFireDamage_s) {
            f.damage_s = 0.0f;
            const uint32_t start = (tick / kBfDamageSlotTicks) % 16u;
            for (uint32_t k = 0; k < 16; ++k) {
                const uint32_t s = (start + k) % 16u;
                if ((b.burning_parts & (1u << s)) == 0) continue;
                const uint64_t igniter = f.igniter_id, player = f.player_id;
                damage_building_part_by_id(id, static_cast<uint8_t>(s), 1, igniter, player);
                break;
            }
        }
        sync_personal_island_from_destructible_slot(buildings[i].net);
    }
    // 3. The bodies and the list follow; the revision tells clients.
    if (seen) sync_dirty_destructible_buildings(true);
    else refresh_building_nets();
}

bool ArenaSim::ignite_building_part_at(const Vec3& point, uint64_t igniter, uint64_t player, bool force) {
    if (buildings.empty() || (!force && fire.weather >= kBuildingFireRefuseWetness)) return false;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
    for (DestructibleBuildingSlot& building : buildings) {
        DestructibleBuildingNet& b = building.net;
        if (!can_damage_or_ignite_building(b, player)) continue;
        const float dx = point.x - b.position.x, dz = point.z - b.position.z;
        if (std::fabs(dx) > bf_size(b) + kBfReachPad_m || std::fabs(dz) > bf_size(b) + kBfReachPad_m) continue;
        const procgen::BuildingSpec spec = region_building_spec(*this, b);
        // The world box of what actually stands, grown a little: the roof's
        // ridge and the foundation down a slope count, the air above a low
        // roof does not.
        const procgen::GeneratedBuildingLayout layout = procgen::solve_building_layout(spec);
        if (point.x < layout.bounds_min.x - kBfBoxGrowXZ_m || point.x > layout.bounds_max.x + kBfBoxGrowXZ_m ||
            point.z < layout.bounds_min.z - kBfBoxGrowXZ_m || point.z > layout.bounds_max.z + kBfBoxGrowXZ_m ||
            point.y < layout.bounds_min.y - kBfBoxBelow_m || point.y > layout.bounds_max.y + kBfBoxAbove_m)
            continue;
        const int slot = procgen::hit_test_building_part_slot(spec, point, b.position, b.yaw);
        if (slot < 0 || slot > 15 || !is_building_slot_flammable(b, spec, static_cast<uint8_t>(slot))) continue;
        const bool was_out = b.burning_parts == 0;
        b.burning_parts = static_cast<uint16_t>(b.burning_parts | (1u << slot));
        b.layout_fraction = std::max(b.layout_fraction, kBfCaughtAtPartScorch);
        building.fire.player_id = player;
        building.fire.igniter_id = igniter;
        b.flags = static_cast<uint8_t>(b.flags | kBfOnFireFlags);
        if (was_out && player != 0 && arena == ArenaId::PersonalIsland && player != personal_island.owner_id)
            record_personal_island_crime(player, personal_island.owner_id, kBfArsonCrime, b.position);
        sync_personal_island_from_destructible_slot(b);
        sync_dirty_destructible_buildings(true);
        return true;
    }
    return false;
}

int ArenaSim::douse_building_fires_near(const Vec3& centre, float radius) {
    int put_out = 0;
    bool visited = false;
    for (DestructibleBuildingSlot& building : buildings) {
        DestructibleBuildingNet& b = building.net;
        BuildingFireState& f = building.fire;
        const bool burning = (b.flags & kBuildingFlagOnFire) != 0 || b.burning_parts != 0;
        if (!burning) continue;
        const float d = std::hypot(centre.x - b.position.x, centre.z - b.position.z);
        if (d > bf_size(b) + radius) continue;
        visited = true;
        // What is counted is the parts put out: a building on fire by its
        // flag alone loses the flag and counts none.
        if (d <= bf_size(b) + kBfWholeDouse_m) {
            put_out += std::popcount(b.burning_parts);
            bf_put_out(b, f);
        } else {
            const procgen::BuildingSpec spec = region_building_spec(*this, b);
            for (uint8_t s = 0; s < 16; ++s) {
                if ((b.burning_parts & (1u << s)) == 0) continue;
                if (length(procgen::building_part_world_center(spec, s, b.position, b.yaw) - centre) > radius) continue;
                b.burning_parts = static_cast<uint16_t>(b.burning_parts & ~(1u << s));
                ++put_out;
            }
            if (b.burning_parts == 0) bf_put_out(b, f);
        }
        // The structure that stands for it goes out with it.
        for (FlammableStructure& s : fire.structures)
            if (s.id == b.id) s.burning = 0;
        sync_personal_island_from_destructible_slot(b);
    }
    if (visited) sync_dirty_destructible_buildings(true);
    return put_out;
}

}  // namespace tw
