// The fires of a destructible building: which parts show flames and which
// carry a smoke-and-fire plume, from the building's fire state.
#pragma once

#include "shared/base/math.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/building_spec.h"

#include <cstdint>

namespace tw {

// A live building's fire as the effects read it.
struct BuildingFireState {
    uint16_t id = 0;
    uint16_t burning_parts = 0;  // bit n: part slot n on fire
    uint8_t fire_heat = 0;       // at least 16 once a part ignites, up to 245
    uint16_t hit_points = 1000;  // 1000 when whole
};

// The fire state of a record: its burning parts and fire heat, and its
// integrity (the record's integrity hit points) as the hit points.
BuildingFireState building_fire_state(const DestructibleBuildingNet& record);

// Whether a building shows fire at all: a burning part, or a battered
// building (749 hit points or fewer) still hot (heat 25 or more).
bool building_shows_fire(const BuildingFireState& fire);

// The part slots that can carry a plume, in order.
inline constexpr uint8_t kPlumeSlots[3] = {10, 11, 9};
inline constexpr int kMaxBuildingFireEffects = 16 + 3;

struct BuildingFireEffect {
    enum class Kind : uint8_t { Flames, Plume };
    Kind kind = Kind::Flames;
    uint8_t slot = 0;
    Vec3 at{};   // the part's world centre
    float size = 0.0f;
    int seed = 0;
};

// The flames (one per burning part, in slot order) and, when plumes can be
// drawn, the plumes of the building; returns how many were written.
int plan_building_fire_effects(const procgen::BuildingSpec& spec, const Vec3& origin, float yaw,
                               const BuildingFireState& fire, bool plumes, BuildingFireEffect (&out)[kMaxBuildingFireEffects]);

}  // namespace tw
