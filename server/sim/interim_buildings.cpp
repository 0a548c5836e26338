// Interim form of the building simulation's part damage and removal
// (replaced when islands, RTS and buildings are built).
#include "server/sim/interim_buildings.h"

#include <algorithm>
#include <cmath>

#include "server/sim/arena_sim.h"
#include "shared/collision/building_wings.h"

namespace tw {

// The ruin flag is tested first, so a ruined building reports 2 whatever its material.
uint8_t interim_building_state(const DestructibleBuildingNet& net) {
    if ((net.flags & 0x10u) != 0) return 2;
    return net.material == 1 ? 1 : 0;
}

void interim_building_material_bytes(const procgen::BuildingSpec&, uint8_t& first, uint8_t& second) {
    first = 0;
    second = 0;
}

bool ArenaSim::remove_destructible_building_by_id(uint16_t id, bool, uint64_t) {
    // Erasing shifts the later entries down and keeps their order, so indices and references into
    // building_nets from the removed entry on are stale after a true return.
    for (size_t i = 0; i < building_nets.size(); ++i) {
        if (building_nets[i].id != id) continue;
        building_nets.erase(building_nets.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// Lowers one part's level; the building is ruined (flag bit 4) once every
// base slot 0-3 stands at level 0.
bool ArenaSim::damage_building_part_by_id(uint16_t id, uint8_t slot, uint8_t levels, uint64_t, uint64_t) {
    // Each slot owns two bits, so slot 15 ends at bit 31; a higher slot would shift past the
    // 32-bit mask.
    if (slot > 15) return false;
    for (DestructibleBuildingNet& b : building_nets) {
        if (b.id != id) continue;
        const uint32_t shift = 2u * slot;
        const uint32_t level = (b.destructible_value >> shift) & 3u;
        if (level == 0) return false;
        // Levels are unsigned, so the compare stops the subtraction from wrapping. Slot 2 at level
        // 3 hit for 2 uses shift 4 and stores 1; hit for 5 it stores 0.
        const uint32_t next = level > levels ? level - levels : 0u;
        b.destructible_value = (b.destructible_value & ~(3u << shift)) | (next << shift);
        if ((b.destructible_value & 0xFFu) == 0) b.flags = static_cast<uint8_t>(b.flags | 0x10u);
        return true;
    }
    return false;
}

}  // namespace tw

namespace tw::procgen {

int hit_test_building_part_slot(const BuildingSpec& spec, const Vec3& point, const Vec3& origin, float yaw) {
    // A NaN coordinate would make every distance compare false and leave slot 0 as the answer, so
    // such points are refused up front.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return -1;
    int best = -1;
    float best_d2 = 0.0f;
    for (uint8_t s = 0; s < 16; ++s) {
        const Vec3 c = building_part_world_center(spec, s, origin, yaw);
        const float dx = point.x - c.x, dy = point.y - c.y, dz = point.z - c.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // The first slot is taken unconditionally and ties keep the lower slot. There is no
        // distance limit: a finite point gets a slot however far off it is.
        if (best < 0 || d2 < best_d2) {
            best = s;
            best_d2 = d2;
        }
    }
    return best;
}

}  // namespace tw::procgen
