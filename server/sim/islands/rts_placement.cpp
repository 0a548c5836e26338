// The RTS command card's foundation preview spec.
#include "server/sim/islands/rts_placement.h"

#include "server/sim/islands/island_rules.h"

namespace tw {

// Makes the spec that rts_build gives to the placement check before anything is built. Origin, yaw
// and build progress are set after the shared maker returns, so the caller's values replace
// whatever it put there.
procgen::BuildingSpec make_foundation_preview_spec(uint8_t kind, uint8_t material, const Vec3& pos, float yaw,
                                                   uint8_t repair_progress, float time) {
    const Vec3 half = default_island_building_half_extents(kind);
    procgen::BuildingSpec spec = procgen::make_personal_island_building_spec(
        kind, material == kIslandMaterialCutStone, false, pos, half, 0.0f, time, 1, 0.0f);
    spec.origin = pos;
    spec.yaw = yaw;
    spec.damage.build_progress = repair_progress;
    return spec;
}

}  // namespace tw
